/*
 * Shows the cassettes of a request as tiles grouped by jar and carries out the choice of one.
 * Typing, the search button and scans go through applyFilter(), which works out m_shown and calls
 * rebuild() for headings, tiles, count and tab order; a change of the home state calls rebuild()
 * alone. Focus events mark the current tile, and handleKey() closes the picker, enters the tiles
 * or clicks the focused one. pick() checks the choice against the loaded home state, closes the
 * picker and then hands the cassette to the embedding service or the home bloc.
 */
#include "view/embedding_module/embedding_home/EmbeddingCassetteDetailsPopUp.h"

#include "app/CorvaLog.h"
#include "data/Constants.h"
#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/Utils.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/FlowLayout.h"
#include "utils/widgets/PixelFont.h"
#include "view/embedding_module/embedding/EmbeddingView.h"
#include "view/embedding_module/embedding/bloc/EmbeddingService.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeRules.h"
#include "view/shell/Theme.h"
#include "view/widgets/DialogParts.h"
#include "view/widgets/PadWidgets.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

EmbeddingHomeBloc& homeBloc()
{
    return CorvaLog::current().get<EmbeddingHomeBloc>();
}

QString tileStyle(bool embedded)
{
    Q_UNUSED(embedded);
    // %1 colours both text and border, while %2 and %3 apply only to the focused tile, whose
    // border grows from 1 to 3 pixels.
    return QStringLiteral(
               "QPushButton { background: white; color: %1; border: 1px solid %1; border-radius: 8px;"
               " text-align: left; padding: 0 12px; font-size: 16px; }"
               "QPushButton:focus { border: 3px solid %2; background: %3; }")
        .arg(Theme::brandBlue.name(), Theme::lightBlue.name(), Theme::lightGreyBorder.name());
}

} // namespace

EmbeddingCassetteDetailsPopUp::EmbeddingCassetteDetailsPopUp(QWidget* window, CassettePickerRequest request)
    : KeyedRoute(window), m_request(std::move(request))
{
    setObjectName(QStringLiteral("embeddingCassettePicker"));
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("cassettePickerPanel"));
    padwidgets::styleBlueFrame(frame, QStringLiteral("cassettePickerBody"));
    const QWidget* host = hostWindow(window);
    // The size is taken once, at three quarters of the host window. Without a host the fallback
    // gives 960 by 600.
    const QSize area = host ? host->size() : QSize(1280, 800);
    frame->setFixedSize(int(area.width() * 0.75), int(area.height() * 0.75));
    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(2, 0, 2, 2);
    outer->setSpacing(0);

    auto* header = new QWidget(frame);
    header->setFixedHeight(60);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 0, 8, 0);
    m_title = padwidgets::title(QString(), 24, header);
    m_title->setObjectName(QStringLiteral("cassettePickerTitle"));
    m_close = padwidgets::closeIcon(32, header);
    m_close->setObjectName(QStringLiteral("cassettePickerClose"));
    connect(m_close, &QPushButton::clicked, this, [this] { closeWith(); });
    row->addWidget(m_title, 1);
    row->addWidget(m_close);
    outer->addWidget(header);

    auto* body = new QWidget(frame);
    body->setObjectName(QStringLiteral("cassettePickerBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 14, 12, 14);
    column->setSpacing(12);
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(0);
    m_search = new QLineEdit(body);
    m_search->setObjectName(QStringLiteral("cassettePickerSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search Cassette"));
    m_search->setFixedSize(350, 43);
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; border-right: none; padding: 0 8px; }")
            .arg(Theme::grey.name()));
    m_searchButton = new QToolButton(body);
    m_searchButton->setObjectName(QStringLiteral("cassettePickerSearchButton"));
    m_searchButton->setFocusPolicy(Qt::NoFocus);
    m_searchButton->setFixedSize(43, 43);
    m_searchButton->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; }").arg(Theme::brandBlue.name()));
    searchRow->addWidget(m_search);
    searchRow->addWidget(m_searchButton);
    searchRow->addStretch(1);
    column->addLayout(searchRow);

    m_empty = new QLabel(kNoCassette, body);
    m_empty->setObjectName(QStringLiteral("cassettePickerEmpty"));
    m_empty->setFont(Utils::pixelFont(18));
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty, 1);
    auto* scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("cassettePickerScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(DialogParts::thinScrollBarStyle(6));
    m_list = new QWidget(scroll);
    m_list->setObjectName(QStringLiteral("cassettePickerList"));
    DialogParts::whiteBackground(m_list);
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(4, 4, 12, 4);
    m_listColumn->setSpacing(10);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);
    outer->addWidget(body, 1);

    // textEdited comes from the user's edits only, not from setText(). Writing the cleaned text
    // back therefore does not call this again, and code that sets the box must call applyFilter()
    // itself.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString allowed = Constants::onlyLettersNumbersAndSpecialCharacters().apply(typed);
        // Written back only when a character was dropped, because setText() moves the cursor to
        // the end and would disturb typing in the middle.
        if (allowed != typed)
            m_search->setText(allowed);
        Utils::updateLastUpdatedTime();
        // Leading blanks do not filter.
        QString filter = allowed;
        // The box keeps its blanks: " ab" filters by "ab", and a box of blanks alone filters by
        // nothing but still shows the clear icon.
        while (!filter.isEmpty() && filter.front().isSpace())
            filter.remove(0, 1);
        applyFilter(filter);
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { applyFilter(m_search->text()); });
    connect(m_searchButton, &QToolButton::clicked, this, [this] {
        // clear() does not emit textEdited, so the filter is reset by hand. The button takes no
        // focus itself, and the box gets it back for the next search.
        m_search->clear();
        applyFilter(QString());
        m_search->setFocus();
    });
    // The close button clears the highlight when it gains or loses the focus.
    m_close->installEventFilter(this);
    m_listener = new BarcodeKeyboardListener(this, [this](const QString& code) { onScanned(code); });
    // The state decides only whether m_shown may be displayed, so the current filter is kept and
    // not worked out again. pick() cuts this connection before it closes the picker.
    connect(&homeBloc(), &BlocBase::stateChanged, this, [this] { rebuild(); });
    applyFilter(QString());
    m_search->setFocus();
}

