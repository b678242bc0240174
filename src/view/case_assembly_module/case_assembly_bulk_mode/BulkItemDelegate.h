#pragma once

// Paints the bulk slide list's rows: a card per slide (BulkItemCard: status indicator, priority
// marker, one cell per shown column, the digital switch and the failed button), the shimmer that
// stands for a card while its case is validated (BulkModeShimmer), and a group's header strip.
// Rows are painted, never built as widgets: a list of thousands costs what is on screen.

#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkModeListModel.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

class BulkItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 60;
    static constexpr int kSwitchWidth = 46;
    static constexpr int kSwitchHeight = 23;
    static constexpr int kShimmerPeriodMs = 1500;
    static constexpr int kSwitchAnimationMs = 150;

    explicit BulkItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Geometry of a card row in `rowRect`, shared by the painting and the view's taps.
    static QRect cardRect(const QRect& rowRect);
    // Column index to its rect (card height) for the shown columns of `groupBy`.
    static QList<QRect> columnRects(const QRect& rowRect, BulkListGroupBy groupBy);
    static QRect switchRect(const QRect& rowRect, BulkListGroupBy groupBy);
    // The failed button's rect for `count` failures, right-aligned in the last column.
    QRect failedButtonRect(const QRect& rowRect, BulkListGroupBy groupBy, int count, const QFont& font) const;
    static QString failedButtonText(int count) { return QStringLiteral("Failed : %1").arg(count); }
    // The text a cell shows in full (its tooltip); empty where the cell has none.
    static QString cellTooltip(const BulkScanItem& item, const QString& key);

    // Rows painted since the last reset (tests: scrolling paints what is on screen only).
    int paintedRows() const { return m_painted; }
    void resetPaintedRows() { m_painted = 0; }
    // A switch whose value changed a moment ago still moves its knob.
    bool isAnimating() const;

private:
    void paintHeader(QPainter* p, const QRect& rect, const BulkModeListModel::Row& row) const;
    void paintCard(QPainter* p, const QStyleOptionViewItem& option, const BulkModeListModel& model,
                   int index) const;
    void paintShimmer(QPainter* p, const QRect& card) const;
    void paintGroupSides(QPainter* p, const QRect& rect, const BulkModeListModel::Row& row) const;
    void paintSwitch(QPainter* p, const QRect& rect, const QString& key, bool value, bool enabled) const;
    // An SVG asset as drawn, kept once made; no tint keeps the image's own colours.
    QPixmap icon(const QString& asset, int size, const QColor& tint = QColor()) const;

    mutable int m_painted = 0;
    mutable QHash<QString, QPixmap> m_icons;
    QElapsedTimer m_clock;
    // Per record key: the value last painted and when it changed (the knob's slide).
    mutable QHash<QString, std::pair<bool, qint64>> m_switches;
};
