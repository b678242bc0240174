#include "view/grossing_module/grossing/GrossingView.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/ConnectivityWatch.h"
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
#include "view/grossing_module/grossing/audio/AudioPopup.h"
#include "view/grossing_module/grossing/audio/AudioRecorder.h"
#include "view/grossing_module/grossing/audio/GrossingKeyHandler.h"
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
#include "view/grossing_module/grossing_area/bloc/GrossingAreaSeam.h"
#include "view/grossing_module/grossing_area/fields/CassetCounterWidget.h"
#include "view/grossing_module/home/JarPopUp.h"
#include "view/internal_doc_and_attach/InternalDocAndAttachmentsView.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/patient_information/PatientInformationView.h"
#include "view/patient_information/bloc/PatientInformationBloc.h"
#include "view/printing/PrintingHoopersPopUp.h"
#include "view/printing/PrintingPopUp.h"
#include "view/qa_flags/QACommentPopup.h"
#include "view/qa_flags/QAView.h"
#include "view/qa_flags/bloc/QABloc.h"
#include "view/shell/Theme.h"
#include "view/verification_module/VerificationBottomNavBar.h"
#include "view/widgets/BackAction.h"
#include "view/widgets/CaseCommentDialogue.h"
#include "view/widgets/OverridePreviousStateValidationCmtPopup.h"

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

