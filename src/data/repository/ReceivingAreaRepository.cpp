#include "data/repository/ReceivingAreaRepository.h"

#include "data/services/ApiServices.h"
#include "utils/Console.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

OrderedJson ReceivingAreaRepository::scannedDataBody(qint64 labOrgId, qint64 labAccountId,
                                                     const QString& scanData, const QString& courier)
{
    OrderedJson body;
    body.insert(u"labOrgId"_s, labOrgId);
    body.insert(u"labAccountId"_s, labAccountId);
    body.insert(u"scanData"_s, scanData);
    body.insert(u"courier"_s, courier);
    return body;
}

OrderedJson ReceivingAreaRepository::saveBody(const PackageDetailsModel& package, const QString& courier,
                                              const QString& from)
{
    OrderedJson facilities = OrderedJson::array();
    for (const PackageLocationDetails& entry : package.packageLocationDetails) {
        OrderedJson types = OrderedJson::array();
        for (const SampleTypes& t : entry.propertyTypes) {
            OrderedJson o;
            o.insert(u"name"_s, t.name);
            o.insert(u"value"_s, t.value); // as held: a number, or the text the back end sent
            o.insert(u"type"_s, t.type);
            types.append(o);
        }
        OrderedJson receipts = OrderedJson::array();
        for (const ScannedRecipient& r : entry.scannedRecipients) {
            OrderedJson o;
            o.insert(u"scannedId"_s, r.scannedId);
            // A removed facility takes its receipts with it.
            o.insert(u"isDeleted"_s, entry.isDeleted || r.isDeleted);
            receipts.append(o);
        }
        OrderedJson f;
        f.insert(u"facilityAccountID"_s, entry.facilityAccountID);
        f.insert(u"facilityOrgID"_s, entry.facilityOrgID);
        f.insert(u"numberOfSpecimens"_s, entry.numberOfSpecimens);
        f.insert(u"facilityDisplayName"_s, entry.facilityDisplayName);
        f.insert(u"isDeleted"_s, entry.isDeleted ? 1 : 0);
        f.insert(u"propertyTypes"_s, types);
        f.insert(u"scannedRecipients"_s, receipts);
        facilities.append(f);
    }
    OrderedJson body;
    body.insert(u"packageId"_s, package.packageId);
    body.insert(u"trackingNumber"_s, package.trackingNumber);
    body.insert(u"courier"_s, courier);
    body.insert(u"labaccountid"_s, package.labAccountId);
    body.insert(u"labOrgId"_s, package.labOrgId);
    body.insert(u"packageStatus"_s, package.packageStatus);
    body.insert(u"createdBy"_s, package.createdBy);
    body.insert(u"workStationId"_s, package.workStationId);
    body.insert(u"From"_s, from);
    body.insert(u"packageLocationDetails"_s, facilities);
    return body;
}

std::optional<qint64> ReceivingAreaRepository::savedPackageId(const QJsonValue& content, qint64 sentPackageId)
{
    qint64 id = 0;
    if (content.isString()) {
        bool ok = false;
        id = content.toString().trimmed().toLongLong(&ok);
        if (!ok)
            id = 0;
    } else if (content.isDouble() && content.toDouble() == double(content.toInteger())) {
        id = content.toInteger();
    }
    if (id > 0)
        return id;
    if (sentPackageId >= 1)
        return sentPackageId;
    return std::nullopt;
}

QCoro::Task<ScannedPackage> ReceivingAreaRepository::getScannedData(OrderedJson body)
{
    ScannedPackage out;
    try {
        const auto reply = co_await ApiServices::instance().postReq(kScannedDataPath, body);
        // The envelope's empty result is how a back end says "no such package": a new one starts.
        // Any other failure stays an error, so no package is started twice.
        if (reply && reply->isEmptyResult()) {
            out.outcome = ScannedPackage::Outcome::notFound;
            co_return out;
        }
        if (!reply || !reply->isSuccess())
            co_return out;
        const QJsonObject content = reply->contentObject();
        const QJsonValue tracking = content.value(u"trackingNumber"_s);
        if (tracking.isUndefined() || tracking.isNull()) {
            out.outcome = ScannedPackage::Outcome::notFound;
            co_return out;
        }
        out.package = PackageDetailsModel::fromJson(content);
        out.outcome = ScannedPackage::Outcome::found;
    } catch (...) {
        Console::line(u"Error getting scanned package data: "_s, Console::describe(std::current_exception()));
        out = {};
    }
    co_return out;
}

QCoro::Task<QList<ReceivingAreaOrderingFacility>>
ReceivingAreaRepository::getOrderingFacilities(QString labAccountId)
{
    QList<ReceivingAreaOrderingFacility> out;
    try {
        OrderedJson body;
        body.insert(u"labAccountIdList"_s, labAccountId);
        const auto reply = co_await ApiServices::instance().postReq(kOrderingFacilitiesPath, body);
        if (!reply || !reply->isSuccess() || !reply->content.isArray())
            co_return out;
        for (const QJsonValue& item : reply->content.toArray())
            out.append(ReceivingAreaOrderingFacility::fromJson(item.toObject()));
    } catch (...) {
        Console::line(u"Error getting ordering facilities: "_s, Console::describe(std::current_exception()));
        out.clear();
    }
    co_return out;
}

QCoro::Task<WriteResult<qint64>> ReceivingAreaRepository::saveReceiving(OrderedJson body)
{
    const qint64 sentId = body.value(u"packageId"_s).toJsonValue().toInteger();
    try {
        const ApiServices::PostOutcome outcome =
            co_await ApiServices::instance().postReqWithStatus(kSavePath, body);
        const std::optional<CommonResponseModel>& reply = outcome.reply;
        if (!reply) {
            Console::line(
                u"Error saving package details: "_s,
                u"package %1, %2"_s.arg(sentId).arg(outcome.unknown() ? u"reply lost"_s : u"no reply"_s));
            co_return outcome.unknown() ? WriteResult<qint64>::unconfirmed() : WriteResult<qint64>::failed();
        }
        if (!reply->isSuccess()) {
            Console::line(u"Error saving package details: "_s,
                          u"package %1, status %2"_s.arg(sentId).arg(reply->status));
            co_return WriteResult<qint64>::failed();
        }
        const std::optional<qint64> id = savedPackageId(reply->content, sentId);
        // A "Success" that names no new package may still have stored it: the next save looks
        // for it first instead of creating it again.
        co_return id ? WriteResult<qint64>::stored(*id) : WriteResult<qint64>::unconfirmed();
    } catch (...) {
        Console::line(u"Error saving package details: "_s,
                      u"package %1, "_s.arg(sentId) + Console::describe(std::current_exception()));
    }
    co_return WriteResult<qint64>::failed();
}
