/*
 * Builds the grossing screen for one jar and keeps it in step with the application's shared state
 * holders. The constructor lays out an empty, a content and an error page, connects the state
 * signals, then asks GrossingBloc for the jar; each state change comes back through render, which
 * picks the page and redraws its parts. Scans arrive from the scan field or the keyboard-wedge
 * listener and end in GrossingScreenActions, which calls back through hooks to scroll or open a
 * comment dialog. Those hooks and the form's may run after the screen has gone, so they hold a
 * QPointer and test it.
 */
#include "view/grossing_module/grossing/GrossingView.h"

#include "app/CorvaLog.h"
#include "app/services/ConnectivityWatch.h"
#include "data/SessionManager.h"
#include "utils/Activity.h"
#include "utils/AfterPaint.h"
#include "utils/Async.h"
#include "utils/OneShot.h"
#include "utils/StandardDialogs.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/OverlayDialog.h"
#include "utils/widgets/ThemeValues.h"
#include "utils/widgets/TintedIcon.h"
#include "view/case_audit_details/CaseAuditDetailsView.h"
#include "view/case_audit_details/bloc/CaseAuditDetailsBloc.h"
#include "view/case_information/CaseInformationView.h"
#include "view/case_information/bloc/CaseInformationBloc.h"
#include "view/case_notes/CaseNotesCommonPopup.h"
#include "view/case_notes/bloc/CasenotesBloc.h"
#include "view/case_tags/CaseTagsView.h"
#include "view/case_tags/bloc/CasetagsBloc.h"
#include "view/grossing_module/grossing/GrossingHeader.h"
#include "view/grossing_module/grossing/GrossingScanBox.h"
#include "view/grossing_module/grossing/audio/AudioPopup.h"
#include "view/grossing_module/grossing/audio/AudioRecorder.h"
#include "view/grossing_module/grossing/audio/GrossingKeyHandler.h"
#include "view/grossing_module/grossing/bloc/AudioNotesActions.h"
#include "view/grossing_module/grossing/bloc/AudioNotesRules.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
#include "view/grossing_module/grossing/bloc/GrossingAutoSave.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing/bloc/GrossingScreenActions.h"
#include "view/grossing_module/grossing/bloc/GrossingScreenRules.h"
#include "view/grossing_module/grossing/bloc/GrossingStation.h"
#include "view/grossing_module/grossing/bloc/GrossingViewRules.h"
#include "view/grossing_module/grossing/grossing_images_popup/GrossingImagesPopup.h"
#include "view/grossing_module/grossing_area/GrossingAreaWidget.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/grossing_module/grossing_area/fields/CassetCounterWidget.h"
#include "view/grossing_module/grossing_area/fields/GrossDescriptionWindows.h"
#include "view/grossing_module/home/JarPopUp.h"
#include "view/internal_doc_and_attach/InternalDocAndAttachmentsView.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/patient_information/PatientInformationView.h"
#include "view/patient_information/bloc/PatientInformationBloc.h"
#include "view/printing/PrintingHoopersPopUp.h"
#include "view/printing/PrintingPopUp.h"
#include "view/printing/bloc/PrintEntry.h"
#include "view/qa_flags/QACommentPopup.h"
#include "view/qa_flags/QAView.h"
#include "view/qa_flags/bloc/QABloc.h"
#include "view/shell/Theme.h"
#include "view/verification_module/VerificationBottomNavBar.h"
#include "view/widgets/BackAction.h"
#include "view/widgets/CaseCommentDialogue.h"
#include "view/widgets/CaseCountCard.h"
#include "view/widgets/CaseNotesRowLook.h"
#include "view/widgets/OverridePreviousStateValidationCmtPopup.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

// Looked up on every call and not kept as a member, so the screen works on whatever
// CorvaLog::current() holds at that moment.
GrossingBloc& GrossingView::grossingBloc()
{
    return CorvaLog::current().get<GrossingBloc>();
}

GrossingAreaBloc& GrossingView::form()
{
    return CorvaLog::current().get<GrossingAreaBloc>();
}

namespace {
// A moment after the screen (or the last dialog) showed, while the user reaches for a cassette.
constexpr int kPrepareCommentDialogMs = 150;
} // namespace

