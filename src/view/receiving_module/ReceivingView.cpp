/*
 * Shows one package being received: a header with its number and courier, a stack with the work
 * area and the audit trail, and a bottom bar that switches between them and can be collapsed.
 * Clicks send events to the page and area blocs, and state changes of the page, area and home
 * blocs come back to render(), which works out from their loaded states what is visible. Closing
 * goes through leave(), which sets m_leaving so that the resets it sends are not drawn on the way
 * out.
 */
#include "view/receiving_module/ReceivingView.h"

#include "app/CorvaLog.h"
#include "app/services/ConnectivityWatch.h"
#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/FontsAhead.h"
#include "utils/widgets/PixelFont.h"
#include "view/case_audit_details/CaseAuditDetailsView.h"
#include "view/case_audit_details/bloc/CaseAuditDetailsBloc.h"
#include "view/image_popup/bloc/ImagePopUpBloc.h"
#include "view/receiving_module/ReceivingAreaView.h"
#include "view/receiving_module/ScanReceiptWidget.h"
#include "view/receiving_module/bloc/ReceivingAreaBloc.h"
#include "view/receiving_module/bloc/ReceivingBloc.h"
#include "view/receiving_module/bloc/ReceivingHomeBloc.h"
#include "view/receiving_module/bloc/ReceivingLayout.h"
#include "view/receiving_module/bloc/ReceivingRules.h"
#include "view/widgets/BackAction.h"
#include "view/widgets/CaseHeaderLook.h"
#include "view/widgets/CaseNotesRowLook.h"
#include "view/widgets/CaseTabBar.h"

#include <QApplication>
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

using namespace Qt::StringLiterals;

namespace {

const QString kTrackingPicture = QStringLiteral("assets/common/img_barcode.svg");
const QString kCourierPicture = QStringLiteral("assets/receiving/delivery_truck_bolt.svg");

// iconLine() and drawIconsAhead() both come through here, so the picture drawn ahead has the same
// asset, size and colour as the one shown.
QPixmap linePicture(const QString& asset)
{
    return Utils::svgPixmap(asset, QSize(22, 22), QColor(Qt::white));
}

QPixmap togglePicture()
{
    return Utils::svgPixmap(QStringLiteral("assets/common/arrow_up.svg"), QSize(20, 20), QColor(Qt::white));
}

QPixmap editPicture(bool open)
{
    return Utils::svgPixmap(open ? QStringLiteral("assets/common/img_edit_grossing_select.svg")
                                 : QStringLiteral("assets/common/img_edit_grossing.svg"),
                            QSize(28, 28));
}

QPixmap auditPicture(bool open)
{
    return Utils::svgPixmap(open ? QStringLiteral("assets/common/img_audit_select.svg")
                                 : QStringLiteral("assets/common/img_audit.svg"),
                            QSize(28, 28));
}

// Writes the new text label to *label for render() to fill. The line owns it, so the caller must
// not delete it.
QWidget* iconLine(const QString& asset, const QString& name, QLabel** label, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(line);
    icon->setPixmap(linePicture(asset));
    row->addWidget(icon);
    *label = new QLabel(line);
    (*label)->setObjectName(name);
    (*label)->setStyleSheet(u"color: white; font-size: 18px; font-weight: 600;"_s);
    row->addWidget(*label);
    row->addStretch(1);
    return line;
}

QToolButton* navIcon(const QString& name, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(56, 46);
    b->setIconSize(QSize(28, 28));
    return b;
}

} // namespace

// Asks for the pictures in the state they have when the screen opens. The opposite edit and audit
// pictures are first requested by renderNavIcons() when the page changes.
void ReceivingView::drawIconsAhead()
{
    // A package opens on its edit page.
    linePicture(kTrackingPicture);
    linePicture(kCourierPicture);
    CaseHeaderLook::iconPicture(CaseHeaderLook::kHomePicture);
    editPicture(true);
    auditPicture(false);
    togglePicture();
    CaseTabBar::collapsePicture();
    CaseNotesRowLook::suffixIcon(false);
    ScanReceiptWidget::drawIconsAhead();
}

