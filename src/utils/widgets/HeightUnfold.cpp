/*
 * Opens and closes a widget by animating its maximum height, then lifts that limit so the widget
 * can grow with its content again. setOpen starts a change, and the finished handler completes it
 * by the last requested state.
 */
#include "utils/widgets/HeightUnfold.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QWidget>

HeightUnfold::HeightUnfold(QWidget* target, int durationMs)
    : QObject(target), m_target(target), m_animation(new QPropertyAnimation(target, "maximumHeight", this)),
      m_open(!target->isHidden())
{
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QPropertyAnimation::finished, this, [this] {
        if (!m_target)
            return;
        // Hiding comes before the limit is lifted, or a closed widget would flash up at full
        // height.
        if (!m_open)
            m_target->hide();
        m_target->setMaximumHeight(QWIDGETSIZE_MAX);
    });
}

bool HeightUnfold::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void HeightUnfold::setDuration(int ms)
{
    m_animation->setDuration(ms);
}

int HeightUnfold::duration() const
{
    return m_animation->duration();
}

void HeightUnfold::setOpen(bool open, bool animated)
{
    // Repeating a request that is running or already met does not restart the animation.
    if (!m_target || (open == m_open && (isRunning() || m_target->isHidden() != open)))
        return;
    m_open = open;
    // From wherever a running change has got to.
    const int from = m_target->isHidden() ? 0 : m_target->height();
    m_animation->stop();
    if (!animated || m_animation->duration() <= 0) {
        m_target->setMaximumHeight(QWIDGETSIZE_MAX);
        m_target->setVisible(open);
        return;
    }
    const int full = std::max(1, m_target->sizeHint().height());
    // Limited before show(), so the widget does not appear at full height first.
    m_target->setMaximumHeight(from);
    if (open)
        m_target->show();
    m_animation->setStartValue(from);
    m_animation->setEndValue(open ? full : 0);
    m_animation->start();
}

#include "moc_HeightUnfold.cpp"
