#include "view/embedding_module/embedding_home/EmbeddingHomeView.h"

#include "app/CorvaLog.h"
#include "app/services/ConnectivityWatch.h"
#include "app/services/SessionWatch.h"
#include "app/services/WorkstationConfig.h"
#include "data/Constants.h"
#include "data/models/ModuleName.h"
#include "utils/Async.h"
#include "utils/LandingPageUtils.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/LandingPageOverlay.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/embedding_module/embedding_home/BlockScanned.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeRules.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/profile_information/ProfileInformationView.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"
#include "view/shell/Theme.h"
#include "view/widgets/BackAction.h"
#include "view/widgets/DeviceSettingsWidget.h"
#include "view/widgets/PadWidgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

EmbeddingHomeBloc& homeBloc()
{
    return CorvaLog::current().get<EmbeddingHomeBloc>();
}

QToolButton* roundButton(const QString& name, const QString& asset, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tip);
    button->setIcon(QIcon(Utils::svgPixmap(asset, QSize(28, 28), QColor(Qt::white))));
    button->setIconSize(QSize(28, 28));
    button->setFixedSize(44, 44);
    button->setAutoRaise(true);
    button->setStyleSheet(
        QStringLiteral("QToolButton { border-radius: 22px; } QToolButton:hover { background: "
                       "rgba(255,255,255,40); }"));
    return button;
}

} // namespace

EmbeddingHomeView::EmbeddingHomeView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("embeddingHome"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());
    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("embeddingHomePages"));
    column->addWidget(m_body, 1);

    // The watches run while the home is shown: an unattended workstation signs itself out.
    m_sessionWatch = Utils::startSessionWatch(this);
    m_connectivityWatch = Utils::startConnectivityWatch(this);
    installBackAction(this, [this] {
        detach(Utils::buildExitPopup(m_sessionWatch), QStringLiteral("Error in the exit question: "));
    });
    m_listener = new BarcodeKeyboardListener(this, [this](const QString& code) { onScanned(code); });

    EmbeddingHomeBloc& bloc = homeBloc();
    connect(&bloc, &BlocBase::stateChanged, this, &EmbeddingHomeView::render);
    showPage(scanPage);
    render();
    bloc.add(EmbeddingLoadHomeEvent{});
    bloc.add(EmbeddingGetCassetteByUserIdEvent{});
}

EmbeddingHomeView::~EmbeddingHomeView()
{
    if (m_sessionWatch)
        m_sessionWatch->stop();
    if (m_connectivityWatch)
        m_connectivityWatch->stop();
}

QWidget* EmbeddingHomeView::buildAppBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("embeddingHomeAppBar"));
    bar->setFixedHeight(74);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(
        QStringLiteral("#embeddingHomeAppBar { background: %1; }").arg(Theme::brandBlue.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 12, 0);
    row->addWidget(Utils::appIcon(bar));
    m_appName = Utils::appName(bar);
    row->addWidget(m_appName);
    m_title = new QLabel(bar);
    m_title->setObjectName(QStringLiteral("embeddingHomeTitle"));
    m_title->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: 600;"));
    row->addWidget(m_title);
    row->addStretch(1);

    m_userBlock = new QWidget(bar);
    m_userBlock->setObjectName(QStringLiteral("embeddingHomeUser"));
    auto* user = new QVBoxLayout(m_userBlock);
    user->setContentsMargins(0, 0, 8, 0);
    user->setSpacing(0);
    m_userName = new QLabel(m_userBlock);
    m_userName->setObjectName(QStringLiteral("embeddingHomeUserName"));
    m_userName->setAlignment(Qt::AlignRight);
    m_userName->setStyleSheet(QStringLiteral("color: white; font-size: 16px; font-weight: 600;"));
    m_orgName = new QLabel(m_userBlock);
    m_orgName->setObjectName(QStringLiteral("embeddingHomeOrgName"));
    m_orgName->setAlignment(Qt::AlignRight);
    m_orgName->setStyleSheet(QStringLiteral("color: white; font-size: 13px;"));
    user->addWidget(m_userName);
    user->addWidget(m_orgName);
    row->addWidget(m_userBlock);

    auto* profile =
        roundButton(QStringLiteral("embeddingHomeProfile"), QStringLiteral("assets/common/edit_profile.svg"),
                    QStringLiteral("Profile"), bar);
    connect(profile, &QToolButton::clicked, this, [this] { showPage(profilePage); });
    row->addWidget(profile);
    auto* divider = new QFrame(bar);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(34);
    divider->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(divider);
    m_settings = roundButton(QStringLiteral("embeddingHomeSettings"),
                             QStringLiteral("assets/common/settings.svg"), QStringLiteral("Settings"), bar);
    connect(m_settings, &QToolButton::clicked, this, &EmbeddingHomeView::openSettings);
    row->addWidget(m_settings);
    auto* home = roundButton(QStringLiteral("embeddingHomeHome"), QStringLiteral("assets/common/home.svg"),
                             QStringLiteral("Home"), bar);
    connect(home, &QToolButton::clicked, this, [this] {
        if (m_scanField)
            m_scanField->clear();
        showPage(scanPage);
    });
    row->addWidget(home);
    auto* help = roundButton(QStringLiteral("embeddingHomeHelp"), QStringLiteral("assets/common/help.svg"),
                             QStringLiteral("Help"), bar);
    connect(help, &QToolButton::clicked, this, [this] {
        if (m_scanField)
            m_scanField->clear();
        LandingPageUtils::showEditProfilePageChangesDiscardedAlert(
            &CorvaLog::current().get<ProfileInformationBloc>());
        Utils::navigatorKey().navigate({Routes::help, RouteRequest::Mode::push, {}});
    });
    row->addWidget(help);
    auto* power = roundButton(QStringLiteral("embeddingHomePower"), QStringLiteral("assets/common/power.svg"),
                              QStringLiteral("Sign out"), bar);
    connect(power, &QToolButton::clicked, this, &EmbeddingHomeView::powerPressed);
    row->addWidget(power);
    return bar;
}

