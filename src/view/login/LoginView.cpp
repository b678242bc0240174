#include "view/login/LoginView.h"

#include "app/CorvaLog.h"
#include "app/services/ConnectivityWatch.h"
#include "data/Constants.h"
#include "data/SharedPref.h"
#include "utils/Console.h"
#include "utils/Routes.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeServices.h"
#include "utils/widgets/ReadyReport.h"
#include "view/login/MultipleAccountPopup.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/login/bloc/LoginRouting.h"
#include "view/shell/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace {

QSvgWidget* svg(const QString& path, QSize size, const QString& name, QWidget* parent)
{
    auto* widget = new QSvgWidget(path, parent);
    widget->renderer()->setAspectRatioMode(Qt::KeepAspectRatio);
    widget->setObjectName(name);
    widget->setFixedSize(size);
    return widget;
}

QWidget* whiteLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(2);
    line->setStyleSheet(QStringLiteral("background: white; border: none;"));
    return line;
}

// The badge picture: a click hands the focus to the scanner.
class ClickableSvg : public QSvgWidget {
public:
    using QSvgWidget::QSvgWidget;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && onClick)
            onClick();
    }
};

} // namespace

LoginView::LoginView(bool sessionExpired, QWidget* parent)
    : QWidget(parent), m_bloc(CorvaLog::current().get<LoginBloc>()), m_scanner(new BarcodeServices(this))
{
    setObjectName(QStringLiteral("loginView"));
    reportFirstPaint(this, QStringLiteral("login"));
    afterFirstPaint(this, [this] { m_bloc.prepareSignIn(); });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // One page that scrolls when the window is too small for it.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("loginScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll);
    page->setMinimumHeight(640);
    auto* halves = new QHBoxLayout(page);
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(0);
    halves->addWidget(buildBranding(), 1);
    halves->addWidget(buildForm(), 1);
    scroll->setWidget(page);
    outer->addWidget(scroll);

    setMessage(sessionExpired ? kSessionExpired : QString());

    connect(&m_bloc, &BlocBase::stateChanged, this, &LoginView::onState);
    Utils::startConnectivityWatch(this);
    QPointer<LoginView> self(this);
    m_scanner->startBarCodeReader([self](const QString& code) {
        if (self)
            self->onScan(code);
    });
}

LoginView::~LoginView() = default;

QWidget* LoginView::buildBranding()
{
    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("loginBranding"));
    left->setAttribute(Qt::WA_StyledBackground);
    left->setStyleSheet(QStringLiteral("#loginBranding { background: white; }"));
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 24);
    m_scanner->barcodeListener(left);
    column->addSpacing(32);
    column->addStretch(1);
    // The logo is a wide picture (the splash draws it at 6.25 to 1): a 150 by 200 box would
    // shrink it to a 24-pixel strip, so it gets the width instead.
    column->addWidget(svg(QStringLiteral(":/assets/common/Quorvex+_Logo-Vertical.svg"), QSize(375, 60),
                          QStringLiteral("loginLogo"), left),
                      0, Qt::AlignHCenter);
    column->addStretch(2);
    column->addWidget(svg(QStringLiteral(":/assets/common/meridane_logo_footer.svg"), QSize(160, 40),
                          QStringLiteral("loginFooterLogo"), left),
                      0, Qt::AlignHCenter);
    return left;
}

