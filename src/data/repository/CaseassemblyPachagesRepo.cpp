/*
 * Reads package lists, package details, addresses, people, locations and settings for case
 * assembly. The raising reads share one path: required() unwraps the envelope, listContent() and
 * readAll() turn its content into models, and rethrowWith() puts the name of the failed read
 * before the cause. Two reads stay quiet instead, fetchGeneralSettings() and
 * getAssosiattedPathAndLocations(), though the latter can still raise while it prepares its
 * request. The pathologist, location and associated reads post to the same path, and "reponseType"
 * in the body tells them apart.
 */
#include "data/repository/CaseassemblyPachagesRepo.h"

#include "data/SessionManager.h"
#include "data/services/ApiServices.h"

#include <QJsonArray>
#include <QUrl>

QString exceptionText(const std::exception& error)
{
    return QStringLiteral("Exception: ") + QString::fromStdString(error.what());
}

// Rethrows the stored exception to find out its type. The pointer must not be null, since
// std::rethrow_exception has undefined behaviour for a null one.
QString exceptionText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PackagesRepoError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return exceptionText(e);
    } catch (...) {
        return QStringLiteral("Exception: unknown error");
    }
}

namespace {

// The envelope of a raising read: a missing reply or a failure status raise.
CommonResponseModel required(const std::optional<CommonResponseModel>& reply)
{
    // The missing reply is ruled out first because the next test dereferences it. A failure status
    // raises with the server's own message, which is how that message reaches the user.
    if (!reply)
        throw PackagesRepoError(QStringLiteral("No response received from server"));
    if (!reply->isSuccess())
        throw PackagesRepoError(reply->statusMessage);
    return *reply;
}

// The cause's text already starts with "Exception: ", so a lost reply to the package list gives
// the message "Error fetching package list: Exception: No response received from server", and
// text() adds one more "Exception: " in front. Being [[noreturn]], it lets the catch blocks end
// without a co_return.
[[noreturn]] void rethrowWith(const QString& prefix, const std::exception& cause)
{
    throw PackagesRepoError(prefix + exceptionText(cause));
}

// Content that must be a list: null or absent reads as empty, anything else fails.
QJsonArray listContent(const CommonResponseModel& reply)
{
    if (reply.content.isUndefined() || reply.content.isNull())
        return {};
    if (!reply.content.isArray())
        throw PackagesRepoError(QStringLiteral("The reply's content is not a list"));
    return reply.content.toArray();
}

// Raises for a non-object, because toObject() would otherwise return an empty object and the bad
// element would be read as a blank model.
QJsonObject element(const QJsonValue& value)
{
    if (!value.isObject())
        throw PackagesRepoError(QStringLiteral("A list element is not an object"));
    return value.toObject();
}

// Keeps the order of the reply. One bad element raises and the models already read are lost, so
// callers never get a partial list.
template <class T> QList<T> readAll(const QJsonArray& items)
{
    QList<T> out;
    for (const QJsonValue& item : items)
        out.append(T::fromJson(element(item)));
    return out;
}

} // namespace

// For example "a b,c&d" becomes "a%20b,c%26d". The encoded bytes are plain ASCII, so fromLatin1()
// loses nothing. Encode single values only: a whole query string would have its "&" and "="
// encoded too.
QString CaseassemblyPachagesRepo::queryValue(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, ","));
}

// Locations with accounts 12 and 7 give "12,7". Repeated accounts are not removed, and a user
// without locations gives an empty string.
QString CaseassemblyPachagesRepo::labAccountIds(const UserModel& user)
{
    QStringList ids;
    for (const UserLocationModel& location : user.locations)
        ids << QString::number(location.accountId);
    return ids.join(',');
}

// Without a user the role, accounts and user id go out as empty strings and nothing is raised;
// only a user who is present must have a primary role.
OrderedJson CaseassemblyPachagesRepo::associatedBody(const std::optional<UserModel>& user,
                                                     const QString& caseIdList, const QString& status,
                                                     const QString& caseType, const QString& ofAccountId,
                                                     const QString& service)
{
    QString roleName;
    QString labAccountId;
    QString userId;
    if (user) {
        bool found = false;
        for (const UserRoleModel& role : user->roles)
            if (role.isPrimary) {
                roleName = role.roleName;
                found = true;
                // The first role marked primary wins if several are. The separate flag lets a
                // primary role with an empty name still count as found.
                break;
            }
        if (!found)
            throw NoPrimaryRoleError();
        labAccountId = labAccountIds(*user);
        userId = QString::number(user->userId);
    }
    OrderedJson body;
    body.insert(QStringLiteral("labAccountId"), labAccountId);
    body.insert(QStringLiteral("userId"), userId);
    body.insert(QStringLiteral("caseType"), caseType);
    body.insert(QStringLiteral("ofAccountId"), ofAccountId);
    body.insert(QStringLiteral("roleName"), roleName);
    body.insert(QStringLiteral("caseIdList"), caseIdList);
    body.insert(QStringLiteral("service"), service);
    body.insert(QStringLiteral("status"), status);
    body.insert(QStringLiteral("pathUserId"), 0);
    body.insert(QStringLiteral("screenedBy"), nullptr);
    // Sets this request apart from the "pathologists" and "locations" ones sent to the same path.
    body.insert(QStringLiteral("reponseType"), QStringLiteral("associatedlist"));
    return body;
}

