#include "view/embedding_module/embedding/EmbeddingView.h"

#include "app/CorvaLog.h"
#include "app/services/ConnectivityWatch.h"
#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/Clipboard.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/OverlayDialog.h"
#include "utils/widgets/PixelFont.h"
#include "view/case_audit_details/CaseAuditDetailsView.h"
#include "view/case_images/bloc/CaseImagesBloc.h"
#include "view/case_images/case_images_popup/ImagesPopup.h"
#include "view/case_information/CaseInformationView.h"
#include "view/case_notes/CaseNotesCommonPopup.h"
#include "view/case_notes/bloc/CasenotesBloc.h"
#include "view/case_tags/CaseTagsView.h"
#include "view/case_tags/bloc/CasetagsBloc.h"
#include "view/embedding_module/embedding/bloc/EmbeddingAutoSave.h"
#include "view/embedding_module/embedding/bloc/EmbeddingBloc.h"
#include "view/embedding_module/embedding/bloc/EmbeddingTabFlow.h"
#include "view/embedding_module/embedding_area/EmbeddingAreaWidget.h"
#include "view/embedding_module/embedding_area/EmbeddingComments.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingAreaBloc.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingFormRules.h"
#include "view/embedding_module/embedding_home/BlockScanned.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeRules.h"
#include "view/embedding_module/embedding_jar_information/JarDetailsView.h"
#include "view/internal_doc_and_attach/InternalDocAndAttachmentsView.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/patient_information/PatientInformationView.h"
#include "view/qa_flags/QACommentPopup.h"
#include "view/qa_flags/QAView.h"
#include "view/qa_flags/QAWidgets.h"
#include "view/shell/Theme.h"
#include "view/widgets/BackAction.h"
#include "view/widgets/CaseCountCard.h"
#include "view/widgets/CaseHeaderLook.h"
#include "view/widgets/CaseNotesRowLook.h"
#include "view/widgets/CaseTabBar.h"
#include "view/widgets/DialogParts.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

CorvaLog& c()
{
    return CorvaLog::current();
}

EmbeddingHomeBloc& homeBloc()
{
    return c().get<EmbeddingHomeBloc>();
}

EmbeddingBloc& screenBloc()
{
    return c().get<EmbeddingBloc>();
}

EmbeddingAreaBloc& areaBloc()
{
    return c().get<EmbeddingAreaBloc>();
}

CassetteDetailsModel currentCassette()
{
    const auto* home = homeBloc().loaded();
    return home ? home->currentCassette : CassetteDetailsModel::empty();
}

const EmbeddingLoaded* loadedScreen()
{
    return std::get_if<EmbeddingLoaded>(&screenBloc().state());
}

const EmbeddingAreaLoaded* loadedArea()
{
    return std::get_if<EmbeddingAreaLoaded>(&areaBloc().state());
}

qint64 number(const QString& text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// A label that runs an action when clicked (the header's copy-to-clipboard texts).
class ClickLabel : public QLabel {
public:
    ClickLabel(std::function<void()> action, QWidget* parent) : QLabel(parent), m_action(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action)
            m_action();
        QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_action;
};

QToolButton* iconButton(const QString& name, const QString& asset, const QString& tip, QWidget* parent)
{
    return CaseHeaderLook::iconButton(name, asset, tip, parent);
}

// The bottom bar's tabs, by index (the index is the page's).
QList<CaseTabBar::Tab> embeddingTabs()
{
    using B = CaseTabBar::Badge;
    return {
        {QStringLiteral("assets/common/img_edit_grossing.svg"),
         QStringLiteral("assets/common/img_edit_grossing_select.svg")},
        {QStringLiteral("assets/embedding/jardetails.svg"),
         QStringLiteral("assets/embedding/jardetails_select.svg")},
        {QStringLiteral("assets/common/case_info_icon.svg"),
         QStringLiteral("assets/common/case_info__icon_select.svg")},
        {QStringLiteral("assets/common/img_patient_details.svg"),
         QStringLiteral("assets/common/img_patient_details_select.svg")},
        {QStringLiteral("assets/common/img_qa.svg"), QStringLiteral("assets/common/img_qa_select.svg"),
         B::qa},
        {QStringLiteral("assets/common/img_flag.svg"), QStringLiteral("assets/common/img_flag_select.svg"),
         B::flags},
        {QStringLiteral("assets/common/img_attachments.svg"),
         QStringLiteral("assets/common/img_attachments._select.svg"), B::attachments},
        {QStringLiteral("assets/common/img_audit.svg"), QStringLiteral("assets/common/img_audit_select.svg")},
    };
}

} // namespace

