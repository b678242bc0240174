/*
 * Builds the landing page where a block's code is typed or scanned, and sends it as an event to
 * the area bloc. Typed text goes through submitField, and codes from the global listener through
 * handleBarcodeScan with its checks; both end in sendScan. The signed-in user takes the opposite
 * way: a state change in the home bloc calls renderUser, which fills the frame's user display. The
 * page has to be built first, since the callbacks and timers set up afterwards use its field.
 */
#include "view/microtomy_module/MicrotomyHomeView.h"

#include "app/CorvaLog.h"
#include "data/Constants.h"
#include "utils/LandingPageUtils.h"
#include "utils/Routes.h"
#include "utils/ThemeColors.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/microtomy_module/MicrotomyView.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/microtomy_module/bloc/MicrotomyHomeBloc.h"
#include "view/shell/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// The blocs are held by reference and not owned, so they must outlive this view.
MicrotomyHomeView::MicrotomyHomeView(QWidget* parent)
    : StationHomeFrame({QStringLiteral("microtomyHome"), ModuleName::microtomy, 60, 32}, parent),
      m_homeBloc(CorvaLog::current().get<MicrotomyHomeBloc>()),
      m_areaBloc(CorvaLog::current().get<MicrotomyAreaBloc>())
{
    setObjectName(QStringLiteral("microtomyHome"));
    // Creates m_scanField, m_arrow and m_validation, which the lines below rely on.
    setScanPage(buildHomeBody());
    // A half-typed code goes when the scan page is left or shown again.
    setOnLeavingScan([this] { m_scanField->clear(); });
    setOnScanPageShown([this] { m_scanField->setFocus(); });
    setOnSignOut([this] { m_homeBloc.add(stationhome::OnLogOutEvent{false}); });
    m_listener = new BarcodeKeyboardListener(this, [this](const QString& code) { handleBarcodeScan(code); });

    connect(&m_homeBloc, &BlocBase::stateChanged, this, &MicrotomyHomeView::renderUser);
    connect(&m_homeBloc, &MicrotomyHomeBloc::signedOut, this, &StationHomeFrame::signedOut);
    // Draws the state the bloc already holds, as stateChanged reports later changes only.
    // Connecting before the load event is added makes sure its result is not missed.
    renderUser();
    m_homeBloc.add(LoadHomeEventMM{});
    // Waits for the event loop to turn, because during construction the view may not yet sit in
    // its final window, and window() would then return the wrong widget for the override dialog.
    QTimer::singleShot(0, m_scanField, [this, field = QPointer<QLineEdit>(m_scanField)] {
        if (field)
            field->setFocus();
        installMicrotomyOverrideDialog(window());
    });
    // The case screen's pictures are drawn while the home waits for a scan, not when the first
    // case opens.
    QTimer::singleShot(0, this, [] {
        MicrotomyView::drawIconsAhead();
        MicrotomyView::loadFontsAhead();
    });
}

MicrotomyHomeView::~MicrotomyHomeView() = default;

// Returns the scroll area for the frame to show and also keeps it in m_scanPage, where submitField
// and handleBarcodeScan look it up. It fills the field, arrow and validation members along the
// way, so it is meant to run once, from the constructor.
QWidget* MicrotomyHomeView::buildHomeBody()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("microtomyScanPage"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_scanPage = scroll;
    auto* content = new QWidget(scroll);
    QVBoxLayout* column = landingColumn(content);
    column->addWidget(landingTitle(kTitle, QStringLiteral("microtomyHomeStationTitle"), content), 0,
                      Qt::AlignHCenter);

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
    // Reacts to the user's edits only; code that clears the field must call refreshScanRow itself.
    connect(m_scanField, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString allowed = Constants::accessionNumberInputFormatters().apply(text);
        if (allowed != text) {
            // Moves the cursor back by the number of characters the filter removed: with 6
            // characters cut to 5 and the cursor at 3, it lands at 2. It is read before setText,
            // which would put it at the end, and the lower bound of 0 covers a filter that removed
            // more characters than stood before the cursor.
            const int cursor = m_scanField->cursorPosition() - int(text.size() - allowed.size());
            m_scanField->setText(allowed);
            m_scanField->setCursorPosition(std::max(0, cursor));
        }
        // The message is for display only; submitField does not consult it and sends whatever is
        // not blank.
        m_validation->setText(LandingPageUtils::validateAccNum(m_scanField->text()));
        refreshScanRow();
    });
    connect(m_scanField, &QLineEdit::returnPressed, this, &MicrotomyHomeView::submitField);
    scanRow->addWidget(m_scanField, 1);
    m_arrow = new QPushButton(card);
    m_arrow->setObjectName(QStringLiteral("microtomyScanArrow"));
    m_arrow->setFixedSize(55, 55);
    // A click on the arrow leaves the focus where it was, so the user can go on typing in the
    // field.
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
    // Gives the arrow its disabled look from the start, as the field is still empty.
    refreshScanRow();
    return scroll;
}

