#include "data/repository/QARepo.h"

#include "data/SessionManager.h"
#include "data/models/JsonRead.h"
#include "data/models/OrderedJson.h"
#include "data/services/ApiServices.h"
#include "utils/Console.h"

#include <QJsonArray>

namespace {

// The records of a list reply: the empty text means none; anything but a list of objects fails
// the whole read.
template <class T> QList<T> readList(const CommonResponseModel& reply)
{
    if (reply.content.isString() && reply.content.toString().isEmpty())
        return {};
    if (!reply.content.isArray())
        throw JsonReadError(QStringLiteral("content is not a list"));
    QList<T> out;
    for (const QJsonValue& entry : reply.content.toArray())
        out.append(T::fromJson(json::toObject(entry, QStringLiteral("content entry"))));
    return out;
}

} // namespace

QString QARepo::attributeTypeOf(const QString& panelType)
{
    return panelType == QStringLiteral("qa") ? QStringLiteral("qualityattributes") : QStringLiteral("flags");
}

QCoro::Task<std::optional<QList<QAMasterDatamodel>>> QARepo::fetchMasterQA(QString panelType)
{
    try {
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        if (!user) {
            Console::line(QStringLiteral("Error in fetchMasterQA: no signed-in user"));
            co_return std::nullopt;
        }
        OrderedJson body;
        body.insert(QStringLiteral("userId"), user->userId);
        body.insert(QStringLiteral("organizationId"), user->organizationId);
        body.insert(QStringLiteral("attributeType"), attributeTypeOf(panelType));
        const auto reply = co_await ApiServices::instance().postReq(kMasterPath, body);
        if (reply && reply->isSuccess())
            co_return readList<QAMasterDatamodel>(*reply);
    } catch (...) {
        Console::line(QStringLiteral("Error in fetchMasterQA: "),
                      Console::describe(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<QAModel>>> QARepo::fetchQualityAttributes(qint64 caseId, QString panelType)
{
    try {
        OrderedJson body;
        body.insert(QStringLiteral("caseId"), QString::number(caseId));
        body.insert(QStringLiteral("attributeType"), attributeTypeOf(panelType));
        const auto reply = co_await ApiServices::instance().postReq(kCaseValuesPath, body);
        const bool noContent =
            reply && reply->statusMessage.compare(QStringLiteral("204 no content"), Qt::CaseInsensitive) == 0;
        // "No content" means none saved, whatever stands in its content.
        if (noContent && !reply->content.isArray())
            co_return QList<QAModel>{};
        if (reply && (reply->isSuccess() || noContent))
            co_return readList<QAModel>(*reply);
    } catch (...) {
        Console::line(QStringLiteral("Error in fetchQualityAttributes: "),
                      Console::describe(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<WriteResult<bool>> QARepo::saveQualityAttributes(QList<QAModel> records)
{
    try {
        const OrderedJson body = OrderedJson::arrayOf(records);
        const ApiServices::PostOutcome outcome =
            co_await ApiServices::instance().postReqWithStatus(kSavePath, body);
        co_return Written::ofPost(outcome);
    } catch (...) {
        Console::line(QStringLiteral("Error in saveQualityAttributes: "),
                      Console::describe(std::current_exception()));
    }
    co_return WriteResult<bool>::failed();
}
