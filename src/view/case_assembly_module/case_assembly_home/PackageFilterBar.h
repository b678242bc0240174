#pragma once

// The Packages tab's filter bar: "Filter by", the status and time-range pills with their
// dropdowns, and, while filters are applied, the chips with their scroll arrow and "Clear All".

#include "view/case_assembly_module/case_assembly_home/bloc/PackageFilterRules.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <optional>

class CaseAssemblyPackageBloc;
class PillDropdown;
class QPushButton;
class QScrollArea;
class QToolButton;

class PackageFilterBar : public QWidget {
    Q_OBJECT
public:
    PackageFilterBar(PackageFilterViewState& filters, CaseAssemblyPackageBloc& bloc,
                     QWidget* parent = nullptr);
    ~PackageFilterBar() override;

    // A dropdown is open: the rows take no taps meanwhile.
    bool dropdownOpen() const;
    void render();

signals:
    // A refresh with the current choices, followed by CaseAssemblySetFilterApplied when given.
    void refreshRequested(std::optional<bool> applied);
    // The first load: panel closed, nothing applied, a refresh.
    void firstLoadRequested();
    // The choices changed: the screen draws again.
    void changed();

private:
    void toggleStatusDropdown();
    void toggleTimeDropdown();
    void onStatusChange(const QString& status);
    void onTimeRangeChange(const QString& range);
    void onCalendarChanged(const QList<QDate>& dates);
    void renderChips();
    void removeFilter(const QString& type);
    void clearAllFilters();

    PackageFilterViewState& m_filters;
    CaseAssemblyPackageBloc& m_bloc;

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
};
