/*
 * Shows the stations of the loaded workstation configuration as cards and opens the device
 * settings for the one tapped. The constructor builds the frame, starts the session and
 * connectivity watches and requests the user's details; the cards wait for the first show. At that
 * point the stored station is read into m_current, then jsonCreation() builds the cards and
 * layOutCards() arranges them in rows. m_current decides the tick, the Back button and whether a
 * tap does anything, so it must be set before the cards are built. Without a usable configuration
 * a message and a retry button take the cards' place.
 */
#include "view/widgets/SelectProcess.h"

#include "app/CorvaLog.h"
#include "app/services/ConnectivityWatch.h"
#include "app/services/SessionHooks.h"
#include "app/services/SessionWatch.h"
#include "app/services/WorkstationConfig.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/StationTable.h"
#include "data/models/FormFieldType.h"
#include "data/models/JsonRead.h"
#include "utils/Async.h"
#include "utils/Console.h"
#include "utils/LoadingGuard.h"
#include "utils/Routes.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/StyleProperty.h"
#include "view/shell/Theme.h"
#include "view/widgets/BackAction.h"

#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QSvgWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A raised, rounded card that shows a light-blue splash while pressed.
class ModuleCard : public QFrame {
public:
    ModuleCard(const QString& name, std::function<void()> onTap, QWidget* parent)
        : QFrame(parent), m_onTap(std::move(onTap))
    {
        setObjectName(name);
        // The style sheet on the cards' parent selects by this property; the card itself carries
        // no sheet.
        setProperty("moduleCard", true);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground);
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(12);
        shadow->setOffset(0, 2);
        shadow->setColor(QColor(0, 0, 0, 60));
        setGraphicsEffect(shadow);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            setPressed(true);
    }
    // The pressed look is cleared for any button and also when the pointer has left the card, but
    // only a left release inside it counts as a tap. The callback comes last because it may
    // navigate away from this screen; nothing touches the card after it.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        setPressed(false);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    // The cards' one sheet (on their grid) picks the colour by this property.
    void setPressed(bool pressed) { Utils::setStyleProperty(this, "pressed", pressed); }
    std::function<void()> m_onTap;
};

} // namespace

SelectProcess::SelectProcess(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("selectProcessView"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buidAppBar());
    column->addWidget(buildSelectProcess(), 1);

    m_sessionWatch = Utils::startSessionWatch(this);
    m_connectivityWatch = Utils::startConnectivityWatch(this);
    installBackAction(this, [this] { backAction(); });
    showUser();
}

// Looks the heading up in lower case as a station name. A heading that matches no station gets the
// product icon.
QString SelectProcess::getModuleIcon(const QString& heading)
{
    if (const StationRow* station = StationTable::findByName(heading.toLower()))
        return station->icon;
    return QStringLiteral("assets/common/Quorvex+_Favicon.svg");
}

// Text of up to kNameLimit characters is returned whole; longer text becomes its first 34
// characters and three dots, 37 in all. Callers put the full text in the tooltip.
QString SelectProcess::shortened(const QString& text)
{
    return text.size() > kNameLimit ? text.left(34) + QStringLiteral("...") : text;
}

QWidget* SelectProcess::buidAppBar()
{
    QWidget* bar = Utils::blueAppBar(QStringLiteral("selectProcessAppBar"), this);
    // The cast relies on blueAppBar() giving the bar a horizontal box layout.
    auto* row = static_cast<QHBoxLayout*>(bar->layout());
    row->addStretch(1);

    m_userBlock = new QWidget(bar);
    m_userBlock->setObjectName(QStringLiteral("selectProcessUser"));
    auto* user = new QVBoxLayout(m_userBlock);
    user->setContentsMargins(0, 0, 0, 0);
    user->setSpacing(4);
    m_userName = new QLabel(m_userBlock);
    m_userName->setObjectName(QStringLiteral("selectProcessUserName"));
    m_userName->setAlignment(Qt::AlignRight);
    m_userName->setStyleSheet(QStringLiteral("QLabel { color: white; font-size: 18px; font-weight: 600; }") +
                              Theme::tooltipStyle());
    m_organization = new QLabel(m_userBlock);
    m_organization->setObjectName(QStringLiteral("selectProcessOrganization"));
    m_organization->setAlignment(Qt::AlignRight);
    m_organization->setStyleSheet(QStringLiteral("QLabel { color: white; }") + Theme::tooltipStyle());
    user->addStretch(1);
    user->addWidget(m_userName);
    user->addWidget(m_organization);
    user->addStretch(1);
    // Stays hidden until showUser() has details to put in it.
    m_userBlock->hide();
    row->addWidget(m_userBlock);
    Utils::addPowerEnd(bar, QStringLiteral("selectProcessPower"), [this] { powerPressed(); });
    return bar;
}

