/*
 * Holds the state of the grossing form and runs its saves, the site-not-submitted switch and the
 * move to the next scanned jar. The state is first created by getGrossingTempleteData(); later
 * edits go through change(), which stores a new copy and emits stateChanged. Saving starts in
 * saveGrossingDetails(): a plain save or finish writes at once, while a scanned jar is first
 * looked up and checked, and the open jar is written only in finishGrossingOrNavigate(). The
 * coroutines hold a QPointer to the bloc and test it after a wait before they use its members
 * again.
 */
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"

#include "data/SharedPref.h"
#include "data/repository/GrossingAreaRepo.h"
#include "data/repository/LoginRepo.h"
#include "data/repository/Written.h"
#include "utils/Async.h"
#include "utils/Console.h"
#include "utils/DisplayHelpers.h"
#include "utils/Routes.h"
#include "utils/StandardDialogs.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
#include "view/grossing_module/grossing/bloc/GrossDescriptionValues.h"
#include "view/grossing_module/grossing_area/bloc/CassetteListRules.h"
#include "view/grossing_module/grossing_area/bloc/GrossDescriptionPlaceholders.h"
#include "view/grossing_module/grossing_area/bloc/GrossingSavePayload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

// Case statuses in which a scanned jar may be opened. getScannedData() lower-cases the status
// before looking it up, so entries must be lower case.
const QStringList GrossingAreaBloc::kGrossingStatuses{
    QStringLiteral("grossing"),
    QStringLiteral("processing"),
    QStringLiteral("assignment - pending tests"),
    QStringLiteral("assignment"),
    QStringLiteral("diagnosis - pending tests"),
    QStringLiteral("diagnosis"),
    QStringLiteral("pending tests"),
    QStringLiteral("correction - pending tests"),
    QStringLiteral("correction - pending sign-out"),
    QStringLiteral("addendum - pending tests"),
    QStringLiteral("addendum - pending sign-out"),
    QStringLiteral("amendment - pending tests"),
    QStringLiteral("amendment - pending sign-out"),
    QStringLiteral("screening"),
    QStringLiteral("screening - pending tests"),
    QStringLiteral("screening review"),
    QStringLiteral("screening review - pending tests"),
};

namespace {

void snack(const QString& message)
{
    Utils::navigatorKey().showSnackBar({message});
}

void failSound()
{
    Utils::navigatorKey().playSound(Sounds::failedAir);
}

// The result is the status text returned by the save: Processing gives "Data saved and case moved
// to the Processing status", while a completed grossing names the jar's site and accession
// instead.
QString savedMessage(const QString& result, const JarDetailsModel& jar)
{
    if (result.toLower() == QStringLiteral("grossing completed"))
        return QStringLiteral("Grossing completed for site %1 for %2")
            .arg(jar.sequenceLabel, jar.accessionNumber);
    return QStringLiteral("Data saved and case moved to the %1 status").arg(result);
}

// A save event without a contextShown callback counts as shown.
bool shown(const SaveGrossingDetailsEvent& e)
{
    return !e.contextShown || e.contextShown();
}

} // namespace

GrossingAreaBloc::GrossingAreaBloc(LoginRepo& login, GrossingAreaRepo& repo, QObject* parent)
    : QObject(parent), m_login(login), m_repo(repo)
{
}

// Does nothing and emits nothing while there is no state. The edit works on a copy, and the signal
// goes out last, so listeners already read the new state and the new web description.
void GrossingAreaBloc::change(const std::function<void(GrossingAreaLoadedState&)>& edit,
                              std::optional<bool> loadGrossDescription)
{
    if (!m_state)
        return;
    GrossingAreaLoadedState next = *m_state;
    edit(next);
    // Set after the edit, so the edit cannot choose it. An omitted flag means true, not "leave as
    // it was"; callers that want it off must pass false.
    next.loadGrossDescription = loadGrossDescription.value_or(true);
    // Cassette records compare by identity, so an edited detail can look equal: always store.
    m_state = next;
    // The screen's blank-description check reads the form's description.
    Utils::grossDescriptionControllerWeb() = next.grossDescriptionText;
    emit stateChanged();
}

// Returns a copy, so a coroutine can go on using it across a wait even when the outlet's state
// changes. Without an outlet or a loaded state it returns a default GrossingLoaded.
GrossingLoaded GrossingAreaBloc::grossing() const
{
    const GrossingLoaded* loaded = m_outlets.grossing ? m_outlets.grossing() : nullptr;
    return loaded ? *loaded : GrossingLoaded{};
}

