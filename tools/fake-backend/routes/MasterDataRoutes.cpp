/*
 * Answers the master-data and attachment look-ups from lists held in the back end's store.
 * installMasterDataRoutes seeds those lists and wraps each handler. The handler checks the key
 * order and types of the body, filters a list and answers, and the wrapper may then put a canned
 * envelope in place of a reply that is not an error. The lists are read afresh on each request, so
 * a test that changes the store through the masterdata functions at the end sees the effect on its
 * next call. Checks come before look-ups throughout, because the filters compare JSON values
 * strictly and would quietly find nothing for a wrongly typed id.
 */
#include "routes/MasterDataRoutes.h"

#include "KeyOrder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace fake {

namespace {

using namespace masterdata;

const QString kExtAttrPath = QStringLiteral("/api/v2/masterdata/getmxextattr");

// Gives an empty list when the key is absent or does not hold an array, so handlers can loop over
// the result without a check of their own. The result is a copy: changes to it reach the store
// only through an insert.
QJsonArray list(FakeBackend& backend, const QString& key)
{
    return backend.store().value(key).toArray();
}

Response badRequest(const QString& why)
{
    return Response::error(400, why);
}

// Compares without regard to case, but a stored value that is not a text matches nothing, not even
// an empty b. A missing member is therefore different from an empty one.
bool sameText(const QJsonValue& a, const QString& b)
{
    return a.isString() && a.toString().compare(b, Qt::CaseInsensitive) == 0;
}

// Ids travel as numbers; the server refuses anything else.
std::optional<Response> requireNumber(const QJsonObject& body, const QString& key)
{
    // A missing member, a null and a number sent as text such as "15" fail here alike.
    if (!body.value(key).isDouble())
        return badRequest(QStringLiteral("\"%1\" must be a number").arg(key));
    return std::nullopt;
}

std::optional<Response> requireText(const QJsonObject& body, const QString& key)
{
    // An empty text passes; handlers that give it a meaning, such as "no filter", deal with it
    // themselves.
    if (!body.value(key).isString())
        return badRequest(QStringLiteral("\"%1\" must be a text").arg(key));
    return std::nullopt;
}

// Picks the leftmost failure. The checks are ordinary arguments, so all of them have already run
// before this function starts, and a later check must not count on an earlier one having passed.
// Their order decides which message the client gets: with the key check first, wrong keys are
// reported ahead of a wrong type.
template <class... Checks> std::optional<Response> firstFailure(Checks&&... checks)
{
    std::optional<Response> out;
    ((out = out ? out : checks), ...);
    return out;
}

// The extended-attribute look-up: a list of {"entityId", "extAttrName", "extAttrType"} items.
// Each found attribute comes back as a one-element list; attributes not configured are left out.
Response extAttributes(FakeBackend& backend, const Request& request)
{
    // The body is a list here, so it is parsed directly instead of through request.json(), which
    // the other handlers read as an object.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError)
        return badRequest(QStringLiteral("body is not JSON"));
    // QJsonObject does not keep the order in which members were sent, so the key order has to be
    // read from the raw bytes.
    const std::optional<QList<std::optional<QStringList>>> order = keyorder::itemKeys(request.body);
    if (!document.isArray() || !order || order->isEmpty())
        return badRequest(QStringLiteral("body must be a non-empty list"));
    const QJsonArray body = document.array();
    const QStringList itemKeys{"entityId", "extAttrName", "extAttrType"};
    QJsonArray content;
    for (qsizetype i = 0; i < body.size(); ++i) {
        // The entry of the key order at position i belongs to the item at the same position. An
        // entry without a key list compares unequal to itemKeys, so it is refused too. A bad item
        // refuses the whole request, whatever was collected from the items before it.
        if (!body.at(i).isObject() || order->at(i) != itemKeys)
            return badRequest(
                QStringLiteral("item %1 must hold exactly entityId, extAttrName, extAttrType").arg(i));
        const QJsonObject o = body.at(i).toObject();
        const QString type = o.value("extAttrType").toString();
        const QJsonValue entity = o.value("entityId");
        // The type must be a text: the number 2 is refused although the text "2" is accepted.
        if (!o.value("extAttrType").isString() || (type != "2" && type != "3"))
            return badRequest(QStringLiteral("extAttrType must be the text \"2\" or \"3\""));
        // The JSON type of entityId depends on the attribute type, and the comparison with the
        // stored entityId further down is strict about it: 15 and "15" are different keys.
        if (type == "2" && !entity.isDouble())
            return badRequest(QStringLiteral("an organisation attribute is keyed by a numeric entityId"));
        // Accepts "15" and "-15"; an empty text, "1.5" and " 15" do not match.
        static const QRegularExpression digits(QStringLiteral("^-?[0-9]+$"));
        if (type == "3" && !(entity.isString() && digits.match(entity.toString()).hasMatch()))
            return badRequest(QStringLiteral("a lab-account attribute is keyed by the account id as text"));
        if (!o.value("extAttrName").isString() || o.value("extAttrName").toString().isEmpty())
            return badRequest(QStringLiteral("extAttrName must be a text"));
        // The first stored match wins. An item without a match adds nothing, so the reply may be
        // shorter than the request: three items with one unknown name give two one-element lists.
        // The client has to match by name, not by position.
        for (const QJsonValue& stored : list(backend, kExtAttributes)) {
            if (stored["entityId"] == entity && stored["extAttrType"] == type &&
                stored["extattrname"] == o.value("extAttrName")) {
                QJsonObject found{{"extattrname", stored["extattrname"]},
                                  {"extattrvalue", stored["extattrvalue"]}};
                // The second value is passed on only when it is stored, even as null, so that the
                // client can tell an absent member from an empty one.
                if (stored.toObject().contains("ExtAttrValue2"))
                    found.insert("ExtAttrValue2", stored["ExtAttrValue2"]);
                content.append(QJsonArray{found});
                break;
            }
        }
    }
    // When nothing is found this is still an ok reply with an empty list, unlike the handlers
    // below that answer noContent.
    return ok(content);
}

Response orgAttributes(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    if (auto bad = firstFailure(
            FakeBackend::requireKeysInOrder(request, {"organizationId", "caseType", "attributeType"}),
            requireNumber(body, "organizationId"), requireText(body, "caseType"),
            requireText(body, "attributeType")))
        return *bad;
    const QString caseType = body.value("caseType").toString();
    QJsonArray content;
    for (const QJsonValue& a : list(backend, kOrgAttributes)) {
        if (a["OrganizationId"] != body.value("organizationId") ||
            !sameText(a["AttributeType"], body.value("attributeType").toString()))
            continue;
        // An empty caseType lifts this filter, so attributes of every context are returned.
        // Otherwise the context must match, in any case.
        if (!caseType.isEmpty() && !sameText(a["AttributeContext"], caseType))
            continue;
        content.append(a);
    }
    return content.isEmpty() ? noContent() : ok(content);
}

Response orgTags(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    if (auto bad = firstFailure(FakeBackend::requireKeysInOrder(
                                    request, {"tagType", "caseType", "labOrgId", "labAccountId", "status"}),
                                requireText(body, "caseType"), requireNumber(body, "labOrgId"),
                                requireNumber(body, "labAccountId"), requireText(body, "status")))
        return *bad;
    if (body.value("tagType") != QJsonValue("CaseTags"))
        return badRequest(QStringLiteral("tagType must be \"CaseTags\""));
    // The first entry with this organisation and case type decides the reply. The account id and
    // the status are checked for their type above but do not narrow the search.
    for (const QJsonValue& entry : list(backend, kOrgTags))
        if (entry["labOrgId"] == body.value("labOrgId") &&
            sameText(entry["caseType"], body.value("caseType").toString()))
            return ok(entry["tags"]);
    return noContent();
}

Response categories(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    if (auto bad = firstFailure(FakeBackend::requireKeysInOrder(request, {"organizationId", "categoryType"}),
                                requireText(body, "categoryType")))
        return *bad;
    const QJsonValue org = body.value("organizationId");
    // Null has to be tested before the number check, which would refuse it as well, but with the
    // 400 of a malformed request instead of the failure reply.
    if (org.isNull())
        return failure(QStringLiteral("organizationId is required"));
    if (!org.isDouble())
        return badRequest(QStringLiteral("\"organizationId\" must be a number or null"));
    QJsonArray content;
    // The category type must match in its exact case, unlike the case types elsewhere. Just the
    // three members named here are passed on; anything else in a stored category stays behind.
    for (const QJsonValue& c : list(backend, kCategories))
        if (c["organizationId"] == org && c["categoryType"] == body.value("categoryType"))
            content.append(QJsonObject{{"categoryId", c["categoryId"]},
                                       {"categoryName", c["categoryName"]},
                                       {"categoryType", c["categoryType"]}});
    return content.isEmpty() ? noContent() : ok(content);
}

// The client doubles every backslash of the base path; the server undoes that, so a path sent
// with single backslashes does not name the stored file. Files the client tests keep under
// "attachments" (by name only) are served as well. An unknown file is a 204 without a body.
Response attachmentContent(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    if (auto bad = firstFailure(
            FakeBackend::requireKeysInOrder(request, {"storageFileId", "basePath", "filePath", "fileName"}),
            requireText(body, "storageFileId"), requireText(body, "basePath"), requireText(body, "filePath"),
            requireText(body, "fileName")))
        return *bad;
    // Only the grossing downloads send the workstation; the supplement downloads leave it out.
    if (body.contains("workstationId")) {
        // The position is checked on the keys as sent, since the parsed object no longer knows it.
        if (request.bodyKeys().last() != QLatin1String("workstationId"))
            return badRequest(QStringLiteral("\"workstationId\" must come last"));
        if (!body.value("workstationId").isString() && !body.value("workstationId").isNull())
            return badRequest(QStringLiteral("\"workstationId\" must be a text or null"));
    }
    const QString fileName = body.value("fileName").toString();
    for (const QJsonValue& a : list(backend, kAttachments)) {
        // The stored path is doubled instead of halving the sent one. A stored C:\scans is
        // compared as C:\\scans, so a client that sends the single form finds nothing. A path
        // without backslashes is compared as it stands, and filePath is compared without any
        // doubling.
        const QString sentForm = a["basePath"].toString().replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        if (body.value("basePath").toString() == sentForm && a["filePath"] == body.value("filePath") &&
            a["fileName"] == fileName)
            return Response::text(QByteArray::fromBase64(a["contentBase64"].toString().toLatin1()), 200,
                                  "application/octet-stream");
    }
    // This fallback maps a file name straight to base64 text and ignores both paths. It comes
    // second, so a stored file that matches in full takes precedence over one of the same name.
    const QJsonValue byName = backend.store().value(QStringLiteral("attachments")).toObject().value(fileName);
    if (byName.isString())
        return Response::text(QByteArray::fromBase64(byName.toString().toLatin1()), 200,
                              "application/octet-stream");
    return Response::text({}, 204, {});
}

Response caseTypeConfig(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    if (auto bad = firstFailure(
            FakeBackend::requireKeysInOrder(request, {"status", "caseType", "labAccountId"}),
            requireText(body, "status"), requireText(body, "caseType"), requireNumber(body, "labAccountId")))
        return *bad;
    // Answers with the first match, wrapped in a list of one. If two configurations share account,
    // status and case type, the one stored earlier hides the other.
    for (const QJsonValue& c : list(backend, kCaseTypeConfigs))
        if (c["labAccountId"] == body.value("labAccountId") &&
            sameText(c["status"], body.value("status").toString()) &&
            sameText(c["caseType"], body.value("caseType").toString()))
            return ok(QJsonArray{c});
    return noContent();
}

Response accountCaseTypes(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    if (auto bad =
            firstFailure(FakeBackend::requireKeys(request, {"accountId"}), requireText(body, "accountId")))
        return *bad;
    // The ids arrive as one text such as "12,15" and are compared as text, so "12, 15" would find
    // account 12 but not 15. The result follows the order of the store, not that of the request.
    const QStringList ids = body.value("accountId").toString().split(QLatin1Char(','));
    QJsonArray content;
    for (const QJsonValue& t : list(backend, kAccountCaseTypes))
        if (ids.contains(QString::number(t["accountId"].toInteger())))
            content.append(t);
    return content.isEmpty() ? noContent() : ok(content);
}

Response lookups(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    if (auto bad =
            firstFailure(FakeBackend::requireKeys(request, {"lookupType"}), requireText(body, "lookupType")))
        return *bad;
    QJsonArray content;
    // The lookup type is matched exactly, including its case.
    for (const QJsonValue& l : list(backend, kLookups))
        if (l["LookupType"] == body.value("lookupType"))
            content.append(l);
    return content.isEmpty() ? noContent() : ok(content);
}

Response zipCodes(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    if (auto bad = FakeBackend::requireKeysInOrder(request, {"zip", "city", "state"}))
        return *bad;
    for (const QString& key : QStringList{"zip", "city", "state"})
        if (!body.value(key).isString() && !body.value(key).isNull())
            return badRequest(QStringLiteral("\"%1\" must be a text or null").arg(key));
    // Null and empty both become an empty text here, which the filters below treat as "not given".
    // With all three empty, the whole list is returned.
    auto given = [&](const QString& key) { return body.value(key).toString(); };
    // The address fields search as the user types: a value matches by its beginning, any case.
    auto begins = [](const QJsonValue& stored, const QString& typed) {
        return stored.toString().startsWith(typed, Qt::CaseInsensitive);
    };
    QJsonArray content;
    for (const QJsonValue& z : list(backend, kZipCodes)) {
        if (!given("zip").isEmpty() && !begins(z["Zip"], given("zip")))
            continue;
        if (!given("city").isEmpty() && !begins(z["City"], given("city")))
            continue;
        // The state may be typed as its code or its name: "te" does not begin "TX" but does begin
        // "Texas", so the entry is kept.
        if (!given("state").isEmpty() && !begins(z["State"], given("state")) &&
            !begins(z["StateName"], given("state")))
            continue;
        content.append(z);
    }
    return content.isEmpty() ? noContent() : ok(content);
}

} // namespace