namespace {

GrossingBloc& grossingBloc()
{
    return CorvaLog::current().get<GrossingBloc>();
}

GrossingAreaBlocSeam& form()
{
    return CorvaLog::current().get<GrossingAreaBlocSeam>();
}

// A label that acts on a click.
class ClickLabel : public QLabel {
public:
    ClickLabel(const QString& text, std::function<void()> onClick, QWidget* parent)
        : QLabel(text, parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

QToolButton* headerButton(const QString& name, const QString& asset, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tip);
    button->setIcon(QIcon(Utils::svgPixmap(asset, QSize(26, 26), QColor(Qt::white))));
    button->setIconSize(QSize(26, 26));
    button->setFixedSize(42, 42);
    button->setStyleSheet(
        QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 21px; }"
                       "QToolButton:hover { background: rgba(255,255,255,40); }"));
    return button;
}

} // namespace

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
    m_root->addWidget(new QWidget(m_root)); // states other than loaded or error: empty

    m_content = new QWidget(m_root);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new QWidget(m_content);
    m_header->setObjectName(QStringLiteral("grossingHeader"));
    m_header->setAttribute(Qt::WA_StyledBackground);
    m_header->setStyleSheet(
        QStringLiteral("#grossingHeader { background: %1; } #grossingHeader QLabel { color: white; }")
            .arg(Theme::brandBlue.name()));
    m_header->setFixedHeight(74);
    new QHBoxLayout(m_header);
    column->addWidget(m_header);
    auto* rule = new QFrame(m_content);
    rule->setFrameShape(QFrame::HLine);
    column->addWidget(rule);
    m_body = new QScrollArea(m_content);
    m_body->setObjectName(QStringLiteral("grossingBody"));
    m_body->setWidgetResizable(true);
    m_body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* bodyContent = new QWidget(m_body);
    auto* bodyColumn = new QVBoxLayout(bodyContent);
    m_counters = new QWidget(bodyContent);
    m_counters->setObjectName(QStringLiteral("grossingCounters"));
    new QHBoxLayout(m_counters);
    bodyColumn->addWidget(m_counters);
    auto* grey = new QFrame(bodyContent);
    grey->setFrameShape(QFrame::HLine);
    bodyColumn->addWidget(grey);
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
    if (const GrossingLoaded* s = bloc.loaded(); s && s->currentIndex != 0)
        bloc.add(ChangeNavBarItemEvent{0});
    Utils::setPopupOpen(false);
    m_connectivityWatch = Utils::startConnectivityWatch(this);
    QPointer<GrossingView> guard(this);
    GrossingScreenActions::Hooks actionHooks;
    actionHooks.isMounted = [guard] { return !guard.isNull(); };
    actionHooks.jsonConfig = m_caseTypeConfig.jsonConfig;
    actionHooks.scrollToIndex = [guard](int index) {
        if (!guard)
            return;
        // After the frame, the form's cassette list brings the verified cassette into view.
        QTimer::singleShot(0, guard, [guard, index] {
            QScrollArea* list = guard ? CassetCounterWidget::scrollController() : nullptr;
            if (!list || !list->widget())
                return;
            if (auto* card =
                    list->widget()->findChild<QWidget*>(QStringLiteral("cassetteCard_%1").arg(index)))
                list->ensureWidgetVisible(card);
        });
    };
    actionHooks.openCommentDialog = [guard](QString comments, QString title,
                                            int index) -> QCoro::Task<std::optional<QStringList>> {
        if (!guard)
            co_return std::nullopt;
        const CassetteCommentEditor::Result result = co_await CaseCommentDialogue::open(
            guard->window(), comments, title, index, &CorvaLog::current().get<GrossingAreaBlocSeam>());
        co_return QStringList{result.comment, result.templateIds};
    };
    m_actions = new GrossingScreenActions(bloc, form(), std::move(actionHooks), this);
    connect(m_actions, &GrossingScreenActions::scanResultChanged, this, &GrossingView::styleScanField);
    connect(m_actions, &GrossingScreenActions::clearScanField, this, [this] {
        if (m_scanField)
            m_scanField->clear();
    });
    connect(m_actions, &GrossingScreenActions::finishChanged, this, &GrossingView::requestHeader);
    // The idle auto-save check; its timer runs with the screen.
    GrossingAutoSave::Hooks saveHooks;
    saveHooks.isTopRoute = [guard] { return guard && guard->isTopRoute(); };
    saveHooks.isOverlayShown = [] { return AudioRecorder::isOverlayShown(); };
    saveHooks.isFormEdited = [] {
        const auto state = form().loadedState();
        return state && state->isGrossingAreaEdited.value_or(false);
    };
    saveHooks.save = [guard] {
        if (guard)
            detach(guard->m_actions->autoSave(), QStringLiteral("Error in the grossing auto-save: "));
    };
    m_autoSave = new GrossingAutoSave(std::move(saveHooks), this);
    detach(m_autoSave->start(), QStringLiteral("Error starting the grossing auto-save: "));
    AudioRecorder::shared().jarDetails = m_jar;
    m_blinkTimer = new QTimer(this);
    m_blinkTimer->setObjectName(QStringLiteral("grossingBlinkTimer"));
    connect(m_blinkTimer, &QTimer::timeout, this, &GrossingView::blinkTick);
    m_blinkTimer->start(1000);
    if (GrossingViewRules::showsStageWarning(m_jar.caseStatus, m_forceReload))
        QTimer::singleShot(0, this, [] { Utils::showSnackBar(GrossingViewRules::kNotInGrossingStage); });

    connect(&bloc, &BlocBase::stateChanged, this, &GrossingView::render);
    connect(&CorvaLog::current().get<CasenotesBloc>(), &BlocBase::stateChanged, this,
            &GrossingView::renderCounters);
    connect(&CorvaLog::current().get<CasetagsBloc>(), &BlocBase::stateChanged, this,
            &GrossingView::renderCounters);
    connect(&CorvaLog::current().get<NavbarBloc>(), &BlocBase::stateChanged, this, &GrossingView::renderBar);
    // The form's state drives the header's save and Finish buttons and the scan field.
    if (auto* area = dynamic_cast<GrossingAreaBloc*>(&form()))
        connect(area, &GrossingAreaBloc::stateChanged, this, [this] {
            // Only what the header shows of the form redraws it.
            const auto state = form().loadedState();
            const int finish = m_actions->finishButton() ? int(*m_actions->finishButton()) : -1;
            const QList<int> shown{int(m_actions->isSaveActive()), finish,
                                   int(state && state->siteNotSubmitted)};
            if (shown != m_headerShows) {
                m_headerShows = shown;
                requestHeader();
            }
            if (m_scanBox)
                m_scanBox->setVisible(form().loadedState().has_value());
        });
    new BarcodeKeyboardListener(this, [this](const QString& code) { onWedgeScan(code); });
    // Every pointer press on the screen counts as activity; a press outside the scan field frees it.
    qApp->installEventFilter(this);
    bloc.add(GetGrossingDetails::forJar(m_jar, m_forceReload));
    CorvaLog::current().get<NavbarBloc>().add(GetCaseAttributeCount{m_jar.caseId});
    m_printConfiguration = SharedPref::instance().getPrintConfiguration();
    render();
    installFormHooks();
    // The audio overlay and the audio shortcuts, last of the opening steps.
    AudioRecorderOverlay::install(this);
    new GrossingKeyHandler(this, [self = QPointer<GrossingView>(this)] {
        if (!self || AudioRecorder::isOverlayShown())
            return;
        AudioRecorder::showOverLay(self->window() ? self->window()->size() : self->size(),
                                   [self](std::function<void()> f) {
                                       if (f)
                                           f();
                                       if (self)
                                           self->renderHeader();
                                   });
    });
}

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
            bool overriding = false;
            std::shared_ptr<OneShot> answered = OneShot::create();
        };
        auto wait = std::make_shared<Wait>();
        const std::shared_ptr<OneShot> answered = wait->answered;
        auto finish = [wait] { wait->answered->complete(true); };
        Utils::showPreviousStateValidation(
            [self, jar, wait, finish](std::shared_ptr<PopupHandle> question) {
                if (wait->overriding || wait->answered->isCompleted())
                    return;
                wait->overriding = true;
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
                        wait->overriding = false;
                        if (overridden) {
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
                if (!wait->overriding)
                    finish();
            });
        co_await answered->wait();
        co_return wait->answer;
    };
    hooks.attributeData = [](const QString& key) {
        const auto form = CorvaLog::current().get<GrossingAreaBlocSeam>().loadedState();
        return form ? GrossingViewRules::getAttributeDataFromKey(key, *form) : QStringList();
    };
    CorvaLog::current().get<GrossingAreaBlocSeam>().setScreenHooks(hooks);
}