// Builds the scrolling card area above the Back button. The cards, the failure message and the
// retry button share one column, and jsonCreation() decides which of them are visible.
QWidget* SelectProcess::buildSelectProcess()
{
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 30, 0, 0);
    column->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("Select Process"), body);
    title->setObjectName(QStringLiteral("selectProcessTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 28px; font-weight: 700;").arg(ThemeColor::brandBlue));
    column->addWidget(title);
    column->addSpacing(10);

    auto* scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("selectProcessScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(Theme::scrollBarStyle(8, QStringLiteral("transparent")));
    scroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget(scroll);
    holder->setObjectName(QStringLiteral("selectProcessCardsHolder"));
    holder->setStyleSheet(QStringLiteral("#selectProcessCardsHolder { background: white; }"));
    auto* centre = new QVBoxLayout(holder);
    centre->setContentsMargins(0, 10, 0, 10);
    m_cards = new QWidget(holder);
    m_cards->setObjectName(QStringLiteral("selectProcessCards"));
    m_cards->setMaximumWidth(kMaxCardsWidth);
    // One sheet for every card: a sheet per card is parsed and polished once for each of them.
    m_cards->setStyleSheet(
        QStringLiteral("QFrame[moduleCard=\"true\"] { background: white; border-radius: 12px; }"
                       "QFrame[moduleCard=\"true\"][pressed=\"true\"] { background: %1; }"
                       "QLabel#moduleCardHeading { font-size: 18px; font-weight: 700; }")
            .arg(ThemeColor::pressedCard));
    m_grid = new QGridLayout(m_cards);
    // Each card's holder leaves room for the tick beside the card: the gap between cards is the
    // grid's spacing and that room together.
    m_grid->setSpacing(kCardSpacing - kTickRoom);
    m_grid->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(m_cards, 0, Qt::AlignHCenter | Qt::AlignTop);
    m_failed = new QLabel(kFailedToLoad, holder);
    m_failed->setObjectName(QStringLiteral("selectProcessFailed"));
    m_failed->setAlignment(Qt::AlignCenter);
    m_failed->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 500;"));
    m_failed->hide();
    centre->addWidget(m_failed, 1, Qt::AlignCenter);
    // A failed fetch is no dead end: the configuration can be asked for again from here.
    m_retry = new QPushButton(kRetry, holder);
    m_retry->setObjectName(QStringLiteral("selectProcessRetry"));
    m_retry->setMinimumSize(100, 50);
    m_retry->setStyleSheet(Theme::primaryButtonStyle(
        QStringLiteral("font-size: 16px; font-weight: 600; padding: 0 16px;"), false));
    m_retry->hide();
    connect(m_retry, &QPushButton::clicked, this, &SelectProcess::retry);
    centre->addWidget(m_retry, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);

    column->addSpacing(20);
    m_back = new QPushButton(QStringLiteral("Back"), body);
    m_back->setObjectName(QStringLiteral("selectProcessBack"));
    m_back->setMinimumSize(100, 50);
    m_back->setStyleSheet(Theme::primaryButtonStyle(
        QStringLiteral("font-size: 16px; font-weight: 600; padding: 0 16px;"), false));
    // Hidden until the stored station has been read and turns out not to be none, because without
    // a station there is no home to return to.
    m_back->hide();
    // Does nothing while m_current is unset or when the station has no home route; otherwise that
    // route replaces this screen.
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (!m_current)
            return;
        if (const auto route = Utils::homeRouteOf(*m_current))
            Utils::navigatorKey().navigate({*route, RouteRequest::Mode::replace, {}});
    });
    column->addWidget(m_back, 0, Qt::AlignHCenter);
    column->addSpacing(40);
    return body;
}

