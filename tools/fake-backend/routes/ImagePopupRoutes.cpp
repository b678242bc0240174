/*
 * Answers the saving, deletion and download of package images, held in one stored array. Uploads
 * and deletions arrive on the same POST route and are told apart by the first key of the body;
 * each is then checked against its own ordered list of keys and types before the store is touched.
 * A stored item keeps the attachment record, which is what callers see, apart from the file's
 * Base64 content, which the download turns back into bytes. The install function fills the array
 * from a fixture and must run before requests are served.
 */
#include "routes/ImagePopupRoutes.h"

#include "KeyOrder.h"
#include "routes/SupplementRoutes.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace fake {

namespace {

using namespace packageimages;

Response badRequest(const QString& why)
{
    return Response::error(400, why);
}

// The JSON forms a key may take. Null passes just for the two kinds that name it; a missing key
// does not get this far, because the key list is compared first.
enum class Type { text, integer, flag, textOrNull, integerOrNull };

// One expected key. Its place in the rule list is also the place it must have in the request.
struct KeyRule {
    QString key;
    Type type;
};

// The upload object: a plain object of seventeen keys in this order.
const QList<KeyRule>& uploadRules()
{
    // Static, so the list is built once and the returned reference stays valid. The first key must
    // remain "FileIds", as saveAttachment chooses the upload by it.
    static const QList<KeyRule> rules{{"FileIds", Type::text},
                                      {"packageId", Type::integer},
                                      {"fileExtension", Type::text},
                                      {"isDeleted", Type::flag},
                                      {"trackingNumber", Type::text},
                                      {"attachmentName", Type::text},
                                      {"fileData", Type::text},
                                      {"category", Type::text},
                                      {"isClientStorage", Type::flag},
                                      {"storageFileId", Type::text},
                                      {"filePath", Type::text},
                                      {"basePath", Type::text},
                                      {"createdBy", Type::integer},
                                      {"createdDate", Type::text},
                                      {"userDiplayName", Type::text},
                                      {"workStationId", Type::textOrNull},
                                      {"facilityAccountID", Type::integerOrNull}};
    return rules;
}

// The deletion object: eleven keys in this order.
const QList<KeyRule>& deletionRules()
{
    // Here "facilityAccountID" must be an integer, whereas an upload may send null. The first key,
    // "fileId", is what marks a body as a deletion.
    static const QList<KeyRule> rules{{"fileId", Type::text},
                                      {"packageId", Type::integer},
                                      {"attachmentName", Type::text},
                                      {"category", Type::text},
                                      {"isDeleted", Type::flag},
                                      {"isClientStorage", Type::flag},
                                      {"createdBy", Type::integer},
                                      {"createdDate", Type::text},
                                      {"userDiplayName", Type::text},
                                      {"workStationId", Type::textOrNull},
                                      {"facilityAccountID", Type::integer}};
    return rules;
}

// For a fraction such as 2.5, toInteger() gives its default 0, which differs from 2.5 and so
// fails. Zero and negative whole numbers pass, so a caller that needs a positive one must test for
// that itself.
bool isWholeNumber(const QJsonValue& v)
{
    return v.isDouble() && v.toDouble() == double(v.toInteger());
}

// The checks shared by uploads and deletions: keys and their order, then types, then the values
// that hold for both. Returns the first error, or nullopt when the object passes.
std::optional<Response> checkObject(const Request& request, const QList<KeyRule>& rules)
{
    QStringList expected;
    for (const KeyRule& rule : rules)
        expected << rule.key;
    // The keys are read from the raw body because QJsonObject sorts its members and loses the
    // order they were sent in. A body whose keys cannot be read gives nullopt, which also differs
    // from the expected list.
    if (keyorder::objectKeys(request.body) != std::optional<QStringList>(expected))
        return badRequest(
            QStringLiteral("the object must hold exactly its %1 keys, in order").arg(rules.size()));
    const QJsonObject o = request.json();
    for (const KeyRule& rule : rules) {
        const QJsonValue v = o.value(rule.key);
        bool good = false;
        switch (rule.type) {
        case Type::text:
            good = v.isString();
            break;
        case Type::integer:
            good = isWholeNumber(v);
            break;
        case Type::flag:
            good = v.isBool();
            break;
        case Type::textOrNull:
            good = v.isString() || v.isNull();
            break;
        case Type::integerOrNull:
            good = isWholeNumber(v) || v.isNull();
            break;
        }
        if (!good)
            return badRequest(QStringLiteral("\"%1\" has the wrong JSON type").arg(rule.key));
    }
    // "yyyy-MM-dd HH:mm:ss" with three digits of milliseconds, and three of microseconds or none.
    static const QRegularExpression date(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}(\\d{3})?$"));
    if (!date.match(o.value("createdDate").toString()).hasMatch())
        return badRequest("\"createdDate\" must read like 2026-03-05 09:07:02.041");
    // Both the key and its type are already proven here, so a plain comparison of values is
    // enough.
    if (o.value("category").toString() != "image" || o.value("isClientStorage").toBool())
        return badRequest("a package image has category \"image\" and no client storage");
    return std::nullopt;
}

// Hands out a copy, so a changed array has to be inserted into the store again to take effect.
QJsonArray stored(FakeBackend& backend)
{
    return backend.store().value(kAttachments).toArray();
}

// Checks the upload in full, gives it a file id and server-side paths, and stores the record with
// its content. The counter moves after the last check, so a refused upload uses no id.
Response upload(FakeBackend& backend, const Request& request)
{
    if (auto bad = checkObject(request, uploadRules()))
        return *bad;
    const QJsonObject o = request.json();
    // Both kinds of object carry this flag; it must be false here and true in a deletion.
    if (o.value("isDeleted").toBool())
        return badRequest("an upload is not deleted");
    // These values are given out by the server further down, so a client may not propose its own.
    for (const char* key : {"FileIds", "storageFileId", "filePath", "basePath"})
        if (!o.value(key).toString().isEmpty())
            return badRequest(QStringLiteral("\"%1\" must be empty").arg(key));
    const qint64 packageId = o.value("packageId").toInteger();
    // The type check lets 0 and negative numbers through; they are refused here.
    if (packageId <= 0)
        return badRequest("an image needs a stored package");
    const QString name = o.value("attachmentName").toString();
    // The name becomes the last part of "filePath", so a separator in it would add a folder level.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\'))
        return badRequest("\"attachmentName\" must be a file name");
    // For "scan.tar.gz" the extension is "gz". A name without a dot must send the whole name, so
    // "scan" goes with "scan", and "scan." goes with an empty text.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (o.value("fileExtension").toString() != (dot < 0 ? name : name.mid(dot + 1)))
        return badRequest("\"fileExtension\" must be the name's part after its last \".\"");
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]*={0,2}$"));
    const QString data = o.value("fileData").toString();
    // Qt's default Base64 decoding skips characters it does not know, so damaged data would be
    // stored and later served as different bytes. The pattern limits characters and padding, the
    // length test requires whole groups of four: "QQ==" passes, "QQ=" does not.
    if (data.isEmpty() || data.size() % 4 != 0 || !base64.match(data).hasMatch())
        return badRequest("\"fileData\" must be the file in standard Base64 with padding");