namespace masterdata {

// Removing first makes this a replacement. The type is not part of the match: an entry with the
// same id and name goes even if its type differs. Pass entityId as a number for type "2" and as a
// text for type "3", because the look-up accepts no other form and compares strictly.
void setExtAttribute(FakeBackend& backend, const QJsonValue& entityId, const QString& type,
                     const QString& name, const QJsonValue& value, const QJsonValue& second)
{
    removeExtAttribute(backend, entityId, name);
    QJsonObject item{
        {"entityId", entityId}, {"extAttrType", type}, {"extattrname", name}, {"extattrvalue", value}};
    // Undefined, the default, leaves the member out. A JSON null is not undefined and is stored as
    // null.
    if (!second.isUndefined())
        item.insert("ExtAttrValue2", second);
    QJsonArray all = list(backend, kExtAttributes);
    all.append(item);
    backend.store().insert(kExtAttributes, all);
}

// The path must equal the request's path exactly, since it forms part of the store key. The
// envelope stays in force for later requests until that store entry is changed.
void setCannedReply(FakeBackend& backend, const QString& path, const QJsonObject& envelope)
{
    backend.store().insert(QStringLiteral("masterdata/canned") + path, envelope);
}

// Drops every entry with this id and name, whatever its type. If there is none, the list is
// written back unchanged.
void removeExtAttribute(FakeBackend& backend, const QJsonValue& entityId, const QString& name)
{
    QJsonArray kept;
    for (const QJsonValue& a : list(backend, kExtAttributes))
        if (!(a["entityId"] == entityId && a["extattrname"] == name))
            kept.append(a);
    backend.store().insert(kExtAttributes, kept);
}

} // namespace masterdata

