/*
 * Builds the complete table in the constructor: one header grid, then one grid per slide, placed
 * directly in the table or inside a card for each group. Header and rows are separate layouts, so
 * their columns line up only because both call setColumns() and put text i in grid column i + 2.
 * The column hidden by the grouping is blank in the header and skipped in the rows, which leaves
 * the other columns where they were. The buttons of a row hand the table's copy of the details and
 * the row's slide to the two handlers.
 */
#include "view/case_assembly_module/case_assembly_home/PackageSlidesTable.h"

#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/ThemeValues.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageSlidesRules.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace packageslides;
using Utils::priorityColor;
using Utils::svgPixmap;

namespace {

// A header or slide cell; the grouping leaves some out.
QLabel* cell(const QString& text, QWidget* parent, const QString& name = {}, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    if (bold)
        label->setStyleSheet(QStringLiteral("font-weight: 600;"));
    return label;
}

// Columns: label, priority, the six texts, actions.
void setColumns(QGridLayout* grid)
{
    // There are nine columns: 2 to 6 take the first five texts with stretch 2, and 7 takes the
    // sixth with half that stretch. A width changed for the header or the rows alone would break
    // the alignment between them.
    grid->setColumnMinimumWidth(0, 110);
    grid->setColumnMinimumWidth(1, 20);
    for (int c = 2; c < 7; ++c)
        grid->setColumnStretch(c, 2);
    grid->setColumnStretch(7, 1);
    grid->setColumnMinimumWidth(8, 80);
}

} // namespace

// The details are copied, so a later click still passes the data the table was drawn from.
// m_hidden holds a header's text, not its position, and is matched against headerTexts().
PackageSlidesTable::PackageSlidesTable(const SlidePackageDetailsModel& details, const QString& search,
                                       std::optional<BulkListGroupBy> groupBy, SlideAction onMove,
                                       SlideAction onDelete, QWidget* parent)
    : QWidget(parent), m_details(details), m_hidden(hiddenColumn(groupBy)), m_onMove(std::move(onMove)),
      m_onDelete(std::move(onDelete))
{
    setObjectName(QStringLiteral("packageSlidesTable"));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QStringList headers = headerTexts();
    {
        auto* header = new QWidget(this);
        header->setObjectName(QStringLiteral("packageSlidesHeader"));
        header->setMinimumHeight(40);
        auto* grid = new QGridLayout(header);
        setColumns(grid);
        for (int i = 0; i < headers.size(); ++i) {
            // A hidden header keeps an empty label instead of being dropped: with header 1 hidden,
            // grid column 3 is blank and header 2 still stands in column 4.
            const QString text = m_hidden && *m_hidden == headers.at(i) ? QString() : headers.at(i);
            auto* h = cell(text, header, QStringLiteral("packageSlidesHeader_%1").arg(i), true);
            // The sixth text is right-aligned here and in slideRow(), so the heading stands over
            // its values.
            if (i == 5)
                h->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(h, 0, i + 2);
        }
        rows->addWidget(header);
    }
    const QList<SlideGroup> groups = tableGroups(details.packageSlides, search, groupBy);
    // Runs on across the groups instead of starting again: groups of three and two slides get row
    // indexes 0 to 2 and 3 to 4.
    int index = 0;
    for (int g = 0; g < groups.size(); ++g) {
        const SlideGroup& group = groups.at(g);
        // Without grouping the rows go straight into the table's own layout, and the group's title
        // is not shown.
        if (!groupBy) {
            for (const PackageSlideModel& s : group.slides)
                rows->addWidget(slideRow(s, this, index++));
            continue;
        }
        auto* groupCard = new QFrame(this);
        groupCard->setObjectName(QStringLiteral("packageSlideGroup"));
        // The id selector keeps the border and the background on the card; a bare rule would
        // cascade to the rows and labels inside it.
        groupCard->setStyleSheet(
            QStringLiteral("#packageSlideGroup { border: 1px solid #E0E0E0; border-radius: 8px;"
                           " background: white; }"));
        auto* shadow = new QGraphicsDropShadowEffect(groupCard);
        shadow->setBlurRadius(6);
        shadow->setOffset(0, 1);
        shadow->setColor(QColor(0, 0, 0, 25));
        groupCard->setGraphicsEffect(shadow);
        auto* column = new QVBoxLayout(groupCard);
        auto* title = cell(group.title, groupCard, QStringLiteral("packageSlideGroupTitle"), true);
        column->addWidget(title);
        auto* divider = new QFrame(groupCard);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
        for (const PackageSlideModel& s : group.slides)
            column->addWidget(slideRow(s, groupCard, index++));
        // The gap goes before each card except the first, so three groups get two gaps and none
        // trails at the end.
        if (g > 0)
            rows->addSpacing(12);
        rows->addWidget(groupCard);
    }
}

