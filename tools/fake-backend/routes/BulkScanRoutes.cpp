#include "FakeBackend.h"
#include "routes/BulkSlides.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

// The bulk-scan reads of case assembly: the laboratory's expected slides and the slides of a
// label. Both are GETs whose query items are checked (names, order, decimal ids).
//
// Data (generated at start, no fixture file): "bulkscan/expected" — 200 slides of 40 cases (five
// slides each, labels "B24-<n>;A;1;<k>"); "bulkscan/extra" — the slides of labels that are not
// expected ({"<label>": [slides]}): "X24-900;A;1;1" (case 99900, two slides). Any other label
// gives an empty list (a label of no case); a slide that a bulk save (under "caseassembly/saved")
// handed over is expected no more. "bulkscan/size" (a number) makes the expected list that long
// instead (10k, 50k, 100k for the benchmarks).

namespace fake {

namespace {

const QString kExpected = QStringLiteral("bulkscan/expected");
const QString kExtra = QStringLiteral("bulkscan/extra");

QJsonObject slide(qint64 caseId, const QString& accession, int jar, int slideNo, qint64 material,
                  bool previousDone)
{
    const QString jarLabel = QString(QChar('A' + (jar % 26)));
    // A slide label has four parts: accession, jar, cassette, slide.
    const QString label = accession + ";" + jarLabel + ";1;" + QString::number(slideNo);
    return QJsonObject{{"caseId", caseId},
                       {"accessionNumber", accession},
                       {"pathologist", caseId % 3 == 0 ? QString() : QStringLiteral("Dr. Mara Quint")},
                       {"facilityName", caseId % 2 ? QStringLiteral("Lakeside Surgical Center")
                                                   : QStringLiteral("Northside Clinic")},
                       {"cPTCodes", "88305"},
                       {"jarMaterialId", material + 1000000},
                       {"jarSequence", QString::number(jar + 1)},
                       {"jarSequenceLabel", QString(accession + ";" + jarLabel)},
                       {"cassetteMaterialId", material + 2000000},
                       {"cassetteSequence", "1"},
                       {"slideMaterialId", material},
                       {"slideSequence", QString::number(slideNo)},
                       {"slideSequenceLabel", label},
                       {"blocksPerJar", "1"},
                       {"caseProcedureId", material + 3000000},
                       {"procedureName", slideNo == 1 ? QStringLiteral("H&E") : QStringLiteral("PAS")},
                       {"isPreviousStateValidated", previousDone},
                       {"isDigitalSlide", false},
                       {"isIsolated", false},
                       {"isSlideVerified", false},
                       {"priority", caseId % 7 == 0 ? QStringLiteral("STAT|#E15353") : QString()},
                       {"pathologistFontColor", "#FFFFFF"},
                       {"pathologistBackgroundColor", "#005A9E"},
                       {"displayLabel", QString(jarLabel + "1-" + QString::number(slideNo))},
                       {"jars", 1},
                       {"slidesCount", 5},
                       {"verifiedSlides", 0},
                       {"createdAt", QJsonValue::Null},
                       {"pathUserId", caseId % 3 == 0 ? 0 : 2001},
                       {"pathAccountId", caseId % 3 == 0 ? 0 : 3001}};
}

// `count` slides, five to a case.
QJsonArray expected(int count)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        const int caseNo = i / 5;
        const qint64 caseId = 80000 + caseNo;
        const QString accession = QStringLiteral("B24-%1").arg(caseNo + 1);
        // The first slide of every tenth case has its previous step open.
        out.append(slide(caseId, accession, 0, i % 5 + 1, 500000 + i, !(caseNo % 10 == 9 && i % 5 == 0)));
    }
    return out;
}

std::optional<Response> checkQuery(const Request& request, const QStringList& names, const QStringList& ids)
{
    QStringList sent;
    for (const auto& [key, value] : request.query.queryItems(QUrl::FullyDecoded))
        sent << key;
    if (sent != names)
        return Response::error(400,
                               QStringLiteral("query: %1, expected %2").arg(sent.join(','), names.join(',')));
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    for (const QString& id : ids)
        if (!digits.match(request.query.queryItemValue(id, QUrl::FullyDecoded)).hasMatch())
            return Response::error(400, QStringLiteral("\"%1\" must be a decimal id").arg(id));
    return std::nullopt;
}

} // namespace

namespace {

QJsonObject withAssignment(QJsonObject slide, const QHash<qint64, QJsonObject>& assigned)
{
    const auto it = assigned.constFind(slide.value("caseId").toInteger());
    if (it == assigned.constEnd())
        return slide;
    const bool unassign = it->value("action").toString().compare("Unassign", Qt::CaseInsensitive) == 0;
    slide.insert("pathologist", unassign ? QString() : it->value("PathologistName").toString());
    slide.insert("pathUserId", unassign ? 0 : it->value("pathUserId").toInteger());
    slide.insert("pathAccountId", unassign ? 0 : it->value("pathAccountId").toInteger());
    return slide;
}

QHash<qint64, QJsonObject> assignments(FakeBackend& backend)
{
    QHash<qint64, QJsonObject> out;
    for (const QJsonValue& v : backend.store().value("caseassembly/assigned").toArray())
        out.insert(v.toObject().value("caseId").toString().toLongLong(), v.toObject());
    return out;
}

} // namespace