// Loads the cards on the first show only. Later shows return early and keep the existing cards.
void SelectProcess::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // After the first frame: the stored station, then the cards from the loaded configuration.
    QTimer::singleShot(0, this, [this] {
        // A missing name or a failed read leaves the station at none. The cards are still built in
        // that case, only without Back.
        ModuleName station = ModuleName::none;
        try {
            if (const auto name = SharedPref::instance().getModuleName())
                station = ModuleNames::fromName(*name);
        } catch (...) {
            Console::line(QStringLiteral("Error reading the station in select process: "),
                          Console::describe(std::current_exception()));
        }
        // Set before jsonCreation(), since buildModuleCard() compares each key with it to place
        // the tick. Even the value none matters here: moduleCardOnTap() ignores taps as long as
        // m_current holds nothing at all.
        m_current = station;
        m_back->setVisible(station != ModuleName::none);
        jsonCreation();
    });
}

// Rebuilds all cards from the configuration's JSON, whose cards are the children of "row" inside
// "modules". The result is all or nothing: a missing configuration, empty text or an error while
// reading shows the failure message and no cards. Runs after the first show and again after each
// retry.
void SelectProcess::jsonCreation()
{
    // Deleting a widget also removes it from its layout, so the grid is empty before new cards are
    // added. This is not reached from a card's own tap, so no card is deleted while it handles the
    // mouse.
    for (QWidget* item : std::as_const(m_items))
        delete item;
    m_items.clear();

    const std::optional<WorkstationConfiguration> config =
        CorvaLog::current().get<WorkstationConfigSource>().loadedConfiguration();
    bool failed = !config || config->modulesJsonConfig.isEmpty();
    if (!failed) {
        try {
            const QJsonObject root = json::parseObject(config->modulesJsonConfig);
            const QJsonObject modules = json::requireObject(root, QStringLiteral("modules"));
            const DeviceAndModuleSettingField row =
                DeviceAndModuleSettingField::fromMap(json::requireObject(modules, QStringLiteral("row")));
            for (const DeviceAndModuleSettingField& child : row.children) {
                if (child.formFieldType == FormFieldType::card) {
                    m_items.append(buildModuleCard(child.heading, child.key));
                } else {
                    // A child that is not a card still takes a place in the grid, which keeps the
                    // cards after it in their configured positions.
                    auto* empty = new QWidget(m_cards);
                    empty->setObjectName(QStringLiteral("moduleCardEmpty"));
                    empty->setFixedSize(kCardSize, kCardSize);
                    m_items.append(empty);
                }
            }
        } catch (...) {
            Console::line(QStringLiteral("Error reading the station selection: "),
                          Console::describe(std::current_exception()));
            // Cards built before the error are dropped, so a half-read configuration never shows
            // as a short selection.
            for (QWidget* item : std::as_const(m_items))
                delete item;
            m_items.clear();
            failed = true;
        }
    }
    m_failed->setVisible(failed);
    m_retry->setVisible(failed);
    m_cards->setVisible(!failed);
    // A computed column count is at least 1, so 0 never matches it and layOutCards() cannot take
    // its early return for the new set.
    m_columns = 0;
    layOutCards();
}