// Builds one row as a child of the given parent, the table or a group card; the caller adds it to
// a layout and supplies the running index.
QWidget* PackageSlidesTable::slideRow(const PackageSlideModel& s, QWidget* parent, int index)
{
    const QStringList headers = headerTexts();
    auto* row = new QFrame(parent);
    row->setObjectName(QStringLiteral("packageSlideRow"));
    // The rows share one object name, so these two properties are what tells them apart.
    row->setProperty("slideMaterialId", s.slideMaterialId);
    row->setProperty("rowIndex", index);
    row->setMinimumHeight(64);
    auto* grid = new QGridLayout(row);
    setColumns(grid);
    // The label in white bold on a green block, a white check pin under it.
    auto* block = new QWidget(row);
    block->setObjectName(QStringLiteral("packageSlideBlock"));
    block->setAttribute(Qt::WA_StyledBackground);
    block->setStyleSheet(QStringLiteral("#packageSlideBlock { background: %1; border-radius: 4px; }")
                             .arg(Theme::tickedGreen.name()));
    // Equals the minimum width of column 0 in setColumns(), so the block fills that column without
    // pushing the texts out of line with the header.
    block->setFixedWidth(110);
    auto* blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(4, 4, 4, 4);
    blockColumn->setSpacing(2);
    auto* badge = new QLabel(s.displayLabel, block);
    badge->setObjectName(QStringLiteral("packageSlideLabel"));
    badge->setWordWrap(true);
    // Room for two lines and two spare pixels: a line spacing of 16 gives 34. Longer labels are
    // cut off, so they cannot stretch the row.
    badge->setMaximumHeight(badge->fontMetrics().lineSpacing() * 2 + 2);
    badge->setStyleSheet(QStringLiteral("color: white; font-weight: 700; background: transparent;"));
    blockColumn->addWidget(badge);
    auto* pin = new QLabel(block);
    pin->setPixmap(svgPixmap(QStringLiteral("assets/case_assembly/pin_check.svg"), QSize(16, 16), Qt::white));
    pin->setStyleSheet(QStringLiteral("background: transparent;"));
    blockColumn->addWidget(pin);
    grid->addWidget(block, 0, 0);
    grid->addWidget(priorityColor(s.priority, QMargins(), row), 0, 1);
    // The order has to match headerTexts(), because index i picks the header, the hidden column
    // and the grid position alike. The header list needs at least as many entries as this one.
    const QStringList texts{s.accessionNumber,   s.patientName, s.physicianName,
                            s.physicianLocation, s.scannedBy,   s.slides};
    for (int i = 0; i < texts.size(); ++i) {
        // Nothing is added for the hidden column, but i still advances, so the texts after it keep
        // their grid columns.
        if (m_hidden && *m_hidden == headers.at(i))
            continue;
        auto* c = cell(texts.at(i), row, QStringLiteral("packageSlideCell_%1").arg(i));
        if (i == 5)
            c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(c, 0, i + 2);
    }
    auto* actions = new QHBoxLayout;
    auto* moveButton = new QToolButton(row);
    moveButton->setObjectName(QStringLiteral("packageSlideMove"));
    moveButton->setIcon(QIcon(svgPixmap(QStringLiteral("assets/case_assembly/img_move.svg"), QSize(20, 20))));
    // Tool buttons draw only their icon by default, so this text does not appear beside it.
    moveButton->setText(QStringLiteral("Move"));
    moveButton->setIconSize(QSize(22, 22));
    moveButton->setAutoRaise(true);
    // The slide is captured by value, since s refers into the constructor's local group list,
    // which is gone by the time of a click.
    connect(moveButton, &QToolButton::clicked, this, [this, s] {
        if (m_onMove)
            m_onMove(m_details, s);
    });
    auto* deleteButton = new QToolButton(row);
    deleteButton->setObjectName(QStringLiteral("packageSlideDelete"));
    deleteButton->setIcon(QIcon(svgPixmap(QStringLiteral("assets/common/delete.svg"), QSize(20, 20))));
    deleteButton->setText(QStringLiteral("Delete"));
    deleteButton->setIconSize(QSize(22, 22));
    deleteButton->setAutoRaise(true);
    connect(deleteButton, &QToolButton::clicked, this, [this, s] {
        // Either handler may be empty; its button is still shown, but a click does nothing.
        if (m_onDelete)
            m_onDelete(m_details, s);
    });
    actions->addWidget(moveButton);
    actions->addWidget(deleteButton);
    grid->addLayout(actions, 0, 8);
    return row;
}

#include "moc_PackageSlidesTable.cpp"
