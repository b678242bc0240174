#include "view/case_assembly_module/case_assembly_bulk_mode/BulkItemDelegate.h"

#include "utils/ThemeColors.h"
#include "utils/widgets/DisplayWidgets.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kFailedCard(0xFF, 0xEF, 0xF0);
const QColor kVerifiedStatus(0x69, 0x9F, 0x4C);
const QColor kIsolatedStatus(0xD7, 0xEB, 0xFB);
const QColor kSwitchOff(0xBD, 0xBD, 0xBD);
const QColor kSwitchDisabled(0x9E, 0x9E, 0x9E);
const QColor kShimmerBase(0xE0, 0xE0, 0xE0);
const QColor kShimmerBand(0xF5, 0xF5, 0xF5);
constexpr int kCardRadius = 6;
constexpr int kGroupGap = 10; // above a group's box
constexpr int kCellPadding = 8;

QColor colour(const QString& text, const QColor& fallback)
{
    const std::optional<Utils::Argb> argb = bulktable::colourOf(text);
    return argb ? QColor::fromRgba(*argb) : fallback;
}

} // namespace

BulkItemDelegate::BulkItemDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    m_clock.start();
}

QSize BulkItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // As wide as the list: the list gives each row its viewport's width.
    return {1, kRowHeight};
}

QRect BulkItemDelegate::cardRect(const QRect& rowRect)
{
    return rowRect.adjusted(BulkModeTable::kCardInset, 4, -BulkModeTable::kCardInset, -4);
}

QList<QRect> BulkItemDelegate::columnRects(const QRect& rowRect, BulkListGroupBy groupBy)
{
    const QRect card = cardRect(rowRect);
    const QMap<int, int> widths =
        BulkModeTable::buildBulkModeTableColumnWidths(groupBy, rowRect.width(), false);
    QList<QRect> out;
    int x = card.left();
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
        out.append(QRect(x, card.top(), it.value(), card.height()));
        x += it.value();
    }
    return out;
}

QRect BulkItemDelegate::switchRect(const QRect& rowRect, BulkListGroupBy groupBy)
{
    const int at =
        int(BulkModeTable::getFilteredBulkModeTableKeys(groupBy).indexOf(QStringLiteral("isDigitalSlide")));
    if (at < 0)
        return {};
    const QRect cell = columnRects(rowRect, groupBy).at(at + 2);
    return {cell.left() + kCellPadding, cell.center().y() - kSwitchHeight / 2, kSwitchWidth, kSwitchHeight};
}

QRect BulkItemDelegate::failedButtonRect(const QRect& rowRect, BulkListGroupBy groupBy, int count,
                                         const QFont& font) const
{
    const QRect cell = columnRects(rowRect, groupBy).last();
    const int textWidth = QFontMetrics(font).horizontalAdvance(failedButtonText(count));
    const int width = std::min(cell.width() - 2 * kCellPadding, textWidth + 18 + 28);
    return {cell.right() - kCellPadding - width + 1, cell.center().y() - 15, width, 30};
}

QString BulkItemDelegate::cellTooltip(const BulkScanItem& item, const QString& key)
{
    if (key == QLatin1String("facilityName") || key == QLatin1String("accessionNumber") ||
        key == QLatin1String("pathologist"))
        return bulktable::cellText(item, key);
    return {};
}

bool BulkItemDelegate::isAnimating() const
{
    const qint64 now = m_clock.elapsed();
    for (const auto& [value, since] : std::as_const(m_switches))
        if (now - since < kSwitchAnimationMs)
            return true;
    return false;
}

QPixmap BulkItemDelegate::icon(const QString& asset, int size, const QColor& tint) const
{
    const QString key = asset + QLatin1Char('|') + QString::number(size) + QLatin1Char('|') +
                        (tint.isValid() ? tint.name(QColor::HexArgb) : QString());
    auto it = m_icons.constFind(key);
    if (it == m_icons.constEnd())
        it = m_icons.insert(key,
                            Utils::svgPixmap(asset, QSize(size, size),
                                             tint.isValid() ? std::optional<QColor>(tint) : std::nullopt));
    return *it;
}

void BulkItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const BulkModeListModel*>(index.model());
    if (!model)
        return;
    ++m_painted;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const BulkModeListModel::Row& row = model->row(index.row());
    if (row.header)
        paintHeader(p, option.rect, row);
    else
        paintCard(p, option, *model, index.row());
    p->restore();
}

