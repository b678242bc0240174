/*
 * Keeps the state of the case opened for assembly and carries it through scans, validation,
 * overrides, isolation, assignment and saving. Handlers copy the loaded state, change the copy and
 * emit it, with slide edits rebuilt through the case tree. A scan marks slides as newly verified;
 * a validation run then either stores findings or, when there are none, queues the save, which
 * marks the slides as saved and reloads or pops the area. Since handlers suspend on requests and
 * dialogs, the open case or the load number is checked again after a wait before a reply is
 * applied.
 */
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBloc.h"

#include "app/services/StationHelpers.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/repository/CaseassemblyAreaRepo.h"
#include "data/repository/CaseassemblyHomeRepo.h"
#include "data/repository/LoginRepo.h"
#include "data/repository/MasterDataRepo.h"
#include "utils/Console.h"
#include "utils/DisplayHelpers.h"
#include "utils/Utils.h"
#include "view/case_assembly_module/case_assembly/bloc/CaseAssemblyViewService.h"

#include <QHash>
#include <QPointer>
#include <QSet>

namespace {

// Goes out both with the tags request and, twice, with the case type configuration request, so a
// change here alters what both of them ask for.
const QString kStation = QStringLiteral("caseassembly");

// Labels match whatever their letter case: a scan of "s1-a" finds the slide "S1-A". The accession
// number is compared in the same way.
bool sameLabel(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The procedure's display name wins; the test name stands in when that is empty.
QString stainName(const SlideInformation& slide)
{
    return slide.procedureDisplayName.isEmpty() ? slide.testName : slide.procedureDisplayName;
}

// A copy of the case in which `change` may alter each slide (tree order); records are copied
// only along the paths of changed slides.
template <class Change> CaseModel changedSlides(const CaseModel& c, Change change)
{
    // Parents are rebuilt from the bottom up: a changed slide forces a new cassette, that one a
    // new specimen, and that one a new case. Branches without a change keep their records as they
    // are.
    QList<Specimen> specimens;
    bool any = false;
    for (const Specimen& specimen : c.specimens) {
        QList<CassetteInformation> cassettes;
        bool specimenChanged = false;
        for (const CassetteInformation& cassette : specimen.cassetteInformation) {
            QList<SlideInformation> slides;
            bool cassetteChanged = false;
            for (const SlideInformation& slide : cassette.slidesInformation) {
                // The callback runs once for each slide, and an empty result leaves the slide
                // alone. Callers rely on this visit to set flags of their own, as the scan does
                // with its two marks.
                std::optional<SlideInformation::Changes> changes = change(specimen, cassette, slide);
                if (changes) {
                    slides.append(slide.copyWith(*changes));
                    cassetteChanged = true;
                } else {
                    slides.append(slide);
                }
            }
            if (cassetteChanged) {
                cassettes.append(cassette.copyWith({.slidesInformation = slides}));
                specimenChanged = true;
            } else {
                cassettes.append(cassette);
            }
        }
        if (specimenChanged) {
            specimens.append(specimen.copyWith({.cassetteInformation = cassettes}));
            any = true;
        } else {
            specimens.append(specimen);
        }
    }
    // With no slide changed the case comes back as it was given, without a rebuilt specimen list.
    return any ? c.copyWith({.specimens = specimens}) : c;
}

// The slides named in the findings take their digital mark from them (a later finding wins).
CaseModel digitalFromFindings(const CaseModel& c, const QList<ValidationResultModal>& findings)
{
    // Keys are lowered here and again at the lookup, because a hash compares exactly while labels
    // must match regardless of letter case.
    QHash<QString, bool> digital;
    for (const ValidationResultModal& finding : findings)
        digital.insert(finding.slideLabelId.toLower(), finding.isDigital);
    // Without findings the walk through the tree is spared.
    if (digital.isEmpty())
        return c;
    return changedSlides(c,
                         [&](const Specimen&, const CassetteInformation&,
                             const SlideInformation& slide) -> std::optional<SlideInformation::Changes> {
                             const auto it = digital.constFind(slide.slideLabelId.toLower());
                             if (it == digital.constEnd())
                                 return std::nullopt;
                             return SlideInformation::Changes{.isDigitalSlide = *it};
                         });
}

// Flattens one slide and its parents into a save record. The pathologist and the accounts come
// from the case, so the records of one save share the same assignment, while the label and
// sequences come from the specimen, cassette and slide. The two flags travel as 1 or 0.
SaveSlideinfoModal saveRecord(const CaseModel& c, const Specimen& specimen,
                              const CassetteInformation& cassette, const SlideInformation& slide)
{
    SaveSlideinfoModal out;
    out.caseId = c.caseId;
    out.slideMaterialId = slide.slideMaterialId;
    out.pathUserId = c.pathologistId;
    out.pathAccountId = c.pathAccountId;
    out.isDigitalSlide = slide.isDigitalSlide ? 1 : 0;
    out.isIsolated = slide.isIsolated ? 1 : 0;
    out.isolateReason = slide.isIsolatedReason;
    out.labAccountId = c.labAccountId;
    out.jarSequenceLabel = specimen.sequenceLabel;
    out.cassetteSequence = cassette.sequence;
    out.slideSequence = slide.sequence;
    return out;
}

// A missing or empty entry gives no laboratory, which ends the load without a message. An
// unreadable one throws and is dealt with in the load's catch block.
std::optional<UserLocationModel> storedLaboratory()
{
    const std::optional<QString> text = SharedPref::instance().getLaboratory();
    if (!text || text->isEmpty())
        return std::nullopt;
    return UserLocationModel::fromJson(*text); // throws when unreadable: a load error
}

// Closes the loading overlay once, whichever way the handler ends.
struct LoaderGuard {
    // True while the overlay still has to be taken down. Closing clears it, so an early close()
    // followed by the destructor lowers the overlay once.
    bool open = true;
    LoaderGuard() { Utils::showCommonLoadingIndicator(); }
    void close()
    {
        if (open)
            Utils::closeCommonLoadingIndicator();
        open = false;
    }
    // Covers early returns and exceptions alike, since the guard is a local of the handler or of
    // an inner block.
    ~LoaderGuard() { close(); }
};

// A null completer means that nobody waits for the outcome, as with the validation started after
// an assignment.
void complete(const std::shared_ptr<OneShot>& completer, bool value)
{
    if (completer)
        completer->complete(value);
}

} // namespace

// ---- state comparison ---------------------------------------------------------------------------

namespace caseassembly {

// Notes and tags are compared by their number alone, so a reworded note leaves two cases equal. A
// case field that must count as a change has to be listed here, since the loaded state's equality
// rests on this test.
bool sameCase(const CaseModel& a, const CaseModel& b)
{
    return a.caseId == b.caseId && a.accessionNumber == b.accessionNumber &&
           a.pathAccountId == b.pathAccountId && a.pathologistId == b.pathologistId &&
           a.pathologistName == b.pathologistName && a.pathologistLocation == b.pathologistLocation &&
           a.specimens == b.specimens && a.caseNotes.size() == b.caseNotes.size() &&
           a.caseTags.size() == b.caseTags.size();
}

// Order counts: the same findings in another order are different. The duplicate mark is compared
// on its own, besides the JSON form.
bool sameFindings(const QList<ValidationResultModal>& a, const QList<ValidationResultModal>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i).isDuplicateSlide != b.at(i).isDuplicateSlide ||
            a.at(i).toJson().toJsonValue() != b.at(i).toJson().toJsonValue())
            return false;
    return true;
}

