/*
 * Reads slide packages, their details and slides, creators and addresses from JSON, and writes
 * these and the package list filter back. Package data is read with fallbacks for missing keys,
 * whereas creator entries use the require readers. SlidePackageDetailsModel::fromJson builds its
 * slides through PackageSlideModel::fromJson, and its toJson writes them as a nested array.
 * Creator entries can then be grouped with mergeByPerson, after which userIdsString gives the ids
 * of the whole group. The records share no mutable state.
 */
#include "data/models/SlidePackageModels.h"

#include "data/models/JsonRead.h"

using namespace Qt::StringLiterals;

// Most missing numbers and texts take the reader's own fallback, but the three status flags at the
// end are given true explicitly, so a reply without them leaves all three set.
CaseAssemblyPackageModel CaseAssemblyPackageModel::fromJson(const QJsonObject& map)
{
    CaseAssemblyPackageModel p;
    p.labAccountId = json::integer(map, u"labAccountId"_s);
    p.packageId = json::integer(map, u"packageId"_s);
    p.packageNumber = json::string(map, u"packageNumber"_s);
    p.createdById = json::integer(map, u"createdById"_s);
    p.createdBy = json::string(map, u"createdBy"_s);
    p.createdDate = json::string(map, u"createdDate"_s);
    p.receiverUserName = json::string(map, u"receiverUserName"_s);
    // Older replies name the destination "destinationAccountId"; the short key wins when both come.
    const QString destinationKey = json::isNullish(map.value(u"destinationAcctId"_s))
                                       ? u"destinationAccountId"_s
                                       : u"destinationAcctId"_s;
    // The choice depends on null or absence, not on the number: a null "destinationAcctId" beside
    // "destinationAccountId" 7 gives 7, while a short key holding 0 gives 0 and the 7 is ignored.
    p.destinationAcctId = json::integer(map, destinationKey);
    p.destinationLocationName = json::string(map, u"destinationLocationName"_s);
    p.countOfSlides = json::integer(map, u"countOfSlides"_s);
    p.courierName = json::string(map, u"courierName"_s);
    p.trackingNumber = json::string(map, u"trackingNumber"_s);
    p.receiverUserId = json::integer(map, u"receiverUserId"_s);
    p.receiverAcctId = json::integer(map, u"receiverAcctId"_s);
    p.receiverLocationName = json::string(map, u"receiverLocationName"_s);
    p.createdByStatus = json::boolean(map, u"createdByStatus"_s, true);
    p.pathologistStatus = json::boolean(map, u"pathologistStatus"_s, true);
    p.shipToStatus = json::boolean(map, u"shipToStatus"_s, true);
    return p;
}

OrderedJson CaseAssemblyPackageModel::toJson() const
{
    OrderedJson out;
    out.insert(u"labAccountId"_s, labAccountId);
    out.insert(u"packageId"_s, packageId);
    out.insert(u"packageNumber"_s, packageNumber);
    out.insert(u"createdById"_s, createdById);
    out.insert(u"createdBy"_s, createdBy);
    out.insert(u"createdDate"_s, createdDate);
    out.insert(u"receiverUserName"_s, receiverUserName);
    out.insert(u"destinationAcctId"_s, destinationAcctId);
    // The same id goes out under both names, so a reader that knows either key finds it.
    out.insert(u"destinationAccountId"_s, destinationAcctId);
    out.insert(u"destinationLocationName"_s, destinationLocationName);
    out.insert(u"countOfSlides"_s, countOfSlides);
    out.insert(u"courierName"_s, courierName);
    out.insert(u"trackingNumber"_s, trackingNumber);
    out.insert(u"receiverUserId"_s, receiverUserId);
    out.insert(u"receiverAcctId"_s, receiverAcctId);
    out.insert(u"receiverLocationName"_s, receiverLocationName);
    out.insert(u"createdByStatus"_s, createdByStatus);
    out.insert(u"pathologistStatus"_s, pathologistStatus);
    out.insert(u"shipToStatus"_s, shipToStatus);
    return out;
}

// Pairs a JSON key with its column caption, in display order. The keys are among those toJson
// writes, so renaming one there means renaming it here too. The list is built once, on the first
// call, and the returned reference stays valid until the program shuts down.
const QList<QPair<QString, QString>>& CaseAssemblyPackageModel::tableHeaders()
{
    static const QList<QPair<QString, QString>> headers{
        {u"packageNumber"_s, u"Package#"_s},          {u"receiverUserName"_s, u"Pathologist"_s},
        {u"destinationLocationName"_s, u"Ship to"_s}, {u"createdBy"_s, u"Created By"_s},
        {u"createdDate"_s, u"Created Date"_s},        {u"countOfSlides"_s, u"Slides"_s},
    };
    return headers;
}

