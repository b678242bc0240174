#include "data/repository/CasetagsRepo.h"

#include "data/SharedPref.h"
#include "data/models/JsonRead.h"
#include "data/repository/ReplyRecords.h"
#include "data/services/ApiServices.h"
#include "utils/Console.h"

OrderedJson CasetagsRepo::tagBody(const CaseTagModel& tag)
{
    OrderedJson item;
    item.insert(QStringLiteral("CaseTagId"),
                tag.caseTagId == -1 ? OrderedJson(nullptr) : OrderedJson(tag.caseTagId));
    item.insert(QStringLiteral("CaseId"), tag.caseId);
    item.insert(QStringLiteral("OrganizationTagId"), tag.organizationTagId);
    item.insert(QStringLiteral("TagValue"), tag.tagValue);
    item.insert(QStringLiteral("IsActive"), tag.isActive);
    item.insert(QStringLiteral("UserId"), tag.userId);
    item.insert(QStringLiteral("SourceApp"), tag.sourceApp);
    item.insert(QStringLiteral("CreatedBy "), tag.userId);
    return item;
}

QCoro::Task<WriteResult<QList<CaseTagModel>>> CasetagsRepo::saveCaseTags(QList<CaseTagModel> tags)
{
    try {
        if (tags.isEmpty())
            co_return WriteResult<QList<CaseTagModel>>::failed();
        const std::optional<QString> workStationId = SharedPref::instance().getWorkStationId();
        OrderedJson list = OrderedJson::array();
        for (const CaseTagModel& tag : tags)
            list.append(tagBody(tag));
        OrderedJson body;
        body.insert(QStringLiteral("caseId"), tags.first().caseId);
        body.insert(QStringLiteral("userId"), tags.first().userId);
        body.insert(QStringLiteral("sourceApp"), tags.first().sourceApp);
        body.insert(QStringLiteral("caseTagList"), list);
        body.insert(QStringLiteral("workStationId"),
                    workStationId ? OrderedJson(*workStationId) : OrderedJson(nullptr));
        const ApiServices::PostOutcome outcome =
            co_await ApiServices::instance().postReqWithStatus(kSavePath, body);
        if (outcome.unknown()) {
            Console::line(QStringLiteral("Error saving case tags: "), QStringLiteral("sent, no reply"));
            co_return WriteResult<QList<CaseTagModel>>::unconfirmed();
        }
        const std::optional<CommonResponseModel>& reply = outcome.reply;
        if (!reply || !reply->isSuccess())
            co_return WriteResult<QList<CaseTagModel>>::failed();
        co_return Written::ofSuccess(QStringLiteral("Error saving case tags: "), [&] {
            return replyRecords<CaseTagModel>(reply->content,
                                              QStringLiteral("the saved tags are not a list"));
        });
    } catch (...) {
        Console::line(QStringLiteral("Error saving case tags: "),
                      Console::describe(std::current_exception()));
    }
    co_return WriteResult<QList<CaseTagModel>>::failed();
}
