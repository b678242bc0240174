#pragma once

// The "Packages" tab of the case-assembly home: the filter bar with its two dropdowns, chips and
// filter panel, the six-column package list that pages as it scrolls, and the row icons that
// mark a package as sent or revert it.

#include "data/models/PathologistModels.h"
#include "data/models/SlidePackageModels.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageFilterRules.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>
#include <optional>

class CaseAssemblyPackageBloc;
class EditPackageBloc;
class CaseassemblyPachagesRepo;
class DateChoiceBlock;
class PillDropdown;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

class PackageListAndSearchView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kDetailsRoute = QStringLiteral("packageDetails");

    explicit PackageListAndSearchView(QWidget* parent = nullptr);
    ~PackageListAndSearchView() override;

    // The request record of the current choices; nothing without a laboratory account.
    std::optional<CaseAssemblyFilterModel> constructFilterModel(qint64 page = 1) const;
    const PackageFilterChoices& choices() const { return m_choices; }

private:
    // List
    void onInitialAction();
    void onPaginationAction();
    QCoro::Task<> onRefreshCurrentPage();
    // A refresh with the current choices, followed by CaseAssemblySetFilterApplied when given.
    void request(std::optional<bool> applied);
    void render();
    QWidget* buildRow(const CaseAssemblyPackageModel& package, int index);
    void openPackage(const CaseAssemblyPackageModel& package);
    QCoro::Task<> handleMarkAsSent(CaseAssemblyPackageModel package);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // While the panel is open the bar and the panel take 70 % of the width.
    void fitFilterArea();

    // Filter bar and dropdowns
    QWidget* buildFilterBar();
    void toggleStatusDropdown();
    void toggleTimeDropdown();
    bool dropdownOpen() const;
    void onStatusChange(const QString& status);
    void onTimeRangeChange(const QString& range, bool closing);
    void onCalendarChanged(const QList<QDate>& dates, bool closing);
    void renderBar();
    void renderChips();
    void removeFilter(const QString& type);
    void clearAllFilters();

    // Panel
    QWidget* buildPanel();
    QWidget* buildStatusEditor();
    QWidget* buildPackageEditor();
    QWidget* buildListEditor(packagefilters::PanelRow row, QLineEdit*& search, QWidget*& error,
                             QWidget*& host);
    void selectRow(packagefilters::PanelRow row);
    void onFilterAction();
    void renderPanel();
    void renderListEditor(packagefilters::PanelRow row);
    void askForListOnce(packagefilters::PanelRow row);

    CaseAssemblyPackageBloc& m_bloc;
    EditPackageBloc& m_edit;
    CaseassemblyPachagesRepo& m_repo;

    // View state of the filters
    PackageFilterChoices m_choices;
    packagefilters::PanelRow m_row = packagefilters::PanelRow::status;
    QList<QDate> m_calendarValues;
    QString m_pathologistSearch;
    QString m_shipToSearch;
    QString m_createdBySearch;
    bool m_activeExpanded = true;
    bool m_inactiveExpanded = false;
    bool m_locationsExpanded = true;
    bool m_pathologistsRequested = false;
    bool m_locationsRequested = false;
    bool m_createdByRequested = false;
    QString m_myCommonKey;
    QString m_myName;

    // Filter bar
    QWidget* m_filterArea = nullptr;
    QWidget* m_filterBar = nullptr;
    QPushButton* m_filterToggle = nullptr;
    QPushButton* m_statusPill = nullptr;
    QPushButton* m_timePill = nullptr;
    QWidget* m_appliedArea = nullptr;
    QScrollArea* m_chipScroll = nullptr;
    QWidget* m_chipsHost = nullptr;
    QToolButton* m_chipArrow = nullptr;
    QPushButton* m_clear = nullptr;
    QList<ActiveFilter> m_drawnChips;
    QPointer<PillDropdown> m_statusDropdown;
    QPointer<PillDropdown> m_timeDropdown;

    // Panel
    QWidget* m_panel = nullptr;
    QList<QPushButton*> m_rowButtons;
    QStackedWidget* m_editors = nullptr;
    QPushButton* m_panelNew = nullptr;
    QPushButton* m_panelSent = nullptr;
    DateChoiceBlock* m_panelDates = nullptr;
    QLineEdit* m_numberField = nullptr;
    QLineEdit* m_pathSearchField = nullptr;
    QLineEdit* m_shipSearchField = nullptr;
    QLineEdit* m_creatorSearchField = nullptr;
    QWidget* m_pathError = nullptr;
    QWidget* m_shipError = nullptr;
    QWidget* m_creatorError = nullptr;
    QWidget* m_pathHost = nullptr;
    QWidget* m_shipHost = nullptr;
    QWidget* m_creatorHost = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_done = nullptr;

    // List
    QWidget* m_header = nullptr;
    QLabel* m_loading = nullptr;
    QLabel* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<QWidget*> m_rowWidgets;
    bool m_reloading = false;
};