// The order of the steps matters: the pages come first, then m_actions, then the header that takes
// a reference to it, then the signal connections, and last the load event and the first render.
// render uses m_header, m_errorMessage and m_counters without a null test, so they must exist
// before any state signal is connected.
GrossingView::GrossingView(JarDetailsModel jarDetails, AccountCaseTypeConfig caseTypeConfig, bool forceReload,
                           QWidget* parent)
    : QWidget(parent), m_jar(std::move(jarDetails)), m_caseTypeConfig(std::move(caseTypeConfig)),
      m_forceReload(forceReload)
{
    setObjectName(QStringLiteral("grossingView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_root = new QStackedWidget(this);
    outer->addWidget(m_root);
    // This page must be added first: render falls back to it by index 0.
    m_root->addWidget(new QWidget(m_root)); // states other than loaded or error: empty

    m_content = new QWidget(m_root);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header (above the rule) comes with the screen's actions, below.
    auto* rule = new QFrame(m_content);
    rule->setFrameShape(QFrame::HLine);
    column->addWidget(rule);
    m_body = new QScrollArea(m_content);
    m_body->setObjectName(QStringLiteral("grossingBody"));
    m_body->setWidgetResizable(true);
    m_body->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* bodyContent = new QWidget(m_body);
    auto* bodyColumn = new QVBoxLayout(bodyContent);
    m_counters = new QWidget(bodyContent);
    m_counters->setObjectName(QStringLiteral("grossingCounters"));
    CaseNotesRowLook::applyRow(new QHBoxLayout(m_counters));
    bodyColumn->addWidget(m_counters);
    bodyColumn->addWidget(CaseNotesRowLook::rule(bodyContent));
    // The one open panel lives in this layout. Its stretch of 1 gives it the height the counter
    // row leaves.
    m_panelHolder = new QVBoxLayout;
    bodyColumn->addLayout(m_panelHolder, 1);
    m_body->setWidget(bodyContent);
    column->addWidget(m_body, 1);
    column->addWidget(buildNavStrip());
    // The show-bar arrow, over the body's bottom right while the bar is collapsed.
    m_showBar = new QToolButton(m_content);
    m_showBar->setObjectName(QStringLiteral("grossingShowBar"));
    m_showBar->setFocusPolicy(Qt::NoFocus);
    m_showBar->setFixedSize(44, 26);
    m_showBar->setIcon(QIcon(Utils::svgPixmap(QStringLiteral("assets/common/arrow_up.svg"), QSize(20, 20))));
    m_showBar->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; border-top-left-radius: "
                       "8px; border-top-right-radius: 8px; }")
            .arg(Theme::brandBlue.name()));
    m_showBar->hide();
    column->addWidget(m_showBar, 0, Qt::AlignRight);
    connect(m_showBar, &QToolButton::clicked, this, [this] {
        m_barVisible = true;
        renderBar();
    });
    m_root->addWidget(m_content);
    m_error = buildError();
    m_root->addWidget(m_error);

    // The screen is left only through its home button, the error view or the save flows.
    installBackAction(this, [] {});

    GrossingBloc& bloc = grossingBloc();
    // The print popups reach the grossing form's print path through PrintStations.
    CorvaLog::current().get<GrossingPrintPathImpl>();
    // The bloc outlives the screen and may still hold another tab from an earlier visit. Both
    // renderCounters and renderPanel read currentIndex, so it is set back to the grossing form's
    // tab.
    if (const GrossingLoaded* s = bloc.loaded(); s && s->currentIndex != 0)
        bloc.add(ChangeNavBarItemEvent{0});
    // isTopRoute reads this flag. Left at true by an earlier screen, it would hold back wedge
    // scans, Enter in the scan field and the auto-save.
    Utils::setPopupOpen(false);
    m_connectivityWatch = Utils::startConnectivityWatch(this);
    QPointer<GrossingView> guard(this);
    GrossingScreenActions::Hooks actionHooks;
    actionHooks.isMounted = [guard] { return !guard.isNull(); };
    actionHooks.jsonConfig = m_caseTypeConfig.jsonConfig;
    actionHooks.scrollToIndex = [guard](int index) {
        if (!guard)
            return;
        // After the frame, the page brings the verified cassette's card into view.
        QTimer::singleShot(0, guard, [guard, index] {
            // The counter may not be on screen, for instance with another tab open; then nothing
            // scrolls.
            if (CassetCounterWidget* counter = guard ? CassetCounterWidget::onScreen() : nullptr)
                counter->scrollToCassette(index);
        });
    };
    // The lambda only forwards: a coroutine lambda reads its captures from the lambda object,
    // which goes with the screen while the coroutine may still wait for the frame.
    actionHooks.openCommentDialog = [guard](QString comments, QString title, int index) {
        return openCommentDialog(guard, std::move(comments), std::move(title), index);
    };
    // Every verified cassette opens its comment dialog: one waits ready, built once the screen
    // has drawn and sits waiting for the first scan.
    QTimer::singleShot(kPrepareCommentDialogMs, this, &GrossingView::prepareCommentDialog);
    // The actions keep the hooks, so every hook must be filled in before this line moves them
    // away.
    m_actions = new GrossingScreenActions(bloc, form(), std::move(actionHooks), this);
    m_header = new GrossingHeader(m_jar.caseTypeDisplayName, *m_actions, m_content);
    // The rule and the body are already in the column, so index 0 puts the header above them.
    column->insertWidget(0, m_header);
    connect(m_header, &GrossingHeader::homePressed, this, &GrossingView::onHomePressed);
    connect(m_header, &GrossingHeader::printPressed, this, &GrossingView::onPrintPressed);
    connect(m_actions, &GrossingScreenActions::finishChanged, m_header, &GrossingHeader::requestRender);
    // The idle auto-save check; its timer runs with the screen.
    GrossingAutoSave::Hooks saveHooks;
    // A destroyed screen answers false here, as one under a popup does.
    saveHooks.isTopRoute = [guard] { return guard && guard->isTopRoute(); };
    saveHooks.isOverlayShown = [] { return AudioRecorder::isOverlayShown(); };
    saveHooks.isFormEdited = [] {
        const auto state = form().loadedState();
        // A form that is not loaded, or whose edited flag is unset, counts as unedited.
        return state && state->isGrossingAreaEdited.value_or(false);
    };
    saveHooks.save = [guard] {
        if (guard)
            detach(guard->m_actions->autoSave(), QStringLiteral("Error in the grossing auto-save: "));
    };
    m_autoSave = new GrossingAutoSave(std::move(saveHooks), this);
    detach(m_autoSave->start(), QStringLiteral("Error starting the grossing auto-save: "));
    // The recorder is shared by the whole application, so it is told which jar the screen is on.
    AudioRecorder::shared().jarDetails = m_jar;
    m_blinkTimer = new QTimer(this);
    m_blinkTimer->setObjectName(QStringLiteral("grossingBlinkTimer"));
    connect(m_blinkTimer, &QTimer::timeout, this, &GrossingView::blinkTick);
    // One tick flips the colour, so a full red and plain cycle takes two seconds.
    m_blinkTimer->start(1000);
    if (GrossingViewRules::showsStageWarning(m_jar.caseStatus, m_forceReload))
        QTimer::singleShot(0, this, [] { Utils::showSnackBar(GrossingViewRules::kNotInGrossingStage); });

    // Connected before the load event is added below, so no state that event causes is missed.
    connect(&bloc, &BlocBase::stateChanged, this, &GrossingView::render);
    connect(&CorvaLog::current().get<CasenotesBloc>(), &BlocBase::stateChanged, this,
            &GrossingView::renderCounters);
    connect(&CorvaLog::current().get<CasetagsBloc>(), &BlocBase::stateChanged, this,
            &GrossingView::renderCounters);
    connect(&CorvaLog::current().get<NavbarBloc>(), &BlocBase::stateChanged, this, &GrossingView::renderBar);
    // The form's state drives the header's save and Finish buttons and the scan field.
    connect(&form(), &GrossingAreaBloc::stateChanged, this, [this] {
        // The form locks the screen while the hand-over's stay question is up.
        renderActionLock();
        // Only what the header shows of the form redraws it.
        const auto state = form().loadedState();
        // -1 stands for no Finish button, so its appearing or going away counts as a change too.
        const int finish = m_actions->finishButton() ? int(*m_actions->finishButton()) : -1;
        // The positions are relied on below: first is save, at(1) is Finish, last is
        // siteNotSubmitted. A new entry must keep those three places or change the comparisons
        // with it.
        const QList<int> shown{int(m_actions->isSaveActive()), finish, int(state && state->siteNotSubmitted)};
        if (shown != m_headerShows) {
            // The save and Finish buttons change in place; the rest redraws the header.
            const QList<int> was = std::exchange(m_headerShows, shown);
            // While m_headerShows is still empty the sizes 0 and 3 differ, so the first pass
            // redraws the whole header and the element reads below are not reached. Later, {0, -1,
            // 0} turning into {1, -1, 0} differs in the first place alone and calls renderSave,
            // while a change in the last place redraws everything.
            if (was.size() != shown.size() || was.last() != shown.last()) {
                m_header->requestRender();
            } else {
                if (was.first() != shown.first())
                    m_header->renderSave();
                if (was.at(1) != shown.at(1))
                    m_header->requestFinish();
            }
        }
        // The box does not exist until renderCounters first shows the row.
        if (m_scanBox)
            m_scanBox->setVisible(form().loadedState().has_value());
    });
    new BarcodeKeyboardListener(this, [this](const QString& code) { onWedgeScan(code); });
    // Every pointer press on the screen counts as activity; a press outside the scan field frees it.
    qApp->installEventFilter(this);
    form().screenOpened();
    bloc.add(GetGrossingDetails::forJar(m_jar, m_forceReload));
    CorvaLog::current().get<NavbarBloc>().add(GetCaseAttributeCount{m_jar.caseId});
    m_printConfiguration = PrintEntry::storedPrintConfiguration();
    // stateChanged reports later changes, so the state already held is drawn once here. If it
    // belongs to another jar, that is the empty page.
    render();
    installFormHooks();
    // The audio overlay and the audio shortcuts, last of the opening steps.
    AudioRecorderOverlay::install(this);
    new GrossingKeyHandler(this, [self = QPointer<GrossingView>(this)] {
        if (!self || AudioRecorder::isOverlayShown())
            return;
        // The size comes from the window, as the overlay covers more than this widget; the
        // screen's own size is the fallback.
        AudioRecorder::showOverLay(self->window() ? self->window()->size() : self->size(),
                                   [self](std::function<void()> f) {
                                       // The change is applied first and the header drawn after
                                       // it, so the record button shows the new audio state. The
                                       // change may close the screen, hence the test of self that
                                       // follows.
                                       if (f)
                                           f();
                                       if (self)
                                           self->m_header->render();
                                   });
    });
}

