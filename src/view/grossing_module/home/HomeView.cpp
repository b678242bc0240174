#include "view/grossing_module/home/HomeView.h"

#include "app/CorvaLog.h"
#include "app/services/ConnectivityWatch.h"
#include "app/services/SessionWatch.h"
#include "app/services/WorkstationConfig.h"
#include "data/Constants.h"
#include "data/models/ModuleName.h"
#include "utils/Async.h"
#include "utils/LandingPageUtils.h"
#include "utils/Routes.h"
#include "utils/StandardDialogs.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/LandingPageOverlay.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/grossing_module/home/JarPopUp.h"
#include "view/grossing_module/home/bloc/HomeBloc.h"
#include "view/grossing_module/home/bloc/JarPickerFlow.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/profile_information/ProfileInformationView.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"
#include "view/settings/GrossingTemplates.h"
#include "view/settings/bloc/GrossingTemplateBloc.h"
#include "view/shell/Theme.h"
#include "view/widgets/BackAction.h"
#include "view/widgets/DeviceSettingsWidget.h"
#include "view/widgets/OverridePreviousStateValidationCmtPopup.h"
#include "view/widgets/PadWidgets.h"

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

namespace {

QToolButton* roundButton(const QString& name, const QString& asset, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    // The scanner keeps typing into the home: no app bar button takes the focus.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tip);
    button->setIcon(QIcon(Utils::svgPixmap(asset, QSize(28, 28), QColor(Qt::white))));
    button->setIconSize(QSize(28, 28));
    button->setFixedSize(44, 44);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral(
        "QToolButton { border-radius: 22px; } QToolButton:hover { background: rgba(255,255,255,40); }"));
    return button;
}

void changesDiscarded()
{
    LandingPageUtils::showEditProfilePageChangesDiscardedAlert(
        &CorvaLog::current().get<ProfileInformationBloc>());
}

} // namespace

HomeView::HomeView(QWidget* parent) : QWidget(parent), m_homeBloc(CorvaLog::current().get<HomeBloc>())
{
    setObjectName(QStringLiteral("grossingHome"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buidAppBar());
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("grossingHomePages"));
    m_scanPage = buildScanPage();
    m_pages->addWidget(m_scanPage);
    column->addWidget(m_pages, 1);

    m_sessionWatch = Utils::startSessionWatch(this);
    m_connectivityWatch = Utils::startConnectivityWatch(this);
    installBackAction(this, [this] {
        detach(Utils::buildExitPopup(m_sessionWatch), QStringLiteral("Error in the exit question: "));
    });
    m_listener = new BarcodeKeyboardListener(this, [this](const QString& code) { handleBarcodeScan(code); });

    connect(&m_homeBloc, &BlocBase::stateChanged, this, [this] {
        render();
        if (const HomeLoadedState* s = m_homeBloc.loaded())
            actOn(*s);
    });
    connect(&m_homeBloc, &HomeBloc::signedOut, this, [this](bool expired) {
        // Only the sign-out this home asked for leaves from here; the session watch and the exit
        // question take care of their own.
        if (!m_signingOut)
            return;
        m_signingOut = false;
        Utils::navigatorKey().navigate(
            {Routes::login, RouteRequest::Mode::replaceAll, {{Routes::sessionExpiredArg, expired}}});
    });
    showPage(0);
    render();
    m_homeBloc.add(grossing::LoadHomeEvent{});
}

HomeView::~HomeView()
{
    if (m_sessionWatch)
        m_sessionWatch->stop();
    if (m_connectivityWatch)
        m_connectivityWatch->stop();
}