void GrossingAreaBloc::getGrossingTempleteData(QList<GrossTemplatesModel> templates)
{
    if (m_state) {
        change([&](GrossingAreaLoadedState& s) { s.grossTemplates = templates; }, std::nullopt);
        return;
    }
    // change() ignores edits without a state, so the first state is built and announced here. A
    // later call swaps only the template list and keeps the rest of the form.
    GrossingAreaLoadedState first;
    first.grossTemplates = std::move(templates);
    m_state = first;
    emit stateChanged();
}

// Applies only the fields that the event carries. An event holding just cores = 3 changes the
// cores and leaves color, volume and the others alone; to blank a field, the event must carry an
// empty value, not an unset one.
void GrossingAreaBloc::grossAreaData(GrossAreaDataEvent e)
{
    change(
        [&e](GrossingAreaLoadedState& s) {
            auto take = [](auto& field, const auto& value) {
                if (value)
                    field = *value;
            };
            take(s.textControllersLength, e.textControllersLength);
            take(s.textControllersBreadth, e.textControllersBreadth);
            take(s.textControllersHeight, e.textControllersHeight);
            take(s.color, e.color);
            take(s.fixative, e.fixative);
            take(s.selectedGrossingTemplate, e.selectedGrossingTemplate);
            take(s.cassetCount, e.cassetCount);
            take(s.siteNotSubmitted, e.siteNotSubmitted);
            take(s.fragmentCount, e.fragmentCount);
            take(s.selectedGrossingTemplateId, e.selectedGrossingTemplateId);
            take(s.materialInfo, e.materialInfo);
            // The state's flag is itself optional, so the event's optional is copied whole, and
            // only when it is set.
            if (e.isGrossingAreaEdited)
                s.isGrossingAreaEdited = e.isGrossingAreaEdited;
            take(s.volume, e.volume);
            take(s.clarity, e.clarity);
            take(s.cores, e.cores);
            take(s.proStateTextControllersLength, e.proStateTextControllersLength);
            take(s.conatinerAnatomic, e.containerAnatomic);
            take(s.margin, e.margin);
            take(s.pieces, e.pieces);
            take(s.grossDescriptionHTML, e.grossDescriptionHTML);
            take(s.grossDescriptionText, e.grossDescriptionText);
            take(s.grossDescriptionToClean, e.grossDescriptionToClean);
        },
        e.loadGrossDescription);
}

void GrossingAreaBloc::resetEditedVariables()
{
    change([](GrossingAreaLoadedState& s) { s.isGrossingAreaEdited = false; }, std::nullopt);
}

// The key list is replaced as a whole, while an omitted widget list keeps the one stored earlier.
// Without a state neither is stored.
void GrossingAreaBloc::highlightMandetoryFields(std::optional<QList<FormFieldSetting>> widgets,
                                                QStringList keys)
{
    if (!m_state)
        return;
    if (widgets)
        m_jsonConfigWidgets = *widgets;
    change([&keys](GrossingAreaLoadedState& s) { s.mandetKeys = keys; }, std::nullopt);
}

// Unset means there is no form yet; an empty list means the form has no keys to highlight.
std::optional<QStringList> GrossingAreaBloc::keysToFill() const
{
    return m_state ? std::optional<QStringList>(m_state->mandetKeys) : std::nullopt;
}

QCoro::Task<> GrossingAreaBloc::getCassetteCommentData(QString caseType, QString organizationId)
{
    const QPointer<GrossingAreaBloc> self(this);
    // Remembers the jar that was open when the request went out. The reply is also dropped when no
    // jar was open then and one was opened during the wait.
    const auto jar = m_openJar;
    const QList<OrganizationCommentsModel> list = co_await m_repo.getCaseCommentsTemplateData(
        caseType, organizationId, QStringLiteral("Cassette Comments"));
    // A reply for a jar no longer open is dropped.
    if (!self || m_openJar != jar)
        co_return;
    change([&list](GrossingAreaLoadedState& s) { s.caseCommentsTemplateModel = list; }, std::nullopt);
}

void GrossingAreaBloc::clear()
{
    m_state.reset();
    // Forgetting the jar matters: jarOpened() skips a jar whose id it already holds, so reopening
    // the same jar would otherwise leave its description out.
    m_openJar.reset();
    Utils::grossDescriptionControllerWeb().clear();
    m_jsonConfigWidgets.clear();
    emit stateChanged();
}