// Fills the set of callbacks and hands it to GrossingAreaBloc in one call at the end. The form
// outlives the screen, so the callbacks that need the screen go through the QPointer and do
// nothing once it is gone.
void GrossingView::installFormHooks()
{
    // The form's save flow reaches this screen through these while it is open.
    QPointer<GrossingView> self(this);
    GrossingAreaScreenHooks hooks;
    hooks.closeScreen = [self] {
        if (self)
            Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
    };
    hooks.openJarPicker = [self](const QList<JarDetailsModel>& jars, const AccountCaseTypeConfig& config,
                                 const GrossingDetailsSaveModel& payload, bool isFinish,
                                 const QString& current) {
        if (!self)
            return;
        // savePayload and isFinish travel with the request, so the jar picker can carry on the
        // save that was under way.
        JarPickerFlow::Request request;
        request.jars = jars;
        request.fromGrossingScreen = true;
        request.currentJarLabel = current;
        request.caseTypeConfig = config;
        request.savePayload = payload;
        request.isFinish = isFinish;
        JarPopUp::open(self, request);
    };
    hooks.overridePreviousState = [self](JarDetailsModel jar) -> QCoro::Task<std::optional<QString>> {
        // The flow waits until the question is answered: the reason given, or nothing on "No",
        // on the close button or when the reason dialog was left and the question then closed.
        // It waits on a one-shot its own frame holds, so the answer always resumes it.
        struct Wait {
            std::optional<QString> answer;
            // True while the reason dialog is open. It tells the question's close callback that
            // the reason dialog's own code will finish the wait.
            bool overriding = false;
            std::shared_ptr<OneShot> answered = OneShot::create();
        };
        // Shared, because two popup callbacks, the detached coroutine and this frame all use it
        // and may end in any order.
        auto wait = std::make_shared<Wait>();
        const std::shared_ptr<OneShot> answered = wait->answered;
        auto finish = [wait] { wait->answered->complete(true); };
        Utils::showPreviousStateValidation(
            [self, jar, wait, finish](std::shared_ptr<PopupHandle> question) {
                // Ignores a second press while the reason dialog is open, and any press once the
                // wait has been answered.
                if (wait->overriding || wait->answered->isCompleted())
                    return;
                wait->overriding = true;
                // This coroutine lambda captures nothing and takes all it needs as parameters.
                // Parameters are copied into the coroutine's frame, while the lambda object itself
                // goes at the end of this statement, so a capture read after the co_await would be
                // dangling.
                detach(
                    [](QPointer<GrossingView> self, JarDetailsModel jar, std::shared_ptr<Wait> wait,
                       std::function<void()> finish, std::shared_ptr<PopupHandle> question) -> QCoro::Task<> {
                        OverrideReasonArgs args;
                        args.labOrgId = QString::number(jar.labOrgId);
                        args.caseId = jar.caseId;
                        args.caseStatus = jar.caseStatus;
                        args.materialId = jar.specimenMaterialID;
                        args.materialName = jar.accessionNumber;
                        args.sequenceLabel = jar.sequenceLabel;
                        args.moduleName = ModuleName::grossing;
                        args.recordAudit = false; // audited after the save
                        const auto [overridden, reason] =
                            co_await OverridePreviousStateValidationCmtPopup::open(self, args, question);
                        // Reset before the question is closed, so that its close callback may
                        // finish the wait by itself.
                        wait->overriding = false;
                        if (overridden) {
                            // The answer is stored before the close and before finish, because
                            // either may resume the flow, which reads it straight away.
                            wait->answer = reason;
                            question->close();
                            finish();
                        } else if (!question->isOpen()) {
                            finish();
                        }
                    }(self, jar, wait, finish, question),
                    QStringLiteral("Error in the previous-state override: "));
            },
            [wait, finish] {
                // Covers the question closing with no reason dialog open. Otherwise the reason may
                // still be on its way, and finishing now would lose it.
                if (!wait->overriding)
                    finish();
            });
        // From here on just the frame's own locals, answered and wait, are used. The captured self
        // belongs to the lambda object, which may have been replaced or destroyed during the wait.
        co_await answered->wait();
        co_return wait->answer;
    };
    hooks.attributeData = [](const QString& key) {
        // The form is fetched at call time, so the answer follows the present form; with none
        // loaded the list is empty.
        const auto form = CorvaLog::current().get<GrossingAreaBloc>().loadedState();
        return form ? GrossingViewRules::getAttributeDataFromKey(key, *form) : QStringList();
    };
    CorvaLog::current().get<GrossingAreaBloc>().setScreenHooks(hooks);
}

