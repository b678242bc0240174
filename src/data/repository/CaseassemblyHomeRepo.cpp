/*
 * Sends package changes, case assignments and general settings to the back end, with the request
 * structs writing their own JSON bodies. For editPackage() and assignPathForCase() the acting
 * user's id comes from the session through actor() and is passed to toJson(); markPackageAsSent()
 * instead expects it in the request. Reading settings is handed to CaseassemblyPachagesRepo. The
 * methods that post here catch every exception and return an empty optional or false.
 */
#include "data/repository/CaseassemblyHomeRepo.h"

#include "data/SessionManager.h"
#include "data/repository/CaseassemblyPachagesRepo.h"
#include "data/services/ApiServices.h"

namespace {

// The signed-in user's id; nothing when nobody is signed in.
QCoro::Task<std::optional<qint64>> actor()
{
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    // An id of 0 or below is treated like no user at all, so callers need only test the optional.
    if (!user || user->userId <= 0)
        co_return std::nullopt;
    co_return user->userId;
}

} // namespace

OrderedJson MarkAsSentRequest::toJson() const
{
    OrderedJson body;
    body.insert(QStringLiteral("packageId"), packageId);
    body.insert(QStringLiteral("trackingNumber"), trackingNumber);
    body.insert(QStringLiteral("carrierId"), carrierId);
    body.insert(QStringLiteral("modifiedBy"), modifiedBy);
    body.insert(QStringLiteral("receiverUserId"), receiverUserId);
    body.insert(QStringLiteral("receiverAccountId"), receiverAccountId);
    body.insert(QStringLiteral("addressId"), addressId);
    body.insert(QStringLiteral("workStationId"), workStationId);
    body.insert(QStringLiteral("recipientName"), recipientName);
    body.insert(QStringLiteral("from"), from);
    body.insert(QStringLiteral("courireName"), courierName);
    // The key is always written, with null when no location is set. Both branches are wrapped in
    // OrderedJson because the conditional operator needs a common type.
    body.insert(QStringLiteral("deliveryLocationId"),
                deliveryLocationId ? OrderedJson(*deliveryLocationId) : OrderedJson(nullptr));
    body.insert(QStringLiteral("address1"), address1);
    body.insert(QStringLiteral("address2"), address2);
    body.insert(QStringLiteral("zip"), zip);
    body.insert(QStringLiteral("state"), state);
    body.insert(QStringLiteral("city"), city);
    return body;
}

// The actor is a parameter and not a field, so whoever fills in the request can't choose who is
// recorded as changing the package.
OrderedJson EditPackageRequest::toJson(qint64 modifiedBy) const
{
    OrderedJson body;
    body.insert(QStringLiteral("packageId"), packageId);
    body.insert(QStringLiteral("caseId"), caseId);
    body.insert(QStringLiteral("action"), action);
    body.insert(QStringLiteral("packageNumber"), packageNumber);
    body.insert(QStringLiteral("modifiedBy"), modifiedBy);
    body.insert(QStringLiteral("isAllSlides"), isAllSlides);
    body.insert(QStringLiteral("isolateReason"),
                isolateReason ? OrderedJson(*isolateReason) : OrderedJson(nullptr));
    body.insert(QStringLiteral("actionType"), actionType);
    body.insert(QStringLiteral("slideMaterialId"), slideMaterialId);
    // Null when the request names no target package; the struct does not check that against the
    // action.
    body.insert(QStringLiteral("newPackageId"),
                newPackageId ? OrderedJson(*newPackageId) : OrderedJson(nullptr));
    return body;
}

OrderedJson AssignCaseRequest::toJson(qint64 assignedBy) const
{
    OrderedJson body;
    body.insert(QStringLiteral("caseId"), caseId);
    body.insert(QStringLiteral("pathUserId"), pathUserId);
    body.insert(QStringLiteral("PathologistName"), pathologistName);
    body.insert(QStringLiteral("pathAccountId"), pathAccountId);
    body.insert(QStringLiteral("action"), action);
    body.insert(QStringLiteral("remoteLocationId"), remoteLocationId);
    body.insert(QStringLiteral("assignedBy"), assignedBy);
    body.insert(QStringLiteral("caseStatus"), caseStatus);
    body.insert(QStringLiteral("forceAssign"), forceAssign);
    body.insert(QStringLiteral("oldPathUserId"), oldPathUserId);
    return body;
}

QCoro::Task<std::optional<CommonResponseModel>>
CaseassemblyHomeRepo::markPackageAsSent(MarkAsSentRequest request)
{
    // The actor comes from the caller here, so it is checked without asking the session, and
    // nothing is sent for 0 or a negative id.
    if (request.modifiedBy <= 0)
        co_return std::nullopt;
    try {
        // Awaiting inside the try matters: returning the task unawaited would let its exception
        // surface outside this handler. A reply with a failure status is passed on, so callers
        // must check isSuccess() themselves.
        co_return co_await ApiServices::instance().postReq(kMarkAsSentPath, request.toJson());
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<CommonResponseModel>> CaseassemblyHomeRepo::editPackage(EditPackageRequest request)
{
    try {
        // The session lookup is inside the try too, so a failure there gives the same empty result
        // as having no user.
        const std::optional<qint64> by = co_await actor();
        if (!by)
            co_return std::nullopt;
        co_return co_await ApiServices::instance().postReq(kEditPackagePath, request.toJson(*by));
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<GeneralSettingsModel>> CaseassemblyHomeRepo::fetchGeneralSettings(QString labOrgId)
{
    // The local repo lives in this coroutine's frame, so it stays alive until the awaited read has
    // finished.
    CaseassemblyPachagesRepo reads;
    co_return co_await reads.fetchGeneralSettings(labOrgId);
}

QCoro::Task<bool> CaseassemblyHomeRepo::saveGeneralSettings(OrderedJson body)
{
    try {
        const auto reply = co_await ApiServices::instance().postReq(kSaveSettingsPath, body);
        co_return reply && reply->isSuccess();
    } catch (...) {
    }
    co_return false;
}

QCoro::Task<std::optional<CommonResponseModel>>
CaseassemblyHomeRepo::assignPathForCase(AssignCaseRequest request)
{
    try {
        const std::optional<qint64> by = co_await actor();
        if (!by)
            co_return std::nullopt;
        const auto reply = co_await ApiServices::instance().postReq(kAssignPath, request.toJson(*by));
        // Unlike editPackage(), a failure status is dropped here, so the caller loses the back
        // end's message and sees only an empty optional.
        if (reply && reply->isSuccess())
            co_return reply;
    } catch (...) {
    }
    co_return std::nullopt;
}
