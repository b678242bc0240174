#pragma once

// What the package details page shows of its package, kept free of widgets: the slide table's
// search, grouping and columns, the isolation groups of a case, the creator text of the app bar,
// and the values its Save, Mark as Sent and Revert send.

#include "data/models/OrganizationAttributesModel.h"
#include "data/models/PathologistModels.h"
#include "data/models/SlidePackageModels.h"
#include "data/services/local_box/bulk_scan/BulkScanLocalSource.h"
#include "view/case_assembly_module/case_assembly_area/bloc/IsolationRules.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackagesServices.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace packageslides {

inline const QString kMoveQuestion = QStringLiteral("Do you want to move all slides of this case.");
inline const QString kDeleteQuestion =
    QStringLiteral("Do you want to remove this slide only, or all slides in this case");
inline const QString kDeleteConfirm =
    QStringLiteral("Are you sure you want to remove the selected slide(s)?");

// The header texts, left to right (the actions column has none).
QStringList headerTexts();
// The column a grouping leaves out: "Accession#" by case, "Physician" by physician.
std::optional<QString> hiddenColumn(std::optional<BulkListGroupBy> groupBy);
// The page keeps no choice for "All".
std::optional<BulkListGroupBy> storedChoice(BulkListGroupBy chosen);

bool matchesSearch(const PackageSlideModel& slide, const QString& search);

struct SlideGroup {
    QString title; // empty for the flat table
    QList<PackageSlideModel> slides;
};
// The table's rows after the search: one untitled group when not grouped, else one group per
// case (ascending id, slides by sequence) or per physician name (text order, slides by accession).
QList<SlideGroup> tableGroups(const QList<PackageSlideModel>& slides, const QString& search,
                              std::optional<BulkListGroupBy> groupBy);

// The cassette number of a slide: the digits of a display label such as "A12-3", else the third
// ";"-part of its label id, else its sequence.
qint64 cassetteNumber(const PackageSlideModel& slide);
// The slides of one case as the isolate dialog groups them: sites in order of first occurrence,
// cassettes by number, slides by sequence.
isolation::SlideGroups isolationGroups(const QList<PackageSlideModel>& slides, qint64 caseId);

// "Name (account more)" becomes "Name ( account )"; other texts stay as they are.
QString creatorText(const QString& createdBy);

// The shipping values as the page shows them.
struct ShippingFields {
    QString recipient;
    QString deliveryLocation;
    QString address1;
    QString address2;
    QString zip;
    QString city;
    QString state;
    QString trackingNumber;
    QString carrier;
    bool operator==(const ShippingFields&) const = default;
};
ShippingFields fieldsOf(const SlidePackageDetailsModel& details);
// "Mark as Sent" needs address line 1, zip, city and state.
bool hasRequiredAddress(const ShippingFields& fields);
inline const QString kAddressMandatory =
    QStringLiteral("Address section is mandatory. Please fill all required fields.");
// A carrier name that no courier of the organisation has: sent, it would go out as id 0.
inline const QString kSelectCarrier = QStringLiteral("Select a carrier");
inline const QString kSelectDeliveryLocation = QStringLiteral("Select a delivery location");

// The couriers' entry named like the package's carrier, if any.
std::optional<OrganizationAttributesModel> carrierNamed(const QList<OrganizationAttributesModel>& carriers,
                                                        const QString& name);

// What the page picked, starting from the loaded package.
struct ShippingPicks {
    std::optional<OrganizationAttributesModel> carrier;
    QString carrierName; // sent when no courier entry is picked
    qint64 addressId = 0;
    std::optional<qint64> deliveryLocationId;
    bool deliveryLocationUnknown = false; // a typed location that no listed one is named
};
// A carrier is named but none of the couriers has that name: the send is refused.
inline bool namesUnknownCarrier(const ShippingPicks& picks)
{
    return !picks.carrier && !picks.carrierName.trimmed().isEmpty();
}
ShippingPicks picksOf(const SlidePackageDetailsModel& details,
                      const QList<OrganizationAttributesModel>& carriers);

// The receiver of the package: its first slide's pathologist, else its row of the list.
struct Receiver {
    qint64 userId = 0;
    qint64 accountId = 0;
};
Receiver receiverOf(const SlidePackageDetailsModel& details,
                    const std::optional<CaseAssemblyPackageModel>& row);

PackageSendValues sendValues(qint64 packageId, const ShippingFields& fields, const ShippingPicks& picks,
                             const Receiver& receiver, bool isSave, bool isFromRevert);

} // namespace packageslides
