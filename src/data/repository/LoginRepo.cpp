#include "data/repository/LoginRepo.h"

#include "data/AppConfig.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/JsonRead.h"
#include "data/services/ApiServices.h"
#include "utils/Async.h"
#include "utils/BrowserSignOut.h"
#include "utils/Console.h"
#include "utils/Utils.h"

namespace {

const QString kAppVersion = QStringLiteral("1.0.0");
const QString kSourceApp = QStringLiteral("QuorvexPlus");
const QString kCaseTypeConfigError = QStringLiteral("Error reading the case-type configuration: ");

// The users of a reply's content "UserInformations"; a missing or empty list gives none.
QList<UserModel> usersOf(const CommonResponseModel& reply)
{
    const QJsonObject content = json::toObject(reply.content, QStringLiteral("content"));
    return json::objectList<UserModel>(content, QStringLiteral("UserInformations"), &UserModel::fromMap);
}

} // namespace

LoginRepo::LoginRepo(DesktopOAuthManager& oauth) : m_oauth(oauth)
{
    // Every sign-out of the application (station homes, session expiry, exit) ends the browser
    // session through this one path.
    SessionHooks::setBrowserSignOut([&oauth]() { return oauth.desktopLogOut(); });
}

QCoro::Task<BrowserSignInResult> LoginRepo::loginDesktop(QString loginId)
{
    co_return co_await m_oauth.login(loginId);
}

QCoro::Task<> LoginRepo::logoutDesktop()
{
    co_await m_oauth.desktopLogOut();
}

QString LoginRepo::getDeviceId(const DeviceInformation& device)
{
    return device.productName;
}

QString LoginRepo::getDeviceName(const DeviceInformation& device)
{
    return device.productName + QLatin1Char(' ') + device.computerName;
}

OrderedJson LoginRepo::identityBody(OrderedJson body, const WorkstationIdentity& identity)
{
    body.insert(QStringLiteral("deviceId"), getDeviceId(identity.device));
    body.insert(QStringLiteral("androidVersion"), getDeviceId(identity.device));
    body.insert(QStringLiteral("deviceName"), getDeviceName(identity.device));
    body.insert(QStringLiteral("workstationId"), identity.workstationId);
    body.insert(QStringLiteral("controlScan"), identity.controlScan);
    body.insert(QStringLiteral("appVersion"), kAppVersion);
    body.insert(QStringLiteral("ipAddress"), identity.ipAddress);
    body.insert(QStringLiteral("sourceApp"), kSourceApp);
    return body;
}

QCoro::Task<std::optional<QList<UserModel>>>
LoginRepo::getUserInfoViaEmail(QString applicationId, QString loginId, WorkstationIdentity identity)
{
    OrderedJson body;
    body.insert(QStringLiteral("loginType"), QStringLiteral("emailId"));
    body.insert(QStringLiteral("loginId"), loginId);
    const auto reply = co_await ApiServices::instance().postReq(
        kLoginPath, identityBody(std::move(body), identity), applicationId);
    if (!reply)
        co_return std::nullopt;
    // Only this exact spelling counts as success here.
    if (reply->status == QStringLiteral("Success"))
        co_return usersOf(*reply);
    if (reply->status.toLower() == QStringLiteral("failure"))
        co_return QList<UserModel>{
            UserModel::fromMap(QJsonObject{{QStringLiteral("statusMessage"), reply->statusMessage}})};
    co_return std::nullopt;
}

QCoro::Task<QrSignInResult> LoginRepo::getUserInfoViaQr(QString qrCode, WorkstationIdentity identity)
{
    bool overlayClosed = false;
    auto closeOverlay = [&overlayClosed] {
        if (!overlayClosed) {
            overlayClosed = true;
            Utils::closeCommonLoadingIndicator();
        }
    };
    QrSignInResult result;
    try {
        const QStringList fields = qrCode.split(QLatin1Char('|'));
        const QString tenantCode = fields.last().toLower();
        const QString commonKey = fields.first();
        const QString applicationId = AppConfig::current().tenantCodes.value(tenantCode);
        if (applicationId.isEmpty()) {
            // The stored application id stays as it was: it still names a real back end.
            closeOverlay();
            Console::line(QStringLiteral("Error in QR login: "),
                          QStringLiteral("the badge's tenant is not configured"));
            result.unknownTenant = true;
            co_return result;
        }
        detach(SessionManager::instance().setApplicationId(applicationId),
               QStringLiteral("Error storing the application id: "));

        OrderedJson body;
        body.insert(QStringLiteral("commonKey"), commonKey);
        const auto reply = co_await ApiServices::instance().postReq(
            kQrLoginPath, identityBody(std::move(body), identity), applicationId);
        closeOverlay();
        if (reply && reply->isSuccess()) {
            const QList<UserModel> users = usersOf(*reply);
            if (!users.isEmpty())
                result.user = users.first();
        }
    } catch (const std::exception& e) {
        closeOverlay();
        Console::line(QStringLiteral("Error in QR login: "), QString::fromUtf8(e.what()));
        result.user.reset();
    }
    co_return result;
}

