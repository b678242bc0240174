/*
 * Carries the embedding screen's decisions around saving: what must be stored, asked or refused
 * before a scanned cassette replaces the open one, before the form is finished, or before the user
 * goes home. A scan runs through verifyCassetteOnScan, verifyCassette, getCassetteInfo,
 * checkPreviousStateAndNavigate, finishEmbeddingOrNavigate and openNext, and may end at the steps
 * before the last. Form saves go through saveEmbeddingArea, which builds one event for the area
 * bloc and waits for its result. Since an await may outlive the screen, the flows test
 * context.mounted() before they go on with it.
 */
#include "view/embedding_module/embedding/bloc/EmbeddingService.h"

#include "app/services/StationHelpers.h"
#include "data/repository/EmbeddingHomeRepo.h"
#include "data/repository/LoginRepo.h"
#include "utils/Async.h"
#include "utils/Console.h"
#include "utils/LoadingGuard.h"
#include "utils/Routes.h"
#include "utils/StandardDialogs.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "view/embedding_module/embedding/bloc/EmbeddingBloc.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingAreaBloc.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingCommentsText.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingDialogs.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/qa_flags/bloc/QABloc.h"

namespace {

// Text that is not a whole number gives 0: "42" becomes 42, while an empty text or "42a" becomes
// 0.
qint64 materialNumber(const QString& text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? n : 0;
}

// Labels are compared without regard to case, so "ab-1" and "AB-1" are the same cassette.
bool sameLabel(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

PopupRequest question(const QString& message, CommonPopupType type)
{
    PopupRequest popup;
    popup.message = message;
    popup.popupType = type;
    popup.width = 500;
    popup.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("yes"), ThemeColor::brandBlue},
                     PopupButton{QStringLiteral("No"), QStringLiteral("no"), ThemeColor::grey}};
    return popup;
}

void pop()
{
    Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
}

} // namespace

// The blocs and repositories are held by reference and not owned, so they have to outlive the
// service and its running coroutines.
EmbeddingService::EmbeddingService(EmbeddingHomeBloc& home, EmbeddingBloc& screen, EmbeddingAreaBloc& area,
                                   EmbeddingHomeRepo& homeRepo, LoginRepo& loginRepo,
                                   EmbeddingCommentsText& comments, QABloc& qa, QObject* parent)
    : QObject(parent), m_home(home), m_screen(screen), m_area(area), m_homeRepo(homeRepo),
      m_loginRepo(loginRepo), m_comments(comments), m_qa(qa)
{
}

// An area that is not loaded counts as unedited, so callers need not test its state first.
bool EmbeddingService::formEdited() const
{
    const auto* area = std::get_if<EmbeddingAreaLoaded>(&m_area.state());
    return area && area->isEmbeddingAreaEdited;
}

bool EmbeddingService::reasonEdited() const
{
    const auto* area = std::get_if<EmbeddingAreaLoaded>(&m_area.state());
    return area && area->isReembeddingReasonEdited;
}

