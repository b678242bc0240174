#include "app/services/ConnectivityWatch.h"

#include "app/services/SessionHooks.h"
#include "data/AppConfig.h"
#include "utils/Async.h"
#include "utils/Connectivity.h"
#include "utils/Utils.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

ConnectivityWatch& ConnectivityWatch::instance()
{
    static QPointer<ConnectivityWatch> watch;
    if (!watch)
        watch = new ConnectivityWatch(QCoreApplication::instance());
    return *watch;
}

ConnectivityWatch::ConnectivityWatch(QObject* parent) : QObject(parent)
{
}

QCoro::Task<> ConnectivityWatch::checkConnectivity()
{
    const bool reachable = co_await Utils::connectivity().lookUp(AppConfig::current().connectivityHost);
    if (reachable) {
        if (!m_sheetShown)
            co_return;
        m_sheetShown = false;
        Utils::navigatorKey().closeNoInternetSheet();
        co_await saveData();
        co_return;
    }
    if (m_sheetShown)
        co_return;
    m_sheetShown = true;
    Utils::navigatorKey().showNoInternetSheet();
}

QCoro::Task<> ConnectivityWatch::saveData()
{
    if (const auto* save = SessionHooks::stationSave(Utils::openStation()))
        co_await (*save)(SessionHooks::SaveReason::reconnect);
}

namespace Utils {

void checkConnectivity()
{
    detach(ConnectivityWatch::instance().checkConnectivity(),
           QStringLiteral("Error in connectivity watch: "));
}

QTimer* startConnectivityWatch(QObject* owner)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(1000);
    QObject::connect(timer, &QTimer::timeout, timer, [] { checkConnectivity(); });
    timer->start();
    return timer;
}

} // namespace Utils

#include "moc_ConnectivityWatch.cpp"