// The name to look for must be given in lower case, as the rule's side alone is lowered:
// "override" matches a rule called "Override", but asking for "Override" matches nothing. A
// finding without rules gives false.
bool hasRuleNamed(const ValidationResultModal& finding, const QString& lowerName)
{
    for (const ValidationRuleResult& rule : finding.rulesResults)
        if (rule.actionName.toLower() == lowerName)
            return true;
    return false;
}

bool hasPendingOverride(const ValidationResultModal& finding)
{
    return hasRuleNamed(finding, QStringLiteral("override"));
}

} // namespace caseassembly

// A field added to the loaded state has to be added here as well, or two states that differ in
// nothing else compare equal.
bool CaseAssemblyAreaLoaded::operator==(const CaseAssemblyAreaLoaded& other) const
{
    return caseassembly::sameCase(caseModel, other.caseModel) &&
           accountCaseTypeConfig == other.accountCaseTypeConfig &&
           verifiedSlideLabelId == other.verifiedSlideLabelId &&
           caseassembly::sameFindings(validationResults, other.validationResults) &&
           isCaseAssemblyAreaEdited == other.isCaseAssemblyAreaEdited &&
           popCaseAssemblyArea == other.popCaseAssemblyArea;
}

// ---- construction and helpers -------------------------------------------------------------------

CaseAssemblyAreaBloc::CaseAssemblyAreaBloc(CaseassemblyAreaRepo& repo, LoginRepo& login,
                                           MasterDataRepo& masterData, QObject* parent)
    : Bloc(CaseAssemblyAreaInitial{}, parent), m_repo(repo), m_login(login), m_masterData(masterData)
{
}

// An outlet may stay unset: handlers test one before calling it and skip that step. The exception
// is the override reason, without which an override ends at once.
void CaseAssemblyAreaBloc::setOutlets(CaseAssemblyAreaOutlets outlets)
{
    m_outlets = std::move(outlets);
}

// False as well when no case is loaded, so handlers can ask it after a wait to learn whether a
// reply still belongs to the case on hand.
bool CaseAssemblyAreaBloc::isOpen(qint64 caseId) const
{
    const CaseAssemblyAreaLoaded* open = loaded();
    return open && open->caseModel.caseId == caseId;
}

// Newly verified slides go out even when they are ignored or isolated; the isolation and its
// reason travel inside the record.
QList<SaveSlideinfoModal> CaseAssemblyAreaBloc::buildSaveSlidePayload(const CaseAssemblyAreaLoaded& state)
{
    QList<SaveSlideinfoModal> out;
    for (const Specimen& specimen : state.caseModel.specimens)
        for (const CassetteInformation& cassette : specimen.cassetteInformation)
            for (const SlideInformation& slide : cassette.slidesInformation)
                if (slide.isNewlyVerified)
                    out.append(saveRecord(state.caseModel, specimen, cassette, slide));
    return out;
}

// Takes slides whose digital mark was changed but which are not newly verified. The two payloads
// therefore never share a slide: one that is both goes into the other list, whose record carries
// the digital flag too.
QList<SaveSlideinfoModal>
CaseAssemblyAreaBloc::buildSaveSlidePayloadForDigitalChanges(const CaseAssemblyAreaLoaded& state)
{
    QList<SaveSlideinfoModal> out;
    for (const Specimen& specimen : state.caseModel.specimens)
        for (const CassetteInformation& cassette : specimen.cassetteInformation)
            for (const SlideInformation& slide : cassette.slidesInformation)
                if (!slide.isNewlyVerified && slide.isDigitalChanged)
                    out.append(saveRecord(state.caseModel, specimen, cassette, slide));
    return out;
}

// Ignored and isolated slides are left out, so the list can be empty although the label exists.
// The override handler takes that as nothing left to validate.
QList<ValidationSlideInfoModal>
CaseAssemblyAreaBloc::buildValidationSlidePayloadForSingleSlide(const CaseAssemblyAreaLoaded& state,
                                                                const QString& label)
{
    QList<ValidationSlideInfoModal> out;
    for (const Specimen& specimen : state.caseModel.specimens)
        for (const CassetteInformation& cassette : specimen.cassetteInformation)
            for (const SlideInformation& slide : cassette.slidesInformation)
                if (sameLabel(slide.slideLabelId, label) && slide.isNewlyVerified && !slide.isIgnored &&
                    !slide.isIsolated)
                    out.append(CaseAssemblyViewService::validationSlide(specimen, cassette, slide));
    return out;
}