QWidget* LoginView::buildForm()
{
    auto* right = new QWidget(this);
    right->setObjectName(QStringLiteral("loginForm"));
    right->setAttribute(Qt::WA_StyledBackground);
    right->setStyleSheet(QStringLiteral("#loginForm { background: %1; }").arg(ThemeColor::brandBlue));
    m_formArea = right;
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 32, 0, 24);
    column->setSpacing(0);

    // Badge area.
    auto* qr = new ClickableSvg(QStringLiteral(":/assets/common/QR.svg"), right);
    qr->setObjectName(QStringLiteral("loginQrImage"));
    qr->renderer()->setAspectRatioMode(Qt::KeepAspectRatio);
    qr->setFixedSize(100, 140);
    qr->setCursor(Qt::PointingHandCursor);
    qr->onClick = [this] { focusScanner(); };
    column->addWidget(qr, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto* scanText = new QLabel(QStringLiteral("Scan QR Code to Login"), right);
    scanText->setObjectName(QStringLiteral("loginScanText"));
    scanText->setFont(Theme::font(20));
    scanText->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(scanText, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // "OR" between two white lines.
    auto* separator = new QHBoxLayout;
    separator->setContentsMargins(40, 0, 40, 0);
    separator->addWidget(whiteLine(right), 1);
    auto* orBox = new QLabel(QStringLiteral("OR"), right);
    orBox->setObjectName(QStringLiteral("loginOr"));
    orBox->setFont(Theme::font(24, QFont::Bold));
    orBox->setAlignment(Qt::AlignCenter);
    orBox->setFixedSize(72, 44);
    orBox->setStyleSheet(
        QStringLiteral("background: white; color: %1; border-radius: 10px;").arg(ThemeColor::accentBlue));
    separator->addWidget(orBox);
    separator->addWidget(whiteLine(right), 1);
    column->addLayout(separator);
    column->addStretch(1);

    // Login id, message bar, "Sign In".
    m_loginRow = new QWidget(right);
    auto* row = new QHBoxLayout(m_loginRow);
    row->setContentsMargins(90, 0, 90, 0);
    row->setSpacing(0);
    auto* iconBox = new QWidget(m_loginRow);
    iconBox->setObjectName(QStringLiteral("loginIdIcon"));
    iconBox->setAttribute(Qt::WA_StyledBackground);
    iconBox->setFixedSize(65, 65);
    iconBox->setStyleSheet(QStringLiteral("#loginIdIcon { background: %1; border-top-left-radius: 8px; "
                                          "border-bottom-left-radius: 8px; }")
                               .arg(ThemeColor::accentBlue));
    auto* iconLayout = new QVBoxLayout(iconBox);
    iconLayout->addWidget(svg(QStringLiteral(":/assets/common/person.svg"), QSize(32, 32),
                              QStringLiteral("loginPersonIcon"), iconBox),
                          0, Qt::AlignCenter);
    m_loginId = new QLineEdit(m_loginRow);
    m_loginId->setObjectName(QStringLiteral("loginIdField"));
    m_loginId->setPlaceholderText(QStringLiteral("Login ID"));
    m_loginId->setFixedHeight(65);
    m_loginId->setFont(Theme::font(16));
    m_loginId->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; border: none; "
                                            "border-top-right-radius: 8px; border-bottom-right-radius: 8px; "
                                            "padding: 0 12px; }"));
    connect(m_loginId, &QLineEdit::textEdited, this, &LoginView::onEdited);
    connect(m_loginId, &QLineEdit::returnPressed, this, &LoginView::onEnter);
    row->addWidget(iconBox);
    row->addWidget(m_loginId, 1);
    column->addWidget(m_loginRow);
    column->addSpacing(12);

    m_messageBar = new QWidget(right);
    m_messageBar->setObjectName(QStringLiteral("loginMessageBar"));
    m_messageBar->setAttribute(Qt::WA_StyledBackground);
    auto* bar = new QHBoxLayout(m_messageBar);
    bar->setContentsMargins(12, 8, 12, 8);
    bar->setSpacing(10);
    m_messageIcon = new QLabel(QStringLiteral("!"), m_messageBar);
    m_messageIcon->setObjectName(QStringLiteral("loginMessageIcon"));
    m_messageIcon->setFixedSize(20, 20);
    m_messageIcon->setAlignment(Qt::AlignCenter);
    m_messageText = new QLabel(m_messageBar);
    m_messageText->setObjectName(QStringLiteral("loginMessage"));
    m_messageText->setFont(Theme::font(14, QFont::Medium));
    m_messageText->setWordWrap(true);
    // Room for two lines whatever the message: the form is centred, so a bar that grew with its
    // message would move the login row and the button.
    m_messageText->setFixedHeight(std::max(20, 2 * QFontMetrics(m_messageText->font()).lineSpacing()));
    m_messageText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    bar->addWidget(m_messageIcon, 0, Qt::AlignVCenter);
    bar->addWidget(m_messageText, 1);
    column->addWidget(m_messageBar);
    column->addSpacing(24);

    m_signIn = new QPushButton(QStringLiteral("Sign In"), right);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_signIn->setFixedSize(120, 50);
    m_signIn->setFont(Theme::font(20, QFont::Bold));
    m_signIn->setCursor(Qt::PointingHandCursor);
    m_signIn->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: %1; border-radius: 12px; }"
                       "QPushButton:disabled { background: %2; color: white; }")
            .arg(ThemeColor::brandBlue, ThemeColor::grey));
    connect(m_signIn, &QPushButton::clicked, this, &LoginView::onSignIn);
    column->addWidget(m_signIn, 0, Qt::AlignHCenter);
    column->addStretch(2);

    auto* help = new QPushButton(QStringLiteral("Need help?"), right);
    help->setObjectName(QStringLiteral("needHelpButton"));
    help->setFlat(true);
    help->setFont(Theme::font(24));
    help->setCursor(Qt::PointingHandCursor);
    help->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: transparent; border: none; }"));
    connect(help, &QPushButton::clicked, this, [] {
        Utils::navigatorKey().navigate({Routes::help, RouteRequest::Mode::push, {}});
    });
    column->addWidget(help, 0, Qt::AlignHCenter);
    return right;
}

void LoginView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int margin = m_formArea->width() >= 650 ? 90 : 70;
    m_loginRow->layout()->setContentsMargins(margin, 0, margin, 0);
}

void LoginView::mousePressEvent(QMouseEvent* event)
{
    // A click beside the field gives the focus back to the scanner.
    QWidget::mousePressEvent(event);
    focusScanner();
}

void LoginView::focusScanner()
{
    if (QWidget* node = m_scanner->focusNode())
        node->setFocus(Qt::OtherFocusReason);
}

