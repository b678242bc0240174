/*
 * Builds the app bar once and swaps the pages below it in a QStackedWidget. Every later page
 * change goes through showPage(), which builds or finds the page, puts it on show and then drops
 * the one being left; m_pageIndex and the title follow it. A home has to supply its scan page
 * first, since that is the fallback for any number without a page. Signing out takes two steps:
 * the power button sets m_signingOut and runs the home's callback, and signedOut() later leaves
 * for the sign-in screen.
 */
#include "view/widgets/StationHomeFrame.h"

#include "app/CorvaLog.h"
#include "app/services/ConnectivityWatch.h"
#include "app/services/SessionWatch.h"
#include "app/services/WorkstationConfig.h"
#include "data/services/ApiServices.h"
#include "utils/Async.h"
#include "utils/LandingPageUtils.h"
#include "utils/Routes.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/ReadyReport.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/profile_information/ProfileInformationView.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"
#include "view/shell/Theme.h"
#include "view/widgets/BackAction.h"
#include "view/widgets/DeviceSettingsWidget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

void discardNotice()
{
    LandingPageUtils::showEditProfilePageChangesDiscardedAlert(
        &CorvaLog::current().get<ProfileInformationBloc>());
}

} // namespace

StationHomeFrame::StationHomeFrame(const Look& look, QWidget* parent) : QWidget(parent), m_look(look)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(m_look.names + QStringLiteral("Pages"));
    column->addWidget(m_pages, 1);

    // Both watches belong to the home and stop with it: an unattended workstation signs out.
    m_sessionWatch = Utils::startSessionWatch(this);
    m_connectivityWatch = Utils::startConnectivityWatch(this);
    // The exit question is given the session watch as it stands when the back action fires,
    // because the lambda reads the member then and not at construction.
    installBackAction(this, [this] {
        detach(Utils::buildExitPopup(m_sessionWatch), QStringLiteral("Error in the exit question: "));
    });
    // The next scan's requests go out together: their connections are opened while the user looks
    // at the home (again, should the server have closed them while a case screen showed).
    afterFirstPaint(this, [] { ApiServices::instance().prepareConnections(); });
}

// Stops the timers while the frame is still whole; as children they would otherwise go only in the
// base destructor. Each QPointer reads null if its watch has already been deleted, hence the
// checks.
StationHomeFrame::~StationHomeFrame()
{
    if (m_sessionWatch)
        m_sessionWatch->stop();
    if (m_connectivityWatch)
        m_connectivityWatch->stop();
}

// Puts the page on show without going through showPage(), so neither discardNotice() nor
// m_onScanPageShown runs for this first display. The stack becomes the page's parent and so its
// owner.
void StationHomeFrame::setScanPage(QWidget* page)
{
    m_scanPage = page;
    m_pages->insertWidget(0, page);
    m_pages->setCurrentWidget(page);
    m_pageIndex = scanPage;
}

void StationHomeFrame::setScanPageBuilder(std::function<QWidget*()> build)
{
    // Storing the builder also changes how showPage() treats the scan page: with one set, the page
    // is deleted on leaving and built again on return; without one, it stays in the stack.
    m_buildScanPage = std::move(build);
    setScanPage(m_buildScanPage());
}

// A second page under the same number replaces the first. The number must differ from scanPage,
// profilePage and the look's deviceSettingsIndex: showPage() tests the profile and settings
// numbers before this map, so such a page would never open, while one under 0 would be found
// before the scan page.
void StationHomeFrame::addStationPage(int index, const QString& title, std::function<QWidget*()> build)
{
    m_stationPages.insert(index, {title, std::move(build)});
}

// The corner radius is half the button's size, 28 for the default 56, which turns the square into
// a circle. The three-argument arg() fills %1 to %3 together and the second call fills %4.
QToolButton* StationHomeFrame::roundIcon(const QString& name, const QString& asset, const QString& tip)
{
    auto* button = new QToolButton(this);
    button->setObjectName(m_look.names + name);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tip);
    button->setFixedSize(m_look.buttonSize, m_look.buttonSize);
    button->setIcon(QIcon(Utils::svgPixmap(asset, QSize(m_look.iconSize, m_look.iconSize))));
    button->setIconSize(QSize(m_look.iconSize, m_look.iconSize));
    // Hover and focus get a colour of their own: left to the style, the white icon vanished on a
    // light panel.
    button->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border-radius: %4px; border: none; }"
                       "QToolButton:hover, QToolButton:focus { background: %2; }"
                       "QToolButton:pressed { background: %3; }")
            .arg(ThemeColor::brandBlue, ThemeColor::accentBlue, ThemeColor::brandBluePressed)
            .arg(m_look.buttonSize / 2));
    return button;
}

