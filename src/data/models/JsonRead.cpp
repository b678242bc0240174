/*
 * Implements the reading rules that turn JSON values into typed fields or throw JsonReadError.
 * Each reader looks up its key, decides what absent or null means, then checks the type; the
 * families differ mainly in that second step. Type failures go through fail(), so their messages
 * name the key. The parse functions at the end turn raw text into the values and objects that the
 * readers take.
 */
#include "data/models/JsonRead.h"

#include <QJsonDocument>
#include <QLocale>
#include <cmath>
#include <limits>

// Stored as UTF-8, which message() decodes again, so keys outside ASCII survive the trip through
// what().
JsonReadError::JsonReadError(const QString& message) : std::runtime_error(message.toStdString())
{
}

namespace json {

const QString kNull = QStringLiteral("null");

namespace {

[[noreturn]] void fail(const QString& key, const char* expected)
{
    // The two-argument arg() fills both places in one pass, so a key that itself contains "%2" is
    // not expanded.
    throw JsonReadError(QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(expected)));
}

// The bound is 2^53. Above it a double can no longer hold every integer, and the bound also keeps
// the casts to qint64 within range.
bool isIntegral(double d)
{
    return std::isfinite(d) && std::floor(d) == d && std::fabs(d) <= 9007199254740992.0;
}

// Whole values up to the bound print as plain digits, so 3.0 gives "3". Larger ones take the last
// branch and may get an exponent: 1e20 gives "1e+20".
QString numberText(double d)
{
    if (isIntegral(d))
        return QString::number(static_cast<qint64>(d));
    // Shortest text that reads back to the same number: 4.2 stays "4.2".
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// Accepts 4 and 4.0 but throws on 4.5 and on the text "4". An undefined value is not a number
// either, so an absent key fails here too.
qint64 toInteger(const QJsonValue& v, const QString& key)
{
    if (!v.isDouble() || !isIntegral(v.toDouble()))
        fail(key, "an integer");
    return static_cast<qint64>(v.toDouble());
}

} // namespace

bool isNullish(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

// The result does not show the original kind: JSON null and the text "null" both give "null", and
// 5 and "5" both give "5".
QString textForm(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return kNull;
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return numberText(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return kNull;
}

QString text(const QJsonObject& obj, const QString& key)
{
    return textForm(obj.value(key));
}

// An empty text that is present stays empty; the fallback applies to absent or null only.
QString text(const QJsonObject& obj, const QString& key, const QString& ifAbsent)
{
    const QJsonValue v = obj.value(key);
    return isNullish(v) ? ifAbsent : textForm(v);
}

// Unlike text(), this converts nothing: a number under the key throws instead of becoming its
// digits.
QString string(const QJsonObject& obj, const QString& key, const QString& def)
{
    const QJsonValue v = obj.value(key);
    if (isNullish(v))
        return def;
    if (!v.isString())
        fail(key, "a text");
    return v.toString();
}

qint64 integer(const QJsonObject& obj, const QString& key, qint64 def)
{
    const QJsonValue v = obj.value(key);
    if (isNullish(v))
        return def;
    return toInteger(v, key);
}

double number(const QJsonObject& obj, const QString& key, double def)
{
    const QJsonValue v = obj.value(key);
    if (isNullish(v))
        return def;
    if (!v.isDouble())
        fail(key, "a number");
    return v.toDouble();
}

bool boolean(const QJsonObject& obj, const QString& key, bool def)
{
    const QJsonValue v = obj.value(key);
    if (isNullish(v))
        return def;
    if (!v.isBool())
        fail(key, "a flag");
    return v.toBool();
}

// An absent key yields an undefined value, which fails the type check, so absent, null and wrongly
// typed values share one error.
QString requireString(const QJsonObject& obj, const QString& key)
{
    const QJsonValue v = obj.value(key);
    if (!v.isString())
        fail(key, "a text");
    return v.toString();
}

qint64 requireInteger(const QJsonObject& obj, const QString& key)
{
    return toInteger(obj.value(key), key);
}

double requireNumber(const QJsonObject& obj, const QString& key)
{
    const QJsonValue v = obj.value(key);
    if (!v.isDouble())
        fail(key, "a number");
    return v.toDouble();
}

bool requireBoolean(const QJsonObject& obj, const QString& key)
{
    const QJsonValue v = obj.value(key);
    if (!v.isBool())
        fail(key, "a flag");
    return v.toBool();
}

// The key becomes a QString only when fail() is called, so the normal path allocates nothing for
// it.
QString requireString(const QJsonObject& obj, QLatin1String key)
{
    const QJsonValue v = obj.value(key);
    if (!v.isString())
        fail(key, "a text");
    return v.toString();
}

qint64 requireInteger(const QJsonObject& obj, QLatin1String key)
{
    const QJsonValue v = obj.value(key);
    if (!v.isDouble() || !isIntegral(v.toDouble()))
        fail(key, "an integer");
    return static_cast<qint64>(v.toDouble());
}

bool requireBoolean(const QJsonObject& obj, QLatin1String key)
{
    const QJsonValue v = obj.value(key);
    if (!v.isBool())
        fail(key, "a flag");
    return v.toBool();
}

QJsonObject requireObject(const QJsonObject& obj, const QString& key)
{
    const QJsonValue v = obj.value(key);
    if (!v.isObject())
        fail(key, "an object");
    return v.toObject();
}

// Absent or null is settled first, and the strict reader then handles the rest. A wrong type
// therefore throws and is not mistaken for "no value"; the other opt readers down to optObject
// work the same way.
std::optional<QString> optString(const QJsonObject& obj, const QString& key)
{
    if (isNullish(obj.value(key)))
        return std::nullopt;
    return requireString(obj, key);
}

std::optional<qint64> optInteger(const QJsonObject& obj, const QString& key)
{
    if (isNullish(obj.value(key)))
        return std::nullopt;
    return requireInteger(obj, key);
}

std::optional<double> optNumber(const QJsonObject& obj, const QString& key)
{
    if (isNullish(obj.value(key)))
        return std::nullopt;
    return requireNumber(obj, key);
}

std::optional<bool> optBoolean(const QJsonObject& obj, const QString& key)
{
    if (isNullish(obj.value(key)))
        return std::nullopt;
    return requireBoolean(obj, key);
}

std::optional<QJsonObject> optObject(const QJsonObject& obj, const QString& key)
{
    if (isNullish(obj.value(key)))
        return std::nullopt;
    return requireObject(obj, key);
}

QString textOrEmpty(const QJsonObject& obj, const QString& key)
{
    const QJsonValue v = obj.value(key);
    return isNullish(v) ? QString() : textForm(v);
}

std::optional<QString> optText(const QJsonObject& obj, const QString& key)
{
    const QJsonValue v = obj.value(key);
    if (isNullish(v))
        return std::nullopt;
    return textForm(v);
}

// Reads both 12 and "12" as 12. An absent key becomes "null", which does not parse, so it gives
// -1, as does 4.2. A stored -1 looks the same as a failure.
qint64 parsedInteger(const QJsonObject& obj, const QString& key)
{
    bool ok = false;
    const qint64 n = text(obj, key).toLongLong(&ok, 10);
    return ok ? n : -1;
}

qint64 wholeNumber(const QJsonObject& obj, const QString& key, qint64 def)
{
    const QJsonValue v = obj.value(key);
    if (isNullish(v))
        return def;
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        fail(key, "a number");
    // Drops the fraction towards zero: 4.9 gives 4 and -2.7 gives -2, where integer() would throw.
    const double d = std::trunc(v.toDouble());
    // The limit lies just under the largest qint64, about 9.22e18; casting a double beyond that
    // range is undefined behaviour.
    if (std::fabs(d) > 9.2e18)
        fail(key, "a number in range");
    return static_cast<qint64>(d);
}

qint64 requireWholeNumber(const QJsonObject& obj, const QString& key)
{
    // Checked here because wholeNumber() would quietly return its default of 0 for an absent or
    // null value.
    if (isNullish(obj.value(key)))
        fail(key, "a number");
    return wholeNumber(obj, key);
}

QJsonValue asIsOrNull(const QJsonObject& obj, const QString& key)
{
    const QJsonValue v = obj.value(key);
    return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
}

// The second argument serves only the error message; list readers pass the list's key, so a bad
// item is reported under that name.
QJsonObject toObject(const QJsonValue& value, const QString& what)
{
    if (!value.isObject())
        fail(what, "an object");
    return value.toObject();
}

QJsonArray array(const QJsonObject& obj, const QString& key)
{
    const QJsonValue v = obj.value(key);
    if (isNullish(v))
        return {};
    if (!v.isArray())
        fail(key, "a list");
    return v.toArray();
}

QJsonArray requireArray(const QJsonObject& obj, const QString& key)
{
    const QJsonValue v = obj.value(key);
    if (!v.isArray())
        fail(key, "a list");
    return v.toArray();
}

// One item that is not a text fails the whole list; nothing is skipped or converted.
QStringList stringList(const QJsonObject& obj, const QString& key)
{
    QStringList out;
    for (const QJsonValue& item : array(obj, key)) {
        if (!item.isString())
            fail(key, "a list of texts");
        out.append(item.toString());
    }
    return out;
}

QJsonValue parseValue(const QByteArray& text)
{
    // Wrap so that scalars and arrays decode as well as objects.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]", &error);
    // The size check rejects input that is valid only inside the brackets: empty text gives no
    // element and "1,2" gives two.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw JsonReadError(QStringLiteral("not valid JSON"));
    return doc.array().first();
}

QJsonObject parseObject(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // Tested before isObject(), because a failed parse also yields a document that is no object
    // and the syntax error would be lost.
    if (error.error != QJsonParseError::NoError)
        throw JsonReadError(QStringLiteral("not valid JSON: %1").arg(error.errorString()));
    if (!doc.isObject())
        throw JsonReadError(QStringLiteral("not a JSON object"));
    return doc.object();
}

QJsonObject parseObject(const QString& text)
{
    return parseObject(text.toUtf8());
}

// QJsonObject holds its keys sorted, so the text follows key order and not the order of insertion.
QByteArray compact(const QJsonObject& obj)
{
    return QJsonDocument(obj).toJson(QJsonDocument::Compact);
}

QByteArray compact(const QJsonArray& arr)
{
    return QJsonDocument(arr).toJson(QJsonDocument::Compact);
}

} // namespace json
