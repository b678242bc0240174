// The package list holder against the fake back end: paging, search, failures, the filter lists
// and the panel flags.

#include "MemoryStorage.h"
#include "TestSupport.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/repository/CaseassemblyPachagesRepo.h"
#include "utils/Connectivity.h"
#include "utils/Utils.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageFilterRules.h"

#include <QJsonArray>
#include <QtTest>

using namespace test;

namespace {

// Both checks answer yes without touching the machine's own network, so what a test sees depends
// on the fake back end and not on where it runs.
class FakeConnectivity final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// These paths are used as keys: for recorded requests, for faults and, behind the prefix
// "caseassembly/reply ", for canned replies. The text must match the requested path exactly, or a
// count stays at zero and a fault hits nothing.
const QString kList = QStringLiteral("/api/v1/caseassembly/getpackageslist");
// Pathologists and reading locations are both read from this route, so a request count or a canned
// reply for it covers both reads.
const QString kPaths = QStringLiteral("/api/v2/masterdata/getpathologistsandaccounts");
const QString kCreators = QStringLiteral("/api/v2/masterdata/getassociatedusers");
const QString kSettings = QStringLiteral("/api/v1/caseassembly/fetchsettings");

// The values here come back in later checks. The two locations make the "5101,5102" that
// filterListsAreMerged expects in the reading locations request, and organization 101 is the one
// init() gives the laboratory.
UserModel user()
{
    return UserModel::fromMap(
        QJsonObject{{"firstName", "Ines"},
                    {"userId", 1001},
                    {"organizationId", 101},
                    {"accountId", 5101},
                    {"roles", QJsonArray{QJsonObject{{"roleName", "Technician"}, {"isPrimary", true}}}},
                    {"locations", QJsonArray{QJsonObject{{"accountId", 5101}, {"organizationId", 101}},
                                             QJsonObject{{"accountId", 5102}, {"organizationId", 101}}}},
                    {"error", ""}});
}

// The base filter for most list tests: the fake holds 23 packages for it, which arrive as pages of
// 10, 10 and 3. Tests that need another set change one field of the returned copy.
CaseAssemblyFilterModel newPackages()
{
    CaseAssemblyFilterModel filter;
    filter.labAccountId = 5101;
    filter.status = "new";
    filter.dateFilterType = "24";
    return filter;
}

QStringList numbers(const QList<CaseAssemblyPackageModel>& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << r.packageNumber;
    return out;
}

} // namespace

// Each test sends events to the holder, waits until its state shows the outcome, and then compares
// that state with the requests the fake back end recorded. Checking both sides matters: the rows
// can look right although a request went out twice or with the wrong page number. Every test, and
// every data row, gets its own back end and holder from init().
class TestCaseAssemblyPackageList : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    std::unique_ptr<ScopedScreen> m_screen;
    FakeConnectivity m_connectivity;
    MemoryStorage m_storage;
    CaseassemblyPachagesRepo m_repo;
    // Declared after the repository it is built on, so it is destroyed first. A test may drop it
    // early, as closingWhileALoadIsOut does, because resetting an empty pointer in cleanup() does
    // nothing.
    std::unique_ptr<CaseAssemblyPackageBloc> m_bloc;

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    CaseAssemblyPackageBloc& bloc() { return *m_bloc; }
    // Reads the state anew on each call. The QTRY macros evaluate their expression again and
    // again, so they see new states only because nothing is kept in a local variable.
    const CaseAssemblyPackageState& st() { return m_bloc->state(); }
    qsizetype listRequests() { return backend().requestsTo(kList).size(); }
    // The last request is dereferenced without a check, so call this only once a list request has
    // been recorded.
    qint64 lastPage() { return backend().lastRequestTo(kList)->json().value("pageNumber").toInteger(); }
    // A refresh asks for page 1 and replaces the rows; otherwise the page after the current one is
    // asked for and appended. The reply arrives later, so callers have to wait before they look at
    // the rows.
    void fetch(bool refresh, CaseAssemblyFilterModel filter = newPackages())
    {
        bloc().add(CaseAssemblyFetchPackages{filter, refresh});
    }
    // Passes at once when neither flag is up, so on its own it does not prove that a fetch has
    // run. That is why pagesToTheEndAndRefreshAgain first waits for the new row count and then
    // calls this.
    void idle() { QTRY_VERIFY(!st().isLoading && !st().isPaginating); }
    // The first page in, and the second one asked for, still waiting out its delay.
    void nextPageWaiting()
    {
        fetch(true);
        QTRY_COMPARE(st().packageList.size(), 10);
        idle();
        // Raised only after the first page is in. The 300 ms are the gap between the paginating
        // flag going up and the request being sent, and the two tests on stale pages act inside
        // that gap.
        bloc().setNextPageDelay(300);
        fetch(false);
        QTRY_VERIFY(st().isPaginating);
    }

