/*
 * Builds the screen for one open case: a header, a notes and scan row, a scrolling page area, a
 * bottom bar, and a few controls that float over them. Two state holders drive it: m_area holds
 * the case and its edits, m_nav holds the page index and whether the bottom bar shows. User
 * actions become events on these holders; their state changes come back through render(), which
 * rebuilds the parts whose shown values changed. Changing the page or going home first passes
 * hasUnsavedWork(), and with work open a coroutine asks, saves or drops it, then moves on. Code
 * that resumes after a wait must check its QPointer before touching the screen.
 */
#include "view/case_assembly_module/case_assembly/CaseAssemblyView.h"

#include "app/CorvaLog.h"
#include "app/services/ConnectivityWatch.h"
#include "data/SessionManager.h"
#include "data/models/UserModel.h"
#include "utils/Async.h"
#include "utils/OneShot.h"
#include "utils/Routes.h"
#include "utils/StandardDialogs.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/Clipboard.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/FontsAhead.h"
#include "utils/widgets/OverlayDialog.h"
#include "utils/widgets/PixelFont.h"
#include "view/case_assembly_module/case_assembly/CaseAssemblyBottomNav.h"
#include "view/case_assembly_module/case_assembly/CaseValidationsView.h"
#include "view/case_assembly_module/case_assembly/bloc/CaseAssemblyBloc.h"
#include "view/case_assembly_module/case_assembly/bloc/CaseAssemblyViewService.h"
#include "view/case_assembly_module/case_assembly_area/CaseAssemblyAreaView.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHandOffs.h"
#include "view/case_audit_details/CaseAuditDetailsView.h"
#include "view/case_audit_details/bloc/CaseAuditDetailsBloc.h"
#include "view/case_information/CaseInformationView.h"
#include "view/case_information/bloc/CaseInformationBloc.h"
#include "view/case_notes/CaseNotesCommonPopup.h"
#include "view/case_notes/bloc/CasenotesBloc.h"
#include "view/case_tags/CaseTagsView.h"
#include "view/case_tags/bloc/CasetagsBloc.h"
#include "view/embedding_module/embedding_jar_information/JarDetailsView.h"
#include "view/embedding_module/embedding_jar_information/bloc/JarInformationBloc.h"
#include "view/internal_doc_and_attach/InternalDocAndAttachmentsView.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/patient_information/PatientInformationView.h"
#include "view/patient_information/bloc/PatientInformationBloc.h"
#include "view/qa_flags/QACommentPopup.h"
#include "view/qa_flags/QAView.h"
#include "view/qa_flags/bloc/QABloc.h"
#include "view/shell/Theme.h"
#include "view/widgets/CaseCountCard.h"
#include "view/widgets/CaseHeaderLook.h"
#include "view/widgets/CaseNotesRowLook.h"
#include "view/widgets/OverridePreviousStateValidationCmtPopup.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kStationName = QStringLiteral("Case Assembly");

// Reads false while the QA state is anything other than QALoadedState, so a panel that was never
// loaded does not count as unsaved work.
bool qaEdited()
{
    const auto* qa = std::get_if<QALoadedState>(&CorvaLog::current().get<QABloc>().state());
    return qa && qa->isQAEdited;
}

// These paths are shared by drawIconsAhead() and the header code, so both ask for the same files.
const QString kPatientPicture = QStringLiteral("assets/case_assembly/patient.svg");
const QString kLocationPicture = QStringLiteral("assets/case_assembly/location.svg");
const QString kPathologistPicture = QStringLiteral("assets/case_assembly/pathologist.svg");
const QString kPhysicianPicture = QStringLiteral("assets/case_assembly/physician.svg");
const QString kSlidesPicture = QStringLiteral("assets/case_assembly/slide.svg");
const QString kValidationsPicture = QStringLiteral("assets/case_assembly/validation_error.svg");
const QString kAssignPicture = QStringLiteral("assets/case_assembly/assign.svg");
const QString kReassignPicture = QStringLiteral("assets/case_assembly/reassign.svg");

// Size and colour are fixed here so that a picture drawn ahead and the one the header asks for
// later come from identical arguments.
QPixmap linePicture(const QString& asset)
{
    return Utils::svgPixmap(asset, QSize(18, 18), QColor(Qt::white));
}

QPixmap expandPicture()
{
    return Utils::svgPixmap(QStringLiteral("assets/case_assembly/arrow_up.svg"), QSize(24, 24));
}

QLabel* iconLabel(const QString& asset, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(linePicture(asset));
    return label;
}

// The text label takes the stretch, so the icon keeps its width and the text gets what is left.
// The object name goes on the label, not on the line, so a look-up by name finds the text itself.
// The tooltip repeats the text for when the column is too narrow to show it.
QWidget* iconLine(const QString& asset, const QString& name, const QString& text, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(iconLabel(asset, line));
    auto* value = new QLabel(text, line);
    value->setObjectName(name);
    value->setToolTip(Utils::plainToolTip(text));
    value->setStyleSheet(QStringLiteral("font-size: 14px;"));
    row->addWidget(value, 1);
    return line;
}

} // namespace