    // With no counter stored the first upload gets 7001 and 7002 is kept for the next one.
    const qint64 next = backend.store().value("receiving/nextFileId").toInteger(7001);
    backend.store().insert("receiving/nextFileId", next + 1);
    const QString fileId = QString::number(next);
    // The record as the client gets it back. File 7001 named "a.jpg" in package 12 gets the
    // storage id "blob-7001" and the path "/packages/12/a.jpg". "fileData" is null so that the
    // answer does not repeat the content.
    const QJsonObject attachment{{"fileId", fileId},
                                 {"packageId", packageId},
                                 {"fileExtension", o.value("fileExtension")},
                                 {"isDeleted", false},
                                 {"attachmentName", name},
                                 {"fileData", QJsonValue::Null},
                                 {"category", "image"},
                                 {"isClientStorage", false},
                                 {"storageFileId", QString("blob-" + fileId)},
                                 {"filePath", QStringLiteral("/packages/%1/%2").arg(packageId).arg(name)},
                                 {"basePath", "/packages"},
                                 {"createdBy", o.value("createdBy")},
                                 {"createdDate", o.value("createdDate")},
                                 {"userDiplayName", o.value("userDiplayName")},
                                 {"workStationId", o.value("workStationId")}};
    // The content and the facility account are stored beside the attachment, not inside it, so
    // whatever returns the attachment alone leaves them out.
    QJsonArray all = stored(backend);
    all.append(QJsonObject{{"attachment", attachment},
                           {"facilityAccountID", o.value("facilityAccountID")},
                           {"contentBase64", data}});
    backend.store().insert(kAttachments, all);
    return ok(attachment);
}