private slots:
    // The order counts: the back end, the connectivity service and the storage are in place before
    // the session is filled, and the holder is made last, when user and laboratory are already
    // set.
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        Utils::setConnectivityService(&m_connectivity);
        SecureStorage::setCurrent(&m_storage);
        // The session and the preferences are singletons and m_storage lives as long as the test
        // object, so what an earlier test left has to go before the new user is signed in.
        resetToSignedOut();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(user()));
        UserLocationModel lab;
        lab.accountId = 5101;
        lab.organizationId = 101;
        // The filter lists depend on this laboratory: 5101 is sent as labAccountId for the
        // creators and 101 as labOrgId for the settings. Without a laboratory those reads send
        // nothing.
        SharedPref::instance().setLaboratory(lab);
        m_bloc = std::make_unique<CaseAssemblyPackageBloc>(m_repo);
        // No wait before a next page, which keeps the paging tests quick. Tests about overlapping
        // pages set 300 ms themselves.
        m_bloc->setNextPageDelay(0);
    }

    // Takes things down in the reverse direction. The holder goes first and gets 100 ms for
    // outstanding work while the back end still runs. The global service pointers are cleared
    // because they hold addresses of this object's members.
    void cleanup()
    {
        m_bloc.reset();
        settle(100);
        SharedPref::instance().setLaboratory(std::nullopt);
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_screen.reset();
        m_fixture.reset();
    }

    // Walks the 23 packages as 10, 20, 23 rows and then an empty fourth page. The short third page
    // does not end the list; only the empty one clears hasMore, which is why currentPage finishes
    // at 4.
    void pagesToTheEndAndRefreshAgain()
    {
        QCOMPARE(st().currentPage, 1);
        QVERIFY(st().hasMore && st().packageList.isEmpty() && !st().isFilterExpanded &&
                !st().isFilterApplied);
        fetch(true);
        QTRY_COMPARE(st().packageList.size(), 10);
        idle();
        const QJsonObject body = backend().lastRequestTo(kList)->json();
        QCOMPARE(body.value("status").toString(), QStringLiteral("new"));
        QCOMPARE(body.value("dateFilterType").toString(), QStringLiteral("24"));
        QCOMPARE(body.value("pageNumber").toInteger(), 1);
        // The client sends no page size, so the 10 rows per page counted here are the back end's
        // choice.
        QVERIFY(!backend().lastRequestTo(kList)->bodyKeys().contains("pageSize"));

        fetch(false);
        QTRY_COMPARE(st().packageList.size(), 20);
        idle();
        QCOMPARE(lastPage(), 2);
        fetch(false);
        QTRY_COMPARE(st().packageList.size(), 23);
        idle();
        QCOMPARE(numbers(st().packageList).first(), QStringLiteral("PKG-7001"));
        QCOMPARE(numbers(st().packageList).last(), QStringLiteral("PKG-7023"));
        fetch(false);
        QTRY_VERIFY(!st().hasMore);
        QCOMPARE(st().packageList.size(), 23); // an empty page keeps the rows
        QCOMPARE(st().currentPage, 4);

        // With hasMore false no state change can be waited for, so the test notes the request
        // count, lets 100 ms pass and expects the same count.
        const qsizetype sent = listRequests();
        fetch(false);
        settle(100);
        QCOMPARE(listRequests(), sent); // nothing after the end

        fetch(true);
        QTRY_COMPARE(listRequests(), sent + 1);
        // hasMore has been false since the empty page, so its return is the sign that the refresh
        // has landed. Only then can the page and the rows be compared without retrying.
        QTRY_VERIFY(st().hasMore);
        QCOMPARE(lastPage(), 1);
        QCOMPARE(st().packageList.size(), 10);
        QCOMPARE(st().currentPage, 1);
    }

    // Two next-page events arrive within the same 300 ms delay. The second must be ignored,
    // leaving two requests in all: page 1 and a single page 2.
    void aNextPageWhilePaginatingSendsNothing()
    {
        fetch(true);
        QTRY_COMPARE(st().packageList.size(), 10);
        bloc().setNextPageDelay(300);
        fetch(false);
        fetch(false);
        QTRY_COMPARE(st().packageList.size(), 20);
        idle();
        // Longer than the 300 ms delay, so a second next page that was wrongly accepted would have
        // sent its request by now and raised the count to 3.
        settle(400);
        QCOMPARE(listRequests(), 2);
        QCOMPARE(st().currentPage, 2);
    }

    // The holder counts pages itself. A filter that carries page 7 still leads to requests for
    // page 1 and then page 2.
    void theRecordsPageIsIgnored()
    {
        CaseAssemblyFilterModel filter = newPackages();
        filter.pageNumber = 7;
        fetch(true, filter);
        QTRY_COMPARE(st().packageList.size(), 10);
        idle();
        QCOMPARE(lastPage(), 1);
        fetch(false, filter);
        QTRY_COMPARE(st().packageList.size(), 20);
        QCOMPARE(lastPage(), 2);
    }

    // Each row changes one criterion of newPackages() and gives the total over all pages, not the
    // size of the first page.
    void searchFilters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("rows");
        QTest::newRow("status sent") << "status" << QJsonValue("SENT") << 6;
        QTest::newRow("package number") << "packageNumber" << QJsonValue("PKG-7012") << 1;
        QTest::newRow("pathologist") << "pathologistUserId" << QJsonValue(9002) << 7;
        QTest::newRow("ship to") << "destinationAcctId" << QJsonValue(6002) << 7;
        // One creator can stand for several user ids, sent as a comma-separated text. It is the
        // same pair that filterListsAreMerged finds joined in one entry.
        QTest::newRow("merged creator") << "createdBy" << QJsonValue("1002,1003") << 10;
        // The one package of six days ago (the fake dates its packages back from its start).
        QTest::newRow("range") << "range"
                               << QJsonValue(QDate::currentDate().addDays(-6).toString(Qt::ISODate)) << 1;
    }

    void searchFilters()
    {
        QFETCH(QString, field);
        QFETCH(QJsonValue, value);
        QFETCH(int, rows);
        CaseAssemblyFilterModel filter = newPackages();
        if (field == "status")
            filter.status = value.toString();
        else if (field == "packageNumber")
            filter.packageNumber = value.toString();
        else if (field == "pathologistUserId")
            filter.pathologistUserId = value.toInteger();
        else if (field == "destinationAcctId")
            filter.destinationAcctId = value.toInteger();
        else if (field == "createdBy")
            filter.createdBy = value.toString();
        else {
            // Both ends are the same day, so the row also shows that the range includes its end
            // dates: a single day still finds its one package.
            filter.dateFilterType = "CustomRange";
            filter.createdDateFrom = value.toString();
            filter.createdDateTo = value.toString();
        }
        fetch(true, filter);
        QTRY_VERIFY(st().packageList.size() > 0);
        idle();
        // Pages on until an empty page clears hasMore. Even the 6 sent packages need a second
        // request, because a short page does not count as the end.
        while (st().hasMore) {
            fetch(false, filter);
            // Any sign that the event was taken up is enough, since a quick reply can raise and
            // drop the paginating flag between two looks.
            QTRY_VERIFY(st().isPaginating || !st().hasMore || st().currentPage > 1);
            idle();
            // A stop for the case that hasMore never clears: the test then goes on to the row
            // count instead of looping for ever.
            if (st().currentPage > 5)
                break;
        }
        QCOMPARE(st().packageList.size(), rows);
    }

    // The two kinds of failure differ: a failed refresh leaves an empty list, while a failed next
    // page keeps the rows, hasMore and the page number so that the user can try again.
    void failuresEmptyARefreshAndKeepPages()
    {
        backend().setFault(kList, fake::Fault{.status = 500});
        fetch(true);
        QTRY_VERIFY(st().errorMsg.has_value());
        QVERIFY(st().errorMsg->startsWith("Exception: Error fetching package list: "));
        QVERIFY(st().packageList.isEmpty());

        // A default fault replaces the 500 and lets the route answer normally again.
        backend().setFault(kList, fake::Fault{});
        fetch(true);
        QTRY_COMPARE(st().packageList.size(), 10);
        QVERIFY(!st().errorMsg); // a later state drops the failure
        idle();
        backend().setFault(kList, fake::Fault{.status = 500});
        fetch(false);
        QTRY_VERIFY(st().errorMsg.has_value());
        idle();
        QCOMPARE(st().packageList.size(), 10);
        QVERIFY(st().hasMore);
        // The page number moves only on success. Staying at 1 here is what makes the retry below
        // ask for page 2 and not skip to page 3.
        QCOMPARE(st().currentPage, 1);
        backend().setFault(kList, fake::Fault{});
        fetch(false);
        QTRY_COMPARE(st().packageList.size(), 20); // the same page again
        QCOMPARE(lastPage(), 2);
    }

    // A next page still waiting when a refresh comes never joins the refreshed list.
    void aLateNextPageNeverJoinsARefreshedList()
    {
        nextPageWaiting();
        CaseAssemblyFilterModel sent = newPackages();
        sent.status = "SENT";
        fetch(true, sent);
        QTRY_COMPARE(st().packageList.size(), 6);
        // Twice the 300 ms delay, so the page left waiting by nextPageWaiting() has had its chance
        // to wake up and add rows to the 6.
        settle(600);
        QCOMPARE(st().packageList.size(), 6);
        QVERIFY(!st().isPaginating);
        QCOMPARE(st().currentPage, 1);
        // Looks at the requests and not just the rows: the outdated page must be given up before
        // it is sent, so no request for page 2 may exist.
        for (const auto& r : backend().requestsTo(kList))
            QCOMPARE(r.json().value("pageNumber").toInteger(), 1);
    }

    // The stale page's wake-up must not open the gate for a second copy of the new list's page 2
    // while that page is still out.
    void aStalePageLeavesTheNewListsPageLoading()
    {
        nextPageWaiting();
        fetch(true);
        idle();
        const qsizetype before = listRequests();
        // Holds back just one reply until releaseHeld() is called. The new list's page 2 therefore
        // stays out for as long as the test needs, and a second copy would pass through and be
        // counted.
        backend().setFault(kList, {.remaining = 1, .hold = true});
        fetch(false);
        QTRY_COMPARE(backend().heldCount(kList), 1);
        settle(400); // the stale page wakes
        QVERIFY(st().isPaginating);
        // Must be refused, because page 2 is still held. If the stale page had cleared the
        // paginating flag, this event would send page 2 again and the count would be two above the
        // earlier one.
        fetch(false);
        settle(400);
        QCOMPARE(listRequests(), before + 1);
        backend().releaseHeld(kList);
        QTRY_VERIFY(!st().isPaginating);
        QCOMPARE(st().packageList.size(), 20);
        // Distinct ids show that the 20 rows are two different pages and not one page added twice.
        QSet<qint64> ids;
        for (const auto& p : st().packageList)
            ids.insert(p.packageId);
        QCOMPARE(ids.size(), 20);
    }

    void filterListsAreMerged()
    {
        // A store entry under this key replaces the fake's usual reply for the path. Of the four
        // pathologists the one without an id is dropped, and of the two with id 9001 the first
        // wins, which leaves 2.
        backend().store().insert(
            "caseassembly/reply " + kPaths,
            QJsonObject{
                {"status", "success"},
                {"content", QJsonArray{QJsonObject{{"PathUserID", 9001}, {"PathName", "Dr. Ada Lind"}},
                                       QJsonObject{{"PathName", "No id"}},
                                       QJsonObject{{"PathUserID", 9002}, {"PathName", "Dr. Ben Ortiz"}},
                                       QJsonObject{{"PathUserID", 9001}, {"PathName", "Second Lind"}}}}});
        // Settings with a deleted entry.
        const auto colours = [](qint64 id, const char* background, const char* font, bool deleted,
                                const char* name) {
            return QJsonObject{
                {"userId", id},         {"fontColor", font},       {"backgroundColor", background},
                {"isDeleted", deleted}, {"userDisplayName", name}, {"userOrgId", 101}};
        };
        backend().store().insert(
            "caseassembly/reply " + kSettings,
            fake::envelope(
                "Success", "Success",
                QJsonObject{{"labOrgId", 101},
                            {"PathologistList",
                             QJsonArray{colours(9001, "#1E88E5", "#FFFFFF", false, "Dr. Ada Lind"),
                                        colours(9002, "#E53935", "#000000", true, "Dr. Ben Ortiz")}},
                            {"ReadingLocationList", QJsonArray{}},
                            {"modifiedBy", 1001}},
                200));
        // One event leads to two reads: the pathologists and then their colour settings. The test
        // never asks for the settings itself.
        bloc().add(CaseAssemblyFetchPathologists{});
        QTRY_COMPARE(st().pathologistList.size(), 2);
        QCOMPARE(st().pathologistList.at(0).pathName, std::optional<QString>("Dr. Ada Lind"));
        QCOMPARE(st().pathologistList.at(1).pathUserId, std::optional<qint64>(9002));
        // The settings follow; the deleted entry gives no colours.
        QTRY_COMPARE(st().pathologistSettings.size(), 1);
        QCOMPARE(st().pathologistSettings.value(9001).value("backgroundColor"), QStringLiteral("#1E88E5"));
        QCOMPARE(st().pathologistSettings.value(9001).value("fontColor"), QStringLiteral("#FFFFFF"));
        QVERIFY(!st().pathologistSettings.contains(9002));
        QCOMPARE(backend().lastRequestTo(kSettings)->query.queryItemValue("labOrgId"), QStringLiteral("101"));
        QVERIFY(!st().filterDialogLoader);

        bloc().add(CaseAssemblyFetchCreatedByList{});
        // Users 1002 and 1003 become one entry that keeps the first id as userId and lists both in
        // userIds. User 1001 stands alone, so its userIds stays unset.
        QTRY_COMPARE(st().createdByList.size(), 2);
        const auto request = backend().lastRequestTo(kCreators);
        QCOMPARE(request->query.queryItemValue("labAccountId"), QStringLiteral("5101"));
        QCOMPARE(request->query.queryItemValue("roleList"), QStringLiteral("LabManager,Technician"));
        QCOMPARE(st().createdByList.at(0).userId, 1001);
        QVERIFY(!st().createdByList.at(0).userIds);
        QCOMPARE(st().createdByList.at(1).userId, 1002);
        QCOMPARE(st().createdByList.at(1).userIds, std::optional<QList<qint64>>(QList<qint64>{1002, 1003}));

        // Both canned replies have to go, because the reading locations come from the same route
        // as the pathologists and would otherwise receive the pathologist entries.
        backend().store().remove("caseassembly/reply " + kPaths);
        backend().store().remove("caseassembly/reply " + kSettings);
        bloc().add(CaseAssemblyFetchReadingLocations{});
        QTRY_VERIFY(!st().readingLocationList.isEmpty());
        const QJsonObject body = backend().lastRequestTo(kPaths)->json();
        // Reading locations are asked for all accounts among the user's locations, not just for
        // the chosen laboratory 5101.
        QCOMPARE(body.value("labAccountId").toString(), QStringLiteral("5101,5102"));
    }

    void filterListFailuresAndNoLaboratory()
    {
        backend().setFault(kCreators, fake::Fault{.status = 500});
        bloc().add(CaseAssemblyFetchCreatedByList{});
        QTRY_VERIFY(st().errorMsg.has_value());
        QVERIFY(st().createdByList.isEmpty());
        // The loader flag has to come down after a failure too, or the filter dialog would go on
        // showing that it is loading.
        QVERIFY(!st().filterDialogLoader);

        backend().store().insert("caseassembly/settings", QJsonValue(QJsonValue::Null));
        bloc().add(CaseAssemblyFetchPathologistSettings{});
        // Settings without content leave the map empty as it was, so there is no change to wait
        // for and a fixed pause is used.
        settle(200);
        QVERIFY(st().pathologistSettings.isEmpty());

        SharedPref::instance().setLaboratory(std::nullopt);
        // The sum over the three routes is taken before the four events and again after them.
        // Without a laboratory none of the events may send a request, so both sums must agree.
        const qsizetype before = backend().requestsTo(kCreators).size() +
                                 backend().requestsTo(kPaths).size() + backend().requestsTo(kSettings).size();
        bloc().add(CaseAssemblyFetchCreatedByList{});
        bloc().add(CaseAssemblyFetchPathologists{});
        backend().store().remove("caseassembly/reply " + kPaths);
        bloc().add(CaseAssemblyFetchReadingLocations{});
        bloc().add(CaseAssemblyFetchPathologistSettings{});
        settle(200);
        QCOMPARE(backend().requestsTo(kCreators).size() + backend().requestsTo(kPaths).size() +
                     backend().requestsTo(kSettings).size(),
                 before);
    }

    // No waiting is needed here, because these events change the state before add() returns.
    // Without a value the toggle flips the flag; with a value it sets it.
    void panelFlags()
    {
        QSignalSpy changes(&bloc(), &BlocBase::stateChanged);
        bloc().add(CaseAssemblyToggleFilterExpanded{false});
        QCOMPARE(changes.size(), 0); // already closed: no new state
        bloc().add(CaseAssemblyToggleFilterExpanded{});
        QVERIFY(st().isFilterExpanded);
        bloc().add(CaseAssemblyToggleFilterExpanded{});
        QVERIFY(!st().isFilterExpanded);
        bloc().add(CaseAssemblyToggleFilterExpanded{true});
        QVERIFY(st().isFilterExpanded);
        bloc().add(CaseAssemblySetFilterApplied{true});
        QVERIFY(st().isFilterApplied);
        // One change each for opening, closing, opening by value and setting the applied flag. The
        // first event, which changed nothing, is not counted.
        QCOMPARE(changes.size(), 4);
    }

    // The filter rules of the Packages tab.

    void chipsInOrderAndRemoved()
    {
        using namespace packagefilters;
        PackageFilterChoices c;
        QVERIFY(activeFilters(c).isEmpty());
        c.selectedTimeRange = kLast48;
        QVERIFY(activeFilters(c).isEmpty()); // the two quick windows give no chip
        c.selectedTimeRange = kSelectRange;
        c.startDateText = " 2026-11-02 ";
        CaseAssemblyPathModel path;
        path.pathUserId = 9002;
        path.pathName = "Dr. Ben Ortiz";
        c.selectedPathologist = path;
        c.packageNumberText = "  PKG-7 ";
        CaseAssemblyCreatedByModel creator;
        creator.userId = 1002;
        creator.formattedDisplayName = "Noor Haddad";
        c.selectedCreatedBy = creator;
        ReadingLocationModel location;
        location.accountId = 6002;
        location.accountName = "North Lab";
        c.selectedShipTo = location;
        // Only one date: the range chip reads "Select Range".
        QCOMPARE(activeFilters(c), (QList<ActiveFilter>{{"timeRange", "Time Range", "Select Range"},
                                                        {"package", "Package#", "PKG-7"},
                                                        {"pathologist", "Pathologist", "Dr. Ben Ortiz"},
                                                        {"shipTo", "Ship To", "North Lab"},
                                                        {"createdBy", "Created By", "Noor Haddad"}}));
        c.lastDateText = "2026-11-09";
        QCOMPARE(activeFilters(c).first().value, QStringLiteral("2026-11-02 - 2026-11-09"));

        const CaseAssemblyFilterModel f = filterModel(c, 5101, 3);
        QCOMPARE(f.dateFilterType, QStringLiteral("CustomRange"));
        QCOMPARE(f.createdDateFrom, QStringLiteral("2026-11-02"));
        QCOMPARE(f.packageNumber, QStringLiteral("PKG-7"));
        QCOMPARE(f.pageNumber, 3);

        // Removing the range does not leave the time window empty but puts it back to the last 24
        // hours. Both date texts are cleared as well, so an old date cannot return with the next
        // range.
        removeFilter(c, "timeRange");
        QCOMPARE(c.selectedTimeRange, kLast24);
        QVERIFY(c.startDateText.isEmpty() && c.lastDateText.isEmpty());
        removeFilter(c, "package");
        removeFilter(c, "pathologist");
        // Five chips less the three removed leaves the ship-to and created-by ones.
        QCOMPARE(activeFilters(c).size(), 2);
        // The status has no chip, so an empty chip list would not reveal a leftover "Sent". That
        // is why the status and its flag are checked separately after clearAll().
        updateStatusSelection(c, kSent);
        clearAll(c);
        QVERIFY(activeFilters(c).isEmpty());
        QCOMPARE(c.selectedStatus, kNew);
        QVERIFY(!c.isSentSelected);
        // Comparing the whole request with one built from untouched choices also catches a
        // leftover in a field that shows no chip.
        QCOMPARE(filterModel(c, 5101).toJson().toJsonValue(),
                 filterModel(PackageFilterChoices{}, 5101).toJson().toJsonValue());
    }

    void statusTexts_data()
    {
        QTest::addColumn<int>("untracked");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("dropdown"); // New, Sent
        QTest::addColumn<QStringList>("panel");
        QTest::newRow("3, New") << 3 << "New" << QStringList{"New (3)", "Sent"}
                                << QStringList{"New (3)", "Sent"};
        QTest::newRow("3, Sent") << 3 << "Sent" << QStringList{"New", "Sent (3)"}
                                 << QStringList{"New", "Sent (3)"};
        // The two texts differ only at zero: the dropdown leaves the count out, while the panel
        // shows "(0)" on both entries. Above zero just the selected status carries the count.
        QTest::newRow("0") << 0 << "New" << QStringList{"New", "Sent"} << QStringList{"New (0)", "Sent (0)"};
    }
    void statusTexts()
    {
        QFETCH(int, untracked);
        QFETCH(QString, selected);
        QFETCH(QStringList, dropdown);
        QFETCH(QStringList, panel);
        using namespace packagefilters;
        QCOMPARE((QStringList{dropdownStatusText(kNew, selected, untracked),
                              dropdownStatusText(kSent, selected, untracked)}),
                 dropdown);
        QCOMPARE((QStringList{panelStatusText(kNew, selected, untracked),
                              panelStatusText(kSent, selected, untracked)}),
                 panel);
        // Only "1Z99" counts as a tracking number. The two rows without one and the row with
        // blanks are untracked, which gives 3 of 4.
        QList<CaseAssemblyPackageModel> rows(4);
        rows[1].trackingNumber = "1Z99";
        rows[2].trackingNumber = "   ";
        QCOMPARE(untrackedCount(rows), 3);
    }

    void calendarRangeAndDone()
    {
        using namespace packagefilters;
        const QDate a(2026, 11, 2), b(2026, 11, 9);
        // Two dates (the first showing) start a new range; the second tap closes it, in order.
        QCOMPARE(pickDay({QDate::currentDate(), QDate::currentDate().addDays(5)}, b), QList<QDate>{b});
        // The later day was tapped first, yet the range comes out as 2 November to 9 November.
        QCOMPARE(pickDay({b}, a), (QList<QDate>{a, b}));
        QCOMPARE(valueText({}), (QPair<QString, QString>{}));
        QCOMPARE(valueText({a}), (QPair<QString, QString>{"2026-11-02", ""}));
        QCOMPARE(valueText({a, b}), (QPair<QString, QString>{"2026-11-02", "2026-11-09"}));

        PackageFilterChoices c;
        // Status and date always hold a usable choice, so Done is enabled from the start. The
        // package number needs something other than blanks, and the remaining rows need a selected
        // entry.
        QVERIFY(doneEnabled(PanelRow::status, c) && doneEnabled(PanelRow::createdDate, c));
        c.packageNumberText = "   ";
        QVERIFY(!doneEnabled(PanelRow::packageNumber, c));
        c.packageNumberText = " 7 ";
        QVERIFY(doneEnabled(PanelRow::packageNumber, c));
        QVERIFY(!doneEnabled(PanelRow::pathologist, c) && !doneEnabled(PanelRow::shipTo, c) &&
                !doneEnabled(PanelRow::createdBy, c));
    }

    void editorEntries()
    {
        using namespace packagefilters;
        const auto path = [](qint64 id, std::optional<QString> title, std::optional<QString> name,
                             std::optional<bool> active) {
            CaseAssemblyPathModel p;
            p.pathUserId = id;
            p.title = title;
            p.pathName = name;
            p.isActive = active;
            return p;
        };
        // The four entries cover a title with a name, a missing title, nothing but the id, and
        // blank texts. Entries 1 and 4 are active, 2 and 3 are not.
        const QList<CaseAssemblyPathModel> paths{path(1, "Prof.", "Dev Rao", true),
                                                 path(2, {}, "Ben Ortiz", false), path(3, {}, {}, {}),
                                                 path(4, "", "  ", true)};
        QCOMPARE(pathologistText(paths.at(0)), QStringLiteral("Prof. Dev Rao"));
        QCOMPARE(pathologistText(paths.at(3)), QStringLiteral("N/A"));
        QCOMPARE(pathologistsMatching(paths, "", true).size(), 2);
        // Without "IsActive" a pathologist is inactive.
        QCOMPARE(pathologistsMatching(paths, "", false).size(), 2);
        // The search ignores letter case and looks at the title too. The next check finds nothing
        // because Ben Ortiz matches by name but is inactive.
        QCOMPARE(pathologistsMatching(paths, "PROF", true).size(), 1);
        QCOMPARE(pathologistsMatching(paths, "ortiz", true).size(), 0);

        ReadingLocationModel north;
        north.accountName = "North Lab";
        north.accountType = "Reference Lab";
        // The text "reference" occurs only in the account type, so the type is searched as well as
        // the name.
        QCOMPARE(locationsMatching({north}, "reference").size(), 1);
        QCOMPARE(locationsMatching({north}, "south").size(), 0);

        const auto creator = [](qint64 id, QString name, QString key) {
            CaseAssemblyCreatedByModel c;
            c.userId = id;
            c.formattedDisplayName = name;
            c.commonkey = key;
            return c;
        };
        // The second creator has blanks around the name and after the key. It must still be
        // recognised as the signed-in user "ivarga", so both are compared trimmed.
        const QList<CaseAssemblyCreatedByModel> creators{creator(1, "Noor Haddad", "nhaddad"),
                                                         creator(2, " Ines Varga ", "ivarga ")};
        // The user's own entry moves to the front, though it is second in the list, and shows the
        // "My Packages" label in place of the name.
        QList<CreatorEntry> entries = creatorEntries(creators, "", "ivarga", "Ines Varga");
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.first().text, kMyPackages);
        QCOMPARE(entries.first().creator.userId, 2);
        entries = creatorEntries(creators, "MY", "ivarga", "Ines Varga");
        QCOMPARE(entries.size(), 1);
        QVERIFY(entries.first().own);
        // The own entry is found by its label and not by the name behind it: "MY" finds it,
        // "varga" does not.
        QVERIFY(creatorEntries(creators, "varga", "ivarga", "Ines Varga").isEmpty());
        // The name counts too, letter case included; without a user nothing is "My Packages".
        QCOMPARE(creatorEntries(creators, "", "ivarga", "ines varga").first().text,
                 QStringLiteral("Noor Haddad"));
        // Without a user no entry is moved or renamed, and the display name keeps its blanks.
        QCOMPARE(creatorEntries(creators, "", "", "").last().text, QStringLiteral(" Ines Varga "));
    }

    // The session ends while a read is out: the holder is reset, and the reply that lands
    // afterwards is dropped, so the next user never sees the previous session's packages or lists.
    void repliesAfterSignOutAreDropped_data()
    {
        // The route column names the path whose reply is delayed, so it has to be the one the read
        // really uses. Two reads share the list route and two share the pathologist route.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("route");
        QTest::newRow("packages") << "packages" << kList;
        QTest::newRow("next page") << "next page" << kList;
        QTest::newRow("pathologists") << "pathologists" << kPaths;
        QTest::newRow("created by") << "created by" << kCreators;
        QTest::newRow("reading locations") << "reading locations" << kPaths;
        QTest::newRow("pathologist colours") << "colours" << kSettings;
    }
    void repliesAfterSignOutAreDropped()
    {
        QFETCH(QString, read);
        QFETCH(QString, route);
        // A next page needs a first one, so that is loaded before the request count is taken and
        // the delay is set.
        if (read == "next page") {
            fetch(true);
            QTRY_COMPARE(st().packageList.size(), 10);
            idle();
        }
        const qsizetype asked = backend().requestsTo(route).size();
        backend().setFault(route, fake::Fault{.delayMs = 400, .remaining = 1});
        if (read == "packages")
            fetch(true);
        else if (read == "next page")
            fetch(false);
        else if (read == "pathologists")
            bloc().add(CaseAssemblyFetchPathologists{});
        else if (read == "created by")
            bloc().add(CaseAssemblyFetchCreatedByList{});
        else if (read == "reading locations")
            bloc().add(CaseAssemblyFetchReadingLocations{});
        else
            bloc().add(CaseAssemblyFetchPathologistSettings{});
        // The reset must come while the reply is out. Waiting for the request to reach the back
        // end ensures this; resetting earlier would test a read that was never sent.
        QTRY_VERIFY(backend().requestsTo(route).size() > asked);
        bloc().resetToInitial();
        // Longer than the 400 ms delay, so the late reply has arrived before the state is checked.
        settle(700);
        // Compares the whole state with a new one, so a leftover flag, error or page number fails
        // the test just as leftover rows do.
        QVERIFY(st() == CaseAssemblyPackageState{});
    }

    // Destroys the holder with two reads under way. There is nothing to compare afterwards: the
    // test passes if the replies come in without a crash.
    void closingWhileALoadIsOut()
    {
        bloc().setNextPageDelay(0);
        fetch(true);
        bloc().add(CaseAssemblyFetchCreatedByList{});
        m_bloc.reset();
        settle(300); // nothing touches the holder after its reply
    }
};

// Supplies main() with an application object and its event loop. The moc include after it is
// needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCaseAssemblyPackageList)
#include "tst_case_assembly_package_list.moc"
