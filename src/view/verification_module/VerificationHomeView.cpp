#include "view/verification_module/VerificationHomeView.h"

#include "app/CorvaLog.h"
#include "app/services/ConnectivityWatch.h"
#include "app/services/SessionWatch.h"
#include "app/services/WorkstationConfig.h"
#include "data/Constants.h"
#include "data/models/UserModel.h"
#include "utils/Async.h"
#include "utils/LandingPageUtils.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/LandingPageOverlay.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/profile_information/ProfileInformationView.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"
#include "view/shell/Theme.h"
#include "view/verification_module/bloc/VerificationAreaBloc.h"
#include "view/verification_module/bloc/VerificationHomeBloc.h"
#include "view/verification_module/bloc/VerificationSessionHooks.h"
#include "view/widgets/BackAction.h"
#include "view/widgets/DeviceSettingsWidget.h"
#include "view/widgets/SelectProcess.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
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
    b->setFocusPolicy(Qt::NoFocus); // Tab never leaves the scan field for the app bar
    b->setToolTip(tip);
    b->setIcon(QIcon(Utils::svgPixmap(asset, QSize(30, 30))));
    b->setIconSize(QSize(30, 30));
    b->setAutoRaise(true);
    return b;
}

// An organisation name worth showing: not empty and not the word null.
bool showsOrganization(const QString& name)
{
    return !name.isEmpty() && name.compare(u"null"_s, Qt::CaseInsensitive) != 0;
}

} // namespace

VerificationHomeView::VerificationHomeView(QWidget* parent)
    : QWidget(parent), m_home(CorvaLog::current().get<VerificationHomeBloc>()),
      m_area(CorvaLog::current().get<VerificationAreaBloc>())
{
    setObjectName(u"verificationHome"_s);
    VerificationSessionHooks::install();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buidAppBar());
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(u"verificationHomePages"_s);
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
    // last session does not send a new home back to sign-in.
    connect(&m_home, &BlocBase::stateChanged, this, &VerificationHomeView::render);
    connect(&CorvaLog::current().get<ProfileInformationBloc>(), &ProfileInformationBloc::appbarRefresh, this,
            [this](ProfileInformationBloc::HomeTarget target, const UserModel& user) {
                if (target == ProfileInformationBloc::HomeTarget::verificationHomeBloc)
                    m_home.add(stationhome::AppbarRefreshEvent{user});
            });
    m_home.add(LoadVerificationHomeEventVM{});
}

QWidget* VerificationHomeView::buidAppBar()
{
    QWidget* bar = Utils::blueAppBar(u"verificationHomeAppBar"_s, this);
    auto* row = static_cast<QHBoxLayout*>(bar->layout());
    m_appName = bar->findChild<QLabel*>(u"appName"_s);
    m_pageTitle = new QLabel(bar);
    m_pageTitle->setObjectName(u"verificationHomePageTitle"_s);
    m_pageTitle->setStyleSheet(u"color: white; font-size: 20px;"_s);
    m_pageTitle->hide();
    row->addSpacing(12);
    row->addWidget(m_pageTitle);
    row->addStretch(1);

    m_userBlock = new QWidget(bar);
    m_userBlock->setObjectName(u"verificationHomeUser"_s);
    auto* userColumn = new QVBoxLayout(m_userBlock);
    userColumn->setContentsMargins(0, 0, 12, 0);
    userColumn->setSpacing(0);
    m_userName = new QLabel(m_userBlock);
    m_userName->setObjectName(u"verificationHomeUserName"_s);
    m_userName->setStyleSheet(u"color: white; font-size: 18px; font-weight: 600;"_s);
    m_organization = new QLabel(m_userBlock);
    m_organization->setObjectName(u"verificationHomeOrganization"_s);
    m_organization->setStyleSheet(u"color: white; font-size: 14px;"_s);
    userColumn->addWidget(m_userName, 0, Qt::AlignRight);
    userColumn->addWidget(m_organization, 0, Qt::AlignRight);
    m_userBlock->hide();
    row->addWidget(m_userBlock);

    auto* profile = barButton(u"verificationHomeEditProfile"_s, u"assets/common/edit_profile.svg"_s,
                              u"Profile Information"_s, bar);
    connect(profile, &QToolButton::clicked, this, [this] { showPage(1); });
    row->addWidget(profile);
    auto* divider = new QFrame(bar);
    divider->setFixedSize(1, 34);
    divider->setStyleSheet(u"background: white;"_s);
    row->addSpacing(6);
    row->addWidget(divider);
    row->addSpacing(6);
    m_settings =
        barButton(u"verificationHomeSettings"_s, u"assets/common/settings.svg"_s, u"Settings"_s, bar);
    connect(m_settings, &QToolButton::clicked, this, &VerificationHomeView::onTapOfSettingsIcon);
    row->addWidget(m_settings);
    auto* home = barButton(u"verificationHomeHome"_s, u"assets/common/home.svg"_s, u"Home"_s, bar);
    connect(home, &QToolButton::clicked, this, [this] {
        m_field->clear();
        showPage(0);
    });
    row->addWidget(home);
    auto* help = barButton(u"verificationHomeHelp"_s, u"assets/common/help.svg"_s, u"Help"_s, bar);
    connect(help, &QToolButton::clicked, this, [this] {
        m_field->clear();
        Utils::navigatorKey().navigate({Routes::help, RouteRequest::Mode::push, {}});
        LandingPageUtils::showEditProfilePageChangesDiscardedAlert(
            &CorvaLog::current().get<ProfileInformationBloc>());
    });
    row->addWidget(help);
    Utils::addPowerEnd(bar, u"verificationHomePower"_s, [this] {
        if (m_sessionWatch)
            m_sessionWatch->stop();
        m_home.add(stationhome::OnLogOutEvent{false});
        LandingPageUtils::showEditProfilePageChangesDiscardedAlert(
            &CorvaLog::current().get<ProfileInformationBloc>());
    });
    return bar;
}

