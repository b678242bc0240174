#pragma once

// The verification station's work area: loads the case behind a scan and opens the case screen,
// verifies jars by scan, records sites not submitted, marks printed jars, and saves or finishes
// the case. Lives as long as the application, so the open case outlives the case screen.

#include "data/models/CaseNoteModel.h"
#include "data/models/CaseTagModel.h"
#include "utils/Bloc.h"
#include "utils/SerialQueue.h"
#include "view/printing/bloc/PrintStations.h"
#include "view/verification_module/bloc/VerificationAreaBlocEvents.h"
#include "view/verification_module/bloc/VerificationAreaBlocStates.h"

#include <QJsonArray>
#include <functional>

class LoginRepo;
class MasterDataRepo;
class VerificationAreaRepo;

class VerificationAreaBloc : public Bloc<VerificationAreaBloc, VerificationAreaState, VerificationAreaEvent>,
                             public VerificationPrintPath {
    Q_OBJECT
public:
    static inline const QString kInvalidMaterial = QStringLiteral("Invalid Material");
    static inline const QString kNoRecordsFound = QStringLiteral("No Records Found.");
    static inline const QString kFailedToSave = QStringLiteral("Failed To Save Data");
    static inline const QString kWrongJar = QStringLiteral("Wrong Jar");
    static inline const QString kScanAllJars = QStringLiteral("Scan all the jars to proceed.");
    static inline const QString kAlreadyVerified = QStringLiteral("Jar is already verified.");
    static inline const QString kJarVerified = QStringLiteral("Jar Verified.");
    static inline const QString kAutoSaved = QStringLiteral("Data Auto Saved");
    static inline const QString kVerificationCompletedFor = QStringLiteral("Verification completed for ");
    static inline const QString kDataSaved = QStringLiteral("Data Saved");
    static inline const QString kConfigStation = QStringLiteral("Verification");
    static inline const QString kShowSiteNotUsed = QStringLiteral("SiteInformation.Show.SiteNotUsed");

    // What a load hands to the shared holders: the case's notes, its tags with the organisation's
    // tag list, and the jars the print dialog offers.
    struct CaseHandoff {
        qint64 caseId = 0;
        QList<CaseNoteModel> notes;
        QList<CaseTagModel> tags;
        QJsonArray organizationTags;
        QList<VerificationJarInformation> printableJars;
    };

    VerificationAreaBloc(LoginRepo& login, MasterDataRepo& masterData, VerificationAreaRepo& repo,
                         QObject* parent = nullptr);

    // "finish" when every jar is done and the case's verification is not yet complete, else "save".
    static QString getIsFromValue(const VerificationAreaLoaded& loaded);
    // The error popup for a case type without a verification layout.
    static QString notEnabledMessage(const QString& caseTypeDisplayName);
    // A jar matches a scan when its label, trimmed and in any letter case, is the scan.
    static bool matchesJar(const CaseInfoModelVM& caseInfo, const VerificationJarInformation& jar,
                           const QString& scanData);
    // A scan of the open case: its accession number, alone or followed by the case's delimiter.
    static bool isOpenCaseScan(const CaseInfoModelVM& caseInfo, const QString& scanData);

    void setCaseHandoff(std::function<void(const CaseHandoff&)> handoff) { m_handoff = std::move(handoff); }

    // The sessions' save: the open case as an auto-save when it holds unsaved changes; completes
    // once the save is over (true also when there was nothing to save).
    QCoro::Task<bool> saveEditedWork();

    // True while a save of the case is out (the auto-save waits for it).
    bool isSaving() const { return m_savesOut > 0; }

    // The print path of the label printing state holder.
    std::optional<qint64> loadedCaseId() const override;
    void emitPrintJarEvent(QList<VerificationJarInformation> jars) override;

    QCoro::Task<> on(GetJarDetailsEventVM event);
    // A sign-out: no case is open, and no reply still out writes into one.
    void on(ResetBloc event);
    void on(JarVerificationEvent event);
    void on(OnSiteNotSubmittedEvent event);
    QCoro::Task<> on(SaveVerificationAreaEvent event);
    void on(VerificationAreaDataEvent event);
    void on(EmitPrintJarEvent event);

private:
    const VerificationAreaLoaded* loaded() const { return std::get_if<VerificationAreaLoaded>(&state()); }
    QCoro::Task<> save(SaveVerificationAreaEvent event);
    void afterFrame(std::function<void()> step);
    // The load's failure sound and message; a failed reload also closes the case screen.
    void failLoad(const QString& message, bool reload);
    void openCaseScreen(const QString& scanData, bool replace);

    LoginRepo& m_login;
    MasterDataRepo& m_masterData;
    VerificationAreaRepo& m_repo;
    std::function<void(const CaseHandoff&)> m_handoff;
    // Saves go out one at a time, so two saves of one case never cross on the wire.
    SerialQueue m_saves;
    int m_savesOut = 0;
};
