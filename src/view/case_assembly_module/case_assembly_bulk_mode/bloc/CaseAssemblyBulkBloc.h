#pragma once

// Bulk mode's state holder: the laboratory's expected slides in the local box, the scan of one
// slide after another against them, the hand-over of the current scans to verification, and the
// verified list with its search, grouping and tabs. Records are values: an entry of the box is
// told apart by its key (a barcode-mismatch placeholder has none until it is stored).

#include "data/models/CaseAssemblyValidationModels.h"
#include "data/models/OrderedJson.h"
#include "data/models/UserModel.h"
#include "data/services/local_box/bulk_scan/BulkScanLocalSource.h"
#include "utils/Bloc.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class BulkScanRepository;

enum class BulkModeTab { scanned, failed };
enum class FailedBulkCategory {
    all,
    missingStain,
    partialScan,
    duplicateDetected,
    unAssignedSlide,
    barcodeMismatch,
    previousStateNotValidated,
    pathologistMismatchPackage
};
enum class BulkScanType { autoClose, nextClose };
enum class ValidationExecutionType { none, rescanBarcode, isolate, assign, remove, ignore, digital, reason };

namespace bulkenums {
// "All", "Pathologist", "Case"
QString label(BulkListGroupBy value);
// "All", "Missing stain", …, "Pathologist Mismatch package"
QString label(FailedBulkCategory value);
// "BulkListGroupBy.byAll", "FailedBulkCategory.missingStain"
QString textForm(BulkListGroupBy value);
QString textForm(FailedBulkCategory value);
} // namespace bulkenums

// Opens the current-scans overlay; the bulk screen installs the real one. `onClose` hears why
// it closed.
class CurrentBulkScanOverlayController {
public:
    virtual ~CurrentBulkScanOverlayController() = default;
    virtual void open(std::function<void(BulkScanType)> onClose) = 0;
    // Closes the open overlay, if any (its remaining scans are handed over).
    virtual void dismiss() {}
    // An overlay is on screen: a new current slide goes into it, never into a second one.
    virtual bool isOpen() const { return false; }
};

// Wakes the holder's handlers that wait for a full load, a slide look-up or a validation to end.
// The waiting handler shares it, so it outlives the holder while anyone waits on it.
class BulkBlocGate : public QObject {
    Q_OBJECT
signals:
    void changed();
};

struct CaseAssemblyBulkState {
    QList<BulkEntry> originalBoxList;
    QList<BulkEntry> verifiedList;
    QList<BulkEntry> failedList;
    bool isLoading = false;
    bool isSaveLoading = false;
    BulkListGroupBy groupBy = BulkListGroupBy::byAll;
    FailedBulkCategory failedCategoryBy = FailedBulkCategory::all;
    BulkModeTab currentTab = BulkModeTab::scanned;
    QSet<qint64> validateIds;
    QString searchQuery;
    std::optional<BulkEntry> currentVerifiedSlide;
    QMap<qint64, QList<ValidationResultModal>> validationResults;
    QSet<QString> ignoredSlides;
    bool isNumericInput = false;
    bool isAddToPackage = false;
    qint64 packagePathID = 0;

    bool operator==(const CaseAssemblyBulkState& other) const;
};

struct FetchBulkListRequested {
    bool showLoader = false;
};
struct RefreshVerifiedListRequested {
    bool runValidation = false;
    std::optional<BulkEntry> item;
    ValidationExecutionType executionType = ValidationExecutionType::none;
};
struct SearchVerifiedListRequested {
    QString query;
    bool unused = false;
};
struct VerifiedListGroupingChanged {
    BulkListGroupBy groupBy = BulkListGroupBy::byAll;
};
struct BulkModeTabChanged {
    BulkModeTab tab = BulkModeTab::scanned;
};
struct FailedCategoryOnChange {
    FailedBulkCategory category = FailedBulkCategory::all;
};
struct BulkModeScanInputChanged {};
struct ClearBulkListCacheRequested {};
struct SlideFetchRequested {
    QString labelId;
    bool fromOverlay = false;
    bool isMismatchRescan = false;
    std::optional<BulkEntry> mismatchItem;
};
struct SlideMarkedAsVerified {
    bool isMismatchRescan = false;
    std::optional<BulkEntry> mismatchItem;
};
struct RunValidationRequested {
    ValidationExecutionType executionType = ValidationExecutionType::none;
    std::optional<BulkEntry> item;
};

enum class ValidationActionEnum { isolate, remove, ignore, override, assign };

