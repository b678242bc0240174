#pragma once

#include "data/models/PatientModels.h"

#include <QCoroTask>
#include <QString>
#include <optional>

// The patient and the order of a case, one repository for both read-only panels.
class PatientInformationRepo {
public:
    static inline const QString kPatientPath = QStringLiteral("api/v2/getpatientinfo");
    static inline const QString kCaseInformationPath = QStringLiteral("api/v2/fetchcaseinformation");

    virtual ~PatientInformationRepo() = default;

    // Nothing without a success reply that reads as a patient record.
    virtual QCoro::Task<std::optional<PatientInformationModel>> fetchPatientInformation(qint64 caseId,
                                                                                        qint64 patientId);
    // Nothing without a success reply whose content reads as an order.
    virtual QCoro::Task<std::optional<OrderInfoModel>> fetchCaseInformation(qint64 caseId);
};
