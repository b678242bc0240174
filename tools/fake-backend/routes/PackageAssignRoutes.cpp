/*
 * Answers case-assembly requests from JSON documents held in the backend's store, so that what one
 * request changes, the next one sees. A request first meets the canned reply lookup in replying,
 * then its handler, which matches the body against a Schema, reads the store, and for accepted
 * changes logs the body and writes the edited document back. Malformed bodies end in a 400, while
 * a well-formed request that the data turns down ends in failure(). The store helpers hand out
 * copies, so a change counts only once it is inserted again. installPackageAssignRoutes loads the
 * data and must run before installPackageListRoutes, which extends the same two documents.
 */
#include "FakeBackend.h"

#include <QJsonArray>
#include <QRegularExpression>

// The case-assembly station's package and assignment requests: the package list and details,
// the additional addresses, the package edit and mark-as-sent, the pathologist, reading-location
// and associated-pathologist look-ups, and the case assignment. Each checks its body's keys (all
// of them, in order) and their JSON types; an edit, mark-as-sent or assignment by user 0 is
// refused.
//
// Data: "caseassembly/packages" ({"rows", "details": {"<id>": details}, "addresses": {"<account>":
// [..] or a failure text}}; edits take slides out of the details), "caseassembly/assignment" ({"pathologists",
// "locations", "noPathologistCases", "thresholdPathologists", "refusingPathologists"}).
// Accepted requests are appended to "caseassembly/edits", "caseassembly/sent" and
// "caseassembly/assigned".