// Builds a finding locally, without asking the back end, in the same shape as a validation reply.
// Its "override" rule carries the name that hasPendingOverride looks for, which is what holds back
// the save until the override is done.
ValidationResultModal CaseAssemblyAreaBloc::previousStateFinding(const CaseModel& c, const Specimen& specimen,
                                                                 const SlideInformation& slide)
{
    ValidationResultModal finding;
    finding.caseId = c.caseId;
    finding.slideMaterialId = slide.slideMaterialId;
    finding.slideLabelId = slide.slideLabelId;
    finding.caseProcedureId = slide.caseProcedureId;
    finding.isIsolated = slide.isIsolated;
    finding.isDigital = slide.isDigitalSlide;
    finding.slideStainName = stainName(slide);
    finding.specimenMaterialId = specimen.specimenMaterialId;
    finding.specimenSequence = specimen.sequence;
    finding.rulesResults = {
        {QStringLiteral("ActionButton"), QStringLiteral("override"), QStringLiteral("Override")},
        {QStringLiteral("Message"), QStringLiteral("Previous State Not Validated"),
         QStringLiteral("Previous state is not validated")}};
    return finding;
}

// Gives two texts that the caller reads by position: the details, then the action performed.
// Station "7" and slide "A1" give "WorkStationId: 7" and a text ending in "(Slide A1)". Without a
// station the first is empty but keeps its place.
QStringList CaseAssemblyAreaBloc::getAuditString(const std::optional<QString>& workStationId,
                                                 const QString& slideLabelId)
{
    const QString station = workStationId ? QStringLiteral("WorkStationId: ") + *workStationId : QString();
    return {station, QStringLiteral("Skipped Previous State Validation at Case Assembly (Slide ") +
                         slideLabelId + QLatin1Char(')')};
}

// ---- load, reset ---------------------------------------------------------------------------------

QCoro::Task<> CaseAssemblyAreaBloc::on(GetCaseAssemblyDetails event)
{
    // The number identifies this load. If load 4 is waiting when another scan starts load 5, load
    // 4 finds 4 != 5 when it resumes and stops, so a slow reply cannot replace the newer case.
    const quint64 load = ++m_load;
    LoaderGuard loader;
    try {
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        const std::optional<UserLocationModel> laboratory = storedLaboratory();
        // Without a signed-in user or a stored laboratory there is nothing to query with; the load
        // ends and the present state stays.
        if (!user || !laboratory)
            co_return;
        const std::optional<CaseModel> found = co_await m_repo.getCassetteDetails(
            QString::number(laboratory->accountId), laboratory->organizationId, event.scanData);
        if (load != m_load)
            co_return; // a newer load (or a reset) took over
        // No state is emitted for an unknown label, so a case that was open stays open.
        if (!found) {
            Utils::loadAudio(Sounds::errorBuzz);
            Utils::showSnackBar(kNoRecords);
            co_return;
        }
        // The tags and the configuration need only the case: both go out now (tasks start when
        // made), the tags first as before.
        auto tagsTask = m_masterData.getOrganizationTagsDetails(found->caseType, user->accountId,
                                                                user->organizationId, kStation, QString());
        // Stays empty when the event brought a configuration, as a scan that moves on from an open
        // case does. The reload after a save brings none and so requests it again.
        std::optional<QCoro::Task<std::optional<AccountCaseTypeConfig>>> configTask;
        if (!event.accountCaseTypeConfig)
            configTask.emplace(m_login.getCaseTypeConfig(kStation, kStation, -1));
        // The tags are awaited first, but both requests are already running, so the wait is about
        // that of the slower one and not the sum.
        const QJsonArray orgTags = co_await std::move(tagsTask);
        std::optional<AccountCaseTypeConfig> config = event.accountCaseTypeConfig;
        if (configTask)
            config = co_await std::move(*configTask);
        // Checked a second time because the two waits above gave a newer load or a reset another
        // chance to step in.
        if (load != m_load)
            co_return;
        // Notes and tags are handed out before the loaded state is emitted, with the case id they
        // belong to, and after the check above so that an outdated load hands out nothing.
        if (m_outlets.caseNotes)
            m_outlets.caseNotes(found->caseId, found->caseNotes);
        if (m_outlets.caseTags)
            m_outlets.caseTags(found->caseId, found->caseTags, orgTags);
        // Starts from a fresh state, so the findings, the last scanned label and the edited mark
        // of an earlier case do not carry over.
        CaseAssemblyAreaLoaded next;
        next.caseModel = *found;
        next.accountCaseTypeConfig = config;
        emitLoaded(std::move(next));
    } catch (...) {
        // The exception has to be read inside the handler, while it is still current.
        const QString error = Console::describe(std::current_exception());
        // A load that was overtaken fails quietly: its error is logged, but it must not put an
        // error state over the newer case.
        if (load == m_load) {
            emitState(CaseAssemblyAreaError{});
            // No screen shows the error state: the scan is answered as one that found no case.
            Utils::loadAudio(Sounds::errorBuzz);
            Utils::showSnackBar(kNoRecords);
        }
        Console::line(QStringLiteral("Error loading the case: "), error);
    }
}

void CaseAssemblyAreaBloc::on(ResetBloc)
{
    // Raising the number makes a load still under way drop its reply; otherwise it would open a
    // case after the reset.
    ++m_load;
    emitState(CaseAssemblyAreaInitial{});
}

// ---- scan ------------------------------------------------------------------------------------------