EmbeddingView::EmbeddingView(AccountCaseTypeConfig accountCaseTypeConfig, bool showCompletedMessage,
                             bool redoEmbedding, QString redoEmbeddingReason, QWidget* parent)
    : QWidget(parent), m_service(c().get<EmbeddingService>()), m_config(std::move(accountCaseTypeConfig)),
      m_showCompletedMessage(showCompletedMessage), m_redoEmbedding(redoEmbedding),
      m_redoEmbeddingReason(std::move(redoEmbeddingReason)), m_retryReason(m_redoEmbeddingReason)
{
    setObjectName(QStringLiteral("embeddingView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#embeddingView { background: white; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_body = new QStackedWidget(this);
    column->addWidget(m_body, 1);
    m_bar = new CaseTabBar(QStringLiteral("embedding"), embeddingTabs(), this);
    column->addWidget(m_bar);
    connect(m_bar, &CaseTabBar::iconTapped, this, &EmbeddingView::onTabTapped);
    connect(m_bar, &CaseTabBar::collapseTapped, this, [this] { setBarVisible(false); });
    // The tab that brings the hidden bar back.
    m_showBar = new QToolButton(this);
    m_showBar->setObjectName(QStringLiteral("embeddingNavShowTab"));
    m_showBar->setFocusPolicy(Qt::NoFocus);
    m_showBar->setFixedSize(44, 28);
    m_showBar->setIcon(QIcon(Utils::svgPixmap(QStringLiteral("assets/embedding/arrow_upward.svg"),
                                              QSize(20, 20), QColor(Qt::white))));
    m_showBar->setIconSize(QSize(20, 20));
    m_showBar->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; border-top-left-radius: 8px;"
                       " border-top-right-radius: 8px; }")
            .arg(Theme::brandBlue.name()));
    m_showBar->hide();
    connect(m_showBar, &QToolButton::clicked, this, [this] { setBarVisible(true); });

    auto* blank = new QWidget(m_body);
    blank->setObjectName(QStringLiteral("embeddingBlankPage"));
    m_body->addWidget(blank);

    m_errorPage = new QWidget(m_body);
    m_errorPage->setObjectName(QStringLiteral("embeddingErrorPage"));
    auto* errorColumn = new QVBoxLayout(m_errorPage);
    errorColumn->setAlignment(Qt::AlignCenter);
    auto* errorText = new QLabel(EmbeddingBloc::kLoadFailed, m_errorPage);
    errorText->setObjectName(QStringLiteral("embeddingErrorText"));
    errorText->setFont(Utils::pixelFont(28, QFont::DemiBold));
    errorText->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::brandBlue.name()));
    errorColumn->addWidget(errorText, 0, Qt::AlignCenter);
    auto* errorButtons = new QHBoxLayout;
    errorButtons->setAlignment(Qt::AlignCenter);
    auto* close = new QPushButton(QStringLiteral("Close"), m_errorPage);
    close->setObjectName(QStringLiteral("embeddingErrorClose"));
    close->setFixedSize(120, 42);
    close->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px; }")
            .arg(Theme::grey.name()));
    connect(close, &QPushButton::clicked, this, [] {
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
    });
    auto* retry = new QPushButton(QStringLiteral("Retry"), m_errorPage);
    retry->setObjectName(QStringLiteral("embeddingErrorRetry"));
    retry->setFixedSize(120, 42);
    retry->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px; }")
            .arg(Theme::brandBlue.name()));
    // A retry loads as the screen was opened: a re-embedding stays one, with the reason the
    // screen showed last (an edit of it included), which the failed load took away.
    connect(&screenBloc(), &BlocBase::stateChanged, this, [this] {
        const auto* loaded = std::get_if<EmbeddingLoaded>(&screenBloc().state());
        if (m_redoEmbedding && loaded && !loaded->reembeddingReason.isEmpty())
            m_retryReason = loaded->reembeddingReason.first().reembeddingComments;
    });
    connect(retry, &QPushButton::clicked, this, [this] { load(m_redoEmbedding, m_retryReason); });
    errorButtons->addWidget(close);
    errorButtons->addWidget(retry);
    errorColumn->addLayout(errorButtons);
    m_body->addWidget(m_errorPage);

    m_loadedPage = new QWidget(m_body);
    m_loadedPage->setObjectName(QStringLiteral("embeddingLoadedPage"));
    auto* loadedColumn = new QVBoxLayout(m_loadedPage);
    loadedColumn->setContentsMargins(0, 0, 0, 0);
    loadedColumn->setSpacing(0);
    m_header = buildHeader(m_loadedPage);
    loadedColumn->addWidget(m_header);
    auto* divider = new QFrame(m_loadedPage);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::lightGreyBorder.name()));
    loadedColumn->addWidget(divider);
    m_scroll = new QScrollArea(m_loadedPage);
    m_scroll->setObjectName(QStringLiteral("embeddingContent"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setStyleSheet(DialogParts::thinScrollBarStyle(6));
    auto* inner = new QWidget(m_scroll);
    inner->setObjectName(QStringLiteral("embeddingContentInner"));
    inner->setAttribute(Qt::WA_StyledBackground);
    inner->setStyleSheet(QStringLiteral("#embeddingContentInner { background: white; }"));
    m_content = new QVBoxLayout(inner);
    m_content->setContentsMargins(16, 10, 16, 90);
    m_content->setSpacing(8);
    m_notesRow = buildNotesRow(inner);
    m_content->addWidget(m_notesRow);
    m_notesLine = CaseNotesRowLook::rule(inner);
    m_content->addWidget(m_notesLine);
    m_content->addStretch(1);
    m_scroll->setWidget(inner);
    loadedColumn->addWidget(m_scroll, 1);
    m_body->addWidget(m_loadedPage);

    // The blocks counters over the content's bottom right corner.
    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("embeddingCountChips"));
    auto* chipColumn = new QVBoxLayout(m_chips);
    chipColumn->setContentsMargins(0, 0, 0, 0);
    m_sessionChip = Utils::customChip([this] { showBlocks(QStringLiteral("Current Session Count"), true); },
                                      QStringLiteral("Current Session Count"), QStringLiteral("0"), m_chips);
    m_sessionChip->setObjectName(QStringLiteral("embeddingSessionChip"));
    m_blocksChip = Utils::customChip([this] { showBlocks(QStringLiteral("Blocks Scanned (Today)"), false); },
                                     QStringLiteral("Blocks Scanned (Today)"), QStringLiteral("0"), m_chips);
    m_blocksChip->setObjectName(QStringLiteral("embeddingBlocksTodayChip"));
    chipColumn->addWidget(m_sessionChip);
    chipColumn->addWidget(m_blocksChip);
    // The content ends above the chips, which float 16 above the bar.
    const QMargins margins = m_content->contentsMargins();
    m_content->setContentsMargins(margins.left(), margins.top(), margins.right(),
                                  std::max(margins.bottom(), m_chips->sizeHint().height() + 16 + 8));

    // The jar arrows of the jar details tab.
    m_jarPrevious = JarDetailsView::jarArrow(this, QStringLiteral("embeddingJarPrevious"), false);
    m_jarNext = JarDetailsView::jarArrow(this, QStringLiteral("embeddingJarNext"), true);

    // Leaving is only through the screen's own controls.
    installBackAction(this, [] {});
    m_listener = new BarcodeKeyboardListener(this, [this](const QString& code) { onScanned(code); });

    for (BlocBase* bloc : std::initializer_list<BlocBase*>{
             &screenBloc(), &areaBloc(), &homeBloc(), &c().get<CasenotesBloc>(), &c().get<CasetagsBloc>(),
             &c().get<CaseImagesBloc>(), &c().get<JarInformationBloc>(), &c().get<NavbarBloc>()})
        connect(bloc, &BlocBase::stateChanged, this, [this] { render(); });

    m_tabFlow = new EmbeddingTabFlow(c(), context(), this);

    // Opening.
    m_connectivityWatch = Utils::startConnectivityWatch(this);
    load(m_redoEmbedding, m_redoEmbeddingReason);
    homeBloc().add(EmbeddingGetCassetteByUserIdEvent{});
    m_autoSave = new EmbeddingAutoSave(m_service, context(), this);
    detach(m_autoSave->start(), QStringLiteral("Error initializing auto save in embedding service: "));
    c().get<NavbarBloc>().add(GetCaseAttributeCount{currentCassette().caseId});
    render();
    qApp->installEventFilter(this);
}

