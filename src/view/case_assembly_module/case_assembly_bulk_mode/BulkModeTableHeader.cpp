/*
 * Paints the titles above the bulk list, taking its column widths from the list's viewport and not
 * from its own size, since a scrollbar makes the two differ. A resize of that viewport triggers a
 * repaint, and paintEvent() works the columns out anew each time. Grouping decides both the titles
 * and the widths, so the two stay in step.
 */
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeTableHeader.h"

#include "utils/ThemeColors.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>

BulkModeTableHeader::BulkModeTableHeader(QWidget* list, QWidget* parent) : QWidget(parent), m_list(list)
{
    setObjectName(QStringLiteral("bulkTableHeader"));
    setFixedHeight(40);
    // The list's rows are as wide as its viewport: the header follows its size.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(list))
        area->viewport()->installEventFilter(this);
}

void BulkModeTableHeader::setGroupBy(BulkListGroupBy groupBy)
{
    if (groupBy == m_groupBy)
        return;
    m_groupBy = groupBy;
    update();
}

QStringList BulkModeTableHeader::titles() const
{
    QStringList out;
    for (const QString& key : BulkModeTable::getFilteredBulkModeTableKeys(m_groupBy))
        out.append(BulkModeTable::title(key));
    return out;
}

// Falls back to the header's own width when the list is gone or is not a scroll area.
int BulkModeTableHeader::rowWidth() const
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_list.data()))
        return area->viewport()->width();
    return width();
}

QList<QRect> BulkModeTableHeader::columnRects() const
{
    const QMap<int, int> widths = BulkModeTable::buildBulkModeTableColumnWidths(m_groupBy, rowWidth(), true);
    QList<QRect> out;
    int x = BulkModeTable::kHeaderInset;
    // QMap runs in ascending key order, so the rectangles come out by column index, each starting
    // where the last one ended: widths 40 and 30 start at the inset and at the inset + 40.
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
        out.append(QRect(x, 0, it.value(), height()));
        x += it.value();
    }
    return out;
}

bool BulkModeTableHeader::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        update();
    return QWidget::eventFilter(watched, event);
}

void BulkModeTableHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixels put the 1 px outline on pixel centres, which keeps it sharp under
    // antialiasing.
    const QRectF box(BulkModeTable::kCardInset + 0.5, 2.5, rowWidth() - 2 * BulkModeTable::kCardInset - 1.0,
                     height() - 5.0);
    p.setPen(QPen(QColor(ThemeColor::outlineGrey), 1));
    p.setBrush(QColor(207, 216, 220, 128));
    p.drawRoundedRect(box, 6, 6);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(QColor(ThemeColor::brandBlue));
    const QFontMetrics fm(bold);
    const QList<QRect> columns = columnRects();
    const QStringList shown = titles();
    for (int i = 0; i < shown.size(); ++i) {
        // Skips the two columns without a title; 8 px on either side keep neighbouring titles
        // apart.
        const QRect cell = columns.at(i + 2).adjusted(8, 0, -8, 0);
        p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(shown.at(i), Qt::ElideRight, cell.width()));
    }
}

#include "moc_BulkModeTableHeader.cpp"
