#pragma once

// Pathologists, their licences and reading locations, and the case-assembly general settings.

#include "data/models/OrderedJson.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// A pathologist's state medical licence, as offered for assignment.
struct PathLicenseDetails {
    qint64 pathUserId = 0;
    QString state;
    QString expiryDate;
    QString stateFullName;

    static PathLicenseDetails fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    // The expiry read as "M/d/yyyy h:mm:ss AM" local time; none when empty or unreadable.
    std::optional<QDateTime> expiryDateTime() const;
    // A licence is valid only with a known expiry that is not before `now`: an unreadable
    // expiry must not let an assignment pass as licensed.
    bool isValidAt(const QDateTime& now) const;

    bool operator==(const PathLicenseDetails&) const = default;
};
size_t qHash(const PathLicenseDetails& licence, size_t seed = 0);

struct ReadingLocationDetails {
    qint64 accountId = 0;
    QString accountName;
    QString accountType;
    qint64 remoteLocationId = 0;

    static ReadingLocationDetails fromJson(const QJsonObject& map);

    bool operator==(const ReadingLocationDetails&) const = default;
};
size_t qHash(const ReadingLocationDetails& location, size_t seed = 0);

// A pathologist offered for the assignment of a case's slides: read PascalCase, written camelCase.
struct PathDetails {
    QString title;
    QString pathName;
    qint64 pathUserId = 0;
    qint64 accountId = 0;
    QString roleName;
    QString commonKey;
    QString npiStatus;
    QString providerStatus;
    QString caseType;
    bool isUserOutofOffice = false;
    bool isThresholdLimitReached = false;
    QList<PathLicenseDetails> pathLicenseDetails;
    QList<ReadingLocationDetails> associatedLocations;

    static PathDetails fromJson(const QJsonObject& map);
    OrderedJson toJson() const;

    bool operator==(const PathDetails&) const = default;
};
size_t qHash(const PathDetails& path, size_t seed = 0);

// Compared by identity only.
struct PathLicenseDetailsModel {
    std::optional<qint64> pathUserId;
    std::optional<QString> state;
    std::optional<QString> expiryDate;
    std::optional<QString> stateFullName;

    static PathLicenseDetailsModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;
};

// A pathologist of the package filter and the settings lists. Compared by identity only.
struct CaseAssemblyPathModel {
    std::optional<QString> title;
    std::optional<QString> pathName;
    std::optional<qint64> pathUserId;
    std::optional<qint64> accountId;
    std::optional<QString> roleName;
    std::optional<QString> commonKey;
    std::optional<QString> npiStatus;
    std::optional<QString> providerStatus;
    std::optional<QString> caseType;
    bool isUserOutofOffice = false;
    QList<PathLicenseDetailsModel> pathLicenseDetails;
    std::optional<qint64> userOrgId;
    std::optional<bool> isActive;

    static CaseAssemblyPathModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;
};

// Compared by identity only.
struct ReadingLocationModel {
    qint64 accountId = 0;
    QString accountName;
    QString accountType;
    qint64 remoteLocationId = 0;
    QString address1;
    QString address2;
    QString zip;
    QString state;
    QString city;

    static ReadingLocationModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;
};

// A pathologist's colour pair in the general settings. Compared by identity only.
struct AssemblyPathPayload {
    qint64 userId = 0;
    QString fontColor;
    QString backgroundColor;
    bool isDeleted = false;
    QString userDisplayName;
    qint64 userOrgId = 0;
    bool isUnsaved = false; // added or edited on the settings screen, not yet saved

    static AssemblyPathPayload fromJson(const QJsonObject& map);
    OrderedJson toJson() const;
};

// A reading location left out of package creation. Compared by identity only.
struct AssemblyLocationPayload {
    qint64 accountId = 0;
    bool isDeleted = false;
    QString displayName;
    bool isUnsaved = false;

    static AssemblyLocationPayload fromJson(const QJsonObject& map);
    OrderedJson toJson() const;
};

// Compared by identity only.
struct GeneralSettingsModel {
    qint64 labOrgId = 0;
    QList<AssemblyPathPayload> pathologistList;
    QList<AssemblyLocationPayload> readingLocationList;
    qint64 modifiedBy = 0;

    static GeneralSettingsModel fromJson(const QJsonObject& map);
    OrderedJson toJson() const;
};