void CaseAssemblyAreaBloc::on(VerifySlides event)
{
    const CaseAssemblyAreaLoaded* current = loaded();
    if (!current)
        return;
    // A copy, not a reference: hit and hitSpecimen below point into it, and they must stay valid
    // when a new state is emitted further down.
    const CaseAssemblyAreaLoaded s = *current;
    const QString label = event.scannedLabel;

    const Specimen* hitSpecimen = nullptr;
    const SlideInformation* hit = nullptr;
    // The first match in tree order supplies the data for the previous-state check. The marking
    // step further down visits every slide with this label.
    for (const Specimen& specimen : s.caseModel.specimens) {
        for (const CassetteInformation& cassette : specimen.cassetteInformation) {
            for (const SlideInformation& slide : cassette.slidesInformation)
                if (sameLabel(slide.slideLabelId, label)) {
                    hit = &slide;
                    hitSpecimen = &specimen;
                    break;
                }
            if (hit)
                break;
        }
        if (hit)
            break;
    }

    // A slide whose previous state is not validated is refused unless the event asks for the
    // override. In that case a pending finding is stored and the scan goes on to mark the slide,
    // which leaves it verified but held back from saving.
    if (hit && !hit->isPreviousStateValidated) {
        if (!event.overridePreviousStateValidation) {
            Utils::loadAudio(Sounds::errorBuzz);
            Utils::showSnackBar(kPreviousNotValidated);
            return;
        }
        const ValidationResultModal finding = previousStateFinding(s.caseModel, *hitSpecimen, *hit);
        CaseAssemblyAreaLoaded next = *loaded();
        // Scanning the same slide again replaces its first finding instead of adding another one.
        bool replaced = false;
        for (ValidationResultModal& existing : next.validationResults)
            if (existing.slideLabelId == hit->slideLabelId) {
                existing = finding;
                replaced = true;
                break;
            }
        if (!replaced)
            next.validationResults.append(finding);
        next.isCaseAssemblyAreaEdited = true;
        emitLoaded(next);
    }

    bool newly = false;
    bool already = false;
    // Worked out from the snapshot taken at the start, which is enough because the emission above
    // changes findings and the edited mark but not the case.
    const CaseModel verified =
        changedSlides(s.caseModel,
                      [&](const Specimen&, const CassetteInformation&,
                          const SlideInformation& slide) -> std::optional<SlideInformation::Changes> {
                          if (!sameLabel(slide.slideLabelId, label))
                              return std::nullopt;
                          // Covers slides saved earlier and those scanned since; neither is
                          // touched.
                          if (slide.isSlideVerified || slide.isNewlyVerified) {
                              already = true;
                              return std::nullopt;
                          }
                          newly = true;
                          // A fresh scan lifts an earlier decision to ignore or isolate the slide
                          // and clears the reason with it.
                          return SlideInformation::Changes{.isIgnored = false,
                                                           .isIsolated = false,
                                                           .isIsolatedReason = QString(),
                                                           .isNewlyVerified = true};
                      });

    // Tested before the repeated scan: if a label occurs twice and one slide is new while the
    // other is already verified, the scan counts as a success.
    if (newly) {
        Utils::loadAudio(Sounds::success);
        Utils::showSnackBar(kVerified);
        // Read anew rather than taken from the snapshot, so that a previous-state finding added
        // above is not lost.
        CaseAssemblyAreaLoaded next = *loaded();
        next.caseModel = verified;
        next.verifiedSlideLabelId = label;
        next.isCaseAssemblyAreaEdited = true;
        emitLoaded(next);
        return;
    }
    if (already) {
        Utils::loadAudio(Sounds::errorAlert);
        Utils::showSnackBar(kAlreadyVerified);
        return;
    }
    // No slide matched from here on. The order matters: the accession itself means the case is
    // already open, a label tied to that accession is an unknown material of this case, and what
    // remains is taken as a request for another case.
    const QString accession = s.caseModel.accessionNumber;
    if (sameLabel(label, accession)) {
        Utils::showSnackBar(kAlreadyOpened);
    } else if (Utils::holdsAccession(label, accession, s.caseModel.delimiter)) {
        Utils::loadAudio(Sounds::failedAir);
        Utils::showSnackBar(kInvalidMaterial);
    } else if (s.isCaseAssemblyAreaEdited) {
        // Unsaved work goes through the finish path first, and the scanned label is passed along
        // so that the next case can follow the save.
        detach(CaseAssemblyViewService::onFinishPressed(*this, s, this, false, nullptr, label),
               QStringLiteral("Error saving before the next case: "));
    } else {
        // The configuration is handed on, which spares the next load a request.
        add(GetCaseAssemblyDetails{label, s.accountCaseTypeConfig});
    }
}

void CaseAssemblyAreaBloc::on(IsDigitalSlide event)
{
    const CaseAssemblyAreaLoaded* current = loaded();
    if (!current)
        return;
    CaseModel next = current->caseModel;
    QList<Specimen> specimens = next.specimens;
    // The event addresses the slide by position. Each index is checked before its level is read,
    // and one outside the list leaves the state alone.
    if (event.specimenIndex < 0 || event.specimenIndex >= specimens.size())
        return;
    Specimen specimen = specimens.at(event.specimenIndex);
    QList<CassetteInformation> cassettes = specimen.cassetteInformation;
    if (event.cassetteIndex < 0 || event.cassetteIndex >= cassettes.size())
        return;
    CassetteInformation cassette = cassettes.at(event.cassetteIndex);
    QList<SlideInformation> slides = cassette.slidesInformation;
    if (event.slideIndex < 0 || event.slideIndex >= slides.size())
        return;
    // The changed mark records that the switch was used, not that the value differs: turning a
    // slide on and off again still puts it into the digital payload. The write goes to a local
    // copy of the list, so the current state stays intact until the emission.
    slides[event.slideIndex] =
        slides.at(event.slideIndex).copyWith({.isDigitalChanged = true, .isDigitalSlide = event.isDigital});
    cassettes[event.cassetteIndex] = cassette.copyWith({.slidesInformation = slides});
    specimens[event.specimenIndex] = specimen.copyWith({.cassetteInformation = cassettes});
    CaseAssemblyAreaLoaded state = *current;
    state.caseModel = next.copyWith({.specimens = specimens});
    state.isCaseAssemblyAreaEdited = true;
    emitLoaded(state);
}

