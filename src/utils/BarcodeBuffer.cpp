#include "utils/BarcodeBuffer.h"

#include "utils/Clock.h"

std::optional<QString> BarcodeBuffer::onKeyEvent(const QString& text)
{
    return onKeyEvent(text, Utils::clock().nowMs());
}

std::optional<QString> BarcodeBuffer::onKeyEvent(const QString& text, qint64 now)
{
    checkPendingCharCodesToClear(now);
    m_lastKeyTime = now;
    if (text == kEndKey) {
        QString code = m_buffer;
        resetScannedCharCodes();
        return code;
    }
    m_buffer += text;
    return std::nullopt;
}

bool BarcodeBuffer::isReadingCode(qint64 atMs) const
{
    return !m_buffer.isEmpty() && m_lastKeyTime && atMs - *m_lastKeyTime <= kGapMs;
}

bool BarcodeBuffer::isReadingCode() const
{
    return isReadingCode(Utils::clock().nowMs());
}

void BarcodeBuffer::resetScannedCharCodes()
{
    m_buffer.clear();
    m_lastKeyTime.reset();
}

void BarcodeBuffer::checkPendingCharCodesToClear(qint64 now)
{
    // Strictly longer than the gap: keys exactly 200 ms apart still belong together.
    if (m_lastKeyTime && now - *m_lastKeyTime > kGapMs)
        resetScannedCharCodes();
}

namespace Utils {

QString normalizeBarcode(const QString& scanned)
{
    QString out = scanned.trimmed();
    out.replace(u':', u';');
    out.replace(u'_', u'-');
    return out;
}

} // namespace Utils
