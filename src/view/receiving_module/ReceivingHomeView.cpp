#include "view/receiving_module/ReceivingHomeView.h"

#include "app/CorvaLog.h"
#include "app/services/ConnectivityWatch.h"
#include "app/services/SessionHooks.h"
#include "app/services/SessionWatch.h"
#include "app/services/WorkstationConfig.h"
#include "data/models/UserModel.h"
#include "utils/Async.h"
#include "utils/LandingPageUtils.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/FlowLayout.h"
#include "utils/widgets/LandingPageOverlay.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/profile_information/ProfileInformationView.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"
#include "view/receiving_module/bloc/ReceivingHomeBloc.h"
#include "view/widgets/BackAction.h"
#include "view/widgets/DeviceSettingsWidget.h"
#include "view/widgets/SelectProcess.h"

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

using namespace Qt::StringLiterals;

namespace {

QToolButton* barButton(const QString& name, const QString& asset, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus); // Tab never leaves the tracking field for the app bar
    b->setToolTip(tip);
    b->setIcon(QIcon(Utils::svgPixmap(asset, QSize(30, 30))));
    b->setIconSize(QSize(30, 30));
    b->setAutoRaise(true);
    return b;
}

bool showsOrganization(const QString& name)
{
    return !name.isEmpty() && name.compare(u"null"_s, Qt::CaseInsensitive) != 0;
}

} // namespace

ReceivingHomeView::ReceivingHomeView(QWidget* parent)
    : QWidget(parent), m_home(CorvaLog::current().get<ReceivingHomeBloc>())
{
    setObjectName(u"receivingHome"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(u"receivingHomePages"_s);
    m_scanPage = buildHomeBody();
    m_pages->addWidget(m_scanPage);
    column->addWidget(m_pages, 1);

    m_listener =
        new BarcodeKeyboardListener(m_scanPage, [this](const QString& code) { handleBarcodeScan(code); });

    // Both watches belong to the home: they stop when it goes away.
    m_sessionWatch = Utils::startSessionWatch(this);
    m_connectivityWatch = Utils::startConnectivityWatch(this);
    installBackAction(
        this, [this] { detach(Utils::buildExitPopup(m_sessionWatch), u"Error in the exit question: "_s); });

    // Only changes that happen while this home is shown count: a sign-out state left from the
    // last session, or a configuration fetched for the last package, opens nothing.
    connect(&m_home, &BlocBase::stateChanged, this, &ReceivingHomeView::render);
    connect(&CorvaLog::current().get<ProfileInformationBloc>(), &ProfileInformationBloc::appbarRefresh, this,
            [this](ProfileInformationBloc::HomeTarget, const UserModel& user) {
                if (Utils::openStation() == ModuleName::receiving)
                    m_home.add(stationhome::AppbarRefreshEvent{user});
            });
    m_home.add(LoadHomeEventRM{});
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(); });
}

QWidget* ReceivingHomeView::buildAppBar()
{
    QWidget* bar = Utils::blueAppBar(u"receivingHomeAppBar"_s, this);
    auto* row = static_cast<QHBoxLayout*>(bar->layout());
    m_appName = bar->findChild<QLabel*>(u"appName"_s);
    m_pageTitle = new QLabel(bar);
    m_pageTitle->setObjectName(u"receivingHomePageTitle"_s);
    m_pageTitle->setStyleSheet(u"color: white; font-size: 20px;"_s);
    m_pageTitle->hide();
    row->addSpacing(12);
    row->addWidget(m_pageTitle);
    row->addStretch(1);

    m_userBlock = new QWidget(bar);
    m_userBlock->setObjectName(u"receivingHomeUser"_s);
    auto* userColumn = new QVBoxLayout(m_userBlock);
    userColumn->setContentsMargins(0, 0, 12, 0);
    userColumn->setSpacing(0);
    m_userName = new QLabel(m_userBlock);
    m_userName->setObjectName(u"receivingHomeUserName"_s);
    m_userName->setStyleSheet(u"color: white; font-size: 18px; font-weight: 600;"_s);
    m_organization = new QLabel(m_userBlock);
    m_organization->setObjectName(u"receivingHomeOrganization"_s);
    m_organization->setStyleSheet(u"color: white; font-size: 14px;"_s);
    userColumn->addWidget(m_userName, 0, Qt::AlignRight);
    userColumn->addWidget(m_organization, 0, Qt::AlignRight);
    m_userBlock->hide();
    row->addWidget(m_userBlock);

    auto* profile = barButton(u"receivingHomeEditProfile"_s, u"assets/common/edit_profile.svg"_s,
                              u"Profile Information"_s, bar);
    connect(profile, &QToolButton::clicked, this, [this] { showPage(1); });
    row->addWidget(profile);
    auto* divider = new QFrame(bar);
    divider->setFixedSize(1, 34);
    divider->setStyleSheet(u"background: white;"_s);
    row->addSpacing(6);
    row->addWidget(divider);
    row->addSpacing(6);
    m_settings = barButton(u"receivingHomeSettings"_s, u"assets/common/settings.svg"_s, u"Settings"_s, bar);
    connect(m_settings, &QToolButton::clicked, this, &ReceivingHomeView::onTapOfSettingsIcon);
    row->addWidget(m_settings);
    auto* home = barButton(u"receivingHomeHome"_s, u"assets/common/home.svg"_s, u"Home"_s, bar);
    connect(home, &QToolButton::clicked, this, [this] {
        m_field->clear();
        showPage(0);
        m_field->setFocus();
    });
    row->addWidget(home);
    auto* help = barButton(u"receivingHomeHelp"_s, u"assets/common/help.svg"_s, u"Help"_s, bar);
    connect(help, &QToolButton::clicked, this, [this] {
        m_field->clear();
        Utils::navigatorKey().navigate({Routes::help, RouteRequest::Mode::push, {}});
        LandingPageUtils::showEditProfilePageChangesDiscardedAlert(
            &CorvaLog::current().get<ProfileInformationBloc>());
    });
    row->addWidget(help);
    Utils::addPowerEnd(bar, u"receivingHomePower"_s, [this] {
        if (m_sessionWatch)
            m_sessionWatch->stop();
        m_home.add(stationhome::OnLogOutEvent{false});
        LandingPageUtils::showEditProfilePageChangesDiscardedAlert(
            &CorvaLog::current().get<ProfileInformationBloc>());
    });
    return bar;
}

