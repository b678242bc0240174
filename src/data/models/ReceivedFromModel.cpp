/*
 * Builds a form field descriptor from JSON with a fallback for missing keys, and writes it back
 * under the same keys. Each fromJson call default-constructs the record and so takes a new
 * identity: parsing the same object twice gives two records that compare unequal, while copies of
 * one result compare equal. The identity is not written out.
 */
#include "data/models/ReceivedFromModel.h"

#include "data/models/JsonRead.h"

ReceivedFromModel ReceivedFromModel::fromJson(const QJsonObject& map)
{
    ReceivedFromModel m;
    m.heading = json::string(map, "heading");
    m.hintText = json::string(map, "hintText");
    m.key = json::string(map, "key");
    m.subKey = json::string(map, "subKey");
    // The value keeps its JSON type, so a number, list or object passes through unchanged. Only
    // null or a missing key becomes the empty text, which matches the field's initial value and
    // spares readers a separate null case.
    const QJsonValue value = json::asIs(map, "value");
    m.value = json::isNullish(value) ? QJsonValue(QString()) : value;
    m.widget = json::string(map, "widget");
    m.mandatory = json::boolean(map, "mandatory");
    m.popUpHeadding = json::string(map, "popUpHeadding");
    m.attributeName = json::string(map, "attributeName");
    m.popUpHintText = json::string(map, "popUpHintText");
    // Unlike the other flags, this one falls back to true: a field stays editable unless the
    // configuration says otherwise.
    m.isEditable = json::boolean(map, "isEditable", true);
    m.apiKey = json::string(map, "apiKey");
    // Without a payload object the field holds an empty object, so toJson still writes the
    // "payload" key.
    m.payload = json::optObject(map, "payload").value_or(QJsonObject());
    m.valueName = json::string(map, "valueName");
    m.storeIntoFieldValues = json::boolean(map, "storeIntoFieldValues");
    m.counterLimit = json::integer(map, "counterLimit");
    return m;
}

OrderedJson ReceivedFromModel::toJson() const
{
    OrderedJson out;
    out.insert("heading", heading);
    out.insert("hintText", hintText);
    out.insert("key", key);
    out.insert("value", value);
    out.insert("widget", widget);
    out.insert("mandatory", mandatory);
    out.insert("popUpHeadding", popUpHeadding);
    out.insert("attributeName", attributeName);
    out.insert("popUpHintText", popUpHintText);
    out.insert("isEditable", isEditable);
    out.insert("apiKey", apiKey);
    out.insert("payload", payload);
    out.insert("valueName", valueName);
    out.insert("subKey", subKey);
    out.insert("storeIntoFieldValues", storeIntoFieldValues);
    out.insert("counterLimit", counterLimit);
    return out;
}
