/*
 * Builds the "Scan a Jar" page and turns scans and typed entries into load requests for the
 * verification area bloc. Scanner codes come in through the keyboard listener and
 * handleBarcodeScan, typed text through submitTyped; the two clean the text differently but send
 * the same kind of event. The home bloc supplies the signed-in user and the sign-out, which render
 * passes on to the surrounding station frame. The scan page has to be built before the listener
 * and the callbacks are set up, because they use its widgets.
 */
#include "view/verification_module/VerificationHomeView.h"

#include "app/CorvaLog.h"
#include "data/Constants.h"
#include "data/models/UserModel.h"
#include "utils/LandingPageUtils.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"
#include "view/shell/Theme.h"
#include "view/verification_module/VerificationView.h"
#include "view/verification_module/bloc/VerificationAreaBloc.h"
#include "view/verification_module/bloc/VerificationHomeBloc.h"
#include "view/verification_module/bloc/VerificationSessionHooks.h"
#include "view/widgets/SelectProcess.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// An organisation name worth showing: not empty and not the word null.
bool showsOrganization(const QString& name)
{
    // The word is matched in any case, so "NULL" and "Null" are hidden just like an empty name.
    return !name.isEmpty() && name.compare(u"null"_s, Qt::CaseInsensitive) != 0;
}

} // namespace

VerificationHomeView::VerificationHomeView(QWidget* parent)
    : StationHomeFrame({u"verificationHome"_s, ModuleName::verification, 56, 30, kDeviceSettingsPage},
                       parent),
      m_home(CorvaLog::current().get<VerificationHomeBloc>()),
      m_area(CorvaLog::current().get<VerificationAreaBloc>())
{
    setObjectName(u"verificationHome"_s);
    VerificationSessionHooks::install();
    // Creates m_field, which the callback below and the scan checks use, and gives the frame the
    // page that scanPageWidget returns for the listener.
    setScanPage(buildHomeBody());
    // A half-typed entry goes when the scan page is left for help or shown again.
    setOnLeavingScan([this] { m_field->clear(); });
    // Signing out goes through the home bloc; the frame hears of the outcome when render sees the
    // logout state.
    setOnSignOut([this] { m_home.add(stationhome::OnLogOutEvent{false}); });

    m_listener = new BarcodeKeyboardListener(scanPageWidget(),
                                             [this](const QString& code) { handleBarcodeScan(code); });

    // Only changes that happen while this home is shown count: a sign-out state left from the
    // last session does not send a new home back to sign-in.
    connect(&m_home, &BlocBase::stateChanged, this, &VerificationHomeView::render);
    // The signal carries the home it is meant for, so a refresh aimed at another station's home is
    // ignored here.
    connect(&CorvaLog::current().get<ProfileInformationBloc>(), &ProfileInformationBloc::appbarRefresh, this,
            [this](ProfileInformationBloc::HomeTarget target, const UserModel& user) {
                if (target == ProfileInformationBloc::HomeTarget::verificationHomeBloc)
                    m_home.add(stationhome::AppbarRefreshEvent{user});
            });
    // Added after the connection above, so the state that answers this event reaches render.
    m_home.add(LoadVerificationHomeEventVM{});
    // The case screen's tick boxes draw an SVG through Qt's icon plugin, and its buttons and tabs
    // their pictures: they are loaded and drawn while the home waits for a scan, not when the
    // first case opens.
    QTimer::singleShot(0, this, [] {
        QIcon(u":/assets/common/check_badge.svg"_s).isNull();
        VerificationView::drawIconsAhead();
        VerificationView::loadFontsAhead();
    });
}

