/*
 * Answers the scan of a jar and the saving of verified jars from the case list kept in the store
 * under kCases. Installing the routes fills that list from a fixture; scans read it and saves
 * write it back, so a later scan returns the flags an earlier save set. Both handlers check the
 * request strictly before they look at the cases. A canned envelope, when set, takes the place of
 * the scan lookup but not of its checks, and saves ignore it.
 */
#include "routes/VerificationRoutes.h"

#include "KeyOrder.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace fake {

namespace {

using namespace verification;

const QString kCanned = QStringLiteral("verification/canned");

Response badRequest(const QString& why)
{
    return Response::error(400, why);
}

// A whole number sent as a JSON number.
bool isWhole(const QJsonValue& v)
{
    // A fraction makes toInteger() return 0, so 2.5 is compared with 0 and fails; 2.0 passes as 2.
    return v.isDouble() && v.toDouble() == double(v.toInteger());
}

// The label a technician scans on a jar: accession number, delimiter and the jar's own label.
QString jarLabel(const QJsonObject& caseInfo, const QJsonObject& jar)
{
    // With accession number "S24-1", delimiter "-" and label "A" this gives "S24-1-A". A part
    // missing from the data counts as empty text.
    return caseInfo.value("accessionNumber").toString() + caseInfo.value("delimiter").toString() +
           jar.value("sequenceLabel").toString();
}

// Body: "labOrgId" (number), "labAccountId" (the user's account ids as text joined with ","),
// "scanData" (text), in this order. A case is found by its accession number or by one of its
// jar labels, in any letter case, within the user's organisation and accounts.
Response scanAJar(FakeBackend& backend, const Request& request)
{
    if (auto bad = FakeBackend::requireKeysInOrder(request, {"labOrgId", "labAccountId", "scanData"}))
        return *bad;
    const QJsonObject body = request.json();
    // Turns away a body that carries further keys beside the three.
    if (body.size() != 3)
        return badRequest(QStringLiteral("the scan takes labOrgId, labAccountId and scanData only"));
    if (!isWhole(body.value("labOrgId")))
        return badRequest(QStringLiteral("\"labOrgId\" must be a whole number"));
    // Accepts "12" or "12,-3" but not an empty text, "12," or "1, 2", so the split below yields
    // plain ids without blanks or empty parts.
    static const QRegularExpression accounts(QStringLiteral("^-?[0-9]+(,-?[0-9]+)*$"));
    const QJsonValue acct = body.value("labAccountId");
    if (!acct.isString() || !accounts.match(acct.toString()).hasMatch())
        return badRequest(QStringLiteral("\"labAccountId\" must be account ids as text joined with \",\""));
    if (!body.value("scanData").isString())
        return badRequest(QStringLiteral("\"scanData\" must be a text"));

    // Read only after the checks, so a malformed scan gets its 400 even while a canned reply is
    // set. An absent or empty object means the data answers.
    const QJsonObject canned = backend.store().value(kCanned).toObject();
    if (!canned.isEmpty())
        return Response::json(canned);

    const QStringList userAccounts = acct.toString().split(QLatin1Char(','));
    const QString scan = body.value("scanData").toString().trimmed();
    for (const QJsonValue& c : backend.store().value(kCases).toArray()) {
        const QJsonObject info = c["caseInformation"].toObject();
        // The account id is compared as text against whole list items, so account 1 does not match
        // a user who only has "12".
        if (info.value("labOrgId").toInteger() != body.value("labOrgId").toInteger() ||
            !userAccounts.contains(QString::number(info.value("labAccountId").toInteger())))
            continue;
        // Either the accession number or one jar label is enough. The first matching case in
        // stored order is returned whole, with all its jars, not just the one scanned.
        bool found = info.value("accessionNumber").toString().compare(scan, Qt::CaseInsensitive) == 0;
        for (const QJsonValue& jar : c["jarInformation"].toArray())
            found = found || jarLabel(info, jar.toObject()).compare(scan, Qt::CaseInsensitive) == 0;
        if (found)
            return ok(c);
    }
    // A case outside the user's organisation or accounts gets the same answer as one that does not
    // exist.
    return failure(QStringLiteral("Invalid Material"), 404);
}

// Body: "caseId", "performedBy" (numbers), "from" ("save" or "finish"), "delimiter",
// "accessionNumber" (texts), "jarsInfo" (one object per jar), "workStationId" (text or null), in
// this order. Each jar: "id" (always ""), "materialId", "sequence" (numbers), "isJarVerified"
// (true/false), "sequenceLabel" (text), "siteNotSubmitted" (the number 1 or 0), "isJarPrinted"
// (true/false), in this order.
Response saveVerifiedJars(FakeBackend& backend, const Request& request)
{
    const QStringList keys{"caseId",          "performedBy", "from",         "delimiter",
                           "accessionNumber", "jarsInfo",    "workStationId"};
    // Read from the raw text, since the parsed object sorts its keys. Comparing the whole lists
    // catches missing, extra and misplaced keys in one step.
    const std::optional<QStringList> sent = keyorder::objectKeys(request.body);
    if (!sent || *sent != keys)
        return badRequest(QStringLiteral("the save takes exactly %1, in this order").arg(keys.join(", ")));
    const QJsonObject body = request.json();
    for (const char* key : {"caseId", "performedBy"})
        if (!isWhole(body.value(key)))
            return badRequest(QStringLiteral("\"%1\" must be a whole number").arg(key));
    const QString from = body.value("from").toString();
    if (!body.value("from").isString() || (from != "save" && from != "finish"))
        return badRequest(QStringLiteral("\"from\" must be \"save\" or \"finish\""));
    for (const char* key : {"delimiter", "accessionNumber"})
        if (!body.value(key).isString())
            return badRequest(QStringLiteral("\"%1\" must be a text").arg(key));
    const QJsonValue ws = body.value("workStationId");
    if (!ws.isString() && !ws.isNull())
        return badRequest(QStringLiteral("\"workStationId\" must be a text or null"));

    const QStringList jarKeys{
        "id", "materialId", "sequence", "isJarVerified", "sequenceLabel", "siteNotSubmitted", "isJarPrinted"};
    const QJsonValue jarsValue = body.value("jarsInfo");
    // Holds the keys of each jar in the order sent; entry i belongs to jar i of the parsed list,
    // which the loop below relies on.
    const auto jarsKeys = keyorder::memberItemKeys(request.body, QStringLiteral("jarsInfo"));
    if (!jarsValue.isArray() || !jarsKeys)
        return badRequest(QStringLiteral("\"jarsInfo\" must be a list"));
    const QJsonArray jars = jarsValue.toArray();
    // Every jar is checked before a case is touched, so a bad third jar does not leave the first
    // two saved. The jar number in the messages counts from 0.
    for (qsizetype i = 0; i < jars.size(); ++i) {
        if (!jars.at(i).isObject() || jarsKeys->at(i) != jarKeys)
            return badRequest(
                QStringLiteral("jar %1 must hold exactly %2, in this order").arg(i).arg(jarKeys.join(", ")));
        const QJsonObject o = jars.at(i).toObject();
        if (o.value("id") != QJsonValue(QString()))
            return badRequest(QStringLiteral("jar %1: \"id\" must be the empty text").arg(i));
        if (!isWhole(o.value("materialId")) || !isWhole(o.value("sequence")))
            return badRequest(
                QStringLiteral("jar %1: \"materialId\" and \"sequence\" must be numbers").arg(i));
        if (!o.value("isJarVerified").isBool() || !o.value("isJarPrinted").isBool())
            return badRequest(
                QStringLiteral("jar %1: \"isJarVerified\" and \"isJarPrinted\" must be true or false")
                    .arg(i));
        if (!o.value("sequenceLabel").isString())
            return badRequest(QStringLiteral("jar %1: \"sequenceLabel\" must be a text").arg(i));
        const QJsonValue sns = o.value("siteNotSubmitted");
        if (!isWhole(sns) || (sns.toInteger() != 0 && sns.toInteger() != 1))
            return badRequest(
                QStringLiteral("jar %1: \"siteNotSubmitted\" must be the number 1 or 0").arg(i));
    }

    QJsonArray cases = backend.store().value(kCases).toArray();
    for (qsizetype c = 0; c < cases.size(); ++c) {
        QJsonObject stored = cases.at(c).toObject();
        QJsonObject info = stored.value("caseInformation").toObject();
        if (info.value("caseId").toInteger() != body.value("caseId").toInteger())
            continue;
        // Guards against saving to the wrong case when id and accession number disagree. Unlike
        // the scan, this comparison heeds letter case.
        if (info.value("accessionNumber") != body.value("accessionNumber"))
            return failure(QStringLiteral("The accession number does not belong to the case"));
        QJsonArray storedJars = stored.value("jarInformation").toArray();
        // Jars are paired by materialId alone; the sequence and label sent are checked above but
        // not stored. A sent jar without a stored partner changes nothing, and stored jars that
        // were not sent keep their values.
        for (const QJsonValue& sentJar : body.value("jarsInfo").toArray())
            for (qsizetype k = 0; k < storedJars.size(); ++k) {
                QJsonObject s = storedJars.at(k).toObject();
                if (s.value("materialId").toInteger() != sentJar["materialId"].toInteger())
                    continue;
                s.insert("isJarVerified", sentJar["isJarVerified"]);
                // Arrives as the number 1 or 0 but is stored as true or false.
                s.insert("siteNotSubmitted", sentJar["siteNotSubmitted"].toInteger() == 1);
                // A printedBy of 0, or none, means nobody is recorded yet. If user 7 saves a
                // printed jar, 7 is entered; a later save by user 9 leaves it at 7, and sending
                // the jar as not printed does not clear it.
                if (sentJar["isJarPrinted"].toBool() && s.value("printedBy").toInteger() == 0)
                    s.insert("printedBy", body.value("performedBy"));
                storedJars.replace(k, s);
            }
        stored.insert("jarInformation", storedJars);
        // Only "finish" marks the case as verified; a plain "save" leaves the status as it was and
        // does not take it back.
        if (from == "finish")
            info.insert("verificationStatus", true);
        stored.insert("caseInformation", info);
        // The JSON containers are copies, so each level must be put back into the next: jar into
        // jar list, list into case, case into case list, and that into the store. Skipping one
        // would lose the change.
        cases.replace(c, stored);
        backend.store().insert(kCases, cases);
        return ok(QJsonValue(true), QStringLiteral("Saved"));
    }
    return failure(QStringLiteral("Case not found"), 404);
}

} // namespace

namespace verification {

// Replaces the envelope set before and takes effect with the next scan, because the handler reads
// it anew for each request.
void setCannedScanReply(FakeBackend& backend, const QJsonObject& envelope)
{
    backend.store().insert(kCanned, envelope);
}

} // namespace verification

void installVerificationRoutes(FakeBackend& backend)
{
    // Installing puts the fixture's cases in place of any already in the store, so changes a test
    // makes to them must come afterwards.
    backend.store().insert(kCases, FakeBackend::fixture(QStringLiteral("verification/cases.json")));
    FakeBackend* b = &backend;
    // Both handlers hold a plain pointer to the back end, which must therefore live as long as its
    // routes.
    backend.route("POST", kScanPath, [b](const Request& r) { return scanAJar(*b, r); });
    backend.route("POST", kSavePath, [b](const Request& r) { return saveVerifiedJars(*b, r); });
}

} // namespace fake
