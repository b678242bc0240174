/*
 * Lets the user pick comment templates from a searchable grid and returns the resulting text and
 * ids to the awaiting caller. A DialogState holds search, selection and text; each search or tap
 * goes to it first, then renderTiles rebuilds the buttons and layoutTiles places them. That state
 * exists only when a cassette is loaded, so the methods that use it test for it. Both ways of
 * closing hand over a list of two strings, text and joined ids, which open() turns back into a
 * Result.
 */
#include "view/microtomy_module/slides/SlideCommentDialogue.h"

#include "app/CorvaLog.h"
#include "utils/Activity.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/ThemeValues.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/widgets/DialogParts.h"
#include "view/widgets/PadWidgets.h"
#include "view/widgets/RouteAwait.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace slidecomments;

namespace {

// A chosen tile is white on blue, the others blue on white. The text colour needs HexArgb because
// the plain name would drop the alpha: 0.8 becomes cc in front of the colour digits.
QString tileStyle(bool chosen)
{
    QColor faded = Theme::templateBlue;
    faded.setAlphaF(0.8);
    return QStringLiteral(
               "QPushButton { color: %1; background: %2; border: 1.3px solid %3; border-radius: 10px;"
               " padding: 0 8px; }")
        .arg(chosen ? QStringLiteral("white") : faded.name(QColor::HexArgb),
             chosen ? Theme::brandBlue.name() : QStringLiteral("white"), Theme::templateBlue.name());
}

} // namespace

// The opening text and ids are stored besides m_state, since closing must be able to return them
// when no state was created. A loaded cassette without a comment list still gets a state, with an
// empty list, and then shows the "No templates found." widget.
SlideCommentDialogue::SlideCommentDialogue(QWidget* window, QString comments, QString ids)
    : KeyedRoute(window), m_openingComments(comments), m_openingIds(ids)
{
    setObjectName(QStringLiteral("slideCommentDialogue"));
    const MicrotomyAreaLoaded* open = CorvaLog::current().get<MicrotomyAreaBloc>().loaded();
    if (open)
        m_state.emplace(comments, ids, open->slideComments.value_or(QList<OrganizationCommentsModel>{}));

    QWidget* host = hostWindow(window);
    // The fallback size serves when there is no host window. With 1280 by 800 the frame becomes
    // 1152 wide and 615 high, as the fraction of 615.38 is cut off.
    const QSize area = host ? host->size() : QSize(1280, 800);
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("slideCommentPanel"));
    padwidgets::styleBlueFrame(frame, QStringLiteral("slideCommentBody"), 12, 12);
    frame->setFixedSize(int(area.width() * 0.9), int(area.height() / 1.3));
    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(2, 0, 2, 2);
    outer->setSpacing(0);

    auto* header = new QWidget(frame);
    header->setFixedHeight(60);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 0, 8, 0);
    QPushButton* close = padwidgets::closeIcon(36, header);
    close->setObjectName(QStringLiteral("slideCommentClose"));
    connect(close, &QPushButton::clicked, this, &SlideCommentDialogue::closeUnchanged);
    auto* title = new QLabel(QStringLiteral("Slide Comments"), header);
    title->setObjectName(QStringLiteral("slideCommentTitle"));
    title->setFont(Theme::font(24, QFont::DemiBold));
    title->setStyleSheet(QStringLiteral("color: white;"));
    title->setAlignment(Qt::AlignCenter);
    // A gap as wide as the close icon on the other side keeps the title near the middle of the
    // header.
    headerRow->addSpacing(close->width());
    headerRow->addWidget(title, 1);
    headerRow->addWidget(close);
    outer->addWidget(header);

    m_body = new QWidget(frame);
    m_body->setObjectName(QStringLiteral("slideCommentBody"));
    m_body->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(12);
    outer->addWidget(m_body, 1);

    auto* searchBox = new QWidget(m_body);
    searchBox->setFixedSize(350, 43);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->setSpacing(0);
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(QStringLiteral("slideCommentSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setFixedHeight(43);
    m_search->setStyleSheet(Theme::textFieldStyle(8));
    m_searchIcon = new QToolButton(searchBox);
    m_searchIcon->setObjectName(QStringLiteral("slideCommentSearchIcon"));
    m_searchIcon->setFixedSize(43, 43);
    m_searchIcon->setIconSize(QSize(22, 22));
    m_searchIcon->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_searchIcon);
    // textChanged also fires when the program sets the text, which is why searchEdited needs its
    // m_settingSearch guard.
    connect(m_search, &QLineEdit::textChanged, this, &SlideCommentDialogue::searchEdited);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { searchEdited(m_search->text()); });
    // clear() alone emits nothing when the field is already empty, so the state is cleared and the
    // tiles are drawn here in any case.
    connect(m_searchIcon, &QToolButton::clicked, this, [this] {
        m_search->clear();
        if (m_state)
            m_state->clearSearch();
        renderTiles();
    });
    column->addWidget(searchBox, 0, Qt::AlignRight);

    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("slideCommentTemplates"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Not resizable, because layoutTiles gives the grid a fixed size of its own, and the scroll
    // range follows from that.
    m_scroll->setWidgetResizable(false);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(DialogParts::thinScrollBarStyle(8));
    QPalette white = m_scroll->viewport()->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_scroll->viewport()->setPalette(white);
    m_scroll->viewport()->setAutoFillBackground(true);
    m_grid = new QWidget;
    m_grid->setObjectName(QStringLiteral("slideCommentGrid"));
    DialogParts::whiteBackground(m_grid);
    m_scroll->setWidget(m_grid);
    column->addWidget(m_scroll, 1);
    m_empty = Utils::noRecordsFoundWidget(QStringLiteral("No templates found."), 16, m_body);
    m_empty->setObjectName(QStringLiteral("slideCommentNoTemplates"));
    // Takes the same stretch as the scroll area, as only one of the two is visible at a time once
    // there is a state.
    column->addWidget(m_empty, 1);

    m_save = new QPushButton(QStringLiteral("Save"), m_body);
    m_save->setObjectName(QStringLiteral("slideCommentSave"));
    m_save->setFixedSize(110, 42);
    m_save->setFont(Theme::font(18));
    m_save->setStyleSheet(Theme::primaryButtonStyle(QStringLiteral("border-radius: 6px;")));
    // The text and ids come from the state, so they include all taps so far. The order in the list
    // matters, since open() reads the text at 0 and the ids at 1.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_state)
            return;
        const Result result = m_state->save();
        closeWith(QStringList{result.text, joinIds(result.ids)});
    });
    column->addWidget(m_save, 0, Qt::AlignHCenter);

    // Without a loaded cassette the body is empty; Esc and the close icon still close.
    for (QWidget* child :
         {searchBox, static_cast<QWidget*>(m_scroll), m_empty, static_cast<QWidget*>(m_save)})
        child->setVisible(m_state.has_value());
    // Must follow the loop above, which shows all four widgets when there is a state. This call
    // then hides the ones that do not apply, such as Save before anything has changed.
    renderTiles();
}