void ReceivingView::loadFontsAhead()
{
    QList<QFont> fonts{QApplication::font()};
    // Pairs of pixel size and weight. The labels of iconLine(), for example, use {18, 600}; a new
    // text size on the screen needs its pair here to be loaded ahead.
    const std::pair<int, int> sizes[] = {{13, 400}, {15, 400}, {15, 600}, {16, 400}, {16, 600}, {17, 600},
                                         {18, 600}, {22, 400}, {22, 600}, {24, 400}, {28, 600}};
    for (const auto& [pixels, weight] : sizes)
        fonts.append(Utils::pixelFont(pixels, weight));
    Utils::loadFontsAhead(fonts);
}

// The order of building matters: render() is connected to the area bloc before the area view
// exists, and m_toggleTab is created after the other widgets that render() touches, because
// render() reads a null m_toggleTab as the sign that building is not over.
ReceivingView::ReceivingView(const AccountCaseTypeConfig& config, const QString& trackingNumber,
                             const QString& courier, QWidget* parent)
    : QWidget(parent), m_config(config), m_trackingNumber(trackingNumber), m_courier(courier),
      m_page(CorvaLog::current().get<ReceivingBloc>()), m_area(CorvaLog::current().get<ReceivingAreaBloc>()),
      m_home(CorvaLog::current().get<ReceivingHomeBloc>())
{
    setObjectName(u"receivingView"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#receivingView { background: white; }"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = buildHeader();
    column->addWidget(m_header);
    // The header answers a loaded package before the work area does: it shows while the area is
    // still an empty page, and the area is then laid out once, at its final height.
    connect(&m_area, &BlocBase::stateChanged, this, &ReceivingView::render);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"receivingScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget(scroll->viewport()); // where setWidget puts it: no second styling
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    // Placed while empty: the scroll area sizes and shows what it is given, which for the filled
    // area means a layout of all of it before it is styled, and again after.
    scroll->setWidget(content);
    auto* rule = new QFrame(content);
    rule->setFixedHeight(2);
    rule->setStyleSheet(u"background: #E0E0E0;"_s);
    contentColumn->addWidget(rule);
    m_pages = new QStackedWidget(content);
    // The stack is handed to the area view and no addWidget() follows here, unlike for the audit
    // page; showPage() relies on the view being in the stack.
    m_areaPage = new ReceivingAreaView(m_config, m_trackingNumber, m_courier, m_pages);
    contentColumn->addWidget(m_pages, 1);
    column->addWidget(scroll, 1);

    // The bottom bar: the work area, the audit trail and the collapse arrow.
    m_bar = new QFrame(this);
    m_bar->setObjectName(u"receivingBottomNav"_s);
    m_bar->setFixedHeight(50);
    m_bar->setStyleSheet(u"#receivingBottomNav { background: #005A9E; }"_s);
    auto* barRow = new QHBoxLayout(m_bar);
    barRow->setContentsMargins(16, 4, 16, 0);
    m_editIcon = navIcon(u"receivingNavEdit"_s, m_bar);
    m_auditIcon = navIcon(u"receivingNavAudit"_s, m_bar);
    barRow->addWidget(m_editIcon);
    barRow->addSpacing(60);
    barRow->addWidget(m_auditIcon);
    barRow->addStretch(1);
    // The other case screens' arrow, an icon rather than a font's glyph.
    QToolButton* collapse = CaseTabBar::collapseButton(u"receivingNavCollapse"_s, m_bar);
    barRow->addWidget(collapse);
    column->addWidget(m_bar);
    connect(m_editIcon, &QToolButton::clicked, this, [this] { m_page.add(ChangeNavBarPageEventRM{0}); });
    // The trail is requested before the page is switched. render() hides the icon until the area
    // is loaded, so the id of 0 is only a fallback.
    connect(m_auditIcon, &QToolButton::clicked, this, [this] {
        const ReceivingAreaLoaded* loaded = m_area.loaded();
        const qint64 id = loaded ? loaded->packageDetailsModel.packageId : 0;
        CorvaLog::current().get<CaseAuditDetailsBloc>().add(
            GetCaseAuditDetailsForReceiving{QString::number(id)});
        m_page.add(ChangeNavBarPageEventRM{1});
    });
    connect(collapse, &QToolButton::clicked, this, [this] {
        toggleBottomNavBar(false);
        const ReceivingLoaded* s = m_page.loaded();
        // Asks for the opposite of the current state: a visible bar sends false, and a missing
        // loaded state sends true.
        m_page.add(BottomNavBarToggleEventRM{!(s && s->isBottomNavBarVisible)});
    });

    // Not part of the layout: it floats over the lower right corner, placed by render() and
    // resizeEvent(), and takes the bar's place while that is collapsed.
    m_toggleTab = new QToolButton(this);
    m_toggleTab->setObjectName(u"receivingToggleTab"_s);
    m_toggleTab->setFocusPolicy(Qt::NoFocus);
    m_toggleTab->setIcon(QIcon(togglePicture()));
    m_toggleTab->setIconSize(QSize(20, 20));
    m_toggleTab->setFixedSize(40, 28);
    m_toggleTab->setStyleSheet(
        u"QToolButton { background: #005A9E; color: white; border-top-left-radius: 6px;"
        " border-top-right-radius: 6px; font-size: 18px; }"_s);
    m_toggleTab->hide();
    connect(m_toggleTab, &QToolButton::clicked, this, [this] { toggleBottomNavBar(true); });

    // Start-up: the connectivity watch, then page 0.
    m_connectivityWatch = Utils::startConnectivityWatch(this);
    installBackAction(this, [] {}); // the platform's back request leaves the screen open
    // Installed on the application because a filter on this widget alone would not see presses on
    // its children. Qt drops the filter when the view is destroyed.
    qApp->installEventFilter(this);
    connect(&m_page, &BlocBase::stateChanged, this, &ReceivingView::render);
    connect(&m_home, &BlocBase::stateChanged, this, &ReceivingView::render);
    // finish() sends its save under the same text, and such a save does not count. Other saves set
    // m_savedThisVisit, which is one of the inputs that decide whether the finish button shows.
    // The flag is not part of a bloc's state, so render() is called here explicitly.
    connect(&m_area, &ReceivingAreaBloc::packageSaved, this, [this](const QString& from) {
        if (from != u"finish"_s)
            m_savedThisVisit = true;
        render();
    });
    // The screen does not own the page bloc, which may still hold the page chosen for an earlier
    // package, so the index is set back to 0.
    m_page.add(ChangeNavBarPageEventRM{0});
    render();
}

QWidget* ReceivingView::buildHeader()
{
    auto* header = new QFrame(this);
    header->setObjectName(u"receivingHeader"_s);
    CaseHeaderLook::apply(header);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 6, 20, 6);
    auto* lines = new QVBoxLayout;
    lines->addWidget(iconLine(kTrackingPicture, u"receivingHeaderTracking"_s, &m_tracking, header));
    lines->addWidget(iconLine(kCourierPicture, u"receivingHeaderCourier"_s, &m_courierLabel, header));
    row->addLayout(lines, 1);
    auto* home =
        CaseHeaderLook::iconButton(u"receivingHomeIcon"_s, CaseHeaderLook::kHomePicture, u"Home"_s, header);
    connect(home, &QToolButton::clicked, this, &ReceivingView::onPopBackAction);
    row->addWidget(home);
    m_finish = Utils::buildFinishButton(
        u"Finish"_s, [this] { finish(); }, header);
    m_finish->setObjectName(u"receivingFinish"_s);
    row->addWidget(m_finish);
    return header;
}

