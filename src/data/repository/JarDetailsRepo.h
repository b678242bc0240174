#pragma once

// One jar of a case for the jar details panel, with the case's jar count and the jar's cassettes.

#include "data/models/CaseMaterialInfoModel.h"
#include "data/models/SpecimenInfoModel.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

struct JarDetails {
    qint64 jarCount = 0;
    SpecimenInfoModel specimenInfo;
    QList<CaseMaterialInfoModel> materialInfo; // the jar's cassettes in reply order
};

class JarDetailsRepo {
public:
    static inline const QString kPath = QStringLiteral("api/v1/embedding/getjardetails");

    virtual ~JarDetailsRepo() = default;

    // Jar `sequence` (1-based) of the case. Nothing when there is no usable reply: no envelope, a
    // status other than success, or content that does not read.
    virtual QCoro::Task<std::optional<JarDetails>> getJarDetails(qint64 caseId, qint64 labAccountId,
                                                                 qint64 labOrgId, qint64 sequence);
};
