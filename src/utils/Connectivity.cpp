#include "utils/Connectivity.h"

#include "utils/Utils.h"

#include <QCoroSignal>
#include <QHostInfo>
#include <QNetworkInformation>
#include <QPointer>

namespace {

class HostLookup : public QObject {
    Q_OBJECT
public:
    void finish(const QHostInfo& info)
    {
        result = info;
        done = true;
        emit finished(info);
    }
    QHostInfo result;
    bool done = false;
signals:
    void finished(const QHostInfo& info);
};

class PlatformConnectivity final : public ConnectivityService {
public:
    bool hasConnection() override
    {
        if (!m_loaded) {
            m_loaded = true;
            QNetworkInformation::loadDefaultBackend();
        }
        // Without a backend the platform cannot tell; the request then fails or succeeds on its own.
        QNetworkInformation* info = QNetworkInformation::instance();
        return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
    }

    QCoro::Task<bool> lookUp(QString host) override
    {
        QHostInfo info = co_await lookUpHost(host);
        co_return info.error() == QHostInfo::NoError && !info.addresses().isEmpty();
    }

private:
    static QCoro::Task<QHostInfo> lookUpHost(const QString& host)
    {
        HostLookup lookup;
        QHostInfo::lookupHost(host, &lookup, &HostLookup::finish);
        if (!lookup.done) // the answer can come before we get to wait for it
            co_await qCoro(&lookup, &HostLookup::finished);
        co_return lookup.result;
    }

    bool m_loaded = false;
};

ConnectivityService* g_service = nullptr;
bool g_networkPopupOpen = false;

} // namespace

namespace Utils {

ConnectivityService& connectivity()
{
    static PlatformConnectivity platform;
    return g_service ? *g_service : platform;
}

void setConnectivityService(ConnectivityService* service)
{
    g_service = service;
}

QCoro::Task<bool> checkNetworkAvailability()
{
    if (connectivity().hasConnection())
        co_return true;
    if (g_networkPopupOpen)
        co_return true; // one popup at a time; this request goes ahead on its own
    g_networkPopupOpen = true;
    // "Try Again" keeps the popup up until the network is back.
    auto handle = std::make_shared<PopupHandle>();
    handle->onPress = [h = handle.get()](const QString&) {
        if (connectivity().hasConnection())
            h->closeWith(QStringLiteral("tryAgain"));
    };
    PopupRequest popup;
    popup.message = QStringLiteral("Please check your network and try again!");
    popup.popupType = CommonPopupType::error;
    popup.actions = {PopupButton{QStringLiteral("Try Again"), QStringLiteral("tryAgain"),
                                 ThemeColor::brandBlue, false, true}};
    popup.handle = handle;
    PopupAnswer reply;
    try {
        reply = co_await navigatorKey().showPopup(popup);
    } catch (...) {
        g_networkPopupOpen = false;
        throw;
    }
    g_networkPopupOpen = false;
    co_return reply.is(QStringLiteral("tryAgain"));
}

} // namespace Utils

#include "Connectivity.moc"
#include "utils/ThemeColors.h"
