/*
 * Draws the open verification case: a header with the case's actions, a row with notes, tags and a
 * scan field, one page at a time, and a bottom bar that picks the page. The blocs hold the state;
 * their change signals all lead to render, which redraws the whole frame and lets syncPage swap
 * the page widget. User actions go the other way, as events to the blocs. Leaving the case or
 * changing page runs as a coroutine that first asks about unsaved work, so the screen may be gone
 * when the answer arrives.
 */
#include "view/verification_module/VerificationView.h"

#include "app/CorvaLog.h"
#include "app/services/ConnectivityWatch.h"
#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/StandardDialogs.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/Clipboard.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/FontsAhead.h"
#include "utils/widgets/OverlayDialog.h"
#include "utils/widgets/PixelFont.h"
#include "utils/widgets/ShowWithParent.h"
#include "utils/widgets/ThemeValues.h"
#include "view/case_audit_details/CaseAuditDetailsView.h"
#include "view/case_information/CaseInformationView.h"
#include "view/case_notes/CaseNotesCommonPopup.h"
#include "view/case_notes/bloc/CasenotesBloc.h"
#include "view/case_tags/CaseTagsView.h"
#include "view/case_tags/bloc/CasetagsBloc.h"
#include "view/internal_doc_and_attach/InternalDocAndAttachmentsView.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/patient_information/PatientInformationView.h"
#include "view/printing/PrintingPopUp.h"
#include "view/printing/bloc/PrintEntry.h"
#include "view/printing/bloc/PrintSelection.h"
#include "view/printing/bloc/PrintingBloc.h"
#include "view/qa_flags/QACommentPopup.h"
#include "view/qa_flags/QAView.h"
#include "view/qa_flags/bloc/QABloc.h"
#include "view/verification_module/VerificationAreaWidget.h"
#include "view/verification_module/VerificationBottomNavBar.h"
#include "view/verification_module/bloc/VerificationAreaBloc.h"
#include "view/verification_module/bloc/VerificationBloc.h"
#include "view/verification_module/bloc/VerificationLayout.h"
#include "view/verification_module/bloc/VerificationPanelsLink.h"
#include "view/verification_module/bloc/VerificationViewService.h"
#include "view/widgets/BackAction.h"
#include "view/widgets/CaseCountCard.h"
#include "view/widgets/CaseHeaderLook.h"
#include "view/widgets/CaseNotesRowLook.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The work page's index. It has to match case 0 in buildPage and the first entry of the bottom
// bar's icons.
constexpr int kCasePage = 0;

// Gives null unless a case is loaded. The pointer leads into the bloc's own state, so fetch it
// again after anything that can replace that state, such as a co_await.
const VerificationAreaLoaded* areaLoaded(const VerificationAreaBloc& area)
{
    return std::get_if<VerificationAreaLoaded>(&area.state());
}

// Named once so that the pictures drawn ahead and the header's buttons use the same paths.
const QString kSavePicture = QStringLiteral("assets/common/save.svg");
const QString kPrintPicture = QStringLiteral("assets/common/print.svg");

// White marks unsaved edits, grey means there is nothing to save. renderHeader picks the picture
// together with the button's enabled state.
QPixmap savePicture(bool edited)
{
    return Utils::svgPixmap(kSavePicture, QSize(30, 30), edited ? QColor(Qt::white) : Theme::grey);
}

QPixmap togglePicture()
{
    return Utils::svgPixmap(QStringLiteral("assets/common/arrow_up.svg"), QSize(20, 20));
}

// Builds a Yes/No popup. Each button uses one constant for both of its texts, and answerOf
// compares with the same constants. The close icon adds a third way out besides the two buttons.
PopupRequest question(const QString& message)
{
    PopupRequest popup;
    popup.message = message;
    popup.popupType = CommonPopupType::info;
    popup.showCloseIcon = true;
    popup.actions = {
        PopupButton{VerificationPageFlow::kYes, VerificationPageFlow::kYes, ThemeColor::brandBlue, true},
        PopupButton{VerificationPageFlow::kNo, VerificationPageFlow::kNo, ThemeColor::grey}};
    return popup;
}