GrossingView::~GrossingView()
{
    for (QTimer* timer : timers())
        if (timer)
            timer->stop();
}

QList<QTimer*> GrossingView::timers() const
{
    return {m_connectivityWatch.data(), m_blinkTimer, m_autoSave ? m_autoSave->timer() : nullptr};
}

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
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
    });
    auto* retry = new QPushButton(QStringLiteral("Retry"), page);
    retry->setObjectName(QStringLiteral("grossingErrorRetry"));
    connect(retry, &QPushButton::clicked, this,
            [this] { grossingBloc().add(GetGrossingDetails::forJar(m_jar, false)); });
    row->addWidget(close);
    row->addWidget(retry);
    column->addLayout(row);
    return page;
}

QWidget* GrossingView::buildNavStrip()
{
    // The verification screen's bar serves here: its seven places are the grossing bar's order.
    m_bar = new VerificationBottomNavBar(m_content);
    m_bar->setObjectName(QStringLiteral("grossingBottomNavBar"));
    connect(m_bar, &VerificationBottomNavBar::iconTapped, this, [this](int position) {
        detach(onBarTap(GrossingScreenRules::kBarOrder.value(position)),
               QStringLiteral("Error in the grossing bottom bar: "));
    });
    connect(m_bar, &VerificationBottomNavBar::collapseTapped, this, [this] {
        m_barVisible = false;
        renderBar();
    });
    return m_bar;
}

void GrossingView::renderBar()
{
    const GrossingLoaded* s = grossingBloc().loaded();
    const bool loaded = s && s->jarDetails == m_jar;
    const int position = loaded ? int(GrossingScreenRules::kBarOrder.indexOf(s->currentIndex)) : -1;
    m_bar->render(loaded && m_barVisible, loaded, position, CorvaLog::current().get<NavbarBloc>().state());
    m_showBar->setVisible(loaded && !m_barVisible);
}

QCoro::Task<> GrossingView::onBarTap(int index)
{
    const GrossingLoaded* s = grossingBloc().loaded();
    if (!s || s->currentIndex == index)
        co_return;
    const int page = s->currentIndex;
    const QPointer<GrossingView> self(this);
    CorvaLog& c = CorvaLog::current();
    const auto formState = form().loadedState();
    const bool formEdited = formState && formState->isGrossingAreaEdited.value_or(false);
    const bool qaEdited = c.get<QABloc>().isQAEdited();
    const bool pending = PendingSupplementFile::instance().isPending();
    if (!formState || !(formEdited || qaEdited || pending)) {
        goToPanel(index);
        co_return;
    }
    PopupRequest prompt;
    prompt.message = GrossingScreenRules::leaveQuestion(page);
    prompt.popupType = CommonPopupType::info;
    prompt.width = 500;
    prompt.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("yes"), ThemeColor::brandBlue, true},
                      PopupButton{QStringLiteral("No"), QStringLiteral("no"), ThemeColor::grey}};
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(prompt);
    if (!self)
        co_return;
    QABloc& qa = c.get<QABloc>();
    if (answer.is(QStringLiteral("yes"))) {
        switch (GrossingScreenRules::yesAction(page)) {
        case GrossingScreenRules::YesAction::saveQA: {
            qa.add(IsQAModifiedEvent{false, this});
            // The page changes once the save called back (also with nothing to save).
            const bool saved = co_await qa.save({});
            if (self && saved)
                self->goToPanel(index);
            co_return;
        }
        case GrossingScreenRules::YesAction::discardAttachment:
            PendingSupplementFile::instance().discard();
            goToPanel(index);
            co_return;
        case GrossingScreenRules::YesAction::saveDirty: {
            // Whatever is unsaved is saved; the page changes only after every save succeeded.
            const bool saved = co_await GrossingStation::saveDirty(c.get<GrossingBloc>(), form(), qa,
                                                                   formEdited, qaEdited, pending);
            if (self && saved)
                self->goToPanel(index);
            co_return;
        }
        }
    }
    if (!answer.is(QStringLiteral("no")) || !GrossingScreenRules::noMoves(page))
        co_return;
    if (page == 0) {
        form().resetEditedVariables();
        if (const GrossingLoaded* now = grossingBloc().loaded())
            form().grossAreaData(
                GrossAreaDataEvent{.cassetCount = QString::number(now->specimenInfo.cassetteCount)});
    } else if (page == 2 || page == 3) {
        qa.add(ResetPageEvent{});
        qa.add(IsQAModifiedEvent{false, this});
    }
    goToPanel(index);
}

