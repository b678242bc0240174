#include "data/repository/CasenotesRepo.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/JsonRead.h"
#include "data/models/OrderedJson.h"
#include "data/repository/ReplyRecords.h"
#include "data/services/ApiServices.h"
#include "utils/Console.h"

QCoro::Task<WriteResult<QList<CaseNoteModel>>> CasenotesRepo::saveCaseNotes(qint64 caseId, QString notes)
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
        const ApiServices::PostOutcome outcome =
            co_await ApiServices::instance().postReqWithStatus(kSavePath, body);
        if (outcome.unknown()) {
            Console::line(QStringLiteral("Error saving case notes: "), QStringLiteral("sent, no reply"));
            co_return WriteResult<QList<CaseNoteModel>>::unconfirmed();
        }
        const std::optional<CommonResponseModel>& reply = outcome.reply;
        if (!reply || !reply->isSuccess())
            co_return WriteResult<QList<CaseNoteModel>>::failed();
        co_return Written::ofSuccess(QStringLiteral("Error saving case notes: "), [&] {
            return replyRecords<CaseNoteModel>(reply->content,
                                               QStringLiteral("the saved notes are not a list"));
        });
    } catch (...) {
        Console::line(QStringLiteral("Error saving case notes: "),
                      Console::describe(std::current_exception()));
    }
    co_return WriteResult<QList<CaseNoteModel>>::failed();
}
