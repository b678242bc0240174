#pragma once

// The case-assembly working pane: one case at a time, the slides verified by scanning, digital
// marks, server validation with its findings (override, ignore, remove) and the save.

#include "data/models/CaseNoteModel.h"
#include "data/models/CaseTagModel.h"
#include "utils/Bloc.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBlocEvents.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBlocStates.h"
#include "view/login/bloc/LoginBlocEvents.h"
#include "view/widgets/bloc/OverrideAudit.h"

#include <QJsonArray>
#include <QSet>
#include <functional>
#include <utility>

class CaseassemblyAreaRepo;
class CaseassemblyHomeRepo;
class LoginRepo;
class MasterDataRepo;

// Where the pane's results go beyond its own state; the composition wires them, tests record
// them. Each may be left empty.
struct CaseAssemblyAreaOutlets {
    std::function<void(RecordAuditEvent)> recordAudit;                            // LoginBloc
    std::function<void(qint64 caseId, QList<CaseNoteModel>)> caseNotes;           // CasenotesBloc
    std::function<void(qint64 caseId, QList<CaseTagModel>, QJsonArray)> caseTags; // CasetagsBloc
    // "Skip Previous State Validation": [true, reason] on Done, [false, ""] otherwise. Without
    // one every override counts as cancelled.
    std::function<QCoro::Task<std::pair<bool, QString>>(OverrideReasonArgs)> overrideReason;
    // Bulk "Unassign and Isolate" accepted: the bulk holder re-reads the item unassigned and
    // isolates the case's verified slides with the reason (CaseAssemblyBulkBloc).
    std::function<QCoro::Task<>(BulkEntry item, QString reason)> bulkUnassignedIsolate;
    // After a case isolation: closes the validations view (installed by the view while open).
    std::function<void()> closeValidationsView;
};

class CaseAssemblyAreaBloc : public Bloc<CaseAssemblyAreaBloc, CaseAssemblyAreaState, CaseAssemblyAreaEvent> {
    Q_OBJECT
public:
    static inline const QString kNoRecords = QStringLiteral("No Records Found.");
    static inline const QString kPreviousNotValidated = QStringLiteral("Previous state is not validated");
    static inline const QString kVerified = QStringLiteral("Slide Verified");
    static inline const QString kAlreadyVerified = QStringLiteral("Slide is already verified.");
    static inline const QString kAlreadyOpened = QStringLiteral("Scanned case is already opened");
    static inline const QString kInvalidMaterial = QStringLiteral("Invalid Material");
    static inline const QString kValidationErrors =
        QStringLiteral("There are some validation errors. Please resolve them and try again.");
    static inline const QString kValidationFailed = QStringLiteral("Validation failed. Please try again.");
    static inline const QString kSavedFor = QStringLiteral("Data saved for ");
    static inline const QString kSaveFailed = QStringLiteral("Failed to save scanned slides");
    static inline const QString kSaveError = QStringLiteral("Error saving scanned slides: ");
    static inline const QString kValidationError = QStringLiteral("Error triggering validation: ");
    static inline const QString kOverrideDone = QStringLiteral("Override successful. Slide verified.");

    CaseAssemblyAreaBloc(CaseassemblyAreaRepo& repo, LoginRepo& login, MasterDataRepo& masterData,
                         QObject* parent = nullptr);

    void setOutlets(CaseAssemblyAreaOutlets outlets);
    // The screen that can show the override reason dialog installs it; empty removes it.
    void setOverrideReasonDialog(decltype(CaseAssemblyAreaOutlets::overrideReason) dialog)
    {
        m_outlets.overrideReason = std::move(dialog);
    }
    const CaseAssemblyAreaLoaded* loaded() const { return std::get_if<CaseAssemblyAreaLoaded>(&state()); }

    // The case screen tells the pane while it is open: assignments apply only then.
    void setCaseScreenOpen(bool open) { m_caseScreenOpen = open; }
    bool isCaseScreenOpen() const { return m_caseScreenOpen; }

    QCoro::Task<> on(GetCaseAssemblyDetails event);
    void on(ResetBloc event);
    void on(VerifySlides event);
    void on(IsDigitalSlide event);
    void on(ClearVerifiedSlideLabelIdEvent event);
    void on(UpdateAssigneeEvent event);
    QCoro::Task<> on(RunCaseValidationEvent event);
    QCoro::Task<> on(FinishScannedSlidesEvent event);
    void on(RemoveValidationEvent event);
    void on(IgnoreValidationEvent event);
    QCoro::Task<> on(OverrideValidationEvent event);
    QCoro::Task<> on(UpdateIsolatedStatusEvent event);

    // The unassignment request of "Unassign and Isolate"; without one, unassigning always fails.
    void setHomeRepo(CaseassemblyHomeRepo* repo) { m_homeRepo = repo; }
    void setCloseValidationsView(std::function<void()> close)
    {
        m_outlets.closeValidationsView = std::move(close);
    }
    static inline const QString kIsolated = QStringLiteral("Case isolated successfully.");
    static inline const QString kUnassignedIsolated =
        QStringLiteral("Case unassigned and isolated successfully.");
    static inline const QString kUnassignFailed =
        QStringLiteral("Failed to unassign and isolate, Please contact Meridane support");

    // The save lists and the validation input of one label, in tree order.
    static QList<SaveSlideinfoModal> buildSaveSlidePayload(const CaseAssemblyAreaLoaded& state);
    static QList<SaveSlideinfoModal>
    buildSaveSlidePayloadForDigitalChanges(const CaseAssemblyAreaLoaded& state);
    static QList<ValidationSlideInfoModal>
    buildValidationSlidePayloadForSingleSlide(const CaseAssemblyAreaLoaded& state, const QString& label);
    // The previous-state finding the pane makes for a slide.
    static ValidationResultModal previousStateFinding(const CaseModel& caseModel, const Specimen& specimen,
                                                      const SlideInformation& slide);
    // The two audit texts of an override: the workstation text and the action text.
    static QStringList getAuditString(const std::optional<QString>& workStationId,
                                      const QString& slideLabelId);

private:
    void handOverToSave(const RunCaseValidationEvent& event);
    bool isOpen(qint64 caseId) const;
    void emitLoaded(CaseAssemblyAreaLoaded next) { emitState(std::move(next)); }
    void markLabel(const QString& label, bool keepNewlyVerified);
    void processIsolation(bool unassigned, const QString& reason);
    QCoro::Task<> handleBulkMode(UpdateIsolatedStatusEvent event);
    QCoro::Task<bool> unassign(const UpdateIsolatedStatusEvent& event, const QString& caseId);

    CaseassemblyAreaRepo& m_repo;
    LoginRepo& m_login;
    MasterDataRepo& m_masterData;
    CaseAssemblyAreaOutlets m_outlets;
    quint64 m_load = 0;         // the newest case load
    QSet<qint64> m_savingCases; // cases with a save on the network
    bool m_caseScreenOpen = false;
    CaseassemblyHomeRepo* m_homeRepo = nullptr;
};