// Gathers the event from the loaded screen, the home's user, and the caller's cassette and
// options. It returns false without sending when the screen or the home is not loaded. isSave
// decides between a plain save and a finish: with saveOnly and siteNotSubmitted both false, an
// embedded cassette gives true when redoEmbedding is false, and false when it is true. The context
// is not used, which is why saveForSession() can pass a blank one.
QCoro::Task<bool> EmbeddingService::saveEmbeddingArea(EmbeddingScreenContext, CassetteDetailsModel cassette,
                                                      bool saveOnly, bool redoEmbedding,
                                                      EmbeddingSaveOptions options)
{
    const auto* loaded = std::get_if<EmbeddingLoaded>(&m_screen.state());
    const auto* home = m_home.loaded();
    if (!loaded || !home)
        co_return false;
    SaveEmbeddingAreaEvent event;
    event.materialData = loaded->materialData;
    event.caseId = loaded->caseInformation.caseId;
    event.performedBy = home->userModel.userId;
    event.cassette = cassette;
    // An embedded cassette is finished again only by a re-embedding, with its reason.
    event.isSave =
        saveOnly || loaded->caseInformation.siteNotSubmitted || (cassette.embeddingStatus && !redoEmbedding);
    event.delimiter = loaded->caseInformation.delimiter;
    event.redoEmbedding = redoEmbedding;
    // Entry 0 is the reason the user edits, so the save takes that one; with no entries the audit
    // reason is a null QString.
    event.auditReason = loaded->reembeddingReason.isEmpty()
                            ? QString()
                            : loaded->reembeddingReason.first().reembeddingComments;
    event.scannedCassette = options.scannedCassette.value_or(CassetteDetailsModel::empty());
    event.popHomeScreen = options.popHomeScreen;
    event.isAutoSave = options.isAutoSave;
    event.previousStateReason = options.previousStateReason;
    event.redoEmbeddingReason = options.redoEmbeddingReason;
    // The completer is taken out before the event is moved away. The shared pointer in this frame
    // keeps it alive while the coroutine waits for the result.
    const std::shared_ptr<OneShotResult> completer = event.completer;
    m_area.add(std::move(event));
    co_return co_await completer->wait();
}

// Looks only at the comments field; other mandatory fields in the form settings are passed over.
// Returns true when the text is missing, blank or the word null, and false when the area is not
// loaded.
bool EmbeddingService::isEmbeddingMandatoryFieldsAreEmpty()
{
    const auto* area = std::get_if<EmbeddingAreaLoaded>(&m_area.state());
    if (!area)
        return false;
    QStringList empty;
    for (const FormFieldSetting& field : area->jsonConfigWidgets) {
        const QString key = field.key.trimmed().toLower();
        if (!field.mandatory || key != kCommentsKey || empty.contains(key))
            continue;
        const QString text = m_comments.text().trimmed();
        if (text.isEmpty() || text.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0)
            empty.append(key);
    }
    // Sent with an empty list too, so the area bloc also hears when nothing is missing any more.
    m_area.add(HighlightMandetoryFieldsEmbedding{std::nullopt, empty});
    return !empty.isEmpty();
}

// Answers at once: true means the scan was the open cassette's own label and is dealt with, false
// means the check goes on in a detached coroutine. False thus says nothing about whether the scan
// will be accepted.
bool EmbeddingService::verifyCassetteOnScan(EmbeddingScreenContext context, const QString& text,
                                            bool redoEmbedding, const QString& redoEmbeddingReason)
{
    const auto* home = m_home.loaded();
    const CassetteDetailsModel open = home ? home->currentCassette : CassetteDetailsModel::empty();
    if (text.toLower() == open.cassetteLableId.toLower()) {
        Utils::showSnackBar(kAlreadyOpenedField);
        return true;
    }
    detach(verifyCassette(context, open, redoEmbedding, redoEmbeddingReason, text),
           QStringLiteral("Error verifying the scanned cassette: "));
    return false;
}

// Checks the open form before the scanned label is looked up: same label, empty mandatory field,
// leftover placeholders, in this order. The parameters are values because the caller returns while
// this coroutine may still be waiting.
QCoro::Task<> EmbeddingService::verifyCassette(EmbeddingScreenContext context,
                                               CassetteDetailsModel openCassette, bool redoEmbedding,
                                               QString redoEmbeddingReason, QString scanned)
{
    const auto* loaded = std::get_if<EmbeddingLoaded>(&m_screen.state());
    if (loaded && sameLabel(scanned, loaded->caseInformation.cassetteLableId)) {
        Utils::showSnackBar(kAlreadyOpened);
        co_return;
    }
    if (isEmbeddingMandatoryFieldsAreEmpty()) {
        if (context.mounted())
            Utils::showSnackBar(kFillMandatory);
        co_return;
    }
    if (Utils::isTextContainsPlaceHolder(m_comments.text())) {
        const bool proceed = co_await Utils::overrideMissingPlaceholderPopUp();
        if (!proceed || !context.mounted())
            co_return;
    }
    // The completed notice of the next screen: the open cassette was embedded and left unedited,
    // as things stood when the scan started.
    const bool message = openCassette.embeddingStatus && !formEdited();
    // Any other error ends the flow without a message (the look-up closes its own overlay).
    try {
        co_await getCassetteInfo(context, openCassette, redoEmbedding, redoEmbeddingReason, scanned, message);
    } catch (...) {
        Console::line(QStringLiteral("Error in the embedding scan: "),
                      Console::describe(std::current_exception()));
    }
}

