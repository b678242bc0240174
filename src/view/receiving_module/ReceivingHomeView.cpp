/*
 * Builds the receiving station's scan page and turns a tracking number into a push of the
 * receiving screen. A typed number goes through submitTyped() and a scanned one through
 * handleBarcodeScan(); both need a chosen courier and end in a GetConfigurations event to the home
 * bloc. Nothing navigates at that point: the bloc's later loaded state reaches render(), which
 * refreshes the user and the couriers and opens the screen when the state asks for it. The chosen
 * courier is kept in this view, so a click on a courier restyles the buttons directly.
 */
#include "view/receiving_module/ReceivingHomeView.h"

#include "app/CorvaLog.h"
#include "app/services/SessionHooks.h"
#include "data/models/UserModel.h"
#include "utils/LandingPageUtils.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/FlowLayout.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"
#include "view/receiving_module/ReceivingView.h"
#include "view/receiving_module/bloc/ReceivingHomeBloc.h"
#include "view/widgets/SelectProcess.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The word null in any letter case counts as no organization: "NULL" is hidden, "Nullary Lab" is
// shown.
bool showsOrganization(const QString& name)
{
    return !name.isEmpty() && name.compare(u"null"_s, Qt::CaseInsensitive) != 0;
}

// The receiving screen's text sizes (pixels, weight) and pictures, loaded while the home waits for
// a scan: the first package otherwise loads each one as it lays its screen out.
void prepareReceivingScreen()
{
    // One flag for the whole process: render() asks for this on each loaded state, and a home
    // built again later does not repeat the loading.
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    ReceivingView::loadFontsAhead();
    ReceivingView::drawIconsAhead();
}

} // namespace

ReceivingHomeView::ReceivingHomeView(QWidget* parent)
    : StationHomeFrame({u"receivingHome"_s, ModuleName::receiving}, parent),
      m_home(CorvaLog::current().get<ReceivingHomeBloc>())
{
    setObjectName(u"receivingHome"_s);
    // Creates m_field, which the callbacks and the focus timer below use, so it has to run before
    // them.
    setScanPage(buildHomeBody());
    // A half-typed tracking number goes when the scan page is left for help or shown again.
    setOnLeavingScan([this] { m_field->clear(); });
    setOnScanPageShown([this] { m_field->setFocus(); });
    setOnSignOut([this] { m_home.add(stationhome::OnLogOutEvent{false}); });

    m_listener = new BarcodeKeyboardListener(scanPageWidget(),
                                             [this](const QString& code) { handleBarcodeScan(code); });

    // Only changes that happen while this home is shown count: a sign-out state left from the
    // last session, or a configuration fetched for the last package, opens nothing.
    connect(&m_home, &BlocBase::stateChanged, this, &ReceivingHomeView::render);
    // The signal comes from a bloc that is not tied to one station, so the user is passed on only
    // while receiving is the open one.
    connect(&CorvaLog::current().get<ProfileInformationBloc>(), &ProfileInformationBloc::appbarRefresh, this,
            [this](ProfileInformationBloc::HomeTarget, const UserModel& user) {
                if (Utils::openStation() == ModuleName::receiving)
                    m_home.add(stationhome::AppbarRefreshEvent{user});
            });
    // Sent after render() is connected, so that the state this load produces is drawn.
    m_home.add(LoadHomeEventRM{});
    // Runs once control is back in the event loop, after the constructor. With m_field as the
    // context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(); });
}