QWidget* HomeView::buidAppBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("grossingHomeAppBar"));
    bar->setFixedHeight(74);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(
        QStringLiteral("#grossingHomeAppBar { background: %1; }").arg(Theme::brandBlue.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 12, 0);
    row->addWidget(Utils::appIcon(bar));
    m_appName = Utils::appName(bar);
    row->addWidget(m_appName);
    m_title = new QLabel(bar);
    m_title->setObjectName(QStringLiteral("grossingHomeTitle"));
    m_title->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: 600;"));
    row->addWidget(m_title);
    row->addStretch(1);

    m_userBlock = new QWidget(bar);
    auto* user = new QVBoxLayout(m_userBlock);
    user->setContentsMargins(0, 0, 8, 0);
    user->setSpacing(0);
    m_userName = new QLabel(m_userBlock);
    m_userName->setObjectName(QStringLiteral("grossingHomeUserName"));
    m_userName->setAlignment(Qt::AlignRight);
    m_userName->setStyleSheet(QStringLiteral("color: white; font-size: 16px; font-weight: 600;"));
    m_organization = new QLabel(m_userBlock);
    m_organization->setObjectName(QStringLiteral("grossingHomeOrganization"));
    m_organization->setAlignment(Qt::AlignRight);
    m_organization->setStyleSheet(QStringLiteral("color: white; font-size: 13px;"));
    user->addWidget(m_userName);
    user->addWidget(m_organization);
    row->addWidget(m_userBlock);

    auto* profile =
        roundButton(QStringLiteral("grossingHomeProfile"), QStringLiteral("assets/common/edit_profile.svg"),
                    QStringLiteral("Profile"), bar);
    connect(profile, &QToolButton::clicked, this, [this] { showPage(1); });
    row->addWidget(profile);
    auto* divider = new QFrame(bar);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(34);
    divider->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(divider);
    m_settings = roundButton(QStringLiteral("grossingHomeSettings"),
                             QStringLiteral("assets/common/settings.svg"), QStringLiteral("Settings"), bar);
    connect(m_settings, &QToolButton::clicked, this, &HomeView::onTapOfSettings);
    row->addWidget(m_settings);
    auto* home = roundButton(QStringLiteral("grossingHomeHome"), QStringLiteral("assets/common/home.svg"),
                             QStringLiteral("Home"), bar);
    connect(home, &QToolButton::clicked, this, [this] {
        m_scanField->clear();
        showPage(0);
    });
    row->addWidget(home);
    auto* help = roundButton(QStringLiteral("grossingHomeHelp"), QStringLiteral("assets/common/help.svg"),
                             QStringLiteral("Help"), bar);
    connect(help, &QToolButton::clicked, this, [this] {
        m_scanField->clear();
        changesDiscarded();
        Utils::navigatorKey().navigate({Routes::help, RouteRequest::Mode::push, {}});
    });
    row->addWidget(help);
    auto* power = roundButton(QStringLiteral("grossingHomePower"), QStringLiteral("assets/common/power.svg"),
                              QStringLiteral("Sign out"), bar);
    connect(power, &QToolButton::clicked, this, [this] {
        // The session watch stops first, so no expiry question appears during the sign-out.
        if (m_sessionWatch)
            m_sessionWatch->stop();
        m_signingOut = true;
        m_homeBloc.add(stationhome::OnLogOutEvent{false, false});
        changesDiscarded();
    });
    row->addWidget(power);
    return bar;
}

