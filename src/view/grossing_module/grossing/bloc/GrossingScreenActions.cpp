#include "view/grossing_module/grossing/bloc/GrossingScreenActions.h"

#include "utils/Async.h"
#include "utils/Console.h"
#include "utils/StandardDialogs.h"
#include "utils/StreamManager.h"
#include "utils/Utils.h"
#include "view/grossing_module/grossing/bloc/AudioNotesActions.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing/bloc/GrossingScreenRules.h"
#include "view/grossing_module/grossing/bloc/GrossingViewRules.h"
#include "view/grossing_module/grossing/bloc/GrossingViewService.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"

#include <QPointer>
#include <QTimer>

namespace {

void snack(const QString& message)
{
    Utils::showSnackBar(message);
}

} // namespace

GrossingScreenActions::GrossingScreenActions(GrossingBloc& grossing, GrossingAreaBloc& form, Hooks hooks,
                                             QObject* parent)
    : QObject(parent), m_grossing(grossing), m_form(form), m_hooks(std::move(hooks))
{
}

QList<CaseMaterialInfoModel> GrossingScreenActions::formCassettes() const
{
    const auto form = m_form.loadedState();
    if (form && !form->materialInfo.isEmpty())
        return form->materialInfo;
    return m_grossing.loaded() ? m_grossing.loaded()->materialInfo : QList<CaseMaterialInfoModel>();
}

QList<CaseMaterialInfoModel> GrossingScreenActions::liveCassettes() const
{
    return GrossingViewRules::liveCassettes(formCassettes());
}

std::optional<bool> GrossingScreenActions::finishButton() const
{
    const GrossingLoaded* s = m_grossing.loaded();
    const auto form = m_form.loadedState();
    if (!s || !form)
        return std::nullopt;
    return GrossingScreenRules::finishButton(formCassettes(), s->caseInformation.status, s->specimenInfo,
                                             form->siteNotSubmitted);
}

bool GrossingScreenActions::isSaveActive() const
{
    const auto form = m_form.loadedState();
    return form && form->isGrossingAreaEdited.value_or(false);
}

void GrossingScreenActions::setScanResult(ScanResult result)
{
    m_scanResult = result;
    emit scanResultChanged();
}

void GrossingScreenActions::scheduleReset()
{
    // Each scan's reset runs on its own: a first scan's reset also clears a second one's result.
    auto* reset = new QTimer(this);
    reset->setObjectName(QStringLiteral("grossingScanReset"));
    reset->setSingleShot(true);
    connect(reset, &QTimer::timeout, this, [this, reset] {
        setScanResult(ScanResult::none);
        reset->deleteLater();
    });
    reset->start(kResetMs);
}

void GrossingScreenActions::fail(const QString& message)
{
    snack(message);
    setScanResult(ScanResult::failure);
}

bool GrossingScreenActions::mandatoryFieldsEmpty()
{
    const auto form = m_form.loadedState();
    const GrossingLoaded* s = m_grossing.loaded();
    if (!form || !s)
        return false;
    const QStringList keys = GrossingViewService::emptyMandatoryFields(m_form.jsonConfigWidgets(), *form, *s);
    if (keys.isEmpty())
        return false;
    m_form.highlightMandetoryFields(std::nullopt, keys);
    m_form.showFirstMissing();
    return true;
}

QCoro::Task<> GrossingScreenActions::verifyCassette(QList<CaseMaterialInfoModel> cassettes, QString scan)
{
    const auto form = m_form.loadedState();
    if (!form)
        co_return;
    const QPointer<GrossingScreenActions> self(this);
    if (cassettes.isEmpty())
        cassettes = liveCassettes();
    scan = scan.trimmed();
    GrossingScreenRules::ScanContext context;
    const GrossingLoaded* s = m_grossing.loaded();
    context.grossingLoaded = s != nullptr;
    if (s) {
        context.jars = s->jarDetails.jars;
        context.accessionNumber = s->jarDetails.accessionNumber;
        context.jar = s->specimenInfo;
    }
    context.siteNotSubmitted = form->siteNotSubmitted;
    const GrossingScreenRules::Verification v = GrossingScreenRules::verifyCassette(cassettes, scan, context);

    using GrossingScreenRules::Outcome;
    if (v.outcome == Outcome::verified) {
        int index = v.index;
        const auto dialog = markVerified(cassettes, index);
        if (!dialog)
            co_return;
        auto verified = cassetteVerified(index, dialog->first, dialog->second);
        co_await std::move(verified);
        co_return;
    }
    switch (v.outcome) {
    case Outcome::siteNotSubmitted:
        snack(GrossingScreenRules::kSiteNotSubmitted);
        co_return;
    case Outcome::emptyScan:
        fail(GrossingScreenRules::kScanAnyMaterial);
        break;
    case Outcome::jarAlreadyOpened:
        fail(GrossingScreenRules::kJarAlreadyOpened);
        break;
    case Outcome::wrongCassette:
        Utils::loadAudio(Sounds::failedAir);
        if (!form->siteNotSubmitted)
            fail(GrossingScreenRules::kWrongCassette);
        break;
    case Outcome::alreadyVerified:
        fail(GrossingScreenRules::kAlreadyVerified);
        break;
    case Outcome::nothing:
    case Outcome::verified:
        break;
    case Outcome::otherJar: {
        if (AudioRecorder::isOverlayShown()) {
            if (AudioRecorder::holdsDictation()) {
                snack(GrossingScreenRules::kRecording);
                emit clearScanField();
                co_return;
            }
            AudioRecorder::closeOverlay();
        }
        emit clearScanField();
        // The reset is due from this scan whatever the hand-over does meanwhile.
        scheduleReset();
        co_await nextJar(scan, cassettes);
        co_return;
    }
    }
    emit clearScanField();
    scheduleReset();
}

