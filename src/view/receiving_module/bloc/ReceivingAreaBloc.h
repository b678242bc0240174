#pragma once

// The package being received: its ordering facilities with their sample-type counts, scanned
// receipts and attachments, the selected facility, the facility check and the save. One instance
// serves the receiving screens for the life of the application.

#include "data/models/PackageDetailsModel.h"
#include "data/models/ReceivingAreaOrderingFacility.h"
#include "data/models/ReceivingAttachment.h"
#include "utils/Bloc.h"

#include <QCoroSignal>
#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class OrganizationAttributesRepo;
class ReceivingAreaRepository;
class ReceivingHomeBloc;

// The saved package's id, completed once by the save (0 when nothing was stored).
class PackageIdResult : public QObject {
    Q_OBJECT
public:
    static std::shared_ptr<PackageIdResult> create() { return std::make_shared<PackageIdResult>(); }
    void complete(qint64 id)
    {
        if (m_value)
            return;
        m_value = id;
        emit completed();
    }
    std::optional<qint64> value() const { return m_value; }
    QCoro::Task<qint64> wait()
    {
        while (!m_value)
            co_await qCoro(this, &PackageIdResult::completed);
        co_return *m_value;
    }
signals:
    void completed();

private:
    std::optional<qint64> m_value;
};

struct GetPackageDetails {
    QString trackingNumber;
    QString courier;
};
struct AddOrderingFacilityEvent {
    ReceivingAreaOrderingFacility facility;
};
struct RemoveOrderingFacilityEvent {
    qint64 facilityAccountId = 0;
};
struct SelectOrderingFacilityEvent {
    int index = 0; // whole-list index
    PackageLocationDetails entry;
};
struct ScanReceiptEvent {
    QString receiptId;
};
struct RemoveReceiptEvent {
    QString receiptId;
};
struct UpdateFacilitySampleTypesEvent {
    int position = 0;
    qint64 value = 0;
};
struct SaveReceiving {
    PackageDetailsModel package;
    QString courier;
    std::shared_ptr<PackageIdResult> completer; // may be empty
    bool isReceivingCompleted = false;
    bool receiptCheck = false;
    QString from = QStringLiteral("save"); // "save" or "finish"
    bool validate = false;
};
struct AddOrRemoveAttachments {
    std::optional<ReceivingAttachment> attachment;
    std::optional<int> position;
    // The facility entry the change was made for; none: the selected one.
    std::optional<qint64> facilityAccountId;
};
using ReceivingAreaEvent =
    std::variant<GetPackageDetails, AddOrderingFacilityEvent, RemoveOrderingFacilityEvent,
                 SelectOrderingFacilityEvent, ScanReceiptEvent, RemoveReceiptEvent,
                 UpdateFacilitySampleTypesEvent, ResetBloc, SaveReceiving, AddOrRemoveAttachments>;

struct ReceivingAreaInitial {
    bool operator==(const ReceivingAreaInitial&) const = default;
};
struct ReceivingAreaErrordState {
    static inline const QString kMessage = QStringLiteral("Failed to load package details!");
    QString message = kMessage;
    bool operator==(const ReceivingAreaErrordState&) const = default;
};
struct ReceivingAreaLoaded {
    bool refreshToggle = true;
    bool isReceivingCompleted = false;
    bool isReceivingAreaEdited = false;
    bool isExistingPackage = false;
    QList<SampleTypes> sampleTypes;
    QList<ReceivingAreaOrderingFacility> orderingFacilities;
    PackageDetailsModel packageDetailsModel;
    int selectedOfIndex = 0;
    std::optional<PackageLocationDetails> selectedPackage;
    bool triggerValidation = false;

    struct Changes {
        std::optional<bool> isExistingPackage;
        std::optional<bool> isReceivingAreaEdited;
        std::optional<bool> isReceivingCompleted;
        std::optional<PackageDetailsModel> packageDetailsModel;
        std::optional<int> selectedOfIndex;
        std::optional<PackageLocationDetails> selectedPackage;
        std::optional<bool> triggerValidation;
    };
    // Every copy flips refreshToggle, so each one is announced.
    ReceivingAreaLoaded copyWith(const Changes& c) const;
    bool operator==(const ReceivingAreaLoaded&) const = default;
};
using ReceivingAreaState = std::variant<ReceivingAreaInitial, ReceivingAreaErrordState, ReceivingAreaLoaded>;

