#include "data/repository/NavbarRepo.h"

#include "data/SharedPref.h"
#include "data/models/OrderedJson.h"
#include "data/services/ApiServices.h"
#include "utils/Console.h"

QCoro::Task<CaseAttributeCount> NavbarRepo::getCaseAttributeCount(qint64 caseId)
{
    try {
        OrderedJson body;
        body.insert(QStringLiteral("caseId"), caseId);
        const std::optional<QString> station = SharedPref::instance().getModuleName();
        body.insert(QStringLiteral("process"), station ? OrderedJson(*station) : OrderedJson(nullptr));
        const auto reply = co_await ApiServices::instance().postReq(kPath, body);
        if (reply && reply->isSuccess())
            co_return CaseAttributeCount::fromJson(reply->contentObject());
    } catch (...) {
        Console::line(QStringLiteral("Error getting case attribute counts: "),
                      Console::describe(std::current_exception()));
    }
    co_return CaseAttributeCount{};
}
