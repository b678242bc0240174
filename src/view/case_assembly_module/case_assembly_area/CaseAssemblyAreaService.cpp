/*
 * Builds the information banner from two nested widgets: the outer one only holds the margins, the
 * inner one carries the coloured box with the icon and the wrapping text. The icon is painted in
 * code, not loaded from an asset. The header's other function, getSlideBackgroundColor, is defined
 * in CaseAssemblyAreaView.cpp.
 */
#include "view/case_assembly_module/case_assembly_area/CaseAssemblyAreaService.h"

#include "utils/widgets/PixelFont.h"
#include "view/shell/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace CaseAssemblyAreaService {

namespace {

QPixmap infoIcon(int size)
{
    const qreal dpr = qApp->devicePixelRatio();
    // Allocated in device pixels but drawn in logical ones: at a ratio of 2, size 22 gives 44 by
    // 44 pixels, while the painter still works in 0 to 22.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap's content is undefined, so it has to be cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::brandBlue);
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    p.setBrush(Qt::white);
    // The unit for the letter's strokes. For size 22 it is 2.75: the dot is centred at height 6.6
    // and the stem runs from 9.46 to 17.16.
    const qreal w = size / 8.0;
    p.drawEllipse(QPointF(size / 2.0, size * 0.3), w * 0.7, w * 0.7);
    p.drawRoundedRect(QRectF(size / 2.0 - w / 2, size * 0.43, w, size * 0.35), w / 3, w / 3);
    return pm;
}

} // namespace

QWidget* buildInfoBanner(const QString& text, int innerPadding, QWidget* parent, int containerPadding,
                         int fontWeight, QMargins margin)
{
    auto* outer = new QWidget(parent);
    auto* outerLayout = new QHBoxLayout(outer);
    outerLayout->setContentsMargins(containerPadding + margin.left(), margin.top(),
                                    containerPadding + margin.right(), margin.bottom());
    auto* box = new QWidget(outer);
    box->setObjectName(QStringLiteral("infoBanner"));
    // Lets a plain QWidget paint the box of its style sheet, with border and rounded corners.
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(
        QStringLiteral("#infoBanner { background: %1; border: 0.8px solid %2; border-radius: 8px; }")
            .arg(Theme::infoBanner.name(), Theme::lightBlue.name()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(innerPadding, innerPadding, innerPadding, innerPadding);
    row->setSpacing(12);
    auto* icon = new QLabel(box);
    icon->setPixmap(infoIcon(22));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new QLabel(text, box);
    label->setObjectName(QStringLiteral("infoBannerText"));
    label->setWordWrap(true);
    label->setFont(Utils::pixelFont(14, fontWeight));
    label->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 222); background: transparent; border: none;"));
    row->addWidget(label, 1);
    outerLayout->addWidget(box);
    return outer;
}

} // namespace CaseAssemblyAreaService