QWidget* StationHomeFrame::buildAppBar()
{
    QWidget* bar = Utils::blueAppBar(m_look.names + QStringLiteral("AppBar"), this);
    // The cast is unchecked, so blueAppBar() has to give the bar a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(bar->layout());
    // The scan page shows the product name the bar starts with; other pages their title beside it.
    m_title = new QLabel(bar);
    m_title->setObjectName(m_look.names + QStringLiteral("Title"));
    m_title->setStyleSheet(QStringLiteral("color: white; font-size: 20px;"));
    row->addSpacing(16);
    row->addWidget(m_title);
    row->addStretch(1);

    auto* user = new QWidget(bar);
    m_userBlock = user;
    user->setObjectName(m_look.names + QStringLiteral("User"));
    user->hide();
    auto* lines = new QVBoxLayout(user);
    lines->setContentsMargins(0, 0, 10, 0);
    lines->setSpacing(2);
    // The two lines sit in the middle of the bar, as on station selection.
    lines->addStretch(1);
    m_userName = new QLabel(user);
    m_userName->setObjectName(m_look.names + QStringLiteral("UserName"));
    m_userName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_userName->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: 600;"));
    m_organization = new QLabel(user);
    m_organization->setObjectName(m_look.names + QStringLiteral("Organization"));
    m_organization->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_organization->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
    lines->addWidget(m_userName);
    lines->addWidget(m_organization);
    lines->addStretch(1);
    row->addWidget(user);

    QToolButton* profile =
        roundIcon(QStringLiteral("Profile"), QStringLiteral("assets/common/edit_profile.svg"),
                  QStringLiteral("Profile"));
    connect(profile, &QToolButton::clicked, this, [this] { showPage(profilePage); });
    row->addWidget(profile);
    row->addSpacing(6);
    auto* divider = new QFrame(bar);
    divider->setFixedSize(1, 34);
    divider->setStyleSheet(QStringLiteral("background: white;"));
    row->addWidget(divider);
    row->addSpacing(6);
    m_settings = roundIcon(QStringLiteral("Settings"), QStringLiteral("assets/common/settings.svg"),
                           QStringLiteral("Settings"));
    connect(m_settings, &QToolButton::clicked, this, &StationHomeFrame::onTapOfSettings);
    row->addWidget(m_settings);
    QToolButton* home =
        roundIcon(QStringLiteral("Home"), QStringLiteral("assets/common/home.svg"), QStringLiteral("Home"));
    connect(home, &QToolButton::clicked, this, [this] {
        // Runs whichever page is open, so the callback must also cope with being called while the
        // profile or the settings show.
        if (m_onLeavingScan)
            m_onLeavingScan();
        showPage(scanPage);
    });
    row->addWidget(home);
    QToolButton* help =
        roundIcon(QStringLiteral("Help"), QStringLiteral("assets/common/help.svg"), QStringLiteral("Help"));
    connect(help, &QToolButton::clicked, this, [this] {
        if (m_onLeavingScan)
            m_onLeavingScan();
        // Help lies over the home: the profile page and its unsaved edits stay for the way back,
        // so nothing is discarded yet.
        Utils::navigatorKey().navigate({Routes::help, RouteRequest::Mode::push, {}});
    });
    row->addWidget(help);
    Utils::addPowerEnd(bar, m_look.names + QStringLiteral("Power"), [this] {
        // With the watch stopped first, its time-out cannot fire while the log-out is under way.
        // m_signingOut is set before the callback, so a home that calls signedOut() straight from
        // it is still heard.
        if (m_sessionWatch)
            m_sessionWatch->stop();
        m_signingOut = true;
        if (m_onSignOut)
            m_onSignOut();
        discardNotice();
    });
    return bar;
}

void StationHomeFrame::signedOut(bool expired)
{
    if (!m_signingOut)
        return;
    // Cleared before navigating, so a repeated call for the same sign-out does nothing.
    m_signingOut = false;
    Utils::navigatorKey().navigate(
        {Routes::login, RouteRequest::Mode::replaceAll, {{Routes::sessionExpiredArg, expired}}});
}