struct ValidationActionSubmitted {
    BulkEntry item;
    ValidationActionEnum action = ValidationActionEnum::ignore;
    QString reason;
};
struct SlideMarkedAsDigital {
    BulkEntry item;
};
struct PreviousStateReasonSubmitted {
    QString reason;
    BulkEntry item;
};
struct BulkItemAssignSubmitted {
    std::optional<BulkEntry> item;
    bool isAssign = true;
};
struct BulkAssignToPackageRequested {
    QString pathologist;
    QString unused1;
    QString unused2;
    qint64 pathUserId = 0;
    qint64 pathAccountId = 0;
    // The cases the assignment was sent for, as sent (decimal, ","): only they were reassigned.
    QString caseIds;
};
struct RemoveDuplicateBeforeAddRequested {};
struct LoadPrefillForAddToPackageRequested {
    bool prefill = true;
    qint64 packagePathID = 0;
};
struct FinishBulkScanRequested {
    bool isAddToPackage = false;
    qint64 packageId = 0;
};

using CaseAssemblyBulkEvent =
    std::variant<FetchBulkListRequested, RefreshVerifiedListRequested, SearchVerifiedListRequested,
                 VerifiedListGroupingChanged, BulkModeTabChanged, FailedCategoryOnChange,
                 BulkModeScanInputChanged, ClearBulkListCacheRequested, SlideFetchRequested,
                 SlideMarkedAsVerified, RunValidationRequested, ValidationActionSubmitted,
                 SlideMarkedAsDigital, PreviousStateReasonSubmitted, BulkItemAssignSubmitted,
                 BulkAssignToPackageRequested, RemoveDuplicateBeforeAddRequested,
                 LoadPrefillForAddToPackageRequested, FinishBulkScanRequested>;

class CaseAssemblyBulkBloc : public Bloc<CaseAssemblyBulkBloc, CaseAssemblyBulkState, CaseAssemblyBulkEvent> {
    Q_OBJECT
public:
    static inline const QString kDuplicate = QStringLiteral("Duplicate Detected!");
    static inline const QString kMismatch = QStringLiteral("Barcode Mismatch!");
    static inline const QString kPreviousState = QStringLiteral("Previous state not completed!");
    static inline const QString kNotStored = QStringLiteral("Scan could not be stored: ");

    explicit CaseAssemblyBulkBloc(BulkScanRepository& repo, QObject* parent = nullptr);
    // Wakes the handlers still waiting, which then end.
    ~CaseAssemblyBulkBloc() override;

    void setOverlayController(CurrentBulkScanOverlayController* controller) { m_overlay = controller; }
    // Whether the laboratory (of the organisation given) allows previous-state overrides: the
    // home's loaded state, or the back end's answer while the home has not loaded.
    using OverrideSource = std::function<QCoro::Task<bool>(qint64 organizationId)>;
    void setOverrideAllowed(OverrideSource source) { m_overrideAllowed = std::move(source); }

    static inline const QString kValidationFailed = QStringLiteral("Validation failed. Please try again.");

    // The failed slides (not isolated) and the failed categories of a state.
    static QList<BulkEntry> failedList(const CaseAssemblyBulkState& state);
    static QMap<FailedBulkCategory, QList<BulkEntry>> failedCategoryList(const CaseAssemblyBulkState& state);
    // The validation request of a case.
    static OrderedJson validationBody(const BulkScanItem& subject, const QList<BulkEntry>& caseRecords,
                                      qint64 labAccountId, qint64 labOrgId);

    // The current-scans overlay's records and those handed over, waiting to be stored verified.
    QList<BulkEntry> currentScanList;
    QList<BulkEntry> pendingVerifyList;

    QCoro::Task<> on(FetchBulkListRequested event);
    void on(RefreshVerifiedListRequested event);
    void on(SearchVerifiedListRequested event);
    void on(VerifiedListGroupingChanged event);
    void on(BulkModeTabChanged event);
    void on(FailedCategoryOnChange event);
    void on(BulkModeScanInputChanged event);
    void on(ClearBulkListCacheRequested event);
    QCoro::Task<> on(SlideFetchRequested event);
    QCoro::Task<> on(SlideMarkedAsVerified event);
    QCoro::Task<> on(RunValidationRequested event);
    void on(ValidationActionSubmitted event);
    void on(SlideMarkedAsDigital event);
    void on(PreviousStateReasonSubmitted event);
    QCoro::Task<> on(BulkItemAssignSubmitted event);
    QCoro::Task<> on(BulkAssignToPackageRequested event);
    void on(RemoveDuplicateBeforeAddRequested event);
    void on(LoadPrefillForAddToPackageRequested event);
    QCoro::Task<> on(FinishBulkScanRequested event);