// Three outcomes: Yes gives true, No gives false, and an answer that is neither gives an empty
// optional, so callers can tell No from no choice.
std::optional<bool> answerOf(const PopupAnswer& answer)
{
    if (answer.is(VerificationPageFlow::kYes))
        return true;
    if (answer.is(VerificationPageFlow::kNo))
        return false;
    return std::nullopt;
}

} // namespace

// Draws the pictures with the same names and sizes the screen asks for later and drops the
// results. A picture added to the header or the rows needs a line here too, or its first drawing
// falls to the first case opened.
void VerificationView::drawIconsAhead()
{
    for (const QString& picture : {kSavePicture, kPrintPicture, CaseHeaderLook::kHomePicture})
        CaseHeaderLook::iconPicture(picture);
    savePicture(false);
    togglePicture();
    CaseCountCard::addPicture();
    CaseNotesRowLook::suffixIcon(false);
    CaseTabBar::drawIconsAhead(VerificationBottomNavBar::icons());
    VerificationAreaWidget::drawIconsAhead();
}

// Lists the sizes and weights to load ahead; VerificationHomeView calls this from a zero timer,
// after its own constructor is done.
void VerificationView::loadFontsAhead()
{
    Utils::loadFontsAhead({QApplication::font(), Theme::font(16), Theme::font(16, QFont::Bold),
                           Theme::font(20, QFont::DemiBold), Theme::font(20, QFont::Bold),
                           Utils::pixelFont(16), Utils::pixelFont(16, QFont::DemiBold),
                           Utils::pixelFont(18, QFont::DemiBold), Utils::pixelFont(22, QFont::Bold)});
}

// m_flow is built from *m_panels, and members initialise in the order the class declares them, so
// m_panels must be declared before m_flow. The auto-save gets isTopRoute as a callback and can ask
// at any moment whether this screen is in front.
VerificationView::VerificationView(const QString& scanData, QWidget* parent)
    : QWidget(parent), m_area(CorvaLog::current().get<VerificationAreaBloc>()),
      m_page(CorvaLog::current().get<VerificationBloc>()), m_scanData(scanData),
      m_panels(std::make_unique<VerificationPanelsLink>(CorvaLog::current(), this)),
      m_flow(new VerificationPageFlow(*m_panels, this)), m_autoSave(new VerificationAutoSave(
                                                             m_area, [this] { return isTopRoute(); }, this)),
      m_connectivityWatch(nullptr)
{
    setObjectName(u"verificationView"_s);
    // A QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(u"#verificationView { background: white; }"_s);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = buildHeader();
    column->addWidget(m_header);
    m_notesRow = buildNotesRow();
    column->addWidget(m_notesRow);
    m_rule = CaseNotesRowLook::rule(this);
    column->addWidget(m_rule);
    // An empty slot that takes the spare height; syncPage puts the current page here.
    m_pageHost = new QVBoxLayout;
    m_pageHost->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_pageHost, 1);
    m_bar = new VerificationBottomNavBar(this);
    column->addWidget(m_bar);
    // A slot cannot wait for a coroutine, so the task is handed to detach with a text for its
    // errors.
    connect(m_bar, &VerificationBottomNavBar::iconTapped, this,
            [this](int index) { detach(onBarTap(index), u"Error in the verification bottom bar: "_s); });
    connect(m_bar, &VerificationBottomNavBar::collapseTapped, this, [this] { toggleBottomNavBar(false); });

    // Not part of the column: it floats over the bottom edge, and placeToggleTab sets its
    // position.
    m_toggleTab = new QToolButton(this);
    m_toggleTab->setObjectName(u"verificationNavToggleTab"_s);
    m_toggleTab->setFocusPolicy(Qt::NoFocus);
    m_toggleTab->setFixedSize(44, 26);
    m_toggleTab->setIcon(QIcon(togglePicture()));
    m_toggleTab->setStyleSheet(u"QToolButton { background: %1; border: none; border-top-left-radius: 8px;"
                               " border-top-right-radius: 8px; }"_s.arg(Theme::brandBlue.name()));
    connect(m_toggleTab, &QToolButton::clicked, this, [this] { toggleBottomNavBar(true); });

    // Start-up: the watches, the work page with the bar, the badges of this case.
    m_connectivityWatch = Utils::startConnectivityWatch(this);
    detach(m_autoSave->start(), u"Error starting the verification auto-save: "_s);
    // The page bloc comes from CorvaLog and not from this widget, so the work page is selected
    // explicitly instead of relying on the index it holds.
    m_page.add(verification::ChangeNavBarPageEvent{kCasePage});
    // The badge counts are asked for by case id, so there is nothing to request without case
    // information.
    if (const VerificationAreaLoaded* loaded = areaLoaded(m_area); loaded && loaded->caseInfo)
        CorvaLog::current().get<NavbarBloc>().add(GetCaseAttributeCount{loaded->caseInfo->caseId});
    // Read once, after the constructor has returned to the event loop; onPrint uses this copy and
    // does not go back to the store.
    QTimer::singleShot(0, this, [this] { m_printConfiguration = PrintEntry::storedPrintConfiguration(); });

    new BarcodeKeyboardListener(this, [this](const QString& code) { handleBarcodeScan(code); });
    installBackAction(this,
                      [this] { detach(onPopBackAction(), u"Error leaving the verification case: "_s); });
    // Every pointer press on the screen counts as activity; a press outside the field frees it.
    qApp->installEventFilter(this);

    CorvaLog& c = CorvaLog::current();
    // One slot serves all of these blocs, because render works out the whole frame from their
    // current states and needs no detail of what changed.
    for (BlocBase* bloc :
         std::initializer_list<BlocBase*>{&m_area, &m_page, &c.get<CasenotesBloc>(), &c.get<CasetagsBloc>(),
                                          &c.get<NavbarBloc>(), &c.get<QABloc>()})
        connect(bloc, &BlocBase::stateChanged, this, &VerificationView::render);
    // The connections report later changes only, so the present state is drawn by hand.
    render();
}

