#include "FakeBackend.h"
#include "routes/MasterDataRoutes.h"
#include "routes/SupplementRoutes.h"

#include <QJsonArray>
#include <cmath>

// The grossing station: the jar-label scan, the one load of a jar's grossing details, the
// grossing templates and the grossing save. Cases, jars, cassettes and supplements are seeded
// from data/grossing/station.json; a finish marks the jar "Grossing Completed".

namespace fake {

namespace {

const QString kCasesKey = QStringLiteral("grossing/cases");
const QString kTemplatesKey = QStringLiteral("grossing/templates");
const QString kSavesKey = QStringLiteral("grossing/saves");

bool isWholeNumber(const QJsonValue& v)
{
    return v.isDouble() && std::floor(v.toDouble()) == v.toDouble();
}

// The case's supplements as the supplement store holds them: the seeded ones and every one
// uploaded since, so an uploaded or deleted audio note shows in the next load.
QJsonArray supplementalsOf(FakeBackend& backend, const QJsonObject& c)
{
    QJsonArray all;
    for (const QJsonValue& item : backend.store().value(supplements::kSupplements).toArray())
        if (item["record"]["CaseId"].toInteger() == c["caseId"].toInteger())
            all.append(item["record"]);
    return all;
}

// Half a second of silence, 8 kHz mono 16-bit WAV: what a seeded audio note plays.
QByteArray silentWav()
{
    const quint32 samples = 4000;
    const quint32 dataBytes = samples * 2;
    QByteArray wav;
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](quint16 v) {
        wav.append(char(v & 0xFF));
        wav.append(char(v >> 8));
    };
    wav.append("RIFF");
    u32(36 + dataBytes);
    wav.append("WAVEfmt ");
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

std::optional<Response> exactKeys(const Request& request, const QStringList& keys)
{
    if (auto bad = FakeBackend::requireKeysInOrder(request, keys))
        return bad;
    if (request.json().size() != keys.size())
        return Response::error(400, "unexpected members in the request");
    return std::nullopt;
}

std::optional<Response> wholeNumbers(const QJsonObject& body, const QStringList& keys)
{
    for (const QString& key : keys)
        if (!isWholeNumber(body.value(key)))
            return Response::error(400, QStringLiteral("\"%1\" must be an integer").arg(key));
    return std::nullopt;
}

std::optional<Response> texts(const QJsonObject& body, const QStringList& keys)
{
    for (const QString& key : keys)
        if (!body.value(key).isString())
            return Response::error(400, QStringLiteral("\"%1\" must be a text").arg(key));
    return std::nullopt;
}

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
    const QStringList keys{"caseId", "labOrgId", "labAccountId", "sequence", "modifiedBy"};
    if (auto bad = exactKeys(request, keys))
        return *bad;
    if (auto bad = wholeNumbers(body, keys))
        return *bad;
    for (const QJsonValue& cv : backend.store().value(kCasesKey).toArray()) {
        const QJsonObject c = cv.toObject();
        if (c["caseId"].toInteger() != body["caseId"].toInteger() ||
            c["labOrgId"].toInteger() != body["labOrgId"].toInteger() ||
            c["labAccountId"].toInteger() != body["labAccountId"].toInteger())
            continue;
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
            return ok(QJsonObject{{"caseInformation", header},
                                  {"specimenInfo", jar["specimenInfo"]},
                                  {"caseTags", c["caseTags"]},
                                  {"caseNotes", c["caseNotes"]},
                                  {"materialInfo", jar["cassettes"]},
                                  {"caseSupplementals", supplementalsOf(backend, c)}});
        }
    }
    return failure(QStringLiteral("No grossing details found"), 204);
}