void GrossingView::goToPanel(int index)
{
    const GrossingLoaded* s = grossingBloc().loaded();
    if (!s)
        return;
    CorvaLog& c = CorvaLog::current();
    const qint64 caseId = m_jar.caseId;
    GrossingBloc& bloc = grossingBloc();
    switch (index) {
    case 0:
        // The grossing area reloads the jar (and returns to panel 0 when the reload ends).
        bloc.add(GetGrossingDetails::forJar(m_jar, false));
        return;
    case 5:
        bloc.add(ChangeNavBarItemEvent{5});
        c.get<CaseInformationBloc>().add(InitCaseInformation{caseId});
        return;
    case 1:
        bloc.add(ChangeNavBarItemEvent{1});
        c.get<PatientInformationBloc>().add(GetPatientInfo{s->caseInformation.patientId, caseId});
        return;
    case 2:
    case 3: {
        c.get<NavbarBloc>().add(GetCaseAttributeCount{caseId});
        c.get<QABloc>().add(ResetPageEvent{});
        bloc.add(ChangeNavBarItemEvent{index});
        const QString panel = index == 2 ? QStringLiteral("qa") : QStringLiteral("flags");
        // Without a stored user the page changes but loads nothing.
        detach(
            [](qint64 caseId, QString panel) -> QCoro::Task<> {
                const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
                if (user)
                    CorvaLog::current().get<QABloc>().add(FetchData{caseId, panel});
            }(caseId, panel),
            QStringLiteral("Error loading the checklist: "));
        return;
    }
    case 6:
        c.get<NavbarBloc>().add(GetCaseAttributeCount{caseId});
        bloc.add(ChangeNavBarItemEvent{6});
        return;
    case 4:
        c.get<QABloc>().add(ResetPageEvent{});
        c.get<CaseAuditDetailsBloc>().add(GetCaseAuditDetails{caseId});
        bloc.add(ChangeNavBarItemEvent{4});
        return;
    default:
        return;
    }
}

QWidget* GrossingView::buildScanBox()
{
    auto* box = new QWidget(m_counters);
    box->setObjectName(QStringLiteral("grossingScanBox"));
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    m_scanField = new QLineEdit(box);
    m_scanField->setObjectName(QStringLiteral("grossingCassetteScanField"));
    m_scanField->setPlaceholderText(GrossingScreenRules::kScanHint);
    m_scanIcon = new QToolButton(box);
    m_scanIcon->setObjectName(QStringLiteral("grossingCassetteScanIcon"));
    m_scanIcon->setFocusPolicy(Qt::NoFocus);
    m_scanIcon->setAutoRaise(true);
    m_scanIcon->setIconSize(QSize(22, 22));
    line->addWidget(m_scanField);
    line->addWidget(m_scanIcon);
    connect(m_scanField, &QLineEdit::textChanged, this, [this] {
        Utils::updateLastUpdatedTime();
        styleScanField();
    });
    connect(m_scanField, &QLineEdit::returnPressed, this, [this] {
        const QString text = m_scanField->text().trimmed();
        // Typed text is matched as typed: no ":" or "_" mapping on this path.
        if (isTopRoute() && !text.isEmpty())
            detach(m_actions->verifyCassette(m_actions->liveCassettes(), text),
                   QStringLiteral("Error verifying a cassette: "));
        m_scanField->clear();
    });
    connect(m_scanIcon, &QToolButton::clicked, this, &GrossingView::submitScanField);
    styleScanField();
    return box;
}

void GrossingView::submitScanField()
{
    detach(m_actions->verifyCassette(m_actions->liveCassettes(), m_scanField->text().trimmed()),
           QStringLiteral("Error verifying a cassette: "));
}

