#pragma once

// Every change to a package: remove, mark digital, isolate and move slides (one edit request),
// save, mark as sent and revert (one mark-as-sent request), and the open packages offered as move
// targets. Outcomes show in snack bars and, for the listeners, as states.

#include "data/models/CommonResponseModel.h"
#include "data/models/SlidePackageModels.h"
#include "utils/Bloc.h"

#include <QList>
#include <optional>
#include <variant>

class CaseassemblyHomeRepo;
class CaseassemblyPachagesRepo;
class PackageDetailsBloc;

struct EditPackageActionEvent {
    qint64 packageId = 0;
    qint64 caseId = 0;
    QString action; // "remove" or "move"
    QString packageNumber;
    std::optional<qint64> newPackageId;
    QString actionType; // "RemoveSlides", "DigitalSlide", "isolate" or empty
    std::optional<QString> slideMaterialId;
    std::optional<QString> isolateReason;
    bool allSlide = false;
    bool operator==(const EditPackageActionEvent&) const = default;
};
struct MarkPackageAsSentEvent {
    qint64 packageId = 0;
    QString trackingNumber;
    qint64 carrierId = 0;
    qint64 receiverUserId = 0;
    qint64 receiverAccountId = 0;
    qint64 addressId = 0;
    QString workStationId;
    QString from; // "save" or "sent"
    QString recipientName;
    QString courierName;
    std::optional<qint64> deliveryLocationId;
    QString address1;
    QString address2;
    QString zip;
    QString state;
    QString city;
    bool isFromRevert = false;
    bool operator==(const MarkPackageAsSentEvent&) const = default;
};
struct FetchPackagesListEvent {
    qint64 labAccountId = 0;
    bool operator==(const FetchPackagesListEvent&) const = default;
};
using EditPackageEvent = std::variant<EditPackageActionEvent, MarkPackageAsSentEvent, FetchPackagesListEvent>;

struct EditPackageInitial {
    bool operator==(const EditPackageInitial&) const = default;
};
struct EditPackageLoading {
    bool operator==(const EditPackageLoading&) const = default;
};
struct EditPackageSuccess {
    CommonResponseModel response;
    bool hasSlidesLeft = true;
    bool isMarkedAsSent = false;
    bool isReverted = false;
    bool operator==(const EditPackageSuccess& o) const
    {
        return response.toJson() == o.response.toJson() && hasSlidesLeft == o.hasSlidesLeft &&
               isMarkedAsSent == o.isMarkedAsSent && isReverted == o.isReverted;
    }
};
struct EditPackageFailure {
    QString message;
    bool operator==(const EditPackageFailure&) const = default;
};
struct EditPackagesListLoaded {
    QList<CaseAssemblyPackageModel> packages;
    bool operator==(const EditPackagesListLoaded& o) const
    {
        if (packages.size() != o.packages.size())
            return false;
        for (qsizetype i = 0; i < packages.size(); ++i)
            if (!(packages.at(i).toJson() == o.packages.at(i).toJson()))
                return false;
        return true;
    }
};
using EditPackageState = std::variant<EditPackageInitial, EditPackageLoading, EditPackageSuccess,
                                      EditPackageFailure, EditPackagesListLoaded>;

class EditPackageBloc : public Bloc<EditPackageBloc, EditPackageState, EditPackageEvent> {
    Q_OBJECT
public:
    EditPackageBloc(PackageDetailsBloc& details, CaseassemblyHomeRepo& repo,
                    CaseassemblyPachagesRepo& packages, QObject* parent = nullptr);

    QCoro::Task<> on(EditPackageActionEvent event);
    QCoro::Task<> on(MarkPackageAsSentEvent event);
    QCoro::Task<> on(FetchPackagesListEvent event);

private:
    PackageDetailsBloc& m_details;
    CaseassemblyHomeRepo& m_repo;
    CaseassemblyPachagesRepo& m_packages;
};
