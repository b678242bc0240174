#include "view/case_assembly_module/case_assembly_home/bloc/EditPackageBloc.h"

#include "data/SessionManager.h"
#include "data/repository/CaseassemblyHomeRepo.h"
#include "data/repository/CaseassemblyPachagesRepo.h"
#include "utils/Utils.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageDetailsBloc.h"

namespace {

QString failureText(std::exception_ptr error)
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

} // namespace

EditPackageBloc::EditPackageBloc(PackageDetailsBloc& details, CaseassemblyHomeRepo& repo,
                                 CaseassemblyPachagesRepo& packages, QObject* parent)
    : Bloc(EditPackageInitial{}, parent), m_details(details), m_repo(repo), m_packages(packages)
{
}

QCoro::Task<> EditPackageBloc::on(EditPackageActionEvent event)
{
    const BoundReply bound = bindReply();
    emitState(EditPackageLoading{});
    Utils::showCommonLoadingIndicator();
    std::optional<CommonResponseModel> reply;
    try {
        EditPackageRequest request;
        request.packageId = event.packageId;
        request.caseId = event.caseId;
        request.action = event.action;
        request.packageNumber = event.packageNumber;
        request.isAllSlides = event.allSlide;
        request.isolateReason = event.isolateReason;
        request.actionType = event.actionType;
        request.slideMaterialId = event.slideMaterialId.value_or(QString());
        request.newPackageId = event.newPackageId;
        reply = co_await m_repo.editPackage(request);
    } catch (...) {
        reply.reset();
    }
    if (!bound.holds()) {
        Utils::closeCommonLoadingIndicator();
        co_return;
    }
    if (reply && reply->isSuccess()) {
        bool hasSlidesLeft = true;
        if (const auto& details = m_details.state().packageDetails)
            hasSlidesLeft =
                !slidesLeftAfter(details->packageSlides, event.caseId, event.slideMaterialId, event.allSlide)
                     .isEmpty();
        m_details.add(RemoveSlidesFromPackage{event.caseId, event.slideMaterialId, event.allSlide});
        emitState(EditPackageSuccess{*reply, hasSlidesLeft, false, false});
        Utils::closeCommonLoadingIndicator();
        Utils::showSnackBar(QStringLiteral("Successfully ") + event.action + QStringLiteral("d package"));
        co_return;
    }
    const QString message = QStringLiteral("Failed to ") + event.action + QStringLiteral(" package");
    Utils::showSnackBar(message);
    Utils::closeCommonLoadingIndicator();
    // Listeners learn of the failure too, instead of waiting in the loading state.
    emitState(EditPackageFailure{message});
}

QCoro::Task<> EditPackageBloc::on(MarkPackageAsSentEvent event)
{
    const BoundReply bound = bindReply();
    emitState(EditPackageLoading{});
    Utils::showCommonLoadingIndicator();
    const QString from = event.isFromRevert ? QStringLiteral("revert") : event.from;
    std::optional<CommonResponseModel> reply;
    std::optional<QString> raised;
    try {
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        MarkAsSentRequest request;
        request.packageId = event.packageId;
        request.trackingNumber = event.trackingNumber;
        request.carrierId = event.carrierId;
        request.modifiedBy = user && user->userId > 0 ? user->userId : 0;
        request.receiverUserId = event.receiverUserId;
        request.receiverAccountId = event.receiverAccountId;
        request.addressId = event.addressId;
        request.workStationId = event.workStationId;
        request.recipientName = event.recipientName;
        request.from = from;
        request.courierName = event.courierName;
        request.deliveryLocationId = event.deliveryLocationId;
        request.address1 = event.address1;
        request.address2 = event.address2;
        request.zip = event.zip;
        request.state = event.state;
        request.city = event.city;
        reply = co_await m_repo.markPackageAsSent(request);
    } catch (...) {
        raised = failureText(std::current_exception());
    }
    Utils::closeCommonLoadingIndicator();
    if (!bound.holds())
        co_return;
    if (raised) {
        emitState(EditPackageFailure{*raised});
        if (from == QLatin1String("revert"))
            Utils::showSnackBar(QStringLiteral("Failed to revert package"));
        else if (from == QLatin1String("save"))
            Utils::showSnackBar(QStringLiteral("Failed to save package: ") + *raised);
        else
            Utils::showSnackBar(QStringLiteral("Failed to mark package as sent: ") + *raised);
        co_return;
    }
    if (!reply || !reply->isSuccess()) {
        QString message;
        if (reply)
            message = reply->statusMessage;
        else if (from == QLatin1String("revert"))
            message = QStringLiteral("Failed to revert package");
        else if (from == QLatin1String("save"))
            message = QStringLiteral("Failed to save package");
        else
            message = QStringLiteral("Failed to mark package as sent");
        emitState(EditPackageFailure{message});
        Utils::showSnackBar(message);
        co_return;
    }
    const bool reverted = from == QLatin1String("revert");
    const bool sent = !reverted && from != QLatin1String("save");
    emitState(EditPackageSuccess{*reply, true, sent, reverted});
    Utils::showSnackBar(reverted ? QStringLiteral("Package has been successfully reverted to New status")
                        : sent   ? QStringLiteral("Package marked as sent successfully")
                                 : QStringLiteral("Package saved successfully"));
}

QCoro::Task<> EditPackageBloc::on(FetchPackagesListEvent event)
{
    const BoundReply bound = bindReply();
    emitState(EditPackageLoading{});
    OrderedJson body;
    body.insert(QStringLiteral("labAccountId"), event.labAccountId);
    body.insert(QStringLiteral("status"), QStringLiteral("new"));
    body.insert(QStringLiteral("pageNumber"), 1);
    body.insert(QStringLiteral("pageSize"), 1000);
    try {
        QList<CaseAssemblyPackageModel> packages = co_await m_packages.getPackageList(body);
        if (bound.holds())
            emitState(EditPackagesListLoaded{packages});
    } catch (...) {
        const QString text = failureText(std::current_exception());
        if (bound.holds())
            emitState(EditPackageFailure{QStringLiteral("Failed to fetch packages list: ") + text});
    }
}

#include "moc_EditPackageBloc.cpp"
