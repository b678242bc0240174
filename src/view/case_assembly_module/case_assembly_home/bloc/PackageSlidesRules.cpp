/*
 * Turns a package's slides and shipping details into table groups, isolation groups and the values
 * of a send request. For the table, slides are searched first and grouped afterwards. For
 * isolation, the slides of one case are nested by site and cassette: cassetteKey decides which
 * slides belong together, cassetteNumber in which order the cassettes stand. For shipping,
 * fieldsOf, picksOf and receiverOf split the stored details into parts, which sendValues joins
 * into one record.
 */
#include "view/case_assembly_module/case_assembly_home/bloc/PackageSlidesRules.h"

#include <QMap>
#include <QRegularExpression>
#include <algorithm>

namespace packageslides {

QStringList headerTexts()
{
    return {QStringLiteral("Accession#"), QStringLiteral("Patient"),    QStringLiteral("Physician"),
            QStringLiteral("Facility"),   QStringLiteral("Scanned by"), QStringLiteral("Slides")};
}

// Names the column whose value the group headings already carry. An unset groupBy equals neither
// value, so nothing is hidden.
std::optional<QString> hiddenColumn(std::optional<BulkListGroupBy> groupBy)
{
    if (groupBy == BulkListGroupBy::byCase)
        return QStringLiteral("Accession#");
    if (groupBy == BulkListGroupBy::byPathologist)
        return QStringLiteral("Physician");
    return std::nullopt;
}

// Storing byAll as nullopt gives "no grouping" a single stored form; tableGroups accepts both.
std::optional<BulkListGroupBy> storedChoice(BulkListGroupBy chosen)
{
    if (chosen == BulkListGroupBy::byAll)
        return std::nullopt;
    return chosen;
}

bool matchesSearch(const PackageSlideModel& slide, const QString& search)
{
    if (search.isEmpty())
        return true;
    const QString needle = search.toLower();
    // Only these five fields are searched, each on its own; slide labels and ids do not count.
    for (const QString* field : {&slide.accessionNumber, &slide.patientName, &slide.physicianName,
                                 &slide.physicianLocation, &slide.scannedBy})
        if (field->toLower().contains(needle))
            return true;
    return false;
}

QList<SlideGroup> tableGroups(const QList<PackageSlideModel>& slides, const QString& search,
                              std::optional<BulkListGroupBy> groupBy)
{
    QList<PackageSlideModel> shown;
    for (const PackageSlideModel& s : slides)
        if (matchesSearch(s, search))
            shown.append(s);
    // Ungrouped, the result is one untitled group, present even when no slide matches. Grouped, no
    // match means an empty list.
    if (!groupBy || *groupBy == BulkListGroupBy::byAll)
        return {SlideGroup{QString(), shown}};

    QList<SlideGroup> out;
    if (*groupBy == BulkListGroupBy::byCase) {
        QMap<qint64, QList<PackageSlideModel>> byCase;
        for (const PackageSlideModel& s : shown)
            byCase[s.caseId].append(s);
        // The map runs in ascending case id, and a key exists only once a slide was appended, so
        // first() always has an element. The heading counts the slides left by the search: 2
        // matches among 5 give "(2)".
        for (auto it = byCase.begin(); it != byCase.end(); ++it) {
            QList<PackageSlideModel> group = it.value();
            // A stable sort keeps slides of equal sequence in the package's order.
            std::stable_sort(group.begin(), group.end(),
                             [](const auto& a, const auto& b) { return a.sequence < b.sequence; });
            out.append(
                {QStringLiteral("%1 (%2)").arg(group.first().accessionNumber).arg(group.size()), group});
        }
        return out;
    }
    // QMap<QString> orders by code units, case-sensitive.
    QMap<QString, QList<PackageSlideModel>> byPhysician;
    // An empty physician name is a key like any other and sorts first.
    for (const PackageSlideModel& s : shown)
        byPhysician[s.physicianName].append(s);
    for (auto it = byPhysician.begin(); it != byPhysician.end(); ++it) {
        QList<PackageSlideModel> group = it.value();
        std::stable_sort(group.begin(), group.end(),
                         [](const auto& a, const auto& b) { return a.accessionNumber < b.accessionNumber; });
        out.append({QStringLiteral("%1 (%2)").arg(group.first().physicianName).arg(group.size()), group});
    }
    return out;
}

// Tries three sources in turn: the digits between the leading letters and a hyphen in the display
// label, the third part of the slide label id, then the slide's sequence. "A12-3" gives 12;
// without a usable label, "x;y;7" gives 7.
qint64 cassetteNumber(const PackageSlideModel& slide)
{
    static const QRegularExpression labelDigits(QStringLiteral("^[A-Za-z]+([0-9]+)-"));
    const QString label = slide.displayLabel.trimmed();
    if (!slide.displayLabel.isEmpty()) {
        const auto match = labelDigits.match(label);
        bool ok = false;
        const qint64 n = match.hasMatch() ? match.captured(1).toLongLong(&ok) : 0;
        // ok stays false without a match and also when the digits overflow qint64, so both cases
        // move on to the label id.
        if (ok)
            return n;
    }
    if (slide.slideLabelId.isEmpty())
        return slide.sequence;
    const QStringList parts = slide.slideLabelId.split(QLatin1Char(';'));
    if (parts.size() >= 3) {
        bool ok = false;
        const qint64 n = parts.at(2).trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return slide.sequence;
}

namespace {

// Slides of one site with equal keys share a cassette. The whole trimmed label counts, not just
// the number cassetteNumber reads from it; slides with neither label nor label id are told apart
// by sequence.
QString cassetteKey(const PackageSlideModel& slide)
{
    if (!slide.displayLabel.trimmed().isEmpty())
        return slide.displayLabel.trimmed();
    if (!slide.slideLabelId.trimmed().isEmpty())
        return slide.slideLabelId.trimmed();
    return QString::number(slide.sequence);
}

SlideInformation slideInformation(const PackageSlideModel& s)
{
    SlideInformation info;
    info.caseId = s.caseId;
    bool ok = false;
    const qint64 id = s.slideMaterialId.toLongLong(&ok);
    // An id that is not a whole number becomes 0.
    info.slideMaterialId = ok ? id : 0;
    info.slideLabelId = s.slideLabelId;
    info.sequence = s.sequence;
    info.labelSequence = s.sequence;
    info.procedureDisplayName = s.procedureDisplayName;
    info.procedureName = s.procedureDisplayName;
    info.isSlideVerified = true;
    info.isNewlyVerified = true;
    return info;
}

} // namespace

// The first pass collects slides into sites and cassettes in the order they appear, the second
// sorts slides within cassettes and cassettes within sites. Sites themselves stay in order of
// first appearance.
isolation::SlideGroups isolationGroups(const QList<PackageSlideModel>& slides, qint64 caseId)
{
    struct Site {
        QString name;
        // Remembers the order in which cassettes were first seen. The map alone would return them
        // sorted by key, and cassettes with equal numbers would then follow that order.
        QStringList keys;
        QMap<QString, CassetteInformation> cassettes;
    };
    QList<Site> sites;
    for (const PackageSlideModel& s : slides) {
        if (s.caseId != caseId)
            continue;
        auto site = std::find_if(sites.begin(), sites.end(),
                                 [&](const Site& x) { return x.name == s.siteDisplayName; });
        if (site == sites.end()) {
            sites.append(Site{s.siteDisplayName, {}, {}});
            // Appending may move the list's storage, so the iterator is taken anew.
            site = std::prev(sites.end());
        }
        const SlideInformation info = slideInformation(s);
        const QString key = cassetteKey(s);
        const qint64 number = cassetteNumber(s);
        if (!site->cassettes.contains(key)) {
            CassetteInformation cassette;
            // The first slide seen gives the cassette its material id; later slides leave it
            // unchanged.
            cassette.cassetteMaterialId = info.slideMaterialId;
            cassette.sequence = number;
            cassette.slidesInformation = {info};
            site->cassettes.insert(key, cassette);
            site->keys.append(key);
        } else {
            CassetteInformation& cassette = site->cassettes[key];
            cassette.slidesInformation.append(info);
            // The lowest number among the slides decides the cassette's place: 5 followed by 3
            // gives 3.
            cassette.sequence = std::min(cassette.sequence, number);
        }
    }
    isolation::SlideGroups out;
    for (const Site& site : sites) {
        QList<CassetteInformation> cassettes;
        for (const QString& key : site.keys) {
            CassetteInformation c = site.cassettes.value(key);
            std::stable_sort(c.slidesInformation.begin(), c.slidesInformation.end(),
                             [](const auto& a, const auto& b) { return a.sequence < b.sequence; });
            cassettes.append(c);
        }
        std::stable_sort(cassettes.begin(), cassettes.end(),
                         [](const auto& a, const auto& b) { return a.sequence < b.sequence; });
        out.append({site.name, cassettes});
    }
    return out;
}

// Keeps the text before the first parenthesis and only the first word inside: "Lab (North Wing)"
// becomes "Lab ( North )".
QString creatorText(const QString& createdBy)
{
    static const QRegularExpression inner(QStringLiteral("\\(([^)]+)\\)"));
    if (!createdBy.contains(QLatin1Char('(')) || !createdBy.contains(QLatin1Char(')')))
        return createdBy;
    const auto match = inner.match(createdBy);
    // Texts such as "()" or ")(" contain both characters but do not match, and come back
    // unchanged.
    if (!match.hasMatch())
        return createdBy;
    const QString before = createdBy.left(createdBy.indexOf(QLatin1Char('('))).trimmed();
    const QString word = match.captured(1).trimmed().split(QLatin1Char(' ')).value(0).trimmed();
    return QStringLiteral("%1 ( %2 )").arg(before, word);
}

ShippingFields fieldsOf(const SlidePackageDetailsModel& d)
{
    // The values are matched by position, so their order has to follow the members of
    // ShippingFields; two swapped texts would still compile.
    return ShippingFields{d.recipientName, d.destinationLocationName, d.address1, d.address2, d.zip, d.city,
                          d.state,         d.trackingNumber,          d.carrier};
}

bool hasRequiredAddress(const ShippingFields& f)
{
    // Recipient, location, second address line, tracking number and carrier may stay blank.
    for (const QString* value : {&f.address1, &f.zip, &f.city, &f.state})
        if (value->trimmed().isEmpty())
            return false;
    return true;
}

std::optional<OrganizationAttributesModel> carrierNamed(const QList<OrganizationAttributesModel>& carriers,
                                                        const QString& name)
{
    // Returning early keeps a blank name from matching a carrier whose own name is blank. Other
    // names have to match exactly, including case, and the first match wins.
    if (name.trimmed().isEmpty())
        return std::nullopt;
    for (const OrganizationAttributesModel& c : carriers)
        if (c.attributeName == name)
            return c;
    return std::nullopt;
}

ShippingPicks picksOf(const SlidePackageDetailsModel& d, const QList<OrganizationAttributesModel>& carriers)
{
    ShippingPicks picks;
    picks.carrier = carrierNamed(carriers, d.carrier);
    // The stored name is kept beside the lookup result, since the list may not contain it.
    // sendValues then sends this name with carrier id 0.
    picks.carrierName = d.carrier;
    picks.addressId = d.addressId > 0 ? d.addressId : 0;
    // Account id 0 means no location is stored, and the pick keeps its default.
    if (d.destinationAccountId != 0)
        picks.deliveryLocationId = d.destinationAccountId;
    return picks;
}

// The first slide stands for the whole package. The list row is used only when there are no
// slides, and its package id must match, or another package's receiver would be taken; failing
// both, the receiver is a default one.
Receiver receiverOf(const SlidePackageDetailsModel& d, const std::optional<CaseAssemblyPackageModel>& row)
{
    if (!d.packageSlides.isEmpty())
        return {d.packageSlides.first().pathUserId, d.packageSlides.first().pathAccountId};
    if (row && row->packageId == d.packageId)
        return {row->receiverUserId, row->receiverAcctId};
    return {};
}

PackageSendValues sendValues(qint64 packageId, const ShippingFields& f, const ShippingPicks& picks,
                             const Receiver& receiver, bool isSave, bool isFromRevert)
{
    PackageSendValues v;
    v.packageId = packageId;
    // Texts from the form are trimmed here, while picks and receiver go through as they are.
    v.trackingNumber = f.trackingNumber.trimmed();
    v.carrierId = picks.carrier ? picks.carrier->attributeID : 0;
    v.courierName = picks.carrier ? picks.carrier->attributeName : picks.carrierName;
    v.receiverUserId = receiver.userId;
    v.receiverAccountId = receiver.accountId;
    v.addressId = picks.addressId;
    v.deliveryLocationId = picks.deliveryLocationId;
    v.recipientName = f.recipient.trimmed();
    v.address1 = f.address1.trimmed();
    v.address2 = f.address2.trimmed();
    v.zip = f.zip.trimmed();
    v.state = f.state.trimmed();
    v.city = f.city.trimmed();
    v.isSave = isSave;
    v.isFromRevert = isFromRevert;
    return v;
}

} // namespace packageslides