// The timers are stopped before the members go, so that none fires into a half-destroyed screen.
GrossingView::~GrossingView()
{
    for (QTimer* timer : timers())
        if (timer)
            timer->stop();
    // It lies on the window, not on this screen.
    delete m_nextCommentDialog.data();
}

// Keeps at most one dialog in reserve: the call does nothing while one is waiting, so it may be
// scheduled freely. The dialog's parent is the window, which is why the destructor deletes an
// unused one itself.
void GrossingView::prepareCommentDialog()
{
    if (!m_nextCommentDialog && window())
        m_nextCommentDialog =
            CaseCommentDialogue::prepare(window(), &CorvaLog::current().get<GrossingAreaBloc>());
}

// Works from the guard and by-value parameters instead of this, since the screen may be destroyed
// at either co_await. nullopt means that no dialog was opened; otherwise the list holds the
// comment first and the template ids second, an order the caller depends on.
QCoro::Task<std::optional<QStringList>>
GrossingView::openCommentDialog(QPointer<GrossingView> guard, QString comments, QString title, int index)
{
    if (!guard)
        co_return std::nullopt;
    // The scan's answer (the tick, "Cassette Verified", the header) reaches the screen first;
    // the dialog and the dimmed window under it come with the frame after.
    co_await Utils::afterPaint(guard);
    // Asked again after the wait for the frame: in that time the screen may have closed or another
    // popup may have come up.
    if (!guard || !guard->isTopRoute())
        co_return std::nullopt;
    // Null when the scan came before the timer had prepared one, or when the reserve has just been
    // used; then the dialog is built on the spot, with the same form bloc.
    CaseCommentDialogue* prepared = guard->takePreparedCommentDialog();
    QCoro::Task<CassetteCommentEditor::Result> dialog;
    if (prepared)
        dialog = CaseCommentDialogue::open(prepared, comments, title, index);
    else
        dialog = CaseCommentDialogue::open(guard->window(), comments, title, index,
                                           &CorvaLog::current().get<GrossingAreaBloc>());
    // The dialog may stay open for long and the screen may close under it, so guard is not touched
    // after this line.
    const CassetteCommentEditor::Result result = co_await std::move(dialog);
    co_return QStringList{result.comment, result.templateIds};
}