EmbeddingView::~EmbeddingView()
{
    if (m_autoSave)
        m_autoSave->stop();
    if (m_connectivityWatch)
        m_connectivityWatch->stop();
}

EmbeddingScreenContext EmbeddingView::context()
{
    QPointer<EmbeddingView> self(this);
    return {this, [self] { return self && self->isOnTop(); }};
}

bool EmbeddingView::isOnTop() const
{
    return isVisible() && !OverlayDialog::topRoute(const_cast<EmbeddingView*>(this)) &&
           Utils::navigatorKey().currentRoute() == Routes::embedding && !m_blocksPage;
}

void EmbeddingView::load(bool redoEmbedding, const QString& reason)
{
    const CassetteDetailsModel cassette = currentCassette();
    GetEmbeddingDetails event;
    event.caseId = cassette.caseId;
    event.labOrgId = cassette.labOrgId;
    event.labAccountId = cassette.labAccountId;
    event.cassetteSequence = cassette.cassetteSequence;
    event.cassetteLableId = cassette.cassetteLableId;
    event.materialId = number(cassette.materialId);
    event.caseType = cassette.caseType;
    event.redoEmbedding = redoEmbedding;
    event.redoEmbeddingReason = reason;
    screenBloc().add(event);
}

void EmbeddingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    positionOverlays();
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (m_showCompletedMessage && currentCassette().embeddingStatus)
        Utils::showSnackBar(kCompleted);
}

void EmbeddingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    positionOverlays();
    m_scanField->setFixedWidth(CaseNotesRowLook::fieldWidth(this));
}

void EmbeddingView::positionOverlays()
{
    const int bottom = height() - (m_bar && m_bar->isVisible() ? m_bar->height() : 0);
    m_showBar->move(20, height() - m_showBar->height());
    m_showBar->raise();
    m_chips->adjustSize();
    m_chips->move(width() - m_chips->width() - 16 - 8, bottom - m_chips->height() - 16);
    m_chips->raise();
    const int arrowY = height() / 2 - 50;
    m_jarPrevious->move(4, arrowY);
    m_jarNext->move(width() - m_jarNext->width() - 14, arrowY);
    m_jarPrevious->raise();
    m_jarNext->raise();
    if (m_qaActions) {
        m_qaActions->adjustSize();
        m_qaActions->move(width() - m_qaActions->width() - 24, bottom - m_qaActions->height() - 16);
        m_qaActions->raise();
    }
    if (m_blocksPage) {
        m_blocksPage->setGeometry(rect());
        m_blocksPage->raise();
    }
}

QWidget* EmbeddingView::buildHeader(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("embeddingHeader"));
    CaseHeaderLook::apply(bar);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    m_priority = new QWidget(bar);
    m_priority->setLayout(new QHBoxLayout);
    m_priority->layout()->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_priority);

    auto* patientBlock = new QWidget(bar);
    patientBlock->setObjectName(QStringLiteral("embeddingPatientBlock"));
    auto* patientColumn = new QVBoxLayout(patientBlock);
    patientColumn->setContentsMargins(0, 0, 0, 0);
    patientColumn->setSpacing(2);
    m_patient = new ClickLabel(
        [] {
            if (const auto* loaded = loadedScreen()) {
                Utils::copyText(loaded->caseInformation.patientName);
                Utils::showSnackBar(kPatientCopied);
            }
        },
        patientBlock);
    m_patient->setObjectName(QStringLiteral("embeddingHeaderPatient"));
    m_patient->setTextFormat(Qt::PlainText); // the back end's names, never markup
    m_patient->setFont(Utils::pixelFont(18, QFont::DemiBold));
    m_site = new QLabel(patientBlock);
    m_site->setObjectName(QStringLiteral("embeddingHeaderSite"));
    m_site->setTextFormat(Qt::PlainText);
    m_site->setFont(Utils::pixelFont(16));
    patientColumn->addWidget(m_patient);
    patientColumn->addWidget(m_site);
    row->addWidget(patientBlock);

    auto* line = new QFrame(bar);
    line->setFrameShape(QFrame::VLine);
    line->setFixedHeight(40);
    line->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(line);

    auto* cassetteBlock = new QWidget(bar);
    auto* cassetteColumn = new QVBoxLayout(cassetteBlock);
    cassetteColumn->setContentsMargins(0, 0, 0, 0);
    cassetteColumn->setSpacing(2);
    m_cassette = new ClickLabel(
        [] {
            Utils::copyText(currentCassette().cassetteLableId);
            Utils::showSnackBar(kAccessionCopied);
        },
        cassetteBlock);
    m_cassette->setObjectName(QStringLiteral("embeddingHeaderCassette"));
    m_cassette->setFont(Utils::pixelFont(18, QFont::DemiBold));
    m_cassette->setWordWrap(true);
    auto* totalsRow = new QHBoxLayout;
    m_totals = new QLabel(cassetteBlock);
    m_totals->setObjectName(QStringLiteral("embeddingHeaderTotals"));
    m_totals->setFont(Utils::pixelFont(15));
    m_jarTotal = new QLabel(cassetteBlock);
    m_jarTotal->setObjectName(QStringLiteral("embeddingHeaderJarTotal"));
    m_jarTotal->setFont(Utils::pixelFont(15));
    totalsRow->addWidget(m_totals);
    totalsRow->addSpacing(16);
    totalsRow->addWidget(m_jarTotal);
    totalsRow->addStretch(1);
    cassetteColumn->addWidget(m_cassette);
    cassetteColumn->addLayout(totalsRow);
    row->addWidget(cassetteBlock, 1);

    m_save = iconButton(QStringLiteral("embeddingSaveButton"), QStringLiteral("assets/embedding/save.svg"),
                        QStringLiteral("Save"), bar);
    connect(m_save, &QToolButton::clicked, this, [this] {
        detach(
            [](EmbeddingService& service, EmbeddingScreenContext context, CassetteDetailsModel cassette,
               bool redo) -> QCoro::Task<> {
                co_await service.saveEmbeddingArea(context, cassette, true, redo);
            }(m_service, context(), currentCassette(), m_redoEmbedding),
            QStringLiteral("Error saving the embedding data: "));
    });
    row->addWidget(m_save);
    auto* home = iconButton(QStringLiteral("embeddingHomeButton"), QStringLiteral("assets/common/home.svg"),
                            QStringLiteral("Home"), bar);
    connect(home, &QToolButton::clicked, this, [this] {
        detach(m_service.leave(context(), m_redoEmbedding, m_redoEmbeddingReason),
               QStringLiteral("Error leaving the embedding screen: "));
    });
    row->addWidget(home);
    m_finish = Utils::buildFinishButton(
        EmbeddingFormRules::finishLabel(false, m_redoEmbedding),
        [this] {
            detach(m_service.finish(context(), m_redoEmbedding, m_redoEmbeddingReason),
                   QStringLiteral("Error finishing the embedding: "));
        },
        bar);
    m_finish->setObjectName(QStringLiteral("embeddingFinish"));
    row->addWidget(m_finish);
    return bar;
}

