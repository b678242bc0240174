#include "view/case_assembly_module/case_assembly_home/bloc/PackageDetailsBloc.h"

#include "data/models/JsonRead.h"
#include "data/repository/CaseassemblyPachagesRepo.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackagesServices.h"

PackageDetailsState PackageDetailsState::copyWith(const Changes& c) const
{
    PackageDetailsState next = *this;
    if (c.isLoading)
        next.isLoading = *c.isLoading;
    if (c.packageDetails)
        next.packageDetails = c.packageDetails;
    next.errorMsg = c.errorMsg;
    if (c.isLoadingAddresses)
        next.isLoadingAddresses = *c.isLoadingAddresses;
    if (c.addresses)
        next.addresses = *c.addresses;
    next.addressesErrorMsg = c.addressesErrorMsg;
    if (c.isLoadingDeliveryLocations)
        next.isLoadingDeliveryLocations = *c.isLoadingDeliveryLocations;
    if (c.deliveryLocations)
        next.deliveryLocations = *c.deliveryLocations;
    next.deliveryLocationsErrorMsg = c.deliveryLocationsErrorMsg;
    if (c.isLoadingCarriers)
        next.isLoadingCarriers = *c.isLoadingCarriers;
    if (c.carriers)
        next.carriers = *c.carriers;
    next.carriersErrorMsg = c.carriersErrorMsg;
    return next;
}

bool PackageDetailsState::operator==(const PackageDetailsState& o) const
{
    const bool sameDetails = packageDetails.has_value() == o.packageDetails.has_value() &&
                             (!packageDetails || packageDetails->toJson() == o.packageDetails->toJson());
    return isLoading == o.isLoading && sameDetails && errorMsg == o.errorMsg &&
           isLoadingAddresses == o.isLoadingAddresses && json::sameRecords(addresses, o.addresses) &&
           addressesErrorMsg == o.addressesErrorMsg &&
           isLoadingDeliveryLocations == o.isLoadingDeliveryLocations &&
           json::sameRecords(deliveryLocations, o.deliveryLocations) &&
           deliveryLocationsErrorMsg == o.deliveryLocationsErrorMsg &&
           isLoadingCarriers == o.isLoadingCarriers && carriers == o.carriers &&
           carriersErrorMsg == o.carriersErrorMsg;
}

QList<PackageSlideModel> slidesLeftAfter(const QList<PackageSlideModel>& slides, qint64 caseId,
                                         const std::optional<QString>& slideMaterialId, bool allSlides)
{
    QList<PackageSlideModel> kept;
    for (const PackageSlideModel& slide : slides) {
        const bool covered = slide.caseId == caseId &&
                             (allSlides || (slideMaterialId && slide.slideMaterialId == *slideMaterialId));
        if (!covered)
            kept.append(slide);
    }
    return kept;
}

PackageDetailsBloc::PackageDetailsBloc(CaseassemblyPachagesRepo& repo, QObject* parent)
    : Bloc(PackageDetailsState{}, parent), m_repo(repo)
{
}

QCoro::Task<> PackageDetailsBloc::on(FetchPackageDetails event)
{
    const BoundReply bound = bindReply();
    const quint64 mine = ++m_detailsRequest;
    apply({.isLoading = true});
    std::optional<SlidePackageDetailsModel> details;
    QString error;
    try {
        details = co_await m_repo.getPackageDetails(event.packageId);
    } catch (...) {
        error = exceptionText(std::current_exception());
    }
    if (!bound.holds() || mine != m_detailsRequest)
        co_return;
    if (details)
        apply({.isLoading = false, .packageDetails = details});
    else
        apply({.isLoading = false, .errorMsg = error});
}

QCoro::Task<> PackageDetailsBloc::on(FetchDeliveryLocations event)
{
    const BoundReply bound = bindReply();
    const quint64 mine = ++m_locationsRequest;
    apply({.isLoadingDeliveryLocations = true});
    std::optional<QList<ReadingLocationModel>> locations;
    QString error;
    try {
        const QString labIds = co_await PackagesServices::getAssocitedLabId();
        OrderedJson body;
        body.insert(QStringLiteral("labAccountId"), labIds);
        body.insert(QStringLiteral("userId"), event.userId);
        body.insert(QStringLiteral("reponseType"), QStringLiteral("locations"));
        body.insert(QStringLiteral("pathUserId"), event.pathUserId);
        const auto reply = co_await m_repo.getPathologistsAndAccounts(body);
        if (const auto* list = std::get_if<QList<ReadingLocationModel>>(&reply))
            locations = *list;
        else
            locations = QList<ReadingLocationModel>{};
    } catch (...) {
        error = exceptionText(std::current_exception());
    }
    if (!bound.holds() || mine != m_locationsRequest)
        co_return;
    if (locations)
        apply({.isLoadingDeliveryLocations = false, .deliveryLocations = locations});
    else
        apply({.isLoadingDeliveryLocations = false, .deliveryLocationsErrorMsg = error});
}

QCoro::Task<> PackageDetailsBloc::on(FetchPackageCarriers event)
{
    const BoundReply bound = bindReply();
    const quint64 mine = ++m_carriersRequest;
    apply({.isLoadingCarriers = true});
    std::optional<QList<OrganizationAttributesModel>> carriers;
    QString error;
    try {
        bool ok = false;
        const qint64 organizationId = event.organizationId.toLongLong(&ok, 10);
        if (!ok)
            throw std::invalid_argument("FormatException: the organisation id is not a number");
        if (!m_carriers)
            throw std::runtime_error("No carrier source");
        carriers = co_await m_carriers(organizationId);
    } catch (...) {
        error = exceptionText(std::current_exception());
    }
    if (!bound.holds() || mine != m_carriersRequest)
        co_return;
    if (carriers)
        apply({.isLoadingCarriers = false, .carriers = carriers});
    else
        apply({.isLoadingCarriers = false, .carriersErrorMsg = error});
}

QCoro::Task<> PackageDetailsBloc::on(FetchAdditionalAddresses event)
{
    const BoundReply bound = bindReply();
    const quint64 mine = ++m_addressesRequest;
    apply({.isLoadingAddresses = true});
    std::optional<QList<AddressModel>> addresses;
    QString error;
    try {
        addresses = co_await m_repo.getAdditionalAddresses(event.accountId);
    } catch (...) {
        error = exceptionText(std::current_exception());
    }
    if (!bound.holds() || mine != m_addressesRequest)
        co_return;
    if (addresses)
        apply({.isLoadingAddresses = false, .addresses = addresses});
    else
        apply({.isLoadingAddresses = false, .addressesErrorMsg = error});
}

void PackageDetailsBloc::on(RemoveSlidesFromPackage event)
{
    if (!state().packageDetails)
        return;
    const QList<PackageSlideModel> kept = slidesLeftAfter(state().packageDetails->packageSlides, event.caseId,
                                                          event.slideMaterialId, event.allSlides);
    const SlidePackageDetailsModel reduced = state().packageDetails->copyWith(
        {.packageSlides = kept, .totalSlides = QString::number(kept.size())});
    apply({.packageDetails = reduced});
}

#include "moc_PackageDetailsBloc.cpp"
