#pragma once

#include "data/models/OrderedJson.h"

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

// One organisation attribute value (couriers, carriers, sample types, grossing option lists).
// Written back with the same keys in the same order so a cached list reads into equal records.
struct OrganizationAttributesModel {
    QString attributeType;
    QString attributeName; // shown in pick lists
    QString attributeContext;
    bool isActive = false;
    qint64 sequenceOrder = 0;
    qint64 createdBy = 0;
    qint64 modifiedBy = 0;
    QString attributeContextId;
    QString attributeContextId2;
    qint64 organizationId = 0;
    qint64 attributeID = 0;
    QString attributeDescription;
    QString attributeIDs;
    QString attributeValue;
    QString value;
    QString label;

    static OrganizationAttributesModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    bool operator==(const OrganizationAttributesModel&) const = default;
};