QWidget* VerificationHomeView::buildHomeBody()
{
    auto* page = new QWidget(this);
    page->setObjectName(u"verificationScanPage"_s);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(page);
    m_scroll->setObjectName(u"verificationScanScroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto* content = new QWidget(m_scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 40, 24, 24);
    column->setSpacing(24);
    auto* title = new QLabel(kTitle, content);
    title->setObjectName(u"verificationHomeTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(u"color: #005A9E; font-size: 28pt; font-weight: 700;"_s);
    column->addWidget(title);

    auto* panel = new QFrame(content);
    panel->setObjectName(u"verificationScanPanel"_s);
    panel->setFixedWidth(450);
    panel->setStyleSheet(u"#verificationScanPanel { border: 1px solid #005A9E; background: white; }"_s);
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(0, 0, 0, 16);
    panelColumn->setSpacing(16);
    auto* header = new QLabel(kPanelTitle, panel);
    header->setObjectName(u"verificationScanPanelTitle"_s);
    header->setAlignment(Qt::AlignCenter);
    header->setFixedHeight(48);
    header->setStyleSheet(u"background: #005A9E; color: white; font-size: 20pt; font-weight: 700;"_s);
    panelColumn->addWidget(header);
    auto* picture = new QLabel(panel);
    picture->setObjectName(u"verificationScanPicture"_s);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(Utils::svgPixmap(u"assets/grossing/scan_jar_icon.svg"_s, QSize(120, 150)));
    panelColumn->addWidget(picture);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(24, 0, 24, 0);
    fieldRow->setSpacing(0);
    m_field = new QLineEdit(panel);
    m_field->setObjectName(u"verificationScanField"_s);
    m_field->setPlaceholderText(kHint);
    m_field->setMaxLength(50);
    m_field->setMinimumHeight(44);
    m_field->setStyleSheet(u"QLineEdit { border: 1px solid #9E9E9E; padding: 0 8px; font-size: 16px; }"
                           "QLineEdit:focus { border: 2px solid #005A9E; }"_s);
    fieldRow->addWidget(m_field, 1);
    m_arrow = new QToolButton(panel);
    m_arrow->setObjectName(u"verificationScanArrow"_s);
    m_arrow->setFocusPolicy(Qt::NoFocus);
    m_arrow->setText(u"\u2794"_s);
    m_arrow->setFixedSize(44, 44);
    fieldRow->addWidget(m_arrow);
    panelColumn->addLayout(fieldRow);
    m_error = new QLabel(panel);
    m_error->setObjectName(u"verificationScanError"_s);
    m_error->setStyleSheet(u"color: #E15353; font-size: 14pt;"_s);
    m_error->setContentsMargins(24, 0, 24, 0);
    panelColumn->addWidget(m_error);
    column->addWidget(panel, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_scroll->setWidget(content);

    auto updateArrow = [this] {
        const bool on = !m_field->text().trimmed().isEmpty();
        m_arrow->setEnabled(on);
        m_arrow->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; font-size: 20px; "
                                              "border: none; }")
                                   .arg(on ? u"rgb(0, 90, 158)"_s : u"rgb(97, 97, 97)"_s));
    };
    updateArrow();
    connect(m_field, &QLineEdit::textChanged, this, updateArrow);
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString filtered = Constants::accessionNumberInputFormatters().apply(text);
        if (filtered != text)
            m_field->setText(filtered);
        m_error->setText(LandingPageUtils::validateAccNum(m_field->text()));
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { submitTyped(true); });
    connect(m_arrow, &QToolButton::clicked, this, [this] { submitTyped(false); });
    return page;
}