void CaseAssemblyAreaBloc::on(ClearVerifiedSlideLabelIdEvent)
{
    // Drops the label of the last scan; the slide's verified mark stays.
    if (const CaseAssemblyAreaLoaded* current = loaded()) {
        CaseAssemblyAreaLoaded next = *current;
        next.verifiedSlideLabelId.clear();
        emitLoaded(next);
    }
}

// ---- assignment ------------------------------------------------------------------------------------

void CaseAssemblyAreaBloc::on(UpdateAssigneeEvent event)
{
    const CaseAssemblyAreaLoaded* current = loaded();
    // Bulk assignment sends this too: only the case the screen shows is changed.
    if (!current || !m_caseScreenOpen || current->caseModel.caseId != event.caseId)
        return;
    // The ids arrive as text and both must parse, or nothing is changed: " 42 " becomes 42, while
    // an empty text fails.
    bool pathOk = false;
    bool accountOk = false;
    const qint64 pathologistId = event.pathologistId.trimmed().toLongLong(&pathOk);
    const qint64 pathAccountId = event.pathAccountId.trimmed().toLongLong(&accountOk);
    if (!pathOk || !accountOk)
        return;
    CaseAssemblyAreaLoaded next = *current;
    next.caseModel = current->caseModel.copyWith({.pathAccountId = pathAccountId,
                                                  .pathologistId = pathologistId,
                                                  .pathologistLocation = event.pathologistLocation,
                                                  .pathologistName = event.pathologistName});
    // A finding with an "assign" rule goes as a whole, along with its other rules. The validation
    // below reports again what still applies.
    next.validationResults.removeIf([](const ValidationResultModal& f) {
        return caseassembly::hasRuleNamed(f, QStringLiteral("assign"));
    });
    emitLoaded(next);
    // With no slides to check, the assignment ends here and neither a validation nor a save
    // follows.
    const QList<ValidationSlideInfoModal> slides = CaseAssemblyViewService::buildValidationSlidePayload(next);
    if (slides.isEmpty())
        return;
    const CaseModel assigned = next.caseModel;
    // The coroutine takes its data as parameters because these are copied into its frame, whereas
    // captures would die with the temporary lambda. The guarded pointer tells after the wait
    // whether this object still exists.
    detach(
        [](QPointer<CaseAssemblyAreaBloc> self, CaseModel assigned,
           QList<ValidationSlideInfoModal> slides) -> QCoro::Task<> {
            const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
            if (!self || !user)
                co_return;
            // The run has no waiting caller and does not pop the area. If it brings no findings,
            // it goes on to the save like any other validation.
            self->add(RunCaseValidationEvent{assigned, slides, user->userId, false, QString(), nullptr});
        }(this, assigned, slides),
        QStringLiteral("Error validating after the assignment: "));
}

// ---- validation and save -----------------------------------------------------------------------------

void CaseAssemblyAreaBloc::handOverToSave(const RunCaseValidationEvent& event)
{
    // Turns a passed validation into a save event. Each refusal answers the completer with false;
    // otherwise the completer travels with the event and the save handler answers it.
    const CaseAssemblyAreaLoaded* current = loaded();
    if (!current) {
        complete(event.saveCompleter, false);
        return;
    }
    // The save takes every newly verified slide, also one still waiting for its override (left
    // out of the validation): it would go out unaudited, so nothing is saved until it is done.
    if (CaseAssemblyViewService::hasPendingOverride(*current)) {
        Utils::loadAudio(Sounds::errorBuzz);
        Utils::showSnackBar(kValidationErrors);
        complete(event.saveCompleter, false);
        return;
    }
    FinishScannedSlidesEvent save;
    // Both lists are taken from the present state, not from the case in the event, so marks set
    // while the validation was running are included.
    save.scannedSlideDetails = buildSaveSlidePayload(*current);
    save.scannedDigitalSlides = buildSaveSlidePayloadForDigitalChanges(*current);
    save.userId = event.userId;
    save.labOrgId = event.caseModel.labOrgId;
    save.popAfterSave = event.popAfterSave;
    save.scannedData = event.scannedData;
    save.saveCompleter = event.saveCompleter;
    save.caseId = event.caseModel.caseId;
    save.accessionNumber = event.caseModel.accessionNumber;
    add(std::move(save));
}