void BulkItemDelegate::paintGroupSides(QPainter* p, const QRect& rect,
                                       const BulkModeListModel::Row& row) const
{
    // A group is one bordered box: its header strip, then its cards between two side lines.
    if (!row.grouped)
        return;
    p->setPen(QPen(QColor(ThemeColor::outlineGrey), 1));
    const int top = row.header ? rect.top() + kGroupGap : rect.top();
    p->drawLine(rect.left() + 1, top, rect.left() + 1, rect.bottom());
    p->drawLine(rect.right() - 1, top, rect.right() - 1, rect.bottom());
    if (row.lastOfGroup)
        p->drawLine(rect.left() + 1, rect.bottom(), rect.right() - 1, rect.bottom());
}

void BulkItemDelegate::paintHeader(QPainter* p, const QRect& rect, const BulkModeListModel::Row& row) const
{
    const QRect strip(rect.left() + 1, rect.top() + kGroupGap, rect.width() - 2, rect.height() - kGroupGap);
    p->setRenderHint(QPainter::Antialiasing, false);
    p->fillRect(strip, colour(row.backgroundColor, Qt::white));
    p->setPen(QPen(QColor(ThemeColor::outlineGrey), 1));
    p->drawLine(strip.topLeft(), strip.topRight());
    paintGroupSides(p, rect, row);
    p->setPen(QPen(QColor(ThemeColor::dividerGrey), 1));
    p->drawLine(strip.bottomLeft(), strip.bottomRight());
    QFont bold = p->font();
    bold.setBold(true);
    p->setFont(bold);
    p->setPen(colour(row.fontColor, Qt::black));
    const QRect text = strip.adjusted(12, 0, -12, 0);
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(bold).elidedText(row.title, Qt::ElideRight, text.width()));
}

void BulkItemDelegate::paintShimmer(QPainter* p, const QRect& card) const
{
    // A grey bar with a lighter band sweeping across it once per period.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    p->fillPath(shape, Qt::white);
    const QRect bar = card.adjusted(12, card.height() / 2 - 8, -12, -(card.height() / 2 - 8));
    const qreal phase = qreal(m_clock.elapsed() % kShimmerPeriodMs) / kShimmerPeriodMs;
    QLinearGradient sweep(bar.left() - bar.width() + 2 * bar.width() * phase, 0,
                          bar.left() + 2 * bar.width() * phase, 0);
    sweep.setColorAt(0, kShimmerBase);
    sweep.setColorAt(0.5, kShimmerBand);
    sweep.setColorAt(1, kShimmerBase);
    QPainterPath barShape;
    barShape.addRoundedRect(QRectF(bar), 4, 4);
    p->fillPath(barShape, sweep);
    p->setPen(QPen(QColor(ThemeColor::outlineGrey), 1));
    p->drawPath(shape);
}

void BulkItemDelegate::paintSwitch(QPainter* p, const QRect& rect, const QString& key, bool value,
                                   bool enabled) const
{
    // Disabled: the darker track, the knob at the left whatever the value.
    const bool on = enabled && value;
    const qint64 now = m_clock.elapsed();
    auto it = m_switches.find(key);
    if (it == m_switches.end())
        it = m_switches.insert(key, {on, now - kSwitchAnimationMs});
    else if (it->first != on)
        *it = {on, now};
    const qreal progress = std::clamp(qreal(now - it->second) / kSwitchAnimationMs, 0.0, 1.0);
    const qreal position = on ? progress : 1.0 - progress; // 0 left, 1 right
    const QColor track = !enabled ? kSwitchDisabled : on ? QColor(ThemeColor::brandBlue) : kSwitchOff;
    const QRectF r(rect);
    p->setPen(Qt::NoPen);
    p->setBrush(track);
    p->drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const qreal knob = r.height() - 4;
    const qreal x = r.left() + 2 + position * (r.width() - 4 - knob);
    p->setBrush(Qt::white);
    p->drawEllipse(QRectF(x, r.top() + 2, knob, knob));
}

