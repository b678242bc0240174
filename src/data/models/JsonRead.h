#pragma once

// Reading rules shared by every record. A value that breaks its rule throws JsonReadError,
// which fails the read of the whole reply; repositories catch it and give their empty result.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

class JsonReadError : public std::runtime_error {
public:
    explicit JsonReadError(const QString& message);
    QString message() const { return QString::fromStdString(what()); }
};

namespace json {

// The literal a missing or null text-form value reads as.
extern const QString kNull; // defined once: an inline QString costs start-up code in every includer

// Text form of any JSON value: absent or null give "null", numbers their decimal digits,
// flags "true"/"false", objects and arrays their compact JSON.
QString textForm(const QJsonValue& value);
QString text(const QJsonObject& obj, const QString& key);
// Text form where absent or null read as `ifAbsent` instead of "null".
QString text(const QJsonObject& obj, const QString& key, const QString& ifAbsent);

// Default rule: absent or null give the default; any other value must have the field's type.
QString string(const QJsonObject& obj, const QString& key, const QString& def = QString());
qint64 integer(const QJsonObject& obj, const QString& key, qint64 def = 0);
double number(const QJsonObject& obj, const QString& key, double def = 0.0);
bool boolean(const QJsonObject& obj, const QString& key, bool def = false);

// Strict rule: the value must be present and of the field's type.
QString requireString(const QJsonObject& obj, const QString& key);
qint64 requireInteger(const QJsonObject& obj, const QString& key);
double requireNumber(const QJsonObject& obj, const QString& key);
bool requireBoolean(const QJsonObject& obj, const QString& key);
// The same reads for keys written as Latin-1 literals: no text is made for the key unless the
// read fails (large replies read tens of keys per row).
QString requireString(const QJsonObject& obj, QLatin1String key);
qint64 requireInteger(const QJsonObject& obj, QLatin1String key);
bool requireBoolean(const QJsonObject& obj, QLatin1String key);
QJsonObject requireObject(const QJsonObject& obj, const QString& key);

// Optional rule: absent or null give no value; any other value must have the field's type.
std::optional<QString> optString(const QJsonObject& obj, const QString& key);
std::optional<qint64> optInteger(const QJsonObject& obj, const QString& key);
std::optional<double> optNumber(const QJsonObject& obj, const QString& key);
std::optional<bool> optBoolean(const QJsonObject& obj, const QString& key);
std::optional<QJsonObject> optObject(const QJsonObject& obj, const QString& key);

// Text-or-empty rule: a present value gives its text form; absent or null give the empty text.
QString textOrEmpty(const QJsonObject& obj, const QString& key);
// Optional text form: a present value gives its text form; absent or null give no value.
std::optional<QString> optText(const QJsonObject& obj, const QString& key);

// Parsed rule: the text form read as a decimal integer, -1 when it does not parse.
qint64 parsedInteger(const QJsonObject& obj, const QString& key);
// Whole-number rule: any JSON number converted to an integer (fraction dropped).
qint64 wholeNumber(const QJsonObject& obj, const QString& key, qint64 def = 0);
// Strict whole number: the value must be a number (fraction dropped); absent, null or another kind fail.
qint64 requireWholeNumber(const QJsonObject& obj, const QString& key);
// As is: any JSON value kept unchanged (absent stays undefined).
inline QJsonValue asIs(const QJsonObject& obj, const QString& key)
{
    return obj.value(key);
}
// As is, with an absent key held as null (the two cannot be told apart once written).
QJsonValue asIsOrNull(const QJsonObject& obj, const QString& key);

// Conversions of one value (used for list items and nested reads).
QJsonObject toObject(const QJsonValue& value, const QString& what);
QJsonArray array(const QJsonObject& obj, const QString& key); // absent/null: empty; else must be an array
QStringList stringList(const QJsonObject& obj, const QString& key);
QJsonArray requireArray(const QJsonObject& obj, const QString& key); // must be present and an array

// A list of records: absent or null give an empty list; otherwise an array of objects.
template <class T, class Reader>
QList<T> objectList(const QJsonObject& obj, const QString& key, Reader&& read)
{
    QList<T> out;
    const QJsonArray items = array(obj, key);
    out.reserve(items.size());
    for (const QJsonValue& item : items)
        out.append(read(toObject(item, key)));
    return out;
}

// A strict list of records: the key must hold an array of objects; absent or null fail.
template <class T, class Reader>
QList<T> requireObjectList(const QJsonObject& obj, const QString& key, Reader&& read)
{
    QList<T> out;
    const QJsonArray items = requireArray(obj, key);
    out.reserve(items.size());
    for (const QJsonValue& item : items)
        out.append(read(toObject(item, key)));
    return out;
}

template <class T> QJsonArray writeList(const QList<T>& items)
{
    QJsonArray out;
    for (const T& item : items)
        out.append(item.toJson());
    return out;
}

// Writes an optional value: no value writes null.
template <class T> QJsonValue orNull(const std::optional<T>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Decodes JSON text that must be an object.
QJsonObject parseObject(const QByteArray& text);
QJsonObject parseObject(const QString& text);
QJsonValue parseValue(const QByteArray& text);
QByteArray compact(const QJsonObject& obj);
QByteArray compact(const QJsonArray& arr);

bool isNullish(const QJsonValue& value);

// Two lists of records that have no == of their own: the same JSON texts, in the same order.
template <class T> bool sameRecords(const QList<T>& a, const QList<T>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!(a.at(i).toJson() == b.at(i).toJson()))
            return false;
    return true;
}

} // namespace json
