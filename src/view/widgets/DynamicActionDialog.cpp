/*
 * Shows a message over the window with one button for each action it is given. The constructor
 * builds the whole content into the panel supplied by OverlayDialog and limits its width to a
 * share of the host window. A button closes the dialog first and then runs its action's callback,
 * while a dismissal closes it without running one. Both close with Rejected, so the result code
 * does not tell which way was taken; only the callback does.
 */
#include "view/widgets/DynamicActionDialog.h"

#include "utils/ThemeColors.h"
#include "utils/widgets/FlowLayout.h"
#include "utils/widgets/PixelFont.h"
#include "view/shell/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Paints a circled exclamation mark. The circle spans 2 to 20 and its pen of 2 reaches one pixel
// further, so the outline stays inside the 22 pixels.
QPixmap errorOutlineIcon()
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::brandBlue, 2));
    p.drawEllipse(QRectF(2, 2, 18, 18));
    p.drawLine(QPointF(11, 6.5), QPointF(11, 12.5));
    p.drawPoint(QPointF(11, 15.5));
    return pm;
}

} // namespace

DynamicActionDialog::DynamicActionDialog(QWidget* window, const QString& title, const QString& message,
                                         QList<DialogActionModel> actions)
    : OverlayDialog(window, QColor(0, 0, 0, 138), true), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("dynamicActionDialog"));
    QWidget* host = OverlayDialog::hostWindow(window);
    // Without a host window the width is reckoned from 1280. There, two actions give a panel of at
    // most 460 and three give 512.
    const int windowWidth = host ? host->width() : 1280;
    const double share = m_actions.size() >= 3 ? 0.40 : 0.36;

    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("dynamicActionPanel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#dynamicActionPanel { background: white; border-radius: 16px; }"));
    frame->setMinimumWidth(200);
    // The lower bound keeps the maximum from falling under the minimum set above: a window 500
    // wide would otherwise give 180.
    frame->setMaximumWidth(std::max(200, int(windowWidth * share)));
    setPanelAlignment(Qt::AlignCenter, QMargins(24, 0, 24, 0));

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 18, 0, 18);
    layout->setSpacing(0);

    auto* heading = new QHBoxLayout;
    heading->addStretch(1);
    auto* titleLabel = new QLabel(title, frame);
    titleLabel->setObjectName(QStringLiteral("dynamicActionTitle"));
    titleLabel->setFont(Utils::pixelFont(18, QFont::Bold));
    titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::brandBlue.name()));
    heading->addWidget(titleLabel);
    heading->addSpacing(6);
    auto* icon = new QLabel(frame);
    icon->setPixmap(errorOutlineIcon());
    heading->addWidget(icon);
    heading->addStretch(1);
    layout->addLayout(heading);
    auto* line = new QWidget(frame);
    line->setFixedSize(107, 2);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(Theme::brandBlue.name()));
    layout->addWidget(line, 0, Qt::AlignHCenter);

    layout->addSpacing(24);
    auto* messageLabel = new QLabel(message, frame);
    messageLabel->setObjectName(QStringLiteral("dynamicActionMessage"));
    messageLabel->setFont(Utils::pixelFont(16));
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setWordWrap(true);
    messageLabel->setContentsMargins(7, 0, 7, 0);
    layout->addWidget(messageLabel);
    layout->addSpacing(24);

    auto* row = new FlowLayout(12, 12);
    row->setContentsMargins(12, 0, 12, 0);
    for (int i = 0; i < m_actions.size(); ++i) {
        auto* button = new QPushButton(m_actions.at(i).label, frame);
        button->setObjectName(QStringLiteral("dynamicAction_%1").arg(i));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // set off an action nobody chose.
        button->setAutoDefault(false);
        button->setFont(Utils::pixelFont(14));
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                             " border-radius: 8px; padding: 12px 18px; }")
                                  .arg(ThemeColor::actionBlue));
        connect(button, &QPushButton::clicked, this, [this, i] {
            // Close first: the callback acts on the screen beneath.
            const auto callback = m_actions.at(i).onAction;
            closeRoute(QDialog::Rejected);
            // An action without a callback is allowed; its button just closes the dialog.
            if (callback)
                callback();
        });
        row->addWidget(button);
    }
    layout->addLayout(row);
    layout->addSpacing(6);
}

// Leaves by the same route as a button, but no action is run.
void DynamicActionDialog::dismissRequested()
{
    closeRoute(QDialog::Rejected);
}

#include "moc_DynamicActionDialog.cpp"