QWidget* EmbeddingHomeView::buildScanPage()
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("embeddingScanPage"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* page = new QWidget(scroll);
    auto* outer = new QGridLayout(page);
    auto* column = new QVBoxLayout;
    column->setAlignment(Qt::AlignHCenter);
    auto* heading = new QLabel(QStringLiteral("Embedding"), page);
    heading->setObjectName(QStringLiteral("embeddingHomeHeading"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(
        QStringLiteral("font-size: 28px; font-weight: 600; color: %1;").arg(Theme::brandBlue.name()));
    column->addWidget(heading);

    auto* card = new QFrame(page);
    card->setObjectName(QStringLiteral("embeddingScanCard"));
    card->setFixedWidth(450);
    card->setStyleSheet(
        QStringLiteral("#embeddingScanCard { background: white; border: 1px solid %1; border-radius: 8px; }")
            .arg(Theme::lightGreyBorder.name()));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 16);
    auto* band = new QLabel(QStringLiteral("Scan a Cassette"), card);
    band->setObjectName(QStringLiteral("embeddingScanCardTitle"));
    band->setAlignment(Qt::AlignCenter);
    band->setFixedHeight(44);
    band->setStyleSheet(QStringLiteral("background: %1; color: white; font-size: 18px; font-weight: 600; "
                                       "border-top-left-radius: 8px; border-top-right-radius: 8px;")
                            .arg(Theme::brandBlue.name()));
    cardColumn->addWidget(band);
    auto* picture = new QLabel(card);
    picture->setObjectName(QStringLiteral("embeddingScanPicture"));
    picture->setPixmap(Utils::svgPixmap(QStringLiteral("assets/common/cassette_img.svg"), QSize(120, 150)));
    picture->setAlignment(Qt::AlignCenter);
    cardColumn->addWidget(picture);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(24, 8, 24, 0);
    m_scanField = new QLineEdit(card);
    m_scanField->setObjectName(QStringLiteral("embeddingScanField"));
    m_scanField->setPlaceholderText(QStringLiteral("Scan Cassette"));
    m_scanField->setMaxLength(50);
    m_scanField->setFocusPolicy(Qt::ClickFocus);
    m_scanField->setValidator(
        new padwidgets::FormatterValidator(Constants::accessionNumberInputFormatters(), m_scanField));
    m_scanField->setStyleSheet(
        QStringLiteral("QLineEdit { padding: 8px; border: 1px solid %1; border-radius: 4px; "
                       "font-size: 16px; } QLineEdit:focus { border: 2px solid %2; }")
            .arg(Theme::grey.name(), Theme::brandBlue.name()));
    fieldRow->addWidget(m_scanField, 1);
    m_submit = new QToolButton(card);
    m_submit->setObjectName(QStringLiteral("embeddingScanSubmit"));
    m_submit->setFocusPolicy(Qt::NoFocus);
    m_submit->setFixedSize(40, 40);
    fieldRow->addWidget(m_submit);
    cardColumn->addLayout(fieldRow);
    m_scanError = new QLabel(card);
    m_scanError->setObjectName(QStringLiteral("embeddingScanError"));
    m_scanError->setStyleSheet(QStringLiteral("color: %1; padding-left: 24px;").arg(Theme::error.name()));
    cardColumn->addWidget(m_scanError);
    column->addWidget(card, 0, Qt::AlignHCenter);

    auto refreshSubmit = [this] {
        const bool enabled = m_scanField && !m_scanField->text().trimmed().isEmpty();
        m_submit->setEnabled(enabled);
        m_submit->setIcon(QIcon(Utils::svgPixmap(QStringLiteral("assets/common/arrow_forward.svg"),
                                                 QSize(28, 28), enabled ? Theme::brandBlue : Theme::grey)));
    };
    connect(m_scanField, &QLineEdit::textChanged, this, [this, refreshSubmit](const QString& text) {
        m_scanError->setText(LandingPageUtils::validateAccNum(text));
        refreshSubmit();
    });
    connect(m_scanField, &QLineEdit::returnPressed, this, [this] { submit(m_scanField->text(), true); });
    connect(m_submit, &QToolButton::clicked, this, [this] { submit(m_scanField->text(), false); });
    refreshSubmit();

    outer->addLayout(column, 0, 0, Qt::AlignCenter);
    // The chip at the bottom right.
    m_chipHolder = new QWidget(page);
    m_chipHolder->setObjectName(QStringLiteral("embeddingChipHolder"));
    new QHBoxLayout(m_chipHolder);
    m_chipHolder->layout()->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_chipHolder, 1, 0, Qt::AlignRight | Qt::AlignBottom);
    outer->setRowStretch(0, 1);
    m_chipCount = -2;
    scroll->setWidget(page);
    return scroll;
}

