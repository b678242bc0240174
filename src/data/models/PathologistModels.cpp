/*
 * Converts pathologists, their licences, reading locations and the assembly settings between JSON
 * and records, and adds licence expiry checks and hashing. PathDetails and CaseAssemblyPathModel
 * read many of the same keys, but the first holds plain values and writes camel case keys, while
 * the second keeps most fields optional and writes the keys it read. The payload records feed
 * GeneralSettingsModel, whose two lists are read and written through them. Key case therefore
 * differs from record to record and has to be checked per method.
 */
#include "data/models/PathologistModels.h"

#include "data/models/JsonRead.h"

#include <QHashFunctions>
#include <QLocale>

using namespace Qt::StringLiterals;

PathLicenseDetails PathLicenseDetails::fromJson(const QJsonObject& map)
{
    PathLicenseDetails l;
    // The reader expects "PathUserID" and "Expirydate", while toJson below writes "pathUserId" and
    // "expiryDate". The written form is thus not input for this reader.
    l.pathUserId = json::integer(map, u"PathUserID"_s);
    l.state = json::string(map, u"State"_s);
    l.expiryDate = json::string(map, u"Expirydate"_s);
    l.stateFullName = json::string(map, u"StateFullName"_s);
    return l;
}

OrderedJson PathLicenseDetails::toJson() const
{
    OrderedJson out;
    out.insert(u"pathUserId"_s, pathUserId);
    out.insert(u"state"_s, state);
    out.insert(u"expiryDate"_s, expiryDate);
    out.insert(u"stateFullName"_s, stateFullName);
    return out;
}

// Parses the stored text on demand and leaves expiryDate as it was received. Empty text or another
// layout gives no value.
std::optional<QDateTime> PathLicenseDetails::expiryDateTime() const
{
    // The C locale keeps AM and PM in English whatever the machine's language. Month, day and hour
    // may have one or two digits, and "12:00:00 AM" is midnight at the start of the day. The text
    // names no time zone, so the result is in local time.
    const QDateTime at = QLocale::c().toDateTime(expiryDate.trimmed(), u"M/d/yyyy h:mm:ss AP"_s);
    if (!at.isValid())
        return std::nullopt;
    return at;
}

// A licence without a readable expiry counts as not valid. The limit is inclusive: with an expiry
// of 12:00:00 AM, the licence is valid at that midnight and no longer valid one second later, so
// it does not cover the rest of that day.
bool PathLicenseDetails::isValidAt(const QDateTime& now) const
{
    const std::optional<QDateTime> expiry = expiryDateTime();
    return expiry && *expiry >= now;
}

// Equal records must give equal hashes, so a field mixed in here must also be compared by
// equality. The raw expiry text is hashed, not the parsed time.
size_t qHash(const PathLicenseDetails& l, size_t seed)
{
    return qHashMulti(seed, l.pathUserId, l.state, l.expiryDate, l.stateFullName);
}

// Uses camel case keys even though the pathologist object that contains it uses capitalised ones.
ReadingLocationDetails ReadingLocationDetails::fromJson(const QJsonObject& map)
{
    ReadingLocationDetails r;
    r.accountId = json::integer(map, u"accountId"_s);
    r.accountName = json::text(map, u"accountName"_s);
    r.accountType = json::text(map, u"accountType"_s);
    r.remoteLocationId = json::integer(map, u"remoteLocationId"_s);
    return r;
}

size_t qHash(const ReadingLocationDetails& r, size_t seed)
{
    return qHashMulti(seed, r.accountId, r.accountName, r.accountType, r.remoteLocationId);
}

PathDetails PathDetails::fromJson(const QJsonObject& map)
{
    PathDetails p;
    p.title = json::string(map, u"Title"_s);
    p.pathName = json::string(map, u"PathName"_s);
    p.pathUserId = json::integer(map, u"PathUserID"_s);
    p.accountId = json::integer(map, u"AccountID"_s);
    p.roleName = json::string(map, u"RoleName"_s);
    p.commonKey = json::string(map, u"CommonKey"_s);
    p.npiStatus = json::string(map, u"NPIStatus"_s);
    p.providerStatus = json::string(map, u"ProviderStatus"_s);
    p.caseType = json::string(map, u"CaseType"_s);
    p.isUserOutofOffice = json::boolean(map, u"IsUserOutofOffice"_s);
    p.isThresholdLimitReached = json::boolean(map, u"IsThresholdLimitReached"_s);
    // Both lists go through the element readers above, so a change to a licence or location key
    // takes effect here too.
    p.pathLicenseDetails =
        json::objectList<PathLicenseDetails>(map, u"PathLicenseDetails"_s, PathLicenseDetails::fromJson);
    p.associatedLocations = json::objectList<ReadingLocationDetails>(map, u"AssociatedLocations"_s,
                                                                     ReadingLocationDetails::fromJson);
    return p;
}