// Loads the jar's saved description into the form once. A second call for the same case and
// sequence returns early, so it does not overwrite what was typed since. A state must exist
// beforehand, otherwise the call has no effect and the jar is not remembered.
void GrossingAreaBloc::jarOpened(const SpecimenInfoModel& jar)
{
    const std::pair<qint64, qint64> id{jar.caseId, jar.sequence};
    if (!m_state || m_openJar == id)
        return;
    m_openJar = id;
    QString html = jar.grossDescriptionHTML;
    QString text = jar.grossDescription;
    QString toClean;
    // A jar without a saved description starts from the default template's text; an HTML
    // template waits for the editor page to clean it, meanwhile only its plain text stands.
    if (html.isEmpty() && text.isEmpty()) {
        const QString first = m_state->selectedGrossingTemplate;
        if (Utils::isHTML(first))
            toClean = first, text = GrossingSavePayload::bodyText(first);
        else
            text = first;
    }
    // Labels that were saved as editable are locked again, so the values inside them cannot be
    // typed over in the page.
    html.replace(QStringLiteral("contenteditable=\"true\""), QStringLiteral("contenteditable=\"false\""));
    change(
        [&](GrossingAreaLoadedState& s) {
            s.grossDescriptionHTML = html;
            s.grossDescriptionText = text;
            s.grossDescriptionToClean = toClean;
        },
        std::nullopt);
}

void GrossingAreaBloc::emptyFragmentsBeyond(int count)
{
    if (!m_state)
        return;
    change(
        [count](GrossingAreaLoadedState& s) {
            GrossingSavePayload::removeUnUsedFragmentsDimensions(count, s);
        },
        false);
}

// Writes to the first detail of the cassette at this index. The bounds are checked here because
// the edit below indexes the lists directly. The form is not marked edited by this call.
void GrossingAreaBloc::setCassetteComment(int index, const QString& comment, const QString& commentId)
{
    if (!m_state || index < 0 || index >= m_state->materialInfo.size() ||
        m_state->materialInfo.at(index).materialDetails.isEmpty())
        return;
    change(
        [&](GrossingAreaLoadedState& s) {
            MaterialDetailModel::Changes edit;
            edit.comments = comment;
            edit.cassetteCommentId = commentId;
            auto& details = s.materialInfo[index].materialDetails;
            details[0] = details.first().copyWith(edit);
        },
        false);
}

// Returns the pieces the cassette held before the change, so the caller can compare or put them
// back. When there is no detail at this index, nothing changes and the result is unset.
std::optional<QString> GrossingAreaBloc::replaceCassettePieces(int index, const QString& pieces)
{
    const std::optional<MaterialDetailModel> before = cassetteDetail(index);
    if (!before)
        return std::nullopt;
    change(
        [&](GrossingAreaLoadedState& s) {
            MaterialDetailModel::Changes edit;
            edit.pieces = pieces;
            auto& details = s.materialInfo[index].materialDetails;
            details[0] = details.first().copyWith(edit);
        },
        false);
    return before->pieces;
}

void GrossingAreaBloc::markCassettesPrinted(const QSet<QString>& labelIds)
{
    if (!m_state || labelIds.isEmpty())
        return;
    change([&](GrossingAreaLoadedState& s) { CassetteListRules::markPrinted(s.materialInfo, labelIds); },
           false);
}

void GrossingAreaBloc::grossAreaDataCores(const QString& cores)
{
    grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true, .cores = cores});
}

// Both halves are needed: the form's own state and a loaded grossing state behind the outlet.
bool GrossingAreaBloc::isLoaded() const
{
    return m_state && m_outlets.grossing && m_outlets.grossing();
}

std::optional<MaterialDetailModel> GrossingAreaBloc::cassetteDetail(int index) const
{
    if (!m_state || index < 0 || index >= m_state->materialInfo.size() ||
        m_state->materialInfo.at(index).materialDetails.isEmpty())
        return std::nullopt;
    return m_state->materialInfo.at(index).materialDetails.first();
}

std::optional<QList<OrganizationCommentsModel>> GrossingAreaBloc::caseCommentsTemplates() const
{
    return m_state ? m_state->caseCommentsTemplateModel : std::nullopt;
}

QString GrossingAreaBloc::jarPieces() const
{
    return m_state ? m_state->pieces.value_or(QString()) : QString();
}

