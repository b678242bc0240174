/*
 * Builds the embedding home out of a scan page and a page with the cassettes of the day, both
 * created through builders given to the base frame. Text from the field and codes from the barcode
 * listener become the same lookup event on the home bloc. Changes of the bloc's state come back
 * through render(), which updates the user, the list of the blocks page and the chip with the
 * count. The page widgets may not exist yet when render() or a scan arrives, so shared code tests
 * them first.
 */
#include "view/embedding_module/embedding_home/EmbeddingHomeView.h"

#include "app/CorvaLog.h"
#include "data/Constants.h"
#include "data/models/ModuleName.h"
#include "utils/LandingPageUtils.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/embedding_module/embedding_home/BlockScanned.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeRules.h"
#include "view/shell/Theme.h"
#include "view/widgets/PadWidgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

EmbeddingHomeBloc& homeBloc()
{
    return CorvaLog::current().get<EmbeddingHomeBloc>();
}

} // namespace

EmbeddingHomeView::EmbeddingHomeView(QWidget* parent)
    : StationHomeFrame({QStringLiteral("embeddingHome"), ModuleName::embedding}, parent)
{
    setObjectName(QStringLiteral("embeddingHome"));
    setScanPageBuilder([this] { return buildScanPage(); });
    addStationPage(blocksPage, kBlocksTitle, [this] { return buildBlocksPage(); });
    // Typed text does not survive leaving the scan page. The field is missing until that page has
    // been built.
    setOnLeavingScan([this] {
        if (m_scanField)
            m_scanField->clear();
    });
    // A new scan page shows its chip at once.
    setOnScanPageShown([this] { render(); });
    // The sign-out goes on by itself; the sign-in screen shows at once, as on every other screen.
    setOnSignOut([this] {
        homeBloc().add(stationhome::OnLogOutEvent{false});
        signedOut(false);
    });
    m_listener = new BarcodeKeyboardListener(this, [this](const QString& code) { onScanned(code); });

    EmbeddingHomeBloc& bloc = homeBloc();
    // Connected before the two load events are sent, so none of the changes they cause is missed.
    // The direct render() draws whatever state the bloc already has.
    connect(&bloc, &BlocBase::stateChanged, this, &EmbeddingHomeView::render);
    render();
    bloc.add(EmbeddingLoadHomeEvent{});
    bloc.add(EmbeddingGetCassetteByUserIdEvent{});
}

EmbeddingHomeView::~EmbeddingHomeView() = default;

QWidget* EmbeddingHomeView::buildScanPage()
{
    // Created without a parent and returned, so the caller takes it over.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("embeddingScanPage"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* page = new QWidget(scroll);
    QVBoxLayout* column = landingColumn(page);
    column->addWidget(landingTitle(QStringLiteral("Embedding"), QStringLiteral("embeddingHomeHeading"), page),
                      0, Qt::AlignHCenter);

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
    // Only a click focuses the field, not Tab. This matters because onScanned() ignores codes
    // while the field has the focus.
    m_scanField->setFocusPolicy(Qt::ClickFocus);
    padwidgets::filterAsTyped(m_scanField, Constants::accessionNumberInputFormatters());
    m_scanField->setStyleSheet(
        QStringLiteral("QLineEdit { padding: 8px; border: 1px solid %1; border-radius: 4px; "
                       "font-size: 16px; } QLineEdit:focus { border: 2px solid %2; }")
            .arg(Theme::grey.name(), Theme::brandBlue.name()));
    fieldRow->addWidget(m_scanField, 1);
    m_submit = new QToolButton(card);
    m_submit->setObjectName(QStringLiteral("embeddingScanSubmit"));
    // A click on the button leaves the focus where it was.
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
        // Blanks alone keep the button disabled, in line with submit(), which drops blank text.
        const bool enabled = m_scanField && !m_scanField->text().trimmed().isEmpty();
        m_submit->setEnabled(enabled);
        m_submit->setIcon(QIcon(Utils::svgPixmap(QStringLiteral("assets/common/arrow_forward.svg"),
                                                 QSize(28, 28), enabled ? Theme::brandBlue : Theme::grey)));
    };
    // Also runs when submit() clears the field, so the message is worked out again for empty text
    // and the button is disabled.
    connect(m_scanField, &QLineEdit::textChanged, this, [this, refreshSubmit](const QString& text) {
        m_scanError->setText(LandingPageUtils::validateAccNum(text));
        refreshSubmit();
    });
    // Enter also scrolls the page to its top; the button leaves it where it is.
    connect(m_scanField, &QLineEdit::returnPressed, this, [this] { submit(m_scanField->text(), true); });
    connect(m_submit, &QToolButton::clicked, this, [this] { submit(m_scanField->text(), false); });
    // No textChanged has come yet, so the button gets its first icon and disabled state here.
    refreshSubmit();

    column->addStretch(1);
    // The chip at the bottom right.
    m_chipHolder = new QWidget(page);
    m_chipHolder->setObjectName(QStringLiteral("embeddingChipHolder"));
    // Built with the holder as parent, the layout installs itself there, and render() finds it
    // through layout().
    new QHBoxLayout(m_chipHolder);
    m_chipHolder->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_chipHolder, 0, Qt::AlignRight | Qt::AlignBottom);
    // render() computes -1 or a real count, never -2, so its next run fills the new holder. If the
    // old value of, say, 4 were kept, an unchanged count would leave the holder empty.
    m_chipCount = -2;
    scroll->setWidget(page);
    return scroll;
}