VerificationView::~VerificationView()
{
    // Comes first because eventFilter uses m_field and must not be called while the screen is
    // being taken apart.
    qApp->removeEventFilter(this);
    m_autoSave->stop();
    if (m_connectivityWatch)
        m_connectivityWatch->stop();
}

// ---- building -------------------------------------------------------------------------------

QWidget* VerificationView::buildHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(u"verificationHeader"_s);
    CaseHeaderLook::apply(header);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(10);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    m_patient = new QLabel(header);
    m_patient->setObjectName(u"verificationPatient"_s);
    m_patient->setTextFormat(Qt::PlainText); // the back end's name, never markup
    m_patient->setStyleSheet(u"color: white; font-size: 18px; font-weight: 600;"_s);
    m_accession = new QPushButton(header);
    m_accession->setObjectName(u"verificationAccession"_s);
    m_accession->setFlat(true);
    m_accession->setFocusPolicy(Qt::NoFocus);
    m_accession->setCursor(Qt::PointingHandCursor);
    m_accession->setStyleSheet(
        u"QPushButton { color: white; font-size: 16px; border: none; text-align: left; }"_s);
    // The button also shows the case type, but just the accession number is copied, taken from the
    // state and not from the button's text.
    connect(m_accession, &QPushButton::clicked, this, [this] {
        if (const VerificationAreaLoaded* loaded = areaLoaded(m_area); loaded && loaded->caseInfo) {
            Utils::copyText(loaded->caseInfo->accessionNumber);
            Utils::showSnackBar(kAccessionCopied);
        }
    });
    text->addWidget(m_patient);
    text->addWidget(m_accession);
    row->addLayout(text, 1);

    m_save = CaseHeaderLook::iconButton(u"verificationSave"_s, kSavePicture, u"Save"_s, header);
    connect(m_save, &QToolButton::clicked, this, &VerificationView::onSave);
    row->addWidget(m_save);
    m_print =
        CaseHeaderLook::iconButton(u"verificationPrint"_s, kPrintPicture, u"Print Jar Labels"_s, header);
    connect(m_print, &QToolButton::clicked, this, &VerificationView::onPrint);
    row->addWidget(m_print);
    m_home = CaseHeaderLook::iconButton(u"verificationCaseHome"_s, CaseHeaderLook::kHomePicture, u"Home"_s,
                                        header);
    // Home takes the same path as the back action, so it asks about unsaved work too.
    connect(m_home, &QToolButton::clicked, this,
            [this] { detach(onPopBackAction(), u"Error leaving the verification case: "_s); });
    row->addWidget(m_home);
    m_finish = Utils::buildFinishButton(
        u"Finish"_s, [this] { onFinish(); }, header);
    m_finish->setObjectName(u"verificationFinish"_s);
    row->addWidget(m_finish);
    return header;
}

