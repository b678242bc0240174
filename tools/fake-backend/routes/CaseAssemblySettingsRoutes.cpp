/*
 * Serves the settings from one object in the backend's store, keyed by the organisation id as
 * text. A fetch only reads that object; a save checks the whole body first, then merges entry by
 * entry into copies of the saved lists and writes the object back in one step, so a refused save
 * changes nothing. Both handlers sit behind a wrapper that looks for a prepared reply on each
 * request and runs the handler only when there is none. Installing the routes seeds the store that
 * the handlers read.
 */
#include "FakeBackend.h"

#include <QJsonArray>
#include <QRegularExpression>

// The case-assembly general settings: fetchsettings (by "labOrgId") and savesettings. A save
// body is {"modifiedBy", "labOrgId", ["pathologistList"], ["readingLocationList"]}, both integers
// first, each list only when present and never empty; an entry with "isDeleted" true removes
// the saved entry of its user or account, any other entry adds or replaces it. Colours are "#"
// and six upper-case hexadecimal digits. Saves by user 0 are refused.
//
// Data: "caseassembly/settings" ({"<labOrgId>": settings}); display names of new entries come
// from "caseassembly/assignment" (pathologists and locations). Accepted saves are appended to
// "caseassembly/settingsSaves". A reply under "caseassembly/reply <path>" answers instead.