// Only sends the save; the outcome comes back through the area bloc's state and its packageSaved
// signal. Without a loaded package or a loaded home state nothing is sent.
void ReceivingView::finish()
{
    const ReceivingAreaLoaded* loaded = m_area.loaded();
    const ReceivingHomeLoadedState* home = m_home.loaded();
    if (!loaded || !home)
        return;
    // Read from the home's current configuration and not from m_config; without one the flag is
    // false.
    const bool receipts =
        home->accountCaseTypeConfig && receiving::receiptCheckFor(home->accountCaseTypeConfig->jsonConfig);
    m_area.add(
        SaveReceiving{loaded->packageDetailsModel, m_courier, nullptr, true, receipts, u"finish"_s, true});
}

// Qt would drop these connections by itself only in ~QObject. ~QWidget deletes the child widgets
// before that, when the members of this class are already destroyed.
ReceivingView::~ReceivingView()
{
    // The package panel resets its state holders as it goes, after this part of the screen is
    // gone: nothing may render into it then.
    for (QObject* holder :
         {static_cast<QObject*>(&m_page), static_cast<QObject*>(&m_area), static_cast<QObject*>(&m_home)})
        disconnect(holder, nullptr, this, nullptr);
}

// An area that is not loaded or not edited has nothing to lose, so the screen closes without a
// question and without the discard message.
void ReceivingView::onPopBackAction()
{
    const ReceivingAreaLoaded* loaded = m_area.loaded();
    if (!loaded || !loaded->isReceivingAreaEdited) {
        leave(false);
        return;
    }
    onTapOfHomeIconRV();
}

