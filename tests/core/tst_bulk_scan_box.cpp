// Bulk scanning's local box, back-end calls and repository: the real encrypted box, the fake
// back end. Keys, the reload, appended slides, verification counts, reassignment, the marks and
// the list view.
#include "BrowserPlayer.h"
#include "TestSupport.h"
#include "app/StartUp.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/repository/Written.h"
#include "data/services/local_box/LocalBoxService.h"
#include "data/services/local_box/LocalBoxes.h"
#include "data/services/local_box/SqlCipherDatabase.h"
#include "data/services/local_box/bulk_scan/BulkScanLocalSource.h"
#include "data/services/local_box/bulk_scan/BulkScanRemoteApi.h"
#include "data/services/local_box/bulk_scan/BulkScanRepository.h"
#include "utils/Connectivity.h"
#include "utils/Utils.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkPackageBar.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/CaseAssemblyBulkBloc.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace test;

namespace {

// Answers yes to both connectivity questions, so whether a request goes out does not depend on the
// machine's network. lookUp ignores the host it is given and returns without suspending. init()
// registers the object by address through Utils::setConnectivityService, and cleanup() sets that
// pointer back to null.
class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// The three routes double as keys of the fake back end: setFault arms one of them, while
// requestsTo and lastRequestTo read back what arrived there. They have to be spelled as the code
// under test requests them, otherwise a fault stays without effect and a request count stays at
// zero.
const QString kSlides = QStringLiteral("/api/v1/caseassembly/getallslidesforbulkscan");
const QString kCaseSlides = QStringLiteral("/api/v1/caseassembly/caseslidesinfo");
const QString kSave = QStringLiteral("/api/v1/caseassembly/savescannedslides");

// Builds a record with fixed values that tests later look for: "Dr. Old", the two colours and the
// reason "kept" show whether a write replaced a field or left it. createdAt stays unset, so a test
// that depends on the list's order sets the times itself.
BulkScanItem item(qint64 caseId, const QString& label, qint64 material, bool verified = false,
                  const QString& accession = QString())
{
    BulkScanItem i;
    i.caseId = caseId;
    // Without an accession the part of the label before the first semicolon is taken: "C;A1;1"
    // gives "C". That is the text verificationCounts() later passes to
    // updateRemainSlideCountInBoxList, so the label and the accession have to agree for the count
    // to reach the record.
    i.accessionNumber = accession.isEmpty() ? label.section(';', 0, 0) : accession;
    i.slideSequenceLabel = label;
    i.slideMaterialId = material;
    i.isSlideVerified = verified;
    i.pathologist = "Dr. Old";
    i.pathologistFontColor = "#FFFFFF";
    i.pathologistBackgroundColor = "#005A9E";
    // Five slides with two already verified is the starting point of the count tests: one
    // verification in the run gives 3, and taking it back gives 2 again, not 0.
    i.slidesCount = 5;
    i.verifiedSlides = 2;
    i.overrideReason = "kept";
    return i;
}

// Replaces the scan overlay with a counter and the stored close callback. Nothing here collects
// scans: a test appends the current slide to the holder's currentScanList itself before it closes
// the overlay. init() resets it by assigning a fresh object, which also drops a callback that
// belongs to the previous test's state holder.
class CountingOverlay final : public CurrentBulkScanOverlayController {
public:
    // Keeps the callback until the overlay closes; a later open() replaces it. The counter rises
    // here and is not lowered on closing, so tests can tell a new opening from one that was
    // already there.
    void open(std::function<void(BulkScanType)> onClose) override
    {
        ++opened;
        shown = true;
        m_onClose = std::move(onClose);
    }
    bool isOpen() const override { return shown; }
    // A dismissal goes through close(), so the stored callback runs with nextClose and the scans
    // collected so far are handed over, not dropped.
    void dismiss() override { close(BulkScanType::nextClose); }
    // Closes as the overlay does: its scans go to verification.
    void close(BulkScanType reason)
    {
        // Cleared before the callback runs, so isOpen() already answers false while the hand-over
        // is under way. The callback is kept afterwards, which means that a second close() without
        // an open() in between calls it again.
        shown = false;
        if (m_onClose)
            m_onClose(reason);
    }
    int opened = 0;
    bool shown = false;

private:
    std::function<void(BulkScanType)> m_onClose;
};

} // namespace

// The stores are prepared once for the run, while back end, local source, repository and recording
// screen are built anew for each test. Tests work at three levels: on local() for the box and its
// memory copy, on m_repo for requests that end in the box, and on a CaseAssemblyBulkBloc for the
// whole path from a scan through hand-over and validation to the save.
class TestBulkScanBox : public QObject {
    Q_OBJECT

    QTemporaryDir m_appData;
    std::unique_ptr<FakeBackendFixture> m_fixture;
    Online m_online;
    // Held by pointer so that a test can destroy the source in the middle of a replacement, as
    // replacementOutlivedByItsSource() does.
    std::unique_ptr<BulkScanLocalSource> m_local;
    BulkScanRemoteApi m_remote;
    // Works on m_remote and *m_local, so it has to go before them: cleanup() resets it ahead of
    // m_local, and its later declaration gives the same order when the members are destroyed.
    std::unique_ptr<BulkScanRepository> m_repo;