void LoginView::setMessage(const QString& message)
{
    m_message = message;
    m_messageText->setText(message);
    const bool shown = !message.isEmpty();
    // Without a message the bar keeps its height but takes the form's colour.
    m_messageBar->setStyleSheet(QStringLiteral("#loginMessageBar { background: %1; border-radius: 4px; }")
                                    .arg(shown ? ThemeColor::messagePink : ThemeColor::brandBlue));
    m_messageIcon->setStyleSheet(
        shown ? QStringLiteral("background: %1; color: white; border-radius: 10px; font-weight: bold;")
                    .arg(ThemeColor::mandatoryRed)
              : QStringLiteral("background: transparent; color: transparent;"));
    m_messageText->setStyleSheet(shown ? QStringLiteral("color: black;")
                                       : QStringLiteral("color: transparent;"));
    refreshSignIn();
}

void LoginView::refreshSignIn()
{
    m_signIn->setEnabled(!m_loginId->text().isEmpty() && m_message.isEmpty());
}

void LoginView::onEdited(const QString& text)
{
    const QString allowed = Constants::loginInputFormatters().apply(text);
    if (allowed != text) {
        const int cursor = m_loginId->cursorPosition() - int(text.size() - allowed.size());
        m_loginId->setText(allowed);
        m_loginId->setCursorPosition(std::max(0, cursor));
    }
    setMessage(QString());
}

bool LoginView::isValidLoginId(const QString& loginId)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9_+.]+@[+a-zA-Z0-9.]+.$"));
    return pattern.match(loginId).hasMatch() && !loginId.contains(QLatin1Char(' '));
}

bool LoginView::emailValidator()
{
    if (isValidLoginId(m_loginId->text()))
        return true;
    setMessage(kInvalidLoginId);
    return false;
}

AccountChooser LoginView::accountChooser()
{
    QPointer<LoginView> self(this);
    return [self](QList<AccountEntry> accounts) -> QCoro::Task<std::optional<AccountEntry>> {
        if (!self)
            co_return std::nullopt;
        co_return co_await MultipleAccountPopup::choose(self, std::move(accounts));
    };
}

void LoginView::onEnter()
{
    if (!m_message.isEmpty() || m_loginId->text().trimmed().isEmpty())
        return;
    if (!emailValidator()) {
        m_loginId->setFocus();
        return;
    }
    signIn(OnLoginEvent{std::nullopt, m_loginId->text(), accountChooser()});
}

void LoginView::onSignIn()
{
    if (!emailValidator())
        return;
    signIn(OnLoginEvent{std::nullopt, m_loginId->text(), accountChooser()});
    m_loginId->clear();
    refreshSignIn();
}

void LoginView::onScan(const QString& code)
{
    if (code.trimmed().isEmpty())
        return;
    Utils::showCommonLoadingIndicator();
    signIn(OnLoginEvent{code, QString(), accountChooser()});
}

void LoginView::signIn(OnLoginEvent event)
{
    m_signInSent = true;
    m_bloc.add(std::move(event));
}

void LoginView::onState()
{
    const LoginState& state = m_bloc.state();
    if (const auto* failed = std::get_if<LoginFailedState>(&state)) {
        setMessage(failed->message);
        focusScanner();
    } else if (std::holds_alternative<LoginLoadedState>(state) && m_signInSent) {
        // Only a sign-in sent from here routes: a reply of the session that just ended can still
        // land while the sign-out clears the session.
        route();
    }
}

void LoginView::route()
{
    if (m_routed)
        return;
    m_routed = true;
    const auto& loaded = std::get<LoginLoadedState>(m_bloc.state());
    LoginRouteInput input;
    input.modulesJsonConfig = loaded.modulesJsonConfig;
    if (!loaded.numOfModulesConfigured.isEmpty()) {
        QStringList keys;
        for (const DeviceAndModuleSettingField& station : loaded.numOfModulesConfigured.first().children)
            keys.append(station.key);
        input.stations = keys;
    }
    try {
        input.savedStationName = SharedPref::instance().getModuleName().value_or(QString());
        input.workStationId = SharedPref::instance().getWorkStationId();
    } catch (const std::exception& e) {
        Console::line(QStringLiteral("Error reading the workstation preferences: "),
                      QString::fromUtf8(e.what()));
    }

    const LoginRouteDecision decision = decideLoginRoute(input);
    if (decision.resetSavedStation) {
        try {
            SharedPref::instance().setModuleName(ModuleName::none);
        } catch (const std::exception& e) {
            Console::line(QStringLiteral("Error resetting the saved station: "), QString::fromUtf8(e.what()));
        }
    }
    RouteRequest request{Routes::selectModule, RouteRequest::Mode::replace, {}};
    switch (decision.screen) {
    case LoginRouteDecision::Screen::stationHome:
        request.route = stationHomeRoute(decision.station);
        break;
    case LoginRouteDecision::Screen::deviceSettings:
        request.route = Routes::deviceSettings;
        request.args = {{Routes::moduleArg, moduleNameToString(decision.station)},
                        {Routes::fromLoginArg, true}};
        break;
    case LoginRouteDecision::Screen::stationSelection:
        break;
    }
    Utils::navigatorKey().navigate(request);
}

#include "moc_LoginView.cpp"