QCoro::Task<> CaseAssemblyAreaBloc::on(RunCaseValidationEvent event)
{
    const qint64 caseId = event.caseModel.caseId;
    // The event may have waited while another case was opened; its caller still gets an answer.
    if (!isOpen(caseId)) {
        complete(event.saveCompleter, false);
        co_return;
    }
    // Nothing to validate counts as passed. This lets changes to digital marks alone reach the
    // save.
    if (event.slides.isEmpty()) {
        handOverToSave(event);
        if (const CaseAssemblyAreaLoaded* current = loaded()) {
            CaseAssemblyAreaLoaded next = *current;
            next.isCaseAssemblyAreaEdited = true;
            emitLoaded(next);
        }
        co_return;
    }
    std::optional<QList<ValidationResultModal>> findings;
    {
        // The inner block limits the overlay to the request, so it is down before messages appear
        // or the save begins.
        LoaderGuard loader;
        findings = co_await m_repo.runCaseValidation(event.caseModel, event.slides);
    }
    if (!isOpen(caseId)) {
        complete(event.saveCompleter, false); // another case opened meanwhile: the reply is dropped
        co_return;
    }
    if (!findings) {
        // A validation that did not answer is not a pass: nothing is saved.
        Utils::loadAudio(Sounds::errorBuzz);
        Utils::showSnackBar(kValidationFailed);
        complete(event.saveCompleter, false);
        co_return;
    }
    // An empty list is a pass, unlike the missing reply handled above.
    if (findings->isEmpty()) {
        handOverToSave(event);
        co_return;
    }
    // Read after the wait because scans may have changed the state meanwhile. The isOpen test
    // above has shown that a case is loaded, so the pointer needs no test.
    const CaseAssemblyAreaLoaded* current = loaded();
    CaseAssemblyAreaLoaded next = *current;
    next.caseModel = digitalFromFindings(current->caseModel, *findings);
    // The reply replaces the earlier findings except those with a pending override, whose slides
    // the validation did not cover. With an old "isolate" for B, an old "override" for A and a
    // reply about C, the list becomes C, A.
    QList<ValidationResultModal> kept = *findings;
    for (const ValidationResultModal& old : current->validationResults)
        if (caseassembly::hasPendingOverride(old))
            kept.append(old);
    next.validationResults = kept;
    next.isCaseAssemblyAreaEdited = true;
    emitLoaded(next);
    Utils::loadAudio(Sounds::errorBuzz);
    Utils::showSnackBar(kValidationErrors);
    // Findings mean that nothing was saved, and the waiting caller has to learn it.
    complete(event.saveCompleter, false);
}

QCoro::Task<> CaseAssemblyAreaBloc::on(FinishScannedSlidesEvent event)
{
    // Saves of one case never overlap: a second one while the first is on the network is refused.
    if (m_savingCases.contains(event.caseId)) {
        complete(event.saveCompleter, false);
        co_return;
    }
    // Entered before the request starts, so that a second save event for this case meets the check
    // above while the first is suspended.
    m_savingCases.insert(event.caseId);
    bool saved = false;
    {
        LoaderGuard loader;
        saved = co_await m_repo.saveScannedSlides(event.scannedDigitalSlides, event.labOrgId, event.userId,
                                                  event.scannedSlideDetails);
    }
    // Taken off before the result is looked at, so that a save the back end refused can be tried
    // again.
    m_savingCases.remove(event.caseId);
    // The state is left untouched: slides stay newly verified and the area stays edited, so the
    // same work can be sent again.
    if (!saved) {
        Utils::loadAudio(Sounds::errorBuzz);
        Utils::showSnackBar(kSaveFailed);
        complete(event.saveCompleter, false);
        co_return;
    }
    Utils::loadAudio(Sounds::success);
    Utils::showSnackBar(kSavedFor + event.accessionNumber);
    // Answered before the check for the open case, since the save succeeded even if another case
    // is on screen by now.
    complete(event.saveCompleter, true);
    const CaseAssemblyAreaLoaded* current = loaded();
    // The reply concerns the saved case; another one opened meanwhile must not have its marks
    // changed.
    if (!current || current->caseModel.caseId != event.caseId)
        co_return;
    CaseAssemblyAreaLoaded next = *current;
    next.isCaseAssemblyAreaEdited = false;
    // The saved slides show as saved at once: when the load below opens nothing (a label of no
    // case, a failed request), Finish must not offer them again.
    QSet<qint64> savedSlides;
    // Slides from both payloads go into one set, so a single walk through the tree can update
    // them.
    for (const QList<SaveSlideinfoModal>* list : {&event.scannedSlideDetails, &event.scannedDigitalSlides})
        for (const SaveSlideinfoModal& slide : *list)
            savedSlides.insert(slide.slideMaterialId);
    next.caseModel =
        changedSlides(current->caseModel,
                      [&](const Specimen&, const CassetteInformation&,
                          const SlideInformation& slide) -> std::optional<SlideInformation::Changes> {
                          if (!savedSlides.contains(slide.slideMaterialId))
                              return std::nullopt;
                          // A slide sent for its digital mark alone just loses its changed flag. A
                          // newly verified one also moves to verified, which takes it out of the
                          // next save payload.
                          SlideInformation::Changes changes{.isDigitalChanged = false};
                          if (slide.isNewlyVerified) {
                              changes.isNewlyVerified = false;
                              changes.isSlideVerified = true;
                          }
                          return changes;
                      });
    // Leaving the area is requested through the state, and no reload is queued for a case about to
    // be left.
    if (event.popAfterSave) {
        next.popCaseAssemblyArea = true;
        emitLoaded(next);
        co_return;
    }
    emitLoaded(next);
    // A label scanned before the save opens next; without one, the same case is loaded again by
    // its accession number.
    add(GetCaseAssemblyDetails{event.scannedData.isEmpty() ? event.accessionNumber : event.scannedData,
                               std::nullopt});
}

// ---- findings ----------------------------------------------------------------------------------------

void CaseAssemblyAreaBloc::markLabel(const QString& label, bool keepNewlyVerified)
{
    // Removing and ignoring a finding share this code. Both set the ignored mark, and a label
    // without a slide still loses its findings.
    const CaseAssemblyAreaLoaded* current = loaded();
    if (!current)
        return;
    LoaderGuard loader;
    CaseAssemblyAreaLoaded next = *current;
    next.caseModel =
        changedSlides(current->caseModel,
                      [&](const Specimen&, const CassetteInformation&,
                          const SlideInformation& slide) -> std::optional<SlideInformation::Changes> {
                          if (!sameLabel(slide.slideLabelId, label))
                              return std::nullopt;
                          SlideInformation::Changes changes{.isIgnored = true};
                          if (!keepNewlyVerified)
                              changes.isNewlyVerified = false;
                          return changes;
                      });
    // Every finding for the label goes, a pending override included.
    next.validationResults.removeIf(
        [&](const ValidationResultModal& f) { return sameLabel(f.slideLabelId, label); });
    next.isCaseAssemblyAreaEdited = true;
    emitLoaded(next);
}

