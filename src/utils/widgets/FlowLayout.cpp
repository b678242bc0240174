/*
 * Wraps items into centred rows, with one routine, arrange, both measuring and placing them. Qt
 * asks heightForWidth for the height at a given width, which runs arrange without moving anything,
 * and later calls setGeometry, which runs it again and places the items. Both passes use the same
 * size hints, so the measured height matches the placed rows.
 */
#include "utils/widgets/FlowLayout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), m_hSpace(horizontalSpacing), m_vSpace(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing)
    : m_hSpace(horizontalSpacing), m_vSpace(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items and deletes them here; the widgets inside belong to their parent
    // widget.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const
{
    // Items can each take a row of their own, so the widest and the tallest single item set the
    // minimum.
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // The preferred size is that of a single row without wrapping.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        const QSize hint = item->sizeHint();
        width += hint.width() + (width > 0 ? m_hSpace : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // Split into rows first, then centre each row.
    QList<QList<QLayoutItem*>> rows(1);
    int rowWidth = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const int w = item->sizeHint().width();
        // With width 100, spacing 10 and three items of 40, the second ends at 90 and the third
        // would end at 140, so it wraps. An item wider than the area still gets a row, since an
        // empty row never wraps.
        if (!rows.last().isEmpty() && rowWidth + m_hSpace + w > area.width()) {
            rows.append(QList<QLayoutItem*>());
            rowWidth = 0;
        }
        rowWidth += (rows.last().isEmpty() ? 0 : m_hSpace) + w;
        rows.last().append(item);
    }
    int y = area.top();
    bool placed = false;
    for (const auto& row : rows) {
        if (row.isEmpty())
            continue;
        int width = 0;
        int height = 0;
        for (QLayoutItem* item : row) {
            width += item->sizeHint().width();
            height = std::max(height, item->sizeHint().height());
        }
        width += m_hSpace * int(row.size() - 1);
        // A row of 90 in 100 starts at 5; one that is too wide starts at the left edge.
        int x = area.left() + std::max(0, (area.width() - width) / 2);
        for (QLayoutItem* item : row) {
            const QSize hint = item->sizeHint();
            if (apply)
                item->setGeometry(QRect(QPoint(x, y + (height - hint.height()) / 2), hint));
            x += hint.width() + m_hSpace;
        }
        y += height + m_vSpace;
        placed = true;
    }
    const QMargins m = contentsMargins();
    // Takes off the spacing added after the last row.
    return (placed ? y - m_vSpace - area.top() : 0) + m.top() + m.bottom();
}