// Returns the page without a parent, for setScanPage() to take. The courier block starts hidden
// and without buttons until renderCouriers() fills it. Enter in the field and a press on the arrow
// both end in submitTyped().
QWidget* ReceivingHomeView::buildHomeBody()
{
    auto* page = new QWidget;
    page->setObjectName(u"receivingScanPage"_s);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(u"receivingScanScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    QVBoxLayout* column = landingColumn(content);
    column->addWidget(landingTitle(kTitle, u"receivingHomeStationTitle"_s, content), 0, Qt::AlignHCenter);

    auto* panel = new QFrame(content);
    panel->setObjectName(u"receivingScanPanel"_s);
    // With the width fixed at 450, the margins of 24 on each side, 8 of spacing and the arrow of
    // 55 leave the field about 339 pixels.
    panel->setFixedWidth(450);
    panel->setStyleSheet(
        u"#receivingScanPanel { border: 1px solid #005A9E; border-radius: 8px; background: white; }"_s);
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(0, 0, 0, 16);
    panelColumn->setSpacing(14);
    auto* header = new QLabel(kPanelTitle, panel);
    header->setObjectName(u"receivingScanPanelTitle"_s);
    header->setAlignment(Qt::AlignCenter);
    header->setFixedHeight(48);
    header->setStyleSheet(u"background: #005A9E; color: white; font-size: 20pt; font-weight: 700;"
                          "border-top-left-radius: 8px; border-top-right-radius: 8px;"_s);
    panelColumn->addWidget(header);
    auto* picture = new QLabel(panel);
    picture->setObjectName(u"receivingScanPicture"_s);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(
        Utils::svgPixmap(u"assets/receiving/receiving_station_landing_img.svg"_s, QSize(150, 150)));
    panelColumn->addWidget(picture);

    m_courierBlock = new QWidget(panel);
    m_courierBlock->setObjectName(u"receivingCourierBlock"_s);
    auto* courierColumn = new QVBoxLayout(m_courierBlock);
    courierColumn->setContentsMargins(24, 0, 24, 0);
    courierColumn->setSpacing(8);
    auto* heading = new QLabel(Utils::headdingWithAsterisk(kCourier, true), m_courierBlock);
    heading->setObjectName(u"receivingCourierHeading"_s);
    heading->setTextFormat(Qt::RichText);
    courierColumn->addWidget(heading);
    m_noCouriers = new QLabel(kNoCouriers, m_courierBlock);
    m_noCouriers->setObjectName(u"receivingNoCouriers"_s);
    m_noCouriers->setAlignment(Qt::AlignCenter);
    m_noCouriers->setFixedHeight(120);
    m_noCouriers->setStyleSheet(u"color: #9E9E9E; font-size: 16px;"_s);
    courierColumn->addWidget(m_noCouriers);
    m_courierButtons = new QWidget(m_courierBlock);
    m_courierButtons->setObjectName(u"receivingCourierButtons"_s);
    m_courierFlow = new FlowLayout(m_courierButtons, 16, 8);
    m_courierFlow->setContentsMargins(0, 0, 0, 0);
    courierColumn->addWidget(m_courierButtons);
    m_courierBlock->hide();
    panelColumn->addWidget(m_courierBlock);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(24, 0, 24, 0);
    fieldRow->setSpacing(8);
    m_field = new QLineEdit(panel);
    m_field->setObjectName(u"receivingTrackingField"_s);
    m_field->setPlaceholderText(kHint);
    // Applies to setText() as well as to typing: a code of 60 characters shows its first 50.
    m_field->setMaxLength(50);
    m_field->setMinimumHeight(55);
    m_field->setStyleSheet(
        u"QLineEdit { border: 1px solid #9E9E9E; border-radius: 6px; padding: 0 8px; font-size: 16px; }"
        "QLineEdit:focus { border: 2px solid #005A9E; }"_s);
    fieldRow->addWidget(m_field, 1);
    m_arrow = new QToolButton(panel);
    m_arrow->setObjectName(u"receivingTrackingArrow"_s);
    // A press on the arrow leaves the focus in the field, so the text that submitTyped() selects
    // can be overwritten at once.
    m_arrow->setFocusPolicy(Qt::NoFocus);
    m_arrow->setIcon(
        QIcon(Utils::svgPixmap(u"assets/common/arrow_forward.svg"_s, QSize(28, 28), QColor(Qt::white))));
    m_arrow->setIconSize(QSize(28, 28));
    m_arrow->setFixedSize(55, 55);
    fieldRow->addWidget(m_arrow);
    panelColumn->addLayout(fieldRow);
    column->addWidget(panel, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(content);

    // WA_ForceDisabled is the negation of the last setEnabled() on the arrow itself, so a value of
    // on that differs from it means nothing changed. When the text goes from "1" to "12", on is
    // true and the attribute false, and the call returns. An empty style sheet marks the first
    // call, which must go through to give the arrow its look.
    auto updateArrow = [this] {
        const bool on = !m_field->text().trimmed().isEmpty();
        if (on != m_arrow->testAttribute(Qt::WA_ForceDisabled) && !m_arrow->styleSheet().isEmpty())
            return; // restyled only when it changes, not at every key
        m_arrow->setEnabled(on);
        m_arrow->setStyleSheet(
            QStringLiteral("QToolButton { background: %1; border: none; border-radius: 6px; }")
                .arg(on ? u"#005A9E"_s : u"#616161"_s));
    };
    updateArrow();
    connect(m_field, &QLineEdit::textChanged, this, updateArrow);
    connect(m_field, &QLineEdit::returnPressed, this, &ReceivingHomeView::submitTyped);
    connect(m_arrow, &QToolButton::clicked, this, &ReceivingHomeView::submitTyped);
    return page;
}

// A press that a child widget accepts does not arrive here. Once the field has lost the focus,
// acceptsScan() can let the listener's codes through.
void ReceivingHomeView::mousePressEvent(QMouseEvent* event)
{
    if (m_field->hasFocus())
        m_field->clearFocus();
    QWidget::mousePressEvent(event);
}

void ReceivingHomeView::refuseWithoutCourier()
{
    Utils::loadAudio(Sounds::failedAir);
    Utils::showSnackBar(kSelectCourier);
}

// The courier is checked before the number, so Enter on an empty field without a courier still
// asks for one. With a courier chosen, a blank number is dropped without a message.
void ReceivingHomeView::submitTyped()
{
    // The number stays for Enter to send again, selected: the next scan replaces it rather than
    // being typed on behind it. A number that opens its screen is emptied then.
    m_field->selectAll();
    if (m_selectedCourier.isEmpty()) {
        refuseWithoutCourier();
        return;
    }
    const QString tracking = m_field->text().trimmed();
    if (tracking.isEmpty())
        return;
    m_home.add(GetConfigurations{tracking, m_selectedCourier});
}

// The tests go from the view outwards: its own visibility and page, a loader, popup or overlay
// above it, the field's focus, and last the navigator's current route. A code that arrives while
// one of them fails is dropped, not kept for later.
bool ReceivingHomeView::acceptsScan() const
{
    if (!isVisible() || pageIndex() != scanPage)
        return false;
    if (Utils::isLoaderVisible() || Utils::isPopupOpen() || OverlayDialog::topRoute(this))
        return false;
    // A scan typed into the focused field is handled by its Enter alone.
    if (m_field->hasFocus())
        return false;
    return Utils::navigatorKey().currentRoute() == Routes::receivingHome;
}

// Ends in the same event as submitTyped(), but only for codes that were not typed into the focused
// field; otherwise one scan could fetch twice.
void ReceivingHomeView::handleBarcodeScan(const QString& code)
{
    // The gates come first, so a code the home does not take never asks for a courier.
    if (!acceptsScan() || code.trimmed().isEmpty())
        return;
    if (m_selectedCourier.isEmpty()) {
        refuseWithoutCourier();
        return;
    }
    // The field cuts a long code to its length: the fetch carries the code itself.
    m_field->setText(code.trimmed());
    m_home.add(GetConfigurations{code.trimmed(), m_selectedCourier});
}

void ReceivingHomeView::renderUser(const UserModel& user)
{
    const QString org = showsOrganization(user.organizationName) ? user.organizationName : QString();
    StationHomeFrame::showUser(SelectProcess::shortened(Utils::userDisplayName(user)),
                               user.formattedDisplayName, SelectProcess::shortened(org), org);
}

// Works in two stages: the buttons are rebuilt only if the names differ from m_shownCouriers, then
// the look of each button is matched to m_selectedCourier.
void ReceivingHomeView::renderCouriers()
{
    const auto* loaded = m_home.loaded();
    QStringList names;
    if (loaded)
        for (const OrganizationAttributesModel& courier : loaded->organizationAttributes)
            names << courier.attributeName;
    // A rebuild deletes the buttons, and a click calls this method from inside the button's own
    // signal. The unchanged list is what keeps the pressed button alive.
    if (names != m_shownCouriers) {
        m_shownCouriers = names;
        // takeAt() hands the item over to the caller, so both it and its widget are deleted here.
        // The widgets go at once, so findChildren() below meets no old buttons.
        while (QLayoutItem* item = m_courierFlow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString& name : names) {
            auto* b = new QPushButton(Utils::buttonText(name), m_courierButtons);
            b->setObjectName(u"receivingCourier"_s);
            // The name is kept beside the label because the choice is compared by name, while the
            // label has passed through Utils::buttonText().
            b->setProperty("name", name);
            b->setFocusPolicy(Qt::NoFocus);
            b->setMinimumHeight(45);
            // The limit is a third of the window but not less than 120: a window 1200 wide gives
            // 400, one 300 wide gives 120.
            b->setMaximumWidth(std::max(120, window()->width() / 3));
            connect(b, &QPushButton::clicked, this, [this, name] {
                m_selectedCourier = name;
                renderCouriers();
            });
            m_courierFlow->addWidget(b);
        }
    }
    for (QPushButton* b : m_courierButtons->findChildren<QPushButton*>(u"receivingCourier"_s)) {
        const bool chosen = b->property("name").toString() == m_selectedCourier;
        // Every change of the home renders it (a scan's configuration among them): a button is
        // restyled only when its choice changed.
        const QVariant shown = b->property("selected");
        // A new button has no "selected" value yet, so it is styled once even when it is not the
        // chosen one.
        if (shown.isValid() && shown.toBool() == chosen)
            continue;
        b->setStyleSheet(
            chosen ? u"QPushButton { background: #005A9E; color: white; border: 0.5px solid #393939;"
                     " border-radius: 6px; font-size: 15px; padding: 0 16px; }"_s
                   : u"QPushButton { background: white; color: #393939; border: 0.5px solid #393939;"
                     " border-radius: 6px; font-size: 15px; padding: 0 16px; }"_s);
        b->setProperty("selected", chosen);
    }
    // A loaded state without couriers still shows the block, with the message in place of the
    // buttons.
    m_courierBlock->setVisible(loaded != nullptr);
    m_noCouriers->setVisible(names.isEmpty());
    m_courierButtons->setVisible(!names.isEmpty());
}

void ReceivingHomeView::render()
{
    const ReceivingHomeState& state = m_home.state();
    if (const auto* loaded = std::get_if<ReceivingHomeLoadedState>(&state)) {
        renderUser(loaded->userModel);
        renderCouriers();
        QTimer::singleShot(0, this, &prepareReceivingScreen); // once the home is drawn
        // The route test keeps a state change that arrives while the receiving screen is already
        // open from pushing it a second time.
        if (loaded->goToDetailsPage && loaded->accountCaseTypeConfig &&
            Utils::navigatorKey().currentRoute() == Routes::receivingHome) {
            // The configuration travels as JSON, which the route's builder parses back. The number
            // and the courier come from the state and not from the widgets, which may have changed
            // since the request.
            Utils::navigatorKey().navigate(
                {Routes::receiving,
                 RouteRequest::Mode::push,
                 {{Routes::accountCaseTypeConfigArg, loaded->accountCaseTypeConfig->toJson()},
                  {Routes::trackingNumberArg, loaded->trackingNumber},
                  {Routes::courierArg, loaded->courier}}});
            m_field->clear();
        }
    } else if (const auto* out = std::get_if<ReceivingLogoutState>(&state)) {
        signedOut(out->sessionExpired);
    } else {
        clearUser();
        m_courierBlock->hide();
    }
}

#include "moc_ReceivingHomeView.cpp"
