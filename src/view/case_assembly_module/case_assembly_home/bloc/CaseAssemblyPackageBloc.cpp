/*
 * Keeps the package list with its paging, the choices of the filter panel and the pathologist
 * colours in one state. Each fetch takes a bindReply() guard before its first wait and checks it
 * afterwards before writing to the state. The package list also needs m_generation, which marks
 * the list a page belongs to, and m_pageLoads, which numbers the next-page requests so that an
 * outdated one cannot reopen the paging gate. A successful pathologist load queues the fetch of
 * the colour settings.
 */
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyPackageBloc.h"

#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/JsonRead.h"
#include "data/models/UserModel.h"
#include "data/repository/CaseassemblyPachagesRepo.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackagesServices.h"

#include <QCoroTimer>
#include <QDebug>
#include <chrono>
#include <utility>

namespace {

// The stored laboratory; nothing when none is stored. Throws when it cannot be read.
std::optional<UserLocationModel> storedLaboratory()
{
    const std::optional<QString> text = SharedPref::instance().getLaboratory();
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return UserLocationModel::fromJson(*text);
}

// The stored laboratory, or nothing when none is stored or it cannot be read.
std::optional<UserLocationModel> quietLaboratory()
{
    // For fetches that simply do not start without a readable laboratory. The created-by fetch
    // calls storedLaboratory() directly, so that a read error reaches its own handler.
    try {
        return storedLaboratory();
    } catch (...) {
        return std::nullopt;
    }
}

// One entry per person: the key is the trimmed display name and the trimmed common key.
QList<CaseAssemblyCreatedByModel> mergeCreators(const QList<CaseAssemblyCreatedByModel>& entries)
{
    // Entries with the same key collapse into the first one, in order of first appearance; the
    // map's value is the position in both lists. Two entries for one person with user ids 5 and 9
    // become one with userIds 5 and 9, while a person seen once keeps userIds unset.
    QList<CaseAssemblyCreatedByModel> out;
    QList<QList<qint64>> ids;
    QHash<QString, qsizetype> at;
    for (const CaseAssemblyCreatedByModel& entry : entries) {
        const QString key =
            entry.formattedDisplayName.trimmed() + QLatin1Char('|') + entry.commonkey.trimmed();
        const auto found = at.constFind(key);
        if (found == at.constEnd()) {
            at.insert(key, out.size());
            CaseAssemblyCreatedByModel first = entry;
            first.userIds.reset();
            out.append(first);
            ids.append(QList<qint64>{entry.userId});
        } else {
            ids[*found].append(entry.userId);
        }
    }
    for (qsizetype i = 0; i < out.size(); ++i)
        if (ids[i].size() >= 2)
            out[i].userIds = ids[i];
    return out;
}

} // namespace

CaseAssemblyPackageState CaseAssemblyPackageState::copyWith(const Changes& c) const
{
    CaseAssemblyPackageState next = *this;
    if (c.isLoading)
        next.isLoading = *c.isLoading;
    if (c.packageList)
        next.packageList = *c.packageList;
    // Unlike the other fields, the message is taken over even when it is not set, so a change that
    // names no error clears the previous one.
    next.errorMsg = c.errorMsg;
    if (c.currentPage)
        next.currentPage = *c.currentPage;
    if (c.hasMore)
        next.hasMore = *c.hasMore;
    if (c.isPaginating)
        next.isPaginating = *c.isPaginating;
    if (c.pathologistList)
        next.pathologistList = *c.pathologistList;
    if (c.createdByList)
        next.createdByList = *c.createdByList;
    if (c.readingLocationList)
        next.readingLocationList = *c.readingLocationList;
    if (c.filterDialogLoader)
        next.filterDialogLoader = *c.filterDialogLoader;
    if (c.pathologistSettings)
        next.pathologistSettings = *c.pathologistSettings;
    if (c.isFilterExpanded)
        next.isFilterExpanded = *c.isFilterExpanded;
    if (c.isFilterApplied)
        next.isFilterApplied = *c.isFilterApplied;
    if (c.totalCount)
        next.totalCount = *c.totalCount;
    return next;
}

