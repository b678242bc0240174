#include "view/case_assembly_module/case_assembly_home/CaseAssemblyHomeView.h"

#include "app/CorvaLog.h"
#include "data/SharedPref.h"
#include "utils/Async.h"
#include "utils/ConnectivityWatch.h"
#include "utils/LandingPageUtils.h"
#include "utils/Routes.h"
#include "utils/SessionWatch.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/WorkstationConfig.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/LandingPageOverlay.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBloc.h"
#include "view/case_assembly_module/case_assembly_home/CaseAssemblyScaningPage.h"
#include "view/case_assembly_module/case_assembly_home/PackageListAndSearchView.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHomeBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyStandIns.h"
#include "view/case_assembly_module/case_assembly_widgets/DynamicTabBar.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/microtomy_module/bloc/MicrotomyHomeBloc.h"
#include "view/profile_information/ProfileInformationView.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"
#include "view/widgets/BackAction.h"
#include "view/widgets/DeviceSettingsWidget.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTextEdit>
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

CaseAssemblyHomeView::CaseAssemblyHomeView(QWidget* parent)
    : QWidget(parent), m_homeBloc(CorvaLog::current().get<CaseAssemblyHomeBloc>()),
      m_areaBloc(CorvaLog::current().get<CaseAssemblyAreaBloc>())
{
    setObjectName(QStringLiteral("caseAssemblyHome"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buidAppBar());
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("caseAssemblyHomePages"));
    m_tabs = new DynamicTabBar(
        {{QStringLiteral("Case Assembly"), [] { return new CaseAssemblyScaningPage; }},
         {QStringLiteral("Packages"), [] { return new PackageListAndSearchView; }}},
        0, [](int) {}, QColor(ThemeColor::brandBlue), QColor(ThemeColor::readOnlyText), m_pages);
    m_tabs->setObjectName(QStringLiteral("caseAssemblyScanLanding"));
    m_landing = m_tabs;
    m_pages->addWidget(m_landing);
    column->addWidget(m_pages, 1);

    m_sessionWatch = Utils::startSessionWatch(this);
    m_connectivityWatch = Utils::startConnectivityWatch(this);
    installBackAction(this, [this] {
        detach(Utils::buildExitPopup(m_sessionWatch), QStringLiteral("Error in the exit question: "));
    });
    m_listener = new BarcodeKeyboardListener(this, [this](const QString& code) { handleBarcodeScan(code); });

    connect(&m_homeBloc, &BlocBase::stateChanged, this, &CaseAssemblyHomeView::renderUser);
    connect(&m_homeBloc, &CaseAssemblyHomeBloc::signedOut, this, [this](bool expired) {
        if (!m_signingOut)
            return;
        m_signingOut = false;
        Utils::navigatorKey().navigate(
            {Routes::login, RouteRequest::Mode::replace, {{Routes::sessionExpiredArg, expired}}});
    });
    // Looked at once the loading handler has finished (its overlay closed).
    connect(&m_areaBloc, &BlocBase::stateChanged, this,
            [this] { QTimer::singleShot(0, this, &CaseAssemblyHomeView::onCassetteScan); });
    renderUser();
    m_homeBloc.add(LoadHomeEventCAM{});
    CorvaLog::current().get<CaseAssemblyBulkReload>().fetchBulkList(true);
}

CaseAssemblyHomeView::~CaseAssemblyHomeView()
{
    if (m_sessionWatch)
        m_sessionWatch->stop();
    if (m_connectivityWatch)
        m_connectivityWatch->stop();
}

CaseAssemblyScaningPage* CaseAssemblyHomeView::scanningPage() const
{
    return qobject_cast<CaseAssemblyScaningPage*>(m_tabs->page(0));
}

int CaseAssemblyHomeView::pageIndex() const
{
    if (m_pages->currentWidget() == m_landing)
        return 0;
    if (m_profilePage && m_pages->currentWidget() == m_profilePage)
        return 1;
    return 2;
}