void GrossingView::styleScanField()
{
    if (!m_scanField)
        return;
    QColor border = Theme::borderBlue;
    QString icon = QStringLiteral("scanner");
    QColor iconColour = Theme::grey;
    switch (m_actions->scanResult()) {
    case GrossingScreenActions::ScanResult::success:
        border = Theme::checkGreen;
        icon = QStringLiteral("check");
        iconColour = Theme::checkGreen;
        break;
    case GrossingScreenActions::ScanResult::failure:
        border = Theme::mandatoryRed;
        icon = QStringLiteral("close_circle");
        iconColour = Theme::mandatoryRed;
        break;
    case GrossingScreenActions::ScanResult::none:
        if (!m_scanField->text().isEmpty()) {
            border = Theme::brandBlue;
            icon = QStringLiteral("arrow_forward");
            iconColour = Theme::brandBlue;
        }
        break;
    }
    m_scanField->setProperty("scanResult", int(m_actions->scanResult()));
    m_scanField->setStyleSheet(
        QStringLiteral(
            "QLineEdit { border: 2px solid %1; border-radius: 4px; padding: 6px; font-size: 16px; }")
            .arg(border.name()));
    m_scanIcon->setIcon(Utils::tintedIcon(icon, iconColour));
}

bool GrossingView::isTopRoute() const
{
    const auto* stack = qobject_cast<const QStackedWidget*>(parentWidget());
    if (stack && stack->currentWidget() != this)
        return false;
    return !OverlayDialog::topRoute(const_cast<GrossingView*>(this)) && !Utils::isPopupOpen();
}

bool GrossingView::isScanSectionVisible() const
{
    return m_scanBox && m_scanBox->isVisible() && !m_scanBox->visibleRegion().isEmpty();
}

void GrossingView::onWedgeScan(const QString& code)
{
    if (!m_scanField || !m_scanBox || !m_scanBox->isVisible())
        return;
    // The focused scan field takes the keystrokes itself and hands them over with Enter, so one
    // scan is verified once.
    if (m_scanField->hasFocus())
        return;
    if (auto* description = findChild<QWidget*>(QStringLiteral("grossingAreaDescription"));
        description && description->hasFocus())
        return;
    if (Utils::isLoaderVisible() || !isTopRoute())
        return;
    const QString text = GrossingScreenRules::wedgeText(code);
    if (text.isEmpty())
        return;
    Utils::updateLastUpdatedTime();
    detach(m_actions->verifyCassette({}, text), QStringLiteral("Error verifying a cassette: "));
}

bool GrossingView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget))) {
            Utils::updateLastUpdatedTime();
            if (m_scanField && m_scanField->hasFocus() && widget != m_scanField && widget != m_scanIcon)
                m_scanField->clearFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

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
    const auto formState = form().loadedState();
    const bool disabled = formState && formState->disableActionOnGrossingView;
    m_header->setAttribute(Qt::WA_TransparentForMouseEvents, disabled);
    m_body->setAttribute(Qt::WA_TransparentForMouseEvents, disabled);
    renderHeader();
    renderCounters();
    renderPanel();
    renderBar();
}

void GrossingView::requestHeader()
{
    // Redrawn after the current event: a tapped header button is never deleted in its own click.
    if (m_headerRequested)
        return;
    m_headerRequested = true;
    QTimer::singleShot(0, this, [this] {
        m_headerRequested = false;
        renderHeader();
    });
}