// A field missing from this comparison would make two states that differ only in it count as
// equal.
bool CaseAssemblyPackageState::operator==(const CaseAssemblyPackageState& o) const
{
    return isLoading == o.isLoading && json::sameRecords(packageList, o.packageList) &&
           errorMsg == o.errorMsg && currentPage == o.currentPage && hasMore == o.hasMore &&
           isPaginating == o.isPaginating && json::sameRecords(pathologistList, o.pathologistList) &&
           json::sameRecords(createdByList, o.createdByList) &&
           json::sameRecords(readingLocationList, o.readingLocationList) &&
           filterDialogLoader == o.filterDialogLoader && pathologistSettings == o.pathologistSettings &&
           isFilterExpanded == o.isFilterExpanded && isFilterApplied == o.isFilterApplied &&
           totalCount == o.totalCount;
}

// The first entry for each id wins, the order is kept and entries without an id are dropped: ids
// 4, none, 7, 4 leave the first 4 and the 7.
QList<CaseAssemblyPathModel> distinctByPathUserId(const QList<CaseAssemblyPathModel>& entries)
{
    QList<CaseAssemblyPathModel> out;
    QSet<qint64> seen;
    for (const CaseAssemblyPathModel& entry : entries) {
        if (!entry.pathUserId || seen.contains(*entry.pathUserId))
            continue;
        seen.insert(*entry.pathUserId);
        out.append(entry);
    }
    return out;
}

QMap<qint64, PathologistColours> pathologistColours(const GeneralSettingsModel& settings)
{
    QMap<qint64, PathologistColours> out;
    for (const AssemblyPathPayload& entry : settings.pathologistList) {
        if (entry.isDeleted)
            continue;
        // insert() replaces an existing key, so if a user is listed twice the later entry that is
        // not deleted decides the colours.
        out.insert(entry.userId,
                   PathologistColours{{QStringLiteral("backgroundColor"), entry.backgroundColor},
                                      {QStringLiteral("fontColor"), entry.fontColor}});
    }
    return out;
}

CaseAssemblyPackageBloc::CaseAssemblyPackageBloc(CaseassemblyPachagesRepo& repo, QObject* parent)
    : Bloc(CaseAssemblyPackageState{}, parent), m_repo(repo)
{
}

