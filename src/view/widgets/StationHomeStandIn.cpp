/*
 * Builds a station's home: an app bar above a stack of pages, where the home page stays for the
 * widget's life and the others are made when opened and deleted when left. The settings button
 * opens a menu whose choices go through showPage, which swaps pages, or through the navigator,
 * which changes the route. The user's name in the bar comes from the session at construction and
 * later from the profile state holder's signal. The session watch is shared by the exit question
 * and the power button, which stops it before signing out.
 */
#include "view/widgets/StationHomeStandIn.h"

#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "data/models/UserModel.h"
#include "utils/Async.h"
#include "utils/ConnectivityWatch.h"
#include "utils/LandingPageUtils.h"
#include "utils/Routes.h"
#include "utils/SessionHooks.h"
#include "utils/SessionWatch.h"
#include "utils/Utils.h"
#include "utils/WorkstationConfig.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/LandingPageOverlay.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/profile_information/ProfileInformationView.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"
#include "view/shell/Theme.h"
#include "view/widgets/BackAction.h"
#include "view/widgets/DeviceSettingsWidget.h"
#include "view/widgets/SelectProcess.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// The app bar must be built before the user is loaded, because showUser writes to the name label
// that buildAppBar creates. The same goes for m_pages and m_homePage, which openMenu and showPage
// compare with the current page without a null check.
StationHomeStandIn::StationHomeStandIn(ModuleName station, const QString& route, const QString& title,
                                       QWidget* parent)
    : QWidget(parent), m_station(station)
{
    setObjectName(route + QStringLiteral("Placeholder"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar(title));

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("stationHomePages"));
    m_homePage = new QWidget(m_pages);
    auto* homeColumn = new QVBoxLayout(m_homePage);
    auto* label = new QLabel(title, m_homePage);
    label->setObjectName(QStringLiteral("stationPlaceholderTitle"));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(Theme::font(28, QFont::DemiBold));
    homeColumn->addWidget(label);
    m_pages->addWidget(m_homePage);
    column->addWidget(m_pages, 1);

    // The watches run on every home: an unattended workstation signs itself out.
    m_sessionWatch = Utils::startSessionWatch(this);
    m_connectivityWatch = Utils::startConnectivityWatch(this);
    // The lambda reads m_sessionWatch when the back action runs, so the popup gets the watch as it
    // is then, or null once that timer is gone.
    installBackAction(this, [this] {
        detach(Utils::buildExitPopup(m_sessionWatch), QStringLiteral("Error in the exit question: "));
    });

    // A saved profile shows its new name here at once.
    connect(&CorvaLog::current().get<ProfileInformationBloc>(), &ProfileInformationBloc::appbarRefresh, this,
            [this](ProfileInformationBloc::HomeTarget, const UserModel& user) { showUser(user); });
    // The name label stays empty until this finds a user or the signal above brings one.
    loadUser();
}

// Builds the bar from left to right: title, settings button, a stretch that pushes the rest to the
// right end, user name, power button. Sets m_settings, which openMenu anchors its overlay to, and
// m_userName.
QWidget* StationHomeStandIn::buildAppBar(const QString& title)
{
    QWidget* bar = Utils::blueAppBar(QStringLiteral("stationHomeAppBar"), this);
    // The cast is unchecked: it relies on blueAppBar returning a bar whose layout is a
    // QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(bar->layout());
    row->addSpacing(24);
    auto* station = new QLabel(title, bar);
    station->setObjectName(QStringLiteral("stationHomeTitle"));
    station->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: 600;"));
    row->addWidget(station);
    row->addSpacing(16);

    m_settings = new QToolButton(bar);
    m_settings->setObjectName(QStringLiteral("stationHomeSettings"));
    // Without focus on click, opening the menu leaves the keyboard focus where it was.
    m_settings->setFocusPolicy(Qt::NoFocus);
    m_settings->setToolTip(QStringLiteral("Settings"));
    m_settings->setIcon(QIcon(Utils::svgPixmap(QStringLiteral("assets/common/settings.svg"), QSize(32, 32))));
    m_settings->setIconSize(QSize(32, 32));
    m_settings->setAutoRaise(true);
    connect(m_settings, &QToolButton::clicked, this, &StationHomeStandIn::openMenu);
    row->addWidget(m_settings);
    row->addStretch(1);

    m_userName = new QLabel(bar);
    m_userName->setObjectName(QStringLiteral("stationHomeUserName"));
    // The rule names QLabel as its selector because further rules are appended; bare declarations
    // cannot be mixed with selector rules in one style sheet.
    m_userName->setStyleSheet(QStringLiteral("QLabel { color: white; font-size: 18px; font-weight: 600; }") +
                              Theme::tooltipStyle());
    row->addWidget(m_userName);
    Utils::addPowerEnd(bar, QStringLiteral("stationHomePower"), [this] { powerPressed(); });
    return bar;
}

