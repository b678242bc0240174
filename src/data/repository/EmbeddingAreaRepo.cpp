#include "data/repository/EmbeddingAreaRepo.h"

#include "data/services/ApiServices.h"
#include "utils/Console.h"

namespace {
const QString kLogPrefix = QStringLiteral("Error getting organization comments: ");
}

QCoro::Task<QList<OrganizationCommentsModel>>
EmbeddingAreaRepo::getOrganizationComments(QString caseType, QString organizationId, QString type)
{
    try {
        OrderedJson body;
        body.insert(QStringLiteral("caseType"), caseType);
        body.insert(QStringLiteral("organizationID"), organizationId);
        body.insert(QStringLiteral("type"), type);
        const auto reply = co_await ApiServices::instance().postReq(kCommentTemplatesPath, body);
        if (!reply || !reply->isSuccess())
            co_return {};
        co_return OrganizationCommentsModel::sortedListOrEmpty(reply->content, kLogPrefix);
    } catch (const std::exception& e) {
        Console::line(kLogPrefix, QString::fromUtf8(e.what()));
    }
    co_return {};
}