QWidget* ReceivingHomeView::buildHomeBody()
{
    auto* page = new QWidget(this);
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
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(20);
    auto* title = new QLabel(kTitle, content);
    title->setObjectName(u"receivingHomeTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(u"color: #005A9E; font-size: 28pt; font-weight: 700;"_s);
    column->addWidget(title);

    auto* panel = new QFrame(content);
    panel->setObjectName(u"receivingScanPanel"_s);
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
    m_field->setMaxLength(50);
    m_field->setMinimumHeight(55);
    m_field->setStyleSheet(
        u"QLineEdit { border: 1px solid #9E9E9E; border-radius: 6px; padding: 0 8px; font-size: 16px; }"
        "QLineEdit:focus { border: 2px solid #005A9E; }"_s);
    fieldRow->addWidget(m_field, 1);
    m_arrow = new QToolButton(panel);
    m_arrow->setObjectName(u"receivingTrackingArrow"_s);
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

    auto updateArrow = [this] {
        const bool on = !m_field->text().trimmed().isEmpty();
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

void ReceivingHomeView::submitTyped()
{
    if (m_selectedCourier.isEmpty()) {
        refuseWithoutCourier();
        return;
    }
    if (m_field->text().trimmed().isEmpty())
        return;
    m_home.add(GetConfigurations{});
}

bool ReceivingHomeView::acceptsScan() const
{
    if (!isVisible() || m_pages->currentWidget() != m_scanPage)
        return false;
    if (Utils::isLoaderVisible() || Utils::isPopupOpen() || OverlayDialog::topRoute(this))
        return false;
    // A scan typed into the focused field is handled by its Enter alone.
    if (m_field->hasFocus())
        return false;
    return Utils::navigatorKey().currentRoute() == Routes::receivingHome;
}

void ReceivingHomeView::handleBarcodeScan(const QString& code)
{
    // The gates come first, so a code the home does not take never asks for a courier.
    if (!acceptsScan() || code.trimmed().isEmpty())
        return;
    if (m_selectedCourier.isEmpty()) {
        refuseWithoutCourier();
        return;
    }
    m_field->setText(code.trimmed());
    m_home.add(GetConfigurations{});
}

void ReceivingHomeView::onTapOfSettingsIcon()
{
    auto openDeviceSettings = [this] {
        CorvaLog::current().get<LoginBloc>().add(DeviceAndModuleSettingConfiguration{});
        showPage(2);
    };
    const std::optional<WorkstationConfiguration> config =
        CorvaLog::current().get<WorkstationConfigSource>().loadedConfiguration();
    if (config && !config->numOfModulesConfigured.isEmpty() &&
        config->numOfModulesConfigured.first().children.size() == 1) {
        openDeviceSettings();
        return;
    }
    LandingPageUtils::showCustomOverlay(
        m_settings,
        {{kDeviceSettings, openDeviceSettings},
         {kSelectProcess, [] {
              Utils::navigatorKey().navigate({Routes::selectModule, RouteRequest::Mode::replaceAll, {}});
              LandingPageUtils::showEditProfilePageChangesDiscardedAlert(
                  &CorvaLog::current().get<ProfileInformationBloc>());
          }}});
}

void ReceivingHomeView::showPage(int index)
{
    QWidget* leaving = m_otherPage;
    if (index == m_page && index != 0)
        return;
    QWidget* next = m_scanPage;
    if (index == 1)
        next = new ProfileInformationView;
    else if (index == 2) {
        next = new DeviceSettingsWidget(false, ModuleName::receiving);
        connect(static_cast<DeviceSettingsWidget*>(next), &DeviceSettingsWidget::backRequested, this,
                [this] { showPage(0); });
    }
    if (next != m_scanPage) {
        m_pages->addWidget(next);
        m_otherPage = next;
    } else {
        m_otherPage = nullptr;
    }
    m_pages->setCurrentWidget(next);
    m_page = index;
    if (leaving) {
        m_pages->removeWidget(leaving);
        leaving->deleteLater();
    }
    m_appName->setVisible(index == 0);
    m_pageTitle->setVisible(index != 0);
    m_pageTitle->setText(index == 1   ? u"Profile Information"_s
                         : index == 2 ? u"Device Settings"_s
                                      : QString());
    LandingPageUtils::showEditProfilePageChangesDiscardedAlert(
        &CorvaLog::current().get<ProfileInformationBloc>());
}

void ReceivingHomeView::showUser(const UserModel& user)
{
    const QString name = Utils::userDisplayName(user);
    m_userName->setText(SelectProcess::shortened(name));
    m_userName->setToolTip(user.formattedDisplayName);
    m_organization->setVisible(showsOrganization(user.organizationName));
    m_organization->setText(SelectProcess::shortened(user.organizationName));
    m_organization->setToolTip(user.organizationName);
    m_userBlock->show();
}

void ReceivingHomeView::renderCouriers()
{
    const auto* loaded = m_home.loaded();
    QStringList names;
    if (loaded)
        for (const OrganizationAttributesModel& courier : loaded->organizationAttributes)
            names << courier.attributeName;
    if (names != m_shownCouriers) {
        m_shownCouriers = names;
        while (QLayoutItem* item = m_courierFlow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString& name : names) {
            auto* b = new QPushButton(name, m_courierButtons);
            b->setObjectName(u"receivingCourier"_s);
            b->setFocusPolicy(Qt::NoFocus);
            b->setMinimumHeight(45);
            b->setMaximumWidth(std::max(120, window()->width() / 3));
            connect(b, &QPushButton::clicked, this, [this, name] {
                m_selectedCourier = name;
                renderCouriers();
            });
            m_courierFlow->addWidget(b);
        }
    }
    for (QPushButton* b : m_courierButtons->findChildren<QPushButton*>(u"receivingCourier"_s)) {
        const bool chosen = b->text() == m_selectedCourier;
        b->setStyleSheet(
            chosen ? u"QPushButton { background: #005A9E; color: white; border: 0.5px solid #393939;"
                     " border-radius: 6px; font-size: 15px; padding: 0 16px; }"_s
                   : u"QPushButton { background: white; color: #393939; border: 0.5px solid #393939;"
                     " border-radius: 6px; font-size: 15px; padding: 0 16px; }"_s);
        b->setProperty("selected", chosen);
    }
    m_courierBlock->setVisible(loaded != nullptr);
    m_noCouriers->setVisible(names.isEmpty());
    m_courierButtons->setVisible(!names.isEmpty());
}

void ReceivingHomeView::render()
{
    const ReceivingHomeState& state = m_home.state();
    if (const auto* loaded = std::get_if<ReceivingHomeLoadedState>(&state)) {
        showUser(loaded->userModel);
        renderCouriers();
        if (loaded->goToDetailsPage && loaded->accountCaseTypeConfig &&
            Utils::navigatorKey().currentRoute() == Routes::receivingHome) {
            Utils::navigatorKey().navigate(
                {Routes::receiving,
                 RouteRequest::Mode::push,
                 {{Routes::accountCaseTypeConfigArg, loaded->accountCaseTypeConfig->toJson()},
                  {Routes::trackingNumberArg, m_field->text()},
                  {Routes::courierArg, m_selectedCourier}}});
            m_field->clear();
        }
    } else if (const auto* out = std::get_if<ReceivingLogoutState>(&state)) {
        Utils::navigatorKey().navigate(
            {Routes::login, RouteRequest::Mode::replace, {{Routes::sessionExpiredArg, out->sessionExpired}}});
    } else {
        m_userBlock->hide();
        m_courierBlock->hide();
    }
}

#include "moc_ReceivingHomeView.cpp"
