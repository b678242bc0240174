// The verification case screen's headless half: the work area's layout and field rules, the page
// state holder, the bottom bar's and the leave question's flow, the auto-save check on a manual
// clock, and the composition's wiring of the loaded case to the shared state holders.
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "app/services/SessionHooks.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "routes/VerificationRoutes.h"
#include "utils/Activity.h"
#include "utils/Clock.h"
#include "utils/Connectivity.h"
#include "utils/Utils.h"
#include "view/case_notes/bloc/CasenotesBloc.h"
#include "view/case_tags/bloc/CasetagsBloc.h"
#include "view/printing/bloc/PrintingBloc.h"
#include "view/verification_module/bloc/VerificationAreaBloc.h"
#include "view/verification_module/bloc/VerificationBloc.h"
#include "view/verification_module/bloc/VerificationLayout.h"
#include "view/verification_module/bloc/VerificationPageFlow.h"
#include "view/verification_module/bloc/VerificationViewService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace test;
namespace vf = fake::verification;
namespace VL = VerificationLayout;
using Jar = VerificationJarInformation;

namespace {

// Answers every check as online, so a request a test makes succeeds or fails by what the fake
// backend does and not by the machine's own network.
class FakeConnectivity final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// The single location repeats the account and organization ids given at the top level, 2101 and
// 1001. Change both places together, or the signed-in account no longer has a matching location.
UserModel user()
{
    return UserModel::fromMap(
        {{"firstName", "Sam"},
         {"userId", 1010},
         {"organizationId", 1001},
         {"accountId", 2101},
         {"locations", QJsonArray{QJsonObject{{"accountId", 2101}, {"organizationId", 1001}}}},
         {"error", ""}});
}

// Returns an engaged optional whatever the text is, even malformed JSON. The case of no
// configuration at all is tested by passing std::nullopt to jsondecode directly.
std::optional<AccountCaseTypeConfig> config(const QString& json)
{
    AccountCaseTypeConfig c;
    c.jsonConfig = json;
    return c;
}

// Builds one JSON object by plain text insertion, without escaping, so heading and key must hold
// no quotes or backslashes. Callers put the commas between fields themselves.
QString field(const QString& heading, const QString& key, const QString& kind)
{
    return QStringLiteral(R"({"heading":"%1","key":"%2","formFieldType":"%3"})").arg(heading, key, kind);
}

// "keyValue:stains" per item, rows joined with " | ".
QString describe(const VL::Layout& layout)
{
    // The two outcomes without rows return a word of their own, which leaves the empty string to
    // mean a layout that decoded well but has no rows.
    if (layout.outcome == VL::Layout::Outcome::nothing)
        return "nothing";
    if (layout.outcome == VL::Layout::Outcome::error)
        return "error";
    // Indexed by the numeric value of the item kind, so the names must stand in the same order as
    // that enum's values. A kind added there needs its name here, because at() asserts on an index
    // outside the list.
    static const QStringList kinds{"checkBox", "keyValue", "heading", "empty"};
    QStringList rows;
    for (const VL::Row& row : layout.rows) {
        QStringList items;
        for (const VL::Item& item : row.items)
            items << kinds.at(int(item.kind)) + ":" + item.field.key;
        rows << items.join(",");
    }
    return rows.join(" | ");
}

// Uses the same case id as kCase. By default the jar is neither verified nor marked as not
// submitted, so each test names just the flag it is about.
Jar jar(const QString& label, bool verified = false, bool notSubmitted = false)
{
    Jar j;
    j.caseId = 5101;
    j.sequenceLabel = label;
    j.isJarVerified = verified;
    j.siteNotSubmitted = notSubmitted;
    return j;
}

// Records what the page flow sends, in order, and answers its questions as told.
class RecordingPanels final : public VerificationPanels {
public:
    QStringList calls;
    // The first two flags and pending are what the flow reads to decide whether there is unsaved
    // work. A test sets them before it builds the flow.
    bool areaEdited = false;
    // Nothing in this class lowers this flag again, unlike areaEdited and pending. That the flow
    // dealt with the QA edits shows only in the recorded "modified" and "reset" calls.
    bool qaEdited = false;
    bool pending = false;
    // The result a save reports. With false the call is still recorded, so a failed save shows as
    // "saveArea" or "saveQA" with nothing after it.
    bool areaSaves = true;
    bool qaSaves = true;
    bool signedIn = true;

