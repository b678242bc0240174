#pragma once

// A JSON value whose objects keep their keys in insertion order. QJsonObject sorts its keys,
// but several request bodies are specified with a fixed key order, so those are built here.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class OrderedJson {
public:
    enum class Kind { Scalar, Object, Array };

    OrderedJson() : m_kind(Kind::Object) {} // an empty object
    OrderedJson(const QJsonValue& value);
    OrderedJson(const QJsonObject& value) : OrderedJson(QJsonValue(value)) {}
    OrderedJson(const QJsonArray& value) : OrderedJson(QJsonValue(value)) {}
    OrderedJson(const QString& s) : m_kind(Kind::Scalar), m_scalar(s) {}
    OrderedJson(const char* s) : m_kind(Kind::Scalar), m_scalar(QString::fromUtf8(s)) {}
    OrderedJson(QLatin1String s) : m_kind(Kind::Scalar), m_scalar(QString(s)) {}
    OrderedJson(bool b) : m_kind(Kind::Scalar), m_scalar(b) {}
    OrderedJson(int n) : m_kind(Kind::Scalar), m_scalar(n) {}
    OrderedJson(qint64 n) : m_kind(Kind::Scalar), m_scalar(n) {}
    OrderedJson(double d) : m_kind(Kind::Scalar), m_scalar(d) {}
    OrderedJson(std::nullptr_t) : m_kind(Kind::Scalar), m_scalar(QJsonValue::Null) {}

    static OrderedJson object() { return OrderedJson(); }
    static OrderedJson array();
    template <class T> static OrderedJson arrayOf(const QList<T>& items)
    {
        OrderedJson out = array();
        for (const T& item : items)
            out.append(OrderedJson(item.toJson()));
        return out;
    }

    Kind kind() const { return m_kind; }
    bool isObject() const { return m_kind == Kind::Object; }
    bool isArray() const { return m_kind == Kind::Array; }

    // Object access. insert() keeps the place of a key that is already there.
    OrderedJson& insert(const QString& key, const OrderedJson& value);
    bool contains(const QString& key) const;
    OrderedJson value(const QString& key) const;
    void remove(const QString& key);
    QStringList keys() const;

    // Array access.
    OrderedJson& append(const OrderedJson& value);
    qsizetype size() const;
    OrderedJson at(qsizetype i) const;

    QJsonValue toJsonValue() const;
    QJsonObject toObject() const { return toJsonValue().toObject(); }
    QJsonArray toArray() const { return toJsonValue().toArray(); }
    QByteArray toBytes() const; // compact JSON text, keys in order

    // Decodes JSON text keeping the key order; throws JsonReadError on malformed text.
    static OrderedJson parse(const QByteArray& text);

    bool operator==(const OrderedJson& other) const;

private:
    Kind m_kind;
    QJsonValue m_scalar;
    std::vector<std::pair<QString, OrderedJson>> m_members;
    std::vector<OrderedJson> m_items;

    void write(QByteArray& out) const;
};