void GrossingView::renderHeader()
{
    const GrossingLoaded* s = grossingBloc().loaded();
    if (!s)
        return;
    QLayout* row = m_header->layout();
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* layout = static_cast<QHBoxLayout*>(row);
    layout->setContentsMargins(12, 4, 12, 4);
    const CaseInfoModel& info = s->caseInformation;
    layout->addWidget(Utils::priorityColor(info.priority, QMargins(4, 4, 4, 4), m_header));

    auto* block = new QWidget(m_header);
    block->setMaximumWidth(
        GrossingViewRules::headerBlockMaxWidth(s->specimenInfo.siteName, info.patientName));
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    auto* patientRow = new QHBoxLayout;
    const QString patientName = s->specimenInfo.patientName;
    auto* patient = new ClickLabel(
        GrossingViewRules::patientNameShown(info.patientName),
        [patientName] {
            QGuiApplication::clipboard()->setText(patientName);
            Utils::showSnackBar(GrossingViewRules::kPatientCopied);
        },
        block);
    patient->setObjectName(QStringLiteral("grossingPatientName"));
    if (info.patientName.size() > 37)
        patient->setToolTip(info.patientName);
    patientRow->addWidget(patient);
    auto* dob = new QLabel(QStringLiteral(" - ") + info.dob, block);
    dob->setObjectName(QStringLiteral("grossingDob"));
    patientRow->addWidget(dob);
    patientRow->addStretch(1);
    lines->addLayout(patientRow);
    auto* site = new QLabel(GrossingViewRules::siteNameShown(s->specimenInfo.siteName), block);
    site->setObjectName(QStringLiteral("grossingSiteName"));
    if (s->specimenInfo.siteName.size() > 60)
        site->setToolTip(s->specimenInfo.siteName);
    lines->addWidget(site);
    layout->addWidget(block);

    auto* divider = new QFrame(m_header);
    divider->setFrameShape(QFrame::VLine);
    layout->addWidget(divider);
    auto* caseBlock = new QWidget(m_header);
    auto* caseLines = new QVBoxLayout(caseBlock);
    caseLines->setContentsMargins(0, 0, 0, 0);
    auto* accRow = new QHBoxLayout;
    const QString accession = info.accessionNumber;
    auto* acc = new ClickLabel(
        accession,
        [accession] {
            QGuiApplication::clipboard()->setText(accession);
            Utils::showSnackBar(GrossingViewRules::kAccessionCopied);
        },
        caseBlock);
    acc->setObjectName(QStringLiteral("grossingAccession"));
    accRow->addWidget(acc);
    auto* caseType =
        new QLabel(QStringLiteral("(") + m_jar.caseTypeDisplayName + QStringLiteral(")"), caseBlock);
    caseType->setObjectName(QStringLiteral("grossingCaseType"));
    accRow->addWidget(caseType);
    accRow->addStretch(1);
    caseLines->addLayout(accRow);
    auto* jars = new QLabel(QStringLiteral("Jar(s): ") + info.jarsInfo, caseBlock);
    jars->setObjectName(QStringLiteral("grossingJars"));
    caseLines->addWidget(jars);
    layout->addWidget(caseBlock);
    layout->addStretch(1);

    const bool onForm = s->currentIndex == 0;
    if (s->enableAudioRecording && onForm) {
        auto* record = new QToolButton(m_header);
        record->setObjectName(QStringLiteral("grossingRecordButton"));
        record->setFocusPolicy(Qt::NoFocus);
        record->setToolTip(QStringLiteral("Record"));
        record->setFixedSize(42, 42);
        record->setText(QStringLiteral("\u25CF"));
        record->setToolButtonStyle(Qt::ToolButtonTextOnly);
        const AudioRecorder::SharedState& audio = AudioRecorder::shared();
        const QString colour = audio.isSavedAudioOpen ? ThemeColor::grey
                               : m_blinkRed           ? ThemeColor::mandatoryRed
                                                      : QStringLiteral("white");
        // A ring round the dot: it reads as a button, not as a status light.
        record->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; font-size: 22px; border: 2px solid %1; "
                           "border-radius: 21px; }"
                           "QToolButton:hover, QToolButton:focus { background: %2; }")
                .arg(colour, ThemeColor::brandBluePressed));
        connect(record, &QToolButton::clicked, this, [this] {
            AudioRecorder::SharedState& audio = AudioRecorder::shared();
            if (audio.isSavedAudioOpen || AudioRecorder::isOverlayShown())
                return;
            audio.isPlayerShown = false;
            audio.playingFromWhichPage = PlayingFromWhichPage::audioRecorder;
            AudioRecorder::showOverLay(window() ? window()->size() : size(),
                                       [self = QPointer<GrossingView>(this)](std::function<void()> f) {
                                           if (f)
                                               f();
                                           if (self)
                                               self->renderHeader();
                                       });
        });
        layout->addWidget(record);
    }
    if (onForm) {
        const bool active = m_actions->isSaveActive();
        auto* save = headerButton(QStringLiteral("grossingSaveButton"),
                                  QStringLiteral("assets/common/save.svg"), QStringLiteral("Save"), m_header);
        save->setIcon(QIcon(Utils::svgPixmap(QStringLiteral("assets/common/save.svg"), QSize(26, 26),
                                             active ? QColor(Qt::white) : Theme::grey)));
        save->setEnabled(active);
        connect(save, &QToolButton::clicked, this, [this] {
            GrossingScreenActions::SaveOptions options;
            options.reloadBlocOnSave = true;
            detach(m_actions->saveGrossing(false, options),
                   QStringLiteral("Error saving the grossing form: "));
        });
        layout->addWidget(save);
    }
    auto* home = headerButton(QStringLiteral("grossingHomeButton"), QStringLiteral("assets/common/home.svg"),
                              QStringLiteral("Home"), m_header);
    const AudioRecorder::SharedState& audio = AudioRecorder::shared();
    home->setEnabled(
        !(audio.isAudioOverlayActive && audio.playingFromWhichPage == PlayingFromWhichPage::audioRecorder));
    connect(home, &QToolButton::clicked, this, &GrossingView::onHomePressed);
    layout->addWidget(home);
    if (onForm) {
        const bool siteNotSubmitted = form().loadedState() && form().loadedState()->siteNotSubmitted;
        auto* print = headerButton(QStringLiteral("grossingPrintButton"),
                                   QStringLiteral("assets/common/print_disabled.svg"),
                                   QStringLiteral("Print"), m_header);
        print->setEnabled(!siteNotSubmitted);
        connect(print, &QToolButton::clicked, this, &GrossingView::onPrintPressed);
        layout->addWidget(print);
        if (const std::optional<bool> finish = m_actions->finishButton()) {
            const bool value = *finish;
            QWidget* button = Utils::buildFinishButton(
                QStringLiteral("Finish"),
                [self = QPointer<GrossingView>(this), value] {
                    if (self && !self->m_actions->isFinishInProgress())
                        detach(self->m_actions->finish(value), QStringLiteral("Error finishing the jar: "));
                },
                m_header);
            button->setObjectName(QStringLiteral("grossingFinish"));
            layout->addWidget(button);
        }
    }
    // The header's refresh, for the audio notes and the state holder.
    AudioRecorder::shared().caseHeaderRefresh = [self =
                                                     QPointer<GrossingView>(this)](std::function<void()> f) {
        if (f)
            f();
        if (self)
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->renderHeader();
            });
    };
}

