/*
 * Keeps the full label in m_full apart from the text on display, so that each resize cuts the
 * original again and a widened button gets its whole label back.
 */
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeFailedButton.h"

#include "utils/ThemeColors.h"
#include "utils/widgets/DisplayWidgets.h"

#include <QFontMetrics>

BulkModeFailedButton::BulkModeFailedButton(int count, std::function<void()> onTap, QWidget* parent)
    : QPushButton(parent), m_count(count), m_full(QStringLiteral("Failed : %1").arg(count))
{
    setObjectName(QStringLiteral("bulkCardFailed"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setIcon(
        QIcon(Utils::svgPixmap(QStringLiteral("assets/case_assembly/clear_validation.svg"), QSize(18, 18))));
    setIconSize(QSize(18, 18));
    setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %1; border-radius: 6px;"
                       " padding: 4px 8px; text-align: left; }")
            .arg(ThemeColor::badgeRed, ThemeColor::tileFindings));
    setText(m_full);
    setToolTip(m_full);
    // Room for the whole text at the usual counts; a narrower column cuts it with an ellipsis.
    setMinimumWidth(std::min(160, fontMetrics().horizontalAdvance(m_full) + iconSize().width() + 36));
    // The handler is moved into the connection and lives as long as it does; an empty one is
    // skipped.
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void BulkModeFailedButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    elide();
}

void BulkModeFailedButton::elide()
{
    // One line, cut with an ellipsis when the column is narrow.
    const int room = width() - iconSize().width() - 24;
    // At a width of 100 the 18 px icon and the 24 px allowance leave 58 px for the text. Without
    // room the full text is set instead of a bare ellipsis.
    setText(room > 0 ? fontMetrics().elidedText(m_full, Qt::ElideRight, room) : m_full);
}

#include "moc_BulkModeFailedButton.cpp"
