#include "FakeBackend.h"
#include "routes/MasterDataRoutes.h"

#include <QJsonArray>
#include <cmath>

// One jar of a case by its sequence, for the jar details panel, with the case's jar count and the
// jar's cassettes. The cases and the case-type configurations that lay the panel out are seeded
// from data/records/jar_details.json.

namespace fake {

namespace {

const QString kJarCasesKey = QStringLiteral("records/jarcases");

bool isWholeNumber(const QJsonValue& v)
{
    return v.isDouble() && std::floor(v.toDouble()) == v.toDouble();
}

Response jarDetails(FakeBackend& backend, const Request& request)
{
    static const QStringList keys{"caseId", "labOrgId", "labAccountId", "sequence"};
    if (auto bad = FakeBackend::requireKeysInOrder(request, keys))
        return *bad;
    const QJsonObject body = request.json();
    if (body.size() != keys.size())
        return Response::error(400, "unexpected members in the jar request");
    for (const QString& key : keys)
        if (!isWholeNumber(body.value(key)))
            return Response::error(400, QStringLiteral("\"%1\" must be an integer").arg(key));
    for (const QJsonValue& c : backend.store().value(kJarCasesKey).toArray()) {
        if (c["caseId"] != body.value("caseId") || c["labAccountId"] != body.value("labAccountId") ||
            c["labOrgId"] != body.value("labOrgId"))
            continue;
        const QJsonArray jars = c["jars"].toArray();
        const qint64 sequence = body.value("sequence").toInteger();
        if (sequence < 1 || sequence > jars.size())
            break;
        const QJsonObject jar = jars.at(sequence - 1).toObject();
        return ok(QJsonObject{{"jarCount", jars.size()},
                              {"specimenInfo", jar["specimenInfo"]},
                              {"materialInfo", jar["materialInfo"]}});
    }
    return failure("No jar found", 204);
}

} // namespace

void installJarDetailsRoutes(FakeBackend& backend)
{
    const QJsonObject data = FakeBackend::fixture(QStringLiteral("records/jar_details.json")).toObject();
    backend.store().insert(kJarCasesKey, data["cases"]);
    // The jar details layout travels in the stations' case-type configurations.
    QJsonArray configs = backend.store().value(masterdata::kCaseTypeConfigs).toArray();
    for (const QJsonValue& c : data["caseTypeConfigs"].toArray())
        configs.append(c);
    backend.store().insert(masterdata::kCaseTypeConfigs, configs);
    FakeBackend* b = &backend;
    backend.route("POST", "/api/v1/embedding/getjardetails",
                  [b](const Request& request) { return jarDetails(*b, request); });
}

} // namespace fake
