#include "utils/widgets/NoInternetSheet.h"

#include "utils/widgets/PixelFont.h"
#include "utils/widgets/ThemeValues.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kBottomGap = 50;
constexpr int kSheetHeight = 150;

// A Wi-Fi fan struck through.
QPixmap wifiOffIcon(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, size / 12.0, Qt::SolidLine, Qt::RoundCap));
    const QPointF centre(size / 2.0, size * 0.8);
    for (int i = 1; i <= 3; ++i) {
        const double r = size * 0.2 * i;
        p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    }
    p.drawPoint(centre);
    p.drawLine(QPointF(size * 0.15, size * 0.1), QPointF(size * 0.85, size * 0.9));
    return pm;
}

} // namespace

NoInternetSheet::NoInternetSheet(QWidget* window)
    : OverlayDialog(window, QColor(0, 0, 0, 128), false), m_slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("noInternetSheet"));
    QWidget* frame = panel();
    frame->setObjectName(QStringLiteral("noInternetPanel"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#noInternetPanel { background: %1; border-radius: 40px; }")
                             .arg(ThemeColor::lightBlue));
    frame->setFixedSize(500, kSheetHeight);

    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(32, 16, 32, 16);
    auto* icon = new QLabel(frame);
    icon->setPixmap(wifiOffIcon(80));
    row->addWidget(icon);
    row->addSpacing(16);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("No internet connection!"), frame);
    title->setObjectName(QStringLiteral("noInternetTitle"));
    title->setFont(Utils::pixelFont(20, QFont::DemiBold));
    auto* hint = new QLabel(QStringLiteral("Please check your internet connection."), frame);
    hint->setObjectName(QStringLiteral("noInternetHint"));
    hint->setFont(Utils::pixelFont(18, QFont::DemiBold));
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColor::grey));
    hint->setWordWrap(true);
    texts->addStretch(1);
    texts->addWidget(title);
    texts->addWidget(hint);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    setPanelAlignment(Qt::AlignHCenter | Qt::AlignBottom, QMargins(12, 0, 12, kBottomGap));
    m_slide->setDuration(700);
    m_slide->setStartValue(-kSheetHeight);
    m_slide->setEndValue(kBottomGap);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& bottom) {
        setPanelAlignment(Qt::AlignHCenter | Qt::AlignBottom, QMargins(12, 0, 12, bottom.toInt()));
    });
}

void NoInternetSheet::showEvent(QShowEvent* event)
{
    OverlayDialog::showEvent(event);
    m_slide->start();
}

#include "moc_NoInternetSheet.cpp"
