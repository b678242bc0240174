#include "data/models/UserModel.h"

#include "data/models/JsonRead.h"

#include <QHashFunctions>
#include <QStringList>

namespace {

QString flagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

template <class T> QString listText(const QList<T>& items)
{
    QStringList parts;
    for (const T& item : items)
        parts.append(item.toString());
    return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
}

template <class T> OrderedJson mapList(const QList<T>& items)
{
    OrderedJson out = OrderedJson::array();
    for (const T& item : items)
        out.append(item.toMap());
    return out;
}

} // namespace

// --- UserRoleModel ------------------------------------------------------------------------------

UserRoleModel UserRoleModel::fromMap(const QJsonObject& map)
{
    UserRoleModel r;
    r.roleName = json::text(map, QStringLiteral("roleName"));
    r.isPrimary = json::requireBoolean(map, QStringLiteral("isPrimary"));
    r.userId = json::optInteger(map, QStringLiteral("userId"));
    return r;
}

OrderedJson UserRoleModel::toMap() const
{
    OrderedJson out;
    out.insert(QStringLiteral("roleName"), roleName);
    out.insert(QStringLiteral("isPrimary"), isPrimary);
    return out;
}

QString UserRoleModel::toJson() const
{
    return QString::fromUtf8(toMap().toBytes());
}

QString UserRoleModel::toString() const
{
    return QStringLiteral("UserRoleModel(roleName: ") + roleName + QStringLiteral(", isPrimary: ") +
           flagText(isPrimary) + QLatin1Char(')');
}

// --- UserLocationModel --------------------------------------------------------------------------

UserLocationModel UserLocationModel::fromMap(const QJsonObject& map)
{
    UserLocationModel l;
    l.userOrg = json::text(map, QStringLiteral("userOrg"));
    l.organizationId = json::requireInteger(map, QStringLiteral("organizationId"));
    l.accountName = json::text(map, QStringLiteral("accountName"));
    l.displayName = json::text(map, QStringLiteral("displayName"));
    l.accountGuid = json::text(map, QStringLiteral("accountGuid"));
    l.accountId = json::requireInteger(map, QStringLiteral("accountId"));
    return l;
}

UserLocationModel UserLocationModel::fromJson(const QString& text)
{
    return fromMap(json::parseObject(text));
}

OrderedJson UserLocationModel::toMap() const
{
    OrderedJson out;
    out.insert(QStringLiteral("userOrg"), userOrg);
    out.insert(QStringLiteral("organizationId"), organizationId);
    out.insert(QStringLiteral("accountName"), accountName);
    out.insert(QStringLiteral("displayName"), displayName);
    out.insert(QStringLiteral("accountGuid"), accountGuid);
    out.insert(QStringLiteral("accountId"), accountId);
    return out;
}

QString UserLocationModel::toJson() const
{
    return QString::fromUtf8(toMap().toBytes());
}

QString UserLocationModel::toString() const
{
    return QStringLiteral("UserLocationModel(userOrg: ") + userOrg + QStringLiteral(", organizationId: ") +
           QString::number(organizationId) + QStringLiteral(", accountName: ") + accountName +
           QStringLiteral(", displayName: ") + displayName + QStringLiteral(", accountGuid: ") + accountGuid +
           QLatin1Char(')');
}

// --- UserModel ----------------------------------------------------------------------------------

UserModel UserModel::fromMap(const QJsonObject& map)
{
    const auto text = [&map](const char* key) { return json::text(map, QLatin1String(key)); };
    const auto id = [&map](const char* key) { return json::integer(map, QLatin1String(key), -1); };
    UserModel u;
    u.title = text("title");
    u.firstName = text("firstName");
    u.lastName = text("lastName");
    u.middleInitials = text("middleInitials");
    u.commonKey = text("commonKey");
    u.gender = text("gender");
    u.email = text("email");
    u.formattedDisplayName = text("formattedDisplayName");
    u.organizationId = id("organizationId");
    u.deploymentKey = text("deploymentKey");
    u.userId = id("userId");
    u.organizationName = text("organizationName");
    u.accountId = id("accountId");
    u.loginName = text("loginName");
    u.statusMessage = text("statusMessage");
    u.error = text("error");
    u.timeZone = text("timeZone");
    u.applicationTimeZone = text("applicationTimeZone");
    u.sessionTimeOut = json::parsedInteger(map, QStringLiteral("sessionTimeOut"));
    u.state = text("state");
    u.aliasName = text("aliasName");
    u.eduQualification = text("eduQualification");
    u.initials = text("initials");
    u.phone = text("phone");
    u.fax = text("fax");
    u.address1 = text("address1");
    u.address2 = text("address2");
    u.street = text("street");
    u.city = text("city");
    u.zip = text("zip");
    u.isEmailIdVerified = json::boolean(map, QStringLiteral("isEmailIdVerified"), false);
    u.NPIStatus = text("NPIStatus");
    u.usernamedisplayformat = text("usernamedisplayformat");
    u.usernamegrossformat = text("usernamegrossformat");
    u.usernamereportformat = text("usernamereportformat");
    u.npi = text("npi");
    u.authStatus = text("authStatus");
    u.userState = text("userState");
    u.roles = json::objectList<UserRoleModel>(map, QStringLiteral("roles"), &UserRoleModel::fromMap);
    u.locations =
        json::objectList<UserLocationModel>(map, QStringLiteral("locations"), &UserLocationModel::fromMap);
    return u;
}

