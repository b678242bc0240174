/*
 * Works out, from one PackageFilterChoices value, the request record, the filter chips and whether
 * an editor may be closed with "Done"; it also builds the editors' entry lists and the status
 * counts and texts. The functions are free and keep nothing between calls: some change the choices
 * through the reference they receive, the others return new values. Statuses and time ranges are
 * told apart by comparing their display texts with the header's constants, so changing such a
 * constant changes both a label and a decision. The type strings written by activeFilters are the
 * keys that removeFilter looks for, so the two have to be edited together.
 */
#include "view/case_assembly_module/case_assembly_home/bloc/PackageFilterRules.h"

namespace packagefilters {

namespace {

// Trims first, so " 12 " becomes "12" while an empty or blank text becomes nullopt, which means no
// filter.
std::optional<QString> filled(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Lower-cases both sides for a substring test. The search is not trimmed, so a space typed at its
// end has to occur in the text too.
bool containsFolded(const QString& text, const QString& search)
{
    return text.toLower().contains(search.toLower());
}

} // namespace

QString rowTitle(PanelRow row)
{
    switch (row) {
    case PanelRow::status:
        return QStringLiteral("Status");
    case PanelRow::createdDate:
        return QStringLiteral("Created Date");
    case PanelRow::packageNumber:
        return QStringLiteral("Package#");
    case PanelRow::pathologist:
        return QStringLiteral("Pathologist");
    case PanelRow::shipTo:
        return QStringLiteral("Ship To");
    case PanelRow::createdBy:
        return QStringLiteral("Created By");
    }
    // Reached only for a value outside the enumerators. Leaving out a default case lets a compiler
    // warn when a new row has no title.
    return {};
}

CaseAssemblyFilterModel filterModel(const PackageFilterChoices& c, qint64 labAccountId, qint64 page)
{
    CaseAssemblyFilterModel f;
    f.labAccountId = labAccountId;
    // The request follows isSentSelected and not selectedStatus, so both have to change together,
    // as updateStatusSelection does.
    f.status = c.isSentSelected ? QStringLiteral("SENT") : QStringLiteral("new");
    f.packageNumber = filled(c.packageNumberText);
    if (c.selectedCreatedBy)
        f.createdBy = c.selectedCreatedBy->userIdsString();
    if (c.selectedPathologist) {
        f.pathologist = c.selectedPathologist->pathName;
        f.pathologistUserId = c.selectedPathologist->pathUserId;
    }
    if (c.selectedShipTo) {
        f.locationName = c.selectedShipTo->accountName;
        f.destinationAcctId = c.selectedShipTo->accountId;
    }
    f.pageNumber = page;
    // A text other than the two compared here, kLast24 included, goes out as "24".
    f.dateFilterType = c.selectedTimeRange == kLast48        ? QStringLiteral("48")
                       : c.selectedTimeRange == kSelectRange ? QStringLiteral("CustomRange")
                                                             : QStringLiteral("24");
    // Both date texts are copied whatever the time range is. removeFilter empties them when it
    // puts the range back to kLast24, so no old dates go out with "24".
    f.createdDateFrom = filled(c.startDateText);
    f.createdDateTo = filled(c.lastDateText);
    return f;
}

void updateStatusSelection(PackageFilterChoices& c, const QString& status)
{
    c.selectedStatus = status;
    c.isSentSelected = status == kSent;
}

QList<ActiveFilter> activeFilters(const PackageFilterChoices& c)
{
    QList<ActiveFilter> out;
    // Only the custom range gives a chip; the 24 and 48 hour ranges give none. While either date
    // is missing, the chip shows "Select Range" instead of half a range.
    if (c.selectedTimeRange == kSelectRange) {
        const QString from = c.startDateText.trimmed();
        const QString to = c.lastDateText.trimmed();
        out.append({QStringLiteral("timeRange"), QStringLiteral("Time Range"),
                    !from.isEmpty() && !to.isEmpty() ? from + QStringLiteral(" - ") + to : kSelectRange});
    }
    if (const auto number = filled(c.packageNumberText))
        out.append({QStringLiteral("package"), QStringLiteral("Package#"), *number});
    if (c.selectedPathologist) {
        const QString name = pathologistText(*c.selectedPathologist);
        out.append({QStringLiteral("pathologist"), QStringLiteral("Pathologist"), name});
    }
    if (c.selectedShipTo)
        out.append({QStringLiteral("shipTo"), QStringLiteral("Ship To"), c.selectedShipTo->accountName});
    if (c.selectedCreatedBy)
        out.append({QStringLiteral("createdBy"), QStringLiteral("Created By"),
                    c.selectedCreatedBy->formattedDisplayName});
    return out;
}

// An unknown type leaves the choices as they are. The status has no chip and is not touched here.
void removeFilter(PackageFilterChoices& c, const QString& type)
{
    if (type == QLatin1String("timeRange")) {
        c.selectedTimeRange = kLast24;
        c.startDateText.clear();
        c.lastDateText.clear();
    } else if (type == QLatin1String("package")) {
        c.packageNumberText.clear();
    } else if (type == QLatin1String("pathologist")) {
        c.selectedPathologist.reset();
    } else if (type == QLatin1String("shipTo")) {
        c.selectedShipTo.reset();
    } else if (type == QLatin1String("createdBy")) {
        c.selectedCreatedBy.reset();
    }
}

// The default member values in the header decide the result, so a field added there is reset
// without a change here.
void clearAll(PackageFilterChoices& c)
{
    c = PackageFilterChoices{};
}

QPair<QString, QString> valueText(const QList<QDate>& dates)
{
    // The size is tested before at(), which must not be called beyond the end, so an empty or
    // one-date list is accepted. An invalid date gives an empty text as well.
    const auto text = [&](int i) {
        return i < dates.size() && dates.at(i).isValid() ? dates.at(i).toString(QStringLiteral("yyyy-MM-dd"))
                                                         : QString();
    };
    return {text(0), text(1)};
}

// With no date or two dates picked, the tapped day stands alone. With one, the pair comes back in
// ascending order: the 10th followed by a tap on the 4th gives the 4th to the 10th, and tapping
// the same day again gives a one-day range.
QList<QDate> pickDay(const QList<QDate>& current, const QDate& day)
{
    if (current.size() != 1)
        return {day};
    const QDate first = current.first();
    return first <= day ? QList<QDate>{first, day} : QList<QDate>{day, first};
}

int untrackedCount(const QList<CaseAssemblyPackageModel>& packages)
{
    int n = 0;
    for (const CaseAssemblyPackageModel& p : packages)
        if (p.trackingNumber.trimmed().isEmpty())
            ++n;
    return n;
}

// With 20 rows loaded, 3 of them untracked, and a total of 50, the new list gives 3 + 30 = 33. A
// missing total, or one not above the loaded rows, leaves the 3; the early return also keeps the
// difference from going negative.
int statusCount(const QList<CaseAssemblyPackageModel>& loaded, std::optional<qint64> totalCount,
                const QString& selectedStatus)
{
    const int untracked = untrackedCount(loaded);
    if (selectedStatus != kNew || !totalCount || *totalCount <= loaded.size())
        return untracked;
    return untracked + int(*totalCount - loaded.size());
}

QString dropdownStatusText(const QString& entry, const QString& selected, int untracked)
{
    return untracked != 0 && entry == selected ? QStringLiteral("%1 (%2)").arg(entry).arg(untracked) : entry;
}

// With 0 the texts are "New (0)" and "Sent (0)"; with 3 and "New" chosen they are "New (3)" and
// "Sent". The dropdown differs only for 0, where it shows no count.
QString panelStatusText(const QString& entry, const QString& selected, int untracked)
{
    return untracked == 0 || entry == selected ? QStringLiteral("%1 (%2)").arg(entry).arg(untracked) : entry;
}

// Status and created date start with a default choice, so their rows are ready at once. The other
// rows need a value, and a blank package number does not count, in line with filled().
bool doneEnabled(PanelRow row, const PackageFilterChoices& c)
{
    switch (row) {
    case PanelRow::status:
    case PanelRow::createdDate:
        return true;
    case PanelRow::packageNumber:
        return !c.packageNumberText.trimmed().isEmpty();
    case PanelRow::pathologist:
        return c.selectedPathologist.has_value();
    case PanelRow::shipTo:
        return c.selectedShipTo.has_value();
    case PanelRow::createdBy:
        return c.selectedCreatedBy.has_value();
    }
    return false;
}

QString pathologistText(const CaseAssemblyPathModel& p)
{
    // The outer trim removes the joining space when one part is missing: title "Dr" without a name
    // gives "Dr".
    const QString text =
        QString(p.title.value_or(QString()) + QLatin1Char(' ') + p.pathName.value_or(QString())).trimmed();
    return text.isEmpty() ? QStringLiteral("N/A") : text;
}

QList<CaseAssemblyPathModel> pathologistsMatching(const QList<CaseAssemblyPathModel>& list,
                                                  const QString& search, bool active)
{
    QList<CaseAssemblyPathModel> out;
    for (const CaseAssemblyPathModel& p : list) {
        // An unset isActive counts as inactive, so a pathologist belongs to exactly one of the two
        // sections.
        if (p.isActive.value_or(false) != active)
            continue;
        if (search.isEmpty() || containsFolded(p.pathName.value_or(QString()), search) ||
            containsFolded(p.title.value_or(QString()), search))
            out.append(p);
    }
    return out;
}

QList<ReadingLocationModel> locationsMatching(const QList<ReadingLocationModel>& list, const QString& search)
{
    QList<ReadingLocationModel> out;
    for (const ReadingLocationModel& l : list)
        if (search.isEmpty() || containsFolded(l.accountName, search) ||
            containsFolded(l.accountType, search))
            out.append(l);
    return out;
}

QList<CreatorEntry> creatorEntries(const QList<CaseAssemblyCreatedByModel>& list, const QString& search,
                                   const QString& myCommonKey, const QString& myName)
{
    // Without this check, a blank key and name of the signed-in user would equal a creator's blank
    // ones and mark that entry as the user's own.
    const bool known = !myCommonKey.trimmed().isEmpty() && !myName.trimmed().isEmpty();
    QList<CreatorEntry> own;
    QList<CreatorEntry> others;
    for (const CaseAssemblyCreatedByModel& c : list) {
        const bool mine = known && c.commonkey.trimmed() == myCommonKey.trimmed() &&
                          c.formattedDisplayName.trimmed() == myName.trimmed();
        // The search runs over the text that is shown, so the own entry is found by "my pack" and
        // not by the user's name.
        const QString matchText = mine ? kMyPackages : c.formattedDisplayName;
        if (!search.isEmpty() && !containsFolded(matchText, search))
            continue;
        (mine ? own : others).append({c, mine ? kMyPackages : c.formattedDisplayName, mine});
    }
    // Within each part the order of the input list is kept.
    return own + others;
}

} // namespace packagefilters
