/*
 * Handles the grossing screen's events, mostly as coroutines that await a repository and publish
 * the answer as a new GrossingLoaded state. A load gathers its answers, fills the form and the
 * handoffs, emits the state and may go on to print labels, save the form and queue a reload.
 * Smaller changes go through replaceLoaded(), which edits a copy of the loaded state and does
 * nothing while no jar is loaded. Because another load or jar can take over during a wait,
 * handlers check a BoundReply or a QPointer before they apply an answer. Audio uploads and
 * playback also share AudioRecorder::shared() with the recorder overlay.
 */
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"

#include "data/repository/GrossingAreaRepo.h"
#include "data/repository/GrossingDetailsRepo.h"
#include "data/repository/MasterDataRepo.h"
#include "data/repository/SupplementRequests.h"
#include "data/services/audio_recorder_services/AudioRecorderServices.h"
#include "utils/Async.h"
#include "utils/Console.h"
#include "utils/FileUtils.h"
#include "utils/LoadingGuard.h"
#include "utils/TempFolder.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
#include "view/grossing_module/grossing_area/bloc/CassetteListRules.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/printing/bloc/PrintingBloc.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <chrono>

namespace {

// Compares by position: the cassette status, then the print and verification status of its
// details. operator== calls it next to the lists' own ==, so two states that differ in a single
// print mark are unequal.
bool printMarksEqual(const QList<CaseMaterialInfoModel>& a, const QList<CaseMaterialInfoModel>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto& da = a.at(i).materialDetails;
        const auto& db = b.at(i).materialDetails;
        // The sizes are compared first, which keeps at(j) below within the range of both lists.
        if (da.size() != db.size() || a.at(i).status != b.at(i).status)
            return false;
        for (qsizetype j = 0; j < da.size(); ++j)
            if (da.at(j).printStatus != db.at(j).printStatus ||
                da.at(j).verificationStatus != db.at(j).verificationStatus)
                return false;
    }
    return true;
}

// A recording's upload is over: the recorder that sent it hears the outcome.
void recordingUploadEnded(const QString& filePath, bool uploaded)
{
    AudioRecorder::SharedState& audio = AudioRecorder::shared();
    // Only the recorder that holds this recording hears the outcome: one showing another
    // recording, or none, is left alone.
    const bool sender = audio.audioFilePath == filePath;
    if (uploaded) {
        // Uploaded: the recording is the server's now, wherever the technician has gone meanwhile.
        if (sender) {
            audio.isAudioActionPending = false;
            audio.isUploading = false;
            // filePath must not refer to this shared string itself: it is emptied here, and the
            // path is still needed for the deletion below. The upload handler passes its event's
            // own copy.
            audio.audioFilePath.clear();
            if (AudioRecorder::isOverlayShown())
                AudioRecorder::closeOverlay();
        }
        // Deleting the local file depends on the upload alone, not on the sender check, so it also
        // goes when the recorder already shows another recording.
        Utils::deleteFileWithPath(filePath);
    } else if (sender) {
        // The recording stays in the overlay with its controls enabled, so it can be saved again.
        audio.isAudioActionPending = false;
        audio.isUploading = false;
        AudioRecorderServices::refresh();
    }
}

} // namespace

bool GrossingLoaded::operator==(const GrossingLoaded& o) const
{
    // A field added to GrossingLoaded has to be added here too, or two states that differ in that
    // field alone compare as equal.
    return currentIndex == o.currentIndex && caseInformation == o.caseInformation &&
           specimenInfo == o.specimenInfo && grossingImages == o.grossingImages &&
           grossingImagesCategories == o.grossingImagesCategories && materialInfo == o.materialInfo &&
           printMarksEqual(materialInfo, o.materialInfo) &&
           validationOnTouchGrossAttributes == o.validationOnTouchGrossAttributes &&
           audioFiles == o.audioFiles && jarDetails == o.jarDetails &&
           enableAudioRecording == o.enableAudioRecording &&
           isCaseSupplementLoading == o.isCaseSupplementLoading && lastUploadFailed == o.lastUploadFailed &&
           uploadingFiles == o.uploadingFiles && lastEndedUpload == o.lastEndedUpload &&
           autoFinishGrossing == o.autoFinishGrossing && currentAudioFilePath == o.currentAudioFilePath &&
           dontOpenCassetteDetails == o.dontOpenCassetteDetails &&
           disableMandatoryVerification == o.disableMandatoryVerification &&
           hideSiteNotSubmitted == o.hideSiteNotSubmitted &&
           disableMandatoryJarVerification == o.disableMandatoryJarVerification &&
           shorttoLongDimensionsFormat == o.shorttoLongDimensionsFormat;
}