UserModel UserModel::fromJson(const QString& text)
{
    return fromMap(json::parseObject(text));
}

OrderedJson UserModel::toMap() const
{
    OrderedJson out;
    const auto put = [&out](const char* key, const OrderedJson& value) {
        out.insert(QLatin1String(key), value);
    };
    put("title", title);
    put("firstName", firstName);
    put("lastName", lastName);
    put("middleInitials", middleInitials);
    put("commonKey", commonKey);
    put("gender", gender);
    put("email", email);
    put("formattedDisplayName", formattedDisplayName);
    put("organizationId", organizationId);
    put("deploymentKey", deploymentKey);
    put("userId", userId);
    put("organizationName", organizationName);
    put("accountId", accountId);
    put("loginName", loginName);
    put("roles", mapList(roles));
    put("locations", mapList(locations));
    put("statusMessage", statusMessage);
    put("error", error);
    put("timeZone", timeZone);
    put("applicationTimeZone", applicationTimeZone);
    put("sessionTimeOut", sessionTimeOut);
    put("state", state);
    put("aliasName", aliasName);
    put("eduQualification", eduQualification);
    put("initials", initials);
    put("phone", phone);
    put("fax", fax);
    put("address1", address1);
    put("address2", address2);
    put("street", street);
    put("city", city);
    put("zip", zip);
    put("isEmailIdVerified", isEmailIdVerified);
    put("NPIStatus", NPIStatus);
    put("usernamedisplayformat", usernamedisplayformat);
    put("usernamegrossformat", usernamegrossformat);
    put("usernamereportformat", usernamereportformat);
    put("npi", npi);
    put("authStatus", authStatus);
    put("userState", userState);
    return out;
}

QString UserModel::toJson() const
{
    return QString::fromUtf8(toMap().toBytes());
}

QString UserModel::toString() const
{
    return QStringLiteral("UserModel(title: ") + title + QStringLiteral(", firstName: ") + firstName +
           QStringLiteral(", lastName: ") + lastName + QStringLiteral(", middleInitials: ") + middleInitials +
           QStringLiteral(", commonKey: ") + commonKey + QStringLiteral(", gender: ") + gender +
           QStringLiteral(", email: ") + email + QStringLiteral(", formattedDisplayName: ") +
           formattedDisplayName + QStringLiteral(", organizationId: ") + QString::number(organizationId) +
           QStringLiteral(", deploymentKey: ") + deploymentKey + QStringLiteral(", userId: ") +
           QString::number(userId) + QStringLiteral(", organizationName: ") + organizationName +
           QStringLiteral(", accountId: ") + QString::number(accountId) + QStringLiteral(", loginName: ") +
           loginName + QStringLiteral(", roles: ") + listText(roles) + QStringLiteral(", locations: ") +
           listText(locations) + QLatin1Char(')');
}

bool UserModel::operator==(const UserModel& o) const
{
    return title == o.title && firstName == o.firstName && lastName == o.lastName &&
           middleInitials == o.middleInitials && commonKey == o.commonKey && gender == o.gender &&
           email == o.email && formattedDisplayName == o.formattedDisplayName &&
           organizationId == o.organizationId && deploymentKey == o.deploymentKey && userId == o.userId &&
           organizationName == o.organizationName && accountId == o.accountId && loginName == o.loginName &&
           roles == o.roles && locations == o.locations;
}

size_t qHash(const UserRoleModel& role, size_t seed)
{
    return qHashMulti(seed, role.roleName, role.isPrimary);
}

size_t qHash(const UserLocationModel& l, size_t seed)
{
    return qHashMulti(seed, l.userOrg, l.organizationId, l.accountName, l.displayName, l.accountGuid);
}

size_t qHash(const UserModel& u, size_t seed)
{
    seed = qHashMulti(seed, u.title, u.firstName, u.lastName, u.middleInitials, u.commonKey, u.gender,
                      u.email, u.formattedDisplayName);
    seed = qHashMulti(seed, u.organizationId, u.deploymentKey, u.userId, u.organizationName, u.accountId,
                      u.loginName);
    return qHashMulti(seed, qHashRange(u.roles.begin(), u.roles.end()),
                      qHashRange(u.locations.begin(), u.locations.end()));
}
