/*
 * Keeps cases, templates and accepted saves as JSON lists in the backend's store and runs five
 * POST handlers over them. Every handler checks the members, their order and their types first,
 * then walks the stored lists. The scan and the load read what saveGrossingDetails() and
 * updateSiteNotSubmitted() wrote, so a client sees its own changes. As JSON values are copies, a
 * writer has to put the changed jar, case and list back. Installing seeds the store before it
 * registers the handlers.
 */
#include "FakeBackend.h"
#include "routes/MasterDataRoutes.h"
#include "routes/SupplementRoutes.h"

#include <QJsonArray>
#include <cmath>

// The grossing station: the jar-label scan, the one load of a jar's grossing details, the
// grossing templates and the grossing save. Cases, jars, cassettes and supplements are seeded
// from data/grossing/station.json; a save writes the form's values and cassettes into the jar's
// record, and a finish marks the jar "Grossing Completed".

namespace fake {

namespace {

// Each case holds its "jars", and each jar its form values under "specimenInfo" and its blocks
// under "cassettes".
const QString kCasesKey = QStringLiteral("grossing/cases");
const QString kTemplatesKey = QStringLiteral("grossing/templates");
// Grows by one whole request body, in order of arrival, for each save that passes its checks and
// is not set to fail.
const QString kSavesKey = QStringLiteral("grossing/saves");

// A number is compared with its floor, so 3.0 passes and 3.5 does not; a number sent as text fails
// on its type.
bool isWholeNumber(const QJsonValue& v)
{
    return v.isDouble() && std::floor(v.toDouble()) == v.toDouble();
}

// The case's supplements as the supplement store holds them: the seeded ones and every one
// uploaded since, so an uploaded or deleted audio note shows in the next load.
QJsonArray supplementalsOf(FakeBackend& backend, const QJsonObject& c)
{
    // Reads the supplement store on each call, not the case's own "supplementals", which stay as
    // they were seeded. What the client gets is the part of an item under "record".
    QJsonArray all;
    for (const QJsonValue& item : backend.store().value(supplements::kSupplements).toArray())
        if (item["record"]["CaseId"].toInteger() == c["caseId"].toInteger())
            all.append(item["record"]);
    return all;
}

// Half a second of silence, 8 kHz mono 16-bit WAV: what a seeded audio note plays.
QByteArray silentWav()
{
    // 4000 samples at 8000 a second make the half second, and at two bytes each they take 8000
    // bytes.
    const quint32 samples = 4000;
    const quint32 dataBytes = samples * 2;
    QByteArray wav;
    // WAV numbers are little-endian, so the low byte is written first: 8036 becomes 64 1F 00 00.
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](quint16 v) {
        wav.append(char(v & 0xFF));
        wav.append(char(v >> 8));
    };
    wav.append("RIFF");
    // The RIFF size counts what follows it: 36 header bytes and 8000 of data, 8036 in a file of
    // 8044 bytes.
    u32(36 + dataBytes);
    wav.append("WAVEfmt ");
    // The format chunk: 16 bytes long, then PCM, one channel, 8000 samples a second, 16000 bytes a
    // second (8000 times 2), 2 bytes a frame and 16 bits a sample. These depend on each other, so
    // a change of rate or width has to reach all of them and the sizes above.
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    wav.append("data");
    u32(dataBytes);
    wav.append(QByteArray(int(dataBytes), '\0'));
    return wav;
}

// The count is compared as well, so a request with the wanted names and one more is refused.
std::optional<Response> exactKeys(const Request& request, const QStringList& keys)
{
    if (auto bad = FakeBackend::requireKeysInOrder(request, keys))
        return bad;
    if (request.json().size() != keys.size())
        return Response::error(400, "unexpected members in the request");
    return std::nullopt;
}

// Stops at the first offending key in list order, so the answer names one key even when several
// are wrong. A key absent from the body is refused like one of the wrong type.
std::optional<Response> wholeNumbers(const QJsonObject& body, const QStringList& keys)
{
    for (const QString& key : keys)
        if (!isWholeNumber(body.value(key)))
            return Response::error(400, QStringLiteral("\"%1\" must be an integer").arg(key));
    return std::nullopt;
}

// Null is refused; an empty text passes.
std::optional<Response> texts(const QJsonObject& body, const QStringList& keys)
{
    for (const QString& key : keys)
        if (!body.value(key).isString())
            return Response::error(400, QStringLiteral("\"%1\" must be a text").arg(key));
    return std::nullopt;
}

// "jars" is the number of jars in the case, not a list of them. The statuses are read from the
// record as it is now, so a finished jar shows as finished in the next scan.
QJsonObject jarRecord(const QJsonObject& c, const QJsonObject& jar)
{
    return QJsonObject{{"caseId", c["caseId"]},
                       {"labAccountId", c["labAccountId"]},
                       {"labOrgId", c["labOrgId"]},
                       {"jars", c["jars"].toArray().size()},
                       {"caseType", c["caseType"]},
                       {"accessionNumber", c["accessionNumber"]},
                       {"sequence", jar["sequence"]},
                       {"sequenceLabel", jar["sequenceLabel"]},
                       {"caseStatus", c["caseStatus"]},
                       {"specimenStatus", jar["specimenStatus"]},
                       {"caseTypeDisplayName", c["caseTypeDisplayName"]},
                       {"isPreviousStateValidated", jar["isPreviousStateValidated"]},
                       {"specimenMaterialID", jar["specimenMaterialID"]}};
}

// {labOrgId: number, labAccountId: ids joined by ",", scanData: text}. The accession number finds
// every jar of its case; the accession number, ";" and a jar's label that jar alone.
Response scanJarLabel(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    if (auto bad = exactKeys(request, {"labOrgId", "labAccountId", "scanData"}))
        return *bad;
    if (auto bad = wholeNumbers(body, {"labOrgId"}))
        return *bad;
    if (auto bad = texts(body, {"labAccountId", "scanData"}))
        return *bad;
    // An empty text gives no accounts, so no case matches and the answer is an empty list.
    const QStringList accounts = body.value("labAccountId").toString().split(',', Qt::SkipEmptyParts);
    const QString code = body.value("scanData").toString();
    QJsonArray found;
    for (const QJsonValue& cv : backend.store().value(kCasesKey).toArray()) {
        const QJsonObject c = cv.toObject();
        if (c["labOrgId"].toInteger() != body.value("labOrgId").toInteger() ||
            !accounts.contains(QString::number(c["labAccountId"].toInteger())))
            continue;
        const QString acc = c["accessionNumber"].toString();
        for (const QJsonValue& jv : c["jars"].toArray()) {
            const QJsonObject jar = jv.toObject();
            // For a case "S1" with jars A and B, "s1" finds both and "S1;b" finds B alone.
            const QString label = acc + ';' + jar["sequenceLabel"].toString();
            if (acc.compare(code, Qt::CaseInsensitive) == 0 || label.compare(code, Qt::CaseInsensitive) == 0)
                found.append(jarRecord(c, jar));
        }
    }
    // An unknown label is a success without jars.
    return ok(found);
}

// {caseId, labOrgId, labAccountId, sequence, modifiedBy}: integers, in this order.
Response loadGrossingDetails(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    // One list serves both checks, so a member added here has to be a whole number too.
    const QStringList keys{"caseId", "labOrgId", "labAccountId", "sequence", "modifiedBy"};
    if (auto bad = exactKeys(request, keys))
        return *bad;
    if (auto bad = wholeNumbers(body, keys))
        return *bad;
    for (const QJsonValue& cv : backend.store().value(kCasesKey).toArray()) {
        const QJsonObject c = cv.toObject();
        // All three ids have to fit; a right case id with another account is answered like an
        // unknown case.
        if (c["caseId"].toInteger() != body["caseId"].toInteger() ||
            c["labOrgId"].toInteger() != body["labOrgId"].toInteger() ||
            c["labAccountId"].toInteger() != body["labAccountId"].toInteger())
            continue;
        // Takes the labels of all jars in the case, since the header describes the case: jars A
        // and B give "A, B" as jarsInfo and 2 as jarCount.
        QJsonArray jarsInfo;
        for (const QJsonValue& jv : c["jars"].toArray())
            jarsInfo.append(jv["sequenceLabel"]);
        for (const QJsonValue& jv : c["jars"].toArray()) {
            const QJsonObject jar = jv.toObject();
            if (jar["sequence"].toInteger() != body["sequence"].toInteger())
                continue;
            QStringList labels;
            for (const QJsonValue& l : jarsInfo)
                labels << l.toString();
            const QJsonObject header{{"caseId", c["caseId"]},
                                     {"labAccountId", c["labAccountId"]},
                                     {"labOrgId", c["labOrgId"]},
                                     {"patientId", c["patientId"]},
                                     {"caseType", c["caseType"]},
                                     {"status", c["caseStatus"]},
                                     {"accessionNumber", c["accessionNumber"]},
                                     {"patientName", c["patientName"]},
                                     {"dob", c["dob"]},
                                     {"jarsInfo", labels.join(", ")},
                                     {"priority", c["priority"]},
                                     {"jarCount", jarsInfo.size()},
                                     {"grossedJarCount", 0}};
            // "specimenInfo" and "materialInfo" come from the jar's record, which writeBack()
            // fills, while the supplements are looked up in their own store.
            return ok(QJsonObject{{"caseInformation", header},
                                  {"specimenInfo", jar["specimenInfo"]},
                                  {"caseTags", c["caseTags"]},
                                  {"caseNotes", c["caseNotes"]},
                                  {"materialInfo", jar["cassettes"]},
                                  {"caseSupplementals", supplementalsOf(backend, c)}});
        }
    }
    // Also reached when the case is found but has no jar with the asked sequence.
    return failure(QStringLiteral("No grossing details found"), 204);
}

// Grossing mode {organizationId, caseType, siteId}: texts, answered with the list. Settings mode
// {organizationId (number), caseType, source: "grosstemplate"}: every site, under "grossTemplates".
Response grossingTemplates(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    // The presence of "source" alone picks the mode; its value is checked after the members are.
    const bool settings = body.contains("source");
    if (settings) {
        if (auto bad = exactKeys(request, {"organizationId", "caseType", "source"}))
            return *bad;
        if (auto bad = wholeNumbers(body, {"organizationId"}))
            return *bad;
        if (body["source"] != QJsonValue("grosstemplate"))
            return Response::error(400, "\"source\" must be grosstemplate");
    } else {
        if (auto bad = exactKeys(request, {"organizationId", "caseType", "siteId"}))
            return *bad;
        if (auto bad = texts(body, {"organizationId", "caseType", "siteId"}))
            return *bad;
    }
    // Templates hold the organisation as text, so the number of the settings mode is turned into
    // text and one comparison serves both modes: 12 becomes "12".
    const QString organization =
        settings ? QString::number(body["organizationId"].toInteger()) : body["organizationId"].toString();
    QJsonArray found;
    for (const QJsonValue& tv : backend.store().value(kTemplatesKey).toArray()) {
        QJsonObject t = tv.toObject();
        if (t["organizationId"].toString() != organization ||
            t["caseType"].toString().compare(body["caseType"].toString(), Qt::CaseInsensitive) != 0)
            continue;
        // In grossing mode a template fits when it belongs to the asked site or when its site name
        // is "all", in upper or lower case.
        if (!settings && t["SiteID"].toString() != body["siteId"].toString() &&
            t["SiteName"].toString().compare("all", Qt::CaseInsensitive) != 0)
            continue;
        // The two members only serve the match and are not sent. "t" is a copy, so the stored
        // template keeps them.
        t.remove("organizationId");
        t.remove("caseType");
        found.append(t);
    }
    // In both modes no match gives noContent() and not an empty list.
    if (found.isEmpty())
        return noContent();
    return settings ? ok(QJsonObject{{"grossTemplates", found}}) : ok(found);
}

// The order counts, as exactKeys() passes it on to the order check.
const QStringList kSaveKeys{"from", "accessionNumber", "modifiedBy", "caseType", "caseId", "sequence",
                            "info", "cassetteInfo", "workStationId", "controlScan"};
// The save steps from one cassette to the next by the last two names, "cassetteCommentId" and
// "pieces", so they have to stay at the end when this list changes.
const QStringList kCassetteKeys{"materialId", "cassetteComments", "cassetteLabelId", "verificationStatus",
                                "printStatus", "sequence", "status", "cassetteCommentId", "pieces"};

// Used twice in a save: for the set of names through objectKeys() and for their order through
// inOrder(). A name added here makes the save refuse a request that does not send it.
QStringList infoKeys()
{
    QStringList keys{"caseId", "sequence", "labelCount", "sequenceLabel", "siteId", "siteName", "subSiteId",
                     "siteLocationId", "cassetteCount", "findings", "fixative"};
    for (int i = 1; i <= 33; ++i)
        keys << QStringLiteral("grossattr%1").arg(i);
    keys << "grossDescription" << "grossDescriptionHTML" << "grossTemplateUsed" << "isNotUsed" << "siteProcedureId"
         << "siteProcedure" << "ruleOuts" << "pieces" << "siteMargins" << "siteNotes" << "adequacy"
         << "hasNotSurvived" << "dimensionUnit" << "genSubSiteName" << "clarity" << "cores" << "volumn"
         << "extractionProcedure" << "bodySiteDispName" << "grossDateTime" << "grossUser" << "patientName"
         << "patientDOB" << "siteAndCassetteIDRange" << "bodySite" << "siteSubSite" << "subSite"
         << "subSiteDispName" << "grossTempSiteId" << "delimiter" << "containerAnatomicSite" << "procedureList"
         << "jarStatus" << "IsGrossingCompletedFromQuorvex" << "userDisplayName" << "grossedUserDisplayName"
         << "jarGrossedDate";
    return keys;
}

std::optional<Response> objectKeys(const QJsonObject& object, const QStringList& order, const QString& what)
{
    // QJsonObject sorts its keys: order is checked on the raw text by the caller; here the set.
    QStringList have = object.keys();
    // Both lists are sorted the same way, so equal lists mean equal sets: B, A against A, B
    // passes, while A alone or A, B, C fails.
    QStringList want = order;
    have.sort();
    want.sort();
    if (have != want)
        return Response::error(400, QStringLiteral("%1 keys differ").arg(what));
    return std::nullopt;
}

// The keys of each object in the raw text appear in `order`: the position of every quoted key
// after the previous one.
bool inOrder(const QByteArray& raw, qsizetype from, const QStringList& order)
{
    // The search only moves forward. In {"a":1,"b":2} the order a, b is found; for b, a the search
    // for "a" starts at "b" and fails. A name is matched with its quotes and the colon right
    // behind it, so raw text with a space before the colon does not pass.
    qsizetype at = from;
    for (const QString& key : order) {
        const qsizetype next = raw.indexOf(QByteArray('"' + key.toUtf8() + "\":"), at);
        if (next < 0)
            return false;
        at = next;
    }
    return true;
}

// What the grossing form owns of the jar record: a reload after a save shows what was saved.
QStringList formKeys()
{
    // These names are all in infoKeys() too, and a save is checked against that list before
    // writeBack() copies them, so each one has a value by then. Their order has no meaning here.
    QStringList keys{"cassetteCount",
                     "fixative",
                     "grossDescription",
                     "grossDescriptionHTML",
                     "grossTemplateUsed",
                     "isNotUsed",
                     "pieces",
                     "siteMargins",
                     "clarity",
                     "containerAnatomicSite"};
    for (int i = 1; i <= 33; ++i)
        keys << QStringLiteral("grossattr%1").arg(i);
    return keys;
}

// A cassette of the save as the jar's cassette list holds it.
QJsonObject cassetteRecord(QJsonObject stored, const QJsonObject& saved, qint64 caseId, qint64 jarMaterialId)
{
    // "stored" is a copy of the known cassette, or empty for one that the jar does not have yet.
    // Members not set below survive from it.
    stored["materialId"] = saved["materialId"];
    stored["caseId"] = caseId;
    stored["parentMaterialId"] = jarMaterialId;
    stored["labelId"] = saved["cassetteLabelId"];
    stored["status"] = saved["status"];
    stored["sequence"] = saved["sequence"];
    if (!stored.contains("materialType"))
        stored["materialType"] = "Cassettes";
    if (!stored.contains("materialData"))
        stored["materialData"] = QJsonValue::Null;
    // The form's values live in the first entry of "MaterialDetails". Starting from the stored
    // entry keeps what the save does not send, such as "embeddingComments", which a new cassette
    // gets as an empty text.
    QJsonArray details = stored["MaterialDetails"].toArray();
    QJsonObject detail =
        details.isEmpty() ? QJsonObject{{"embeddingComments", ""}} : details.first().toObject();
    detail["materialId"] = saved["materialId"];
    detail["comments"] = saved["cassetteComments"];
    detail["verificationStatus"] = saved["verificationStatus"];
    detail["printStatus"] = saved["printStatus"];
    detail["cassetteCommentId"] = saved["cassetteCommentId"];
    detail["pieces"] = saved["pieces"];
    // Index 0 exists only in a filled array, so a first entry has to be appended.
    if (details.isEmpty())
        details.append(detail);
    else
        details[0] = detail;
    stored["MaterialDetails"] = details;
    return stored;
}

// The saved jar's description, attributes, template and cassettes go into its record.
void writeBack(FakeBackend& backend, const QJsonObject& body)
{
    const QJsonObject info = body["info"].toObject();
    QJsonArray cases = backend.store().value(kCasesKey).toArray();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        QJsonObject c = cases[i].toObject();
        // The jar is found by accession number and sequence; the request's "caseId" plays no part.
        if (c["accessionNumber"].toString() != body["accessionNumber"].toString())
            continue;
        QJsonArray jars = c["jars"].toArray();
        for (qsizetype j = 0; j < jars.size(); ++j) {
            QJsonObject jar = jars[j].toObject();
            // The save sends the sequence as text and the record holds a number, so 2 is compared
            // as "2".
            if (QString::number(jar["sequence"].toInteger()) != body["sequence"].toString())
                continue;
            QJsonObject record = jar["specimenInfo"].toObject();
            // Copied one by one so that the members of "specimenInfo" the form does not own stay
            // as they are.
            for (const QString& key : formKeys())
                record[key] = info[key];
            jar["specimenInfo"] = record;
            const QJsonArray stored = jar["cassettes"].toArray();
            // Built anew from the request and in its order, so a cassette the save leaves out
            // disappears from the jar. With 1 and 2 stored and 2 and 3 saved, the jar ends up with
            // 2 and 3, and 2 keeps its other members.
            QJsonArray cassettes;
            for (const QJsonValue& sv : body["cassetteInfo"].toArray()) {
                const QJsonObject saved = sv.toObject();
                QJsonObject known;
                for (const QJsonValue& kv : stored)
                    if (kv["materialId"].toInteger() == saved["materialId"].toInteger())
                        known = kv.toObject();
                cassettes.append(cassetteRecord(known, saved, c["caseId"].toInteger(),
                                                jar["specimenMaterialID"].toInteger()));
            }
            jar["cassettes"] = cassettes;
            jars[j] = jar;
        }
        c["jars"] = jars;
        cases[i] = c;
    }
    backend.store().insert(kCasesKey, cases);
}