// Builds the save payload without sending it. The result is unset when the bloc or its state went
// away while the inputs were read.
QCoro::Task<std::optional<GrossingDetailsSaveModel>>
GrossingAreaBloc::saveGrossingDataPayload(const GrossingLoaded& grossing, bool isFinish)
{
    const GrossingLoaded loaded = grossing; // the caller's state may change while the inputs are read
    const QPointer<GrossingAreaBloc> self(this);
    const GrossingSavePayload::Inputs inputs = co_await GrossingSavePayload::currentInputs();
    if (!self || !m_state)
        co_return std::nullopt;
    // Copied after the wait, so edits made in the meantime are part of the payload. No further
    // wait follows before the dimension lists are written back, so no newer edit is overwritten.
    // Only those three lists return from this copy to the state.
    GrossingAreaLoadedState form = *m_state;
    const GrossingDetailsSaveModel payload = GrossingSavePayload::build(form, loaded, isFinish, inputs);
    // Dimensions of fragments beyond the count are not kept either.
    change(
        [&form](GrossingAreaLoadedState& s) {
            s.textControllersLength = form.textControllersLength;
            s.textControllersBreadth = form.textControllersBreadth;
            s.textControllersHeight = form.textControllersHeight;
        },
        false);
    co_return payload;
}

QString GrossingAreaBloc::grossDescriptionPlaceHolderToHTMLWindowsInitial(
    const GrossingLoaded& grossing, const QList<CaseMaterialInfoModel>& cassettes,
    const SpecimenInfoModel& jar, const QString& templateText)
{
    return GrossDescriptionPlaceholders::grossDescriptionPlaceHolderToHTMLWindowsInitial(grossing, cassettes,
                                                                                         jar, templateText);
}

// ---- site not submitted -------------------------------------------------------------------

QCoro::Task<> GrossingAreaBloc::siteNotSubmitted(SiteNotSumbittedEvent e)
{
    const QPointer<GrossingAreaBloc> self(this);
    ScreenInterface& screen = Utils::navigatorKey();
    screen.showLoader();
    const WriteResult<bool> written =
        co_await m_repo.updateSiteNotSubmitted(e.caseId, e.modifiedBy, e.sequence, e.siteNotSubmitted);
    if (!self)
        co_return;
    // A write that failed and one whose outcome is unknown both leave the form and the screen as
    // they are; only the message differs.
    if (!written.value) {
        // The form stays as it is; setting the flag again writes the same value.
        screen.closeLoader();
        snack(written.unknown ? Written::kNotConfirmed : kMoveFailed);
        co_return;
    }
    snack(e.siteNotSubmitted ? kSiteMarkedNotSubmitted : kSiteMarkedSubmitted);
    change([](GrossingAreaLoadedState& s) { s.isGrossingAreaEdited = false; }, std::nullopt);
    screen.closeLoader();
    // Forced: the screen still holds the jar as loaded before the switch, and a form built from
    // that would save the old flag back.
    screen.navigate({Routes::grossing,
                     RouteRequest::Mode::replace,
                     {{Routes::jarArg, e.jarDetails.toJson()},
                      {Routes::accountCaseTypeConfigArg, e.accountCaseTypeConfig.toJson()},
                      {Routes::forceReloadArg, true}}});
}

// ---- save, finish and next jar ---------------------------------------------------------------