// Loads either the first page of a new list or the next page of the current one. Every wait is
// followed by two checks: whether the reply may still be used at all, and whether the list it was
// requested for is still the current one.
QCoro::Task<> CaseAssemblyPackageBloc::on(CaseAssemblyFetchPackages event)
{
    const BoundReply bound = bindReply();
    CaseAssemblyFilterModel firstPage = event.filter;
    // The page number is levelled to 1 before comparing, so two filters that differ only in their
    // page count as the same choices.
    firstPage.pageNumber = 1;
    OrderedJson choices = firstPage.toJson();
    // Choices changed since the list was asked for (left by the panel's Cancel) start a list of
    // their own: their next page would be appended to another filter's rows.
    if (!event.isRefresh && choices != m_listChoices)
        event.isRefresh = true;
    qint64 page = 1;
    if (event.isRefresh) {
        m_listChoices = std::move(choices);
        // Pages still on their way carry the older number and are discarded when they arrive.
        ++m_generation;
        apply({.isLoading = true});
    } else {
        // The gate for paging: it stays shut after an empty page and while another next page is
        // out. The flag is set before the first wait, so a second scroll event arriving during the
        // delay returns here.
        if (!state().hasMore || state().isPaginating)
            co_return;
        apply({.isPaginating = true});
        page = state().currentPage + 1;
    }
    const quint64 generation = m_generation;
    // A refresh only reads the counter; a next page advances it. Suppose page load 1 is still out
    // when a refresh completes and load 2 starts: load 1 then returns, finds the counter at 2 and
    // leaves the gate shut for load 2.
    const quint64 pageLoad = event.isRefresh ? m_pageLoads.value() : m_pageLoads.next();
    // A page of a replaced list gives the gate back only while no newer page is out, else the
    // new list's page could be asked for twice.
    const auto staleEnds = [this, pageLoad] {
        if (pageLoad == m_pageLoads.value())
            apply({.isPaginating = false});
    };
    // The page comes from the state, or is 1 for a refresh, whatever number the event's filter
    // carries.
    OrderedJson body = event.filter.toJson();
    body.insert(QStringLiteral("pageNumber"), page);
    if (!event.isRefresh) {
        // The generation is checked right after the delay as well, so a refresh in that time saves
        // the request for a page nobody needs.
        co_await QCoro::sleepFor(std::chrono::milliseconds(m_nextPageDelayMs));
        if (!bound.holds())
            co_return;
        if (generation != m_generation) {
            // A refresh came meanwhile: this page belongs to the list it replaced.
            staleEnds();
            co_return;
        }
    }
    PackageListPage reply;
    std::exception_ptr error;
    try {
        reply = co_await m_repo.getPackagePage(body);
    } catch (...) {
        // Held until the checks below have run, so the failure of a list that has been replaced is
        // not shown as an error of the new one.
        error = std::current_exception();
    }
    if (!bound.holds())
        co_return;
    if (generation != m_generation) {
        // A refresh overtaken by a newer one changes nothing, since the newer one will settle the
        // flags.
        if (!event.isRefresh)
            staleEnds();
        co_return;
    }
    if (error) {
        // A failed next page keeps the rows and the current page number, so the next attempt asks
        // for the same page. A failed refresh empties the list instead.
        CaseAssemblyPackageState::Changes changes{
            .isLoading = false, .errorMsg = exceptionText(error), .isPaginating = false};
        if (event.isRefresh) {
            changes.packageList = QList<CaseAssemblyPackageModel>{};
            changes.totalCount = std::optional<qint64>();
        }
        apply(changes);
        co_return;
    }
    const QList<CaseAssemblyPackageModel>& rows = reply.rows;
    // The state is read after the wait; as the generation still matches, its rows belong to the
    // list this page continues.
    QList<CaseAssemblyPackageModel> list = event.isRefresh ? rows : state().packageList + rows;
    // The end of the list is recognised only by an empty page: after three pages with rows, a
    // fourth request is made, and its empty reply sets hasMore to false.
    CaseAssemblyPackageState::Changes changes{.isLoading = false,
                                              .packageList = list,
                                              .currentPage = page,
                                              .hasMore = !rows.isEmpty(),
                                              .isPaginating = false};
    // A refresh takes its reply's total; an empty next page ("No Content") carries none.
    if (event.isRefresh || reply.totalCount)
        changes.totalCount = reply.totalCount;
    apply(changes);
}

QCoro::Task<> CaseAssemblyPackageBloc::on(CaseAssemblyFetchPathologists)
{
    const BoundReply bound = bindReply();
    // The laboratory only has to exist and be readable here; the ids in the request come from
    // getAssocitedLabId().
    if (!quietLaboratory())
        co_return;
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!bound.holds() || !user)
        co_return;
    // The loader shows only while there is nothing to display; a later reload leaves the earlier
    // entries visible until the reply replaces them.
    apply({.filterDialogLoader = state().pathologistList.isEmpty()});
    const QString labIds = co_await PackagesServices::getAssocitedLabId();
    if (!bound.holds())
        co_return;
    try {
        const auto reply = co_await m_repo.getPathologists(labIds, QString::number(user->userId));
        if (!bound.holds())
            co_return;
        apply({.pathologistList = distinctByPathUserId(reply), .filterDialogLoader = false});
    } catch (...) {
        if (!bound.holds())
            co_return;
        apply({.errorMsg = exceptionText(std::current_exception()),
               .pathologistList = QList<CaseAssemblyPathModel>{},
               .filterDialogLoader = false});
        co_return;
    }
    // Reached only after a successful load, since the failure branch returns before it.
    add(CaseAssemblyFetchPathologistSettings{});
}