// Copies every item except the matching one into a new array, and writes that array back if
// something was left out.
Response remove(FakeBackend& backend, const Request& request)
{
    if (auto bad = checkObject(request, deletionRules()))
        return *bad;
    const QJsonObject o = request.json();
    if (!o.value("isDeleted").toBool())
        return badRequest("a deletion is deleted");
    // Only an attachment this server issued, named by its id, package and name, with the
    // record's own author as the server wrote it.
    QJsonArray kept;
    bool removed = false;
    for (const QJsonValue& item : stored(backend)) {
        const QJsonObject a = item["attachment"].toObject();
        // Once one item has matched, the flag makes the rest be kept, so a request removes a
        // single item even if several are alike. The creation date is not compared.
        if (!removed && a.value("fileId") == o.value("fileId") &&
            a.value("packageId").toInteger() == o.value("packageId").toInteger() &&
            a.value("attachmentName") == o.value("attachmentName") &&
            a.value("createdBy").toInteger() == o.value("createdBy").toInteger() &&
            a.value("userDiplayName").toString() == o.value("userDiplayName").toString())
            removed = true;
        else
            kept.append(item);
    }
    // Answered before the insert, so a request that matches nothing leaves the store untouched.
    if (!removed)
        return failure("Attachment not found");
    backend.store().insert(kAttachments, kept);
    return ok();
}

// The spelling of the first key selects the handler: "FileIds" for an upload, "fileId" for a
// deletion. The comparison is case-sensitive, and the chosen handler still checks the entire key
// list.
Response saveAttachment(FakeBackend& backend, const Request& request)
{
    const std::optional<QStringList> keys = keyorder::objectKeys(request.body);
    // An object without members has to be refused here, because first() needs a list that is not
    // empty.
    if (!keys || keys->isEmpty())
        return badRequest("body must be one attachment object");
    if (keys->first() == "FileIds")
        return upload(backend, request);
    if (keys->first() == "fileId")
        return remove(backend, request);
    return badRequest("neither an upload nor a deletion object");
}

// Returns the bytes of one stored image. A deleted image is gone from the array and so answers
// 404.
Response download(FakeBackend& backend, const Request& request)
{
    // Fully decoded so that a name sent as "a%20b.jpg" is compared as "a b.jpg", the way it is
    // stored.
    const QString fileId = request.query.queryItemValue("fileId", QUrl::FullyDecoded);
    const QString fileName = request.query.queryItemValue("fileName", QUrl::FullyDecoded);
    if (fileId.isEmpty() || fileName.isEmpty())
        return badRequest("\"fileId\" and \"fileName\" are required");
    for (const QJsonValue& item : stored(backend)) {
        const QJsonObject a = item["attachment"].toObject();
        // The "fileId" parameter is matched with the storage id, such as "blob-7001", not with the
        // record's own "fileId" 7001. The name must match too, including letter case.
        if (a.value("storageFileId").toString() == fileId && a.value("attachmentName").toString() == fileName)
            return Response::text(QByteArray::fromBase64(item["contentBase64"].toString().toLatin1()), 200,
                                  "application/octet-stream");
    }
    return Response::error(404, "No such file");
}

} // namespace

// Loads the starting images and registers the two routes. Calling it again would put the fixture
// back in place of the stored attachments.
void installImagePopupRoutes(FakeBackend& backend)
{
    // Fixture items need the shape that upload() writes, an "attachment" object with
    // "contentBase64" beside it, because removal and download read both kinds alike. Their content
    // stays in Base64, while the case images below are decoded before they are handed on.
    backend.store().insert(kAttachments,
                           FakeBackend::fixture("receiving/package_attachments.json").toArray());
    // The case images of the embedding station live among the case supplements.
    for (const QJsonValue& item : FakeBackend::fixture("supplements/case_images.json").toArray())
        supplements::addSupplement(backend, item["record"].toObject(),
                                   QByteArray::fromBase64(item["contentBase64"].toString().toLatin1()));

    // Copied into both handlers, so the backend must outlive the last request they serve.
    FakeBackend* b = &backend;
    backend.route("POST", "/api/v1/receiving/saveattachment",
                  [b](const Request& r) { return saveAttachment(*b, r); });
    backend.route("GET", "/api/v1/frozen/downloadreport", [b](const Request& r) { return download(*b, r); });
}

} // namespace fake