QCoro::Task<bool> GrossingAreaBloc::saveGrossingDetails(SaveGrossingDetailsEvent e)
{
    if (!m_state)
        co_return false;
    const QPointer<GrossingAreaBloc> self(this);
    ScreenInterface& screen = Utils::navigatorKey();
    // Read before the flag is cleared below, because the saved message appears only for a form
    // that had edits.
    const bool edited = m_state->isGrossingAreaEdited.value_or(false);
    screen.showLoader();

    // After a save, empty means stored without a new status, kFailed means not stored, and other
    // text is the status the case moved to. With a scanned jar it stays empty, so failed stays
    // false.
    QString result;
    if (!e.checkForJar) {
        change([](GrossingAreaLoadedState& s) { s.isGrossingAreaEdited = false; }, e.loadGrossDescription);
        result =
            co_await m_repo.saveGrossingAreaDetails(e.isFinish, e.request, e.isFinish, e.checkConnectivity);
        if (!self)
            co_return false;
    }
    const bool failed = result == GrossingAreaRepo::kFailed;
    if (edited && !e.checkForJar && result.isEmpty()) {
        snack(e.isAutoSave ? kDataAutoSaved : kDataSaved);
        change([](GrossingAreaLoadedState& s) { s.isGrossingAreaEdited = false; }, std::nullopt);
    } else if (failed) {
        snack(kSaveFailed);
        change([](GrossingAreaLoadedState& s) { s.isGrossingAreaEdited = true; }, std::nullopt);
    }

    if (e.isFinish && !e.checkForJar) {
        screen.closeLoader();
        // A failed finish keeps the screen open with the form edited, so nothing is lost.
        if (failed)
            co_return false;
        // The screen closes before the grossing state is cleared, and the message with the new
        // status comes last.
        if (m_hooks.closeScreen)
            m_hooks.closeScreen();
        if (m_outlets.clearGrossing)
            m_outlets.clearGrossing();
        if (!result.isEmpty())
            snack(savedMessage(result, e.jar));
        co_return true;
    }

    // closeOverlay says whether the loader is still this method's to close at the end. stay means
    // the user chose to remain on the open jar, which skips the whole move below.
    bool closeOverlay = true;
    bool stay = false;
    if (e.checkForJar) {
        const LookUp found = co_await getScannedData(e);
        if (!self)
            co_return false;
        // On failure getScannedData() has already closed the loader, so it must not be closed a
        // second time.
        closeOverlay = found.success;
        const GrossingLoaded open = grossing();
        const bool fromQuorvex = open.specimenInfo.isGrossingCompletedFromQuorvex;
        const bool siteNotSubmitted = m_state && m_state->siteNotSubmitted;
        // An unset flag counts as verified here, yet as not verified in the gate below. Both
        // readings let the move go on, so only an explicit value can hold it up.
        const bool allVerifiedNotFalse = e.isAllCassetsVerified.value_or(true);
        if (!e.caseFromQuorvexAndCassetteVerified && !found.jars.isEmpty() && fromQuorvex &&
            !siteNotSubmitted) {
            // Only informs the user. The same flags make the allowed test below false, so the jar
            // is not changed and the loader closes at the end.
            snack(kVerifyNewCassettes);
        } else if (fromQuorvex || allVerifiedNotFalse || found.jars.isEmpty() || !shown(e)) {
        } else if (open.disableMandatoryVerification || siteNotSubmitted) {
            std::tie(closeOverlay, stay) = co_await allCassetteNotVerified(e);
            if (!self)
                co_return false;
        } else {
            failSound();
            snack(kScanAllCassettes);
        }

        if (!found.jars.isEmpty() && !stay && m_state && found.config) {
            // Read again because the question above may have waited, and the form can have changed
            // since.
            const bool siteNot = m_state->siteNotSubmitted;
            const auto [jarCount, grossed] = jarCounts(e);
            const bool sameCase = Utils::holdsAccession(*e.checkForJar, open.jarDetails.accessionNumber,
                                                        open.specimenInfo.delimiter);
            // Holds the user back only when a jar of another case is scanned, the case is still in
            // grossing, all cassettes are explicitly verified and jars are left. With 3 jars and 1
            // grossed, the open one makes 2, so the gate fails; with 2 grossed it makes 3 and
            // passes.
            const bool gatePasses = open.disableMandatoryJarVerification || sameCase ||
                                    open.caseInformation.status.toLower() != QStringLiteral("grossing") ||
                                    !e.isAllCassetsVerified.value_or(false) || jarCount == grossed;
            if (!gatePasses) {
                failSound();
                snack(kCompleteAllJars);
            } else {
                const bool allowed =
                    siteNot || ((open.disableMandatoryVerification || allVerifiedNotFalse || fromQuorvex) &&
                                (e.caseFromQuorvexAndCassetteVerified || !fromQuorvex));
                if (allowed) {
                    if (shown(e) && open.validationOnTouchGrossAttributes && !siteNot &&
                        hasBlankAttributes(e.jsonConfig)) {
                        const bool proceed = co_await checkforEmptyFields(e);
                        if (!self)
                            co_return false;
                        if (proceed) {
                            // From here on the next-jar flow closes the loader on its own. If the
                            // user answers No instead, closeOverlay stays as it was and the loader
                            // closes below.
                            closeOverlay = false;
                            co_await checkForMultipleJar(*found.config, e, found.jars);
                        }
                    } else {
                        // Not awaited: this method goes on, and may return true, before the open
                        // jar is written. The flow takes its arguments by value, so it does not
                        // depend on this method's locals.
                        detach(checkForMultipleJar(*found.config, e, found.jars),
                               QStringLiteral("Error in the next-jar flow: "));
                        closeOverlay = false;
                    }
                }
            }
        }
    }

    if (!self)
        co_return false;
    if (e.reloadBlocOnSave) {
        // An auto-save closes the loader whatever closeOverlay says.
        if (e.isAutoSave || closeOverlay)
            screen.closeLoader();
        // Not after a failed save (refused or unconfirmed): the reload would put the stored
        // cassettes back over the unsaved ones, or its error page over the form.
        if (!failed && shown(e) && m_outlets.addToGrossing) {
            GetGrossingDetails reload = GetGrossingDetails::forJar(e.jar, false);
            m_outlets.addToGrossing(reload);
        }
    } else if (closeOverlay) {
        screen.closeLoader();
    }
    co_return !failed;
}

