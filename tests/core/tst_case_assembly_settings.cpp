// The case-assembly general settings holder against the fake back end: load, search bodies,
// add/edit/duplicates told apart by user and account, deletes (unsaved locally, saved posted
// alone), the save of unsaved entries only, and unsaved work kept across the reload after either.
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/models/UserModel.h"
#include "data/repository/CaseassemblyHomeRepo.h"
#include "data/repository/CaseassemblyPachagesRepo.h"
#include "utils/Connectivity.h"
#include "utils/Utils.h"
#include "view/case_assembly_module/case_assembly_settings/bloc/CaseAssemblySettingsBloc.h"

#include <QJsonArray>
#include <QtTest>

using namespace test;

namespace {

// Drives a CaseAssemblySettingsBloc with events and checks its state, the snack bars on a
// recording screen and the requests a fake back end received. Each test, and each data row, gets a
// new back end, screen and bloc from init(), while the storage, connectivity and repositories live
// as long as the test object. Most tests call loaded() first, which leaves pathologists 9001 and
// 9003 and location 6002 in the lists. Replies are then swapped through the back end's store, or
// delayed and held with setFault(). Results that come over the network are awaited with the QTRY
// macros, and settle() gives time to pass before a check that nothing more happened.
class FakeConnectivity final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// The routes serve twice: to look up the requests received, and as the tail of the store key that
// swaps a reply.
const QString kFetch = QStringLiteral("/api/v1/caseassembly/fetchsettings");
const QString kSave = QStringLiteral("/api/v1/caseassembly/savesettings");
// Pathologist and location searches both go to this one route.
const QString kPaths = QStringLiteral("/api/v2/masterdata/getpathologistsandaccounts");

// The ids here come back in the request checks: 1001 as modifiedBy and userId, organisation 101 as
// labOrgId, and the two location accounts joined as "5101,5102".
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

// Unsaved by default, as an entry just picked by the user would be; the organisation matches the
// one of user().
AssemblyPathPayload path(qint64 id, const QString& name, const QString& bg = "#2962FF", bool unsaved = true)
{
    AssemblyPathPayload p;
    p.userId = id;
    p.userDisplayName = name;
    p.backgroundColor = bg;
    p.fontColor = "#FFFFFF";
    p.userOrgId = 101;
    p.isUnsaved = unsaved;
    return p;
}

AssemblyLocationPayload location(qint64 id, const QString& name, bool unsaved = true)
{
    AssemblyLocationPayload l;
    l.accountId = id;
    l.displayName = name;
    l.isUnsaved = unsaved;
    return l;
}

} // namespace