void EmbeddingHomeView::mousePressEvent(QMouseEvent* event)
{
    if (m_scanField && m_scanField->hasFocus())
        m_scanField->clearFocus();
    QWidget::mousePressEvent(event);
}

void EmbeddingHomeView::submit(const QString& text, bool scrollToTop)
{
    if (scrollToTop)
        if (auto* scroll = qobject_cast<QScrollArea*>(m_current.data()))
            scroll->ensureVisible(0, 0);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    // Typed or scanned into the field: sent as entered, no character replaced.
    homeBloc().add(EmbeddingGetCassetteDetailsEvent{trimmed});
    m_scanField->clear();
}

void EmbeddingHomeView::onScanned(const QString& code)
{
    if (m_page != scanPage || !m_current || !m_current->isVisible() || Utils::isLoaderVisible())
        return;
    if (m_scanField && m_scanField->hasFocus())
        return;
    // Nothing may lie above this screen: no dialog, picker or other screen.
    if (Utils::isPopupOpen() || OverlayDialog::topRoute(this) ||
        Utils::navigatorKey().currentRoute() != Routes::embeddingHome)
        return;
    if (code.trimmed().isEmpty())
        return;
    const QString normalized = EmbeddingHomeRules::normalizeScannedCode(code);
    if (normalized.isEmpty())
        return;
    homeBloc().add(EmbeddingGetCassetteDetailsEvent{normalized});
}

void EmbeddingHomeView::showPage(int page)
{
    if (page == m_page)
        return;
    if (m_page == profilePage)
        LandingPageUtils::showEditProfilePageChangesDiscardedAlert(
            &CorvaLog::current().get<ProfileInformationBloc>());
    QWidget* next = nullptr;
    switch (page) {
    case profilePage:
        next = new ProfileInformationView;
        break;
    case deviceSettingsPage:
        next = new DeviceSettingsWidget(false, ModuleName::embedding);
        connect(static_cast<DeviceSettingsWidget*>(next), &DeviceSettingsWidget::backRequested, this,
                [this] { showPage(scanPage); });
        break;
    case blocksPage: {
        const auto* loaded = homeBloc().loaded();
        QList<CassetteDetailsModel> list;
        if (loaded && loaded->cassettesForTheDay)
            list = *loaded->cassettesForTheDay;
        m_blocks = new BlockScanned(list, QStringLiteral("Total Count"), true, [] {
            Utils::navigatorKey().navigate({Routes::embeddingHome, RouteRequest::Mode::replace, {}});
        });
        next = m_blocks;
        break;
    }
    default:
        next = buildScanPage();
        page = scanPage;
        break;
    }
    // Only the current page exists.
    QWidget* leaving = m_current;
    m_body->addWidget(next);
    m_body->setCurrentWidget(next);
    m_current = next;
    m_page = page;
    if (leaving) {
        m_body->removeWidget(leaving);
        leaving->deleteLater();
    }
    static const QHash<int, QString> titles{{profilePage, QStringLiteral("Profile Information")},
                                            {deviceSettingsPage, QStringLiteral("Device Settings")},
                                            {blocksPage, QStringLiteral("Blocks Scanned Today")}};
    m_title->setText(titles.value(page));
    m_title->setVisible(page != scanPage);
    m_appName->setVisible(page == scanPage);
    render();
}