QWidget* VerificationView::buildNotesRow()
{
    auto* box = new QWidget(this);
    box->setObjectName(u"verificationNotesRow"_s);
    auto* row = new QHBoxLayout(box);
    CaseNotesRowLook::applyRow(row);
    // Looked up at each click and not when the row is built, so it follows a reload. The id comes
    // from the first jar; with no loaded case or no jars it is 0.
    auto caseId = [this]() -> qint64 {
        const VerificationAreaLoaded* loaded = areaLoaded(m_area);
        return loaded && loaded->jars && !loaded->jars->isEmpty() ? loaded->jars->first().caseId : 0;
    };
    m_notesCard = CaseCountCard::make(
        {u"verificationNotesCard"_s, u"verificationAddNote"_s, u"verificationNotesCount"_s, QString()},
        u"Case Notes"_s, box);
    // Adding a note and opening the notes use the same popup and differ only in the last argument.
    connect(m_notesCard.add, &QPushButton::clicked, this,
            [this, caseId] { CaseNotesCommonPopup::open(this, caseId(), false); });
    connect(m_notesCard.title, &QPushButton::clicked, this,
            [this, caseId] { CaseNotesCommonPopup::open(this, caseId(), true); });
    m_tagsCard = CaseCountCard::make(
        {u"verificationTagsCard"_s, u"verificationAddTag"_s, u"verificationTagsCount"_s, QString()},
        u"Case Tags"_s, box);
    // Both parts of the tags card open the same view, with no difference in arguments.
    connect(m_tagsCard.add, &QPushButton::clicked, this,
            [this, caseId] { CaseTagsView::open(this, caseId()); });
    connect(m_tagsCard.title, &QPushButton::clicked, this,
            [this, caseId] { CaseTagsView::open(this, caseId()); });
    row->addWidget(m_notesCard.card);
    row->addWidget(m_tagsCard.card);
    row->addStretch(1);

    m_field = new QLineEdit(box);
    m_field->setObjectName(u"verificationCaseScanField"_s);
    m_field->setPlaceholderText(kScanHint);
    m_fieldIcon = new QToolButton(box);
    m_fieldIcon->setObjectName(u"verificationCaseScanArrow"_s);
    CaseNotesRowLook::setUpField(m_field, m_fieldIcon);
    row->addWidget(m_field);
    // Text made only of spaces is painted like an empty field.
    auto styleField = [this] {
        CaseNotesRowLook::paint(m_field, m_fieldIcon, !m_field->text().trimmed().isEmpty());
    };
    styleField();
    // Also fires when code clears the field, so a submit counts as activity and resets the look.
    connect(m_field, &QLineEdit::textChanged, this, [styleField] {
        Utils::updateLastUpdatedTime();
        styleField();
    });
    // With a popup, loader or other screen in front, Enter throws the text away, so a scan typed
    // into the field there verifies nothing and leaves no remains for the next one.
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (isTopRoute())
            submitField();
        else
            m_field->clear();
    });
    connect(m_fieldIcon, &QToolButton::clicked, this, &VerificationView::submitField);
    return box;
}