// Returns without waiting for the answer, which the coroutine handles later. Any answer but yes
// leaves the screen and its edits as they are.
void ReceivingView::onTapOfHomeIconRV()
{
    PopupRequest popup;
    popup.message = kDiscardQuestion;
    popup.popupType = CommonPopupType::info;
    popup.showCloseIcon = true;
    popup.actions = {PopupButton{u"Yes"_s, u"yes"_s, ThemeColor::grey},
                     PopupButton{u"No"_s, u"no"_s, ThemeColor::brandBlue, true}};
    // The view can be destroyed while the popup waits, hence the guarded pointer. The coroutine
    // takes it and the request as parameters and not as captures: parameters are copied into the
    // coroutine's frame, while captures would die with the temporary lambda.
    QPointer<ReceivingView> self(this);
    detach(
        [](QPointer<ReceivingView> self, PopupRequest popup) -> QCoro::Task<> {
            const PopupAnswer answer = co_await Utils::navigatorKey().showPopup(popup);
            if (self && answer.is(u"yes"_s))
                self->leave(true);
        }(self, popup),
        u"Error in the discard question: "_s);
}

void ReceivingView::leave(bool discarded)
{
    if (m_leaving)
        return;
    // Set before the steps below: a second call cannot pop another screen, and render() returns
    // early, so the resets do not redraw a screen that is closing.
    m_leaving = true;
    // The next package starts empty: nothing of this one is kept, nothing is saved.
    Utils::navigatorKey().navigate({QString(), RouteRequest::Mode::pop, {}});
    m_area.add(ResetBloc{});
    CorvaLog::current().get<ImagePopUpBloc>().add(image_popup::ResetImagePopUpBlocEvent{});
    if (discarded)
        Utils::showSnackBar(kChangesDiscarded);
}

void ReceivingView::toggleBottomNavBar(bool hasState)
{
    if (!hasState)
        return;
    const ReceivingLoaded* s = m_page.loaded();
    if (!s)
        return;
    // Worked out now but sent later: two presses before the timer fires both send the same value
    // instead of cancelling each other.
    const bool next = !s->isBottomNavBarVisible;
    QPointer<ReceivingView> self(this);
    // After the current frame.
    QTimer::singleShot(0, this, [self, next] {
        if (self)
            self->m_page.add(BottomNavBarToggleEventRM{next});
    });
}

