/*
 * Checks the microtomy station's requests strictly against schemas and answers them from the
 * store. Reads look up seeded data, while writes are validated in full and then recorded for tests
 * to inspect. A schema lists keys in sending order with a kind letter each; checkBody applies one
 * to the body and checkItems to the objects of a list inside it. Among the writes, ordering stains
 * is the one that also changes what a later details read returns. installMicrotomyRoutes seeds the
 * store, empties the record of writes and binds the paths.
 */
#include "FakeBackend.h"
#include "KeyOrder.h"

#include <QJsonArray>

// The microtomy station's ten requests. The client appends its relative paths to the base URL
// unchanged, so the documented paths that begin with "/" are sent with two. Each route checks the body's keys
// (all of them, in order) and their JSON types before it answers.
//
// Data: "microtomy/cassettes" ({"<scan, upper case>": [cassettes]}), "microtomy/details"
// ({"<cassetteMaterialId>": content}), "microtomy/additional_tests" ({"<org>_<account>_<caseType>":
// [tests]}); every accepted write is appended to "microtomy/saved" as {"path", "body"}.

namespace fake {

namespace {

const QString kCassettes = QStringLiteral("microtomy/cassettes");
const QString kDetails = QStringLiteral("microtomy/details");
const QString kTests = QStringLiteral("microtomy/additional_tests");
const QString kSaved = QStringLiteral("microtomy/saved");

// i: whole number, s: text, b: flag, a: array, n: text or null.
using Schema = QList<std::pair<QString, char>>;

bool wholeNumber(const QJsonValue& v)
{
    return v.isDouble() && v.toDouble() == double(v.toInteger());
}

// A letter outside the five known kinds matches nothing, so a mistyped schema refuses each request
// instead of letting values through unchecked.
bool hasKind(const QJsonValue& v, char kind)
{
    switch (kind) {
    case 'i':
        return wholeNumber(v);
    case 's':
        return v.isString();
    case 'b':
        return v.isBool();
    case 'a':
        return v.isArray();
    case 'n':
        return v.isString() || v.isNull();
    }
    return false;
}

// The sent keys are compared with the schema as a whole list, so a missing, an extra and a
// misplaced key all fail. The order of a schema's entries is therefore part of the contract. Types
// are looked at only after the keys agree, so a wrong type is not confused with a missing member.
std::optional<Response> checkObject(const QJsonObject& body, const QStringList& sent, const Schema& schema,
                                    const QString& what)
{
    QStringList expected;
    for (const auto& [key, kind] : schema)
        expected << key;
    if (sent != expected)
        return Response::error(
            400, QStringLiteral("%1: keys %2, expected %3").arg(what, sent.join(','), expected.join(',')));
    for (const auto& [key, kind] : schema)
        if (!hasKind(body.value(key), kind))
            return Response::error(400, QStringLiteral("%1: \"%2\" has the wrong type").arg(what, key));
    return std::nullopt;
}

// The keys come from the request separately, because the parsed object does not keep the order in
// which they were sent.
std::optional<Response> checkBody(const Request& request, const Schema& schema)
{
    return checkObject(request.json(), request.bodyKeys(), schema, QStringLiteral("body"));
}

// Keys of the objects inside a top-level array member, in the order sent. The key-order reader
// reads top-level objects only, so the member's own text is cut out and read again.
std::optional<QList<QStringList>> memberItemKeys(const Request& request, const QString& member)
{
    // Parsed only for the number of items, which is compared with the key lists at the end. The
    // caller must have checked that the member is an array: for any other value, the search for
    // '[' could run on into a later member.
    const QJsonArray items = request.json().value(member).toArray();
    QList<QStringList> out;
    // Find the array's text: the first '[' after the member's name.
    const QByteArray needle = '"' + member.toUtf8() + '"';
    // The quotes are part of the search, so a longer key that merely ends in this name does not
    // match.
    qsizetype at = request.body.indexOf(needle);
    if (at < 0)
        return std::nullopt;
    at = request.body.indexOf('[', at);
    if (at < 0)
        return std::nullopt;
    // Walks to the bracket that closes the array. In [{"a":"]"}] the depth goes to 1 and 2, the
    // bracket inside the text is skipped, and the last two characters bring it back to 1 and 0.
    int depth = 0;
    bool inString = false;
    qsizetype end = at;
    for (; end < request.body.size(); ++end) {
        const char c = request.body.at(end);
        if (inString) {
            // Skips the escaped character, so that \" inside a text does not count as its end.
            if (c == '\\')
                ++end;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            ++depth;
        else if (c == ']' || c == '}') {
            // Leaves end on the closing bracket itself, which is why the cut below takes end - at
            // + 1 bytes: from 10 to 20 that is 11.
            if (--depth == 0)
                break;
        }
    }
    const auto keys = keyorder::itemKeys(request.body.mid(at, end - at + 1));
    // Unequal counts mean that the cut text is not the parsed array. Refusing here also lets
    // checkItems use one index for both lists.
    if (!keys || keys->size() != items.size())
        return std::nullopt;
    // An item without a key list is not an object, and it makes the whole member invalid.
    for (const auto& item : *keys) {
        if (!item)
            return std::nullopt;
        out << *item;
    }
    return out;
}

// Call this after checkBody has accepted the member as an array. It stops at the first bad item;
// the message names the member but not the item's position.
std::optional<Response> checkItems(const Request& request, const QString& member, const Schema& schema)
{
    const auto keys = memberItemKeys(request, member);
    if (!keys)
        return Response::error(400, QStringLiteral("\"%1\" is not a list of objects").arg(member));
    const QJsonArray items = request.json().value(member).toArray();
    for (qsizetype i = 0; i < items.size(); ++i)
        if (auto bad = checkObject(items.at(i).toObject(), keys->at(i), schema, member))
            return bad;
    return std::nullopt;
}

// The members that open the bodies of the slide writes. Their order is the order on the wire, and
// the schemas below append to it, so a key added here changes the add, edit, swap, replace and
// cancel requests at once.
const Schema kSlideHead{{"caseId", 'i'},
                        {"accessionNumber", 's'},
                        {"caseType", 's'},
                        {"labOrgId", 'i'},
                        {"labAccountId", 'i'},
                        {"cassetteSequence", 'i'},
                        {"cassetteMaterialId", 'i'},
                        {"workStationId", 's'},
                        {"specimenSequence", 'i'},
                        {"specimenMaterialId", 'i'},
                        {"slideMaterialId", 'i'}};

// Works on its own copy of the schema, so the caller's stays as it was. A key that is not in the
// schema changes nothing.
Schema without(Schema schema, const QString& key)
{
    schema.removeIf([&](const auto& entry) { return entry.first == key; });
    return schema;
}

// Twenty keys: the eleven of the head and nine more. procedureId and testId are texts here,
// whereas the stain order sends them as numbers.
Schema addSchema()
{
    return kSlideHead + Schema{{"slideComments", 's'}, {"levelInfo", 's'},    {"slideLocation", 's'},
                               {"commentId", 's'},     {"materialData", 's'}, {"procedureId", 's'},
                               {"testId", 's'},        {"userId", 'i'},       {"caseProcedureId", 'i'}};
}

// The short body of thirteen keys, without comments, level or procedure details. The cancel
// request builds on it too.
Schema replaceSchema()
{
    return kSlideHead + Schema{{"userId", 'i'}, {"caseProcedureId", 'i'}};
}

// Call this only after every check has passed, since tests read the list as the accepted writes.
// The array taken from the store is a copy and has to be inserted again.
void record(FakeBackend& backend, const Request& request)
{
    QJsonArray saved = backend.store().value(kSaved).toArray();
    saved.append(QJsonObject{{"path", request.path}, {"body", request.json()}});
    backend.store().insert(kSaved, saved);
}

Response scan(FakeBackend& backend, const Request& request)
{
    // labAccountId is a text in this request because it may carry several accounts; the other
    // microtomy requests that send it use a number.
    if (auto bad = checkBody(request, {{"labOrgId", 'i'}, {"labAccountId", 's'}, {"scanData", 's'}}))
        return *bad;
    const QString accounts = request.json().value("labAccountId").toString();
    // "12" and "12,15" pass; an empty text, "12," and "12, 15" do not.
    static const QRegularExpression list(QStringLiteral("^\\d+(,\\d+)*$"));
    if (!list.match(accounts).hasMatch())
        return Response::error(400, "\"labAccountId\" must be account ids joined by \",\"");
    // The cassettes are stored under upper-case keys, so a scan matches in any case. The accounts
    // are checked for their form but do not filter the result, and an unknown scan is an ok reply
    // with an empty list.
    const QString scanned = request.json().value("scanData").toString().toUpper();
    return ok(backend.store().value(kCassettes).toObject().value(scanned).toArray());
}

Response details(FakeBackend& backend, const Request& request)
{
    if (auto bad = checkBody(request, {{"caseId", 'i'},
                                       {"cassetteSequence", 'i'},
                                       {"cassetteMaterialId", 'i'},
                                       {"specimenSequence", 'i'},
                                       {"specimenMaterialId", 'i'}}))
        return *bad;
    // JSON object keys are texts, so the numeric id is turned into one for the look-up. The
    // cassette's material id alone selects the content; the other ids are only checked.
    const QString material = QString::number(request.json().value("cassetteMaterialId").toInteger());
    const QJsonValue content = backend.store().value(kDetails).toObject().value(material);
    if (!content.isObject())
        return failure("No details found", 404);
    return ok(content);
}

// Validates and records, and leaves the stored details alone: a details read after an add, edit or
// cancel shows the same slides as before. A test looks for the effect in the saved list.
Response slideWrite(FakeBackend& backend, const Request& request, const Schema& schema)
{
    if (auto bad = checkBody(request, schema))
        return *bad;
    record(backend, request);
    return ok(QString(), "Saved");
}

Response additionalTests(FakeBackend& backend, const Request& request)
{
    if (auto bad = checkBody(request, {{"labOrgId", 'i'}, {"labAccountId", 'i'}, {"caseType", 's'}}))
        return *bad;
    const QJsonObject body = request.json();
    // Organisation 3, account 41 and case type "AB" give "3_41_AB". The case type has to match the
    // stored key in its exact case, and an unknown key gives an empty list.
    const QString key = QStringLiteral("%1_%2_%3")
                            .arg(body.value("labOrgId").toInteger())
                            .arg(body.value("labAccountId").toInteger())
                            .arg(body.value("caseType").toString());
    return ok(backend.store().value(kTests).toObject().value(key).toArray());
}

Response saveStains(FakeBackend& backend, const Request& request)
{
    if (auto bad = checkBody(request, {{"caseId", 'i'},
                                       {"userId", 'i'},
                                       {"labAccountId", 'i'},
                                       {"labOrgId", 'i'},
                                       {"siteDisplayName", 's'},
                                       {"caseType", 's'},
                                       {"caseStatus", 's'},
                                       {"accessionNumber", 's'},
                                       {"testsInfo", 'a'},
                                       {"cassetteMaterialId", 'i'},
                                       {"specimenMaterialId", 'i'},
                                       {"specimenSequence", 'i'},
                                       {"cassetteSequence", 'i'},
                                       {"workstationId", 's'}}))
        return *bad;
    // Runs after the body check, which has established that testsInfo is an array, and before
    // anything is recorded, so one bad test leaves the store untouched.
    if (auto bad = checkItems(request, "testsInfo",
                              {{"slNo", 'i'},
                               {"sequence", 'i'},
                               {"cassetteMaterialId", 'i'},
                               {"caseProcedureId", 'i'},
                               {"procedureId", 'i'},
                               {"cptCode", 's'},
                               {"testId", 'i'},
                               {"levelInfo", 's'},
                               {"caseProcStatus", 's'},
                               {"cassetteNumber", 's'},
                               {"fishtestisconfirmed", 'b'},
                               {"procedureDisplayName", 's'},
                               {"procedureName", 's'},
                               {"populateCaseMaterials", 'b'}}))
        return *bad;
    // Recording comes before the ids are made, because the number of saved writes goes into them
    // and is meant to include this one.
    record(backend, request);
    // The ordered stains join the cassette's list, as the next details read shows them.
    const QJsonObject body = request.json();
    const QString material = QString::number(body.value("cassetteMaterialId").toInteger());
    QJsonObject details = backend.store().value(kDetails).toObject();
    QJsonObject cassette = details.value(material).toObject();
    // For a cassette without stored details the order is still recorded and answered as saved, but
    // no details entry is created.
    if (!cassette.isEmpty()) {
        QJsonArray stains = cassette.value("stains").toArray();
        for (const QJsonValue& test : body.value("testsInfo").toArray()) {
            // Gives each new stain its own caseProcedureId instead of the one sent. With this as
            // the second saved write and three stains present, the ids run 890000 + 20 + 3 =
            // 890023, then 890024, as the list grows by one each time round. The sequence follows
            // the same count: 4, then 5.
            const qint64 id = 890000 + backend.store().value(kSaved).toArray().size() * 10 + stains.size();
            stains.append(QJsonObject{{"caseId", body.value("caseId")},
                                      {"sequence", stains.size() + 1},
                                      {"procedureId", test["procedureId"]},
                                      {"caseProcedureId", id},
                                      {"procedureName", test["procedureName"]},
                                      {"procedureDisplayName", test["procedureDisplayName"]},
                                      {"cptCode", test["cptCode"]},
                                      {"testId", test["testId"]},
                                      {"testName", test["procedureName"]},
                                      {"status", "Ordered"},
                                      {"isDefault", false},
                                      {"cassetteNumber", test["cassetteNumber"]}});
        }
        // All three levels are copies, so the change is put back from the inside out: stains into
        // the cassette, cassette into the details, details into the store. Leaving out a step
        // would lose the new stains.
        cassette.insert("stains", stains);
        details.insert(material, cassette);
        backend.store().insert(kDetails, details);
    }
    return ok(QString(), "Saved");
}

// The stain stays in the cassette's list, since a cancel is only recorded. Keys are compared by
// exact case: this body ends in workStationId, while the stain order ends in workstationId.
Response cancelStain(FakeBackend& backend, const Request& request)
{
    return slideWrite(backend, request,
                      {{"caseId", 'i'},
                       {"userId", 'i'},
                       {"labAccountId", 'i'},
                       {"labOrgId", 'i'},
                       {"caseProcedureId", 'i'},
                       {"testId", 'i'},
                       {"caseType", 's'},
                       {"caseStatus", 's'},
                       {"accessionNumber", 's'},
                       {"cassetteMaterialId", 'i'},
                       {"specimenMaterialId", 'i'},
                       {"specimenSequence", 'i'},
                       {"workStationId", 's'}});
}

Response saveSlides(FakeBackend& backend, const Request& request)
{
    // This is the one request here whose workStationId may be null.
    if (auto bad = checkBody(request, {{"caseId", 'i'},
                                       {"userId", 'i'},
                                       {"accessionNumber", 's'},
                                       {"caseStatus", 's'},
                                       {"cassetteMaterialId", 'i'},
                                       {"from", 's'},
                                       {"delimiter", 's'},
                                       {"cassetteSequence", 'i'},
                                       {"CassetteLabelId", 's'},
                                       {"slidesInfo", 'a'},
                                       {"workStationId", 'n'}}))
        return *bad;
    // The comparison is exact, so "finish" and "Finish" are listed separately and "Save" is
    // refused. An empty text is an accepted kind.
    static const QStringList kinds{"save", "finish", "Finish", "Done", ""};
    if (!kinds.contains(request.json().value("from").toString()))
        return Response::error(400, "\"from\" is not a save kind");
    // Every slide must pass before the request is recorded; a single bad one refuses them all.
    if (auto bad = checkItems(request, "slidesInfo",
                              {{"id", 'i'},
                               {"slideMaterialId", 'i'},
                               {"slideLabelId", 's'},
                               {"isSlideVerified", 'b'},
                               {"slideComments", 's'},
                               {"isSlidePrinted", 'b'},
                               {"isSlideVerifiedUnstained", 'b'},
                               {"isNewlyVerified", 'b'}}))
        return *bad;
    record(backend, request);
    return ok(QString(), "Saved");
}

} // namespace

void installMicrotomyRoutes(FakeBackend& backend)
{
    backend.store().insert(kCassettes, FakeBackend::fixture("microtomy/cassettes.json"));
    backend.store().insert(kDetails, FakeBackend::fixture("microtomy/details.json"));
    backend.store().insert(kTests, FakeBackend::fixture("microtomy/additional_tests.json"));
    // Starts with an empty list, so that the number of saved writes, and with it the ids given to
    // new stains, begins from a known point.
    backend.store().insert(kSaved, QJsonArray());

    FakeBackend* b = &backend;
    // The documented paths that begin with "/" are appended to the base URL's own "/"; the
    // HTTP layer delivers them with the doubled slash collapsed, and either form is served.
    auto route = [&backend](const QString& path, FakeBackend::Handler handler) {
        // A path such as "//api/v1/x" is registered as written and again without its first slash,
        // with the same handler. A path with a single slash is registered once.
        backend.route("POST", path, handler);
        if (path.startsWith(QStringLiteral("//")))
            backend.route("POST", path.mid(1), handler);
    };
    route("//api/v1/microtomy/scanacassette", [b](const Request& r) { return scan(*b, r); });
    route("//api/v1/microtomy/getmicrotomydetails", [b](const Request& r) { return details(*b, r); });
    route("//api/v1/microtomy/addslide", [b](const Request& r) {
        // The add and the replace share the path; the replace sends the short body.
        const bool shortBody = !r.json().contains("slideComments");
        // The choice rests on slideComments alone, and the chosen schema must then match exactly.
        // An add that lacks this key is therefore measured against the replace schema, and its
        // error lists the thirteen keys of the short body.
        return slideWrite(*b, r, shortBody ? replaceSchema() : addSchema());
    });
    // An edit carries the add's keys except labAccountId, nineteen in all; sending the account as
    // well is refused.
    route("//api/v1/microtomy/editslide",
          [b](const Request& r) { return slideWrite(*b, r, without(addSchema(), "labAccountId")); });
    route("/api/v1/microtomy/swapunstainedslide", [b](const Request& r) {
        // The extra key must come last, after the twenty of the add.
        return slideWrite(*b, r, addSchema() + Schema{{"swappedSlideMaterialId", 'i'}});
    });
    route("//api/v1/microtomy/cancelslide", [b](const Request& r) {
        // The reason is required and comes last, as the fourteenth key; it may be an empty text.
        return slideWrite(*b, r, replaceSchema() + Schema{{"cancelledReason", 's'}});
    });
    route("//api/v2/microtomy/getadditionaltests", [b](const Request& r) { return additionalTests(*b, r); });
    route("/api/v1/microtomy/addoreditstains", [b](const Request& r) { return saveStains(*b, r); });
    route("/api/v1/microtomy/cancelstain", [b](const Request& r) { return cancelStain(*b, r); });
    route("//api/v1/microtomy/saveverifiedslides", [b](const Request& r) { return saveSlides(*b, r); });
}

} // namespace fake
