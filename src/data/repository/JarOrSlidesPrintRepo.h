#pragma once

#include "data/models/VerificationModels.h"
#include "data/repository/LabelPrintRequests.h"

#include <QCoroTask>
#include <QList>
#include <QString>

// Jar and slide label prints. Stateless: any instance serves.
class JarOrSlidesPrintRepo {
public:
    // Jars by the gateway form when a print agent is chosen, else one command per jar (one for
    // all with printAll) to the chosen print service. Labels are the jars' sequence labels.
    QCoro::Task<PrintResult> printJarsRepo(qint64 caseId, bool printAll,
                                           QList<VerificationJarInformation> jars);

    // Slides always by the gateway form; "AgentId" is empty when no agent is stored.
    // `slideSequences` is the chosen slides' label sequences joined by ",".
    QCoro::Task<LabelPrint::Sent> printSlidesRepo(qint64 caseId, QString cassetteSequence, bool printAll,
                                                  QString siteLabel, QString slideSequences);
};