QJsonArray bulkSlides(FakeBackend& backend)
{
    const QHash<qint64, QJsonObject> assigned = assignments(backend);
    QJsonArray out;
    for (const QJsonValue& v : backend.store().value(kExpected).toArray())
        out.append(withAssignment(v.toObject(), assigned));
    const QJsonObject extra = backend.store().value(kExtra).toObject();
    for (auto it = extra.begin(); it != extra.end(); ++it)
        for (const QJsonValue& v : it.value().toArray())
            out.append(withAssignment(v.toObject(), assigned));
    return out;
}

std::optional<QJsonObject> bulkCase(FakeBackend& backend, const QString& scan)
{
    const QJsonArray all = bulkSlides(backend);
    QString accession;
    for (const QJsonValue& v : all) {
        const QJsonObject s = v.toObject();
        if (scan.compare(s.value("accessionNumber").toString(), Qt::CaseInsensitive) == 0 ||
            scan.compare(s.value("slideSequenceLabel").toString(), Qt::CaseInsensitive) == 0) {
            accession = s.value("accessionNumber").toString();
            break;
        }
    }
    if (accession.isEmpty())
        return std::nullopt;
    QJsonObject first;
    QList<QString> jarOrder;
    QHash<QString, QJsonArray> slidesOfJar;
    QHash<QString, QJsonObject> jarOf;
    for (const QJsonValue& v : all) {
        const QJsonObject s = v.toObject();
        if (s.value("accessionNumber").toString() != accession)
            continue;
        if (first.isEmpty())
            first = s;
        const QString jar = s.value("jarSequenceLabel").toString();
        if (!jarOf.contains(jar)) {
            jarOrder.append(jar);
            jarOf.insert(jar, s);
        }
        slidesOfJar[jar].append(QJsonObject{
            {"caseId", s.value("caseId")},
            {"slideMaterialId", s.value("slideMaterialId")},
            {"slideLabelId", s.value("slideSequenceLabel")},
            {"sequence", s.value("slideSequence").toString().toInt()},
            {"parentMaterialId", s.value("cassetteMaterialId")},
            {"caseProcedureId", s.value("caseProcedureId")},
            {"procedureDisplayName", s.value("procedureName")},
            {"printedBy", 2231},
            {"printedDate", "2024-11-03T07:45:10"},
            {"levelInfo", QJsonValue::Null},
            {"slideLocation", "Tray 1"},
            {"slideComments", QJsonValue::Null},
            {"commentId", QJsonValue::Null},
            {"isSlideVerified", false},
            {"materialData", QJsonValue::Null},
            {"testName", "Routine"},
            {"labelSequence", s.value("slideSequence").toString().toInt()},
            {"procedureName", s.value("procedureName")},
            {"cptCode", s.value("cPTCodes")},
            {"isPreviousStateValidated", s.value("isPreviousStateValidated")},
            {"isOverRidden", false},
            {"isNewlyVerified ", false},
            {"isDigitalSlide", s.value("isDigitalSlide")},
            {"isIsolated", s.value("isIsolated")},
            {"isIsolatedReason", ""},
            {"isIgnored", false},
            {"isDigitalChanged ", false}});
    }
    QJsonArray specimens;
    int count = 0;
    for (const QString& jar : jarOrder) {
        const QJsonObject s = jarOf.value(jar);
        const QString letter = jar.section(';', -1);
        const QJsonArray slides = slidesOfJar.value(jar);
        count += int(slides.size());
        specimens.append(QJsonObject{
            {"caseId", s.value("caseId")},
            {"sequence", s.value("jarSequence").toString().toInt()},
            {"labelCount", 1},
            {"sequenceLabel", letter},
            {"siteId", 11},
            {"siteDisplayName", QStringLiteral("Skin, site %1").arg(letter)},
            {"specimenMaterialId", s.value("jarMaterialId")},
            {"cassetteCount", 1},
            {"slideCount", 0},
            {"cassetteInformation",
             QJsonArray{QJsonObject{{"cassetteMaterialId", s.value("cassetteMaterialId")},
                                    {"parentMaterialId", s.value("jarMaterialId")},
                                    {"sequence", s.value("cassetteSequence").toString().toInt()},
                                    {"slidesInformation", slides}}}}});
    }
    const qint64 pathologist = first.value("pathUserId").toInteger();
    return QJsonObject{{"caseId", first.value("caseId")},
                       {"caseType", "Dermatology"},
                       {"caseStatus", "Case Assembly"},
                       {"labOrgId", 101},
                       {"labAccountId", 5101},
                       {"ofAccountId", 3310},
                       {"caseTypeDisplayName", "Dermatology"},
                       {"patientId", 20000 + first.value("caseId").toInteger() % 10000},
                       {"patientName", "Lund, Aren"},
                       {"dob", "03/14/1979"},
                       {"accessionNumber", accession},
                       {"priority", "Routine"},
                       {"delimiter", ";"},
                       {"totalSlidesCount", count},
                       {"completedSlidesCount", 0},
                       {"pathologistName", first.value("pathologist")},
                       {"pathologistLocation", pathologist ? QStringLiteral("Central Reading Lab") : QString()},
                       {"physicianName", "Dr. Hollis Brandt"},
                       {"physicianLocation", "null"},
                       {"specimens", specimens},
                       {"caseTags", QJsonArray()},
                       {"caseNotes", QJsonArray()},
                       {"pathologistId", pathologist},
                       {"physicianId", 4410},
                       {"pathAccountId", first.value("pathAccountId")},
                       {"facilityState", "TX"},
                       {"isDigitalPathEnabled", true},
                       {"services", "TC"}};
}