namespace fake {

namespace {

// The package list routes spell out this same store key and add their rows under it, so the two
// must change together.
const QString kPackages = QStringLiteral("caseassembly/packages");
const QString kAssignment = QStringLiteral("caseassembly/assignment");

// i: whole number, s: text, b: flag, n: null, S: text or null, I: whole number or null.
using Schema = QList<std::pair<QString, char>>;

// toInteger() gives 0 for a number with a fraction, so 2.5 compares as 2.5 against 0 and fails,
// while 3.0 passes as 3.
bool whole(const QJsonValue& v)
{
    return v.isDouble() && v.toDouble() == double(v.toInteger());
}

// A letter outside the six falls through to false, so a mistyped schema entry refuses every
// request that reaches it.
bool kindOf(const QJsonValue& v, char kind)
{
    switch (kind) {
    case 'i':
        return whole(v);
    case 's':
        return v.isString();
    case 'b':
        return v.isBool();
    case 'n':
        return v.isNull();
    case 'S':
        return v.isString() || v.isNull();
    case 'I':
        return whole(v) || v.isNull();
    }
    return false;
}

QStringList keysOf(const Schema& schema)
{
    QStringList out;
    for (const auto& [key, kind] : schema)
        out << key;
    return out;
}

// Returns nothing when the body is fine, otherwise the reply the caller must send. The key order
// has to come from bodyKeys(), because a QJsonObject sorts its keys. Comparing the key lists first
// also means that the type loop never meets an absent key; it stops at the first wrong type in
// schema order.
std::optional<Response> check(const Request& request, const Schema& schema)
{
    if (request.bodyKeys() != keysOf(schema))
        return Response::error(400, QStringLiteral("keys %1, expected %2")
                                        .arg(request.bodyKeys().join(','), keysOf(schema).join(',')));
    const QJsonObject body = request.json();
    for (const auto& [key, kind] : schema)
        if (!kindOf(body.value(key), kind))
            return Response::error(400, QStringLiteral("\"%1\" has the wrong type").arg(key));
    return std::nullopt;
}

// Creates the list if the key is absent, since toArray() then yields an empty array. The array is
// a copy, hence the insert after the append.
void record(FakeBackend& backend, const QString& key, const QJsonValue& value)
{
    QJsonArray list = backend.store().value(key).toArray();
    list.append(value);
    backend.store().insert(key, list);
}

QJsonObject packages(FakeBackend& backend)
{
    return backend.store().value(kPackages).toObject();
}

QJsonObject assignment(FakeBackend& backend)
{
    return backend.store().value(kAssignment).toObject();
}

const Schema kFilter{{"labAccountId", 'i'},      {"status", 's'},       {"packageNumber", 's'},
                     {"createdBy", 's'},         {"createdDate", 's'},  {"pathologist", 's'},
                     {"pathologistUserId", 'i'}, {"locationName", 's'}, {"destinationAcctId", 'i'},
                     {"sentDate", 's'},          {"pageNumber", 'i'},   {"dateFilterType", 's'},
                     {"createdDateFrom", 's'},   {"createdDateTo", 's'}};
const Schema kOpenPackages{{"labAccountId", 'i'}, {"status", 's'}, {"pageNumber", 'i'}, {"pageSize", 'i'}};

// Only "status" and "pageNumber" influence the answer; the other filters are checked for type and
// then ignored.
Response packageList(FakeBackend& backend, const Request& request)
{
    // The key list alone decides between the two body forms. A body that fits neither is checked
    // against the long form, so the error lists the long form's keys.
    const bool open = request.bodyKeys() == keysOf(kOpenPackages);
    if (auto bad = check(request, open ? kOpenPackages : kFilter))
        return *bad;
    const QJsonObject body = request.json();
    // All matching rows go out on the first page, so any later page is empty. Zero and negative
    // page numbers are answered like page 1.
    if (body.value("pageNumber").toInteger() > 1)
        return ok(QJsonValue(QJsonValue::Null), "No Content");
    const QString status = body.value("status").toString();
    QJsonArray rows;
    // An empty status selects every row. The comparison is case-sensitive, so "New" does not find
    // rows marked "new".
    for (const QJsonValue& row : packages(backend).value("rows").toArray())
        if (status.isEmpty() || row.toObject().value("status").toString() == status)
            rows.append(row);
    return ok(QJsonObject{{"Data", rows}, {"TotalCount", rows.size()}});
}

Response packageDetails(FakeBackend& backend, const Request& request)
{
    const QString id = request.query.queryItemValue("packageId");
    // The details are keyed by the id as text, so the query value serves as the key unchanged. An
    // unknown id gives an undefined value, which the object test below turns into a failure.
    const QJsonValue details = packages(backend).value("details").toObject().value(id);
    if (!details.isObject())
        return failure(QStringLiteral("Package %1 not found").arg(id));
    return ok(details);
}

Response addresses(FakeBackend& backend, const Request& request)
{
    const QString id = request.query.queryItemValue("accountId");
    const QJsonValue list = packages(backend).value("addresses").toObject().value(id);
    // A text in place of the list is the failure that account's look-up answers with.
    if (list.isString())
        return failure(list.toString());
    // An account without an entry gets an empty list, not a failure.
    return ok(list.toArray());
}

// Both actions have the same effect here: the covered slides leave the package, and "newPackageId"
// is logged but no other package gains them. All refusals come before the first write, so a
// refused edit leaves neither a log entry nor a change. The package's row in the list is not
// touched.
Response editPackage(FakeBackend& backend, const Request& request)
{
    if (auto bad = check(request, {{"packageId", 'i'},
                                   {"caseId", 'i'},
                                   {"action", 's'},
                                   {"packageNumber", 's'},
                                   {"modifiedBy", 'i'},
                                   {"isAllSlides", 'b'},
                                   {"isolateReason", 'S'},
                                   {"actionType", 's'},
                                   {"slideMaterialId", 's'},
                                   {"newPackageId", 'I'}}))
        return *bad;
    const QJsonObject body = request.json();
    if (body.value("modifiedBy").toInteger() <= 0)
        return Response::error(400, "\"modifiedBy\" must name a signed-in user");
    const QString action = body.value("action").toString();
    if (action != "remove" && action != "move")
        return Response::error(400, "\"action\" must be \"remove\" or \"move\"");
    QJsonObject all = packages(backend);
    QJsonObject detailsById = all.value("details").toObject();
    const QString id = QString::number(body.value("packageId").toInteger());
    if (!detailsById.contains(id))
        return failure(QStringLiteral("Package %1 not found").arg(id));
    // Logged even when no slide turns out to be covered. The log has its own store key, so writing
    // back the copy taken above does not lose this entry.
    record(backend, "caseassembly/edits", body);
    QJsonObject details = detailsById.value(id).toObject();
    QJsonArray kept;
    for (const QJsonValue& slide : details.value("PackageSlides").toArray()) {
        const QJsonObject s = slide.toObject();
        const bool sameCase = s.value("caseId").toInteger() == body.value("caseId").toInteger();
        // With slides A and B of case 5 and A of case 6, an edit for case 5 and slide A keeps B of
        // case 5 and A of case 6, giving a total of "2". With "isAllSlides" set, the slide id is
        // ignored and only the slide of case 6 stays, giving "1".
        const bool covered =
            sameCase && (body.value("isAllSlides").toBool() ||
                         s.value("slideMaterialId").toString() == body.value("slideMaterialId").toString());
        if (!covered)
            kept.append(slide);
    }
    details.insert("PackageSlides", kept);
    // The total is stored as text, also when it drops to "0".
    details.insert("totalSlides", QString::number(kept.size()));
    // Each level is a copy, so the change is put back from the inside out: details, then the id
    // map, then the whole document.
    detailsById.insert(id, details);
    all.insert("details", detailsById);
    backend.store().insert(kPackages, all);
    return ok(QJsonValue(QJsonValue::Null), "Package updated");
}

// The package is looked up in "details" but its status is kept in "rows". An id found only in the
// rows is refused, and one found only in the details is logged without any status changing.
Response markAsSent(FakeBackend& backend, const Request& request)
{
    if (auto bad = check(request, {{"packageId", 'i'},
                                   {"trackingNumber", 's'},
                                   {"carrierId", 'i'},
                                   {"modifiedBy", 'i'},
                                   {"receiverUserId", 'i'},
                                   {"receiverAccountId", 'i'},
                                   {"addressId", 'i'},
                                   {"workStationId", 's'},
                                   {"recipientName", 's'},
                                   {"from", 's'},
                                   {"courireName", 's'},
                                   {"deliveryLocationId", 'I'},
                                   {"address1", 's'},
                                   {"address2", 's'},
                                   {"zip", 's'},
                                   {"state", 's'},
                                   {"city", 's'}}))
        return *bad;
    const QJsonObject body = request.json();
    if (body.value("modifiedBy").toInteger() <= 0)
        return Response::error(400, "\"modifiedBy\" must name a signed-in user");
    static const QStringList froms{"save", "sent", "revert"};
    if (!froms.contains(body.value("from").toString()))
        return Response::error(400, "\"from\" must be save, sent or revert");
    const QString id = QString::number(body.value("packageId").toInteger());
    if (!packages(backend).value("details").toObject().contains(id))
        return failure(QStringLiteral("Package %1 not found").arg(id));
    // All three forms are logged, "save" included, although that one changes no row.
    record(backend, "caseassembly/sent", body);
    // Marked as sent, the package leaves the new list; reverted, it comes back.
    const QString from = body.value("from").toString();
    if (from != QLatin1String("save")) {
        QJsonObject data = packages(backend);
        QJsonArray rows = data.value("rows").toArray();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QJsonObject r = rows.at(i).toObject();
            if (r.value("packageId").toInteger() == body.value("packageId").toInteger()) {
                // These are the words the list's status filter compares with, so their spelling
                // and case must agree with what clients ask for.
                r.insert("status", from == QLatin1String("sent") ? "sent" : "new");
                rows.replace(i, r);
            }
        }
        data.insert("rows", rows);
        backend.store().insert(kPackages, data);
    }
    return ok(QJsonValue(QJsonValue::Null), "Success");
}

// The account and user ids are text here, unlike the numeric "labAccountId" of the package list,
// and "screenedBy" must be present and null.
const Schema kAssociated{{"labAccountId", 's'}, {"userId", 's'},     {"caseType", 's'},
                         {"ofAccountId", 's'},  {"roleName", 's'},   {"caseIdList", 's'},
                         {"service", 's'},      {"status", 's'},     {"pathUserId", 'i'},
                         {"screenedBy", 'n'},   {"reponseType", 's'}};

// "reponseType" is read before any check because it selects the schema. If it is absent, the type
// is empty and the body is refused further down.
Response pathologistsAndAccounts(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    const QString type = body.value("reponseType").toString();
    const QJsonObject data = assignment(backend);
    if (type == "associatedlist") {
        if (auto bad = check(request, kAssociated))
            return *bad;
        // The JSON comparison respects types and takes "caseIdList" as one text: an entry "12"
        // matches "12", but neither the number 12 nor the text "12,13".
        if (data.value("noPathologistCases").toArray().contains(body.value("caseIdList")))
            return ok(QJsonArray());
        return ok(data.value("pathologists").toArray());
    }
    // The three forms the look-ups send: the package details', the lists', General Settings'.
    const QList<Schema> forms{
        {{"labAccountId", 's'}, {"userId", 's'}, {"reponseType", 's'}, {"pathUserId", 's'}},
        {{"labAccountId", 's'}, {"reponseType", 's'}, {"userId", 's'}},
        {{"labAccountId", 's'}, {"userId", 's'}, {"reponseType", 's'}},
        {{"labAccountId", 's'}, {"userId", 's'}, {"searchString", 's'}, {"reponseType", 's'}}};
    const Schema* form = nullptr;
    // The key lists all differ, two of them only in order, so at most one form matches. The
    // pointer stays valid because forms lives until the function returns.
    for (const Schema& f : forms)
        if (request.bodyKeys() == keysOf(f))
            form = &f;
    if (!form)
        return Response::error(400, "unknown look-up body: " + request.bodyKeys().join(','));
    if (auto bad = check(request, *form))
        return *bad;
    if (type == "locations")
        return ok(data.value("locations").toArray());
    if (type == "pathologists")
        return ok(data.value("pathologists").toArray());
    return Response::error(400, "unknown \"reponseType\"");
}

// Refusal is tested before the threshold, so "forceAssign" overrides the threshold but never a
// refusal. For a pathologist in the threshold list only, the first request without force is
// answered with the flag and not logged; repeated with force, it is logged and accepted.
Response assignCase(FakeBackend& backend, const Request& request)
{
    if (auto bad = check(request, {{"caseId", 's'},
                                   {"pathUserId", 'i'},
                                   {"PathologistName", 's'},
                                   {"pathAccountId", 'i'},
                                   {"action", 's'},
                                   {"remoteLocationId", 'i'},
                                   {"assignedBy", 'i'},
                                   {"caseStatus", 's'},
                                   {"forceAssign", 'b'},
                                   {"oldPathUserId", 's'}}))
        return *bad;
    const QJsonObject body = request.json();
    if (body.value("assignedBy").toInteger() <= 0)
        return Response::error(400, "\"assignedBy\" must name a signed-in user");
    const QJsonObject data = assignment(backend);
    const QJsonValue who = body.value("pathUserId");
    if (data.value("refusingPathologists").toArray().contains(who))
        return failure("Assignment refused");
    // The threshold answer is a successful reply, so a client has to look at the flag in its data
    // to learn that nothing was assigned.
    if (data.value("thresholdPathologists").toArray().contains(who) && !body.value("forceAssign").toBool())
        return ok(QJsonObject{{"isThresholdLimitReached", true}}, "Threshold limit reached");
    record(backend, "caseassembly/assigned", body);
    return ok(QJsonValue(QJsonValue::Null), "Case assigned");
}

// A reply a test put under "caseassembly/reply <path>" (a raw reply object) answers in place of
// the route, for replies the data cannot produce.
FakeBackend::Handler replying(FakeBackend* backend, const QString& path, FakeBackend::Handler handler)
{
    // The path and handler are captured by value because the closure outlives this call; the
    // backend is held by pointer and must outlive the route. The canned reply is looked up on each
    // request, so a test can set it at any time. While it is set, the handler does not run: no
    // body check, no log entry, no change.
    return [backend, path, handler](const Request& r) {
        const QJsonValue canned = backend->store().value(QStringLiteral("caseassembly/reply ") + path);
        if (canned.isObject())
            return Response::json(canned);
        return handler(r);
    };
}

} // namespace