// Shows the dialog and suspends until it has finished. The arguments are kept for the case that no
// value arrives.
QCoro::Task<Result> SlideCommentDialogue::open(QWidget* window, QString comments, QString ids)
{
    auto* dialog = new SlideCommentDialogue(window, comments, ids);
    // The value is copied out when finished is emitted and lives in shared memory, so it can still
    // be read after the wait even if the dialog is gone by then. The connection is made before
    // showRoute so that no early close is missed.
    auto value = std::make_shared<QVariant>();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, value] { *value = dialog->value(); });
    dialog->showRoute();
    co_await routeFinished(dialog);
    const QStringList values = value->toStringList();
    if (values.size() != 2) // gone without closing: as if closed unchanged
        co_return Result{comments.trimmed(), splitIds(ids)};
    co_return Result{values.at(0), splitIds(values.at(1))};
}

// The state answers with the search text it keeps. If that differs from the typed text it is
// written back with the cursor at the end, and the flag stops the textChanged this causes from
// starting another search.
void SlideCommentDialogue::searchEdited(const QString& text)
{
    if (m_settingSearch || !m_state)
        return;
    const QString kept = m_state->search(text);
    if (kept != text) {
        m_settingSearch = true;
        m_search->setText(kept);
        m_search->setCursorPosition(int(kept.size()));
        m_settingSearch = false;
    }
    renderTiles();
}