// The scanned cassette marked verified in the form; what its comment dialog shows, unless the
// dialog is switched off. A plain function: the coroutine below holds no cassette list, which
// GCC 12 destroyed twice when one lived in a coroutine frame across the dialog's wait.
std::optional<std::pair<QString, QString>>
GrossingScreenActions::markVerified(QList<CaseMaterialInfoModel> cassettes, int& index)
{
    Utils::loadAudio(Sounds::success);
    // Marked in the form's whole list: the removed cassettes stay in it, so that the save still
    // reports them and "+" can bring one back with its record.
    QList<CaseMaterialInfoModel> all = formCassettes();
    const qsizetype inForm = all.indexOf(cassettes.at(index));
    if (inForm >= 0) {
        all[inForm] = GrossingScreenRules::markedVerified(all.at(inForm));
        cassettes = all;
        index = int(inForm);
    } else {
        cassettes[index] = GrossingScreenRules::markedVerified(cassettes.at(index));
    }
    if (m_hooks.scrollToIndex)
        m_hooks.scrollToIndex(index);
    snack(GrossingScreenRules::kVerified);
    sendCassettes(cassettes);
    setScanResult(ScanResult::success);
    emit clearScanField();
    scheduleReset();
    const GrossingLoaded* now = m_grossing.loaded();
    if (!now || now->dontOpenCassetteDetails || !m_hooks.openCommentDialog)
        return std::nullopt;
    const CaseMaterialInfoModel& cassette = cassettes.at(index);
    const QString comments =
        cassette.materialDetails.isEmpty() ? QString() : cassette.materialDetails.first().comments;
    return std::pair{comments, now->specimenInfo.sequenceLabel + QString::number(cassette.sequence)};
}

QCoro::Task<> GrossingScreenActions::cassetteVerified(int index, QString comments, QString title)
{
    const QPointer<GrossingScreenActions> self(this);
    auto dialog = m_hooks.openCommentDialog(comments, title, index);
    const std::optional<QStringList> answer = co_await std::move(dialog);
    if (!self)
        co_return;
    if (answer && !answer->isEmpty()) {
        auto frame = Utils::nextTurn();
        co_await std::move(frame);
        if (!self)
            co_return;
        applyComment(index, *answer);
    }
    if (m_form.cassetteCounterRefresh)
        m_form.cassetteCounterRefresh();
}

void GrossingScreenActions::sendCassettes(const QList<CaseMaterialInfoModel>& cassettes)
{
    GrossAreaDataEvent data;
    data.materialInfo = cassettes;
    data.isGrossingAreaEdited = true;
    data.loadGrossDescription = false;
    m_form.grossAreaData(data);
}

void GrossingScreenActions::applyComment(int index, const QStringList& answer)
{
    const auto current = m_form.loadedState();
    if (!current)
        return;
    QList<CaseMaterialInfoModel> list = current->materialInfo;
    if (index >= list.size() || list.at(index).materialDetails.isEmpty())
        return;
    MaterialDetailModel::Changes comment;
    comment.comments = answer.value(0);
    comment.cassetteCommentId = answer.value(1);
    QList<MaterialDetailModel> details = list.at(index).materialDetails;
    details[0] = details.first().copyWith(comment);
    CaseMaterialInfoModel::Changes changes;
    changes.materialDetails = details;
    list[index] = list.at(index).copyWith(changes);
    sendCassettes(list);
}