// Hands the reserve dialog over, or null. The member is cleared so that the destructor no longer
// deletes a dialog now in use and prepareCommentDialog is free to build the next one.
CaseCommentDialogue* GrossingView::takePreparedCommentDialog()
{
    CaseCommentDialogue* dialog = m_nextCommentDialog.data();
    m_nextCommentDialog = nullptr;
    // The next cassette's, once this one has shown.
    QTimer::singleShot(kPrepareCommentDialogMs, this, &GrossingView::prepareCommentDialog);
    return dialog;
}

// Entries may be null, for example when the auto-save object does not exist, so callers test each
// one.
QList<QTimer*> GrossingView::timers() const
{
    return {m_connectivityWatch.data(), m_blinkTimer, m_autoSave ? m_autoSave->timer() : nullptr};
}

// The page is built once with an empty message; render fills in the text when the bloc reports an
// error.
QWidget* GrossingView::buildError()
{
    auto* page = new QWidget(m_root);
    page->setObjectName(QStringLiteral("grossingErrorView"));
    auto* column = new QVBoxLayout(page);
    column->setAlignment(Qt::AlignCenter);
    m_errorMessage = new QLabel(page);
    m_errorMessage->setObjectName(QStringLiteral("grossingErrorMessage"));
    m_errorMessage->setStyleSheet(
        QStringLiteral("font-size: 26px; font-weight: 600; color: %1;").arg(Theme::brandBlue.name()));
    m_errorMessage->setAlignment(Qt::AlignCenter);
    column->addWidget(m_errorMessage);
    auto* row = new QHBoxLayout;
    auto* close = new QPushButton(QStringLiteral("Close"), page);
    close->setObjectName(QStringLiteral("grossingErrorClose"));
    connect(close, &QPushButton::clicked, this, [] {
        // A true answer from refuseLeavingJar keeps the error page open.
        if (!AudioNotes::refuseLeavingJar())
            Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
    });
    auto* retry = new QPushButton(QStringLiteral("Retry"), page);
    retry->setObjectName(QStringLiteral("grossingErrorRetry"));
    // Asks for the same jar again with the reload flag false, whatever the screen was opened with.
    // The outcome arrives through render, like that of the first load.
    connect(retry, &QPushButton::clicked, this,
            [this] { grossingBloc().add(GetGrossingDetails::forJar(m_jar, false)); });
    row->addWidget(close);
    row->addWidget(retry);
    column->addLayout(row);
    return page;
}