// Looks up the scanned label, then the case type configuration of the first cassette found, and
// turns each gap into its own message: nothing found, station not enabled, or case not in a valid
// status. An exception from the configuration request is not caught here and goes to the handler
// in verifyCassette().
QCoro::Task<> EmbeddingService::getCassetteInfo(EmbeddingScreenContext context,
                                                CassetteDetailsModel openCassette, bool redoEmbedding,
                                                QString redoEmbeddingReason, QString scanned, bool message)
{
    LoadingGuard loading;
    std::optional<QList<CassetteDetailsModel>> found;
    try {
        found = co_await m_homeRepo.getCassetteDetails(scanned);
    } catch (...) {
        // A look-up that broke is answered as one that found nothing.
        Console::line(QStringLiteral("Error looking up the scanned cassette: "),
                      Console::describe(std::current_exception()));
    }
    // Stays empty also when nothing was found, so the test for an empty look-up has to come before
    // the test for a missing configuration.
    std::optional<AccountCaseTypeConfig> configuration;
    if (found && !found->isEmpty())
        configuration = co_await m_loginRepo.getCaseTypeConfig(
            EmbeddingHomeBloc::kStationName, found->first().caseType, found->first().labAccountId);
    // Closed by hand, as the guard would otherwise hold until the function ends, past the messages
    // and dialogs that follow.
    loading.done();
    co_await Utils::nextTurn();
    if (!context.mounted())
        co_return;
    if (!found || found->isEmpty()) {
        Utils::loadAudio(Sounds::failedAir);
        co_await Utils::nextTurn();
        Utils::showSnackBar(kNoRecords);
        co_return;
    }
    const CassetteDetailsModel first = found->first();
    if (!configuration) {
        co_await Utils::nextTurn();
        Utils::loadAudio(Sounds::failedAir);
        m_home.showNotEnabled(first);
        co_return;
    }
    if (!Utils::isValidStatus(first.caseStatus)) {
        Utils::loadAudio(Sounds::failedAir);
        Utils::showSnackBar(EmbeddingHomeBloc::kNotProcessing);
        co_return;
    }
    co_await checkPreviousStateAndNavigate(context, openCassette, *found, *configuration, redoEmbedding,
                                           redoEmbeddingReason, message);
}

// Goes on with one chosen cassette. The list of one keeps checkPreviousStateAndNavigate() from
// opening the picker again, and the completed notice is worked out anew because the picker request
// does not carry it.
QCoro::Task<> EmbeddingService::openPicked(EmbeddingScreenContext context, CassetteDetailsModel openCassette,
                                           CassetteDetailsModel picked, AccountCaseTypeConfig configuration,
                                           bool redoEmbedding, QString redoEmbeddingReason)
{
    const bool message = openCassette.embeddingStatus && !formEdited();
    QList<CassetteDetailsModel> one;
    one.append(picked);
    co_await checkPreviousStateAndNavigate(context, openCassette, one, configuration, redoEmbedding,
                                           redoEmbeddingReason, message);
}

