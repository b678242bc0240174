/*
 * Turns typed values into tagged bytes and back. Writer calls append to one buffer and reader
 * calls advance one position through the bytes, so values must be read or skipped in the order
 * they were written. Both sides take their tags from BoxReader::Kind, and reads past the end throw
 * BoxError.
 */
#include "data/services/local_box/BoxBinary.h"

void BoxWriter::writeByte(quint8 value)
{
    m_bytes.append(char(value));
}

void BoxWriter::writeRaw(quint64 value, int size)
{
    // Low bytes come first in this order, so the first `size` of them carry the value: 300 with
    // size 4 becomes 2C 01 00 00. `size` must not exceed 8.
    const quint64 little = qToLittleEndian(value);
    char raw[8];
    std::memcpy(raw, &little, sizeof raw);
    m_bytes.append(raw, size);
}

void BoxWriter::writeNull()
{
    writeByte(quint8(BoxReader::Kind::null));
}

void BoxWriter::writeInt(qint64 value)
{
    writeByte(quint8(BoxReader::Kind::integer));
    writeRaw(quint64(value), 8);
}

void BoxWriter::writeBool(bool value)
{
    writeByte(quint8(BoxReader::Kind::boolean));
    writeByte(value ? 1 : 0);
}

void BoxWriter::writeString(const QString& value)
{
    // Most texts are ASCII, whose UTF-8 is the same bytes: copied straight, with no UTF-8 copy.
    const qsizetype start = m_bytes.size();
    writeByte(quint8(BoxReader::Kind::text));
    writeRaw(quint64(value.size()), 4);
    m_bytes.resize(start + 5 + value.size());
    char* out = m_bytes.data() + start + 5;
    bool ascii = true;
    for (const QChar c : value) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
        *out++ = char(c.unicode());
    }
    if (ascii)
        return;
    // Drops the partial attempt, because the length counts UTF-8 bytes, not UTF-16 units: "Aé" has
    // 2 units but is stored with length 3.
    m_bytes.resize(start);
    const QByteArray utf8 = value.toUtf8();
    writeByte(quint8(BoxReader::Kind::text));
    writeRaw(quint64(utf8.size()), 4);
    m_bytes.append(utf8);
}

void BoxWriter::writeDateTime(const std::optional<QDateTime>& value)
{
    if (!value) {
        writeNull();
        return;
    }
    writeByte(quint8(BoxReader::Kind::dateTime));
    writeRaw(quint64(value->toMSecsSinceEpoch()), 8);
    // Any time that is not UTC gets 0 and is read back as local time, at the same instant.
    writeByte(value->timeSpec() == Qt::UTC ? 1 : 0);
}

QString BoxReader::readText()
{
    const auto size = qsizetype(readRaw<4>());
    need(size);
    const QString text = QString::fromUtf8(m_data + m_pos, size);
    m_pos += size;
    return text;
}

QDateTime BoxReader::readDateTime()
{
    const auto ms = qint64(readRaw<8>());
    const bool utc = readByte() != 0;
    return QDateTime::fromMSecsSinceEpoch(ms, utc ? Qt::UTC : Qt::LocalTime);
}

// Must consume exactly what the matching read does, or the next tag is taken from the middle of a
// value.
void BoxReader::skip(Kind kind)
{
    switch (kind) {
    case Kind::null:
        return;
    case Kind::integer:
        readRaw<8>();
        return;
    case Kind::boolean:
        readByte();
        return;
    case Kind::text: {
        const auto size = qsizetype(readRaw<4>());
        need(size);
        m_pos += size;
        return;
    }
    case Kind::dateTime:
        readRaw<8>();
        readByte();
        return;
    }
}

QVariant BoxReader::read()
{
    switch (readKind()) {
    case Kind::null:
        return {};
    case Kind::integer:
        return QVariant::fromValue(readInteger());
    case Kind::boolean:
        return QVariant(readBoolean());
    case Kind::text:
        return readText();
    case Kind::dateTime:
        return readDateTime();
    }
    return {};
}
