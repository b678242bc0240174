/*
 * Serves four POST routes over arrays kept in the backend's store: one lists the sites of a case
 * type, the others save, delete and swap templates. A handler first refuses a body with wrong keys
 * or JSON types, then reads a copy of the stored array, changes the copy and inserts it back, so a
 * refused request leaves the store as it was. All templates share one array, whatever their
 * organization or case type, and a template's position in it is its place in the display order.
 * Ids and organization numbers are stored as text, so integers from a request are turned into text
 * before they are compared.
 */
#include "FakeBackend.h"

#include <QJsonArray>
#include <cmath>

// Gross-description template administration: body sites of a case type, add or edit, delete and
// re-order. Changes are kept in the grossing templates store the template fetch reads, in display
// order. Store switches: "grossingTemplates/inUse" (ids that cannot be deleted).

namespace fake {

namespace {

// One array for every organization and case type, so a handler must match the organization itself
// before it touches an entry.
const QString kTemplatesKey = QStringLiteral("grossing/templates");
const QString kSitesKey = QStringLiteral("grossingTemplates/sites");
const QString kInUseKey = QStringLiteral("grossingTemplates/inUse");
// Holds the next free id as a number. The install function does not set it, so the first save of a
// new template supplies the starting value.
const QString kNextIdKey = QStringLiteral("grossingTemplates/nextId");

// Returns the error answer to send, or nullopt when the body passes. Handlers call it before
// typed(), so a wrong set of keys is reported ahead of a wrong type.
std::optional<Response> exact(const Request& request, const QStringList& keys)
{
    if (auto bad = FakeBackend::requireKeysInOrder(request, keys))
        return bad;
    // Comparing the member count refuses a body that has the listed keys and something more.
    if (request.json().size() != keys.size())
        return Response::error(400, "unexpected members in the request");
    return std::nullopt;
}

// Checks JSON types by group and returns the first error found. A missing key reads as undefined,
// which is neither text, number nor bool, so it fails here too.
std::optional<Response> typed(const QJsonObject& body, const QStringList& texts, const QStringList& integers,
                              const QStringList& flags = {})
{
    for (const QString& key : texts)
        if (!body.value(key).isString())
            return Response::error(400, QStringLiteral("\"%1\" must be a text").arg(key));
    for (const QString& key : integers) {
        const QJsonValue v = body.value(key);
        // JSON has a single number type, so whole numbers are recognised by their value: 5 and 5.0
        // pass, 5.5 does not.
        if (!v.isDouble() || std::floor(v.toDouble()) != v.toDouble())
            return Response::error(400, QStringLiteral("\"%1\" must be an integer").arg(key));
    }
    for (const QString& key : flags)
        if (!body.value(key).isBool())
            return Response::error(400, QStringLiteral("\"%1\" must be true or false").arg(key));
    // Checked in each call but allowed to be absent, so that routes without this key can share the
    // function; whether it must be there is decided by the key list given to exact().
    const QJsonValue ws = body.value("workStationId");
    if (body.contains("workStationId") && !ws.isString() && !ws.isNull())
        return Response::error(400, "\"workStationId\" must be a text or null");
    return std::nullopt;
}

// Ignores letter case, so "surgical" finds the sites stored under "Surgical". A value that is not
// a text counts as an empty one.
bool sameCaseType(const QJsonValue& a, const QJsonValue& b)
{
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
}

// {caseType, organizationID (integer)}: the sites of the case type, or the empty (204) answer.
Response templateSites(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    if (auto bad = exact(request, {"caseType", "organizationID"}))
        return *bad;
    if (auto bad = typed(body, {"caseType"}, {"organizationID"}))
        return *bad;
    QJsonArray found;
    for (const QJsonValue& s : backend.store().value(kSitesKey).toArray())
        if (sameCaseType(s["casetype"], body["caseType"]))
            found.append(s);
    return found.isEmpty() ? noContent() : ok(found);
}

// Adds a template or replaces one, depending on "modeOfOperation". Every check comes before the
// first write, so a refusal neither uses up an id nor changes the array.
Response saveTemplate(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    if (auto bad =
            exact(request, {"orgGrossTempID", "organizationID", "caseType", "templateName", "summary",
                            "isDefault", "isActive", "userId", "siteId", "modeOfOperation", "workStationId"}))
        return *bad;
    if (auto bad = typed(body, {"orgGrossTempID", "caseType", "templateName", "summary", "modeOfOperation"},
                         {"organizationID", "userId", "siteId"}, {"isDefault", "isActive"}))
        return *bad;
    // Lower-cased first, so "New" and "UPDATE" are accepted as well.
    const QString mode = body["modeOfOperation"].toString().toLower();
    if (mode != "new" && mode != "update")
        return Response::error(400, "\"modeOfOperation\" must be new or update");
    const QString org = QString::number(body["organizationID"].toInteger());
    const QString id = body["orgGrossTempID"].toString();
    if (mode == "new" && id != "0")
        return Response::error(400, "a new template has the id \"0\"");
    // One pass finds the entry to replace and looks for a name clash. Names must be unique within
    // an organization and case type, without regard to letter case.
    QJsonArray all = backend.store().value(kTemplatesKey).toArray();
    int at = -1;
    for (int i = 0; i < all.size(); ++i) {
        const QJsonObject t = all[i].toObject();
        if (t["organizationId"].toString() != org || !sameCaseType(t["caseType"], body["caseType"]))
            continue;
        // The entry with the request's own id is left out of the name test; otherwise an update
        // that keeps its name would be refused as a duplicate of itself.
        if (t["tempID"].toString() == id)
            at = i;
        else if (t["PreferenceName"].toString().compare(body["templateName"].toString(),
                                                        Qt::CaseInsensitive) == 0)
            return failure("already exist", 409);
    }
    // The clash test has run by now, so an update with an unknown id and a name already taken
    // answers 409, not 404.
    if (mode == "update" && at < 0)
        return failure("template not found", 404);
    // Site id 0 stands for all sites. The name also stays "All" when no stored site has the given
    // id.
    QString siteName = QStringLiteral("All");
    const qint64 siteId = body["siteId"].toInteger();
    for (const QJsonValue& s : backend.store().value(kSitesKey).toArray())
        if (s["siteid"].toInteger() == siteId && siteId != 0)
            siteName = s["sitename"].toString();
    QString newId = id;
    if (mode == "new") {
        // With no counter stored yet the first new template gets id 900 and 901 is kept for the
        // next one. Ids of deleted templates are not handed out again, as the counter only moves
        // up.
        const int next = backend.store().value(kNextIdKey).toInt(900);
        backend.store().insert(kNextIdKey, next + 1);
        newId = QString::number(next);
    }
    // The record is built anew from the request, so an update replaces the whole entry. The
    // organization and site numbers go in as text, 141 as "141", which is the form the other
    // handlers compare with.
    const QJsonObject record{{"organizationId", org},
                             {"caseType", body["caseType"]},
                             {"tempID", newId},
                             {"PreferenceName", body["templateName"]},
                             {"PreferenceValue", body["summary"]},
                             {"isDefault", body["isDefault"]},
                             {"IsActive", body["isActive"]},
                             {"SiteName", siteName},
                             {"SiteID", QString::number(siteId)}};
    // Writing back at the same index keeps an updated template's place in the display order; a new
    // one goes to the end.
    if (at >= 0)
        all[at] = record;
    else
        all.append(record);
    backend.store().insert(kTemplatesKey, all);
    return ok(QJsonValue::Null, "ok");
}

// Deletes one template, found by id and organization.
Response deleteTemplate(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    if (auto bad = exact(request, {"orgGrossTempID", "organizationId", "caseType", "workStationId"}))
        return *bad;
    if (auto bad = typed(body, {"caseType"}, {"orgGrossTempID", "organizationId"}))
        return *bad;
    // The id arrives here as an integer, while saving takes it as text; 31 becomes "31" to match
    // both the stored templates and the in-use list.
    const QString id = QString::number(body["orgGrossTempID"].toInteger());
    // Tested before the search, so an id in the list is refused with 400 even when no such
    // template is stored.
    if (backend.store().value(kInUseKey).toArray().contains(QJsonValue(id)))
        return failure("failed to delete template", 400);
    QJsonArray all = backend.store().value(kTemplatesKey).toArray();
    for (int i = 0; i < all.size(); ++i)
        if (all.at(i).toObject()["tempID"].toString() == id &&
            all.at(i).toObject()["organizationId"].toString() ==
                QString::number(body["organizationId"].toInteger())) {
            // Removing shifts the later entries down by one, which is harmless because the loop
            // ends here.
            all.removeAt(i);
            backend.store().insert(kTemplatesKey, all);
            return ok(QJsonValue::Null, "ok");
        }
    return failure("template not found", 404);
}

// Exchanges the positions of two templates and leaves those between them alone: with A, B, C in
// the array, dragging A onto C gives C, B, A. Both ids and the organization are texts in this
// request.
Response swapTemplates(FakeBackend& backend, const Request& request)
{
    const QJsonObject body = request.json();
    if (auto bad =
            exact(request, {"draggedTempID", "swappedTempID", "organizationID", "caseType", "workStationId"}))
        return *bad;
    if (auto bad = typed(body, {"draggedTempID", "swappedTempID", "organizationID", "caseType"}, {}))
        return *bad;
    QJsonArray all = backend.store().value(kTemplatesKey).toArray();
    int a = -1, b = -1;
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).toObject()["organizationId"].toString() != body["organizationID"].toString())
            continue;
        if (all.at(i).toObject()["tempID"].toString() == body["draggedTempID"].toString())
            a = i;
        if (all.at(i).toObject()["tempID"].toString() == body["swappedTempID"].toString())
            b = i;
    }
    // Both must exist within the given organization. The same id sent twice finds one index for
    // both and the swap changes nothing.
    if (a < 0 || b < 0)
        return failure("template not found", 404);
    // Declared as a QJsonValue to take a real copy; with auto it would be a reference into the
    // array, and the next line would overwrite the value it has to keep.
    const QJsonValue held = all[a];
    all[a] = all[b];
    all[b] = held;
    backend.store().insert(kTemplatesKey, all);
    return ok(QJsonValue::Null, "ok");
}

} // namespace