// Needs a list that is not empty. Two or more cassettes go to the picker and end this run. A
// single one goes on when its previous state is validated; if not, the home state's override
// switch decides between asking for a reason and refusing with a sound and a message.
QCoro::Task<> EmbeddingService::checkPreviousStateAndNavigate(
    EmbeddingScreenContext context, CassetteDetailsModel openCassette, QList<CassetteDetailsModel> cassettes,
    AccountCaseTypeConfig configuration, bool redoEmbedding, QString redoEmbeddingReason, bool message)
{
    if (cassettes.size() >= 2) {
        EmbeddingDialogs::current().openCassettePicker({cassettes, EmbeddingHomeBloc::kPickerTitle,
                                                        configuration, true, redoEmbedding,
                                                        redoEmbeddingReason});
        co_return;
    }
    const CassetteDetailsModel scanned = cassettes.first();
    if (sameLabel(scanned.cassetteLableId, openCassette.cassetteLableId)) {
        Utils::showSnackBar(kAlreadyOpened);
        co_return;
    }
    const auto* home = m_home.loaded();
    if (!scanned.isPreviousStateValidated && home && home->overridePreviousStateValidation) {
        Utils::loadAudio(Sounds::errorAlert);
        // The callback may run after this coroutine has ended, so it holds copies, and a QPointer
        // in place of this.
        QPointer<EmbeddingService> self(this);
        Utils::showPreviousStateValidation([self, context, openCassette, cassettes, configuration,
                                            redoEmbedding, redoEmbeddingReason, message,
                                            scanned](std::shared_ptr<PopupHandle> questionHandle) {
            // The coroutine lambda captures nothing and gets its data as parameters. Captures live
            // in the lambda object, which is gone once this statement ends, while parameters are
            // kept in the coroutine frame.
            detach(
                [](QPointer<EmbeddingService> self, EmbeddingScreenContext context, CassetteDetailsModel open,
                   QList<CassetteDetailsModel> cassettes, AccountCaseTypeConfig configuration, bool redo,
                   QString redoReason, bool message, CassetteDetailsModel scanned,
                   std::shared_ptr<PopupHandle> questionHandle) -> QCoro::Task<> {
                    // The reason is asked for the cassette being let through (the Part names the
                    // open one; the dialog's audit is off, so only what it shows differs).
                    OverrideReasonRequest request;
                    request.labOrgId = QString::number(scanned.labOrgId);
                    request.caseId = scanned.caseId;
                    request.caseStatus = scanned.caseStatus;
                    request.materialId = materialNumber(scanned.materialId);
                    request.station = ModuleName::embedding;
                    request.displayName = scanned.cassetteDisplayName;
                    request.recordsAudit = false;
                    const auto [overridden, reason] =
                        co_await EmbeddingDialogs::current().overrideReason(request);
                    // Closed before the tests below, so the question goes away even when no
                    // override was given or the screen is gone.
                    questionHandle->close();
                    if (!overridden || !self || !context.mounted())
                        co_return;
                    co_await self->finishEmbeddingOrNavigate(context, open, cassettes, configuration, redo,
                                                             redoReason, message, reason);
                }(self, context, openCassette, cassettes, configuration, redoEmbedding, redoEmbeddingReason,
                                                                message, scanned, questionHandle),
                QStringLiteral("Error in the previous-state override: "));
        });
        co_return;
    }
    if (scanned.isPreviousStateValidated) {
        co_await finishEmbeddingOrNavigate(context, openCassette, cassettes, configuration, redoEmbedding,
                                           redoEmbeddingReason, message, std::nullopt);
        co_return;
    }
    Utils::loadAudio(Sounds::errorAlert);
    Utils::showSnackBar(EmbeddingHomeBloc::kCompletePreviousStage);
}

