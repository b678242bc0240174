#pragma once

// The box store's typed-value encoding, used by record adapters: each value is a tag byte
// followed by its bytes (integers and times little-endian).

#include "data/services/local_box/BoxError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QtEndian>
#include <cstring>
#include <optional>

class BoxWriter {
public:
    // Empties the buffer but keeps its room, for the next record.
    void clear() { m_bytes.resize(0); }
    void writeByte(quint8 value);
    void writeNull();
    void writeInt(qint64 value);
    void writeBool(bool value);
    void writeString(const QString& value);
    void writeDateTime(const std::optional<QDateTime>& value); // nothing writes a null
    const QByteArray& bytes() const { return m_bytes; }

private:
    void writeRaw(quint64 value, int size);
    QByteArray m_bytes;
};

class BoxReader {
public:
    // A value's kind, as its tag byte stores it.
    enum class Kind : quint8 { null = 0, integer = 1, boolean = 2, text = 3, dateTime = 4 };

    explicit BoxReader(QByteArray bytes)
        : m_owned(std::move(bytes)), m_data(m_owned.constData()), m_size(m_owned.size())
    {
    }
    // Reads bytes held elsewhere (a row SQLite still holds): they must outlive the reader.
    explicit BoxReader(QByteArrayView bytes) : m_data(bytes.data()), m_size(bytes.size()) {}

    quint8 readByte()
    {
        need(1);
        return quint8(m_data[m_pos++]);
    }
    // One typed value: null (invalid QVariant), qint64, bool, QString or QDateTime.
    QVariant read();
    bool atEnd() const { return m_pos >= m_size; }

    // The same values read in two steps, without a QVariant: the tag (unknown tags throw), then
    // the value of that kind, or skip() past it.
    Kind readKind()
    {
        const quint8 tag = readByte();
        if (tag > quint8(Kind::dateTime))
            throw BoxError(QStringLiteral("Unknown value type in a stored record"));
        return Kind(tag);
    }
    qint64 readInteger() { return qint64(readRaw<8>()); }
    bool readBoolean() { return readByte() != 0; }
    QString readText();
    QDateTime readDateTime();
    void skip(Kind kind);

private:
    template <int size> quint64 readRaw()
    {
        need(size);
        quint64 value = 0;
        std::memcpy(&value, m_data + m_pos, size);
        m_pos += size;
        return qFromLittleEndian(value);
    }
    void need(qsizetype size) const
    {
        if (size > m_size - m_pos)
            throw BoxError(QStringLiteral("Not enough bytes available."));
    }

    QByteArray m_owned;
    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};
