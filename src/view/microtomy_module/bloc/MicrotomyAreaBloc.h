#pragma once

// The microtomy station's work on one cassette: the scan and the move to another cassette, the
// details load, slide verification by scan, the save, slides, stains and slide-label printing.

#include "data/models/CaseNoteModel.h"
#include "data/models/CaseTagModel.h"
#include "utils/Bloc.h"
#include "utils/ScreenInterface.h"
#include "view/login/bloc/LoginBlocEvents.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBlocEvents.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBlocStates.h"
#include "view/microtomy_module/bloc/MicrotomyAreaMessages.h"
#include "view/printing/bloc/PrintStations.h"

#include <QHash>
#include <QJsonArray>
#include <functional>

class MicrotomyAreaRepo;
class MasterDataRepo;
class LoginRepo;
class EmbeddingAreaRepo;
class JarOrSlidesPrintRepo;

// What the override reason dialog is given, and what it closes with. (Not the embedding home's
// OverrideReasonRequest: one name for two layouts in one program let the linker give one type the
// other's inline copy.)
struct MicrotomyOverrideRequest {
    QString labOrgId;
    qint64 caseId = 0;
    QString caseStatus;
    qint64 materialId = 0;
    QString materialLabel;
    QString jarText;
    bool recordAudit = true;
    bool closeQuestionOnCancel = true;
};
struct OverrideReasonAnswer {
    bool done = false;
    QString reason;
};

// Where the state holder's results go beyond its own state; the composition wires them to the
// other state holders, tests to recorders. Each may be left empty.
struct MicrotomyOutlets {
    std::function<void(RecordAuditEvent)> recordAudit;                            // LoginBloc
    std::function<void(qint64 caseId, QList<CaseNoteModel>)> caseNotes;           // the notes panel
    std::function<void(qint64 caseId, QList<CaseTagModel>, QJsonArray)> caseTags; // the tags panel
    std::function<void(QList<SlideModel>)> printableSlides;                       // PrintingBloc
    // The override reason dialog (with its own audit record); a default one is built in.
    std::function<QCoro::Task<OverrideReasonAnswer>(MicrotomyOverrideRequest)> overrideReason;
    // Waits until the current frame is drawn; the default is one turn of the event loop.
    std::function<QCoro::Task<>()> nextFrame;
};

