#include "view/microtomy_module/MicrotomyHomeView.h"

#include "app/CorvaLog.h"
#include "data/Constants.h"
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
#include "view/login/bloc/LoginBloc.h"
#include "view/microtomy_module/MicrotomyView.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/microtomy_module/bloc/MicrotomyHomeBloc.h"
#include "view/profile_information/ProfileInformationView.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"
#include "view/shell/Theme.h"
#include "view/widgets/BackAction.h"
#include "view/widgets/DeviceSettingsWidget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

MicrotomyHomeView::MicrotomyHomeView(QWidget* parent)
    : QWidget(parent), m_homeBloc(CorvaLog::current().get<MicrotomyHomeBloc>()),
      m_areaBloc(CorvaLog::current().get<MicrotomyAreaBloc>())
{
    setObjectName(QStringLiteral("microtomyHome"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buidAppBar());
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("microtomyHomePages"));
    m_pages->addWidget(buildHomeBody());
    column->addWidget(m_pages, 1);

    // Both watches belong to the home and stop with it.
    m_sessionWatch = Utils::startSessionWatch(this);
    m_connectivityWatch = Utils::startConnectivityWatch(this);
    installBackAction(this, [this] {
        detach(Utils::buildExitPopup(m_sessionWatch), QStringLiteral("Error in the exit question: "));
    });
    m_listener = new BarcodeKeyboardListener(this, [this](const QString& code) { handleBarcodeScan(code); });

    connect(&m_homeBloc, &BlocBase::stateChanged, this, &MicrotomyHomeView::renderUser);
    connect(&m_homeBloc, &MicrotomyHomeBloc::signedOut, this, [this](bool expired) {
        // Only the sign-out this home asked for leaves from here; the session watch shows the
        // sign-in screen itself after a time-out.
        if (!m_signingOut)
            return;
        m_signingOut = false;
        Utils::navigatorKey().navigate(
            {Routes::login, RouteRequest::Mode::replace, {{Routes::sessionExpiredArg, expired}}});
    });
    renderUser();
    m_homeBloc.add(LoadHomeEventMM{});
    QTimer::singleShot(0, m_scanField, [this, field = QPointer<QLineEdit>(m_scanField)] {
        if (field)
            field->setFocus();
        installMicrotomyOverrideDialog(window());
    });
}

MicrotomyHomeView::~MicrotomyHomeView()
{
    if (m_sessionWatch)
        m_sessionWatch->stop();
    if (m_connectivityWatch)
        m_connectivityWatch->stop();
}

int MicrotomyHomeView::pageIndex() const
{
    if (m_pages->currentWidget() == m_scanPage)
        return 0;
    if (m_profilePage && m_pages->currentWidget() == m_profilePage)
        return 1;
    return 2;
}

QToolButton* MicrotomyHomeView::roundIcon(const QString& objectName, const QString& asset, const QString& tip)
{
    auto* button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tip);
    button->setFixedSize(60, 60);
    button->setIcon(QIcon(Utils::svgPixmap(asset, QSize(32, 32))));
    button->setIconSize(QSize(32, 32));
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 30px; border: none; }"
                                         "QToolButton:pressed { background: %2; }")
                              .arg(ThemeColor::brandBlue, ThemeColor::brandBluePressed));
    return button;
}

