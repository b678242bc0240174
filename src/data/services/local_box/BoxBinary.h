#pragma once

// The box store's typed-value encoding, used by record adapters: each value is a tag byte
// followed by its bytes (integers and times little-endian).

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

class BoxWriter {
public:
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
    explicit BoxReader(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    quint8 readByte();
    // One typed value: null (invalid QVariant), qint64, bool, QString or QDateTime.
    QVariant read();
    bool atEnd() const { return m_pos >= m_bytes.size(); }

private:
    quint64 readRaw(int size);
    void need(qsizetype size) const;
    QByteArray m_bytes;
    qsizetype m_pos = 0;
};