QWidget* EmbeddingView::countCard(const QString& name, const QString& title, std::function<void()> onTitle,
                                  std::function<void()> onAdd, CaseCountCard::Parts* card, QWidget* parent)
{
    *card = CaseCountCard::make(
        {name, name + QStringLiteral("Add"), name + QStringLiteral("Title"), QString()}, title, parent);
    connect(card->add, &QPushButton::clicked, this, [onAdd] { onAdd(); });
    connect(card->title, &QPushButton::clicked, this, [onTitle] { onTitle(); });
    return card->card;
}

QWidget* EmbeddingView::buildNotesRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("embeddingNotesRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(CaseCountCard::kGap);
    const auto caseId = [] { return currentCassette().caseId; };
    line->addWidget(countCard(
        QStringLiteral("embeddingNotes"), QStringLiteral("Case Notes"),
        [this, caseId] { CaseNotesCommonPopup::open(this, caseId(), true); },
        [this, caseId] { CaseNotesCommonPopup::open(this, caseId(), false); }, &m_notesCard, row));
    line->addWidget(countCard(
        QStringLiteral("embeddingTags"), QStringLiteral("Case Tags"),
        [this, caseId] { CaseTagsView::open(this, caseId()); },
        [this, caseId] { CaseTagsView::open(this, caseId()); }, &m_tagsCard, row));
    auto* divider = new QFrame(row);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(CaseCountCard::kHeight);
    line->addWidget(divider);
    const auto imagesConfig = [] {
        case_images::ImagesPopupConfig config;
        if (const auto* loaded = loadedScreen()) {
            config.caseId = loaded->caseInformation.caseId;
            config.caseStatus = loaded->caseInformation.status;
        }
        config.cassetteSequence = currentCassette().cassetteSequence;
        return config;
    };
    line->addWidget(countCard(
        QStringLiteral("embeddingImages"), QStringLiteral("Images"),
        [this, imagesConfig] { case_images::ImagesPopup::open(window(), imagesConfig()); },
        [this, imagesConfig] {
            const case_images::ImagesPopupConfig config = imagesConfig();
            detach(case_images::ImagesPopup::openFromAddButton(window(), config.caseId, config.caseStatus,
                                                               config.cassetteSequence),
                   QStringLiteral("Error opening the images: "));
        },
        &m_imagesCard, row));
    line->addStretch(1);

    m_scanField = new QLineEdit(row);
    m_scanField->setObjectName(QStringLiteral("embeddingViewScanField"));
    m_scanField->setPlaceholderText(QStringLiteral("Start Scanning"));
    m_scanAction = new QToolButton(row);
    m_scanAction->setObjectName(QStringLiteral("embeddingViewScanAction"));
    CaseNotesRowLook::setUpField(m_scanField, m_scanAction);
    const auto restyle = [this] {
        CaseNotesRowLook::paint(m_scanField, m_scanAction, !m_scanField->text().trimmed().isEmpty());
    };
    restyle();
    connect(m_scanField, &QLineEdit::textChanged, this, [restyle] {
        restyle();
        Utils::updateLastUpdatedTime();
    });
    connect(m_scanField, &QLineEdit::returnPressed, this, [this] { submitScanField(); });
    connect(m_scanAction, &QToolButton::clicked, this, [this] {
        // Trimmed, as Enter sends it: a blank around the label is no part of it; and, as with
        // Enter, an empty field looks nothing up.
        const QString text = m_scanField->text().trimmed();
        if (text.isEmpty())
            return;
        if (!m_service.verifyCassetteOnScan(context(), text, m_redoEmbedding, m_redoEmbeddingReason))
            m_scanField->clear();
    });
    line->addWidget(m_scanField);
    return row;
}