void installMasterDataRoutes(FakeBackend& backend)
{
    // Each key doubles as the fixture's path: "masterdata/zipcodes" loads
    // "masterdata/zipcodes.json". The insert replaces what is stored, so this must run before
    // installJarDetailsRoutes, which appends to the case-type configurations; the other way round,
    // its additions would be lost.
    for (const QString& key : {kExtAttributes, kOrgAttributes, kOrgTags, kCategories, kAttachments,
                               kCaseTypeConfigs, kAccountCaseTypes, kLookups, kZipCodes})
        backend.store().insert(key, FakeBackend::fixture(key + QStringLiteral(".json")));

    // The handlers run long after this function has returned, so they hold a pointer to the back
    // end, which has to outlive them.
    FakeBackend* b = &backend;
    auto bind = [b](Response (*handler)(FakeBackend&, const Request&)) {
        return [b, handler](const Request& request) {
            // The real handler runs even when a canned reply exists, so a malformed request still
            // gets its error. Any status below 400 gives way to the envelope, including a 204 for
            // data that was not found.
            Response response = handler(*b, request);
            const QJsonValue canned = b->store().value(QStringLiteral("masterdata/canned") + request.path);
            if (canned.isObject() && response.status < 400)
                return Response::json(canned);
            return response;
        };
    };
    backend.route("POST", kExtAttrPath, bind(&extAttributes));
    // The device and modules configuration is fetched through this sibling path as well.
    backend.route("POST", "/api/v2/masterdata/getvaextattr", bind(&extAttributes));
    backend.route("POST", "/api/v2/masterdata/getorganizationattributes", bind(&orgAttributes));
    backend.route("POST", "/api/v2/masterdata/organizationtagsdetails", bind(&orgTags));
    backend.route("POST", "/api/v2/masterdata/getorganizationcategories", bind(&categories));
    backend.route("POST", "/api/v2/getattachmentcontent", bind(&attachmentContent));
    backend.route("POST", "/api/v2/masterdata/getaccountcasetypeconfig", bind(&caseTypeConfig));
    backend.route("POST", "/api/v2/masterdata/getaccountcasetypes", bind(&accountCaseTypes));
    backend.route("POST", "/api/v2/masterdata/getlookupdata", bind(&lookups));
    backend.route("POST", "/api/v2/masterdata/getzipcodesloopkupdata", bind(&zipCodes));
}

} // namespace fake