EmbeddingCassetteDetailsPopUp::~EmbeddingCassetteDetailsPopUp() = default;

void EmbeddingCassetteDetailsPopUp::open(QWidget* window, CassettePickerRequest request)
{
    auto* picker = new EmbeddingCassetteDetailsPopUp(window, std::move(request));
    picker->showRoute();
    // The constructor set the focus before the route was shown; this puts it in the search box
    // again afterwards.
    picker->m_search->setFocus();
}

void EmbeddingCassetteDetailsPopUp::applyFilter(const QString& filter)
{
    // Filters the request's full list each time, so a shorter text brings tiles back.
    m_shown = EmbeddingHomeRules::filterCassettes(m_request.cassettes, filter);
    rebuild();
}

void EmbeddingCassetteDetailsPopUp::rebuild()
{
    // Without a loaded home state nothing is listed and the count is 0. m_shown stays untouched,
    // so the tiles return once the state is loaded.
    const bool loaded = homeBloc().loaded() != nullptr;
    const QList<CassetteDetailsModel> shown = loaded ? m_shown : QList<CassetteDetailsModel>();
    // Counts the cassettes that passed the filter, not the whole request: three matches end the
    // title with " (3)".
    m_title->setText(m_request.title + QStringLiteral(" (") + QString::number(shown.size()) +
                     QStringLiteral(")"));
    m_searchButton->setIcon(
        QIcon(Utils::svgPixmap(m_search->text().isEmpty() ? QStringLiteral("assets/common/search.svg")
                                                          : QStringLiteral("assets/common/close_circle.svg"),
                               QSize(22, 22), QColor(Qt::white))));
    m_searchButton->setIconSize(QSize(22, 22));
    // Later: a rebuild may run inside a tile's own click.
    while (QLayoutItem* item = m_listColumn->takeAt(0)) {
        // The closing stretch is an item without a widget. Old widgets are hidden first because
        // deleteLater() leaves them alive, and visible, until the event loop runs.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Emptied before new tiles are made, so that eventFilter() and handleKey() no longer match old
    // tiles still waiting for deletion.
    m_tiles.clear();
    m_empty->setVisible(shown.isEmpty());
    // The list's parent is the scroll area's viewport, so the scroll area itself is two levels up.
    // It and the empty text take turns.
    m_list->parentWidget()->parentWidget()->setVisible(!shown.isEmpty());
    // The tab order is chained from here: search box, tiles in display order, close button. With
    // no tiles the search box leads straight to the close button.
    QWidget* previous = m_search;
    for (const EmbeddingHomeRules::CassetteGroup& group : EmbeddingHomeRules::groupByJar(shown)) {
        auto* heading = new QLabel(group.title, m_list);
        heading->setObjectName(QStringLiteral("cassettePickerGroup"));
        heading->setFont(Utils::pixelFont(18, QFont::DemiBold));
        heading->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::brandBlue.name()));
        m_listColumn->addWidget(heading);
        auto* tilesBox = new QWidget(m_list);
        auto* flow = new FlowLayout(tilesBox, 20, 20);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const CassetteDetailsModel& cassette : group.cassettes) {
            auto* tile = new QPushButton(Utils::buttonText(cassette.cassetteDisplayName), tilesBox);
            tile->setObjectName(QStringLiteral("cassettePickerTile"));
            tile->setProperty("cassetteLabel", cassette.cassetteLableId);
            tile->setFixedSize(EmbeddingHomeRules::pickerTileWidth(cassette.cassetteDisplayName), 55);
            tile->setFocusPolicy(Qt::StrongFocus);
            // Keeps the tile from acting as a dialog's default button, which Enter would press
            // from another field. For the focused tile handleKey() takes Enter.
            tile->setAutoDefault(false);
            tile->setStyleSheet(tileStyle(cassette.embeddingStatus));
            if (cassette.embeddingStatus) {
                // The green check of an embedded cassette, at the tile's right end.
                auto* mark = new QLabel(tile);
                mark->setObjectName(QStringLiteral("cassettePickerEmbedded"));
                // As drawn, green with its white check: a tint would fill the check in too.
                mark->setPixmap(
                    Utils::svgPixmap(QStringLiteral("assets/common/check_circle.svg"), QSize(24, 24)));
                mark->setFixedSize(24, 24);
                // Needs the fixed tile size set above. A tile 200 wide puts the mark at x 166,
                // leaving 10 pixels to its right, and at y 15.
                mark->move(tile->width() - 34, (55 - 24) / 2);
            }
            tile->installEventFilter(this);
            // The cassette is captured by value because the groups and the filtered list are local
            // to this rebuild.
            connect(tile, &QPushButton::clicked, this, [this, cassette] { pick(cassette); });
            flow->addWidget(tile);
            QWidget::setTabOrder(previous, tile);
            previous = tile;
            // Appended in the order of the tab chain; handleKey() relies on the first entry being
            // the first tile.
            m_tiles.append(tile);
        }
        m_listColumn->addWidget(tilesBox);
        // Shown at once, so that the focus chain holds the new tiles right away.
        if (m_list->isVisible()) {
            heading->show();
            tilesBox->show();
        }
    }
    m_listColumn->addStretch(1);
    QWidget::setTabOrder(previous, m_close);
}