void EmbeddingView::submitScanField()
{
    const QString text = m_scanField->text().trimmed();
    if (text.isEmpty())
        return;
    const CassetteDetailsModel open = currentCassette();
    if (text.compare(open.cassetteLableId, Qt::CaseInsensitive) == 0)
        Utils::showSnackBar(EmbeddingService::kAlreadyOpenedField);
    else if (isOnTop())
        detach(m_service.verifyCassette(context(), open, m_redoEmbedding, m_redoEmbeddingReason, text),
               QStringLiteral("Error verifying the scanned cassette: "));
    m_scanField->clear();
}

bool EmbeddingView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    // A tap beside the comment or the scan field takes the focus from it. The header's icons and
    // links take no focus themselves, and a scanner types into the focused field. (A tap in the
    // field reaches its parents too when the field passes it on: its point decides.)
    QWidget* focused = QApplication::focusWidget();
    const bool field = focused && (focused == m_scanField ||
                                   focused->objectName() == QLatin1String("embeddingCommentsField"));
    const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    if (field && isAncestorOf(focused) && isAncestorOf(static_cast<QWidget*>(watched)) &&
        !focused->rect().contains(focused->mapFromGlobal(at)))
        focused->clearFocus();
    return QWidget::eventFilter(watched, event);
}

void EmbeddingView::onScanned(const QString& code)
{
    if (m_scanField && m_scanField->hasFocus())
        return;
    // Codes are taken on the form's tab only: another tab's unsent work (QA answers, a file
    // waiting to be added) is never left behind by a scan.
    const auto* loaded = std::get_if<EmbeddingLoaded>(&screenBloc().state());
    if (!loaded || loaded->navBarIndex != 0)
        return;
    if (!isOnTop() || EmbeddingComments::hasCommentFocus() || Utils::isLoaderVisible() ||
        Utils::isPopupOpen())
        return;
    if (code.trimmed().isEmpty())
        return;
    const QString normalized = EmbeddingHomeRules::normalizeScannedCode(code);
    Utils::updateLastUpdatedTime(true);
    const CassetteDetailsModel open = currentCassette();
    if (normalized.compare(open.cassetteLableId, Qt::CaseInsensitive) == 0) {
        Utils::showSnackBar(EmbeddingService::kAlreadyOpenedField);
        return;
    }
    detach(m_service.verifyCassette(context(), open, m_redoEmbedding, m_redoEmbeddingReason, normalized),
           QStringLiteral("Error verifying the scanned cassette: "));
}

