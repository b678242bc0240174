/*
 * Shows a searchable grid of cards and lets the user confirm one of them. Typing runs setQuery(),
 * which rebuilds the cells from the matching items; placeCells() then positions them by hand for
 * the current viewport width. A tap stores the item's index, and done() either finishes with that
 * item or, for a slide package, passes the move to the link and stays open. The link's signals
 * close the popup later, with m_closing marking that the package edit has succeeded. Cells and
 * selection both refer to positions in m_options.items, so that list must not change while the
 * popup lives.
 */
#include "view/widgets/SearchableSelectionPopup.h"

#include "utils/Utils.h"
#include "utils/widgets/PixelFont.h"
#include "view/case_assembly_module/case_assembly_area/CaseAssemblyAreaService.h"
#include "view/shell/Theme.h"
#include "view/widgets/DialogParts.h"
#include "view/widgets/bloc/SearchableSelection.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Gives "#rrggbb" for use in style sheets; any alpha is dropped.
QString hex(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

// One card of the grid: the item's title centred, for a package its receiver and destination below.
class SelectionTile : public QWidget {
public:
    // The first line becomes the title and gets its text only in resizeEvent(), since eliding
    // needs the real width. Later lines are set here and are not elided.
    SelectionTile(const QStringList& lines, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("selectionCard"));
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 8, 12, 8);
        column->setSpacing(2);
        column->addStretch(1);
        for (int i = 0; i < lines.size(); ++i) {
            auto* label = new QLabel(this);
            label->setAlignment(Qt::AlignCenter);
            // With the horizontal size hint ignored, long text cannot force the card wider than
            // the cell it is given.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            if (i == 0) {
                label->setObjectName(QStringLiteral("selectionCardTitle"));
                label->setFont(Utils::pixelFont(16, QFont::DemiBold));
                m_title = label;
                m_titleText = lines.at(0);
            } else {
                label->setFont(Utils::pixelFont(15));
                label->setStyleSheet(
                    QStringLiteral("color: %1;").arg(hex(i == 1 ? Theme::nearBlack : Theme::cardBorder)));
                label->setText(lines.at(i));
            }
            column->addWidget(label);
        }
        column->addStretch(1);
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(8);
        shadow->setOffset(0, 1);
        shadow->setColor(QColor(0, 0, 0, 30));
        setGraphicsEffect(shadow);
        setSelected(false);
    }
    std::function<void()> onTap;
    void setSelected(bool selected)
    {
        m_selected = selected;
        if (m_title)
            m_title->setStyleSheet(
                QStringLiteral("color: %1;").arg(selected ? hex(Theme::brandBlue) : QStringLiteral("black")));
        update();
    }
    bool isSelected() const { return m_selected; }

protected:
    // The 24 is the left and right layout margin of 12 each, so a card 230 wide elides its title
    // at 206. The full text stays in m_titleText, which lets a card that grows again show more of
    // it.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (m_title)
            m_title->setText(
                m_title->fontMetrics().elidedText(m_titleText, Qt::ElideRight, std::max(0, width() - 24)));
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_selected ? Theme::brandBlue : QColor(Qt::black), 1.2));
        p.setBrush(Qt::white);
        // Half of the 1.2 pen width is taken off each side; without it the outer half of the
        // border would be cut at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 10, 10);
    }
    // The press is accepted because QWidget would otherwise pass it on to the parent, and the
    // release would then not come to this card.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    // A tap counts on release inside the card, so dragging off it before letting go cancels the
    // tap.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }

private:
    QLabel* m_title = nullptr;
    QString m_titleText;
    bool m_selected = false;
};

} // namespace

// Builds the options for moving a slide. The items are stored as CaseAssemblyPackageModel, the
// exact type isPackage() tests for, and that is what sends done() down the assignment path.
// onResult stays unset, and the link is kept as a plain pointer that the popup does not own.
SearchableSelectionPopup::Options
SearchableSelectionPopup::packageMove(const SlidePackageDetailsModel& details, const PackageSlideModel& slide,
                                      const QList<CaseAssemblyPackageModel>& packages,
                                      CaseAssemblySelectionLink* link)
{
    Options o;
    o.packageDetails = details;
    o.slide = slide;
    o.title = kPackageTitle;
    for (const CaseAssemblyPackageModel& p : packages)
        if (p.packageId != details.packageId)
            o.items.append(QVariant::fromValue(p));
    o.searchText = [](const QVariant& item) {
        return SearchableSelection::packageSearchText(item.value<CaseAssemblyPackageModel>());
    };
    o.notice = kPackageNotice;
    o.searchHint = kPackageHint;
    o.link = link;
    return o;
}

