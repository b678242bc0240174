#pragma once

#include <QString>
#include <optional>

// Cuts a keyboard-wedge scanner's key strokes into codes by timing: a pause of more than 200 ms
// between keys starts a new code, and the end key ("\n") finishes one. Times come from
// Utils::clock().
class BarcodeBuffer {
public:
    static constexpr qint64 kGapMs = 200;
    static inline const QString kEndKey = QStringLiteral("\n");

    // One key's text; gives the finished code when the text is the end key. The code is not
    // trimmed, and is empty when the end key came alone or after a longer pause.
    std::optional<QString> onKeyEvent(const QString& text);

    void resetScannedCharCodes();
    QString buffer() const { return m_buffer; }

private:
    void checkPendingCharCodesToClear(qint64 now);

    QString m_buffer;
    std::optional<qint64> m_lastKeyTime;
};

namespace Utils {
// How every scanned text is compared: trimmed, ":" read as ";" and "_" as "-".
QString normalizeBarcode(const QString& scanned);
} // namespace Utils