PackageSlideModel PackageSlideModel::fromJson(const QJsonObject& map)
{
    PackageSlideModel s;
    s.caseId = json::integer(map, u"caseId"_s);
    s.priority = json::string(map, u"priority"_s);
    s.accessionNumber = json::string(map, u"accessionNumber"_s);
    s.patientName = json::string(map, u"patientName"_s);
    s.physicianName = json::string(map, u"physicianName"_s);
    s.physicianLocation = json::string(map, u"physicianLocation"_s);
    s.scannedBy = json::string(map, u"scannedBy"_s);
    s.slides = json::string(map, u"slides"_s);
    // Read in text form, so an id sent as a number or as a text ends up in the same QString field;
    // slideLabelId below is read as a string only.
    s.slideMaterialId = json::text(map, u"slideMaterialId"_s, QString());
    s.slideLabelId = json::string(map, u"slideLabelId"_s);
    s.displayLabel = json::string(map, u"displayLabel"_s);
    s.sequence = json::integer(map, u"sequence"_s);
    s.siteDisplayName = json::string(map, u"siteDisplayName"_s);
    s.procedureDisplayName = json::string(map, u"procedureDisplayName"_s);
    s.pathUserId = json::integer(map, u"pathUserId"_s);
    s.pathAccountId = json::integer(map, u"pathAccountId"_s);
    s.caseStatus = json::string(map, u"status"_s);
    s.labAccountId = json::integer(map, u"labAccountId"_s);
    s.caseType = json::string(map, u"caseType"_s);
    s.services = json::string(map, u"services"_s);
    return s;
}

OrderedJson PackageSlideModel::toJson() const
{
    OrderedJson out;
    out.insert(u"caseId"_s, caseId);
    out.insert(u"priority"_s, priority);
    out.insert(u"accessionNumber"_s, accessionNumber);
    out.insert(u"patientName"_s, patientName);
    out.insert(u"physicianName"_s, physicianName);
    out.insert(u"physicianLocation"_s, physicianLocation);
    out.insert(u"scannedBy"_s, scannedBy);
    out.insert(u"slides"_s, slides);
    out.insert(u"slideMaterialId"_s, slideMaterialId);
    out.insert(u"slideLabelId"_s, slideLabelId);
    out.insert(u"displayLabel"_s, displayLabel);
    out.insert(u"sequence"_s, sequence);
    out.insert(u"siteDisplayName"_s, siteDisplayName);
    out.insert(u"procedureDisplayName"_s, procedureDisplayName);
    out.insert(u"pathUserId"_s, pathUserId);
    out.insert(u"pathAccountId"_s, pathAccountId);
    out.insert(u"caseStatus"_s, caseStatus);
    out.insert(u"labAccountId"_s, labAccountId);
    out.insert(u"caseType"_s, caseType);
    out.insert(u"services"_s, services);
    return out;
}

// The slide count is kept as the text the server sent and is not derived from the slide list, so
// the two can differ.
SlidePackageDetailsModel SlidePackageDetailsModel::fromJson(const QJsonObject& map)
{
    SlidePackageDetailsModel d;
    d.caseId = json::integer(map, u"caseId"_s);
    d.caseType = json::string(map, u"caseType"_s);
    d.caseStatus = json::string(map, u"caseStatus"_s);
    d.services = json::string(map, u"services"_s);
    d.packageId = json::integer(map, u"packageId"_s);
    d.recipientName = json::string(map, u"recipientName"_s);
    d.destinationLocationName = json::string(map, u"destinationLocationName"_s);
    d.trackingNumber = json::string(map, u"trackingNumber"_s);
    d.packageNumber = json::string(map, u"packageNumber"_s);
    d.carrier = json::string(map, u"carrier"_s);
    d.totalSlides = json::string(map, u"totalSlides"_s);
    d.createdBy = json::string(map, u"createdBy"_s);
    d.receiverName = json::string(map, u"receiverName"_s);
    d.receivedBy = json::string(map, u"receivedBy"_s);
    d.receiverAccountName = json::string(map, u"receiverAccountName"_s);
    d.address1 = json::string(map, u"address1"_s);
    d.address2 = json::string(map, u"address2"_s);
    d.zip = json::string(map, u"zip"_s);
    d.state = json::string(map, u"state"_s);
    d.city = json::string(map, u"city"_s);
    d.labAccountId = json::integer(map, u"labAccountId"_s);
    d.destinationAccountId = json::integer(map, u"destinationAccountId"_s);
    d.addressId = json::integer(map, u"AddressId"_s);
    // Runs PackageSlideModel::fromJson on the entries of the nested list; note the capital P of
    // the key, which toJson repeats.
    d.packageSlides =
        json::objectList<PackageSlideModel>(map, u"PackageSlides"_s, PackageSlideModel::fromJson);
    return d;
}

