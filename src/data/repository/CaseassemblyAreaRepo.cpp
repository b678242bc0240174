/*
 * Turns case-assembly calls into POST requests and reads the replies back into models. Each of the
 * three coroutines builds its body with a static helper, awaits ApiServices and tests the envelope
 * with succeeded() before using the reply. A loaded case passes through withCountedSlides() before
 * CaseModel reads it, and validation content goes through readFindings(). Exceptions from sending
 * or parsing end inside the coroutine as an empty optional or false, so a caller can't tell a lost
 * reply from an unreadable one.
 */
#include "data/repository/CaseassemblyAreaRepo.h"

#include "data/models/JsonRead.h"
#include "data/services/ApiServices.h"

#include <QJsonArray>

namespace {

// Tests the optional first, so a missing reply counts as a failure and isSuccess() is never called
// on an empty one.
bool succeeded(const std::optional<CommonResponseModel>& reply)
{
    return reply && reply->isSuccess();
}

} // namespace

OrderedJson CaseassemblyAreaRepo::caseInfoBody(const QString& labAccountId, qint64 labOrgId,
                                               const QString& scanData)
{
    OrderedJson body;
    body.insert(QStringLiteral("labOrgId"), labOrgId);
    body.insert(QStringLiteral("labAccountId"), labAccountId);
    body.insert(QStringLiteral("scanData"), scanData);
    return body;
}

// Two keys differ from the model's names: physicianId goes out as "ofUserId" and pathologistId as
// "pathUserId".
OrderedJson CaseassemblyAreaRepo::validationBody(const CaseModel& c,
                                                 const QList<ValidationSlideInfoModal>& slides)
{
    OrderedJson body;
    body.insert(QStringLiteral("caseId"), c.caseId);
    body.insert(QStringLiteral("caseType"), c.caseType);
    body.insert(QStringLiteral("accessionNumber"), c.accessionNumber);
    body.insert(QStringLiteral("ofAccountId"), c.ofAccountId);
    body.insert(QStringLiteral("ofUserId"), c.physicianId);
    body.insert(QStringLiteral("labAccountId"), c.labAccountId);
    body.insert(QStringLiteral("labOrgId"), c.labOrgId);
    body.insert(QStringLiteral("slidesInput"), OrderedJson::arrayOf(slides));
    body.insert(QStringLiteral("pathUserId"), c.pathologistId);
    body.insert(QStringLiteral("pathAccountId"), c.pathAccountId);
    return body;
}

// Both slide lists have the same type and so do both ids, so the compiler accepts swapped
// arguments; check the order at every call.
OrderedJson CaseassemblyAreaRepo::saveBody(const QList<SaveSlideinfoModal>& scannedDigitalSlides,
                                           qint64 labOrgId, qint64 userId,
                                           const QList<SaveSlideinfoModal>& scannedSlideDetails)
{
    OrderedJson body;
    body.insert(QStringLiteral("userId"), userId);
    // The back end reads the organisation under "status".
    body.insert(QStringLiteral("status"), labOrgId);
    body.insert(QStringLiteral("scannedSlideDetails"), OrderedJson::arrayOf(scannedSlideDetails));
    body.insert(QStringLiteral("scannedDigitalSlides"), OrderedJson::arrayOf(scannedDigitalSlides));
    return body;
}

// Works on its own copy of the content, replaces "specimens" and leaves the other keys as they
// came.
std::optional<QJsonObject> CaseassemblyAreaRepo::withCountedSlides(QJsonObject content)
{
    const QJsonValue specimens = content.value(QStringLiteral("specimens"));
    if (!specimens.isArray())
        return std::nullopt;
    QJsonArray counted;
    for (const QJsonValue& specimen : specimens.toArray()) {
        if (!specimen.isObject()) {
            // An element that is not an object is kept in place, so the list keeps its length and
            // order: three elements in, three out.
            counted.append(specimen);
            continue;
        }
        counted.append(Specimen::withCountedSlides(specimen.toObject()));
    }
    content.insert(QStringLiteral("specimens"), counted);
    return content;
}

std::optional<QList<ValidationResultModal>> CaseassemblyAreaRepo::readFindings(const QJsonValue& content)
{
    QList<ValidationResultModal> out;
    if (content.isUndefined() || content.isNull())
        return out;
    if (!content.isArray())
        return std::nullopt;
    for (const QJsonValue& item : content.toArray()) {
        // One unreadable element discards the whole reply. With three findings and a string as the
        // second, returning the other two would hide a finding from the caller.
        if (!item.isObject())
            return std::nullopt;
        out.append(ValidationResultModal::fromJson(item.toObject()));
    }
    return out;
}

// Arguments are taken by value because the coroutine can be suspended at co_await after the
// caller's own variables are gone.
QCoro::Task<std::optional<CaseModel>>
CaseassemblyAreaRepo::getCassetteDetails(QString labAccountId, qint64 labOrgId, QString scanData)
{
    try {
        const auto reply = co_await ApiServices::instance().postReq(
            kCaseInfoPath, caseInfoBody(labAccountId, labOrgId, scanData));
        if (!succeeded(reply) || !reply->content.isObject())
            co_return std::nullopt;
        const std::optional<QJsonObject> content = withCountedSlides(reply->content.toObject());
        if (!content)
            co_return std::nullopt;
        co_return CaseModel::fromJson(*content);
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<ValidationResultModal>>>
CaseassemblyAreaRepo::runCaseValidation(CaseModel caseModel, QList<ValidationSlideInfoModal> slides)
{
    try {
        const auto reply =
            co_await ApiServices::instance().postReq(kValidationPath, validationBody(caseModel, slides));
        if (!succeeded(reply))
            co_return std::nullopt;
        // Reading happens inside the try, so a JsonReadError from a verdict becomes an empty
        // optional here and not an empty list, which would mean a pass.
        co_return readFindings(reply->content);
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<bool> CaseassemblyAreaRepo::saveScannedSlides(QList<SaveSlideinfoModal> scannedDigitalSlides,
                                                          qint64 labOrgId, qint64 userId,
                                                          QList<SaveSlideinfoModal> scannedSlideDetails)
{
    try {
        const auto reply = co_await ApiServices::instance().postReq(
            kSavePath, saveBody(scannedDigitalSlides, labOrgId, userId, scannedSlideDetails));
        // Only the envelope's status decides the result; the reply's content is not looked at.
        co_return succeeded(reply);
    } catch (...) {
    }
    co_return false;
}
