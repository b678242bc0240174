#include "data/services/local_box/BoxBinary.h"

#include "data/services/local_box/BoxError.h"

namespace {
enum Tag : quint8 { tagNull = 0, tagInt = 1, tagBool = 2, tagString = 3, tagDateTime = 4 };
}

void BoxWriter::writeByte(quint8 value)
{
    m_bytes.append(char(value));
}

void BoxWriter::writeRaw(quint64 value, int size)
{
    for (int i = 0; i < size; ++i)
        m_bytes.append(char((value >> (8 * i)) & 0xFF));
}

void BoxWriter::writeNull()
{
    writeByte(tagNull);
}

void BoxWriter::writeInt(qint64 value)
{
    writeByte(tagInt);
    writeRaw(quint64(value), 8);
}

void BoxWriter::writeBool(bool value)
{
    writeByte(tagBool);
    writeByte(value ? 1 : 0);
}

void BoxWriter::writeString(const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    writeByte(tagString);
    writeRaw(quint64(utf8.size()), 4);
    m_bytes.append(utf8);
}

void BoxWriter::writeDateTime(const std::optional<QDateTime>& value)
{
    if (!value) {
        writeNull();
        return;
    }
    writeByte(tagDateTime);
    writeRaw(quint64(value->toMSecsSinceEpoch()), 8);
    writeByte(value->timeSpec() == Qt::UTC ? 1 : 0);
}

void BoxReader::need(qsizetype size) const
{
    if (m_pos + size > m_bytes.size())
        throw BoxError(QStringLiteral("Not enough bytes available."));
}

quint8 BoxReader::readByte()
{
    need(1);
    return quint8(m_bytes.at(m_pos++));
}

quint64 BoxReader::readRaw(int size)
{
    need(size);
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value |= quint64(quint8(m_bytes.at(m_pos + i))) << (8 * i);
    m_pos += size;
    return value;
}

QVariant BoxReader::read()
{
    switch (readByte()) {
    case tagNull:
        return {};
    case tagInt:
        return QVariant::fromValue(qint64(readRaw(8)));
    case tagBool:
        return QVariant(readByte() != 0);
    case tagString: {
        const auto size = qsizetype(readRaw(4));
        need(size);
        const QString text = QString::fromUtf8(m_bytes.constData() + m_pos, size);
        m_pos += size;
        return text;
    }
    case tagDateTime: {
        const auto ms = qint64(readRaw(8));
        const bool utc = readByte() != 0;
        return QDateTime::fromMSecsSinceEpoch(ms, utc ? Qt::UTC : Qt::LocalTime);
    }
    default:
        throw BoxError(QStringLiteral("Unknown value type in a stored record"));
    }
}
