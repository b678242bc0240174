#pragma once

// Slide packages of case assembly: list rows, details with their slides, the list search, the
// "created by" choices and the additional shipping addresses. All compared by identity only.

#include "data/models/OrderedJson.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

struct CaseAssemblyPackageModel {
    qint64 labAccountId = 0;
    qint64 packageId = 0;
    QString packageNumber;
    qint64 createdById = 0;
    QString createdBy;
    QString createdDate;
    QString receiverUserName;
    qint64 destinationAcctId = 0;
    QString destinationLocationName;
    qint64 countOfSlides = 0;
    QString courierName;
    QString trackingNumber;
    qint64 receiverUserId = 0;
    qint64 receiverAcctId = 0;
    QString receiverLocationName;
    bool createdByStatus = true;
    bool pathologistStatus = true;
    bool shipToStatus = true;

    static CaseAssemblyPackageModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    // Columns of the package list in order: row key and header.
    static const QList<QPair<QString, QString>>& tableHeaders();
};

struct PackageSlideModel {
    qint64 caseId = 0;
    QString priority;
    QString accessionNumber;
    QString patientName;
    QString physicianName;
    QString physicianLocation;
    QString scannedBy;
    QString slides;
    QString slideMaterialId;
    QString slideLabelId;
    QString displayLabel;
    qint64 sequence = 0;
    QString siteDisplayName;
    QString procedureDisplayName;
    qint64 pathUserId = 0;
    qint64 pathAccountId = 0;
    QString caseStatus;
    qint64 labAccountId = 0;
    QString caseType;
    QString services;

    static PackageSlideModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;
};

struct SlidePackageDetailsModel {
    qint64 caseId = 0;
    QString caseType;
    QString caseStatus;
    QString services;
    qint64 packageId = 0;
    QString recipientName;
    QString destinationLocationName;
    QString trackingNumber;
    QString packageNumber;
    QString carrier;
    QString totalSlides;
    QString createdBy;
    QString receiverName;
    QString receivedBy;
    QString receiverAccountName;
    QString address1;
    QString address2;
    QString zip;
    QString state;
    QString city;
    qint64 labAccountId = 0;
    qint64 destinationAccountId = 0;
    qint64 addressId = 0;
    QList<PackageSlideModel> packageSlides;

    struct Changes {
        std::optional<QList<PackageSlideModel>> packageSlides;
        std::optional<QString> totalSlides;
    };

    static SlidePackageDetailsModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;
    SlidePackageDetailsModel copyWith(const Changes& changes) const;
};

// The package list search. A field left unset goes out as the empty text or 0.
struct CaseAssemblyFilterModel {
    qint64 labAccountId = 0;
    QString status;
    std::optional<QString> packageNumber;
    std::optional<QString> createdBy;
    std::optional<QString> createdDate;
    std::optional<QString> pathologist;
    std::optional<qint64> pathologistUserId;
    std::optional<QString> locationName;
    std::optional<qint64> destinationAcctId;
    std::optional<QString> sentDate;
    qint64 pageNumber = 1;
    std::optional<QString> dateFilterType;
    std::optional<QString> createdDateFrom;
    std::optional<QString> createdDateTo;

    OrderedJson toJson() const;
};

struct CaseAssemblyCreatedByModel {
    qint64 userId = 0;
    QString formattedDisplayName;
    QString commonkey;
    QString guid;
    std::optional<QList<qint64>> userIds; // all ids of one person, set when entries are merged

    static CaseAssemblyCreatedByModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    // "11,12" for merged entries, else the entry's own id.
    QString userIdsString() const;

    // One entry per person (same display name and common key), in order of first appearance;
    // a person with two or more entries keeps the first entry's fields and all their ids.
    static QList<CaseAssemblyCreatedByModel> mergeByPerson(const QList<CaseAssemblyCreatedByModel>& entries);
};

struct AddressModel {
    QString addressLabel;
    qint64 addressId = 0;
    QString address1;
    QString address2;
    QString zip;
    QString state;
    QString city;

    static AddressModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    // "address1, address2, city, state" without the empty parts, then a line break and the zip.
    QString fullAddress() const;
};