// The pictures returned are dropped here; what counts is that the drawing helpers have already run
// with the arguments the screen will use. A new header icon belongs in the loop whose helper draws
// it: the first loop is for the small icons beside text, the second for the header's buttons.
void CaseAssemblyView::drawIconsAhead()
{
    for (const QString& picture :
         {kPatientPicture, kLocationPicture, kPathologistPicture, kPhysicianPicture, kSlidesPicture})
        linePicture(picture);
    for (const QString& picture :
         {kValidationsPicture, kAssignPicture, kReassignPicture, CaseHeaderLook::kHomePicture})
        CaseHeaderLook::iconPicture(picture);
    expandPicture();
    CaseCountCard::addPicture();
    CaseNotesRowLook::suffixIcon(false);
    CaseAssemblyBottomNav::drawIconsAhead();
    CaseAssemblyAreaView::drawIconsAhead();
    JarDetailsView::drawArrowsAhead();
}

// The list has to follow the sizes and weights the screen draws with. For example, the accession
// number is 20 px at weight 700, which is the last entry, and the icon lines use 14 px, the second
// one. A style added to the screen needs its entry here to be loaded ahead too.
void CaseAssemblyView::loadFontsAhead()
{
    Utils::loadFontsAhead({QApplication::font(), Utils::pixelFont(14), Utils::pixelFont(15, QFont::Bold),
                           Utils::pixelFont(16), Utils::pixelFont(16, QFont::DemiBold),
                           Utils::pixelFont(16, QFont::Bold), Utils::pixelFont(20, QFont::Bold)});
}

// Builds the fixed frame once; the header content, the cards and the pages are filled in later by
// the render methods. The state holders are connected near the end, when the widgets the render
// methods touch exist.
CaseAssemblyView::CaseAssemblyView(bool overridePreviousStateValidation, QWidget* parent)
    : QWidget(parent), m_override(overridePreviousStateValidation),
      m_area(CorvaLog::current().get<CaseAssemblyAreaBloc>()),
      m_nav(CorvaLog::current().get<CaseAssemblyBloc>())
{
    setObjectName(QStringLiteral("caseAssemblyView"));
    // A QWidget subclass does not paint a style sheet background without this attribute. The
    // selector by object name below keeps the white from spreading to child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#caseAssemblyView { background: white; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("caseAssemblyHeader"));
    CaseHeaderLook::apply(m_header);
    m_headerRow = new QHBoxLayout(m_header);
    m_headerRow->setContentsMargins(12, 4, 12, 4);
    m_headerRow->setSpacing(16);
    column->addWidget(m_header);
    auto* rule = new QFrame(this);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(ThemeColor::dividerGrey));
    column->addWidget(rule);

    // The row starts with its layout and the scan field as a child that is not yet in that layout.
    // renderNotesRow() puts the cards and the field in, and relies on the layout being a
    // QHBoxLayout.
    m_notesRow = new QWidget(this);
    m_notesRow->setObjectName(QStringLiteral("caseAssemblyNotesRow"));
    CaseNotesRowLook::applyRow(new QHBoxLayout(m_notesRow));
    m_scanField = new QLineEdit(m_notesRow);
    m_scanField->setObjectName(QStringLiteral("caseAssemblySlideScanField"));
    m_scanField->setPlaceholderText(QStringLiteral("Start Scanning"));
    CaseNotesRowLook::setUpField(m_scanField, nullptr);
    connect(m_scanField, &QLineEdit::returnPressed, this, &CaseAssemblyView::submitScan);
    // Trimmed, so a field holding just spaces is painted as empty, in line with submitScan(),
    // which sends nothing for it.
    connect(m_scanField, &QLineEdit::textChanged, this, [this](const QString& text) {
        CaseNotesRowLook::paint(m_scanField, nullptr, !text.trimmed().isEmpty());
    });
    column->addWidget(m_notesRow);
    column->addWidget(CaseNotesRowLook::rule(this));

    // The stretch of 1 gives the page area the height the other rows leave, so it grows when the
    // bottom bar or the notes row hides.
    m_pageArea = new QScrollArea(this);
    m_pageArea->setObjectName(QStringLiteral("caseAssemblyPageArea"));
    m_pageArea->setWidgetResizable(true);
    m_pageArea->setFrameShape(QFrame::NoFrame);
    m_pageArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(m_pageArea, 1);
    m_bottomNav = new CaseAssemblyBottomNav(this);
    connect(m_bottomNav, &CaseAssemblyBottomNav::pageRequested, this, &CaseAssemblyView::requestPage);
    column->addWidget(m_bottomNav);
    // Not added to the column: it floats over the screen and positionOverlays() places it. Without
    // focus, a tap on it leaves the cursor in the scan field.
    m_expand = new QToolButton(this);
    m_expand->setObjectName(QStringLiteral("caseAssemblyNavExpand"));
    m_expand->setFocusPolicy(Qt::NoFocus);
    m_expand->setIcon(QIcon(expandPicture()));
    m_expand->setFixedSize(48, 28);
    m_expand->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; border-top-left-radius: 8px; "
                       "border-top-right-radius: 8px; }")
            .arg(ThemeColor::lightBlue));
    connect(m_expand, &QToolButton::clicked, this, [this] {
        // The bar shows again after the next frame.
        QTimer::singleShot(0, this, [this] {
            // The state is read when the timer fires, not at the press, so the toggle flips
            // whatever is current by then. With the screen as the timer's context, nothing runs if
            // the screen is destroyed in between.
            const auto* nav = std::get_if<CaseAssemblyLoaded>(&m_nav.state());
            if (nav)
                m_nav.add(BottomNavBarToggleEventCAM{!nav->isBottomNavBarVisible});
        });
    });

    // The jar arrows of the jar details page.
    m_jarPrevious = JarDetailsView::jarArrow(this, QStringLiteral("caseAssemblyJarPrevious"), false);
    m_jarNext = JarDetailsView::jarArrow(this, QStringLiteral("caseAssemblyJarNext"), true);

    // Tells the slide pane's state holder that a case screen is up. The destructor takes this and
    // the dialog handler below back, so both places have to change together.
    m_area.setCaseScreenOpen(true);
    // The override reason dialog of the pane opens over this screen's window.
    QPointer<CaseAssemblyView> self(this);
    // The handler is held by m_area, so it captures a QPointer and not the bare screen. With the
    // screen gone it answers false and an empty reason.
    m_area.setOverrideReasonDialog([self](OverrideReasonArgs args) -> QCoro::Task<std::pair<bool, QString>> {
        if (!self)
            co_return std::pair<bool, QString>{false, QString()};
        co_return co_await OverridePreviousStateValidationCmtPopup::open(OverlayDialog::hostWindow(self),
                                                                         args);
    });
    // Asks for the slides page whenever the screen opens, whatever page index the navigation state
    // held before. The connections come after this, which is why render() is also called by hand
    // below.
    m_nav.add(ChangeNavBarPageEventCAM{0});
    m_connectivityWatch = Utils::startConnectivityWatch(this);
    // Catches codes that arrive as keystrokes outside the scan field; those typed into the field
    // go through submitScan() instead.
    m_listener = new BarcodeKeyboardListener(this, [this](const QString& code) { handleBarcodeScan(code); });
    connect(&m_area, &BlocBase::stateChanged, this, &CaseAssemblyView::render);
    connect(&m_nav, &BlocBase::stateChanged, this, &CaseAssemblyView::render);
    // The jar state decides just the two arrows, so a change there redraws the floating controls
    // and leaves header and page alone.
    connect(&CorvaLog::current().get<JarInformationBloc>(), &BlocBase::stateChanged, this,
            &CaseAssemblyView::renderOverlays);
    connect(&CorvaLog::current().get<CasenotesBloc>(), &BlocBase::stateChanged, this,
            &CaseAssemblyView::renderNotesRow);
    connect(&CorvaLog::current().get<CasetagsBloc>(), &BlocBase::stateChanged, this,
            &CaseAssemblyView::renderNotesRow);
    render();
    // Waits one turn of the event loop, since the screen is not yet shown while its constructor
    // runs. The field is the timer's context as well as a guarded pointer, so closing the screen
    // at once does no harm.
    QTimer::singleShot(0, m_scanField, [field = QPointer<QLineEdit>(m_scanField)] {
        if (field)
            field->setFocus();
    });
}

