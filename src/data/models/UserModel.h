#pragma once

// The signed-in user, with roles and laboratory locations. Map records: read from a decoded
// object with fromMap, written with toMap (keys in the server's order), toJson gives the
// compact JSON text of that map and fromJson reads such a text.

#include "data/models/OrderedJson.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct UserRoleModel {
    QString roleName;
    bool isPrimary = false;
    std::optional<qint64> userId; // read only; never written

    static UserRoleModel fromMap(const QJsonObject& map);
    OrderedJson toMap() const;
    QString toJson() const;
    QString toString() const;

    // userId takes no part.
    bool operator==(const UserRoleModel& other) const
    {
        return roleName == other.roleName && isPrimary == other.isPrimary;
    }
};

struct UserLocationModel {
    QString userOrg;
    qint64 organizationId = 0;
    QString accountName;
    QString displayName;
    QString accountGuid;
    qint64 accountId = 0;

    static UserLocationModel fromMap(const QJsonObject& map);
    static UserLocationModel fromJson(const QString& text);
    OrderedJson toMap() const;
    QString toJson() const;
    QString toString() const;

    // accountId takes no part.
    bool operator==(const UserLocationModel& other) const
    {
        return userOrg == other.userOrg && organizationId == other.organizationId &&
               accountName == other.accountName && displayName == other.displayName &&
               accountGuid == other.accountGuid;
    }
};

struct UserModel {
    QString title;
    QString firstName;
    QString lastName;
    QString middleInitials;
    QString commonKey;
    QString gender;
    QString email;
    QString formattedDisplayName;
    qint64 organizationId = -1;
    QString deploymentKey;
    qint64 userId = -1;
    QString organizationName;
    qint64 accountId = -1;
    QString loginName;
    QString statusMessage;
    QString error;
    QString timeZone;
    QString applicationTimeZone;
    qint64 sessionTimeOut = -1;
    QString state;
    QString aliasName;
    QString eduQualification;
    QString initials;
    QString phone;
    QString fax;
    QString address1;
    QString address2;
    QString street;
    QString city;
    QString zip;
    bool isEmailIdVerified = false;
    QString NPIStatus;
    QString usernamedisplayformat;
    QString usernamegrossformat;
    QString usernamereportformat;
    QString npi;
    QString authStatus;
    QString userState;
    QList<UserRoleModel> roles;
    QList<UserLocationModel> locations;

    static UserModel fromMap(const QJsonObject& map);
    static UserModel fromJson(const QString& text);
    OrderedJson toMap() const;
    QString toJson() const;
    QString toString() const;

    // Sixteen fields decide equality; profile data, time zones and sign-in texts take no part.
    bool operator==(const UserModel& other) const;
};

size_t qHash(const UserRoleModel& role, size_t seed = 0);
size_t qHash(const UserLocationModel& location, size_t seed = 0);
size_t qHash(const UserModel& user, size_t seed = 0);