// The repositories and the form are kept as references, so they must outlive this object and the
// requests it still has running.
GrossingBloc::GrossingBloc(GrossingDetailsRepo& repo, MasterDataRepo& masterData, GrossingAreaRepo& areaRepo,
                           GrossingAreaBloc& form, QObject* parent)
    : Bloc(GrossingInitial{}, parent), m_repo(repo), m_masterData(masterData), m_areaRepo(areaRepo),
      m_form(form)
{
}

void GrossingBloc::replaceLoaded(const std::function<void(GrossingLoaded&)>& change)
{
    const GrossingLoaded* current = loaded();
    if (!current)
        return;
    // The change works on a copy, so the current state stays untouched until emitState(). Callers
    // fetch loaded() again afterwards, since a pointer taken earlier belongs to the replaced
    // state.
    GrossingLoaded next = *current;
    change(next);
    emitState(next);
}

std::optional<GrossTemplatesModel>
GrossingBloc::loadWindowsDefaultGrossTemplate(const SpecimenInfoModel& jar,
                                              const QList<GrossTemplatesModel>& templates)
{
    if (jar.grossTemplateUsed != 0)
        return std::nullopt;
    // Two passes make a default for a named site win wherever it stands in the list: with defaults
    // "All" and then "Skin", the result is "Skin". The name is not compared with the jar's site
    // here; the load requests the list with the jar's grossTempSiteId. Within a pass the first
    // match wins.
    for (const GrossTemplatesModel& t : templates)
        if (t.isDefault && t.siteName.toLower() != QStringLiteral("all"))
            return t;
    for (const GrossTemplatesModel& t : templates)
        if (t.isDefault && t.siteName.toLower() == QStringLiteral("all"))
            return t;
    return std::nullopt;
}

QString GrossingBloc::cassetteLabel(qint64 sequence, const QString& jarSequenceLabel)
{
    bool numeric = false;
    // The converted value is dropped; what counts is whether the label is a number. Sequence 27
    // gives "AA" for jar label " 2 " but "27" for jar label "B". A sequence of 0 or less has no
    // letters and stays a number.
    jarSequenceLabel.trimmed().toLongLong(&numeric);
    if (!numeric || sequence <= 0)
        return QString::number(sequence);
    return Utils::letters(sequence);
}

QString GrossingBloc::savedDescription(const SpecimenInfoModel& jar)
{
    // Empty HTML, or text that Utils::isHTML() does not accept, falls back to the plain
    // description. The replacement is made on a copy, so the jar keeps its text as it was saved.
    if (!jar.grossDescriptionHTML.isEmpty() && Utils::isHTML(jar.grossDescriptionHTML)) {
        QString html = jar.grossDescriptionHTML;
        // A saved description opens with its labels locked, as the editor wrote them.
        return html.replace(QStringLiteral("contenteditable=\"true\""),
                            QStringLiteral("contenteditable=\"false\""));
    }
    return jar.grossDescription;
}