QCoro::Task<DeviceAndModuleConfig> LoginRepo::getDeviceAndModuleSettingsConfig()
{
    DeviceAndModuleConfig pair;
    try {
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        if (!user)
            co_return pair;
        OrderedJson body = OrderedJson::array();
        for (const QString& name : {QStringLiteral("QuorvexPlus.ModuleSettings"),
                                    QStringLiteral("QuorvexPlus.SelectProcessConfig")}) {
            OrderedJson item;
            item.insert(QStringLiteral("entityId"), user->organizationId);
            item.insert(QStringLiteral("extAttrName"), name);
            item.insert(QStringLiteral("extAttrType"), QStringLiteral("2"));
            body.append(item);
        }
        const auto reply = co_await ApiServices::instance().postReq(kConfigPath, body);
        if (!reply || !reply->isSuccess() || !reply->content.isArray())
            co_return pair;
        // An attribute the organisation does not have comes back as an empty row.
        const QJsonArray content = reply->content.toArray();
        auto attribute = [&content](int index) {
            const QJsonArray rows = content.at(index).toArray();
            return rows.isEmpty() ? QString()
                                  : rows.at(0).toObject().value(QStringLiteral("extattrvalue")).toString();
        };
        if (!content.isEmpty())
            pair.deviceSettingConfig = attribute(0);
        if (content.size() > 1)
            pair.modulesConfig = attribute(1);
    } catch (const std::exception& e) {
        Console::line(QStringLiteral("Error getting device and module settings: "),
                      QString::fromUtf8(e.what()));
    }
    co_return pair;
}

QCoro::Task<bool> LoginRepo::recordAuditForPreviousStateValidation(QString actionDetails,
                                                                   QString actionPerformed, qint64 caseId,
                                                                   QString caseStatus, qint64 materialId,
                                                                   QString materialType,
                                                                   QString previousState, QString reason)
{
    try {
        const QString workStationId = SharedPref::instance().getWorkStationId().value_or(QString());
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        OrderedJson body;
        body.insert(QStringLiteral("caseId"), caseId);
        body.insert(QStringLiteral("userId"), user ? user->userId : qint64(0));
        body.insert(QStringLiteral("reason"), reason);
        body.insert(QStringLiteral("actionDetails"), actionDetails);
        body.insert(QStringLiteral("auditType"), QStringLiteral("cases"));
        body.insert(QStringLiteral("caseStatus"), caseStatus);
        body.insert(QStringLiteral("materialId"), materialId);
        body.insert(QStringLiteral("materialType"), materialType);
        body.insert(QStringLiteral("overridden"), true);
        body.insert(QStringLiteral("actionPerformed"), actionPerformed);
        body.insert(QStringLiteral("workStationId"), workStationId);
        body.insert(QStringLiteral("previousState"), previousState);
        const auto reply = co_await ApiServices::instance().postReq(kAuditPath, body);
        co_return reply && reply->isSuccess();
    } catch (const std::exception& e) {
        Console::line(QStringLiteral("Error recording the previous-state override: "),
                      QString::fromUtf8(e.what()));
    }
    co_return false;
}

QString LoginRepo::caseTypeConfigCacheKey(const QString& status, qint64 labAccountId, const QString& caseType)
{
    return status + QStringLiteral("casetypeconfig") + QString::number(labAccountId) + QLatin1Char('_') +
           caseType;
}

void LoginRepo::prepareConnections()
{
    ApiServices::instance().prepareConnections();
}

QCoro::Task<std::optional<AccountCaseTypeConfig>>
LoginRepo::getCaseTypeConfig(QString status, QString caseType, qint64 labAccountId)
{
    const QString key = caseTypeConfigCacheKey(status, labAccountId, caseType);
    try {
        const quint64 epoch = SessionManager::instance().sessionEpoch();
        const std::optional<QString> cached =
            co_await SessionManager::instance().getOrganizationAttributesData(key);
        if (cached && !cached->isEmpty()) {
            if (std::optional<AccountCaseTypeConfig> config = AccountCaseTypeConfig::tryFromJson(*cached))
                co_return config;
            // A damaged entry would break the station until sign-out: it goes, and the back end is
            // asked once more.
            Console::line(kCaseTypeConfigError,
                          QStringLiteral("the cached entry is damaged; fetching it again"));
            detach(SessionManager::instance().deleteOrganizationAttributesData(key),
                   QStringLiteral("Error removing the damaged case-type configuration: "));
        }

        OrderedJson body;
        body.insert(QStringLiteral("status"), status);
        body.insert(QStringLiteral("caseType"), caseType);
        body.insert(QStringLiteral("labAccountId"), labAccountId);
        const auto reply = co_await ApiServices::instance().postReq(kCaseTypeConfigPath, body);
        if (!reply || !reply->isSuccess())
            co_return std::nullopt;
        // A success without any configuration means the station is not enabled for this case type.
        const QJsonArray content = reply->contentArray();
        if (content.isEmpty())
            co_return std::nullopt;
        const QJsonObject first = json::toObject(content.first(), QStringLiteral("content"));
        AccountCaseTypeConfig config = AccountCaseTypeConfig::fromMap(first);
        detach(SessionManager::instance().setOrganizationAttributesDataIf(
                   epoch, key, QString::fromUtf8(json::compact(first))),
               QStringLiteral("Error caching the case-type configuration: "));
        co_return config;
    } catch (const std::exception& e) {
        // Also a fetched configuration that does not read: the station is not enabled for it.
        Console::line(kCaseTypeConfigError, QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<JarDetailsModel>>> LoginRepo::getJarDetails(QString scanData)
{
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!user)
        co_return std::nullopt;
    QStringList accounts;
    for (const UserLocationModel& location : user->locations)
        accounts.append(QString::number(location.accountId));
    OrderedJson body;
    body.insert(QStringLiteral("labOrgId"), user->organizationId);
    body.insert(QStringLiteral("labAccountId"), accounts.join(QLatin1Char(',')));
    body.insert(QStringLiteral("scanData"), scanData);
    const auto reply = co_await ApiServices::instance().postReq(kJarDetailsPath, body);
    if (!reply || !reply->isSuccess())
        co_return std::nullopt;
    QList<JarDetailsModel> jars;
    for (const QJsonValue& item : reply->contentArray())
        jars.append(JarDetailsModel::fromMap(json::toObject(item, QStringLiteral("jar"))));
    co_return jars;
}