CaseAssemblyView::~CaseAssemblyView()
{
    m_area.setCaseScreenOpen(false);
    // An empty handler replaces the one from the constructor, so m_area keeps no callback
    // belonging to a closed screen.
    m_area.setOverrideReasonDialog({});
    if (m_connectivityWatch)
        m_connectivityWatch->stop();
}

// Unsaved work has three independent sources: the QA panel, the slide pane and a file chosen but
// not yet stored. Any one is enough. With no case loaded, the slide pane counts as unedited. A new
// kind of edit must be added here and handled in saveAll(), or leaving would pass over it.
bool CaseAssemblyView::hasUnsavedWork() const
{
    const CaseAssemblyAreaLoaded* loaded = m_area.loaded();
    return qaEdited() || (loaded && loaded->isCaseAssemblyAreaEdited) ||
           PendingSupplementFile::instance().isPending();
}

// Runs on every change of either state holder, so it has to be cheap when nothing visible changed:
// the header, the notes row and the page each compare with what they last showed. Both states must
// be loaded before any content is drawn; until then just the frame remains.
void CaseAssemblyView::render()
{
    const auto* nav = std::get_if<CaseAssemblyLoaded>(&m_nav.state());
    const CaseAssemblyAreaLoaded* loaded = m_area.loaded();
    const bool shown = nav && loaded;
    m_header->setVisible(shown);
    m_pageArea->setVisible(shown);
    if (!shown) {
        m_notesRow->setVisible(false);
        // With no page to show, this call hides the jar arrows, the expand tab and the QA buttons
        // as well.
        renderOverlays();
        return;
    }
    // The bar's badges follow the case shown, however it came to be opened.
    if (const qint64 caseId = loaded->caseModel.caseId; caseId != m_countsCase) {
        // Remembered before the request goes out, so renders that follow for the same case do not
        // ask for the counts again.
        m_countsCase = caseId;
        CorvaLog::current().get<NavbarBloc>().add(GetCaseAttributeCount{caseId});
    }
    renderHeader();
    renderNotesRow();
    // The page widget is built again just when the index changes. A state change on the same page
    // therefore leaves the widget, with its scroll position and typed text, in place.
    if (nav->navBarIndex != m_shownPage)
        showPage(nav->navBarIndex);
    renderOverlays();
}