QWidget* HomeView::buildScanPage()
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("grossingScanPage"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->setContentsMargins(20, 30, 20, 30);
    column->setSpacing(20);
    auto* heading = new QLabel(kTitle, page);
    heading->setObjectName(QStringLiteral("grossingHomeHeading"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(
        QStringLiteral("font-size: 28px; font-weight: 600; color: %1;").arg(Theme::brandBlue.name()));
    column->addWidget(heading);

    auto* card = new QFrame(page);
    card->setObjectName(QStringLiteral("grossingScanCard"));
    card->setFixedWidth(450);
    card->setStyleSheet(
        QStringLiteral("#grossingScanCard { background: white; border: 1px solid %1; border-radius: 8px; }")
            .arg(Theme::lightGreyBorder.name()));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 16);
    auto* band = new QLabel(QStringLiteral("Scan a Jar"), card);
    band->setObjectName(QStringLiteral("grossingScanCardTitle"));
    band->setAlignment(Qt::AlignCenter);
    band->setFixedHeight(44);
    band->setStyleSheet(QStringLiteral("background: %1; color: white; font-size: 18px; font-weight: 600; "
                                       "border-top-left-radius: 8px; border-top-right-radius: 8px;")
                            .arg(Theme::brandBlue.name()));
    cardColumn->addWidget(band);
    auto* picture = new QLabel(card);
    picture->setPixmap(
        Utils::svgPixmap(QStringLiteral("assets/grossing/scan_jar_icon.svg"), QSize(120, 150)));
    picture->setAlignment(Qt::AlignCenter);
    cardColumn->addWidget(picture);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(24, 8, 24, 0);
    m_scanField = new QLineEdit(card);
    m_scanField->setObjectName(QStringLiteral("grossingScanField"));
    m_scanField->setPlaceholderText(QStringLiteral("Scan Accession# / Material ID"));
    m_scanField->setMaxLength(50);
    m_scanField->setFocusPolicy(Qt::ClickFocus);
    m_scanField->setValidator(
        new padwidgets::FormatterValidator(Constants::accessionNumberInputFormatters(), m_scanField));
    m_scanField->setStyleSheet(
        QStringLiteral("QLineEdit { padding: 8px; border: 1px solid %1; border-radius: 4px; "
                       "font-size: 16px; } QLineEdit:focus { border: 2px solid %2; }")
            .arg(Theme::grey.name(), Theme::brandBlue.name()));
    fieldRow->addWidget(m_scanField, 1);
    m_arrow = new QPushButton(card);
    m_arrow->setObjectName(QStringLiteral("grossingScanArrow"));
    m_arrow->setFocusPolicy(Qt::NoFocus);
    m_arrow->setFixedSize(40, 40);
    fieldRow->addWidget(m_arrow);
    cardColumn->addLayout(fieldRow);
    m_validation = new QLabel(card);
    m_validation->setObjectName(QStringLiteral("grossingScanValidation"));
    m_validation->setStyleSheet(QStringLiteral("color: %1; padding-left: 24px;").arg(Theme::error.name()));
    cardColumn->addWidget(m_validation);
    column->addWidget(card, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(m_scanField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_validation->setText(LandingPageUtils::validateAccNum(text));
        refreshScanRow();
    });
    connect(m_scanField, &QLineEdit::returnPressed, this, &HomeView::submitField);
    connect(m_arrow, &QPushButton::clicked, this, &HomeView::submitField);
    scroll->setWidget(page);
    refreshScanRow();
    return scroll;
}

void HomeView::refreshScanRow()
{
    const bool enabled = !m_scanField->text().trimmed().isEmpty();
    m_arrow->setEnabled(enabled);
    m_arrow->setIcon(QIcon(Utils::svgPixmap(QStringLiteral("assets/common/arrow_forward.svg"), QSize(28, 28),
                                            enabled ? Theme::brandBlue : Theme::grey)));
}

void HomeView::mousePressEvent(QMouseEvent* event)
{
    if (m_scanField->hasFocus())
        m_scanField->clearFocus();
    QWidget::mousePressEvent(event);
}

void HomeView::submitField()
{
    if (auto* scroll = qobject_cast<QScrollArea*>(m_scanPage))
        scroll->ensureVisible(0, 0);
    const QString text = m_scanField->text().trimmed();
    if (text.isEmpty())
        return;
    // Typed text goes as it is: only the scanner's codes are normalised.
    m_homeBloc.add(grossing::GetJarDetailsEvent{text});
    m_scanField->clear();
}

void HomeView::handleBarcodeScan(const QString& code)
{
    if (m_page != 0 || !m_scanPage->isVisible() || Utils::isLoaderVisible() || m_scanField->hasFocus())
        return;
    // Nothing may lie above the home: no dialog, picker or other screen.
    if (Utils::isPopupOpen() || OverlayDialog::topRoute(this) ||
        Utils::navigatorKey().currentRoute() != Routes::home)
        return;
    if (code.trimmed().isEmpty())
        return;
    QString normalised = code;
    normalised.replace(QLatin1Char(':'), QLatin1Char(';')).replace(QLatin1Char('_'), QLatin1Char('-'));
    normalised = normalised.trimmed();
    if (normalised.isEmpty())
        return;
    QTimer::singleShot(0, this,
                       [this, normalised] { m_homeBloc.add(grossing::GetJarDetailsEvent{normalised}); });
}

void HomeView::actOn(const HomeLoadedState& state)
{
    const HomeBloc::Outcome outcome = HomeBloc::outcomeOf(state);
    if (outcome == HomeBloc::Outcome::none)
        return;
    // After the frame: the loading overlay closes first, so it never closes what opens here.
    QTimer::singleShot(0, this, [this, outcome, state] {
        ScreenInterface& screen = Utils::navigatorKey();
        const JarDetailsModel first =
            state.jars && !state.jars->isEmpty() ? state.jars->first() : JarDetailsModel();
        switch (outcome) {
        case HomeBloc::Outcome::invalidMaterial:
            Utils::loadAudio(Sounds::failedAir);
            screen.showSnackBar({HomeBloc::kInvalidMaterial});
            break;
        case HomeBloc::Outcome::notEnabled: {
            Utils::loadAudio(Sounds::failedAir);
            PopupRequest popup;
            popup.message = HomeBloc::notEnabledMessage(first.caseTypeDisplayName);
            popup.popupType = CommonPopupType::error;
            popup.showCloseIcon = true;
            popup.width = 500;
            detach(
                [](PopupRequest p) -> QCoro::Task<> { co_await Utils::navigatorKey().showPopup(p); }(popup),
                QStringLiteral("Error showing the grossing notice: "));
            break;
        }
        case HomeBloc::Outcome::noRecords:
            Utils::loadAudio(Sounds::failedAir);
            screen.showSnackBar({HomeBloc::kNoRecords});
            break;
        case HomeBloc::Outcome::notInGrossingStage:
            Utils::loadAudio(Sounds::failedAir);
            screen.showSnackBar({HomeBloc::kNotInGrossingStage});
            break;
        case HomeBloc::Outcome::picker: {
            JarPickerFlow::Request request;
            request.jars = *state.jars;
            JarPopUp::open(this, request);
            break;
        }
        case HomeBloc::Outcome::open:
            JarPickerFlow::openFromHome(first, state.accountCaseTypeConfiguration);
            break;
        case HomeBloc::Outcome::override:
            overridePreviousStage(state);
            break;
        case HomeBloc::Outcome::refused:
            Utils::loadAudio(Sounds::errorAlert);
            screen.showSnackBar({HomeBloc::kCompletePreviousStage});
            break;
        case HomeBloc::Outcome::none:
            break;
        }
    });
}

void HomeView::overridePreviousStage(const HomeLoadedState& state)
{
    const JarDetailsModel jar = state.jars->first();
    const std::optional<AccountCaseTypeConfig> config = state.accountCaseTypeConfiguration;
    Utils::loadAudio(Sounds::errorAlert);
    QPointer<HomeView> self(this);
    Utils::showPreviousStateValidation([self, jar, config](std::shared_ptr<PopupHandle> question) {
        if (!self)
            return;
        detach(
            [](QPointer<HomeView> self, JarDetailsModel jar, std::optional<AccountCaseTypeConfig> config,
               std::shared_ptr<PopupHandle> question) -> QCoro::Task<> {
                OverrideReasonArgs args;
                args.labOrgId = QString::number(jar.labOrgId);
                args.caseId = jar.caseId;
                args.caseStatus = jar.caseStatus;
                args.materialId = jar.specimenMaterialID;
                args.materialName = jar.accessionNumber;
                args.sequenceLabel = jar.sequenceLabel;
                args.moduleName = ModuleName::grossing;
                args.recordAudit = true; // the dialog records the override itself
                const auto [overridden, reason] =
                    co_await OverridePreviousStateValidationCmtPopup::open(self, args, question);
                if (!overridden)
                    co_return;
                question->close();
                if (self)
                    JarPickerFlow::openFromHome(jar, config);
            }(self, jar, config, question),
            QStringLiteral("Error in the previous-state override: "));
    });
}

void HomeView::showPage(int index)
{
    QWidget* leaving = m_pages->currentWidget();
    QWidget* page = m_scanPage;
    if (index == 1) {
        page = new ProfileInformationView;
    } else if (index == 2) {
        page = new GrossingTemplates(CorvaLog::current().get<GrossingTemplateBloc>());
    } else if (index == 3) {
        CorvaLog::current().get<LoginBloc>().add(DeviceAndModuleSettingConfiguration{});
        page = new DeviceSettingsWidget(false, ModuleName::grossing);
        connect(static_cast<DeviceSettingsWidget*>(page), &DeviceSettingsWidget::backRequested, this,
                [this] { showPage(0); });
    }
    if (page != m_scanPage)
        m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    if (leaving && leaving != m_scanPage && leaving != page) {
        m_pages->removeWidget(leaving);
        leaving->deleteLater();
    }
    if (m_page == 1 && index != 1)
        changesDiscarded();
    m_page = index;
    m_title->setText(kPageTitles.value(index));
    m_title->setVisible(index != 0);
    m_appName->setVisible(index == 0);
}

void HomeView::onTapOfSettings()
{
    QList<OverlayOption> options;
    options.append({kPageTitles.at(2), [this] { showPage(2); }});
    options.append({kPageTitles.at(3), [this] { showPage(3); }});
    const std::optional<WorkstationConfiguration> config =
        CorvaLog::current().get<WorkstationConfigSource>().loadedConfiguration();
    if (config && !config->numOfModulesConfigured.isEmpty() &&
        config->numOfModulesConfigured.first().children.size() > 1)
        options.append(
            {QStringLiteral("Select Process"), [] {
                 Utils::navigatorKey().navigate({Routes::selectModule, RouteRequest::Mode::replaceAll, {}});
                 changesDiscarded();
             }});
    LandingPageUtils::showCustomOverlay(m_settings, options);
}

void HomeView::render()
{
    const auto* loaded = m_homeBloc.loaded();
    m_userBlock->setVisible(loaded != nullptr);
    if (!loaded)
        return;
    const UserModel& user = loaded->userModel;
    QString name = user.formattedDisplayName;
    if (name.isEmpty())
        name = user.title + QLatin1Char(' ') + user.firstName + QLatin1Char(' ') + user.lastName;
    m_userName->setText(HomeBloc::shortened(name));
    m_userName->setToolTip(user.formattedDisplayName);
    const QString org = user.organizationName;
    const bool hasOrg =
        !org.trimmed().isEmpty() && org.trimmed().compare(QStringLiteral("null"), Qt::CaseInsensitive) != 0;
    m_organization->setVisible(hasOrg);
    m_organization->setText(hasOrg ? HomeBloc::shortened(org) : QString());
    m_organization->setToolTip(hasOrg ? org : QString());
}

#include "moc_HomeView.cpp"
