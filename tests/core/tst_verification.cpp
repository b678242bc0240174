// The verification station headless: its repository against the fake back end, and the work
// area's state holder driven by events with a recording screen.
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "app/services/SessionHooks.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/repository/VerificationAreaRepo.h"
#include "routes/MasterDataRoutes.h"
#include "routes/VerificationRoutes.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "view/verification_module/bloc/VerificationAreaBloc.h"
#include "view/verification_module/bloc/VerificationHomeBloc.h"
#include "view/verification_module/bloc/VerificationSessionHooks.h"

#include <QJsonArray>
#include <QtTest>

using namespace test;
namespace vf = fake::verification;

namespace {

using Jar = VerificationJarInformation;

// Reports a connection at all times, so the failures in these tests come from the fake back end's
// faults and not from the machine's network.
class FakeConnectivity final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// The first account becomes the user's own, and each account gets a location in organisation 1001.
// An empty list would give account 0, since value(0) falls back to a default.
UserModel user(QList<qint64> accounts = {2101})
{
    QJsonArray locations;
    for (qint64 a : accounts)
        locations.append(QJsonObject{{"accountId", a}, {"organizationId", 1001}});
    return UserModel::fromMap({{"firstName", "Sam"},
                               {"userId", 1010},
                               {"organizationId", 1001},
                               {"accountId", accounts.value(0)},
                               {"locations", locations},
                               {"error", ""}});
}

// Writes the jar list in a short form that can be compared at once: "+" follows a verified jar and
// "~" one marked as not submitted, so "C+~" is jar C with both marks. A state without a jar list
// gives an empty result.
QStringList labels(const VerificationAreaLoaded& s)
{
    QStringList out;
    for (const Jar& j : s.jars.value_or(QList<Jar>{}))
        out << QStringLiteral("%1%2%3").arg(j.sequenceLabel, j.isJarVerified ? "+" : "",
                                            j.siteNotSubmitted ? "~" : "");
    return out;
}

} // namespace

// The repository tests call repo() and look at the result and the bytes sent. The state holder
// tests add events to bloc(), wait with idle(), then compare its state with what the screen and
// the back end recorded. Both objects belong to m_composition, which init() builds anew for each
// test or table row.
class TestVerification : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    std::unique_ptr<ScopedScreen> m_screen;
    std::unique_ptr<CorvaLog> m_composition;
    // Registered with Utils by plain pointer, like m_storage with SecureStorage. As members they
    // outlive a test's composition, and cleanup() takes the pointers back.
    FakeConnectivity m_connectivity;
    MemoryStorage m_storage;
    // Filled by the callback set in init(). open() does not clear it, so a test that opens a case
    // first finds that hand-off here too.
    QList<VerificationAreaBloc::CaseHandoff> m_handoffs;

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    RecordingScreen& screen() { return **m_screen; }
    VerificationAreaRepo& repo() { return m_composition->get<VerificationAreaRepo>(); }
    VerificationAreaBloc& bloc() { return m_composition->get<VerificationAreaBloc>(); }
    // Null unless a case is loaded. The pointer leads into the live state, so a test that compares
    // before and after has to copy the value first.
    const VerificationAreaLoaded* loaded() { return std::get_if<VerificationAreaLoaded>(&bloc().state()); }
    QString openAccession()
    {
        // Gives an empty text while no case is open, so QTRY_COMPARE can poll it during a load
        // without a null access.
        return loaded() && loaded()->caseInfo ? loaded()->caseInfo->accessionNumber : QString();
    }
    // Counts the requests that reached the back end, refused ones included.
    int saves() { return int(backend().requestsTo(vf::kSavePath).size()); }
    // Needs at least one save in the log, so tests check or wait for saves() before they call it.
    QJsonObject lastSave() { return backend().lastRequestTo(vf::kSavePath)->json(); }
    QList<RouteRequest> caseScreens()
    {
        QList<RouteRequest> out;
        // Leaves out the pops, whose route is empty, so a closed screen does not count as a case
        // screen.
        for (const RouteRequest& r : screen().navigations)
            if (r.route == Routes::verification)
                out << r;
        return out;
    }

    // Waits until the overlay is gone and the messages posted after the frame are out.
    bool idle()
    {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (!screen().isLoaderVisible()) {
                // A save can lead straight into a load with an overlay of its own. The second look
                // after 30 ms catches that. With no overlay shown yet this returns true as well,
                // so tests of chained work first wait for a request or for the new accession.
                settle(30);
                if (!screen().isLoaderVisible())
                    return true;
            }
        }
        return false;
    }

    // Opens a case as from the home and then empties the recordings, so later checks see only what
    // the test itself caused. The loader counters and m_handoffs are kept. A failed check here
    // leaves only this helper, not the test that called it.
    void open(const QString& scan)
    {
        bloc().add(GetJarDetailsEventVM{scan, false, false, false});
        QVERIFY(idle());
        // The scan may carry a jar label and another letter case: "s24-1;b" is compared as
        // "s24-1".
        QCOMPARE(openAccession().toLower(), scan.section(';', 0, 0).toLower());
        screen().snackBars.clear();
        screen().sounds.clear();
        screen().navigations.clear();
        backend().clearLog();
    }
    // Makes the jar at this index the current one. Needs a loaded case and an index within its
    // list.
    void choose(int index)
    {
        bloc().add(
            VerificationAreaDataEvent{std::nullopt, loaded()->jars->at(index), std::nullopt, index, {}});
    }
    // Sends the text as a scan made on the open case screen and waits for what follows, be it a
    // message, a save or a load.
    void scanJar(const QString& scan)
    {
        bloc().add(JarVerificationEvent{scan, EventContext::navigator()});
        QVERIFY(idle());
    }
    // Changes what the fake back end knows of one case.
    void editCase(const QString& accession, const std::function<void(QJsonObject&)>& change)
    {
        // The JSON types are values, so the changed object has to be written back at each level:
        // case into list, list into store. The accession must match exactly, letter case included;
        // without a match the store keeps its content.
        QJsonArray cases = backend().store().value(vf::kCases).toArray();
        for (qsizetype i = 0; i < cases.size(); ++i) {
            QJsonObject c = cases.at(i).toObject();
            if (c["caseInformation"].toObject()["accessionNumber"].toString() == accession) {
                change(c);
                cases[i] = c;
            }
        }
        backend().store()[vf::kCases] = cases;
    }
    // Call it before open(): a loaded case keeps the delimiter it was sent with.
    void setDelimiter(const QString& accession, const QString& delimiter)
    {
        editCase(accession, [&](QJsonObject& c) {
            QJsonObject info = c["caseInformation"].toObject();
            info["delimiter"] = delimiter;
            c["caseInformation"] = info;
        });
    }
    // The attribute is stored as the text "true" or "false" for organisation 1001. It has to be
    // set before the case is opened, because the loaded state carries the flag.
    void setDisableMandatory(bool on)
    {
        fake::masterdata::setExtAttribute(backend(), 1001, "2", "QuorvexPlus.DisableMandatoryVerification",
                                          on ? "true" : "false", "verification");
    }

