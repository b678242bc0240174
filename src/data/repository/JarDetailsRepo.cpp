#include "data/repository/JarDetailsRepo.h"

#include "data/models/JsonRead.h"
#include "data/models/OrderedJson.h"
#include "data/services/ApiServices.h"
#include "utils/Console.h"

QCoro::Task<std::optional<JarDetails>> JarDetailsRepo::getJarDetails(qint64 caseId, qint64 labAccountId,
                                                                     qint64 labOrgId, qint64 sequence)
{
    try {
        OrderedJson body;
        body.insert(QStringLiteral("caseId"), caseId);
        body.insert(QStringLiteral("labOrgId"), labOrgId);
        body.insert(QStringLiteral("labAccountId"), labAccountId);
        body.insert(QStringLiteral("sequence"), sequence);
        const auto reply = co_await ApiServices::instance().postReq(kPath, body);
        if (!reply || !reply->isSuccess())
            co_return std::nullopt;
        if (!reply->content.isObject())
            throw JsonReadError(QStringLiteral("content is not an object"));
        const QJsonObject content = reply->contentObject();
        JarDetails out;
        out.jarCount = json::requireInteger(content, QStringLiteral("jarCount"));
        out.specimenInfo =
            SpecimenInfoModel::fromMap(json::requireObject(content, QStringLiteral("specimenInfo")));
        for (const QJsonValue& entry : json::requireArray(content, QStringLiteral("materialInfo")))
            out.materialInfo.append(
                CaseMaterialInfoModel::fromMap(json::toObject(entry, QStringLiteral("materialInfo entry"))));
        co_return out;
    } catch (...) {
        Console::line(QStringLiteral("Error in getJarDetails: "),
                      Console::describe(std::current_exception()));
    }
    co_return std::nullopt;
}
