#pragma once

// The package list of the case-assembly home: pages of packages for a search, the lists behind
// the filter pickers, the pathologists' colours and the filter panel's two flags. One instance
// for the whole application.

#include "data/models/PathologistModels.h"
#include "data/models/SlidePackageModels.h"
#include "utils/Bloc.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <optional>
#include <variant>

class CaseassemblyPachagesRepo;

struct CaseAssemblyFetchPackages {
    CaseAssemblyFilterModel filter;
    bool isRefresh = false;
    bool operator==(const CaseAssemblyFetchPackages& o) const
    {
        return isRefresh == o.isRefresh && filter.toJson() == o.filter.toJson();
    }
};
struct CaseAssemblyFetchPathologists {
    bool operator==(const CaseAssemblyFetchPathologists&) const = default;
};
struct CaseAssemblyFetchCreatedByList {
    bool operator==(const CaseAssemblyFetchCreatedByList&) const = default;
};
struct CaseAssemblyFetchReadingLocations {
    bool operator==(const CaseAssemblyFetchReadingLocations&) const = default;
};
struct CaseAssemblyFetchPathologistSettings {
    bool operator==(const CaseAssemblyFetchPathologistSettings&) const = default;
};
struct CaseAssemblyToggleFilterExpanded {
    std::optional<bool> isExpanded;
    bool operator==(const CaseAssemblyToggleFilterExpanded&) const = default;
};
struct CaseAssemblySetFilterApplied {
    bool isApplied = false;
    bool operator==(const CaseAssemblySetFilterApplied&) const = default;
};
using CaseAssemblyPackageEvent =
    std::variant<CaseAssemblyFetchPackages, CaseAssemblyFetchPathologists, CaseAssemblyFetchCreatedByList,
                 CaseAssemblyFetchReadingLocations, CaseAssemblyFetchPathologistSettings,
                 CaseAssemblyToggleFilterExpanded, CaseAssemblySetFilterApplied>;

// "backgroundColor" and "fontColor" of one pathologist.
using PathologistColours = QMap<QString, QString>;

struct CaseAssemblyPackageState {
    bool isLoading = false;
    QList<CaseAssemblyPackageModel> packageList;
    std::optional<QString> errorMsg;
    qint64 currentPage = 1;
    bool hasMore = true;
    bool isPaginating = false;
    QList<CaseAssemblyPathModel> pathologistList;
    QList<CaseAssemblyCreatedByModel> createdByList;
    QList<ReadingLocationModel> readingLocationList;
    bool filterDialogLoader = false;
    QMap<qint64, PathologistColours> pathologistSettings;
    bool isFilterExpanded = false;
    bool isFilterApplied = false;
    // How many packages the whole list holds, as the last page's reply says; absent when unknown.
    std::optional<qint64> totalCount;

    // Values not given keep theirs, except errorMsg: not given, it is cleared.
    struct Changes {
        std::optional<bool> isLoading;
        std::optional<QList<CaseAssemblyPackageModel>> packageList;
        std::optional<QString> errorMsg;
        std::optional<qint64> currentPage;
        std::optional<bool> hasMore;
        std::optional<bool> isPaginating;
        std::optional<QList<CaseAssemblyPathModel>> pathologistList;
        std::optional<QList<CaseAssemblyCreatedByModel>> createdByList;
        std::optional<QList<ReadingLocationModel>> readingLocationList;
        std::optional<bool> filterDialogLoader;
        std::optional<QMap<qint64, PathologistColours>> pathologistSettings;
        std::optional<bool> isFilterExpanded;
        std::optional<bool> isFilterApplied;
        std::optional<std::optional<qint64>> totalCount;
    };
    CaseAssemblyPackageState copyWith(const Changes& changes) const;

    bool operator==(const CaseAssemblyPackageState& other) const;
};

// One entry per `PathUserID`, the first of each in order; entries without an id are dropped.
QList<CaseAssemblyPathModel> distinctByPathUserId(const QList<CaseAssemblyPathModel>& entries);
// Colours per pathologist user id from the settings' pathologist list; deleted entries give none.
QMap<qint64, PathologistColours> pathologistColours(const GeneralSettingsModel& settings);

class CaseAssemblyPackageBloc
    : public Bloc<CaseAssemblyPackageBloc, CaseAssemblyPackageState, CaseAssemblyPackageEvent> {
    Q_OBJECT
public:
    explicit CaseAssemblyPackageBloc(CaseassemblyPachagesRepo& repo, QObject* parent = nullptr);

    // Wait before a next page is requested (1 s).
    void setNextPageDelay(int ms) { m_nextPageDelayMs = ms; }

    QCoro::Task<> on(CaseAssemblyFetchPackages event);
    QCoro::Task<> on(CaseAssemblyFetchPathologists event);
    QCoro::Task<> on(CaseAssemblyFetchCreatedByList event);
    QCoro::Task<> on(CaseAssemblyFetchReadingLocations event);
    QCoro::Task<> on(CaseAssemblyFetchPathologistSettings event);
    void on(CaseAssemblyToggleFilterExpanded event);
    void on(CaseAssemblySetFilterApplied event);

private:
    void apply(const CaseAssemblyPackageState::Changes& changes) { emitState(state().copyWith(changes)); }

    CaseassemblyPachagesRepo& m_repo;
    int m_nextPageDelayMs = 1000;
    // Each refresh starts a new generation; replies of an older one are dropped.
    quint64 m_generation = 0;
    LoadGeneration m_pageLoads; // the next-page loads
    OrderedJson m_listChoices;  // the filter of the list held, without its page
};