private slots:
    // Runs before each test function and table row. The substitutes for screen, network and
    // storage go in first, then the session is filled, and the composition comes last, so it
    // starts with a signed-in user.
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        // A failed check in init() makes QtTest skip the test function, so no test runs against a
        // server that did not start.
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        Utils::setConnectivityService(&m_connectivity);
        SecureStorage::setCurrent(&m_storage);
        SessionManager& session = SessionManager::instance();
        // SessionManager is one instance for the whole process and m_storage is shared by the
        // tests. Both the stored data and the cached copy are cleared, as some tests end signed
        // out.
        result(session.deleteLocalCacheKey());
        session.resetCache();
        result(session.setApplicationId(FakeBackendFixture::kApplicationId));
        result(session.setUserDetails(user()));
        // Shows up again as workStationId in the saved body, which saveMessages compares.
        SharedPref::instance().setWorkStationId("WS-VER-3");
        SharedPref::instance().setModuleName(ModuleName::verification);
        m_composition = std::make_unique<CorvaLog>();
        CorvaLog::setCurrent(m_composition.get());
        m_handoffs.clear();
        // Keeps a copy of each hand-off, so a test can tell how many loads really opened a case.
        bloc().setCaseHandoff([this](const VerificationAreaBloc::CaseHandoff& h) { m_handoffs << h; });
    }

    // Goes backwards through init(): the composition is destroyed while screen, storage and back
    // end still exist. m_composition may already be empty here, after the test that drops it
    // early; reset() then does nothing.
    void cleanup()
    {
        // The hooks are static, so those that theSessionSaveAndSignOut installs would otherwise
        // stay for the next test.
        SessionHooks::clear();
        CorvaLog::setCurrent(nullptr);
        m_composition.reset();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_screen.reset();
        m_fixture.reset();
    }

    // ---- repository -----------------------------------------------------------------------

    void scanBodyNamesEveryAccountOfTheUser()
    {
        result(SessionManager::instance().setUserDetails(user({4, 9, 11})));
        const VerificationScanResult r = result(repo().getJarDetails(" S24-1 "));
        QCOMPARE(r.outcome, VerificationScanResult::Outcome::notFound); // not one of these accounts
        // The bytes are compared, so the order of the keys counts. The account ids go out as one
        // text joined by commas, and the scan keeps its outer blanks.
        QCOMPARE(backend().lastRequestTo(vf::kScanPath)->body,
                 QByteArray(R"({"labOrgId":1001,"labAccountId":"4,9,11","scanData":" S24-1 "})"));
    }

    void scanFindsTheCaseByAccessionOrJarLabel_data()
    {
        QTest::addColumn<QString>("scan");
        QTest::newRow("accession") << "S24-1";
        // Accession and label both differ in letter case from the stored "S24-1" and "B", and the
        // same case must be found.
        QTest::newRow("jar label, other case") << "s24-1;b";
    }
    void scanFindsTheCaseByAccessionOrJarLabel()
    {
        QFETCH(QString, scan);
        const VerificationScanResult r = result(repo().getJarDetails(scan));
        QCOMPARE(r.outcome, VerificationScanResult::Outcome::found);
        QCOMPARE(r.found->caseInformation.accessionNumber, QString("S24-1"));
        QCOMPARE(r.found->caseInformation.delimiter, QString(";"));
        // The counts and the two jar flags show that the nested lists were read too, not just the
        // case header.
        QCOMPARE(r.found->jarDetails.size(), 3);
        QVERIFY(r.found->jarDetails.at(0).isJarPrinted);
        QVERIFY(r.found->jarDetails.at(2).siteNotSubmitted);
        QCOMPARE(r.found->caseTags.size(), 1);
        QCOMPARE(r.found->caseNotes.size(), 1);
    }

    void unreadableScanReplies_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<QJsonValue>("replace");
        QTest::newRow("no jarInformation") << "jarInformation" << QJsonValue();
        QTest::newRow("no caseInformation") << "caseInformation" << QJsonValue();
        QTest::newRow("no caseTags") << "caseTags" << QJsonValue();
        QTest::newRow("notes not a list") << "caseNotes" << QJsonValue("none");
        // One entry of the wrong type makes the whole reply unreadable; the good parts are not
        // used on their own.
        QTest::newRow("jar not an object") << "jarInformation" << QJsonValue(QJsonArray{1});
        QTest::newRow("header without delimiter")
            << "caseInformation" << QJsonValue(QJsonObject{{"caseId", 1}});
    }
    void unreadableScanReplies()
    {
        QFETCH(QString, drop);
        QFETCH(QJsonValue, replace);
        // Starts from a complete stored case, so a row differs from a readable reply in a single
        // key.
        QJsonObject content = vf::kCases.isEmpty()
                                  ? QJsonObject()
                                  : backend().store().value(vf::kCases).toArray().at(0).toObject();
        content.remove(drop);
        if (!replace.isUndefined())
            content.insert(drop, replace);
        // The envelope reports success with 200, so the outcome must come from the content. A
        // failed envelope would give notFound instead, as the next test shows.
        vf::setCannedScanReply(backend(), fake::envelope("Success", "OK", content, 200));
        QCOMPARE(result(repo().getJarDetails("S24-1")).outcome, VerificationScanResult::Outcome::unreadable);
    }

    void scanWithoutUserOrWithAFailedReplyFindsNothing()
    {
        // A reply that says there is no data counts as nothing found, not as unreadable.
        vf::setCannedScanReply(backend(), fake::envelope("Failure", "No data", QJsonValue(), 204));
        QCOMPARE(result(repo().getJarDetails("S24-1")).outcome, VerificationScanResult::Outcome::notFound);
        result(SessionManager::instance().deleteLocalCacheKey());
        SessionManager::instance().resetCache();
        // Signing out cleared the session, so the application id is put back and the user is the
        // only thing absent.
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        backend().clearLog();
        QCOMPARE(result(repo().getJarDetails("S24-1")).outcome, VerificationScanResult::Outcome::notFound);
        // Without a user there are no accounts to name, so the scan must end before a request goes
        // out.
        QVERIFY(backend().requestsTo(vf::kScanPath).isEmpty());
    }

    void saveBodyKeysAndTypes()
    {
        const VerificationCase c = result(repo().getJarDetails("S24-1")).found.value();
        QList<Jar> jars = c.jarDetails;
        // copyWith changes the named field only; the expected text below shows jar B with its
        // other values as loaded.
        jars[1] = jars[1].copyWith({.isJarVerified = true});
        // siteNotSubmitted goes out as the number 0 or 1, while the other two flags are JSON
        // booleans.
        const QByteArray jarsText =
            R"([{"id":"","materialId":91001,"sequence":1,"isJarVerified":true,"sequenceLabel":"A","siteNotSubmitted":0,"isJarPrinted":true},)"
            R"({"id":"","materialId":91002,"sequence":2,"isJarVerified":true,"sequenceLabel":"B","siteNotSubmitted":0,"isJarPrinted":false},)"
            R"({"id":"","materialId":91003,"sequence":3,"isJarVerified":false,"sequenceLabel":"C","siteNotSubmitted":1,"isJarPrinted":false}])";
        // The text is compared as a whole, so key order is part of the check. An absent
        // workstation id is sent as null and its key is not left out.
        QCOMPARE(
            VerificationAreaRepo::saveBody(c.caseInformation, 1010, "finish", jars, std::nullopt).toBytes(),
            R"({"caseId":5101,"performedBy":1010,"from":"finish","delimiter":";","accessionNumber":"S24-1","jarsInfo":)" +
                jarsText + R"(,"workStationId":null})");
        const OrderedJson body =
            VerificationAreaRepo::saveBody(c.caseInformation, 1010, "save", jars, "WS-VER-3");
        QVERIFY(body.toBytes().endsWith(R"("workStationId":"WS-VER-3"})"));

        // The fake takes it and remembers the verified jar.
        QVERIFY(result(repo().saveVerificationDetails(body)));
        const QJsonArray stored =
            backend().store().value(vf::kCases).toArray().at(0)["jarInformation"].toArray();
        // Index 1 is jar B, the one verified above, so the save really changed the stored case.
        QVERIFY(stored.at(1)["isJarVerified"].toBool());
    }

    void refusedSavesGiveFalse_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("unknownCase");
        // Status 0 sets no fault in this row; the back end itself refuses case 999.
        QTest::newRow("unknown case") << 0 << true;
        QTest::newRow("server error") << 500 << false;
    }
    void refusedSavesGiveFalse()
    {
        QFETCH(int, status);
        QFETCH(bool, unknownCase);
        CaseInfoModelVM info;
        info.caseId = unknownCase ? 999 : 5101;
        info.accessionNumber = "S24-1";
        info.delimiter = ";";
        if (status)
            backend().setFault(vf::kSavePath, fake::Fault{status});
        QVERIFY(!result(repo().saveVerificationDetails(
            VerificationAreaRepo::saveBody(info, 1010, "save", {}, std::nullopt))));
    }

    // ---- state holder: loading ------------------------------------------------------------

    void copyWithScrollsUnlessTold()
    {
        VerificationAreaLoaded s;
        s.scrollJarList = false;
        // copyWith does not carry this field over: the source holds false, and a copy that names
        // nothing gets true. A change that must leave the list where it is has to pass false each
        // time.
        QCOMPARE(s.copyWith({}).scrollJarList, std::optional<bool>(true));
        QCOMPARE(s.copyWith({.scrollJarList = false}).scrollJarList, std::optional<bool>(false));
        // The configuration takes no part in equality.
        VerificationAreaLoaded t = s;
        t.accountCaseTypeConfig = AccountCaseTypeConfig{};
        QVERIFY(s == t);
    }

    void getIsFromValue_data()
    {
        QTest::addColumn<QList<Jar>>("jars");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("from");
        // Three kinds of jar: "open" has neither mark, "done" is verified and "skipped" is not
        // submitted. The last two both count as finished.
        Jar open, done, skipped;
        done.isJarVerified = true;
        skipped.siteNotSubmitted = true;
        QTest::newRow("all done") << QList<Jar>{done, skipped} << false << "finish";
        QTest::newRow("one open") << QList<Jar>{done, open} << false << "save";
        // A case that is already verified is only saved, never finished a second time.
        QTest::newRow("already verified") << QList<Jar>{done} << true << "save";
        // An empty list does not count as all done.
        QTest::newRow("no jars") << QList<Jar>{} << false << "save";
    }
    void getIsFromValue()
    {
        QFETCH(QList<Jar>, jars);
        QFETCH(bool, verified);
        QFETCH(QString, from);
        VerificationAreaLoaded s;
        s.jars = jars;
        s.caseInfo = CaseInfoModelVM{};
        s.caseInfo->verificationStatus = verified;
        QCOMPARE(VerificationAreaBloc::getIsFromValue(s), from);
        // Without case information there is nothing to finish, so the answer falls back to "save".
        s.caseInfo.reset();
        QCOMPARE(VerificationAreaBloc::getIsFromValue(s), QString("save"));
    }

    void loadOutcomes_data()
    {
        QTest::addColumn<QString>("scan");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<bool>("opens");
        QTest::newRow("unknown") << "NOPE-1"
                                 << "Invalid Material"
                                 << "" << false;
        // The back end knows this case but sends it without jars, which gets another message than
        // an unknown scan.
        QTest::newRow("no jars") << "S24-3"
                                 << "No Records Found."
                                 << "" << false;
        // The case is found and has jars, but its type has no layout. The user gets a popup here
        // and no snack bar.
        QTest::newRow("not enabled")
            << "C24-7"
            << ""
            << "Verification module is not enabled for \"Non-Gyn Cytology\". Please contact Meridane support "
               "for more information."
            << false;
        QTest::newRow("case") << "S24-1"
                              << ""
                              << "" << true;
        QTest::newRow("jar label") << "S24-1;C"
                                   << ""
                                   << "" << true;
    }
    void loadOutcomes()
    {
        QFETCH(QString, scan);
        QFETCH(QString, message);
        QFETCH(QString, popup);
        QFETCH(bool, opens);
        // The third field stays false for a load that opens a case; the reload tests pass true.
        bloc().add(GetJarDetailsEventVM{scan, false, false, false});
        QVERIFY(idle());
        // One overlay for each load, whatever its outcome.
        QCOMPARE(screen().loadersShown, 1);
        QCOMPARE(screen().snackBarMessages(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(screen().popups.size(), popup.isEmpty() ? 0 : 1);
        if (!popup.isEmpty()) {
            QCOMPARE(screen().popups.at(0).message, popup);
            QCOMPARE(screen().popups.at(0).popupType, CommonPopupType::error);
            QVERIFY(screen().popups.at(0).actions.isEmpty());
        }
        // Both kinds of failure, snack bar and popup, play the same sound; a successful load is
        // silent.
        QCOMPARE(screen().sounds, opens ? QStringList() : QStringList{Sounds::failedAir});
        QCOMPARE(std::holds_alternative<VerificationAreaLoaded>(bloc().state()), opens);
        QCOMPARE(m_handoffs.size(), opens ? 1 : 0);
        if (!opens)
            return;
        // The whole scan goes along as the argument, label included: "S24-1;C" stays as it is.
        // From the home the screen is pushed, so the home remains beneath it.
        QCOMPARE(caseScreens(),
                 (QList<RouteRequest>{
                     {Routes::verification, RouteRequest::Mode::push, {{Routes::scanDataArg, scan}}}}));
        const VerificationAreaLoaded s = *loaded();
        QCOMPARE(labels(s), QStringList({"A+", "B", "C~"}));
        // Scanning a jar label opens the case but neither selects nor verifies that jar.
        QVERIFY(s.isFromHomeView && !s.isVerificationAreaEdited && !s.currentJar && !s.currentJarIndex);
        QVERIFY(!s.disableMandatoryVerification);
        QVERIFY(s.hideSiteNotSubmitted); // the organisation hides the choice
        QVERIFY(s.accountCaseTypeConfig && s.accountCaseTypeConfig->jsonConfig.contains("Jar Label"));
        QCOMPARE(m_handoffs.at(0).notes.size(), 1);
        QCOMPARE(m_handoffs.at(0).tags.size(), 1);
        // The hand-off lists the jars of the case in full, verified and not submitted ones too.
        QCOMPARE(m_handoffs.at(0).printableJars, *s.jars);
        QVERIFY(!m_handoffs.at(0).organizationTags.isEmpty());
    }

    void anUnreadableReplySaysNoRecordsWithoutTheBody()
    {
        QJsonObject content = backend().store().value(vf::kCases).toArray().at(0).toObject();
        content.remove("jarInformation");
        vf::setCannedScanReply(backend(), fake::envelope("Success", "OK", content, 200));
        // QtTest fails the test if this warning does not come, so the line also checks that the
        // failure is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error getting verification jar details: .*"));
        bloc().add(GetJarDetailsEventVM{"S24-1", false, false, false});
        QVERIFY(idle());
        QCOMPARE(screen().sounds, QStringList{Sounds::failedAir});
        // The message is a fixed text; the details go to the log only.
        QCOMPARE(screen().snackBarMessages(), QStringList{"No Records Found."});
        QVERIFY(std::holds_alternative<VerificationAreaInitial>(bloc().state()));
    }

    // A case opens as the back end sent it: nothing of the case open before carries over, not its
    // current jar and not its unsaved edits (a failed session-end save leaves them), so the case
    // screen opens.
    void aLoadStartsTheCaseAsSent()
    {
        open("S24-1");
        choose(1);
        scanJar("S24-1;B");
        backend().setFault(vf::kSavePath, fake::Fault{500});
        // The refused save leaves the case marked as edited, which is the leftover that the next
        // load must not take over.
        QVERIFY(!result(bloc().saveEditedWork()));
        QVERIFY(idle());
        QVERIFY(loaded()->isVerificationAreaEdited);
        backend().clearFaults();
        screen().navigations.clear();
        bloc().add(GetJarDetailsEventVM{"S24-10", false, false, false});
        QVERIFY(idle());
        const VerificationAreaLoaded s = *loaded();
        QCOMPARE(openAccession(), QString("S24-10"));
        QCOMPARE(labels(s), QStringList({"A", "B"}));
        QVERIFY(!s.isVerificationAreaEdited);
        // The work area chooses the current jar of the new case when it opens.
        QVERIFY(!s.currentJar);
        QVERIFY(!s.currentJarIndex);
        QVERIFY(s.isFromHomeView);
        // A state made by copyWith would hold true or false here. The empty value shows that the
        // loaded state was built afresh.
        QCOMPARE(s.scrollJarList, std::nullopt);
        QCOMPARE(caseScreens().size(), 1);
    }

    void aReloadPassesTheInitialStateAndOpensNothing()
    {
        open("S24-1");
        QList<int> seen;
        // Records the index of each state as it comes: 0 is the state without a case, 1 the loaded
        // one.
        connect(&bloc(), &BlocBase::stateChanged, this, [&] { seen << int(bloc().state().index()); });
        bloc().add(GetJarDetailsEventVM{"S24-1", false, true, false});
        QVERIFY(idle());
        // The old case is taken away before the new reply arrives, so the screen never shows it as
        // if it were reloaded.
        QCOMPARE(seen, QList<int>({0, 1}));
        QVERIFY(!loaded()->isFromHomeView);
        QVERIFY(caseScreens().isEmpty());
    }

    // A failed reload leaves no case on the case screen: it closes to the home beneath it, and
    // the case as it was before the reload does not come back.
    void aFailedReloadClosesTheCaseScreen_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("popup");
        QTest::newRow("server error") << "status"
                                      << "Invalid Material" << false;
        QTest::newRow("unreadable reply") << "malformed"
                                          << "No Records Found." << false;
        QTest::newRow("no jars any more") << "no jars"
                                          << "No Records Found." << false;
        QTest::newRow("no layout for the case type") << "no layout"
                                                     << "" << true;
    }
    void aFailedReloadClosesTheCaseScreen()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QFETCH(bool, popup);
        // The case opens normally first; the fault or the changed data is set afterwards, so only
        // the reload meets it.
        open("S24-1");
        if (failure == "status") {
            backend().setFault(vf::kScanPath, fake::Fault{500});
        } else if (failure == "malformed") {
            fake::Fault f;
            f.malformed = true;
            backend().setFault(vf::kScanPath, f);
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Error getting verification jar details: .*"));
        } else {
            editCase("S24-1", [&](QJsonObject& c) {
                if (failure == "no jars") {
                    c["jarInformation"] = QJsonArray();
                    return;
                }
                QJsonObject info = c["caseInformation"].toObject();
                // The same case type as C24-7 in loadOutcomes, for which no layout exists.
                info["caseType"] = "Non-Gyn Cytology";
                c["caseInformation"] = info;
            });
        }
        bloc().add(GetJarDetailsEventVM{"S24-1", false, true, false});
        QVERIFY(idle());
        QVERIFY(std::holds_alternative<VerificationAreaInitial>(bloc().state()));
        // A single pop without a route name: the case screen closes and no other screen is opened
        // in its place.
        QCOMPARE(screen().navigations, (QList<RouteRequest>{{QString(), RouteRequest::Mode::pop, {}}}));
        QCOMPARE(screen().snackBarMessages(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(screen().popups.size(), popup ? 1 : 0);
        QCOMPARE(screen().sounds, QStringList{Sounds::failedAir});
    }

    void onlyTheLatestLoadApplies()
    {
        fake::Fault slow;
        slow.delayMs = 600;
        // Only the first scan is slow, so its reply arrives after that of the second.
        slow.remaining = 1;
        backend().setFault(vf::kScanPath, slow);
        bloc().add(GetJarDetailsEventVM{"S24-1", false, false, false});
        // The second load must not start before the first request has reached the back end, or it
        // could use up the delay itself.
        QTRY_COMPARE(backend().requestsTo(vf::kScanPath).size(), 1);
        bloc().add(GetJarDetailsEventVM{"S24-10", false, false, false});
        QVERIFY(idle());
        QTRY_VERIFY(screen().loadersClosed == 2);
        // Leaves time for the late reply to do harm, if it were applied, before the state is
        // compared.
        settle(100);
        QCOMPARE(openAccession(), QString("S24-10"));
        QCOMPARE(m_handoffs.size(), 1);
        // Two jars belong to S24-10; S24-1 would have handed over three.
        QCOMPARE(m_handoffs.at(0).printableJars.size(), 2);
        QCOMPARE(caseScreens().size(), 1);
        QCOMPARE(caseScreens().at(0).args.value(Routes::scanDataArg), QVariant("S24-10"));
        QVERIFY(screen().snackBarMessages().isEmpty());
    }

    // What each road's failure gives the user: scan and save, a dropped connection, a server
    // error and a body that is not JSON.
    void faultsOnBothRoutes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        // Three faults on two paths give six rows. On the scan path a damaged body has its own
        // message, while a dropped connection and a 500 both count as nothing found. A failed save
        // has one message for all three.
        for (const char* fault : {"drop", "status", "malformed"}) {
            QTest::addRow("scan %s", fault)
                << vf::kScanPath << fault
                << (QString(fault) == "malformed" ? "No Records Found." : "Invalid Material");
            QTest::addRow("save %s", fault) << vf::kSavePath << fault << "Failed To Save Data";
        }
    }
    void faultsOnBothRoutes()
    {
        QFETCH(QString, path);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        fake::Fault f;
        f.drop = fault == "drop";
        f.malformed = fault == "malformed";
        if (fault == "status")
            f.status = 500;
        if (path == vf::kScanPath) {
            if (fault == "malformed")
                QTest::ignoreMessage(QtWarningMsg,
                                     QRegularExpression("^Error getting verification jar details: .*"));
            backend().setFault(path, f);
            bloc().add(GetJarDetailsEventVM{"S24-1", false, false, false});
            QVERIFY(idle());
            QVERIFY(std::holds_alternative<VerificationAreaInitial>(bloc().state()));
            QCOMPARE(screen().sounds, QStringList{Sounds::failedAir});
        } else {
            open("S24-1");
            if (fault == "malformed")
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error saving verified jars: .*"));
            backend().setFault(path, f);
            auto done = std::make_shared<SaveCompleter>();
            // The fields after the context are: auto-save, the "from" value, whether to close the
            // screen afterwards, the next scan, and the completer that reports the result.
            bloc().add(SaveVerificationAreaEvent{EventContext::navigator(), false, "save", false, "", done});
            QTRY_VERIFY(done->isCompleted());
            QVERIFY(idle());
            QVERIFY(!done->value());
            // The case was opened without edits, so it is the failed save that marks it as edited.
            // The data still counts as unsaved.
            QVERIFY(loaded()->isVerificationAreaEdited);
            // Sent once, a dropped connection included.
            QCOMPARE(backend().requestsTo(path).size(), 1);
        }
        QCOMPARE(screen().snackBarMessages(), QStringList{message});
    }

    void aReplyAfterTheHolderIsGoneIsDropped()
    {
        fake::Fault slow;
        slow.delayMs = 300;
        backend().setFault(vf::kScanPath, slow);
        bloc().add(GetJarDetailsEventVM{"S24-1", false, false, false});
        // The request must be out before the composition goes, so that a reply really is on its
        // way to a holder that no longer exists.
        QTRY_COMPARE(backend().requestsTo(vf::kScanPath).size(), 1);
        m_composition.reset();
        QTRY_COMPARE(screen().loadersClosed, 1); // the overlay still goes
        QVERIFY(screen().navigations.isEmpty());
    }

    // ---- state holder: jars ---------------------------------------------------------------

    void jarScans_data()
    {
        QTest::addColumn<QString>("openCase");
        // Set in the store before the case is opened. With "-" the separator between accession and
        // label also occurs inside the accession.
        QTest::addColumn<QString>("delimiter"); // the open case's
        QTest::addColumn<QString>("scan");
        QTest::addColumn<QStringList>("jars");
        // -1 stands for "the current index stays as it was before the scan".
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sound");
        QTest::newRow("verify, other case and blanks") << "S24-1"
                                                       << ";"
                                                       << "  s24-1;b " << QStringList{"A+", "B+", "C~"} << 1
                                                       << true << "Jar Verified." << Sounds::success;
        // The mark for not submitted does not block verifying, and verifying does not remove it:
        // "C~" becomes "C+~".
        QTest::newRow("not submitted can be verified")
            << "S24-1"
            << ";"
            << "S24-1;C" << QStringList{"A+", "B", "C+~"} << 2 << true << "Jar Verified." << Sounds::success;
        // Nothing changes but the current index. The case stays unedited and no sound is played.
        QTest::newRow("already verified")
            << "S24-1"
            << ";"
            << "S24-1;A" << QStringList{"A+", "B", "C~"} << 0 << false << "Jar is already verified."
            << "";
        QTest::newRow("wrong jar") << "S24-1"
                                   << ";"
                                   << "S24-1;Z" << QStringList{"A+", "B", "C~"} << -1 << false << "Wrong Jar"
                                   << Sounds::failedAir;
        // Both jars are done here, so a scan of another case would be let through. A wrong label
        // of the same case must not be taken for one.
        QTest::newRow("wrong jar, all done")
            << "S24-5"
            << ";"
            << "s24-5;Q" << QStringList{"A+", "B~"} << -1 << false << "Wrong Jar" << Sounds::failedAir;
        // "S24-10" begins with "S24-1", so a comparison of beginnings would take it for a wrong
        // jar of the open case.
        QTest::newRow("other case, jars open") << "S24-1"
                                               << ";"
                                               << "S24-10" << QStringList{"A+", "B", "C~"} << -1 << false
                                               << "Scan all the jars to proceed." << Sounds::failedAir;
        // Labels are compared without letter case, so "A" and "a" are one label. Jar A at index 0
        // is verified already, so the scan reports that and "a" keeps its state.
        QTest::newRow("every jar of one label")
            << "S24-4"
            << ";"
            << "S24-4;A" << QStringList{"A+", "a", "B+"} << 0 << false << "Jar is already verified."
            << "";
        // Labels such as S24-1-B: the delimiter also sits inside the accession number.
        QTest::newRow("delimiter in the accession, verify")
            << "S24-1"
            << "-"
            << "s24-1-b" << QStringList{"A+", "B+", "C~"} << 1 << true << "Jar Verified." << Sounds::success;
        // Cut at the first "-", this scan would be case "S24" with label "1-Z". It has to be
        // compared with the whole accession of the open case and the delimiter after it.
        QTest::newRow("delimiter in the accession, wrong jar")
            << "S24-1"
            << "-"
            << "S24-1-Z" << QStringList{"A+", "B", "C~"} << -1 << false << "Wrong Jar" << Sounds::failedAir;
        QTest::newRow("delimiter in the accession, wrong jar, all done")
            << "S24-5"
            << "-"
            << "s24-5-q" << QStringList{"A+", "B~"} << -1 << false << "Wrong Jar" << Sounds::failedAir;
        // After "S24-1" comes "0" and not the delimiter, so this is another case and not a jar of
        // the open one.
        QTest::newRow("delimiter in the accession, other case")
            << "S24-1"
            << "-"
            << "S24-10" << QStringList{"A+", "B", "C~"} << -1 << false << "Scan all the jars to proceed."
            << Sounds::failedAir;
    }
    void jarScans()
    {
        QFETCH(QString, openCase);
        QFETCH(QString, delimiter);
        QFETCH(QString, scan);
        QFETCH(QStringList, jars);
        QFETCH(int, index);
        QFETCH(bool, edited);
        QFETCH(QString, message);
        QFETCH(QString, sound);
        setDelimiter(openCase, delimiter);
        open(openCase);
        // A copy, because the scan replaces the state that loaded() points to.
        const VerificationAreaLoaded before = *loaded();
        scanJar(scan);
        const VerificationAreaLoaded s = *loaded();
        QCOMPARE(openAccession(), openCase);
        QCOMPARE(labels(s), jars);
        // An index of 0 or more is the jar that was scanned.
        QCOMPARE(s.currentJarIndex, index < 0 ? before.currentJarIndex : std::optional<int>(index));
        QCOMPARE(s.isVerificationAreaEdited, edited);
        if (message == "Jar is already verified.")
            QCOMPARE(s.currentJar, before.currentJar); // the detail panel keeps its jar
        if (message == "Jar Verified.")
            QCOMPARE(s.currentJar, s.jars->at(index));
        QCOMPARE(screen().snackBarMessages(), QStringList{message});
        QCOMPARE(screen().sounds, sound.isEmpty() ? QStringList() : QStringList{sound});
        // A jar scan changes only the state. Nothing is sent until a save is asked for or another
        // case is scanned.
        QCOMPARE(saves(), 0);
        QVERIFY(caseScreens().isEmpty());
    }

    void aLongerAccessionIsAnotherCase()
    {
        open("S24-1");
        scanJar("S24-1;B"); // every jar done now
        screen().snackBars.clear();
        scanJar("S24-10");
        // The finish is saved first and the load follows, so the accession changes only after two
        // round trips.
        QTRY_COMPARE(openAccession(), QString("S24-10"));
        QVERIFY(idle());
        QCOMPARE(saves(), 1);
        QCOMPARE(lastSave().value("from").toString(), QString("finish"));
        QVERIFY(!screen().snackBarMessages().contains("Wrong Jar"));
    }

    void siteNotSubmittedMarksEveryJarOfTheLabel()
    {
        open("S24-4");
        choose(1); // "a"
        // The change reaches both jars whose label is "a" in either letter case. The event is
        // handled within add(), so the state can be read on the next line without waiting.
        bloc().add(OnSiteNotSubmittedEvent{true});
        const VerificationAreaLoaded s = *loaded();
        QCOMPARE(labels(s), QStringList({"A+~", "a~", "B+"}));
        // currentJar is a copy kept beside the list, so the mark has to be set there as well or
        // the two would differ.
        QVERIFY(s.currentJar->siteNotSubmitted && !s.currentJar->isJarVerified);
        QVERIFY(s.isVerificationAreaEdited);
        // The list must stay where it is while the user marks a jar, so the event passes false
        // against the default of copyWith.
        QCOMPARE(s.scrollJarList, std::optional<bool>(false));
        bloc().add(OnSiteNotSubmittedEvent{false});
        // Taking the mark back leaves the verified jars as they were.
        QCOMPARE(labels(*loaded()), QStringList({"A+", "a", "B+"}));
    }

    // ---- state holder: saving -------------------------------------------------------------

    void saveFirst_data()
    {
        QTest::addColumn<QString>("openCase");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("from"); // "" when nothing is saved first
        QTest::addColumn<QString>("message");
        // The case still has an open jar. With the flag off such a scan is refused, as in
        // jarScans; with it on, the edits are saved and the next case opens.
        QTest::newRow("edited, flag on") << "S24-1" << true << true << "save"
                                         << "Data Saved";
        // Nothing was edited, but the jars are done and the case is not yet verified, so leaving
        // it sends the finish.
        QTest::newRow("all done, not verified") << "S24-5" << false << false << "finish"
                                                << "Verification completed for S24-5";
        // The finish was sent in the past, so the next case loads directly.
        QTest::newRow("already verified") << "S24-2" << false << false << ""
                                          << "";
        QTest::newRow("flag on, unedited") << "S24-1" << false << true << ""
                                           << "";
    }
    void saveFirst()
    {
        QFETCH(QString, openCase);
        QFETCH(bool, edit);
        QFETCH(bool, flag);
        QFETCH(QString, from);
        QFETCH(QString, message);
        setDisableMandatory(flag);
        open(openCase);
        QCOMPARE(loaded()->disableMandatoryVerification, flag);
        // Marks the case as edited without touching a jar; the empty fields leave the jar list as
        // it is.
        if (edit)
            bloc().add(VerificationAreaDataEvent{std::nullopt, std::nullopt, true, 0, {}});
        scanJar("S24-10");
        QTRY_COMPARE(openAccession(), QString("S24-10"));
        QVERIFY(idle());
        QCOMPARE(saves(), from.isEmpty() ? 0 : 1);
        if (!from.isEmpty()) {
            QCOMPARE(lastSave().value("from").toString(), from);
            // The save must name the case that is being left, not the one just scanned.
            QCOMPARE(lastSave().value("accessionNumber").toString(), openCase);
        }
        QCOMPARE(screen().snackBarMessages(), message.isEmpty() ? QStringList() : QStringList{message});
        // The case screen is replaced once, after the load, for the scanned case.
        QCOMPARE(caseScreens(), (QList<RouteRequest>{{Routes::verification,
                                                      RouteRequest::Mode::replace,
                                                      {{Routes::scanDataArg, "S24-10"}}}}));
        // The edit mark belonged to the case before and must not pass to the new one.
        QVERIFY(!loaded()->isVerificationAreaEdited);
    }

    void aFailedSaveFirstKeepsTheOpenCase()
    {
        open("S24-5");
        // Set after open(), and only on the save path. The scan path stays fine, so the refused
        // save alone keeps the next case from loading.
        backend().setFault(vf::kSavePath, fake::Fault{500});
        scanJar("S24-10");
        QTRY_COMPARE(saves(), 1);
        QVERIFY(idle());
        QCOMPARE(openAccession(), QString("S24-5"));
        QVERIFY(loaded()->isVerificationAreaEdited); // the back end refused
        QCOMPARE(screen().snackBarMessages(), QStringList{"Failed To Save Data"});
        // The load waits for the result of the save, so after a refusal no scan request goes out.
        QVERIFY(backend().requestsTo(vf::kScanPath).isEmpty());
        QVERIFY(caseScreens().isEmpty());
    }

    // The finish went through, the next case did not load: the open case is finished now, so
    // Finish goes and the next scan of another case sends no second "finish".
    void aFinishBeforeAFailedLoadIsNotSentAgain()
    {
        open("S24-5");
        // Only the scan path fails, so the finish of S24-5 succeeds and the load after it does
        // not.
        backend().setFault(vf::kScanPath, fake::Fault{500});
        scanJar("S24-10");
        QTRY_COMPARE(saves(), 1);
        QVERIFY(idle());
        QCOMPARE(lastSave().value("from").toString(), QString("finish"));
        QCOMPARE(screen().snackBarMessages(),
                 QStringList({"Verification completed for S24-5", "Invalid Material"}));
        QCOMPARE(openAccession(), QString("S24-5"));
        QVERIFY(screen().navigations.isEmpty()); // the case screen stays
        // Set from the successful finish itself, as S24-5 is not loaded again. Without it,
        // getIsFromValue would still answer "finish".
        QVERIFY(loaded()->caseInfo->verificationStatus);
        QVERIFY(!loaded()->isVerificationAreaEdited);
        QCOMPARE(VerificationAreaBloc::getIsFromValue(*loaded()), QString("save"));

        backend().clearFaults();
        scanJar("S24-10");
        QTRY_COMPARE(openAccession(), QString("S24-10"));
        QVERIFY(idle());
        // Still the one save from before: a verified case without edits is left without a request.
        QCOMPARE(saves(), 1);
    }

    void saveMessages_data()
    {
        QTest::addColumn<bool>("autoSave");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("pop");
        QTest::addColumn<QString>("message");
        // The auto-save text wins over the one for "finish".
        QTest::newRow("auto-save") << true << "finish" << false << "Data Auto Saved";
        QTest::newRow("finish") << false << "finish" << true << "Verification completed for S24-1";
        QTest::newRow("save") << false << "save" << false << "Data Saved";
    }
    void saveMessages()
    {
        QFETCH(bool, autoSave);
        QFETCH(QString, from);
        QFETCH(bool, pop);
        QFETCH(QString, message);
        open("S24-1");
        // Verifies the last open jar, so the case is edited and has something to save.
        scanJar("S24-1;B");
        screen().snackBars.clear();
        auto done = std::make_shared<SaveCompleter>();
        bloc().add(SaveVerificationAreaEvent{EventContext::navigator(), autoSave, from, pop, "", done});
        QTRY_VERIFY(done->isCompleted());
        QVERIFY(idle());
        QVERIFY(done->value());
        QCOMPARE(screen().snackBarMessages(), QStringList{message});
        QCOMPARE(lastSave().value("workStationId").toString(), QString("WS-VER-3"));
        // The id of the signed-in user, as user() sets it.
        QCOMPARE(lastSave().value("performedBy").toInteger(), 1010);
        QVERIFY(!loaded()->isVerificationAreaEdited);
        // The state after a save comes with false, so the list does not jump under the user.
        QCOMPARE(loaded()->scrollJarList, std::optional<bool>(false));
        QCOMPARE(screen().navigations.size(), pop ? 1 : 0);
        if (pop)
            QCOMPARE(screen().navigations.at(0).mode, RouteRequest::Mode::pop);
    }

    void aSaveWithANextScanOpensItAndKeepsTheFlag()
    {
        open("S24-1");
        scanJar("S24-1;B");
        bloc().add(
            SaveVerificationAreaEvent{EventContext::navigator(), false, "save", false, "S24-10", nullptr});
        QTRY_COMPARE(saves(), 1);
        QVERIFY(idle());
        // The save succeeded, yet the flag stays set; a save without a next scan clears it, as
        // saveMessages shows.
        QVERIFY(loaded()->isVerificationAreaEdited);
        QCOMPARE(caseScreens(), (QList<RouteRequest>{{Routes::verification,
                                                      RouteRequest::Mode::replace,
                                                      {{Routes::scanDataArg, "S24-10"}}}}));
    }

    void aSaveOfAGoneScreenShowsNoFailure()
    {
        open("S24-1");
        backend().setFault(vf::kSavePath, fake::Fault{500});
        auto* gone = new QObject;
        // The context is made from an object that is deleted right after, so by the time the save
        // fails it belongs to a screen that no longer exists.
        const EventContext context = EventContext::of(gone);
        delete gone;
        auto done = std::make_shared<SaveCompleter>();
        bloc().add(SaveVerificationAreaEvent{context, false, "save", true, "", done});
        QTRY_VERIFY(done->isCompleted());
        QVERIFY(idle());
        // The completer still reports the failure, so a caller that waits for it does not hang.
        // Only the message is left out.
        QVERIFY(!done->value());
        QVERIFY(loaded()->isVerificationAreaEdited);
        QVERIFY(screen().snackBarMessages().isEmpty());
        QVERIFY(screen().navigations.isEmpty());
    }

    void aSaveWithNothingToSendFails_data()
    {
        QTest::addColumn<bool>("signedIn");
        // Opens nothing, so the holder is still in its initial state when the save comes.
        QTest::newRow("no case") << true;
        QTest::newRow("no user") << false;
    }
    void aSaveWithNothingToSendFails()
    {
        QFETCH(bool, signedIn);
        if (!signedIn) {
            // The case has to be opened while the user is signed in; the session is emptied only
            // afterwards.
            open("S24-1");
            result(SessionManager::instance().setUserDetails(user()));
            result(SessionManager::instance().deleteLocalCacheKey());
            SessionManager::instance().resetCache();
        }
        auto done = std::make_shared<SaveCompleter>();
        bloc().add(SaveVerificationAreaEvent{EventContext::navigator(), false, "save", false, "", done});
        QTRY_VERIFY(done->isCompleted());
        QVERIFY(idle());
        QVERIFY(!done->value());
        QCOMPARE(screen().snackBarMessages(), QStringList{"Failed To Save Data"});
        // Compares the two counters instead of fixed numbers, since open() has added to both in
        // one of the rows. An overlay left open would make them differ.
        QCOMPARE(screen().loadersShown, screen().loadersClosed);
        QCOMPARE(saves(), 0);
    }

    void savesNeverOverlapAndKeepLaterEdits()
    {
        open("S24-1");
        scanJar("S24-1;B");
        choose(1);
        fake::Fault slow;
        slow.delayMs = 300;
        backend().setFault(vf::kSavePath, slow);
        auto first = std::make_shared<SaveCompleter>();
        auto second = std::make_shared<SaveCompleter>();
        int sentWhenFirstDone = -1;
        // Notes the number of requests at the moment the first save ends. 1 means the second had
        // not been sent by then, and -1 would mean that the signal never came.
        connect(first.get(), &SaveCompleter::completed, this, [&] { sentWhenFirstDone = saves(); });
        bloc().add(SaveVerificationAreaEvent{EventContext::navigator(), false, "save", false, "", first});
        // Added while the first has not finished, so it has to wait its turn.
        bloc().add(SaveVerificationAreaEvent{EventContext::navigator(), false, "save", false, "", second});
        QTRY_COMPARE(saves(), 1);
        // Handled at once while the save is out.
        bloc().add(OnSiteNotSubmittedEvent{true});
        QVERIFY(loaded()->currentJar->siteNotSubmitted);
        QTRY_VERIFY(first->isCompleted());
        QCOMPARE(sentWhenFirstDone, 1);
        QVERIFY(loaded()->isVerificationAreaEdited); // changed since the first save read it
        QTRY_VERIFY(second->isCompleted());
        QVERIFY(idle());
        QCOMPARE(saves(), 2);
        // The second save builds its body when its turn comes, not when it was added, so it
        // carries the mark made while the first was out.
        QCOMPARE(lastSave().value("jarsInfo").toArray().at(1)["siteNotSubmitted"].toInt(), 1);
        // No edit came after the second save had read the state, so this time the flag is cleared.
        QVERIFY(!loaded()->isVerificationAreaEdited);
    }

    void aPrintSavesEvenUnedited()
    {
        open("S24-1");
        // Marks jar B as printed at once and saves the case, although the user has changed
        // nothing. The print has to reach the back end without a separate save.
        bloc().add(EmitPrintJarEvent{{loaded()->jars->at(1)}});
        QVERIFY(loaded()->jars->at(1).isJarPrinted);
        QTRY_COMPARE(saves(), 1);
        QVERIFY(idle());
        const QJsonArray jars = lastSave().value("jarsInfo").toArray();
        QCOMPARE(jars.at(1)["isJarPrinted"], QJsonValue(true));
        // Jar C was not in the printed list and must stay unmarked.
        QCOMPARE(jars.at(2)["isJarPrinted"], QJsonValue(false));
        QCOMPARE(lastSave().value("from").toString(), QString("save"));
        QCOMPARE(screen().snackBarMessages(), QStringList{"Data Saved"});
        // Behind whatever the print said, never over it.
        QVERIFY(screen().snackBars.last().queued);
    }

    void workAreaDataFromTheInitialState()
    {
        Jar j;
        j.sequenceLabel = "A";
        // An event with work area data may come before a load. It builds a loaded state that has
        // jars but no case information.
        bloc().add(VerificationAreaDataEvent{QList<Jar>{j}, j, std::nullopt, 0, std::nullopt});
        const VerificationAreaLoaded s = *loaded();
        QVERIFY(s.isFromHomeView && !s.isVerificationAreaEdited && !s.caseInfo);
        bloc().add(VerificationAreaDataEvent{std::nullopt, std::nullopt, true, 0, std::nullopt});
        // On a state that is already loaded, the same kind of event turns the home mark off and
        // takes over the edit flag.
        QVERIFY(!loaded()->isFromHomeView && loaded()->isVerificationAreaEdited);
        // The second event brought no jar list, which means "keep the one there is" and not "empty
        // it".
        QCOMPARE(loaded()->jars->size(), 1);
    }

    // ---- the watches' hooks ---------------------------------------------------------------

    void theSessionSaveAndSignOut()
    {
        VerificationSessionHooks::install();
        // Gives a pointer to the station's hook, which is null when none is installed; hence the
        // check before it is used.
        const auto* save = SessionHooks::stationSave(ModuleName::verification);
        QVERIFY(save);
        open("S24-1");
        // The reason for the save does not matter here: without edits the hook completes and sends
        // nothing.
        result((*save)(SessionHooks::SaveReason::signOut)); // nothing edited: nothing sent
        QCOMPARE(saves(), 0);
        scanJar("S24-1;B");
        screen().snackBars.clear();
        // Now jar B is verified, so there is an edit to send. The message is the auto-save one,
        // since the user did not ask for the save.
        result((*save)(SessionHooks::SaveReason::reconnect));
        QCOMPARE(saves(), 1); // awaited: done when the hook completes
        QVERIFY(idle());
        QCOMPARE(screen().snackBarMessages(), QStringList{"Data Auto Saved"});

        auto& home = m_composition->get<VerificationHomeBloc>();
        home.add(LoadVerificationHomeEventVM{});
        // The home has to be loaded first, so that the log-out state below is a real change.
        QTRY_VERIFY(std::holds_alternative<VerificationHomeLoadedState>(home.state()));
        // The hook gets no holder passed in, yet the home of the current composition changes. The
        // argument comes back in the log-out state.
        result((*SessionHooks::stationLogOut(ModuleName::verification))(true));
        QCOMPARE(home.state(), VerificationHomeState(VerificationLogoutState{true}));
        // Logging out also removes the stored user, so the next load of the home has nobody to
        // load for and fails.
        QVERIFY(!result(SessionManager::instance().getUserDetails()));
        home.add(LoadVerificationHomeEventVM{});
        QTRY_COMPARE(home.state(), VerificationHomeState(VerificationHomeFailedState{}));
        home.add(stationhome::AppbarRefreshEvent{user()}); // nothing loaded: nothing changes
        QCOMPARE(home.state(), VerificationHomeState(VerificationHomeFailedState{}));
    }
};

// Makes a GUI application object when Qt's GUI modules are linked, where the two test programs
// above need only a QCoreApplication.
QTEST_MAIN(TestVerification)
#include "tst_verification.moc"