void EmbeddingView::showBlocks(const QString& title, bool session)
{
    if (m_blocksPage)
        return;
    QList<CassetteDetailsModel> cassettes;
    if (session) {
        if (const auto* area = loadedArea())
            cassettes = area->currectSessinCassettes;
    } else if (const auto* home = homeBloc().loaded()) {
        cassettes = home->cassettesForTheDay.value_or(QList<CassetteDetailsModel>());
    }
    QPointer<EmbeddingView> self(this);
    auto* page = new BlockScanned(
        cassettes, title, false,
        [self] {
            if (self && self->m_blocksPage)
                self->m_blocksPage->deleteLater();
        },
        this);
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(QStringLiteral("BlockScanned { background: white; }"));
    m_blocksPage = page;
    page->setGeometry(rect());
    page->show();
    page->raise();
}

QWidget* EmbeddingView::pageFor(int index, QWidget* parent)
{
    const auto* loaded = loadedScreen();
    if (!loaded)
        return nullptr;
    const EmbeddingCaseInformation& info = loaded->caseInformation;
    switch (index) {
    case 0:
        return new EmbeddingAreaWidgetState(m_config, m_redoEmbedding, parent);
    case 1: {
        JarDetailsView::Options options;
        options.config = m_config;
        options.caseId = info.caseId;
        options.labAccountId = info.labAccountId;
        options.labOrgId = info.labOrgId;
        options.jarSequence = number(info.jarSequenceLabel);
        options.shorttoLongDimensionsFormat = loaded->shorttoLongDimensionsFormat;
        options.caseType = info.caseType;
        return new JarDetailsView(options, parent);
    }
    case 2:
        return new CaseInformationView(info.caseType, parent);
    case 3:
        return new PatientInformationView(parent);
    case 4:
        return new QAView(info.caseId, QStringLiteral("qa"), parent);
    case 5:
        return new QAView(info.caseId, QStringLiteral("flags"), parent);
    case 6:
        return new InternalDocAndAttachmentsView(info.caseId, QStringLiteral("Processing"), parent);
    case 7:
        return new CaseAuditDetailsView(parent);
    default:
        return nullptr;
    }
}

void EmbeddingView::render()
{
    renderBar();
    const EmbeddingState& state = screenBloc().state();
    if (std::holds_alternative<EmbeddingError>(state)) {
        m_body->setCurrentWidget(homeBloc().loaded() ? m_errorPage : m_body->widget(0));
        m_page = -1;
        if (m_pageWidget)
            m_pageWidget->deleteLater();
        m_chips->hide();
        return;
    }
    if (!std::holds_alternative<EmbeddingLoaded>(state)) {
        m_body->setCurrentIndex(0);
        m_chips->hide();
        return;
    }
    m_body->setCurrentWidget(m_loadedPage);
    renderLoaded();
}

