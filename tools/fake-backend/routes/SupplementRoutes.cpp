/*
 * Serves the upload, deletion and listing of case supplements from data kept in the back end's
 * store. The list under kSupplements is the source; the downloadable files under
 * masterdata::kAttachments and the per-case counts under kCountsKey are brought in line after each
 * change to it. An accepted upload and each fixture item both pass through addSupplement, which
 * stores, publishes and recounts in that order. A deletion does the reverse inside
 * saveAttachments. Requests are checked in full before the store is touched, so a refused one
 * leaves no trace.
 */
#include "routes/SupplementRoutes.h"

#include "KeyOrder.h"

#include <QJsonDocument>
#include "routes/MasterDataRoutes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

namespace fake {

namespace {

using namespace supplements;

const QString kCountsKey = QStringLiteral("setup/caseattributecounts");
const QString kPhotoSuffix = QStringLiteral(" - Photo Attachment");
// Each backslash is doubled for C++, so the text itself starts with two and has one before the
// folder name.
const QString kBasePath = QStringLiteral("\\\\fs01\\Supplements");

Response badRequest(const QString& why)
{
    return Response::error(400, why);
}

// The JSON types a supplement key may have; textOrNull exists for workStationId, the one key that
// may be sent as null.
enum class Type { text, integer, textOrNull };

struct KeyRule {
    QString key;
    Type type;
};

// The seventeen keys of a supplement object, in the order the server reads them.
const QList<KeyRule>& objectRules()
{
    // Both the key check and the type check in saveAttachments run from this list, so a key added,
    // dropped or moved here changes what uploads and deletions must send.
    static const QList<KeyRule> rules{
        {"AttachmentName", Type::text},   {"FileData", Type::text},           {"FileExtension", Type::text},
        {"FilePath", Type::text},         {"BasePath", Type::text},           {"CreatedBy", Type::integer},
        {"FileId", Type::text},           {"FileStatus", Type::text},         {"Category", Type::text},
        {"CaseId", Type::integer},        {"SupplementalInfo", Type::text},   {"StorageFileId", Type::text},
        {"AttachedDateTime", Type::text}, {"SubCategory", Type::text},        {"SourceApp", Type::text},
        {"Sequence", Type::integer},      {"workStationId", Type::textOrNull}};
    return rules;
}

// toInteger() gives 0 for a number with a fraction, so 1.5 is compared with 0 and refused, while
// 7.0 equals 7 and passes.
bool isWholeNumber(const QJsonValue& v)
{
    return v.isDouble() && v.toDouble() == double(v.toInteger());
}

QJsonArray stored(FakeBackend& backend)
{
    return backend.store().value(kSupplements).toArray();
}

// Strips the stored items down to their records, so the content bytes never reach a list reply.
// The order of storing is kept, and a case without supplements gives an empty list.
QJsonArray recordsOf(FakeBackend& backend, qint64 caseId)
{
    QJsonArray out;
    for (const QJsonValue& item : stored(backend))
        if (item["record"]["CaseId"].toInteger() == caseId)
            out.append(item["record"]);
    return out;
}

// The badge count follows what the case holds.
void recount(FakeBackend& backend, qint64 caseId)
{
    // Counting afresh instead of adding or subtracting one keeps the number right for uploads,
    // deletions and seeding alike, provided kSupplements was written before this call.
    const int count = int(recordsOf(backend, caseId).size());
    QJsonArray counts = backend.store().value(kCountsKey).toArray();
    bool found = false;
    for (qsizetype i = 0; i < counts.size(); ++i) {
        QJsonObject entry = counts.at(i).toObject();
        if (entry.value("caseId").toInteger() == caseId) {
            entry.insert("attachmentCount", count);
            // at(i) hands out a copy, so the changed entry has to be put back; its other counts
            // stay as they were.
            counts.replace(i, entry);
            found = true;
        }
    }
    // A case seen for the first time gets its own entry, with the other two counts at zero.
    if (!found)
        counts.append(
            QJsonObject{{"caseId", caseId}, {"qaCount", 0}, {"flagCount", 0}, {"attachmentCount", count}});
    backend.store().insert(kCountsKey, counts);
}

// The download route serves what the master-data attachment list names: each stored supplement
// is listed there under the paths the server gave it.
void publishContent(FakeBackend& backend, const QJsonObject& record, const QString& contentBase64)
{
    QJsonArray files = backend.store().value(masterdata::kAttachments).toArray();
    files.append(QJsonObject{{"basePath", record.value("BasePath")},
                             {"filePath", record.value("FilePath")},
                             {"fileName", record.value("AttachmentName")},
                             {"contentBase64", contentBase64}});
    backend.store().insert(masterdata::kAttachments, files);
}

// Counterpart of publishContent: rebuilds the list without the file whose base path, file path and
// name match the record. Entries that differ in one of the three stay, including those other
// routes put there.
void withdrawContent(FakeBackend& backend, const QJsonObject& record)
{
    QJsonArray kept;
    for (const QJsonValue& f : backend.store().value(masterdata::kAttachments).toArray())
        if (!(f["basePath"] == record.value("BasePath") && f["filePath"] == record.value("FilePath") &&
              f["fileName"] == record.value("AttachmentName")))
            kept.append(f);
    backend.store().insert(masterdata::kAttachments, kept);
}

QString contentTypeOf(const QString& name)
{
    // Takes what follows the last dot, in lower case: "scan.v2.PDF" gives "pdf". A name without a
    // dot yields itself, so "notes" ends at the general binary type.
    const QString ext = name.section(u'.', -1).toLower();
    if (ext == "jpg" || ext == "jpeg")
        return "image/jpeg";
    if (ext == "png")
        return "image/png";
    if (ext == "pdf")
        return "application/pdf";
    if (ext == "wav")
        return "audio/wav";
    return "application/octet-stream";
}

// Handles uploads and deletions alike, told apart by FileStatus. The checks run from the shape of
// the body to single values, and each relies on the ones before it.
Response saveAttachments(FakeBackend& backend, const Request& request)
{
    // The keys are read from the raw text because a parsed QJsonObject sorts them and would hide
    // the order they were sent in.
    const auto items = keyorder::itemKeys(request.body);
    if (!items)
        return badRequest("body is not a JSON list");
    // The size is tested first so that at(0) is only reached when there is an item; an item
    // without a key list is refused as well.
    if (items->size() != 1 || !items->at(0))
        return badRequest("body must be a list of exactly one supplement object");
    QStringList expected;
    for (const KeyRule& rule : objectRules())
        expected << rule.key;
    if (*items->at(0) != expected)
        return badRequest("the supplement object must hold exactly its seventeen keys, in order");
    const QJsonObject o = QJsonDocument::fromJson(request.body).array().at(0).toObject();
    // The key comparison above has already ruled out missing keys, so only the types are left to
    // check here.
    for (const KeyRule& rule : objectRules()) {
        const QJsonValue v = o.value(rule.key);
        const bool good = rule.type == Type::text      ? v.isString()
                          : rule.type == Type::integer ? isWholeNumber(v)
                                                       : (v.isString() || v.isNull());
        if (!good)
            return badRequest(QStringLiteral("\"%1\" has the wrong JSON type").arg(rule.key));
    }
    // These five are the server's to assign: the record built below for a new supplement fills
    // them in, so a client may not propose values.
    for (const char* key : {"FileExtension", "FilePath", "BasePath", "StorageFileId", "AttachedDateTime"})
        if (!o.value(key).toString().isEmpty())
            return badRequest(QStringLiteral("\"%1\" must be empty").arg(key));
    if (o.value("SourceApp").toString() != "QuorvexPlus")
        return badRequest("\"SourceApp\" must be \"QuorvexPlus\"");
    if (o.value("AttachmentName").toString().isEmpty())
        return badRequest("\"AttachmentName\" is required");
    const qint64 caseId = o.value("CaseId").toInteger();
    const QString status = o.value("FileStatus").toString();

    if (status == "new") {
        if (!o.value("FileId").toString().isEmpty())
            return badRequest("a new supplement has no \"FileId\"");
        static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]*={0,2}$"));
        const QString data = o.value("FileData").toString();
        // fromBase64 skips characters it does not know, so bad text would be stored as damaged
        // content without this check. "QQ==" passes with four characters; "QQ" fails because its
        // length is not a multiple of four.
        if (data.isEmpty() || data.size() % 4 != 0 || !base64.match(data).hasMatch())
            return badRequest("\"FileData\" must be the file in standard Base64 with padding");
        // The counter lives in the store and only goes up: the first upload gets 10001, the next
        // 10002, and deleting a supplement does not free its number.
        const qint64 next = backend.store().value("supplements/nextId").toInteger(10001);
        backend.store().insert("supplements/nextId", next + 1);
        const QString fileId = QString::number(next);
        QString category = o.value("Category").toString();
        // Photo categories are folded into the one value fetchAttachments looks for: "Skin - Photo
        // Attachment" becomes "pattach". Others are kept as sent.
        if (category.endsWith(kPhotoSuffix))
            category = "pattach";
        const QString name = o.value("AttachmentName").toString();
        // The record as clients will see it in lists. FileData is null because the bytes are kept
        // beside the record, and CreatedBy turns from a number into text while CaseId stays a
        // number.
        QJsonObject record{
            {"AttachmentName", name},
            {"FileData", QJsonValue::Null},
            {"FileExtension", name.contains(u'.') ? QString("." + name.section(u'.', -1)) : QString()},
            {"FilePath", QStringLiteral("case-%1").arg(caseId)},
            {"BasePath", kBasePath},
            {"ContentType", contentTypeOf(name)},
            {"CreatedBy", QString::number(o.value("CreatedBy").toInteger())},
            {"FileId", fileId},
            {"FileStatus", "Active"},
            {"SubCategory", o.value("SubCategory")},
            {"CaseId", caseId},
            {"Category", category},
            {"SupplementalInfo", o.value("SupplementalInfo")},
            {"StorageFileId", QString("st-" + fileId)},
            {"AttachedDateTime",
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
            {"SourceApp", "QuorvexPlus"}};
        const QJsonValue uploader = backend.store()
                                        .value(kUploaders)
                                        .toObject()
                                        .value(QString::number(o.value("CreatedBy").toInteger()));
        // An id that is not in the uploader map gives no string, and the key is then left out
        // instead of being sent empty.
        if (uploader.isString())
            record.insert("UserDiplayName", uploader);
        // This also publishes the file and updates the count, which is why only the deletion
        // branch calls recount itself.
        addSupplement(backend, record, QByteArray::fromBase64(data.toLatin1()));
    } else if (status == "deleted") {
        if (!o.value("FileData").toString().isEmpty() || !o.value("SubCategory").toString().isEmpty() ||
            !o.value("SupplementalInfo").toString().isEmpty())
            return badRequest("a deletion carries no file, sub-category or comment");
        // Only a record this server issued for this case, by its id and name, can be deleted.
        QJsonArray kept;
        // Serves as the "already found" flag and keeps the record, whose paths withdrawContent
        // needs once it is gone from the list.
        std::optional<QJsonObject> removed;
        for (const QJsonValue& item : stored(backend)) {
            const QJsonObject r = item["record"].toObject();
            // Testing !removed first limits a request to one deletion; a further match goes to the
            // kept list.
            if (!removed && r.value("CaseId").toInteger() == caseId &&
                r.value("FileId") == o.value("FileId") &&
                r.value("AttachmentName") == o.value("AttachmentName"))
                removed = r;
            else
                kept.append(item);
        }
        // Leaves before the store is written, so an unmatched deletion changes nothing.
        if (!removed)
            return failure("Supplement not found");
        // The shortened list must be stored before recount, which reads it back from the store.
        backend.store().insert(kSupplements, kept);
        withdrawContent(backend, *removed);
        recount(backend, caseId);
    } else {
        return badRequest("\"FileStatus\" must be \"new\" or \"deleted\"");
    }
    // Uploads and deletions both answer with the case's whole list as it stands after the change.
    return ok(recordsOf(backend, caseId));
}

Response fetchAttachments(FakeBackend& backend, const Request& request)
{
    if (auto bad = FakeBackend::requireKeysInOrder(request, {"caseId", "category", "sequence"}))
        return *bad;
    const QJsonObject body = request.json();
    if (!isWholeNumber(body.value("caseId")) || !body.value("category").isString() ||
        !isWholeNumber(body.value("sequence")))
        return badRequest("\"caseId\" and \"sequence\" must be numbers, \"category\" a text");
    const QString category = body.value("category").toString().toLower();
    QJsonArray content;
    for (const QJsonValue& r : recordsOf(backend, body.value("caseId").toInteger())) {
        const bool photo = r["Category"].toString().toLower() == "pattach";
        // "pattach" selects the photos and "attachments" everything else, in any letter case.
        // Another category is no error but gives an empty list; "sequence" is checked for its type
        // and has no effect on the selection.
        if (category == "pattach" ? photo : (category == "attachments" && !photo))
            content.append(r);
    }
    return ok(content);
}

} // namespace

namespace supplements {

// Takes the record as given, without the checks an upload goes through, which is what lets unusual
// records in. CaseId must be set in it, since the list and the count find the case by that value.
void addSupplement(FakeBackend& backend, const QJsonObject& record, const QByteArray& content)
{
    QJsonArray all = stored(backend);
    const QString contentBase64 = QString::fromLatin1(content.toBase64());
    all.append(QJsonObject{{"record", record}, {"contentBase64", contentBase64}});
    backend.store().insert(kSupplements, all);
    publishContent(backend, record, contentBase64);
    recount(backend, record.value("CaseId").toInteger());
}

} // namespace supplements

void installSupplementRoutes(FakeBackend& backend)
{
    backend.store().insert(kSupplements, QJsonArray());
    backend.store().insert(kUploaders, QJsonObject{{"5012", "Moreau, Ines"}});
    // Seeding goes through addSupplement so that fixture files are downloadable and counted too.
    // Whatever replaces the attachment list or the counts in the store afterwards drops what was
    // added here.
    for (const QJsonValue& item : FakeBackend::fixture("supplements/supplements.json").toArray())
        addSupplement(backend, item["record"].toObject(),
                      QByteArray::fromBase64(item["contentBase64"].toString().toLatin1()));

    // The registered handlers keep this pointer, so the back end must outlive its routes.
    FakeBackend* b = &backend;
    // A reply canned for the path (masterdata::setCannedReply) answers after the usual checks.
    auto bind = [b](Response (*handler)(FakeBackend&, const Request&)) {
        return [b, handler](const Request& request) {
            // The handler runs even when a canned reply is set, so an upload or deletion still
            // changes the store; only its answer is swapped. Replies with status 400 or above go
            // out unchanged.
            Response response = handler(*b, request);
            const QJsonValue canned = b->store().value(QStringLiteral("masterdata/canned") + request.path);
            if (canned.isObject() && response.status < 400)
                return Response::json(canned);
            return response;
        };
    };
    backend.route("POST", "/api/v2/savecaseattachments", bind(&saveAttachments));
    backend.route("POST", "/api/v2/fetchattachments", bind(&fetchAttachments));
}

} // namespace fake
