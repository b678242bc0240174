/*
 * Builds a tree of form fields from configuration JSON through three readers that differ in how
 * they match the type name and in which keys they read. Two of them recurse into "children" with
 * themselves, so one matching rule holds for a whole tree. An exception from any nested field
 * leaves through every level, and the caller gets no tree.
 */
#include "data/models/FormFieldSetting.h"

#include "data/models/JsonRead.h"

#include <QJsonArray>

namespace {

const QString kFormFieldType = QStringLiteral("formFieldType");

// Turns a failed match into an exception, quoting the value found; an absent type is quoted as
// null.
FormFieldType requireType(std::optional<FormFieldType> type, const QJsonObject& map)
{
    if (!type)
        throw JsonReadError(QStringLiteral("\"formFieldType\" names no field type: %1")
                                .arg(json::textForm(map.value(kFormFieldType))));
    return *type;
}

// The options are only checked for shape; the field keeps none of them.
void checkRadioPopUpOptions(const QJsonObject& map)
{
    const QString key = QStringLiteral("radioPopUpOptions");
    for (const QJsonValue& item : json::array(map, key))
        json::requireString(json::toObject(item, key), QStringLiteral("key"));
}

} // namespace

FormFieldSetting FormFieldSetting::fromMap(const QJsonObject& map)
{
    FormFieldSetting f;
    // The text form accepts any JSON kind: a number 12 reads as "12" and an absent heading as the
    // word "null".
    f.heading = json::text(map, QStringLiteral("heading"));
    f.key = json::text(map, QStringLiteral("key"));
    f.formFieldType = requireType(FormFieldTypes::matchExact(map.value(kFormFieldType)), map);
    f.mandatory = json::boolean(map, QStringLiteral("mandatory"), false);
    checkRadioPopUpOptions(map);
    f.children =
        json::objectList<FormFieldSetting>(map, QStringLiteral("children"), &FormFieldSetting::fromMap);
    return f;
}

FormFieldSetting FormFieldSetting::embeddingfromMap(const QJsonObject& map)
{
    FormFieldSetting f;
    f.heading = json::text(map, QStringLiteral("heading"));
    f.key = json::text(map, QStringLiteral("key"));
    f.formFieldType = requireType(FormFieldTypes::matchCaseBlind(map.value(kFormFieldType)), map);
    f.mandatory = json::boolean(map, QStringLiteral("mandatory"), false);
    f.children = json::objectList<FormFieldSetting>(map, QStringLiteral("children"),
                                                    &FormFieldSetting::embeddingfromMap);
    return f;
}

FormFieldSetting FormFieldSetting::verificationfromMap(const QJsonObject& map)
{
    FormFieldSetting f;
    f.heading = json::text(map, QStringLiteral("heading"));
    f.key = json::text(map, QStringLiteral("key"));
    f.formFieldType = requireType(FormFieldTypes::matchCaseBlind(map.value(kFormFieldType)), map);
    return f;
}