void BulkItemDelegate::paintCard(QPainter* p, const QStyleOptionViewItem& option,
                                 const BulkModeListModel& model, int index) const
{
    const BulkModeListModel::Row& row = model.row(index);
    const BulkScanItem& item = row.entry.item;
    const QRect card = cardRect(option.rect);
    paintGroupSides(p, option.rect, row);
    if (model.isShimmer(index)) {
        paintShimmer(p, card);
        return;
    }
    const int failures = model.failedCount(index);
    const bool failedLook = failures > 0;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    if (failedLook) {
        // Raised: a soft shadow under the card.
        p->fillPath(shape.translated(0, 2), QColor(0, 0, 0, 40));
    }
    p->fillPath(shape, failedLook ? kFailedCard : QColor(Qt::white));

    const BulkListGroupBy groupBy = model.groupBy();
    const QList<QRect> columns = columnRects(option.rect, groupBy);
    const QStringList keys = BulkModeTable::getFilteredBulkModeTableKeys(groupBy);

    // Status: green with a pin for a verified slide, light blue with a pause for an isolated one;
    // the display text above the icon.
    {
        p->save();
        p->setClipPath(shape);
        const QRect status = columns.at(0);
        p->fillRect(status, item.isIsolated ? kIsolatedStatus : kVerifiedStatus);
        const QColor ink = item.isIsolated ? QColor(ThemeColor::brandBlue) : QColor(Qt::white);
        QFont small = option.font;
        small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
        p->setFont(small);
        p->setPen(ink);
        const QFontMetrics fm(small);
        // Two lines: cut to one, "A1-10 H&E" and "A1-11 H&E" both read "A1-1…".
        const QString label = Utils::twoLines(fm, item.displayLabel, status.width() - 4);
        const int textHeight = fm.height() * int(label.count(QLatin1Char('\n')) + 1);
        const int block = textHeight + 2 + 16;
        const int top = status.center().y() - block / 2;
        p->drawText(QRect(status.left() + 2, top, status.width() - 4, textHeight), Qt::AlignCenter, label);
        p->drawPixmap(status.center().x() - 8, top + textHeight + 2,
                      icon(item.isIsolated ? QStringLiteral("assets/case_assembly/pause_circle.svg")
                                           : QStringLiteral("assets/case_assembly/pin_check.svg"),
                           16, ink));
        p->restore();
    }
    // Priority: a filled circle in the priority's colour.
    if (const std::optional<Utils::Argb> priority = bulktable::priorityColour(item.isPriority)) {
        const QRect cell = columns.at(1);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor::fromRgba(*priority));
        p->drawEllipse(QRect(cell.center().x() - 9, cell.center().y() - 9, 18, 18));
    }
    p->setFont(option.font);
    const QFontMetrics fm(option.font);
    for (int i = 0; i < keys.size(); ++i) {
        const QString& key = keys.at(i);
        const QRect cell = columns.at(i + 2).adjusted(kCellPadding, 0, -kCellPadding, 0);
        if (key == QLatin1String("isDigitalSlide")) {
            paintSwitch(p, switchRect(option.rect, groupBy), row.entry.key, item.isDigitalSlide,
                        item.isDigitalPathEnabled);
            continue;
        }
        const QString text = bulktable::cellText(item, key);
        if (key == QLatin1String("pathologist") && text != QLatin1String("N/A")) {
            // The pathologist in a box of their colour; a grey border when the font colour is none.
            const std::optional<Utils::Argb> font = bulktable::colourOf(item.pathologistFontColor);
            const QString shown = fm.elidedText(text, Qt::ElideRight, cell.width() - 16);
            const QRect box(cell.left(), cell.center().y() - fm.height() / 2 - 4,
                            std::min(cell.width(), fm.horizontalAdvance(shown) + 16), fm.height() + 8);
            p->setPen(font ? QPen(Qt::NoPen) : QPen(QColor(ThemeColor::outlineGrey), 1));
            p->setBrush(colour(item.pathologistBackgroundColor, Qt::transparent));
            p->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            p->setPen(font ? QColor::fromRgba(*font) : QColor(Qt::black));
            p->drawText(box.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, shown);
            continue;
        }
        p->setPen(QColor(ThemeColor::primaryText));
        p->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(text, Qt::ElideRight, cell.width()));
    }
    // The failed button, right-aligned in the last column; nothing there for a slide without one.
    if (failures > 0) {
        const QRect button = failedButtonRect(option.rect, groupBy, failures, option.font);
        const QColor red(ThemeColor::badgeRed);
        p->setPen(QPen(red, 1));
        p->setBrush(QColor(ThemeColor::tileFindings));
        p->drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p->drawPixmap(button.left() + 8, button.center().y() - 9,
                      icon(QStringLiteral("assets/case_assembly/clear_validation.svg"), 18));
        p->setPen(red);
        const QRect text = button.adjusted(8 + 18 + 6, 0, -8, 0);
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(failedButtonText(failures), Qt::ElideRight, text.width()));
    }
    p->setPen(QPen(QColor(ThemeColor::outlineGrey), 1));
    p->setBrush(Qt::NoBrush);
    p->drawPath(shape);
}

#include "moc_BulkItemDelegate.cpp"