// Blank means empty after trimming, the same test submitField makes, so the arrow is disabled for
// text that would not be sent.
void MicrotomyHomeView::refreshScanRow()
{
    const bool enabled = !m_scanField->text().trimmed().isEmpty();
    m_arrow->setEnabled(enabled);
    m_arrow->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; }")
                               .arg(enabled ? ThemeColor::brandBlue : ThemeColor::readOnlyText));
}

void MicrotomyHomeView::submitField()
{
    // Scrolls the page back to its top left corner, even when there turns out to be nothing to
    // send.
    if (auto* scroll = qobject_cast<QScrollArea*>(m_scanPage))
        scroll->ensureVisible(0, 0);
    const QString text = m_scanField->text().trimmed();
    if (text.isEmpty())
        return;
    // Typed text goes as it is: only the scanner's codes are normalised.
    sendScan(text);
    m_scanField->clear();
    // clear() does not emit textEdited, so the arrow has to be switched off by hand.
    refreshScanRow();
}

// The single way out for typed and scanned codes, so both raise the same event. Callers trim the
// text and drop empty input first.
void MicrotomyHomeView::sendScan(const QString& text)
{
    m_areaBloc.add(GetJarDetailsEventMicrotomy{text, false, QString()});
}

void MicrotomyHomeView::handleBarcodeScan(const QString& code)
{
    // While the field has the focus a scanner's keys land in it as typed text, and handling the
    // code here too could send it twice.
    const bool onScreen = pageIndex() == scanPage && m_scanPage->isVisible();
    if (!onScreen || Utils::isLoaderVisible() || m_scanField->hasFocus())
        return;
    // The home must be the current route with no popup or overlay above it; otherwise the code is
    // dropped, not kept for later.
    if (Utils::navigatorKey().currentRoute() != Routes::microtomyHome || Utils::isPopupOpen() ||
        OverlayDialog::topRoute(this))
        return;
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return;
    QString normalised = trimmed;
    // For example "S24:12_3" is sent as "S24;12-3".
    normalised.replace(QLatin1Char(':'), QLatin1Char(';')).replace(QLatin1Char('_'), QLatin1Char('-'));
    // There is no on-screen keyboard to hide; the code goes once the event loop turns, and only
    // while the home is still there.
    QTimer::singleShot(0, this, [this, normalised] { sendScan(normalised); });
}

void MicrotomyHomeView::renderUser()
{
    // Null for every state other than the loaded one. The user display is then cleared, so that no
    // earlier name stays on view.
    const auto* loaded = std::get_if<MicrotomyHomeLoadedState>(&m_homeBloc.state());
    if (!loaded) {
        clearUser();
        return;
    }
    const QString name = MicrotomyHomeBloc::displayName(loaded->userModel);
    const QString org = MicrotomyHomeBloc::organizationLine(loaded->userModel);
    // Name and organisation each go out twice, in a shortened form and a longer one; for the name
    // the longer one is the model's formatted display name, not the string that was shortened.
    showUser(MicrotomyHomeBloc::shortened(name), loaded->userModel.formattedDisplayName,
             MicrotomyHomeBloc::shortened(org), org);
}

#include "moc_MicrotomyHomeView.cpp"