// Writes the starting sites and in-use list over what the store holds under those keys, then
// registers the handlers.
void installGrossingTemplateRoutes(FakeBackend& backend)
{
    backend.store().insert(kSitesKey, QJsonArray{QJsonObject{{"casetype", "Surgical"},
                                                             {"siteid", 141},
                                                             {"sitename", "Colon, right"},
                                                             {"siteorder", 1},
                                                             {"SiteShortName", "CR"},
                                                             {"IsDefaultSite", false}},
                                                 QJsonObject{{"casetype", "Surgical"},
                                                             {"siteid", 142},
                                                             {"sitename", "Skin"},
                                                             {"siteorder", 2},
                                                             {"SiteShortName", "SK"},
                                                             {"IsDefaultSite", false}}});
    // Must be a text, since deleteTemplate looks for the id as a text and a JSON number 31 would
    // not match.
    backend.store().insert(kInUseKey, QJsonArray{"31"});
    // The handlers copy this pointer and use it on each request, so the backend must stay at the
    // same address for as long as requests can arrive.
    FakeBackend* b = &backend;
    backend.route("POST", "/api/v2/masterdata/gettemplatesites",
                  [b](const Request& r) { return templateSites(*b, r); });
    backend.route("POST", "/api/v2/updategrossingtemplates",
                  [b](const Request& r) { return saveTemplate(*b, r); });
    backend.route("POST", "/api/v2/deletegrosstemplate",
                  [b](const Request& r) { return deleteTemplate(*b, r); });
    backend.route("POST", "/api/v2/swapdisplayorder", [b](const Request& r) { return swapTemplates(*b, r); });
}

} // namespace fake