// Makes a new widget for a page index, with this screen as its parent; syncPage places it and
// later deletes it. The numbers follow the order of VerificationBottomNavBar::icons.
QWidget* VerificationView::buildPage(int index)
{
    const VerificationAreaLoaded* loaded = areaLoaded(m_area);
    // A copy, since a page's constructor can change the area's state while these values are in
    // use. Without case information the pages get a default model.
    const CaseInfoModelVM info = loaded && loaded->caseInfo ? *loaded->caseInfo : CaseInfoModelVM{};
    switch (index) {
    case 0:
        return new VerificationAreaWidget(m_scanData, m_area, this);
    case 1:
        return new CaseInformationView(info.caseType, this);
    case 2:
        return new PatientInformationView(this);
    case 3:
        // Pages 3 and 4 are the same view, told apart by the section name.
        return new QAView(info.caseId, u"qa"_s, this);
    case 4:
        return new QAView(info.caseId, u"flags"_s, this);
    case 5:
        return new InternalDocAndAttachmentsView(info.caseId, u"Accession"_s, this);
    case 6:
        return new CaseAuditDetailsView(this);
    // An unknown index gives a blank page, so syncPage always has a widget to work with.
    default:
        return new QWidget(this);
    }
}

// ---- rendering ------------------------------------------------------------------------------

void VerificationView::render()
{
    // The work page sets its jar as it opens, inside a render: that change is drawn once this
    // pass is done, not from the middle of it.
    if (m_rendering) {
        m_renderAgain = true;
        return;
    }
    m_rendering = true;
    // For example, syncPage builds page 0 and the area bloc reports a change: the nested call only
    // sets m_renderAgain, and the loop then makes a second pass in which syncPage finds page 0 in
    // place and builds nothing. Several changes during one pass cost a single extra pass.
    do {
        m_renderAgain = false;
        renderOnce();
    } while (m_renderAgain);
    m_rendering = false;
}

// Makes one drawing pass. It is meant to be called through render, which keeps passes from running
// inside each other.
void VerificationView::renderOnce()
{
    const VerificationAreaLoaded* area = areaLoaded(m_area);
    const VerificationLoaded* page = m_page.loaded();
    // Guards the dereferences below: renderHeader and the bar's render need both states to be
    // loaded.
    const bool both = area && page;
    Utils::setShown(m_header, both && area->caseInfo);
    Utils::setShown(m_rule, both);
    if (both)
        renderHeader();
    renderNotesRow();
    syncPage();
    const int index = page ? page->navBarIndex : 0;
    const bool qaPage = both && (index == 3 || index == 4);
    if (qaPage && !m_qaActions) {
        // Made when a QA page first opens: most cases never show one.
        m_qaActions = QAViewState::buildActionButtons(this);
        m_qaActions->setObjectName(u"verificationQAActions"_s);
        // The cast relies on the column layout set in the constructor. The buttons go in just
        // above the bottom bar, whatever position the bar has.
        auto* column = static_cast<QVBoxLayout*>(layout());
        column->insertWidget(column->indexOf(m_bar), m_qaActions, 0, Qt::AlignRight);
    }
    // Once made, the buttons are kept and only shown or hidden.
    if (m_qaActions)
        Utils::setShown(m_qaActions, qaPage);
    const bool barVisible = both && page->isBottomNavBarVisible;
    // The bar stays shown when collapsed and is told to draw itself that way; the toggle tab then
    // appears as the means to open it again.
    Utils::setShown(m_bar, both);
    if (both)
        m_bar->render(page->isBottomNavBarVisible, true, index,
                      CorvaLog::current().get<NavbarBloc>().state());
    Utils::setShown(m_toggleTab, both && !barVisible);
    placeToggleTab();
}

