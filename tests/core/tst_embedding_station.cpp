// The embedding station's headless side against the fake back end: the home's and the embedding
// screen's repositories, the home state holder with its scan road, the form state holder with
// its save, and the screen state holder with its load.
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "app/services/SessionHooks.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/repository/EmbeddingAreaRepo.h"
#include "data/repository/EmbeddingHomeRepo.h"
#include "routes/MasterDataRoutes.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "view/case_notes/bloc/CasenotesBloc.h"
#include "view/case_tags/bloc/CasetagsBloc.h"
#include "view/embedding_module/embedding/bloc/EmbeddingBloc.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingAreaBloc.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingCommentsText.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingDialogs.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeService.h"

#include <QJsonArray>
#include <QSettings>
#include <QtTest>

using namespace test;
using namespace Qt::StringLiterals;

namespace {

// These paths are the keys by which the fake back end sets faults and canned replies and finds
// recorded requests, so one constant serves the set-up and the check alike. With two spellings of
// a path, a test that expects no request would pass for the wrong reason.
const QString kScan = u"/api/v1/embedding/scanacassette"_s;
const QString kDayList = u"/api/v1/embedding/getcassettelist"_s;
const QString kDetails = u"/api/v1/embedding/getembeddingdetails"_s;
const QString kSave = u"/api/v1/embedding/saveembeddingdetails"_s;
const QString kTemplates = u"/api/v2/masterdata/getorgcommenttemplates"_s;
const QString kOrgTags = u"/api/v2/masterdata/organizationtagsdetails"_s;
const QString kExtAttr = u"/api/v2/masterdata/getmxextattr"_s;
const QString kAudit = u"/api/v1/microtomy/recordaudit"_s;

// Answers both connectivity questions with yes, so no test depends on the network of the machine
// it runs on. lookUp is a coroutine that finishes at its first resume without waiting for
// anything. The object is handed over by plain pointer in init() and withdrawn in cleanup().
class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// The sign-in fixture's demo user: organisation 1001, accounts 2101 and 2102.
UserModel demoUser(QList<qint64> accounts = {2101, 2102})
{
    UserModel user;
    user.userId = 1010;
    user.organizationId = 1001;
    user.firstName = u"Setup"_s;
    user.lastName = u"Demo"_s;
    user.formattedDisplayName = u"Demo, Setup"_s;
    user.organizationName = u"Demo Lab"_s;
    // The accounts keep the order of the list, and the repository tests rely on it: {2101, 2102}
    // must go out as the text "2101,2102". An empty list gives a user without locations, which is
    // signed in all the same.
    for (qint64 id : accounts) {
        UserLocationModel location;
        location.organizationId = 1001;
        location.accountId = id;
        location.accountName = u"Account %1"_s.arg(id);
        user.locations.append(location);
    }
    return user;
}

// Records what the flows ask of the dialogs built elsewhere and answers from queues.
class FakeDialogs final : public EmbeddingDialogs {
public:
    // The three lists hold the requests in the order they came, so a test can check both what was
    // asked and that nothing was asked. init() replaces the whole object, which empties them for
    // the next test.
    QList<QString> redoAsked;
    QList<OverrideReasonRequest> overrideAsked;
    QList<CassettePickerRequest> pickers;
    // No value stands for a dialog that was closed, which is the default. A test that wants a
    // reason given must set a pair such as {true, "Block cracked"} before it scans.
    std::optional<std::pair<bool, QString>> redoAnswer;
    // The override dialog answers with a plain pair, so closing it is told by false in the first
    // part and not by a missing value as with the redo reason.
    std::pair<bool, QString> overrideAnswer{false, QString()};
    std::function<void()> onAsk; // runs when any dialog opens