SearchableSelectionPopup::SearchableSelectionPopup(QWidget* window, Options options)
    : SelectionDialogBase(window), m_options(std::move(options))
{
    setObjectName(QStringLiteral("searchableSelectionPopup"));
    // Items without their own search text are matched by their string form, so rebuildGrid() can
    // call searchText without checking it.
    if (!m_options.searchText)
        m_options.searchText = [](const QVariant& item) { return item.toString(); };
    QWidget* host = hostWindow(window);
    // Without a host window the sizes come from 1280 by 800, which with the default width share of
    // 0.85 gives a panel of 1088 by 720.
    const QSize windowSize = host ? host->size() : QSize(1280, 800);

    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("selectionPanel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#selectionPanel { background: white; border-radius: 12px; }"));
    frame->setFixedSize(int(windowSize.width() * m_options.widthShare), int(windowSize.height() * 0.9));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* close = DialogParts::roundCloseButton(22, 2, frame);
    close->setObjectName(QStringLiteral("selectionClose"));
    connect(close, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    column->addWidget(DialogParts::titleBar(m_options.title, close, 18, 12, frame));

    // Search field, at the right.
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(24, 18, 24, 0);
    searchRow->addStretch(1);
    m_search = new QLineEdit(frame);
    m_search->setObjectName(QStringLiteral("selectionSearch"));
    m_search->setPlaceholderText(m_options.searchHint);
    m_search->setFixedHeight(42);
    m_search->setMaximumWidth(int(windowSize.width() * 0.27));
    // The minimum must not exceed the maximum set above. In a window 800 wide both are 216; from
    // about 963 upwards the minimum stays at 260.
    m_search->setMinimumWidth(std::min(260, int(windowSize.width() * 0.27)));
    m_search->setFont(Utils::pixelFont(16));
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding-left: 8px; }")
            .arg(hex(Theme::hintGrey)));
    m_search->addAction(DialogParts::searchIcon(), QLineEdit::LeadingPosition);
    // The clear button is a child of the field and belongs to no layout, so setQuery() moves it
    // into place each time the text changes.
    m_clear = new QToolButton(m_search);
    m_clear->setObjectName(QStringLiteral("selectionClear"));
    m_clear->setText(QStringLiteral("\u00D7"));
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setStyleSheet(QStringLiteral("QToolButton { border: none; color: %1; font-size: 20px; }")
                               .arg(hex(Theme::brandBlue)));
    m_clear->hide();
    // Clearing the field emits textChanged, so the grid is reset through the same path as typing.
    connect(m_clear, &QToolButton::clicked, this, [this] { m_search->clear(); });
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { setQuery(SearchableSelection::queryOf(text)); });
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);

    if (!m_options.notice.isEmpty())
        column->addWidget(CaseAssemblyAreaService::buildInfoBanner(m_options.notice, 12, frame, 0,
                                                                   QFont::DemiBold, QMargins(24, 12, 24, 0)));

    // The grid takes the remaining height.
    m_scroll = new QScrollArea(frame);
    m_scroll->setObjectName(QStringLiteral("selectionGrid"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area must leave the grid host's size alone, because placeCells() computes it from
    // the rows.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(DialogParts::thinScrollBarStyle(6));
    m_gridHost = new QWidget;
    m_gridHost->setObjectName(QStringLiteral("selectionGridHost"));
    m_scroll->setWidget(m_gridHost);
    DialogParts::whiteBackground(m_gridHost);
    // The viewport also changes width when the vertical scroll bar appears or goes, which the
    // popup's own resizeEvent() does not report.
    m_scroll->viewport()->installEventFilter(this);
    // This label shares the grid's box with the scroll area, and rebuildGrid() shows exactly one
    // of the two.
    m_noRecords = new QLabel(SearchableSelection::kNoRecords, frame);
    m_noRecords->setObjectName(QStringLiteral("selectionNoRecords"));
    m_noRecords->setAlignment(Qt::AlignCenter);
    m_noRecords->setFont(Utils::pixelFont(16, QFont::DemiBold));
    m_noRecords->setStyleSheet(QStringLiteral("color: %1;").arg(hex(Theme::brandBlue)));
    auto* gridBox = new QVBoxLayout;
    const QMargins m = m_options.gridMargins;
    gridBox->setContentsMargins(m.left(), m.top(), m.right(), m.bottom());
    gridBox->addWidget(m_scroll, 1);
    gridBox->addWidget(m_noRecords, 1);
    column->addLayout(gridBox, 1);

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 16, 24, 24);
    footer->addStretch(1);
    for (const SearchableSelectionAction& action : m_options.actions) {
        QPushButton* button = DialogParts::actionButton(action.label, frame);
        button->setObjectName(QStringLiteral("selectionAction:") + action.label);
        button->setMinimumWidth(action.minWidth);
        button->setMaximumWidth(action.maxWidth);
        button->setFixedHeight(action.height);
        // Nothing is selected yet; select() enables the buttons. Whatever its label, each action
        // runs done().
        button->setEnabled(false);
        connect(button, &QPushButton::clicked, this, [this] { done(); });
        m_actionButtons.append(button);
        footer->addWidget(button);
    }
    footer->addStretch(1);
    column->addLayout(footer);

    if (m_options.link) {
        connect(m_options.link, &CaseAssemblySelectionLink::editPackageSuccess, this,
                &SearchableSelectionPopup::onEditPackageSuccess);
        connect(m_options.link, &CaseAssemblySelectionLink::packageDetailsChanged, this,
                &SearchableSelectionPopup::onPackageDetailsChanged);
    }

    rebuildGrid();
    answerOnce(m_options.onResult);
}

