/*
 * Declares a facility record whose equality means "the same built record", not "the same data". To
 * find a facility in a freshly loaded list, compare a field such as accountID, since == on
 * separately parsed records is false.
 */
#pragma once

#include "data/models/OrderedJson.h"
#include "data/models/RecordIdentity.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// One ordering facility of "api/v2/masterdata/getorderingfacilities" (PascalCase keys).
struct ReceivingAreaOrderingFacility {
    QString accountID;
    QString orgID;
    QString accountGUID;
    QString externalGUID;
    QString npi;
    QString accountCode;
    QString locationCode;
    QString accountName;
    // Unset is kept apart from empty text, so test has_value() or use a fallback before reading
    // it.
    std::optional<QString> organizationID;
    QString status;
    QString tableSpaceID;
    QString displayName;
    QString state;
    bool isFrozenLab = false;
    qint64 associatedFrozenLabId = 0;
    QString address1;
    QString address2;
    QString fax;
    QString phoneNumber;
    qint64 associatedLabAccId = 0;
    QString clientNumber;
    RecordIdentity identity;

    static ReceivingAreaOrderingFacility fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    bool operator==(const ReceivingAreaOrderingFacility& other) const { return identity == other.identity; }
};