// The save of one jar: "from" first, then the jar's keys, "info" and each cassette in their
// order and types. The answer's "returnData" is the store's "grossing/saveAnswer" when set
// ("fail" answers a failure), else the status a finish gives.
Response saveGrossingDetails(FakeBackend& backend, const Request& request)
{
    // The checks come first, then the set failure, the log, writeBack() and the status change, so
    // a refused or failed save leaves no trace in the store.
    const QJsonObject body = request.json();
    if (auto bad = exactKeys(request, kSaveKeys))
        return *bad;
    const QString from = body["from"].toString();
    if (from != "save" && from != "finish" && from != "FinishCase")
        return Response::error(400, "\"from\" must be save, finish or FinishCase");
    if (auto bad = texts(body, {"accessionNumber", "modifiedBy", "caseType", "caseId", "sequence",
                                "workStationId", "controlScan"}))
        return *bad;
    // toObject() turns a value of another type into an empty object, so without this test the
    // answer would speak of differing keys and not of the wrong type.
    if (!body["info"].isObject() || !body["cassetteInfo"].isArray())
        return Response::error(400, "\"info\" must be an object and \"cassetteInfo\" a list");
    const QJsonObject info = body["info"].toObject();
    if (auto bad = objectKeys(info, infoKeys(), "info"))
        return *bad;
    const QByteArray raw = request.body;
    // The search starts at "info" because some of its names, such as "caseId" and "sequence", also
    // stand before it at the top level.
    if (!inOrder(raw, raw.indexOf("\"info\":"), infoKeys()))
        return Response::error(400, "info keys out of order");
    if (auto bad = wholeNumbers(info, {"caseId", "cassetteCount", "grossTemplateUsed"}))
        return *bad;
    for (const char* flag : {"isNotUsed", "siteMargins", "hasNotSurvived", "IsGrossingCompletedFromQuorvex"})
        if (!info[flag].isBool())
            return Response::error(400, QStringLiteral("\"%1\" must be true or false").arg(flag));
    // Members of "info" that no type check lists, such as "siteName", only have to be present.
    QStringList infoTexts;
    for (int i = 1; i <= 33; ++i)
        infoTexts << QStringLiteral("grossattr%1").arg(i);
    infoTexts << "grossDescription" << "grossDescriptionHTML" << "pieces" << "clarity" << "cores"
              << "containerAnatomicSite" << "fixative" << "userDisplayName";
    if (auto bad = texts(info, infoTexts))
        return *bad;
    qsizetype cassetteAt = raw.indexOf("\"cassetteInfo\":");
    for (const QJsonValue& cv : body["cassetteInfo"].toArray()) {
        const QJsonObject c = cv.toObject();
        if (auto bad = objectKeys(c, kCassetteKeys, "cassette"))
            return *bad;
        if (!inOrder(raw, cassetteAt, kCassetteKeys))
            return Response::error(400, "cassette keys out of order");
        // Moves the start behind this cassette's last key, so the next round cannot find its names
        // in this cassette again; the + 1 steps off the match itself. The order check has just
        // found both names, so neither search comes back empty-handed.
        cassetteAt = raw.indexOf("\"pieces\":", raw.indexOf("\"cassetteCommentId\":", cassetteAt)) + 1;
        if (auto bad = wholeNumbers(c, {"materialId", "sequence"}))
            return *bad;
    }
    // Undefined when the store has no such entry. It is looked at before anything is written, so
    // "fail" changes nothing.
    const QJsonValue answer = backend.store().value(QStringLiteral("grossing/saveAnswer"));
    if (answer == QJsonValue("fail"))
        return failure(QStringLiteral("Save failed"), 500);
    QJsonArray saves = backend.store().value(kSavesKey).toArray();
    saves.append(body);
    backend.store().insert(kSavesKey, saves);
    // Has to run before the status change below, which reads the cases from the store again.
    writeBack(backend, body);
    // Stays empty for a plain "save", which skips the status change.
    QString status;
    if (from == "finish")
        status = "Grossing Completed";
    else if (from == "FinishCase")
        status = "Processing";
    if (!status.isEmpty()) {
        // Read afresh, because writeBack() has replaced the list and an older copy would undo its
        // work.
        QJsonArray cases = backend.store().value(kCasesKey).toArray();
        for (qsizetype i = 0; i < cases.size(); ++i) {
            QJsonObject c = cases[i].toObject();
            if (c["accessionNumber"].toString() != body["accessionNumber"].toString())
                continue;
            QJsonArray jars = c["jars"].toArray();
            for (qsizetype j = 0; j < jars.size(); ++j) {
                QJsonObject jar = jars[j].toObject();
                // Both kinds of finish mark the saved jar alone; its neighbours keep their status.
                if (QString::number(jar["sequence"].toInteger()) == body["sequence"].toString())
                    jar["specimenStatus"] = "Grossing Completed";
                jars[j] = jar;
            }
            c["jars"] = jars;
            // "FinishCase" ends with the jar at "Grossing Completed" and the case at "Processing";
            // a "finish" leaves the case status alone.
            if (from == "FinishCase")
                c["caseStatus"] = status;
            cases[i] = c;
        }
        backend.store().insert(kCasesKey, cases);
    }
    // A set answer changes the reply and nothing else: the save has been stored and the statuses
    // set by now.
    if (answer.isString())
        return ok(QJsonObject{{"returnData", answer}});
    // An entry set to null gives a success without "returnData"; with no entry at all the reply
    // carries the status below.
    if (answer == QJsonValue(QJsonValue::Null) && backend.store().contains(QStringLiteral("grossing/saveAnswer")))
        return ok(QJsonObject{});
    return ok(QJsonObject{{"returnData", status}});
}