namespace fake {

namespace {

const QString kSettings = QStringLiteral("caseassembly/settings");

bool whole(const QJsonValue& v)
{
    return v.isDouble() && v.toDouble() == double(v.toInteger());
}

bool colour(const QJsonValue& v)
{
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-F]{6}$"));
    return v.isString() && hex.match(v.toString()).hasMatch();
}

// Finds the display name by a linear search of one assignment list. An id that is not in the list
// gets a made-up name, so id 12 becomes "#12" and the save still goes through.
QString nameOf(FakeBackend& backend, const QString& list, const QString& idKey, const QString& nameKey,
               qint64 id)
{
    const QJsonObject data = backend.store().value(QStringLiteral("caseassembly/assignment")).toObject();
    for (const QJsonValue& v : data.value(list).toArray())
        if (v.toObject().value(idKey).toInteger() == id)
            return v.toObject().value(nameKey).toString();
    return QStringLiteral("#%1").arg(id);
}

Response fetchSettings(FakeBackend& backend, const Request& request)
{
    const QString org = request.query.queryItemValue("labOrgId");
    const QJsonValue found = backend.store().value(kSettings).toObject().value(org);
    if (found.isObject())
        return ok(found);
    // An organisation without saved settings gets an empty set in the same shape as a saved one.
    // Nothing is stored here, and `org` that is not a number is answered with "labOrgId" 0.
    return ok(QJsonObject{{"labOrgId", org.toLongLong()},
                          {"modifiedBy", 0},
                          {"PathologistList", QJsonArray()},
                          {"ReadingLocationList", QJsonArray()}});
}

std::optional<QString> badPathologist(const QJsonValue& v)
{
    const QJsonObject e = v.toObject();
    // Five keys in total plus a check on each of the five names means no key can be missing or
    // extra: a missing one reads as undefined and fails its type test. An entry that is no object
    // has no keys and fails on the count. Key order inside an entry is not checked.
    if (e.keys().size() != 5 || !whole(e.value("userId")) || !colour(e.value("fontColor")) ||
        !colour(e.value("backgroundColor")) || !e.value("isDeleted").isBool() || !whole(e.value("userOrgId")))
        return QStringLiteral(
            "pathologist entry must be {userId, fontColor, backgroundColor, isDeleted, userOrgId}");
    return std::nullopt;
}

std::optional<QString> badLocation(const QJsonValue& v)
{
    const QJsonObject e = v.toObject();
    if (e.keys().size() != 2 || !whole(e.value("accountId")) || !e.value("isDeleted").isBool())
        return QStringLiteral("location entry must be {accountId, isDeleted}");
    return std::nullopt;
}

// Replaces or removes the entry whose `idKey` matches; appends a new one.
QJsonArray apply(QJsonArray saved, const QJsonObject& entry, const QString& idKey)
{
    // Only the first match is handled. With saved ids 3, 5, 8, an entry for 5 is taken out at
    // index 1 and put back at index 1, so the order stays; with "isDeleted" true the result is 3,
    // 8.
    for (qsizetype i = 0; i < saved.size(); ++i)
        if (saved.at(i).toObject().value(idKey).toInteger() == entry.value(idKey).toInteger()) {
            saved.removeAt(i);
            if (entry.value("isDeleted").toBool())
                return saved;
            saved.insert(i, entry);
            return saved;
        }
    // Removing an entry that was never saved is no error and leaves the list as it was.
    if (!entry.value("isDeleted").toBool())
        saved.append(entry);
    return saved;
}

Response saveSettings(FakeBackend& backend, const Request& request)
{
    // The key order has to come from bodyKeys(), since QJsonObject sorts its keys and no longer
    // knows the order sent.
    const QStringList keys = request.bodyKeys();
    const QJsonObject body = request.json();
    // The size test must stay first: it guards the at() calls. With three keys the third may be
    // either list; with four, the pathologists come before the locations.
    const bool keysOk =
        keys.size() >= 3 && keys.size() <= 4 && keys.at(0) == "modifiedBy" && keys.at(1) == "labOrgId" &&
        (keys.size() == 3 ? (keys.at(2) == "pathologistList" || keys.at(2) == "readingLocationList")
                          : (keys.at(2) == "pathologistList" && keys.at(3) == "readingLocationList"));
    if (!keysOk)
        return Response::error(400,
                               "keys " + keys.join(',') +
                                   ", expected modifiedBy,labOrgId[,pathologistList][,readingLocationList]");
    if (!whole(body.value("modifiedBy")) || !whole(body.value("labOrgId")))
        return Response::error(400, "\"modifiedBy\" and \"labOrgId\" must be whole numbers");
    if (body.value("modifiedBy").toInteger() <= 0)
        return Response::error(400, "\"modifiedBy\" must name a signed-in user");
    // An absent list and an empty one both give an empty array here, so the check below asks
    // contains() to let the first pass and refuse the second.
    const QJsonArray paths = body.value("pathologistList").toArray();
    const QJsonArray locations = body.value("readingLocationList").toArray();
    if ((body.contains("pathologistList") && (!body.value("pathologistList").isArray() || paths.isEmpty())) ||
        (body.contains("readingLocationList") &&
         (!body.value("readingLocationList").isArray() || locations.isEmpty())))
        return Response::error(400, "a list sent must hold entries");
    for (const QJsonValue& v : paths)
        if (auto bad = badPathologist(v))
            return Response::error(400, *bad);
    for (const QJsonValue& v : locations)
        if (auto bad = badLocation(v))
            return Response::error(400, *bad);

    // The number is turned back into text to make the store key, the same key that a fetch looks
    // up with its query text.
    const QString org = QString::number(body.value("labOrgId").toInteger());
    QJsonObject all = backend.store().value(kSettings).toObject();
    // The stored names start with a capital, "PathologistList", while the body uses
    // "pathologistList"; mixing them up would read an empty list and lose the saved entries.
    QJsonObject settings = all.value(org).toObject();
    QJsonArray savedPaths = settings.value("PathologistList").toArray();
    for (const QJsonValue& v : paths) {
        QJsonObject e = v.toObject();
        e.insert("userDisplayName",
                 nameOf(backend, "pathologists", "PathUserID", "PathName", e.value("userId").toInteger()));
        // Each round works on the result of the one before, so if a body names the same user
        // twice, the later entry wins.
        savedPaths = apply(savedPaths, e, "userId");
    }
    QJsonArray savedLocations = settings.value("ReadingLocationList").toArray();
    for (const QJsonValue& v : locations) {
        QJsonObject e = v.toObject();
        e.insert("displayName",
                 nameOf(backend, "locations", "accountId", "accountName", e.value("accountId").toInteger()));
        savedLocations = apply(savedLocations, e, "accountId");
    }
    settings.insert("labOrgId", body.value("labOrgId"));
    settings.insert("modifiedBy", body.value("modifiedBy"));
    settings.insert("PathologistList", savedPaths);
    settings.insert("ReadingLocationList", savedLocations);
    all.insert(org, settings);
    backend.store().insert(kSettings, all);
    QJsonArray saves = backend.store().value("caseassembly/settingsSaves").toArray();
    // The log keeps the body as sent, without the display names added above.
    saves.append(body);
    backend.store().insert("caseassembly/settingsSaves", saves);
    return ok(QJsonValue(QJsonValue::Null), "Settings saved");
}

FakeBackend::Handler canned(FakeBackend* backend, const QString& path, FakeBackend::Handler handler)
{
    // The reply is looked up at request time, so one put into the store after installation works
    // from the next request on. It skips the handler with all its checks and saves nothing.
    return [backend, path, handler](const Request& r) {
        const QJsonValue reply = backend->store().value(QStringLiteral("caseassembly/reply ") + path);
        if (reply.isObject())
            return Response::json(reply);
        return handler(r);
    };
}

} // namespace

void installCaseAssemblySettingsRoutes(FakeBackend& backend)
{
    // Seeding replaces the settings and empties the list of saves. `path` is given twice per route
    // below, and both must agree or a prepared reply is never found.
    backend.store().insert(kSettings, FakeBackend::fixture("caseassembly/settings.json"));
    backend.store().insert("caseassembly/settingsSaves", QJsonArray());
    FakeBackend* b = &backend;
    backend.route("GET", "/api/v1/caseassembly/fetchsettings",
                  canned(b, "/api/v1/caseassembly/fetchsettings",
                         [b](const Request& r) { return fetchSettings(*b, r); }));
    backend.route("POST", "/api/v1/caseassembly/savesettings",
                  canned(b, "/api/v1/caseassembly/savesettings",
                         [b](const Request& r) { return saveSettings(*b, r); }));
}

} // namespace fake