    std::unique_ptr<ScopedScreen> m_screen;
    CountingOverlay m_overlay;
    // Read by the rule that loadedBloc() installs at the moment the rule is asked, not when it is
    // installed. init() sets it back to false.
    bool m_overrideAllowed = false;
    const QString kValidate = QStringLiteral("/api/v1/caseassembly/runvalidation");

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    RecordingScreen& screen() { return **m_screen; }
    // Gives an empty string while nothing has been shown, so that QTRY_COMPARE can poll it before
    // the first message arrives; last() on an empty list is not allowed.
    QString lastSnack()
    {
        return screen().snackBars.isEmpty() ? QString() : screen().snackBars.last().message;
    }
    // A bulk state holder with the expected slides loaded.
    std::unique_ptr<CaseAssemblyBulkBloc> loadedBloc()
    {
        // The overlay controller and the override rule are set before the first event is added, so
        // that no scan can reach a holder without them. The fetch goes through the real repository
        // to the fake back end.
        auto bloc = std::make_unique<CaseAssemblyBulkBloc>(*m_repo);
        bloc->setOverlayController(&m_overlay);
        bloc->setOverrideAllowed([this](qint64) -> QCoro::Task<bool> { co_return m_overrideAllowed; });
        bloc->add(FetchBulkListRequested{true});
        // QTRY_VERIFY returns from the enclosing function when it fails, with a plain return,
        // which does not compile in a function that returns a pointer; the lambda gives it a void
        // function to leave. A failed wait is therefore recorded as a test failure, yet
        // loadedBloc() still returns its holder. Both conditions count: 200 is the fake store's
        // number of expected slides, and the loading flag has to be down as well.
        [&] { QTRY_VERIFY(bloc->state().originalBoxList.size() == 200 && !bloc->state().isLoading); }();
        return bloc;
    }
    // A scan, then the overlay closing on it as the overlay does.
    void scanAndHandOver(CaseAssemblyBulkBloc& bloc, const QString& label)
    {
        // Taken before the event is added. Comparing with this number and not with zero makes the
        // helper usable several times in one test, as an earlier opening would otherwise satisfy
        // the wait at once.
        const int opened = m_overlay.opened;
        bloc.add(SlideFetchRequested{label, false, false, std::nullopt});
        QTRY_VERIFY(m_overlay.opened > opened);
        // Does the overlay's part: the slide just scanned joins the list that closing hands over.
        // It has to come after the wait for the opening, because currentVerifiedSlide is an
        // optional that is read without a check, and before close(), because the callback takes
        // the list as it is then.
        bloc.currentScanList.append(*bloc.state().currentVerifiedSlide);
        m_overlay.close(BulkScanType::nextClose);
        // An empty pending list means that the scans have been verified and stored. The validation
        // request that follows may still be out, which is why many callers wait for isBusy() to
        // turn false afterwards.
        QTRY_VERIFY(bloc.pendingVerifyList.isEmpty());
    }
    BulkScanLocalSource& local() { return *m_local; }
    // Counts the records in the encrypted box itself, where local().count() reads the memory copy.
    // The worker writes after the call that changed the memory copy has returned, so its queue has
    // to be drained first, or the number could lag behind.
    int boxCount()
    {
        local().waitForWrites();
        return LocalBoxes::bulkScanBox().length();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_appData.isValid());
        // Has to come before the reset and prepareStores(), so that stores whose path is taken
        // from APPDATA are created in the temporary directory and not among the user's own data.
        qputenv("APPDATA", m_appData.path().toLocal8Bit());
        LocalBoxService::reset();
        result(StartUp::prepareStores());
    }

    // Builds a test's surroundings from the outside in: back end, connectivity, session and
    // laboratory first, then the source and the repository that use them. Organization 101 and
    // account 5101 are the values later expected in queries and request bodies.
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fixture->started());
        Utils::setConnectivityService(&m_online);
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        SharedPref::instance().setLaboratory(
            UserLocationModel::fromMap({{"organizationId", 101}, {"accountId", 5101}}));
        m_local = std::make_unique<BulkScanLocalSource>();
        // The box outlives a single test, since the stores are prepared once for the whole run.
        // Without clearing, records of the previous test would enter the counts of this one.
        m_local->clearBulkListInBox();
        m_repo = std::make_unique<BulkScanRepository>(m_remote, *m_local);
        m_screen = std::make_unique<ScopedScreen>();
        // Sets the counter back to zero and lets go of the callback that an earlier test's holder
        // left behind. Tests that compare opened with an exact number, such as scanOutcomes(),
        // depend on it.
        m_overlay = CountingOverlay();
        m_overrideAllowed = false;
        result(SessionManager::instance().setUserDetails(UserModel::fromMap(
            {{"userId", 1001}, {"organizationId", 101}, {"accountId", 5101}, {"firstName", "Ines"}})));
    }

    void cleanup()
    {
        // A test's state holder is a local variable and is gone by now, but work it started may
        // still have the loader up. The screen is taken away only once the loader is hidden.
        QTRY_VERIFY(!screen().isLoaderVisible());
        // The teardown runs against the order of init(): the repository goes before the source it
        // works on, and the back end goes last, so that nothing above it outlives the server it
        // talks to.
        m_screen.reset();
        m_repo.reset();
        m_local.reset();
        Utils::setConnectivityService(nullptr);
        m_fixture.reset();
    }

    // ---- reload and append ----------------------------------------------------------------------

    void reloadFetchesThenReplaces()
    {
        // result() drives the task to its end and hands back its value. After a successful load
        // the memory copy and the box are counted separately, since one is filled on this thread
        // and the other by the worker.
        QVERIFY(result(m_repo->saveSlidesOnFirstLoad()));
        QCOMPARE(local().count(), 200);
        QCOMPARE(boxCount(), 200);
        const auto sent = backend().lastRequestTo(kSlides);
        // The reload carries the laboratory from SharedPref, which init() set: the account as
        // labAccountId and the organization as labOrgId.
        QCOMPARE(sent->query.queryItemValue("labAccountId"), QString("5101"));
        QCOMPARE(sent->query.queryItemValue("labOrgId"), QString("101"));
        // Every record got its creation time when first written.
        QVERIFY(local().getAllBulkList().first().item.createdAt.has_value());

        // A failed fetch leaves the box empty: no slides of an earlier load are matched.
        for (const fake::Fault& fault : {fake::Fault{.status = 500}, fake::Fault{.malformed = true}}) {
            // Each round starts with a successful load, so that the box holds 200 records when the
            // fault strikes. The zero afterwards then proves that the failed load emptied it. The
            // two faults cover an error status and a reply that cannot be read.
            QVERIFY(result(m_repo->saveSlidesOnFirstLoad()));
            backend().setFault(kSlides, fault);
            QVERIFY(!result(m_repo->saveSlidesOnFirstLoad()));
            QCOMPARE(local().count(), 0);
            QCOMPARE(boxCount(), 0);
            // Lifted at the end of the round, as the next round, and the load after the loop, need
            // an answer again.
            backend().clearFaults();
        }
        // No laboratory: nothing is asked, the box is empty.
        QVERIFY(result(m_repo->saveSlidesOnFirstLoad()));
        SharedPref::instance().setLaboratory(std::nullopt);
        // Counted after the laboratory is gone and before the call. An unchanged number shows that
        // the missing laboratory is noticed before a request is made, while the box is emptied all
        // the same.
        const qsizetype asked = backend().requestsTo(kSlides).size();
        QVERIFY(!result(m_repo->saveSlidesOnFirstLoad()));
        QCOMPARE(backend().requestsTo(kSlides).size(), asked);
        QCOMPARE(local().count(), 0);
        QCOMPARE(boxCount(), 0);
    }

    // The source goes (the application closing) after the worker has filled the box but before
    // the replacement's caller resumes: the caller finds it gone and ends, touching nothing of it.
    void replacementOutlivedByItsSource()
    {
        // start() runs the task up to its first suspension and returns a handle with finished,
        // error and value, so the test can act while the replacement is still under way.
        auto running = test::start(local().replaceAll({item(1, "G;A;1;1", 11)}));
        // Blocks this thread until the worker has written, without running the event loop. The box
        // is full at this point, but the suspended caller has had no chance to continue.
        local().waitForWrites();
        QCoreApplication::sendPostedEvents(); // the worker's report: the completion is signalled
        // Confirms that the test is inside the gap it aims at: the completion has been signalled
        // and the caller has not resumed. If the task were already finished, destroying the source
        // next would prove nothing.
        QVERIFY(!running->finished);
        m_repo.reset();
        m_local.reset();
        QTRY_VERIFY(running->finished);
        QVERIFY(!running->error);
        // The caller ends normally with false, meaning that no replacement took effect for it, and
        // without an exception.
        QCOMPARE(running->value, std::optional<bool>(false));
    }

    // One bad row costs that row and not the load: of 200 rows one has a null caseId, so 199 are
    // stored and the call still reports success.
    void unreadableRowsAreSkipped()
    {
        QJsonArray rows = backend().store().value("bulkscan/expected").toArray();
        QJsonObject broken = rows.at(0).toObject();
        broken.insert("caseId", QJsonValue::Null);
        // JSON arrays and objects are values in Qt. The changed row has to be put back into the
        // array, and the array back into the store, or the back end would go on serving the intact
        // one.
        rows[0] = broken;
        backend().store().insert("bulkscan/expected", rows);
        QVERIFY(result(m_repo->saveSlidesOnFirstLoad()));
        QCOMPARE(local().count(), 199);
        // A content that is not a list is a failed read.
        QVERIFY(!BulkScanRemoteApi::readSlides(QJsonObject{}));
    }

    // Follows the look-up of a label that the loaded list does not contain. The fake back end
    // knows two slides for the case of "X24-900;A;1;1", so 200 records become 202. An empty reply
    // counts as success and a 500 as failure, which lets a caller tell "no such slide" from "no
    // answer".
    void appendedSlidesAndCaseQuery()
    {
        QVERIFY(result(m_repo->saveSlidesOnFirstLoad()));
        QVERIFY(result(m_repo->appendSlides("X24-900;A;1;1")));
        QCOMPARE(local().count(), 202);
        QVERIFY(!backend().lastRequestTo(kCaseSlides)->query.hasQueryItem("caseId"));
        // A label of no case: an empty reply, nothing added, no failure.
        QVERIFY(result(m_repo->appendSlides("Q;1;2;3 &x")));
        QCOMPARE(local().count(), 202);
        // The label holds semicolons, spaces and an ampersand. Comparing the decoded value shows
        // that it was escaped on the way out; an unescaped ampersand would have ended the
        // parameter after "Q;1;2;3 ".
        QCOMPARE(backend().lastRequestTo(kCaseSlides)->query.queryItemValue("labelId", QUrl::FullyDecoded),
                 QString("Q;1;2;3 &x"));
        // With a case, the case goes along.
        QVERIFY(result(m_repo->updateSlideAssign(99900, true, "X24-900;A;1;1")));
        QCOMPARE(backend().lastRequestTo(kCaseSlides)->query.queryItemValue("caseId"), QString("99900"));
        backend().setFault(kCaseSlides, fake::Fault{.status = 500});
        QVERIFY(!result(m_repo->appendSlides("X24-900;A;1;1")));
    }

    // ---- keys -----------------------------------------------------------------------------------------

    void keysOfALabel()
    {
        // Two records of one slide in one batch: the label's own key, then a suffixed one.
        QVERIFY(local().saveInitialSlides({item(1, "L;A1;1", 11), item(1, "L;A1;1", 11)}));
        // findItemsByLabelId returns the records stored under a label, not just the first. Their
        // order is not part of the check, which is why the plain key is looked for in a list of
        // both keys.
        const QList<BulkEntry> both = local().findItemsByLabelId("L;A1;1");
        QCOMPARE(both.size(), 2);
        QVERIFY(both.at(0).key != both.at(1).key);
        QStringList keys{both.at(0).key, both.at(1).key};
        // The key of a label can be computed again at any time, and the first record of a label is
        // found under it. Further records need another key, as writing them under the same one
        // would replace the first.
        QVERIFY(keys.contains(LocalBoxService::encryptKeyStrict("L;A1;1")));
        // Another case's slide under the same label in one batch still gets its own key.
        QVERIFY(local().saveInitialSlides({item(2, "M;A1;1", 21), item(3, "M;A1;1", 31)}));
        QCOMPARE(local().findItemsByLabelId("M;A1;1").size(), 2);
        // Two records for "L;A1;1" and two for "M;A1;1" make four in the box itself, so no pair
        // collapsed into one on the way to the disk.
        QCOMPARE(boxCount(), 4);
        // Labels compare exactly here.
        QVERIFY(local().findItemsByLabelId("l;a1;1").isEmpty());

        // A barcode mismatch: an empty label stores under the record's label; a new label under
        // its own key, a known one as a copy under a suffixed key; both marked verified.
        const auto own = local().addBarcodeMismatch(QString(), item(0, "N;1;1;1", 0));
        QCOMPARE(*own, LocalBoxService::encryptKeyStrict("N;1;1;1"));
        QVERIFY(local().entry(*own)->item.isSlideVerified);
        const auto again = local().addBarcodeMismatch("N;1;1;1", item(0, "N;1;1;1", 0));
        // The label is known by now, so the second mismatch must come back with a different key.
        // With the same key it would have overwritten the entry stored a moment earlier.
        QVERIFY(again && *again != *own);
    }

    // ---- counts and marks ------------------------------------------------------------------------------

    void verificationCounts()
    {
        // Case 1 has three slides, the third verified from the start, and case 2 has one. The
        // records begin with a count of 2, so a change shows at once which of them it reached.
        QVERIFY(local().saveInitialSlides({item(1, "C;A1;1", 11), item(1, "C;A1;2", 12),
                                           item(1, "C;A1;3", 13, true), item(2, "D;A1;1", 21)}));
        BulkScanItem scanned = local().findItemsByLabelId("C;A1;1").first().item;
        scanned.isSlideVerified = true;
        // The two calls belong together: the first stores the slide as verified, the second, given
        // the accession, carries the case's new count to its records.
        local().updateSlideByLabelId("C;A1;1", scanned);
        local().updateRemainSlideCountInBoxList("C");
        // One verification lifts the case from 2 to 3. The slide just verified and the one still
        // waiting take the new number, the slide verified earlier keeps the number it got then,
        // and the other case stays at 2.
        QCOMPARE(local().findItemsByLabelId("C;A1;1").first().item.verifiedSlides, 3);
        QCOMPARE(local().findItemsByLabelId("C;A1;2").first().item.verifiedSlides, 3); // not yet verified
        QCOMPARE(local().findItemsByLabelId("C;A1;3").first().item.verifiedSlides, 2); // verified before
        QCOMPARE(local().findItemsByLabelId("D;A1;1").first().item.verifiedSlides, 2);
        // A digital mark does not count.
        BulkScanItem digital = local().findItemsByLabelId("C;A1;1").first().item;
        digital.isDigitalSlide = true;
        // Stores a change to an already verified slide with the last argument true. The count has
        // to stay at 3, as the same slide would otherwise be counted a second time.
        local().updateSlideByLabelId("C;A1;1", digital, true);
        QCOMPARE(local().findItemsByLabelId("C;A1;1").first().item.verifiedSlides, 3);
        // An unknown label is refused with false and does not create a record.
        QVERIFY(!local().updateSlideByLabelId("nope", digital));

        // Duplicate, isolation and reason marks reach only verified records of their scope.
        local().markSlideDuplicate("C;A1;1");
        QVERIFY(local().findItemsByLabelId("C;A1;1").first().item.isDuplicateSlide);
        // The second argument is the case. "C;A1;3" is verified and gets the mark; "C;A1;2"
        // belongs to the same case but is still waiting and does not.
        local().markSlideIsolate(true, 1);
        QVERIFY(local().findItemsByLabelId("C;A1;3").first().item.isIsolated);
        QVERIFY(!local().findItemsByLabelId("C;A1;2").first().item.isIsolated);
        local().savePreviousStateReason("recut", "C;A1;3");
        QCOMPARE(local().findItemsByLabelId("C;A1;3").first().item.overrideReason, QString("recut"));
        // Taking a verification back clears its marks.
        local().deleteVerifiedSlide("C;A1;3", local().findItemsByLabelId("C;A1;3").first().item);
        // The record itself stays, since it is an expected slide that can be scanned again; the
        // verification and the isolation with its reason are gone. "C;A1;1" is then the one
        // verified slide left, hence the count of 1.
        const BulkScanItem back = local().findItemsByLabelId("C;A1;3").first().item;
        QVERIFY(!back.isSlideVerified && !back.isIsolated && back.isolateReason.isEmpty());
        QCOMPARE(local().verifiedCount(), 1);
        // The mirror and the box agree once the worker has written.
        local().waitForWrites();
        QCOMPARE(
            LocalBoxes::bulkScanBox().get(local().findItemsByLabelId("C;A1;3").first().key)->isSlideVerified,
            false);
    }

    // Remove takes one verification off the case's count, the back end's own count of it kept
    // (two slides verified before this run), on the removed slide and those still waiting.
    void removeUncountsTheSlide_data()
    {
        QTest::addColumn<QStringList>("verify");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QList<qint64>>("counts");
        // The counts are those of slides 1, 2 and 3 in that order, starting from 2. Verifying
        // slide 1 gives 3, 3, 3, as the two waiting slides carry the case's count. Removing it
        // takes one off for the removed slide and the waiting ones: 2, 2, 2.
        QTest::newRow("slides still waiting") << QStringList{"C;A1;1"} << "C;A1;1" << QList<qint64>{2, 2, 2};
        // Verified in turn, the slides stand at 3, 4 and 5. Removing the second gives it the
        // case's count less one, 5 - 1 = 4, while slides 1 and 3 are verified and keep their own
        // numbers: 3, 4, 5.
        QTest::newRow("every other slide verified")
            << QStringList{"C;A1;1", "C;A1;2", "C;A1;3"} << "C;A1;2" << QList<qint64>{3, 4, 5};
        // The same start of 3, 4, 5. Removing the third gives it 4 and leaves the two before it
        // alone: 3, 4, 4.
        QTest::newRow("the latest removed")
            << QStringList{"C;A1;1", "C;A1;2", "C;A1;3"} << "C;A1;3" << QList<qint64>{3, 4, 4};
    }
    void removeUncountsTheSlide()
    {
        QFETCH(QStringList, verify);
        QFETCH(QString, removed);
        QVERIFY(
            local().saveInitialSlides({item(1, "C;A1;1", 11), item(1, "C;A1;2", 12), item(1, "C;A1;3", 13)}));
        // The count is brought up to date inside the loop, after each slide, so that a later slide
        // builds on the number left by the one before it. This gives the rising sequence that the
        // rows expect.
        for (const QString& label : verify) {
            BulkScanItem scanned = local().findItemsByLabelId(label).first().item;
            scanned.isSlideVerified = true;
            local().updateSlideByLabelId(label, scanned);
            local().updateRemainSlideCountInBoxList("C");
        }
        // The holder is made without loading the list or setting an overlay: a remove works on the
        // records already in the box. The result is checked right after add(), so the box has to
        // be changed before add() returns.
        CaseAssemblyBulkBloc bloc(*m_repo);
        bloc.add(ValidationActionSubmitted{local().findItemsByLabelId(removed).first(),
                                           ValidationActionEnum::remove, QString()});
        QVERIFY(!local().findItemsByLabelId(removed).first().item.isSlideVerified);
        QList<qint64> counts;
        for (const QString label : {"C;A1;1", "C;A1;2", "C;A1;3"})
            counts << local().findItemsByLabelId(label).first().item.verifiedSlides;
        QTEST(counts, "counts");
        // The action leaves work running behind the loader. Waiting here lets it end while the
        // local holder still exists.
        QTRY_VERIFY(!screen().isLoaderVisible());
    }

    // The four combinations of assigning or unassigning a slide that is verified or not. A
    // verified slide stays verified in both directions, and unassigning isolates it. A slide that
    // is still waiting simply takes the new record, with the pathologist emptied when it is
    // unassigned. The count stays at 2 in all four rows, although the fetched record says 0.
    void updateSlideAssign_data()
    {
        QTest::addColumn<bool>("assign");
        QTest::addColumn<bool>("storedVerified");
        QTest::addColumn<QString>("pathologist");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("isolated");
        QTest::addColumn<int>("verifiedSlides");
        QTest::newRow("assign, verified") << true << true << "Dr. New" << true << false << 2;
        // The run's count of the case survives: the back end does not know the run's verifications.
        QTest::newRow("assign, not verified") << true << false << "Dr. New" << false << false << 2;
        QTest::newRow("unassign, not verified") << false << false << "" << false << false << 2;
        QTest::newRow("unassign, verified") << false << true << "" << true << true << 2;
    }
    // Stores a record with marks of the run, then applies a re-read record that has none of them.
    // Whatever mark is found afterwards must come from the stored record, and a new pathologist
    // must come from the fetched one.
    void updateSlideAssign()
    {
        QFETCH(bool, assign);
        QFETCH(bool, storedVerified);
        QFETCH(QString, pathologist);
        QFETCH(bool, verified);
        QFETCH(bool, isolated);
        QFETCH(int, verifiedSlides);
        BulkScanItem storedItem = item(1, "A;A1;1", 11, storedVerified);
        storedItem.isolateReason = "Held for a consult";
        // The run's own marks, which the back end does not know.
        storedItem.isDigitalSlide = true;
        storedItem.isDuplicateSlide = true;
        const QDateTime scanned(QDate(2026, 3, 2), QTime(9, 15));
        storedItem.createdAt = scanned;
        QVERIFY(local().saveInitialSlides({storedItem}));
        // Plays the back end's view of the slide: not verified, no marks, no reasons and a count
        // of 0. Copying it over the stored record as it is would wipe the run's work.
        BulkScanItem fetched = item(1, "A;A1;1", 11);
        fetched.isolateReason.clear();
        fetched.pathologist = "Dr. New";
        fetched.verifiedSlides = 0;
        fetched.overrideReason.clear();
        local().updateSlideAssign(assign, "A;A1;1", fetched);
        const QList<BulkEntry> now = local().findItemsByLabelId("A;A1;1");
        // The re-read replaces the record in place; a second entry would make the slide look like
        // a duplicate.
        QCOMPARE(now.size(), 1);
        QCOMPARE(now.first().item.pathologist, pathologist);
        QCOMPARE(now.first().item.isSlideVerified, verified);
        QCOMPARE(now.first().item.isIsolated, isolated);
        QCOMPARE(now.first().item.verifiedSlides, verifiedSlides);
        // The reason "Unassign and Isolate" stored survives the re-read that isolates the slide.
        QCOMPARE(now.first().item.isolateReason, isolated ? QString("Held for a consult") : QString());
        // A verified slide keeps its marks: the save sends them, the list keeps its place.
        QCOMPARE(now.first().item.isDigitalSlide, storedVerified);
        QCOMPARE(now.first().item.isDuplicateSlide, storedVerified);
        if (storedVerified)
            QCOMPARE(now.first().item.createdAt, std::optional<QDateTime>(scanned));
        // After an unassignment a verified slide must still have a font colour. For a slide that
        // is not verified the condition accepts an empty colour as well as the "#FFFFFF" of the
        // fetched record.
        if (!assign)
            QVERIFY(now.first().item.pathologistFontColor.isEmpty() == !storedVerified ||
                    now.first().item.pathologistFontColor == "#FFFFFF");
    }

    // The scope of a bulk assignment is the list of case ids passed in. Case 2 (not verified) and
    // case 4 (verified) are both left out and must both keep "Dr. Old", which shows that being
    // verified is not what selects a slide.
    void markBulkAssignScope()
    {
        QVERIFY(local().saveInitialSlides({item(1, "E;A1;1", 11, true), item(1, "E;A1;2", 12),
                                           item(2, "F;A1;1", 21), item(3, "G;A1;1", 31, true),
                                           item(4, "H;A1;1", 41, true)}));
        // Cases 1 and 3 were sent: every slide of theirs, verified or not, and no other.
        local().markBulkAssign(3009, "Dr. New", 2007, {1, 3});
        for (const QString label : {"E;A1;1", "E;A1;2", "G;A1;1"}) {
            const BulkScanItem i = local().findItemsByLabelId(label).first().item;
            QCOMPARE(i.pathologist, QString("Dr. New"));
            // The account comes first among the arguments and the user after the name. The ids
            // 3009 and 2007 differ, so exchanging them would show here.
            QCOMPARE(i.pathUserId, 2007);
            QCOMPARE(i.pathAccountId, 3009);
            // The assignment brings no colour, so the one that belonged to the previous
            // pathologist must not remain.
            QVERIFY(i.pathologistFontColor.isEmpty());
        }
        for (const QString label : {"F;A1;1", "H;A1;1"})
            QCOMPARE(local().findItemsByLabelId(label).first().item.pathologist, QString("Dr. Old"));
    }

    // Three verified slides with times 30 and 10 seconds ago and now, and a fourth that is not
    // verified and so must be absent from the first lists. They differ in case, pathologist and
    // procedure, so that each grouping and search has something to separate.
    void listViewOrderGroupsAndSearch()
    {
        const QDateTime t0 = QDateTime::currentDateTime();
        BulkScanItem a = item(1, "S2;A1;1", 11, true, "S2");
        a.createdAt = t0.addSecs(-30);
        a.pathologist = "Dr. Zed";
        BulkScanItem b = item(2, "S1;A1;1", 21, true, "S1");
        b.createdAt = t0.addSecs(-10);
        b.procedureName = "pas";
        BulkScanItem c = item(1, "S2;A1;2", 12, true, "S2");
        c.createdAt = t0;
        BulkScanItem d = item(3, "S3;A1;1", 31, false, "S3");
        QVERIFY(local().saveInitialSlides({a, b, c, d}));
        const auto labels = [](const QList<BulkEntry>& list) {
            QStringList out;
            for (const BulkEntry& e : list)
                out << e.item.slideSequenceLabel;
            return out;
        };
        // Ungrouped, the newest comes first: now, then 10, then 30 seconds ago.
        QCOMPARE(labels(local().getVerifiedListForListView(BulkListGroupBy::byAll, QString())),
                 (QStringList{"S2;A1;2", "S1;A1;1", "S2;A1;1"}));
        // Grouped by case, S1 comes before S2 although S2 has the newest slide; within S2 the
        // newer slide leads.
        QCOMPARE(labels(local().getVerifiedListForListView(BulkListGroupBy::byCase, QString())),
                 (QStringList{"S1;A1;1", "S2;A1;2", "S2;A1;1"}));
        // "Dr. Old" comes before "Dr. Zed". The two slides of "Dr. Old" are ordered newest first,
        // which here happens to give the same sequence as the ungrouped list.
        QCOMPARE(labels(local().getVerifiedListForListView(BulkListGroupBy::byPathologist, QString())),
                 (QStringList{"S2;A1;2", "S1;A1;1", "S2;A1;1"}));
        // The search ignores letter case and looks beyond the label: "PAS" finds the procedure
        // "pas", and "ZED" below finds the pathologist.
        QCOMPARE(labels(local().getVerifiedListForListView(BulkListGroupBy::byAll, "PAS")),
                 QStringList{"S1;A1;1"});
        QCOMPARE(labels(local().getVerifiedListForListView(BulkListGroupBy::byAll, "ZED")),
                 QStringList{"S2;A1;1"});

        // Listed again, the same stored versions; a slide verified since is listed, with a new
        // version, beside the unchanged ones.
        const QList<BulkEntry> before = local().getVerifiedListForListView(BulkListGroupBy::byAll, QString());
        // A stamp identifies the stored version of an entry. A listed entry has one other than 0,
        // and listing again without a change in between must return the same stamp.
        QVERIFY(before.first().stamp != 0);
        QCOMPARE(local().getVerifiedListForListView(BulkListGroupBy::byAll, QString()).first().stamp,
                 before.first().stamp);
        d.isSlideVerified = true;
        // Five seconds later than the newest so far, so the slide must appear at the front and
        // push the others down by one place.
        d.createdAt = t0.addSecs(5);
        QVERIFY(local().updateSlideByLabelId("S3;A1;1", d));
        const QList<BulkEntry> after = local().getVerifiedListForListView(BulkListGroupBy::byAll, QString());
        QCOMPARE(labels(after), (QStringList{"S3;A1;1", "S2;A1;2", "S1;A1;1", "S2;A1;1"}));
        // The former first entry now stands second with its old stamp: a change to one slide does
        // not give its neighbours a new version.
        QCOMPARE(after.at(1).stamp, before.first().stamp);
        QVERIFY(after.first().stamp != 0);
        QVERIFY(!local().getVerifiedListForListView(BulkListGroupBy::byAll, "S3").isEmpty());
        const BulkEntry stored = *local().entry(after.first().key);
        QVERIFY(stored.stamp == after.first().stamp && stored.sameAs(after.first()));
        // A copy with one field changed and its stamp set to 0 must not pass for the stored entry.
        // Once that change is written, the box has to give the entry another stamp.
        BulkEntry changed = stored;
        changed.item.verifiedSlides += 1;
        changed.stamp = 0;
        QVERIFY(!changed.sameAs(stored));
        local().updateSlideByLabelId("S3;A1;1", changed.item, true);
        QVERIFY(local().entry(stored.key)->stamp != stored.stamp);
    }

    // The list last shown follows each change in place and reads as a list sorted anew; a list
    // handed out before stays as it was.
    void listViewFollowsChanges_data()
    {
        QTest::addColumn<int>("groupBy");
        QTest::addColumn<QString>("search");
        // The grouping travels as an int and is cast back in the test, which spares the enum a
        // registration as a metatype for the data table.
        QTest::newRow("all") << int(BulkListGroupBy::byAll) << QString();
        QTest::newRow("by case") << int(BulkListGroupBy::byCase) << QString();
        QTest::newRow("by pathologist") << int(BulkListGroupBy::byPathologist) << QString();
        QTest::newRow("searched") << int(BulkListGroupBy::byAll) << "dr. a";
    }
    // Compares two ways to the same list: the one kept up to date through a series of changes and
    // the one built from scratch. They have to agree in order and in versions for the three
    // groupings and for a search.
    void listViewFollowsChanges()
    {
        QFETCH(int, groupBy);
        QFETCH(QString, search);
        const QDateTime t0 = QDateTime::currentDateTime();
        QList<BulkScanItem> items;
        // Twelve slides spread over four cases of three. Numbers 0, 3, 6 and 9 are not verified,
        // odd numbers belong to "Dr. A" and even ones to "Dr. B".
        for (int i = 0; i < 12; ++i) {
            const QString accession = QStringLiteral("C%1").arg(i % 4);
            items.append(
                item(i % 4, accession + QStringLiteral(";A1;%1").arg(i), 100 + i, i % 3 != 0, accession));
            items.last().pathologist = i % 2 ? "Dr. A" : "Dr. B";
            // Numbers 4 and 9 have no time. Among the rest i % 6 repeats, so that 1 and 7, for
            // example, share a time. Ties and missing times are where a list changed in place
            // could drift from one sorted anew.
            if (i % 5 != 4)
                items.last().createdAt = t0.addSecs(i % 6); // equal times, and none
        }
        QVERIFY(local().saveInitialSlides(items));
        const auto shown = [&] {
            return local().getVerifiedListForListView(BulkListGroupBy(groupBy), search);
        };
        // Joins key and stamp, so that a list in the right order but with an outdated version of
        // an entry fails as well.
        const auto keys = [](const QList<BulkEntry>& list) {
            QStringList out;
            for (const BulkEntry& e : list)
                out << e.key + "@" + QString::number(e.stamp);
            return out;
        };
        // Takes the list as it has been followed, asks for one under another search text so that
        // the source has to turn to a different list, and then asks again. The second answer is
        // the freshly built one to compare with.
        const auto sameAsSortedAnew = [&] {
            const QList<BulkEntry> kept = shown();
            local().getVerifiedListForListView(BulkListGroupBy(groupBy), search + "-other");
            const QList<BulkEntry> anew = shown();
            QCOMPARE(keys(kept), keys(anew));
            QVERIFY(kept == anew);
        };
        // Kept across the changes below. The check against firstKeys shows that updating the
        // current list does not reach into a list already handed out.
        const QList<BulkEntry> first = shown();
        const QStringList firstKeys = keys(first);

        // The three changes cover the ways a list can move: slide 3 becomes verified and enters
        // it, slide 1 gets a second entry, and slide 2 loses its verification and leaves it.
        BulkScanItem verified = items.at(3);
        verified.isSlideVerified = true;
        QVERIFY(local().updateSlideByLabelId(verified.slideSequenceLabel, verified));
        BulkScanItem again = items.at(1);
        again.isDuplicateSlide = true;
        local().addSingleBulkItemToBox(again);
        QVERIFY(local().deleteVerifiedSlide(items.at(2).slideSequenceLabel, items.at(2)));
        sameAsSortedAnew();
        QCOMPARE(keys(first), firstKeys);
        local().markBulkAssign(7, "Dr. C", 8, {0, 1, 2, 3}); // every group changes, and the search finds none
        sameAsSortedAnew();
    }

    // Adding a slide whose label is already known makes a second entry and returns its key.
    // Deleting by that key takes the repeat away and leaves the expected slide, in the memory copy
    // and, after the worker has finished, in the box.
    void rescanAndDuplicateRemoval()
    {
        QVERIFY(local().saveInitialSlides({item(1, "R;A1;1", 11)}));
        const QString dup = local().addSingleBulkItemToBox(item(1, "R;A1;1", 11, true));
        QCOMPARE(local().findItemsByLabelId("R;A1;1").size(), 2);
        local().deleteDuplicateSlide(dup);
        QCOMPARE(local().findItemsByLabelId("R;A1;1").size(), 1);
        local().waitForWrites();
        QVERIFY(!LocalBoxes::bulkScanBox().containsKey(dup));
        // A mismatch placeholder re-scanned as the right slide: the placeholder goes.
        const auto placeholder = local().addBarcodeMismatch("R;A1;9", item(-1, "R;A1;9", 0));
        BulkScanItem right = item(1, "R;A1;1", 11, true);
        local().reScanBarCodeMisMatch(right, *placeholder);
        QVERIFY(local().findItemsByLabelId("R;A1;9").isEmpty());
        QVERIFY(local().findItemsByLabelId("R;A1;1").first().item.isSlideVerified);
    }

    void failedBoxWriteIsReported()
    {
        // A box whose table goes away under it: the worker's write fails after the call returned.
        const QString name = QStringLiteral("bulk_scan_broken_box");
        const QByteArray key(32, 'b');
        // Removes what an interrupted earlier run may have left under this name, so that the box
        // starts out with its table.
        BoxStore::deleteBoxFromDisk(name);
        Box<BulkScanItem>& broken = BoxStore::openBox<BulkScanItem>(name, key);
        // Goes to the same encrypted file with the same key, beside the box that is already open.
        // The box does not notice that its table is gone until the worker tries to write.
        SqlCipherDatabase::open(BoxStore::pathOf(name), key)->exec("DROP TABLE entries;");
        {
            // The source takes its box and its key function from outside. Here it gets the broken
            // box and a function that returns the text unchanged, so the key is the label itself.
            // The inner block ends the source, the repository and the holder before the box they
            // refer to is deleted.
            BulkScanLocalSource source([&broken]() -> Box<BulkScanItem>& { return broken; },
                                       [](const QString& text) { return text; });
            BulkScanRepository repo(m_remote, source);
            // Needs to exist before the slide is added: it is the holder that turns the worker's
            // late failure into a message and a sound.
            CaseAssemblyBulkBloc bloc(repo);
            source.addSingleBulkItemToBox(item(1, "F;A;1;1", 11, true));
            // The memory copy has it at once; the box refusal is reported with the label.
            QCOMPARE(source.findItemsByLabelId("F;A;1;1").size(), 1);
            QTRY_COMPARE(lastSnack(), CaseAssemblyBulkBloc::kNotStored + "F;A;1;1");
            QCOMPARE(screen().sounds.last(), Sounds::errorBuzz);
        }
        BoxStore::deleteBoxFromDisk(name);
    }

    // ---- the state holder ------------------------------------------------------------------------------

    void scanOutcomes_data()
    {
        // The rows cover a slide found in the loaded list, one found there with its previous state
        // open, one the back end has to supply (200 + 2 = 202 records) and one that nobody knows.
        // For a known slide the expected label has the stored spelling; for an unknown one it is
        // the text as scanned.
        QTest::addColumn<QString>("scan");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("currentLabel");
        QTest::addColumn<int>("boxAfter");
        QTest::newRow("expected, trimmed, other case")
            << "  b24-1;a;1;2 " << QString() << "B24-1;A;1;2" << 200;
        QTest::newRow("previous state open")
            << "B24-10;A;1;1" << CaseAssemblyBulkBloc::kPreviousState << "B24-10;A;1;1" << 200;
        QTest::newRow("asked of the back end") << "X24-900;A;1;1" << QString() << "X24-900;A;1;1" << 202;
        QTest::newRow("matches nothing")
            << "Zz;9;9;9" << CaseAssemblyBulkBloc::kMismatch << "Zz;9;9;9" << 200;
    }
    // Follows a scan up to the moment the overlay opens; nothing is handed over or verified here.
    // The overlay opens in all four cases, including the mismatch, so that the user can see what
    // was scanned.
    void scanOutcomes()
    {
        QFETCH(QString, scan);
        QFETCH(QString, message);
        QFETCH(QString, currentLabel);
        QFETCH(int, boxAfter);
        auto bloc = loadedBloc();
        // Loading may have left messages behind. Clearing them makes an empty lastSnack() mean
        // that the scan itself said nothing.
        screen().snackBars.clear();
        bloc->add(SlideFetchRequested{scan, false, false, std::nullopt});
        QTRY_COMPARE(m_overlay.opened, 1);
        QCOMPARE(bloc->state().currentVerifiedSlide->item.slideSequenceLabel, currentLabel);
        QCOMPARE(lastSnack(), message);
        // The first sound is the one that confirms the scan, also when a message about the slide
        // follows.
        QCOMPARE(screen().sounds.first(), Sounds::success);
        QCOMPARE(local().count(), boxAfter);
        // The back end is asked with the text trimmed, in the letter case scanned.
        if (boxAfter == 200 && !message.isEmpty() && message == CaseAssemblyBulkBloc::kMismatch)
            QCOMPARE(
                backend().lastRequestTo(kCaseSlides)->query.queryItemValue("labelId", QUrl::FullyDecoded),
                QString("Zz;9;9;9"));
        // A scan inside the overlay opens none.
        bloc->add(SlideFetchRequested{"B24-2;A;1;1", true, false, std::nullopt});
        QTRY_COMPARE(bloc->state().currentVerifiedSlide->item.slideSequenceLabel, QString("B24-2;A;1;1"));
        QCOMPARE(m_overlay.opened, 1);
    }

    // Mismatches belong to no case, yet their records are handled by case id. Negative ids cannot
    // meet a real case, and different ones keep two mismatches from being taken for slides of one
    // case. The previous state counts as validated, so that such an entry does not get that
    // finding as well.
    void placeholdersHaveUniqueNegativeCases()
    {
        CaseAssemblyBulkBloc bloc(*m_repo);
        const BulkScanItem a = bloc.barcodeMismatchPlaceholder("A");
        const BulkScanItem b = bloc.barcodeMismatchPlaceholder("B");
        QVERIFY(a.caseId < 0 && b.caseId < 0 && a.caseId != b.caseId);
        QVERIFY(a.isBarCodeMisMatch && a.isPreviousStateValidated && !a.isDigitalPathEnabled);
        QCOMPARE(a.procedureName, QString("N/A"));
    }

    // Goes from scan to verified list and looks at the counts on the way. The case of "B24-3"
    // starts at 0 in the fake store, so one verified slide gives 1, on that slide and on its
    // neighbour that is still waiting.
    void handOverVerifiesAndCounts()
    {
        auto bloc = loadedBloc();
        scanAndHandOver(*bloc, "B24-3;A;1;1");
        QTRY_COMPARE(bloc->state().verifiedList.size(), 1);
        QCOMPARE(local().findItemsByLabelId("B24-3;A;1;1").first().item.verifiedSlides, 1);
        QCOMPARE(local().findItemsByLabelId("B24-3;A;1;2").first().item.verifiedSlides, 1);
        // A mismatch is stored as a verified entry of its own.
        scanAndHandOver(*bloc, "Q24-1;A;1;X");
        QTRY_COMPARE(bloc->state().verifiedList.size(), 2);
        QVERIFY(local().findItemsByLabelId("Q24-1;A;1;X").first().item.isBarCodeMisMatch);

        // Slides of one case handed over together count in turn; the slides not verified yet
        // carry the case's count.
        for (const QString label : {"B24-21;A;1;1", "B24-21;A;1;2", "B24-21;A;1;3"}) {
            // With the second argument true the scan counts as made inside the overlay and opens
            // none. The three slides therefore gather in currentScanList and are handed over by
            // one overlayClosed() call.
            bloc->add(SlideFetchRequested{label, true, false, std::nullopt});
            QTRY_COMPARE(bloc->state().currentVerifiedSlide->item.slideSequenceLabel, QString(label));
            bloc->currentScanList.append(*bloc->state().currentVerifiedSlide);
        }
        bloc->overlayClosed(BulkScanType::autoClose);
        QTRY_VERIFY(bloc->pendingVerifyList.isEmpty());
        QList<qint64> counts;
        for (int slide = 1; slide <= 5; ++slide)
            counts << local()
                          .findItemsByLabelId(QStringLiteral("B24-21;A;1;%1").arg(slide))
                          .first()
                          .item.verifiedSlides;
        // Although they are handed over at once, the slides are counted one after the other: 1, 2,
        // 3. Slides 4 and 5 of the case were not scanned and carry the final count of 3.
        QCOMPARE(counts, (QList<qint64>{1, 2, 3, 3, 3}));
        QTRY_VERIFY(!bloc->isBusy());
    }

    // A label scanned again must add an entry and leave the first one alone. The test does it
    // twice, the second time with a search active that shows nothing, since a check against the
    // visible list would then miss the slide already verified.
    void duplicateGetsItsOwnEntryEvenUnderASearch()
    {
        auto bloc = loadedBloc();
        scanAndHandOver(*bloc, "B24-4;A;1;1");
        QTRY_COMPARE(bloc->state().verifiedList.size(), 1);
        screen().snackBars.clear();
        bloc->add(SlideFetchRequested{"B24-4;A;1;1", false, false, std::nullopt});
        QTRY_COMPARE(lastSnack(), CaseAssemblyBulkBloc::kDuplicate);
        // The overlay shows the repeat as a duplicate; the box marks none while one entry exists.
        QVERIFY(bloc->state().currentVerifiedSlide->item.isDuplicateSlide);
        QVERIFY(!local().findItemsByLabelId("B24-4;A;1;1").first().item.isDuplicateSlide);
        bloc->currentScanList.append(*bloc->state().currentVerifiedSlide);
        m_overlay.close(BulkScanType::autoClose);
        // The repeat is stored on hand-over. From then on both entries carry the duplicate mark,
        // the earlier one included.
        QTRY_COMPARE(local().findItemsByLabelId("B24-4;A;1;1").size(), 2);
        for (const BulkEntry& e : local().findItemsByLabelId("B24-4;A;1;1"))
            QVERIFY(e.item.isDuplicateSlide);
        // Under a search that hides the slide, a repeated scan still never overwrites it.
        bloc->add(SearchVerifiedListRequested{"no such text", false});
        QTRY_VERIFY(bloc->state().verifiedList.isEmpty());
        bloc->add(SlideFetchRequested{"B24-4;A;1;1", false, false, std::nullopt});
        QTRY_VERIFY(bloc->state().currentVerifiedSlide);
        bloc->currentScanList.append(*bloc->state().currentVerifiedSlide);
        m_overlay.close(BulkScanType::nextClose);
        QTRY_COMPARE(local().findItemsByLabelId("B24-4;A;1;1").size(), 3);
        int verified = 0;
        for (const BulkEntry& e : local().findItemsByLabelId("B24-4;A;1;1"))
            verified += e.item.isSlideVerified;
        QCOMPARE(verified, 3);
    }

    // ---- the validation run ---------------------------------------------------------------------------

    void everyCaseOfAHandOverIsValidated()
    {
        // Three slides of two cases handed over together give two requests, one for each case, and
        // the first of them lists both slides of its case.
        auto bloc = loadedBloc();
        for (const QString label : {"B24-5;A;1;1", "B24-5;A;1;2", "B24-7;A;1;1"}) {
            bloc->add(SlideFetchRequested{label, true, false, std::nullopt});
            QTRY_COMPARE(bloc->state().currentVerifiedSlide->item.slideSequenceLabel, QString(label));
            bloc->currentScanList.append(*bloc->state().currentVerifiedSlide);
        }
        bloc->overlayClosed(BulkScanType::autoClose);
        QTRY_COMPARE(backend().requestsTo(kValidate).size(), 2);
        QTRY_VERIFY(!bloc->isBusy() && bloc->state().validationResults.size() == 2);
        const QJsonObject body = backend().requestsTo(kValidate).at(0).json();
        // The types matter as much as the values, since a JSON string and a JSON number never
        // compare equal: the organization goes out as text, the account as a number.
        QCOMPARE(body.value("labOrgId"), QJsonValue("101"));
        QCOMPARE(body.value("labAccountId"), QJsonValue(5101));
        QCOMPARE(body.value("slidesInput").toArray().size(), 2);
        QTRY_COMPARE(bloc->state().verifiedList.size(), 3);
        // The "Partial Scan" finding fails its slide; verdicts without rules fail nothing.
        const auto categories = CaseAssemblyBulkBloc::failedCategoryList(bloc->state());
        QCOMPARE(CaseAssemblyBulkBloc::failedList(bloc->state()).size(), 1);
        QCOMPARE(categories.value(FailedBulkCategory::partialScan).size(), 1);
        QCOMPARE(categories.value(FailedBulkCategory::partialScan).first().item.slideSequenceLabel,
                 QString("B24-5;A;1;1"));
        QVERIFY(bloc->pendingVerifyList.isEmpty());
    }

    // Two validations of one case out at once: its verdicts are the newer one's, whichever reply
    // lands last.
    void theNewestValidationOfACaseDecides_data()
    {
        QTest::addColumn<bool>("olderLandsLast");
        QTest::newRow("the older reply lands last") << true;
        QTest::newRow("the older reply lands first") << false;
    }
    void theNewestValidationOfACaseDecides()
    {
        QFETCH(bool, olderLandsLast);
        auto bloc = loadedBloc();
        // With one reply held, the second validation is answered straight away and the first,
        // released later, lands last. With two held, both wait, and releasing the first alone lets
        // the older reply land before the newer one.
        backend().setFault(kValidate, fake::Fault{.remaining = olderLandsLast ? 1 : 2, .hold = true});
        scanAndHandOver(*bloc, "B24-5;A;1;1");
        QTRY_COMPARE(backend().heldCount(kValidate), 1);
        // The whole case scanned by the next hand-over: the back end finds nothing missing.
        QJsonObject verdicts = backend().store().value("bulkscan/verdicts").toObject();
        verdicts.remove("B24-5;A;1;1");
        backend().store().insert("bulkscan/verdicts", verdicts);
        scanAndHandOver(*bloc, "B24-5;A;1;2");
        QTRY_COMPARE(backend().requestsTo(kValidate).size(), 2);
        if (olderLandsLast) {
            settle(200); // the newer reply has landed
            backend().releaseHeld(kValidate);
        } else {
            QTRY_COMPARE(backend().heldCount(kValidate), 2);
            backend().releaseFirstHeld(kValidate);
            settle(200);
            // The older reply has landed, but a newer request for the case is still out. It must
            // not end the waiting, or the cards would show a verdict that is already out of date.
            QVERIFY(!bloc->state().validateIds.isEmpty()); // its cards wait for the newer reply
            backend().releaseHeld(kValidate);
        }
        QTRY_VERIFY(!bloc->isBusy() && bloc->state().validateIds.isEmpty());
        // Gives a reply that might still be on its way the time to do harm before the list of
        // failures is checked.
        settle(100);
        QVERIFY(CaseAssemblyBulkBloc::failedList(bloc->state()).isEmpty());
    }

    // The digital switch flips the mark of the entry whose card was tapped, and only the mark:
    // the card's copy may be older than the box (an assignment written meanwhile), and a label
    // scanned twice has two entries.
    void theDigitalSwitchChangesOnlyTheTappedEntrysMark()
    {
        // Two hand-overs of one label leave two verified entries with separate keys, so that a
        // change made by label instead of by key would touch both and be noticed.
        auto bloc = loadedBloc();
        const QString label = "B24-4;A;1;1";
        scanAndHandOver(*bloc, label);
        scanAndHandOver(*bloc, label);
        QTRY_VERIFY(!bloc->isBusy());
        QList<BulkEntry> verified;
        for (const BulkEntry& e : local().findItemsByLabelId(label))
            if (e.item.isSlideVerified)
                verified.append(e);
        QCOMPARE(verified.size(), 2);
        // The tapped entry is the copy taken before the loop and is meant to be out of date: user
        // id 9999 is written to the box after it. Should the switch store that copy, the id would
        // be lost.
        for (const BulkEntry& tapped : verified) {
            // An assignment lands in the box after the card was drawn.
            BulkScanItem assigned = local().entry(tapped.key)->item;
            assigned.pathUserId = 9999;
            QVERIFY(local().updateEntry(tapped.key, assigned));
            // Picks the other one of the two entries and reads it afresh, since the round before
            // has already changed it. It has to be equal to this copy after the switch.
            const BulkEntry other =
                *local().entry(verified.at(tapped.key == verified.first().key ? 1 : 0).key);
            bloc->add(SlideMarkedAsDigital{tapped});
            const BulkScanItem after = local().entry(tapped.key)->item;
            // The mark is turned over with respect to the tapped card. The result is read without
            // waiting, so the switch has to act before add() returns.
            QCOMPARE(after.isDigitalSlide, !tapped.item.isDigitalSlide);
            QCOMPARE(after.pathUserId, 9999);
            QCOMPARE(local().entry(other.key)->item, other.item);
        }
    }

    void previousStateRule_data()
    {
        QTest::addColumn<bool>("overrideAllowed");
        QTest::newRow("override allowed") << true;
        QTest::newRow("override not allowed") << false;
    }
    // The answer of the override rule decides which actions a slide with an open previous state is
    // offered: "Override" is listed only when it is allowed, "Remove" in both cases. The slide
    // counts as failed either way.
    void previousStateRule()
    {
        QFETCH(bool, overrideAllowed);
        m_overrideAllowed = overrideAllowed;
        auto bloc = loadedBloc();
        scanAndHandOver(*bloc, "B24-10;A;1;1");
        QTRY_VERIFY(bloc->state().validationResults.contains(80009) && !bloc->isBusy());
        const ValidationResultModal v = bloc->state().validationResults.value(80009).first();
        QStringList names;
        for (const ValidationRuleResult& r : v.rulesResults)
            names << r.actionName;
        const QStringList expected = overrideAllowed
                                         ? QStringList{"Remove", "Override", "Previous State Not Validated"}
                                         : QStringList{"Remove", "Previous State Not Validated"};
        QCOMPARE(names, expected);
        QTRY_COMPARE(CaseAssemblyBulkBloc::failedCategoryList(bloc->state())
                         .value(FailedBulkCategory::previousStateNotValidated)
                         .size(),
                     1);
    }

    // A mismatch has no case the back end could judge, so the verdict is made on this side. The
    // back end is new for each test, so the zero means that no validation at all was sent.
    void mismatchFailsWithoutARequest()
    {
        auto bloc = loadedBloc();
        scanAndHandOver(*bloc, "Q24-1;A;1;X");
        QTRY_COMPARE(CaseAssemblyBulkBloc::failedCategoryList(bloc->state())
                         .value(FailedBulkCategory::barcodeMismatch)
                         .size(),
                     1);
        QCOMPARE(backend().requestsTo(kValidate).size(), 0);
        QTRY_COMPARE(CaseAssemblyBulkBloc::failedList(bloc->state()).size(), 1);
    }

    // No answer must not read as "nothing found". The case is listed as unanswered and counts
    // among the failures that hold up the save until a validation gets through.
    void failedValidationIsNotAPass()
    {
        auto bloc = loadedBloc();
        // Carries no limit on how often it applies, so the repeated validation below fails too,
        // until clearFaults().
        backend().setFault(kValidate, fake::Fault{.status = 500});
        scanAndHandOver(*bloc, "B24-8;A;1;1");
        QTRY_COMPARE(lastSnack(), CaseAssemblyBulkBloc::kValidationFailed);
        QTRY_COMPARE(CaseAssemblyBulkBloc::failedList(bloc->state()).size(), 1);
        QCOMPARE(CaseAssemblyBulkBloc::unansweredCases(bloc->state()), QList<qint64>{80007});
        QCOMPARE(bloc->failedCountForSave(), 1);

        // Finish validates such a case again first: still no answer keeps it failed...
        const qsizetype sent = backend().requestsTo(kValidate).size();
        result(bloc->revalidateUnanswered());
        QCOMPARE(backend().requestsTo(kValidate).size(), sent + 1);
        QCOMPARE(bloc->failedCountForSave(), 1);
        // ...an answer settles it; a case that was answered is not asked again.
        backend().clearFaults();
        result(bloc->revalidateUnanswered());
        QCOMPARE(backend().requestsTo(kValidate).size(), sent + 2);
        QVERIFY(CaseAssemblyBulkBloc::unansweredCases(bloc->state()).isEmpty());
        QCOMPARE(bloc->failedCountForSave(), 0);
        result(bloc->revalidateUnanswered());
        QCOMPARE(backend().requestsTo(kValidate).size(), sent + 2);
    }

    void duplicatesWithServerVerdicts()
    {
        // Two hand-overs of the same slide mean two validations of its case. What the back end
        // says and the duplicate mark, which comes from the run, have to end up together in the
        // verdicts of that case.
        auto bloc = loadedBloc();
        scanAndHandOver(*bloc, "B24-11;A;1;1");
        scanAndHandOver(*bloc, "B24-11;A;1;1");
        QTRY_COMPARE(backend().requestsTo(kValidate).size(), 2);
        QTRY_VERIFY(!bloc->isBusy());
        QTRY_COMPARE(CaseAssemblyBulkBloc::failedCategoryList(bloc->state())
                         .value(FailedBulkCategory::duplicateDetected)
                         .size(),
                     2);
        for (const ValidationResultModal& v : bloc->state().validationResults.value(80010))
            if (v.slideLabelId == "B24-11;A;1;1") {
                QVERIFY(v.isDuplicateSlide);
                // The duplicate rule is added to the actions of the verdict, as the second one,
                // and replaces nothing. Verdicts for other labels of the case may be present,
                // hence the filter on the label.
                QCOMPARE(v.rulesResults.size(), 2);
                QCOMPARE(v.rulesResults.at(1).actionName, QString("Duplicate Slide"));
            }
        for (const BulkEntry& e : local().findItemsByLabelId("B24-11;A;1;1"))
            QVERIFY(e.item.isDuplicateSlide);
    }

    // ---- actions and save ---------------------------------------------------------------------------

    void isolateTogglesTheCaseReasonOnOneSlide()
    {
        // Isolation belongs to the case and the reason to one slide. Isolating "B24-12;A;1;2"
        // marks its two verified neighbours too, but "cracked" is stored on the chosen slide
        // alone.
        auto bloc = loadedBloc();
        for (const QString label : {"B24-12;A;1;1", "B24-12;A;1;2", "B24-12;A;1;3"})
            scanAndHandOver(*bloc, label);
        QTRY_COMPARE(bloc->state().verifiedList.size(), 3);
        const BulkEntry chosen = local().findItemsByLabelId("B24-12;A;1;2").first();
        bloc->add(ValidationActionSubmitted{chosen, ValidationActionEnum::isolate, "cracked"});
        for (const QString label : {"B24-12;A;1;1", "B24-12;A;1;2", "B24-12;A;1;3"})
            QVERIFY(local().findItemsByLabelId(label).first().item.isIsolated);
        QCOMPARE(local().findItemsByLabelId("B24-12;A;1;2").first().item.isolateReason, QString("cracked"));
        QVERIFY(local().findItemsByLabelId("B24-12;A;1;1").first().item.isolateReason.isEmpty());
        // A validation run does not release the isolation.
        bloc->add(RunValidationRequested{ValidationExecutionType::none, chosen});
        QTRY_VERIFY(!bloc->isBusy());
        QVERIFY(local().findItemsByLabelId("B24-12;A;1;1").first().item.isIsolated);
        // The same action a second time releases the whole case. It is sent with the entry read
        // again from the box, since the copy in chosen dates from before the isolation.
        bloc->add(ValidationActionSubmitted{local().findItemsByLabelId("B24-12;A;1;2").first(),
                                            ValidationActionEnum::isolate, QString()});
        for (const QString label : {"B24-12;A;1;1", "B24-12;A;1;2", "B24-12;A;1;3"})
            QVERIFY(!local().findItemsByLabelId(label).first().item.isIsolated);
    }

    // Goes through the actions on one label in sequence, each step starting from what the step
    // before left: two entries, then one, then ignored, digital, with a reason, and finally taken
    // back. Between the steps that validate and those that must not, the test waits until the
    // holder is idle, so that the request counts can be relied on.
    void removeIgnoreDigitalAndReason()
    {
        auto bloc = loadedBloc();
        scanAndHandOver(*bloc, "B24-13;A;1;1");
        scanAndHandOver(*bloc, "B24-13;A;1;1");
        QTRY_COMPARE(local().findItemsByLabelId("B24-13;A;1;1").size(), 2);
        QTRY_VERIFY(!bloc->isBusy());
        // Remove of a duplicate deletes that entry only.
        BulkEntry duplicate = local().findItemsByLabelId("B24-13;A;1;1").last();
        QVERIFY(duplicate.item.isDuplicateSlide);
        bloc->add(ValidationActionSubmitted{duplicate, ValidationActionEnum::remove, QString()});
        QTRY_COMPARE(local().findItemsByLabelId("B24-13;A;1;1").size(), 1);
        // Two validations came from the two hand-overs and the third from the removal, as the case
        // has one entry fewer than when it was last judged.
        QTRY_COMPARE(backend().requestsTo(kValidate).size(), 3); // its case is validated again
        QTRY_VERIFY(!bloc->isBusy());
        settle(100);
        // Ignore drops the verdicts of the label everywhere and validates nothing.
        const qsizetype validations = backend().requestsTo(kValidate).size();
        bloc->add(ValidationActionSubmitted{local().findItemsByLabelId("B24-13;A;1;1").first(),
                                            ValidationActionEnum::ignore, QString()});
        QVERIFY(bloc->state().ignoredSlides.contains("B24-13;A;1;1"));
        settle(100);
        QCOMPARE(backend().requestsTo(kValidate).size(), validations);
        // A digital mark is not a verification.
        const int counted = local().findItemsByLabelId("B24-13;A;1;1").first().item.verifiedSlides;
        bloc->add(SlideMarkedAsDigital{local().findItemsByLabelId("B24-13;A;1;1").first()});
        QVERIFY(local().findItemsByLabelId("B24-13;A;1;1").first().item.isDigitalSlide);
        QCOMPARE(local().findItemsByLabelId("B24-13;A;1;1").first().item.verifiedSlides, counted);
        // The override reason is stored for the save.
        bloc->add(
            PreviousStateReasonSubmitted{"recut ok", local().findItemsByLabelId("B24-13;A;1;1").first()});
        QCOMPARE(local().findItemsByLabelId("B24-13;A;1;1").first().item.overrideReason, QString("recut ok"));
        // Remove of a verified slide takes it back and out of the ignored labels.
        bloc->add(ValidationActionSubmitted{local().findItemsByLabelId("B24-13;A;1;1").first(),
                                            ValidationActionEnum::remove, QString()});
        QVERIFY(!local().findItemsByLabelId("B24-13;A;1;1").first().item.isSlideVerified);
        QVERIFY(!bloc->state().ignoredSlides.contains("B24-13;A;1;1"));
        QTRY_VERIFY(!screen().isLoaderVisible());
    }

    // Assigning one slide reads its case again from the back end, this time with the case id in
    // the query: 80013 for "B24-14".
    void singleAssignFetchesTheCase()
    {
        auto bloc = loadedBloc();
        scanAndHandOver(*bloc, "B24-14;A;1;1");
        QTRY_VERIFY(!bloc->isBusy());
        bloc->add(BulkItemAssignSubmitted{local().findItemsByLabelId("B24-14;A;1;1").first(), true});
        QTRY_VERIFY(backend().lastRequestTo(kCaseSlides) &&
                    backend().lastRequestTo(kCaseSlides)->query.queryItemValue("caseId") == "80013");
        QTRY_VERIFY(!screen().isLoaderVisible());
        // The assigned slide's case is validated again; the run ends before the test does.
        QTRY_COMPARE(backend().requestsTo(kValidate).size(), 2);
        QTRY_VERIFY(!bloc->isBusy());
        settle(100);
    }

    void saveSendsEveryVerifiedSlide_data()
    {
        QTest::addColumn<qint64>("packageId");
        QTest::newRow("no package") << qint64(0);
        QTest::newRow("package") << qint64(4401);
    }
    // What is saved comes from the whole run and not from the list on display. The search leaves
    // one of two slides visible, and the body still has both.
    void saveSendsEveryVerifiedSlide()
    {
        QFETCH(qint64, packageId);
        auto bloc = loadedBloc();
        // Names pathologist 2001 as the package's own. Both slides scanned below belong to that
        // pathologist, so the package row is not turned down.
        bloc->add(LoadPrefillForAddToPackageRequested{true, 2001}); // both slides' pathologist
        scanAndHandOver(*bloc, "B24-15;A;1;1");
        scanAndHandOver(*bloc, "B24-16;A;1;1");
        QTRY_COMPARE(bloc->state().verifiedList.size(), 2);
        QTRY_VERIFY(!bloc->isBusy());
        // A search that shows one slide: both are saved.
        bloc->add(SearchVerifiedListRequested{"B24-15", false});
        QTRY_COMPARE(bloc->state().verifiedList.size(), 1);
        QCOMPARE(bloc->failedCountForSave(), 0);
        bloc->add(FinishBulkScanRequested{true, packageId});
        QTRY_COMPARE(lastSnack(), CaseAssemblyBulkBloc::kSaved);
        const QJsonArray saved = backend().store().value("caseassembly/saved").toArray();
        QCOMPARE(saved.size(), 1);
        const QJsonObject body = saved.at(0).toObject();
        QCOMPARE(body.value("labOrgId"), QJsonValue("101"));
        QCOMPARE(body.value("scannedSlideDetails").toArray().size(), 2);
        QCOMPARE(body.value("scannedSlideDetails")[0]["labAccountId"], QJsonValue(5101));
        // Without a package the key is left out altogether; it is not sent as 0.
        QCOMPARE(body.contains("packageId"), packageId != 0);
        QTRY_VERIFY(!bloc->state().isSaveLoading);
    }

    // A package takes only slides of its pathologist, judged on the whole run whatever the search:
    // neither Finish nor the session end saves another pathologist's slides into it, nor saves
    // into a package without slides (no pathologist to compare with).
    void addToPackageSaveNeedsThePackagesPathologist_data()
    {
        QTest::addColumn<qint64>("packagePathID");
        QTest::addColumn<QString>("other");     // the second case scanned
        QTest::addColumn<bool>("atSessionEnd"); // else Finish
        QTest::addColumn<bool>("saved");
        // "B24-17" has no pathologist, so it does not fit a package of pathologist 2001. The row
        // with a package pathologist of 0 uses two slides of 2001 that agree with each other and
        // is still refused, as there is nothing to compare them with.
        QTest::newRow("finish, other case searched away") << qint64(2001) << "B24-17;A;1;1" << false << false;
        QTest::newRow("session end, other case") << qint64(2001) << "B24-17;A;1;1" << true << false;
        QTest::newRow("session end, package without slides") << qint64(0) << "B24-16;A;1;1" << true << false;
        QTest::newRow("finish, every slide the package's") << qint64(2001) << "B24-16;A;1;1" << false << true;
        QTest::newRow("session end, every slide the package's")
            << qint64(2001) << "B24-16;A;1;1" << true << true;
    }
    void addToPackageSaveNeedsThePackagesPathologist()
    {
        QFETCH(qint64, packagePathID);
        QFETCH(QString, other);
        QFETCH(bool, atSessionEnd);
        QFETCH(bool, saved);
        auto bloc = loadedBloc();
        bloc->add(LoadPrefillForAddToPackageRequested{true, packagePathID});
        // The save at the session's end takes no arguments, so the package has to be known to the
        // holder beforehand. Finish brings the same package with its event.
        bloc->setFinishTarget(true, 4401);
        scanAndHandOver(*bloc, "B24-15;A;1;1"); // pathologist 2001
        scanAndHandOver(*bloc, other);          // B24-17 unassigned, B24-16 pathologist 2001
        QTRY_VERIFY(!bloc->isBusy());
        // No validation finding stands in the way of the save. If it is refused below, the
        // pathologist check is the reason.
        QCOMPARE(bloc->failedCountForSave(), 0);
        bloc->add(SearchVerifiedListRequested{"B24-15", false});
        QTRY_COMPARE(bloc->state().verifiedList.size(), 1);
        if (atSessionEnd) {
            QCOMPARE(result(bloc->saveBeforeSessionEnd(), 10000), saved);
        } else {
            QList<bool> ends;
            // Connected before the event is added, so that an end reported at once is not missed.
            // The list also shows that exactly one end was reported.
            connect(bloc.get(), &CaseAssemblyBulkBloc::finishEnded, this, [&ends](bool s) { ends << s; });
            bloc->add(FinishBulkScanRequested{true, 4401});
            QTRY_COMPARE(ends, QList<bool>{saved});
        }
        QCOMPARE(backend().requestsTo(kSave).size(), saved ? 1 : 0);
        // The run is held on to exactly when it was not saved, so that a refusal costs the user
        // nothing: both slides are still verified in the box.
        QCOMPARE(bloc->holdsUnsavedRun(), !saved);
        if (!saved) {
            QCOMPARE(lastSnack(), CaseAssemblyBulkBloc::kOtherPathologist);
            QCOMPARE(local().verifiedCount(), 2);
        }
        QTRY_VERIFY(!screen().isLoaderVisible());
    }

    // A bulk assignment reassigns on the back end the cases of the run when its dialog opened: a
    // slide of another case scanned while it is out keeps its own pathologist.
    void bulkAssignmentReachesOnlyTheCasesItWasSentFor_data()
    {
        QTest::addColumn<QString>("scanned");      // while the assignment is out
        QTest::addColumn<bool>("handedOverFirst"); // before the assignment answers, else after
        QTest::addColumn<qint64>("pathUserId");    // the scanned slide's afterwards
        QTest::addColumn<int>("entries");          // of its label
        QTest::addColumn<qint64>("caseCount");     // verified slides of the assigned case
        QTest::newRow("other case, handed over first")
            << "B24-20;A;1;1" << true << qint64(0) << 1 << qint64(1);
        QTest::newRow("other case, handed over after")
            << "B24-20;A;1;1" << false << qint64(0) << 1 << qint64(1);
        // A slide of the assigned case that is scanned meanwhile takes the new pathologist in both
        // orders, and the case then has two verified slides. A slide of another case stays without
        // a pathologist and leaves the assigned case at 1.
        QTest::newRow("same case, handed over first")
            << "B24-17;A;1;2" << true << qint64(2001) << 1 << qint64(2);
        // The overlay's copy was made before the answer: the hand-over keeps the new pathologist,
        // and the slide counts once.
        QTest::newRow("same case, handed over after")
            << "B24-17;A;1;2" << false << qint64(2001) << 1 << qint64(2);
        // Scanning the same slide again adds a second entry with the new pathologist, but the case
        // still has one verified slide: a repeat does not count.
        QTest::newRow("same slide again, handed over after")
            << "B24-17;A;1;1" << false << qint64(2001) << 2 << qint64(1);
    }
    void bulkAssignmentReachesOnlyTheCasesItWasSentFor()
    {
        QFETCH(QString, scanned);
        QFETCH(bool, handedOverFirst);
        QFETCH(qint64, pathUserId);
        QFETCH(int, entries);
        QFETCH(qint64, caseCount);
        auto bloc = loadedBloc();
        bloc->add(LoadPrefillForAddToPackageRequested{true, 2001});
        scanAndHandOver(*bloc, "B24-17;A;1;1"); // no pathologist
        QTRY_VERIFY(!bloc->isBusy());
        SlidePackageDetailsModel package;
        PackageSlideModel first;
        first.pathUserId = 2001;
        first.pathAccountId = 3001;
        package.packageSlides = {first};
        // The dialog's request fixes the cases at the moment it is made, here the one case of the
        // run, 80016. The answer below carries this list back, so cases scanned in between are not
        // in it.
        const ShowPathAssignmentDialogEvent asked = bulkpackage::assignEvent(package, bloc->verifiedRun());
        QCOMPARE(asked.caseIds, std::optional<QString>("80016"));
        const BulkAssignToPackageRequested answer{"Dr. Mara Quint", {}, {}, 2001, 3001, *asked.caseIds};
        // Two orders of the same events. In the first the scanned slide is already in the box when
        // the assignment is answered. In the second it is still in the overlay, as a copy from
        // before the answer, and is handed over afterwards.
        if (handedOverFirst) {
            scanAndHandOver(*bloc, scanned);
            bloc->add(answer);
        } else {
            const int opened = m_overlay.opened;
            bloc->add(SlideFetchRequested{scanned, false, false, std::nullopt});
            QTRY_VERIFY(m_overlay.opened > opened);
            bloc->currentScanList.append(*bloc->state().currentVerifiedSlide);
            bloc->add(answer);
            m_overlay.close(BulkScanType::nextClose);
        }
        QTRY_VERIFY(bloc->pendingVerifyList.isEmpty() && !bloc->isBusy());
        QCOMPARE(local().findItemsByLabelId("B24-17;A;1;1").first().item.pathUserId, 2001);
        const QList<BulkEntry> stored = local().findItemsByLabelId(scanned);
        QCOMPARE(stored.size(), entries);
        for (const BulkEntry& e : stored) {
            QVERIFY(e.item.isSlideVerified);
            QCOMPARE(e.item.pathUserId, pathUserId);
        }
        // The run fits the package only if the slide scanned meanwhile has the package's
        // pathologist as well. One slide of another case without a pathologist is enough to spoil
        // it.
        QCOMPARE(bloc->runFitsPackage(), pathUserId == 2001);
        // The third slide of the case is not scanned in any of the rows. As a waiting slide it
        // carries the case's count, which makes it the place to read that count.
        QCOMPARE(local().findItemsByLabelId("B24-17;A;1;3").first().item.verifiedSlides, caseCount);
        QCOMPARE(local().findItemsByLabelId(scanned).last().item.verifiedSlides,
                 scanned.startsWith("B24-17") ? caseCount : 1);
        QTRY_VERIFY(!screen().isLoaderVisible());
    }

    // Two ways for a save to fail before anything is stored: the back end refuses it, and there is
    // no laboratory to save for. Both end with the same message, and after the refusal the
    // verified slide is still there.
    void refusedSaveKeepsTheData()
    {
        auto bloc = loadedBloc();
        scanAndHandOver(*bloc, "B24-17;A;1;1");
        QTRY_VERIFY(!bloc->isBusy());
        backend().setFault("/api/v1/caseassembly/savescannedslides", fake::Fault{.status = 500});
        bloc->add(FinishBulkScanRequested{false, 0});
        QTRY_COMPARE(lastSnack(), CaseAssemblyBulkBloc::kSaveFailed);
        QCOMPARE(local().verifiedCount(), 1);
        SharedPref::instance().setLaboratory(std::nullopt);
        // The second attempt is expected to show the same text as the first. Without clearing, the
        // old message would satisfy the wait at once.
        screen().snackBars.clear();
        bloc->add(FinishBulkScanRequested{false, 0});
        QTRY_COMPARE(lastSnack(), CaseAssemblyBulkBloc::kSaveFailed);
        QTRY_VERIFY(!screen().isLoaderVisible());
    }

    // A Finish whose save went out unanswered keeps the run; the next Finish reads the expected
    // slides back and sends only those no save handed over.
    void finishAfterAnUnansweredSaveHandsOverOnce_data()
    {
        QTest::addColumn<bool>("applied");   // the first save reached the store
        QTest::addColumn<bool>("readFails"); // the read before the second try fails once
        QTest::newRow("applied, reply lost: not sent again") << true << false;
        QTest::newRow("never ran: sent again") << false << false;
        QTest::newRow("read fails: nothing sent until it is read") << true << true;
    }
    // A lost connection does not tell whether the save took effect, and the two faults stand for
    // the two possibilities. The holder cannot tell them apart from the reply, so it has to ask
    // what the back end still expects before it sends again.
    void finishAfterAnUnansweredSaveHandsOverOnce()
    {
        QFETCH(bool, applied);
        QFETCH(bool, readFails);
        auto bloc = loadedBloc();
        scanAndHandOver(*bloc, "B24-15;A;1;1");
        scanAndHandOver(*bloc, "B24-16;A;1;1");
        QTRY_COMPARE(bloc->state().verifiedList.size(), 2);
        QTRY_VERIFY(!bloc->isBusy());
        QList<bool> ends;
        connect(bloc.get(), &CaseAssemblyBulkBloc::finishEnded, this, [&ends](bool saved) { ends << saved; });
        fake::Fault lost =
            applied ? fake::Fault{.appliedReplyLost = true} : fake::Fault{.closeWithoutReply = true};
        // Limited to the first save, so that a second one, if it is sent, goes through.
        lost.remaining = 1;
        backend().setFault(kSave, lost);
        bloc->add(FinishBulkScanRequested{false, 0});
        QTRY_COMPARE(ends, QList<bool>{false});
        // The message says that the outcome is unconfirmed, which is different from the one for a
        // refused save. The run stays held with both slides verified.
        QCOMPARE(lastSnack(), Written::kNotConfirmed);
        QVERIFY(bloc->holdsUnsavedRun());
        QCOMPARE(local().verifiedCount(), 2);
        QTRY_VERIFY(!screen().isLoaderVisible());

        if (readFails) {
            // When the question to the back end fails as well, nothing may be sent: the number of
            // saves stays at 1 and the run ends a second time without being saved.
            backend().setFault(kSlides, fake::Fault{.status = 500, .remaining = 1});
            bloc->add(FinishBulkScanRequested{false, 0});
            QTRY_COMPARE(ends, (QList<bool>{false, false}));
            QCOMPARE(lastSnack(), Written::kNotConfirmed);
            QCOMPARE(backend().requestsTo(kSave).size(), 1);
            QVERIFY(bloc->holdsUnsavedRun());
        }
        bloc->add(FinishBulkScanRequested{false, 0});
        QTRY_COMPARE(ends.size(), readFails ? 3 : 2);
        QVERIFY(ends.last());
        QCOMPARE(lastSnack(), CaseAssemblyBulkBloc::kSaved);
        // If the first save was applied, the second Finish sends nothing and still reports
        // success, so one request is the total. If it never ran, the second request carries the
        // slides.
        QCOMPARE(backend().requestsTo(kSave).size(), applied ? 1 : 2);
        QVERIFY(!bloc->holdsUnsavedRun());
        // Each slide handed over once.
        QMap<qint64, int> handedOver;
        // Adds up the material ids over all saved bodies. A slide sent twice would show as 2, and
        // one that was lost would be missing from the map.
        for (const QJsonValue& saved : backend().store().value("caseassembly/saved").toArray())
            for (const QJsonValue& slide : saved["scannedSlideDetails"].toArray())
                ++handedOver[slide["slideMaterialId"].toInteger()];
        QCOMPARE(handedOver, (QMap<qint64, int>{{500070, 1}, {500075, 1}}));
        QTRY_VERIFY(!screen().isLoaderVisible());
    }

    // A session's end saves a run as Finish would; a run that Finish refuses is not saved, and the
    // holder says so (the user then stays signed in with it).
    void sessionEndSave()
    {
        auto bloc = loadedBloc();
        QVERIFY(result(bloc->saveBeforeSessionEnd())); // nothing verified: nothing to save
        scanAndHandOver(*bloc, "B24-5;A;1;1");         // "Partial Scan"
        QTRY_VERIFY(!bloc->isBusy());
        // The finding on "B24-5" blocks this save just as it blocks Finish: false comes back, the
        // run stays held and nothing reaches the store.
        QVERIFY(!result(bloc->saveBeforeSessionEnd()));
        QCOMPARE(lastSnack(), CaseAssemblyBulkBloc::kFinishValidation);
        QVERIFY(bloc->holdsUnsavedRun());
        QCOMPARE(backend().store().value("caseassembly/saved").toArray().size(), 0);
        // Scans still in the overlay are handed over and saved with the rest.
        bloc->add(ValidationActionSubmitted{local().findItemsByLabelId("B24-5;A;1;1").first(),
                                            ValidationActionEnum::ignore, QString()});
        bloc->add(SlideFetchRequested{"B24-18;A;1;1", false, false, std::nullopt});
        QTRY_VERIFY(m_overlay.shown);
        // The overlay is left open on purpose, with this slide still in its list. The save has to
        // close the hand-over itself before it looks at the run.
        bloc->currentScanList.append(*bloc->state().currentVerifiedSlide);
        QVERIFY(result(bloc->saveBeforeSessionEnd(), 10000));
        QVERIFY(!bloc->holdsUnsavedRun());
        const QJsonArray saved = backend().store().value("caseassembly/saved").toArray();
        QCOMPARE(saved.size(), 1);
        // The two slides are "B24-5", whose finding was ignored, and "B24-18", which came from the
        // open overlay. They go out in one save.
        QCOMPARE(saved.first().toObject().value("scannedSlideDetails").toArray().size(), 2);
    }

    // A reply still out when the bulk screen closes or the session ends writes nothing into the
    // box: it stays empty, or holds only what the next run loaded.
    void closingDropsLateBoxWrites_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("reopened");
        QTest::newRow("expected slides") << "reload" << kSlides << false;
        QTest::newRow("expected slides, reopened") << "reload" << kSlides << true;
        QTest::newRow("label look-up") << "scan" << kCaseSlides << false;
        QTest::newRow("assignment re-read, reopened") << "assign" << kCaseSlides << true;
    }
    // Holds back one reply, closes the run while it is out and, in two of the rows, starts another
    // one. The late reply then belongs to a run that no longer exists and must not be written,
    // whether the box is empty or already filled again.
    void closingDropsLateBoxWrites()
    {
        QFETCH(QString, request);
        QFETCH(QString, route);
        QFETCH(bool, reopened);
        auto bloc = loadedBloc();
        if (request == "assign") {
            scanAndHandOver(*bloc, "B24-14;A;1;1");
            QTRY_VERIFY(!bloc->isBusy());
        }
        const qsizetype asked = backend().requestsTo(route).size();
        // Applies to one request only. When the run is reopened, its own load is answered without
        // delay and is complete before the old reply arrives.
        backend().setFault(route, fake::Fault{.delayMs = 1000, .remaining = 1});
        if (request == "reload")
            bloc->add(FetchBulkListRequested{false});
        else if (request == "scan")
            bloc->add(SlideFetchRequested{"X24-900;A;1;1", false, false, std::nullopt});
        else
            bloc->add(BulkItemAssignSubmitted{local().findItemsByLabelId("B24-14;A;1;1").first(), true});
        // Makes sure that the request has left before the run is closed. Closing earlier would
        // leave no late reply to test.
        QTRY_COMPARE(backend().requestsTo(route).size(), asked + 1);
        bloc->add(ClearBulkListCacheRequested{});
        // Counting is not enough after a reopening: the old reply brings the same 200 slides, and
        // writing them again would leave the number unchanged. The stamps would differ, as a new
        // write gives a new version.
        const auto stamps = [this] {
            QList<quint64> out;
            for (const BulkEntry& e : local().getAllBulkList())
                out.append(e.stamp);
            return out;
        };
        QList<quint64> loaded;
        if (reopened) {
            bloc->add(FetchBulkListRequested{false});
            QTRY_VERIFY(bloc->state().originalBoxList.size() == 200 && !bloc->state().isLoading);
            loaded = stamps();
        }
        // Longer than the delay of 1000 ms, so the late reply has arrived by the time the box is
        // checked.
        settle(1300);
        QCOMPARE(local().count(), reopened ? 200 : 0);
        QCOMPARE(boxCount(), reopened ? 200 : 0);
        QCOMPARE(stamps(), loaded);
    }

    // Emptied while a replacement is still on the worker: the box and its memory copy stay empty.
    void emptyingDuringAReplacementWins()
    {
        auto running = test::start(local().replaceAll({item(1, "G;A;1;1", 11)}));
        // Called while the worker may still be writing the replacement. The clearing is the later
        // request and has to win; the replacement then reports false, as its result no longer
        // stands.
        local().clearBulkListInBox();
        QTRY_VERIFY(running->finished);
        QCOMPARE(running->value, std::optional<bool>(false));
        QCOMPARE(local().count(), 0);
        QCOMPARE(boxCount(), 0);
    }

    // Closing sets the state back to its defaults at once and empties the list. The look-up that
    // answers 400 ms later must neither open the overlay nor bring back a current slide; the wait
    // of 700 ms lets it land first.
    void closingEmptiesAndDropsLateReplies()
    {
        auto bloc = loadedBloc();
        backend().setFault(kCaseSlides, fake::Fault{.delayMs = 400, .remaining = 1});
        bloc->add(SlideFetchRequested{"X24-900;A;1;1", false, false, std::nullopt});
        QTRY_COMPARE(backend().requestsTo(kCaseSlides).size(), 1);
        bloc->add(ClearBulkListCacheRequested{});
        QCOMPARE(local().count(), 0);
        QCOMPARE(bloc->state(), CaseAssemblyBulkState{});
        settle(700);
        QCOMPARE(m_overlay.opened, 0);
        QVERIFY(!bloc->state().currentVerifiedSlide);
        // Tabs: the same tab emits nothing; another resets the category.
        bloc->add(FailedCategoryOnChange{FailedBulkCategory::partialScan});
        // The state is at its defaults after closing, so this tab is the one already selected and
        // the chosen category survives. Changing to the failed tab then sets the category back to
        // all.
        bloc->add(BulkModeTabChanged{BulkModeTab::scanned});
        QCOMPARE(bloc->state().failedCategoryBy, FailedBulkCategory::partialScan);
        bloc->add(BulkModeTabChanged{BulkModeTab::failed});
        QCOMPARE(bloc->state().failedCategoryBy, FailedBulkCategory::all);
        // Two texts for an enum value: textForm gives the type and the value's name joined by a
        // dot, while label gives the wording for display.
        QCOMPARE(bulkenums::textForm(FailedBulkCategory::pathologistMismatchPackage),
                 QString("FailedBulkCategory.pathologistMismatchPackage"));
        QCOMPARE(bulkenums::label(BulkListGroupBy::byPathologist), QString("Pathologist"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed; messages, sounds and the loader
// go to the recording screen. The include that follows is required because a class with Q_OBJECT
// is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBulkScanBox)
#include "tst_bulk_scan_box.moc"