// Builds the scan page without a parent; the constructor passes it to setScanPage. The order of
// the connections at the end matters little, but every widget they touch must exist by then.
QWidget* VerificationHomeView::buildHomeBody()
{
    auto* page = new QWidget;
    page->setObjectName(u"verificationScanPage"_s);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(page);
    m_scroll->setObjectName(u"verificationScanScroll"_s);
    // Lets the content grow to the viewport's size, which gives the stretch at the foot of the
    // column room to hold the panel at the top.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto* content = new QWidget(m_scroll);
    QVBoxLayout* column = landingColumn(content);
    column->addWidget(landingTitle(kTitle, u"verificationHomeStationTitle"_s, content), 0, Qt::AlignHCenter);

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
    // The limit also cuts pasted text and text set by code.
    m_field->setMaxLength(50);
    m_field->setMinimumHeight(44);
    m_field->setStyleSheet(u"QLineEdit { border: 1px solid #9E9E9E; padding: 0 8px; font-size: 16px; }"
                           "QLineEdit:focus { border: 2px solid #005A9E; }"_s);
    fieldRow->addWidget(m_field, 1);
    m_arrow = new QToolButton(panel);
    m_arrow->setObjectName(u"verificationScanArrow"_s);
    m_arrow->setFocusPolicy(Qt::NoFocus);
    // An icon, as on the other station homes: the fonts lack many arrow glyphs.
    m_arrow->setIcon(
        QIcon(Utils::svgPixmap(u"assets/common/arrow_forward.svg"_s, QSize(24, 24), QColor(Qt::white))));
    m_arrow->setIconSize(QSize(24, 24));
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

    // Blank text counts as no text: three spaces leave the arrow grey and disabled.
    auto updateArrow = [this] {
        const bool on = !m_field->text().trimmed().isEmpty();
        m_arrow->setEnabled(on);
        m_arrow->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; font-size: 20px; "
                                              "border: none; }")
                                   .arg(on ? u"rgb(0, 90, 158)"_s : u"rgb(97, 97, 97)"_s));
    };
    // An empty new field sends no textChanged, so the first look is set by hand.
    updateArrow();
    connect(m_field, &QLineEdit::textChanged, this, updateArrow);
    // textEdited fires for the user's edits only, so the setText below does not call this slot
    // again; it does fire textChanged, which keeps the arrow in step.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString filtered = Constants::accessionNumberInputFormatters().apply(text);
        // Written back only when the filter removed something, because setText moves the cursor to
        // the end and would disturb typing in the middle of the text.
        if (filtered != text)
            m_field->setText(filtered);
        // Checks what the field now holds, not the unfiltered text the signal brought.
        m_error->setText(LandingPageUtils::validateAccNum(m_field->text()));
    });
    // Enter also scrolls the page back to its top; the arrow leaves the scroll position alone.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { submitTyped(true); });
    connect(m_arrow, &QToolButton::clicked, this, [this] { submitTyped(false); });
    return page;
}

void VerificationHomeView::mousePressEvent(QMouseEvent* event)
{
    // A press that a child widget ignores travels up to its parents, which is how a tap on the
    // panel or the empty page can arrive here. Once the field has lost focus, acceptsScan lets
    // scanner codes through again.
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
    // Enter can arrive with a blank field; the arrow is disabled in that case.
    if (text.isEmpty())
        return;
    m_area.add(GetJarDetailsEventVM{text, false, false, false});
    // Emptied as soon as the request is sent, without waiting for the case to load.
    m_field->clear();
}

// Answers whether a scanner code belongs to this page right now. It must be the visible scan page
// with nothing laid over it, and the verification home must be the current route.
bool VerificationHomeView::acceptsScan() const
{
    if (!isVisible() || pageIndex() != scanPage)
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
    // Scanner codes have two characters swapped, so "AB:12_3" is looked up as "AB;12-3". Typed
    // text skips this step.
    text.replace(u':', u';').replace(u'_', u'-');
    m_area.add(GetJarDetailsEventVM{text.trimmed(), false, false, false});
}

// Maps the home bloc's state onto the frame: a loaded user is shown, a logout state signs the home
// out, and any other state clears the user.
void VerificationHomeView::render()
{
    const VerificationHomeState& state = m_home.state();
    if (const auto* loaded = std::get_if<VerificationHomeLoadedState>(&state)) {
        const UserModel& user = loaded->user;
        const QString org = showsOrganization(user.organizationName) ? user.organizationName : QString();
        // Each name goes over twice, shortened and in full. A hidden organisation becomes an empty
        // string in both places.
        showUser(SelectProcess::shortened(Utils::userDisplayName(user)), user.formattedDisplayName,
                 SelectProcess::shortened(org), org);
    } else if (const auto* out = std::get_if<VerificationLogoutState>(&state)) {
        // The frame is told whether the session ran out or the user left by choice.
        signedOut(out->sessionExpired);
    } else {
        clearUser();
    }
}

#include "moc_VerificationHomeView.cpp"
