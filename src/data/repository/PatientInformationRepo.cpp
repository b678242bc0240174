#include "data/repository/PatientInformationRepo.h"

#include "data/models/JsonRead.h"
#include "data/models/OrderedJson.h"
#include "data/services/ApiServices.h"
#include "utils/Console.h"

QCoro::Task<std::optional<PatientInformationModel>>
PatientInformationRepo::fetchPatientInformation(qint64 caseId, qint64 patientId)
{
    try {
        OrderedJson body;
        body.insert(QStringLiteral("patientId"), patientId);
        body.insert(QStringLiteral("caseId"), caseId);
        const auto reply = co_await ApiServices::instance().postReq(kPatientPath, body);
        if (!reply || !reply->isSuccess())
            co_return std::nullopt;
        if (!reply->content.isObject())
            throw JsonReadError(QStringLiteral("the patient record is not an object"));
        co_return PatientInformationModel::fromJson(reply->content.toObject());
    } catch (...) {
        // The reader's messages name keys, never values: nothing of the patient reaches the log.
        Console::line(QStringLiteral("Error fetching patient information: "),
                      Console::describe(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<OrderInfoModel>> PatientInformationRepo::fetchCaseInformation(qint64 caseId)
{
    try {
        OrderedJson body;
        body.insert(QStringLiteral("caseId"), caseId);
        const auto reply = co_await ApiServices::instance().postReq(kCaseInformationPath, body);
        if (!reply || !reply->isSuccess())
            co_return std::nullopt;
        if (!reply->content.isObject())
            throw JsonReadError(QStringLiteral("the order is not an object"));
        co_return OrderInfoModel::fromMap(reply->content.toObject());
    } catch (...) {
        Console::line(QStringLiteral("Error fetching case information: "),
                      Console::describe(std::current_exception()));
    }
    co_return std::nullopt;
}