// Expects both blocs to be loaded, which renderOnce checks before the call; only the case
// information is tested here.
void VerificationView::renderHeader()
{
    const VerificationAreaLoaded& area = *areaLoaded(m_area);
    const int index = m_page.loaded()->navBarIndex;
    if (!area.caseInfo)
        return;
    const CaseInfoModelVM& info = *area.caseInfo;
    // The badge is rebuilt only when the priority differs from the one last shown. It goes in at
    // position 0, left of the patient's name.
    if (!m_priority || m_priorityShown != info.priority) {
        delete m_priority;
        m_priority = Utils::priorityColor(info.priority, QMargins(0, 0, 8, 0), m_header);
        m_priority->setObjectName(u"verificationPriority"_s);
        static_cast<QHBoxLayout*>(m_header->layout())->insertWidget(0, m_priority);
        m_priorityShown = info.priority;
    }
    const QString name = info.patientName + u" - "_s + info.dob;
    // The name gets half the screen's width but at least 200 pixels: a width of 1000 allows 500, a
    // width of 300 still allows 200. The tooltip has the patient's name uncut.
    m_patient->setText(m_patient->fontMetrics().elidedText(name, Qt::ElideRight, std::max(200, width() / 2)));
    m_patient->setToolTip(Utils::plainToolTip(info.patientName));
    m_accession->setText(
        Utils::buttonText(info.accessionNumber + u" ("_s + info.caseTypeDisplayName + u")"_s));
    m_accession->setToolTip(Utils::plainToolTip(info.accessionNumber));

    const bool workPage = index == kCasePage;
    Utils::setShown(m_save, workPage);
    Utils::setShown(m_print, workPage);
    m_save->setEnabled(area.isVerificationAreaEdited);
    // m_saveEdited has no value before the first pass, so the comparison fails and the icon is set
    // once at the start; after that only a change redraws it.
    if (m_saveEdited != area.isVerificationAreaEdited) {
        m_saveEdited = area.isVerificationAreaEdited;
        m_save->setIcon(QIcon(savePicture(*m_saveEdited)));
    }
    // Finish is offered according to the page index and the jars' state, and onFinish relies on
    // this, as it does no check of its own.
    Utils::setShown(m_finish, VerificationLayout::isAllJarVerified(index, area));
}

// Shows the row on the work page once the case, its notes and its tags are all loaded. Hiding it
// also stops scanner codes, because handleBarcodeScan requires the row to be visible.
void VerificationView::renderNotesRow()
{
    CorvaLog& c = CorvaLog::current();
    const auto* notes = std::get_if<CaseNotesLoaded>(&c.get<CasenotesBloc>().state());
    const auto* tags = std::get_if<CaseTagsLoaded>(&c.get<CasetagsBloc>().state());
    const VerificationLoaded* page = m_page.loaded();
    const bool shown = notes && tags && areaLoaded(m_area) && page && page->navBarIndex == kCasePage;
    Utils::setShown(m_notesRow, shown);
    if (!shown)
        return;
    m_field->setFixedWidth(CaseNotesRowLook::fieldWidth(this));
    m_notesCard.setCount(VerificationLayout::counterText(notes->caseNotes.size()));
    m_tagsCard.setCount(VerificationLayout::counterText(tags->caseTags.size()));
}

// Makes the page widget match the page index. It returns early when the right page is already
// there, so an ordinary state change keeps the page and what the user has done on it.
void VerificationView::syncPage()
{
    const VerificationAreaLoaded* area = areaLoaded(m_area);
    const VerificationLoaded* page = m_page.loaded();
    // A reload passes through the initial state: the page goes and comes back new.
    const int wanted = area && page && area->caseInfo ? page->navBarIndex : -1;
    // -1 stands for no page and needs no widget. After a reload the sequence is 0, -1, 0: the
    // middle step removes the old page and the last one builds a new one.
    if (wanted == m_pageShown && (wanted < 0 || m_pageWidget))
        return;
    if (m_pageWidget) {
        // Until it goes, the old page draws no more state: it would show itself again.
        disconnect(&m_area, nullptr, m_pageWidget, nullptr);
        // Hidden at once but deleted later, since the change may have been set off by a signal the
        // old page is still handling.
        m_pageWidget->hide();
        m_pageWidget->deleteLater();
    }
    m_pageShown = wanted;
    if (wanted < 0)
        return;
    m_pageWidget = buildPage(wanted);
    // A page that names itself keeps its name; otherwise page 2, for example, becomes
    // "verificationPage_2".
    m_pageWidget->setObjectName(m_pageWidget->objectName().isEmpty() ? u"verificationPage_%1"_s.arg(wanted)
                                                                     : m_pageWidget->objectName());
    m_pageHost->addWidget(m_pageWidget, 1);
}

