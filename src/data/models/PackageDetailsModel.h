#pragma once

#include "data/models/OrderedJson.h"
#include "data/models/ReceivingAttachment.h"
#include "data/models/RecordIdentity.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

struct ReceivingAreaOrderingFacility;

// One sample-type count of a facility entry ("propertyTypes").
struct SampleTypes {
    QString name;
    QJsonValue value = QJsonValue::Null; // the count: an integer, or a text holding one; kept as sent
    QString type;
    RecordIdentity identity;

    static SampleTypes fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    struct Changes {
        std::optional<QJsonValue> value;
    };
    SampleTypes copyWith(const Changes& changes) const;

    bool operator==(const SampleTypes& other) const { return identity == other.identity; }
};

// One scanned receipt id of a facility entry ("scannedRecipients").
struct ScannedRecipient {
    QString scannedId;
    bool isDeleted = false;
    RecordIdentity identity;

    static ScannedRecipient fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    struct Changes {
        std::optional<bool> isDeleted;
    };
    ScannedRecipient copyWith(const Changes& changes) const;

    bool operator==(const ScannedRecipient& other) const { return identity == other.identity; }
};

// One ordering-facility entry of a package ("packageLocationDetails").
struct PackageLocationDetails {
    qint64 facilityAccountID = 0;
    qint64 facilityOrgID = 0;
    QString facilityDisplayName;
    QString facilityAddress1;
    QString facilityAddress2;
    qint64 numberOfSpecimens = 0;
    bool isDeleted = false; // carried as the integer 1 or 0
    QString accountCode;
    QString locationCode;
    QList<SampleTypes> propertyTypes;
    QList<ScannedRecipient> scannedRecipients;
    QList<ReceivingAttachment> attachements;
    RecordIdentity identity;

    static PackageLocationDetails fromJson(const QJsonObject& map);
    // A new entry for a facility picked from the ordering-facility list.
    static PackageLocationDetails fromOrderingFacility(const ReceivingAreaOrderingFacility& facility);
    OrderedJson toJson() const;

    // The facility ids, names, addresses and codes are always kept.
    struct Changes {
        std::optional<qint64> numberOfSpecimens;
        std::optional<bool> isDeleted;
        std::optional<QList<SampleTypes>> propertyTypes;
        std::optional<QList<ScannedRecipient>> scannedRecipients;
        std::optional<QList<ReceivingAttachment>> attachements;
    };
    PackageLocationDetails copyWith(const Changes& changes) const;

    bool operator==(const PackageLocationDetails& other) const { return identity == other.identity; }
};

// A courier package: the content of "api/v1/receiving/getscanneddata".
struct PackageDetailsModel {
    QString trackingNumber;
    qint64 packageId = 0; // 0 until the package is saved
    QList<PackageLocationDetails> packageLocationDetails;
    qint64 labAccountId = 0;
    qint64 labOrgId = 0;
    QString packageStatus;
    qint64 createdBy = 0;
    QString createdDate;
    QString workStationId;
    QString propertyTypesXML;
    RecordIdentity identity;

    static PackageDetailsModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    // A package the station starts when the tracking number finds none.
    static PackageDetailsModel empty(const QString& trackingNumber, qint64 createdBy,
                                     const QString& createdDate, qint64 labAccountId, qint64 labOrgId,
                                     const QString& workStationId);

    struct Changes {
        std::optional<qint64> packageId;
        std::optional<QList<PackageLocationDetails>> packageLocationDetails;
    };
    PackageDetailsModel copyWith(const Changes& changes) const;

    bool operator==(const PackageDetailsModel& other) const { return identity == other.identity; }
};