// Three things can cover the screen: another page of the stack it sits in, an overlay dialog, or a
// popup known just by the global flag. With a parent that is no QStackedWidget the first test is
// skipped. The const_cast is there because topRoute takes a non-const widget.
bool GrossingView::isTopRoute() const
{
    const auto* stack = qobject_cast<const QStackedWidget*>(parentWidget());
    if (stack && stack->currentWidget() != this)
        return false;
    return !OverlayDialog::topRoute(const_cast<GrossingView*>(this)) && !Utils::isPopupOpen();
}

// isVisible stays true for a widget scrolled out of the body's viewport, so the visible region is
// tested as well; it is empty when the scroll area clips the whole box.
bool GrossingView::isScanSectionVisible() const
{
    return m_scanBox && m_scanBox->isVisible() && !m_scanBox->visibleRegion().isEmpty();
}

// Takes codes typed by a scanner while no text field is meant to receive them. Each early return
// drops the code: it is neither queued nor tried again later.
void GrossingView::onWedgeScan(const QString& code)
{
    if (!m_scanBox || !m_scanBox->isVisible())
        return;
    // The focused scan field takes the keystrokes itself and hands them over with Enter, so one
    // scan is verified once.
    if (m_scanBox->field()->hasFocus())
        return;
    // The characters are going into the gross description as typing, so they are not a cassette
    // scan.
    if (GrossDescriptionWindows::typingFocusWithin(this))
        return;
    if (Utils::isLoaderVisible() || !isTopRoute())
        return;
    // Unlike text typed into the scan field, a wedge code goes through wedgeText first, and the
    // empty test is made on its result.
    const QString text = GrossingScreenRules::wedgeText(code);
    if (text.isEmpty())
        return;
    Utils::updateLastUpdatedTime();
    detach(m_actions->verifyCassette({}, text), QStringLiteral("Error verifying a cassette: "));
}

