#pragma once

#include "data/repository/LabelPrintRequests.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

// Cassette label prints and the two lists the sign-in offers in the device settings.
class PrintConfigurationRepo {
public:
    // Prints the cassettes' labels: by the gateway form when a print agent is chosen, else one
    // command per cassette (one for all with printAll) to the chosen print service. Magazine ids
    // pair by position with the labels and reach only the gateway form.
    QCoro::Task<PrintResult> printCassettesRepo(qint64 caseId, QStringList cassetteLabels,
                                                std::optional<QStringList> magazineIds, bool printAll,
                                                QString siteLabel);

    static inline const QString kAgentsPath = QStringLiteral("api/v1/microtomy/getqxagents");
    static inline const QString kDirectoryPath = QStringLiteral("api/getqxservices");

    // The print agents of the user's laboratories as JSON text of an array; "" when none or on failure.
    QCoro::Task<QString> fetchQXAgents();
    // The print-service directory's list as JSON text of an array; "" when none or on failure.
    QCoro::Task<QString> getQXPrintConfigurations();
};