    void changePage(int index) override { calls << QStringLiteral("page:%1").arg(index); }
    void reloadCase(const QString& a) override { calls << "reload:" + a; }
    void getCaseAttributeCount(qint64 id) override { calls << QStringLiteral("count:%1").arg(id); }
    void initCaseInformation(qint64) override { calls << "caseInfo"; }
    // Records the patient id and drops the case id, so the expected text "patient:885101" also
    // proves that the flow did not pass the two ids in the wrong order.
    void getPatientInfo(qint64 patientId, qint64) override
    {
        calls << QStringLiteral("patient:%1").arg(patientId);
    }
    void getCaseAuditDetails(qint64) override { calls << "audit"; }
    void qaReset() override { calls << "reset"; }
    void qaFetch(qint64, const QString& type) override { calls << "fetch:" + type; }
    void qaModified() override { calls << "modified"; }
    // The one answer here that really suspends; the two saves finish at once. The flow resumes
    // from the event loop, so a test has to wait for it through result() before it compares the
    // calls.
    QCoro::Task<bool> hasSignedInUser() override
    {
        // Read from the store a moment later, as the session store does.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return signedIn;
    }
    bool isAreaEdited() const override { return areaEdited; }
    bool isQAEdited() const override { return qaEdited; }
    bool hasPendingFile() const override { return pending; }
    QCoro::Task<bool> saveArea() override
    {
        calls << "saveArea";
        co_return areaSaves;
    }
    QCoro::Task<bool> saveQA() override
    {
        calls << "saveQA";
        co_return qaSaves;
    }
    // Lowers the flag as well as recording, so a flow that asks again after clearing sees no jar
    // edits left. discardPendingFile does the same for the file.
    void clearAreaEdits() override
    {
        calls << "clearArea";
        areaEdited = false;
    }
    void discardPendingFile() override
    {
        calls << "discard";
        pending = false;
    }
};

// Case id, patient id and accession number. The blanks around the accession are deliberate input:
// the expected "reload:S24-1" holds only if the flow trims it before reloading.
const VerificationCaseRef kCase{5101, 885101, " S24-1 "};

} // namespace

class TestVerificationScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    // Held by pointer, like the fixture and the composition, so that init() builds a new one for
    // each test and cleanup() can destroy them in a chosen order.
    std::unique_ptr<ScopedScreen> m_screen;
    std::unique_ptr<CorvaLog> m_composition;
    // This fake, the storage and the clock are plain members that live across all tests. init()
    // hands out their addresses as globals and cleanup() withdraws them. The clock is not set back
    // between tests, so tests should rely on time differences, not on absolute times.
    FakeConnectivity m_connectivity;
    MemoryStorage m_storage;
    ManualClock m_clock;

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    RecordingScreen& screen() { return **m_screen; }
    VerificationAreaBloc& area() { return m_composition->get<VerificationAreaBloc>(); }
    // Null while the area is in any other state. The pointer looks into the current state, so ask
    // again after sending an event instead of keeping an old result.
    const VerificationAreaLoaded* loaded() { return std::get_if<VerificationAreaLoaded>(&area().state()); }
    // Counts save requests since the backend's log was last cleared, whether the user or the
    // auto-save sent them. openWithEdit() clears the log, so counts after it start at 0.
    int saves() { return int(backend().requestsTo(vf::kSavePath).size()); }

    // Runs the event loop until the loader is hidden and stays hidden, and gives up with false
    // after 10 seconds. The deadline runs on real time, because m_clock moves only when a test
    // advances it.
    bool idle()
    {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (!screen().isLoaderVisible()) {
                // The loader can vanish between two requests that follow each other. Looking again
                // after a short settle keeps such a gap from passing as the end of the work.
                settle(30);
                if (!screen().isLoaderVisible())
                    return true;
            }
        }
        return false;
    }
    // Loads the case and verifies jar B by its label, which leaves the area with an unsaved edit.
    // The request log and the snack bars are then emptied, so a test sees only what it causes
    // itself.
    void openWithEdit()
    {
        area().add(GetJarDetailsEventVM{"S24-1", false, false, false});
        QVERIFY(idle());
        QVERIFY(loaded());
        area().add(JarVerificationEvent{"S24-1;B", EventContext::navigator()});
        QVERIFY(idle());
        QVERIFY(loaded()->isVerificationAreaEdited);
        backend().clearLog();
        screen().snackBars.clear();
    }
    // Moves the clock before each tick, so 14 ticks mean 14 checks at 1 to 14 seconds later. One
    // jump of 14 seconds would give a single check, which is a different case because a first tick
    // only arms the auto-save. The final wait lets a save that a tick started run to its end.
    void runTicks(VerificationAutoSave& check, int ticks, qint64 stepMs = 1000)
    {
        for (int i = 0; i < ticks; ++i) {
            m_clock.advance(stepMs);
            result(check.tick());
        }
        QVERIFY(idle());
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        Utils::setConnectivityService(&m_connectivity);
        // Must come before the session calls below, which then read and write this in-memory
        // store.
        SecureStorage::setCurrent(&m_storage);
        SessionManager& session = SessionManager::instance();
        // The storage object and the session singleton outlive a test, so what the previous test
        // left is removed before this test's user and interval are written.
        result(session.deleteLocalCacheKey());
        session.resetCache();
        result(session.setApplicationId(FakeBackendFixture::kApplicationId));
        result(session.setUserDetails(user()));
        // The auto-save tests count on this value: with one tick per second, a save is due 15
        // ticks after the last activity.
        result(session.setAutoSaveInSeconds("15"));
        SharedPref::instance().setWorkStationId("WS-VER-3");
        SharedPref::instance().setModuleName(ModuleName::verification);
        // Installed before the composition is built, so that nothing constructed with it can start
        // from the real time.
        Utils::setClock(&m_clock);
        m_composition = std::make_unique<CorvaLog>();
        CorvaLog::setCurrent(m_composition.get());
    }

    void cleanup()
    {
        SessionHooks::clear();
        // The global pointer is withdrawn before the object it points to is destroyed. The
        // composition also goes before the clock, the storage, the screen and the backend, so its
        // destructor still finds them in place.
        CorvaLog::setCurrent(nullptr);
        m_composition.reset();
        Utils::setClock(nullptr);
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_screen.reset();
        m_fixture.reset();
    }

    // ---- layout ---------------------------------------------------------------------------

    void layoutFromTheConfiguration_data()
    {
        // The expected rows are the text describe() makes of the decoded layout, with "error" and
        // "nothing" for the two outcomes that have no rows.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("rows");
        const QString kv = field("Stains", "stains", "keyValue");
        QTest::newRow("one field") << "{\"desktop\":[{\"row\":[" + kv + "]}]}"
                                   << "keyValue:stains";
        // The field kind is matched without regard to case: "HEADING" and "checkbox" both decode.
        // "keyValueHorizontal" is accepted but becomes an empty item, which keeps its place in the
        // row, so three fields still give three items.
        QTest::newRow("several per row, any case")
            << "{\"desktop\":[{\"row\":[" + field("Site", "sitename", "HEADING") + "," +
                   field("Margins", "margins", "checkbox") + "," +
                   field("Jar", "jarlabel", "keyValueHorizontal") + "]},{\"row\":[" + kv + "]}]}"
            << "heading:sitename,checkBox:margins,empty:jarlabel | keyValue:stains";
        QTest::newRow("only the first of a one-field row is read") << "{\"desktop\":[{\"row\":[" + kv + "]}]}"
                                                                   << "keyValue:stains";
        QTest::newRow("empty row") << "{\"desktop\":[{\"row\":[]}]}"
                                   << "error";
        QTest::newRow("entry without row") << "{\"desktop\":[{\"column\":[" + kv + "]}]}"
                                           << "error";
        // One field of an unknown kind turns the whole layout into an error; it is not skipped.
        QTest::newRow("unknown kind") << "{\"desktop\":[{\"row\":[" + field("X", "x", "slider") + "]}]}"
                                      << "error";
        QTest::newRow("no desktop") << "{\"mobile\":[]}"
                                    << "error";
        // Text that does not parse gives "nothing", while JSON that parses but lacks a usable
        // desktop list or row gives "error". The two outcomes must stay apart.
        QTest::newRow("invalid JSON") << "{\"desktop\":["
                                      << "nothing";
        // An empty list is a valid layout without rows, unlike a row without fields, which is an
        // error.
        QTest::newRow("empty desktop") << "{\"desktop\":[]}"
                                       << "";
    }
    void layoutFromTheConfiguration()
    {
        QFETCH(QString, json);
        QFETCH(QString, rows);
        QCOMPARE(describe(VL::jsondecode(config(json))), rows);
    }

    void noConfigurationShowsTheErrorPanel()
    {
        QCOMPARE(describe(VL::jsondecode(std::nullopt)), QString("error"));
    }

    void fieldValues_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        // A count of 0 is a real value and is shown as "0", not as a missing one. The key is
        // written with a capital here and all in capitals in the next row, so key lookup ignores
        // case.
        QTest::newRow("cassettes 0") << "keyValue"
                                     << "Cassettes"
                                     << "0";
        QTest::newRow("stains") << "keyValue"
                                << "STAINS"
                                << "H&E";
        // The text NULL in a finding counts as no value, as does a rule-out made only of spaces in
        // the next row.
        QTest::newRow("findings NULL") << "keyValue"
                                       << "findings"
                                       << "N/A";
        QTest::newRow("rule out blank") << "keyValue"
                                        << "rule out"
                                        << "N/A";
        QTest::newRow("notes") << "keyValue"
                               << "notes"
                               << "Call first";
        QTest::newRow("unknown key") << "keyValue"
                                     << "fixative"
                                     << "N/A";
        // The word SELECT gives way to one space and the spaces on both sides stay, so "Skin
        // SELECT left" becomes "Skin", three spaces, "left".
        QTest::newRow("sitename, select replaced") << "heading"
                                                   << "sitename"
                                                   << "Skin   left";
        // Heading keys are compared with case, unlike the key-value fields: "siteName" does not
        // match "sitename" and yields an empty text.
        QTest::newRow("heading of another key") << "heading"
                                                << "siteName"
                                                << "";
        QTest::newRow("margins ticked") << "checkBox"
                                        << "Margins"
                                        << "true";
        QTest::newRow("site not submitted") << "checkBox"
                                            << "Site Not Submitted"
                                            << "false";
        // A heading without a matching jar flag reads as not ticked, with no error.
        QTest::newRow("unknown checkbox heading") << "checkBox"
                                                  << "Sutures"
                                                  << "false";
    }
    void fieldValues()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, shown);
        // One jar serves all rows, and the kind decides which of the three functions is asked.
        // siteNotSubmitted keeps the helper's default of false, which the "site not submitted" row
        // depends on.
        Jar j = jar("A");
        j.cassetteCount = 0;
        j.stains = "H&E";
        j.findings = "NULL";
        j.ruleOuts = "  ";
        j.siteNotes = "Call first";
        j.siteName = "Skin SELECT left";
        j.siteMargins = true;
        if (kind == "keyValue")
            QCOMPARE(VL::keyValueText(key, j), shown);
        else if (kind == "heading")
            QCOMPARE(VL::headingText(key, j), shown);
        else
            QCOMPARE(VL::checkBoxValue(key, j) ? QString("true") : QString("false"), shown);
    }

    void siteNotSubmittedFieldHidesButKeepsItsPlace()
    {
        // Hiding needs both this heading and the flag: with the flag false, or with another
        // heading such as margins, the box stays visible.
        QVERIFY(VL::checkBoxHidden("Site Not Submitted", true));
        QVERIFY(!VL::checkBoxHidden("Site Not Submitted", false));
        QVERIFY(!VL::checkBoxHidden("margins", true));
        const VL::Layout layout =
            VL::jsondecode(config("{\"desktop\":[{\"row\":[" + field("Margins", "margins", "checkBox") + "," +
                                  field("Site Not Submitted", "site not submitted", "checkBox") + "]}]}"));
        QCOMPARE(layout.rows.first().items.size(), 2); // the row keeps both places
    }

    void jarCardsAndCounters()
    {
        QCOMPARE(VL::jarColour(jar("A", true, true)), VL::JarColour::grey); // not submitted wins
        QCOMPARE(VL::jarColour(jar("A", true)), VL::JarColour::green);
        QCOMPARE(VL::jarColour(jar("A")), VL::JarColour::lightBlue);
        // The header counts verified jars over all jars. Jar A counts although it is not
        // submitted, and jar B does not count because it is unverified, hence 1/2.
        QCOMPARE(VL::jarsHeader({jar("A", true, true), jar("B", false, true)}), QString("Jar(s) 1/2"));
        // The two texts have different limits. A counter still shows 100 and turns to "99+" at
        // 101, while a badge turns to "99+" at 100 and is absent altogether at 0.
        QCOMPARE(VL::counterText(0), QString("0"));
        QCOMPARE(VL::counterText(100), QString("100"));
        QCOMPARE(VL::counterText(101), QString("99+"));
        QCOMPARE(VL::badgeText(0), std::optional<QString>());
        QCOMPARE(VL::badgeText(99), std::optional<QString>("99"));
        QCOMPARE(VL::badgeText(100), std::optional<QString>("99+"));
    }

    void scannedJarOnOpening_data()
    {
        QTest::addColumn<QString>("accession");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("scan");
        // The expected position in the jar list, with -1 standing for no jar found.
        QTest::addColumn<int>("index");
        const QStringList letters{"A", "B", "C"};
        QTest::newRow("accession") << "S24-1"
                                   << ";" << letters << "S24-1" << -1;
        // The part after the delimiter, "b", is compared with the labels without regard to case
        // and finds "B" at index 1.
        QTest::newRow("label, other case") << "S24-1"
                                           << ";" << letters << "s24-1;b" << 1;
        // Splitting at the first delimiter would leave "1;C", which matches no label. Splitting at
        // the last one leaves "C", at index 2.
        QTest::newRow("last delimiter counts") << "S24-1"
                                               << ";" << letters << "S24;1;C" << 2;
        QTest::newRow("no such jar") << "S24-1"
                                     << ";" << letters << "S24-1;Z" << -1;
        // The accession number itself holds the delimiter: scanned alone it names no jar.
        const QStringList numbers{"1", "2", "3"};
        // Split at its last "-", this accession would leave "3", which is the label at index 2.
        // The whole scan therefore has to be compared with the accession before any split; the
        // next row shows that case and outer blanks do not matter there.
        QTest::newRow("accession holding the delimiter") << "S26-3"
                                                         << "-" << numbers << "S26-3" << -1;
        QTest::newRow("accession holding it, any case") << "S26-3"
                                                        << "-" << numbers << " s26-3 " << -1;
        // Longer than the accession, so it is split: "2" follows the last "-" and is the label at
        // index 1.
        QTest::newRow("its jar label") << "S26-3"
                                       << "-" << numbers << "s26-3-2" << 1;
    }
    void scannedJarOnOpening()
    {
        QFETCH(QString, accession);
        QFETCH(QString, delimiter);
        QFETCH(QStringList, labels);
        QFETCH(QString, scan);
        QFETCH(int, index);
        CaseInfoModelVM info;
        info.accessionNumber = accession;
        info.delimiter = delimiter;
        QList<Jar> jars;
        for (const QString& label : labels)
            jars.append(jar(label));
        QCOMPARE(VL::scannedJarIndex(scan, info, jars).value_or(-1), index);
    }

    void finishRule_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("secondDone");
        QTest::addColumn<bool>("verifiedCase");
        QTest::addColumn<bool>("finish");
        QTest::newRow("all done") << 0 << true << false << true;
        QTest::newRow("one open") << 0 << false << false << false;
        // Finishing is offered just when every jar is verified, the case itself is not yet
        // verified and the work page, 0, is showing. This row and the next each break one of the
        // last two conditions.
        QTest::newRow("case already verified") << 0 << true << true << false;
        QTest::newRow("another page") << 3 << true << false << false;
    }
    void finishRule()
    {
        QFETCH(int, page);
        QFETCH(bool, secondDone);
        QFETCH(bool, verifiedCase);
        QFETCH(bool, finish);
        VerificationAreaLoaded s;
        s.jars = QList<Jar>{jar("A", true), jar("B", false, secondDone)};
        s.caseInfo = CaseInfoModelVM{};
        s.caseInfo->verificationStatus = verifiedCase;
        QCOMPARE(VL::isAllJarVerified(page, s), finish);
    }

    // ---- page state holder ----------------------------------------------------------------

    void pageChangesShowTheBarAndCollapsingKeepsThePage()
    {
        VerificationBloc bloc;
        // The state pairs the page with whether the bar is shown. Hiding the bar keeps the page,
        // first 0 and later 4, and changing the page shows the bar again, so the last step ends at
        // page 2 with true. The state is read straight after add(), so the events must take effect
        // at once.
        bloc.add(verification::BottomNavBarToggleEvent{false});
        QCOMPARE(bloc.state(), VerificationState(VerificationLoaded{0, false}));
        bloc.add(verification::ChangeNavBarPageEvent{4});
        bloc.add(verification::BottomNavBarToggleEvent{false});
        QCOMPARE(bloc.state(), VerificationState(VerificationLoaded{4, false}));
        bloc.add(verification::ChangeNavBarPageEvent{2});
        QCOMPARE(bloc.state(), VerificationState(VerificationLoaded{2, true}));
    }

    // ---- page flow ------------------------------------------------------------------------

    void pageActionsSendThePartsEventsInOrder_data()
    {
        // index is the page asked for and shown the page being left. Both matter, because the
        // calls sent depend on the page left as well as on the target.
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QStringList>("calls");
        // Pages 3 and 4 are reached through the page after them: "page:5" comes before "page:4"
        // here, and "page:4" before "page:3" in the next row. The fetch comes last, after the
        // target page is set.
        QTest::newRow("QA to flags") << 4 << 3 << true << QStringList{"count:5101", "reset",  "page:5",
                                                                      "modified",   "page:4", "fetch:flags"};
        QTest::newRow("work to QA") << 3 << 0 << true << QStringList{"count:5101", "reset",  "page:4",
                                                                     "modified",   "page:3", "fetch:qa"};
        // Without a signed-in user the page still changes; only the fetch at the end is left out.
        QTest::newRow("QA without a user")
            << 3 << 0 << false << QStringList{"count:5101", "reset", "page:4", "modified", "page:3"};
        // Going to the audit page resets the QA part when leaving page 3, as the next row shows,
        // but not when leaving page 4.
        QTest::newRow("flags to audit, no reset") << 6 << 4 << true << QStringList{"audit", "page:6"};
        QTest::newRow("QA to audit") << 6 << 3 << true << QStringList{"reset", "audit", "page:6"};
        QTest::newRow("back to work reloads") << 0 << 2 << true << QStringList{"page:0", "reload:S24-1"};
        QTest::newRow("patient") << 2 << 0 << true << QStringList{"patient:885101", "page:2"};
        QTest::newRow("attachments") << 5 << 0 << true << QStringList{"count:5101", "page:5"};
    }
    void pageActionsSendThePartsEventsInOrder()
    {
        QFETCH(int, index);
        QFETCH(int, shown);
        QFETCH(bool, signedIn);
        QFETCH(QStringList, calls);
        RecordingPanels panels;
        panels.signedIn = signedIn;
        VerificationPageFlow flow(panels);
        result(flow.runPageAction(index, shown, kCase));
        QCOMPARE(panels.calls, calls);
    }

    void barAnswers_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("dirty"); // a: jars, q: QA, p: pending file
        QTest::addColumn<int>("answer");    // 1 yes, 0 no, -1 closed
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("ran");
        // What runPageAction sends for page 1. Its presence at the end of a row shows that the
        // requested action ran, and its absence that the user stayed where they were.
        const QStringList action{"caseInfo", "page:1"};
        QTest::newRow("work, yes") << 0 << "a" << 1 << false << QStringList{"saveArea", "clearArea"} + action
                                   << true;
        // A failed save stops everything: the edits are not cleared and the page does not change,
        // so no work is lost.
        QTest::newRow("work, yes, save fails") << 0 << "a" << 1 << true << QStringList{"saveArea"} << false;
        QTest::newRow("work, no") << 0 << "a" << 0 << false << QStringList{"clearArea"} + action << true;
        QTest::newRow("QA, yes runs the action once")
            << 3 << "q" << 1 << false << QStringList{"saveQA", "modified"} + action << true;
        QTest::newRow("QA, yes, save fails") << 3 << "q" << 1 << true << QStringList{"saveQA"} << false;
        // Declining to save drops the QA edits through "modified" and "reset" and then goes on to
        // the page.
        QTest::newRow("QA, no") << 3 << "q" << 0 << false << QStringList{"modified", "reset"} + action
                                << true;
        QTest::newRow("attachments, yes")
            << 5 << "p" << 1 << false << QStringList{"discard"} + action << true;
        // On page 5 the question is whether to discard the file, so "no" means stay and keep it.
        // On the other pages the question is whether to save, and "no" drops the edits and moves
        // on.
        QTest::newRow("attachments, no stays") << 5 << "p" << 0 << false << QStringList{} << false;
        QTest::newRow("case info, yes saves")
            << 2 << "a" << 1 << false << QStringList{"saveArea", "clearArea"} + action << true;
        QTest::newRow("audit, no") << 6 << "a" << 0 << false << QStringList{"clearArea"} + action << true;
        QTest::newRow("closed") << 0 << "a" << -1 << false << QStringList{} << false;
    }
    void barAnswers()
    {
        QFETCH(int, shown);
        QFETCH(QString, dirty);
        QFETCH(int, answer);
        QFETCH(bool, saveFails);
        QFETCH(QStringList, calls);
        QFETCH(bool, ran);
        RecordingPanels panels;
        panels.areaEdited = dirty.contains('a');
        panels.qaEdited = dirty.contains('q');
        panels.pending = dirty.contains('p');
        panels.areaSaves = panels.qaSaves = !saveFails;
        VerificationPageFlow flow(panels);
        QVERIFY(flow.hasUnsavedWork());
        // The bar's save question carries a trailing space that the leave question does not have,
        // so the two texts cannot be swapped in a comparison.
        QCOMPARE(VerificationPageFlow::barQuestion(shown), shown == 5
                                                               ? VerificationPageFlow::kDiscardQuestion
                                                               : VerificationPageFlow::kSaveQuestion + " ");
        // Three answers go into an optional: empty for a closed dialog, otherwise true or false.
        // An empty answer must not be treated as "no", which would throw the edits away.
        const std::optional<bool> yes = answer < 0 ? std::nullopt : std::optional<bool>(answer == 1);
        // The page change is handed over as a function so that the flow can run it after the save
        // or not at all. The result tells whether it ran.
        const bool didRun =
            result(flow.answerBar(yes, shown, [&]() { return flow.runPageAction(1, shown, kCase); }));
        QCOMPARE(panels.calls, calls);
        QCOMPARE(didRun, ran);
    }

    void leaveAnswers_data()
    {
        QTest::addColumn<QString>("dirty");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("closes");
        QTest::newRow("yes saves the jars")
            << "a" << 1 << false << QStringList{"saveArea", "clearArea"} << true;
        // With both parts edited, QA is saved and marked first and the jars second.
        QTest::newRow("yes saves every part")
            << "aq" << 1 << false << QStringList{"saveQA", "modified", "saveArea", "clearArea"} << true;
        QTest::newRow("yes, save fails, stays") << "a" << 1 << true << QStringList{"saveArea"} << false;
        QTest::newRow("yes discards the file") << "p" << 1 << false << QStringList{"discard"} << true;
        QTest::newRow("yes saves, then discards")
            << "ap" << 1 << false << QStringList{"saveArea", "clearArea", "discard"} << true;
        // Leaving without saving also resets the QA part, even though only the jars were edited
        // here.
        QTest::newRow("no clears and closes")
            << "a" << 0 << false << QStringList{"clearArea", "reset"} << true;
        // A pending file makes this the discard question, so "no" means do not leave. The jar
        // edits stay untouched too.
        QTest::newRow("no with a file changes nothing") << "ap" << 0 << false << QStringList{} << false;
        QTest::newRow("closed") << "a" << -1 << false << QStringList{} << false;
    }
    void leaveAnswers()
    {
        QFETCH(QString, dirty);
        QFETCH(int, answer);
        QFETCH(bool, saveFails);
        QFETCH(QStringList, calls);
        QFETCH(bool, closes);
        RecordingPanels panels;
        panels.areaEdited = dirty.contains('a');
        panels.qaEdited = dirty.contains('q');
        panels.pending = dirty.contains('p');
        panels.areaSaves = panels.qaSaves = !saveFails;
        VerificationPageFlow flow(panels);
        // The pending file decides the wording even when there are jar edits as well.
        QCOMPARE(flow.leaveQuestion(), panels.pending ? VerificationPageFlow::kDiscardQuestion
                                                      : VerificationPageFlow::kSaveQuestion);
        const std::optional<bool> yes = answer < 0 ? std::nullopt : std::optional<bool>(answer == 1);
        QCOMPARE(result(flow.answerLeave(yes)), closes);
        QCOMPARE(panels.calls, calls);
    }

    // ---- scans ----------------------------------------------------------------------------

    void labelsAreRoutedOrRefused()
    {
        openWithEdit();
        // The accession of the case already open, in lower case, is refused with a message and not
        // loaded again. The blank label below gets the other message. openWithEdit() emptied the
        // snack bars, so these two are the whole list.
        VerificationViewService::verifyCassette("s24-1", area().state(), area(), EventContext::navigator());
        VerificationViewService::verifyCassette("  ", area().state(), area(), EventContext::navigator());
        QCOMPARE(screen().snackBarMessages(), QStringList({VerificationViewService::kAlreadyOpened,
                                                           VerificationViewService::kScanAnyMaterial}));
        // Outer blanks go, ":" becomes ";" and "_" becomes "-". A scan that is blank throughout
        // gives no code at all, not an empty one.
        QCOMPARE(VerificationViewService::normaliseScannerCode(" S24:1_C "),
                 std::optional<QString>("S24;1-C"));
        QCOMPARE(VerificationViewService::normaliseScannerCode("   "), std::optional<QString>());
    }

    // ---- auto-save ------------------------------------------------------------------------

    void autoSaveAfterTheIntervalNeverOnTheFirstTick()
    {
        openWithEdit();
        bool top = true;
        // Declared before the check, so it is destroyed after it.
        QObject owner;
        VerificationAutoSave check(
            area(), [&] { return top; }, &owner);
        result(check.start());
        QVERIFY(check.isRunning());
        check.stop(); // the test ticks by hand
        const qint64 inactivity = Utils::lastUpdatedTimeForInactivity();
        Utils::updateLastUpdatedTime(); // the last edit, now
        // Kept to show later that an auto-save does not count as user activity: neither the ticks
        // nor the save may move this time, or the inactivity measure would restart without anyone
        // at the screen.
        const qint64 edited = Utils::lastUpdatedTimeForInactivity();

        // The first of these ticks arms the check, and the fourteenth comes 14 seconds after the
        // edit, one short of the interval.
        runTicks(check, 14);
        QCOMPARE(saves(), 0);
        runTicks(check, 1); // 15 s idle
        QCOMPARE(saves(), 1);
        QCOMPARE(backend().lastRequestTo(vf::kSavePath)->json().value("from").toString(), QString("save"));
        QVERIFY(screen().snackBarMessages().contains(VerificationAreaBloc::kAutoSaved));
        QVERIFY(!loaded()->isVerificationAreaEdited);
        // The ticks and the save left the inactivity clock alone.
        QCOMPARE(Utils::lastUpdatedTimeForInactivity(), edited);
        QVERIFY(edited >= inactivity);

        // A fresh check, long idle: its first tick only arms it.
        area().add(JarVerificationEvent{"S24-1;A", EventContext::navigator()}); // already verified: no edit
        // This is the event that makes a new unsaved edit; without it the fresh check would have
        // nothing to save.
        area().add(OnSiteNotSubmittedEvent{true});
        QVERIFY(idle());
        VerificationAutoSave fresh(
            area(), [&] { return top; }, &owner);
        // Four times the interval has passed, yet the first tick must not save. The save comes on
        // the second tick, one second later.
        m_clock.advance(60'000);
        result(fresh.tick());
        QVERIFY(idle());
        QCOMPARE(saves(), 1);
        runTicks(fresh, 1);
        QCOMPARE(saves(), 2);
    }

    void activityDialogsAndNullHoldTheAutoSave()
    {
        openWithEdit();
        bool top = true;
        QObject owner;
        VerificationAutoSave check(
            area(), [&] { return top; }, &owner);
        Utils::updateLastUpdatedTime();
        runTicks(check, 10);
        Utils::updateLastUpdatedTime(); // a pointer press restarts the wait
        runTicks(check, 14);
        QCOMPARE(saves(), 0);

        top = false; // a dialog over the screen: its ticks restart the wait
        // Counted from the start, the press was at 10 s, so the save falls due at 25 s, on the
        // first tick under the dialog. That tick puts it off by a whole interval, to 40 s. The
        // dialog's later ticks, up to 35 s, do not move it again, which is why four more ticks
        // save nothing and the fifth does.
        runTicks(check, 11);
        QCOMPARE(saves(), 0);
        top = true;
        runTicks(check, 4); // 25 s since the press, 14 s since the dialog's restart
        QCOMPARE(saves(), 0);
        runTicks(check, 1);
        QCOMPARE(saves(), 1);

        // "null" switches it off, whatever the idle time.
        area().add(OnSiteNotSubmittedEvent{true});
        // Changed while the check already exists, so the check has to read the stored value as it
        // ticks and not just once at the start.
        result(SessionManager::instance().setAutoSaveInSeconds("null"));
        runTicks(check, 60);
        QCOMPARE(saves(), 1);
        // Parsing "null" still yields the default of 15 seconds, so the switching off cannot come
        // from this function; it depends on the stored text itself.
        QCOMPARE(VerificationAutoSave::intervalSeconds(std::optional<QString>("null")), 15);
        QCOMPARE(VerificationAutoSave::intervalSeconds(std::optional<QString>("40")), 40);
    }

    void noAutoSaveWithoutAnEditOrWhileASaveIsOut()
    {
        area().add(GetJarDetailsEventVM{"S24-1", false, false, false});
        QVERIFY(idle());
        backend().clearLog();
        QObject owner;
        VerificationAutoSave check(
            area(), [] { return true; }, &owner);
        // Well past the interval, but the case was loaded without any edit, so nothing is due.
        runTicks(check, 40);
        QCOMPARE(saves(), 0);

        area().add(JarVerificationEvent{"S24-1;B", EventContext::navigator()});
        fake::Fault slow;
        // A real delay holds the user's save open while the manual clock runs through 20 seconds
        // of ticks, more than the interval.
        slow.delayMs = 1500;
        backend().setFault(vf::kSavePath, slow);
        area().add(
            SaveVerificationAreaEvent{EventContext::navigator(), false, "save", false, {}, nullptr, false});
        // The ticks may begin only once the save is out; before that the edit would look unsaved
        // and idle.
        QTRY_VERIFY(area().isSaving());
        for (int i = 0; i < 20; ++i) {
            m_clock.advance(1000);
            result(check.tick());
        }
        QVERIFY(idle());
        QCOMPARE(saves(), 1); // only the user's save
    }

    void noCheckWithoutAStoredInterval()
    {
        // Removes the interval that init() stored. start() then finds none and leaves the timer
        // off, which differs from a stored "null".
        result(SessionManager::instance().deleteLocalCacheKey());
        SessionManager::instance().resetCache();
        QObject owner;
        VerificationAutoSave check(
            area(), [] { return true; }, &owner);
        result(check.start());
        QVERIFY(!check.isRunning());
    }

    // ---- wiring ---------------------------------------------------------------------------

    void aLoadedCaseReachesNotesTagsAndPrinting()
    {
        // The one event goes to the area's state holder. The notes, tags and printing checked
        // below receive nothing from the test itself, so their contents prove that the composition
        // passes the loaded case on.
        area().add(GetJarDetailsEventVM{"S24-1", false, false, false});
        QVERIFY(idle());
        const auto* notes = std::get_if<CaseNotesLoaded>(&m_composition->get<CasenotesBloc>().state());
        QVERIFY(notes);
        QCOMPARE(notes->caseId, 5101);
        QCOMPARE(notes->caseNotes.size(), 1);
        const auto* tags = std::get_if<CaseTagsLoaded>(&m_composition->get<CasetagsBloc>().state());
        QVERIFY(tags);
        QCOMPARE(tags->caseTags.size(), 1);
        const PrintingLoaded* printing = m_composition->get<PrintingBloc>().loaded();
        QVERIFY(printing);
        QCOMPARE(printing->jars->size(), 3);
        // The printing state holder finds this station's print path.
        VerificationPrintPath* path = m_composition->get<PrintStations>().verification;
        QVERIFY(path);
        // The path must already know the loaded case, because printing asks it which case it is
        // working for.
        QCOMPARE(path->loadedCaseId(), std::optional<qint64>(5101));
    }
};

// Runs with a core application and no window system, yet with the event loop that the timers,
// tasks and requests need. The include that follows brings in the meta-object code of a Q_OBJECT
// class defined in a source file.
QTEST_GUILESS_MAIN(TestVerificationScreen)
#include "tst_verification_screen.moc"
