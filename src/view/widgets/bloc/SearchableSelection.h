#pragma once

// The rules of the searchable selection popup and the radio selection dialog, headless.

#include "data/models/SlidePackageModels.h"
#include "view/case_assembly_module/case_assembly_area/bloc/PathAssignmentEvents.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace SearchableSelection {

inline const QString kNoRecords = QStringLiteral("No records found");
inline constexpr double kCardWidth = 230;
inline constexpr int kMaxColumns = 4;
inline constexpr int kMinCells = 8;

// The query an edit gives: the text without its leading blanks (trailing ones count).
QString queryOf(const QString& fieldText);
// Positions of the items whose search text contains the query, ignoring case; all for an empty query.
QList<int> filter(const QStringList& searchTexts, const QString& query);
// Columns for the grid's available width: width / card width, rounded down, kept within 1..4.
int columnCount(double availableWidth, double cardWidth = kCardWidth);
// Cells of the grid: one per item, at least eight.
int cellCount(int items);

// What a package is searched by: destination location, receiver and package number.
QString packageSearchText(const CaseAssemblyPackageModel& package);
// Card lines of a package: its number, then receiver and destination when not empty.
QStringList packageCardLines(const CaseAssemblyPackageModel& package);

// The assignment a package choice starts for the moved slide.
ShowPathAssignmentDialogEvent assignmentEvent(const CaseAssemblyPackageModel& chosen,
                                              const PackageSlideModel& slide,
                                              const SlidePackageDetailsModel& details);

} // namespace SearchableSelection

namespace RadioSelection {

inline const QString kNoItems = QStringLiteral("No items available");

// What the dialog's content shows, in this order of checks.
enum class Content { noItems, loading, list };
Content contentOf(int itemCount, bool isLoadingAddresses);

// The address to preselect: the one whose id is the package's, when that is above 0.
std::optional<int> initialAddressIndex(const QList<AddressModel>& addresses, qint64 packageAddressId);

} // namespace RadioSelection