// Decides which floating controls show, then places them. It depends on the navigation state, the
// loaded case and the jar state, so it can be called on its own when one of them changes.
void CaseAssemblyView::renderOverlays()
{
    const auto* nav = std::get_if<CaseAssemblyLoaded>(&m_nav.state());
    // -1 stands for no page and matches none of the tests below. It also protects the next line:
    // nav is read there just when page is 0 or more, which means nav is not null.
    const int page = nav && m_area.loaded() ? nav->navBarIndex : -1;
    m_expand->setVisible(page >= 0 && !nav->isBottomNavBarVisible);
    const bool qaPage = page == 4 || page == 5;
    // Built on the first visit to page 4 or 5 and then kept; later visits just show it again. The
    // same holder serves both pages, so the QABloc connection is made once.
    if (qaPage && !m_qaActions) {
        // The bar shows and hides itself with the panel's state; its holder keeps it off the
        // other pages.
        m_qaActions = new QWidget(this);
        m_qaActions->setObjectName(QStringLiteral("caseAssemblyQAActions"));
        auto* row = new QHBoxLayout(m_qaActions);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(QAViewState::buildActionButtons(m_qaActions));
        // After the bar's own redraw, which may change its size.
        connect(&CorvaLog::current().get<QABloc>(), &BlocBase::stateChanged, m_qaActions,
                [this] { positionOverlays(); });
    }
    if (m_qaActions)
        m_qaActions->setVisible(qaPage);
    // No back arrow on the first jar, no forward arrow on the last.
    const JarInformationState& jar = CorvaLog::current().get<JarInformationBloc>().state();
    m_jarPrevious->setVisible(page == 1 && JarPaging::showPrevious(jar));
    m_jarNext->setVisible(page == 1 && JarPaging::showNext(jar));
    positionOverlays();
}

// These controls belong to no layout, so their places are worked out by hand from the page area
// and the window size. It must run again after anything that changes either size or a control's
// visibility. raise() keeps them above a page that was built later.
void CaseAssemblyView::positionOverlays()
{
    const QRect pages = m_pageArea->geometry();
    if (m_qaActions) {
        // Above the expand tab while the bottom bar is hidden.
        const int bottom = pages.bottom() - (m_expand->isVisible() ? m_expand->height() : 0);
        // Without a layout nobody resizes the holder, so it takes its content's size first. With
        // the page area's bottom at 699, the 28 px tab showing and a bar 40 px high, bottom is 671
        // and the bar's top is 671 - 40 - 16 = 615. With the tab hidden it is 643.
        m_qaActions->adjustSize();
        m_qaActions->move(pages.right() - m_qaActions->width() - 24, bottom - m_qaActions->height() - 16);
        m_qaActions->raise();
    }
    // Vertically centred on the page area, clear of its scroll bar.
    const int arrowY = pages.center().y() - m_jarNext->height() / 2;
    m_jarPrevious->move(pages.left() + 4, arrowY);
    m_jarNext->move(pages.right() - m_jarNext->width() - 20, arrowY);
    m_jarPrevious->raise();
    m_jarNext->raise();
    // Measured from the whole screen, not the page area, so the tab sits on the bottom edge. On a
    // screen 1280 wide its left edge is 1280 - 48 - 16 = 1216.
    m_expand->move(width() - m_expand->width() - 16, height() - m_expand->height());
    m_expand->raise();
}

void CaseAssemblyView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    positionOverlays();
}

