#include "utils/OneShot.h"

#include <QPointer>
#include <QTimer>

void OneShot::complete(bool value)
{
    if (m_value)
        return;
    m_value = value;
    QTimer::singleShot(0, this, [this] {
        m_delivered = true;
        emit delivered();
    });
}

QCoro::Task<bool> OneShot::wait()
{
    if (!m_delivered)
        co_await qCoro(this, &OneShot::delivered);
    co_return m_value.value_or(false);
}

#include "moc_OneShot.cpp"
