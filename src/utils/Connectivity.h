#pragma once

#include <QCoroTask>
#include <QString>

// What the workstation knows about its network. The application uses the platform's view;
// tests install their own.
class ConnectivityService {
public:
    virtual ~ConnectivityService() = default;
    // False only when the platform reports no connection at all.
    virtual bool hasConnection() = 0;
    // Looks the host name up; true when it resolves to at least one address.
    virtual QCoro::Task<bool> lookUp(QString host) = 0;
};

namespace Utils {

ConnectivityService& connectivity();
void setConnectivityService(ConnectivityService* service); // nullptr restores the platform's

// The gate before every back-end request: true when the request may go out. With no network it
// asks the user to try again (one popup at a time) and answers what that popup ends with.
QCoro::Task<bool> checkNetworkAvailability();

} // namespace Utils