void VerificationView::placeToggleTab()
{
    // Sits 30 pixels from the right edge, flush with the bottom: in a view of 1000 by 700 the 44
    // by 26 tab lands at 926, 674. It is raised each time because pages built later would
    // otherwise lie above it.
    m_toggleTab->move(width() - 30 - m_toggleTab->width(), height() - m_toggleTab->height());
    m_toggleTab->raise();
}

void VerificationView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeToggleTab();
    // The field's width is derived from the screen, so it is set again on each resize as well as
    // in renderNotesRow.
    m_field->setFixedWidth(CaseNotesRowLook::fieldWidth(this));
}

// ---- scans ----------------------------------------------------------------------------------

bool VerificationView::isTopRoute() const
{
    // Inside a stacked widget the screen must be the current one; with any other parent this test
    // is skipped and only overlays, popups and the loader count.
    const auto* stack = qobject_cast<const QStackedWidget*>(parentWidget());
    if (stack && stack->currentWidget() != this)
        return false;
    // The cast is there only because topRoute takes a non-const widget.
    return !OverlayDialog::topRoute(const_cast<VerificationView*>(this)) && !Utils::isPopupOpen() &&
           !Utils::isLoaderVisible();
}

void VerificationView::handleBarcodeScan(const QString& code)
{
    // The focused field takes the keystrokes itself and hands them over with Enter.
    if (!m_notesRow->isVisible() || m_field->hasFocus() || !isTopRoute())
        return;
    // No value means the code holds nothing to look up; it is dropped before it counts as
    // activity.
    const std::optional<QString> text = VerificationViewService::normaliseScannerCode(code);
    if (!text)
        return;
    Utils::updateLastUpdatedTime();
    VerificationViewService::verifyCassette(*text, m_area.state(), m_area, EventContext::of(this));
    // A scan also removes whatever was left half typed in the field.
    m_field->clear();
}

// Passes the text on as typed, without the normaliseScannerCode step that scanner codes go
// through. The field is cleared whatever comes of the check.
void VerificationView::submitField()
{
    VerificationViewService::verifyCassette(m_field->text(), m_area.state(), m_area, EventContext::of(this));
    m_field->clear();
}

bool VerificationView::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the application and sees the events of every object, so the cheap type
    // test comes first.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Leaves out windows and widgets outside this screen, so a press in a dialog does not
        // count here.
        if (widget && widget->isWindow() == false && (widget == this || isAncestorOf(widget))) {
            Utils::updateLastUpdatedTime();
            // The icon is excepted along with the field, so pressing it to submit does not take
            // the focus away.
            if (m_field->hasFocus() && widget != m_field && widget != m_fieldIcon)
                m_field->clearFocus();
        }
    }
    // The press is only observed: the base class returns false and the event goes on to its
    // widget.
    return QWidget::eventFilter(watched, event);
}

// ---- header actions -------------------------------------------------------------------------

void VerificationView::onSave()
{
    // The same condition that enables the button, tested again because the state may have changed
    // since it was drawn.
    const VerificationAreaLoaded* area = areaLoaded(m_area);
    if (!area || !area->isVerificationAreaEdited)
        return;
    m_area.add(SaveVerificationAreaEvent{EventContext::of(this), false, SaveVerificationAreaEvent::kSave,
                                         false, QString(), nullptr, false});
}

void VerificationView::onFinish()
{
    // Differs from the event in onSave by the action name and the fourth argument, which is true
    // here.
    m_area.add(SaveVerificationAreaEvent{EventContext::of(this), false, SaveVerificationAreaEvent::kFinish,
                                         true, QString(), nullptr, false});
}