// Fetches the configuration again and rebuilds the cards from whatever is then loaded. The button
// is disabled during the reload so that a second one cannot be started from it.
void SelectProcess::retry()
{
    m_retry->setEnabled(false);
    // The pointer is passed as a parameter, which is copied into the coroutine's frame. A capture
    // would live in the temporary lambda and be gone after the first suspension.
    detach(
        [](QPointer<SelectProcess> self) -> QCoro::Task<> {
            LoadingGuard loading;
            // Covers both starting the reload and awaiting it, so an error from either is logged
            // and the steps below still run.
            try {
                QCoro::Task<> reload =
                    CorvaLog::current().get<WorkstationConfigSource>().reloadConfiguration();
                co_await std::move(reload);
            } catch (...) {
                // Still failed: the message and "Retry" stay.
                Console::line(QStringLiteral("Error reloading the station selection: "),
                              Console::describe(std::current_exception()));
            }
            // Ended before the check on self, so the loading state also ends when the screen has
            // gone in the meantime.
            loading.done();
            if (!self)
                co_return;
            // Enabled again on success and failure alike; jsonCreation() then decides whether the
            // button is still shown.
            self->m_retry->setEnabled(true);
            self->jsonCreation();
        }(QPointer<SelectProcess>(this)),
        QStringLiteral("Error reloading the station selection: "));
}

