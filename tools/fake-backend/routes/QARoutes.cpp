/*
 * Plays the server side of the checklists: it hands out definitions, returns a case's saved values
 * and stores new ones. The three handlers share the backend's store; save writes the records that
 * caseValues later reads, then has recount rebuild the badge counts from them. Each handler checks
 * key order and value types before it touches the data, and typeOf decides which checklist a
 * record belongs to wherever records are matched. The fixtures are loaded when the routes are
 * installed, replacing what the store held under those two keys.
 */
#include "FakeBackend.h"
#include "KeyOrder.h"

#include <QJsonArray>

// The QA and flags checklists: the organisation's attribute definitions by attribute type, the
// values saved per case, and their save. Definitions live under "qa/definitions" ({"<type>":
// [...]}), saved values under "qa/saved" (the records as the server keeps them).

namespace fake {

namespace {

const QString kDefinitions = QStringLiteral("qa/definitions");
const QString kSaved = QStringLiteral("qa/saved");
// The badge counts the bottom bars read; a save changes them.
const QString kCounts = QStringLiteral("setup/caseattributecounts");
// The first entry has a special role: typeOf falls back to it and recount counts it as QA, so the
// order must stay.
const QStringList kTypes{QStringLiteral("qualityattributes"), QStringLiteral("flags")};
// Compared as a list with the keys of each record sent, so both the names and their order matter.
const QStringList kRecordKeys{"caseId",    "attributeId",  "attrInitialValue", "attrFinalValue",
                              "createdBy", "createdDate",  "updatedBy",        "updatedDate",
                              "pageType",  "attrComments", "attributeType",    "workstationId"};
const QStringList kPageTypes{"Grossing", "Processing", "Accession", ""};

bool isWholeNumber(const QJsonValue& v)
{
    // toInteger() gives 0 for a fraction, so 2.5 is compared with 0 and fails. The isDouble() test
    // is needed because a text converts to 0 on both sides and would pass.
    return v.isDouble() && v.toDouble() == double(v.toInteger());
}

// A record without a type was saved from the QA panel.
QString typeOf(const QJsonValue& record)
{
    const QJsonValue type = record["attributeType"];
    return type.isString() ? type.toString() : kTypes.first();
}

// An empty result means the type is valid. The comparison is case-sensitive, so "Flags" is
// refused.
std::optional<Response> requireType(const QJsonObject& body)
{
    if (!body.value("attributeType").isString() || !kTypes.contains(body.value("attributeType").toString()))
        return Response::error(400, "\"attributeType\" must be \"qualityattributes\" or \"flags\"");
    return std::nullopt;
}

Response definitions(FakeBackend& backend, const Request& request)
{
    if (auto bad = FakeBackend::requireKeysInOrder(request, {"userId", "organizationId", "attributeType"}))
        return *bad;
    const QJsonObject body = request.json();
    // Refuses members beyond the three named above.
    if (body.size() != 3)
        return Response::error(400, "unexpected members in the definitions request");
    if (!isWholeNumber(body.value("userId")) || !isWholeNumber(body.value("organizationId")))
        return Response::error(400, "\"userId\" and \"organizationId\" must be numbers");
    if (auto bad = requireType(body))
        return *bad;
    // A type with no entry in the store reads as an empty list, so it gets the same answer as a
    // type whose list is empty.
    const QJsonArray list = backend.store()
                                .value(kDefinitions)
                                .toObject()
                                .value(body.value("attributeType").toString())
                                .toArray();
    // The server answers an empty list with the empty text.
    return list.isEmpty() ? ok(QString()) : ok(list);
}

Response caseValues(FakeBackend& backend, const Request& request)
{
    if (auto bad = FakeBackend::requireKeysInOrder(request, {"caseId", "attributeType"}))
        return *bad;
    const QJsonObject body = request.json();
    if (body.size() != 2)
        return Response::error(400, "unexpected members in the case values request");
    bool isNumber = false;
    // The request carries the case id as text while the records hold a number, so "42" is
    // converted before comparing. A JSON number reads as an empty text here and fails the
    // conversion.
    const qint64 caseId = body.value("caseId").toString().toLongLong(&isNumber);
    if (!body.value("caseId").isString() || !isNumber)
        return Response::error(400, "\"caseId\" must be the case id as text");
    if (auto bad = requireType(body))
        return *bad;
    const QString type = body.value("attributeType").toString();
    QJsonArray content;
    for (const QJsonValue& record : backend.store().value(kSaved).toArray())
        if (record["caseId"].toInteger() == caseId && typeOf(record) == type)
            content.append(record);
    // A case with no matching record gets a failure envelope rather than an empty list.
    if (content.isEmpty())
        return Response::json(envelope("Failure", "204 No Content", QString(), 204));
    return ok(content);
}

// Ticked values count on the badges: anything but "unchecked" or nothing.
void recount(FakeBackend& backend, qint64 caseId)
{
    // The counts are rebuilt from the stored records instead of adjusted, so replacing a value
    // cannot count it twice. With QA values "checked" and "Unchecked" and one flag "checked", the
    // result is qa 1 and flags 1.
    qint64 qa = 0;
    qint64 flags = 0;
    for (const QJsonValue& record : backend.store().value(kSaved).toArray()) {
        const QString finalValue = record["attrFinalValue"].toString();
        if (record["caseId"].toInteger() != caseId || finalValue.isEmpty() ||
            finalValue.compare("unchecked", Qt::CaseInsensitive) == 0)
            continue;
        ++(typeOf(record) == kTypes.first() ? qa : flags);
    }
    // The case's old entry is replaced by a new one at the end of the list. Its attachment count
    // is carried over because saved values say nothing about it; a case without an entry starts at
    // 0.
    QJsonArray counts = backend.store().value(kCounts).toArray();
    qint64 attachments = 0;
    // Walking backwards keeps the remaining indexes valid after removeAt().
    for (qsizetype i = counts.size() - 1; i >= 0; --i)
        if (counts.at(i)["caseId"].toInteger() == caseId) {
            attachments = counts.at(i)["attachmentCount"].toInteger();
            counts.removeAt(i);
        }
    counts.append(QJsonObject{
        {"caseId", caseId}, {"qaCount", qa}, {"flagCount", flags}, {"attachmentCount", attachments}});
    backend.store().insert(kCounts, counts);
}

Response save(FakeBackend& backend, const Request& request)
{
    // The key order has to come from the raw text, since the parsed objects sort their keys. Entry
    // i of this list describes item i of the parsed array.
    const auto itemKeys = keyorder::itemKeys(request.body);
    const QJsonArray items = request.jsonValue().toArray();
    if (!itemKeys || itemKeys->isEmpty())
        return Response::error(400, "body must be a non-empty list of records");
    // Changes are made on this copy and stored after the loop, so a bad record further down leaves
    // the store as it was.
    QJsonArray saved = backend.store().value(kSaved).toArray();
    QList<qint64> cases;
    for (qsizetype i = 0; i < itemKeys->size(); ++i) {
        if (!itemKeys->at(i) || *itemKeys->at(i) != kRecordKeys)
            return Response::error(400,
                                   QStringLiteral("record %1 must hold exactly the 12 keys in order").arg(i));
        const QJsonObject r = items.at(i).toObject();
        for (const char* key : {"caseId", "attributeId", "createdBy"})
            if (!isWholeNumber(r.value(key)))
                return Response::error(400, QStringLiteral("\"%1\" must be a number").arg(key));
        // The three numbers were checked above and the type is checked below; the other eight keys
        // must be texts.
        for (const QString& key : kRecordKeys)
            if (key != "caseId" && key != "attributeId" && key != "createdBy" && key != "attributeType" &&
                !r.value(key).isString())
                return Response::error(400, QStringLiteral("\"%1\" must be a text").arg(key));
        if (!r.value("attributeType").isString() || !kTypes.contains(r.value("attributeType").toString()))
            return Response::error(400, "\"attributeType\" must be \"qualityattributes\" or \"flags\"");
        // The text check above has to come first: a number would read as an empty text, which the
        // list of page types allows.
        if (!kPageTypes.contains(r.value("pageType").toString()))
            return Response::error(400, "\"pageType\" must name a stage or be empty");
        // Case, attribute and type together identify a record, so a new one replaces the old. This
        // also holds within one request, where the later of two equal records wins. typeOf() lets
        // a record sent as "qualityattributes" replace an older one without a type.
        for (qsizetype j = saved.size() - 1; j >= 0; --j)
            if (saved.at(j)["caseId"] == r.value("caseId") &&
                saved.at(j)["attributeId"] == r.value("attributeId") && typeOf(saved.at(j)) == typeOf(r))
                saved.removeAt(j);
        saved.append(r);
        if (!cases.contains(r.value("caseId").toInteger()))
            cases.append(r.value("caseId").toInteger());
    }
    // Must precede recount(), which reads the records from the store.
    backend.store().insert(kSaved, saved);
    for (qint64 caseId : cases)
        recount(backend, caseId);
    return ok(QJsonValue(QJsonValue::Null), "Saved");
}

} // namespace

void installQARoutes(FakeBackend& backend)
{
    backend.store().insert(kDefinitions, FakeBackend::fixture("qa/definitions.json"));
    backend.store().insert(kSaved, FakeBackend::fixture("qa/saved.json"));
    // The handlers keep this pointer, so the backend has to outlive its routes.
    FakeBackend* b = &backend;
    backend.route("POST", "/api/v2/masterdata/getqualityattributes",
                  [b](const Request& request) { return definitions(*b, request); });
    backend.route("POST", "/api/v2/getcasequalityattributes",
                  [b](const Request& request) { return caseValues(*b, request); });
    backend.route("POST", "/api/v2/savecasequalityattributes",
                  [b](const Request& request) { return save(*b, request); });
}

} // namespace fake
