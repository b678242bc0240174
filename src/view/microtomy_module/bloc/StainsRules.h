#pragma once

// The stains editor, its edit stain dialog and its searchable catalogue, headless: the search,
// the chosen mark, cassette names, the cassette selections and their confirmations, and the new
// stains of one editor page.

#include "view/microtomy_module/bloc/MicrotomyAreaBlocEvents.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace stainsrules {

inline const QString kAll = QStringLiteral("all");
inline const QString kDuplicate =
    QStringLiteral("Selected stain already exists, Do you wish to add another stain?");
inline const QString kDefaultNotEditable = QStringLiteral("Default Stain cannot be edited.");
inline const QString kUpdateCassettes =
    QStringLiteral("Are you sure to update the cassette(s) for this stain?");
inline const QString kRemovingCancels =
    QStringLiteral("Note : Removing a cassette(s) will cancel its slide.");
inline const QString kNoTests = QStringLiteral("No Tests Found");

// ---- the catalogue ----
// An empty text shows the whole catalogue; otherwise a test whose name matches shows whole, else
// only its procedures matched on ProcedureName (spaces removed, letter case ignored).
QList<AdditionalTestModel> filterAdditionalStains(const QList<AdditionalTestModel>& catalogue,
                                                  const QString& text);
struct Chosen {
    AdditionalTestModel test;
    int index = 0;
};
bool isChosen(const std::optional<Chosen>& chosen, const Procedure& row);

// ---- cassettes ----
// "3,1" on site "a" -> "A1,A3"; empty or "all" shown as it is, in capitals.
QString cassetteNames(const QString& cassetteNumber, const QString& siteLabel);
QStringList cassetteNumbers(qint64 cassetteCount);
// A stain's cassette text in lower case split at "," (as the state holder is told).
QStringList splitCassettes(const QString& cassetteNumber);
// The same without empty entries: the selection the tick boxes work on.
QStringList selectionOf(const QString& cassetteNumber);

// The tick-box operations shared by the dialog and edit mode; a selection covering every
// cassette becomes "all" after a cassette change.
void tapAll(QStringList& selection);
void checkAll(QStringList& selection, bool ticked);
void changeCassette(QStringList& selection, const QString& number, bool ticked, qint64 cassetteCount);
void tapCassetteName(QStringList& selection, const QString& number, qint64 cassetteCount);

// ---- the edit stain dialog ----
// Save shows when the selection is not empty and differs from the list at opening (both sorted;
// the selection is sorted in place).
bool dialogSaveShown(QStringList& selection, QStringList atOpening);
// Removing cassettes from a saved stain whose change was never accepted asks first.
bool dialogAsks(const StainsModel& stain, const QStringList& atOpening, const QStringList& selection,
                const QStringList& siteCassettes);

// ---- edit mode ----
bool editAllTicked(qint64 cassetteCount, const QString& cassetteNumber);
bool editCassetteTicked(qint64 cassetteCount, const QStringList& selection, const QString& number);
// Save asks when a cassette is removed, unless the result is "all" or covers every cassette.
bool editSaveAsks(const QString& oldCassettes, const QString& newCassettes, qint64 cassetteCount);

// ---- one editor page ----
class NewStains {
public:
    const QList<StainsModel>& stains() const { return m_stains; }
    bool containsSelectedStain(const std::optional<QList<StainsModel>>& saved,
                               const Procedure& procedure) const;
    // The new stain's slNo is one more than the highest added on the page, removed stains
    // included (a stain declined as a duplicate was never added).
    StainsModel createStainFromProcedure(const MicrotomyCassetteInfoModel& cassette,
                                         const AdditionalTestModel& test, int index);
    void append(const StainsModel& stain);
    void remove(const StainsModel& stain) { m_stains.removeOne(stain); }
    void setCassettes(int index, const QString& cassetteNumber);

private:
    QList<StainsModel> m_stains;
    qint64 m_highestSlNo = 0;
};

SaveStainsEvent saveStainsEvent(bool isEdit, const QList<StainsModel>& stains,
                                const MicrotomyCassetteInfoModel& jar, std::optional<QString> workStationId,
                                qint64 userId);

} // namespace stainsrules