// Also withdraws the newly verified mark, so the slide drops out of the save until it is scanned
// again.
void CaseAssemblyAreaBloc::on(RemoveValidationEvent event)
{
    markLabel(event.slideLabelId, false);
}

// Keeps the newly verified mark: the slide is still saved, but the single-slide validation leaves
// it out.
void CaseAssemblyAreaBloc::on(IgnoreValidationEvent event)
{
    markLabel(event.slideLabelId, true);
}

QCoro::Task<> CaseAssemblyAreaBloc::on(OverrideValidationEvent event)
{
    const CaseAssemblyAreaLoaded* current = loaded();
    if (!current)
        co_return;
    // Copied because the handler suspends several times, and the pointer may no longer refer to
    // the current state afterwards.
    const CaseAssemblyAreaLoaded s = *current;
    const QString label = event.slideLabelId;
    std::optional<SlideInformation> slide;
    std::optional<Specimen> specimen;
    for (const Specimen& sp : s.caseModel.specimens) {
        for (const CassetteInformation& cassette : sp.cassetteInformation)
            for (const SlideInformation& candidate : cassette.slidesInformation)
                if (!slide && sameLabel(candidate.slideLabelId, label)) {
                    slide = candidate;
                    specimen = sp;
                }
    }
    // An unknown label ends here, before a reason is asked for. Past this point both the slide and
    // its specimen are set.
    if (!slide)
        co_return;
    // The override is audited: nobody signed in, no override.
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!user || !m_outlets.overrideReason)
        co_return;
    // The dialog is told not to record an audit because this handler sends its own below, with the
    // station and the previous state added.
    OverrideReasonArgs args;
    args.labOrgId = QString::number(s.caseModel.labOrgId);
    args.caseId = s.caseModel.caseId;
    args.caseStatus = s.caseModel.caseStatus;
    args.materialId = slide->slideMaterialId;
    args.materialName = s.caseModel.accessionNumber;
    args.sequenceLabel = specimen->sequenceLabel;
    args.moduleName = ModuleName::caseassembly;
    args.recordAudit = false;
    args.closeOnlySelf = false;
    const auto [done, reason] = co_await m_outlets.overrideReason(args);
    // A dialog left without finishing, or a case that changed while it was open, ends the override
    // with nothing marked or audited.
    if (!done || !isOpen(s.caseModel.caseId))
        co_return;

    // Shown once the reason has been given, so that it does not cover the question. It then stays
    // up until the handler ends, the validation included.
    LoaderGuard loader;
    std::optional<QString> workStation;
    // The station id is optional for the audit: if reading it throws, the override continues and
    // the details text is empty.
    try {
        workStation = SharedPref::instance().getWorkStationId();
    } catch (...) {
    }
    const QStringList texts = getAuditString(workStation, slide->slideLabelId);
    RecordAuditEvent audit;
    audit.actionDetails = texts.at(0);
    audit.actionPerformed = texts.at(1);
    audit.caseId = s.caseModel.caseId;
    audit.caseStatus = s.caseModel.caseStatus;
    audit.materialId = slide->slideMaterialId;
    audit.materialType = QStringLiteral("Slide");
    const std::optional<QString> modules = co_await SessionManager::instance().getModulesJsonConfig();
    // The previous state is derived from the modules configuration; if none can be found, the
    // audit carries an empty text.
    audit.previousState =
        Utils::isValidString(Utils::getPreviousState(ModuleName::caseassembly, modules.value_or(QString())))
            .value_or(QString());
    audit.reason = reason;
    // The audit goes out ahead of the slide's new mark.
    if (m_outlets.recordAudit)
        m_outlets.recordAudit(audit);

    // Reading the configuration was another wait, so the case is checked again.
    const CaseAssemblyAreaLoaded* now = loaded();
    if (!now || now->caseModel.caseId != s.caseModel.caseId)
        co_return;
    CaseAssemblyAreaLoaded t = *now;
    // Built from the present state and not from the copy made at the start, so that changes made
    // while the dialog was open survive.
    t.caseModel =
        changedSlides(now->caseModel,
                      [&](const Specimen&, const CassetteInformation&,
                          const SlideInformation& candidate) -> std::optional<SlideInformation::Changes> {
                          if (!sameLabel(candidate.slideLabelId, label))
                              return std::nullopt;
                          return SlideInformation::Changes{.isIgnored = false, .isNewlyVerified = true};
                      });
    // Dropping the finding is what releases the save, which is held back as long as an override is
    // pending.
    t.validationResults.removeIf(
        [&](const ValidationResultModal& f) { return sameLabel(f.slideLabelId, label); });
    t.isCaseAssemblyAreaEdited = true;
    emitLoaded(t);

    // Just this slide is validated, as its pending override kept it out of earlier runs. An
    // isolated slide gives an empty list, and the handler goes straight to the success message.
    const QList<ValidationSlideInfoModal> single = buildValidationSlidePayloadForSingleSlide(t, label);
    if (!single.isEmpty()) {
        const std::optional<QList<ValidationResultModal>> reply =
            co_await m_repo.runCaseValidation(t.caseModel, single);
        const CaseAssemblyAreaLoaded* after = loaded();
        if (!after || after->caseModel.caseId != s.caseModel.caseId)
            co_return;
        // The override itself has already been emitted and stays; what is missing is the check of
        // the slide, so no success is announced.
        if (!reply) {
            Utils::loadAudio(Sounds::errorBuzz);
            Utils::showSnackBar(kValidationFailed);
            co_return;
        }
        CaseAssemblyAreaLoaded u = *after;
        // Appended, because the reply speaks for one slide and the findings of the others still
        // hold.
        u.validationResults.append(*reply);
        u.caseModel = digitalFromFindings(after->caseModel, *reply);
        emitLoaded(u);
    }
    // Success refers to the override, so it is told even when the reply brought new findings for
    // the slide.
    Utils::loadAudio(Sounds::success);
    Utils::showSnackBar(kOverrideDone);
}