// Redraws everything that depends on the state: the search icon, the tiles, which of grid and
// empty notice is visible, and the Save button. The icon shows a cancel sign as soon as there is
// search text.
void SlideCommentDialogue::renderTiles()
{
    if (!m_state)
        return;
    m_searchIcon->setIcon(
        QIcon(Utils::svgPixmap(m_state->searchText().isEmpty() ? QStringLiteral("assets/common/search.svg")
                                                               : QStringLiteral("assets/common/cancel.svg"),
                               QSize(22, 22), Theme::brandBlue)));
    qDeleteAll(m_tiles);
    m_tiles.clear();
    const QList<OrganizationCommentsModel> shown = m_state->shown();
    for (const OrganizationCommentsModel& entry : shown) {
        auto* tile = new QPushButton(m_grid);
        tile->setObjectName(QStringLiteral("slideCommentTile"));
        tile->setProperty("templateId", templateId(entry));
        tile->setProperty("chosen", m_state->isSelected(entry));
        tile->setFont(Theme::font(15));
        tile->setCursor(Qt::PointingHandCursor);
        tile->setStyleSheet(tileStyle(m_state->isSelected(entry)));
        // The full name is stored as a property because the button's text gets cut to the tile
        // width. layoutTiles starts from this property each time, so a wider window brings the
        // missing letters back.
        tile->setProperty("templateName", entry.templateName);
        tile->setText(Utils::buttonText(entry.templateName));
        tile->setToolTip(Utils::plainToolTip(entry.templateName));
        connect(tile, &QPushButton::clicked, this, [this, entry] {
            m_state->toggle(entry);
            renderTiles();
        });
        // A child created after its parent is already on screen stays hidden until it is shown
        // explicitly.
        tile->show();
        m_tiles.append(tile);
    }
    m_scroll->setVisible(!shown.isEmpty());
    m_empty->setVisible(shown.isEmpty());
    m_save->setVisible(m_state->changed());
    // Comes last, as it needs the finished tile list.
    layoutTiles();
}

// Places the tiles row by row with gaps of 15 across and 30 down. For a width of 1000 and 3
// columns a tile is (1000 - 30) / 3 = 323 wide and 323 * 11 / 50 = 71 high, so columns start at 0,
// 338 and 676 and rows are 101 apart. The lower limits keep the sizes usable while the viewport is
// still very narrow.
void SlideCommentDialogue::layoutTiles()
{
    if (!m_state)
        return;
    const int width = std::max(100, m_scroll->viewport()->width());
    m_columns = columnsFor(width);
    const int tileWidth = (width - (m_columns - 1) * 15) / m_columns;
    const int tileHeight = std::max(24, tileWidth * 11 / 50);
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / m_columns;
        const int col = i % m_columns;
        m_tiles.at(i)->setGeometry(col * (tileWidth + 15), row * (tileHeight + 30), tileWidth, tileHeight);
        // One line, cut to fit.
        const QFontMetrics metrics(m_tiles.at(i)->font());
        // The 20 pixels taken off leave room for the tile's padding of 8 and border of 1.3 on both
        // sides, 18.6 in all.
        m_tiles.at(i)->setText(
            Utils::buttonText(metrics.elidedText(m_tiles.at(i)->property("templateName").toString(),
                                                 Qt::ElideRight, std::max(10, tileWidth - 20))));
    }
    // Rounds up, so 7 tiles in 3 columns need 3 rows, with a height of 3 * 71 + 2 * 30 = 273. Zero
    // rows are handled separately, as the formula would give -30.
    const int rows = (int(m_tiles.size()) + m_columns - 1) / m_columns;
    m_grid->setFixedSize(width, rows == 0 ? 0 : rows * tileHeight + (rows - 1) * 30);
}

// Only the geometry is recomputed; the existing tiles are kept.
void SlideCommentDialogue::resizeEvent(QResizeEvent* event)
{
    KeyedRoute::resizeEvent(event);
    layoutTiles();
}

void SlideCommentDialogue::showEvent(QShowEvent* event)
{
    KeyedRoute::showEvent(event);
    // Waits one turn of the event loop, so that the layouts have run and the viewport has its real
    // width.
    QTimer::singleShot(0, this, [this] { layoutTiles(); });
}

// Used by the close icon and by Esc. It sends the same pair of strings as Save, so the caller
// needs no separate path for cancelling.
void SlideCommentDialogue::closeUnchanged()
{
    const Result result =
        m_state ? m_state->cancel() : Result{m_openingComments.trimmed(), splitIds(m_openingIds)};
    closeWith(QStringList{result.text, joinIds(result.ids)});
}

// Takes Esc in every case and leaves all other keys alone. While enterHeld() is true, Esc is
// swallowed without closing the dialog.
bool SlideCommentDialogue::handleKey(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape)
        return false;
    if (enterHeld())
        return true;
    Utils::updateLastUpdatedTime();
    closeUnchanged();
    return true;
}

#include "moc_SlideCommentDialogue.cpp"