// Writes camel case keys, unlike those fromJson reads, and leaves associatedLocations out. Code
// that needs the locations has to take them from the record, not from this output.
OrderedJson PathDetails::toJson() const
{
    OrderedJson out;
    out.insert(u"title"_s, title);
    out.insert(u"pathName"_s, pathName);
    out.insert(u"pathUserId"_s, pathUserId);
    out.insert(u"accountId"_s, accountId);
    out.insert(u"roleName"_s, roleName);
    out.insert(u"commonKey"_s, commonKey);
    out.insert(u"npiStatus"_s, npiStatus);
    out.insert(u"providerStatus"_s, providerStatus);
    out.insert(u"caseType"_s, caseType);
    out.insert(u"isUserOutofOffice"_s, isUserOutofOffice);
    out.insert(u"pathLicenseDetails"_s, OrderedJson::arrayOf(pathLicenseDetails));
    out.insert(u"isThresholdLimitReached"_s, isThresholdLimitReached);
    return out;
}

// Each list is reduced to one hash through the qHash of its elements, then mixed with the plain
// fields. Element order matters: the same licences in another order generally give another hash.
// The associated locations count here although toJson does not write them.
size_t qHash(const PathDetails& p, size_t seed)
{
    return qHashMulti(seed, p.title, p.pathName, p.pathUserId, p.accountId, p.roleName, p.commonKey,
                      p.npiStatus, p.providerStatus, p.caseType, p.isUserOutofOffice,
                      p.isThresholdLimitReached,
                      qHashRange(p.pathLicenseDetails.begin(), p.pathLicenseDetails.end()),
                      qHashRange(p.associatedLocations.begin(), p.associatedLocations.end()));
}

// Keeps each field optional, so a licence that lacks a value can be told apart from one holding 0
// or empty text.
PathLicenseDetailsModel PathLicenseDetailsModel::fromJson(const QJsonObject& map)
{
    PathLicenseDetailsModel l;
    l.pathUserId = json::optInteger(map, u"PathUserID"_s);
    l.state = json::optString(map, u"State"_s);
    l.expiryDate = json::optString(map, u"Expirydate"_s);
    l.stateFullName = json::optString(map, u"StateFullName"_s);
    return l;
}

// Inserts all four keys whether or not they hold a value, under the names fromJson reads, so the
// set and order of keys never vary.
OrderedJson PathLicenseDetailsModel::toJson() const
{
    OrderedJson out;
    out.insert(u"PathUserID"_s, json::orNull(pathUserId));
    out.insert(u"State"_s, json::orNull(state));
    out.insert(u"Expirydate"_s, json::orNull(expiryDate));
    out.insert(u"StateFullName"_s, json::orNull(stateFullName));
    return out;
}

CaseAssemblyPathModel CaseAssemblyPathModel::fromJson(const QJsonObject& map)
{
    CaseAssemblyPathModel p;
    p.title = json::optString(map, u"Title"_s);
    p.pathName = json::optString(map, u"PathName"_s);
    p.pathUserId = json::optInteger(map, u"PathUserID"_s);
    p.accountId = json::optInteger(map, u"AccountID"_s);
    p.roleName = json::optString(map, u"RoleName"_s);
    p.commonKey = json::optString(map, u"CommonKey"_s);
    p.npiStatus = json::optString(map, u"NPIStatus"_s);
    p.providerStatus = json::optString(map, u"ProviderStatus"_s);
    p.caseType = json::optString(map, u"CaseType"_s);
    // The one scalar here that is not optional, so a missing flag is not remembered as missing.
    // IsActive below does keep that difference.
    p.isUserOutofOffice = json::boolean(map, u"IsUserOutofOffice"_s);
    p.pathLicenseDetails = json::objectList<PathLicenseDetailsModel>(map, u"PathLicenseDetails"_s,
                                                                     PathLicenseDetailsModel::fromJson);
    p.userOrgId = json::optInteger(map, u"UserOrgId"_s);
    p.isActive = json::optBoolean(map, u"IsActive"_s);
    return p;
}

OrderedJson CaseAssemblyPathModel::toJson() const
{
    OrderedJson out;
    out.insert(u"Title"_s, json::orNull(title));
    out.insert(u"PathName"_s, json::orNull(pathName));
    out.insert(u"PathUserID"_s, json::orNull(pathUserId));
    out.insert(u"AccountID"_s, json::orNull(accountId));
    out.insert(u"RoleName"_s, json::orNull(roleName));
    out.insert(u"CommonKey"_s, json::orNull(commonKey));
    out.insert(u"NPIStatus"_s, json::orNull(npiStatus));
    out.insert(u"ProviderStatus"_s, json::orNull(providerStatus));
    out.insert(u"CaseType"_s, json::orNull(caseType));
    out.insert(u"IsUserOutofOffice"_s, isUserOutofOffice);
    // An empty licence list is written as an empty array, because arrayOf starts from an array and
    // appends nothing.
    out.insert(u"PathLicenseDetails"_s, OrderedJson::arrayOf(pathLicenseDetails));
    out.insert(u"UserOrgId"_s, json::orNull(userOrgId));
    out.insert(u"IsActive"_s, json::orNull(isActive));
    return out;
}