// Marks one tile and clears the mark on the rest; a null tile clears them all. The visible border
// comes from the :focus rule in tileStyle().
void EmbeddingCassetteDetailsPopUp::highlight(QPushButton* tile)
{
    for (QPushButton* t : std::as_const(m_tiles))
        t->setProperty("highlighted", t == tile);
}

bool EmbeddingCassetteDetailsPopUp::eventFilter(QObject* watched, QEvent* event)
{
    // When the focus moves between tiles, the FocusOut of the old one comes before the FocusIn of
    // the new one, so the new tile ends up marked.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        auto* tile = qobject_cast<QPushButton*>(watched);
        if (tile && m_tiles.contains(tile))
            highlight(event->type() == QEvent::FocusIn ? tile : nullptr);
        else if (watched == m_close)
            highlight(nullptr);
    }
    return KeyedRoute::eventFilter(watched, event);
}

// Returns true for a key it has used up and false to leave the key to others.
bool EmbeddingCassetteDetailsPopUp::handleKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        closeWith();
        return true;
    }
    // With the focus nowhere, Tab goes straight to the first tile and skips the search box.
    if (event->key() == Qt::Key_Tab && isFocusOnNothing() && !m_tiles.isEmpty()) {
        m_tiles.first()->setFocus(Qt::TabFocusReason);
        return true;
    }
    // The focus widget may be null or belong elsewhere; the cast and the lookup in m_tiles let
    // only this picker's tiles through, not its close button.
    auto* tile = qobject_cast<QPushButton*>(QApplication::focusWidget());
    if (tile && m_tiles.contains(tile) &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        tile->click();
        return true;
    }
    return false;
}