SearchableSelectionPopup::~SearchableSelectionPopup() = default;

// Compares the stored type exactly, so a value that is merely convertible to a package does not
// count as one.
bool SearchableSelectionPopup::isPackage(const QVariant& item) const
{
    return item.metaType() == QMetaType::fromType<CaseAssemblyPackageModel>();
}

void SearchableSelectionPopup::setQuery(const QString& query)
{
    // The clear button follows the raw text, so it is updated before the early return for an
    // unchanged query.
    m_clear->setVisible(!m_search->text().isEmpty());
    // Keeps the button 6 from the right edge and centred in height: in a field 42 high, a button
    // 24 high sits at 9.
    m_clear->move(m_search->width() - m_clear->sizeHint().width() - 6,
                  (m_search->height() - m_clear->sizeHint().height()) / 2);
    if (query == m_query)
        return;
    m_query = query;
    rebuildGrid();
}

// Replaces every cell with new ones for the current query. Deleting them at once is possible
// because a card's tap only reaches select(), which never rebuilds, so no card is destroyed inside
// its own mouse handler. m_selected is left as it is: it indexes the full item list and keeps its
// meaning across searches.
void SearchableSelectionPopup::rebuildGrid()
{
    qDeleteAll(m_cellWidgets);
    m_cellWidgets.clear();
    QStringList texts;
    for (const QVariant& item : m_options.items)
        texts.append(m_options.searchText(item));
    m_visible = SearchableSelection::filter(texts, m_query);
    const bool none = m_visible.isEmpty();
    m_noRecords->setVisible(none);
    m_scroll->setVisible(!none);
    // With no match there is nothing to place, so m_columns keeps its last value while the cell
    // count goes to 0.
    if (none) {
        m_cells = 0;
        return;
    }
    for (int index : m_visible) {
        const QVariant& item = m_options.items.at(index);
        const QStringList lines =
            isPackage(item) ? SearchableSelection::packageCardLines(item.value<CaseAssemblyPackageModel>())
                            : QStringList{item.toString()};
        auto* tile = new SelectionTile(lines, m_gridHost);
        // An empty m_selected compares unequal to every index, so no card is marked before the
        // first tap.
        tile->setSelected(m_selected == index);
        // The captured index is the position in m_options.items, not the position in the filtered
        // grid.
        tile->onTap = [this, index] { select(index); };
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        tile->show();
        m_cellWidgets.append(tile);
    }
    m_cells = SearchableSelection::cellCount(int(m_visible.size()));
    // Plain empty widgets fill the grid up to m_cells. They must come after the cards, because
    // select() casts the first m_visible.size() cells to SelectionTile.
    for (int i = int(m_visible.size()); i < m_cells; ++i) {
        auto* empty = new QWidget(m_gridHost);
        empty->setObjectName(QStringLiteral("emptyCell"));
        empty->show();
        m_cellWidgets.append(empty);
    }
    placeCells();
}

