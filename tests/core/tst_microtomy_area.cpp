// The microtomy work state against the fake back end, with a recording screen: the scan and
// its outcomes, the move to another cassette, the details load, slide verification, the save,
// and the slide, stain and print handlers.
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/repository/EmbeddingAreaRepo.h"
#include "data/repository/JarOrSlidesPrintRepo.h"
#include "data/repository/LoginRepo.h"
#include "data/repository/MasterDataRepo.h"
#include "data/repository/MicrotomyAreaRepo.h"
#include "data/repository/Written.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "view/microtomy_module/bloc/MicrotomyAreaBloc.h"
#include "view/microtomy_module/bloc/MicrotomyAreaServices.h"
#include "view/microtomy_module/bloc/MicrotomyViewService.h"

#include <QJsonArray>
#include <QtTest>

// Drives MicrotomyAreaBloc with events against a fake HTTP back end and checks the outcome:
// requests and their bodies, the state, snack bars, sounds, navigations and what the outlets
// receive. init() builds a new back end, screen and bloc for each data row and signs a user in;
// cleanup() waits for running requests before taking them down. Many tests first call open(), then
// set a fault, add an event and poll, because handlers are coroutines that finish in later turns
// of the event loop. Where something must not happen, a settle() gives a late effect time to show
// first. Session, storage and connectivity are process-wide, so init() sets them again each time.
Q_DECLARE_METATYPE(fake::Fault)

using namespace test;

namespace {

// Answers both checks with yes, so the outcome of a test does not depend on the network of the
// machine it runs on. lookUp() finishes without suspending and adds no extra turn of the event
// loop.
class FakeConnectivity final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

const QString kSavePath = QStringLiteral("/api/v1/microtomy/saveverifiedslides");
const QString kDetailsPath = QStringLiteral("/api/v1/microtomy/getmicrotomydetails");
const QString kScanPath = QStringLiteral("/api/v1/microtomy/scanacassette");
// Prefix to which cacheFlag() appends a flag name. The leading 101 has to match the organizationId
// in user() and the labOrgId in cassetteJson(); change them together.
const QString kFlagKey = QStringLiteral("101_MicrotomyModule_QuorvexPlus.");

// The ids are repeated elsewhere and must stay in step: 1001 is the user sent with stain orders
// and expected as printedBy after a print, while 5101 and 101 are the account and organization in
// cassetteJson().
UserModel user()
{
    return UserModel::fromMap(
        QJsonObject{{"firstName", "Ines"},
                    {"userId", 1001},
                    {"organizationId", 101},
                    {"accountId", 5101},
                    {"locations", QJsonArray{QJsonObject{{"accountId", 5101}, {"organizationId", 101}}}},
                    {"error", ""}});
}

// Builds a cassette as the scan reply lists it, deriving what it can: label "S24-104;D1" gives
// display name "D1" and sequence label "D", and material 710401 gives specimen 710301. The case id
// is 61009 whatever the accession, so cassettes built here differ in case by accession number
// alone.
QJsonObject cassetteJson(const QString& label, const QString& accession, qint64 material,
                         bool previousDone = true, const QString& status = "Processing")
{
    return QJsonObject{{"caseId", 61009},
                       {"caseType", "Surgical"},
                       {"labAccountId", 5101},
                       {"labOrgId", 101},
                       {"accessionNumber", accession},
                       {"cassetteSequence", 1},
                       {"cassetteLableId", label},
                       {"caseStatus", status},
                       {"caseTypeDisplayName", "Surgical Pathology"},
                       {"cassetteMaterialId", material},
                       {"microtomyStatus", false},
                       {"isPreviousStateValidated", previousDone},
                       {"cassetteDisplayName", label.section(';', -1)},
                       {"sequenceLable", label.section(';', -1).left(1)},
                       {"siteDisplayName", "Skin"},
                       {"specimenSequence", 1},
                       {"specimenMaterialId", material - 100}};
}

} // namespace

class TestMicrotomyArea : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    // Held by pointer so that each data row starts with empty recordings; screen() dereferences
    // twice, once for the pointer and once for the ScopedScreen.
    std::unique_ptr<ScopedScreen> m_screen;
    FakeConnectivity m_connectivity;
    // Registered by address with SecureStorage in init() and unregistered in cleanup(). The object
    // itself lives through all tests, which is why init() writes its flags anew instead of
    // counting on an empty store.
    MemoryStorage m_storage;
    // The repositories stand before m_bloc, which is built from them: members are destroyed in
    // reverse order, so the bloc goes first even if cleanup() did not get to reset it.
    MicrotomyAreaRepo m_repo;
    MasterDataRepo m_masterData;
    LoginRepo m_login;
    EmbeddingAreaRepo m_embedding;
    JarOrSlidesPrintRepo m_print;
    std::unique_ptr<MicrotomyAreaBloc> m_bloc;

    // What the outlets received.
    QList<RecordAuditEvent> m_audits;
    // Only the number of notes is kept, not their text; the tests check that a hand-off happened
    // and for which case.
    QList<std::pair<qint64, int>> m_notes; // case id, count
    QList<std::pair<qint64, int>> m_tags;
    // One entry is appended per hand-off, so the size tells how many there were and last() is the
    // list the print popup would offer now.
    QList<QList<SlideModel>> m_printable;
    // The reason dialog's reply. Left empty, the outlet answers with a default
    // OverrideReasonAnswer, which plays the part of a cancelled dialog.
    std::optional<OverrideReasonAnswer> m_overrideAnswer;
    QList<MicrotomyOverrideRequest> m_overrideRequests;

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    RecordingScreen& screen() { return **m_screen; }
    MicrotomyAreaBloc& bloc() { return *m_bloc; }
    // Null while the bloc is in another state, such as before a cassette opens or on the error
    // page. Tests ask again after each event and copy the value, as in "const MicrotomyAreaLoaded
    // s = *loaded()", when they need the state as it was.
    const MicrotomyAreaLoaded* loaded() { return m_bloc->loaded(); }
    // PAS on cassettes 1 and 2, as the fixture's cassette already holds one.
    static StainsModel pas()
    {
        StainsModel stain;
        stain.procedureId = 3102;
        stain.testId = 2202;
        stain.procedureName = "PAS";
        stain.cassetteNumber = "1,2";
        return stain;
    }
    // Orders new stains, not an edit, with the identity of the given cassette. It returns at once;
    // callers wait for the snack bar and then for idle() before they save again, so that the two
    // orders do not overlap.
    void saveStains(const MicrotomyCassetteInfoModel& c, const QList<StainsModel>& stains)
    {
        bloc().add(SaveStainsEvent{false, stains, QString("WS-MICRO-01"), c.caseId, 1001, c.labAccountId,
                                   c.labOrgId, c.siteDisplayName, c.caseType, c.caseStatus, c.accessionNumber,
                                   c.cassetteMaterialId});
    }
    // How many stains of this test on these cassettes the back end holds for the cassette.
    int storedStains(const MicrotomyCassetteInfoModel& c, const StainsModel& stain)
    {
        // The store keys the details by cassette material id written as text, for example
        // "710101". An unknown id yields an empty object and so a count of zero.
        const QJsonObject cassette = backend()
                                         .store()
                                         .value("microtomy/details")
                                         .toObject()
                                         .value(QString::number(c.cassetteMaterialId))
                                         .toObject();
        int count = 0;
        // Both cassette lists go through formatCassetteNumber() before they are compared, so order
        // does not matter: "A,B" and "B,A" both read "A & B". The comparison adds 1 or 0 to the
        // count.
        for (const QJsonValue& s : cassette.value("stains").toArray())
            count += s["testId"].toInteger() == stain.testId &&
                     MicrotomyAreaServices::formatCassetteNumber(s["cassetteNumber"].toString()) ==
                         MicrotomyAreaServices::formatCassetteNumber(stain.cassetteNumber);
        return count;
    }
    QString lastSnack()
    {
        return screen().snackBars.isEmpty() ? QString() : screen().snackBars.last().message;
    }
    QString lastSound() { return screen().sounds.isEmpty() ? QString() : screen().sounds.last(); }
    // Counts a request once it has reached the back end, also when a fault then delays, refuses or
    // loses the reply. This lets a test wait until a request is out and act before its answer
    // comes.
    int sent(const QString& path) { return int(backend().requestsTo(path).size()); }
    // Tells only whether the loading overlay is down. A save without the overlay can still be
    // running while this is true, so such tests wait for their OneShot or a snack bar instead.
    bool idle() { return !screen().isLoaderVisible(); }

    // Makes the back end answer this scan text with the given cassettes. The JSON object read from
    // the store is a copy, so it has to be inserted again after the change.
    void addCassette(const QString& scan, QJsonArray cassettes)
    {
        QJsonObject all = backend().store().value("microtomy/cassettes").toObject();
        all.insert(scan, cassettes);
        backend().store().insert("microtomy/cassettes", all);
    }
    // Flags are cached as the texts "true" and "false". Tests that need a value other than the one
    // from init() set it before open(), so that it is in place when the cassette's events run.
    void cacheFlag(const QString& flag, bool on)
    {
        result(
            SessionManager::instance().setOrganizationAttributesData(kFlagKey + flag, on ? "true" : "false"));
    }
    // Uses the repository's own key function, so that the test and the code that reads the
    // permission cannot drift apart on the key's spelling.
    void setOverridePermission(bool on)
    {
        result(SessionManager::instance().setOrganizationAttributesData(
            MasterDataRepo::previousStateKey(101, ModuleName::microtomy), on ? "true" : "false"));
    }
    // Opens a cassette from the home and loads its details, as the case screen does.
    void open(const QString& scan)
    {
        // The screen may already hold navigations from an earlier open, so the wait is for one
        // more than before, not for a list that is merely filled.
        const int before = int(screen().navigations.size());
        bloc().add(GetJarDetailsEventMicrotomy{scan, false, QString()});
        QTRY_VERIFY(screen().navigations.size() > before);
        QTRY_VERIFY(loaded());
        // Counted before the event so that the wait below is for this load and not an earlier one.
        const int loads = sent(kDetailsPath);
        bloc().add(GetMicrotomyDetailsEvent{loaded()->currentJar, true});
        // Each part is needed: the request count rises before the reply has been handled, the
        // overlay alone could be down before the load began, and the case info shows that the
        // details did arrive.
        QTRY_VERIFY(sent(kDetailsPath) > loads && idle() && loaded() && loaded()->microtomyCaseInfo);
    }
    // Reads the bodies the fake back end stored, oldest first. The list carries a path with each
    // entry, so other kinds are filtered out. Use sent(kSavePath) to count attempts, as a refused
    // save is also a request.
    QJsonArray saves()
    {
        QJsonArray out;
        for (const QJsonValue& v : backend().store().value("microtomy/saved").toArray())
            if (v["path"].toString().endsWith("saveverifiedslides"))
                out.append(v["body"]);
        return out;
    }