QWidget* MicrotomyHomeView::buidAppBar()
{
    QWidget* bar = Utils::blueAppBar(QStringLiteral("microtomyHomeAppBar"), this);
    auto* row = static_cast<QHBoxLayout*>(bar->layout());
    // Page 0 shows the product name the bar starts with; other pages their title beside it.
    m_title = new QLabel(bar);
    m_title->setObjectName(QStringLiteral("microtomyHomeTitle"));
    m_title->setStyleSheet(QStringLiteral("color: white; font-size: 20px;"));
    row->addSpacing(16);
    row->addWidget(m_title);
    row->addStretch(1);

    auto* user = new QWidget(bar);
    auto* lines = new QVBoxLayout(user);
    lines->setContentsMargins(0, 0, 10, 0);
    lines->setSpacing(2);
    m_userName = new QLabel(user);
    m_userName->setObjectName(QStringLiteral("microtomyHomeUserName"));
    m_userName->setAlignment(Qt::AlignRight);
    m_userName->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: 600;"));
    m_organization = new QLabel(user);
    m_organization->setObjectName(QStringLiteral("microtomyHomeOrganization"));
    m_organization->setAlignment(Qt::AlignRight);
    m_organization->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
    lines->addWidget(m_userName);
    lines->addWidget(m_organization);
    row->addWidget(user);

    QToolButton* profile =
        roundIcon(QStringLiteral("microtomyHomeProfile"), QStringLiteral("assets/common/edit_profile.svg"),
                  QStringLiteral("Profile"));
    connect(profile, &QToolButton::clicked, this, [this] { showPage(1); });
    row->addWidget(profile);
    row->addSpacing(6);
    auto* divider = new QFrame(bar);
    divider->setFixedSize(1, 34);
    divider->setStyleSheet(QStringLiteral("background: white;"));
    row->addWidget(divider);
    row->addSpacing(6);
    m_settings = roundIcon(QStringLiteral("microtomyHomeSettings"),
                           QStringLiteral("assets/common/settings.svg"), QStringLiteral("Settings"));
    connect(m_settings, &QToolButton::clicked, this, &MicrotomyHomeView::onTapOfSettings);
    row->addWidget(m_settings);
    QToolButton* home = roundIcon(QStringLiteral("microtomyHomeHome"),
                                  QStringLiteral("assets/common/home.svg"), QStringLiteral("Home"));
    connect(home, &QToolButton::clicked, this, [this] {
        m_scanField->clear();
        showPage(0);
    });
    row->addWidget(home);
    QToolButton* help = roundIcon(QStringLiteral("microtomyHomeHelp"),
                                  QStringLiteral("assets/common/help.svg"), QStringLiteral("Help"));
    connect(help, &QToolButton::clicked, this, [this] {
        m_scanField->clear();
        Utils::navigatorKey().navigate({Routes::help, RouteRequest::Mode::push, {}});
        LandingPageUtils::showEditProfilePageChangesDiscardedAlert(
            &CorvaLog::current().get<ProfileInformationBloc>());
    });
    row->addWidget(help);
    Utils::addPowerEnd(bar, QStringLiteral("microtomyHomePower"), [this] {
        if (m_sessionWatch)
            m_sessionWatch->stop();
        m_signingOut = true;
        m_homeBloc.add(OnLogOutEventMM{false});
        LandingPageUtils::showEditProfilePageChangesDiscardedAlert(
            &CorvaLog::current().get<ProfileInformationBloc>());
    });
    return bar;
}

QWidget* MicrotomyHomeView::buildHomeBody()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("microtomyScanPage"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_scanPage = scroll;
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->setContentsMargins(20, 30, 20, 30);
    column->setSpacing(20);

    auto* title = new QLabel(kTitle, content);
    title->setObjectName(QStringLiteral("microtomyHomeStationTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(Theme::font(28, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColor::brandBlue));
    column->addWidget(title, 0, Qt::AlignHCenter);

    auto* card = new QFrame(content);
    card->setObjectName(QStringLiteral("microtomyScanCard"));
    card->setFixedWidth(450);
    card->setStyleSheet(QStringLiteral("#microtomyScanCard { background: white; border: 1px solid %1; }")
                            .arg(ThemeColor::dividerGrey));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 16);
    cardColumn->setSpacing(14);
    auto* header = new QLabel(QStringLiteral("Scan a Block"), card);
    header->setObjectName(QStringLiteral("microtomyScanHeader"));
    header->setAlignment(Qt::AlignCenter);
    header->setFixedHeight(48);
    header->setStyleSheet(QStringLiteral("background: %1; color: white; font-size: 20px; font-weight: 700;")
                              .arg(ThemeColor::brandBlue));
    cardColumn->addWidget(header);
    auto* picture = new QLabel(card);
    picture->setPixmap(Utils::svgPixmap(QStringLiteral("assets/common/cassette_img.svg"), QSize(120, 150)));
    picture->setAlignment(Qt::AlignCenter);
    cardColumn->addWidget(picture);

    auto* scanRow = new QHBoxLayout;
    scanRow->setContentsMargins(20, 0, 20, 0);
    scanRow->setSpacing(0);
    m_scanField = new QLineEdit(card);
    m_scanField->setObjectName(QStringLiteral("microtomyScanField"));
    m_scanField->setPlaceholderText(QStringLiteral("Scan Accession# / Material ID"));
    m_scanField->setMaxLength(50);
    m_scanField->setFixedHeight(55);
    m_scanField->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; padding: 0 10px; font-size: 16px; }")
            .arg(ThemeColor::outlineGrey));
    connect(m_scanField, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString allowed = Constants::accessionNumberInputFormatters().apply(text);
        if (allowed != text) {
            const int cursor = m_scanField->cursorPosition() - int(text.size() - allowed.size());
            m_scanField->setText(allowed);
            m_scanField->setCursorPosition(std::max(0, cursor));
        }
        m_validation->setText(LandingPageUtils::validateAccNum(m_scanField->text()));
        refreshScanRow();
    });
    connect(m_scanField, &QLineEdit::returnPressed, this, &MicrotomyHomeView::submitField);
    scanRow->addWidget(m_scanField, 1);
    m_arrow = new QPushButton(card);
    m_arrow->setObjectName(QStringLiteral("microtomyScanArrow"));
    m_arrow->setFixedSize(55, 55);
    m_arrow->setFocusPolicy(Qt::NoFocus);
    m_arrow->setIcon(
        QIcon(Utils::svgPixmap(QStringLiteral("assets/common/arrow_forward.svg"), QSize(28, 28))));
    m_arrow->setIconSize(QSize(28, 28));
    connect(m_arrow, &QPushButton::clicked, this, &MicrotomyHomeView::submitField);
    scanRow->addWidget(m_arrow);
    cardColumn->addLayout(scanRow);
    m_validation = new QLabel(card);
    m_validation->setObjectName(QStringLiteral("microtomyScanValidation"));
    m_validation->setContentsMargins(20, 0, 20, 0);
    m_validation->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(ThemeColor::mandatoryRed));
    cardColumn->addWidget(m_validation);
    column->addWidget(card, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(content);
    refreshScanRow();
    return scroll;
}

