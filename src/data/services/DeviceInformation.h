#pragma once

#include <QString>

// What the workstation says about itself at sign-in.
struct DeviceInformation {
    QString productName;  // the operating system's product name
    QString computerName; // the machine's host name

    static DeviceInformation current();
    // The workstation's Wi-Fi address, "" when it has none.
    static QString wifiIpAddress();

    bool operator==(const DeviceInformation&) const = default;
};
