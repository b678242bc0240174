/*
 * Takes the host's names from QSysInfo and a Wi-Fi IPv4 address from the network interface list.
 */
#include "data/services/DeviceInformation.h"

#include <QNetworkInterface>
#include <QSysInfo>

DeviceInformation DeviceInformation::current()
{
    return {QSysInfo::prettyProductName(), QSysInfo::machineHostName()};
}

QString DeviceInformation::wifiIpAddress()
{
    // The first match in the system's order wins; a Wi-Fi interface with only IPv6 addresses is
    // passed over.
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (iface.type() != QNetworkInterface::Wifi || !(iface.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !entry.ip().isLoopback())
                return entry.ip().toString();
    }
    return {};
}