// Needs both states loaded: it dereferences m_area.loaded() and takes the navigation state with
// std::get, which throws on another state. render() checks both before calling it.
void CaseAssemblyView::renderHeader()
{
    const CaseAssemblyAreaLoaded& state = *m_area.loaded();
    const CaseModel& c = state.caseModel;
    const int page = std::get<CaseAssemblyLoaded>(m_nav.state()).navBarIndex;
    // Every change of either state holder comes here; the header is built again only when
    // something it shows changed.
    const QStringList shown{c.priority,
                            c.accessionNumber,
                            c.patientName,
                            c.pathologistName,
                            c.pathologistLocation,
                            c.physicianName,
                            c.physicianLocation,
                            c.getVerifiedSlidesCountString(),
                            QString::number(c.pathAccountId == 0 || c.pathologistId == 0),
                            QString::number(page),
                            QString::number(state.validationResults.size()),
                            QString::number(CaseAssemblyViewService::canShowFinishButton(state))};
    if (shown == m_shownHeader)
        return;
    m_shownHeader = shown;
    // takeAt() hands over the layout item but not its widget, so the two are freed separately. The
    // widget goes through deleteLater() because the rebuild may have been set off by a click on
    // that very button, whose signal is still running.
    while (QLayoutItem* item = m_headerRow->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once, so look-ups by name find only the new content.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    m_headerRow->addWidget(Utils::priorityColor(c.priority, QMargins(0, 0, 0, 0), m_header));

    auto* first = new QWidget(m_header);
    auto* firstColumn = new QVBoxLayout(first);
    firstColumn->setContentsMargins(0, 0, 0, 0);
    auto* accession = new QPushButton(Utils::buttonText(c.accessionNumber), first);
    accession->setObjectName(QStringLiteral("caseAssemblyAccession"));
    accession->setFlat(true);
    accession->setFocusPolicy(Qt::NoFocus);
    accession->setStyleSheet(
        QStringLiteral("QPushButton { font-size: 20px; font-weight: 700; color: white; border: none; "
                       "text-align: left; }"));
    // Keeps the number as the case has it, since the button's own text has been through
    // buttonText() and may not be what the user wants to copy.
    const QString accessionText = c.accessionNumber;
    connect(accession, &QPushButton::clicked, this, [accessionText] {
        Utils::copyText(accessionText);
        Utils::showSnackBar(kCopied);
    });
    firstColumn->addWidget(accession);
    firstColumn->addWidget(
        iconLine(kPatientPicture, QStringLiteral("caseAssemblyPatient"), c.patientName, first));
    m_headerRow->addWidget(first, 2);

    // Two lines, a person above a location. The first icon is chosen by the caller, the second is
    // the location picture both times. Empty handling is left to orNotAvailable(), so both lines
    // are there even when the case lacks a value.
    auto pair = [this](const QString& iconA, const QString& nameA, const QString& a, const QString& nameB,
                       const QString& b) {
        auto* box = new QWidget(m_header);
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(iconLine(iconA, nameA, CaseAssemblyViewService::orNotAvailable(a), box));
        col->addWidget(iconLine(kLocationPicture, nameB, CaseAssemblyViewService::orNotAvailable(b), box));
        return box;
    };
    m_headerRow->addWidget(pair(kPathologistPicture, QStringLiteral("caseAssemblyPathologist"),
                                c.pathologistName, QStringLiteral("caseAssemblyPathologistLocation"),
                                c.pathologistLocation),
                           2);
    m_headerRow->addWidget(pair(kPhysicianPicture, QStringLiteral("caseAssemblyPhysician"), c.physicianName,
                                QStringLiteral("caseAssemblyPhysicianLocation"), c.physicianLocation),
                           2);
    m_headerRow->addWidget(iconLine(kSlidesPicture, QStringLiteral("caseAssemblySlideCount"),
                                    c.getVerifiedSlidesCountString(), m_header));

    if (page == 0) {
        auto* findings =
            CaseHeaderLook::iconButton(QStringLiteral("caseAssemblyValidations"), kValidationsPicture,
                                       QStringLiteral("Validations"), m_header);
        findings->setEnabled(!state.validationResults.isEmpty());
        // Reads the findings at the press instead of capturing them. The fingerprint holds just
        // their number, so two findings replaced by two others would not rebuild this button.
        connect(findings, &QToolButton::clicked, this, [this] {
            if (const CaseAssemblyAreaLoaded* now = m_area.loaded())
                CaseValidationsView::openValidationScreen(*now, QString(), this);
        });
        // The badge is a child of the button placed by hand, so it overlaps the icon's upper right
        // and is deleted along with the button.
        if (!state.validationResults.isEmpty()) {
            auto* badge = new QLabel(QString::number(state.validationResults.size()), findings);
            badge->setObjectName(QStringLiteral("caseAssemblyValidationsBadge"));
            badge->setAlignment(Qt::AlignCenter);
            badge->setStyleSheet(
                QStringLiteral("background: %1; color: white; border-radius: 9px; font-size: 11px;")
                    .arg(ThemeColor::badgeRed));
            badge->setFixedSize(18, 18);
            badge->move(26, 0);
        }
        m_headerRow->addWidget(findings);

        const bool assign = c.pathAccountId == 0 || c.pathologistId == 0;
        auto* assignButton = CaseHeaderLook::iconButton(
            QStringLiteral("caseAssemblyAssign"), assign ? kAssignPicture : kReassignPicture,
            assign ? QStringLiteral("Assign") : QStringLiteral("ReAssign"), m_header);
        // The case is read again at the press, as services, status or state may have changed
        // without a header rebuild; they are not in the fingerprint.
        connect(assignButton, &QToolButton::clicked, this, [this] {
            const CaseAssemblyAreaLoaded* now = m_area.loaded();
            if (!now)
                return;
            const CaseModel& open = now->caseModel;
            ShowPathAssignmentDialogEvent event;
            event.caseId = QString::number(open.caseId);
            event.caseType = open.caseType;
            const bool reassign = open.pathologistId != 0;
            event.action = reassign ? QStringLiteral("Reassign") : QStringLiteral("Assign");
            // Just a reassignment names a present pathologist. With pathologistId 57, both
            // pathUserId and oldPathUserId become "57"; for a first assignment these fields keep
            // their defaults.
            if (reassign) {
                event.pathAccountId = QString::number(open.pathAccountId);
                event.pathUserId = QString::number(open.pathologistId);
                event.oldPathUserId = event.pathUserId;
            }
            event.services = open.services;
            event.ofAccountId = open.ofAccountId;
            event.facilityState = open.facilityState;
            event.caseStatus = open.caseStatus;
            CorvaLog::current().get<PathAssignmentOpener>().show(event, this);
        });
        m_headerRow->addWidget(assignButton);
    }
    auto* home = CaseHeaderLook::iconButton(QStringLiteral("caseAssemblyHomeIcon"),
                                            CaseHeaderLook::kHomePicture, QStringLiteral("Home"), m_header);
    connect(home, &QToolButton::clicked, this, &CaseAssemblyView::onHomePressed);
    m_headerRow->addWidget(home);
    // The answer is also in the fingerprint above, so the button appears or goes as soon as the
    // rule's result changes.
    if (CaseAssemblyViewService::canShowFinishButton(state)) {
        QWidget* finish = Utils::buildFinishButton(
            QStringLiteral("Finish"),
            [this] {
                // The work runs detached, because a click handler cannot wait for it. True asks
                // for the screen to close after the save, as closeAfterPaneSave does in saveAll();
                // no one waits for the result here.
                if (const CaseAssemblyAreaLoaded* now = m_area.loaded())
                    detach(CaseAssemblyViewService::onFinishPressed(m_area, *now, this, true),
                           QStringLiteral("Error in Finish: "));
            },
            m_header);
        finish->setObjectName(QStringLiteral("caseAssemblyFinish"));
        m_headerRow->addWidget(finish);
    }
}

// Shows the row on the slides page once the case, its notes and its tags are loaded.
// handleBarcodeScan() uses the row's visibility as its sign that scans are welcome, so changing
// the condition here changes that too.
void CaseAssemblyView::renderNotesRow()
{
    const auto* nav = std::get_if<CaseAssemblyLoaded>(&m_nav.state());
    const auto* notes = std::get_if<CaseNotesLoaded>(&CorvaLog::current().get<CasenotesBloc>().state());
    const auto* tags = std::get_if<CaseTagsLoaded>(&CorvaLog::current().get<CasetagsBloc>().state());
    const bool shown = nav && nav->navBarIndex == 0 && notes && tags && m_area.loaded();
    m_notesRow->setVisible(shown);
    if (!shown) {
        // Forgets what was drawn, so the cards are built afresh the next time the row shows, even
        // with the same counts.
        m_shownNotes.reset();
        return;
    }
    // The case id counts as well as the two sizes, because the cards' buttons capture it. For
    // example, {812, 3, 1} becomes {812, 4, 1} when a note is added and the cards are rebuilt;
    // another case with 3 notes and 1 tag also differs.
    const std::array<qint64, 3> counts{m_area.loaded()->caseModel.caseId, qint64(notes->caseNotes.size()),
                                       qint64(tags->caseTags.size())};
    if (m_shownNotes == counts)
        return;
    m_shownNotes = counts;
    auto* row = static_cast<QHBoxLayout*>(m_notesRow->layout());
    while (row->count() > 0) {
        QLayoutItem* item = row->takeAt(0);
        // The scan field is taken out of the layout but kept alive: it holds what the user is
        // typing, its connections were made once in the constructor, and it goes back in at the
        // end of this method.
        if (QWidget* w = item->widget(); w && w != m_scanField) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    const qint64 caseId = m_area.loaded()->caseModel.caseId;
    // Makes one card; its parts get object names from one stem, such as caseAssemblyNotesCard and
    // caseAssemblyNotesCardAdd. For notes, the plus and the title open the same popup with a
    // different last argument; for tags both open the same view.
    auto card = [this, caseId](const QString& name, const QString& label, qsizetype count, bool notesCard) {
        const CaseCountCard::Parts card = CaseCountCard::make(
            {name, name + QStringLiteral("Add"), name + QStringLiteral("Label"), QString()}, label,
            m_notesRow);
        card.setCount(CaseAssemblyViewService::counterText(count));
        QPushButton* plus = card.add;
        QPushButton* text = card.title;
        // Through open(), as every station: it blocks scans while the dialog is up. The window
        // is looked up at the press: the row can be built before the screen is in its window.
        connect(plus, &QPushButton::clicked, this, [this, caseId, notesCard] {
            QWidget* window = OverlayDialog::hostWindow(this);
            if (notesCard)
                CaseNotesCommonPopup::open(window, caseId, false);
            else
                CaseTagsView::open(window, caseId);
        });
        connect(text, &QPushButton::clicked, this, [this, caseId, notesCard] {
            QWidget* window = OverlayDialog::hostWindow(this);
            if (notesCard)
                CaseNotesCommonPopup::open(window, caseId, true);
            else
                CaseTagsView::open(window, caseId);
        });
        return card.card;
    };
    row->addWidget(card(QStringLiteral("caseAssemblyNotesCard"), QStringLiteral("Case Notes"),
                        notes->caseNotes.size(), true));
    row->addWidget(card(QStringLiteral("caseAssemblyTagsCard"), QStringLiteral("Case Tags"),
                        tags->caseTags.size(), false));
    row->addStretch(1);
    m_scanField->setFixedWidth(CaseNotesRowLook::fieldWidth(this));
    row->addWidget(m_scanField);
}

// Builds the widget for a page index. It loads no data for the pages itself: switchTo() has queued
// those requests before the index changes. The numbers must agree with those in switchTo(),
// renderOverlays() and the bottom bar's icons.
void CaseAssemblyView::showPage(int index)
{
    const CaseAssemblyAreaLoaded* loaded = m_area.loaded();
    if (!loaded)
        return;
    const CaseModel& c = loaded->caseModel;
    // Set after the check for a loaded case. If there is none, the index stays unrecorded and a
    // later render() tries again.
    m_shownPage = index;
    QWidget* page = nullptr;
    switch (index) {
    case 1:
        page = new JarDetailsView(JarDetailsView::Options{loaded->accountCaseTypeConfig, c.caseId,
                                                          c.labAccountId, c.labOrgId, 1, false, c.caseType});
        break;
    case 2:
        page = new CaseInformationView(c.caseType); // the case's own type
        break;
    case 3:
        page = new PatientInformationView;
        break;
    case 4:
        page = new QAView(c.caseId, QStringLiteral("qa"));
        break;
    case 5:
        page = new QAView(c.caseId, QStringLiteral("flags"));
        break;
    case 6:
        page = new InternalDocAndAttachmentsView(c.caseId, kStationName);
        break;
    case 7:
        page = new CaseAuditDetailsView;
        break;
    default:
        page = new CaseAssemblyAreaView(m_pageArea->viewport());
        break;
    }
    // Names just those pages that did not name themselves; an unnamed page 4 becomes
    // caseAssemblyPage4.
    page->setObjectName(page->objectName().isEmpty() ? QStringLiteral("caseAssemblyPage%1").arg(index)
                                                     : page->objectName());
    m_pageArea->setWidget(page); // the page shown before is deleted
}

// Handles Enter in the scan field. The text is copied before the field is cleared, and the focus
// goes back so the next slide can be scanned straight away. Blank input is cleared but sends no
// event.
void CaseAssemblyView::submitScan()
{
    const QString text = m_scanField->text().trimmed();
    m_scanField->clear();
    m_scanField->setFocus();
    if (text.isEmpty())
        return;
    m_area.add(VerifySlides{text, m_override});
}

// Takes codes that no text field has claimed. The guards run from the cheapest reason to the
// widest: a field has the keys, the wrong page is showing, or something covers the screen. What
// passes them ends in the same VerifySlides event as submitScan().
void CaseAssemblyView::handleBarcodeScan(const QString& code)
{
    // A code typed into a focused text field is that field's, handled once by its Enter.
    // The window's focus widget, also while the window is not active: the keys go there.
    QWidget* focused = window() ? window()->focusWidget() : nullptr;
    if ((qobject_cast<QLineEdit*>(focused) || qobject_cast<QTextEdit*>(focused)) && focused->isVisible())
        return;
    // Only on the slides page: the other pages were built for the open case and would stay
    // under the next one.
    if (!m_notesRow->isVisible())
        return;
    // Drops the code while a loader, a popup or an overlay is up, or while another route is
    // current, so a scan cannot change the case behind a dialog.
    if (!isVisible() || Utils::isLoaderVisible() || Utils::isPopupOpen() || OverlayDialog::topRoute(this) ||
        Utils::navigatorKey().currentRoute() != Routes::caseAssembly || !m_area.loaded())
        return;
    const QString text = code.trimmed();
    if (text.isEmpty())
        return;
    m_area.add(VerifySlides{text, m_override});
}

// ---- leaving --------------------------------------------------------------------------------------

QCoro::Task<bool> CaseAssemblyView::saveAll(bool closeAfterPaneSave)
{
    QPointer<CaseAssemblyView> self(this);
    if (PendingSupplementFile::instance().isPending())
        PendingSupplementFile::instance().discard();
    if (qaEdited()) {
        QABloc& qa = CorvaLog::current().get<QABloc>();
        const bool saved = co_await qa.save({});
        qa.add(IsQAModifiedEvent{false, nullptr});
        if (!saved || !self)
            co_return false;
    }
    // Read after the QA save, not before, because the case state may have changed during that
    // wait.
    const CaseAssemblyAreaLoaded* loaded = self->m_area.loaded();
    if (loaded && loaded->isCaseAssemblyAreaEdited) {
        // onFinishPressed() runs detached and reports its outcome through the OneShot, which is
        // what this coroutine waits on. The screen may close during the save, hence the check of
        // self along with the result.
        auto done = OneShot::create();
        detach(CaseAssemblyViewService::onFinishPressed(self->m_area, *loaded, self.data(),
                                                        closeAfterPaneSave, done),
               QStringLiteral("Error in Finish: "));
        const bool saved = co_await done->wait();
        co_return saved&& self;
    }
    co_return bool(self);
}

// With nothing unsaved, the case state is reset and the route popped at once. Otherwise leave()
// asks first and takes the same two steps itself where they are needed.
void CaseAssemblyView::onHomePressed()
{
    if (!hasUnsavedWork()) {
        m_area.add(ResetBloc{});
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
        return;
    }
    detach(leave(), QStringLiteral("Error leaving the case: "));
}

// Yes saves, or discards a pending file; no drops the edits, except that with a pending file it
// means stay. An answer that is neither leaves the screen as it was.
QCoro::Task<> CaseAssemblyView::leave()
{
    QPointer<CaseAssemblyView> self(this);
    // Noted before the question, so the answer is judged by the question that was really put.
    const bool pending = PendingSupplementFile::instance().isPending();
    PopupRequest question;
    question.message = pending ? kDiscardQuestion : kSaveQuestion;
    question.popupType = CommonPopupType::info;
    question.width = 500;
    question.actions = Utils::yesNoButtons();
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(question);
    if (!self)
        co_return;
    if (answer.is(QStringLiteral("yes"))) {
        const CaseAssemblyAreaLoaded* loaded = m_area.loaded();
        // Noted before saving, since the state may differ afterwards. With just QA edited this is
        // false, so the reset and pop below run here; with the slide pane edited it is true and
        // they are skipped, which avoids popping twice.
        const bool paneEdited = loaded && loaded->isCaseAssemblyAreaEdited;
        const bool saved = co_await saveAll(true);
        // A pane save closes the screen itself (the slide pane follows the save's state).
        if (saved && self && !paneEdited) {
            m_area.add(ResetBloc{});
            Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
        }
    } else if (answer.is(QStringLiteral("no")) && !pending) {
        // Clears the QA panel as well as the case, so that dropped QA edits do not turn up when
        // the panel is next used.
        CorvaLog::current().get<QABloc>().add(ResetPageEvent{});
        m_area.add(ResetBloc{});
        Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
    }
}

// Entry point for the bottom bar. A tap does not change the page directly: switchTo() runs at once
// when nothing is unsaved, or from leavePage() after the answer. Until the navigation state is
// loaded, the current page counts as 0.
void CaseAssemblyView::requestPage(int target)
{
    const auto* nav = std::get_if<CaseAssemblyLoaded>(&m_nav.state());
    const int current = nav ? nav->navBarIndex : 0;
    if (target == current)
        return;
    if (hasUnsavedWork()) {
        detach(leavePage(current, target), QStringLiteral("Error changing the page: "));
        return;
    }
    switchTo(target);
}

// Like leave(), but the screen stays open. Yes saves and then switches, no undoes the current
// page's edits and then switches, and any other answer keeps the page.
QCoro::Task<> CaseAssemblyView::leavePage(int current, int target)
{
    QPointer<CaseAssemblyView> self(this);
    const bool pending = PendingSupplementFile::instance().isPending();
    PopupRequest question;
    question.message = current == 6 ? kDiscardQuestion : kSaveQuestion;
    question.popupType = CommonPopupType::info;
    question.width = 500;
    question.actions = Utils::yesNoButtons();
    const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(question);
    if (!self)
        co_return;
    if (answer.is(QStringLiteral("yes"))) {
        // The page changes only once every save succeeded.
        const bool saved = co_await saveAll(false);
        if (saved && self)
            switchTo(target);
        co_return;
    }
    if (!answer.is(QStringLiteral("no")))
        co_return;
    if (current == 6 && pending)
        co_return; // the file stays pending, the page stays
    // Slide edits are undone by loading the case again by its accession number, which is why this
    // page needs a request where the QA pages below just reset their state.
    if (current == 0) {
        if (const CaseAssemblyAreaLoaded* loaded = m_area.loaded())
            m_area.add(GetCaseAssemblyDetails{loaded->caseModel.accessionNumber, std::nullopt});
    } else if (current == 4 || current == 5) {
        // Clearing the modified flag matters beyond this page: hasUnsavedWork() reads it, and a
        // flag left set would bring the question up again at the next page change.
        QABloc& qa = CorvaLog::current().get<QABloc>();
        qa.add(IsQAModifiedEvent{false, nullptr});
        qa.add(ResetPageEvent{});
    }
    switchTo(target);
}

// Queues the data requests of the target page and then the page change. That change comes back as
// a navigation state, and render() then builds the widget through showPage(). Pages 0 and 1 need
// no request from here. Without a loaded case nothing happens.
void CaseAssemblyView::switchTo(int target)
{
    const CaseAssemblyAreaLoaded* loaded = m_area.loaded();
    if (!loaded)
        return;
    const CaseModel& c = loaded->caseModel;
    CorvaLog& root = CorvaLog::current();
    switch (target) {
    case 2:
        root.get<CaseInformationBloc>().add(InitCaseInformation{c.caseId});
        break;
    case 3:
        root.get<PatientInformationBloc>().add(GetPatientInfo{c.patientId, c.caseId});
        break;
    case 4:
    case 5: {
        root.get<NavbarBloc>().add(GetCaseAttributeCount{c.caseId});
        // The reset goes before the fetch, so that the panel does not carry over content from the
        // other of its two pages, which share one QABloc. The modified flag is cleared last, so
        // the page starts as unedited.
        root.get<QABloc>().add(ResetPageEvent{});
        root.get<QABloc>().add(
            FetchData{c.caseId, target == 4 ? QStringLiteral("qa") : QStringLiteral("flags")});
        root.get<QABloc>().add(IsQAModifiedEvent{false, nullptr});
        break;
    }
    case 6:
        root.get<NavbarBloc>().add(GetCaseAttributeCount{c.caseId});
        break;
    case 7:
        root.get<QABloc>().add(ResetPageEvent{});
        root.get<CaseAuditDetailsBloc>().add(GetCaseAuditDetails{c.caseId});
        break;
    default:
        break;
    }
    // Kept last, so the requests above are already queued by the time the new page is built.
    m_nav.add(ChangeNavBarPageEventCAM{target});
}

#include "moc_CaseAssemblyView.cpp"