void EmbeddingHomeView::render()
{
    const EmbeddingHomeState& state = homeBloc().state();
    // Signed out: the sign-in screen is already on its way (the power button and the session
    // watch show it themselves).
    if (std::holds_alternative<EmbeddingLogoutLoadedState>(state))
        return;
    const auto* loaded = std::get_if<EmbeddingHomeLoadedState>(&state);
    m_userBlock->setVisible(loaded != nullptr);
    if (loaded) {
        const EmbeddingHomeRules::AppBarUser user = EmbeddingHomeRules::appBarUser(loaded->userModel);
        m_userName->setText(user.name);
        m_userName->setToolTip(user.nameToolTip);
        m_orgName->setVisible(user.organization.has_value());
        m_orgName->setText(user.organization.value_or(QString()));
        m_orgName->setToolTip(user.organizationToolTip);
    }
    if (m_blocks && loaded && loaded->cassettesForTheDay)
        m_blocks->setCassettes(*loaded->cassettesForTheDay);

    if (!m_chipHolder)
        return;
    const int count = loaded && loaded->cassettesForTheDay ? int(loaded->cassettesForTheDay->size()) : -1;
    if (count == m_chipCount)
        return;
    m_chipCount = count;
    QLayout* layout = m_chipHolder->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (count >= 0) {
        QPushButton* chip =
            Utils::customChip([this] { showPage(blocksPage); }, QStringLiteral("Blocks Scanned (Today)"),
                              QString::number(count), m_chipHolder);
        chip->setObjectName(QStringLiteral("embeddingBlocksChip"));
        chip->setStyleSheet(chip->styleSheet().replace(QStringLiteral("#customChip"),
                                                       QStringLiteral("#embeddingBlocksChip")));
        layout->addWidget(chip);
    } else {
        auto* placeholder = new QFrame(m_chipHolder);
        placeholder->setObjectName(QStringLiteral("embeddingBlocksChipPlaceholder"));
        placeholder->setFixedSize(260, 50);
        auto* inner = new QVBoxLayout(placeholder);
        auto* bar = new QProgressBar(placeholder);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        inner->addWidget(bar);
        layout->addWidget(placeholder);
    }
}

void EmbeddingHomeView::openSettings()
{
    auto deviceSettings = [this] {
        showPage(deviceSettingsPage);
        CorvaLog::current().get<LoginBloc>().add(DeviceAndModuleSettingConfiguration{});
    };
    const std::optional<WorkstationConfiguration> config =
        CorvaLog::current().get<WorkstationConfigSource>().loadedConfiguration();
    if (config && !config->numOfModulesConfigured.isEmpty() &&
        config->numOfModulesConfigured.first().children.size() == 1) {
        deviceSettings();
        return;
    }
    LandingPageUtils::showCustomOverlay(
        m_settings,
        {{QStringLiteral("Device Settings"), deviceSettings},
         {QStringLiteral("Select Process"), [] {
              Utils::navigatorKey().navigate({Routes::selectModule, RouteRequest::Mode::replaceAll, {}});
          }}});
}

void EmbeddingHomeView::powerPressed()
{
    // The session watch stops first, so no expiry question can appear during the sign-out.
    if (m_sessionWatch)
        m_sessionWatch->stop();
    LandingPageUtils::showEditProfilePageChangesDiscardedAlert(
        &CorvaLog::current().get<ProfileInformationBloc>());
    // The sign-out goes on by itself; the sign-in screen shows at once, as on every other screen.
    homeBloc().add(stationhome::OnLogOutEvent{false});
    Utils::navigatorKey().navigate(
        {Routes::login, RouteRequest::Mode::replaceAll, {{Routes::sessionExpiredArg, false}}});
}

#include "moc_EmbeddingHomeView.cpp"