// Saves the open cassette where needed and then opens the scanned one. If the scanned cassette is
// already embedded, the user is asked whether to redo it: yes asks for a reason as well, no opens
// it without a redo. Two reasons are in play and must not be mixed: redoEmbeddingReason belongs to
// the open cassette's own redo, while chosen holds the one for the scanned cassette.
QCoro::Task<> EmbeddingService::finishEmbeddingOrNavigate(
    EmbeddingScreenContext context, CassetteDetailsModel openCassette, QList<CassetteDetailsModel> cassettes,
    AccountCaseTypeConfig configuration, bool redoEmbedding, QString redoEmbeddingReason, bool message,
    std::optional<QString> previousStateReason)
{
    const CassetteDetailsModel scanned = cassettes.first();
    if (scanned.embeddingStatus) {
        PopupRequest redo = question(EmbeddingHomeBloc::kRedoQuestion, CommonPopupType::confirm);
        const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(redo);
        if (!context.mounted())
            co_return;
        if (answer.is(QStringLiteral("yes"))) {
            const std::optional<std::pair<bool, QString>> chosen =
                co_await EmbeddingDialogs::current().redoEmbeddingReason(QString::number(scanned.labOrgId));
            if (!chosen || !context.mounted())
                co_return;
            const bool saved = co_await saveReembedding(context, openCassette, scanned, previousStateReason,
                                                        redoEmbeddingReason, redoEmbedding);
            if (!context.mounted())
                co_return;
            if (saved)
                openNext(scanned, configuration, message, chosen->first, chosen->second);
            else
                Utils::showSnackBar(EmbeddingAreaBloc::kSaveFailed);
        } else if (answer.is(QStringLiteral("no"))) {
            const bool saved = co_await saveReembedding(context, openCassette, scanned, previousStateReason,
                                                        redoEmbeddingReason, redoEmbedding);
            if (!context.mounted())
                co_return;
            if (saved)
                openNext(scanned, configuration, message, false, QString());
            else
                Utils::showSnackBar(EmbeddingAreaBloc::kSaveFailed);
        }
        co_return;
    }
    // An embedded cassette with no edits and no redo has nothing to store. With embeddingStatus
    // true, no edits and redoEmbedding true, a save is still needed, because the redo itself has
    // to be finished.
    const bool needsSave = !openCassette.embeddingStatus || formEdited() || redoEmbedding;
    if (needsSave && context.mounted()) {
        EmbeddingSaveOptions options;
        options.scannedCassette = scanned;
        options.previousStateReason = previousStateReason;
        options.redoEmbeddingReason = redoEmbeddingReason;
        const bool saved = co_await saveEmbeddingArea(context, openCassette, false, redoEmbedding, options);
        if (!saved || !context.mounted())
            co_return;
        // Only a cassette that was not embedded before joins the session list. openCassette is the
        // copy from before the save, so its status is still the old one.
        if (!openCassette.embeddingStatus)
            addToSession(openCassette);
        openNext(scanned, configuration, message, false, QString());
        co_return;
    }
    if (!context.mounted())
        co_return;
    // No save carries the override this time: it is recorded on its own.
    if (previousStateReason)
        m_area.recordOverrideAudit(scanned, *previousStateReason);
    openNext(scanned, configuration, message, false, QString());
}

// Saves the open cassette ahead of a scanned one that is already embedded. True means the caller
// may move on, which includes the case where there was nothing to save. On a screen that is gone
// it returns true as well, so callers have to test mounted() before they use the answer.
QCoro::Task<bool> EmbeddingService::saveReembedding(EmbeddingScreenContext context,
                                                    CassetteDetailsModel openCassette,
                                                    CassetteDetailsModel scanned,
                                                    std::optional<QString> previousStateReason,
                                                    QString redoEmbeddingReason, bool redoEmbedding)
{
    if (!context.mounted())
        co_return true;
    if (openCassette.embeddingStatus && !formEdited() && !redoEmbedding) {
        if (previousStateReason)
            m_area.recordOverrideAudit(scanned, *previousStateReason);
        co_return true;
    }
    EmbeddingSaveOptions options;
    options.scannedCassette = scanned;
    options.previousStateReason = previousStateReason;
    options.redoEmbeddingReason = redoEmbeddingReason;
    const bool saved = co_await saveEmbeddingArea(context, openCassette, false, redoEmbedding, options);
    if (saved && !openCassette.embeddingStatus && context.mounted())
        addToSession(openCassette);
    co_return saved;
}