class TestCaseAssemblySettings : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    std::unique_ptr<ScopedScreen> m_screen;
    // Registered by address in init() along with m_storage, and unregistered in cleanup(), so both
    // must outlive each test's bloc.
    FakeConnectivity m_connectivity;
    MemoryStorage m_storage;
    // The repositories are declared before m_bloc, so they are destroyed after the bloc that was
    // built on them.
    CaseassemblyPachagesRepo m_packages;
    CaseassemblyHomeRepo m_home;
    std::unique_ptr<CaseAssemblySettingsBloc> m_bloc;

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    // The first dereference reaches the ScopedScreen, the second the recording screen it holds.
    RecordingScreen& screen() { return **m_screen; }
    CaseAssemblySettingsBloc& bloc() { return *m_bloc; }
    // Gives a null string while nothing has been shown, so a QTRY_COMPARE can poll it before the
    // first snack bar without calling last() on an empty list.
    QString lastSnack()
    {
        return screen().snackBars.isEmpty() ? QString() : screen().snackBars.last().message;
    }
    // Bodies posted to the save route, in order of arrival. Deletes land here too, since they are
    // posted to the same route.
    QJsonArray saves() { return backend().store().value("caseassembly/settingsSaves").toArray(); }
    void loaded()
    {
        bloc().add(FetchGeneralSettings{false});
        // Waits for the settings themselves as well as the flag, because isLoading is also false
        // when no load has begun.
        QTRY_VERIFY(bloc().state().generalSettings.has_value() && !bloc().state().isLoading);
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        Utils::setConnectivityService(&m_connectivity);
        SecureStorage::setCurrent(&m_storage);
        // The session is a singleton, so what an earlier test left in it is cleared before this
        // test's user is set.
        resetToSignedOut();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(user()));
        m_bloc = std::make_unique<CaseAssemblySettingsBloc>(m_home, m_packages);
    }

    // Leaves time for work still under way, then destroys the bloc while the connectivity,
    // storage, screen and back end it may use are still there. The global pointers are cleared
    // before the next init() sets them again.
    void cleanup()
    {
        settle(50);
        m_bloc.reset();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_screen.reset();
        m_fixture.reset();
    }

    void loadReplacesListsAndDropsUnsaved()
    {
        // Selections take effect inside add(), so the state can be checked at once; only events
        // that wait for the back end need a QTRY macro.
        bloc().add(SelectReadingLocationEvent{location(6001, "Lind Pathology")});
        QCOMPARE(bloc().state().selectedReadingLocations.size(), 1);
        QVERIFY(bloc().state().hasUnsaved());
        loaded();
        QCOMPARE(backend().lastRequestTo(kFetch)->query.queryItemValue("labOrgId"), QStringLiteral("101"));
        const auto& s = bloc().state();
        QCOMPARE(s.selectedPathologists.size(), 2);
        QCOMPARE(s.selectedPathologists.at(1).userDisplayName, QStringLiteral("Dr. Cleo Park"));
        // One location before and one after, but a different one: the unsaved 6001 has gone and
        // the back end's North Lab stands in its place. The reload after a save or delete behaves
        // differently and keeps unsaved entries.
        QCOMPARE(s.selectedReadingLocations.size(), 1);
        QCOMPARE(s.selectedReadingLocations.at(0).displayName, QStringLiteral("North Lab"));
        QVERIFY(!s.hasUnsaved());
    }

    void loadFailureKeepsLists()
    {
        loaded();
        // A value stored under "caseassembly/reply ", with its trailing space, plus the route
        // replaces the normal reply. It stays for the rest of the test and goes with the fixture.
        backend().store().insert(
            "caseassembly/reply " + kFetch,
            QJsonObject{{"status", "failure"}, {"message", "down"}, {"data", QJsonValue()}});
        // loaded() has already asked this route, so the new request is recognised by the count
        // rising by one.
        const int before = backend().requestsTo(kFetch).size();
        bloc().add(FetchGeneralSettings{true});
        QTRY_COMPARE(backend().requestsTo(kFetch).size(), before + 1);
        // The request is counted before its reply has been handled, so the failure needs time to
        // reach the state.
        settle(50);
        QCOMPARE(bloc().state().selectedPathologists.size(), 2);
        QVERIFY(!bloc().state().isLoading);
    }

    // The session ends while a load or a search is out: the holder is reset, and the reply that
    // lands afterwards is dropped, so the next user never sees the previous organisation's entries.
    void repliesAfterSignOutAreDropped_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("settings") << kFetch;
        QTest::newRow("pathologist search") << kPaths;
    }
    void repliesAfterSignOutAreDropped()
    {
        QFETCH(QString, route);
        const qsizetype asked = backend().requestsTo(route).size();
        // One reply is held back for 400 ms. The reset falls inside that time, and the 700 ms wait
        // below outlasts it by about 300 ms, so the late reply has landed when the state is
        // checked.
        backend().setFault(route, fake::Fault{.delayMs = 400, .remaining = 1});
        if (route == kFetch)
            bloc().add(FetchGeneralSettings{false});
        else
            bloc().add(FetchGeneralSettingDialogList{CaseAssemblySettingsApiType::pathologists, "lin"});
        // The request must have reached the back end before the reset; otherwise there would be no
        // late reply to drop.
        QTRY_VERIFY(backend().requestsTo(route).size() > asked);
        bloc().resetToInitial();
        settle(700);
        // Comparing with a default state covers the lists, flags and error together, so a late
        // reply that changed any compared field would show.
        QVERIFY(bloc().state() == CaseAssemblySettingsState{});
    }

    void searchBodies_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keys");
        const QStringList withText{"labAccountId", "userId", "searchString", "reponseType"};
        QTest::newRow("pathologists") << 0 << "lin" << withText;
        QTest::newRow("locations") << 1 << "Nor" << withText;
        // With no text the searchString key is left out altogether, not sent empty.
        QTest::newRow("no text") << 1 << "" << QStringList{"labAccountId", "userId", "reponseType"};
    }
    void searchBodies()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QStringList, keys);
        const auto api =
            type == 0 ? CaseAssemblySettingsApiType::pathologists : CaseAssemblySettingsApiType::locations;
        bloc().add(FetchGeneralSettingDialogList{api, text});
        // The fixture is new for each row, so the first request seen on this route is the one from
        // this search.
        QTRY_VERIFY(backend().lastRequestTo(kPaths).has_value());
        QTRY_VERIFY(!bloc().state().filterDialogLoader);
        const auto request = backend().lastRequestTo(kPaths);
        // The comparison includes the order of the keys. The order is that of the body as sent,
        // with userId ahead of searchString, which a QJsonObject could not show because it sorts
        // its keys.
        QCOMPARE(request->bodyKeys(), keys);
        const QJsonObject body = request->json();
        // The ids of all the user's locations go out as one comma-separated string, not as an
        // array.
        QCOMPARE(body.value("labAccountId").toString(), QStringLiteral("5101,5102"));
        QCOMPARE(body.value("userId").toString(), QStringLiteral("1001"));
        if (type == 0)
            QCOMPARE(bloc().state().pathologistList.size(), 8);
        else
            QCOMPARE(bloc().state().readingLocationList.size(), 2);
    }

    // Text typed on while a search is out: the list is the newest search's, and the field's
    // wait ends with that search, whichever reply lands first.
    void onlyTheNewestSearchIsShown_data()
    {
        QTest::addColumn<bool>("olderLandsLast");
        QTest::newRow("the older reply lands last") << true;
        QTest::newRow("the older reply lands first") << false;
    }
    void onlyTheNewestSearchIsShown()
    {
        QFETCH(bool, olderLandsLast);
        // With remaining at 1 only the first search is held and the second is answered straight
        // away; with 2 both are held and can be released one at a time.
        backend().setFault(kPaths, fake::Fault{.remaining = olderLandsLast ? 1 : 2, .hold = true});
        bloc().add(FetchGeneralSettingDialogList{CaseAssemblySettingsApiType::pathologists, "Lin"});
        // The first search has to be held before the reply is swapped, so that the swap is in
        // place for the second one.
        QTRY_COMPARE(backend().heldCount(kPaths), 1);
        backend().store().insert(
            "caseassembly/reply " + kPaths,
            QJsonObject{
                {"status", "success"},
                {"content", QJsonArray{QJsonObject{{"PathUserID", 9005}, {"PathName", "Dr. Eva Morgan"}}}}});
        bloc().add(FetchGeneralSettingDialogList{CaseAssemblySettingsApiType::pathologists, "Mor"});
        QTRY_COMPARE(backend().requestsTo(kPaths).size(), 2);
        if (olderLandsLast) {
            // The newer result is shown and the wait is over while the older reply is still held;
            // releasing it afterwards must change nothing.
            QTRY_COMPARE(bloc().state().pathologistList.size(), 1);
            QVERIFY(!bloc().state().filterDialogLoader);
            backend().releaseHeld(kPaths);
        } else {
            QTRY_COMPARE(backend().heldCount(kPaths), 2);
            backend().releaseFirstHeld(kPaths);
            settle(100);
            // The older reply has landed but belongs to a search that has been overtaken, so the
            // field keeps waiting for the newer one.
            QVERIFY(bloc().state().filterDialogLoader);
            backend().releaseHeld(kPaths);
        }
        QTRY_VERIFY(!bloc().state().filterDialogLoader);
        // Gives the older reply time to arrive when it is released last; without this the checks
        // below could pass before it was handled.
        settle(100);
        QCOMPARE(bloc().state().pathologistList.size(), 1);
        QCOMPARE(bloc().state().pathologistList.first().pathName, std::optional<QString>("Dr. Eva Morgan"));
    }

    void searchFailureSetsErrorAndKeepsList()
    {
        bloc().add(FetchGeneralSettingDialogList{CaseAssemblySettingsApiType::locations, "Nor"});
        // A successful search comes first, so that there is a list of two for the failed one to
        // keep.
        QTRY_COMPARE(bloc().state().readingLocationList.size(), 2);
        backend().store().insert(
            "caseassembly/reply " + kPaths,
            QJsonObject{{"status", "failure"}, {"message", "look-up down"}, {"data", QJsonValue()}});
        bloc().add(FetchGeneralSettingDialogList{CaseAssemblySettingsApiType::locations, "Nort"});
        QTRY_VERIFY(bloc().state().errorMsg.has_value());
        QVERIFY(!bloc().state().filterDialogLoader);
        QCOMPARE(bloc().state().readingLocationList.size(), 2);
    }

    // Entries are told apart by user and account, not by display name.
    void duplicatesByIdNotName()
    {
        loaded();
        // 9001 is already in the loaded list, so adding it only shows the message. The second
        // argument is false for an addition and true for an edit.
        bloc().add(SelectPathologistEvent{path(9001, "Dr. Ada Lind"), false});
        QCOMPARE(lastSnack(), QStringLiteral("Dr. Ada Lind is already selected."));
        QCOMPARE(bloc().state().selectedPathologists.size(), 2);
        // Another pathologist of the same name is a new entry.
        bloc().add(SelectPathologistEvent{path(9099, "Dr. Ada Lind"), false});
        QCOMPARE(bloc().state().selectedPathologists.size(), 3);
        bloc().add(SelectReadingLocationEvent{location(6002, "North Lab")});
        QCOMPARE(lastSnack(), QStringLiteral("North Lab is already selected."));
        // Account 6003 shares its display name with 6002 but is a new entry, which takes the list
        // from one to two.
        bloc().add(SelectReadingLocationEvent{location(6003, "North Lab")});
        QCOMPARE(bloc().state().selectedReadingLocations.size(), 2);
    }

    void editReplacesTheUsersEntry()
    {
        loaded();
        // 9003 is second in the loaded list; the edit replaces it there, so the size stays 2 and
        // the new colour is found at index 1.
        bloc().add(SelectPathologistEvent{path(9003, "Dr. Cleo Park", "#123456"), true});
        const auto& list = bloc().state().selectedPathologists;
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1).backgroundColor, QStringLiteral("#123456"));
        QVERIFY(list.at(1).isUnsaved);
        // An edit of someone not listed appends.
        bloc().add(SelectPathologistEvent{path(9005, "Dr. Eva Moss"), true});
        QCOMPARE(bloc().state().selectedPathologists.size(), 3);
    }

    void unsavedDeleteSendsNothing()
    {
        loaded();
        bloc().add(SelectReadingLocationEvent{location(6001, "Lind Pathology")});
        QVERIFY(bloc().state().hasUnsaved());
        // New entries are appended, so last() is the unsaved 6001 and the saved 6002 stays.
        bloc().add(DeleteReadingLocationEvent{bloc().state().selectedReadingLocations.last()});
        QTRY_COMPARE(bloc().state().selectedReadingLocations.size(), 1);
        QVERIFY(!bloc().state().hasUnsaved());
        // A request sent by mistake would need time to arrive, so the route is checked only after
        // a pause.
        settle(50);
        QVERIFY(backend().requestsTo(kSave).isEmpty());
    }

    void savedDeletePostsItAlone_data()
    {
        QTest::addColumn<bool>("isPath");
        QTest::addColumn<bool>("edited");
        QTest::newRow("pathologist") << true << false;
        // Its colours changed but not saved: still the saved pathologist to delete.
        QTest::newRow("edited pathologist") << true << true;
        QTest::newRow("location") << false << false;
    }
    void savedDeletePostsItAlone()
    {
        QFETCH(bool, isPath);
        QFETCH(bool, edited);
        loaded();
        if (edited)
            bloc().add(SelectPathologistEvent{path(9001, "Dr. Ada Lind", "#000000"), true});
        // Unsaved work stays out of a delete's body, and survives the reload after it.
        bloc().add(SelectReadingLocationEvent{location(6001, "Lind Pathology")});
        // The edit leaves 9003 in second place, so first() below is still 9001.
        bloc().add(SelectPathologistEvent{path(9003, "Dr. Cleo Park", "#123456"), true});
        if (isPath)
            bloc().add(DeletePathologistEvent{bloc().state().selectedPathologists.first()});
        else
            bloc().add(DeleteReadingLocationEvent{bloc().state().selectedReadingLocations.first()});
        QTRY_COMPARE(saves().size(), 1);
        const QJsonObject body = saves().at(0).toObject();
        const QString list = isPath ? "pathologistList" : "readingLocationList";
        // Only modifiedBy, labOrgId and the list of the deleted entry are sent. The other list's
        // key is missing altogether, although it has unsaved work in this test.
        QCOMPARE(body.keys().size(), 3);
        QCOMPARE(backend().lastRequestTo(kSave)->bodyKeys(), (QStringList{"modifiedBy", "labOrgId", list}));
        QCOMPARE(body.value(list).toArray().size(), 1);
        const QJsonObject sent = body.value(list).toArray().at(0).toObject();
        QCOMPARE(sent.value("isDeleted").toBool(), true);
        QCOMPARE(sent.value(isPath ? "userId" : "accountId").toInteger(), isPath ? 9001 : 6002);
        // The back end records the post before the reply has been handled, so the message has to
        // be awaited.
        QTRY_COMPARE(lastSnack(), QStringLiteral("General settings data deleted!"));
        // The reload shows the saved lists without the deleted entry, the unsaved work kept.
        QTRY_COMPARE(isPath ? bloc().state().selectedPathologists.size()
                            : bloc().state().selectedReadingLocations.size(),
                     1);
        QVERIFY(!bloc().state().isSaveLoading);
        const auto& s = bloc().state();
        QCOMPARE(s.selectedReadingLocations.last().displayName, QStringLiteral("Lind Pathology"));
        QVERIFY(s.selectedReadingLocations.last().isUnsaved);
        // The reload brings 9003 back from the back end as well, but the unsaved colour wins over
        // the saved one.
        QCOMPARE(s.selectedPathologists.last().backgroundColor, QStringLiteral("#123456"));
        QVERIFY(s.selectedPathologists.last().isUnsaved);
    }

    void refusedDeleteHidesEntryUntilReload()
    {
        loaded();
        backend().store().insert(
            "caseassembly/reply " + kSave,
            QJsonObject{{"status", "failure"}, {"message", "no"}, {"data", QJsonValue()}});
        bloc().add(DeleteReadingLocationEvent{bloc().state().selectedReadingLocations.first()});
        QTRY_COMPARE(lastSnack(), QStringLiteral("Failed to delete location. Please try again."));
        QTRY_VERIFY(!bloc().state().isSaveLoading);
        // After a refusal the entry is still in the list, marked as deleted; it is neither removed
        // nor set back.
        QVERIFY(bloc().state().selectedReadingLocations.first().isDeleted);
    }

    void saveSendsOnlyUnsavedAndPresentKeys()
    {
        loaded();
        bloc().add(SelectReadingLocationEvent{location(6001, "Lind Pathology")});
        bloc().add(SaveGeneralSettings{});
        QTRY_COMPARE(saves().size(), 1);
        // No pathologist is unsaved, so pathologistList is left out of the body and not sent
        // empty.
        QCOMPARE(backend().lastRequestTo(kSave)->bodyKeys(),
                 (QStringList{"modifiedBy", "labOrgId", "readingLocationList"}));
        const QJsonObject body = saves().at(0).toObject();
        QCOMPARE(body.value("modifiedBy").toInteger(), 1001);
        QCOMPARE(body.value("labOrgId").toInteger(), 101);
        // The list holds 6002 and 6001 at this point; only the unsaved 6001 is sent.
        QCOMPARE(body.value("readingLocationList").toArray().size(), 1);
        // The reload clears the unsaved marks.
        QTRY_VERIFY(!bloc().state().hasUnsaved());
        QCOMPARE(bloc().state().selectedReadingLocations.size(), 2);
        // Searches every message shown, so it does not matter whether another one followed.
        QCOMPARE(screen().snackBarMessages().contains("General settings data saved!"), true);

        bloc().add(SelectPathologistEvent{path(9005, "Dr. Eva Moss"), false});
        bloc().add(SelectPathologistEvent{path(9003, "Dr. Cleo Park", "#FFD09C"), true});
        bloc().add(SaveGeneralSettings{});
        QTRY_COMPARE(saves().size(), 2);
        QCOMPARE(backend().lastRequestTo(kSave)->bodyKeys(),
                 (QStringList{"modifiedBy", "labOrgId", "pathologistList"}));
        // One added and one edited pathologist make two entries, while the untouched 9001 stays
        // out. The location key is gone as well, because the first save's reload cleared its mark.
        QCOMPARE(saves().at(1).toObject().value("pathologistList").toArray().size(), 2);
        QTRY_COMPARE(bloc().state().selectedPathologists.size(), 3);
    }

    // Work done while a save is out is not part of it: the reload keeps it unsaved.
    void reloadAfterSaveKeepsLaterWork()
    {
        loaded();
        bloc().add(SelectPathologistEvent{path(9003, "Dr. Cleo Park", "#111111"), true});
        bloc().add(SelectReadingLocationEvent{location(6001, "Lind Pathology")});
        // Holds the next save only, which leaves a gap between sending and answer in which to make
        // further changes.
        backend().setFault(kSave, {.remaining = 1, .hold = true});
        bloc().add(SaveGeneralSettings{});
        // The save must be out before the next edits, or they would become part of it.
        QTRY_COMPARE(backend().heldCount(kSave), 1);
        // 9003 went out with #111111 and is changed again here, so the reload has to tell the
        // colour that was sent from the one chosen since.
        bloc().add(SelectPathologistEvent{path(9003, "Dr. Cleo Park", "#222222"), true});
        bloc().add(SelectPathologistEvent{path(9005, "Dr. Eva Moss"), false});
        backend().releaseHeld(kSave);
        // The first fetch was made by loaded(), the second is the reload that follows the save.
        QTRY_COMPARE(backend().requestsTo(kFetch).size(), 2);
        // The location went out with the save, so its cleared mark shows that the reload has
        // reached the state and the lists can be checked.
        QTRY_VERIFY(!bloc().state().selectedReadingLocations.last().isUnsaved);
        const auto& s = bloc().state();
        QCOMPARE(s.selectedReadingLocations.size(), 2);
        QCOMPARE(s.selectedPathologists.size(), 3);
        // Three cases side by side: 9001 was never touched and is saved, 9003 was edited again
        // after the save went out, and 9005 was added after it.
        QVERIFY(!s.selectedPathologists.at(0).isUnsaved);
        QCOMPARE(s.selectedPathologists.at(1).backgroundColor, QStringLiteral("#222222"));
        QVERIFY(s.selectedPathologists.at(1).isUnsaved);
        QCOMPARE(s.selectedPathologists.at(2).userDisplayName, QStringLiteral("Dr. Eva Moss"));
        QVERIFY(s.selectedPathologists.at(2).isUnsaved);
    }

    // A delete that ends while a save is still out leaves the save's wait on: Save comes back only
    // once the save has answered, so one press sends one save.
    void deleteDuringASaveKeepsItsWait()
    {
        loaded();
        bloc().add(SelectReadingLocationEvent{location(6001, "Lind Pathology")});
        // Save and delete share this route. With remaining at 1 the save is held, and the delete
        // posted after it is answered at once.
        backend().setFault(kSave, {.remaining = 1, .hold = true});
        bloc().add(SaveGeneralSettings{});
        QTRY_COMPARE(backend().heldCount(kSave), 1);
        bloc().add(DeleteReadingLocationEvent{bloc().state().selectedReadingLocations.first()});
        QTRY_COMPARE(lastSnack(), QStringLiteral("General settings data deleted!"));
        QTRY_COMPARE(backend().requestsTo(kFetch).size(), 2); // the delete's reload
        // Time for the delete's reload to be handled, since that is the moment at which the save's
        // wait could be ended too early.
        settle(50);
        QVERIFY(bloc().state().isSaveLoading);
        backend().releaseHeld(kSave);
        QTRY_VERIFY(!bloc().state().isSaveLoading);
    }

    void refusedSaveKeepsUnsaved()
    {
        loaded();
        backend().store().insert(
            "caseassembly/reply " + kSave,
            QJsonObject{{"status", "failure"}, {"message", "no"}, {"data", QJsonValue()}});
        // The reply was swapped after the load, so the refusal meets this entry's save.
        bloc().add(SelectReadingLocationEvent{location(6001, "Lind Pathology")});
        bloc().add(SaveGeneralSettings{});
        QTRY_COMPARE(lastSnack(), QStringLiteral("Failed to save general settings. Please try again."));
        QTRY_VERIFY(!bloc().state().isSaveLoading);
        // The marks stay after a refusal, so a later save still finds the entry to send.
        QVERIFY(bloc().state().hasUnsaved());
    }

    void nobodySignedInSendsNothing()
    {
        // init() has signed a user in, so the session is emptied here before the first event.
        result(SessionManager::instance().deleteUserDetail());
        bloc().add(FetchGeneralSettings{false});
        // Gives the save something to send, so that an empty route is due to the missing user and
        // not to a lack of unsaved entries.
        bloc().add(SelectReadingLocationEvent{location(6001, "Lind Pathology")});
        bloc().add(SaveGeneralSettings{});
        settle(100);
        QVERIFY(backend().requestsTo(kFetch).isEmpty());
        QVERIFY(backend().requestsTo(kSave).isEmpty());
    }
};

// Runs the tests on a QCoreApplication, which supplies the event loop that the waits need without
// a display. The moc include after it is required because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestCaseAssemblySettings)
#include "tst_case_assembly_settings.moc"