// ---- isolation -----------------------------------------------------------------------------------

QCoro::Task<bool> CaseAssemblyAreaBloc::unassign(const UpdateIsolatedStatusEvent& event,
                                                 const QString& caseId)
{
    // Without the repository the request cannot be sent, which callers see as a failed
    // unassignment.
    if (!m_homeRepo)
        co_return false;
    AssignCaseRequest request;
    request.action = QStringLiteral("Unassign");
    request.caseId = caseId;
    request.caseStatus = event.caseStatus;
    request.pathAccountId = event.pathAccountId.trimmed().toLongLong();
    request.pathUserId = event.pathUserId.trimmed().toLongLong();
    request.pathologistName = event.pathologistName;
    request.remoteLocationId = 0;
    // The object may be destroyed while the request is under way; its members must not be used
    // after the wait unless this pointer is still set.
    QPointer<CaseAssemblyAreaBloc> self(this);
    LoaderGuard loader;
    const std::optional<CommonResponseModel> reply = co_await m_homeRepo->assignPathForCase(request);
    loader.close();
    if (!self)
        co_return false;
    // A missing reply counts as failure. The status matches in any letter case, so "Success" and
    // "SUCCESS" both pass.
    co_return reply && reply->status.compare(QStringLiteral("success"), Qt::CaseInsensitive) == 0;
}

QCoro::Task<> CaseAssemblyAreaBloc::on(UpdateIsolatedStatusEvent event)
{
    QPointer<CaseAssemblyAreaBloc> self(this);
    // Bulk mode works on the listed item and needs no open case. The single mode below works on
    // the loaded one.
    if (event.isBulkMode) {
        if (event.isUnassign) {
            const QString caseId = QString::number(event.item ? event.item->item.caseId : 0);
            // Unassigning comes before isolating: if it fails, the handler stops and no slide is
            // marked as isolated.
            const bool ok = co_await unassign(event, caseId);
            if (!self)
                co_return;
            if (!ok) {
                Utils::loadAudio(Sounds::errorBuzz);
                Utils::showSnackBar(kUnassignFailed);
                co_return;
            }
        }
        co_await handleBulkMode(event);
        co_return;
    }
    const CaseAssemblyAreaLoaded* current = loaded();
    if (!current)
        co_return;
    // Noted before the wait, since the state behind the pointer may be replaced while the request
    // runs.
    const qint64 caseId = current->caseModel.caseId;
    if (event.isUnassign) {
        const bool ok = co_await unassign(event, QString::number(caseId));
        if (!self)
            co_return;
        if (!ok) {
            Utils::loadAudio(Sounds::errorBuzz);
            Utils::showSnackBar(kUnassignFailed);
            co_return;
        }
        // The reply is for the case sent: a case closed meanwhile is not marked.
        if (!isOpen(caseId))
            co_return;
    }
    processIsolation(event.isUnassign, event.reason);
}

// Isolates the slides verified in this session and drops the findings this settles. Callers that
// also unassign must have the back end's agreement first, because the assignment is cleared here
// without another request.
void CaseAssemblyAreaBloc::processIsolation(bool unassigned, const QString& reason)
{
    const CaseAssemblyAreaLoaded* current = loaded();
    if (!current)
        return;
    CaseAssemblyAreaLoaded next = *current;
    next.caseModel =
        changedSlides(current->caseModel,
                      [&](const Specimen&, const CassetteInformation&,
                          const SlideInformation& slide) -> std::optional<SlideInformation::Changes> {
                          // Slides isolated earlier keep their own reason: the dialog lists
                          // only those it isolates now.
                          if (!slide.isNewlyVerified || slide.isIsolated)
                              return std::nullopt;
                          // The newly verified mark stays, so the slide still goes into the save
                          // payload, there with the isolated flag as 1 and this reason.
                          return SlideInformation::Changes{.isIsolated = true, .isIsolatedReason = reason};
                      });
    // Findings with an "isolate" rule are settled by this step and go as a whole; those without
    // one remain.
    next.validationResults.removeIf([](const ValidationResultModal& f) {
        return caseassembly::hasRuleNamed(f, QStringLiteral("isolate"));
    });
    // Brings the local case into line with the unassignment already accepted: ids become 0 and the
    // texts empty.
    if (unassigned) {
        next.caseModel = next.caseModel.copyWith({.pathAccountId = 0,
                                                  .pathologistId = 0,
                                                  .pathologistLocation = QString(),
                                                  .pathologistName = QString()});
    }
    next.isCaseAssemblyAreaEdited = true;
    emitLoaded(next);
    Utils::loadAudio(Sounds::success);
    Utils::showSnackBar(unassigned ? kUnassignedIsolated : kIsolated);
    // The validations view closes itself, never whatever route happens to be on top.
    if (m_outlets.closeValidationsView)
        m_outlets.closeValidationsView();
}

QCoro::Task<> CaseAssemblyAreaBloc::handleBulkMode(UpdateIsolatedStatusEvent event)
{
    // The bulk holder isolates with the typed reason before success is told.
    if (event.isUnassign && event.item && m_outlets.bulkUnassignedIsolate) {
        // The awaited callback can outlast this object, so the pointer is tested before going on.
        QPointer<CaseAssemblyAreaBloc> self(this);
        co_await m_outlets.bulkUnassignedIsolate(*event.item, event.reason);
        if (!self)
            co_return;
    }
    // Reached directly when no unassignment was asked for. The loaded case is not changed on this
    // path.
    Utils::loadAudio(Sounds::success);
    Utils::showSnackBar(event.isUnassign ? kUnassignedIsolated : kIsolated);
}

#include "moc_CaseAssemblyAreaBloc.cpp"