QCoro::Task<> GrossingScreenActions::nextJar(QString scan, QList<CaseMaterialInfoModel> cassettes)
{
    const QPointer<GrossingScreenActions> self(this);
    const GrossingLoaded* s = m_grossing.loaded();
    const auto form = m_form.loadedState();
    if (!s || !form)
        co_return;
    const bool allVerified = GrossingScreenRules::allLiveVerified(cassettes);
    const bool autoFinish = s->autoFinishGrossing;
    const bool completed = GrossingScreenRules::completedAndVerified(cassettes, s->specimenInfo);
    if (m_hooks.isMounted && !m_hooks.isMounted())
        co_return;
    if (mandatoryFieldsEmpty() && !form->siteNotSubmitted) {
        snack(GrossingViewService::kFillMandatory);
        StreamManager::instance().updateValue(true);
        co_return;
    }
    if (GrossingViewService::hasPlaceholder(*form)) {
        const bool go = co_await Utils::overrideMissingPlaceholderPopUp();
        if (!self || !go)
            co_return;
    }
    const auto now = m_form.loadedState();
    SaveOptions options;
    options.checkForJar = scan;
    options.isAllCassetsVerified = allVerified;
    options.completedAndVerified = completed;
    co_await saveGrossing(
        GrossingScreenRules::nextJarFinish(autoFinish, now && now->siteNotSubmitted, allVerified), options);
}

QCoro::Task<> GrossingScreenActions::finish(bool finishValue)
{
    if (m_finishInProgress)
        co_return;
    // The screen that closes takes its recorder with it: a dictation is stopped and saved first.
    if (AudioRecorder::isOverlayShown() &&
        AudioRecorder::shared().playingFromWhichPage == PlayingFromWhichPage::audioRecorder &&
        !AudioRecorder::holdsDictation())
        AudioRecorder::closeOverlay(); // a recorder without a microphone holds nothing
    if (AudioNotes::refuseLeavingJar())
        co_return;
    const QPointer<GrossingScreenActions> self(this);
    m_finishInProgress = true;
    emit finishChanged();
    auto stop = [this] {
        m_finishInProgress = false;
        emit finishChanged();
    };
    if (m_hooks.isMounted && !m_hooks.isMounted())
        co_return;
    const auto form = m_form.loadedState();
    if (!form || !m_grossing.loaded()) {
        stop();
        co_return;
    }
    bool value = finishValue;
    if (form->siteNotSubmitted) {
        value = true;
    } else {
        if (mandatoryFieldsEmpty()) {
            stop();
            snack(GrossingViewService::kFillMandatory);
            StreamManager::instance().updateValue(true);
            co_return;
        }
        if (GrossingViewService::hasPlaceholder(*form)) {
            const bool go = co_await Utils::overrideMissingPlaceholderPopUp();
            if (!self)
                co_return;
            if (!go) {
                stop();
                co_return;
            }
        }
    }
    const bool saved = co_await saveGrossing(value, {});
    // A failed finish leaves the screen open: the button works again.
    if (self && !saved)
        stop();
}

QCoro::Task<bool> GrossingScreenActions::saveGrossing(bool isFinish, SaveOptions options)
{
    const QPointer<GrossingScreenActions> self(this);
    const GrossingLoaded* s = m_grossing.loaded();
    if (!s)
        co_return false;
    const GrossingLoaded state = *s;
    const std::optional<GrossingDetailsSaveModel> payload =
        co_await m_form.saveGrossingDataPayload(state, isFinish);
    if (!payload || !self)
        co_return false;
    co_await Utils::nextTurn();
    if (!self)
        co_return false;
    SaveGrossingDetailsEvent save;
    save.request = *payload;
    save.isAutoSave = options.isAutoSave;
    save.isFinish = isFinish;
    save.jar = state.jarDetails;
    save.checkForJar = options.checkForJar;
    save.reloadBlocOnSave = options.reloadBlocOnSave;
    save.isAllCassetsVerified = options.isAllCassetsVerified;
    save.validationOnTouchGrossAttributes = state.validationOnTouchGrossAttributes;
    save.jsonConfig = m_hooks.jsonConfig;
    save.caseFromQuorvexAndCassetteVerified = options.completedAndVerified;
    save.loadGrossDescription = false;
    if (options.isAutoSave)
        save.checkConnectivity = false;
    save.contextShown = m_hooks.isMounted;
    co_return co_await m_form.saveGrossingDetails(save);
}

QCoro::Task<> GrossingScreenActions::autoSave()
{
    SaveOptions options;
    options.isAutoSave = true;
    options.reloadBlocOnSave = true;
    co_await saveGrossing(false, options);
}

#include "moc_GrossingScreenActions.cpp"
