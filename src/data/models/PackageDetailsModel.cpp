/*
 * Maps a courier package and its nested facility entries, sample-type counts and scanned ids to
 * and from JSON. PackageDetailsModel reads and writes its facility entries through their own
 * fromJson and toJson, and these do the same for their lists. Edits go through copyWith, which
 * returns a changed copy and leaves the source alone. To change one scanned id, copy that item,
 * put it in a new list, pass the list to the facility's copyWith, then pass the new facility list
 * to the package's.
 */
#include "data/models/PackageDetailsModel.h"

#include "data/models/JsonRead.h"
#include "data/models/ReceivingAreaOrderingFacility.h"

namespace {

// Only 1 or true mean deleted: a reply that leaves the flag out must not mark a live facility
// deleted at the next save.
bool readIntegerDeletedFlag(const QJsonObject& map, const QString& key)
{
    const QJsonValue v = json::asIs(map, key);
    if (v.isBool())
        return v.toBool();
    // The number 1 counts as deleted; 0, 2, null and the text "1" do not.
    return v.isDouble() && v.toDouble() == 1.0;
}

// Reads a decimal id held as text. "0012" gives 12, while an empty text, "12a" or a number too
// large for 64 bits gives 0, so the caller cannot tell a bad id from a real 0.
qint64 parsedIdOrZero(const QString& text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok, 10);
    return ok ? n : 0;
}

} // namespace

SampleTypes SampleTypes::fromJson(const QJsonObject& map)
{
    SampleTypes m;
    m.name = json::string(map, "name");
    // Kept as a raw JSON value because the count may arrive as a number or as text. toJson hands
    // the same value back, so 3 stays 3 and "3" stays "3".
    m.value = json::asIsOrNull(map, "value");
    m.type = json::string(map, "type");
    return m;
}

OrderedJson SampleTypes::toJson() const
{
    OrderedJson out;
    out.insert("name", name);
    out.insert("value", value);
    out.insert("type", type);
    return out;
}

SampleTypes SampleTypes::copyWith(const Changes& changes) const
{
    SampleTypes out = *this;
    // The line above also copied the identity, which is all that operator== compares. Replacing it
    // gives the edited copy an identity of its own.
    out.identity = {};
    // Tests whether a change was given, not what it holds: a given null value still overwrites the
    // count.
    if (changes.value)
        out.value = *changes.value;
    return out;
}

ScannedRecipient ScannedRecipient::fromJson(const QJsonObject& map)
{
    ScannedRecipient m;
    m.scannedId = json::string(map, "scannedId");
    // A plain boolean that must be present, unlike the facility entry's flag of the same name,
    // which may be missing or numeric.
    m.isDeleted = json::requireBoolean(map, "isDeleted");
    return m;
}

OrderedJson ScannedRecipient::toJson() const
{
    OrderedJson out;
    out.insert("scannedId", scannedId);
    out.insert("isDeleted", isDeleted);
    return out;
}

ScannedRecipient ScannedRecipient::copyWith(const Changes& changes) const
{
    ScannedRecipient out = *this;
    out.identity = {};
    if (changes.isDeleted)
        out.isDeleted = *changes.isDeleted;
    return out;
}

PackageLocationDetails PackageLocationDetails::fromJson(const QJsonObject& map)
{
    PackageLocationDetails m;
    m.facilityAccountID = json::integer(map, "facilityAccountID");
    m.facilityOrgID = json::integer(map, "facilityOrgID");
    m.facilityDisplayName = json::string(map, "facilityDisplayName");
    m.facilityAddress1 = json::string(map, "facilityAddress1");
    m.facilityAddress2 = json::string(map, "facilityAddress2");
    m.numberOfSpecimens = json::integer(map, "numberOfSpecimens");
    m.isDeleted = readIntegerDeletedFlag(map, "isDeleted");
    m.accountCode = json::string(map, "accountCode");
    m.locationCode = json::string(map, "locationCode");
    // Each list names the element's own reader, so the required "isDeleted" of a scanned id is
    // checked while the facility is being read.
    m.propertyTypes = json::objectList<SampleTypes>(map, "propertyTypes", &SampleTypes::fromJson);
    m.scannedRecipients =
        json::objectList<ScannedRecipient>(map, "scannedRecipients", &ScannedRecipient::fromJson);
    m.attachements =
        json::objectList<ReceivingAttachment>(map, "attachements", &ReceivingAttachment::fromJson);
    return m;
}

// Copies the ids, display name, addresses and codes of the picked facility. The specimen count
// stays 0, the deleted flag false and the three lists empty, as the member defaults leave them.
PackageLocationDetails
PackageLocationDetails::fromOrderingFacility(const ReceivingAreaOrderingFacility& facility)
{
    PackageLocationDetails m;
    m.facilityAccountID = parsedIdOrZero(facility.accountID);
    m.facilityOrgID = parsedIdOrZero(facility.orgID);
    m.facilityDisplayName = facility.displayName;
    m.facilityAddress1 = facility.address1;
    m.facilityAddress2 = facility.address2;
    m.accountCode = facility.accountCode;
    m.locationCode = facility.locationCode;
    return m;
}