void MicrotomyHomeView::refreshScanRow()
{
    const bool enabled = !m_scanField->text().trimmed().isEmpty();
    m_arrow->setEnabled(enabled);
    m_arrow->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; }")
                               .arg(enabled ? ThemeColor::brandBlue : ThemeColor::readOnlyText));
}

void MicrotomyHomeView::submitField()
{
    if (auto* scroll = qobject_cast<QScrollArea*>(m_scanPage))
        scroll->ensureVisible(0, 0);
    const QString text = m_scanField->text().trimmed();
    if (text.isEmpty())
        return;
    // Typed text goes as it is: only the scanner's codes are normalised.
    sendScan(text);
    m_scanField->clear();
    refreshScanRow();
}

void MicrotomyHomeView::sendScan(const QString& text)
{
    m_areaBloc.add(GetJarDetailsEventMicrotomy{text, false, QString()});
}

void MicrotomyHomeView::handleBarcodeScan(const QString& code)
{
    const bool onScreen = m_pages->currentWidget() == m_scanPage && m_scanPage->isVisible();
    if (!onScreen || Utils::isLoaderVisible() || m_scanField->hasFocus())
        return;
    if (Utils::navigatorKey().currentRoute() != Routes::microtomyHome || Utils::isPopupOpen() ||
        OverlayDialog::topRoute(this))
        return;
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return;
    QString normalised = trimmed;
    normalised.replace(QLatin1Char(':'), QLatin1Char(';')).replace(QLatin1Char('_'), QLatin1Char('-'));
    // There is no on-screen keyboard to hide; the code goes once the event loop turns, and only
    // while the home is still there.
    QTimer::singleShot(0, this, [this, normalised] { sendScan(normalised); });
}

void MicrotomyHomeView::showPage(int index)
{
    QWidget* leaving = m_pages->currentWidget();
    QWidget* page = m_scanPage;
    if (index == 1) {
        page = new ProfileInformationView;
        m_profilePage = page;
    } else if (index == 2) {
        CorvaLog::current().get<LoginBloc>().add(DeviceAndModuleSettingConfiguration{});
        page = new DeviceSettingsWidget(false, ModuleName::microtomy);
        connect(static_cast<DeviceSettingsWidget*>(page), &DeviceSettingsWidget::backRequested, this,
                [this] { showPage(0); });
        m_devicePage = page;
    }
    if (page != m_scanPage)
        m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    m_title->setText(index == 1 ? kProfileTitle : index == 2 ? kDeviceSettingsTitle : QString());
    if (leaving && leaving != m_scanPage && leaving != page) {
        m_pages->removeWidget(leaving);
        leaving->deleteLater();
    }
    LandingPageUtils::showEditProfilePageChangesDiscardedAlert(
        &CorvaLog::current().get<ProfileInformationBloc>());
    if (index == 0)
        m_scanField->setFocus();
}

void MicrotomyHomeView::onTapOfSettings()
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
        {kSelectProcess, [] {
             Utils::navigatorKey().navigate({Routes::selectModule, RouteRequest::Mode::replaceAll, {}});
             LandingPageUtils::showEditProfilePageChangesDiscardedAlert(
                 &CorvaLog::current().get<ProfileInformationBloc>());
         }});
    LandingPageUtils::showCustomOverlay(m_settings, options);
}

void MicrotomyHomeView::renderUser()
{
    const auto* loaded = std::get_if<MicrotomyHomeLoadedState>(&m_homeBloc.state());
    if (!loaded) {
        m_userName->clear();
        m_organization->clear();
        m_userName->setToolTip(QString());
        m_organization->setToolTip(QString());
        return;
    }
    const QString name = MicrotomyHomeBloc::displayName(loaded->userModel);
    m_userName->setText(MicrotomyHomeBloc::shortened(name));
    m_userName->setToolTip(loaded->userModel.formattedDisplayName);
    const QString org = MicrotomyHomeBloc::organizationLine(loaded->userModel);
    m_organization->setText(MicrotomyHomeBloc::shortened(org));
    m_organization->setToolTip(org);
    m_organization->setVisible(!org.isEmpty());
}

#include "moc_MicrotomyHomeView.cpp"
