#pragma once

#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <optional>

// A field's text with its selection; a selection is valid when both ends are 0 or more.
struct TextEditValue {
    QString text;
    int selectionStart = -1;
    int selectionEnd = -1;

    static TextEditValue collapsed(const QString& text, int caret) { return {text, caret, caret}; }
    bool selectionValid() const { return selectionStart >= 0 && selectionEnd >= 0; }
    bool operator==(const TextEditValue&) const = default;
};

enum class MaskAutoCompletionType { lazy };

// Keeps a field in the shape of a mask while the user types, pastes or deletes. Mask positions
// whose character is a filter key take one entered character matching that key's pattern; every
// other mask character is a literal written between them, and only up to the last entered one.
class MaskTextInputFormatter {
public:
    using Filter = QMap<QChar, QRegularExpression>;

    explicit MaskTextInputFormatter(const std::optional<QString>& mask = std::nullopt,
                                    const Filter& filter = {}, const QString& initialText = {});

    TextEditValue updateMask(const std::optional<QString>& mask, const Filter& filter,
                             const TextEditValue& value);
    // Called for every edit of the field; gives what the field shows, caret collapsed.
    TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue);

    QString maskedText() const { return m_maskedText; }
    QString unmaskedText() const { return m_entered.join(QString()); }
    MaskAutoCompletionType completionType() const { return m_type; }

private:
    bool isMaskChar(QChar c) const { return m_filter.contains(c); }

    MaskAutoCompletionType m_type = MaskAutoCompletionType::lazy;
    QString m_mask;
    Filter m_filter;
    int m_maskLength = 0;
    QStringList m_entered; // one element per entered character
    QString m_maskedText;
};