void GrossingView::renderCounters()
{
    QLayout* row = m_counters->layout();
    while (QLayoutItem* item = row->takeAt(0)) {
        // The scan field keeps its text and focus across redraws.
        if (item->widget() != m_scanBox)
            delete item->widget();
        delete item;
    }
    const GrossingLoaded* s = grossingBloc().loaded();
    const auto* notes = std::get_if<CaseNotesLoaded>(&CorvaLog::current().get<CasenotesBloc>().state());
    const auto* tags = std::get_if<CaseTagsLoaded>(&CorvaLog::current().get<CasetagsBloc>().state());
    const bool shown = s && s->currentIndex == 0 && notes && tags && s->jarDetails == m_jar;
    m_counters->setVisible(shown);
    if (!shown)
        return;
    auto* layout = static_cast<QHBoxLayout*>(row);
    const qint64 jarCase = m_jar.caseId;
    const qint64 caseId = s->caseInformation.caseId;
    auto card = [this, layout](const QString& key, const QString& title, qsizetype count,
                               std::function<void()> onTitle, std::function<void()> onAdd) {
        auto* frame = new QFrame(m_counters);
        frame->setObjectName(QStringLiteral("grossing%1Card").arg(key));
        frame->setStyleSheet(
            QStringLiteral("QFrame#grossing%1Card { border: 1px solid %2; border-radius: 6px; }")
                .arg(key, ThemeColor::dividerGrey));
        auto* inner = new QHBoxLayout(frame);
        auto* titleButton = new QPushButton(
            title + QStringLiteral(" (") + GrossingViewRules::countText(count) + QStringLiteral(")"), frame);
        titleButton->setObjectName(QStringLiteral("grossing%1Title").arg(key));
        titleButton->setFlat(true);
        titleButton->setEnabled(bool(onTitle));
        if (onTitle)
            connect(titleButton, &QPushButton::clicked, frame, onTitle);
        inner->addWidget(titleButton);
        auto* add = new QPushButton(QStringLiteral("+"), frame);
        add->setObjectName(QStringLiteral("grossing%1Add").arg(key));
        add->setFixedSize(30, 30);
        add->setEnabled(bool(onAdd));
        if (onAdd)
            connect(add, &QPushButton::clicked, frame, onAdd);
        inner->addWidget(add);
        layout->addWidget(frame);
    };
    card(
        QStringLiteral("CaseNotes"), QStringLiteral("Case Notes"), notes->caseNotes.size(),
        [this, jarCase] { CaseNotesCommonPopup::open(this, jarCase, true); },
        [this, jarCase] { CaseNotesCommonPopup::open(this, jarCase, false); });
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
    layout->addStretch(1);
    if (!m_scanBox)
        m_scanBox = buildScanBox();
    layout->addWidget(m_scanBox);
    m_scanBox->setVisible(form().loadedState().has_value());
    m_scanField->setFixedWidth(std::max(160, int(window()->width() * 0.16)));
}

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
    default:
        panel = new GrossingAreaWidget(m_caseTypeConfig, m_body);
        break;
    }
    panel->setObjectName(panel->objectName().isEmpty() ? QStringLiteral("grossingPanel%1").arg(m_panelIndex)
                                                       : panel->objectName());
    panel->setProperty("grossingPanel", m_panelIndex);
    m_panelHolder->addWidget(panel);
    m_panel = panel;
}

void GrossingView::blinkTick()
{
    const bool recording =
        AudioRecorder::isOverlayShown() && AudioRecorder::shared().isAudioActionPending == false &&
        AudioRecorder::shared().playingFromWhichPage == PlayingFromWhichPage::audioRecorder;
    const bool next = recording ? !m_blinkRed : false;
    if (next != m_blinkRed) {
        m_blinkRed = next;
        renderHeader();
    }
}