OrderedJson SlidePackageDetailsModel::toJson() const
{
    OrderedJson out;
    out.insert(u"caseId"_s, caseId);
    out.insert(u"caseType"_s, caseType);
    out.insert(u"packageId"_s, packageId);
    out.insert(u"recipientName"_s, recipientName);
    out.insert(u"destinationLocationName"_s, destinationLocationName);
    out.insert(u"trackingNumber"_s, trackingNumber);
    out.insert(u"packageNumber"_s, packageNumber);
    out.insert(u"carrier"_s, carrier);
    out.insert(u"caseStatus"_s, caseStatus);
    out.insert(u"services"_s, services);
    out.insert(u"totalSlides"_s, totalSlides);
    out.insert(u"createdBy"_s, createdBy);
    out.insert(u"receiverName"_s, receiverName);
    out.insert(u"receivedBy"_s, receivedBy);
    out.insert(u"receiverAccountName"_s, receiverAccountName);
    out.insert(u"address1"_s, address1);
    out.insert(u"address2"_s, address2);
    out.insert(u"zip"_s, zip);
    out.insert(u"state"_s, state);
    out.insert(u"city"_s, city);
    out.insert(u"PackageSlides"_s, OrderedJson::arrayOf(packageSlides));
    out.insert(u"labAccountId"_s, labAccountId);
    out.insert(u"destinationAccountId"_s, destinationAccountId);
    out.insert(u"addressId"_s, addressId);
    return out;
}

// Only the slides and the total can be changed, and neither is worked out from the other.
// Replacing five slides with three without also passing totalSlides leaves the total at "5", so
// callers should set both together.
SlidePackageDetailsModel SlidePackageDetailsModel::copyWith(const Changes& changes) const
{
    SlidePackageDetailsModel d = *this;
    d.packageSlides = changes.packageSlides.value_or(packageSlides);
    d.totalSlides = changes.totalSlides.value_or(totalSlides);
    return d;
}

// Writes every key whether or not its filter is set: an unset text goes out as "" and an unset
// number as 0. In the output, an unset pathologistUserId therefore looks the same as one set to 0.
// The account, status and page number are inserted as they are.
OrderedJson CaseAssemblyFilterModel::toJson() const
{
    const auto text = [](const std::optional<QString>& v) { return v.value_or(QString()); };
    const auto number = [](const std::optional<qint64>& v) { return v.value_or(0); };
    OrderedJson out;
    out.insert(u"labAccountId"_s, labAccountId);
    out.insert(u"status"_s, status);
    out.insert(u"packageNumber"_s, text(packageNumber));
    out.insert(u"createdBy"_s, text(createdBy));
    out.insert(u"createdDate"_s, text(createdDate));
    out.insert(u"pathologist"_s, text(pathologist));
    out.insert(u"pathologistUserId"_s, number(pathologistUserId));
    out.insert(u"locationName"_s, text(locationName));
    out.insert(u"destinationAcctId"_s, number(destinationAcctId));
    out.insert(u"sentDate"_s, text(sentDate));
    out.insert(u"pageNumber"_s, pageNumber);
    out.insert(u"dateFilterType"_s, text(dateFilterType));
    out.insert(u"createdDateFrom"_s, text(createdDateFrom));
    out.insert(u"createdDateTo"_s, text(createdDateTo));
    return out;
}

// All four keys are required. userIds is not read from JSON and not written by toJson; it is
// filled in by mergeByPerson.
CaseAssemblyCreatedByModel CaseAssemblyCreatedByModel::fromJson(const QJsonObject& map)
{
    CaseAssemblyCreatedByModel c;
    c.userId = json::requireInteger(map, u"userId"_s);
    c.formattedDisplayName = json::requireString(map, u"FormattedDisplayName"_s);
    c.commonkey = json::requireString(map, u"commonkey"_s);
    c.guid = json::requireString(map, u"guid"_s);
    return c;
}