// The options are put together at each click, so they follow the page on show and the
// configuration loaded by then. Home is offered only away from the home page, and Select Process
// only when a configuration is loaded and has several stations. Pages are created inside the
// callbacks, so opening the menu alone builds none.
void StationHomeStandIn::openMenu()
{
    QList<OverlayOption> options;
    if (m_pages->currentWidget() != m_homePage)
        options.append({kHome, [this] { showPage(m_homePage); }});
    options.append({kDeviceSettings, [this] {
                        // The form reads the configuration as the sign-in state holds it; refresh it.
                        CorvaLog::current().get<LoginBloc>().add(DeviceAndModuleSettingConfiguration{});
                        // The page has no parent here; the stack takes ownership when showPage
                        // adds it.
                        auto* page = new DeviceSettingsWidget(false, m_station);
                        connect(page, &DeviceSettingsWidget::backRequested, this,
                                [this] { showPage(m_homePage); });
                        showPage(page);
                    }});
    options.append({kProfile, [this] { showPage(new ProfileInformationView); }});
    const std::optional<WorkstationConfiguration> config =
        CorvaLog::current().get<WorkstationConfigSource>().loadedConfiguration();
    if (config && config->hasSeveralStations())
        options.append(
            {kSelectProcess, [] {
                 Utils::navigatorKey().navigate({Routes::selectModule, RouteRequest::Mode::replace, {}});
             }});
    LandingPageUtils::showCustomOverlay(m_settings, options);
}

// Takes either m_homePage or a newly made page. The page being left is read first, since
// setCurrentWidget changes what currentWidget returns. Going from device settings to home, for
// example, shows the home page, then takes the settings page out of the stack and deletes it.
void StationHomeStandIn::showPage(QWidget* page)
{
    QWidget* leaving = m_pages->currentWidget();
    if (leaving == m_profilePage)
        LandingPageUtils::showEditProfilePageChangesDiscardedAlert(
            &CorvaLog::current().get<ProfileInformationBloc>());
    // The home page is in the stack since construction; any other page is added here and thereby
    // gets its parent.
    if (page != m_homePage)
        m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    // Remembered so that the next call can tell that the profile page is being left. The QPointer
    // turns null when that page is deleted, so it cannot match a later page at the same address.
    if (qobject_cast<ProfileInformationView*>(page))
        m_profilePage = page;
    // Pages other than the home are built afresh each time they open.
    if (leaving && leaving != m_homePage && leaving != page) {
        // removeWidget takes the page out of the stack but does not delete it. The deletion is
        // deferred because the page may be the sender of the signal being handled, as with
        // backRequested of the device settings.
        m_pages->removeWidget(leaving);
        leaving->deleteLater();
    }
}

// The bar shows a shortened name to save room; the tooltip carries the full one.
void StationHomeStandIn::showUser(const UserModel& user)
{
    const QString name = Utils::userDisplayName(user);
    m_userName->setText(SelectProcess::shortened(name));
    m_userName->setToolTip(name);
}

void StationHomeStandIn::loadUser()
{
    // The user details may arrive after this widget is gone, so the coroutine holds a QPointer and
    // checks it after the wait. It is passed as a parameter, not captured: parameters are copied
    // into the coroutine frame, while captures live in the lambda object, which ends with this
    // statement.
    QPointer<StationHomeStandIn> self(this);
    detach(
        [](QPointer<StationHomeStandIn> self) -> QCoro::Task<> {
            const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
            if (self && user)
                self->showUser(*user);
        }(self),
        QStringLiteral("Error getting user details on the station home: "));
}

// The watch is stopped first so that its timer does not fire during the sign-out. The sign-out is
// detached, not awaited here, and the login route then replaces all others, with the
// session-expired argument false because the user chose to leave.
void StationHomeStandIn::powerPressed()
{
    if (m_sessionWatch)
        m_sessionWatch->stop();
    detach(Utils::signOut(), QStringLiteral("Error signing out from the station home: "));
    Utils::navigatorKey().navigate(
        {Routes::login, RouteRequest::Mode::replaceAll, {{Routes::sessionExpiredArg, false}}});
}

#include "moc_StationHomeStandIn.cpp"