void installBulkScanRoutes(FakeBackend& backend)
{
    backend.store().insert(kExpected, expected(200));
    QJsonArray extra{slide(99900, "X24-900", 0, 1, 990001, true),
                     slide(99900, "X24-900", 0, 2, 990002, true)};
    backend.store().insert(kExtra, QJsonObject{{"X24-900;A;1;1", extra}});
    const auto message = [](const char* name, const char* text) {
        return QJsonArray{
            QJsonObject{{"actionType", "Message"}, {"actionName", name}, {"actionValue", text}}};
    };
    backend.store().insert(
        "bulkscan/verdicts",
        QJsonObject{{"B24-5;A;1;1", message("Partial Scan", "Not every slide of the case was scanned.")},
                    {"B24-6;A;1;2", message("Missing Stain", "An ordered stain has no slide.")},
                    // Verdicts that offer isolation, assignment and ignoring (action names as the
                    // back end writes them, in mixed letter case).
                    {"B24-12;A;1;1", QJsonArray{message("Specimen Review", "The specimen is held for review.")[0],
                                              QJsonObject{{"actionType", "ActionButton"}, {"actionName", "Isolate"},
                                                          {"actionValue", "Isolate Case"}},
                                              QJsonObject{{"actionType", "ActionButton"}, {"actionName", "ignore"},
                                                          {"actionValue", "Ignore"}}}},
                    {"B24-14;A;1;1", QJsonArray{message("Pathologist Not Assigned", "No pathologist is assigned.")[0],
                                              QJsonObject{{"actionType", "ActionButton"}, {"actionName", "Assign"},
                                                          {"actionValue", "Assign Pathologist"}},
                                              QJsonObject{{"actionType", "ActionButton"}, {"actionName", "IGNORE"},
                                                          {"actionValue", "Ignore"}}}},
                    {"B24-13;A;1;1", QJsonArray{message("Stain Check", "The stain needs a second look.")[0],
                                              QJsonObject{{"actionType", "ActionButton"}, {"actionName", "Ignore"},
                                                          {"actionValue", "Ignore"}}}}});
    FakeBackend* b = &backend;
    backend.route("GET", "/api/v1/caseassembly/getallslidesforbulkscan", [b](const Request& r) {
        if (auto bad = checkQuery(r, {"labAccountId", "labOrgId"}, {"labAccountId", "labOrgId"}))
            return *bad;
        const QJsonValue size = b->store().value("bulkscan/size");
        if (size.isDouble())
            return ok(expected(size.toInt()));
        // A slide a bulk save handed over is no longer expected.
        QSet<qint64> handedOver;
        for (const QJsonValue& saved : b->store().value("caseassembly/saved").toArray())
            if (saved.toObject().contains("labOrgId"))
                for (const QJsonValue& slide : saved["scannedSlideDetails"].toArray())
                    handedOver.insert(slide["slideMaterialId"].toInteger());
        QJsonArray waiting;
        for (const QJsonValue& slide : b->store().value(kExpected).toArray())
            if (!handedOver.contains(slide["slideMaterialId"].toInteger()))
                waiting.append(slide);
        return ok(waiting);
    });
    backend.route("GET", "/api/v1/caseassembly/caseslidesinfo", [b](const Request& r) {
        const bool withCase = r.query.hasQueryItem("caseId");
        QStringList names{"labelId", "labAccountId", "labOrgId"};
        QStringList ids{"labAccountId", "labOrgId"};
        if (withCase) {
            names << "caseId";
            ids << "caseId";
        }
        if (auto bad = checkQuery(r, names, ids))
            return *bad;
        if (withCase && r.query.queryItemValue("caseId") == "0")
            return Response::error(400, "\"caseId\" 0 is sent as no caseId");
        const QString label = r.query.queryItemValue("labelId", QUrl::FullyDecoded);
        QJsonArray found = b->store().value(kExtra).toObject().value(label).toArray();
        if (found.isEmpty())
            for (const QJsonValue& v : b->store().value(kExpected).toArray())
                if (v.toObject().value("slideSequenceLabel").toString() == label)
                    found.append(v);
        // An accepted assignment shows in the slides read again.
        const QHash<qint64, QJsonObject> assigned = assignments(*b);
        for (qsizetype i = 0; i < found.size(); ++i)
            found[i] = withAssignment(found.at(i).toObject(), assigned);
        return ok(found);
    });
}

} // namespace fake
