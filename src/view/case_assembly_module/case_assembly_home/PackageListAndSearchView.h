#pragma once

// The "Packages" tab of the case-assembly home: the filter bar and filter panel over the
// six-column package list that pages as it scrolls, and the row icons that mark a package as sent
// or revert it.

#include "data/models/SlidePackageModels.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageFilterRules.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QWidget>
#include <optional>

class CaseAssemblyPackageBloc;
class EditPackageBloc;
class CaseassemblyPachagesRepo;
class PackageFilterBar;
class PackageFilterPanel;
class QLabel;
class QScrollArea;
class QVBoxLayout;

class PackageListAndSearchView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kDetailsRoute = QStringLiteral("packageDetails");

    explicit PackageListAndSearchView(QWidget* parent = nullptr);
    ~PackageListAndSearchView() override;

    // The request record of the current choices; nothing without a laboratory account.
    std::optional<CaseAssemblyFilterModel> constructFilterModel(qint64 page = 1) const;
    const PackageFilterChoices& choices() const { return m_filters.choices; }

private:
    void onInitialAction();
    void onPaginationAction();
    // The next page when the rows loaded so far do not fill the list: no scroll could ask for it.
    void askWhileTheListFits();
    // Reloads the pages loaded so far; asked while it runs, it runs again once done.
    QCoro::Task<> onRefreshCurrentPage();
    // Ends a reload once its last page is in, and runs it again when asked meanwhile.
    void reloadSettled();
    // After the details page closed with a change.
    void onRefreshWithCurrentFilters();
    // A refresh with the current choices, followed by CaseAssemblySetFilterApplied when given.
    void request(std::optional<bool> applied);
    void render();
    QWidget* buildRow(const CaseAssemblyPackageModel& package, int index);
    void openPackage(const CaseAssemblyPackageModel& package);
    QCoro::Task<> handleMarkAsSent(CaseAssemblyPackageModel package);
    // Reads the package's stored shipping values and sends them; true when the request went out.
    QCoro::Task<bool> sendMarkAsSent(CaseAssemblyPackageModel package);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // While the panel is open the bar and the panel take 70 % of the width.
    void fitFilterArea();

    CaseAssemblyPackageBloc& m_bloc;
    EditPackageBloc& m_edit;
    CaseassemblyPachagesRepo& m_repo;

    PackageFilterViewState m_filters;
    QWidget* m_filterArea = nullptr;
    PackageFilterBar* m_bar = nullptr;
    PackageFilterPanel* m_panel = nullptr;

    QWidget* m_header = nullptr;
    QLabel* m_loading = nullptr;
    QLabel* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<QWidget*> m_rowWidgets;
    QList<QJsonValue> m_shownPackages; // the package each row was built for
    bool m_rowsSent = false;           // the rows' icons were built for the "Sent" list
    bool m_reloading = false;
    bool m_reloadAgain = false;    // a reload was asked for while one ran
    bool m_reloadSettling = false; // a reload's pages are all asked for; it ends when they are in
    bool m_marking = false;        // a row icon's request is being prepared or is out
};