std::optional<QString> GrossingBloc::playbackFileName(const QString& attachmentName, const QDateTime& now)
{
    const qsizetype dot = attachmentName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    // The extension is compared in lower case but written as given, so "note_7.MP3" becomes
    // "note_", the time and ".MP3". As it must equal an entry of kAudioExtensions, it cannot
    // contain a folder separator.
    const QString extension = attachmentName.mid(dot + 1);
    if (!kAudioExtensions.contains(extension.toLower()))
        return std::nullopt;
    // Only the name's own first part is kept: no folder part of a server-given name survives.
    QString stem = attachmentName.section(QLatin1Char('_'), 0, 0);
    // The later of the two separators counts: "dir/note_1.mp3" is first cut to "dir/note" and then
    // to "note". Without a separator both searches give -1, and mid(0) keeps the whole stem. A
    // name without "_" keeps its extension in the stem, so "note.mp3" becomes "note.mp3_", the
    // time and ".mp3".
    stem = stem.mid(std::max(stem.lastIndexOf(QLatin1Char('/')), stem.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (stem.isEmpty() || stem == QStringLiteral(".") || stem == QStringLiteral(".."))
        stem = QStringLiteral("audio");
    return stem + QLatin1Char('_') + now.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('.') +
           extension;
}

// The strings are taken by value, so the coroutine holds its own copies while it waits. Being
// virtual, the request can be answered by a subclass instead.
QCoro::Task<std::optional<QJsonArray>> GrossingBloc::organizationTags(QString caseType, qint64 labAccountId,
                                                                      qint64 labOrgId, QString caseStatus)
{
    co_return co_await m_masterData.getOrganizationTagsDetails(caseType, labAccountId, labOrgId, kStation,
                                                               caseStatus);
}

GrossingBloc::JarKey GrossingBloc::openJar() const
{
    const GrossingLoaded* s = loaded();
    // The sequence tells jars of one case apart: case 7 with sequences 1 and 2 gives two different
    // keys, so an answer for the first is not applied to the second.
    return s ? JarKey{s->caseInformation.caseId, s->jarDetails.sequence} : JarKey{0, 0};
}

QCoro::Task<> GrossingBloc::on(GetGrossingDetails event)
{
    // Replies sent for an earlier load, of this jar or another, no longer apply.
    beginLoad();
    // Bound after beginLoad(), so the token belongs to this load; one taken before it would be
    // dropped along with the earlier replies.
    const BoundReply load = bindReply();
    LoadingGuard loading;
    const GrossingLoaded* before = loaded();
    // The loading state is skipped when this same jar is already open and the event asks for no
    // loading display. The old state then stays in place during the requests, and the branch
    // further down can carry its values over.
    if (!(before && before->jarDetails == event.jarDetails && !event.showLoading))
        emitState(GrossingLoading{});

    // The four requests run together; nothing is emitted before all have answered.
    auto detailsTask =
        m_repo.getGrossingDetails(event.caseId, event.labAccountId, event.labOrgId, event.sequence);
    auto tagsTask = organizationTags(event.caseType, event.labAccountId, event.labOrgId, event.caseStatus);
    auto flagsTask =
        m_masterData.getGrossingExtAttr(QString::number(event.labAccountId), event.caseType, event.labOrgId);
    auto hideTask = m_masterData.hideSiteNotSubmitted(event.caseType, event.labOrgId, kSiteNotUsed);
    // QCoro tasks start running when they are called, so these awaits just collect the answers,
    // and their order does not decide which request goes out first.
    const std::optional<GrossingDetails> details = co_await std::move(detailsTask);
    const std::optional<QJsonArray> orgTags = co_await std::move(tagsTask);
    const MasterDataRepo::Flags flags = co_await std::move(flagsTask);
    const bool hideSiteNotSubmitted = co_await std::move(hideTask);
    // A newer load took over: its own answer counts, this one is dropped.
    if (!load.holds())
        co_return;

    if (!details) {
        emitState(GrossingError{GrossingError::kLoadFailed});
        co_return;
    }
    // This request needs the case type, lab and site from the details, so it cannot run with the
    // four above. It is one more wait, hence the second check of the token.
    const QList<GrossTemplatesModel> templates = co_await m_areaRepo.getGrossTemplatesData(
        details->caseInformation.caseType, false, QString::number(details->caseInformation.labOrgId),
        QString::number(details->specimenInfo.grossTempSiteId));
    if (!load.holds())
        co_return;
    m_form.getGrossingTempleteData(templates);
    const std::optional<GrossTemplatesModel> defaultTemplate =
        loadWindowsDefaultGrossTemplate(details->specimenInfo, templates);
    GrossAreaDataEvent templateId;
    // A jar that used a template sends that template's number. A jar with grossTemplateUsed 0
    // sends the default's id, or "0" when no template is a default.
    templateId.selectedGrossingTemplateId =
        defaultTemplate ? defaultTemplate->tempID : QString::number(details->specimenInfo.grossTemplateUsed);
    m_form.grossAreaData(templateId);

    // Missing tags fail the whole load before any handoff is called, so notes, tags and cassettes
    // are not handed out for a jar that ends in the error state. The form already has the
    // templates and the selected id by then.
    if (!orgTags) {
        emitState(GrossingError{GrossingError::kTagsFailed});
        co_return;
    }
    const qint64 caseId = details->caseInformation.caseId;
    // The handoffs are optional, and calling an empty std::function would throw
    // std::bad_function_call, so each is tested before its call.
    if (m_handoffs.notes)
        m_handoffs.notes(caseId, details->caseNotes);
    if (m_handoffs.tags)
        m_handoffs.tags(caseId, details->caseTags, *orgTags);
    if (m_handoffs.printableCassettes)
        m_handoffs.printableCassettes(details->materialInfo);

    // A flag that is missing from the answer counts as false.
    auto flag = [&flags](const QString& name) { return flags.value(name, false); };
    if (const GrossingLoaded* current = loaded()) {
        // The same jar again: the panel returns to 0 and the session's own values stay.
        GrossingLoaded next = *current;
        next.currentIndex = 0;
        next.caseInformation = details->caseInformation;
        next.specimenInfo = details->specimenInfo;
        next.grossingImages = details->grossingImages;
        next.materialInfo = details->materialInfo;
        next.audioFiles = details->audio;
        // The categories do not come with the load; GetGrossingImagesCategoriesEvent fills them
        // again.
        next.grossingImagesCategories.clear();
        next.validationOnTouchGrossAttributes = flag(MasterDataRepo::kValidationOnTouchGrossAttributes);
        next.enableAudioRecording = flag(MasterDataRepo::kEnableAudioRecording);
        next.dontOpenCassetteDetails = flag(MasterDataRepo::kDontOpenCassetteDetails);
        next.disableMandatoryVerification = flag(MasterDataRepo::kDisableMandatoryVerification);
        next.disableMandatoryJarVerification = flag(MasterDataRepo::kDisableMandatoryJarVerification);
        next.shorttoLongDimensionsFormat = flag(MasterDataRepo::kShorttoLongDimensionsFormat);
        next.jarDetails = event.jarDetails;
        next.hideSiteNotSubmitted = hideSiteNotSubmitted;
        emitState(next);
    } else {
        GrossingLoaded fresh;
        fresh.caseInformation = details->caseInformation;
        fresh.specimenInfo = details->specimenInfo;
        fresh.grossingImages = details->grossingImages;
        fresh.materialInfo = details->materialInfo;
        fresh.audioFiles = details->audio;
        fresh.jarDetails = event.jarDetails;
        fresh.hideSiteNotSubmitted = hideSiteNotSubmitted;
        fresh.validationOnTouchGrossAttributes = flag(MasterDataRepo::kValidationOnTouchGrossAttributes);
        fresh.enableAudioRecording = flag(MasterDataRepo::kEnableAudioRecording);
        fresh.autoFinishGrossing = flag(MasterDataRepo::kAutoFinishGrossing);
        fresh.dontOpenCassetteDetails = flag(MasterDataRepo::kDontOpenCassetteDetails);
        fresh.disableMandatoryVerification = flag(MasterDataRepo::kDisableMandatoryVerification);
        fresh.disableMandatoryJarVerification = flag(MasterDataRepo::kDisableMandatoryJarVerification);
        fresh.shorttoLongDimensionsFormat = flag(MasterDataRepo::kShorttoLongDimensionsFormat);
        emitState(fresh);
    }

    GrossAreaDataEvent description;
    if (defaultTemplate) {
        // The text is built from the loaded state, so this has to come after the emit above;
        // before it, loaded() could be null or still hold the previous values.
        description.selectedGrossingTemplate = m_form.grossDescriptionPlaceHolderToHTMLWindowsInitial(
            *loaded(), details->materialInfo, details->specimenInfo, defaultTemplate->preferenceValue);
    } else {
        description.selectedGrossingTemplate = savedDescription(details->specimenInfo);
    }
    m_form.grossAreaData(description);
    m_form.jarOpened(details->specimenInfo);

    // Printing is awaited inside the load, so the LoadingGuard above lives until the print, the
    // save and the queueing of the reload are over.
    if (event.isPrint)
        co_await printCassette(event, load);
}

// Prints the chosen cassettes, marks those that printed, saves the form and queues a reload. The
// token is checked again after each wait, as the user may open another jar while the printer or
// the server works. Event and token are taken by value so that they live as long as the coroutine.
QCoro::Task<> GrossingBloc::printCassette(GetGrossingDetails event, BoundReply load)
{
    ScreenInterface& screen = Utils::navigatorKey();
    QStringList labels;
    QHash<QString, QString> labelIdOf; // print label -> the cassette's labelId
    for (const CaseMaterialInfoModel& c : event.cassettesToPrint) {
        const QString label = cassetteLabel(c.sequence, event.sequenceLabel);
        labels.append(label);
        // The print result names labels, not cassettes, and this map leads back to the ids. The
        // labels must therefore be unique within one print: inserting the same label again
        // replaces the earlier id.
        labelIdOf.insert(label, c.labelId);
    }
    // True when no listed cassette is unselected, which includes an empty list.
    bool printAll = true;
    for (const CaseMaterialInfoModel& c : event.materialInfo)
        printAll = printAll && c.isCassetteSelected;
    PrintResult result;
    if (m_handoffs.printCassettes)
        result = co_await m_handoffs.printCassettes(event.caseId, labels, event.hooperList, printAll,
                                                    event.sequenceLabel);
    // The marks, the save and the reload are the printed jar's: not another jar's opened since.
    if (!load.holds())
        co_return;
    // The labels that printed mark their own cassettes, found by label id. The form's list gets the
    // marks too: the save below is built from it, and a save without them brings the cassettes back
    // unprinted.
    QSet<QString> printedIds;
    // A label that is not in the map gives an empty id and is passed over.
    for (const QString& label : result.printed)
        if (const QString id = labelIdOf.value(label); !id.isEmpty())
            printedIds.insert(id);
    if (!printedIds.isEmpty()) {
        replaceLoaded([&](GrossingLoaded& s) { CassetteListRules::markPrinted(s.materialInfo, printedIds); });
        m_form.markCassettesPrinted(printedIds);
        if (m_handoffs.printableCassettes && loaded())
            m_handoffs.printableCassettes(loaded()->materialInfo);
    }
    // Some labels printed, others not: the printed ones are saved as after a whole print, and the
    // rest are named, as for jars.
    const bool partly = !result.accepted && !printedIds.isEmpty();
    // Take labels A, B and C. If just A printed and the result is not accepted, partly is true and
    // the work goes on for A. If none printed and the result is not accepted, the message is shown
    // and nothing is saved or reloaded. An accepted result goes on even with an empty printed
    // list.
    if ((!result.accepted && !partly) || !loaded()) {
        Utils::navigatorKey().showSnackBar(
            {result.message.isEmpty() ? LabelPrint::kSomethingWentWrong : result.message, false, QString(),
             ThemeColor::mandatoryRed});
        co_return;
    }
    if (event.onPrinted) {
        co_await Utils::nextTurn();
        if (!load.holds())
            co_return;
        event.onPrinted();
    }
    if (partly) {
        screen.showSnackBar(
            {result.message.isEmpty() ? PrintingBloc::failedMessage(result.failed) : result.message, false,
             QString(), ThemeColor::mandatoryRed});
    } else if (!result.nothingSent) {
        // A "Yes" to "Did the label print?" for every label sends nothing: no print to announce.
        screen.showSnackBar({LabelPrint::kPrintInitiated});
    }
    if (const GrossingLoaded* current = loaded()) {
        const std::optional<GrossingDetailsSaveModel> payload =
            co_await m_form.saveGrossingDataPayload(*current);
        if (!load.holds())
            co_return;
        QString answer;
        // Without a payload nothing is sent, and answer stays empty.
        if (payload)
            answer = co_await m_areaRepo.saveGrossingAreaDetails(false, *payload);
        if (!load.holds())
            co_return;
        // The marks stay in the form for its next save: a reload now would bring them back unprinted.
        if (answer == GrossingAreaRepo::kFailed) {
            screen.showSnackBar({GrossingAreaBloc::kSaveFailed});
            m_form.grossAreaData({.isGrossingAreaEdited = true, .loadGrossDescription = false});
            co_return;
        }
    }
    // The state is fetched again because waits lie between. The reload takes its ids from this
    // state rather than from the event and is queued as an event of its own, whose beginLoad()
    // then ends the replies bound to this load.
    if (const GrossingLoaded* current = loaded()) {
        GetGrossingDetails reload = GetGrossingDetails::forJar(current->jarDetails, false);
        reload.caseId = current->caseInformation.caseId;
        reload.labOrgId = current->caseInformation.labOrgId;
        reload.labAccountId = current->caseInformation.labAccountId;
        reload.caseType = current->caseInformation.caseType;
        reload.caseStatus = current->caseInformation.status;
        reload.sequence = current->specimenInfo.sequence;
        add(reload);
    }
}

void GrossingBloc::on(ChangeNavBarItemEvent event)
{
    replaceLoaded([&](GrossingLoaded& s) { s.currentIndex = event.index; });
}

QCoro::Task<> GrossingBloc::on(grossing::SaveCaseSupplementEvent event)
{
    if (!loaded()) {
        // No jar is open (its reload failed or runs): nothing is sent, and a recording handed over
        // by the recorder goes back to it, kept, instead of leaving its controls locked.
        if (event.isAudio && !event.keepOverlay) {
            Utils::showSnackBar(GrossingDetailsRepo::kUploadAudioFailed);
            recordingUploadEnded(event.filePath, false);
        }
        co_return;
    }
    // The reply lands only on the jar the upload was sent for, from this load.
    const bool forOpenJar = openJar() == JarKey{event.caseId, event.sequence};
    // Both values are taken before the first wait. forOpenJar says whether the upload belongs to
    // the jar open at sending; reply says later whether that jar and that load are still current.
    const BoundReply reply = bindToOpenJar();
    if (forOpenJar)
        replaceLoaded([&](GrossingLoaded& s) {
            s.isCaseSupplementLoading = true;
            s.lastUploadFailed = false;
            s.uploadingFiles.append(event.filePath);
        });
    GrossingDetailsRepo::Upload upload;
    upload.attachmentName = event.attachmentName;
    upload.caseId = event.caseId;
    upload.filePath = event.filePath;
    upload.isAudio = event.isAudio;
    upload.isImage = event.isImage;
    upload.sequence = event.sequence;
    upload.caseStatus = event.caseStatus;
    upload.subCategory = event.subCategory;
    upload.showUploadIndicator = event.showUploadIndicator;
    // The ids are collected before the request goes out, so they describe the lists as they were
    // at sending. forOpenJar was worked out with a state loaded, and nothing has waited since, so
    // loaded() is not null.
    if (forOpenJar)
        upload.knownFileIds = SupplementRequests::fileIds(loaded()->grossingImages) +
                              SupplementRequests::fileIds(loaded()->audioFiles);
    const auto list = co_await m_repo.saveSupplements(upload);
    // Told to the recorder before the reply is checked: its controls must be released even when
    // the jar was closed or changed meanwhile. The call uses the event's copy and no member of
    // this object.
    if (event.isAudio && !event.keepOverlay)
        recordingUploadEnded(event.filePath, list.has_value());
    // alive() is asked separately because a reply that no longer holds may still reach the
    // same-jar branch below, which reads this object.
    if (!reply.alive() || !forOpenJar)
        co_return;
    // Say the upload was sent for case 7, sequence 1. With no newer load, flags and list are both
    // updated. After a reload of that jar the second branch updates the flags alone. With sequence
    // 2 open, neither branch runs.
    if (reply.holds()) {
        replaceLoaded([&](GrossingLoaded& s) {
            s.isCaseSupplementLoading = false;
            s.lastUploadFailed = !list;
            // Removes one entry, matching the one appended at sending, so two uploads of the same
            // path are counted separately.
            s.uploadingFiles.removeOne(event.filePath);
            s.lastEndedUpload = event.filePath;
            if (list && event.isAudio)
                s.audioFiles = *list;
            else if (list)
                s.grossingImages = *list;
        });
    } else if (openJar() == JarKey{event.caseId, event.sequence}) {
        // The same jar was loaded again meanwhile: whoever waits on the upload hears that it is
        // over and how it went; the lists are the newer load's.
        replaceLoaded([&](GrossingLoaded& s) {
            s.isCaseSupplementLoading = false;
            s.lastUploadFailed = !list;
            s.uploadingFiles.removeOne(event.filePath);
            s.lastEndedUpload = event.filePath;
        });
    }
}

QCoro::Task<> GrossingBloc::on(grossing::DeleteCaseSupplementEvent event)
{
    if (!loaded())
        co_return;
    // The deletion is sent even when it names a jar other than the open one; this value decides
    // merely whether its answer may change the state.
    const bool forOpenJar = openJar() == JarKey{event.caseId, event.sequence};
    const BoundReply reply = bindToOpenJar();
    replaceLoaded([](GrossingLoaded& s) { s.isCaseSupplementLoading = false; });
    LoadingGuard loading;
    GrossingDetailsRepo::Deletion deletion;
    deletion.attachmentName = event.attachmentName;
    deletion.caseId = event.caseId;
    deletion.category = event.category;
    deletion.fileId = event.fileId;
    deletion.isAudio = event.isAudio;
    deletion.isImage = event.isImage;
    deletion.sequence = event.sequence;
    const auto list = co_await m_repo.deleteSupplements(deletion);
    // The list is the jar's it was sent for: another jar, or a newer load, keeps its own.
    if (!forOpenJar || !reply.holds())
        co_return;
    replaceLoaded([&](GrossingLoaded& s) {
        s.isCaseSupplementLoading = false;
        // A failed deletion returns no list, and both lists then stay as they are.
        if (list && event.isAudio)
            s.audioFiles = *list;
        else if (list)
            s.grossingImages = *list;
    });
}

QCoro::Task<> GrossingBloc::on(GetGrossingImagesCategoriesEvent)
{
    // The request names no case or jar, so its answer suits whichever jar is loaded when it
    // arrives. A check that this object still exists is enough here, and a newer load does not
    // discard the answer.
    const QPointer<GrossingBloc> self(this);
    const std::optional<QStringList> categories = co_await m_masterData.getGrossingImagesCategories();
    if (!self || !categories)
        co_return;
    replaceLoaded([&](GrossingLoaded& s) { s.grossingImagesCategories = *categories; });
}

QCoro::Task<> GrossingBloc::on(grossing::ViewAttachmentEvent event)
{
    const QPointer<GrossingBloc> self(this);
    ScreenInterface& screen = Utils::navigatorKey();
    // Optional, so that it is made for files alone, audio having its own indicator, and can be
    // released before the function ends.
    std::optional<LoadingGuard> loading;
    if (event.isAudio) {
        if (!loaded())
            co_return;
        replaceLoaded([&](GrossingLoaded& s) { s.currentAudioFilePath = event.filePath; });
        screen.showLinearIndicator(kLoadingAudio);
    } else {
        loading.emplace();
    }
    const std::optional<QByteArray> content =
        co_await m_masterData.viewAttachment(event.basePath, event.filePath, event.attachmentName);
    if (!self)
        co_return;
    // Undoes what was set before the download: for audio the path in the state and the indicator,
    // for other files the guard. Resetting the guard when it was never made has no effect. The
    // message comes last, after the loading display has gone.
    auto fail = [&] {
        if (event.isAudio) {
            replaceLoaded([](GrossingLoaded& s) { s.currentAudioFilePath.clear(); });
            screen.closeLinearIndicator();
        }
        loading.reset();
        screen.showSnackBar({kFailedToLoad});
    };
    if (!content) {
        fail();
        co_return;
    }
    if (!event.isAudio) {
        // An exception from the opener is logged and ends here instead of leaving the coroutine.
        try {
            if (m_handoffs.openFile)
                m_handoffs.openFile(*content, event.attachmentName, event.fileId);
        } catch (...) {
            Console::line(QStringLiteral("GrossingBloc: Error opening an attachment: "),
                          Console::describe(std::current_exception()));
        }
        co_return;
    }
    // The recorder came up while the note was on its way (Ctrl+R during the wait): the note is not
    // opened over it, which would put the player in its place and strand the recording.
    if (AudioRecorder::isRecorderShown()) {
        replaceLoaded([](GrossingLoaded& s) { s.currentAudioFilePath.clear(); });
        screen.closeLinearIndicator();
        co_return;
    }
    // The note is played from the private folder under a name of our own; only audio kinds play.
    const std::optional<QString> name = playbackFileName(event.attachmentName, QDateTime::currentDateTime());
    QString path;
    // A name that is not one of the audio kinds leaves path empty and so ends in fail(), just like
    // a file that could not be written.
    if (name) {
        try {
            path = Utils::tempFolder() + QLatin1Char('/') + *name;
            // The file object is destroyed at the end of the try block, which closes the file
            // before its path goes to the player.
            QFile file(path);
            // A write that takes fewer bytes than the content counts as a failure, so a shortened
            // note is not played.
            if (!file.open(QIODevice::WriteOnly) || file.write(*content) != content->size())
                path.clear();
        } catch (...) {
            path.clear();
        }
    }
    if (path.isEmpty()) {
        fail();
        co_return;
    }
    AudioRecorder::SharedState& audio = AudioRecorder::shared();
    if (audio.caseHeaderRefresh)
        audio.caseHeaderRefresh([] {});
    // The shared state is filled in before the player is started, so whatever it reads there
    // already belongs to this note. The path is the private copy, while the name shown stays the
    // attachment's own.
    audio.isAudioOverlayActive = true;
    audio.isSavedAudioOpen = true;
    audio.isPlayerShown = true;
    audio.audioFilePath = path;
    audio.audioFileName = event.attachmentName;
    audio.playingFromWhichPage = PlayingFromWhichPage::audioFiles;
    if (m_handoffs.playAudio)
        m_handoffs.playAudio(path, event.attachmentName);
    else
        AudioRecorder::showOverLay(audio.screenSize);
    // After a successful start currentAudioFilePath stays set in the state;
    // ClearAudioFilePathEvent clears it later.
    screen.closeLinearIndicator();
}

void GrossingBloc::on(RefreshVerifiedCassettesCount)
{
    // Listeners that watch the form see no change of this state.
}

QCoro::Task<> GrossingBloc::on(ClearGrossingBlocValues)
{
    const QPointer<GrossingBloc> self(this);
    // The short sleep hands control back to the event loop, so this object may be gone on return,
    // hence the check.
    co_await QCoro::sleepFor(std::chrono::microseconds(500));
    if (!self)
        co_return;
    // The state stays GrossingLoaded with empty models, so loaded() is still not null afterwards.
    // Fields that are not named here, such as uploadingFiles and lastEndedUpload, keep their
    // values.
    replaceLoaded([](GrossingLoaded& s) {
        s.currentIndex = 0;
        s.caseInformation = CaseInfoModel::empty();
        s.specimenInfo = SpecimenInfoModel::empty();
        s.jarDetails = JarDetailsModel::empty();
        s.grossingImages.clear();
        s.grossingImagesCategories.clear();
        s.materialInfo.clear();
        s.audioFiles.clear();
        s.validationOnTouchGrossAttributes = false;
        s.enableAudioRecording = false;
        s.currentAudioFilePath.clear();
    });
}

void GrossingBloc::on(ClearAudioFilePathEvent)
{
    // Clears the path in the state and nothing else: the copy in the private folder and the
    // recorder's shared state are left as they are.
    replaceLoaded([](GrossingLoaded& s) { s.currentAudioFilePath.clear(); });
}

#include "moc_GrossingBloc.cpp"