// Errors from getPackagePage() pass through as they are, since wrapping them again would repeat
// the prefix.
QCoro::Task<QList<CaseAssemblyPackageModel>> CaseassemblyPachagesRepo::getPackageList(OrderedJson body)
{
    PackageListPage page = co_await getPackagePage(std::move(body));
    // The move is explicit because a member of a local variable is not moved automatically on
    // return, so the list would be copied.
    co_return std::move(page.rows);
}

QCoro::Task<PackageListPage> CaseassemblyPachagesRepo::getPackagePage(OrderedJson body)
{
    try {
        const CommonResponseModel reply =
            required(co_await ApiServices::instance().postReq(kPackageListPath, body));
        // Checked before the content's type, so an empty list reported this way is not raised as a
        // malformed reply. The total stays absent here, not 0.
        if (reply.statusMessage.trimmed() == QLatin1String("No Content"))
            co_return PackageListPage{};
        if (!reply.content.isObject())
            throw PackagesRepoError(QStringLiteral("The reply's content is not an object"));
        const QJsonObject content = reply.content.toObject();
        PackageListPage page;
        const QJsonValue total = content.value(QStringLiteral("TotalCount"));
        // A missing, non-numeric or negative total leaves totalCount empty and does not fail the
        // read. A total of 41 beside 20 rows is kept as 41, because it describes the whole list
        // and not this page.
        if (total.isDouble() && total.toDouble() >= 0)
            page.totalCount = total.toInteger();
        const QJsonValue data = content.value(QStringLiteral("Data"));
        // The total read above is still returned when there are no rows.
        if (data.isUndefined() || data.isNull())
            co_return page;
        if (!data.isArray())
            throw PackagesRepoError(QStringLiteral("\"Data\" is not a list"));
        page.rows = readAll<CaseAssemblyPackageModel>(data.toArray());
        co_return page;
    } catch (const std::exception& e) {
        rethrowWith(QStringLiteral("Error fetching package list: "), e);
    }
}

QCoro::Task<SlidePackageDetailsModel> CaseassemblyPachagesRepo::getPackageDetails(qint64 packageId)
{
    try {
        const CommonResponseModel reply = required(co_await ApiServices::instance().getReq(
            kPackageDetailsPath + QStringLiteral("?packageId=") + QString::number(packageId)));
        // A successful reply without content gives the model that an empty object reads as, so the
        // caller gets no sign that the details were absent.
        if (reply.content.isUndefined() || reply.content.isNull())
            co_return SlidePackageDetailsModel::fromJson(QJsonObject());
        if (!reply.content.isObject())
            throw PackagesRepoError(QStringLiteral("The reply's content is not an object"));
        co_return SlidePackageDetailsModel::fromJson(reply.content.toObject());
    } catch (const std::exception& e) {
        rethrowWith(QStringLiteral("Error fetching package details: "), e);
    }
}

QCoro::Task<QList<AddressModel>> CaseassemblyPachagesRepo::getAdditionalAddresses(qint64 accountId)
{
    try {
        const CommonResponseModel reply = required(co_await ApiServices::instance().getReq(
            kAddressesPath + QStringLiteral("?accountId=") + QString::number(accountId)));
        // More lenient than listContent(): content of any other type, not just null, gives an
        // empty list here. Elements inside a list must still be objects.
        if (!reply.content.isArray())
            co_return QList<AddressModel>{};
        co_return readAll<AddressModel>(reply.content.toArray());
    } catch (const std::exception& e) {
        rethrowWith(QStringLiteral("Error fetching additional addresses: "), e);
    }
}