// Opens the page with this number; an unknown one falls back to the scan page and is recorded as
// 0, so pageIndex() never reports a page that is not there. Asking for the profile while it shows
// builds a new one and drops the old.
void StationHomeFrame::showPage(int index)
{
    // Before the new page is built: a new profile page starts loading at once and would hide the
    // edits of the one it replaces.
    discardNotice();
    QWidget* leaving = m_pages->currentWidget();
    // Stays empty for the scan page, which leaves only the product name in the bar.
    QString title;
    QWidget* page = nullptr;
    if (index == profilePage) {
        page = new ProfileInformationView;
        title = kProfileTitle;
    } else if (index == m_look.deviceSettingsIndex) {
        // The form reads the configuration as the sign-in state holds it; refresh it.
        CorvaLog::current().get<LoginBloc>().add(DeviceAndModuleSettingConfiguration{});
        auto* form = new DeviceSettingsWidget(false, m_look.station);
        connect(form, &DeviceSettingsWidget::backRequested, this, [this] { showPage(scanPage); });
        page = form;
        title = kDeviceSettingsTitle;
    } else if (const auto own = m_stationPages.constFind(index); own != m_stationPages.cend()) {
        page = own->build();
        title = own->title;
    } else {
        index = scanPage;
        // A null check alone is not enough: a page that was left is deleted later, so m_scanPage
        // may still point to it for a moment. Comparing it with the page on show catches that. If
        // the scan page is already open, it is reused.
        if (m_buildScanPage && (!m_scanPage || leaving != m_scanPage))
            m_scanPage = m_buildScanPage();
        page = m_scanPage;
    }
    // indexOf() gives -1 for a freshly built page; a kept scan page is still in the stack and must
    // not be added twice.
    if (m_pages->indexOf(page) < 0)
        m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    m_pageIndex = index;
    m_title->setText(title);
    // Pages other than a kept scan page are built afresh each time they open.
    const bool keptScanPage = leaving == m_scanPage && !m_buildScanPage;
    // The new page is already current, so the stack does not pass through some other page.
    // deleteLater() is needed because the call can come from a signal of the leaving page itself,
    // as with the settings form's backRequested.
    if (leaving && !keptScanPage && leaving != page) {
        m_pages->removeWidget(leaving);
        leaving->deleteLater();
    }
    // Also runs when the home button is pressed with the scan page already showing.
    if (index == scanPage && m_onScanPageShown)
        m_onScanPageShown();
}

void StationHomeFrame::onTapOfSettings()
{
    const std::optional<WorkstationConfiguration> config =
        CorvaLog::current().get<WorkstationConfigSource>().loadedConfiguration();
    // With one station and no leading entries the menu is skipped. An unloaded configuration does
    // not count as one station, so the menu opens then.
    if (m_leadingEntries.isEmpty() && config && config->hasOneStation()) {
        showPage(m_look.deviceSettingsIndex);
        return;
    }
    QList<OverlayOption> options = m_leadingEntries;
    options.append({kDeviceSettingsTitle, [this] { showPage(m_look.deviceSettingsIndex); }});
    options.append(m_stationEntries);
    // Without leading entries, reaching this point already means the configuration is not known to
    // hold one station, so the entry is offered. With them, several stations must be confirmed.
    if (m_leadingEntries.isEmpty() || (config && config->hasSeveralStations()))
        options.append(
            {kSelectProcess, [] {
                 // The entry captures nothing of the frame, so the call after the navigation does
                 // not depend on this home still existing.
                 Utils::navigatorKey().navigate({Routes::selectModule, RouteRequest::Mode::replaceAll, {}});
                 discardNotice();
             }});
    LandingPageUtils::showCustomOverlay(m_settings, options);
}

void StationHomeFrame::showUser(const QString& name, const QString& nameTip, const QString& organization,
                                const QString& organizationTip)
{
    m_userName->setText(name);
    m_userName->setToolTip(Utils::plainToolTip(nameTip));
    m_organization->setText(organization);
    m_organization->setToolTip(Utils::plainToolTip(organizationTip));
    // Hiding the empty line lets the stretches above and below centre the name alone.
    m_organization->setVisible(!organization.isEmpty());
    m_userBlock->show();
}

// Empties the labels as well as hiding the block, so no name or hover tip of the previous user
// stays behind.
void StationHomeFrame::clearUser()
{
    m_userName->clear();
    m_userName->setToolTip(QString());
    m_organization->clear();
    m_organization->setToolTip(QString());
    m_organization->setVisible(false);
    m_userBlock->hide();
}

// Installs the layout on `content`, which must not have one yet, as Qt does not replace an
// existing layout.
QVBoxLayout* StationHomeFrame::landingColumn(QWidget* content)
{
    auto* column = new QVBoxLayout(content);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->setContentsMargins(20, kLandingTop, 20, kLandingTop);
    column->setSpacing(kLandingSpacing);
    return column;
}

QLabel* StationHomeFrame::landingTitle(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* title = new QLabel(text, parent);
    title->setObjectName(objectName);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(Theme::font(28, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColor::brandBlue));
    return title;
}

#include "moc_StationHomeFrame.cpp"