// The messages are reachable as MicrotomyAreaBloc::k… for the screens and tests that check them.
class MicrotomyAreaBloc : public Bloc<MicrotomyAreaBloc, MicrotomyAreaState, MicrotomyAreaEvent>,
                          public MicrotomyPrintPath,
                          public MicrotomyAreaMessages {
public:
    MicrotomyAreaBloc(MicrotomyAreaRepo& repo, MasterDataRepo& masterData, LoginRepo& login,
                      EmbeddingAreaRepo& embedding, JarOrSlidesPrintRepo& print, QObject* parent = nullptr);

    void setOutlets(MicrotomyOutlets outlets);
    // The application's list of labels whose print went unconfirmed (else the holder's own).
    void setUnconfirmedPrints(UnconfirmedPrints* prints)
    {
        m_unconfirmed = prints ? prints : &m_ownUnconfirmed;
    }
    // The screen layer's override reason dialog, used when the outlets name none.
    using OverrideReasonDialog = std::function<QCoro::Task<OverrideReasonAnswer>(MicrotomyOverrideRequest)>;
    static void setOverrideReasonDialog(OverrideReasonDialog dialog);

    const MicrotomyAreaLoaded* loaded() const { return std::get_if<MicrotomyAreaLoaded>(&state()); }

    QCoro::Task<> on(GetJarDetailsEventMicrotomy event);
    void on(CurrentCassetteEvent event);
    QCoro::Task<> on(GetMicrotomyDetailsEvent event);
    void on(SlideVerificationEvent event);
    QCoro::Task<> on(SaveMicrotomyAreaEven event);
    void on(MicrotomyAreaDataEvent event);
    void on(HilightSlide event);
    void on(CleareVerifiedSlides event);
    QCoro::Task<> on(AddOrEditSlidesEvent event);
    QCoro::Task<> on(SwapSlideEvent event);
    QCoro::Task<> on(ReplaceSlidesEvent event);
    QCoro::Task<> on(CancelSlideEvent event);
    QCoro::Task<> on(GetAdditionalStainsEvent event);
    void on(AddOrEditStainEvent event);
    void on(EditCassetteFromStainEvent event);
    void on(CurrentListOfStainsEvent event);
    QCoro::Task<> on(SaveStainsEvent event);
    QCoro::Task<> on(CancelStainsEvent event);
    QCoro::Task<> on(PrintSlidesEvent event);

    // The move to the first of the scanned cassettes: warns, saves the open cassette when it must
    // (and waits for the save), then opens the case screen.
    QCoro::Task<> finishMicrotomyOrNavigate(QList<MicrotomyCassetteInfoModel> cassettes,
                                            GetJarDetailsEventMicrotomy event,
                                            std::optional<QString> previousStateReason = std::nullopt);

    // The session hooks: a plain save on sign-out, an auto-save on reconnect; completes when the
    // save has finished (at once when nothing is edited).
    QCoro::Task<> saveBeforeSessionEnd(bool reconnect);

    // MicrotomyPrintPath
    void printSlides(QList<SlideModel> slides, bool singleSlide) override;

    // A scan belongs to the open cassette's label when, split at the case delimiter, it has more
    // parts and begins with all of the label's parts (letter case ignored).
    static bool belongsToCassette(const QString& scan, const QString& cassetteLabel,
                                  const QString& delimiter);
    // Two cases are the same when their accession numbers are equal (letter case ignored).
    static bool sameCase(const QString& accessionA, const QString& accessionB);

private:
    QCoro::Task<> nextFrame();
    QCoro::Task<> askOverride(std::shared_ptr<PopupHandle> question, MicrotomyCassetteInfoModel hit,
                              GetJarDetailsEventMicrotomy event);
    void openCaseScreen(const GetJarDetailsEventMicrotomy& event);
    void applyCassette(const MicrotomyCassetteInfoModel& cassette);
    void emitLoaded(MicrotomyAreaLoaded next) { emitState(std::move(next)); }
    // After an unconfirmed slide add or swap: says so, reads the slides again, and tells the caller
    // to send nothing until they are read.
    bool slidesNeedReading(const MicrotomyCassetteInfoModel& cassette);
    // The open cassette's slide takes the fields an edit or swap stored, before the reload.
    void keepStoredSlideFields(const MicrotomyCassetteInfoModel& cassette, qint64 slideMaterialId,
                               const QString& slideComments, const QString& levelInfo,
                               const QString& slideLocation, const QString& commentId);
    void reloadDetails(const MicrotomyCassetteInfoModel& cassette)
    {
        add(GetMicrotomyDetailsEvent{cassette, false});
    }
    void stainsChanged(MicrotomyAreaLoaded next);
    QCoro::Task<OverrideReasonAnswer> defaultOverrideReason(MicrotomyOverrideRequest request);

    MicrotomyAreaRepo& m_repo;
    MasterDataRepo& m_masterData;
    LoginRepo& m_login;
    EmbeddingAreaRepo& m_embedding;
    JarOrSlidesPrintRepo& m_print;
    MicrotomyOutlets m_outlets;
    UnconfirmedPrints m_ownUnconfirmed;
    UnconfirmedPrints* m_unconfirmed = &m_ownUnconfirmed;

    // A slide add or swap went unconfirmed: the cassette's slides are read again before the next.
    bool m_slidesUnconfirmed = false;
    // The stains of an order that went unconfirmed: read back before they are ordered again.
    QList<StainsModel> m_unconfirmedStains;
    qint64 m_unconfirmedStainsCassette = 0;
    QList<StainsModel> m_stainsBeforeUnconfirmed; // the cassette's stains when that order went out
    quint64 m_stainsLoad = 0;                     // the newest catalogue request
    quint64 m_editRevision = 0;                   // grows with every edit that a save must carry
    // Slides printed on this cassette since the last save that carried the mark (material id to
    // the printing user): a reload before that save keeps them printed.
    QHash<qint64, qint64> m_printedUnsaved;
    qint64 m_printedUnsavedCassette = 0;
    std::shared_ptr<OneShot> m_lastSave; // saves run one after another
};
