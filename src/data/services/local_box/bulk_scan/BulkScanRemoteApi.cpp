/*
 * Talks to the server for bulk scanning: two requests fetch slides, one uploads scanned slides and
 * one asks for a case's validation findings. Each request is a coroutine that turns an exception
 * into its own failure value, so callers check the result instead of catching. Both slide fetches
 * pass the raw body to one reply reader, where an unreadable row costs only itself. No state is
 * kept here between calls.
 */
#include "data/services/local_box/bulk_scan/BulkScanRemoteApi.h"

#include "data/models/JsonRead.h"
#include "data/repository/CaseassemblyAreaRepo.h"
#include "data/services/ApiServices.h"
#include "data/services/local_box/bulk_scan/BulkScanReplyReader.h"
#include "utils/Console.h"

#include <QJsonArray>

// An empty array gives an empty list, while content that is not an array gives nullopt; callers
// can tell "no slides" from "no usable reply".
std::optional<QList<BulkScanItem>> BulkScanRemoteApi::readSlides(const QJsonValue& content)
{
    if (!content.isArray())
        return std::nullopt;
    QList<BulkScanItem> out;
    int skipped = 0;
    for (const QJsonValue& row : content.toArray()) {
        try {
            // Thrown into the handler just below, so a non-object row is counted like one fromJson
            // rejects: three rows with one bad give two items and skipped = 1.
            if (!row.isObject())
                throw JsonReadError(QStringLiteral("a row is not an object"));
            out.append(BulkScanItem::fromJson(row.toObject()));
        } catch (const JsonReadError&) {
            ++skipped;
        }
    }
    if (skipped > 0)
        Console::line(QStringLiteral("Bulk scan: rows skipped as unreadable: "), QString::number(skipped));
    return out;
}

std::optional<QList<BulkScanItem>> BulkScanRemoteApi::readSlidesReply(const QByteArray& body)
{
    const std::optional<bulkreply::Slides> reply = bulkreply::read(body);
    // A reply that reports no success is treated like an unreadable one, even if it carries rows.
    if (!reply || !reply->success)
        return std::nullopt;
    if (reply->skipped > 0)
        Console::line(QStringLiteral("Bulk scan: rows skipped as unreadable: "),
                      QString::number(reply->skipped));
    return reply->items;
}

// The strings are taken by value because the coroutine's frame must own them across the
// suspension.
QCoro::Task<std::optional<QList<BulkScanItem>>>
BulkScanRemoteApi::fetchSlidesForBulkScan(QString labAccountId, QString labOrgId)
{
    try {
        QueryParameters query;
        query.append({QStringLiteral("labAccountId"), labAccountId});
        query.append({QStringLiteral("labOrgId"), labOrgId});
        const auto body = co_await ApiServices::instance().getBodyReq(kSlidesPath, query);
        co_return body ? readSlidesReply(*body) : std::nullopt;
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<BulkScanItem>>>
BulkScanRemoteApi::getCaseSlidesByLabel(qint64 caseId, QString labAccountId, QString labOrgId, QString label)
{
    try {
        QueryParameters query;
        query.append({QStringLiteral("labelId"), label});
        query.append({QStringLiteral("labAccountId"), labAccountId});
        query.append({QStringLiteral("labOrgId"), labOrgId});
        // A caseId of 0 means no case: the parameter is left out and the label alone narrows the
        // search.
        if (caseId != 0)
            query.append({QStringLiteral("caseId"), QString::number(caseId)});
        const auto body = co_await ApiServices::instance().getBodyReq(kCaseSlidesPath, query);
        co_return body ? readSlidesReply(*body) : std::nullopt;
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<WriteResult<bool>> BulkScanRemoteApi::uploadScannedSlides(OrderedJson body)
{
    try {
        const ApiServices::PostOutcome outcome =
            co_await ApiServices::instance().postReqWithStatus(kSavePath, body);
        co_return Written::ofPost(outcome);
    } catch (...) {
    }
    co_return WriteResult<bool>::failed();
}

QCoro::Task<std::optional<QList<ValidationResultModal>>> BulkScanRemoteApi::validateCase(OrderedJson body)
{
    try {
        const auto reply = co_await ApiServices::instance().postReq(kValidationPath, body);
        // nullopt means the validation gave no answer, which must not be read as a case without
        // findings.
        if (!reply || !reply->isSuccess())
            co_return std::nullopt;
        co_return CaseassemblyAreaRepo::readFindings(reply->content);
    } catch (...) {
    }
    co_return std::nullopt;
}