// Returns the case's jar count and how many jars will be grossed once the open one is saved. The
// open jar is not added when its site is not submitted or when it is already completed, which
// would count it twice.
std::pair<qint64, qint64> GrossingAreaBloc::jarCounts(const SaveGrossingDetailsEvent& e) const
{
    const GrossingLoaded open = grossing();
    const qint64 jarCount = open.caseInformation.jarCount;
    qint64 grossed = open.caseInformation.grossedJarCount;
    if (!(m_state && m_state->siteNotSubmitted) &&
        e.jar.specimenStatus.toLower() != QStringLiteral("grossing completed"))
        ++grossed; // the open jar is about to be grossed
    return {jarCount, grossed};
}

// Looks up the scanned jar and the configuration of its case type. On success the loader stays
// open for the caller; on each failure it is closed here and the user is told why. The list of
// jars is filled only at the very end, so a failed look-up returns an empty list, which the
// caller's checks rely on.
QCoro::Task<GrossingAreaBloc::LookUp> GrossingAreaBloc::getScannedData(const SaveGrossingDetailsEvent& e)
{
    const QPointer<GrossingAreaBloc> self(this);
    ScreenInterface& screen = Utils::navigatorKey();
    LookUp out;
    std::optional<QList<JarDetailsModel>> jars;
    // An exception is logged and leaves the list unset, which gives a different message from a
    // look-up that worked but found no jar.
    try {
        jars = co_await m_login.getJarDetails(e.checkForJar.value_or(QString()).trimmed());
    } catch (...) {
        Console::line(QStringLiteral("GrossingAreaBloc: Error looking up the scanned jar: "),
                      Console::describe(std::current_exception()));
    }
    if (!self)
        co_return out;
    if (!jars) {
        failSound();
        snack(kInvalidMaterial);
        screen.closeLoader();
        co_return out;
    }
    if (jars->isEmpty()) {
        failSound();
        snack(kInvalidMaterialEmpty);
        screen.closeLoader();
        co_return out;
    }
    // Status and configuration are checked for the first jar only, even when the scan matched
    // several.
    const JarDetailsModel first = jars->first();
    if (!kGrossingStatuses.contains(first.caseStatus.toLower())) {
        screen.closeLoader();
        failSound();
        co_await Utils::nextTurn();
        snack(kNotInGrossing);
        co_return out;
    }
    std::optional<AccountCaseTypeConfig> config;
    try {
        config = co_await m_login.getCaseTypeConfig(QStringLiteral("Grossing"), first.caseType,
                                                    first.labAccountId);
    } catch (...) {
        Console::line(QStringLiteral("GrossingAreaBloc: Error reading the case type's configuration: "),
                      Console::describe(std::current_exception()));
    }
    if (!self)
        co_return out;
    if (!config) {
        failSound();
        snack(QStringLiteral(
                  "Grossing module is not enabled for \"%1\". Please contact Meridane support for more "
                  "information.")
                  .arg(first.caseTypeDisplayName));
        screen.closeLoader();
        co_return out;
    }
    out.jars = *jars;
    out.success = true;
    out.config = config;
    co_return out;
}

