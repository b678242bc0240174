#pragma once

// The package details behind the details screen, the slides table and the move picker: one
// package's details and the delivery locations, carriers and additional addresses offered for it.
// Fetches run side by side; each applies its result to the state of its own moment, and only
// while it answers the latest request of its kind.

#include "data/models/OrganizationAttributesModel.h"
#include "data/models/PathologistModels.h"
#include "data/models/SlidePackageModels.h"
#include "utils/Bloc.h"

#include <QList>
#include <functional>
#include <optional>
#include <variant>

class CaseassemblyPachagesRepo;

struct FetchPackageDetails {
    qint64 packageId = 0;
    bool operator==(const FetchPackageDetails&) const = default;
};
struct FetchDeliveryLocations {
    QString userId;
    QString pathUserId;
    bool operator==(const FetchDeliveryLocations&) const = default;
};
struct FetchPackageCarriers {
    QString organizationId;
    bool operator==(const FetchPackageCarriers&) const = default;
};
struct FetchAdditionalAddresses {
    qint64 accountId = 0;
    bool operator==(const FetchAdditionalAddresses&) const = default;
};
struct RemoveSlidesFromPackage {
    qint64 caseId = 0;
    std::optional<QString> slideMaterialId;
    bool allSlides = false;
    bool operator==(const RemoveSlidesFromPackage&) const = default;
};
using PackageDetailsEvent = std::variant<FetchPackageDetails, FetchDeliveryLocations, FetchPackageCarriers,
                                         FetchAdditionalAddresses, RemoveSlidesFromPackage>;

struct PackageDetailsState {
    bool isLoading = false;
    std::optional<SlidePackageDetailsModel> packageDetails;
    std::optional<QString> errorMsg;
    bool isLoadingAddresses = false;
    QList<AddressModel> addresses;
    std::optional<QString> addressesErrorMsg;
    bool isLoadingDeliveryLocations = false;
    QList<ReadingLocationModel> deliveryLocations;
    std::optional<QString> deliveryLocationsErrorMsg;
    bool isLoadingCarriers = false;
    QList<OrganizationAttributesModel> carriers;
    std::optional<QString> carriersErrorMsg;

    // Values not given keep theirs, except the four messages: a message not given is cleared.
    struct Changes {
        std::optional<bool> isLoading;
        std::optional<SlidePackageDetailsModel> packageDetails;
        std::optional<QString> errorMsg;
        std::optional<bool> isLoadingAddresses;
        std::optional<QList<AddressModel>> addresses;
        std::optional<QString> addressesErrorMsg;
        std::optional<bool> isLoadingDeliveryLocations;
        std::optional<QList<ReadingLocationModel>> deliveryLocations;
        std::optional<QString> deliveryLocationsErrorMsg;
        std::optional<bool> isLoadingCarriers;
        std::optional<QList<OrganizationAttributesModel>> carriers;
        std::optional<QString> carriersErrorMsg;
    };
    PackageDetailsState copyWith(const Changes& changes) const;

    bool operator==(const PackageDetailsState& other) const;
};

// The slides of `slides` that an edit of (case, slide material id, all slides) leaves in place.
QList<PackageSlideModel> slidesLeftAfter(const QList<PackageSlideModel>& slides, qint64 caseId,
                                         const std::optional<QString>& slideMaterialId, bool allSlides);

class PackageDetailsBloc : public Bloc<PackageDetailsBloc, PackageDetailsState, PackageDetailsEvent> {
    Q_OBJECT
public:
    // The organisation's couriers for an organisation id ("ReceivingStation.Courier"); throws on a
    // failure.
    using CarrierSource =
        std::function<QCoro::Task<QList<OrganizationAttributesModel>>(qint64 organizationId)>;

    explicit PackageDetailsBloc(CaseassemblyPachagesRepo& repo, QObject* parent = nullptr);

    void setCarrierSource(CarrierSource source) { m_carriers = std::move(source); }
    // The list's row icons match a package's stored carrier against the same couriers.
    const CarrierSource& carrierSource() const { return m_carriers; }

    QCoro::Task<> on(FetchPackageDetails event);
    QCoro::Task<> on(FetchDeliveryLocations event);
    QCoro::Task<> on(FetchPackageCarriers event);
    QCoro::Task<> on(FetchAdditionalAddresses event);
    void on(RemoveSlidesFromPackage event);

private:
    void apply(const PackageDetailsState::Changes& changes) { emitState(state().copyWith(changes)); }

    CaseassemblyPachagesRepo& m_repo;
    CarrierSource m_carriers;
    quint64 m_detailsRequest = 0;
    quint64 m_locationsRequest = 0;
    quint64 m_carriersRequest = 0;
    quint64 m_addressesRequest = 0;
};
