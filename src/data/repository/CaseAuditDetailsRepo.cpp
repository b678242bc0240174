#include "data/repository/CaseAuditDetailsRepo.h"

#include "data/models/JsonRead.h"
#include "data/models/OrderedJson.h"
#include "data/services/ApiServices.h"

std::optional<QList<CaseAuditDetailsModel>>
CaseAuditDetailsRepo::readRows(const std::optional<CommonResponseModel>& reply)
{
    if (!reply || !reply->isSuccess())
        return std::nullopt;
    QList<CaseAuditDetailsModel> rows;
    if (reply->content.isString() && reply->content.toString().isEmpty())
        return rows;
    if (!reply->content.isArray())
        throw JsonReadError(QStringLiteral("the audit rows are not a list"));
    for (const QJsonValue& item : reply->content.toArray())
        rows.append(CaseAuditDetailsModel::fromMap(json::toObject(item, QStringLiteral("content"))));
    return rows;
}

QCoro::Task<std::optional<QList<CaseAuditDetailsModel>>>
CaseAuditDetailsRepo::fetchCaseAuditDetails(qint64 caseId)
{
    OrderedJson body;
    body.insert(QStringLiteral("caseId"), caseId);
    const auto reply = co_await ApiServices::instance().postReq(kCasePath, body);
    co_return readRows(reply);
}

QCoro::Task<std::optional<QList<CaseAuditDetailsModel>>>
CaseAuditDetailsRepo::fetchInboundPackageAuditDetails(QString packageId)
{
    QueryParameters query;
    query.append({QStringLiteral("packageid"), packageId});
    const auto reply = co_await ApiServices::instance().getReq(kPackagePath, query);
    co_return readRows(reply);
}
