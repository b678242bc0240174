#pragma once

#include <QCoroTask>
#include <QString>

// Printing configuration: so far the two lists the sign-in offers in the device settings.
class PrintConfigurationRepo {
public:
    static inline const QString kAgentsPath = QStringLiteral("api/v1/microtomy/getqxagents");
    static inline const QString kDirectoryPath = QStringLiteral("api/getqxservices");

    // The print agents of the user's laboratories as JSON text of an array; "" when none or on failure.
    QCoro::Task<QString> fetchQXAgents();
    // The print-service directory's list as JSON text of an array; "" when none or on failure.
    QCoro::Task<QString> getQXPrintConfigurations();
};
