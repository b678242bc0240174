/*
 * Converts an organisation attribute between a JSON object and a record with plain, non-optional
 * members. Reading is lenient: the numbers and the flag fall back to 0 and false. Writing emits
 * all sixteen keys under the names the reader uses, so a new field has to be added to both methods
 * or it is lost when a record is written and read back.
 */
#include "data/models/OrganizationAttributesModel.h"

#include "data/models/JsonRead.h"

OrganizationAttributesModel OrganizationAttributesModel::fromJson(const QJsonObject& map)
{
    OrganizationAttributesModel m;
    m.attributeType = json::text(map, QStringLiteral("AttributeType"));
    m.attributeName = json::text(map, QStringLiteral("AttributeName"));
    m.attributeContext = json::text(map, QStringLiteral("AttributeContext"));
    m.isActive = json::boolean(map, QStringLiteral("IsActive"), false);
    // An absent number ends up as 0, the same as a sent 0. The record does not remember the
    // difference, and toJson writes 0 in both cases.
    m.sequenceOrder = json::integer(map, QStringLiteral("SequenceOrder"), 0);
    m.createdBy = json::integer(map, QStringLiteral("CreatedBy"), 0);
    m.modifiedBy = json::integer(map, QStringLiteral("ModifiedBy"), 0);
    m.attributeContextId = json::text(map, QStringLiteral("AttributeContextId"));
    m.attributeContextId2 = json::text(map, QStringLiteral("AttributeContextId2"));
    m.organizationId = json::integer(map, QStringLiteral("OrganizationId"), 0);
    m.attributeID = json::integer(map, QStringLiteral("AttributeID"), 0);
    m.attributeDescription = json::text(map, QStringLiteral("AttributeDescription"));
    m.attributeIDs = json::text(map, QStringLiteral("AttributeIDs"));
    m.attributeValue = json::text(map, QStringLiteral("AttributeValue"));
    m.value = json::text(map, QStringLiteral("value"));
    m.label = json::text(map, QStringLiteral("label"));
    return m;
}

OrderedJson OrganizationAttributesModel::toJson() const
{
    // A default-constructed OrderedJson is already an empty object, and the order of the inserts
    // below is the order of the keys in the text.
    OrderedJson map;
    map.insert(QStringLiteral("AttributeType"), attributeType);
    map.insert(QStringLiteral("AttributeName"), attributeName);
    map.insert(QStringLiteral("AttributeContext"), attributeContext);
    map.insert(QStringLiteral("IsActive"), isActive);
    map.insert(QStringLiteral("SequenceOrder"), sequenceOrder);
    map.insert(QStringLiteral("CreatedBy"), createdBy);
    map.insert(QStringLiteral("ModifiedBy"), modifiedBy);
    map.insert(QStringLiteral("AttributeContextId"), attributeContextId);
    map.insert(QStringLiteral("AttributeContextId2"), attributeContextId2);
    map.insert(QStringLiteral("OrganizationId"), organizationId);
    map.insert(QStringLiteral("AttributeID"), attributeID);
    map.insert(QStringLiteral("AttributeDescription"), attributeDescription);
    map.insert(QStringLiteral("AttributeIDs"), attributeIDs);
    map.insert(QStringLiteral("AttributeValue"), attributeValue);
    // These last two keys are lower case and separate from "AttributeValue"; JSON keys are
    // case-sensitive.
    map.insert(QStringLiteral("value"), value);
    map.insert(QStringLiteral("label"), label);
    return map;
}
