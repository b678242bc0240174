#include "data/repository/OrganizationAttributesRepo.h"

#include "data/SessionManager.h"
#include "data/models/OrderedJson.h"
#include "data/services/ApiServices.h"
#include "utils/Async.h"
#include "utils/Console.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QList<OrganizationAttributesModel> readList(const QJsonArray& items)
{
    QList<OrganizationAttributesModel> out;
    for (const QJsonValue& item : items)
        out.append(OrganizationAttributesModel::fromJson(item.toObject()));
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.sequenceOrder < b.sequenceOrder; });
    return out;
}

} // namespace

QString OrganizationAttributesRepo::cacheKey(qint64 organizationId, const QString& caseType,
                                             const QString& attributeType)
{
    return QString::number(organizationId) + u'_' + caseType.toLower() + u'_' + attributeType.toLower();
}

QCoro::Task<QList<OrganizationAttributesModel>>
OrganizationAttributesRepo::getOrganiZationAttributesData(qint64 organizationId, QString caseType,
                                                          QString attributeType)
{
    const QString key = cacheKey(organizationId, caseType, attributeType);
    try {
        const quint64 epoch = SessionManager::instance().sessionEpoch();
        const std::optional<QString> cached =
            co_await SessionManager::instance().getOrganizationAttributesData(key);
        if (cached) {
            const QJsonDocument doc = QJsonDocument::fromJson(cached->toUtf8());
            if (doc.isArray())
                co_return readList(doc.array());
        }
        OrderedJson body;
        body.insert(u"organizationId"_s, organizationId);
        body.insert(u"caseType"_s, caseType);
        body.insert(u"attributeType"_s, attributeType);
        const auto reply = co_await ApiServices::instance().postReq(kPath, body);
        if (!reply || !reply->isSuccess() || !reply->content.isArray())
            co_return {};
        const QList<OrganizationAttributesModel> list = readList(reply->content.toArray());
        // The store's copy answers the next reader at once; the keyring write is not waited for.
        OrderedJson stored = OrderedJson::arrayOf(list);
        detach(SessionManager::instance().setOrganizationAttributesDataIf(
                   epoch, key, QString::fromUtf8(stored.toBytes())),
               u"Error caching organization attributes "_s + attributeType + u": "_s);
        co_return list;
    } catch (...) {
        Console::line(u"Error getting organization attributes "_s + attributeType + u": "_s,
                      Console::describe(std::current_exception()));
    }
    co_return {};
}