ReadingLocationModel ReadingLocationModel::fromJson(const QJsonObject& map)
{
    ReadingLocationModel r;
    // The two ids, the name and the type are required, so a location lacking one is rejected. The
    // address parts below use the ordinary string reader.
    r.accountId = json::requireInteger(map, u"accountId"_s);
    r.accountName = json::requireString(map, u"accountName"_s);
    r.accountType = json::requireString(map, u"accountType"_s);
    r.remoteLocationId = json::requireInteger(map, u"remoteLocationId"_s);
    r.address1 = json::string(map, u"address1"_s);
    r.address2 = json::string(map, u"address2"_s);
    r.zip = json::string(map, u"zip"_s);
    r.state = json::string(map, u"state"_s);
    r.city = json::string(map, u"city"_s);
    return r;
}

OrderedJson ReadingLocationModel::toJson() const
{
    OrderedJson out;
    out.insert(u"accountId"_s, accountId);
    out.insert(u"accountName"_s, accountName);
    out.insert(u"accountType"_s, accountType);
    out.insert(u"remoteLocationId"_s, remoteLocationId);
    out.insert(u"address1"_s, address1);
    out.insert(u"address2"_s, address2);
    out.insert(u"zip"_s, zip);
    out.insert(u"state"_s, state);
    out.insert(u"city"_s, city);
    return out;
}

// Reads a pathologist's assignment with its colours. The display name is the one field not read as
// required.
AssemblyPathPayload AssemblyPathPayload::fromJson(const QJsonObject& map)
{
    AssemblyPathPayload p;
    p.userId = json::requireInteger(map, u"userId"_s);
    p.fontColor = json::requireString(map, u"fontColor"_s);
    p.backgroundColor = json::requireString(map, u"backgroundColor"_s);
    p.isDeleted = json::requireBoolean(map, u"isDeleted"_s);
    p.userDisplayName = json::string(map, u"userDisplayName"_s);
    p.userOrgId = json::requireInteger(map, u"userOrgId"_s);
    // What arrives as JSON is taken as already stored, so the record is not marked as pending.
    p.isUnsaved = false;
    return p;
}

// Leaves out userDisplayName and isUnsaved, which stay on this side. A record rebuilt from this
// output has to get its display name from elsewhere.
OrderedJson AssemblyPathPayload::toJson() const
{
    OrderedJson out;
    out.insert(u"userId"_s, userId);
    out.insert(u"fontColor"_s, fontColor);
    out.insert(u"backgroundColor"_s, backgroundColor);
    out.insert(u"isDeleted"_s, isDeleted);
    out.insert(u"userOrgId"_s, userOrgId);
    return out;
}

// Follows the pathologist payload: required id and deleted flag, a display name that is not
// required, and the unsaved mark cleared after reading.
AssemblyLocationPayload AssemblyLocationPayload::fromJson(const QJsonObject& map)
{
    AssemblyLocationPayload l;
    l.accountId = json::requireInteger(map, u"accountId"_s);
    l.isDeleted = json::requireBoolean(map, u"isDeleted"_s);
    l.displayName = json::string(map, u"displayName"_s);
    l.isUnsaved = false;
    return l;
}

// Sends just the account id and the deleted flag; the name and the unsaved mark are not part of
// the body.
OrderedJson AssemblyLocationPayload::toJson() const
{
    OrderedJson out;
    out.insert(u"accountId"_s, accountId);
    out.insert(u"isDeleted"_s, isDeleted);
    return out;
}

GeneralSettingsModel GeneralSettingsModel::fromJson(const QJsonObject& map)
{
    GeneralSettingsModel g;
    g.labOrgId = json::requireInteger(map, u"labOrgId"_s);
    // Both lists must be present, and each element must also satisfy the required keys of its own
    // reader. The list keys start with a capital while labOrgId and modifiedBy do not.
    g.pathologistList = json::requireObjectList<AssemblyPathPayload>(map, u"PathologistList"_s,
                                                                     AssemblyPathPayload::fromJson);
    g.readingLocationList = json::requireObjectList<AssemblyLocationPayload>(
        map, u"ReadingLocationList"_s, AssemblyLocationPayload::fromJson);
    g.modifiedBy = json::requireInteger(map, u"modifiedBy"_s);
    return g;
}

// Writes modifiedBy before the lists, and the lists unfiltered: an entry with isDeleted set is
// sent with its flag, which is how a removal appears in the body.
OrderedJson GeneralSettingsModel::toJson() const
{
    OrderedJson out;
    out.insert(u"labOrgId"_s, labOrgId);
    out.insert(u"modifiedBy"_s, modifiedBy);
    out.insert(u"PathologistList"_s, OrderedJson::arrayOf(pathologistList));
    out.insert(u"ReadingLocationList"_s, OrderedJson::arrayOf(readingLocationList));
    return out;
}
