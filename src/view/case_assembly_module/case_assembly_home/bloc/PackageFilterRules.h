#pragma once

// The filter choices of the Packages tab and the rules the filter bar, its dropdowns and the
// filter panel follow: the request record, the chips, what "Done" needs, the entries each editor
// lists and the texts of the status entries.

#include "data/models/PathologistModels.h"
#include "data/models/SlidePackageModels.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace packagefilters {

inline const QString kNew = QStringLiteral("New");
inline const QString kSent = QStringLiteral("Sent");
inline const QString kLast24 = QStringLiteral("Last 24 hrs");
inline const QString kLast48 = QStringLiteral("Last 48 hrs");
inline const QString kSelectRange = QStringLiteral("Select Range");
inline const QString kMyPackages = QStringLiteral("My Packages");

// Rows of the filter panel, in their order.
enum class PanelRow { status, createdDate, packageNumber, pathologist, shipTo, createdBy };
QString rowTitle(PanelRow row);

} // namespace packagefilters

struct PackageFilterChoices {
    QString selectedStatus = packagefilters::kNew;
    bool isSentSelected = false;
    QString selectedTimeRange = packagefilters::kLast24;
    QString startDateText;
    QString lastDateText;
    QString packageNumberText;
    std::optional<CaseAssemblyPathModel> selectedPathologist;
    std::optional<ReadingLocationModel> selectedShipTo;
    std::optional<CaseAssemblyCreatedByModel> selectedCreatedBy;
};

// What the filter bar and panel keep while the screen lives: the choices and the controls' own
// state.
struct PackageFilterViewState {
    PackageFilterChoices choices;
    packagefilters::PanelRow row = packagefilters::PanelRow::status;
    QList<QDate> calendarValues{QDate::currentDate(), QDate::currentDate().addDays(5)};
    QString pathologistSearch;
    QString shipToSearch;
    QString createdBySearch;
    bool activeExpanded = true;
    bool inactiveExpanded = false;
    bool locationsExpanded = true;
    bool pathologistsRequested = false;
    bool locationsRequested = false;
    bool createdByRequested = false;
    // The signed-in user's, for "My Packages".
    QString myCommonKey;
    QString myName;
};

// One chip of the filter bar.
struct ActiveFilter {
    QString type; // "timeRange", "package", "pathologist", "shipTo", "createdBy"
    QString label;
    QString value;
    bool operator==(const ActiveFilter&) const = default;
};

// An entry of the creator editor.
struct CreatorEntry {
    CaseAssemblyCreatedByModel creator;
    QString text; // "My Packages" for the signed-in user's own entry
    bool own = false;
};

namespace packagefilters {

// The request record of the choices for a laboratory account; page 1 unless told.
CaseAssemblyFilterModel filterModel(const PackageFilterChoices& choices, qint64 labAccountId,
                                    qint64 page = 1);

// Sets the status and whether "SENT" goes out with the next request.
void updateStatusSelection(PackageFilterChoices& choices, const QString& status);

// The chips, in their order.
QList<ActiveFilter> activeFilters(const PackageFilterChoices& choices);
void removeFilter(PackageFilterChoices& choices, const QString& type);
// Everything back to new packages of the last 24 hours.
void clearAll(PackageFilterChoices& choices);

// The calendar's dates as "yyyy-MM-dd" texts: first and second, each empty when missing.
QPair<QString, QString> valueText(const QList<QDate>& dates);
// A tap on the range calendar: a new range starts unless exactly one date is picked.
QList<QDate> pickDay(const QList<QDate>& current, const QDate& day);

// Packages of the loaded list without a tracking number.
int untrackedCount(const QList<CaseAssemblyPackageModel>& packages);
// The status pill's count over the whole list, not only the pages loaded: for the new packages
// the rows not loaded yet count too (from the reply's total), as a new package waits for its
// tracking number; once loaded, a row counts by its own tracking number. The sent list counts its
// loaded rows only.
int statusCount(const QList<CaseAssemblyPackageModel>& loaded, std::optional<qint64> totalCount,
                const QString& selectedStatus);
// The status dropdown's entry text: the chosen entry carries a count that is not 0.
QString dropdownStatusText(const QString& entry, const QString& selected, int untracked);
// The panel's status button text: with 0 both carry it, otherwise only the chosen one.
QString panelStatusText(const QString& entry, const QString& selected, int untracked);

// "Done" on a panel row.
bool doneEnabled(PanelRow row, const PackageFilterChoices& choices);

// Title and name joined; "N/A" when both are empty.
QString pathologistText(const CaseAssemblyPathModel& pathologist);
// The pathologists of one section ("Active" when active is true) matching the search.
QList<CaseAssemblyPathModel> pathologistsMatching(const QList<CaseAssemblyPathModel>& list,
                                                  const QString& search, bool active);
QList<ReadingLocationModel> locationsMatching(const QList<ReadingLocationModel>& list, const QString& search);
// The creators, the signed-in user's own entry first as "My Packages", filtered by the search.
QList<CreatorEntry> creatorEntries(const QList<CaseAssemblyCreatedByModel>& list, const QString& search,
                                   const QString& myCommonKey, const QString& myName);

} // namespace packagefilters
