#include "utils/MaskTextInputFormatter.h"

#include <algorithm>

MaskTextInputFormatter::MaskTextInputFormatter(const std::optional<QString>& mask, const Filter& filter,
                                               const QString& initialText)
{
    updateMask(mask, filter, TextEditValue::collapsed(initialText, int(initialText.size())));
}

TextEditValue MaskTextInputFormatter::updateMask(const std::optional<QString>& mask, const Filter& filter,
                                                 const TextEditValue& value)
{
    m_mask = mask.value_or(QString());
    m_filter = filter;
    m_maskLength =
        int(std::count_if(m_mask.cbegin(), m_mask.cend(), [this](QChar c) { return isMaskChar(c); }));
    return formatEditUpdate(TextEditValue{}, value);
}

TextEditValue MaskTextInputFormatter::formatEditUpdate(const TextEditValue& oldValue,
                                                       const TextEditValue& newValue)
{
    const QString& oldText = oldValue.text;
    const QString& newText = newValue.text;

    if (m_mask.isEmpty()) {
        m_maskedText = newText;
        m_entered.clear();
        for (QChar c : newText)
            m_entered.append(QString(c));
        return newValue;
    }

    if (oldText.isEmpty())
        m_entered.clear();
    const bool startedEmpty = m_entered.isEmpty();

    // Where the edit starts: the old selection, moved back to the first character that changed.
    int changeStart = 0;
    if (newValue.selectionValid() && oldValue.selectionValid())
        changeStart = oldValue.selectionStart;
    for (int i = 0; i < changeStart && i < oldText.size() && i < newText.size(); ++i) {
        if (oldText[i] != newText[i]) {
            changeStart = i;
            break;
        }
    }

    int oldSelectionLength = 0;
    if (!newValue.selectionValid())
        oldSelectionLength = int(oldText.size());
    else if (oldValue.selectionValid())
        oldSelectionLength = oldValue.selectionEnd - changeStart;

    const int lengthDifference = int(newText.size()) - (int(oldText.size()) - oldSelectionLength);
    const int removed = lengthDifference < 0 ? -lengthDifference : 0;
    const int added = lengthDifference > 0 ? lengthDifference : 0;

    int replaceStart = std::max(0, changeStart - removed);
    // A forward delete leaves the caret where it was: what went is after the caret, not before it.
    const bool oldCollapsed = oldValue.selectionValid() && oldValue.selectionStart == oldValue.selectionEnd;
    const bool newCollapsed = newValue.selectionValid() && newValue.selectionStart == newValue.selectionEnd;
    if (oldCollapsed && newCollapsed && removed > 0 && added == 0 && oldSelectionLength == 0 &&
        newValue.selectionStart == changeStart)
        replaceStart = changeStart;
    const int replaceEnd = replaceStart + added;
    const int oldReplaceLength = oldSelectionLength + removed;

    // Which entered characters sit before the edit and which it replaces.
    int keptBefore = 0;
    int replaced = 0;
    int uncounted = int(m_entered.size());
    const int scanEnd = std::min(int(m_mask.size()), replaceStart + oldReplaceLength);
    for (int m = 0; m < scanEnd && uncounted > 0; ++m) {
        if (!isMaskChar(m_mask[m]))
            continue;
        --uncounted;
        if (m < replaceStart)
            ++keptBefore;
        else
            ++replaced;
    }

    const QString replacement = newText.mid(replaceStart, replaceEnd - replaceStart);
    int targetCaret = keptBefore;
    if (replaced > 0)
        m_entered.remove(keptBefore, std::min<qsizetype>(replaced, m_entered.size() - keptBefore));
    if (!replacement.isEmpty()) {
        for (int i = 0; i < replacement.size(); ++i)
            m_entered.insert(keptBefore + i, QString(replacement[i]));
        targetCaret += int(replacement.size());
    }

    // A pasted text that already carries the mask's leading literals gives them back.
    if (startedEmpty && m_entered.size() > 1) {
        int firstMaskPosition = -1;
        for (int m = 0; m < m_mask.size(); ++m) {
            if (isMaskChar(m_mask[m])) {
                firstMaskPosition = m;
                break;
            }
        }
        if (firstMaskPosition > 0) {
            const int k = std::min<int>(firstMaskPosition, int(m_entered.size()));
            int drop = firstMaskPosition - 1;
            for (int m = 0; m < k; ++m) {
                if (m_entered[m] != QString(m_mask[m])) {
                    drop = m;
                    break;
                }
            }
            drop = std::min<int>(drop, int(m_entered.size()));
            m_entered.remove(0, drop);
        }
    }

    // Rebuild the shown text from the entered characters.
    QString masked;
    int enteredIndex = 0;
    int literalsSinceEntered = 0;
    int caret = -1;
    for (int m = 0; m < m_mask.size(); ++m) {
        const QChar maskChar = m_mask[m];
        bool found = false;
        if (isMaskChar(maskChar)) {
            const QRegularExpression& pattern = m_filter[maskChar];
            while (enteredIndex < m_entered.size()) {
                if (pattern.match(m_entered[enteredIndex]).hasMatch()) {
                    found = true;
                    break;
                }
                m_entered.removeAt(enteredIndex);
                if (targetCaret >= enteredIndex)
                    --targetCaret;
            }
        }
        if (found) {
            masked += m_entered[enteredIndex];
            if (caret < 0 && targetCaret == enteredIndex)
                caret = m - literalsSinceEntered;
            literalsSinceEntered = 0;
            ++enteredIndex;
            continue;
        }
        if (enteredIndex >= m_entered.size()) {
            if (caret < 0 && targetCaret == enteredIndex)
                caret = m;
            break;
        }
        masked += maskChar;
        ++literalsSinceEntered;
    }

    if (literalsSinceEntered > 0) {
        masked.chop(literalsSinceEntered);
        if (caret >= 0)
            caret -= literalsSinceEntered;
    }
    if (m_entered.size() > m_maskLength)
        m_entered.remove(m_maskLength, m_entered.size() - m_maskLength);
    if (caret < 0)
        caret = int(masked.size());

    m_maskedText = masked;
    return TextEditValue::collapsed(masked, caret);
}
