/*
 * Imitates the receiving service: it looks up a scanned package, lists ordering facilities and
 * saves packages. The handlers share the backend's store, so a package written by savePackage is
 * what scannedData finds next, with its images merged in by withImages. Requests are checked
 * strictly before the store is used; checkSaveBody pairs the parsed JSON with the key order that
 * ObjectOrder reads from the raw text. Installation fills the store from a fixture and merges that
 * fixture's layouts into the case type configurations already there.
 */
#include "routes/ReceivingRoutes.h"

#include "KeyOrder.h"
#include "routes/ImagePopupRoutes.h"
#include "routes/MasterDataRoutes.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace fake {

namespace {

using namespace receiving;

// While a non-empty object is stored under this key, a valid save is answered with it and nothing
// is saved.
const QString kCannedSave = QStringLiteral("receiving/cannedsave");

Response badRequest(const QString& why)
{
    return Response::error(400, why);
}

// A fraction makes toInteger() return 0, so 3.5 is compared with 0 and refused, while 3.0 passes
// as 3. Texts are stopped by isDouble().
bool isWhole(const QJsonValue& v)
{
    return v.isDouble() && v.toDouble() == double(v.toInteger());
}

// The key lists of every object in a JSON text, in the order the objects open. The fake reads
// the order from the text itself (QJsonObject sorts its keys).
class ObjectOrder {
public:
    // Reading happens entirely in the constructor, so the lists are ready at once. The text is
    // held by reference and must stay alive while the object reads it.
    explicit ObjectOrder(const QByteArray& text) : m_text(text) { value(); }
    // One entry per object, with a parent before its children: {"a":{"b":1},"c":2} gives [a, c]
    // and then [b]. A repeated key is listed twice, which a parsed object would not show.
    QList<QStringList> objects;

private:
    void ws()
    {
        while (m_pos < m_text.size() && QByteArrayView(" \t\r\n").contains(m_text.at(m_pos)))
            ++m_pos;
    }
    QString string()
    {
        QByteArray out;
        ++m_pos; // opening quote
        while (m_pos < m_text.size() && m_text.at(m_pos) != '"') {
            // A backslash is copied together with the character after it, so an escaped quote does
            // not end the string. Escapes are not decoded: a key written with one keeps its
            // backslash in the list.
            if (m_text.at(m_pos) == '\\')
                out += m_text.at(m_pos++);
            // Tested again because the text may end right after a backslash.
            if (m_pos < m_text.size())
                out += m_text.at(m_pos++);
        }
        ++m_pos;
        return QString::fromUtf8(out);
    }
    void value()
    {
        ws();
        if (m_pos >= m_text.size())
            return;
        const char c = m_text.at(m_pos);
        if (c == '{') {
            // The place is reserved before the members are read, which puts the parent ahead of
            // its children. An index is used rather than a reference because nested objects append
            // to the same list and may move its storage.
            const qsizetype slot = objects.size();
            objects.append(QStringList());
            ++m_pos;
            for (;;) {
                ws();
                if (m_pos >= m_text.size() || m_text.at(m_pos) == '}') {
                    ++m_pos;
                    return;
                }
                if (m_text.at(m_pos) == ',') {
                    ++m_pos;
                    continue;
                }
                // Keys are recorded, while string values are read by the same function and their
                // result dropped.
                objects[slot].append(string());
                ws();
                ++m_pos; // ':'
                value();
            }
        } else if (c == '[') {
            ++m_pos;
            for (;;) {
                ws();
                if (m_pos >= m_text.size() || m_text.at(m_pos) == ']') {
                    ++m_pos;
                    return;
                }
                if (m_text.at(m_pos) == ',') {
                    ++m_pos;
                    continue;
                }
                // Objects inside an array add their own entries in array order; the array itself
                // adds none.
                value();
            }
        } else if (c == '"') {
            string();
        } else {
            // Numbers, true, false and null are skipped up to the next delimiter, which is left
            // for the caller to handle.
            while (m_pos < m_text.size() && !QByteArrayView(",]} \t\r\n").contains(m_text.at(m_pos)))
                ++m_pos;
        }
    }
    const QByteArray& m_text;
    qsizetype m_pos = 0;
};

// The laboratory must belong to an organisation the fake knows, with that account.
bool knownLaboratory(FakeBackend& backend, const QJsonValue& labOrgId, const QJsonValue& labAccountId)
{
    // Both callers first make sure the ids are whole numbers, because toInteger() would turn a
    // text into 0. The account is rebuilt as a JSON number so that contains() compares like with
    // like.
    for (const QJsonValue& lab : backend.store().value(kLaboratories).toArray())
        if (lab["labOrgId"].toInteger() == labOrgId.toInteger() &&
            lab["labAccountIds"].toArray().contains(QJsonValue(labAccountId.toInteger())))
            return true;
    return false;
}

// The package's facilities with the images the fake holds for them: those of the record that
// were not deleted, then those uploaded since.
QJsonArray withImages(FakeBackend& backend, const QJsonObject& package)
{
    const QJsonArray images = backend.store().value(packageimages::kAttachments).toArray();
    QJsonArray facilities;
    for (const QJsonValue& f : package.value("packageLocationDetails").toArray()) {
        QJsonObject facility = f.toObject();
        // The ids of the images now held for this package and facility. The package id is read
        // from the inner attachment, the facility id from the item around it.
        QStringList held;
        QJsonArray uploaded;
        for (const QJsonValue& item : images) {
            const QJsonObject a = item["attachment"].toObject();
            if (a.value("packageId").toInteger() != package.value("packageId").toInteger() ||
                item["facilityAccountID"].toInteger() != facility.value("facilityAccountID").toInteger())
                continue;
            held << a.value("fileId").toString();
            uploaded.append(a);
        }
        QJsonArray list;
        QStringList listed;
        // Entries of the package record keep their place as long as their file is still held. If
        // the record lists A and B and the store holds B and C, the result is B, then C.
        for (const QJsonValue& a : facility.value("attachements").toArray())
            if (held.contains(a["fileId"].toString())) {
                list.append(a);
                listed << a["fileId"].toString();
            }
        for (const QJsonValue& a : uploaded)
            if (!listed.contains(a["fileId"].toString()))
                list.append(a);
        // Changes a copy; the package in the store keeps its own list.
        facility.insert("attachements", list);
        facilities.append(facility);
    }
    return facilities;
}

// Body: "labOrgId", "labAccountId" (numbers), "scanData", "courier" (texts), exactly, in this
// order. A package is found by its tracking number (exactly as scanned, letter case included) and courier
// within the laboratory; none found is a success without a package, except for the unknown numbers listed
// under "unknownAnswers": "empty" answers the envelope's empty result (failure, 204), "error" a
// server error (HTTP 500).
Response scannedData(FakeBackend& backend, const Request& request)
{
    const QStringList keys{"labOrgId", "labAccountId", "scanData", "courier"};
    // Comparing with a filled optional also refuses a body for which no key list could be read.
    if (keyorder::objectKeys(request.body) != std::optional<QStringList>(keys))
        return badRequest(QStringLiteral("the look-up takes exactly %1, in this order").arg(keys.join(", ")));
    const QJsonObject body = request.json();
    for (const char* key : {"labOrgId", "labAccountId"})
        if (!isWhole(body.value(key)))
            return badRequest(QStringLiteral("\"%1\" must be a whole number").arg(key));
    for (const char* key : {"scanData", "courier"})
        if (!body.value(key).isString())
            return badRequest(QStringLiteral("\"%1\" must be a text").arg(key));
    // An unknown laboratory is answered through failure() with 403, unlike the malformed bodies
    // above, which get a plain 400.
    if (!knownLaboratory(backend, body.value("labOrgId"), body.value("labAccountId")))
        return failure(QStringLiteral("Laboratory not found for the organization"), 403);
    // Surrounding white space is dropped before comparing; the letters are left as they are.
    const QString tracking = body.value("scanData").toString().trimmed();
    for (const QJsonValue& p : backend.store().value(kPackages).toArray()) {
        const QJsonObject package = p.toObject();
        if (package.value("labOrgId").toInteger() == body.value("labOrgId").toInteger() &&
            package.value("labAccountId").toInteger() == body.value("labAccountId").toInteger() &&
            package.value("trackingNumber").toString() == tracking &&
            package.value("courier") == body.value("courier")) {
            // The courier is needed to match the package but is not part of the answer, so it is
            // removed from a copy.
            QJsonObject content = package;
            content.remove("courier");
            content.insert("packageLocationDetails", withImages(backend, package));
            return ok(content);
        }
    }
    // Reached when no package matched. This look-up uses the number in upper case, so the keys
    // under "unknownAnswers" must be upper case too, although the package search above respects
    // case.
    const QString answer =
        backend.store().value(kUnknownAnswers).toObject().value(tracking.toUpper()).toString();
    if (answer == QLatin1String("empty"))
        return noContent();
    if (answer == QLatin1String("error"))
        return Response::error(500, QStringLiteral("Internal Server Error"));
    return ok(QJsonValue(QJsonValue::Null), QStringLiteral("No package found"));
}

// Body: "labAccountIdList", the account id in decimal as a text.
Response orderingFacilities(FakeBackend& backend, const Request& request)
{
    if (keyorder::objectKeys(request.body) != std::optional<QStringList>(QStringList{"labAccountIdList"}))
        return badRequest(QStringLiteral("the look-up takes exactly labAccountIdList"));
    // The id is used as an object key afterwards, so its spelling counts: "7" and "07" pass the
    // pattern but name different entries.
    static const QRegularExpression digits(QStringLiteral("^-?[0-9]+$"));
    const QJsonValue list = request.json().value("labAccountIdList");
    if (!list.isString() || !digits.match(list.toString()).hasMatch())
        return badRequest(QStringLiteral("\"labAccountIdList\" must be the account id as text"));
    // A missing entry, one that is not a list and an empty list are all answered as no content.
    const QJsonValue facilities =
        backend.store().value(kOrderingFacilities).toObject().value(list.toString());
    if (!facilities.isArray() || facilities.toArray().isEmpty())
        return noContent();
    return ok(facilities);
}

// Returns the reason for refusing the body, or an empty result when it passes. savePackage relies
// on this and reads the fields without checking their types again.
std::optional<QString> checkSaveBody(const Request& request)
{
    const QStringList keys{"packageId", "trackingNumber",        "courier",   "labaccountid",
                           "labOrgId",  "packageStatus",         "createdBy", "workStationId",
                           "From",      "packageLocationDetails"};
    const QStringList facilityKeys{"facilityAccountID",   "facilityOrgID", "numberOfSpecimens",
                                   "facilityDisplayName", "isDeleted",     "propertyTypes",
                                   "scannedRecipients"};
    const QStringList typeKeys{"name", "value", "type"};
    const QStringList receiptKeys{"scannedId", "isDeleted"};
    // Holds the body's own keys first, then those of the nested objects in the order they open.
    const ObjectOrder order(request.body);
    if (order.objects.isEmpty() || order.objects.first() != keys)
        return QStringLiteral("the save takes exactly %1, in this order").arg(keys.join(", "));
    const QJsonObject body = request.json();
    for (const char* key : {"packageId", "labaccountid", "labOrgId", "createdBy"})
        if (!isWhole(body.value(key)))
            return QStringLiteral("\"%1\" must be a whole number").arg(key);
    // These fields are checked before the list is entered, so that none of them can hold an
    // object, which would shift the positions counted below.
    for (const char* key : {"trackingNumber", "courier", "packageStatus", "workStationId"})
        if (!body.value(key).isString())
            return QStringLiteral("\"%1\" must be a text").arg(key);
    const QString from = body.value("From").toString();
    if (from != "save" && from != "finish")
        return QStringLiteral("\"From\" must be \"save\" or \"finish\"");
    if (!body.value("packageLocationDetails").isArray())
        return QStringLiteral("\"packageLocationDetails\" must be a list");
    // Position of the next nested object; 0 was the body. One facility with two sample types and
    // one receipt uses 1 for itself, 2 and 3 for the types and 4 for the receipt, so the next
    // facility is expected at 5.
    qsizetype slot = 1;
    const QJsonArray facilities = body.value("packageLocationDetails").toArray();
    for (qsizetype i = 0; i < facilities.size(); ++i) {
        const QJsonObject f = facilities.at(i).toObject();
        // The bounds test must come before at(), and the position advances as part of the
        // comparison, once per object.
        if (!facilities.at(i).isObject() || slot >= order.objects.size() ||
            order.objects.at(slot++) != facilityKeys)
            return QStringLiteral("facility %1 must hold exactly %2, in this order")
                .arg(i)
                .arg(facilityKeys.join(", "));
        for (const char* key : {"facilityAccountID", "facilityOrgID", "numberOfSpecimens"})
            if (!isWhole(f.value(key)))
                return QStringLiteral("facility %1: \"%2\" must be a whole number").arg(i).arg(key);
        if (!f.value("facilityDisplayName").isString())
            return QStringLiteral("facility %1: \"facilityDisplayName\" must be a text").arg(i);
        // A facility marks deletion with the number 1 or 0, a receipt with true or false, so the
        // two are checked differently.
        const QJsonValue deleted = f.value("isDeleted");
        if (!isWhole(deleted) || (deleted.toInteger() != 0 && deleted.toInteger() != 1))
            return QStringLiteral("facility %1: \"isDeleted\" must be the number 1 or 0").arg(i);
        if (!f.value("propertyTypes").isArray() || !f.value("scannedRecipients").isArray())
            return QStringLiteral("facility %1: \"propertyTypes\" and \"scannedRecipients\" must be lists")
                .arg(i);
        // Sample types are walked before receipts because the facility's fixed key order puts them
        // first in the text. Swapping the two loops would compare objects with the wrong key
        // lists.
        for (const QJsonValue& t : f.value("propertyTypes").toArray()) {
            if (!t.isObject() || slot >= order.objects.size() || order.objects.at(slot++) != typeKeys)
                return QStringLiteral("facility %1: a sample type must hold exactly name, value, type")
                    .arg(i);
            static const QRegularExpression digits(QStringLiteral("^-?[0-9]+$"));
            const QJsonValue v = t["value"];
            // Both 3 and "3" are accepted as a count; 3.5 and "3.5" are not.
            if (!isWhole(v) && !(v.isString() && digits.match(v.toString()).hasMatch()))
                return QStringLiteral("facility %1: a count must be a whole number or its text").arg(i);
            if (!t["name"].isString() || !t["type"].isString())
                return QStringLiteral("facility %1: a sample type's name and type must be texts").arg(i);
        }
        for (const QJsonValue& r : f.value("scannedRecipients").toArray()) {
            if (!r.isObject() || slot >= order.objects.size() || order.objects.at(slot++) != receiptKeys)
                return QStringLiteral("facility %1: a receipt must hold exactly scannedId, isDeleted").arg(i);
            if (!r["scannedId"].isString() || !r["isDeleted"].isBool())
                return QStringLiteral("facility %1: a receipt is a text id and a true/false flag").arg(i);
            // Within a deleted facility, a single receipt still marked as live makes the whole
            // save fail.
            if (deleted.toInteger() == 1 && !r["isDeleted"].toBool())
                return QStringLiteral("facility %1 is deleted: its receipts must be deleted too").arg(i);
        }
    }
    return std::nullopt;
}

// Stores the package as sent: live facilities and receipts only, attachments kept from before.
Response savePackage(FakeBackend& backend, const Request& request)
{
    if (const std::optional<QString> why = checkSaveBody(request))
        return badRequest(*why);
    const QJsonObject body = request.json();
    if (!knownLaboratory(backend, body.value("labOrgId"), body.value("labaccountid")))
        return failure(QStringLiteral("Laboratory not found for the organization"), 403);
    // Looked up after the checks, so a malformed body is still refused while a canned reply is
    // set. Returning here leaves the packages and the id counter unchanged.
    const QJsonObject canned = backend.store().value(kCannedSave).toObject();
    if (!canned.isEmpty())
        return Response::json(canned);

    QJsonArray packages = backend.store().value(kPackages).toArray();
    qint64 id = body.value("packageId").toInteger();
    // Stays -1 unless a stored package has the id sent; it later decides between replacing and
    // appending.
    qsizetype at = -1;
    for (qsizetype i = 0; i < packages.size(); ++i)
        if (id > 0 && packages.at(i)["packageId"].toInteger() == id)
            at = i;
    // A positive id refers to an existing package, so an unknown one is an error and does not
    // create a package.
    if (id > 0 && at < 0)
        return failure(QStringLiteral("Package not found"), 404);
    if (id == 0) {
        // If the counter is not in the store yet, the first new package gets 6001 and 6002 is
        // stored for the next one.
        id = backend.store().value(kNextPackageId).toInteger(6001);
        backend.store().insert(kNextPackageId, id + 1);
    }
    // For a new package this is an empty object, so the look-ups below find no old attachments and
    // no creation date.
    const QJsonObject before = at >= 0 ? packages.at(at).toObject() : QJsonObject();
    QJsonArray facilities;
    for (const QJsonValue& f : body.value("packageLocationDetails").toArray()) {
        // A deleted facility is left out of the stored package, and its attachments go with it.
        if (f["isDeleted"].toInteger() == 1)
            continue;
        QJsonObject stored = f.toObject();
        QJsonArray receipts;
        for (const QJsonValue& r : f["scannedRecipients"].toArray())
            if (!r["isDeleted"].toBool())
                receipts.append(r);
        stored.insert("scannedRecipients", receipts);
        // The save's fixed keys leave no room for attachments, so they are taken from the stored
        // facility with the same account id. Without this step each save would lose them; a newly
        // added facility starts with an empty list.
        QJsonArray attachments;
        for (const QJsonValue& old : before.value("packageLocationDetails").toArray())
            if (old["facilityAccountID"] == f["facilityAccountID"])
                attachments = old["attachements"].toArray();
        stored.insert("attachements", attachments);
        facilities.append(stored);
    }
    // The stored form differs from the request: "labaccountid" becomes "labAccountId", the
    // spelling scannedData searches by. "finish" sets the status to "Completed" whatever status
    // was sent, while "save" keeps the one sent. The creation date of an existing package is
    // preserved.
    QJsonObject package{
        {"courier", body.value("courier")},
        {"trackingNumber", body.value("trackingNumber")},
        {"packageId", id},
        {"labAccountId", body.value("labaccountid")},
        {"labOrgId", body.value("labOrgId")},
        {"packageStatus", body.value("From") == QJsonValue("finish")
                              ? QStringLiteral("Completed")
                              : body.value("packageStatus").toString()},
        {"createdBy", body.value("createdBy")},
        {"createdDate", before.value("createdDate").toString(QStringLiteral("2026-03-07 08:00:00.000"))},
        {"workStationId", body.value("workStationId")},
        {"propertyTypesXML", QString()},
        {"packageLocationDetails", facilities}};
    // Replacing in place keeps the package's position in the list, and scannedData returns the
    // first match.
    if (at >= 0)
        packages.replace(at, package);
    else
        packages.append(package);
    backend.store().insert(kPackages, packages);
    // The id goes back as text, although the package stores it as a number.
    return ok(QString::number(id), QStringLiteral("Saved"));
}

} // namespace