void VerificationView::onPrint()
{
    // Checked before the case itself, so a station with no print configuration gets the message
    // whatever is loaded.
    if (m_printConfiguration.isEmpty()) {
        Utils::printNotConfigPopup();
        return;
    }
    const VerificationAreaLoaded* area = areaLoaded(m_area);
    if (!area || !area->caseInfo || !area->jars)
        return;
    // One jar leaves nothing to choose and is printed directly; any other number, zero included,
    // opens the selection popup.
    if (area->jars->size() == 1) {
        CorvaLog::current().get<PrintingBloc>().add(
            PrintCassetteOrJarEvent{area->caseInfo->caseId, false, {area->jars->first()}});
        return;
    }
    PrintingPopUp::open(this, PrintSelection::kVerification);
}

// ---- leaving and pages ----------------------------------------------------------------------

void VerificationView::pop()
{
    // Leaves only if this screen is still in front and another lies beneath it. The check matters
    // after a popup, when navigation may already have moved on.
    const auto* stack = qobject_cast<const QStackedWidget*>(parentWidget());
    if (stack && stack->currentWidget() == this && stack->count() > 1)
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
}

QCoro::Task<> VerificationView::onPopBackAction()
{
    // The screen can be destroyed while the popup is open, so no member may be touched after a
    // co_await until self has been tested.
    const QPointer<VerificationView> self(this);
    if (!m_flow->hasUnsavedWork()) {
        pop();
        co_return;
    }
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(question(m_flow->leaveQuestion()));
    if (!self)
        co_return;
    // The flow turns the answer, an empty one included, into whether the screen should close.
    const bool close = co_await m_flow->answerLeave(answerOf(answer));
    if (self && close)
        pop();
}

QCoro::Task<> VerificationView::onBarTap(int index)
{
    const QPointer<VerificationView> self(this);
    const VerificationAreaLoaded* area = areaLoaded(m_area);
    const VerificationLoaded* page = m_page.loaded();
    if (!area || !area->caseInfo || !page)
        co_return;
    // Copied out now because the state behind these pointers may be replaced while the popup is
    // open.
    const int shown = page->navBarIndex;
    const VerificationCaseRef ref{area->caseInfo->caseId, area->caseInfo->patientId,
                                  area->caseInfo->accessionNumber};
    QPointer<VerificationPageFlow> flow(m_flow);
    // A coroutine lambda reads its captures from the closure object, so it is kept as a named
    // local that outlives the await. It holds the flow through a QPointer and does nothing if the
    // flow is gone.
    auto action = [flow, index, shown, ref]() -> QCoro::Task<> {
        if (flow)
            co_await flow->runPageAction(index, shown, ref);
    };
    if (!m_flow->hasUnsavedWork()) {
        co_await action();
        co_return;
    }
    // The question concerns the page being left, the action the page tapped: going from 0 to 2
    // asks barQuestion(0) and then runs runPageAction(2, 0, ref).
    const PopupAnswer answer =
        co_await Utils::navigatorKey().showPopup(question(VerificationPageFlow::barQuestion(shown)));
    if (!self)
        co_return;
    co_await m_flow->answerBar(answerOf(answer), shown, action);
}

void VerificationView::toggleBottomNavBar(bool fromTab)
{
    // Read when the tap happens and captured, so the delayed event asks for the opposite of what
    // the user saw. With no page state loaded the bar counts as hidden and the event asks to show
    // it.
    const VerificationLoaded* page = m_page.loaded();
    const bool visible = page && page->isBottomNavBarVisible;
    if (fromTab) {
        // The tab's event follows the current frame.
        QTimer::singleShot(0, this,
                           [this, visible] { m_page.add(verification::BottomNavBarToggleEvent{!visible}); });
    } else {
        m_page.add(verification::BottomNavBarToggleEvent{!visible});
    }
    render();
}

#include "moc_VerificationView.cpp"
