// The mask formatter on a mask and a run of edits, as a user types, pastes and deletes.

#include "utils/MaskTextInputFormatter.h"

#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>

// Input: the mask, then each edit, separated by NUL bytes. An edit's first two bytes are the
// selection ends (0xFF meaning none, clamped to the text), the rest its new text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    const MaskTextInputFormatter::Filter filter{
        {QChar(u'#'), QRegularExpression(QStringLiteral("[0-9]"))},
        {QChar(u'A'), QRegularExpression(QStringLiteral("[A-Za-z]"))}};
    MaskTextInputFormatter formatter(QString::fromUtf8(parts.first()), filter);
    TextEditValue shown;
    for (qsizetype i = 1; i < parts.size() && i < 64; ++i) {
        const QByteArray& edit = parts.at(i);
        if (edit.size() < 2)
            continue;
        const QString text = QString::fromUtf8(edit.mid(2));
        // A field never reports a caret past its text.
        const auto end = [&](char c) {
            return quint8(c) == 0xFF ? -1 : std::min(int(quint8(c)), int(text.size()));
        };
        const TextEditValue next{text, end(edit.at(0)), end(edit.at(1))};
        shown = formatter.formatEditUpdate(shown, next);
        if (shown.selectionStart > shown.text.size() || shown.selectionEnd > shown.text.size())
            __builtin_trap(); // the caret always lies inside the text
    }
    (void)formatter.unmaskedText();
    return 0;
}
