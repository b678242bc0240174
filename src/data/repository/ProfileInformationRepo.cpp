#include "data/repository/ProfileInformationRepo.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/JsonRead.h"
#include "data/models/OrderedJson.h"
#include "data/services/ApiServices.h"
#include "utils/Console.h"

#include <QJsonArray>
#include <QSet>

namespace {

OrderedJson textOrNull(const std::optional<QString>& text)
{
    return text ? OrderedJson(*text) : OrderedJson(nullptr);
}

// The look-ups answer "Success" spelled exactly so.
bool isLookupSuccess(const CommonResponseModel& reply)
{
    return reply.status == QStringLiteral("Success");
}

// The content of a list reply; anything but a list of objects fails the whole read.
QList<QJsonObject> contentObjects(const CommonResponseModel& reply)
{
    if (!reply.content.isArray())
        throw JsonReadError(QStringLiteral("content is not a list"));
    QList<QJsonObject> out;
    for (const QJsonValue& entry : reply.content.toArray())
        out.append(json::toObject(entry, QStringLiteral("content entry")));
    return out;
}

bool isFailure(const CommonResponseModel& reply)
{
    return reply.status.compare(QStringLiteral("failure"), Qt::CaseInsensitive) == 0;
}

} // namespace

QCoro::Task<std::optional<QList<UserNameFormatModel>>>
ProfileInformationRepo::getUserNameFormat(QString lookupType)
{
    try {
        OrderedJson body;
        body.insert(QStringLiteral("lookupType"), lookupType);
        const auto reply = co_await ApiServices::instance().postReq(kLookupPath, body);
        if (reply && isLookupSuccess(*reply)) {
            QList<UserNameFormatModel> out;
            for (const QJsonObject& entry : contentObjects(*reply))
                out.append(UserNameFormatModel::fromMap(entry));
            co_return out;
        }
        // The server says it has no such entries: offer none.
        if (reply && isFailure(*reply))
            co_return QList<UserNameFormatModel>{};
    } catch (...) {
        Console::line(QStringLiteral("Error in getUserNameFormat: "),
                      Console::describe(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<StateDropDownModel>>>
ProfileInformationRepo::getStateDropDown(std::optional<QString> city, std::optional<QString> state,
                                         std::optional<QString> zip)
{
    try {
        OrderedJson body;
        body.insert(QStringLiteral("zip"), textOrNull(zip));
        body.insert(QStringLiteral("city"), textOrNull(city));
        body.insert(QStringLiteral("state"), textOrNull(state));
        const auto reply = co_await ApiServices::instance().postReq(kZipPath, body);
        if (reply && isLookupSuccess(*reply)) {
            QList<StateDropDownModel> rows;
            for (const QJsonObject& entry : contentObjects(*reply))
                rows.append(StateDropDownModel::fromMap(entry));
            if (zip)
                co_return rows;
            // A city search offers each city once, a state search each state once.
            QList<StateDropDownModel> unique;
            QSet<QString> seen;
            for (const StateDropDownModel& row : rows) {
                const QString key = state ? row.state : row.city;
                if (!seen.contains(key)) {
                    seen.insert(key);
                    unique.append(row);
                }
            }
            co_return unique;
        }
        if (reply && isFailure(*reply))
            co_return QList<StateDropDownModel>{};
    } catch (...) {
        Console::line(QStringLiteral("Error in getStateDropDown: "),
                      Console::describe(std::current_exception()));
    }
    co_return std::nullopt;
}

UserModel ProfileInformationRepo::updatedUser(const ProfileSave& save)
{
    UserModel user = save.userModel;
    user.title = save.title;
    user.firstName = save.firstName;
    user.lastName = save.lastName;
    user.middleInitials = save.middleInitials;
    user.commonKey = save.commonKey;
    user.email = save.email;
    user.userId = save.userId;
    user.state = save.state;
    user.userState = save.userState;
    user.aliasName = save.aliasName;
    user.eduQualification = save.eduQualification;
    user.initials = save.initials;
    user.phone = save.phone;
    user.fax = save.fax;
    user.address1 = save.address1;
    user.address2 = save.address2;
    user.street = save.street;
    user.city = save.city;
    user.zip = save.zip;
    user.npi = save.npi;
    user.formattedDisplayName = save.formattedDisplayName;
    user.usernamedisplayformat = save.userNameDisplayFormat;
    user.usernamegrossformat = save.userNameGrossFormat;
    user.usernamereportformat = save.userNameReportFormat;
    return user;
}

QCoro::Task<std::optional<UserModel>> ProfileInformationRepo::saveProfileInfo(ProfileSave save)
{
    try {
        const std::optional<QString> workstationId = SharedPref::instance().getWorkStationId();
        OrderedJson body;
        body.insert(QStringLiteral("userId"), save.userId);
        body.insert(QStringLiteral("commonKey"), save.commonKey);
        body.insert(QStringLiteral("street"), save.street);
        body.insert(QStringLiteral("title"), save.title);
        body.insert(QStringLiteral("firstName"), save.firstName);
        body.insert(QStringLiteral("lastName"), save.lastName);
        body.insert(QStringLiteral("middleInitials"), save.middleInitials);
        body.insert(QStringLiteral("email"), save.email);
        body.insert(QStringLiteral("initials"), save.initials);
        body.insert(QStringLiteral("eduQualification"), save.eduQualification);
        body.insert(QStringLiteral("state"), save.state);
        body.insert(QStringLiteral("aliasName"), save.aliasName);
        body.insert(QStringLiteral("phone"), save.phone);
        body.insert(QStringLiteral("fax"), save.fax);
        body.insert(QStringLiteral("address1"), save.address1);
        body.insert(QStringLiteral("address2"), save.address2);
        body.insert(QStringLiteral("city"), save.city);
        body.insert(QStringLiteral("zip"), save.zip);
        body.insert(QStringLiteral("npi"), save.npi);
        body.insert(QStringLiteral("userNameDisplayFormat"), save.userNameDisplayFormat);
        body.insert(QStringLiteral("userNameReportFormat"), save.userNameReportFormat);
        body.insert(QStringLiteral("userNameGrossFormat"), save.userNameGrossFormat);
        body.insert(QStringLiteral("workstationId"), textOrNull(workstationId));
        const auto reply = co_await ApiServices::instance().postReq(kSavePath, body);
        if (!reply || !reply->isSuccess())
            co_return std::nullopt;

        const UserModel user = updatedUser(save);
        SessionManager& session = SessionManager::instance();
        try {
            co_await session.deleteUserDetail();
            co_await session.setUserDetails(user);
        } catch (...) {
            // The server holds the new profile; only the local copy is behind.
            Console::line(QStringLiteral("Error storing the saved profile: "),
                          Console::describe(std::current_exception()));
        }
        co_return user;
    } catch (...) {
        Console::line(QStringLiteral("Error in saveProfileInfo: "),
                      Console::describe(std::current_exception()));
    }
    co_return std::nullopt;
}
