#pragma once

// The templates page's own view state: the chosen case type, the site chips and their highlight,
// the filters, and the displayed list with its drag re-order rules. Headless, created afresh each
// time the page is shown.

#include "data/models/GrossTemplatesModel.h"
#include "data/models/OrgCaseTypeModel.h"
#include "data/models/TemplateSiteModel.h"

#include <QList>
#include <QString>
#include <optional>

class GrossingTemplatesState {
public:
    static inline const QString kOtherGroup = QStringLiteral(
        "Could not complete this action. The templates view can be reordererd only within the same group "
        "(casetype & site combination).");
    static inline const QString kInactiveGroup = QStringLiteral(
        "Cannot complete this action. The templates view can be reordered only within the active templates "
        "group.");
    static inline const QString kReorderQuestion = QStringLiteral(
        "The order in which the Gross templates are listing will be changed. Do you want to continue?");
    static inline const QString kDeleteQuestion =
        QStringLiteral("Are you sure you want to delete this template?");
    static inline const QString kChooseCaseType =
        QStringLiteral("Please select a case type to display the templates");
    static inline const QString kNoRecords = QStringLiteral("There are no records to display");

    std::optional<OrgCaseTypeModel> selectedCaseType;
    QList<TemplateSiteModel> selectedSites;
    int highlightedChip = -1;
    QString lastChosenSiteName;
    bool activeOnly = true;
    QList<GrossTemplatesModel> displayed;
    QString templateNameFilter;
    QString summaryFilter;

    // Case types whose display name contains the typed text (both lower-cased and trimmed).
    static QList<OrgCaseTypeModel> caseTypeSuggestions(const QList<OrgCaseTypeModel>& all,
                                                       const QString& typed);
    // Sites whose name begins with the typed text (both lower-cased and trimmed).
    static QList<TemplateSiteModel> siteSuggestions(const QList<TemplateSiteModel>& all,
                                                    const QString& typed);

    // Chooses a case type: the chips go (the name and summary filters stay).
    void chooseCaseType(const OrgCaseTypeModel& caseType);
    // The add dialog's case type: the chips and every filter go.
    void switchToCaseType(const OrgCaseTypeModel& caseType);
    // A new site becomes a chip; a site already chosen highlights its chip.
    void chooseSite(const TemplateSiteModel& site);
    void removeChip(int index);

    void filterSearchResult(const QList<GrossTemplatesModel>& all);

    // The outcome of a drop at `newIndex` of the row at `oldIndex`.
    struct Reorder {
        QString refusal;       // a snack bar when nothing moves
        QString draggedTempID; // set when the row moved and the question must be asked
        QString swappedTempID;
        int from = -1;
        int to = -1;
    };
    Reorder onReOrderFunction(int oldIndex, int newIndex);
    // "No" to the re-order question: the moved row goes back.
    void undoReorder(const Reorder& reorder);
};