// Hands the scanned cassette to the home state and replaces the current route, so screens do not
// pile up from scan to scan. The same redo flag and reason go into both the home event and the
// route arguments.
void EmbeddingService::openNext(const CassetteDetailsModel& cassette,
                                const AccountCaseTypeConfig& configuration, bool message, bool redoEmbedding,
                                const QString& redoEmbeddingReason)
{
    // Sent before the navigation, because the screen takes the current cassette from the home
    // state.
    m_home.add(embedding::CurrentCassetteEvent{cassette, redoEmbedding, redoEmbeddingReason});
    Utils::navigatorKey().navigate({Routes::embedding,
                                    RouteRequest::Mode::replace,
                                    {{Routes::accountCaseTypeConfigArg, configuration.toJson()},
                                     {Routes::showCompletedMessageArg, message},
                                     {Routes::redoEmbeddingArg, redoEmbedding},
                                     {Routes::redoEmbeddingReasonArg, redoEmbeddingReason}}});
}

// Copies the session list, appends the cassette and sends the whole list back, with no check for
// duplicates. While the area is not loaded, the list starts anew with this one cassette.
void EmbeddingService::addToSession(const CassetteDetailsModel& cassette)
{
    const auto* area = std::get_if<EmbeddingAreaLoaded>(&m_area.state());
    QList<CassetteDetailsModel> session = area ? area->currectSessinCassettes : QList<CassetteDetailsModel>();
    session.append(cassette);
    EmbeddingAreaDataEvent event;
    event.currectSessinCassettes = session;
    m_area.add(event);
}

// Checks the form, then either goes straight home or saves with popHomeScreen set. An embedded
// cassette without edits or redo takes the first way. An embedded one with edits but no redo is
// sent with saveOnly true, so it is stored without being finished again; one not yet embedded is
// sent with saveOnly false.
QCoro::Task<> EmbeddingService::finish(EmbeddingScreenContext context, bool redoEmbedding,
                                       QString redoEmbeddingReason)
{
    const auto* home = m_home.loaded();
    const CassetteDetailsModel cassette = home ? home->currentCassette : CassetteDetailsModel::empty();
    bool go = true;
    if (isEmbeddingMandatoryFieldsAreEmpty()) {
        Utils::showSnackBar(kFillMandatory);
        go = false;
    }
    if (go && Utils::isTextContainsPlaceHolder(m_comments.text()))
        go = co_await Utils::overrideMissingPlaceholderPopUp();
    if (go && context.mounted()) {
        if (!formEdited() && cassette.embeddingStatus && !redoEmbedding) {
            // As after a save: one home, never one more on top of the one below.
            Utils::navigatorKey().navigate({Routes::embeddingHome, RouteRequest::Mode::replaceAll, {}});
        } else {
            EmbeddingSaveOptions options;
            options.popHomeScreen = true;
            options.redoEmbeddingReason = redoEmbeddingReason;
            co_await saveEmbeddingArea(context, cassette, cassette.embeddingStatus && !redoEmbedding,
                                       redoEmbedding, options);
        }
    }
    // The reason's edit mark is left to the save: one that stored it clears it, and one refused
    // or never sent keeps it, so Home still asks before the typed reason is dropped.
    if (context.mounted()) {
        EmbeddingAreaDataEvent event;
        event.currectSessinCassettes = QList<CassetteDetailsModel>();
        m_area.add(event);
    }
}