namespace receiving {

// The reply stays in force for later saves until this is called again; an empty object restores
// normal saving.
void setCannedSaveReply(FakeBackend& backend, const QJsonObject& envelope)
{
    backend.store().insert(kCannedSave, envelope);
}

} // namespace receiving

void installReceivingRoutes(FakeBackend& backend)
{
    // The four areas filled from this fixture are overwritten, so packages saved before
    // installation are lost.
    const QJsonObject data = FakeBackend::fixture(QStringLiteral("receiving/receiving.json")).toObject();
    backend.store().insert(kPackages, data.value("packages"));
    backend.store().insert(kLaboratories, data.value("laboratories"));
    backend.store().insert(kOrderingFacilities, data.value("orderingFacilities"));
    backend.store().insert(kUnknownAnswers, data.value("unknownAnswers"));
    // The receiving layouts replace any other receiving configuration the fake was seeded with.
    QJsonArray configs;
    // Reads the configurations already in the store, so these must be seeded before this runs;
    // seeding the same key later would discard the layouts added here. The status is compared
    // without regard to case, so "Receiving" is dropped as well.
    for (const QJsonValue& c : backend.store().value(masterdata::kCaseTypeConfigs).toArray())
        if (c["status"].toString().compare(QStringLiteral("receiving"), Qt::CaseInsensitive) != 0)
            configs.append(c);
    for (const QJsonValue& c : data.value("caseTypeConfigs").toArray())
        configs.append(c);
    backend.store().insert(masterdata::kCaseTypeConfigs, configs);
    // The handlers hold this pointer for as long as the routes exist, so the backend must live at
    // least that long.
    FakeBackend* b = &backend;
    backend.route("POST", kScannedDataPath, [b](const Request& r) { return scannedData(*b, r); });
    backend.route("POST", kOrderingFacilitiesPath,
                  [b](const Request& r) { return orderingFacilities(*b, r); });
    backend.route("POST", kSavePath, [b](const Request& r) { return savePackage(*b, r); });
}

} // namespace fake