private slots:
    // Order matters: the back end and the screen come first, then the services, then the sign-in,
    // which has to follow resetToSignedOut() or it would be undone. The bloc is built last, when
    // session and flags are in place, and gets its outlets before any event.
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        Utils::setConnectivityService(&m_connectivity);
        SecureStorage::setCurrent(&m_storage);
        resetToSignedOut();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(user()));
        SharedPref::instance().setWorkStationId("WS-MICRO-01");
        // The common starting point is no override permission, mandatory verification in force and
        // no re-verification of unstained slides. A test that needs otherwise changes it before it
        // opens a cassette.
        setOverridePermission(false);
        cacheFlag("DisableMandatoryVerification", false);
        cacheFlag("EnableUnstainedReverification", false);
        // QtTest runs all functions and data rows on one object, so these recordings would
        // otherwise carry over from one row to the next.
        m_audits.clear();
        m_notes.clear();
        m_tags.clear();
        m_printable.clear();
        m_overrideRequests.clear();
        m_overrideAnswer.reset();
        m_bloc = std::make_unique<MicrotomyAreaBloc>(m_repo, m_masterData, m_login, m_embedding, m_print);
        MicrotomyOutlets outlets;
        outlets.recordAudit = [this](RecordAuditEvent e) { m_audits.append(e); };
        outlets.caseNotes = [this](qint64 id, QList<CaseNoteModel> n) {
            m_notes.append({id, int(n.size())});
        };
        outlets.caseTags = [this](qint64 id, QList<CaseTagModel> t, QJsonArray) {
            m_tags.append({id, int(t.size())});
        };
        outlets.printableSlides = [this](QList<SlideModel> s) { m_printable.append(s); };
        outlets.overrideReason =
            [this](MicrotomyOverrideRequest request) -> QCoro::Task<OverrideReasonAnswer> {
            m_overrideRequests.append(request);
            co_return m_overrideAnswer.value_or(OverrideReasonAnswer{});
        };
        m_bloc->setOutlets(outlets);
    }

    void cleanup()
    {
        // The state holder lives as long as the application: its requests end before it does.
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 10000);
        // The overlay says nothing about quiet work, such as a save without it, so a fixed pause
        // follows to let that end as well.
        settle(300);
        // The bloc goes before the connectivity, storage, screen and back end it works with; the
        // screen and the back end then follow in the reverse of the order in init().
        m_bloc.reset();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_screen.reset();
        m_fixture.reset();
    }

    // ---- the scan --------------------------------------------------------------------------

    void scanOutcomes_data()
    {
        QTest::addColumn<QString>("scan");
        QTest::addColumn<bool>("overridePermission");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QString>("route"); // where the scan leads; empty: nowhere
        QTest::newRow("opens") << "S24-101;A1" << false << ""
                               << "" << Routes::microtomy;
        QTest::newRow("letter case") << "s24-101;a10" << false << ""
                                     << "" << Routes::microtomy;
        QTest::newRow("nothing found")
            << "NOPE-1" << false << MicrotomyAreaBloc::kInvalidMaterial << Sounds::failedAir << "";
        QTest::newRow("status refused")
            << "S24-102;B1" << false << MicrotomyAreaBloc::kNotProcessing << Sounds::failedAir << "";
        QTest::newRow("several") << "S24-101" << false << ""
                                 << "" << Routes::microtomyCassettePicker;
        QTest::newRow("stage open") << "S24-103;C1" << false << MicrotomyAreaBloc::kPreviousStage
                                    << Sounds::errorAlert << "";
    }
    // Scans from the home, with no cassette open, and checks all that the user would notice: where
    // it leads, the message, the sound, and that the overlay is closed again.
    void scanOutcomes()
    {
        QFETCH(QString, scan);
        QFETCH(bool, overridePermission);
        QFETCH(QString, message);
        QFETCH(QString, sound);
        QFETCH(QString, route);
        setOverridePermission(overridePermission);
        bloc().add(GetJarDetailsEventMicrotomy{scan, false, QString()});
        QTRY_VERIFY(sent(kScanPath) == 1 && idle());
        // Polled because the overlay can come down a turn before the navigation is asked for. For
        // a refused scan this passes at once, so the route is compared again below, after the
        // message has arrived, to catch a late navigation.
        QTRY_COMPARE(screen().navigations.isEmpty() ? QString() : screen().navigations.last().route, route);
        QTRY_COMPARE(lastSnack(), message);
        QCOMPARE(lastSound(), sound);
        QCOMPARE(screen().navigations.isEmpty() ? QString() : screen().navigations.last().route, route);
        // Catches a path that shows the overlay without closing it, or closes it twice;
        // isLoaderVisible() alone might not tell.
        QCOMPARE(screen().loadersShown, screen().loadersClosed);
        if (route == Routes::microtomyCassettePicker) {
            const RouteRequest picker = screen().navigations.last();
            QCOMPARE(picker.args.value(Routes::cassettesArg).toJsonArray().size(), 2);
            QCOMPARE(picker.args.value(Routes::isFromMicrotomyAreaArg).toBool(), false);
            QVERIFY(!loaded()); // nothing opens until one is chosen
        }
        if (route == Routes::microtomy) {
            QCOMPARE(screen().navigations.last().mode, RouteRequest::Mode::push);
            // The scan's letter case is not kept: "s24-101;a10" opens the cassette labelled in
            // capitals, so both sides are raised before comparing.
            QCOMPARE(loaded()->currentJar.cassetteLableId.toUpper(), scan.toUpper());
        }
    }

    void stageOverride_data()
    {
        QTest::addColumn<bool>("given");
        QTest::newRow("reason given") << true;
        QTest::newRow("cancelled") << false;
    }
    // The same scan that is refused in the "stage open" row of scanOutcomes(). With the permission
    // granted it leads through two questions: the popup, answered here with "override", and then
    // the reason outlet.
    void stageOverride()
    {
        QFETCH(bool, given);
        setOverridePermission(true);
        // The answers are queued before the event because the popup takes its answer when it is
        // shown, and the coroutine goes on from there.
        screen().popupAnswers = {PopupAnswer{QStringLiteral("override"), {}}};
        if (given)
            m_overrideAnswer = OverrideReasonAnswer{true, "Recut approved"};
        bloc().add(GetJarDetailsEventMicrotomy{"S24-103;C1", false, QString()});
        QTRY_COMPARE(m_overrideRequests.size(), 1);
        QCOMPARE(m_overrideRequests.first().materialLabel, QString("C1"));
        QCOMPARE(m_overrideRequests.first().labOrgId, QString("101"));
        QCOMPARE(screen().sounds, QStringList{Sounds::errorAlert});
        if (given) {
            QTRY_VERIFY(loaded());
            QCOMPARE(loaded()->currentJar.cassetteLableId, QString("S24-103;C1"));
            // The screen is asked for once the case is in, on a slow machine a turn later.
            QTRY_VERIFY(!screen().navigations.isEmpty());
            QCOMPARE(screen().navigations.last().route, Routes::microtomy);
        } else {
            // Nothing is expected to happen, so there is no condition to poll for; the pause gives
            // a wrongly opened cassette time to appear before the checks.
            settle(100);
            QVERIFY(!loaded());
            QVERIFY(screen().navigations.isEmpty());
        }
        // Either way the question beneath is closed.
        QTRY_VERIFY(!screen().popups.first().handle->isOpen());
    }

    void alreadyOpened()
    {
        open("S24-101;A1");
        const int navigations = int(screen().navigations.size());
        // The second field says that the scan was made on the case screen. There a scan of the
        // open cassette, in whatever letter case, is answered with a message and neither navigates
        // nor saves, even with "finish".
        bloc().add(GetJarDetailsEventMicrotomy{"s24-101;A1", true, "finish"});
        QTRY_COMPARE(lastSnack(), MicrotomyAreaBloc::kAlreadyOpened);
        QCOMPARE(screen().navigations.size(), navigations);
        QCOMPARE(saves().size(), 0);
        // From the home the same scan opens it again.
        bloc().add(GetJarDetailsEventMicrotomy{"S24-101;A1", false, QString()});
        QTRY_COMPARE(screen().navigations.size(), navigations + 1);
        QCOMPARE(screen().navigations.last().mode, RouteRequest::Mode::push);
    }

    // ---- the move ---------------------------------------------------------------------------

    void moveWarning_data()
    {
        QTest::addColumn<QString>("scan");
        QTest::addColumn<bool>("warned");
        QTest::newRow("another case") << "S24-104;D1" << true;
        QTest::newRow("same case") << "S24-101;A2" << false;
        // Accession S24-1010 contains S24-101 but is another case: compared whole.
        QTest::newRow("longer accession") << "S24-1010;E1" << true;
    }
    // Moves by a scan from the home while A1 is open. A different accession gives the message and
    // the sound, but the move goes through all the same.
    void moveWarning()
    {
        QFETCH(QString, scan);
        QFETCH(bool, warned);
        // Both extra cassettes are added for all rows; the "same case" row uses A2, which the
        // fixture already has.
        addCassette("S24-104;D1", {cassetteJson("S24-104;D1", "S24-104", 710401)});
        addCassette("S24-1010;E1", {cassetteJson("S24-1010;E1", "S24-1010", 710501)});
        open("S24-101;A1");
        // Sounds from open() are dropped so that the check below speaks of the move alone.
        screen().sounds.clear();
        bloc().add(GetJarDetailsEventMicrotomy{scan, false, QString()});
        QTRY_COMPARE(loaded()->currentJar.cassetteLableId, scan);
        QCOMPARE(screen().snackBarMessages().contains(MicrotomyAreaBloc::kNotCompleted), warned);
        QCOMPARE(screen().sounds.contains(Sounds::failedAir), warned);
        QCOMPARE(saves().size(), 0); // not edited, not finishing: no save
    }

    // Scanning another cassette's label on the case screen finishes the open one first. The order
    // under test is: save A1, wait for the answer, then make A2 current.
    void moveSavesFirst()
    {
        // Slide 3 of A1 is still unverified. With mandatory verification in force, this scan would
        // be refused with kScanAll, as the "slides missing" row of verification() shows.
        cacheFlag("DisableMandatoryVerification", true);
        open("S24-101;A1");
        bloc().add(SlideVerificationEvent{"S24-101;A1;1"});
        QTRY_VERIFY(loaded()->isMicrotomyAreaEdited);
        // The save takes a while; the move waits for it before it opens the next cassette.
        backend().setFault(kSavePath, fake::Fault{.delayMs = 400, .remaining = 1});
        bloc().add(SlideVerificationEvent{"S24-101;A2"});
        QTRY_COMPARE(sent(kSavePath), 1);
        // Checked while the save is held up for 400 ms: the request is out, yet A1 is still
        // current.
        QCOMPARE(loaded()->currentJar.cassetteLableId, QString("S24-101;A1"));
        QTRY_COMPARE(loaded()->currentJar.cassetteLableId, QString("S24-101;A2"));
        const QJsonObject body = saves().last().toObject();
        QCOMPARE(body.value("CassetteLabelId").toString(), QString("S24-101;A1"));
        QCOMPARE(body.value("from").toString(), QString("finish"));
        QVERIFY(screen().snackBarMessages().contains("Data saved and Microtomy completed for A1."));
        QTRY_COMPARE(screen().navigations.last().mode, RouteRequest::Mode::replace);
        // The new cassette starts clean and the one left is not reloaded.
        QVERIFY(loaded()->slides.isEmpty());
        QVERIFY(!loaded()->microtomyCaseInfo);
        QVERIFY(!loaded()->isMicrotomyAreaEdited);
        // The one load is that of open(). Neither the save nor the move fetches details; the new
        // cassette waits for its own screen to ask.
        QCOMPARE(sent(kDetailsPath), 1);
    }

    // The cassette picker's own move: accession numbers compared whole, "finish" compared exactly,
    // and the open cassette considered only when the picker was opened on the case screen.
    void pickerMove_data()
    {
        QTest::addColumn<QString>("accession");
        QTest::addColumn<bool>("fromScreen");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<bool>("saved");
        QTest::newRow("another case (a prefix of this one)") << "S24-1" << true << "finish" << true << true;
        QTest::newRow("same case in other letter case") << "s24-101" << true << "finish" << false << true;
        QTest::newRow("Finish is not finish") << "S24-101" << true << "Finish" << false << false;
        QTest::newRow("from the home") << "S24-1" << false << "" << false << false;
    }
    // Calls the picker's function directly, without a scan. A1 is opened but not edited, so the
    // rows with "finish" also show that finishing saves a cassette that has no changes.
    void pickerMove()
    {
        QFETCH(QString, accession);
        QFETCH(bool, fromScreen);
        QFETCH(QString, from);
        QFETCH(bool, warned);
        QFETCH(bool, saved);
        open("S24-101;A1");
        const int routes = int(screen().navigations.size());
        // Has case id 61009, while A1's case is 61001. The row with "s24-101" still expects no
        // warning, so it is the accession that decides, not the id.
        const MicrotomyCassetteInfoModel chosen =
            MicrotomyCassetteInfoModel::fromJson(cassetteJson("S24-1;B1", accession, 710999));
        bool done = false;
        // Named: the coroutine's frame refers to the closure, which must outlive the wait.
        const auto run = [&]() -> QCoro::Task<> {
            co_await MicrotomyViewService::pickerFinishOrNavigate(bloc(), chosen, fromScreen, from,
                                                                  std::nullopt);
            done = true;
        };
        // The task is not awaited, since a test slot is no coroutine; it runs on in the event loop
        // and sets done at its end, which the poll below looks for.
        run();
        QTRY_VERIFY(done);
        QTRY_VERIFY(idle());
        settle(50);
        QCOMPARE(screen().sounds.contains(Sounds::failedAir), warned);
        QCOMPARE(screen().snackBars.contains(SnackBarRequest{MicrotomyAreaBloc::kNotCompleted}), warned);
        QCOMPARE(saves().size(), saved ? 1 : 0);
        if (saved)
            QCOMPARE(saves().first()["from"].toString(), from);
        // Exactly one more navigation: the warning and the save must not bring one of their own,
        // and the move must not ask twice.
        QCOMPARE(screen().navigations.size(), routes + 1);
        QCOMPARE(screen().navigations.last().route, Routes::microtomy);
        QCOMPARE(screen().navigations.last().mode,
                 fromScreen ? RouteRequest::Mode::replace : RouteRequest::Mode::push);
        QCOMPARE(loaded()->currentJar, chosen);
    }

    // A refused save must cancel the move with nothing lost: the same cassette, slides, edited
    // mark and screen as before. Unlike a SlideVerificationEvent, this event goes on to the save
    // although slide 3 is unverified and mandatory verification is in force.
    void moveWithFailedSaveStays()
    {
        open("S24-101;A1");
        bloc().add(SlideVerificationEvent{"S24-101;A1;1"});
        QTRY_VERIFY(loaded()->isMicrotomyAreaEdited);
        const QList<SlideModel> slides = loaded()->slides;
        const int navigations = int(screen().navigations.size());
        backend().setFault(kSavePath, fake::Fault{.status = 500});
        bloc().add(GetJarDetailsEventMicrotomy{"S24-101;A2", true, "finish"});
        QTRY_COMPARE(sent(kSavePath), 1);
        QTRY_VERIFY(idle());
        // The overlay is down, but a wrong move could still follow a turn later; the checks below
        // are all that things stayed as they were.
        settle(50);
        QCOMPARE(lastSnack(), MicrotomyAreaBloc::kSaveFailed);
        QCOMPARE(loaded()->currentJar.cassetteLableId, QString("S24-101;A1"));
        QCOMPARE(loaded()->slides, slides);
        QVERIFY(loaded()->isMicrotomyAreaEdited);
        QCOMPARE(screen().navigations.size(), navigations);
    }

    void moveWithoutHeaderSkipsSave()
    {
        // Makes a cassette current without loading its details, which leaves microtomyCaseInfo
        // unset. With no header there is nothing to build the save from, so "finish" moves on
        // without one.
        bloc().add(CurrentCassetteEvent{
            MicrotomyCassetteInfoModel::fromJson(cassetteJson("S24-101;A1", "S24-101", 710101))});
        QVERIFY(loaded() && !loaded()->microtomyCaseInfo);
        bloc().add(GetJarDetailsEventMicrotomy{"S24-101;A2", true, "finish"});
        QTRY_COMPARE(loaded()->currentJar.cassetteLableId, QString("S24-101;A2"));
        // The screen is replaced once the cassette's details are in, a moment after it is current.
        QTRY_VERIFY(!screen().navigations.isEmpty());
        QCOMPARE(sent(kSavePath), 0);
        QCOMPARE(screen().navigations.last().mode, RouteRequest::Mode::replace);
    }

    void moveClearsCatalogue()
    {
        open("S24-101;A1");
        // The catalogue comes from its own request and may land after open() returns. It has to be
        // there first, or its absence at the end would prove nothing.
        QTRY_VERIFY(loaded()->additionalStains && loaded()->additionalStains->size() == 2);
        // The next cassette's account has no catalogue: it shows none, not the last one's.
        QJsonObject other = cassetteJson("S24-104;D1", "S24-104", 710401);
        // Differs from the 5101 of the other cassettes, so the back end has no catalogue for it.
        other["labAccountId"] = 5999;
        addCassette("S24-104;D1", {other});
        bloc().add(GetJarDetailsEventMicrotomy{"S24-104;D1", false, QString()});
        QTRY_COMPARE(loaded()->currentJar.cassetteLableId, QString("S24-104;D1"));
        QTRY_VERIFY(idle());
        // Time for a late catalogue reply to land: the old one must not come back after the move
        // either.
        settle(100);
        QVERIFY(!loaded()->additionalStains);
    }

    // ---- details ----------------------------------------------------------------------------

    void detailsLoad()
    {
        open("S24-101;A1");
        const MicrotomyAreaLoaded s = *loaded();
        QCOMPARE(s.slides.size(), 4);
        QCOMPARE(s.stains->size(), 2);
        QCOMPARE(s.microtomyCaseInfo->delimiter, QString(";"));
        QVERIFY(!s.isResetAreaView);
        // The look-ups go out together with the details: while a slow details reply is still
        // out, the comment templates (asked for on every load) have been asked for again.
        const int templates = sent("/api/v2/masterdata/getorgcommenttemplates");
        QVERIFY(templates >= 1);
        backend().setFault(kDetailsPath, fake::Fault{.delayMs = 3000, .remaining = 1});
        bloc().add(GetMicrotomyDetailsEvent{s.currentJar, false});
        // The limit of 2000 ms lies below the 3000 ms delay on purpose. If the look-ups waited for
        // the details reply, the templates could not be asked for in time and this would fail.
        QTRY_COMPARE_WITH_TIMEOUT(sent("/api/v2/masterdata/getorgcommenttemplates"), templates + 1, 2000);
        QCOMPARE(m_printable.size(), 1); // nothing handed on before all five have answered
        QTRY_VERIFY(idle());
        // The hand-offs carry the case id.
        QCOMPARE(m_notes.last(), (std::pair<qint64, int>{61001, 1}));
        QCOMPARE(m_tags.last(), (std::pair<qint64, int>{61001, 1}));
        // One hand-off from open() and one from this load, and no partial one between them.
        QCOMPARE(m_printable.size(), 2);
        QList<qint64> order;
        for (const SlideModel& slide : m_printable.last())
            order << slide.slideMaterialId;
        QCOMPARE(order, (QList<qint64>{720002, 720003, 720004, 720001})); // stained first
    }

    // A reply is applied only if its cassette is still the current one. The test switches
    // cassettes while A1's reply is held up and compares both the state and the hand-offs.
    void detailsForAnotherCassetteDropped()
    {
        open("S24-101;A1");
        const MicrotomyCassetteInfoModel a1 = loaded()->currentJar;
        backend().setFault(kDetailsPath, fake::Fault{.delayMs = 300, .remaining = 1});
        bloc().add(GetMicrotomyDetailsEvent{a1, false});
        QTRY_COMPARE(sent(kDetailsPath), 2);
        // Copies, because the members go on recording; a late hand-off for A1 would make them
        // differ.
        const auto notes = m_notes;
        const auto tags = m_tags;
        const auto printable = m_printable;
        // Another cassette opens while the reply is out: A1's slides never show under it, and
        // nothing of it goes to the notes, tags or printing.
        MicrotomyCassetteInfoModel a2 = a1;
        // Same case as A1 but another material id and label, so matching the case alone would not
        // be enough to drop the reply.
        a2.cassetteMaterialId = 710102;
        a2.cassetteLableId = "S24-101;A2";
        bloc().add(CurrentCassetteEvent{a2});
        // The overlay has to close even though the reply is thrown away.
        QTRY_VERIFY(idle());
        settle(50);
        QCOMPARE(loaded()->currentJar, a2);
        QVERIFY(loaded()->slides.isEmpty());
        QVERIFY(!loaded()->microtomyCaseInfo);
        QCOMPARE(m_notes, notes);
        QCOMPARE(m_tags, tags);
        QCOMPARE(m_printable.size(), printable.size());
    }

    void detailsNothingThenRetry()
    {
        // The store has no details under 799999, so the load fails. The error state keeps the
        // cassette, which is what a retry needs to send the same event again.
        MicrotomyCassetteInfoModel missing =
            MicrotomyCassetteInfoModel::fromJson(cassetteJson("S24-105;F1", "S24-105", 799999));
        bloc().add(GetMicrotomyDetailsEvent{missing, false});
        QTRY_VERIFY(std::holds_alternative<MicrotomyError>(bloc().state()));
        QCOMPARE(std::get<MicrotomyError>(bloc().state()).cassette, missing);
        QCOMPARE(std::get<MicrotomyError>(bloc().state()).message,
                 QString("Failed to load mictotomy details!"));
        // Retry once the server has it.
        QJsonObject all = backend().store().value("microtomy/details").toObject();
        // Lends the details of 710102, which hold one slide, to the unknown id. The cassette in
        // the state must still be the one from the event.
        all.insert("799999", all.value("710102"));
        backend().store().insert("microtomy/details", all);
        bloc().add(GetMicrotomyDetailsEvent{missing, false});
        QTRY_VERIFY(loaded());
        QCOMPARE(loaded()->currentJar, missing);
        QCOMPARE(loaded()->slides.size(), 1);
        // The state the retry builds has the additional-tests catalogue: stains can be ordered.
        QTRY_VERIFY(loaded()->additionalStains && loaded()->additionalStains->size() == 2);
    }

    // A reload that gets nothing keeps a cassette holding unsaved work (scans not yet saved, or
    // saved but not yet finished) and says so; only a cassette without any shows the error page.
    void detailsNothingKeepsUnsavedWork_data()
    {
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("saved");
        QTest::newRow("verified, not saved") << true << false;
        QTest::newRow("verified and saved, not finished") << true << true;
        QTest::newRow("nothing unsaved") << false << false;
    }
    void detailsNothingKeepsUnsavedWork()
    {
        QFETCH(bool, verified);
        QFETCH(bool, saved);
        open("S24-101;A1");
        if (verified)
            bloc().add(SlideVerificationEvent{"S24-101;A1;1"});
        if (saved) {
            // The event carries its own copy of cassette and slides, and the OneShot completes
            // with the save's result, so the test goes on only when the save is stored.
            const MicrotomyAreaLoaded s = *loaded();
            auto done = OneShot::create();
            bloc().add(SaveMicrotomyAreaEven{s.currentJar, "save", ";", s.slides, false, false, false,
                                             std::nullopt, std::nullopt, done});
            QVERIFY(result(done->wait()));
            QVERIFY(!loaded()->isMicrotomyAreaEdited);
        }
        const MicrotomyAreaLoaded before = *loaded();
        backend().setFault(kDetailsPath, fake::Fault{.status = 500, .remaining = 1});
        bloc().add(GetMicrotomyDetailsEvent{before.currentJar, true});
        // Two requests: the load of open() and the one refused here. The count makes sure that the
        // failed reload has really been tried before the state is judged.
        QTRY_VERIFY(sent(kDetailsPath) == 2 && idle());
        settle(50);
        if (!verified) {
            QVERIFY(std::holds_alternative<MicrotomyError>(bloc().state()));
            return;
        }
        QVERIFY(loaded());
        QCOMPARE(lastSnack(), MicrotomyError::kMessage);
        QVERIFY(!loaded()->isResetAreaView);
        QCOMPARE(loaded()->slides, before.slides);
        QVERIFY(loaded()->slides[0].isSlideVerified);
        // A save with "save" clears the edited mark but leaves newlyVerifiedSlides filled, as
        // checked below. That list is what still marks the cassette as unfinished in the "verified
        // and saved" row.
        QCOMPARE(loaded()->isMicrotomyAreaEdited, !saved);
        QCOMPARE(loaded()->newlyVerifiedSlides, before.newlyVerifiedSlides);
        QCOMPARE(loaded()->newlyVerifiedSlides.size(), 1);
    }

    // A slide's saved edit is what the next save sends, even when the reload after the edit
    // failed and the screen kept its unsaved scan.
    void aSavedSlideEditSurvivesAFailedReload_data()
    {
        QTest::addColumn<bool>("swap");
        QTest::newRow("edit") << false;
        QTest::newRow("swap") << true;
    }
    // The edit is stored, but the reload that would bring it to the screen is refused. The bloc
    // must therefore put the new comment into its own slides, or the next save would send the old
    // one over it.
    void aSavedSlideEditSurvivesAFailedReload()
    {
        QFETCH(bool, swap);
        open("S24-101;A1");
        // The unsaved scan of slide 1 keeps the cassette on the screen when the reload fails;
        // without it the error page would take its place.
        bloc().add(SlideVerificationEvent{"S24-101;A1;1"});
        QTRY_COMPARE(loaded()->newlyVerifiedSlides.size(), 1);
        const MicrotomyCassetteInfoModel c = loaded()->currentJar;
        backend().setFault(kDetailsPath, fake::Fault{.status = 500, .remaining = 1});
        if (swap)
            bloc().add(
                SwapSlideEvent{c, 720002, "Folded", "L2", "Rack 4", "", "", "", "", 880001, std::nullopt});
        else
            bloc().add(
                AddOrEditSlidesEvent{c, 720002, "Folded", "L2", "Rack 4", "", "", "", "", 880001, false});
        QTRY_COMPARE(lastSnack(), swap ? MicrotomyAreaBloc::kSlideSwapped : MicrotomyAreaBloc::kSlideEdited);
        QTRY_VERIFY(sent(kDetailsPath) == 2 && idle());
        settle(50);
        QCOMPARE(loaded()->newlyVerifiedSlides.size(), 1);
        const MicrotomyAreaLoaded s = *loaded();
        auto done = OneShot::create();
        bloc().add(SaveMicrotomyAreaEven{s.currentJar, "save", ";", s.slides, false, false, false,
                                         std::nullopt, std::nullopt, done});
        QVERIFY(result(done->wait()));
        QJsonObject edited;
        // Reads the request as it was sent, not the state, and finds the slide by its material id,
        // so the test does not depend on its place in the list.
        for (const QJsonValue& v : backend().lastRequestTo(kSavePath)->json()["slidesInfo"].toArray())
            if (v["slideMaterialId"].toInteger() == 720002)
                edited = v.toObject();
        QVERIFY(!edited.isEmpty());
        QCOMPARE(edited.value("slideComments").toString(), QString("Folded"));
    }

    // ---- slide verification -----------------------------------------------------------------

    void verification_data()
    {
        QTest::addColumn<bool>("disableMandatory");
        QTest::addColumn<bool>("unstainedReverification");
        QTest::addColumn<QString>("scan");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<bool>("moves");
        QTest::newRow("verified again") << false << false << "S24-101;A1;2"
                                        << MicrotomyAreaBloc::kAlreadyVerified << Sounds::errorAlert << false;
        QTest::newRow("verifies") << false << false << "s24-101;a1;1" << MicrotomyAreaBloc::kVerified
                                  << Sounds::success << false;
        QTest::newRow("own label") << false << false << "S24-101;A1" << MicrotomyAreaBloc::kAlreadyOpened
                                   << "" << false;
        QTest::newRow("slides missing")
            << false << false << "S24-101;A2" << MicrotomyAreaBloc::kScanAll << Sounds::failedAir << false;
        QTest::newRow("unstained again")
            << true << true << "S24-101;A2" << MicrotomyAreaBloc::kReverify << Sounds::failedAir << false;
        QTest::newRow("wrong slide") << true << false << "S24-101;A1;9" << MicrotomyAreaBloc::kWrongSlide
                                     << Sounds::failedAir << false;
        QTest::newRow("A10 is another cassette") << true << false << "S24-101;A10"
                                                 << ""
                                                 << "" << true;
    }
    void verification()
    {
        QFETCH(bool, disableMandatory);
        QFETCH(bool, unstainedReverification);
        QFETCH(QString, scan);
        QFETCH(QString, message);
        QFETCH(QString, sound);
        QFETCH(bool, moves);
        // Set for each row before the cassette opens, replacing the values from init().
        cacheFlag("DisableMandatoryVerification", disableMandatory);
        cacheFlag("EnableUnstainedReverification", unstainedReverification);
        open("S24-101;A1");
        // Leaves only what the scan under test says; a row with an empty sound would otherwise see
        // one from open().
        screen().snackBars.clear();
        screen().sounds.clear();
        bloc().add(SlideVerificationEvent{scan});
        if (moves) {
            QTRY_COMPARE(loaded()->currentJar.cassetteLableId, QString("S24-101;A10"));
            QCOMPARE(screen().navigations.last().mode, RouteRequest::Mode::replace);
            QCOMPARE(saves().last()["from"].toString(), QString("finish"));
            return;
        }
        // Compared without polling: a slide scan that does not move on is judged within add(),
        // from the loaded slides.
        QCOMPARE(lastSnack(), message);
        QCOMPARE(lastSound(), sound);
        settle(50);
        // The one scan request is that of open(). A wrong slide or a repeated one must not be
        // looked up as a cassette.
        QCOMPARE(sent(kScanPath), 1);
    }

    void verifiedSlideFields()
    {
        open("S24-101;A1");
        bloc().add(SlideVerificationEvent{"S24-101;A1;1"}); // no case procedure
        bloc().add(SlideVerificationEvent{"S24-101;A1;3"}); // with one
        bloc().add(SlideVerificationEvent{"S24-101;A1;3"}); // again
        const MicrotomyAreaLoaded& s = *loaded();
        // A slide without a case procedure counts as unstained, and its scan sets both marks.
        // Slide 3 has a procedure and gets isSlideVerified alone.
        QVERIFY(s.slides[0].isSlideVerified && s.slides[0].unstainedSlideVerified);
        QVERIFY(s.slides[2].isSlideVerified && !s.slides[2].unstainedSlideVerified);
        // Three scans but two entries, as the repeat of slide 3 adds none. The labels to focus are
        // replaced with each newly verified slide, so only the last one, slide 3, is listed.
        QCOMPARE(s.newlyVerifiedSlides.size(), 2);
        QCOMPARE(s.slideLabelsToBeFocused, QStringList{"S24-101;A1;3"});
        QVERIFY(s.isMicrotomyAreaEdited);
        QCOMPARE(lastSnack(), MicrotomyAreaBloc::kAlreadyVerified);
        // A copy that does not name the highlight turns it off.
        bloc().add(HilightSlide{true, {"S24-101;A1;1"}, 0});
        QVERIFY(loaded()->hilighteSlide);
        bloc().add(CleareVerifiedSlides{});
        QVERIFY(!loaded()->hilighteSlide);
        QVERIFY(loaded()->newlyVerifiedSlides.isEmpty());
    }

    // ---- save -------------------------------------------------------------------------------

    void saveMessages_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("autoSave");
        QTest::addColumn<QString>("message");
        QTest::newRow("finish edited")
            << "finish" << true << false << "Data saved and Microtomy completed for A1.";
        QTest::newRow("finish") << "finish" << false << false << "Microtomy completed for A1.";
        QTest::newRow("Finish") << "Finish" << true << false << MicrotomyAreaBloc::kSaved;
        QTest::newRow("Done") << "Done" << true << false << MicrotomyAreaBloc::kSaved;
        QTest::newRow("auto") << "save" << true << true << MicrotomyAreaBloc::kAutoSaved;
    }
    void saveMessages()
    {
        QFETCH(QString, from);
        QFETCH(bool, edited);
        QFETCH(bool, autoSave);
        QFETCH(QString, message);
        open("S24-101;A1");
        if (edited)
            bloc().add(SlideVerificationEvent{"S24-101;A1;1"});
        auto done = OneShot::create();
        const MicrotomyAreaLoaded s = *loaded();
        // The three flags after the slides are, in order: close the screen afterwards, automatic
        // save, and show the loading overlay. The tests pass them by position, so mind the order
        // when changing the event.
        bloc().add(SaveMicrotomyAreaEven{s.currentJar, from, ";", s.slides, false, autoSave, true,
                                         std::nullopt, std::nullopt, done});
        QVERIFY(result(done->wait()));
        QCOMPARE(lastSnack(), message);
        QVERIFY(!loaded()->isMicrotomyAreaEdited);
        QCOMPARE(saves().last()["from"].toString(), from);
        // With the overlay and no close, the cassette is loaded again.
        QTRY_COMPARE(sent(kDetailsPath), 2);
        QTRY_VERIFY(idle());
        QCOMPARE(screen().loadersShown, screen().loadersClosed);
    }

    // The override reason of a move was recorded by the reason dialog: the save records nothing.
    void saveWithPopAndAudit()
    {
        open("S24-101;A1");
        bloc().add(SlideVerificationEvent{"S24-101;A1;1"});
        const MicrotomyAreaLoaded s = *loaded();
        auto done = OneShot::create();
        // The cassette that was scanned, under another case and name than the one saved. Together
        // with the reason it gives the save all it would need to write an audit record, which it
        // must not do.
        MicrotomyCassetteInfoModel scanned = s.currentJar;
        scanned.cassetteDisplayName = "C1";
        scanned.caseId = 61003;
        bloc().add(SaveMicrotomyAreaEven{s.currentJar, "save", ";", s.slides, true, false, false,
                                         QString("Recut approved"), scanned, done});
        QVERIFY(result(done->wait()));
        QCOMPARE(screen().navigations.last().mode, RouteRequest::Mode::pop);
        QVERIFY(loaded()->newlyVerifiedSlides.isEmpty());
        // A save that closes the screen does not load the cassette again; the one request is from
        // open().
        QCOMPARE(sent(kDetailsPath), 1);
        settle(100);
        QVERIFY(m_audits.isEmpty());
        QCOMPARE(screen().loadersShown, screen().loadersClosed);
    }

    // Saves run one after another, each with the slides it was given. Both events here carry the
    // same copy, with slide 1 verified and slide 3 not; slide 3 is then scanned while the first
    // save is out.
    void saveKeepsWorkDoneMeanwhile()
    {
        open("S24-101;A1");
        bloc().add(SlideVerificationEvent{"S24-101;A1;1"});
        backend().setFault(kSavePath, fake::Fault{.delayMs = 300, .remaining = 1});
        const MicrotomyAreaLoaded s = *loaded();
        auto first = OneShot::create();
        auto second = OneShot::create();
        bloc().add(SaveMicrotomyAreaEven{s.currentJar, "save", ";", s.slides, false, false, false,
                                         std::nullopt, std::nullopt, first});
        bloc().add(SaveMicrotomyAreaEven{s.currentJar, "save", ";", s.slides, false, false, false,
                                         std::nullopt, std::nullopt, second});
        QTRY_COMPARE(sent(kSavePath), 1);
        // A slide verified while the save is out stays unsaved; the second save waits its turn.
        bloc().add(SlideVerificationEvent{"S24-101;A1;3"});
        // The first save is held up for 300 ms, so after 100 ms the second one must still be
        // waiting.
        settle(100);
        QCOMPARE(sent(kSavePath), 1);
        QVERIFY(result(first->wait()));
        // The save that just ended did not contain slide 3, so it may not clear the edited mark.
        QVERIFY(loaded()->isMicrotomyAreaEdited);
        // The second save carries the slides as they were when it was asked for: slide 3 is
        // still unsaved after it.
        QVERIFY(result(second->wait()));
        QCOMPARE(sent(kSavePath), 2);
        QCOMPARE(saves().last()["slidesInfo"][2]["isSlideVerified"].toBool(), false);
        QVERIFY(loaded()->isMicrotomyAreaEdited);
    }

    // A save with the loading overlay that waits its turn behind a quiet one holds the screen
    // from the moment it is asked for: a second press or a scan meanwhile is not taken.
    void aSaveWaitingItsTurnHoldsTheScreen()
    {
        open("S24-101;A1");
        bloc().add(SlideVerificationEvent{"S24-101;A1;1"});
        backend().setFault(kSavePath, fake::Fault{.delayMs = 300, .remaining = 1});
        const MicrotomyAreaLoaded s = *loaded();
        auto quiet = OneShot::create();
        auto shown = OneShot::create();
        bloc().add(SaveMicrotomyAreaEven{s.currentJar, "save", ";", s.slides, false, false, false,
                                         std::nullopt, std::nullopt, quiet});
        QTRY_COMPARE(sent(kSavePath), 1);
        // The first save was asked for without the overlay, so an overlay seen after the next
        // event belongs to the second save.
        QVERIFY(!screen().isLoaderVisible());
        bloc().add(SaveMicrotomyAreaEven{s.currentJar, "Done", ";", s.slides, false, false, true,
                                         std::nullopt, std::nullopt, shown});
        // Checked with no turn of the event loop in between: the overlay has to come up within
        // add(), not when the save's turn comes.
        QVERIFY(screen().isLoaderVisible());
        QCOMPARE(sent(kSavePath), 1);
        QVERIFY(result(quiet->wait()));
        QVERIFY(result(shown->wait()));
        QTRY_VERIFY(idle());
        QCOMPARE(screen().loadersShown, screen().loadersClosed);
    }

    void failedSaveCompletesFalse()
    {
        open("S24-101;A1");
        bloc().add(SlideVerificationEvent{"S24-101;A1;1"});
        backend().setFault(kSavePath, fake::Fault{.status = 500});
        const MicrotomyAreaLoaded s = *loaded();
        auto done = OneShot::create();
        bloc().add(SaveMicrotomyAreaEven{s.currentJar, "save", ";", s.slides, false, false, true,
                                         std::nullopt, std::nullopt, done});
        // A refused save still completes its OneShot, with false. A caller that waits for it would
        // otherwise hang. The edited mark and the list of verified slides stay, so the save can be
        // tried again.
        QVERIFY(!result(done->wait()));
        QCOMPARE(lastSnack(), MicrotomyAreaBloc::kSaveFailed);
        QVERIFY(loaded()->isMicrotomyAreaEdited);
        QCOMPARE(loaded()->newlyVerifiedSlides.size(), 1);
        QCOMPARE(screen().loadersShown, screen().loadersClosed);
    }

    void sessionSaveWaits()
    {
        open("S24-101;A1");
        // Nothing edited: nothing sent.
        result(bloc().saveBeforeSessionEnd(false));
        QCOMPARE(sent(kSavePath), 0);
        bloc().add(SlideVerificationEvent{"S24-101;A1;1"});
        backend().setFault(kSavePath, fake::Fault{.delayMs = 300, .remaining = 1});
        const int loaders = screen().loadersShown;
        // The 300 ms delay shows that the call really waits: the state is compared right after it
        // returns, with no polling.
        result(bloc().saveBeforeSessionEnd(false));
        QCOMPARE(sent(kSavePath), 1);
        QVERIFY(!loaded()->isMicrotomyAreaEdited);
        QCOMPARE(lastSnack(), MicrotomyAreaBloc::kSaved);
        QCOMPARE(screen().loadersShown, loaders); // a plain save: no overlay
    }

    // ---- slides, stains, printing -------------------------------------------------------------

    void slideMessages_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<bool>("pops");
        QTest::newRow("add") << "add" << false << MicrotomyAreaBloc::kSlideAdded << true << false;
        QTest::newRow("add refused") << "add" << true << MicrotomyAreaBloc::kSaveFailed << false << false;
        QTest::newRow("edit") << "edit" << false << MicrotomyAreaBloc::kSlideEdited << true << true;
        // A refused edit or swap keeps the slide page open with its edits.
        QTest::newRow("edit refused") << "edit" << true << MicrotomyAreaBloc::kSaveFailed << false << false;
        QTest::newRow("replace") << "replace" << false << MicrotomyAreaBloc::kSlideReplaced << true << false;
        QTest::newRow("swap") << "swap" << false << MicrotomyAreaBloc::kSlideSwapped << true << true;
        QTest::newRow("swap refused") << "swap" << true << MicrotomyAreaBloc::kSaveFailed << false << false;
        QTest::newRow("edit unreadable")
            << "edit unreadable" << true << MicrotomyAreaBloc::kSaveFailed << false << false;
        QTest::newRow("swap unreadable")
            << "swap unreadable" << true << MicrotomyAreaBloc::kSaveFailed << false << false;
        QTest::newRow("cancel") << "cancel" << false << MicrotomyAreaBloc::kSlideDeleted << true << false;
        QTest::newRow("cancel refused")
            << "cancel" << true << MicrotomyAreaBloc::kSlideDeleteFailed << false << false;
    }
    void slideMessages()
    {
        QFETCH(QString, operation);
        QFETCH(bool, fails);
        QFETCH(QString, message);
        QFETCH(bool, reloads);
        QFETCH(bool, pops);
        open("S24-101;A1");
        const MicrotomyCassetteInfoModel c = loaded()->currentJar;
        const bool unreadable = operation.endsWith(" unreadable");
        // "edit unreadable" becomes "edit" once the flag above has been read from its ending; a
        // plain name stays as it is.
        operation = operation.section(' ', 0, 0);
        // Replace has no path of its own here: like add, it goes to addslide.
        const QString path = operation == "edit"     ? "/api/v1/microtomy/editslide"
                             : operation == "swap"   ? "/api/v1/microtomy/swapunstainedslide"
                             : operation == "cancel" ? "/api/v1/microtomy/cancelslide"
                                                     : "/api/v1/microtomy/addslide";
        if (fails)
            backend().setFault(path,
                               unreadable ? fake::Fault{.malformed = true} : fake::Fault{.status = 500});
        const int navigations = int(screen().navigations.size());
        if (operation == "add" || operation == "edit")
            bloc().add(AddOrEditSlidesEvent{c, operation == "add" ? 0 : 720002, "", "L1", "", "", "", "", "",
                                            880001, operation == "add"});
        else if (operation == "replace")
            bloc().add(ReplaceSlidesEvent{c, 720002, 880001});
        else if (operation == "swap")
            bloc().add(SwapSlideEvent{c, 720002, "", "", "", "", "", "", "", 880001, std::nullopt});
        else
            bloc().add(CancelSlideEvent{loaded()->slides[1], c, "Broken"});
        QTRY_COMPARE(lastSnack(), message);
        QTRY_VERIFY(idle());
        settle(50);
        // The load of open() is the first; a second is the reload after a change that was stored.
        QCOMPARE(sent(kDetailsPath), reloads ? 2 : 1);
        QCOMPARE(screen().navigations.size() > navigations, pops);
        QCOMPARE(screen().sounds.isEmpty() || !screen().sounds.contains(Sounds::failedAir), true);
    }

    // A swap applied twice swaps back. After one sent without a reply the page says so and the
    // order is read again; a swap pressed before that read lands is not sent.
    void unconfirmedSwapReadsTheOrderFirst()
    {
        open("S24-101;A1");
        const MicrotomyCassetteInfoModel c = loaded()->currentJar;
        const QString swapPath = "/api/v1/microtomy/swapunstainedslide";
        const auto swap = [&] {
            bloc().add(SwapSlideEvent{c, 720002, "", "", "", "", "", "", "", 880001, std::nullopt});
        };
        // The back end does swap the slide, but its answer is lost, so the bloc cannot know.
        // Sending it again unasked could undo it.
        backend().setFault(swapPath, fake::Fault{.remaining = 1, .appliedReplyLost = true});
        // The reply to the next details request is kept back until releaseHeld(), which gives the
        // test a fixed window in which the order is not yet read.
        backend().setFault(kDetailsPath, fake::Fault{.remaining = 1, .hold = true});
        swap();
        QTRY_COMPARE(lastSnack(), Written::kNotConfirmed);
        QTRY_COMPARE(backend().heldCount(kDetailsPath), 1);

        swap(); // pressed again while the order is still being read
        // Request 1 is from open(), 2 is the held one, and 3 comes from the second press, which
        // asks for the order again in place of swapping.
        QTRY_COMPARE(sent(kDetailsPath), 3);
        QCOMPARE(sent(swapPath), 1);
        QCOMPARE(lastSnack(), Written::kNotConfirmed);
        backend().releaseHeld(kDetailsPath);
        QTRY_VERIFY(idle());

        swap(); // the order was read: the user's next swap goes out
        QTRY_COMPARE(lastSnack(), MicrotomyAreaBloc::kSlideSwapped);
        QCOMPARE(sent(swapPath), 2);
    }

    void slideErrorLeavesPageOpen()
    {
        open("S24-101;A1");
        // No fault is set here. The edit fails because the session has no user left, which tests a
        // failure ahead of the back end: message, closed overlay and open page must be the same as
        // for a refusal.
        result(SessionManager::instance().deleteUserDetail());
        const int navigations = int(screen().navigations.size());
        bloc().add(AddOrEditSlidesEvent{loaded()->currentJar, 720002, "", "", "", "", "", "", "", 1, false});
        QTRY_VERIFY(idle());
        settle(50);
        QCOMPARE(screen().navigations.size(), navigations);
        QCOMPARE(lastSnack(), MicrotomyAreaBloc::kSaveFailed);
        QCOMPARE(screen().loadersShown, screen().loadersClosed);
    }

    // A refused stains save keeps the stains editor open with what the technician ordered.
    void failedStainsSaveKeepsTheEditor_data()
    {
        QTest::addColumn<bool>("isEdit");
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("new stains, refused") << false << false;
        QTest::newRow("new stains, unreadable reply") << false << true;
        QTest::newRow("edited stain, refused") << true << false;
    }
    // Fills the editor in one of two ways, lets the save fail and checks that all the editor shows
    // is as before, so that the technician can press Save again.
    void failedStainsSaveKeepsTheEditor()
    {
        QFETCH(bool, isEdit);
        QFETCH(bool, unreadable);
        open("S24-101;A1");
        const MicrotomyCassetteInfoModel c = loaded()->currentJar;
        QList<StainsModel> stains;
        if (isEdit) {
            const StainsModel saved = loaded()->stains->at(1);
            // The first event makes the stored stain the one being edited; the second, with
            // another test id, is a change against it and sets isStainEdit.
            bloc().add(AddOrEditStainEvent{saved, true, false, false, false});
            StainsModel changed = saved;
            changed.testId += 1;
            bloc().add(AddOrEditStainEvent{changed, true, false, false, false});
            QVERIFY(loaded()->isStainEdit);
        } else {
            // Gives the editor its starting list; the new stain is then added on top and appears
            // in newlyAddedStainsList.
            bloc().add(CurrentListOfStainsEvent{*loaded()->stains, false});
            StainsModel fresh;
            fresh.testId = 2201;
            fresh.slNo = 5;
            fresh.cassetteNumber = "A1";
            bloc().add(AddOrEditStainEvent{fresh, false, true, false, true});
            stains = *loaded()->newlyAddedStainsList;
            QCOMPARE(stains.size(), 1);
        }
        const MicrotomyAreaLoaded before = *loaded();
        backend().setFault("/api/v1/microtomy/addoreditstains",
                           unreadable ? fake::Fault{.malformed = true} : fake::Fault{.status = 500});
        const int navigations = int(screen().navigations.size());
        // For an edit the list is empty, as the stain being edited is taken from the state.
        bloc().add(SaveStainsEvent{isEdit, stains, QString("WS-MICRO-01"), c.caseId, 1001, c.labAccountId,
                                   c.labOrgId, c.siteDisplayName, c.caseType, c.caseStatus, c.accessionNumber,
                                   c.cassetteMaterialId});
        QTRY_COMPARE(lastSnack(), MicrotomyAreaBloc::kSaveFailed);
        QTRY_VERIFY(idle());
        settle(50);
        QCOMPARE(screen().navigations.size(), navigations);
        QCOMPARE(loaded()->isStainEdit, true);
        QCOMPARE(loaded()->newlyAddedStainsList, before.newlyAddedStainsList);
        QCOMPARE(loaded()->currentStainsList, before.currentStainsList);
        QCOMPARE(loaded()->currentStainForEdit, before.currentStainForEdit);
        QCOMPARE(sent(kDetailsPath), 1);
        QCOMPARE(screen().loadersShown, screen().loadersClosed);
    }

    // After an unconfirmed order, Save again orders what the back end does not hold yet. A stain
    // the cassette held before the order is no proof that the ordered one of the same kind was
    // stored.
    void unconfirmedStainsOrderIsRetriedOnce_data()
    {
        QTest::addColumn<bool>("applied");
        QTest::newRow("lost before the route ran") << false;
        QTest::newRow("stored, reply lost") << true;
    }
    void unconfirmedStainsOrderIsRetriedOnce()
    {
        QFETCH(bool, applied);
        open("S24-101;A1");
        const MicrotomyCassetteInfoModel c = loaded()->currentJar;
        // The fixture's own PAS stain. It matches the ordered one in test and cassettes, so its
        // presence must not be taken for the stored order.
        QCOMPARE(storedStains(c, pas()), 1);
        // The two faults look the same to the app, which gets no answer in either case; they
        // differ in whether the back end stored the stain.
        backend().setFault("/api/v1/microtomy/addoreditstains",
                           applied ? fake::Fault{.remaining = 1, .appliedReplyLost = true}
                                   : fake::Fault{.remaining = 1, .closeWithoutReply = true});
        saveStains(c, {pas()});
        QTRY_COMPARE(lastSnack(), Written::kNotConfirmed);
        QTRY_VERIFY(idle());
        saveStains(c, {pas()});
        QTRY_COMPARE(lastSnack(), MicrotomyAreaBloc::kStainsSaved);
        QTRY_VERIFY(idle());
        // Two in both rows. Lost before storing: 1 held, 0 from the first order, 1 from the retry.
        // Stored but unanswered: 1 held, 1 from the first order, and the retry adds none.
        QCOMPARE(storedStains(c, pas()), 2);
    }

    // A stain found stored after an unconfirmed order stays remembered until a save is stored:
    // a retry that fails, or goes unconfirmed itself, must not make the next Save order it again.
    void aStainFoundStoredIsNotOrderedAgain_data()
    {
        // A fault can be a column of test data only because it is declared as a metatype at the
        // top.
        QTest::addColumn<fake::Fault>("retryFault");
        QTest::addColumn<QString>("retryMessage");
        QTest::newRow("retry refused")
            << fake::Fault{.status = 500, .remaining = 1} << MicrotomyAreaBloc::kSaveFailed;
        QTest::newRow("retry unanswered")
            << fake::Fault{.remaining = 1, .closeWithoutReply = true} << Written::kNotConfirmed;
        QTest::newRow("retry stored, reply lost")
            << fake::Fault{.remaining = 1, .appliedReplyLost = true} << Written::kNotConfirmed;
    }
    // PAS goes from 1 to 2 with the first order, whose reply is lost. The retry with CK7 then
    // fails in one of three ways, and the third save must add just what is still absent. If the
    // retry was stored, that is nothing; otherwise it is CK7. PAS ends at 2 and CK7 at 1 in all
    // rows.
    void aStainFoundStoredIsNotOrderedAgain()
    {
        QFETCH(fake::Fault, retryFault);
        QFETCH(QString, retryMessage);
        open("S24-101;A1");
        const MicrotomyCassetteInfoModel c = loaded()->currentJar;
        StainsModel ck7;
        ck7.procedureId = 3101;
        ck7.testId = 2201;
        ck7.procedureName = "CK7";
        ck7.cassetteNumber = "3";
        backend().setFault("/api/v1/microtomy/addoreditstains",
                           fake::Fault{.remaining = 1, .appliedReplyLost = true});
        saveStains(c, {pas()});
        QTRY_COMPARE(lastSnack(), Written::kNotConfirmed);
        // The overlay has to be down before the next save, as a press while it is up is not taken.
        QTRY_VERIFY(idle());
        // The technician adds a stain to the kept order and saves again.
        backend().setFault("/api/v1/microtomy/addoreditstains", retryFault);
        saveStains(c, {pas(), ck7});
        QTRY_COMPARE(lastSnack(), retryMessage);
        QTRY_VERIFY(idle());
        saveStains(c, {pas(), ck7});
        QTRY_COMPARE(lastSnack(), MicrotomyAreaBloc::kStainsSaved);
        QTRY_VERIFY(idle());
        QCOMPARE(storedStains(c, pas()), 2);
        QCOMPARE(storedStains(c, ck7), 1);
    }

    void stainBookkeeping()
    {
        open("S24-101;A1");
        const StainsModel saved = loaded()->stains->at(1); // PAS on cassettes 1 and 2
        // Same cassettes in another case and order: not changed.
        StainsModel edited = saved.copyWith({.cassetteNumber = "2,1"});
        bloc().add(AddOrEditStainEvent{edited, true, false, false, true});
        QVERIFY(!loaded()->isStainEdit);
        // The stain under edit is numbered 1, as an edit is sent alone.
        QCOMPARE(loaded()->currentStainForEdit->slNo, 1);
        edited.testId += 1;
        bloc().add(AddOrEditStainEvent{edited, true, false, false, false});
        QVERIFY(loaded()->isStainEdit);

        // Cassettes changed, then changed back: nothing pending any more.
        bloc().add(CurrentListOfStainsEvent{*loaded()->stains, false});
        // The flags after the stain choose the action: first true edits a stored stain, second
        // true adds one, third true removes one. With all three false, as here, the stain's
        // cassettes are changed in the list.
        bloc().add(AddOrEditStainEvent{saved.copyWith({.cassetteNumber = "1"}), false, false, false, true});
        QCOMPARE(loaded()->newlyAddedStainsList->size(), 1);
        QCOMPARE(loaded()->currentStainsList->at(1).cassetteNumber, QString("1"));
        QVERIFY(loaded()->currentStainsList->at(1).isPopupOverride);
        bloc().add(AddOrEditStainEvent{saved.copyWith({.cassetteNumber = "1,2"}), false, false, false, true});
        // Back at "1,2" the stain equals the stored one, so it leaves the pending list and there
        // is nothing left to save.
        QVERIFY(loaded()->newlyAddedStainsList->isEmpty());
        QVERIFY(!loaded()->isStainEdit);

        // Add two, remove one that is not there (nothing), then one that is.
        StainsModel fresh;
        fresh.testId = 2201;
        fresh.slNo = 5;
        StainsModel other = fresh;
        // The two new stains share a test id and differ in slNo alone, so the removal below has to
        // go by slNo or it would take both.
        other.slNo = 6;
        bloc().add(AddOrEditStainEvent{fresh, false, true, false, true});
        bloc().add(AddOrEditStainEvent{other, false, true, false, true});
        StainsModel absent = fresh;
        absent.slNo = 99;
        bloc().add(AddOrEditStainEvent{absent, false, false, true, true});
        QCOMPARE(loaded()->newlyAddedStainsList->size(), 2);
        bloc().add(AddOrEditStainEvent{fresh, false, false, true, true});
        QCOMPARE(loaded()->newlyAddedStainsList->size(), 1);
        QVERIFY(loaded()->isStainEdit);
        bloc().add(CurrentListOfStainsEvent{std::nullopt, true});
        QVERIFY(loaded()->newlyAddedStainsList->isEmpty() && !loaded()->isStainEdit);
    }

    void saveStainsRenumbers()
    {
        open("S24-101;A1");
        const MicrotomyCassetteInfoModel c = loaded()->currentJar;
        QList<StainsModel> stains;
        // A repeated number and a gap: 7, 7, 9 must go out as 1, 2, 3, by position in the list.
        for (qint64 n : {7, 7, 9}) {
            StainsModel s;
            s.slNo = n;
            s.testId = 2201;
            s.cassetteNumber = "C,A,B";
            stains << s;
        }
        bloc().add(SaveStainsEvent{false, stains, QString("WS-MICRO-01"), c.caseId, 1001, c.labAccountId,
                                   c.labOrgId, c.siteDisplayName, c.caseType, c.caseStatus, c.accessionNumber,
                                   c.cassetteMaterialId});
        QTRY_COMPARE(lastSnack(), MicrotomyAreaBloc::kStainsSaved);
        QJsonObject body = backend().lastRequestTo("/api/v1/microtomy/addoreditstains")->json();
        QList<qint64> numbers;
        for (const QJsonValue& t : body["testsInfo"].toArray())
            numbers << t["slNo"].toInteger();
        QCOMPARE(numbers, (QList<qint64>{1, 2, 3}));
        // The cassettes are sorted and joined for reading: "C,A,B" is sent as "A , B & C".
        QCOMPARE(body["testsInfo"][0]["cassetteNumber"].toString(), QString("A , B & C"));
        QCOMPARE(body["cassetteSequence"].toInteger(), c.cassetteSequence);
        QTRY_COMPARE(sent(kDetailsPath), 2);
        QCOMPARE(screen().navigations.last().mode, RouteRequest::Mode::pop);

        // An edit sends the stain being edited alone, numbered 1.
        bloc().add(EditCassetteFromStainEvent{loaded()->stains->at(0).copyWith({.slNo = 4}), {"A1"}});
        bloc().add(SaveStainsEvent{true, stains, std::nullopt, c.caseId, 1001, c.labAccountId, c.labOrgId,
                                   c.siteDisplayName, c.caseType, c.caseStatus, c.accessionNumber,
                                   c.cassetteMaterialId});
        QTRY_COMPARE(sent("/api/v1/microtomy/addoreditstains"), 2);
        body = backend().lastRequestTo("/api/v1/microtomy/addoreditstains")->json();
        QCOMPARE(body["testsInfo"].toArray().size(), 1);
        QCOMPARE(body["testsInfo"][0]["slNo"].toInteger(), 1);
        // No workstation was given, so the field reads as empty text; the app's stored WS-MICRO-01
        // is not put in its place.
        QCOMPARE(body["workstationId"].toString(), QString());
    }

    void cancelStain()
    {
        open("S24-101;A1");
        // The fields are case procedure, cassette material, test, specimen sequence and reason.
        // Sequence and procedure are checked in the body, since both are plain numbers that could
        // easily be swapped.
        bloc().add(CancelStainsEvent{880002, 710101, 2202, 2, ""});
        QTRY_COMPARE(lastSnack(), MicrotomyAreaBloc::kStainDeleted);
        const QJsonObject body = backend().lastRequestTo("/api/v1/microtomy/cancelstain")->json();
        QCOMPARE(body["specimenSequence"].toInteger(), 2);
        QCOMPARE(body["caseProcedureId"].toInteger(), 880002);
        backend().setFault("/api/v1/microtomy/cancelstain", fake::Fault{.status = 500});
        bloc().add(CancelStainsEvent{880002, 710101, 2202, 2, ""});
        QTRY_COMPARE(lastSnack(), MicrotomyAreaBloc::kStainDeleteFailed);
    }

    void printThenSave()
    {
        // Each print test sets the agent and the configuration itself, because init() sets only
        // the workstation.
        SharedPref::instance().setPrintingAgentId("AG-17");
        SharedPref::instance().setPrintConfiguration("Bench agent (Bench)");
        open("S24-101;A1");
        bloc().add(SlideVerificationEvent{"S24-101;A1;3"}); // printed after its scan, before a save
        QList<SlideModel> dialog = m_printable.last();
        // The popup lists stained slides first: 720002, 720003, 720004, 720001. Index 1 here is
        // therefore slide 720003, which sits at index 2 in the state and in the save body checked
        // below.
        dialog[1] = dialog[1].copyWith({.isSlideSelected = true}); // 720003, label 3
        // The save's reload answers late: the fake back end keeps no saves, so its reply would
        // replace the state checked below whenever it landed before the check.
        backend().setFault(kDetailsPath, fake::Fault{.delayMs = 1500, .remaining = 1});
        // With false the list comes from the popup and the slides marked as selected are printed;
        // with true it is a single slide printed by its own icon.
        bloc().printSlides(dialog, false);
        QTRY_COMPARE(lastSnack(), MicrotomyAreaBloc::kSaved); // the save that follows the print
        QVERIFY(screen().snackBarMessages().contains(MicrotomyAreaBloc::kPrintInitiated));
        const QJsonObject save = saves().last().toObject();
        QCOMPARE(save["from"].toString(), QString("save"));
        QCOMPARE(save["slidesInfo"][2]["isSlidePrinted"].toBool(), true);
        QCOMPARE(save["slidesInfo"][2]["slideMaterialId"].toInteger(), 720003);
        // The print mark is added to the slide as it stands in the state. Taking the popup's copy,
        // made before the scan, would lose the verification.
        QCOMPARE(save["slidesInfo"][2]["isNewlyVerified"].toBool(), true);
        const SlideModel printed = loaded()->slides[2];
        QVERIFY(printed.isSlidePrinted);
        QCOMPARE(printed.printedBy, 1001);
        QTRY_VERIFY(sent(kDetailsPath) == 2 && idle()); // the save reloads the cassette

        // A refused print marks nothing and says so in red.
        backend().setFault("/printgateway/api/corvadesktop/grossingprocess", fake::Fault{.status = 500});
        const QList<SlideModel> before = loaded()->slides;
        bloc().printSlides({before[0]}, true);
        QTRY_COMPARE(lastSnack(), MicrotomyAreaBloc::kPrintFailed);
        QCOMPARE(screen().snackBars.last().linearProgressIndicatorColor, QString("#E15353"));
        QCOMPARE(loaded()->slides, before);
    }

    // The print popup opened after a print offers the printed slides as printed, also when the
    // save that follows the print fails (no reload then hands the list on).
    void printedSlidesAreNotOfferedAgainWhenTheSaveFails_data()
    {
        QTest::addColumn<bool>("single");
        QTest::newRow("from the popup") << false;
        QTest::newRow("from the slide's icon") << true;
    }
    void printedSlidesAreNotOfferedAgainWhenTheSaveFails()
    {
        QFETCH(bool, single);
        SharedPref::instance().setPrintingAgentId("AG-17");
        SharedPref::instance().setPrintConfiguration("Bench agent (Bench)");
        open("S24-101;A1");
        backend().setFault(kSavePath, fake::Fault{.status = 500});
        QList<SlideModel> dialog = m_printable.last();
        QVERIFY(!dialog[1].isSlidePrinted);
        dialog[1] = dialog[1].copyWith({.isSlideSelected = true}); // 720003, label 3
        const qint64 id = dialog[1].slideMaterialId;
        // From the icon just the one slide is passed; from the popup the whole list is, with the
        // selection marking 720003.
        bloc().printSlides(single ? QList<SlideModel>{dialog[1]} : dialog, single);
        QTRY_COMPARE(lastSnack(), MicrotomyAreaBloc::kSaveFailed);
        const QList<SlideModel> offered = m_printable.last();
        const auto it = std::find_if(offered.cbegin(), offered.cend(),
                                     [id](const SlideModel& s) { return s.slideMaterialId == id; });
        // Makes sure that the slide was found before the iterator is used on the next line.
        QVERIFY(it != offered.cend());
        QVERIFY(it->isSlidePrinted);

        // A reload before any save went through (the back end still has it unprinted) keeps the
        // mark, on the screen and in the popup, and the next good save carries it.
        const int loads = sent(kDetailsPath);
        bloc().add(GetMicrotomyDetailsEvent{loaded()->currentJar, false});
        QTRY_VERIFY(sent(kDetailsPath) > loads && idle());
        // Asks for the user as well as the mark, so a slide flagged as printed but without
        // printedBy does not pass.
        const auto printedIn = [id](const QList<SlideModel>& slides) {
            for (const SlideModel& s : slides)
                if (s.slideMaterialId == id)
                    return s.isSlidePrinted && s.printedBy == 1001;
            return false;
        };
        QVERIFY(printedIn(loaded()->slides));
        QVERIFY(printedIn(m_printable.last()));
        // Lifts the refusal of saves set at the start, so that the save below can go through.
        backend().clearFaults();
        const MicrotomyAreaLoaded now = *loaded();
        auto done = OneShot::create();
        bloc().add(SaveMicrotomyAreaEven{now.currentJar, "save", ";", now.slides, false, false, false,
                                         std::nullopt, std::nullopt, done});
        QVERIFY(result(done->wait()));
        bool carried = false;
        for (const QJsonValue& v : backend().lastRequestTo(kSavePath)->json()["slidesInfo"].toArray())
            if (v["slideMaterialId"].toInteger() == id)
                carried = v["isSlidePrinted"].toBool();
        QVERIFY(carried);
    }

    // A slide print whose answer is lost is not marked printed; printing it again asks first, and
    // "Yes" marks it without sending it.
    void unconfirmedSlidePrintIsAskedAboutFirst()
    {
        SharedPref::instance().setPrintingAgentId("AG-17");
        SharedPref::instance().setPrintConfiguration("Bench agent (Bench)");
        open("S24-101;A1");
        const QString gateway = "/printgateway/api/corvadesktop/grossingprocess";
        backend().setFault(gateway, fake::Fault{.remaining = 1, .appliedReplyLost = true});
        const QList<SlideModel> before = loaded()->slides;
        // The label reaches the printer side but the answer is lost. The slide stays unmarked,
        // since claiming it printed would be a guess, and no question is asked yet.
        bloc().printSlides({before[0]}, true);
        QTRY_COMPARE(lastSnack(), LabelPrint::kPrintNotConfirmed);
        QTRY_VERIFY(idle());
        QCOMPARE(sent(gateway), 1);
        QCOMPARE(loaded()->slides, before);
        QVERIFY(screen().popups.isEmpty());

        // Queued for the question that the second attempt brings up; "Yes" means that the first
        // label did come out.
        screen().popupAnswers.append(PopupAnswer{QStringLiteral("Yes")});
        bloc().printSlides({before[0]}, true);
        QTRY_VERIFY(loaded()->slides[0].isSlidePrinted);
        QCOMPARE(screen().popups.size(), 1);
        QCOMPARE(screen().popups.first().message, QString("Did the label print?"));
        QCOMPARE(sent(gateway), 1);                           // not sent again
        QTRY_COMPARE(lastSnack(), MicrotomyAreaBloc::kSaved); // the mark is saved
        QVERIFY(screen().snackBars.last().queued);            // behind what the print said
    }

    // A handler that waits for a reply does not block the others, so a reload and a scan can
    // overlap. The reload's reply, which still has slide 1 unverified, must be merged with the
    // newer scan instead of replacing it.
    void handlersOverlap()
    {
        open("S24-101;A1");
        backend().setFault(kDetailsPath, fake::Fault{.delayMs = 300, .remaining = 1});
        bloc().add(GetMicrotomyDetailsEvent{loaded()->currentJar, true});
        QVERIFY(loaded()->isResetAreaView);
        // Events added while the load waits are handled at once.
        bloc().add(SlideVerificationEvent{"S24-101;A1;1"});
        QVERIFY(loaded()->slides[0].isSlideVerified);
        // The load is still out, so the scan above was really handled during it.
        QVERIFY(!idle());
        QTRY_VERIFY(idle());
        QVERIFY(!loaded()->isResetAreaView);
        QVERIFY(loaded()->isMicrotomyAreaEdited);
        // The reload keeps the mark of the slide verified while it was out; a second scan of it
        // is told so and lists it once.
        QVERIFY(loaded()->slides[0].isSlideVerified);
        bloc().add(SlideVerificationEvent{"S24-101;A1;1"});
        QCOMPARE(lastSnack(), MicrotomyAreaBloc::kAlreadyVerified);
        QCOMPARE(loaded()->newlyVerifiedSlides.size(), 1);
        QCOMPARE(loaded()->newlyVerifiedSlides.first().slideLabelId, QString("S24-101;A1;1"));
    }

    void pureRules_data()
    {
        QTest::addColumn<QString>("scan");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("belongs");
        QTest::newRow("slide of it") << "S24-1;A1;3"
                                     << "S24-1;A1" << true;
        QTest::newRow("letter case") << "s24-1;a1;3"
                                     << "S24-1;A1" << true;
        QTest::newRow("A10 is not A1") << "S24-1;A10"
                                       << "S24-1;A1" << false;
        // Starts with the text of the label, but the next character is "0" and not the delimiter,
        // so it does not belong.
        QTest::newRow("A10's slide is not A1's") << "S24-1;A10;1"
                                                 << "S24-1;A1" << false;
        QTest::newRow("the label itself") << "S24-1;A1"
                                          << "S24-1;A1" << false;
    }
    void pureRules()
    {
        QFETCH(QString, scan);
        QFETCH(QString, label);
        QFETCH(bool, belongs);
        QCOMPARE(MicrotomyAreaBloc::belongsToCassette(scan, label, ";"), belongs);
        // These checks do not use the row's data and simply run once per row. Whole accessions are
        // compared: "S24-1" is a prefix of "S24-10" but another case.
        QVERIFY(MicrotomyAreaBloc::sameCase("s24-1", "S24-1"));
        QVERIFY(!MicrotomyAreaBloc::sameCase("S24-1", "S24-10"));
        QCOMPARE(MicrotomyAreaServices::formatCassetteNumber("C,A,B"), QString("A , B & C"));
        QCOMPARE(MicrotomyAreaServices::formatCassetteNumber("B,A"), QString("A & B"));
        QCOMPARE(MicrotomyAreaServices::formatCassetteNumber("A"), QString("A"));
        QCOMPARE(MicrotomyAreaServices::formatCassetteNumber(""), QString());
    }
};

// Runs on a QCoreApplication, so no display is needed; the screen is a recording object. The moc
// include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestMicrotomyArea)
#include "tst_microtomy_area.moc"