// {caseId, sequence, siteNotSubmitted, modifiedBy, workStationId}: the jar's "isNotUsed".
Response updateSiteNotSubmitted(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    if (auto bad = exactKeys(request, {"caseId", "sequence", "siteNotSubmitted", "modifiedBy", "workStationId"}))
        return *bad;
    // Case id and sequence are numbers here, while saveGrossingDetails() takes both as texts.
    if (auto bad = wholeNumbers(body, {"caseId", "sequence", "modifiedBy"}))
        return *bad;
    if (!body["siteNotSubmitted"].isBool())
        return Response::error(400, "\"siteNotSubmitted\" must be true or false");
    if (auto bad = texts(body, {"workStationId"}))
        return *bad;
    QJsonArray cases = backend.store().value(kCasesKey).toArray();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        QJsonObject c = cases[i].toObject();
        if (c["caseId"].toInteger() != body["caseId"].toInteger())
            continue;
        QJsonArray jars = c["jars"].toArray();
        for (qsizetype j = 0; j < jars.size(); ++j) {
            QJsonObject jar = jars[j].toObject();
            if (jar["sequence"].toInteger() != body["sequence"].toInteger())
                continue;
            QJsonObject specimen = jar["specimenInfo"].toObject();
            // The same member that a save writes through formKeys(), so the later of the two
            // requests decides.
            specimen["isNotUsed"] = body["siteNotSubmitted"];
            jar["specimenInfo"] = specimen;
            jars[j] = jar;
            c["jars"] = jars;
            cases[i] = c;
            backend.store().insert(kCasesKey, cases);
            return ok(QJsonObject{});
        }
    }
    // An unknown case or jar ends here with the store unchanged.
    return failure(QStringLiteral("No such jar"), 404);
}