void EmbeddingCassetteDetailsPopUp::focusMovedToNothing()
{
    highlight(nullptr);
}

void EmbeddingCassetteDetailsPopUp::onScanned(const QString& code)
{
    // Only for the picker on top, with no overlay; a scan never picks.
    if (!isVisible() || !isTopRoute() || Utils::isLoaderVisible())
        return;
    if (code.trimmed().isEmpty())
        return;
    const QString normalized = EmbeddingHomeRules::normalizeScannedCode(code);
    QGuiApplication::inputMethod()->hide();
    // setText() does not emit textEdited, so the character filter is not run on a scanned code and
    // applyFilter() is called directly.
    m_search->setText(normalized);
    applyFilter(normalized);
}

// Takes a copy because the caller's cassette lives in a tile's click handler, and closing the
// picker may take the tile with it.
void EmbeddingCassetteDetailsPopUp::pick(CassetteDetailsModel cassette)
{
    Utils::updateLastUpdatedTime();
    EmbeddingHomeBloc& home = homeBloc();
    const auto* loaded = home.loaded();
    if (!loaded)
        return;
    // Copied now, since loaded points into the home state and must not be read once that state
    // changes.
    const CassetteDetailsModel open = loaded->currentCassette;
    // Only the embedding screen has a cassette open, so the home skips this test. Case is ignored:
    // "ab1" matches "AB1". The picker stays up for another choice.
    if (m_request.fromEmbeddingScreen &&
        cassette.cassetteLableId.compare(open.cassetteLableId, Qt::CaseInsensitive) == 0) {
        Utils::showSnackBar(kAlreadyOpened);
        return;
    }
    // An unfinished previous stage stops the pick only if the state does not allow overriding it;
    // the picker stays up here too.
    if (!cassette.isPreviousStateValidated && !loaded->overridePreviousStateValidation) {
        Utils::loadAudio(Sounds::errorAlert);
        Utils::showSnackBar(EmbeddingHomeBloc::kCompletePreviousStage);
        return;
    }
    // The request and the host are copied out before closing, so the steps after closeWith() need
    // no member of the picker.
    const CassettePickerRequest request = m_request;
    // The pick changes the home state; the closing picker no longer follows it.
    disconnect(&homeBloc(), nullptr, this, nullptr);
    QWidget* host = hostWindow(parentWidget());
    closeWith();
    if (request.fromEmbeddingScreen) {
        // The embedding screen this picker was opened from; nothing happens once it is gone.
        EmbeddingView* screen = host ? host->findChild<EmbeddingView*>() : nullptr;
        if (!screen)
            return;
        // Takes both the open and the picked cassette. An overridable previous stage leads here as
        // well, without the question the home path asks below.
        detach(CorvaLog::current().get<EmbeddingService>().openPicked(
                   screen->context(), open, cassette, request.configuration, request.redoEmbedding,
                   request.redoEmbeddingReason),
               QStringLiteral("Error opening the picked cassette: "));
        return;
    }
    // Getting here means that overriding is allowed. This comes before the embedded test, so a
    // cassette with both conditions goes to the override and not to the redo question.
    if (!cassette.isPreviousStateValidated) {
        Utils::loadAudio(Sounds::errorAlert);
        home.overridePreviousStage(cassette, request.configuration);
        return;
    }
    // An embedded cassette is not opened directly; the question about redoing comes first.
    if (cassette.embeddingStatus) {
        detach(home.askRedo(cassette, request.configuration),
               QStringLiteral("Error asking to redo the embedding: "));
        return;
    }
    // What remains is validated and not yet embedded, so it opens without a question.
    home.openCassette(cassette, request.configuration);
}

#include "moc_EmbeddingCassetteDetailsPopUp.cpp"
