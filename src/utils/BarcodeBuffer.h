#pragma once

#include <QString>
#include <optional>

// Cuts a keyboard-wedge scanner's key strokes into codes by timing: a pause of more than 200 ms
// between keys starts a new code, and the end key ("\n") finishes one. Times are the keys' own
// (when the key happened), else Utils::clock() when the key is handled.
class BarcodeBuffer {
public:
    static constexpr qint64 kGapMs = 200;
    static inline const QString kEndKey = QStringLiteral("\n");

    // One key's text; gives the finished code when the text is the end key. The code is not
    // trimmed, and is empty when the end key came alone or after a longer pause.
    std::optional<QString> onKeyEvent(const QString& text);
    // The same for a key that happened at `atMs` (a key event's own timestamp, in ms). A busy
    // moment of the UI thread delays key handling, never the keys: a code typed at scanner speed
    // stays one code however late its keys are handled.
    std::optional<QString> onKeyEvent(const QString& text, qint64 atMs);

    void resetScannedCharCodes();
    QString buffer() const { return m_buffer; }
    // Whether a code is being read at `atMs` (else now): characters came within the gap before
    // it and no end key yet.
    bool isReadingCode(qint64 atMs) const;
    bool isReadingCode() const;

private:
    void checkPendingCharCodesToClear(qint64 now);

    QString m_buffer;
    std::optional<qint64> m_lastKeyTime;
};

namespace Utils {
// How every scanned text is compared: trimmed, ":" read as ";" and "_" as "-".
QString normalizeBarcode(const QString& scanned);
} // namespace Utils
