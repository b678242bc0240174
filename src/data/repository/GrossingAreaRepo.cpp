#include "data/repository/GrossingAreaRepo.h"

#include "data/models/JsonRead.h"
#include "data/models/OrderedJson.h"
#include "data/services/ApiServices.h"
#include "utils/Console.h"

QCoro::Task<QList<GrossTemplatesModel>>
GrossingAreaRepo::getGrossTemplatesData(QString caseType, bool, QString organizationId, QString siteId)
{
    try {
        OrderedJson body;
        body.insert(QStringLiteral("organizationId"), organizationId);
        body.insert(QStringLiteral("caseType"), caseType);
        body.insert(QStringLiteral("siteId"), siteId);
        const auto reply = co_await ApiServices::instance().postReq(kTemplatesPath, body);
        if (!reply || !reply->isSuccess())
            co_return {};
        QList<GrossTemplatesModel> out;
        for (const QJsonValue& item : reply->contentArray())
            out.append(GrossTemplatesModel::fromJson(json::toObject(item, QStringLiteral("template"))));
        co_return out;
    } catch (...) {
        Console::line(QStringLiteral("GrossingAreaRepo: Error getting the grossing templates: "),
                      Console::describe(std::current_exception()));
    }
    co_return {};
}

QCoro::Task<QString> GrossingAreaRepo::saveGrossingAreaDetails(bool isFinish,
                                                               GrossingDetailsSaveModel request,
                                                               bool moveToProcessing)
{
    try {
        request.from = moveToProcessing ? QStringLiteral("FinishCase")
                       : isFinish       ? QStringLiteral("finish")
                                        : QStringLiteral("save");
        const auto reply = co_await ApiServices::instance().postReq(kSavePath, request.toJson());
        if (!reply || !reply->isSuccess())
            co_return kFailed;
        // The new status is the content's "returnData", as text.
        const QJsonValue data = reply->contentObject().value(QStringLiteral("returnData"));
        if (data.isString())
            co_return data.toString();
        if (data.isDouble() || data.isBool())
            co_return data.toVariant().toString();
        co_return QString();
    } catch (...) {
        Console::line(QStringLiteral("GrossingAreaRepo: Error saving the grossing details: "),
                      Console::describe(std::current_exception()));
    }
    co_return kFailed;
}
