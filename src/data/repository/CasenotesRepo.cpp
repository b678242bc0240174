#include "data/repository/CasenotesRepo.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/JsonRead.h"
#include "data/models/OrderedJson.h"
#include "data/repository/ReplyRecords.h"
#include "data/services/ApiServices.h"
#include "utils/Console.h"

QCoro::Task<std::optional<QList<CaseNoteModel>>> CasenotesRepo::saveCaseNotes(qint64 caseId, QString notes)
{
    try {
        const std::optional<QString> workStationId = SharedPref::instance().getWorkStationId();
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        if (!user)
            throw JsonReadError(QStringLiteral("nobody is signed in"));
        OrderedJson body;
        body.insert(QStringLiteral("caseId"), caseId);
        body.insert(QStringLiteral("userId"), user->userId);
        body.insert(QStringLiteral("notes"), notes);
        body.insert(QStringLiteral("workStationId"),
                    workStationId ? OrderedJson(*workStationId) : OrderedJson(nullptr));
        const auto reply = co_await ApiServices::instance().postReq(kSavePath, body);
        if (!reply || !reply->isSuccess())
            co_return std::nullopt;
        co_return replyRecords<CaseNoteModel>(reply->content,
                                              QStringLiteral("the saved notes are not a list"));
    } catch (...) {
        Console::line(QStringLiteral("Error saving case notes: "),
                      Console::describe(std::current_exception()));
    }
    co_return std::nullopt;
}