    QCoro::Task<std::optional<std::pair<bool, QString>>> redoEmbeddingReason(QString labOrgId) override
    {
        // The request is recorded before onAsk runs and the answer is given after it. A callback
        // can thus read the lists with this request in them, and sees the station's state as it
        // was when the dialog opened.
        redoAsked.append(labOrgId);
        if (onAsk)
            onAsk();
        co_return redoAnswer;
    }
    QCoro::Task<std::pair<bool, QString>> overrideReason(OverrideReasonRequest request) override
    {
        overrideAsked.append(request);
        if (onAsk)
            onAsk();
        co_return overrideAnswer;
    }
    void openCassettePicker(CassettePickerRequest request) override
    {
        // The picker has no answer to wait for: the call records the request and returns, so a
        // flow that opens it ends here and no cassette gets chosen.
        pickers.append(request);
        if (onAsk)
            onAsk();
    }
};

// Builds a cassette as the station would hold it, deriving the sequence and the display name from
// the label. The label must have the form "S26-1001-A-1" with a single digit at its end, since
// both derived values read just the last character. Organisation and account match demoUser().
CassetteDetailsModel cassette(const QString& label, qint64 caseId, const QString& materialId,
                              bool embedded = false)
{
    CassetteDetailsModel c;
    c.caseId = caseId;
    c.labAccountId = 2101;
    c.labOrgId = 1001;
    c.caseType = u"Surgical"_s;
    c.cassetteLableId = label;
    c.materialId = materialId;
    // For "S26-1001-A-3" the last character is "3", so the sequence is 3. A label that ended in a
    // letter would give 0, because toLongLong() returns 0 for text it can't read.
    c.cassetteSequence = label.right(1).toLongLong();
    c.embeddingStatus = embedded;
    // Counting from 0, part 2 between the dashes is the block letter: "S26-1001-A-1" gives "A"
    // plus "1", so "A1". This is the name the expected snack bar texts and the audit text are
    // built on.
    c.cassetteDisplayName = label.section(u'-', 2, 2) + label.right(1);
    c.caseStatus = u"Processing"_s;
    return c;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function, and around each row of a
// data-driven one, so a row can't lean on what an earlier row left behind. Fixture, screen and
// composition are built anew each time; the connectivity, storage and dialog fakes are members
// that stay at one address and are emptied instead.
class TestEmbeddingStation : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    std::unique_ptr<ScopedScreen> m_screen;
    // Owns the state holders under test. The tests call get() again at each step instead of
    // keeping a pointer, and count on receiving the same holder as long as this composition lives.
    std::unique_ptr<CorvaLog> m_composition;
    Online m_online;
    MemoryStorage m_storage;
    FakeDialogs m_dialogs;

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    // Two steps are folded into the double star: the first goes through the unique_ptr to the
    // ScopedScreen, the second asks that for the recording screen it holds. It must not be called
    // before init() has made the screen.
    RecordingScreen& screen() { return **m_screen; }
    template <class T> T& get() { return m_composition->get<T>(); }
    EmbeddingHomeBloc& home() { return get<EmbeddingHomeBloc>(); }
    // Gives the loaded state by reference, so what it shows may change with the next event. Tests
    // that compare before and after therefore take a copy first, as scanRoads() does with the
    // configuration.
    const EmbeddingHomeLoadedState& homeState()
    {
        // Stands in while the home isn't loaded. A check then fails on a differing value, or a
        // QTRY check goes on polling, where following the null pointer from loaded() would crash
        // the whole run.
        static const EmbeddingHomeLoadedState none;
        const auto* s = home().loaded();
        return s ? *s : none;
    }

    // Brings the home to the point where both the user and the day's list are there. The two
    // events are sent back to back and the wait covers both. If the wait times out, QTRY_VERIFY
    // records the failure and leaves this helper alone: the calling test goes on, so its later
    // checks may fail as well.
    void loadHome()
    {
        home().add(EmbeddingLoadHomeEvent{});
        home().add(EmbeddingGetCassetteByUserIdEvent{});
        QTRY_VERIFY(home().loaded() && home().loaded()->cassettesForTheDay.has_value());
    }
    // Reads the newest request to the path, so it has to be called before another one goes out.
    // Without a request it gives an empty object, whose values are undefined and equal none of the
    // expected ones.
    QJsonObject lastBody(const QString& path)
    {
        const auto r = backend().lastRequestTo(path);
        return r ? r->json() : QJsonObject();
    }
    // The order of the fields is part of what the tests fix, and a QJsonObject can't show it
    // because it keeps its keys sorted. The names are therefore taken from the recorded request
    // itself.
    QStringList lastKeys(const QString& path)
    {
        const auto r = backend().lastRequestTo(path);
        return r ? r->bodyKeys() : QStringList();
    }
    QList<RouteRequest> embeddingRoutes() const
    {
        QList<RouteRequest> out;
        // The navigation list holds moves to other routes too, such as the return to the home, so
        // it is filtered here. screen() can't be used because it isn't const, hence the explicit
        // operator call on the fixture object.
        for (const RouteRequest& r : m_screen->operator*().navigations)
            if (r.route == Routes::embedding)
                out.append(r);
        return out;
    }

private slots:
    // The order matters: first the back end and the screen, then the services and the stored
    // session, then the settings and hooks, and the composition at the end. That way the state
    // holders meet a complete environment, with the demo user signed in by badge, however early
    // they read it.
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        Utils::setConnectivityService(&m_online);
        SecureStorage::setCurrent(&m_storage);
        m_storage.entries.clear();
        // Comes after the storage was emptied and before new values are written, so that the
        // session manager doesn't go on answering with the user of the previous test.
        SessionManager::instance().resetCache();
        // result() runs a task to its end and hands back its value. Using it here means the
        // session is fully written before the composition is made, so no test starts with a
        // half-stored user.
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(demoUser()));
        result(SessionManager::instance().setLoginType(u"qr"_s));
        // Wipes the settings on disk, and the reload on the next line makes the running SharedPref
        // follow. Without the pair, the work station "WS-7" of one save row would turn up in a
        // later row that expects null.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, u"com.example"_s, u"CorvaLog"_s).clear();
        SharedPref::instance().reload();
        SessionHooks::clear();
        // Assigning a fresh object clears lists, answers and onAsk in one go while the address
        // stays the same. Dropping onAsk matters, since the tests' callbacks capture their own
        // local variables by reference and those are gone once the test returns.
        m_dialogs = FakeDialogs();
        EmbeddingDialogs::setCurrent(&m_dialogs);
        m_composition = std::make_unique<CorvaLog>();
        // The pointer made current here is not an owning one; the unique_ptr keeps the composition
        // alive until cleanup() resets it.
        CorvaLog::setCurrent(m_composition.get());
    }

    // Takes things down in the reverse sense of init(): the state holders go first, while the
    // dialogs, storage, screen and back end they may still touch exist. After that the global
    // pointers are withdrawn, and the screen and the fixture go at the end.
    void cleanup()
    {
        m_composition.reset();
        EmbeddingDialogs::setCurrent(nullptr);
        SessionHooks::clear();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_screen.reset();
        m_fixture.reset();
    }

    // ---- the home's repository ------------------------------------------------------------

    void scanSendsTheUsersScopeAndReadsTheCassettes()
    {
        EmbeddingHomeRepo repo;
        // A bare case number finds the whole case, here five cassettes, where a full label such as
        // "S26-1001-A-1" leads to one. The picker test below uses the same code for that reason.
        const auto found = result(repo.getCassetteDetails(u"S26-1001"_s));
        QVERIFY(found);
        QCOMPARE(found->size(), 5);
        QCOMPARE(found->at(1).cassetteLableId, u"S26-1001-A-2"_s);
        // The second and third records are the ones the later scan tests build on: A-2 is already
        // embedded and raises the redo question, and the record at index 2 lacks the validated
        // previous stage that raises the override.
        QVERIFY(found->at(1).embeddingStatus);
        QVERIFY(!found->at(2).isPreviousStateValidated);
        QCOMPARE(found->at(0).materialId, u"81001"_s);
        QCOMPARE(lastKeys(kScan), (QStringList{"labOrgId", "labAccountId", "scanData"}));
        const QJsonObject body = lastBody(kScan);
        // The organisation goes out as a number but the accounts as one text joined by commas,
        // because a user may have several. QJsonValue compares type and value, so "1001" as text
        // would fail here.
        QCOMPARE(body["labOrgId"], QJsonValue(1001));
        QCOMPARE(body["labAccountId"], QJsonValue(u"2101,2102"_s));
        QCOMPARE(body["scanData"], QJsonValue(u"S26-1001"_s));
    }

    // Five causes that must look the same to the caller: an empty optional. Each row name states
    // the cause, and the short word in the column picks the set-up in the test below.
    void scanGivesNothingWhenItCannotBeUsed_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("label found nowhere (204)") << "unknown";
        QTest::newRow("malformed reply") << "malformed";
        QTest::newRow("server error") << "status";
        QTest::newRow("a record that does not read") << "badrecord";
        QTest::newRow("nobody signed in") << "nouser";
    }
    void scanGivesNothingWhenItCannotBeUsed()
    {
        QFETCH(QString, what);
        // Starts with a label the back end knows, so that in the fault rows the fault alone
        // explains the empty result. The "unknown" row replaces it.
        QString code = u"S26-1001-A-1"_s;
        if (what == "unknown")
            code = u"NOPE-1"_s;
        else if (what == "malformed")
            backend().setFault(kScan, {.malformed = true});
        else if (what == "status")
            backend().setFault(kScan, {.status = 500});
        else if (what == "badrecord")
            fake::masterdata::setCannedReply(
                backend(), kScan,
                fake::envelope("Success", "", QJsonArray{QJsonObject{{"caseId", "x"}}}, 200));
        else if (what == "nouser")
            result(SessionManager::instance().deleteUserDetail());
        EmbeddingHomeRepo repo;
        QVERIFY(!result(repo.getCassetteDetails(code)));
        // With no user there is no organisation and no accounts to send, so the repository has to
        // stop before the request. Checking the result alone wouldn't show this, as a refused
        // request gives the same nothing.
        if (what == "nouser")
            QVERIFY(backend().requestsTo(kScan).isEmpty());
    }

    // Unlike the scan, this call reports trouble as an empty list, so a failed request and a user
    // without cassettes look alike to the caller. The count column is 0 in three of the four rows
    // for different reasons.
    void dayListSendsTheUserAndNeverFails_data()
    {
        QTest::addColumn<QList<qint64>>("accounts");
        QTest::addColumn<QString>("sentAccounts");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<int>("count");
        QTest::newRow("two accounts") << QList<qint64>{2101, 2102} << "2101,2102" << false << 2;
        QTest::newRow("accounts 5 and 7") << QList<qint64>{5, 7} << "5,7" << false << 0;
        // A user without locations still sends the request, with "" for the accounts; the field
        // isn't left out and the call isn't skipped.
        QTest::newRow("no locations: empty text") << QList<qint64>{} << "" << false << 0;
        QTest::newRow("failure gives an empty list") << QList<qint64>{2101} << "2101" << true << 0;
    }
    void dayListSendsTheUserAndNeverFails()
    {
        QFETCH(QList<qint64>, accounts);
        QFETCH(QString, sentAccounts);
        QFETCH(bool, fail);
        QFETCH(int, count);
        // Overwrites the user that init() stored. It has to be finished before the repository is
        // called, because the accounts sent are taken from the signed-in user.
        result(SessionManager::instance().setUserDetails(demoUser(accounts)));
        if (fail)
            backend().setFault(kDayList, {.drop = true});
        EmbeddingHomeRepo repo;
        QCOMPARE(result(repo.getCassetteDetailsByUserId()).size(), count);
        // The row with the dropped connection ends here: it is about the empty list, and the body
        // is checked by the rows that get a reply.
        if (fail)
            return;
        QCOMPARE(lastKeys(kDayList), (QStringList{"labOrgId", "labAccountId", "userId"}));
        QCOMPARE(lastBody(kDayList)["labAccountId"], QJsonValue(sentAccounts));
        QCOMPARE(lastBody(kDayList)["userId"], QJsonValue(1010));
    }

    // ---- the embedding screen's repository ------------------------------------------------

    void detailsSendTheCassetteAndReadEveryPart()
    {
        EmbeddingAreaRepo repo;
        // The call takes the account (2101) before the organisation (1001), while the body checked
        // below names the organisation first. Both are plain numbers, so a swapped pair would
        // compile and would show up just in the values sent.
        const auto details = result(repo.getEmbeddingDetails(41001, u"S26-1001-A-2"_s, 2101, 1001, 81002, 2));
        QVERIFY(details);
        QCOMPARE(lastKeys(kDetails), (QStringList{"caseId", "labOrgId", "labAccountId", "cassetteSequence",
                                                  "cassetteLableId", "materialId"}));
        QCOMPARE(details->caseInformation.cassetteLableId, u"S26-1001-A-2"_s);
        // The image count comes with the case header, while notes, tags, material and re-embedding
        // reasons are parts of their own. The counts 3, 2, 1 and 1 are those of the fake's data
        // for A-2, and the load test of the screen state holder expects them again.
        QCOMPARE(details->caseInformation.embeddingImagesCount, 3);
        QCOMPARE(details->caseNotes.size(), 2);
        QCOMPARE(details->caseTags.size(), 1);
        QCOMPARE(details->materialData.materialId, 81002);
        QCOMPARE(details->reembeddingReason.size(), 1);
        QCOMPARE(details->reembeddingReason.first().reembeddingComments, u"Block cracked"_s);
    }

    void detailsGiveNothingForUnusableReplies_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("case not found") << "unknown";
        QTest::newRow("a list is missing") << "missinglist";
        QTest::newRow("connection dropped") << "drop";
    }
    void detailsGiveNothingForUnusableReplies()
    {
        QFETCH(QString, what);
        // The canned reply has the case, the material, the tags and the notes but no list of
        // re-embedding reasons. The result must be nothing at all, not details with an empty list,
        // since a gap in the reply would otherwise look like a cassette that was never embedded
        // again.
        if (what == "missinglist") {
            const QJsonObject header{{"caseId", 41001}};
            fake::masterdata::setCannedReply(
                backend(), kDetails,
                fake::envelope("success", "",
                               QJsonObject{{"embeddingCaseData", header},
                                           {"materialData", QJsonObject{{"materialId", 1},
                                                                        {"comments", ""},
                                                                        {"cassetteCommentId", ""},
                                                                        {"pieces", ""},
                                                                        {"embeddingComments", ""},
                                                                        {"embeddingCommentId", ""}}},
                                           {"caseTags", QJsonArray{}},
                                           {"caseNotes", QJsonArray{}}},
                               200));
        }
        if (what == "drop")
            backend().setFault(kDetails, {.drop = true});
        EmbeddingAreaRepo repo;
        // Case 999 isn't in the fake's data, whereas 41001 is. The other two rows use the known
        // case so that they fail through their own cause.
        const qint64 caseId = what == "unknown" ? 999 : 41001;
        QVERIFY(!result(repo.getEmbeddingDetails(caseId, u"S26-1001-A-1"_s, 2101, 1001, 81001, 1)));
    }

    // The "from" text follows from two flags. A save gives "Save" whatever the cassette's state,
    // which is why the first row sets embedded to true as well. When it isn't a save, an
    // unembedded cassette gives "Finish" and an embedded one "ReEmbedding".
    void saveSendsItsBodyInOrder_data()
    {
        QTest::addColumn<bool>("isSave");
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<QString>("workStation");
        QTest::addColumn<QString>("from");
        QTest::newRow("save only") << true << true << ""
                                   << "Save";
        QTest::newRow("finish") << false << false << "WS-7"
                                << "Finish";
        QTest::newRow("finish of an embedded cassette") << false << true << "WS-7"
                                                        << "ReEmbedding";
    }
    void saveSendsItsBodyInOrder()
    {
        QFETCH(bool, isSave);
        QFETCH(bool, embedded);
        QFETCH(QString, workStation);
        QFETCH(QString, from);
        // An empty column means that no work station is set at all, not that an empty one is
        // stored; init() has cleared the settings beforehand.
        if (!workStation.isEmpty())
            SharedPref::instance().setWorkStationId(workStation);
        EmbeddingAreaRepo repo;
        // The material arrives with an old comment "old" and an old comment id "9". The separate
        // arguments "Flat" and "51,52" must replace them in the body, which the checks on
        // materialData at the end confirm.
        EmbeddingMaterialData material{81001, u"c"_s, u"3"_s, u"2"_s, u"old"_s, u"9"_s};
        QVERIFY(result(
            repo.saveEmbeddingAreaRepo(41001, cassette(u"S26-1001-A-1"_s, 41001, u"81001"_s, embedded),
                                       u"-"_s, u"51,52"_s, u"Flat"_s, isSave, material, 1010, u"why"_s)));
        QCOMPARE(lastKeys(kSave),
                 (QStringList{"caseId", "performedBy", "from", "delimiter", "cassetteLableId", "materialData",
                              "workStationId", "auditReason"}));
        const QJsonObject body = lastBody(kSave);
        QCOMPARE(body["from"], QJsonValue(from));
        QCOMPARE(body["performedBy"], QJsonValue(1010));
        // Without a work station the field is still sent, as null. A field left out would read as
        // undefined, which isn't equal to null, so this comparison tells the two apart.
        QCOMPARE(body["workStationId"],
                 workStation.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(workStation));
        const QJsonObject m = body["materialData"].toObject();
        QCOMPARE(m["embeddingComments"], QJsonValue(u"Flat"_s));
        QCOMPARE(m["embeddingCommentId"], QJsonValue(u"51,52"_s));
        QCOMPARE(m["materialId"], QJsonValue(81001));
    }

    void saveIsFalseOnEveryOtherOutcome()
    {
        EmbeddingAreaRepo repo;
        // Wrapped in a lambda so that both failures are met by the very same call and differ in
        // the back end's answer alone.
        const auto save = [&] {
            return result(repo.saveEmbeddingAreaRepo(41001, cassette(u"S26-1001-A-1"_s, 41001, u"81001"_s),
                                                     u"-"_s, QString(), QString(), true, {}, 1010,
                                                     QString()));
        };
        backend().setFault(kSave, {.status = 500});
        QVERIFY(!save());
        // The status fault has to go before the second attempt. If it stayed, the refusal in the
        // envelope might not be reached and the check would pass again on the 500.
        backend().clearFaults();
        fake::masterdata::setCannedReply(backend(), kSave,
                                         fake::envelope("failure", "no", QJsonValue(), 400));
        QVERIFY(!save());
    }

    // ---- the home state holder ------------------------------------------------------------

    void homeLoadsTheUserAndKeepsItsWorkOnReload()
    {
        // The composition alone loads nothing: the home stays in its initial state until the first
        // load event.
        QVERIFY(std::holds_alternative<EmbeddingHomeInitial>(home().state()));
        loadHome();
        QCOMPARE(homeState().userModel.userId, 1010);
        QCOMPARE(homeState().cassettesForTheDay->size(), 2);
        QCOMPARE(homeState().currentCassette, CassetteDetailsModel::empty());
        QVERIFY(!homeState().redoEmbedding);
        const CassetteDetailsModel open = cassette(u"S26-1001-A-1"_s, 41001, u"81001"_s);
        // Puts an open cassette with a redo reason into the state, so the reload below has
        // something it could lose. Flag and reason travel in the same event as the cassette.
        home().add(embedding::CurrentCassetteEvent{open, true, u"tilted"_s});
        UserModel renamed = demoUser();
        renamed.formattedDisplayName = u"Renamed, Setup"_s;
        result(SessionManager::instance().setUserDetails(renamed));
        home().add(EmbeddingLoadHomeEvent{});
        // The load reads the stored user in a task, so the new name appears a little later and has
        // to be waited for. Once it is there the reload has been applied, and the three checks
        // that follow show that it replaced the user and kept the rest.
        QTRY_COMPARE(homeState().userModel.formattedDisplayName, u"Renamed, Setup"_s);
        QCOMPARE(homeState().currentCassette, open);
        QCOMPARE(homeState().redoEmbeddingReason, u"tilted"_s);
        QCOMPARE(homeState().cassettesForTheDay->size(), 2);
    }

    void homeWithoutAUserFails()
    {
        result(SessionManager::instance().deleteUserDetail());
        home().add(EmbeddingLoadHomeEvent{});
        // Sent right behind the load, as loadHome() does, to show that the list event is harmless
        // when the load ends in the failed state.
        home().add(EmbeddingGetCassetteByUserIdEvent{});
        QTRY_VERIFY(std::holds_alternative<EmbeddingHomeFailedState>(home().state()));
        QCOMPARE(std::get<EmbeddingHomeFailedState>(home().state()).message, u"errorMsg"_s);
        // An absence can't be waited for with QTRY, which would pass at its first look. The pause
        // gives a stray request the time to go out before the list of requests is checked.
        test::settle(100);
        QVERIFY(backend().requestsTo(kDayList).isEmpty());
        // A scan does nothing and shows no overlay.
        home().add(EmbeddingGetCassetteDetailsEvent{u"S26-1001-A-1"_s});
        test::settle(50);
        QCOMPARE(screen().loadersShown, 0);
    }

    void currentCassetteAppliesAtOnceWhileTheDaysListLoads()
    {
        home().add(EmbeddingLoadHomeEvent{});
        QTRY_VERIFY(home().loaded());
        // Delays a single reply by 400 ms. That opens a gap in which the next event can be sent
        // while the list is still on its way.
        backend().setFault(kDayList, {.delayMs = 400, .remaining = 1});
        home().add(EmbeddingGetCassetteByUserIdEvent{});
        QTRY_COMPARE(backend().requestsTo(kDayList).size(), 1);
        const CassetteDetailsModel open = cassette(u"S26-1001-B-1"_s, 41001, u"81005"_s);
        home().add(embedding::CurrentCassetteEvent{open, false, QString()});
        // Checked without waiting on purpose: the event must take effect inside add() and must not
        // queue behind the running list request. The next check shows that the list was indeed
        // still missing at that moment.
        QCOMPARE(homeState().currentCassette, open);
        QVERIFY(!homeState().cassettesForTheDay);
        QTRY_VERIFY(homeState().cassettesForTheDay.has_value());
        // The reply is merged into the state as it is when it lands. Were it merged into the state
        // from before the request, the cassette opened meanwhile would vanish here.
        QCOMPARE(homeState().currentCassette, open);
    }

    // The rows pair the two outcomes that matter: a badge sign-in has no browser session to end, a
    // browser sign-in has one. The expired flag must reach the logout state unchanged in either
    // case.
    void signOutEndsInTheLogoutStateWithItsFlag_data()
    {
        QTest::addColumn<QString>("loginType");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("browserSignOut");
        QTest::newRow("badge, power button") << "qr" << false << false;
        QTest::newRow("browser, session expired") << "login" << true << true;
    }
    void signOutEndsInTheLogoutStateWithItsFlag()
    {
        QFETCH(QString, loginType);
        QFETCH(bool, expired);
        QFETCH(bool, browserSignOut);
        result(SessionManager::instance().setLoginType(loginType));
        loadHome();
        int browserCalls = 0;
        // Counts the calls so that the badge row can prove the browser sign-out was left alone.
        // The lambda holds a reference to a local variable, which is fine as long as the hook
        // isn't called after this test; cleanup() clears it.
        SessionHooks::setBrowserSignOut([&browserCalls]() -> QCoro::Task<> {
            ++browserCalls;
            co_return;
        });
        home().add(embedding::CurrentCassetteEvent{cassette(u"S26-1001-A-1"_s, 41001, u"81001"_s), false,
                                                   QString()});
        // The session watch signs the station out through the hook the composition installed.
        const auto* hook = SessionHooks::stationLogOut(ModuleName::embedding);
        QVERIFY(hook);
        // Waiting on the hook's task covers the whole sign-out, so the state, the browser call and
        // the deleted user can be checked at once without polling.
        result((*hook)(expired));
        QVERIFY(std::holds_alternative<EmbeddingLogoutLoadedState>(home().state()));
        QCOMPARE(std::get<EmbeddingLogoutLoadedState>(home().state()).sessionExpired, expired);
        QCOMPARE(browserCalls, browserSignOut ? 1 : 0);
        QVERIFY(!result(SessionManager::instance().getUserDetails()));
        // The next sign-in starts from defaults.
        result(SessionManager::instance().setUserDetails(demoUser()));
        loadHome();
        QCOMPARE(homeState().currentCassette, CassetteDetailsModel::empty());
    }

    void dayListReplyOfAnEndedSessionIsDropped()
    {
        home().add(EmbeddingLoadHomeEvent{});
        QTRY_VERIFY(home().loaded());
        backend().setFault(kDayList, {.delayMs = 300, .remaining = 1});
        home().add(EmbeddingGetCassetteByUserIdEvent{});
        QTRY_COMPARE(backend().requestsTo(kDayList).size(), 1);
        // Signs out while the list request is out. Its reply, 300 ms late, will find a session
        // other than the one that asked for it.
        home().add(stationhome::OnLogOutEvent{false});
        QTRY_VERIFY(std::holds_alternative<EmbeddingLogoutLoadedState>(home().state()));
        // The sign-out removed the stored user, so the next session needs it written again;
        // without it the load would end in the failed state.
        result(SessionManager::instance().setUserDetails(demoUser()));
        home().add(EmbeddingLoadHomeEvent{});
        QTRY_VERIFY(home().loaded());
        // Longer than the 300 ms delay, so the old reply has arrived by then. The new session
        // never asked for a list, so any list found here could have come from the ended one alone.
        test::settle(500);
        QVERIFY(!homeState().cassettesForTheDay);
    }

    // The day's list asked for twice (a screen opened while the home's request is slow, a block
    // finished in between): the newer reply stands, whichever lands last.
    void anOlderDayListLandingLastIsDropped()
    {
        home().add(EmbeddingLoadHomeEvent{});
        QTRY_VERIFY(home().loaded());
        home().add(EmbeddingGetCassetteByUserIdEvent{});
        QTRY_VERIFY(homeState().cassettesForTheDay);
        // Kept as a number, because homeState() gives a reference whose list is replaced by the
        // later replies.
        const qsizetype before = homeState().cassettesForTheDay->size();
        // Holds one request until it is released, which fixes the order of the replies without
        // relying on timing. The request after it passes straight through, so the newer reply
        // lands first.
        backend().setFault(kDayList, {.remaining = 1, .hold = true});
        home().add(EmbeddingGetCassetteByUserIdEvent{});
        QTRY_COMPARE(backend().heldCount(kDayList), 1);
        // Another block of S26-1001 embedded by this user meanwhile.
        QJsonArray cases = backend().store().value(u"embedding/cases"_s).toArray();
        QJsonObject first = cases[0].toObject();
        // JSON arrays and objects are copied when they are taken out, so changing the block alone
        // would leave the store as it was. Each level is written back in turn: block, cassettes,
        // case, list of cases, store.
        QJsonArray cassettes = first["cassettes"].toArray();
        QJsonObject block = cassettes[0].toObject();
        block["embeddingStatus"] = true;
        // The day's list belongs to a user, so the block has to carry the demo user's id to show
        // up in it. That makes the newer reply one cassette longer than the held one and lets the
        // test tell them apart.
        block["embeddedBy"] = 1010;
        cassettes[0] = block;
        first["cassettes"] = cassettes;
        cases[0] = first;
        backend().store().insert(u"embedding/cases"_s, cases);
        home().add(EmbeddingGetCassetteByUserIdEvent{});
        QTRY_COMPARE(homeState().cassettesForTheDay->size(), before + 1);
        backend().releaseHeld(kDayList);
        // An empty hold shows that the reply was let go, not that the home has handled it. The
        // pause after it leaves time for that before the size is checked a second time.
        QTRY_COMPARE(backend().heldCount(kDayList), 0);
        test::settle(200);
        QCOMPARE(homeState().cassettesForTheDay->size(), before + 1);
    }

    // Four scans that must end without opening the embedding screen. Each has the failure sound; a
    // row then fills either the snack bar column or the dialog column, and the empty one isn't
    // checked.
    void scanRoads_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QString>("snackBar");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("keepsConfiguration"); // the state's configuration is not changed
        QTest::newRow("label found nowhere") << "NOPE-9"
                                             << "sounds/failed_air.mp3"
                                             << "Invalid Material"
                                             << "" << true;
        QTest::newRow("case type not enabled") << "S26-1002-A-1"
                                               << "sounds/failed_air.mp3"
                                               << ""
                                               << "Embedding module is not enabled for \"Dermatopathology\". "
                                                  "Please contact Meridane support for "
                                                  "more information."
                                               << true;
        QTest::newRow("signed-out case") << "S26-1003-A-1"
                                         << "sounds/failed_air.mp3"
                                         << "Case is not in Processing Stage."
                                         << "" << true;
        // Its status counts as a different one, so the comparison with "Processing" is exact and
        // no blanks are trimmed. The message is the same as for the signed-out case.
        QTest::newRow("status with a leading blank") << "S26-1004-A-1"
                                                     << "sounds/failed_air.mp3"
                                                     << "Case is not in Processing Stage."
                                                     << "" << true;
    }
    void scanRoads()
    {
        QFETCH(QString, code);
        QFETCH(QString, sound);
        QFETCH(QString, snackBar);
        QFETCH(QString, dialog);
        QFETCH(bool, keepsConfiguration);
        loadHome();
        // A copy, since the scan works on the same state. A refused scan must leave the
        // configuration as it was, or the next cassette would meet that of a case that never
        // opened.
        const auto before = homeState().accountCaseTypeConfiguration;
        home().add(EmbeddingGetCassetteDetailsEvent{code});
        QTRY_COMPARE(screen().sounds, QList<QString>{sound});
        if (!snackBar.isEmpty())
            QTRY_COMPARE(screen().snackBarMessages(), QStringList{snackBar});
        if (!dialog.isEmpty()) {
            QTRY_COMPARE(screen().popups.size(), 1);
            QCOMPARE(screen().popups.first().message, dialog);
            QCOMPARE(screen().popups.first().popupType, CommonPopupType::error);
            QVERIFY(screen().popups.first().showCloseIcon);
        }
        // Shown and closed overlays are counted separately. Equal counts mean none is left over
        // the screen, and the next line makes sure that the pair isn't simply zero and zero.
        QTRY_COMPARE(screen().loadersClosed, screen().loadersShown);
        QCOMPARE(screen().loadersShown, 1);
        if (keepsConfiguration)
            QCOMPARE(homeState().accountCaseTypeConfiguration, before);
        QVERIFY(embeddingRoutes().isEmpty());
    }

    void severalCassettesOpenThePickerWithTheStateReady()
    {
        loadHome();
        std::optional<EmbeddingHomeLoadedState> atPicker;
        // Copies the state at the very moment the picker is asked for. Looking at it after the
        // test has waited would also accept a configuration that was stored too late for the
        // picker.
        m_dialogs.onAsk = [&] { atPicker = homeState(); };
        home().add(EmbeddingGetCassetteDetailsEvent{u"S26-1001"_s});
        QTRY_COMPARE(m_dialogs.pickers.size(), 1);
        const CassettePickerRequest& picker = m_dialogs.pickers.first();
        QCOMPARE(picker.cassettes.size(), 5);
        QCOMPARE(picker.title, u"Select a Cassette"_s);
        QVERIFY(!picker.fromEmbeddingScreen);
        QVERIFY(!picker.redoEmbedding);
        QCOMPARE(picker.configuration.caseType, u"Surgical"_s);
        // Configuration and permission are stored before the deferred step ran.
        QVERIFY(atPicker && atPicker->accountCaseTypeConfiguration);
        QVERIFY(atPicker->overridePreviousStateValidation);
        // The overlay must be gone by the time the picker is up, or it would lie over the dialog.
        // Several matches are a normal result, so there is no failure sound either.
        QVERIFY(!screen().isLoaderVisible());
        QVERIFY(screen().sounds.isEmpty());
    }

    void aFreshCassetteOpens()
    {
        loadHome();
        home().add(EmbeddingGetCassetteDetailsEvent{u"S26-1001-A-1"_s});
        QTRY_COMPARE(embeddingRoutes().size(), 1);
        const RouteRequest route = embeddingRoutes().first();
        // A push leaves the home under the embedding screen. The return after a save is different
        // and replaces every route, as saveReturningHomeReplacesTheScreen() checks.
        QCOMPARE(route.mode, RouteRequest::Mode::push);
        QCOMPARE(route.args.value(Routes::showCompletedMessageArg).toBool(), true);
        QCOMPARE(route.args.value(Routes::redoEmbeddingArg).toBool(), false);
        QCOMPARE(route.args.value(Routes::redoEmbeddingReasonArg).toString(), QString());
        // The route arguments carry the configuration as JSON text, so it is parsed back here the
        // way a receiver has to. A text that doesn't read gives no value, which the check below
        // catches.
        const auto config =
            AccountCaseTypeConfig::tryFromJson(route.args.value(Routes::accountCaseTypeConfigArg).toString());
        QVERIFY(config);
        QCOMPARE(config->status, u"Embedding"_s);
        QCOMPARE(homeState().currentCassette.cassetteLableId, u"S26-1001-A-1"_s);
        QVERIFY(homeState().accountCaseTypeConfiguration);
    }

    // Two dialogs in a row decide the outcome. "No" skips the reason and opens the cassette as a
    // plain visit, "Yes" needs a reason as well, and closing either dialog leaves the technician
    // on the home.
    void redoQuestion_data()
    {
        QTest::addColumn<QString>("answer"); // "" closes the question
        QTest::addColumn<bool>("reasonGiven");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("redo");
        QTest::newRow("No opens without redo") << "no" << false << true << false;
        QTest::newRow("Yes with a reason re-embeds") << "yes" << true << true << true;
        QTest::newRow("Yes, then the reason dialog closed") << "yes" << false << false << false;
        QTest::newRow("question closed") << "" << false << false << false;
    }
    void redoQuestion()
    {
        QFETCH(QString, answer);
        QFETCH(bool, reasonGiven);
        QFETCH(bool, opens);
        QFETCH(bool, redo);
        loadHome();
        // A default PopupAnswer stands for the question being closed. The answers must be queued
        // before the scan, because the popup takes its answer as soon as it opens.
        screen().popupAnswers = {answer.isEmpty() ? PopupAnswer{} : PopupAnswer{answer, {}}};
        if (reasonGiven)
            m_dialogs.redoAnswer = std::pair<bool, QString>{true, u"Block cracked"_s};
        home().add(EmbeddingGetCassetteDetailsEvent{u"S26-1001-A-2"_s});
        QTRY_COMPARE(screen().popups.size(), 1);
        QCOMPARE(screen().popups.first().message, EmbeddingHomeBloc::kRedoQuestion);
        QCOMPARE(screen().popups.first().popupType, CommonPopupType::confirm);
        // The reason dialog and the navigation come after the popup. The pause lets them happen,
        // so that the rows expecting neither don't pass merely by looking too early.
        test::settle(50);
        // The organisation reaches the reason dialog as text, "1001", although the cassette holds
        // it as a number. For the other answers the list must be empty, as the dialog isn't to be
        // opened at all.
        QCOMPARE(m_dialogs.redoAsked, answer == "yes" ? QList<QString>{u"1001"_s} : QList<QString>{});
        QCOMPARE(embeddingRoutes().size(), opens ? 1 : 0);
        if (!opens)
            return;
        QCOMPARE(embeddingRoutes().first().args.value(Routes::redoEmbeddingArg).toBool(), redo);
        QCOMPARE(homeState().redoEmbedding, redo);
        // Without redo the stored reason must be empty, so that no reason from elsewhere is sent
        // along with the cassette's next save.
        QCOMPARE(homeState().redoEmbeddingReason, redo ? u"Block cracked"_s : QString());
        QCOMPARE(homeState().currentCassette.cassetteLableId, u"S26-1001-A-2"_s);
    }

    // Whether the technician may skip the previous stage depends on a permission, and then on a
    // reason being given. The last row uses a cassette that is embedded as well, to show that the
    // override road doesn't add the redo question.
    void previousStageOverride_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("reasonGiven");
        QTest::addColumn<bool>("opens");
        QTest::newRow("refused") << "S26-1001-A-3" << false << false << false;
        QTest::newRow("overridden with a reason") << "S26-1001-A-3" << true << true << true;
        QTest::newRow("reason dialog closed") << "S26-1001-A-3" << true << false << false;
        QTest::newRow("embedded too: no redo question") << "S26-1001-A-4" << true << true << true;
    }
    void previousStageOverride()
    {
        QFETCH(QString, code);
        QFETCH(bool, allowed);
        QFETCH(bool, reasonGiven);
        QFETCH(bool, opens);
        // Set before the home loads and the scan runs, so that whichever of them reads the
        // permission gets this row's value. Flags are stored as the texts "true" and "false".
        fake::masterdata::setExtAttribute(backend(), 1001, u"2"_s,
                                          u"QuorvexPlus.OverridePreviousStateValidation"_s,
                                          allowed ? u"true"_s : u"false"_s, u""_s);
        loadHome();
        std::optional<EmbeddingHomeLoadedState> atDialog;
        m_dialogs.onAsk = [&] { atDialog = homeState(); };
        m_dialogs.overrideAnswer = {reasonGiven, reasonGiven ? u"Supervisor approved"_s : QString()};
        screen().popupAnswers = {PopupAnswer{u"override"_s, {}}};
        home().add(EmbeddingGetCassetteDetailsEvent{code});
        // The alert differs from the "failed_air" sound of the refused scans, and it is played
        // whether or not the override is allowed.
        QTRY_COMPARE(screen().sounds, QList<QString>{u"sounds/erroralert.mp3"_s});
        if (!allowed) {
            QTRY_COMPARE(screen().snackBarMessages(),
                         QStringList{u"Complete the previous stage of this material to proceed."_s});
            test::settle(50);
            QVERIFY(screen().popups.isEmpty());
            QVERIFY(embeddingRoutes().isEmpty());
            return;
        }
        QTRY_COMPARE(m_dialogs.overrideAsked.size(), 1);
        const OverrideReasonRequest& asked = m_dialogs.overrideAsked.first();
        QCOMPARE(asked.labOrgId, u"1001"_s);
        QCOMPARE(asked.caseId, 41001);
        // The last digit of the label picks the material: A-3 is 81003 and A-4 is 81004. The
        // reason must be asked for the scanned material, since the audit is written under that id.
        QCOMPARE(asked.materialId, code.endsWith(u'3') ? 81003 : 81004);
        QVERIFY(asked.recordsAudit);
        QVERIFY(!asked.closesOnlyItself);
        QCOMPARE(asked.station, ModuleName::embedding);
        QVERIFY(atDialog && atDialog->overridePreviousStateValidation);
        QCOMPARE(screen().popups.size(), 1); // the question; no redo question on this road
        // Where a route is expected, the wait covers the time it takes. Where none is, this line
        // passes at once, so the same count is checked again after the pause to catch a route that
        // comes late.
        QTRY_COMPARE(embeddingRoutes().size(), opens ? 1 : 0);
        test::settle(50);
        QCOMPARE(embeddingRoutes().size(), opens ? 1 : 0);
        if (opens) {
            // Holds for A-4 too, which is embedded: a cassette opened through the override is not
            // marked as a redo.
            QCOMPARE(embeddingRoutes().first().args.value(Routes::redoEmbeddingArg).toBool(), false);
            QCOMPARE(homeState().currentCassette.cassetteLableId, code);
        }
    }

    // Opening from the day's list shares the questions of the scan but not its request. The resets
    // column tells whether the caller's reset callback runs, which happens for a cassette that
    // isn't embedded yet and whose case type is enabled.
    void dayListTileOpensTheCassette_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caseType");
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("resets");
        QTest::addColumn<bool>("notEnabledDialog");
        QTest::newRow("not embedded: reset, then open") << "S26-1001-A-1"
                                                        << "Surgical" << false << true << true << false;
        QTest::newRow("embedded: redo question, no reset") << "S26-1001-A-2"
                                                           << "Surgical" << true << true << false << false;
        QTest::newRow("no configuration: the not-enabled dialog")
            << "S26-1002-A-1"
            << "Dermatopathology" << false << false << false << true;
    }
    void dayListTileOpensTheCassette()
    {
        QFETCH(QString, label);
        QFETCH(QString, caseType);
        QFETCH(bool, embedded);
        QFETCH(bool, opens);
        QFETCH(bool, resets);
        QFETCH(bool, notEnabledDialog);
        loadHome();
        CassetteDetailsModel tile = cassette(label, 41001, u"81001"_s, embedded);
        tile.caseType = caseType;
        tile.caseTypeDisplayName = caseType;
        // The case type that isn't enabled belongs to the second account. Moving the tile there
        // makes the lookup fail for the account and type pair the row is about, not for a mix of
        // the two.
        if (caseType != u"Surgical"_s)
            tile.labAccountId = 2102;
        screen().popupAnswers = {PopupAnswer{u"no"_s, {}}};
        int resetsDone = 0;
        // Calls the service directly instead of sending an event, because the tile hands over a
        // cassette it already has. The callback counts its calls, so a second reset would show as
        // well as a missing one.
        result(EmbeddingHomeService::navigateToEmbedding(home(), tile, true, [&] { ++resetsDone; }));
        QTRY_COMPARE(embeddingRoutes().size(), opens ? 1 : 0);
        QCOMPARE(resetsDone, resets ? 1 : 0);
        QCOMPARE(screen().loadersClosed, screen().loadersShown);
        if (embedded)
            QCOMPARE(screen().popups.first().message, EmbeddingHomeBloc::kRedoQuestion);
        if (notEnabledDialog) {
            QTRY_COMPARE(screen().popups.size(), 1);
            QCOMPARE(screen().popups.first().message,
                     EmbeddingHomeBloc::notEnabledMessage(u"Dermatopathology"_s));
        }
        // The home's configuration is not changed on this road.
        QVERIFY(!homeState().accountCaseTypeConfiguration);
    }

    void profileSaveRefreshesTheAppBar()
    {
        loadHome();
        UserModel renamed = demoUser();
        renamed.formattedDisplayName = u"New, Name"_s;
        // The event carries the new user itself, so the name changes at once and nothing is read
        // from storage. That is why the check below doesn't wait.
        home().add(stationhome::AppbarRefreshEvent{renamed});
        QCOMPARE(homeState().userModel.formattedDisplayName, u"New, Name"_s);
    }

    // ---- the form state holder ------------------------------------------------------------

    void formDataStartsAndChangesTheState()
    {
        auto& area = get<EmbeddingAreaBloc>();
        const CassetteDetailsModel done = cassette(u"S26-1001-A-1"_s, 41001, u"81001"_s);
        // The first data event creates the loaded form. It takes the comment ids, the text and the
        // edited flag, but not the session's cassettes, which come in through a later event.
        area.add(EmbeddingAreaDataEvent{QStringList{u"51"_s}, u"Flat"_s, true, QList{done}, std::nullopt});
        const auto& first = std::get<EmbeddingAreaLoaded>(area.state());
        QCOMPARE(first.embeddingCommentsSelectedId, QStringList{u"51"_s});
        QVERIFY(first.isEmbeddingAreaEdited);
        QVERIFY(first.currectSessinCassettes.isEmpty()); // not taken from the first event
        // Fields not named in the event stay without a value and mean "leave as it is". The
        // comment "Flat" must therefore survive an event that brings just the cassettes.
        area.add(EmbeddingAreaDataEvent{.currectSessinCassettes = QList{done}});
        QCOMPARE(std::get<EmbeddingAreaLoaded>(area.state()).currectSessinCassettes.size(), 1);
        QCOMPARE(std::get<EmbeddingAreaLoaded>(area.state()).embeddingCommnet, u"Flat"_s);
        area.add(HighlightMandetoryFieldsEmbedding{std::nullopt, QStringList{u"orientation"_s, u"pieces"_s}});
        // The key is given as "Orientation" while the list has "orientation", so the match ignores
        // case. One key goes and "pieces" stays highlighted.
        Utils::removeMandetKey(&area, u"Orientation"_s);
        QCOMPARE(std::get<EmbeddingAreaLoaded>(area.state()).mandetoryKeys, QStringList{u"pieces"_s});
    }

    // The flag columns are passed to saveOutcome() in the order they are declared here, so a new
    // row must keep that order. The row names say which situation a combination stands for; the
    // first group is the return to the home and the second staying on the screen.
    void saveMessageTables_data()
    {
        QTest::addColumn<bool>("pop");
        QTest::addColumn<bool>("S");
        QTest::addColumn<bool>("E");
        QTest::addColumn<bool>("R");
        QTest::addColumn<bool>("V");
        QTest::addColumn<bool>("auto_");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("hides");
        QTest::addColumn<int>("change");
        using C = EmbeddingSaveOutcome::Change;
        // With the return home.
        QTest::newRow("home: new, edited")
            << true << false << true << false << false << false << "Data saved and Embedding Completed for A1"
            << false << int(C::editedFlagsCleared);
        QTest::newRow("home: redo, edited, finish")
            << true << true << true << true << false << false
            << "Data saved and Re-embedding Completed for A1" << false << int(C::editedFlagsCleared);
        // Here "completed" is written small, while the matching row without the return home has
        // "Completed". The texts are compared exactly, so the two roads must not be merged into
        // one string.
        QTest::newRow("home: new, finish, not edited")
            << true << false << false << false << false << false << "Embedding completed for A1" << false
            << int(C::none);
        QTest::newRow("home: embedded, save, edited, auto")
            << true << true << true << false << true << true << "Data Auto Saved" << true
            << int(C::editedFlagsCleared);
        // An empty message goes with Change::none. The last row of the table has an empty message
        // too but another change, so the text alone doesn't tell what happened.
        QTest::newRow("home: embedded, save, untouched")
            << true << true << false << false << true << false << "" << false << int(C::none);
        // Without it.
        QTest::newRow("stay: edited save") << false << false << true << false << true << false << "Data Saved"
                                           << true << int(C::formEditedCleared);
        QTest::newRow("stay: edited auto-save") << false << false << true << false << true << true
                                                << "Data Auto Saved" << true << int(C::formEditedCleared);
        QTest::newRow("stay: edited finish")
            << false << false << true << false << false << false
            << "Data saved and Embedding Completed for A1" << false << int(C::editedFlagsCleared);
        QTest::newRow("stay: finish untouched") << false << false << false << false << false << false
                                                << "Embedding Completed for A1" << false << int(C::none);
        QTest::newRow("stay: redo untouched save")
            << false << true << false << true << true << false << "Re-embedding Completed for A1" << false
            << int(C::none);
        QTest::newRow("stay: embedded edited finish") << false << true << true << false << false << false
                                                      << "Data Saved" << true << int(C::formEditedCleared);
        QTest::newRow("stay: nothing: empty default")
            << false << false << false << false << true << false << "" << false << int(C::emptyDefault);
    }
    void saveMessageTables()
    {
        QFETCH(bool, pop);
        QFETCH(bool, S);
        QFETCH(bool, E);
        QFETCH(bool, R);
        QFETCH(bool, V);
        QFETCH(bool, auto_);
        QFETCH(QString, message);
        QFETCH(bool, hides);
        QFETCH(int, change);
        // The outcome is worked out from the arguments alone by a static function, so no state
        // holder, form or request is needed to go through the whole table.
        const EmbeddingSaveOutcome outcome = EmbeddingAreaBloc::saveOutcome(pop, S, E, R, V, auto_, u"A1"_s);
        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.hidesCurrent, hides);
        // The change is kept as an int in the table and cast here, which spares the enumeration a
        // registration as a test data type.
        QCOMPARE(int(outcome.change), change);
    }

    // Covers the save's road as a whole: the body sent, the message, the edited flag and the audit
    // after it. The reason for skipping the previous stage is recorded separately from the redo
    // reason that goes into the save's own body.
    void saveThroughTheStateHolder_data()
    {
        QTest::addColumn<bool>("isSave");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("overrideReason");
        QTest::addColumn<QString>("snackBar");
        QTest::addColumn<QString>("sentAudit");
        QTest::newRow("save, edited") << true << false << ""
                                      << "Data Saved"
                                      << "";
        QTest::newRow("finish with override: audit after success")
            << false << false << "Supervisor approved"
            << "Data saved and Embedding Completed for A1"
            << "tilted";
        QTest::newRow("failed finish: no audit") << false << true << "Supervisor approved"
                                                 << "Failed To Save Data"
                                                 << "tilted";
    }
    void saveThroughTheStateHolder()
    {
        QFETCH(bool, isSave);
        QFETCH(bool, fails);
        QFETCH(QString, overrideReason);
        QFETCH(QString, snackBar);
        QFETCH(QString, sentAudit);
        auto& area = get<EmbeddingAreaBloc>();
        area.add(EmbeddingAreaDataEvent{QStringList{u"51"_s, u"52"_s}, u"Flat"_s, true, std::nullopt,
                                        std::nullopt});
        // The save sends the comment as the field holds it.
        get<EmbeddingCommentsText>().setText(u"Flat"_s);
        if (fails)
            backend().setFault(kSave, {.status = 500});
        SaveEmbeddingAreaEvent save;
        save.caseId = 41001;
        save.performedBy = 1010;
        save.cassette = cassette(u"S26-1001-A-1"_s, 41001, u"81001"_s);
        // Differs from the saved cassette on purpose. The snack bar must name the saved A1, while
        // the audit must name the scanned A3 with material 81003, because the scan is what skipped
        // the previous stage.
        save.scannedCassette = cassette(u"S26-1001-A-3"_s, 41001, u"81003"_s);
        save.isSave = isSave;
        save.delimiter = u"-"_s;
        save.materialData.materialId = 81001;
        save.auditReason = u"tilted"_s;
        if (!overrideReason.isEmpty())
            save.previousStateReason = overrideReason;
        // The completer is a shared pointer, so the event handed to add() and this copy refer to
        // the same answer. The test waits on it as the screen would.
        const auto completer = save.completer;
        area.add(save);
        QCOMPARE(result(completer->wait()), !fails);
        QCOMPARE(screen().snackBarMessages(), QStringList{snackBar});
        QCOMPARE(screen().loadersClosed, screen().loadersShown);
        // A plain save sends an empty audit reason although "tilted" was set on the event; a
        // finish sends it. The failed finish has sent it too, since the body goes out before the
        // outcome is known.
        QCOMPARE(lastBody(kSave)["auditReason"], QJsonValue(isSave ? QString() : sentAudit));
        QCOMPARE(lastBody(kSave)["materialData"].toObject()["embeddingCommentId"], QJsonValue(u"51,52"_s));
        QCOMPARE(lastBody(kSave)["materialData"].toObject()["embeddingComments"], QJsonValue(u"Flat"_s));
        // A failed save must leave the form marked as edited. If the flag were cleared, the
        // technician could leave the screen without being told that the work isn't stored.
        QCOMPARE(std::get<EmbeddingAreaLoaded>(area.state()).isEmbeddingAreaEdited, fails);
        // The override is recorded after a successful save, so there is nothing to record when no
        // reason was given or the save failed. The pause gives a wrong audit request time to
        // appear.
        if (overrideReason.isEmpty() || fails) {
            test::settle(200);
            QVERIFY(backend().requestsTo(kAudit).isEmpty());
            return;
        }
        QTRY_COMPARE(backend().requestsTo(kAudit).size(), 1);
        const QJsonObject audit = lastBody(kAudit);
        QCOMPARE(audit["caseId"], QJsonValue(41001));
        QCOMPARE(audit["materialId"], QJsonValue(81003));
        QCOMPARE(audit["materialType"], QJsonValue(u"cassette"_s));
        QCOMPARE(audit["reason"], QJsonValue(overrideReason));
        // init() cleared the settings, so no work station is known and the text ends right after
        // the label and its blank.
        QCOMPARE(audit["actionDetails"], QJsonValue(overrideReason + u", WorkStationId: "_s));
        QCOMPARE(audit["actionPerformed"],
                 QJsonValue(u"Skipped Previous State Validation at Embedding (Cassette A3)"_s));
        // The audit follows in its own time after the save was answered, so a doubled one could
        // come late. The second count makes sure that it stays at one.
        test::settle(200);
        QCOMPARE(backend().requestsTo(kAudit).size(), 1);
    }

    void saveReturningHomeReplacesTheScreen()
    {
        auto& area = get<EmbeddingAreaBloc>();
        // Even an event without any values turns the form into a loaded one. The save needs that,
        // because before the form has loaded it answers false and sends nothing.
        area.add(EmbeddingAreaDataEvent{});
        SaveEmbeddingAreaEvent save;
        save.caseId = 41001;
        save.cassette = cassette(u"S26-1001-A-1"_s, 41001, u"81001"_s);
        // Makes the save go back to the home when it succeeds. The form is unedited and this is a
        // finish, so the message is the one of the table's row "home: new, finish, not edited".
        save.popHomeScreen = true;
        area.add(save);
        QVERIFY(result(save.completer->wait()));
        QCOMPARE(screen().navigations.size(), 1);
        QCOMPARE(screen().navigations.first().route, Routes::embeddingHome);
        // A fresh home in place of every route: the home below the screen would otherwise stay,
        // hidden and still running, under each new one.
        QCOMPARE(screen().navigations.first().mode, RouteRequest::Mode::replaceAll);
        QCOMPARE(screen().snackBarMessages(), QStringList{u"Embedding completed for A1"_s});
    }

    void saveBeforeTheFormLoadedAnswersFalse()
    {
        SaveEmbeddingAreaEvent save;
        get<EmbeddingAreaBloc>().add(save);
        // The completer has to be answered on this early way out as well; a caller waiting on it
        // would otherwise hang for good.
        QCOMPARE(result(save.completer->wait()), false);
        QVERIFY(backend().requestsTo(kSave).isEmpty());
    }

    void savesOfOneCaseNeverOverlap()
    {
        auto& area = get<EmbeddingAreaBloc>();
        area.add(EmbeddingAreaDataEvent{.isEmbeddingAreaEdited = true});
        // The form's picks, its session and its mandatory fields, which no save of it takes away.
        const QList<CassetteDetailsModel> session{cassette(u"S26-1001-A-2"_s, 41001, u"81002"_s, true)};
        // The missing third value leaves the edited flag at true from the event before. All the
        // saves below are thus asked for on an edited form, which is what makes each of them say
        // "Data Saved".
        area.add(
            EmbeddingAreaDataEvent{QStringList{u"51"_s}, u"Flat"_s, std::nullopt, session, std::nullopt});
        const QList<FormFieldSetting> mandatory{FormFieldSetting{
            u"Embedding Comments"_s, u"embeddingcomments"_s, FormFieldType::textField, true, {}}};
        area.add(HighlightMandetoryFieldsEmbedding{mandatory, QStringList()});
        // Slows down the first save alone. The second would overtake it if the two weren't kept in
        // line, and the count taken at the end of the first would then be 3.
        backend().setFault(kSave, {.delayMs = 300, .remaining = 1});
        SaveEmbeddingAreaEvent first;
        first.caseId = 41001;
        first.isSave = true;
        first.cassette = cassette(u"S26-1001-A-1"_s, 41001, u"81001"_s);
        SaveEmbeddingAreaEvent second = first;
        // Copying the event copies the pointer to the completer, not the completer. Each save
        // needs one of its own, or the answer to the first would also end the wait for the others.
        second.completer = std::make_shared<OneShotResult>();
        second.cassette = cassette(u"S26-1001-B-1"_s, 41001, u"81005"_s);
        SaveEmbeddingAreaEvent other = first;
        other.completer = std::make_shared<OneShotResult>();
        other.caseId = 41005;
        other.cassette = cassette(u"S26-1005-A-1"_s, 41005, u"85001"_s);
        int sentWhenFirstEnded = -1;
        // Sender and receiver live in one thread, so the lambda runs directly when the first save
        // is answered. It notes how many requests had gone out by then: 2 if the save of the same
        // case waited, 3 if it didn't.
        connect(first.completer.get(), &OneShotResult::completed, this,
                [&] { sentWhenFirstEnded = backend().requestsTo(kSave).size(); });
        area.add(first);
        area.add(second);
        area.add(other); // another case does not wait
        QVERIFY(result(first.completer->wait()));
        QVERIFY(result(second.completer->wait()));
        QVERIFY(result(other.completer->wait()));
        // When the first save ended only it and the other case's save had gone out.
        QCOMPARE(sentWhenFirstEnded, 2);
        const auto sent = backend().requestsTo(kSave);
        QCOMPARE(sent.size(), 3);
        // The save for B-1 was asked for second but is sent last, after the one for the other
        // case, because it had to wait for A-1 of its own case.
        QCOMPARE(sent.last().json()["cassetteLableId"], QJsonValue(u"S26-1001-B-1"_s));
        // The save that waited its turn was asked for on an edited form: it says so and keeps the
        // form as it is, edits saved.
        QCOMPARE(screen().snackBarMessages().count(u"Data Saved"_s), 3);
        const auto& form = std::get<EmbeddingAreaLoaded>(area.state());
        QVERIFY(!form.isEmbeddingAreaEdited);
        QCOMPARE(form.embeddingCommentsSelectedId, QStringList{u"51"_s});
        // A save takes away the edited mark and nothing else. Comment picks, session cassettes and
        // mandatory fields must outlive all three replies, or the technician would have to enter
        // them again.
        QCOMPARE(form.currectSessinCassettes, session);
        QCOMPARE(form.jsonConfigWidgets.size(), 1);
    }

    // The technician moved on to another cassette while a save was out: its reply changes
    // nothing of the form now open, which stays edited until it is saved itself.
    void aSaveReplyChangesOnlyTheFormItWasSentFor()
    {
        loadHome();
        auto& area = get<EmbeddingAreaBloc>();
        const CassetteDetailsModel a1 = cassette(u"S26-1001-A-1"_s, 41001, u"81001"_s);
        home().add(embedding::CurrentCassetteEvent{a1, false, QString()});
        area.add(EmbeddingAreaDataEvent{QStringList{u"51"_s}, u"Flat"_s, true, std::nullopt, std::nullopt});
        backend().setFault(kSave, {.delayMs = 300, .remaining = 1});
        SaveEmbeddingAreaEvent save;
        save.caseId = 41001;
        save.isSave = true;
        save.cassette = a1;
        const auto completer = save.completer;
        area.add(save);
        // The request must be out before the technician moves on; otherwise the test would check a
        // save that was changed before sending, not a late reply.
        QTRY_COMPARE(backend().requestsTo(kSave).size(), 1);
        home().add(embedding::CurrentCassetteEvent{cassette(u"S26-1005-A-1"_s, 41005, u"85001"_s), false,
                                                   QString()});
        // The new form is edited and has other values than the first one, "61" and "Curled"
        // against "51" and "Flat". Any trace of the old reply can be seen in the checks below.
        area.add(EmbeddingAreaDataEvent{QStringList{u"61"_s}, u"Curled"_s, true, std::nullopt, std::nullopt});
        QVERIFY(result(completer->wait())); // its caller hears it was saved
        const auto& form = std::get<EmbeddingAreaLoaded>(area.state());
        QVERIFY(form.isEmbeddingAreaEdited);
        QCOMPARE(form.embeddingCommentsSelectedId, QStringList{u"61"_s});
        QCOMPARE(form.embeddingCommnet, u"Curled"_s);
        QCOMPARE(screen().loadersClosed, screen().loadersShown);
    }

    // ---- the screen state holder ----------------------------------------------------------

    GetEmbeddingDetails detailsOf(const QString& label, qint64 sequence, qint64 materialId, bool redo = false,
                                  const QString& reason = QString())
    {
        // Here the organisation (1001) comes before the account (2101), the other way round than
        // in the repository call above. The case is fixed to 41001; tests that need another case
        // build the event themselves.
        return GetEmbeddingDetails{41001,      1001,          2101, sequence, label,
                                   materialId, u"Surgical"_s, redo, reason};
    }

    void loadRunsFourRequestsTogetherAndHandsOn()
    {
        // Starts at a value that no count can have, so a hand-off that was never called can't pass
        // for a count of 0.
        qint64 images = -1;
        auto& bloc = get<EmbeddingBloc>();
        // Notes, tags and the image count go to other state holders through three functions, so
        // the screen's holder doesn't have to know them. They must be set before the load, as they
        // are called when it succeeds.
        bloc.setHandoffs({[&](qint64 caseId, const QList<CaseNoteModel>& notes) {
                              get<CasenotesBloc>().add(EmitCaseNoteEvent{caseId, notes});
                          },
                          [&](qint64 caseId, const QList<CaseTagModel>& tags, const QJsonArray& org) {
                              get<CasetagsBloc>().add(EmitCasetagsEvent{caseId, tags, org});
                          },
                          [&](qint64, qint64 count) { images = count; }});
        // Holds back the details by 400 ms. If the other requests were sent one after the other
        // behind it, they wouldn't show up while the state is still loading, which the checks
        // below demand.
        backend().setFault(kDetails, {.delayMs = 400, .remaining = 1});
        bloc.add(detailsOf(u"S26-1001-A-2"_s, 2, 81002, true, u"Tilted"_s));
        QVERIFY(std::holds_alternative<EmbeddingLoading>(bloc.state()));
        // The other three went out while the details still wait.
        QTRY_COMPARE(backend().requestsTo(kTemplates).size(), 1);
        QTRY_COMPARE(backend().requestsTo(kOrgTags).size(), 1);
        QVERIFY(std::holds_alternative<EmbeddingLoading>(bloc.state()));
        // Events are ignored while loading.
        bloc.add(ChangeNavBarPageEvent{3});
        bloc.add(UpdateReembeddingReasonEvent{u"x"_s});
        QVERIFY(std::holds_alternative<EmbeddingLoading>(bloc.state()));
        QTRY_VERIFY(std::holds_alternative<EmbeddingLoaded>(bloc.state()));
        const auto& loaded = std::get<EmbeddingLoaded>(bloc.state());
        QCOMPARE(loaded.navBarIndex, 0);
        // The fake has one stored reason for A-2, and opening it as a redo puts the reason just
        // given in front of it. That makes two, the new one first and still without an audit id.
        QCOMPARE(loaded.reembeddingReason.size(), 2);
        QCOMPARE(loaded.reembeddingReason.first(), (ReembeddingReasonModel{u"Tilted"_s, {}, {}, 0}));
        QCOMPARE(loaded.reembeddingReason.at(1).reembeddingComments, u"Block cracked"_s);
        QCOMPARE(loaded.embeddingCommentTemplates.size(), 2);
        QCOMPARE(loaded.embeddingCommentTemplates.first().templateName, u"Flat"_s);
        QVERIFY(loaded.shorttoLongDimensionsFormat); // account 2101 has it on
        QCOMPARE(lastBody(kTemplates)["type"], QJsonValue(u"Embedding Comments"_s));
        QCOMPARE(lastBody(kTemplates)["organizationID"], QJsonValue(u"1001"_s));
        QCOMPARE(std::get<CaseNotesLoaded>(get<CasenotesBloc>().state()).caseNotes.size(), 2);
        QCOMPARE(std::get<CaseTagsLoaded>(get<CasetagsBloc>().state()).caseTags.size(), 1);
        QVERIFY(!std::get<CaseTagsLoaded>(get<CasetagsBloc>().state()).organizationTags.isEmpty());
        QCOMPARE(images, 3);
        QCOMPARE(screen().loadersClosed, screen().loadersShown);

        // Tab and reason edits on the loaded state.
        bloc.add(ChangeNavBarPageEvent{4});
        bloc.add(UpdateReembeddingReasonEvent{u"Re-oriented"_s});
        const auto& edited = std::get<EmbeddingLoaded>(bloc.state());
        QCOMPARE(edited.navBarIndex, 4);
        // The edit changes the first entry, the one added for this redo. The stored reason behind
        // it keeps its audit id 301, since it belongs to an earlier embedding.
        QCOMPARE(edited.reembeddingReason.first().reembeddingComments, u"Re-oriented"_s);
        QCOMPARE(edited.reembeddingReason.at(1).auditId, 301);
        // A reload puts the tab back to 0.
        bloc.add(detailsOf(u"S26-1001-A-2"_s, 2, 81002));
        // add() puts the state back to loading at once, as seen at the start of this test, so the
        // wait can't be satisfied by the old loaded state. This load is no redo, which leaves the
        // single stored reason.
        QTRY_VERIFY(std::holds_alternative<EmbeddingLoaded>(bloc.state()));
        QCOMPARE(std::get<EmbeddingLoaded>(bloc.state()).navBarIndex, 0);
        QCOMPARE(std::get<EmbeddingLoaded>(bloc.state()).reembeddingReason.size(), 1);
    }

    void loadWithoutRedoAddsNoReasonAndReadsAbsentFlagsAsFalse()
    {
        auto& bloc = get<EmbeddingBloc>();
        // Removes the flag instead of setting it to "false", to show that an absent attribute is
        // read as off and doesn't make the load fail.
        fake::masterdata::removeExtAttribute(backend(), u"2101"_s, u"Grossing.ShorttoLongDimensionsFormat"_s);
        // The event has a reason text, but redo is false. The text must be ignored, and as A-1 has
        // no stored reasons the list stays empty.
        bloc.add(detailsOf(u"S26-1001-A-1"_s, 1, 81001, false, u"typed but unused"_s));
        QTRY_VERIFY(std::holds_alternative<EmbeddingLoaded>(bloc.state()));
        const auto& loaded = std::get<EmbeddingLoaded>(bloc.state());
        QVERIFY(loaded.reembeddingReason.isEmpty());
        QVERIFY(!loaded.shorttoLongDimensionsFormat);
        // An empty reason list takes no edit.
        bloc.add(UpdateReembeddingReasonEvent{u"x"_s});
        QVERIFY(std::get<EmbeddingLoaded>(bloc.state()).reembeddingReason.isEmpty());
    }

    void failedLoadKeepsThePanelsAndClosesTheOverlay()
    {
        auto& bloc = get<EmbeddingBloc>();
        bloc.add(UpdateReembeddingReasonEvent{u"before any load"_s});
        QVERIFY(std::holds_alternative<EmbeddingInitial>(bloc.state()));
        bloc.add(detailsOf(u"S26-1001-A-1"_s, 1, 81001));
        QTRY_VERIFY(std::holds_alternative<EmbeddingLoaded>(bloc.state()));
        // A copy of the whole notes state from the good load. The failed load after it must not
        // call the hand-offs, so the panel has to compare equal.
        const auto notesBefore = get<CasenotesBloc>().state();
        bloc.add(GetEmbeddingDetails{999, 1001, 2101, 1, u"NOPE"_s, 1, u"Surgical"_s, false, {}});
        QTRY_VERIFY(std::holds_alternative<EmbeddingError>(bloc.state()));
        QCOMPARE(std::get<EmbeddingError>(bloc.state()).message, u"Failed to Load Embedding Details"_s);
        QCOMPARE(get<CasenotesBloc>().state(), notesBefore);
        QCOMPARE(screen().loadersClosed, screen().loadersShown);
        QVERIFY(!screen().isLoaderVisible());
    }

    void onlyTheLatestLoadApplies()
    {
        auto& bloc = get<EmbeddingBloc>();
        QList<qint64> notesFor;
        // The two empty functions stand for hand-offs that nobody set; the load must cope with
        // them. The notes function records the case it is called for, which is what the last check
        // reads.
        bloc.setHandoffs(
            {[&](qint64 caseId, const QList<CaseNoteModel>&) { notesFor.append(caseId); }, {}, {}});
        // The delay meets the first load, so the second finishes before it and the older reply
        // lands last. That is the order in which a late reply could overwrite the newer case.
        backend().setFault(kDetails, {.delayMs = 400, .remaining = 1});
        bloc.add(detailsOf(u"S26-1001-A-1"_s, 1, 81001));
        bloc.add(GetEmbeddingDetails{
            41005, 1001, 2101, 1, u"S26-1005-A-1"_s, 85001, u"Prostate Biopsy"_s, false, {}});
        QTRY_VERIFY(std::holds_alternative<EmbeddingLoaded>(bloc.state()));
        QCOMPARE(std::get<EmbeddingLoaded>(bloc.state()).caseInformation.caseId, 41005);
        // Both loads close their overlay, also the one whose result is dropped. Two closed
        // overlays therefore mean that the older load has ended, and the checks after it are not
        // too early.
        QTRY_COMPARE(screen().loadersClosed, 2);
        test::settle(100);
        QCOMPARE(std::get<EmbeddingLoaded>(bloc.state()).caseInformation.caseId, 41005);
        // The dropped load must not hand on its notes either. A second entry for case 41001 would
        // mean that the notes panel shows another case than the screen.
        QCOMPARE(notesFor, QList<qint64>{41005});
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file included after it
// is required because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestEmbeddingStation)
#include "tst_embedding_station.moc"
