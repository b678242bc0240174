#include "FakeBackend.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

// The package list of the case-assembly home, paged and searched, and the look-ups of its
// filters: the creators (getassociatedusers); the general settings are served by the settings routes.
//
// The list rows are "caseassembly/packages" "rows" (new packages first, then sent ones; more are
// added here so the list has three pages of new packages). "caseassembly/listPageSize" (10) is the
// page size; a page past the end answers "No Content". Data: "caseassembly/creators" (the reply
// list).
//
// Every row is dated back from the moment the back end starts: the 23 new and 6 sent packages
// within the last 20 hours, then two new packages 30 and 40 hours old and one six days old.
// "Last 24 hrs" and "Last 48 hrs" ("dateFilterType" "24" and "48") count back from the moment of
// the request, so a back end left running sees its packages age.

namespace fake {

namespace {

const QString kPackages = QStringLiteral("caseassembly/packages");

const QStringList kFilterKeys{"labAccountId",      "status",       "packageNumber",     "createdBy",
                              "createdDate",       "pathologist",  "pathologistUserId", "locationName",
                              "destinationAcctId", "sentDate",     "pageNumber",        "dateFilterType",
                              "createdDateFrom",   "createdDateTo"};
const QStringList kOpenKeys{"labAccountId", "status", "pageNumber", "pageSize"};

bool whole(const QJsonValue& v)
{
    return v.isDouble() && v.toDouble() == double(v.toInteger());
}

const QString kDateFormat = QStringLiteral("MM/dd/yyyy hh:mm AP");

QString createdAt(const QDateTime& start, int hoursAgo)
{
    return start.addSecs(-qint64(hoursAgo) * 3600).toString(kDateFormat);
}

QJsonObject row(qint64 id, const QString& status, qint64 creatorId, const QString& creator,
                const QString& created, qint64 pathId, const QString& pathName, qint64 locationId,
                const QString& location)
{
    return QJsonObject{{"labAccountId", 5101},
                       {"packageId", id},
                       {"packageNumber", QStringLiteral("PKG-%1").arg(id)},
                       {"createdById", creatorId},
                       {"createdBy", creator},
                       {"createdDate", created},
                       {"receiverUserName", pathName},
                       {"destinationAcctId", locationId},
                       {"destinationLocationName", location},
                       {"countOfSlides", int(id % 7) + 1},
                       {"courierName", ""},
                       {"trackingNumber", ""},
                       {"receiverUserId", pathId},
                       {"receiverAcctId", locationId},
                       {"receiverLocationName", location},
                       {"status", status}};
}

// 21 more new packages (23 with the two of the packages fixture) and 6 sent ones, all of the
// last day; then three older new packages.
void addRows(FakeBackend& backend, const QDateTime& start)
{
    QJsonObject data = backend.store().value(kPackages).toObject();
    QJsonArray rows = data.value("rows").toArray();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QJsonObject r = rows.at(i).toObject();
        r.insert("createdDate", createdAt(start, 1 + int(i)));
        rows.replace(i, r);
    }
    for (int i = 0; i < 21; ++i) {
        const bool lind = i % 3 != 2;
        QJsonObject r = row(7003 + i, "new", i % 2 ? 1002 : 1001, i % 2 ? "Noor Haddad" : "Ines Varga",
                            createdAt(start, 3 + (i % 9) * 2), lind ? 9001 : 9002,
                            lind ? "Dr. Ada Lind" : "Dr. Ben Ortiz", lind ? 6001 : 6002,
                            lind ? "Lind Pathology" : "North Lab");
        if (i == 4)
            r.insert("pathologistStatus", false);
        rows.append(r);
    }
    qint64 older = 7024;
    for (int hoursAgo : {30, 40, 6 * 24})
        rows.append(row(older++, "new", 1001, "Ines Varga", createdAt(start, hoursAgo), 9002, "Dr. Ben Ortiz",
                        6002, "North Lab"));
    for (int i = 0; i < 6; ++i)
        rows.append(row(7101 + i, "sent", 1001, "Ines Varga", createdAt(start, 2 + i), 9001, "Dr. Ada Lind",
                        6001, "Lind Pathology"));
    data.insert("rows", rows);
    backend.store().insert(kPackages, data);
}

QDateTime rowCreated(const QJsonObject& r)
{
    return QDateTime::fromString(r.value("createdDate").toString(), kDateFormat);
}

bool matches(const QJsonObject& r, const QJsonObject& body)
{
    const QString status = body.value("status").toString();
    if (!status.isEmpty() && r.value("status").toString().compare(status, Qt::CaseInsensitive) != 0)
        return false;
    const QString number = body.value("packageNumber").toString();
    if (!number.isEmpty() && !r.value("packageNumber").toString().contains(number, Qt::CaseInsensitive))
        return false;
    const qint64 path = body.value("pathologistUserId").toInteger();
    if (path != 0 && r.value("receiverUserId").toInteger() != path)
        return false;
    const qint64 location = body.value("destinationAcctId").toInteger();
    if (location != 0 && r.value("destinationAcctId").toInteger() != location)
        return false;
    const QString creators = body.value("createdBy").toString();
    if (!creators.isEmpty() &&
        !creators.split(',').contains(QString::number(r.value("createdById").toInteger())))
        return false;
    const QString range = body.value("dateFilterType").toString();
    if (range == QLatin1String("CustomRange")) {
        const QDate from = QDate::fromString(body.value("createdDateFrom").toString(), Qt::ISODate);
        const QDate to = QDate::fromString(body.value("createdDateTo").toString(), Qt::ISODate);
        const QDate at = rowCreated(r).date();
        if ((from.isValid() && at < from) || (to.isValid() && at > to))
            return false;
    } else if (range == QLatin1String("24") || range == QLatin1String("48")) {
        if (rowCreated(r) < QDateTime::currentDateTime().addSecs(-range.toLongLong() * 3600))
            return false;
    }
    return true;
}

Response packageList(FakeBackend& backend, const Request& request)
{
    const QStringList keys = request.bodyKeys();
    const bool open = keys == kOpenKeys;
    if (!open && keys != kFilterKeys)
        return Response::error(400, QStringLiteral("keys %1").arg(keys.join(',')));
    const QJsonObject body = request.json();
    for (const QString& key : keys) {
        const bool number = key == "labAccountId" || key == "pathologistUserId" ||
                            key == "destinationAcctId" || key == "pageNumber" || key == "pageSize";
        if (number ? !whole(body.value(key)) : !body.value(key).isString())
            return Response::error(400, QStringLiteral("\"%1\" has the wrong type").arg(key));
    }
    if (body.value("pageNumber").toInteger() < 1)
        return failure("pageNumber must be 1 or more");
    QJsonArray rows;
    for (const QJsonValue& r : backend.store().value(kPackages).toObject().value("rows").toArray())
        if (matches(r.toObject(), open ? QJsonObject{{"status", body.value("status")}} : body))
            rows.append(r);
    const qint64 size = open ? body.value("pageSize").toInteger()
                             : backend.store().value("caseassembly/listPageSize").toInteger(10);
    const qint64 first = (body.value("pageNumber").toInteger() - 1) * size;
    if (size <= 0 || first >= rows.size())
        return ok(QJsonValue(QJsonValue::Null), "No Content");
    QJsonArray page;
    for (qint64 i = first; i < rows.size() && i < first + size; ++i)
        page.append(rows.at(i));
    return ok(QJsonObject{{"Data", page}, {"TotalCount", rows.size()}});
}

Response creators(FakeBackend& backend, const Request& request)
{
    if (request.query.queryItemValue("labAccountId").isEmpty() ||
        request.query.queryItemValue("roleList") != QLatin1String("LabManager,Technician"))
        return failure("labAccountId and roleList are required");
    return ok(backend.store().value("caseassembly/creators").toArray());
}

QJsonObject creator(qint64 id, const QString& name, const QString& key)
{
    return QJsonObject{{"userId", id},
                       {"FormattedDisplayName", name},
                       {"commonkey", key},
                       {"guid", QStringLiteral("g-%1").arg(id)}};
}

} // namespace