QToolButton* CaseAssemblyHomeView::roundIcon(const QString& objectName, const QString& asset,
                                             const QString& tip)
{
    auto* button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tip);
    button->setFixedSize(56, 56);
    button->setIcon(QIcon(Utils::svgPixmap(asset, QSize(30, 30))));
    button->setIconSize(QSize(30, 30));
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 28px; border: none; }"
                                         "QToolButton:pressed { background: %2; }")
                              .arg(ThemeColor::brandBlue, ThemeColor::brandBluePressed));
    return button;
}

QWidget* CaseAssemblyHomeView::buidAppBar()
{
    QWidget* bar = Utils::blueAppBar(QStringLiteral("caseAssemblyHomeAppBar"), this);
    auto* row = static_cast<QHBoxLayout*>(bar->layout());
    m_title = new QLabel(bar);
    m_title->setObjectName(QStringLiteral("caseAssemblyHomeTitle"));
    m_title->setStyleSheet(QStringLiteral("color: white; font-size: 20px;"));
    row->addSpacing(16);
    row->addWidget(m_title);
    row->addStretch(1);

    auto* user = new QWidget(bar);
    auto* lines = new QVBoxLayout(user);
    lines->setContentsMargins(0, 0, 10, 0);
    lines->setSpacing(2);
    m_userName = new QLabel(user);
    m_userName->setObjectName(QStringLiteral("caseAssemblyHomeUserName"));
    m_userName->setAlignment(Qt::AlignRight);
    m_userName->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: 600;"));
    m_organization = new QLabel(user);
    m_organization->setObjectName(QStringLiteral("caseAssemblyHomeOrganization"));
    m_organization->setAlignment(Qt::AlignRight);
    m_organization->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
    lines->addWidget(m_userName);
    lines->addWidget(m_organization);
    row->addWidget(user);

    QToolButton* profile =
        roundIcon(QStringLiteral("caseAssemblyHomeProfile"), QStringLiteral("assets/common/edit_profile.svg"),
                  QStringLiteral("Profile"));
    connect(profile, &QToolButton::clicked, this, [this] { showPage(1); });
    row->addWidget(profile);
    row->addSpacing(6);
    auto* divider = new QFrame(bar);
    divider->setFixedSize(1, 34);
    divider->setStyleSheet(QStringLiteral("background: white;"));
    row->addWidget(divider);
    row->addSpacing(6);
    m_settings = roundIcon(QStringLiteral("caseAssemblyHomeSettings"),
                           QStringLiteral("assets/common/settings.svg"), QStringLiteral("Settings"));
    connect(m_settings, &QToolButton::clicked, this, &CaseAssemblyHomeView::onTapOfSettings);
    row->addWidget(m_settings);
    QToolButton* home = roundIcon(QStringLiteral("caseAssemblyHomeHome"),
                                  QStringLiteral("assets/common/home.svg"), QStringLiteral("Home"));
    connect(home, &QToolButton::clicked, this, [this] { showPage(0); });
    row->addWidget(home);
    QToolButton* help = roundIcon(QStringLiteral("caseAssemblyHomeHelp"),
                                  QStringLiteral("assets/common/help.svg"), QStringLiteral("Help"));
    connect(help, &QToolButton::clicked, this, [] {
        Utils::navigatorKey().navigate({Routes::help, RouteRequest::Mode::push, {}});
        discardNotice();
    });
    row->addWidget(help);
    Utils::addPowerEnd(bar, QStringLiteral("caseAssemblyHomePower"), [this] {
        if (m_sessionWatch)
            m_sessionWatch->stop();
        m_signingOut = true;
        m_homeBloc.add(OnLogOutEventCAM{false});
        discardNotice();
    });
    return bar;
}

void CaseAssemblyHomeView::handleBarcodeScan(const QString& code)
{
    // A code typed into a focused text field is that field's (handled once, by its Enter).
    // The window's focus widget, also while the window is not active: the keys go there.
    QWidget* focused = window() ? window()->focusWidget() : nullptr;
    if ((qobject_cast<QLineEdit*>(focused) || qobject_cast<QTextEdit*>(focused)) && focused->isVisible())
        return;
    CaseAssemblyScaningPage* page = scanningPage();
    if (!page || !page->isVisible() || m_pages->currentWidget() != m_landing)
        return;
    if (Utils::isLoaderVisible() || Utils::isPopupOpen() || OverlayDialog::topRoute(this) ||
        Utils::navigatorKey().currentRoute() != Routes::caseAssemblyHome)
        return;
    const QString text = code.trimmed();
    if (text.isEmpty())
        return;
    QTimer::singleShot(0, page, [page = QPointer<CaseAssemblyScaningPage>(page), text] {
        if (page)
            page->routeScan(text);
    });
}

