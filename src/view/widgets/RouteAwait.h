#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QDialog>

// Completes once a route has finished, or is gone without finishing.
//
// Awaiting the route's own `finished` signal is not enough: QCoro resumes through a queued call
// whose receiver is the route, and a route that deletes itself once closed can be deleted first
// (a route closed from a resumed coroutine is), which drops the call and leaves the awaiting
// coroutine suspended for good. The relay lives in this coroutine's frame instead.
class RouteClosedRelay : public QObject {
    Q_OBJECT
public:
    void fire()
    {
        if (m_fired)
            return;
        m_fired = true;
        emit closed();
    }

signals:
    void closed();

private:
    bool m_fired = false;
};

inline QCoro::Task<> routeFinished(QDialog* route)
{
    RouteClosedRelay relay;
    QObject::connect(route, &QDialog::finished, &relay, &RouteClosedRelay::fire);
    QObject::connect(route, &QObject::destroyed, &relay, &RouteClosedRelay::fire);
    co_await qCoro(&relay, &RouteClosedRelay::closed);
}