// Asks whether to leave although cassettes are unverified. The pair is closeOverlay and stay, in
// the order the caller unpacks them: true and false to go on with the loader showing again, false
// and true to remain with the loader already closed.
QCoro::Task<std::pair<bool, bool>> GrossingAreaBloc::allCassetteNotVerified(const SaveGrossingDetailsEvent&)
{
    const QPointer<GrossingAreaBloc> self(this);
    ScreenInterface& screen = Utils::navigatorKey();
    screen.closeLoader();
    if (m_state && m_state->siteNotSubmitted) {
        screen.showLoader();
        co_return std::pair{true, false};
    }
    // Actions on the view are blocked while the question is open and released as soon as it
    // closes, whatever the answer.
    change([](GrossingAreaLoadedState& s) { s.disableActionOnGrossingView = true; }, std::nullopt);
    const SnackBarClosedReason reason =
        co_await screen.showSnackBarAndWait({kStayQuestion, true, QStringLiteral("Yes")});
    if (!self)
        co_return std::pair{false, true};
    change([](GrossingAreaLoadedState& s) { s.disableActionOnGrossingView = false; }, std::nullopt);
    // Letting the question time out or swiping it away counts as Yes. The remaining reasons for
    // closing keep the user on the open jar.
    if (reason == SnackBarClosedReason::timeout || reason == SnackBarClosedReason::swipe ||
        reason == SnackBarClosedReason::action) {
        screen.showLoader();
        co_return std::pair{true, false};
    }
    co_return std::pair{false, true};
}

QCoro::Task<bool> GrossingAreaBloc::checkforEmptyFields(const SaveGrossingDetailsEvent&)
{
    PopupRequest ask;
    ask.popupType = CommonPopupType::info;
    ask.title = QStringLiteral("Alert");
    ask.message = kBlankFields;
    ask.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("Yes")},
                   PopupButton{QStringLiteral("No"), QStringLiteral("No"), ThemeColor::grey}};
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(ask);
    // Only an explicit Yes continues. The audio overlay is closed only then, so after another
    // answer a shown one stays open.
    if (!answer.is(QStringLiteral("Yes")))
        co_return false;
    if (AudioRecorder::isOverlayShown())
        AudioRecorder::closeOverlay();
    co_return true;
}

// Walks the desktop layout: each entry holds its fields under column, or under row when there is
// no column, and a field with the key Row holds a further level of children. Without the hook, or
// with a configuration that does not parse, nothing counts as blank.
bool GrossingAreaBloc::hasBlankAttributes(const QString& jsonConfig) const
{
    if (!m_hooks.attributeData)
        return false;
    const QJsonArray desktop =
        QJsonDocument::fromJson(jsonConfig.toUtf8()).object().value(QStringLiteral("desktop")).toArray();
    // One blank value is enough, spaces included. A key for which the hook returns no values
    // counts as filled.
    auto blank = [this](const QJsonObject& field) {
        for (const QString& v : m_hooks.attributeData(field.value(QStringLiteral("key")).toString()))
            if (v.trimmed().isEmpty())
                return true;
        return false;
    };
    for (const QJsonValue& entry : desktop) {
        const QJsonObject o = entry.toObject();
        const QJsonArray fields = (o.contains(QStringLiteral("column")) ? o.value(QStringLiteral("column"))
                                                                        : o.value(QStringLiteral("row")))
                                      .toArray();
        for (const QJsonValue& fv : fields) {
            const QJsonObject field = fv.toObject();
            if (field.value(QStringLiteral("key")).toString() == QStringLiteral("Row")) {
                for (const QJsonValue& child : field.value(QStringLiteral("children")).toArray())
                    if (blank(child.toObject()))
                        return true;
            } else if (blank(field)) {
                return true;
            }
        }
    }
    return false;
}

