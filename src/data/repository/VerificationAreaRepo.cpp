#include "data/repository/VerificationAreaRepo.h"

#include "data/SessionManager.h"
#include "data/models/JsonRead.h"
#include "data/models/UserModel.h"
#include "data/services/ApiServices.h"
#include "utils/Console.h"

#include <QStringList>

using namespace Qt::StringLiterals;

VerificationCase VerificationCase::fromContent(const QJsonValue& content)
{
    const QJsonObject c = json::toObject(content, u"content"_s);
    VerificationCase out;
    out.caseInformation = CaseInfoModelVM::fromMap(json::requireObject(c, u"caseInformation"_s));
    out.caseTags = json::requireObjectList<CaseTagModel>(c, u"caseTags"_s, &CaseTagModel::fromMap);
    out.caseNotes = json::requireObjectList<CaseNoteModel>(c, u"caseNotes"_s, &CaseNoteModel::fromMap);
    out.jarDetails = json::requireObjectList<VerificationJarInformation>(
        c, u"jarInformation"_s, &VerificationJarInformation::fromJson);
    return out;
}

OrderedJson VerificationAreaRepo::scanBody(const UserModel& user, const QString& scanData)
{
    QStringList accounts;
    for (const UserLocationModel& location : user.locations)
        accounts << QString::number(location.accountId);
    OrderedJson body;
    body.insert(u"labOrgId"_s, user.organizationId);
    body.insert(u"labAccountId"_s, accounts.join(u','));
    body.insert(u"scanData"_s, scanData);
    return body;
}

OrderedJson VerificationAreaRepo::saveBody(const CaseInfoModelVM& caseInfo, qint64 performedBy,
                                           const QString& from, const QList<VerificationJarInformation>& jars,
                                           const std::optional<QString>& workStationId)
{
    OrderedJson jarsInfo = OrderedJson::array();
    for (const VerificationJarInformation& jar : jars) {
        OrderedJson j;
        j.insert(u"id"_s, QString());
        j.insert(u"materialId"_s, jar.materialId);
        j.insert(u"sequence"_s, jar.sequence);
        j.insert(u"isJarVerified"_s, jar.isJarVerified);
        j.insert(u"sequenceLabel"_s, jar.sequenceLabel);
        j.insert(u"siteNotSubmitted"_s, jar.siteNotSubmitted ? 1 : 0);
        j.insert(u"isJarPrinted"_s, jar.isJarPrinted);
        jarsInfo.append(j);
    }
    OrderedJson body;
    body.insert(u"caseId"_s, caseInfo.caseId);
    body.insert(u"performedBy"_s, performedBy);
    body.insert(u"from"_s, from);
    body.insert(u"delimiter"_s, caseInfo.delimiter);
    body.insert(u"accessionNumber"_s, caseInfo.accessionNumber);
    body.insert(u"jarsInfo"_s, jarsInfo);
    body.insert(u"workStationId"_s, workStationId ? OrderedJson(*workStationId) : OrderedJson(nullptr));
    return body;
}

QCoro::Task<VerificationScanResult> VerificationAreaRepo::getJarDetails(QString scanData)
{
    VerificationScanResult out;
    try {
        const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
        if (!user)
            co_return out;
        const auto reply = co_await ApiServices::instance().postReq(kScanPath, scanBody(*user, scanData));
        if (!reply || !reply->isSuccess())
            co_return out;
        out.found = VerificationCase::fromContent(reply->content);
        out.outcome = VerificationScanResult::Outcome::found;
    } catch (...) {
        // The reply may hold patient data: only the operation and the error reach the console.
        Console::line(u"Error getting verification jar details: "_s,
                      Console::describe(std::current_exception()));
        out = {VerificationScanResult::Outcome::unreadable, std::nullopt};
    }
    co_return out;
}

QCoro::Task<bool> VerificationAreaRepo::saveVerificationDetails(OrderedJson body)
{
    try {
        const auto reply = co_await ApiServices::instance().postReq(kSavePath, body);
        co_return reply && reply->isSuccess();
    } catch (...) {
        Console::line(u"Error saving verified jars: "_s, Console::describe(std::current_exception()));
    }
    co_return false;
}
