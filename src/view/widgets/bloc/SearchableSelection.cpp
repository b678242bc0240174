/*
 * Holds the computations behind two selection dialogs, apart from any widget. For the searchable
 * one it turns typed text into a query, the query into positions in the caller's list, and a
 * chosen package into the event that starts an assignment; two helpers size the grid. For the
 * radio one it picks what the content shows and which address starts out selected.
 */
#include "view/widgets/bloc/SearchableSelection.h"

#include <algorithm>
#include <cmath>

namespace SearchableSelection {

QString queryOf(const QString& fieldText)
{
    qsizetype start = 0;
    while (start < fieldText.size() && fieldText.at(start).isSpace())
        ++start;
    return fieldText.mid(start);
}

QList<int> filter(const QStringList& searchTexts, const QString& query)
{
    QList<int> out;
    const QString needle = query.toLower();
    // Positions come out ascending, so the filtered view keeps the order of the source list.
    for (int i = 0; i < searchTexts.size(); ++i)
        if (needle.isEmpty() || searchTexts.at(i).toLower().contains(needle))
            out.append(i);
    return out;
}

int columnCount(double availableWidth, double cardWidth)
{
    // Holding the card width within 160 to 320 also rules out a division by zero. At 230 a card,
    // 1000 gives 4 columns and 600 gives 2; a width of 0 still gives 1.
    const double width = std::clamp(cardWidth, 160.0, 320.0);
    const int columns = availableWidth > 0 ? int(std::floor(availableWidth / width)) : 0;
    return std::clamp(columns, 1, kMaxColumns);
}

int cellCount(int items)
{
    return std::max(items, kMinCells);
}

QString packageSearchText(const CaseAssemblyPackageModel& package)
{
    return QStringList{package.destinationLocationName, package.receiverUserName, package.packageNumber}.join(
        QLatin1Char(' '));
}

QStringList packageCardLines(const CaseAssemblyPackageModel& package)
{
    QStringList lines{package.packageNumber};
    if (!package.receiverUserName.isEmpty())
        lines.append(package.receiverUserName);
    if (!package.destinationLocationName.isEmpty())
        lines.append(package.destinationLocationName);
    return lines;
}

ShowPathAssignmentDialogEvent assignmentEvent(const CaseAssemblyPackageModel& chosen,
                                              const PackageSlideModel& slide,
                                              const SlidePackageDetailsModel& details)
{
    // A package that already has a receiver makes this a reassignment to that receiver; with id 0
    // both target ids stay empty.
    const bool reassign = chosen.receiverUserId != 0;
    ShowPathAssignmentDialogEvent e;
    e.caseId = QString::number(slide.caseId);
    e.caseType = slide.caseType;
    e.action = reassign ? QStringLiteral("Reassign") : QStringLiteral("Assign");
    e.pathAccountId = reassign ? QString::number(chosen.destinationAcctId) : QString();
    e.pathUserId = reassign ? QString::number(chosen.receiverUserId) : QString();
    e.labAccountId = QString::number(slide.labAccountId);
    e.reserved = 0;
    e.services = slide.services;
    e.ofAccountId = 0;
    e.facilityState = details.state;
    e.caseStatus = slide.caseStatus;
    e.oldPathUserId = QString::number(slide.pathUserId);
    e.accessionNumber = slide.accessionNumber;
    e.lockSelection = true;
    e.packageDetails = details;
    e.slideMaterialId = slide.slideMaterialId;
    e.newPackageId = chosen.packageId;
    e.caseIds = std::nullopt;
    e.bulkScanItem = std::nullopt;
    e.bulkAssignAction = BulkAssignAction::none;
    return e;
}

} // namespace SearchableSelection

namespace RadioSelection {

Content contentOf(int itemCount, bool isLoadingAddresses)
{
    // The count is checked first, so an empty dialog says so even while addresses load.
    if (itemCount == 0)
        return Content::noItems;
    return isLoadingAddresses ? Content::loading : Content::list;
}

std::optional<int> initialAddressIndex(const QList<AddressModel>& addresses, qint64 packageAddressId)
{
    // An id of 0 or below means no address, so it must not match an entry whose own id is 0.
    if (packageAddressId <= 0)
        return std::nullopt;
    for (int i = 0; i < addresses.size(); ++i)
        if (addresses.at(i).addressId == packageAddressId)
            return i;
    return std::nullopt;
}

} // namespace RadioSelection