class ReceivingAreaBloc : public Bloc<ReceivingAreaBloc, ReceivingAreaState, ReceivingAreaEvent> {
    Q_OBJECT
public:
    static inline const QString kPropertyType = QStringLiteral("ReceivingStation.propertyType");
    static inline const QString kFacilityAlreadyAdded = QStringLiteral("Facility Already Added");
    static inline const QString kReceiptExists = QStringLiteral("Receipt Id Already Exists");
    static inline const QString kValidationFailed =
        QStringLiteral("Some required information is missing. Kindly fill in all mandatory fields");
    static inline const QString kSaveFailed = QStringLiteral("Failed to finish Receiving");
    static inline const QString kSampleType = QStringLiteral("Sample");
    static inline const QString kReceived = QStringLiteral("Received");

    ReceivingAreaBloc(ReceivingAreaRepository& repository, OrganizationAttributesRepo& attributes,
                      ReceivingHomeBloc& home, QObject* parent = nullptr);

    // Where the selected facility's attachments go (the receiving images state holder).
    void setAttachmentsOutlet(std::function<void(QList<ReceivingAttachment>)> outlet)
    {
        m_loadAttachements = std::move(outlet);
    }
    // The clock of new packages' creation dates (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    const ReceivingAreaLoaded* loaded() const { return std::get_if<ReceivingAreaLoaded>(&state()); }
    // The package open now (its tracking number, "" when none) and a binding to it: it holds
    // while this load of this package is the open one.
    QString openTrackingNumber() const;
    BoundReply bindOpenPackage() const;
    // The attachments the back end holds for a facility of the open package, read afresh by its
    // tracking number; empty when the package holds no such facility, nothing when the read failed.
    QCoro::Task<std::optional<QList<ReceivingAttachment>>> storedAttachments(qint64 facilityAccountId);
    // Holds while no newer load or reset began (a screen's own load, loaded or not yet).
    BoundReply bindLoad() const { return bindReply(); }

    QCoro::Task<> on(GetPackageDetails event);
    void on(AddOrderingFacilityEvent event);
    void on(RemoveOrderingFacilityEvent event);
    void on(SelectOrderingFacilityEvent event);
    void on(ScanReceiptEvent event);
    void on(RemoveReceiptEvent event);
    void on(UpdateFacilitySampleTypesEvent event);
    void on(ResetBloc event);
    QCoro::Task<> on(SaveReceiving event);
    void on(AddOrRemoveAttachments event);

    // The session's end: an edited package is stored as a plain save without validation.
    QCoro::Task<> saveBeforeSessionEnd();
    // The save, for callers that wait for the stored package's id (0 when nothing was stored).
    QCoro::Task<qint64> saveReceiving(SaveReceiving event);

signals:
    void saveFinished();
    // A save stored the package ("save" or "finish").
    void packageSaved(const QString& from);

private:
    void loadAttachements(const QList<ReceivingAttachment>& list);
    // The selected entry replaced by `entry`; nothing when no entry is selected.
    void replaceSelected(const ReceivingAreaLoaded& current, const PackageLocationDetails& entry);
    const PackageLocationDetails* selectedEntry(const ReceivingAreaLoaded& current) const;
    // The back end holds the package, or may: its creation went unconfirmed. Removals are then
    // kept, marked deleted, for the next save to tell it.
    bool mayBeStored(const ReceivingAreaLoaded& current) const;

    ReceivingAreaRepository& m_repository;
    OrganizationAttributesRepo& m_attributes;
    ReceivingHomeBloc& m_home;
    std::function<void(QList<ReceivingAttachment>)> m_loadAttachements;
    std::function<QDateTime()> m_clock;
    bool m_saving = false;
    QString m_courier; // of the package loaded last, for the session's end save
    // The tracking number of a new package whose save went unconfirmed: the server may hold it.
    QString m_unconfirmedNew;
};