void GrossingView::onHomePressed()
{
    if (m_leaving)
        return;
    const GrossingViewRules::Unsaved unsaved =
        GrossingViewRules::unsaved(form().loadedState(), CorvaLog::current().get<QABloc>().isQAEdited(),
                                   PendingSupplementFile::instance().isPending());
    Utils::setPopupOpen(false);
    auto leave = [] {
        AudioRecorder::closeOverlay();
        form().clear();
        grossingBloc().add(ClearGrossingBlocValues{});
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
    };
    if (!unsaved.any()) {
        m_leaving = true;
        leave();
        return;
    }
    PopupRequest prompt;
    prompt.message = GrossingViewRules::leaveQuestion(unsaved);
    prompt.popupType = CommonPopupType::info;
    prompt.width = 500;
    prompt.actions = {PopupButton{QStringLiteral("Yes"), QStringLiteral("yes"), ThemeColor::brandBlue, true},
                      PopupButton{QStringLiteral("No"), QStringLiteral("no"), ThemeColor::grey}};
    m_leaving = true;
    detach(
        [](QPointer<GrossingView> self, PopupRequest prompt, GrossingViewRules::Unsaved unsaved,
           std::function<void()> leave) -> QCoro::Task<> {
            const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(prompt);
            if (!self)
                co_return;
            CorvaLog& c = CorvaLog::current();
            if (answer.is(QStringLiteral("yes"))) {
                const bool saved = co_await GrossingStation::saveBeforeLeaving(
                    c.get<GrossingBloc>(), c.get<GrossingAreaBlocSeam>(), c.get<QABloc>(), unsaved.form,
                    unsaved.qa, unsaved.attachment);
                if (!self)
                    co_return;
                self->m_leaving = false;
                // A failed save keeps the screen; its message was shown by the save.
                if (saved) {
                    c.get<GrossingAreaBlocSeam>().clear();
                    Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
                }
            } else if (answer.is(QStringLiteral("no"))) {
                AudioRecorder::closeOverlay();
                c.get<QABloc>().add(ResetPageEvent{});
                self->m_leaving = false;
                if (!unsaved.attachment)
                    leave();
            } else {
                self->m_leaving = false;
            }
        }(this, prompt, unsaved, leave),
        QStringLiteral("Error leaving the grossing screen: "));
}

void GrossingView::onPrintPressed()
{
    CorvaLog& c = CorvaLog::current();
    GrossingPrintPathImpl& path = c.get<GrossingPrintPathImpl>();
    const QList<CaseMaterialInfoModel> live = GrossingViewRules::liveCassettes(path.formCassettes());
    const bool magazines = SharedPref::instance().gethoopersPreference();
    switch (GrossingViewRules::printRoute(m_printConfiguration, int(live.size()), magazines)) {
    case GrossingViewRules::PrintRoute::notConfigured:
        Utils::printNotConfigPopup();
        break;
    case GrossingViewRules::PrintRoute::printAtOnce: {
        // The one live cassette prints, wherever it sits in the form's list.
        const CaseMaterialInfoModel cassette = live.first();
        const QString sequenceLabel = grossingBloc().loaded()
                                          ? grossingBloc().loaded()->specimenInfo.sequenceLabel
                                          : m_jar.sequenceLabel;
        detach(
            [](GrossingPrintPathImpl& path, CaseMaterialInfoModel cassette,
               QString sequenceLabel) -> QCoro::Task<> {
                const std::optional<GrossingDetailsSaveModel> payload =
                    co_await path.saveGrossingDataPayload();
                if (!payload)
                    co_return;
                CassettePrintRequest request;
                request.payload = *payload;
                request.cassetteIndex = 0;
                request.cassetteList = {cassette};
                request.cassettesToPrint = {cassette};
                request.sequenceLabel = sequenceLabel;
                request.isfromPrintPopup = false;
                path.sendPrintDataForCassette(request);
            }(path, cassette, sequenceLabel),
            QStringLiteral("Error printing the cassette: "));
        break;
    }
    case GrossingViewRules::PrintRoute::magazineSingle: {
        PrintingHoopersPopUp::Config config;
        config.from = QStringLiteral("grossing");
        config.cassette = live.first();
        config.isSingleCassette = true;
        config.cassetteIndex = 0;
        PrintingHoopersPopUp::open(this, config);
        break;
    }
    case GrossingViewRules::PrintRoute::magazineList: {
        PrintingHoopersPopUp::Config config;
        config.from = QStringLiteral("grossing");
        PrintingHoopersPopUp::open(this, config);
        break;
    }
    case GrossingViewRules::PrintRoute::printPopup:
        PrintingPopUp::open(this, QStringLiteral("grossing"));
        break;
    }
}

#include "moc_GrossingView.cpp"