OrderedJson PackageLocationDetails::toJson() const
{
    OrderedJson out;
    out.insert("facilityAccountID", facilityAccountID);
    out.insert("facilityOrgID", facilityOrgID);
    out.insert("facilityDisplayName", facilityDisplayName);
    out.insert("facilityAddress1", facilityAddress1);
    out.insert("facilityAddress2", facilityAddress2);
    out.insert("numberOfSpecimens", numberOfSpecimens);
    // The conditional picks the integer constructor of OrderedJson. Passing the bool itself would
    // write true or false in place of 1 or 0.
    out.insert("isDeleted", isDeleted ? 1 : 0);
    out.insert("propertyTypes", OrderedJson::arrayOf(propertyTypes));
    out.insert("scannedRecipients", OrderedJson::arrayOf(scannedRecipients));
    out.insert("attachements", OrderedJson::arrayOf(attachements));
    // The two codes come after the lists here, although fromJson reads them before; the written
    // order is set by these inserts alone.
    out.insert("accountCode", accountCode);
    out.insert("locationCode", locationCode);
    return out;
}

// Changes has no members for the facility's ids, name, addresses or codes, so an edit cannot move
// an entry to another facility. An unset member keeps the old value, while a given empty list
// clears the old one.
PackageLocationDetails PackageLocationDetails::copyWith(const Changes& changes) const
{
    PackageLocationDetails out = *this;
    out.identity = {};
    if (changes.numberOfSpecimens)
        out.numberOfSpecimens = *changes.numberOfSpecimens;
    if (changes.isDeleted)
        out.isDeleted = *changes.isDeleted;
    if (changes.propertyTypes)
        out.propertyTypes = *changes.propertyTypes;
    if (changes.scannedRecipients)
        out.scannedRecipients = *changes.scannedRecipients;
    if (changes.attachements)
        out.attachements = *changes.attachements;
    return out;
}

PackageDetailsModel PackageDetailsModel::fromJson(const QJsonObject& map)
{
    PackageDetailsModel m;
    m.trackingNumber = json::string(map, "trackingNumber");
    m.packageId = json::integer(map, "packageId");
    m.packageLocationDetails = json::objectList<PackageLocationDetails>(map, "packageLocationDetails",
                                                                        &PackageLocationDetails::fromJson);
    m.labAccountId = json::integer(map, "labAccountId");
    m.labOrgId = json::integer(map, "labOrgId");
    m.packageStatus = json::string(map, "packageStatus");
    m.createdBy = json::integer(map, "createdBy");
    m.createdDate = json::string(map, "createdDate");
    m.workStationId = json::string(map, "workStationId");
    m.propertyTypesXML = json::string(map, "propertyTypesXML");
    return m;
}

// Facility entries marked deleted are written along with the others and carry their flag, because
// the list is not filtered.
OrderedJson PackageDetailsModel::toJson() const
{
    OrderedJson out;
    out.insert("trackingNumber", trackingNumber);
    out.insert("packageId", packageId);
    out.insert("packageLocationDetails", OrderedJson::arrayOf(packageLocationDetails));
    out.insert("labAccountId", labAccountId);
    out.insert("labOrgId", labOrgId);
    out.insert("packageStatus", packageStatus);
    out.insert("createdBy", createdBy);
    out.insert("createdDate", createdDate);
    out.insert("workStationId", workStationId);
    out.insert("propertyTypesXML", propertyTypesXML);
    return out;
}

// Fills in who, when and where for a new package. The id stays 0 and the facility list empty, and
// both can be supplied later through copyWith.
PackageDetailsModel PackageDetailsModel::empty(const QString& trackingNumber, qint64 createdBy,
                                               const QString& createdDate, qint64 labAccountId,
                                               qint64 labOrgId, const QString& workStationId)
{
    PackageDetailsModel m;
    m.trackingNumber = trackingNumber;
    m.createdBy = createdBy;
    m.createdDate = createdDate;
    m.labAccountId = labAccountId;
    m.labOrgId = labOrgId;
    m.workStationId = workStationId;
    m.packageStatus = QStringLiteral("Received");
    return m;
}

PackageDetailsModel PackageDetailsModel::copyWith(const Changes& changes) const
{
    PackageDetailsModel out = *this;
    // Only the package gets a new identity here. Facility entries that are not replaced are copied
    // as they are, without going through their own copyWith.
    out.identity = {};
    if (changes.packageId)
        out.packageId = *changes.packageId;
    if (changes.packageLocationDetails)
        out.packageLocationDetails = *changes.packageLocationDetails;
    return out;
}