// {organizationId, caseType, siteId}: texts.
Response grossingTemplates(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    if (auto bad = exactKeys(request, {"organizationId", "caseType", "siteId"}))
        return *bad;
    if (auto bad = texts(body, {"organizationId", "caseType", "siteId"}))
        return *bad;
    QJsonArray found;
    for (const QJsonValue& tv : backend.store().value(kTemplatesKey).toArray()) {
        QJsonObject t = tv.toObject();
        if (t["organizationId"].toString() != body["organizationId"].toString() ||
            t["caseType"].toString().compare(body["caseType"].toString(), Qt::CaseInsensitive) != 0)
            continue;
        if (t["SiteID"].toString() != body["siteId"].toString() &&
            t["SiteName"].toString().compare("all", Qt::CaseInsensitive) != 0)
            continue;
        t.remove("organizationId");
        t.remove("caseType");
        found.append(t);
    }
    return found.isEmpty() ? noContent() : ok(found);
}

// The save of one jar: "from" first, then the jar's keys.
Response saveGrossingDetails(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    if (auto bad = FakeBackend::requireKeysInOrder(
            request, {"from", "accessionNumber", "modifiedBy", "caseType", "caseId", "sequence", "info"}))
        return *bad;
    const QString from = body["from"].toString();
    if (from != "save" && from != "finish" && from != "FinishCase")
        return Response::error(400, "\"from\" must be save, finish or FinishCase");
    if (!body["info"].isObject())
        return Response::error(400, "\"info\" must be an object");
    QJsonArray saves = backend.store().value(kSavesKey).toArray();
    saves.append(body);
    backend.store().insert(kSavesKey, saves);
    QString status;
    if (from == "finish")
        status = "Grossing Completed";
    else if (from == "FinishCase")
        status = "Processing";
    if (!status.isEmpty()) {
        QJsonArray cases = backend.store().value(kCasesKey).toArray();
        for (qsizetype i = 0; i < cases.size(); ++i) {
            QJsonObject c = cases[i].toObject();
            if (c["accessionNumber"].toString() != body["accessionNumber"].toString())
                continue;
            QJsonArray jars = c["jars"].toArray();
            for (qsizetype j = 0; j < jars.size(); ++j) {
                QJsonObject jar = jars[j].toObject();
                if (QString::number(jar["sequence"].toInteger()) == body["sequence"].toString())
                    jar["specimenStatus"] = "Grossing Completed";
                jars[j] = jar;
            }
            c["jars"] = jars;
            if (from == "FinishCase")
                c["caseStatus"] = status;
            cases[i] = c;
        }
        backend.store().insert(kCasesKey, cases);
    }
    return ok(QJsonObject{{"returnData", status}});
}

} // namespace

void installGrossingRoutes(FakeBackend& backend)
{
    const QJsonObject data = FakeBackend::fixture(QStringLiteral("grossing/station.json")).toObject();
    backend.store().insert(kCasesKey, data["cases"]);
    backend.store().insert(kTemplatesKey, data["templates"]);
    // The seeded supplements live in the supplement store: deletable, and the audio notes play.
    const QByteArray wav = silentWav();
    for (const QJsonValue& cv : data["cases"].toArray())
        for (const QJsonValue& sv : cv["supplementals"].toArray()) {
            const bool audio =
                sv["SubCategory"].toString().compare("Grossing transcription", Qt::CaseInsensitive) == 0;
            supplements::addSupplement(backend, sv.toObject(), audio ? wav : QByteArray("seeded"));
        }
    FakeBackend* b = &backend;
    backend.route("POST", "/api/v2/scanjarlabel", [b](const Request& r) { return scanJarLabel(*b, r); });
    backend.route("POST", "/api/v2/loadgrossingdetails",
                  [b](const Request& r) { return loadGrossingDetails(*b, r); });
    backend.route("POST", "/api/v2/masterdata/getgrossingtemplates",
                  [b](const Request& r) { return grossingTemplates(*b, r); });
    backend.route("POST", "/api/v2/savegrossingdetails",
                  [b](const Request& r) { return saveGrossingDetails(*b, r); });
}

} // namespace fake