void VerificationHomeView::mousePressEvent(QMouseEvent* event)
{
    if (m_field->hasFocus())
        m_field->clearFocus();
    QWidget::mousePressEvent(event);
}

void VerificationHomeView::submitTyped(bool scrollToTop)
{
    if (scrollToTop)
        m_scroll->verticalScrollBar()->setValue(0);
    // Typed text is only trimmed: its ":" and "_" stay as they are.
    const QString text = m_field->text().trimmed();
    if (text.isEmpty())
        return;
    m_area.add(GetJarDetailsEventVM{text, false, false, false});
    m_field->clear();
}

bool VerificationHomeView::acceptsScan() const
{
    if (!isVisible() || m_pages->currentWidget() != m_scanPage)
        return false;
    if (Utils::isLoaderVisible() || Utils::isPopupOpen() || OverlayDialog::topRoute(this))
        return false;
    if (m_field->hasFocus())
        return false; // the field takes the keystrokes itself
    return Utils::navigatorKey().currentRoute() == Routes::verificationHome;
}

void VerificationHomeView::handleBarcodeScan(const QString& code)
{
    if (!acceptsScan() || code.trimmed().isEmpty())
        return;
    QString text = code.trimmed();
    text.replace(u':', u';').replace(u'_', u'-');
    m_area.add(GetJarDetailsEventVM{text.trimmed(), false, false, false});
}

void VerificationHomeView::onTapOfSettingsIcon()
{
    auto openDeviceSettings = [this] {
        CorvaLog::current().get<LoginBloc>().add(DeviceAndModuleSettingConfiguration{});
        showPage(3);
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

void VerificationHomeView::showPage(int index)
{
    QWidget* leaving = m_otherPage;
    if (index == m_page && index != 0)
        return;
    QWidget* next = m_scanPage;
    if (index == 1)
        next = new ProfileInformationView;
    else if (index == 3) {
        next = new DeviceSettingsWidget(false, ModuleName::verification);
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
                         : index == 3 ? u"Device Settings"_s
                                      : QString());
    // Unsaved profile edits are dropped whenever the page changes.
    LandingPageUtils::showEditProfilePageChangesDiscardedAlert(
        &CorvaLog::current().get<ProfileInformationBloc>());
}

void VerificationHomeView::showUser(const UserModel& user)
{
    const QString name = Utils::userDisplayName(user);
    m_userName->setText(SelectProcess::shortened(name));
    m_userName->setToolTip(user.formattedDisplayName);
    m_organization->setVisible(showsOrganization(user.organizationName));
    m_organization->setText(SelectProcess::shortened(user.organizationName));
    m_organization->setToolTip(user.organizationName);
    m_userBlock->show();
}

void VerificationHomeView::render()
{
    const VerificationHomeState& state = m_home.state();
    if (const auto* loaded = std::get_if<VerificationHomeLoadedState>(&state)) {
        showUser(loaded->user);
    } else if (const auto* out = std::get_if<VerificationLogoutState>(&state)) {
        Utils::navigatorKey().navigate(
            {Routes::login, RouteRequest::Mode::replace, {{Routes::sessionExpiredArg, out->sessionExpired}}});
    } else {
        m_userBlock->hide();
    }
}

#include "moc_VerificationHomeView.cpp"
