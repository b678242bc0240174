// The case panels: note and tag saves, the order and the patient of a case, and the audit trails
// of cases and received packages. Seeded from the record fixtures.

#include "FakeBackend.h"
#include "KeyOrder.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace fake {

namespace {

const QString kNotesKey = QStringLiteral("casepanels/notes");       // case id → list of notes
const QString kTagsKey = QStringLiteral("casepanels/tags");         // case id → list of tags
const QString kOrdersKey = QStringLiteral("casepanels/orders");     // case id → order; "*" for any case
const QString kPatientsKey = QStringLiteral("casepanels/patients"); // patient id → record
// Both audit keys hold case or package id → list of rows, the same shape as the notes, so listOf
// and putList work on them too.
const QString kCaseAuditKey = QStringLiteral("casepanels/caseaudit");
const QString kPackageAuditKey = QStringLiteral("casepanels/packageaudit");

// For requests of the wrong form. A well-formed request that is turned down, such as an empty note
// or an unknown patient, goes through failure() instead.
Response bad(const QString& why)
{
    return Response::error(400, why);
}

// Ids travel as whole JSON numbers.
bool isWholeNumber(const QJsonValue& v)
{
    return v.isDouble() && v.toDouble() == double(v.toInteger());
}

// An unknown key or id falls through the conversions to an empty list, so callers need no check of
// their own for a case without rows.
QJsonArray listOf(FakeBackend& backend, const QString& key, qint64 id)
{
    return backend.store().value(key).toObject().value(QString::number(id)).toArray();
}

// toObject() hands out a copy, so the changed object has to be inserted again under `key`; the
// lists of the other ids are carried along unchanged.
void putList(FakeBackend& backend, const QString& key, qint64 id, const QJsonArray& list)
{
    QJsonObject all = backend.store().value(key).toObject();
    all.insert(QString::number(id), list);
    backend.store().insert(key, all);
}

QJsonValue fixtureContent(const QString& name)
{
    return FakeBackend::fixture(name).toObject().value(QStringLiteral("content"));
}

// Stations load a case with its notes and tags; the case loads of the record fixtures seed them.
void seedNotesAndTags(FakeBackend& backend)
{
    // The loads are read in this order and their rows appended, so a case that occurs in several
    // fixtures collects the notes and tags of all of them. Equal rows are not merged.
    for (const char* name :
         {"records/grossing_details.json", "records/embedding_details.json", "records/microtomy_details.json",
          "records/verification_scan.json", "records/caseassembly_case.json"}) {
        const QJsonObject load = fixtureContent(QString::fromLatin1(name)).toObject();
        // Each row is filed under its own "caseId", not under an id of the surrounding load.
        for (const QJsonValue& note : load.value(QStringLiteral("caseNotes")).toArray()) {
            const qint64 caseId = qint64(note[QStringLiteral("caseId")].toDouble());
            QJsonArray list = listOf(backend, kNotesKey, caseId);
            list.append(note);
            putList(backend, kNotesKey, caseId, list);
        }
        for (const QJsonValue& tag : load.value(QStringLiteral("caseTags")).toArray()) {
            const qint64 caseId = qint64(tag[QStringLiteral("caseId")].toDouble());
            QJsonArray list = listOf(backend, kTagsKey, caseId);
            list.append(tag);
            putList(backend, kTagsKey, caseId, list);
        }
    }
}

// "caseId", "userId", "notes", "workStationId", exactly these, in this order. The answer is the
// case's notes with the new one last.
Response saveCaseNotes(FakeBackend& backend, const Request& request)
{
    const QStringList keys{"caseId", "userId", "notes", "workStationId"};
    // Comparing the lists as a whole checks names, count and order at once: a missing, extra or
    // swapped key all make them differ.
    if (request.bodyKeys() != keys)
        return bad(
            QStringLiteral("body must hold exactly caseId, userId, notes, workStationId in this order"));
    const QJsonObject body = request.json();
    if (!isWholeNumber(body.value("caseId")) || !isWholeNumber(body.value("userId")))
        return bad(QStringLiteral("\"caseId\" and \"userId\" must be numbers"));
    if (!body.value("notes").isString())
        return bad(QStringLiteral("\"notes\" must be a text"));
    if (!body.value("workStationId").isString() && !body.value("workStationId").isNull())
        return bad(QStringLiteral("\"workStationId\" must be a text or null"));
    const QString text = body.value("notes").toString();
    // Trimming serves this test only. A note of blanks is refused, but "  a " is saved with its
    // blanks.
    if (text.trimmed().isEmpty())
        return failure(QStringLiteral("Note is empty"));
    // 2000 is still accepted, 2001 is not. QString counts UTF-16 units, so a character outside the
    // basic plane counts as two.
    if (text.size() > 2000)
        return failure(QStringLiteral("Note is longer than 2000 characters"));
    const qint64 caseId = body.value("caseId").toInteger();
    const qint64 userId = body.value("userId").toInteger();
    QJsonArray notes = listOf(backend, kNotesKey, caseId);
    // The user name is made from the id, so user 12 appears as "User 12", and the time is in UTC.
    // "workStationId" is checked above but not kept with the note.
    notes.append(
        QJsonObject{{"caseId", caseId},
                    {"userId", userId},
                    {"notes", text},
                    {"userName", QStringLiteral("User %1").arg(userId)},
                    {"auditDateTime", QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH:mm:ss")}});
    putList(backend, kNotesKey, caseId, notes);
    return ok(notes, QStringLiteral("Case notes saved"));
}

// One changed tag: exactly these keys in this order, "CreatedBy " with its trailing blank.
std::optional<Response> checkTag(const QJsonValue& item, const std::optional<QStringList>& itemKeys,
                                 qint64 caseId)
{
    const QStringList keys{"CaseTagId", "CaseId", "OrganizationTagId", "TagValue",
                           "IsActive",  "UserId", "SourceApp",         "CreatedBy "};
    // An `itemKeys` without a value differs from every list, so it is refused here as well.
    if (!item.isObject() || itemKeys != keys)
        return bad(
            QStringLiteral("each tag must hold exactly CaseTagId, CaseId, OrganizationTagId, TagValue, "
                           "IsActive, UserId, SourceApp, \"CreatedBy \" in this order"));
    const QJsonObject tag = item.toObject();
    if (!tag.value("CaseTagId").isNull() && !isWholeNumber(tag.value("CaseTagId")))
        return bad(QStringLiteral("\"CaseTagId\" must be a number, or null for a new tag"));
    for (const char* key : {"CaseId", "OrganizationTagId", "UserId", "CreatedBy "})
        if (!isWholeNumber(tag.value(QLatin1String(key))))
            return bad(QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
    if (!tag.value("TagValue").isString() || !tag.value("SourceApp").isString())
        return bad(QStringLiteral("\"TagValue\" and \"SourceApp\" must be texts"));
    if (!tag.value("IsActive").isBool())
        return bad(QStringLiteral("\"IsActive\" must be a flag"));
    // All tags of a save go into the one list of `caseId`, so a tag naming another case would end
    // up under the wrong one.
    if (tag.value("CaseId").toInteger() != caseId)
        return bad(QStringLiteral("every tag must belong to the case saved"));
    return std::nullopt;
}

// "caseId", "userId", "sourceApp", "caseTagList", "workStationId", in this order. New tags get an
// id; known ones are updated. The answer is every tag of the case.
Response saveCaseTags(FakeBackend& backend, const Request& request)
{
    const QStringList keys{"caseId", "userId", "sourceApp", "caseTagList", "workStationId"};
    // Names and order are read from the raw bytes, because the QJsonObject parsed below sorts its
    // keys.
    const std::optional<QStringList> bodyKeys = keyorder::objectKeys(request.body);
    if (!bodyKeys)
        return bad(QStringLiteral("body is not a JSON object"));
    if (*bodyKeys != keys)
        return bad(
            QStringLiteral("body must hold exactly caseId, userId, sourceApp, caseTagList, workStationId "
                           "in this order"));
    const QJsonObject plain = QJsonDocument::fromJson(request.body).object();
    if (!isWholeNumber(plain.value("caseId")) || !isWholeNumber(plain.value("userId")))
        return bad(QStringLiteral("\"caseId\" and \"userId\" must be numbers"));
    if (!plain.value("sourceApp").isString())
        return bad(QStringLiteral("\"sourceApp\" must be a text"));
    if (!plain.value("workStationId").isString() && !plain.value("workStationId").isNull())
        return bad(QStringLiteral("\"workStationId\" must be a text or null"));
    const QJsonArray list = plain.value("caseTagList").toArray();
    // Holds one key list per item of "caseTagList"; the loop below reads it with the index of
    // `list`, so the two must have the same length.
    const auto listKeys = keyorder::memberItemKeys(request.body, QStringLiteral("caseTagList"));
    if (!plain.value("caseTagList").isArray() || list.isEmpty() || !listKeys)
        return bad(QStringLiteral("\"caseTagList\" must be a non-empty list"));
    const qint64 caseId = plain.value("caseId").toInteger();
    // Every tag is checked before the first one is applied, so a bad third tag also keeps the
    // first two from being saved.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (auto wrong = checkTag(list.at(i), listKeys->at(i), caseId))
            return *wrong;

    QJsonArray tags = listOf(backend, kTagsKey, caseId);
    // One counter serves all cases. As long as nothing is stored it starts from 7000, and since it
    // is raised before use, the first new tag gets 7001.
    qint64 nextId = backend.store().value(QStringLiteral("casepanels/nexttagid")).toInteger(7000);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject sent = list.at(i).toObject();
        // Turns the names of the request into those of the stored tags: "CaseTagId" becomes
        // "caseTagId", and "CreatedBy " loses its trailing blank. "caseId" is taken from the body,
        // which checkTag has found equal to the tag's own.
        QJsonObject saved{{"caseTagId", sent.value("CaseTagId")},
                          {"caseId", caseId},
                          {"organizationTagId", sent.value("OrganizationTagId")},
                          {"tagValue", sent.value("TagValue")},
                          {"isActive", sent.value("IsActive")},
                          {"userId", sent.value("UserId")},
                          {"sourceApp", sent.value("SourceApp")},
                          {"createdBy", sent.value("CreatedBy ")}};
        bool replaced = false;
        if (!sent.value("CaseTagId").isNull()) {
            for (qsizetype t = 0; t < tags.size(); ++t)
                if (tags.at(t)[QStringLiteral("caseTagId")].toInteger() ==
                    sent.value("CaseTagId").toInteger()) {
                    // The stored tag is replaced as a whole, so fields it had beyond those in
                    // `saved` are gone. It keeps its place in the list.
                    tags.replace(t, saved);
                    replaced = true;
                }
            // Leaving here drops the whole save: `tags` and `nextId` are local copies until the
            // loop has ended. A new tag followed by an unknown id stores neither the tag nor the
            // raised counter, so 7001 remains free.
            if (!replaced)
                return failure(QStringLiteral("Unknown case tag"));
        } else {
            // Overwrites the null copied from the request, so a stored new tag carries a real id
            // by which a later save can find it.
            saved.insert("caseTagId", ++nextId);
            tags.append(saved);
        }
    }
    // The counter must be stored together with the tags, or the next save would hand out the same
    // ids again.
    backend.store().insert(QStringLiteral("casepanels/nexttagid"), nextId);
    putList(backend, kTagsKey, caseId, tags);
    return ok(tags, QStringLiteral("Case tags saved"));
}

// Shared by the handlers whose body is a single case id. It returns the refusal, or nothing when
// the id can be read without further checks.
std::optional<Response> requireCaseIdOnly(const Request& request)
{
    if (request.bodyKeys() != QStringList{QStringLiteral("caseId")})
        return bad(QStringLiteral("body must hold exactly caseId"));
    if (!isWholeNumber(request.json().value("caseId")))
        return bad(QStringLiteral("\"caseId\" must be a number"));
    return std::nullopt;
}

Response caseInformation(FakeBackend& backend, const Request& request)
{
    if (auto wrong = requireCaseIdOnly(request))
        return *wrong;
    const QJsonObject orders = backend.store().value(kOrdersKey).toObject();
    const QString id = QString::number(request.json().value("caseId").toInteger());
    // An order stored for this very case goes before the general one.
    if (orders.contains(id))
        return ok(orders.value(id));
    // The "*" order answers for positive ids only and is returned as stored, whatever id was asked
    // for. With only "*" in the store, case 15 gets it, while 0 and -1 get the 404 below.
    if (request.json().value("caseId").toInteger() > 0 && orders.contains(QStringLiteral("*")))
        return ok(orders.value(QStringLiteral("*")));
    return failure(QStringLiteral("Case not found"), 404);
}

// {"patientId", "caseId"} in this order, both numbers.
Response patientInformation(FakeBackend& backend, const Request& request)
{
    // "caseId" must be present and a number, but takes no part in the lookup: the patient is found
    // by "patientId" alone.
    if (request.bodyKeys() != QStringList{QStringLiteral("patientId"), QStringLiteral("caseId")})
        return bad(QStringLiteral("body must hold exactly patientId, caseId in this order"));
    const QJsonObject body = request.json();
    if (!isWholeNumber(body.value("patientId")) || !isWholeNumber(body.value("caseId")))
        return bad(QStringLiteral("\"patientId\" and \"caseId\" must be numbers"));
    const QJsonValue patient = backend.store()
                                   .value(kPatientsKey)
                                   .toObject()
                                   .value(QString::number(body.value("patientId").toInteger()));
    if (!patient.isObject())
        return failure(QStringLiteral("Patient not found"), 404);
    return ok(patient);
}

// A trail without rows is a success with the empty text as content.
Response trail(const QJsonArray& rows)
{
    // The content is therefore either a text or a list, and a caller has to expect both.
    return rows.isEmpty() ? ok(QString()) : ok(rows);
}

Response caseAudit(FakeBackend& backend, const Request& request)
{
    if (auto wrong = requireCaseIdOnly(request))
        return *wrong;
    // A case without a stored trail is not an error: it gives an empty list and so the same answer
    // as a trail without rows.
    return trail(listOf(backend, kCaseAuditKey, request.json().value("caseId").toInteger()));
}

// GET with the package id as the query item "packageid", digits only.
Response packageAudit(FakeBackend& backend, const Request& request)
{
    if (!request.body.isEmpty())
        return bad(QStringLiteral("a GET carries no body"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // The items are decoded before the check. Because the list must have exactly one item, a
    // repeated "packageid" is refused just like a foreign extra item.
    const QList<QPair<QString, QString>> items = request.query.queryItems(QUrl::FullyDecoded);
    if (items.size() != 1 || items.first().first != QLatin1String("packageid") ||
        !digits.match(items.first().second).hasMatch())
        return bad(QStringLiteral("the query must hold exactly a numeric \"packageid\""));
    // The text is turned into a number, and listOf makes the key from that, so "007" finds the
    // trail of package 7.
    return trail(listOf(backend, kPackageAuditKey, items.first().second.toLongLong()));
}

// Splits a flat list of rows into one trail per id, keeping the order of the fixture. Rows with
// the ids 4, 9, 4 give the first and third row to 4 and the second to 9.
void seedTrail(FakeBackend& backend, const QString& key, const QString& fixture, const QString& idKey)
{
    for (const QJsonValue& row : fixtureContent(fixture).toArray()) {
        const qint64 id = row[idKey].toInteger();
        QJsonArray list = listOf(backend, key, id);
        list.append(row);
        putList(backend, key, id, list);
    }
}

} // namespace

// Meant to run once per store: notes, tags and trails are appended to what is already there, so a
// second run would double them, while orders and patients are simply overwritten.
void installCasePanelRoutes(FakeBackend& backend)
{
    seedNotesAndTags(backend);
    // Stored under "*" alone, so the one fixture serves as the order of any case with a positive
    // id.
    backend.store().insert(kOrdersKey, QJsonObject{{"*", fixtureContent("records/case_information.json")}});
    const QJsonObject patient = fixtureContent("records/patient_info.json").toObject();
    // The key is taken from the record itself, so only the patient of this fixture can be found;
    // other ids get a 404.
    backend.store().insert(kPatientsKey,
                           QJsonObject{{QString::number(patient.value("patientId").toInteger()), patient}});
    seedTrail(backend, kCaseAuditKey, "records/case_audit.json", "caseId");
    seedTrail(backend, kPackageAuditKey, "records/package_audit.json", "packageId");

    // The handlers keep this pointer and use it on each request, so the backend must live as long
    // as its routes can be called.
    FakeBackend* b = &backend;
    backend.route("POST", "/api/v2/savecasenotes", [b](const Request& r) { return saveCaseNotes(*b, r); });
    backend.route("POST", "/api/v2/savecasetags", [b](const Request& r) { return saveCaseTags(*b, r); });
    backend.route("POST", "/api/v2/fetchcaseinformation",
                  [b](const Request& r) { return caseInformation(*b, r); });
    backend.route("POST", "/api/v2/getpatientinfo",
                  [b](const Request& r) { return patientInformation(*b, r); });
    backend.route("POST", "/api/v2/getcaseauditdetails", [b](const Request& r) { return caseAudit(*b, r); });
    backend.route("GET", "/api/v1/receiving/fetchpackageauditdetails",
                  [b](const Request& r) { return packageAudit(*b, r); });
}

} // namespace fake