QCoro::Task<> CaseAssemblyPackageBloc::on(CaseAssemblyFetchCreatedByList)
{
    const BoundReply bound = bindReply();
    std::optional<UserLocationModel> lab;
    try {
        if (!SharedPref::instance().getLaboratory() ||
            SharedPref::instance().getLaboratory()->trimmed().isEmpty())
            co_return;
        apply({.filterDialogLoader = state().createdByList.isEmpty()});
        // Inside the try, so a laboratory that is stored but unreadable ends in an error message
        // and an empty list. The blank case has already returned, which is why the result can be
        // dereferenced below.
        lab = storedLaboratory();
        const auto reply = co_await m_repo.getCreatedByList(
            QStringLiteral("?labAccountId=") + QString::number(lab->accountId) +
            QStringLiteral("&roleList=LabManager,Technician"));
        if (!bound.holds())
            co_return;
        apply({.createdByList = mergeCreators(reply), .filterDialogLoader = false});
    } catch (...) {
        if (!bound.holds())
            co_return;
        apply({.errorMsg = exceptionText(std::current_exception()),
               .createdByList = QList<CaseAssemblyCreatedByModel>{},
               .filterDialogLoader = false});
    }
}

QCoro::Task<> CaseAssemblyPackageBloc::on(CaseAssemblyFetchReadingLocations)
{
    const BoundReply bound = bindReply();
    if (!quietLaboratory())
        co_return;
    const std::optional<UserModel> user = co_await SessionManager::instance().getUserDetails();
    if (!bound.holds() || !user)
        co_return;
    apply({.filterDialogLoader = state().readingLocationList.isEmpty()});
    try {
        // The account ids are derived from the user, not from the stored laboratory, which is only
        // checked for presence above.
        const auto reply = co_await m_repo.getReadingLocationList(
            CaseassemblyPachagesRepo::labAccountIds(*user), QString::number(user->userId));
        if (!bound.holds())
            co_return;
        apply({.readingLocationList = reply, .filterDialogLoader = false});
    } catch (...) {
        if (!bound.holds())
            co_return;
        apply({.errorMsg = exceptionText(std::current_exception()),
               .readingLocationList = QList<ReadingLocationModel>{},
               .filterDialogLoader = false});
    }
}

QCoro::Task<> CaseAssemblyPackageBloc::on(CaseAssemblyFetchPathologistSettings)
{
    const BoundReply bound = bindReply();
    const std::optional<UserLocationModel> lab = quietLaboratory();
    if (!lab)
        co_return;
    // Colours are optional to the tab: a failure is only logged, and like a reply without settings
    // it leaves the colours already in the state untouched.
    try {
        const auto settings = co_await m_repo.fetchGeneralSettings(QString::number(lab->organizationId));
        if (!bound.holds() || !settings)
            co_return;
        apply({.pathologistSettings = pathologistColours(*settings)});
    } catch (const std::exception& e) {
        qWarning().noquote() << "Error fetching pathologist settings: " + QString::fromUtf8(e.what());
    }
}

void CaseAssemblyPackageBloc::on(CaseAssemblyToggleFilterExpanded event)
{
    // An event that carries a value sets the panel to it; one without a value flips the current
    // state, so an expanded panel collapses.
    apply({.isFilterExpanded = event.isExpanded.value_or(!state().isFilterExpanded)});
}

void CaseAssemblyPackageBloc::on(CaseAssemblySetFilterApplied event)
{
    apply({.isFilterApplied = event.isApplied});
}

#include "moc_CaseAssemblyPackageBloc.cpp"
