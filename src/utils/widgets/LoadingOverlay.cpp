#include "utils/widgets/LoadingOverlay.h"

#include "utils/widgets/LoadingIndicator.h"
#include "utils/widgets/PixelFont.h"
#include "utils/widgets/ThemeValues.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

LoadingOverlay::LoadingOverlay(QWidget* window) : OverlayDialog(window, Qt::transparent, false)
{
    setObjectName(QStringLiteral("loadingOverlay"));
    auto* layout = new QVBoxLayout(panel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LoadingIndicator(panel()));
    // It takes clicks and keys from the start, but most loads answer within milliseconds: showing
    // the ring at once repaints the whole window beneath it, and again each turn of the ring, for
    // a ring nobody sees. Until the load has taken a while it marks nothing for drawing; the
    // screen beneath it keeps drawing itself as usual.
    setUpdatesEnabled(false);
    QTimer::singleShot(kRingAfter, this, [this] { setUpdatesEnabled(true); });
}

LinearIndicatorDialog::LinearIndicatorDialog(QWidget* window, const QString& message)
    : OverlayDialog(window, QColor(158, 158, 158, 77), false)
{
    setObjectName(QStringLiteral("linearIndicator"));
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("linearIndicatorPanel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#linearIndicatorPanel { background: white; border-radius: 12px; }"));
    frame->setMinimumWidth(320);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* title = new QLabel(message, frame);
    title->setObjectName(QStringLiteral("linearIndicatorMessage"));
    title->setFont(Utils::pixelFont(16));
    layout->addWidget(title);
    layout->addSpacing(16);
    auto* bar = new QProgressBar(frame);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; }"
                                      "QProgressBar::chunk { background: %2; }")
                           .arg(ThemeColor::lightBlue, ThemeColor::progressBlue));
    layout->addWidget(bar);
}

#include "moc_LoadingOverlay.cpp"