// Settles unsaved work before going back to the home. Edits in the form or the QA part, or a
// pending file, bring up one common question; an edited reason alone brings up its own; with none
// of these the screen pops at once.
QCoro::Task<> EmbeddingService::leave(EmbeddingScreenContext context, bool redoEmbedding,
                                      QString redoEmbeddingReason)
{
    const auto* home = m_home.loaded();
    const CassetteDetailsModel cassette = home ? home->currentCassette : CassetteDetailsModel::empty();
    const bool formDirty = formEdited();
    const bool reasonDirty = reasonEdited();
    const bool qaDirty = m_qa.isQAEdited();
    PendingSupplementFile& pending = PendingSupplementFile::instance();
    const bool hasPending = pending.isPendingFor(cassette.caseId);

    EmbeddingAreaDataEvent emptySession;
    emptySession.currectSessinCassettes = QList<CassetteDetailsModel>();

    if (formDirty || qaDirty || hasPending) {
        PopupRequest ask = question(hasPending ? kDiscardQuestion : kLeaveQuestion, CommonPopupType::info);
        const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(ask);
        if (!context.mounted())
            co_return;
        if (answer.is(QStringLiteral("yes"))) {
            // Every dirty part is saved; the screen closes only when all of them were.
            bool saved = true;
            if (qaDirty) {
                m_qa.add(IsQAModifiedEvent{false, {}});
                const std::function<void()> noCallback;
                saved = co_await m_qa.save(noCallback) && saved;
            }
            if (formDirty && context.mounted()) {
                EmbeddingSaveOptions options;
                options.redoEmbeddingReason = redoEmbeddingReason;
                // The await stands left of && so that the form is saved whatever saved holds by
                // now. Turned round, a failed QA save would skip the form's save.
                saved = co_await saveEmbeddingArea(context, cassette, true, redoEmbedding, options) && saved;
                m_area.add(emptySession);
            }
            if (hasPending)
                pending.discard();
            if (!saved || !context.mounted())
                co_return;
            // A plain save never carries the re-embedding reason: its edit is given up only when
            // the technician says so, as when nothing else was edited.
            if (reasonEdited())
                co_await leaveDroppingTheReason(context);
            else
                pop();
        } else if (answer.is(QStringLiteral("no"))) {
            EmbeddingAreaDataEvent discard = emptySession;
            discard.isEmbeddingAreaEdited = false;
            // Leaving without a save gives up the edited reason with the rest.
            if (!hasPending)
                discard.isReembeddingReasonEdited = false;
            m_area.add(discard);
            m_qa.add(ResetPageEvent{});
            if (!hasPending)
                pop();
        }
        co_return;
    }
    if (reasonDirty) {
        co_await leaveDroppingTheReason(context);
        co_return;
    }
    // None of the edit marks is set here, so only the session list is emptied before the pop.
    m_area.add(emptySession);
    pop();
}

// Pops the screen and clears the reason's edit mark after a yes; another answer changes nothing,
// so the typed reason stays. leave() uses it when the reason is the only edit and after a save
// that left it marked.
QCoro::Task<> EmbeddingService::leaveDroppingTheReason(EmbeddingScreenContext context)
{
    const PopupAnswer answer =
        co_await Utils::navigatorKey().showPopup(question(kReasonQuestion, CommonPopupType::info));
    if (answer.is(QStringLiteral("yes")) && context.mounted()) {
        pop();
        EmbeddingAreaDataEvent event;
        event.currectSessinCassettes = QList<CassetteDetailsModel>();
        event.isReembeddingReasonEdited = false;
        m_area.add(event);
    }
}

// The home and the loaded screen are part of the test because saveEmbeddingArea() gives up without
// them and would store nothing.
bool EmbeddingService::holdsUnsavedForm() const
{
    return m_home.loaded() && formEdited() && std::holds_alternative<EmbeddingLoaded>(m_screen.state());
}

// Saves the edited form without a screen behind the request. It is a plain save, with saveOnly
// true and no redo, and it does nothing unless holdsUnsavedForm() agrees, which also makes sure
// that home is not null below.
QCoro::Task<> EmbeddingService::saveForSession(SessionHooks::SaveReason reason)
{
    if (!holdsUnsavedForm())
        co_return;
    const auto* home = m_home.loaded();
    EmbeddingSaveOptions options;
    options.isAutoSave = reason == SessionHooks::SaveReason::reconnect;
    // Named locals: g++ 12 destroys braced temporaries in an awaited call twice.
    const EmbeddingScreenContext noScreen;
    const CassetteDetailsModel cassette = home->currentCassette;
    co_await saveEmbeddingArea(noScreen, cassette, true, false, options);
}

#include "moc_EmbeddingService.cpp"