// Builds one card in a holder that also carries the tick, and returns the holder for the grid. Its
// parent is m_cards, which owns it, while jsonCreation() keeps it in m_items to delete it before a
// rebuild.
QWidget* SelectProcess::buildModuleCard(const QString& heading, const QString& key)
{
    // The tick sits over the card's top-right corner, 10 outside it: the holder leaves room.
    auto* holder = new QWidget(m_cards);
    holder->setObjectName(QStringLiteral("moduleCard_") + key);
    holder->setFixedSize(kCardSize + kTickRoom, kCardSize + kTickRoom);
    auto* card = new ModuleCard(
        QStringLiteral("moduleCardFace_") + key, [this, key] { moduleCardOnTap(key); }, holder);
    // The card fills the holder's lower left, leaving kTickRoom free above it and to its right.
    card->setGeometry(0, kTickRoom, kCardSize, kCardSize);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->addStretch(1);
    const QString icon = getModuleIcon(heading);
    QWidget* picture = nullptr;
    if (icon == QLatin1String("assets/common/Quorvex+_Favicon.svg")) {
        // The product icon is drawn for the blue app bar; on a white card it takes the brand blue.
        auto* label = new QLabel(card);
        label->setAlignment(Qt::AlignCenter);
        label->setPixmap(Utils::svgPixmap(icon, QSize(77, 77), Theme::brandBlue));
        picture = label;
    } else if (icon.endsWith(QLatin1String(".svg"))) {
        // The asset paths have no resource prefix, so ":/" is added for Qt to find the file in the
        // resources.
        picture = new QSvgWidget(QStringLiteral(":/") + icon, card);
    } else {
        auto* label = new QLabel(card);
        // Read by its own format: left to guess, the reader loads every image plugin first.
        QImageReader reader(QStringLiteral(":/") + icon, QFileInfo(icon).suffix().toLatin1());
        reader.setAutoDetectImageFormat(false);
        // Scales the image to fit 77 by 85 without distortion: one of 154 by 100 becomes 77 by 50
        // and is centred by the label.
        label->setPixmap(
            QPixmap::fromImage(reader.read()).scaled(77, 85, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        picture = label;
    }
    picture->setObjectName(QStringLiteral("moduleCardPicture"));
    picture->setProperty("asset", icon);
    picture->setFixedSize(77, 85);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addStretch(1);
    auto* title = new QLabel(heading, card);
    title->setObjectName(QStringLiteral("moduleCardHeading"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true); // a heading wider than the card wraps instead of being cut
    column->addWidget(title);

    // Only the current station's card gets the tick. The key is lowered first because it is
    // compared with the station's name as it stands.
    if (m_current && key.toLower() == ModuleNames::name(*m_current)) {
        auto* tick = new QLabel(holder);
        tick->setObjectName(QStringLiteral("moduleCardTick"));
        tick->setPixmap(Utils::svgPixmap(QStringLiteral("assets/common/check_circle.svg"), QSize(40, 40)));
        // Flush with the holder's top and right edges, so the tick covers the card's corner by 40
        // less kTickRoom in each direction.
        tick->setGeometry(kCardSize + kTickRoom - 40, 0, 40, 40);
        tick->raise();
    }
    return holder;
}

// Ignores a key that names no station, a tap before the stored station has been read, and the
// station already in use. Otherwise the device settings replace this screen and receive the chosen
// station as an argument; nothing is stored here.
void SelectProcess::moduleCardOnTap(const QString& key)
{
    const std::optional<ModuleName> station = Utils::stationFromKey(key);
    if (!station || !m_current || *m_current == *station)
        return;
    Utils::navigatorKey().navigate(
        {Routes::deviceSettings,
         RouteRequest::Mode::replace,
         {{Routes::fromLoginArg, true}, {Routes::moduleArg, ModuleNames::name(*station)}}});
}

void SelectProcess::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutCards();
}

// Works out how many cards fit in a row and refills the grid when that number or the set of cards
// has changed. Called on each resize and after the cards are rebuilt.
void SelectProcess::layOutCards()
{
    // Rows wrap within the narrower of the window and 1250.
    const int room = std::min(kMaxCardsWidth, std::max(kCardSize, width() - 40));
    // A row of n holders is n * (kCardSize + kCardSpacing) - kCardSpacing + kTickRoom wide, and
    // this solves that for n. If a card were 200, the spacing 30 and the tick room 10, a room of
    // 1250 would give 1270 / 230 = 5 columns, which need 1130.
    const int columns = std::max(1, (room + kCardSpacing - kTickRoom) / (kCardSize + kCardSpacing));
    // Most resizes change neither number, and the grid is then left untouched. Comparing the item
    // count as well catches cards that are not in the grid yet.
    if (columns == m_columns && m_grid->count() == m_items.size())
        return;
    m_columns = columns;
    while (m_grid->count() > 0)
        m_grid->takeAt(0);
    // Fills row by row in configuration order: with 5 columns, item 7 goes to row 1, column 2.
    for (int i = 0; i < m_items.size(); ++i)
        m_grid->addWidget(m_items.at(i), i / columns, i % columns);
}

// Fetches the user's details in the background and fills the app bar when they arrive. Without a
// user the block stays hidden.
void SelectProcess::showUser()
{
    QPointer<SelectProcess> self(this);
    detach(
        [](QPointer<SelectProcess> self) -> QCoro::Task<> {
            const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
            // The screen may have been closed during the wait, so self must be tested before any
            // label is touched.
            if (!self || !user)
                co_return;
            const QString name = Utils::userDisplayName(*user);
            self->m_userName->setText(shortened(name));
            // The label may be shortened, so the tooltip carries the full display name.
            self->m_userName->setToolTip(Utils::plainToolTip(user->formattedDisplayName));
            const QString org = user->organizationName;
            // An organisation name that is the word "null" in any letter case is treated like an
            // empty one and hides the label.
            const bool showOrg =
                !org.isEmpty() && org.compare(QStringLiteral("null"), Qt::CaseInsensitive) != 0;
            self->m_organization->setVisible(showOrg);
            self->m_organization->setText(shortened(org));
            self->m_organization->setToolTip(Utils::plainToolTip(org));
            self->m_userBlock->show();
        }(self),
        QStringLiteral("Error getting user details in select process: "));
}

// Signs the user out and clears the whole route stack down to the sign-in screen. The false
// argument tells that screen that the session did not expire.
void SelectProcess::powerPressed()
{
    // Stopped first, so the watch is no longer running while the sign-out ends the session.
    if (m_sessionWatch)
        m_sessionWatch->stop();
    // The sign-out goes on by itself; the sign-in screen shows at once.
    detach(Utils::signOut(), QStringLiteral("Error signing out from select process: "));
    Utils::navigatorKey().navigate(
        {Routes::login, RouteRequest::Mode::replaceAll, {{Routes::sessionExpiredArg, false}}});
}

// Runs for the back action installed in the constructor. It asks the exit question and hands over
// the session watch instead of stopping it here.
void SelectProcess::backAction()
{
    detach(Utils::buildExitPopup(m_sessionWatch), QStringLiteral("Error in the exit question: "));
}

#include "moc_SelectProcess.cpp"