// Watches presses and lets them through: the base class call returns false, so the pressed widget
// still gets its event.
bool GrossingView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // isAncestorOf covers children within the same window. A press in a separate dialog window
        // neither counts as activity here nor takes the focus away.
        if (widget && (widget == this || isAncestorOf(widget))) {
            Utils::updateLastUpdatedTime();
            // The icon is left out because its click submits the field's text, and the field keeps
            // its focus for that.
            if (m_scanBox && m_scanBox->field()->hasFocus() && widget != m_scanBox->field() &&
                widget != m_scanBox->icon())
                m_scanBox->field()->clearFocus();
            // So does a tap beside the gross description: the header's icons and links take no
            // focus themselves, and the next scan would be typed into the description. (A tap in
            // it reaches its parents too when it passes it on: its point decides.)
            QWidget* focused = QApplication::focusWidget();
            // The global position is used because the event's local point belongs to the watched
            // widget, while the test below needs it in the focused one's coordinates.
            const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            if (focused && GrossDescriptionWindows::typingFocusWithin(this) &&
                !focused->rect().contains(focused->mapFromGlobal(at)))
                focused->clearFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Draws the page for the bloc's present state and may be called at any time. An error is tested
// first and shown without comparing jars. The counter row and the panel decide for themselves what
// to rebuild, so a repeated call keeps an open form.
void GrossingView::render()
{
    const GrossingState& state = grossingBloc().state();
    if (const auto* error = std::get_if<GrossingError>(&state)) {
        m_errorMessage->setText(error->message);
        m_root->setCurrentWidget(m_error);
        return;
    }
    const GrossingLoaded* s = std::get_if<GrossingLoaded>(&state);
    // A cleared state (the screen being left) shows nothing of another jar.
    if (!s || s->jarDetails != m_jar) {
        m_root->setCurrentIndex(0);
        return;
    }
    m_root->setCurrentWidget(m_content);
    renderActionLock();
    m_header->render();
    renderCounters();
    renderPanel();
    renderBar();
}

// The attribute covers the children too, so one flag on the header and one on the body block every
// button and field in them for the mouse. The navigation strip lies outside both, and keyboard
// input is not affected.
void GrossingView::renderActionLock()
{
    const auto formState = form().loadedState();
    const bool disabled = formState && formState->disableActionOnGrossingView;
    m_header->setAttribute(Qt::WA_TransparentForMouseEvents, disabled);
    m_body->setAttribute(Qt::WA_TransparentForMouseEvents, disabled);
}

// Empties the row and builds it again from three blocs: the jar's details, the case notes and the
// case tags. Any of them may change alone, which is why each one's signal leads here.
void GrossingView::renderCounters()
{
    QLayout* row = m_counters->layout();
    // takeAt releases the layout item but does not delete its widget, so both are deleted by hand.
    // The stretch item has no widget, and deleting null does nothing.
    while (QLayoutItem* item = row->takeAt(0)) {
        // The scan field keeps its text and focus across redraws.
        if (item->widget() != m_scanBox)
            delete item->widget();
        delete item;
    }
    const GrossingLoaded* s = grossingBloc().loaded();
    const auto* notes = std::get_if<CaseNotesLoaded>(&CorvaLog::current().get<CasenotesBloc>().state());
    const auto* tags = std::get_if<CaseTagsLoaded>(&CorvaLog::current().get<CasetagsBloc>().state());
    // All parts must be there at once: the grossing tab open, notes and tags loaded, and details
    // that belong to this jar. Until then the row stays hidden and empty; the scan box survives as
    // a child of m_counters.
    const bool shown = s && s->currentIndex == 0 && notes && tags && s->jarDetails == m_jar;
    m_counters->setVisible(shown);
    if (!shown)
        return;
    auto* layout = static_cast<QHBoxLayout*>(row);
    const qint64 jarCase = m_jar.caseId;
    // Copied into the audio lambdas by value: the state behind s may be replaced before the card
    // is clicked.
    const qint64 caseId = s->caseInformation.caseId;
    auto card = [this, layout](const QString& key, const QString& title, qsizetype count,
                               std::function<void()> onTitle, std::function<void()> onAdd) {
        const QString name = QStringLiteral("grossing") + key;
        const CaseCountCard::Parts card =
            CaseCountCard::make({name + QStringLiteral("Card"), name + QStringLiteral("Add"),
                                 name + QStringLiteral("Title"), QString()},
                                title, m_counters);
        card.setCount(GrossingViewRules::countText(count));
        // card.card is the context object, so the connection ends with the card when the next
        // redraw deletes it.
        connect(card.title, &QPushButton::clicked, card.card, onTitle);
        connect(card.add, &QPushButton::clicked, card.card, onAdd);
        layout->addWidget(card.card);
    };
    card(
        QStringLiteral("CaseNotes"), QStringLiteral("Case Notes"), notes->caseNotes.size(),
        [this, jarCase] { CaseNotesCommonPopup::open(this, jarCase, true); },
        [this, jarCase] { CaseNotesCommonPopup::open(this, jarCase, false); });
    // Without organization tags there is nothing to choose from, so the card is left out even if
    // the case has tags of its own.
    if (!tags->organizationTags.isEmpty())
        card(
            QStringLiteral("CaseTags"), QStringLiteral("Case Tags"), tags->caseTags.size(),
            [this, jarCase] { CaseTagsView::open(this, jarCase); },
            [this, jarCase] { CaseTagsView::open(this, jarCase); });
    card(
        QStringLiteral("AudioFiles"), QStringLiteral("Audio Files"), s->audioFiles.size(),
        [this, caseId] { AudioPopup::open(this, caseId, true); },
        [this, caseId] { AudioPopup::open(this, caseId, false); });
    card(
        QStringLiteral("Images"), QStringLiteral("Images"), s->grossingImages.size(),
        [this] { GrossingImagesPopup::open(window(), {}); },
        [this] {
            detach(GrossingImagesPopup::openFromAddButton(window()),
                   QStringLiteral("Error adding a grossing image: "));
        });
    // The stretch takes the spare width and pushes the scan field to the right end.
    layout->addStretch(1);
    // Created on the first full draw and then reused, which is what lets the loop above spare it.
    // m_actions exists by now, as the constructor makes it before its first render.
    if (!m_scanBox)
        m_scanBox = new GrossingScanBox(
            *m_actions, [this] { return isTopRoute(); }, m_counters);
    layout->addWidget(m_scanBox);
    m_scanBox->setVisible(form().loadedState().has_value());
    // Set again on every redraw, since the width is worked out from the screen.
    m_scanBox->field()->setFixedWidth(CaseNotesRowLook::fieldWidth(this));
}

// Swaps the panel when the tab or the case changes. With tab 2 of case 7 open, another state for
// tab 2 of case 7 returns early, so text, scroll position and focus in the panel survive; tab 3,
// or tab 2 of case 8, builds a new one.
void GrossingView::renderPanel()
{
    const GrossingLoaded* s = grossingBloc().loaded();
    if (!s)
        return;
    const CaseInfoModel& info = s->caseInformation;
    if (m_panel && m_panelIndex == s->currentIndex && m_panelCase == info.caseId)
        return;
    if (m_panel) {
        m_panelHolder->removeWidget(m_panel);
        // Deleted later rather than at once, because the state change may have started in a click
        // inside this very panel.
        m_panel->deleteLater();
    }
    m_panelIndex = s->currentIndex;
    m_panelCase = info.caseId;
    QWidget* panel = nullptr;
    switch (s->currentIndex) {
    case 1:
        panel = new PatientInformationView;
        break;
    case 2:
        panel = new QAView(info.caseId, QStringLiteral("qa"));
        break;
    case 3:
        panel = new QAView(info.caseId, QStringLiteral("flags"));
        break;
    case 4:
        panel = new CaseAuditDetailsView;
        break;
    case 5:
        panel = new CaseInformationView(info.caseType);
        break;
    case 6:
        panel = new InternalDocAndAttachmentsView(info.caseId, info.status);
        break;
    // Index 0 and any unlisted index open the grossing form. The other panels are made without a
    // parent and get one from addWidget below.
    default:
        panel = new GrossingAreaWidget(m_caseTypeConfig, m_body);
        break;
    }
    // A panel that names itself keeps its name; one without gets its index, so an unnamed panel on
    // tab 4 becomes "grossingPanel4".
    panel->setObjectName(panel->objectName().isEmpty() ? QStringLiteral("grossingPanel%1").arg(m_panelIndex)
                                                       : panel->objectName());
    panel->setProperty("grossingPanel", m_panelIndex);
    m_panelHolder->addWidget(panel);
    m_panel = panel;
}

// Runs every second but redraws the header just when the colour changes. While recording, false
// turns to true, then back to false, with a redraw each time. Once recording stops, next is false:
// a red button is drawn plain one last time and later ticks do nothing.
void GrossingView::blinkTick()
{
    const bool recording = AudioNotesRules::recordButtonBlinks(
        AudioRecorder::isOverlayShown(), AudioRecorder::shared(), AudioRecorderServices::recordState());
    const bool next = recording ? !m_header->blinkRed() : false;
    if (next != m_header->blinkRed()) {
        m_header->setBlinkRed(next);
        m_header->render();
    }
}

#include "moc_GrossingView.cpp"
