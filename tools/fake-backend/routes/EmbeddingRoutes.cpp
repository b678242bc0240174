/*
 * Runs four POST handlers over one shared list of cases in the backend's store. Each handler first
 * refuses a request whose members, order or types are off, then gives a canned reply if one is
 * set, and only then looks at the cases. Three of them read; save() also writes, and since JSON
 * values are copies it has to put the changed list back. What it writes is what the next scan,
 * list or details call sees. installEmbeddingRoutes() seeds the list before it registers the
 * handlers.
 */
#include "FakeBackend.h"
#include "KeyOrder.h"

#include <QDateTime>
#include <QJsonArray>
#include <cmath>

// The embedding station: a cassette scan, the user's blocks of the day, a cassette's embedding
// details and the embedding save. The cases and their cassettes are seeded from
// data/embedding/station.json; a finish or re-embedding marks the cassette embedded by the user
// who saved it, so it joins that user's day.

namespace fake {

namespace {

// Holds an array of cases, each with its own "cassettes" array.
const QString kCasesKey = QStringLiteral("embedding/cases");

// JSON has one number type, so a whole number is told by its value: 5 and 5.0 pass, 5.5 and the
// text "5" do not. An absent member is undefined and fails too.
bool isWholeNumber(const QJsonValue& v)
{
    return v.isDouble() && std::floor(v.toDouble()) == v.toDouble();
}

// Like the other checks here, gives nullopt when the request is fine and the ready 400 answer when
// it is not, so a caller can return what it gets.
std::optional<Response> requireWhole(const QJsonObject& body, const QString& key)
{
    if (!isWholeNumber(body.value(key)))
        return Response::error(400, QStringLiteral("\"%1\" must be an integer").arg(key));
    return std::nullopt;
}

// An empty text passes; null and an absent member do not.
std::optional<Response> requireString(const QJsonObject& body, const QString& key)
{
    if (!body.value(key).isString())
        return Response::error(400, QStringLiteral("\"%1\" must be a text").arg(key));
    return std::nullopt;
}

// The checks are plain arguments, so all of them have run before this body starts; the fold only
// picks the first error in the order given. Results of nullopt, error A and error B return error
// A. A check passed in must therefore cope with a body that an earlier one refuses.
template <class... Checks> std::optional<Response> firstFailure(Checks&&... checks)
{
    std::optional<Response> out;
    ((out = out ? out : std::forward<Checks>(checks)), ...);
    return out;
}

// The exact members, in this order, and nothing else.
std::optional<Response> requireExactKeys(const Request& request, const QStringList& keys)
{
    if (auto bad = FakeBackend::requireKeysInOrder(request, keys))
        return bad;
    // With the wanted names present, an equal count leaves no room for others: a fourth member
    // next to three wanted ones is refused.
    if (request.json().size() != keys.size())
        return Response::error(400, "unexpected members in the request");
    return std::nullopt;
}

// The user's organisation and accounts as the home sends them: a number and the account ids
// joined by "," (text; empty for a user without locations).
std::optional<Response> checkUserScope(const QJsonObject& body)
{
    if (auto bad = firstFailure(requireWhole(body, "labOrgId"), requireString(body, "labAccountId")))
        return bad;
    const QString ids = body.value("labAccountId").toString();
    // Splitting an empty text gives one empty part, which would fail as a number, so a user
    // without locations has to leave here. inScope() then matches no case for that user.
    if (ids.isEmpty())
        return std::nullopt;
    for (const QString& id : ids.split(QLatin1Char(','))) {
        bool ok = false;
        id.toLongLong(&ok);
        // toLongLong() ignores spaces around the digits, so the comparison with the trimmed text
        // is what refuses "5, 7". "5,,7" fails on its empty part.
        if (!ok || id.trimmed() != id)
            return Response::error(400, "\"labAccountId\" must be account ids joined by \",\"");
    }
    return std::nullopt;
}

// A reply a test set with masterdata::setCannedReply for this path, given after the usual checks
// of what was received (for replies the data cannot produce).
std::optional<Response> canned(FakeBackend& backend, const Request& request)
{
    const QJsonValue reply = backend.store().value(QStringLiteral("masterdata/canned") + request.path);
    // A stored value that is not an object counts as no reply. The object goes out as it is,
    // without ok() around it, so any envelope has to be part of it.
    if (reply.isObject())
        return Response::json(reply);
    return std::nullopt;
}

bool inScope(const QJsonObject& c, const QJsonObject& body)
{
    if (c["labOrgId"].toInteger() != body.value("labOrgId").toInteger())
        return false;
    // The ids are compared as whole texts: with "5,7" a case of account 7 is in scope and one of
    // account 70 is not. An empty text leaves no ids and so no match.
    const QStringList ids = body.value("labAccountId").toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    return ids.contains(QString::number(c["labAccountId"].toInteger()));
}

// One cassette record as the scan and the day's list send it.
QJsonObject cassetteRecord(const QJsonObject& c, const QJsonObject& k)
{
    QJsonObject out{{"caseId", c["caseId"]},
                    {"labAccountId", c["labAccountId"]},
                    {"labOrgId", c["labOrgId"]},
                    {"caseType", c["caseType"]},
                    {"accessionNumber", c["accessionNumber"]},
                    {"cassetteSequence", k["cassetteSequence"]},
                    {"cassetteLableId", k["cassetteLableId"]},
                    {"caseStatus", c["caseStatus"]},
                    {"caseTypeDisplayName", c["caseTypeDisplayName"]},
                    {"materialId", k["materialId"]},
                    {"cassetteDisplayName", k["cassetteDisplayName"]},
                    {"sequenceLabel", k["sequenceLabel"]},
                    {"siteDisplayName", k["siteDisplayName"]}};
    // The server leaves the two flags out at their usual values.
    if (k["embeddingStatus"].toBool())
        out.insert("embeddingStatus", true);
    // Copied whenever the record holds it, whatever its value, while the flag above goes out only
    // when true.
    if (k.contains("isPreviousStateValidated"))
        out.insert("isPreviousStateValidated", k["isPreviousStateValidated"]);
    return out;
}

// Gathers the matches of all cases in scope into one list in store order, so a code that fits
// several cassettes returns each of them. Upper and lower case make no difference to the match.
Response scan(FakeBackend& backend, const Request& request)
{
    if (auto bad = firstFailure(requireExactKeys(request, {"labOrgId", "labAccountId", "scanData"}),
                                checkUserScope(request.json()), requireString(request.json(), "scanData")))
        return *bad;
    if (auto reply = canned(backend, request))
        return *reply;
    const QJsonObject body = request.json();
    const QString code = body.value("scanData").toString();
    QJsonArray found;
    for (const QJsonValue& cv : backend.store().value(kCasesKey).toArray()) {
        const QJsonObject c = cv.toObject();
        if (!inScope(c, body))
            continue;
        // A case's accession number finds all of its cassettes, a label one.
        const bool wholeCase = c["accessionNumber"].toString().compare(code, Qt::CaseInsensitive) == 0;
        for (const QJsonValue& kv : c["cassettes"].toArray()) {
            const QJsonObject k = kv.toObject();
            if (wholeCase || k["cassetteLableId"].toString().compare(code, Qt::CaseInsensitive) == 0)
                found.append(cassetteRecord(c, k));
        }
    }
    // Nothing found is a failure answer here; dayList() gives a success with an empty list
    // instead.
    if (found.isEmpty())
        return failure("No cassette found", 204);
    return ok(found);
}

// Picks by scope, the embedded flag and the user who set it; no date is compared. save() writes
// the flag and the user together, so a finished cassette shows in that user's next list.
Response dayList(FakeBackend& backend, const Request& request)
{
    if (auto bad = firstFailure(requireExactKeys(request, {"labOrgId", "labAccountId", "userId"}),
                                checkUserScope(request.json()), requireWhole(request.json(), "userId")))
        return *bad;
    if (auto reply = canned(backend, request))
        return *reply;
    const QJsonObject body = request.json();
    QJsonArray found;
    for (const QJsonValue& cv : backend.store().value(kCasesKey).toArray()) {
        const QJsonObject c = cv.toObject();
        if (!inScope(c, body))
            continue;
        for (const QJsonValue& kv : c["cassettes"].toArray()) {
            const QJsonObject k = kv.toObject();
            // JSON values compare by type as well, so "embeddedBy" has to be a number like
            // "userId". save() stores "performedBy", which it has checked to be whole. A record
            // without the member matches nobody.
            if (k["embeddingStatus"].toBool() && k["embeddedBy"] == body.value("userId"))
                found.append(cassetteRecord(c, k));
        }
    }
    return ok(found);
}

// Answers with the first cassette that fits case, organisation, account, label, sequence and
// material together. One id that does not fit leads to the failure at the end.
Response details(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    if (auto bad =
            firstFailure(requireExactKeys(request, {"caseId", "labOrgId", "labAccountId", "cassetteSequence",
                                                    "cassetteLableId", "materialId"}),
                         requireWhole(body, "caseId"), requireWhole(body, "labOrgId"),
                         requireWhole(body, "labAccountId"), requireWhole(body, "cassetteSequence"),
                         requireString(body, "cassetteLableId"), requireWhole(body, "materialId")))
        return *bad;
    if (auto reply = canned(backend, request))
        return *reply;
    for (const QJsonValue& cv : backend.store().value(kCasesKey).toArray()) {
        const QJsonObject c = cv.toObject();
        if (c["caseId"] != body.value("caseId") || c["labOrgId"] != body.value("labOrgId") ||
            c["labAccountId"] != body.value("labAccountId"))
            continue;
        const QJsonArray cassettes = c["cassettes"].toArray();
        // Counted over the whole case, since the header tells the progress of the case and not of
        // the one cassette.
        int embedded = 0;
        for (const QJsonValue& kv : cassettes)
            embedded += kv["embeddingStatus"].toBool() ? 1 : 0;
        for (const QJsonValue& kv : cassettes) {
            const QJsonObject k = kv.toObject();
            // The record holds its material id as text while the request sends a number, so the
            // text is converted first: "812" matches 812.
            if (k["cassetteLableId"].toString().compare(body.value("cassetteLableId").toString(),
                                                        Qt::CaseInsensitive) != 0 ||
                k["cassetteSequence"] != body.value("cassetteSequence") ||
                k["materialId"].toString().toLongLong() != body.value("materialId").toInteger())
                continue;
            // Counts the cassettes with the same jar label, the found one included. With labels A,
            // A and B and one cassette embedded, opening an A gives jarCassetteCount 2, totalCount
            // 3 and embeddedCount 1.
            int jarCount = 0;
            for (const QJsonValue& other : cassettes)
                jarCount += other["sequenceLabel"] == k["sequenceLabel"] ? 1 : 0;
            // The case's two counts go out in two forms: as text in embeddedCassetteCount and
            // totalCassetteCount, as numbers in embeddedCount and totalCount. A change to one form
            // has to be made in the other.
            const QJsonObject header{{"caseId", c["caseId"]},
                                     {"labAccountId", c["labAccountId"]},
                                     {"labOrgId", c["labOrgId"]},
                                     {"caseType", c["caseType"]},
                                     {"status", c["caseStatus"]},
                                     {"accessionNumber", c["accessionNumber"]},
                                     {"caseTypeDisplayName", c["caseTypeDisplayName"]},
                                     {"patientId", c["patientId"]},
                                     {"patientName", c["patientName"]},
                                     {"dob", c["dob"]},
                                     {"embeddedCassetteCount", QString::number(embedded)},
                                     {"jarSequenceLabel", k["sequenceLabel"]},
                                     {"cassetteSequence", k["cassetteSequence"]},
                                     {"cassetteLableId", k["cassetteLableId"]},
                                     {"totalCassetteCount", QString::number(cassettes.size())},
                                     {"siteName", k["siteDisplayName"]},
                                     {"priority", c["priority"]},
                                     {"delimiter", c["delimiter"]},
                                     {"cassetteDisplayName", k["cassetteDisplayName"]},
                                     {"siteNotSubmitted", false},
                                     {"embeddingDoneBy", k["embeddingDoneBy"]},
                                     {"embeddingDoneOn", k["embeddingDoneOn"]},
                                     {"embeddingImagesCount", c["embeddingImagesCount"]},
                                     {"totalCount", cassettes.size()},
                                     {"embeddedCount", embedded},
                                     {"jarCassetteCount", jarCount},
                                     {"reembeddingReason", ""}};
            // "materialData" and "reembeddingReason" come straight from the record that save()
            // writes, so a reload shows the last saved form.
            return ok(QJsonObject{{"embeddingCaseData", header},
                                  {"materialData", k["materialData"]},
                                  {"reembeddingReason", k["reembeddingReason"]},
                                  {"caseTags", c["caseTags"]},
                                  {"caseNotes", c["caseNotes"]}});
        }
    }
    return failure("No embedding details found", 204);
}

// The text of the object under `key` at the body's top level, for reading its member order.
QByteArray memberText(const QByteArray& body, const QByteArray& key)
{
    const QByteArray marker = '"' + key + '"';
    int at = body.indexOf(marker);
    if (at < 0)
        return {};
    at = body.indexOf('{', at + marker.size());
    if (at < 0)
        return {};
    // Looks for the brace that closes the first one. Braces inside a string do not count, and a
    // backslash skips the next character so that an escaped quote does not end the string. In
    // {"a":"}"} the depth goes to 1, the inner brace is passed over and the last one brings it to
    // 0.
    int depth = 0;
    bool inString = false;
    for (int i = at; i < body.size(); ++i) {
        const char ch = body.at(i);
        if (inString) {
            if (ch == '\\')
                ++i;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '{') {
            ++depth;
        } else if (ch == '}' && --depth == 0) {
            return body.mid(at, i - at + 1);
        }
    }
    // The text ended before the object was closed. save() refuses an empty result, as it holds
    // none of the wanted names.
    return {};
}

// The checks and the canned reply come before the lookup, and the store is written in one place
// after it, so a refused, canned or unmatched save leaves the cases as they were.
Response save(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    if (auto bad = firstFailure(
            requireExactKeys(request, {"caseId", "performedBy", "from", "delimiter", "cassetteLableId",
                                       "materialData", "workStationId", "auditReason"}),
            requireWhole(body, "caseId"), requireWhole(body, "performedBy"), requireString(body, "from"),
            requireString(body, "delimiter"), requireString(body, "cassetteLableId"),
            requireString(body, "auditReason")))
        return *bad;
    // Null is allowed for this member, so requireString() would be too strict.
    if (!body.value("workStationId").isString() && !body.value("workStationId").isNull())
        return Response::error(400, "\"workStationId\" must be a text or null");
    const QString from = body.value("from").toString();
    if (from != "Save" && from != "Finish" && from != "ReEmbedding")
        return Response::error(400, "\"from\" must be Save, Finish or ReEmbedding");
    static const QStringList materialKeys{"materialId", "comments",          "cassetteCommentId",
                                          "pieces",     "embeddingComments", "embeddingCommentId"};
    // The parsed body has its members sorted, so the order inside the nested object can only be
    // read from the raw text.
    const std::optional<QStringList> order = keyorder::objectKeys(memberText(request.body, "materialData"));
    if (!order || *order != materialKeys)
        return Response::error(400,
                               "\"materialData\" must hold " + materialKeys.join(", ") + " in this order");
    const QJsonObject material = body.value("materialData").toObject();
    if (auto bad = firstFailure(
            requireWhole(material, "materialId"), requireString(material, "comments"),
            requireString(material, "cassetteCommentId"), requireString(material, "pieces"),
            requireString(material, "embeddingComments"), requireString(material, "embeddingCommentId")))
        return *bad;

    if (auto reply = canned(backend, request))
        return *reply;

    // A copy, like the case and the cassette taken from it below; changes reach the store only
    // through the replacements further down.
    QJsonArray cases = backend.store().value(kCasesKey).toArray();
    for (qsizetype ci = 0; ci < cases.size(); ++ci) {
        QJsonObject c = cases.at(ci).toObject();
        if (c["caseId"] != body.value("caseId"))
            continue;
        QJsonArray cassettes = c["cassettes"].toArray();
        for (qsizetype ki = 0; ki < cassettes.size(); ++ki) {
            QJsonObject k = cassettes.at(ki).toObject();
            // Compared exactly, upper and lower case included, unlike the label match in scan()
            // and details().
            if (k["cassetteLableId"] != body.value("cassetteLableId"))
                continue;
            QJsonObject stored = material;
            k.insert("materialData", stored);
            // A plain "Save" keeps the form but leaves the embedded state as it was. The other two
            // kinds set flag, user and time, and dayList() relies on the first two.
            if (from != "Save") {
                k.insert("embeddingStatus", true);
                k.insert("embeddedBy", body.value("performedBy"));
                k.insert("embeddingDoneOn",
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            }
            // The newest reason goes first. Its id is built from the count before the insertion,
            // so the first gets 900 and the third 902. A re-embedding with an empty reason adds no
            // entry.
            if (from == "ReEmbedding" && !body.value("auditReason").toString().isEmpty()) {
                QJsonArray reasons = k["reembeddingReason"].toArray();
                reasons.prepend(QJsonObject{{"reembeddingComments", body.value("auditReason")},
                                            {"userName", ""},
                                            {"auditDateTime", ""},
                                            {"auditId", 900 + reasons.size()}});
                k.insert("reembeddingReason", reasons);
            }
            // Works from the inside out: cassette into its list, list into its case, case into the
            // list of cases, and that into the store. Leaving out one step loses the change.
            cassettes.replace(ki, k);
            c.insert("cassettes", cassettes);
            cases.replace(ci, c);
            backend.store().insert(kCasesKey, cases);
            return ok(QJsonValue(QJsonValue::Null), "Embedding details saved");
        }
    }
    // Reached for an unknown case and also for a known case without such a label.
    return failure("No such cassette", 400);
}

} // namespace

// Seeding replaces the list of cases, so installing again would drop what was saved. The handlers
// keep a plain pointer to the backend, which has to live as long as they can be called.
void installEmbeddingRoutes(FakeBackend& backend)
{
    const QJsonObject data = FakeBackend::fixture(QStringLiteral("embedding/station.json")).toObject();
    backend.store().insert(kCasesKey, data["cases"]);
    FakeBackend* b = &backend;
    backend.route("POST", "/api/v1/embedding/scanacassette", [b](const Request& r) { return scan(*b, r); });
    backend.route("POST", "/api/v1/embedding/getcassettelist",
                  [b](const Request& r) { return dayList(*b, r); });
    backend.route("POST", "/api/v1/embedding/getembeddingdetails",
                  [b](const Request& r) { return details(*b, r); });
    backend.route("POST", "/api/v1/embedding/saveembeddingdetails",
                  [b](const Request& r) { return save(*b, r); });
}

} // namespace fake