// Divides the width left after the gaps of 16 among the columns and makes each cell 1.8 times as
// wide as high. A viewport of 1010 leaves 1000; with 4 columns a cell is (1000 - 48) / 4 = 238
// wide and about 132.2 high. Ten cells then take 3 rows and ceil(396.7 + 32) = 429 of height.
void SearchableSelectionPopup::placeCells()
{
    // 10 of margin on the right of the grid, beside its own scroll bar.
    const int available = std::max(0, m_scroll->viewport()->width() - 10);
    m_columns = SearchableSelection::columnCount(available, m_options.cardWidth);
    const double cellWidth = (available - (m_columns - 1) * 16.0) / m_columns;
    const double cellHeight = cellWidth / 1.8;
    // Integer division rounded up, so a partly filled last row still counts.
    const int rows = (int(m_cellWidgets.size()) + m_columns - 1) / m_columns;
    // Positions come from the unrounded cell size, so rounding errors do not add up along a row.
    // In 4 columns, cell 5 is in column 1 of row 1.
    for (int i = 0; i < m_cellWidgets.size(); ++i)
        m_cellWidgets.at(i)->setGeometry(int((i % m_columns) * (cellWidth + 16)),
                                         int((i / m_columns) * (cellHeight + 16)), int(cellWidth),
                                         int(std::round(cellHeight)));
    const int used = int(std::ceil(rows * cellHeight + std::max(0, rows - 1) * 16));
    // The host is at least as high as the viewport, so its white background also covers the space
    // below a short grid.
    m_gridHost->resize(m_scroll->viewport()->width(), std::max(used, m_scroll->viewport()->height()));
}

void SearchableSelectionPopup::resizeEvent(QResizeEvent* event)
{
    OverlayDialog::resizeEvent(event);
    // Placement waits for the event loop, when the layouts have given the viewport its new size.
    // With this popup as context, the call is dropped if the popup is destroyed first.
    QTimer::singleShot(0, this, [this] { placeCells(); });
}

bool SearchableSelectionPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        placeCells();
    // The event is only observed here and goes on to the base class in every case.
    return OverlayDialog::eventFilter(watched, event);
}

// Marks the card whose item index matches and unmarks the other visible ones. The cast holds
// because cards precede the filler cells and the loop ends at m_visible.size(). Once enabled, the
// buttons are not disabled again.
void SearchableSelectionPopup::select(int index)
{
    m_selected = index;
    for (int i = 0; i < m_visible.size() && i < m_cellWidgets.size(); ++i)
        static_cast<SelectionTile*>(m_cellWidgets.at(i))->setSelected(m_visible.at(i) == index);
    for (QPushButton* button : m_actionButtons)
        button->setEnabled(true);
}

// Confirms the selected item. A package does not finish the popup here: onEditPackageSuccess()
// does so once the edit is reported. Items of other types are returned at once as the result.
void SearchableSelectionPopup::done()
{
    if (!m_selected)
        return;
    const QVariant item = m_options.items.at(*m_selected);
    if (isPackage(item)) {
        // The move goes through pathologist assignment; the popup waits for the package edit.
        if (isVisible() && m_options.link && m_options.slide && m_options.packageDetails)
            m_options.link->showPathAssignmentDialog(SearchableSelection::assignmentEvent(
                item.value<CaseAssemblyPackageModel>(), *m_options.slide, *m_options.packageDetails));
        return;
    }
    finish(item);
}

void SearchableSelectionPopup::onEditPackageSuccess()
{
    if (m_closing)
        return; // later successes do nothing
    m_closing = true;
    // Closing waits until the emitter of the success signal has returned. The visibility test is
    // made then, since the popup may have been closed in between.
    QTimer::singleShot(0, this, [this] {
        // The move is done: the picker closes, also beneath the assignment dialog still on top
        // (closing it closes only itself).
        if (isVisible())
            finish(std::nullopt);
    });
}

// A second way to close after a successful edit: once the source package has no slides left, the
// popup finishes after kEmptyPackageCloseMs, provided it is then the top route. Changes reported
// before the success are ignored.
void SearchableSelectionPopup::onPackageDetailsChanged()
{
    if (!m_closing || !m_options.link)
        return;
    const PackageDetailsSnapshot state = m_options.link->packageDetailsState();
    // Missing details are not taken for an empty package; only a loaded package without slides
    // goes on.
    if (!state.packageDetails || !state.packageDetails->packageSlides.isEmpty())
        return;
    QTimer::singleShot(kEmptyPackageCloseMs, this, [this] {
        if (isTopRoute())
            finish(std::nullopt);
    });
}

void SearchableSelectionPopup::dismissRequested()
{
    // Esc closes the picker without a choice, only while it is the current route.
    if (isTopRoute())
        finish(std::nullopt);
}

#include "moc_SearchableSelectionPopup.cpp"