void EmbeddingView::renderLoaded()
{
    const EmbeddingLoaded& loaded = *loadedScreen();
    const EmbeddingAreaLoaded* area = loadedArea();
    const auto* home = homeBloc().loaded();
    const EmbeddingCaseInformation& info = loaded.caseInformation;
    const bool formTab = loaded.navBarIndex == 0;

    if (m_page != loaded.navBarIndex) {
        m_page = loaded.navBarIndex;
        if (m_pageWidget) {
            m_content->removeWidget(m_pageWidget);
            m_pageWidget->deleteLater();
        }
        m_pageWidget = pageFor(m_page, m_scroll->widget());
        if (m_pageWidget)
            m_content->insertWidget(2, m_pageWidget);
    }

    m_header->setVisible(area && home);
    QLayoutItem* old = m_priority->layout()->takeAt(0);
    if (old) {
        delete old->widget();
        delete old;
    }
    m_priority->layout()->addWidget(Utils::priorityColor(info.priority, QMargins(0, 0, 0, 0), m_priority));
    const QString patient = info.patientName;
    const int blockWidth =
        std::min<int>(std::max<int>(int(info.siteName.size()), int(patient.size()) + 16) * 11, 410);
    m_patient->parentWidget()->setMaximumWidth(std::max(blockWidth, 120));
    // Only the name is cut: the date of birth after it tells two patients apart.
    const QString birth = QStringLiteral(" - ") + info.dob;
    const QFontMetrics metrics = m_patient->fontMetrics();
    const int nameWidth = std::max(blockWidth, 120) - metrics.horizontalAdvance(birth);
    m_patient->setText(metrics.elidedText(patient, Qt::ElideRight, std::max(nameWidth, 0)) + birth);
    m_patient->setToolTip(Utils::plainToolTip(patient));
    m_site->setText(
        m_site->fontMetrics().elidedText(info.siteName, Qt::ElideRight, std::max(blockWidth, 120)));
    m_site->setToolTip(Utils::plainToolTip(info.siteName));
    m_cassette->setText(info.cassetteDisplayName + QStringLiteral(" (") + info.caseTypeDisplayName +
                        QStringLiteral(")"));
    m_totals->setText(QStringLiteral("Total Cassettes (Case: ") + info.totalCassetteCount);
    m_jarTotal->setText(QStringLiteral("Jar: ") + info.embeddedCassetteCount + QStringLiteral(")"));

    const bool edited = area && area->isEmbeddingAreaEdited;
    m_save->setVisible(formTab);
    m_save->setEnabled(edited);
    m_save->setIcon(QIcon(Utils::svgPixmap(QStringLiteral("assets/embedding/save.svg"), QSize(28, 28),
                                           edited ? QColor(Qt::white) : Theme::grey)));
    m_finish->setVisible(formTab && !info.siteNotSubmitted);
    if (auto* button = m_finish->findChild<QPushButton*>(QStringLiteral("finishButton")))
        button->setText(
            EmbeddingFormRules::finishLabel(home && home->currentCassette.embeddingStatus, m_redoEmbedding));

    m_notesRow->setVisible(formTab);
    m_notesLine->setVisible(formTab);
    m_chips->setVisible(formTab);
    // Jar arrows on the jar details tab: none before the first jar or after the last.
    const JarInformationState& jar = c().get<JarInformationBloc>().state();
    m_jarPrevious->setVisible(m_page == 1 && JarPaging::showPrevious(jar));
    m_jarNext->setVisible(m_page == 1 && JarPaging::showNext(jar));
    // The QA panel's actions on the QA and flags tabs.
    const bool qaTab = m_page == 4 || m_page == 5;
    if (qaTab && !m_qaActions)
        m_qaActions = QAViewState::buildActionButtons(this);
    if (m_qaActions)
        m_qaActions->setVisible(qaTab);
    renderCounts();
    positionOverlays();
}

void EmbeddingView::renderCounts()
{
    const auto* notes = std::get_if<CaseNotesLoaded>(&c().get<CasenotesBloc>().state());
    const auto* tags = std::get_if<CaseTagsLoaded>(&c().get<CasetagsBloc>().state());
    const CaseImagesLoaded* images = c().get<CaseImagesBloc>().loaded();
    m_notesCard.setCount(EmbeddingFormRules::listCount(notes ? notes->caseNotes.size() : 0));
    m_tagsCard.setCount(EmbeddingFormRules::listCount(tags ? tags->caseTags.size() : 0));
    m_imagesCard.setCount(images ? EmbeddingFormRules::imageCount(images->imageCount) : QStringLiteral("0"));
    const auto* area = loadedArea();
    const auto* home = homeBloc().loaded();
    const auto setCount = [](QPushButton* chip, qsizetype n) {
        if (auto* label = chip->findChild<QLabel*>(QStringLiteral("customChipCount")))
            label->setText(QString::number(n));
    };
    setCount(m_sessionChip, area ? area->currectSessinCassettes.size() : 0);
    setCount(m_blocksChip, home && home->cassettesForTheDay ? home->cassettesForTheDay->size() : 0);
}

void EmbeddingView::renderBar()
{
    const auto* loaded = loadedScreen();
    const bool shown = loaded && m_barVisible;
    m_bar->render(shown, loaded && loadedArea(), loaded ? loaded->navBarIndex : -1,
                  c().get<NavbarBloc>().state());
    m_showBar->setVisible(loaded && !m_barVisible);
}

void EmbeddingView::setBarVisible(bool visible)
{
    m_barVisible = visible;
    renderBar();
    positionOverlays();
}

void EmbeddingView::onTabTapped(int index)
{
    const auto* loaded = loadedScreen();
    if (!loaded || !m_barVisible)
        return;
    Utils::updateLastUpdatedTime();
    detach(m_tabFlow->tap(index, loaded->navBarIndex, m_redoEmbedding, m_redoEmbeddingReason),
           QStringLiteral("Error switching the embedding tab: "));
}

#include "moc_EmbeddingView.cpp"