// An index other than 1 shows the work area. The audit view is built on the first visit and then
// kept in the stack, so a package whose trail is not opened does without it.
void ReceivingView::showPage(int index)
{
    if (index == 1) {
        if (!m_auditPage) {
            m_auditPage = new CaseAuditDetailsView(m_pages);
            m_pages->addWidget(m_auditPage);
        }
        m_pages->setCurrentWidget(m_auditPage);
    } else {
        m_pages->setCurrentWidget(m_areaPage);
    }
}

void ReceivingView::render()
{
    if (!m_toggleTab)
        return; // still being built
    if (m_leaving)
        return;
    const ReceivingLoaded* page = m_page.loaded();
    const ReceivingAreaLoaded* area = m_area.loaded();
    const ReceivingHomeLoadedState* home = m_home.loaded();
    // True only when all three states are loaded. The finish test below reads page and area behind
    // this flag, so it needs no null checks of its own.
    const bool headerShown = page && area && home;
    // No empty dark band over the error panel or while the package loads.
    m_header->setVisible(headerShown);
    m_tracking->setText(m_trackingNumber);
    m_courierLabel->setText(m_courier);
    if (page)
        showPage(page->navBarIndex);
    m_finish->setVisible(headerShown && receiving::showsFinish(page->navBarIndex, area->isReceivingAreaEdited,
                                                               m_savedThisVisit, area->isReceivingCompleted));
    const bool barVisible = page && page->isBottomNavBarVisible;
    m_bar->setVisible(barVisible);
    // The bar needs only the page state, its icons the area as well: while the package loads, the
    // bar is an empty strip.
    for (QWidget* w : m_bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->setVisible(page && area);
    const int index = page ? page->navBarIndex : 0;
    // The icon of the open page is disabled, so pressing audit again does not request the same
    // trail once more.
    m_editIcon->setEnabled(index != 0);
    m_auditIcon->setEnabled(index != 1);
    renderNavIcons(index);
    m_toggleTab->setVisible(page && !page->isBottomNavBarVisible);
    m_toggleTab->raise();
    // Sits on the bottom edge, 30 pixels from the right: in a view of 1000 by 700 the tab of 40 by
    // 28 goes to (930, 672).
    m_toggleTab->move(width() - 30 - m_toggleTab->width(), height() - m_toggleTab->height());
}

void ReceivingView::renderNavIcons(int index)
{
    // Every change of the package renders the screen: the icons and their looks are redrawn
    // (and restyled) only when the page they mark changes.
    if (index == m_iconsIndex)
        return;
    m_iconsIndex = index;
    m_editIcon->setIcon(QIcon(editPicture(index == 0)));
    m_auditIcon->setIcon(QIcon(auditPicture(index == 1)));
    const QString selected =
        u"QToolButton { background: white; border: none; border-bottom-left-radius: 10px;"
        " border-bottom-right-radius: 10px; }"_s;
    const QString plain = u"QToolButton { background: transparent; border: none; }"_s;
    m_editIcon->setStyleSheet(index == 0 ? selected : plain);
    m_auditIcon->setStyleSheet(index == 1 ? selected : plain);
}

// render() runs on state changes and not on a new size, so the floating tab has to be moved here
// too.
void ReceivingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_toggleTab->move(width() - 30 - m_toggleTab->width(), height() - m_toggleTab->height());
}

bool ReceivingView::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the events of the whole application, window objects included, so the type
    // test must come before the cast. isAncestorOf() then leaves out widgets of other screens and
    // of separate windows.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        isAncestorOf(static_cast<QWidget*>(watched))) {
        Utils::updateLastUpdatedTime();
        // A tap outside the receipt field takes the focus from it.
        auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (focused && focused->objectName() == u"receiptField"_s && watched != focused)
            focused->clearFocus();
    }
    // The press is only observed here and still goes on to the widget it was meant for.
    return QWidget::eventFilter(watched, event);
}

#include "moc_ReceivingView.cpp"
