/*
 * Answers two POST calls about a case's badge counts and a user's profile, and adds workstation
 * settings, look-ups and zip rows to the shared master data. Installing seeds the backend's store
 * from fixtures; the handlers then read and write that store on each request, so a change a test
 * makes there shows in the next answer. Each handler checks the shape of the body before it
 * touches the store, so a refused request leaves no trace.
 */
#include "routes/SetupRoutes.h"

#include "FakeBackend.h"
#include "routes/MasterDataRoutes.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace fake {

namespace {

const QString kCountsKey = QStringLiteral("setup/caseattributecounts");
const QString kProfilesKey = QStringLiteral("setup/savedprofiles");

// A member that is absent reads as Undefined, which is neither text nor null, so it fails here
// too.
bool isTextOrNull(const QJsonValue& v)
{
    return v.isString() || v.isNull();
}

// The badge counts of a case for a station's bottom bar; a case without any gives zeros.
Response caseAttributeCounts(FakeBackend& backend, const Request& request)
{
    if (auto bad = FakeBackend::requireKeysInOrder(request, {"caseId", "process"}))
        return *bad;
    const QJsonObject body = request.json();
    // toInteger() gives 0 for a value that is not a number, so without this check a caseId sent as
    // "17" would be looked up as case 0.
    if (!body.value("caseId").isDouble())
        return Response::error(400, "\"caseId\" must be a number");
    // The process is checked for its type only; the counts found below depend on the case alone.
    if (!isTextOrNull(body.value("process")))
        return Response::error(400, "\"process\" must be a text or null");
    const qint64 caseId = body.value("caseId").toInteger();
    // The first entry with the case's id wins, so a second entry for the same case would not be
    // seen.
    for (const QJsonValue& entry : backend.store().value(kCountsKey).toArray())
        if (entry["caseId"].toInteger() == caseId)
            return ok(QJsonObject{{"qaCount", entry["qaCount"]},
                                  {"flagCount", entry["flagCount"]},
                                  {"attachmentCount", entry["attachmentCount"]}});
    return ok(QJsonObject{{"qaCount", 0}, {"flagCount", 0}, {"attachmentCount", 0}});
}

// The profile save: every member in its place, texts as texts, the ids as numbers.
Response saveProfile(FakeBackend& backend, const Request& request)
{
    // The order is part of the contract, and the type checks below rely on userId standing first
    // and workstationId last. A new text member belongs between those two.
    static const QStringList keys{"userId",
                                  "commonKey",
                                  "street",
                                  "title",
                                  "firstName",
                                  "lastName",
                                  "middleInitials",
                                  "email",
                                  "initials",
                                  "eduQualification",
                                  "state",
                                  "aliasName",
                                  "phone",
                                  "fax",
                                  "address1",
                                  "address2",
                                  "city",
                                  "zip",
                                  "npi",
                                  "userNameDisplayFormat",
                                  "userNameReportFormat",
                                  "userNameGrossFormat",
                                  "workstationId"};
    if (auto bad = FakeBackend::requireKeysInOrder(request, keys))
        return *bad;
    const QJsonObject body = request.json();
    // Catches members beyond the 23 listed, which would otherwise be stored with the profile.
    if (body.size() != keys.size())
        return Response::error(400, "unexpected members in the profile");
    if (!body.value("userId").isDouble())
        return Response::error(400, "\"userId\" must be a number");
    // Skips the first and last key, which have rules of their own: with 23 keys, mid(1, 21) runs
    // from commonKey to userNameGrossFormat.
    for (const QString& key : keys.mid(1, keys.size() - 2))
        if (!body.value(key).isString())
            return Response::error(400, QStringLiteral("\"%1\" must be a text").arg(key));
    if (!isTextOrNull(body.value("workstationId")))
        return Response::error(400, "\"workstationId\" must be a text or null");
    // A name of blanks counts as missing. This is answered through failure(), not as a malformed
    // request, since the body itself is well formed by now. Trimming serves the check only; the
    // texts are stored as sent.
    if (body.value("firstName").toString().trimmed().isEmpty() ||
        body.value("lastName").toString().trimmed().isEmpty())
        return failure("First and last name are required");
    // Profiles are kept in one object by user id as text, so user 42 is under "42" and a later
    // save replaces the earlier one. The object is a copy, so it must be put back into the store.
    QJsonObject saved = backend.store().value(kProfilesKey).toObject();
    saved.insert(QString::number(body.value("userId").toInteger()), body);
    backend.store().insert(kProfilesKey, saved);
    return ok(QJsonValue(QJsonValue::Null), "Profile saved");
}

// The profile page's look-ups (titles and name-format codes) and zip-table rows join the
// organisation's master data.
void appendTo(FakeBackend& backend, const QString& key, const QString& fixture)
{
    // Existing rows stay in front and duplicates are not removed. A later plain insert under the
    // same key would drop the rows added here.
    QJsonArray all = backend.store().value(key).toArray();
    for (const QJsonValue& v : FakeBackend::fixture(fixture).toArray())
        all.append(v);
    backend.store().insert(key, all);
}

// A value that is not an object, such as a missing one, becomes "{}".
QString compactText(const QJsonValue& value)
{
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

} // namespace

namespace setup {

void configureWorkstation(FakeBackend& backend, const QJsonValue& organizationId)
{
    // Attribute values are stored as JSON text, not as nested objects. The names and the type "2"
    // are the ones the attribute request in SignInRoutes.cpp insists on.
    masterdata::setExtAttribute(backend, organizationId, QStringLiteral("2"),
                                QStringLiteral("QuorvexPlus.ModuleSettings"),
                                compactText(FakeBackend::fixture("setup/device_settings.json")), QString());
    masterdata::setExtAttribute(backend, organizationId, QStringLiteral("2"),
                                QStringLiteral("QuorvexPlus.SelectProcessConfig"),
                                compactText(FakeBackend::fixture("setup/station_selection.json")), QString());
}

} // namespace setup

void installSetupRoutes(FakeBackend& backend)
{
    // The demonstration organisation's workstation configuration: every station, both section
    // shapes of the device settings.
    setup::configureWorkstation(backend, 1001);
    appendTo(backend, masterdata::kLookups, QStringLiteral("setup/lookups.json"));
    appendTo(backend, masterdata::kZipCodes, QStringLiteral("setup/zipcodes.json"));
    backend.store().insert(kCountsKey, FakeBackend::fixture("setup/caseattributecounts.json"));
    // The handlers run long after this function returns, so they copy a pointer to the backend,
    // which must outlive its routes.
    FakeBackend* b = &backend;
    backend.route("POST", "/api/v2/getcaseattributecounts",
                  [b](const Request& request) { return caseAttributeCounts(*b, request); });
    backend.route("POST", "/api/v2/saveprofileinformation",
                  [b](const Request& request) { return saveProfile(*b, request); });
}

} // namespace fake