QCoro::Task<CaseassemblyPachagesRepo::PathsOrLocations>
CaseassemblyPachagesRepo::getPathologistsAndAccounts(OrderedJson body)
{
    try {
        // The body that is sent also decides how the reply is read, so the two can't disagree. A
        // missing or non-text value becomes an empty string and takes the last branch.
        const QString type = body.value(QStringLiteral("reponseType")).toJsonValue().toString();
        const CommonResponseModel reply =
            required(co_await ApiServices::instance().postReq(kPathologistsPath, body));
        const QJsonArray items = listContent(reply);
        if (type == QLatin1String("locations"))
            co_return PathsOrLocations(readAll<ReadingLocationModel>(items));
        if (type == QLatin1String("pathologists"))
            co_return PathsOrLocations(readAll<CaseAssemblyPathModel>(items));
        // The request has already been sent and its content checked by this point, so an unknown
        // type can still raise on a bad reply.
        co_return PathsOrLocations(QList<CaseAssemblyPathModel>{});
    } catch (const std::exception& e) {
        rethrowWith(QStringLiteral("Error fetching Reading Location list: "), e);
    }
}

namespace {

// The body shared by getPathologists() and getReadingLocationList(); `type` selects which list the
// reply holds and must match the model the caller reads it into.
OrderedJson threeTexts(const QString& labAccountId, const QString& type, const QString& userId)
{
    OrderedJson body;
    body.insert(QStringLiteral("labAccountId"), labAccountId);
    body.insert(QStringLiteral("reponseType"), type);
    body.insert(QStringLiteral("userId"), userId);
    return body;
}

} // namespace

QCoro::Task<QList<CaseAssemblyPathModel>> CaseassemblyPachagesRepo::getPathologists(QString labAccountId,
                                                                                    QString userId)
{
    try {
        const CommonResponseModel reply = required(co_await ApiServices::instance().postReq(
            kPathologistsPath, threeTexts(labAccountId, QStringLiteral("pathologists"), userId)));
        co_return readAll<CaseAssemblyPathModel>(listContent(reply));
    } catch (const std::exception& e) {
        rethrowWith(QStringLiteral("Error fetching pathologists list: "), e);
    }
}

QCoro::Task<QList<ReadingLocationModel>>
CaseassemblyPachagesRepo::getReadingLocationList(QString labAccountId, QString userId)
{
    try {
        // The type "locations" goes with ReadingLocationModel below; change one and the other has
        // to follow.
        const CommonResponseModel reply = required(co_await ApiServices::instance().postReq(
            kPathologistsPath, threeTexts(labAccountId, QStringLiteral("locations"), userId)));
        co_return readAll<ReadingLocationModel>(listContent(reply));
    } catch (const std::exception& e) {
        rethrowWith(QStringLiteral("Error fetching Reading Location list: "), e);
    }
}

QCoro::Task<QList<CaseAssemblyCreatedByModel>> CaseassemblyPachagesRepo::getCreatedByList(QString query)
{
    try {
        // Nothing is added or encoded here, so the caller supplies the leading "?" and passes
        // values through queryValue() where they need it.
        const CommonResponseModel reply =
            required(co_await ApiServices::instance().getReq(kCreatedByPath + query));
        co_return readAll<CaseAssemblyCreatedByModel>(listContent(reply));
    } catch (const std::exception& e) {
        rethrowWith(QStringLiteral("Error fetching createdby list: "), e);
    }
}

QCoro::Task<std::optional<GeneralSettingsModel>>
CaseassemblyPachagesRepo::fetchGeneralSettings(QString labOrgId)
{
    try {
        const auto reply = co_await ApiServices::instance().getReq(
            kSettingsPath + QStringLiteral("?labOrgId=") + queryValue(labOrgId));
        // All three failures give the same empty result: no reply, a failure status, or content
        // that is not an object.
        if (!reply || !reply->isSuccess() || !reply->content.isObject())
            co_return std::nullopt;
        co_return GeneralSettingsModel::fromJson(reply->content.toObject());
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<QList<PathDetails>>
CaseassemblyPachagesRepo::getAssosiattedPathAndLocations(QString caseIdList, QString status, QString caseType,
                                                         QString ofAccountId, QString service)
{
    // Stays outside the try so that NoPrimaryRoleError reaches the caller; inside, the catch below
    // would turn it into an empty list. An exception from the session lookup therefore gets out as
    // well.
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    // A missing primary role is raised to the caller before anything is sent.
    const OrderedJson body = associatedBody(user, caseIdList, status, caseType, ofAccountId, service);
    try {
        const auto reply = co_await ApiServices::instance().postReq(kPathologistsPath, body);
        if (!reply || !reply->isSuccess() || !reply->content.isArray())
            co_return QList<PathDetails>{};
        QList<PathDetails> out;
        for (const QJsonValue& item : reply->content.toArray()) {
            // A bad element drops the rows already collected, so the caller sees an empty list and
            // not part of one.
            if (!item.isObject())
                co_return QList<PathDetails>{};
            out.append(PathDetails::fromJson(item.toObject()));
        }
        co_return out;
    } catch (...) {
    }
    // Reached only after an exception while sending or reading. The result equals that of a reply
    // with no entries, so callers can't tell the two apart.
    co_return QList<PathDetails>{};
}