    static inline const QString kSaved = QStringLiteral("Saved!");
    // A scan after the run's save, while its screen is closing.
    static inline const QString kScanAfterSave =
        QStringLiteral("Saved. Scan this slide again once the screen has closed.");
    // How long "Saved!" shows before the screen closes.
    static constexpr std::chrono::milliseconds kCloseAfterSaved{800};
    static inline const QString kSaveFailed = QStringLiteral("Failed to save!");
    static inline const QString kFinishValidation = QStringLiteral("Finish the validation!");
    // An add-to-package save refused: a verified slide carries another pathologist than the
    // package's (or the package has none to compare with).
    static inline const QString kOtherPathologist =
        QStringLiteral("Every slide must be assigned to the package's pathologist!");
    // The failed slides over every verified record, whatever the search: what blocks the save.
    int failedCountForSave() const;
    // A full load, a slide look-up, a hand-over or a validation is still out: Finish waits.
    bool isBusy() const;
    // Every verified record, whatever the search: what the save sends, so what the add-to-package
    // bar and its assignment judge.
    QList<BulkEntry> verifiedRun() const;
    // An add-to-package save may go: every verified record but a barcode mismatch carries the
    // package's pathologist, and the package has one.
    bool runFitsPackage() const;
    // The box holds verified slides (whatever the search) or scans wait to be handed over.
    bool hasVerifiedRun() const;
    // Verified slides that no save of this run took: a session end must not drop them.
    bool holdsUnsavedRun() const;
    // What Finish sends with the run; the bulk screen sets it when it opens.
    void setFinishTarget(bool isAddToPackage, qint64 packageId)
    {
        m_finishToPackage = isAddToPackage;
        m_finishPackageId = packageId;
    }
    // The session ends: the overlay's scans are handed over, the validations waited for, then the
    // run is saved as Finish saves it. True when nothing is left unsaved.
    QCoro::Task<bool> saveBeforeSessionEnd();
    // The cases whose validation got no usable answer (no reply, a failure, an unreadable reply).
    static QList<qint64> unansweredCases(const CaseAssemblyBulkState& state);
    // Validates those cases again, one after the other; Finish runs it before it counts failures.
    QCoro::Task<> revalidateUnanswered();
    // The save request: every verified record, whatever the search; "packageId" only when not 0.
    static OrderedJson saveBody(qint64 userId, qint64 labOrgId, qint64 labAccountId,
                                const QList<BulkEntry>& verified, bool isAddToPackage, qint64 packageId);

    // The overlay's closing: its scans go to verification.
    void overlayClosed(BulkScanType reason);
    // A record for a scanned text that matches no slide; its case id is negative and unique in
    // the run, never a real case's.
    BulkScanItem barcodeMismatchPlaceholder(const QString& text);

signals:
    // A save went through: the bulk screen closes its own route ("Saved!" was shown 800 ms ago).
    void bulkScreenCloseRequested();
    // A Finish ended: saved, or refused or failed (the run stays for another try).
    void finishEnded(bool saved);

private:
    QCoro::Task<bool> finish(bool isAddToPackage, qint64 packageId);
    // The verified records still to send after a save of this run went unconfirmed: those the
    // back end still expects, or never did; nothing when its expected slides cannot be read.
    QCoro::Task<std::optional<QList<BulkEntry>>> stillToSend(QList<BulkEntry> verified,
                                                             UserLocationModel lab);
    // Waits while `busy` holds; false when the holder went or the bulk screen closed meanwhile.
    QCoro::Task<bool> waitWhile(std::function<bool()> busy, quint64 run);
    void wake() { emit m_gate->changed(); }
    // For the repository: a reply of a closed run writes nothing into the box.
    std::function<bool()> runIsCurrent(quint64 run)
    {
        return [self = QPointer<CaseAssemblyBulkBloc>(this), run] { return self && self->m_run == run; };
    }
    void makeCurrent(const BulkEntry& entry);
    void handOn(const SlideFetchRequested& event);
    std::optional<BulkEntry> matchIn(const QList<BulkEntry>& list, const QString& key) const;
    QCoro::Task<> validateCase(BulkScanItem subject, quint64 run);
    QCoro::Task<> validateCaseNow(BulkScanItem subject, quint64 run);
    QSet<QString> markDuplicates();
    QList<ValidationRuleResult> previousStateSet(bool overrideAllowed) const;

    OverrideSource m_overrideAllowed;

    BulkScanRepository& m_repo;
    CurrentBulkScanOverlayController* m_overlay = nullptr;
    quint64 m_run = 0; // grows when the bulk screen closes: replies for a closed run are dropped
    QHash<qint64, LoadGeneration> m_caseValidations; // the validations sent for each case
    qint64 m_nextPlaceholderCase = -1;
    std::shared_ptr<BulkBlocGate> m_gate = std::make_shared<BulkBlocGate>();
    int m_loads = 0;         // full loads running: scans and hand-overs wait for them
    QSet<QString> m_lookUps; // scanned labels (match keys) asked of the back end right now
    int m_verifying = 0;     // hand-overs and validation runs not finished
    bool m_finishing = false;
    std::optional<quint64> m_savedRun; // the run a save took
    // The run whose save went out without a usable answer, with the sent slides the box expected
    // then: a slide the back end no longer expects was handed over by that save.
    std::optional<quint64> m_unconfirmedRun;
    QSet<qint64> m_unconfirmedExpected;
    bool m_finishToPackage = false;
    qint64 m_finishPackageId = 0;
};
