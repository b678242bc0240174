#include "view/grossing_module/grossing/GrossingView.h"

#include "app/CorvaLog.h"
#include "data/SharedPref.h"
#include "utils/Async.h"
#include "utils/ConnectivityWatch.h"
#include "utils/StandardDialogs.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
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
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing/bloc/GrossingStation.h"
#include "view/grossing_module/grossing/bloc/GrossingViewRules.h"
#include "view/grossing_module/grossing_area/GrossingAreaWidget.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaSeam.h"
#include "view/grossing_module/home/JarPopUp.h"
#include "view/widgets/OverridePreviousStateValidationCmtPopup.h"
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
#include "view/widgets/BackAction.h"

#include <QClipboard>
#include <QCoroSignal>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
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

// The bar's order of the panels.
const QList<int> kPanelOrder{0, 5, 1, 2, 3, 6, 4};
const QStringList kPanelNames{QStringLiteral("Grossing"),   QStringLiteral("Patient"),
                              QStringLiteral("QA"),         QStringLiteral("Flags"),
                              QStringLiteral("Audit"),      QStringLiteral("Case Information"),
                              QStringLiteral("Attachments")};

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
    // The idle auto-save check belongs to the save flow; its timer runs with the screen.
    m_autoSaveTimer = new QTimer(this);
    m_autoSaveTimer->setObjectName(QStringLiteral("grossingAutoSaveTimer"));
    m_autoSaveTimer->start(1000);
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
                                 const GrossingDetailsSaveModel& payload, bool isFinish, const QString& current) {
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
        auto answer = std::make_shared<std::optional<QString>>();
        // Deleted once the reason dialog closes; a "No" to the question leaves the flow waiting.
        auto* waiter = new QObject;
        Utils::showPreviousStateValidation([self, jar, answer, waiter](std::shared_ptr<PopupHandle> question) {
            detach(
                [](QPointer<GrossingView> self, JarDetailsModel jar, std::shared_ptr<std::optional<QString>> answer,
                   QObject* waiter, std::shared_ptr<PopupHandle> question) -> QCoro::Task<> {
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
                    if (overridden) {
                        *answer = reason;
                        question->close();
                    }
                    waiter->deleteLater();
                }(self, jar, answer, waiter, question),
                QStringLiteral("Error in the previous-state override: "));
        });
        co_await qCoro(waiter, &QObject::destroyed);
        co_return *answer;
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
    return {m_connectivityWatch.data(), m_blinkTimer, m_autoSaveTimer};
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
    // Until the bottom bar exists, a plain strip reaches the seven panels in the bar's order.
    auto* strip = new QWidget(m_content);
    strip->setObjectName(QStringLiteral("grossingNavStrip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("#grossingNavStrip { background: %1; } QPushButton { color: white; "
                                        "background: transparent; border: none; font-size: 15px; }")
                             .arg(Theme::brandBlue.name()));
    strip->setFixedHeight(50);
    auto* row = new QHBoxLayout(strip);
    for (int index : kPanelOrder) {
        auto* item = new QPushButton(kPanelNames.at(index), strip);
        item->setObjectName(QStringLiteral("grossingNavItem%1").arg(index));
        item->setFocusPolicy(Qt::NoFocus);
        connect(item, &QPushButton::clicked, this, [this, index] { goToPanel(index); });
        row->addWidget(item);
        row->addSpacing(40);
    }
    row->addStretch(1);
    return strip;
}

void GrossingView::goToPanel(int index)
{
    const GrossingLoaded* s = grossingBloc().loaded();
    if (!s)
        return;
    CorvaLog& c = CorvaLog::current();
    const CaseInfoModel& info = s->caseInformation;
    switch (index) {
    case 0:
        // The grossing area reloads the jar (and returns to panel 0).
        grossingBloc().add(GetGrossingDetails::forJar(m_jar, false));
        return;
    case 1:
        c.get<PatientInformationBloc>().add(GetPatientInfo{info.patientId, info.caseId});
        break;
    case 2:
        c.get<QABloc>().add(FetchData{info.caseId, QStringLiteral("qa")});
        break;
    case 3:
        c.get<QABloc>().add(FetchData{info.caseId, QStringLiteral("flags")});
        break;
    case 4:
        c.get<CaseAuditDetailsBloc>().add(GetCaseAuditDetails{info.caseId});
        break;
    case 5:
        c.get<CaseInformationBloc>().add(InitCaseInformation{info.caseId});
        break;
    default:
        break;
    }
    grossingBloc().add(ChangeNavBarItemEvent{index});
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
        record->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; font-size: 26px; border: none; }").arg(colour));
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
    // The grossing images popup is built by its own issue.
    card(
        QStringLiteral("AudioFiles"), QStringLiteral("Audio Files"), s->audioFiles.size(),
        [this, caseId] { AudioPopup::open(this, caseId, true); },
        [this, caseId] { AudioPopup::open(this, caseId, false); });
    card(QStringLiteral("Images"), QStringLiteral("Images"), s->grossingImages.size(), {}, {});
    layout->addStretch(1);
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
