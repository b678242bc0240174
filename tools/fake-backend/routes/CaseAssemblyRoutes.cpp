#include "FakeBackend.h"
#include "KeyOrder.h"
#include "routes/BulkSlides.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

// The case-assembly station's case-mode requests: the case load by a scanned text, the slide
// validation and the save of scanned slides. Each route checks the body's keys (all of them, in
// order) and their JSON types, and those of the objects in its lists, before it answers.
//
// Data: "caseassembly/cases" ({"cases": [case contents]}; a save marks the saved slides verified
// there), "caseassembly/validation" ({"<slide label, upper case>": {"isDigital", "rulesResults"}}:
// the verdict of a validated slide that has one; its "Assign" rule holds only while the case is
// unassigned, or assigned to a pathologist listed in "caseassembly/unsuitedPathologists"
// ([pathUserId])); accepted saves are appended to "caseassembly/saved", validation bodies to
// "caseassembly/validated".

namespace fake {

namespace {

const QString kCases = QStringLiteral("caseassembly/cases");
const QString kValidation = QStringLiteral("caseassembly/validation");
const QString kSaved = QStringLiteral("caseassembly/saved");
const QString kValidated = QStringLiteral("caseassembly/validated");

// i: whole number, s: text, b: flag, a: array, f: the integer 0 or 1.
using Schema = QList<std::pair<QString, char>>;

bool wholeNumber(const QJsonValue& v)
{
    return v.isDouble() && v.toDouble() == double(v.toInteger());
}

bool hasKind(const QJsonValue& v, char kind)
{
    switch (kind) {
    case 'i':
        return wholeNumber(v);
    case 'f':
        return wholeNumber(v) && (v.toInteger() == 0 || v.toInteger() == 1);
    case 's':
        return v.isString();
    case 'b':
        return v.isBool();
    case 'a':
        return v.isArray();
    }
    return false;
}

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

// The text of a top-level array member, cut out so its objects' key order can be read.
std::optional<QList<QStringList>> memberItemKeys(const Request& request, const QString& member)
{
    const QJsonArray items = request.json().value(member).toArray();
    const QByteArray needle = '"' + member.toUtf8() + "\":";
    qsizetype at = request.body.indexOf(needle);
    if (at < 0)
        return std::nullopt;
    at = request.body.indexOf('[', at);
    if (at < 0)
        return std::nullopt;
    int depth = 0;
    bool inString = false;
    qsizetype end = at;
    for (; end < request.body.size(); ++end) {
        const char c = request.body.at(end);
        if (inString) {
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
        else if ((c == ']' || c == '}') && --depth == 0)
            break;
    }
    const auto keys = keyorder::itemKeys(request.body.mid(at, end - at + 1));
    if (!keys || keys->size() != items.size())
        return std::nullopt;
    QList<QStringList> out;
    for (const auto& item : *keys) {
        if (!item)
            return std::nullopt;
        out << *item;
    }
    return out;
}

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

const Schema kSlideToValidate{
    {"slideMaterialId", 'i'},  {"cassetteMaterialId", 'i'}, {"specimenMaterialId", 'i'},
    {"specimenSequence", 'i'}, {"slideLabelId", 's'},       {"caseProcedureId", 'i'},
    {"slideStainName", 's'},   {"isIsolated", 'b'},         {"isDigital", 'b'}};

const Schema kSlideToSave{{"caseId", 'i'},           {"slideMaterialId", 'i'}, {"pathUserId", 'i'},
                          {"pathAccountId", 'i'},    {"isDigitalSlide", 'f'},  {"isIsolated", 'f'},
                          {"isolateReason", 's'},    {"labAccountId", 'i'},    {"jarSequenceLabel", 's'},
                          {"cassetteSequence", 'i'}, {"slideSequence", 'i'}};

QJsonArray cases(FakeBackend& backend)
{
    return backend.store().value(kCases).toObject().value("cases").toArray();
}

// The case a scanned text names: its accession number, one of its slide labels, or a label
// that begins with the accession number and the case's delimiter (letter case ignored).
std::optional<QJsonObject> findCase(FakeBackend& backend, const QString& scan)
{
    for (const QJsonValue& value : cases(backend)) {
        const QJsonObject c = value.toObject();
        const QString accession = c.value("accessionNumber").toString();
        if (scan.compare(accession, Qt::CaseInsensitive) == 0 ||
            scan.startsWith(accession + c.value("delimiter").toString(), Qt::CaseInsensitive))
            return c;
    }
    return std::nullopt;
}

Response caseInfo(FakeBackend& backend, const Request& request)
{
    if (auto bad = checkObject(request.json(), request.bodyKeys(),
                               {{"labOrgId", 'i'}, {"labAccountId", 's'}, {"scanData", 's'}}, "body"))
        return *bad;
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    if (!digits.match(request.json().value("labAccountId").toString()).hasMatch())
        return Response::error(400, "\"labAccountId\" must be an account id as text");
    const QString scan = request.json().value("scanData").toString();
    std::optional<QJsonObject> found = findCase(backend, scan);
    if (!found)
        found = bulkCase(backend, scan); // a bulk card asks by slide label or accession number
    if (!found)
        return ok(QString()); // the back end answers an unknown text with an empty content
    return ok(*found);
}

// The bulk form: "labOrgId" as decimal text, no case type, ordering facility or physician. Every
// slide sent gets a verdict, with the rules of "bulkscan/verdicts" for its label or none; a
// "Partial Scan" rule only while some slide of the case is not among those sent.
Response validateBulk(FakeBackend& backend, const Request& request)
{
    if (auto bad = checkObject(request.json(), request.bodyKeys(),
                               {{"caseId", 'i'},
                                {"accessionNumber", 's'},
                                {"labAccountId", 'i'},
                                {"labOrgId", 's'},
                                {"slidesInput", 'a'},
                                {"pathUserId", 'i'},
                                {"pathAccountId", 'i'}},
                               "body"))
        return *bad;
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    if (!digits.match(request.json().value("labOrgId").toString()).hasMatch())
        return Response::error(400, "\"labOrgId\" must be an organisation id as text");
    if (auto bad = checkItems(request, "slidesInput", kSlideToValidate))
        return *bad;
    QJsonArray validated = backend.store().value(kValidated).toArray();
    validated.append(request.json());
    backend.store().insert(kValidated, validated);
    const QJsonObject rulesByLabel = backend.store().value("bulkscan/verdicts").toObject();
    const bool assigned = request.json().value("pathUserId").toInteger() != 0;
    // "Partial Scan" holds while a slide of the case is missing from the request.
    QSet<qint64> sent;
    for (const QJsonValue& item : request.json().value("slidesInput").toArray())
        sent.insert(item.toObject().value("slideMaterialId").toInteger());
    bool everySlideSent = true;
    for (const QJsonValue& v : bulkSlides(backend))
        if (v.toObject().value("caseId").toInteger() == request.json().value("caseId").toInteger())
            everySlideSent =
                everySlideSent && sent.contains(v.toObject().value("slideMaterialId").toInteger());
    QJsonArray findings;
    for (const QJsonValue& item : request.json().value("slidesInput").toArray()) {
        const QJsonObject slide = item.toObject();
        QJsonObject verdict = slide;
        verdict.remove("cassetteMaterialId");
        verdict.insert("caseId", request.json().value("caseId"));
        QJsonArray rules = rulesByLabel.value(slide.value("slideLabelId").toString()).toArray();
        if (everySlideSent)
            for (qsizetype i = rules.size() - 1; i >= 0; --i)
                if (rules.at(i).toObject().value("actionName").toString() == "Partial Scan")
                    rules.removeAt(i);
        // An assigned case has no "Assign" verdict: the finding goes with its message.
        bool assignVerdict = false;
        for (const QJsonValue& rule : std::as_const(rules))
            assignVerdict =
                assignVerdict ||
                rule.toObject().value("actionName").toString().compare("Assign", Qt::CaseInsensitive) == 0;
        if (assigned && assignVerdict)
            rules = QJsonArray();
        verdict.insert("rulesResults", rules);
        findings.append(verdict);
    }
    return ok(findings);
}

Response validate(FakeBackend& backend, const Request& request)
{
    if (request.json().value("labOrgId").isString())
        return validateBulk(backend, request);
    if (auto bad = checkObject(request.json(), request.bodyKeys(),
                               {{"caseId", 'i'},
                                {"caseType", 's'},
                                {"accessionNumber", 's'},
                                {"ofAccountId", 'i'},
                                {"ofUserId", 'i'},
                                {"labAccountId", 'i'},
                                {"labOrgId", 'i'},
                                {"slidesInput", 'a'},
                                {"pathUserId", 'i'},
                                {"pathAccountId", 'i'}},
                               "body"))
        return *bad;
    if (auto bad = checkItems(request, "slidesInput", kSlideToValidate))
        return *bad;
    QJsonArray validated = backend.store().value(kValidated).toArray();
    validated.append(request.json());
    backend.store().insert(kValidated, validated);

    const QJsonObject body = request.json();
    const QJsonObject verdicts = backend.store().value(kValidation).toObject();
    const QJsonArray unsuited = backend.store().value("caseassembly/unsuitedPathologists").toArray();
    const bool assigned =
        body.value("pathUserId").toInteger() != 0 && !unsuited.contains(body.value("pathUserId"));
    QJsonArray findings;
    for (const QJsonValue& item : body.value("slidesInput").toArray()) {
        const QJsonObject slide = item.toObject();
        const QJsonObject verdict =
            verdicts.value(slide.value("slideLabelId").toString().toUpper()).toObject();
        if (verdict.isEmpty())
            continue;
        QJsonArray rules = verdict.value("rulesResults").toArray();
        // An assigned case has no "Assign" verdict: the finding goes with its message.
        bool assignVerdict = false;
        for (const QJsonValue& rule : rules)
            assignVerdict =
                assignVerdict ||
                rule.toObject().value("actionName").toString().compare("Assign", Qt::CaseInsensitive) == 0;
        if (assigned && assignVerdict)
            continue;
        findings.append(QJsonObject{{"caseId", body.value("caseId")},
                                    {"slideMaterialId", slide.value("slideMaterialId")},
                                    {"specimenMaterialId", slide.value("specimenMaterialId")},
                                    {"specimenSequence", slide.value("specimenSequence")},
                                    {"slideLabelId", slide.value("slideLabelId")},
                                    {"caseProcedureId", slide.value("caseProcedureId")},
                                    {"slideStainName", slide.value("slideStainName")},
                                    {"isIsolated", slide.value("isIsolated")},
                                    {"isDigital", verdict.value("isDigital").toBool()},
                                    {"rulesResults", rules}});
    }
    return ok(findings);
}

// The bulk form: "labOrgId" as text, 12 keys per slide, "packageId" only for a package.
Response saveBulk(FakeBackend& backend, const Request& request)
{
    Schema schema{{"userId", 'i'}, {"labOrgId", 's'}, {"scannedSlideDetails", 'a'}};
    if (request.json().contains("packageId"))
        schema.append({"packageId", 'i'});
    if (auto bad = checkObject(request.json(), request.bodyKeys(), schema, "body"))
        return *bad;
    if (request.json().contains("packageId") && request.json().value("packageId").toInteger() == 0)
        return Response::error(400, "\"packageId\" 0 is sent as no packageId");
    if (auto bad = checkItems(request, "scannedSlideDetails",
                              {{"caseId", 'i'},
                               {"slideMaterialId", 'i'},
                               {"isDigitalSlide", 'b'},
                               {"isIsolated", 'b'},
                               {"isolateReason", 's'},
                               {"jarSequenceLabel", 's'},
                               {"cassetteSequence", 's'},
                               {"slideSequence", 's'},
                               {"pathUserId", 'i'},
                               {"pathAccountId", 'i'},
                               {"labAccountId", 'i'},
                               {"overrideReason", 's'}}))
        return *bad;
    QJsonArray saved = backend.store().value(kSaved).toArray();
    saved.append(request.json());
    backend.store().insert(kSaved, saved);
    return ok(QString(), "Saved");
}

Response save(FakeBackend& backend, const Request& request)
{
    if (request.json().contains("labOrgId"))
        return saveBulk(backend, request);
    if (auto bad = checkObject(
            request.json(), request.bodyKeys(),
            {{"userId", 'i'}, {"status", 'i'}, {"scannedSlideDetails", 'a'}, {"scannedDigitalSlides", 'a'}},
            "body"))
        return *bad;
    if (auto bad = checkItems(request, "scannedSlideDetails", kSlideToSave))
        return *bad;
    if (auto bad = checkItems(request, "scannedDigitalSlides", kSlideToSave))
        return *bad;
    QJsonArray saved = backend.store().value(kSaved).toArray();
    saved.append(request.json());
    backend.store().insert(kSaved, saved);

    // The saved slides come back verified, with their digital marks, on the next load.
    QHash<qint64, QPair<bool, bool>> marks; // material id -> (verified, digital)
    for (const QJsonValue& item : request.json().value("scannedSlideDetails").toArray())
        marks.insert(item.toObject().value("slideMaterialId").toInteger(),
                     {true, item.toObject().value("isDigitalSlide").toInteger() == 1});
    for (const QJsonValue& item : request.json().value("scannedDigitalSlides").toArray())
        marks.insert(item.toObject().value("slideMaterialId").toInteger(),
                     {false, item.toObject().value("isDigitalSlide").toInteger() == 1});
    QJsonArray all = cases(backend);
    for (qsizetype ci = 0; ci < all.size(); ++ci) {
        QJsonObject c = all.at(ci).toObject();
        QJsonArray specimens = c.value("specimens").toArray();
        for (qsizetype si = 0; si < specimens.size(); ++si) {
            QJsonObject specimen = specimens.at(si).toObject();
            QJsonArray cassettes = specimen.value("cassetteInformation").toArray();
            for (qsizetype ki = 0; ki < cassettes.size(); ++ki) {
                QJsonObject cassette = cassettes.at(ki).toObject();
                QJsonArray slides = cassette.value("slidesInformation").toArray();
                for (qsizetype li = 0; li < slides.size(); ++li) {
                    QJsonObject slide = slides.at(li).toObject();
                    const auto it = marks.constFind(slide.value("slideMaterialId").toInteger());
                    if (it == marks.constEnd())
                        continue;
                    if (it->first)
                        slide.insert("isSlideVerified", true);
                    slide.insert("isDigitalSlide", it->second);
                    slides[li] = slide;
                }
                cassette.insert("slidesInformation", slides);
                cassettes[ki] = cassette;
            }
            specimen.insert("cassetteInformation", cassettes);
            specimens[si] = specimen;
        }
        c.insert("specimens", specimens);
        all[ci] = c;
    }
    backend.store().insert(kCases, QJsonObject{{"cases", all}});
    return ok(QString(), "Saved");
}

} // namespace

void installCaseAssemblyRoutes(FakeBackend& backend)
{
    backend.store().insert(kCases, FakeBackend::fixture("caseassembly/cases.json"));
    backend.store().insert(kValidation, FakeBackend::fixture("caseassembly/validation.json"));
    backend.store().insert(kSaved, QJsonArray());
    backend.store().insert(kValidated, QJsonArray());
    FakeBackend* b = &backend;
    backend.route("POST", "/api/v1/caseassembly/getcaseinfo",
                  [b](const Request& r) { return caseInfo(*b, r); });
    backend.route("POST", "/api/v1/caseassembly/runvalidation",
                  [b](const Request& r) { return validate(*b, r); });
    backend.route("POST", "/api/v1/caseassembly/savescannedslides",
                  [b](const Request& r) { return save(*b, r); });
}

} // namespace fake