void installPackageListRoutes(FakeBackend& backend)
{
    addRows(backend, QDateTime::currentDateTime());
    // Three active pathologists and one marked inactive for the filter's two sections; the others
    // leave "IsActive" out. One of them carries a title.
    QJsonObject assignment = backend.store().value("caseassembly/assignment").toObject();
    QJsonArray pathologists = assignment.value("pathologists").toArray();
    for (qsizetype i = 0; i < pathologists.size(); ++i) {
        QJsonObject p = pathologists.at(i).toObject();
        const qint64 id = p.value("PathUserID").toInteger();
        if (id == 9001 || id == 9002 || id == 9004)
            p.insert("IsActive", true);
        else if (id == 9006)
            p.insert("IsActive", false);
        if (id == 9004)
            p.insert("Title", "Prof.");
        pathologists.replace(i, p);
    }
    assignment.insert("pathologists", pathologists);
    backend.store().insert("caseassembly/assignment", assignment);
    backend.store().insert("caseassembly/listPageSize", 10);
    // The signed-in user (1001), one creator listed twice with blanks around the name.
    backend.store().insert("caseassembly/creators", QJsonArray{creator(1001, "Ines Varga", "ivarga"),
                                                               creator(1002, "Noor Haddad", "nhaddad"),
                                                               creator(1003, "  Noor Haddad ", "nhaddad")});
    FakeBackend* b = &backend;
    auto canned = [b](const QString& path, FakeBackend::Handler handler) -> FakeBackend::Handler {
        return [b, path, handler](const Request& r) {
            const QJsonValue reply = b->store().value(QStringLiteral("caseassembly/reply ") + path);
            return reply.isObject() ? Response::json(reply) : handler(r);
        };
    };
    backend.route(
        "POST", "/api/v1/caseassembly/getpackageslist",
        canned("/api/v1/caseassembly/getpackageslist", [b](const Request& r) { return packageList(*b, r); }));
    backend.route(
        "GET", "/api/v2/masterdata/getassociatedusers",
        canned("/api/v2/masterdata/getassociatedusers", [b](const Request& r) { return creators(*b, r); }));
}

} // namespace fake
