/*
 * Applies one keypad key to a field's text and caret and returns the result as a new value.
 * dialedNumber sends backspace to its own branch; other keys pass the length limit and the point
 * rule, then replace the selection, go in at the caret, or are appended when there is no caret.
 */
#include "view/widgets/bloc/KeyEntry.h"

namespace numpad {

bool isDotActive(const QString& text, DotRule rule)
{
    if (rule == DotRule::notAfterLoneDot)
        return text != QLatin1String(".");
    return !text.contains(QLatin1Char('.'));
}

namespace {

EditValue backspace(const EditValue& value, const KeyEntryOptions& options)
{
    QString text = value.text;
    if (text.isEmpty())
        return value;
    int place = 0;
    if (!value.hasCaret()) {
        text.chop(1);
        place = int(text.size());
    } else if (value.hasSelection()) {
        const int start = std::clamp(value.selectionStart(), 0, int(text.size()));
        const int end = std::clamp(value.selectionEnd(), 0, int(text.size()));
        text.remove(start, end - start);
        place = start;
    } else if (value.base > 0) {
        const int caret = std::min(value.base, int(text.size()));
        text.remove(caret - 1, 1);
        place = caret - 1;
    } else {
        place = 0; // caret at the very start: nothing to delete
    }
    // Deleting the "5" of "523" leaves place at 0: the caret then jumps behind "23", or stays at
    // the start for the core-length pad.
    if (place <= 0)
        place = options.caretAtStartGoesToEnd ? int(text.size()) : 0;
    place = std::min(place, int(text.size()));
    return EditValue::caretAt(text, place);
}

} // namespace

EditValue dialedNumber(const EditValue& value, const QString& key, const KeyEntryOptions& options)
{
    if (key == kBackspace)
        return backspace(value, options);
    // A selection passes even at full length, because the key replaces the selected characters
    // instead of adding to them.
    if (options.maxLength >= 0 && value.text.size() >= options.maxLength && !value.hasSelection())
        return value;
    if (key == QLatin1String(".") && !isDotActive(value.text, options.dotRule))
        return value;

    QString text = value.text;
    int caret = 0;
    if (value.hasCaret()) {
        const int start = std::clamp(value.selectionStart(), 0, int(text.size()));
        const int end = std::clamp(value.selectionEnd(), 0, int(text.size()));
        text.replace(start, end - start, key);
        caret = start + int(key.size());
    } else {
        text.append(key);
        caret = int(text.size());
    }
    if (options.caretToEndAfterInsert)
        caret = int(text.size());
    return EditValue::caretAt(text, caret);
}

} // namespace numpad
