/*
 * Maps field types to their configuration names and back. Both matchers scan the values array and
 * compare against name(), so the spelling lives in one place. A new type needs an entry in the
 * enum, in values and in name(); left out of values, it could not be matched.
 */
#include "data/models/FormFieldType.h"

#include "data/models/JsonRead.h"

namespace FormFieldTypes {

QString name(FormFieldType type)
{
    switch (type) {
    case FormFieldType::row:
        return QStringLiteral("row");
    case FormFieldType::textField:
        return QStringLiteral("textField");
    case FormFieldType::radioPopUp:
        return QStringLiteral("radioPopUp");
    case FormFieldType::checkBox:
        return QStringLiteral("checkBox");
    case FormFieldType::fragmentCounter:
        return QStringLiteral("fragmentCounter");
    case FormFieldType::cassetCounter:
        return QStringLiteral("cassetCounter");
    case FormFieldType::textFieldPopUp:
        return QStringLiteral("textFieldPopUp");
    case FormFieldType::prostateDimensions:
        return QStringLiteral("prostateDimensions");
    case FormFieldType::text:
        return QStringLiteral("text");
    case FormFieldType::card:
        return QStringLiteral("card");
    case FormFieldType::keyValue:
        return QStringLiteral("keyValue");
    case FormFieldType::heading:
        return QStringLiteral("heading");
    case FormFieldType::keyValueHorizontal:
        return QStringLiteral("keyValueHorizontal");
    case FormFieldType::keyValueVeritical:
        return QStringLiteral("keyValueVeritical");
    }
    // Reached only by a number cast to the enum that has no case above.
    return {};
}

QString toString(FormFieldType type)
{
    return QStringLiteral("FormFieldType.") + name(type);
}

// "textField" matches here but "TextField" does not, and a number or null is refused before the
// scan.
std::optional<FormFieldType> matchExact(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QString wanted = value.toString();
    for (FormFieldType type : values)
        if (name(type) == wanted)
            return type;
    return std::nullopt;
}

// Both sides are lowered, so "TEXTFIELD" finds textField. Whole names are compared, so "text" does
// not stop at textField, and no two names differ by case alone, so scan order does not affect the
// result.
std::optional<FormFieldType> matchCaseBlind(const QJsonValue& value)
{
    const QString wanted = json::textForm(value).toLower();
    for (FormFieldType type : values)
        if (name(type).toLower() == wanted)
            return type;
    return std::nullopt;
}

} // namespace FormFieldTypes
