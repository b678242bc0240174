#include "utils/widgets/LandingPageOverlay.h"

#include "utils/widgets/ThemeValues.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kCardTopGap = 52;
constexpr int kCardRightMargin = 20;
constexpr int kItemWidth = 200;
constexpr int kItemHeight = 50;

// Covers the whole window; a press on it (outside the card) closes the menu.
class MenuBarrier : public QWidget {
public:
    explicit MenuBarrier(QWidget* window) : QWidget(window)
    {
        setObjectName(QStringLiteral("settingsMenuOverlay"));
        setGeometry(window->rect());
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        hide();
        deleteLater();
    }
};

// Closes the menu when its anchor's screen leaves (hidden by the next route, or deleted): the
// barrier belongs to the window and would otherwise float over whatever comes next.
class AnchorWatch : public QObject {
public:
    AnchorWatch(QWidget* anchor, QWidget* barrier) : QObject(barrier), m_barrier(barrier)
    {
        anchor->installEventFilter(this);
        connect(anchor, &QObject::destroyed, this, &AnchorWatch::closeMenu);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            closeMenu();
        return QObject::eventFilter(watched, event);
    }

private:
    void closeMenu()
    {
        if (!m_barrier)
            return;
        m_barrier->hide();
        m_barrier->deleteLater();
        m_barrier = nullptr;
    }

    QPointer<QWidget> m_barrier;
};

} // namespace

namespace LandingPageUtils {

QWidget* showCustomOverlay(QWidget* anchor, const QList<OverlayOption>& options)
{
    if (!anchor)
        return nullptr;
    QWidget* window = anchor->window();
    const QPoint origin = anchor->mapTo(window, QPoint(0, 0));
    auto* barrier = new MenuBarrier(window);

    auto* card = new QFrame(barrier);
    card->setObjectName(QStringLiteral("settingsMenuCard"));
    card->setStyleSheet(QStringLiteral("#settingsMenuCard { background: white; border-radius: 4px; }"));
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 80));
    card->setGraphicsEffect(shadow);
    card->setAttribute(Qt::WA_NoMousePropagation); // a press on the card is not a press outside it

    const int cardWidth = std::max(0, window->width() - kCardRightMargin - origin.x());
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<QWidget> guard(barrier);
    for (const OverlayOption& option : options) {
        auto* item = new QPushButton(option.label, card);
        item->setObjectName(QStringLiteral("settingsMenuItem"));
        item->setFlat(true);
        item->setCursor(Qt::PointingHandCursor);
        item->setFixedSize(std::min(kItemWidth, cardWidth), kItemHeight);
        item->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 10px; border: none;"
                                           " color: black; font-size: 18px; font-weight: normal; }"
                                           " QPushButton:hover { background: %1; }")
                                .arg(ThemeColor::menuHover));
        QObject::connect(item, &QPushButton::clicked, barrier, [guard, onTap = option.onTap] {
            if (onTap)
                onTap();
            if (guard) {
                guard->hide();
                guard->deleteLater();
            }
        });
        column->addWidget(item, 0, Qt::AlignHCenter);
    }
    card->setGeometry(origin.x(), origin.y() + kCardTopGap, cardWidth, int(options.size()) * kItemHeight);

    barrier->show();
    barrier->raise();
    new AnchorWatch(anchor, barrier);
    return barrier;
}

} // namespace LandingPageUtils