OrderedJson CaseAssemblyCreatedByModel::toJson() const
{
    OrderedJson out;
    out.insert(u"userId"_s, userId);
    out.insert(u"FormattedDisplayName"_s, formattedDisplayName);
    out.insert(u"commonkey"_s, commonkey);
    out.insert(u"guid"_s, guid);
    return out;
}

// Gives the comma-separated ids of a merged entry, or the single userId when there is no list or
// the list is empty. With userIds 12 and 40 the result is "12,40"; an unmerged entry with userId
// 12 gives "12".
QString CaseAssemblyCreatedByModel::userIdsString() const
{
    if (!userIds || userIds->isEmpty())
        return QString::number(userId);
    QStringList ids;
    for (qint64 id : *userIds)
        ids.append(QString::number(id));
    return ids.join(u',');
}

// Joins entries that agree in both formattedDisplayName and commonkey, keeping the order of first
// appearance. The first entry of a group supplies userId and guid; later ones add only their
// userId. For ids 3, 8 and 5 where the first and last are the same person, the result is two
// entries: one with userIds 3 and 5, and one with userId 8 and no list. The search is linear per
// entry, which suits short lists.
QList<CaseAssemblyCreatedByModel>
CaseAssemblyCreatedByModel::mergeByPerson(const QList<CaseAssemblyCreatedByModel>& entries)
{
    QList<CaseAssemblyCreatedByModel> out;
    // Runs parallel to out: ids[i] collects the user ids of out[i], so the two must be appended to
    // together.
    QList<QList<qint64>> ids;
    for (const CaseAssemblyCreatedByModel& entry : entries) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < out.size(); ++i) {
            if (out[i].formattedDisplayName == entry.formattedDisplayName &&
                out[i].commonkey == entry.commonkey) {
                at = i;
                break;
            }
        }
        if (at < 0) {
            CaseAssemblyCreatedByModel first = entry;
            // Drops any list from an earlier merge, because grouping starts again from userId
            // alone. Pass unmerged entries, or the ids gathered before are lost.
            first.userIds.reset();
            out.append(first);
            ids.append(QList<qint64>{entry.userId});
        } else {
            // Repeated ids are not filtered: the same entry given twice yields its id twice.
            ids[at].append(entry.userId);
        }
    }
    for (qsizetype i = 0; i < out.size(); ++i) {
        // A person with a single entry keeps userIds unset, so a set list means that at least two
        // entries were joined.
        if (ids[i].size() >= 2)
            out[i].userIds = ids[i];
    }
    return out;
}

// The address parts are read in text form, so a zip sent as a number is still kept; only addressId
// is an integer.
AddressModel AddressModel::fromJson(const QJsonObject& map)
{
    AddressModel a;
    a.addressLabel = json::text(map, u"addressLabel"_s, QString());
    a.addressId = json::integer(map, u"addressId"_s);
    a.address1 = json::text(map, u"address1"_s, QString());
    a.address2 = json::text(map, u"address2"_s, QString());
    a.zip = json::text(map, u"zip"_s, QString());
    a.state = json::text(map, u"state"_s, QString());
    a.city = json::text(map, u"city"_s, QString());
    return a;
}

OrderedJson AddressModel::toJson() const
{
    OrderedJson out;
    out.insert(u"addressLabel"_s, addressLabel);
    out.insert(u"addressId"_s, addressId);
    out.insert(u"address1"_s, address1);
    out.insert(u"address2"_s, address2);
    out.insert(u"zip"_s, zip);
    out.insert(u"state"_s, state);
    out.insert(u"city"_s, city);
    return out;
}

// Joins the non-empty parts with commas and puts the zip on its own line, so a missing part leaves
// no stray separator. "1 Main St", "", "Springfield", "IL" and "62701" give "1 Main St,
// Springfield, IL", then a line break and "62701". With only a zip the text begins with the line
// break, and with nothing set it is empty.
QString AddressModel::fullAddress() const
{
    QStringList parts;
    for (const QString& part : {address1, address2, city, state}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    QString out = parts.join(u", "_s);
    if (!zip.isEmpty())
        out += u'\n' + zip;
    return out;
}