// Decides how to go on with the scanned jars. The list must not be empty and checkForJar must be
// set, since both are read without a test; saveGrossingDetails() checks them first. Arguments are
// taken by value because the call may be detached.
QCoro::Task<> GrossingAreaBloc::checkForMultipleJar(AccountCaseTypeConfig config, SaveGrossingDetailsEvent e,
                                                    QList<JarDetailsModel> jars)
{
    const QPointer<GrossingAreaBloc> self(this);
    ScreenInterface& screen = Utils::navigatorKey();
    const GrossingLoaded open = grossing();
    const auto [jarCount, grossed] = jarCounts(e);
    // Repeats the caller's gate, so it normally applies when disableMandatoryJarVerification let
    // the move through. It only warns; the flow continues.
    if (!Utils::holdsAccession(*e.checkForJar, open.jarDetails.accessionNumber,
                               open.specimenInfo.delimiter) &&
        open.caseInformation.status.toLower() == QStringLiteral("grossing") &&
        e.isAllCassetsVerified.value_or(false) && jarCount != grossed) {
        failSound();
        snack(kJarsNotCompleted);
    }
    // With several matches the user has to pick one. Nothing is saved here; the request is handed
    // to the picker together with the open jar's accession and label.
    if (jars.size() >= 2) {
        screen.closeLoader();
        if (m_hooks.openJarPicker)
            m_hooks.openJarPicker(jars, config, e.request, e.isFinish,
                                  open.jarDetails.accessionNumber + open.jarDetails.sequenceLabel);
        co_return;
    }
    const JarDetailsModel scanned = jars.first();
    const bool overrideOn =
        m_outlets.overridePreviousStateValidation && m_outlets.overridePreviousStateValidation();
    if (!scanned.isPreviousStateValidated && overrideOn) {
        screen.playSound(Sounds::errorAlert);
        screen.closeLoader();
        if (!m_hooks.overridePreviousState)
            co_return;
        const std::optional<QString> reason = co_await m_hooks.overridePreviousState(scanned);
        // No reason means the user backed out: the open jar stays as it is and is not saved.
        if (!self || !reason)
            co_return;
        // The screen takes no press while the open jar is saved: an edit then would be lost, and
        // a Home would let the scanned jar replace the home itself.
        screen.showLoader();
        co_await finishGrossingOrNavigate(e, jars, config, *reason);
        co_return;
    }
    if (scanned.isPreviousStateValidated) {
        co_await finishGrossingOrNavigate(e, jars, config, QString());
        co_return;
    }
    // The previous stage is not validated and overriding is off, so the scanned jar is refused and
    // the open one is left unsaved.
    screen.closeLoader();
    screen.playSound(Sounds::errorAlert);
    snack(kCompletePreviousStage);
}

// Saves the open jar and, only if that worked, replaces the screen with the scanned one. The
// loader must be showing on entry; it is closed on failure and before navigating.
QCoro::Task<> GrossingAreaBloc::finishGrossingOrNavigate(SaveGrossingDetailsEvent e,
                                                         QList<JarDetailsModel> jars,
                                                         AccountCaseTypeConfig config, QString reason)
{
    const QPointer<GrossingAreaBloc> self(this);
    ScreenInterface& screen = Utils::navigatorKey();
    const QString workStation = SharedPref::instance().getWorkStationId().value_or(QString());
    const JarDetailsModel scanned = jars.first();
    // The case moves on only when the user leaves it: scanning another jar of the same accession
    // gives false, a jar of a different accession gives true if autoFinishGrossing is on.
    const bool moveToProcessing =
        grossing().autoFinishGrossing && e.request.accessionNumber != scanned.accessionNumber;
    const QString result =
        co_await m_repo.saveGrossingAreaDetails(e.isFinish, e.request, moveToProcessing, e.checkConnectivity);
    if (!self)
        co_return;
    // The edited flag was not cleared on the way here, so a form with unsaved edits remains marked
    // after a failure.
    if (result == GrossingAreaRepo::kFailed) {
        screen.closeLoader();
        snack(kMoveFailed);
        co_return;
    }
    if (!result.isEmpty())
        snack(savedMessage(result, e.jar));
    grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = false});
    // Only the override path passes a reason, so an ordinary move writes no audit. The entry
    // describes the scanned jar whose check was skipped, not the jar just saved.
    if (!reason.isEmpty() && m_outlets.recordAudit) {
        RecordAuditEvent audit;
        audit.caseId = scanned.caseId;
        audit.reason = reason;
        audit.actionDetails = QStringLiteral("%1 , WorkStationId: %2").arg(reason, workStation);
        audit.actionPerformed = QStringLiteral("Skipped Previous State Validation at Grossing (Jar %1 %2)")
                                    .arg(scanned.accessionNumber, scanned.sequenceLabel);
        audit.caseStatus = scanned.caseStatus;
        audit.materialId = scanned.specimenMaterialID;
        audit.materialType = QStringLiteral("Jar");
        const QString previous = m_outlets.previousState ? m_outlets.previousState() : QString();
        audit.previousState = Utils::isValidString(previous).value_or(QString());
        m_outlets.recordAudit(audit);
    }
    screen.closeLoader();
    screen.navigate(
        {Routes::grossing,
         RouteRequest::Mode::replace,
         {{Routes::jarArg, scanned.toJson()}, {Routes::accountCaseTypeConfigArg, config.toJson()}}});
}

#include "moc_GrossingAreaBloc.cpp"