void EmbeddingHomeView::mousePressEvent(QMouseEvent* event)
{
    // A press that reaches this widget takes the focus from the field, after which scans go
    // through onScanned() again.
    if (m_scanField && m_scanField->hasFocus())
        m_scanField->clearFocus();
    QWidget::mousePressEvent(event);
}

void EmbeddingHomeView::submit(const QString& text, bool scrollToTop)
{
    // The cast gives null while there is no scan page, and the scroll is then skipped.
    if (scrollToTop)
        if (auto* scroll = qobject_cast<QScrollArea*>(scanPageWidget()))
            scroll->ensureVisible(0, 0);
    // " A1 " is sent as "A1"; blank text sends nothing and leaves the field as it is.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    // Typed or scanned into the field: sent as entered, no character replaced.
    homeBloc().add(EmbeddingGetCassetteDetailsEvent{trimmed});
    m_scanField->clear();
}

void EmbeddingHomeView::onScanned(const QString& code)
{
    QWidget* page = scanPageWidget();
    // Scans count only while the scan page is the current one and on screen, with no loader over
    // it.
    if (pageIndex() != scanPage || !page || !page->isVisible() || Utils::isLoaderVisible())
        return;
    // A focused field receives the keys itself and sends them through submit(); handling the code
    // here too could look it up twice.
    if (m_scanField && m_scanField->hasFocus())
        return;
    // Nothing may lie above this screen: no dialog, picker or other screen.
    if (Utils::isPopupOpen() || OverlayDialog::topRoute(this) ||
        Utils::navigatorKey().currentRoute() != Routes::embeddingHome)
        return;
    if (code.trimmed().isEmpty())
        return;
    // Unlike text sent by submit(), a code caught here is normalized first, and dropped if nothing
    // is left.
    const QString normalized = EmbeddingHomeRules::normalizeScannedCode(code);
    if (normalized.isEmpty())
        return;
    homeBloc().add(EmbeddingGetCassetteDetailsEvent{normalized});
}

QWidget* EmbeddingHomeView::buildBlocksPage()
{
    const auto* loaded = homeBloc().loaded();
    QList<CassetteDetailsModel> list;
    // Without a loaded state or a list for the day the page starts empty; render() hands it the
    // list later.
    if (loaded && loaded->cassettesForTheDay)
        list = *loaded->cassettesForTheDay;
    // The true puts the page in its inside-home form: no title bar, and tiles that open their
    // cassette. The back action captures nothing, so it does not depend on this view still
    // existing.
    m_blocks = new BlockScanned(list, QStringLiteral("Total Count"), true, [] {
        Utils::navigatorKey().navigate({Routes::embeddingHome, RouteRequest::Mode::replace, {}});
    });
    return m_blocks;
}

void EmbeddingHomeView::render()
{
    const EmbeddingHomeState& state = homeBloc().state();
    // Signed out: the sign-in screen is already on its way (the power button and the session
    // watch show it themselves).
    if (std::holds_alternative<EmbeddingLogoutLoadedState>(state))
        return;
    const auto* loaded = std::get_if<EmbeddingHomeLoadedState>(&state);
    if (loaded) {
        const EmbeddingHomeRules::AppBarUser user = EmbeddingHomeRules::appBarUser(loaded->userModel);
        // A user without an organization gets an empty text in its place.
        showUser(user.name, user.nameToolTip, user.organization.value_or(QString()),
                 user.organizationToolTip);
    } else {
        clearUser();
    }
    // This replaces only the page's source list; its tiles follow at the next change of its
    // filter.
    if (m_blocks && loaded && loaded->cassettesForTheDay)
        m_blocks->setCassettes(*loaded->cassettesForTheDay);

    if (!m_chipHolder)
        return;
    // -1 stands for a list not known yet and differs from 0: an empty day shows a chip with "0",
    // an unknown one the busy placeholder.
    const int count = loaded && loaded->cassettesForTheDay ? int(loaded->cassettesForTheDay->size()) : -1;
    // Most of the work below is skipped when the number is the same, so a state change that keeps
    // the count leaves the chip alone.
    if (count == m_chipCount)
        return;
    m_chipCount = count;
    QLayout* layout = m_chipHolder->layout();
    // Removes the old chip or placeholder, so the holder shows one or the other and not both.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (count >= 0) {
        QPushButton* chip =
            Utils::customChip([this] { showPage(blocksPage); }, QStringLiteral("Blocks Scanned (Today)"),
                              QString::number(count), m_chipHolder);
        chip->setObjectName(QStringLiteral("embeddingBlocksChip"));
        layout->addWidget(chip);
    } else {
        // Holds the chip's place with a busy bar until a count is known; the change from -1 to a
        // count then replaces it.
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

#include "moc_EmbeddingHomeView.cpp"