void CaseAssemblyHomeView::onCassetteScan()
{
    const CaseAssemblyAreaLoaded* loaded = m_areaBloc.loaded();
    if (!loaded || loaded->popCaseAssemblyArea)
        return;
    if (Utils::navigatorKey().currentRoute() != Routes::caseAssemblyHome || OverlayDialog::topRoute(this))
        return;
    if (!SharedPref::instance().getCaseAssemblyScanMode().value_or(false))
        return;
    const auto* home = std::get_if<CaseAssemblyHomeLoadedState>(&m_homeBloc.state());
    if (!home)
        return;
    Utils::navigatorKey().navigate(
        {Routes::caseAssembly,
         RouteRequest::Mode::push,
         {{Routes::overridePreviousStateValidationArg, home->overridePreviousStateValidation}}});
}

void CaseAssemblyHomeView::showPage(int index)
{
    QWidget* leaving = m_pages->currentWidget();
    QWidget* page = m_landing;
    if (index == 1) {
        page = new ProfileInformationView;
        m_profilePage = page;
    } else if (index == 2) {
        CorvaLog::current().get<LoginBloc>().add(DeviceAndModuleSettingConfiguration{});
        page = new DeviceSettingsWidget(false, ModuleName::caseassembly);
        connect(static_cast<DeviceSettingsWidget*>(page), &DeviceSettingsWidget::backRequested, this,
                [this] { showPage(0); });
        m_devicePage = page;
    }
    if (page != m_landing)
        m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    m_title->setText(index == 1 ? kProfileTitle : index == 2 ? kDeviceSettingsTitle : QString());
    if (leaving && leaving != m_landing && leaving != page) {
        m_pages->removeWidget(leaving);
        leaving->deleteLater();
    }
    discardNotice();
    if (index == 0)
        if (CaseAssemblyScaningPage* scan = scanningPage())
            scan->field()->setFocus();
}

void CaseAssemblyHomeView::onTapOfSettings()
{
    const std::optional<WorkstationConfiguration> config =
        CorvaLog::current().get<WorkstationConfigSource>().loadedConfiguration();
    if (config && !config->hasSeveralStations()) {
        showPage(2);
        return;
    }
    QList<OverlayOption> options;
    options.append({kDeviceSettingsTitle, [this] { showPage(2); }});
    options.append(
        {kGeneralSettings, [] {
             Utils::navigatorKey().navigate({Routes::caseAssemblySettings, RouteRequest::Mode::push, {}});
             discardNotice();
         }});
    options.append(
        {kSelectProcess, [] {
             Utils::navigatorKey().navigate({Routes::selectModule, RouteRequest::Mode::replaceAll, {}});
             discardNotice();
         }});
    LandingPageUtils::showCustomOverlay(m_settings, options);
}

void CaseAssemblyHomeView::renderUser()
{
    const auto* loaded = std::get_if<CaseAssemblyHomeLoadedState>(&m_homeBloc.state());
    if (!loaded) {
        m_userName->clear();
        m_organization->clear();
        m_organization->setVisible(false);
        return;
    }
    // The app bar's rules are the stations' common ones.
    const QString name = MicrotomyHomeBloc::displayName(loaded->userModel);
    m_userName->setText(MicrotomyHomeBloc::shortened(name));
    m_userName->setToolTip(name);
    const QString org = MicrotomyHomeBloc::organizationLine(loaded->userModel);
    m_organization->setText(MicrotomyHomeBloc::shortened(org));
    m_organization->setToolTip(org);
    m_organization->setVisible(!org.isEmpty());
}

#include "moc_CaseAssemblyHomeView.cpp"