void installPackageAssignRoutes(FakeBackend& backend)
{
    // Inserting replaces what the store held, so calling this again resets the packages, the
    // assignment data and the three logs.
    backend.store().insert(kPackages, FakeBackend::fixture("caseassembly/packages.json"));
    backend.store().insert(kAssignment, FakeBackend::fixture("caseassembly/assignment.json"));
    // Starting with empty arrays lets a test read a log before any request has been accepted.
    for (const char* key : {"caseassembly/edits", "caseassembly/sent", "caseassembly/assigned"})
        backend.store().insert(QString::fromLatin1(key), QJsonArray());
    FakeBackend* b = &backend;
    // The path is given twice, once to register the route and once to form the canned reply's key.
    // The two must stay equal, or a reply stored for the route would not be found.
    backend.route("POST", "/api/v1/caseassembly/getpackageslist",
                  replying(b, "/api/v1/caseassembly/getpackageslist",
                           [b](const Request& r) { return packageList(*b, r); }));
    backend.route("GET", "/api/v1/caseassembly/getpackagedetails",
                  replying(b, "/api/v1/caseassembly/getpackagedetails",
                           [b](const Request& r) { return packageDetails(*b, r); }));
    backend.route("GET", "/api/v2/masterdata/getadditionaladdresses",
                  replying(b, "/api/v2/masterdata/getadditionaladdresses",
                           [b](const Request& r) { return addresses(*b, r); }));
    backend.route("POST", "/api/v1/caseassembly/editpackage",
                  replying(b, "/api/v1/caseassembly/editpackage",
                           [b](const Request& r) { return editPackage(*b, r); }));
    backend.route(
        "POST", "/api/v1/caseassembly/markassent",
        replying(b, "/api/v1/caseassembly/markassent", [b](const Request& r) { return markAsSent(*b, r); }));
    backend.route("POST", "/api/v2/masterdata/getpathologistsandaccounts",
                  replying(b, "/api/v2/masterdata/getpathologistsandaccounts",
                           [b](const Request& r) { return pathologistsAndAccounts(*b, r); }));
    backend.route(
        "POST", "/api/v1/caseassembly/assigncase",
        replying(b, "/api/v1/caseassembly/assigncase", [b](const Request& r) { return assignCase(*b, r); }));
}

} // namespace fake