// One case of each grossing form case type (data/grossing/formcases.json): its cases join the
// station's, its form layouts the case type configurations, its options the organisation's.
void addFormCases(FakeBackend& backend)
{
    const QJsonObject form = FakeBackend::fixture(QStringLiteral("grossing/formcases.json")).toObject();
    // Reads the list, adds the items and writes it back, so earlier entries stay in front. A key
    // the store does not have yet counts as an empty list.
    auto append = [&backend](const QString& key, const QJsonValue& items) {
        QJsonArray list = backend.store().value(key).toArray();
        for (const QJsonValue& item : items.toArray())
            list.append(item);
        backend.store().insert(key, list);
    };
    append(kCasesKey, form["cases"]);
    // This list and the next are shared with the master data; the additions last only until
    // something sets those keys anew.
    append(masterdata::kCaseTypeConfigs, form["configs"]);
    append(masterdata::kOrgAttributes, form["attributes"]);
    append(kTemplatesKey, form["templates"]);
}

} // namespace

// The order matters: the station's lists replace what the store held under their keys, so
// addFormCases() has to come after them or its cases and templates would be lost.
void installGrossingRoutes(FakeBackend& backend)
{
    const QJsonObject data = FakeBackend::fixture(QStringLiteral("grossing/station.json")).toObject();
    backend.store().insert(kCasesKey, data["cases"]);
    backend.store().insert(kTemplatesKey, data["templates"]);
    addFormCases(backend);
    // The seeded supplements live in the supplement store: deletable, and the audio notes play.
    const QByteArray wav = silentWav();
    // Walks the station's own cases only; "supplementals" in a form case would not be stored.
    for (const QJsonValue& cv : data["cases"].toArray())
        for (const QJsonValue& sv : cv["supplementals"].toArray()) {
            // The sub-category, in upper or lower case, decides the content: a grossing
            // transcription gets the WAV, anything else the bytes "seeded".
            const bool audio =
                sv["SubCategory"].toString().compare("Grossing transcription", Qt::CaseInsensitive) == 0;
            supplements::addSupplement(backend, sv.toObject(), audio ? wav : QByteArray("seeded"));
        }
    // The handlers copy this pointer, so the backend has to live as long as they can be called.
    FakeBackend* b = &backend;
    backend.route("POST", "/api/v2/scanjarlabel", [b](const Request& r) { return scanJarLabel(*b, r); });
    backend.route("POST", "/api/v2/loadgrossingdetails",
                  [b](const Request& r) { return loadGrossingDetails(*b, r); });
    backend.route("POST", "/api/v2/masterdata/getgrossingtemplates",
                  [b](const Request& r) { return grossingTemplates(*b, r); });
    backend.route("POST", "/api/v2/savegrossingdetails",
                  [b](const Request& r) { return saveGrossingDetails(*b, r); });
    backend.route("POST", "/api/v2/updatesitenotsubmitted",
                  [b](const Request& r) { return updateSiteNotSubmitted(*b, r); });
}

} // namespace fake
