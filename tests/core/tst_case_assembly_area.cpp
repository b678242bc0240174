// The case-assembly working pane against the fake back end, with a recording screen: the case
// load, every scan outcome, digital marks, validation (findings, failures), the save and what
// it sends, the finding actions, assignment and override, and the home's state holder.
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/repository/CaseassemblyAreaRepo.h"
#include "data/repository/CaseassemblyHomeRepo.h"
#include "data/repository/GrossingAreaRepo.h"
#include "data/repository/LoginRepo.h"
#include "data/repository/MasterDataRepo.h"
#include "utils/Connectivity.h"
#include "utils/OneShot.h"
#include "utils/Utils.h"
#include "view/case_assembly_module/case_assembly/bloc/CaseAssemblyBloc.h"
#include "view/case_assembly_module/case_assembly/bloc/CaseAssemblyViewService.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBloc.h"
#include "view/case_assembly_module/case_assembly_area/bloc/IsolationReasonsTemplateBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHomeBloc.h"

#include <QJsonArray>
#include <QtTest>

using namespace test;

namespace {

// Answers yes at once to every connectivity question, so a request here fails only because of a
// fault set on the fake back end. It keeps no state, so one instance serves all the tests.
class FakeConnectivity final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// These paths name the requests to count as well as those to fault. They must match the ones the
// repositories call, or the checks that nothing was sent would hold for a request that did go out.
const QString kCaseInfo = QStringLiteral("/api/v1/caseassembly/getcaseinfo");
const QString kValidate = QStringLiteral("/api/v1/caseassembly/runvalidation");
const QString kSave = QStringLiteral("/api/v1/caseassembly/savescannedslides");

// The signed-in user of the tests. Its numbers come back in the expectations: 1001 as the save's
// userId and the home's user, 101 as the save's "status", so change them together.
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

// Carries the same organisation and account as the location in user(). A case load depends on it:
// with no laboratory set, no case request is sent at all.
UserLocationModel laboratory()
{
    return UserLocationModel::fromMap(QJsonObject{{"organizationId", 101}, {"accountId", 5101}});
}

// Finds the nth slide, counted from zero, with exactly this label; case matters. The countdown
// runs only on a label match because && stops earlier: with nth = 1 the first match compares 1
// with 0 and leaves 0, and the second match is returned. The pointer leads into the given case, so
// it is good only as long as that case is; the result is null when there is no such slide.
const SlideInformation* findSlide(const CaseModel& c, const QString& label, int nth = 0)
{
    for (const Specimen& s : c.specimens)
        for (const CassetteInformation& k : s.cassetteInformation)
            for (const SlideInformation& slide : k.slidesInformation)
                if (slide.slideLabelId == label && nth-- == 0)
                    return &slide;
    return nullptr;
}

} // namespace

// Each test adds events to a fresh bloc, waits with QTRY for the state or message they lead to,
// then compares the case, the messages, the sounds and the requests. The back end, screen and bloc
// are rebuilt for each test, while the repositories and the memory storage live as long as this
// object.
class TestCaseAssemblyArea : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    std::unique_ptr<ScopedScreen> m_screen;
    FakeConnectivity m_connectivity;
    MemoryStorage m_storage;
    CaseassemblyAreaRepo m_repo;
    CaseassemblyHomeRepo m_homeRepo;
    MasterDataRepo m_masterData;
    LoginRepo m_login;
    // Declared after the repositories it is built from, so it is destroyed before them; cleanup()
    // drops it earlier still, ahead of the screen and the back end.
    std::unique_ptr<CaseAssemblyAreaBloc> m_bloc;
    // Filled by the outlets that init() installs. A test that sets outlets of its own, as
    // isolationBulk does, no longer records here.
    QList<RecordAuditEvent> m_audits;
    QList<OverrideReasonArgs> m_overrideAsked;
    // What the override dialog answers: whether it was confirmed, and the reason. It is read when
    // the bloc asks, so set it before adding the override event; the default acts as a cancel.
    std::pair<bool, QString> m_overrideAnswer{false, QString()};
    QObject m_context;

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    RecordingScreen& screen() { return **m_screen; }
    CaseAssemblyAreaBloc& bloc() { return *m_bloc; }
    // Null unless the bloc is in its loaded state. It points into the current state, so fetch it
    // again after an event instead of keeping it.
    const CaseAssemblyAreaLoaded* loaded() { return m_bloc->loaded(); }
    QString lastSnack()
    {
        // Gives the newest message, which may stem from an earlier step. Waiting for a text that
        // is already the last one succeeds at once and proves nothing about the new event.
        return screen().snackBars.isEmpty() ? QString() : screen().snackBars.last().message;
    }
    QString lastSound() { return screen().sounds.isEmpty() ? QString() : screen().sounds.last(); }
    // Counts from the start of the test, since each test has its own back end. After open() the
    // case path already stands at one.
    int sent(const QString& path) { return int(backend().requestsTo(path).size()); }
    bool idle() { return !screen().isLoaderVisible(); }
    // The save bodies the back end has stored, in order; an empty array when nothing has been
    // saved.
    QJsonArray saves() { return backend().store().value("caseassembly/saved").toArray(); }

    // Opens a case and returns once it is on screen. The request count is taken first, so an
    // earlier load cannot satisfy the wait. Only the part before the first semicolon is compared,
    // without regard to case: "c24-501;a1;1" waits for C24-501.
    void open(const QString& scan)
    {
        const int before = sent(kCaseInfo);
        bloc().add(GetCaseAssemblyDetails{scan, std::nullopt});
        QTRY_VERIFY(sent(kCaseInfo) > before && idle());
        QTRY_VERIFY(loaded() && loaded()->caseModel.accessionNumber.compare(scan.section(';', 0, 0),
                                                                            Qt::CaseInsensitive) == 0);
    }
    // Only adds the event, so the caller waits for the outcome. With override set, a slide whose
    // previous state is not validated is verified with a finding attached; without it the scan is
    // refused.
    void scan(const QString& label, bool override = false) { bloc().add(VerifySlides{label, override}); }
    // Finish as the case screen's button does; the completer's answer.
    bool finish(bool popAfterSave = false)
    {
        // The press runs detached while this waits for the completer, so a refusal comes back as
        // false. A case must be open, because the loaded state is dereferenced here.
        auto done = OneShot::create();
        detach(CaseAssemblyViewService::onFinishPressed(bloc(), *loaded(), &m_context, popAfterSave, done),
               QStringLiteral("finish: "));
        return result(done->wait());
    }

private slots:
    void init()
    {
        // The back end comes up first, as everything below talks to it or is set up for it.
        m_fixture = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        Utils::setConnectivityService(&m_connectivity);
        SecureStorage::setCurrent(&m_storage);
        // The session and the preferences are shared by the whole process, so what an earlier test
        // left is cleared before the user, workstation and laboratory are set.
        resetToSignedOut();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(user()));
        // The override audit quotes this id as "WorkStationId: WS-CA-01".
        SharedPref::instance().setWorkStationId("WS-CA-01");
        SharedPref::instance().setLaboratory(laboratory());
        m_audits.clear();
        m_overrideAsked.clear();
        m_overrideAnswer = {false, QString()};
        m_bloc = std::make_unique<CaseAssemblyAreaBloc>(m_repo, m_login, m_masterData);
        CaseAssemblyAreaOutlets outlets;
        outlets.recordAudit = [this](RecordAuditEvent e) { m_audits.append(e); };
        // Records what the dialog was asked, then returns the prepared answer without waiting for
        // anyone. A test can therefore tell a cancelled dialog, which is recorded, from one that
        // was never opened.
        outlets.overrideReason = [this](OverrideReasonArgs args) -> QCoro::Task<std::pair<bool, QString>> {
            m_overrideAsked.append(args);
            co_return m_overrideAnswer;
        };
        m_bloc->setOutlets(outlets);
        m_bloc->setHomeRepo(&m_homeRepo);
    }

    void cleanup()
    {
        // Lets running work end while the bloc, the screen and the back end still exist. The
        // hidden loader marks the end of tracked work; the short settle gives late replies time to
        // arrive.
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 10000);
        settle(200);
        // The bloc goes first because it uses what is torn down after it. The two global pointers
        // are cleared because they point at members of this object.
        m_bloc.reset();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_screen.reset();
        m_fixture.reset();
    }

    // ---- repository ----------------------------------------------------------------------------

    void repositoryReadsAndSends()
    {
        // The account id travels as text; the slide counts are the client's own.
        const std::optional<CaseModel> found = result(m_repo.getCassetteDetails("5101", 101, "c24-501;a1;1"));
        // A full slide label in lower case is enough to find its case, while an unknown number
        // gives an empty result rather than a case without slides.
        QVERIFY(found);
        QCOMPARE(backend().lastRequestTo(kCaseInfo)->json().value("labAccountId"), QJsonValue("5101"));
        QCOMPARE(found->specimens.at(0).slideCount, 5);
        QCOMPARE(found->specimens.at(1).slideCount, 2);
        QVERIFY(!result(m_repo.getCassetteDetails("5101", 101, "NOPE-1")));

        // A clean validation is an empty list; a failure is nothing, never a pass.
        const auto clean = result(m_repo.runCaseValidation(*found, {}));
        // Both halves matter: the result must be present and it must be empty. Testing emptiness
        // alone could not tell a clean validation from one that failed.
        QVERIFY(clean && clean->isEmpty());
        // Three ways to fail: an error status, a reply that cannot be parsed, and a dropped
        // connection. Each fault is cleared before the next round so that the rounds do not mix.
        for (const fake::Fault& fault :
             {fake::Fault{.status = 500}, fake::Fault{.malformed = true}, fake::Fault{.drop = true}}) {
            backend().setFault(kValidate, fault);
            QVERIFY(!result(m_repo.runCaseValidation(*found, {})));
            backend().clearFaults();
        }

        // The save sends the organisation under "status" and the marks as 1 and 0.
        SaveSlideinfoModal one;
        one.caseId = 9501;
        one.isDigitalSlide = 1;
        QVERIFY(result(m_repo.saveScannedSlides({}, 101, 1001, {one})));
        const QJsonObject body = backend().lastRequestTo(kSave)->json();
        QCOMPARE(body.value("status"), QJsonValue(101));
        QCOMPARE(body.value("scannedSlideDetails")[0]["isDigitalSlide"], QJsonValue(1));
        backend().setFault(kSave, fake::Fault{.status = 500});
        QVERIFY(!result(m_repo.saveScannedSlides({}, 101, 1001, {one})));
    }

    // ---- isolation -----------------------------------------------------------------------------

    void isolation_data()
    {
        // The "isolated" column is the expected state afterwards. The last two rows differ in
        // their input only by the pathologist's id, and the back end refuses 9007, which must
        // leave every slide as it was.
        QTest::addColumn<bool>("unassign");
        QTest::addColumn<QString>("pathUserId");
        QTest::addColumn<bool>("isolated");
        QTest::addColumn<QString>("message");
        QTest::newRow("isolate") << false << "9001" << true << CaseAssemblyAreaBloc::kIsolated;
        QTest::newRow("unassign accepted")
            << true << "9001" << true << CaseAssemblyAreaBloc::kUnassignedIsolated;
        QTest::newRow("unassign refused") << true << "9007" << false << CaseAssemblyAreaBloc::kUnassignFailed;
    }
    void isolation()
    {
        QFETCH(bool, unassign);
        QFETCH(QString, pathUserId);
        QFETCH(bool, isolated);
        QFETCH(QString, message);
        int closed = 0;
        // Counts how often the validations view is asked to close: once after a successful
        // isolation, not at all after a refused unassignment.
        bloc().setCloseValidationsView([&closed] { ++closed; });
        open("C24-501");
        scan("C24-501;A1;1");
        scan("C24-501;A1;2");
        // Both scans must be done before the isolation, which covers every newly verified slide.
        // The wait looks at the second because it was added last.
        QTRY_VERIFY(findSlide(loaded()->caseModel, "C24-501;A1;2")->isNewlyVerified);
        // Copied as a number, because the case it is read from changes with the event below.
        const qint64 pathologistBefore = loaded()->caseModel.pathologistId;
        const int assignsBefore = sent("/api/v1/caseassembly/assigncase");

        bloc().add(UpdateIsolatedStatusEvent{unassign, "6001", pathUserId, "Dr. Ada Lind", "Open",
                                             "Dull blade", std::nullopt, false});
        QTRY_COMPARE(lastSnack(), message);
        QTRY_VERIFY(idle());
        // Taken only after the message and the idle screen, so the reference is to the final case
        // and not to one that is about to be replaced.
        const CaseModel& c = loaded()->caseModel;
        // Isolating on its own sends no assignment request; only the unassignment goes to the
        // server, and exactly once.
        QCOMPARE(sent("/api/v1/caseassembly/assigncase") - assignsBefore, unassign ? 1 : 0);
        if (unassign) {
            // The number types change on the way: the event's "6001" is sent as a number, while
            // the case id is sent as text.
            const QJsonObject body = backend().lastRequestTo("/api/v1/caseassembly/assigncase")->json();
            QCOMPARE(body.value("action"), QJsonValue("Unassign"));
            QCOMPARE(body.value("caseId"), QJsonValue(QString::number(c.caseId)));
            QCOMPARE(body.value("pathAccountId"), QJsonValue(6001));
        }
        // Every newly verified slide is isolated, not only the one whose finding was used.
        for (const QString label : {"C24-501;A1;1", "C24-501;A1;2"}) {
            QCOMPARE(findSlide(c, label)->isIsolated, isolated);
            QCOMPARE(findSlide(c, label)->isIsolatedReason, isolated ? QString("Dull blade") : QString());
        }
        // Counts the slides that were not scanned, so the check inside the loop cannot pass merely
        // because there were none.
        int untouched = 0;
        for (const Specimen& sp : c.specimens)
            for (const CassetteInformation& k : sp.cassetteInformation)
                for (const SlideInformation& slide : k.slidesInformation)
                    if (!slide.isNewlyVerified) {
                        QVERIFY(!slide.isIsolated);
                        ++untouched;
                    }
        QVERIFY(untouched > 0);
        QCOMPARE(closed, isolated ? 1 : 0);
        // An accepted unassignment clears the pathologist to 0. A plain isolation and a refused
        // unassignment keep the former one.
        QCOMPARE(c.pathologistId, unassign && isolated ? 0 : pathologistBefore);
    }

    // A later isolation names the slides its dialog lists, those not isolated yet: the reason
    // given for the earlier ones stays theirs, in the case and in the save.
    void aSecondIsolationKeepsTheFirstReason_data()
    {
        QTest::addColumn<bool>("unassign");
        QTest::newRow("isolate") << false;
        QTest::newRow("unassign accepted") << true;
    }
    void aSecondIsolationKeepsTheFirstReason()
    {
        QFETCH(bool, unassign);
        bloc().setCloseValidationsView([] {});
        open("C24-501");
        // Two rounds: slides scanned, then isolated with the round's reason.
        const QList<std::pair<QStringList, QString>> rounds{{{"C24-501;A1;1", "C24-501;A1;2"}, "R1"},
                                                            {{"C24-501;A2;1"}, "R2"}};
        // A round is finished before the next begins. The second isolation must meet the first two
        // slides already isolated, or it would rightly give them its own reason.
        for (const auto& [labels, reason] : rounds) {
            for (const QString& label : labels)
                scan(label);
            QTRY_VERIFY(findSlide(loaded()->caseModel, labels.last())->isNewlyVerified);
            bloc().add(UpdateIsolatedStatusEvent{unassign, "6001", "9001", "Dr. Ada Lind", "Open", reason,
                                                 std::nullopt, false});
            QTRY_VERIFY(findSlide(loaded()->caseModel, labels.last())->isIsolated);
            QTRY_VERIFY(idle());
        }
        const QMap<QString, QString> expected{
            {"C24-501;A1;1", "R1"}, {"C24-501;A1;2", "R1"}, {"C24-501;A2;1", "R2"}};
        // Keyed by material id, because that is how the save names its slides. Comparing whole
        // maps below also shows that no slide is missing from the save and none was added.
        QMap<qint64, QString> expectedSaved;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const SlideInformation* slide = findSlide(loaded()->caseModel, it.key());
            QCOMPARE(slide->isIsolatedReason, it.value());
            expectedSaved.insert(slide->slideMaterialId, it.value());
        }
        QVERIFY(finish());
        QCOMPARE(saves().size(), 1);
        QMap<qint64, QString> saved;
        for (const QJsonValue& v : saves().at(0)["scannedSlideDetails"].toArray())
            saved.insert(v["slideMaterialId"].toInteger(), v["isolateReason"].toString());
        QCOMPARE(saved, expectedSaved);
    }

    // Bulk mode leaves the pane's case alone; the bulk holder hears of an accepted unassignment
    // with the reason before success is told.
    void isolationBulk()
    {
        QList<QPair<QString, QString>> told;
        CaseAssemblyAreaOutlets outlets;
        // Stores the last message as it stood when the holder was called. That is how the order is
        // proved: the second call below records "Why|" followed by the earlier isolation message,
        // so the unassignment's own message had not been shown yet.
        outlets.bulkUnassignedIsolate = [&told, this](BulkEntry e, QString reason) -> QCoro::Task<> {
            told.append({e.key, reason + "|" + lastSnack()});
            co_return;
        };
        bloc().setOutlets(outlets);
        BulkEntry entry;
        entry.key = "k1";
        entry.item.caseId = 9502;
        // Without an unassignment, bulk mode only reports success: the holder is not told and no
        // assignment request goes out.
        bloc().add(UpdateIsolatedStatusEvent{false, "6001", "9001", "Dr", "Open", "R", entry, true});
        QTRY_COMPARE(lastSnack(), CaseAssemblyAreaBloc::kIsolated);
        QVERIFY(told.isEmpty());
        QCOMPARE(sent("/api/v1/caseassembly/assigncase"), 0);

        bloc().add(UpdateIsolatedStatusEvent{true, "6001", "9001", "Dr", "Open", "Why", entry, true});
        QTRY_COMPARE(lastSnack(), CaseAssemblyAreaBloc::kUnassignedIsolated);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].first, QString("k1"));
        // Told before the success message.
        QCOMPARE(told[0].second, QString("Why|") + CaseAssemblyAreaBloc::kIsolated);
        // No case is open here, so the id can only come from the bulk entry; it is sent as text.
        QCOMPARE(backend().lastRequestTo("/api/v1/caseassembly/assigncase")->json().value("caseId"),
                 QJsonValue("9502"));

        // A refusal leaves the holder uninformed, so the count stays at one from the accepted call
        // before.
        bloc().add(UpdateIsolatedStatusEvent{true, "6001", "9007", "Dr", "Open", "Why", entry, true});
        QTRY_COMPARE(lastSnack(), CaseAssemblyAreaBloc::kUnassignFailed);
        QCOMPARE(told.size(), 1);
        QVERIFY(!loaded());
    }

    // Templates in their sequence order; none for an organisation without any or on a failure.
    void isolationTemplates()
    {
        GrossingAreaRepo grossing;
        IsolationReasonsTemplateBloc templates(grossing);
        QList<int> kinds;
        // Records the index of each state. The list 1, 2 further down means one loading state
        // followed by one loaded state, with nothing in between or repeated.
        connect(&templates, &BlocBase::stateChanged, &templates,
                [&] { kinds.append(int(templates.state().index())); });
        templates.add(GetIsolationReasonsTemplateEvent{"101"});
        QTRY_VERIFY(std::holds_alternative<IsolationReasonsTemplateLoaded>(templates.state()));
        QCOMPARE(kinds, (QList<int>{1, 2}));
        const auto list = templates.templates();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].templateName, QString("Damaged"));
        QCOMPARE(list[1].description, QString("Re-cut (level 2). See note*"));
        // The repository's path has no leading slash, but the back end's paths have one, so it is
        // added here and for the fault below.
        const QJsonObject body =
            backend().lastRequestTo("/" + GrossingAreaRepo::kCommentTemplatesPath)->json();
        QCOMPARE(body.value("caseType"), QJsonValue("all"));
        QCOMPARE(body.value("type"), QJsonValue("Isolation"));

        templates.add(GetIsolationReasonsTemplateEvent{"999"});
        // Checked straight after the event: loading has already begun, so the wait on the next
        // line cannot be satisfied by the previous result.
        QVERIFY(templates.isLoading());
        QTRY_VERIFY(!templates.isLoading());
        // The three templates of the earlier organisation must be gone, not left standing as if
        // they belonged to this one.
        QVERIFY(templates.templates().isEmpty());
        backend().setFault("/" + GrossingAreaRepo::kCommentTemplatesPath, fake::Fault{.status = 500});
        templates.add(GetIsolationReasonsTemplateEvent{"101"});
        QTRY_VERIFY(!templates.isLoading());
        QVERIFY(templates.templates().isEmpty());
    }

    // ---- scans ---------------------------------------------------------------------------------

    void scanOutcomes_data()
    {
        // "newlyVerified" is the number of slides the save would carry, and "findings" the number
        // of validation results held. An empty sound means that none is played.
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("override");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<int>("newlyVerified");
        QTest::addColumn<int>("findings");
        QTest::newRow("upper case verifies")
            << "C24-501;A1;1" << false << "Slide Verified" << Sounds::success << 1 << 0;
        QTest::newRow("lower case verifies")
            << "c24-501;a1;2" << false << "Slide Verified" << Sounds::success << 1 << 0;
        // Two slides carry this label, so a single scan puts two slides into the save.
        QTest::newRow("shared label verifies both")
            << "C24-501;A2;2" << false << "Slide Verified" << Sounds::success << 2 << 0;
        QTest::newRow("previous state refused")
            << "C24-501;B1;1" << false << "Previous state is not validated" << Sounds::errorBuzz << 0 << 0;
        QTest::newRow("previous state finding added")
            << "C24-501;B1;1" << true << "Slide Verified" << Sounds::success << 1 << 1;
        QTest::newRow("already verified")
            << "C24-501;B1;2" << false << "Slide is already verified." << Sounds::errorAlert << 0 << 0;
        QTest::newRow("accession number")
            << "C24-501" << false << "Scanned case is already opened" << QString() << 0 << 0;
        QTest::newRow("accession number in lower case")
            << "c24-501" << false << "Scanned case is already opened" << QString() << 0 << 0;
        // The text belongs to the open case but names none of its slides. It is refused here
        // rather than looked up as another case.
        QTest::newRow("contains the accession number")
            << "C24-501;A1" << false << "Invalid Material" << Sounds::failedAir << 0 << 0;
        QTest::newRow("contains the accession number in lower case")
            << "c24-501;a" << false << "Invalid Material" << Sounds::failedAir << 0 << 0;
        QTest::newRow("trailing blank is not trimmed")
            << "C24-501;A1;1 " << false << "Invalid Material" << Sounds::failedAir << 0 << 0;
    }
    void scanOutcomes()
    {
        QFETCH(QString, label);
        QFETCH(bool, override);
        QFETCH(QString, message);
        QFETCH(QString, sound);
        QFETCH(int, newlyVerified);
        QFETCH(int, findings);
        open("C24-501");
        // Forgets what opening the case may have played, so that the rows expecting silence test
        // the scan alone.
        screen().sounds.clear();
        scan(label, override);
        QTRY_COMPARE(lastSnack(), message);
        QCOMPARE(lastSound(), sound);
        const QList<SaveSlideinfoModal> saved = CaseAssemblyAreaBloc::buildSaveSlidePayload(*loaded());
        QCOMPARE(int(saved.size()), newlyVerified);
        QCOMPARE(int(loaded()->validationResults.size()), findings);
        // A refused scan leaves the case unedited. That matters later, because an edited case is
        // validated and saved before another one opens.
        QCOMPARE(loaded()->isCaseAssemblyAreaEdited, newlyVerified > 0 || findings > 0);
        // The label is kept as it was scanned: the lower case row expects lower case here,
        // although the slide's own label is in upper case.
        if (newlyVerified)
            QCOMPARE(loaded()->verifiedSlideLabelId, label);
        if (findings) {
            // Only the Override button and its message; Finish is refused while it waits.
            const ValidationResultModal& f = loaded()->validationResults.first();
            QCOMPARE(f.rulesResults.size(), 2);
            QCOMPARE(f.rulesResults.at(0).actionName, QString("override"));
            QVERIFY(CaseAssemblyViewService::hasPendingOverride(*loaded()));
            // The count is compared with itself after Finish, which shows that the refusal comes
            // before any validation request is sent.
            const int validations = sent(kValidate);
            QVERIFY(!finish());
            QCOMPARE(lastSnack(), CaseAssemblyAreaBloc::kValidationErrors);
            QCOMPARE(sent(kValidate), validations);
        }
        QCOMPARE(sent(kSave), 0);
        QCOMPARE(sent(kCaseInfo), 1); // the open case stays; nothing reloads
    }

    void previousStateFindingKeptWhenAlreadyVerified()
    {
        // The second scan finds the slide verified already and says so, yet its finding must still
        // be there exactly once.
        open("C24-501");
        scan("C24-501;B1;1", true);
        QTRY_COMPARE(lastSnack(), CaseAssemblyAreaBloc::kVerified);
        scan("C24-501;B1;1", true); // replaced, not appended
        QTRY_COMPARE(lastSnack(), CaseAssemblyAreaBloc::kAlreadyVerified);
        QCOMPARE(loaded()->validationResults.size(), 1);
    }

    // A case whose number begins with the open one's is another case, not a material of this one.
    void aCaseWhoseNumberBeginsWithTheOpenOnesOpens_data()
    {
        QTest::addColumn<QString>("label");
        QTest::newRow("its accession number") << "C24-5010";
        QTest::newRow("a label of it") << "c24-5010;A1;1";
    }
    void aCaseWhoseNumberBeginsWithTheOpenOnesOpens()
    {
        QFETCH(QString, label);
        // Adds a copy of C24-502 under the number C24-5010, which starts with "C24-501". A check
        // by bare prefix would take the scan below for a bad material of the open case.
        QJsonObject store = backend().store().value("caseassembly/cases").toObject();
        QJsonArray all = store.value("cases").toArray();
        for (const QJsonValue& c : all)
            if (c["accessionNumber"] == QJsonValue("C24-502")) {
                // The loop must end right after the append, because the array being walked has
                // just grown.
                QJsonObject copy = c.toObject();
                copy["accessionNumber"] = "C24-5010";
                copy["caseId"] = 5010;
                all.append(copy);
                break;
            }
        // The values taken from the store are copies, so the changed array goes back into its
        // object and that object back into the store.
        store["cases"] = all;
        backend().store().insert("caseassembly/cases", store);
        open("C24-501");
        scan(label);
        QTRY_COMPARE(loaded()->caseModel.accessionNumber, QString("C24-5010"));
        QVERIFY(!screen().snackBarMessages().contains(CaseAssemblyAreaBloc::kInvalidMaterial));
    }

    void otherCaseOpensOrSavesFirst()
    {
        // An unedited case has nothing to save, so the next one opens directly.
        open("C24-501");
        scan("C24-502");
        QTRY_VERIFY(loaded()->caseModel.accessionNumber == "C24-502");
        QCOMPARE(sent(kSave), 0);
        // Edited: the open case is validated and saved, then the scanned one opens.
        scan("C24-502;A1;1");
        QTRY_VERIFY(loaded()->isCaseAssemblyAreaEdited);
        // Its own jar in lower case is no other case: the work is neither saved nor reloaded.
        const int loads = sent(kCaseInfo);
        scan("c24-502;a");
        QTRY_COMPARE(lastSnack(), CaseAssemblyAreaBloc::kInvalidMaterial);
        // Waits a moment before checking that nothing was sent, since a request sent by mistake
        // might go out after the message.
        settle(200);
        QCOMPARE(sent(kValidate), 0);
        QCOMPARE(sent(kCaseInfo), loads);
        // Empties the back end's validation answers. C24-502 would otherwise be held back by a
        // finding, as assigneeApplies shows, and would never reach the save.
        backend().store().insert("caseassembly/validation", QJsonObject());
        scan("C24-503");
        QTRY_VERIFY(loaded()->caseModel.accessionNumber == "C24-503");
        QCOMPARE(saves().size(), 1);
        QCOMPARE(saves().at(0)["scannedSlideDetails"].toArray().size(), 1);
        QVERIFY(screen().snackBarMessages().contains("Data saved for C24-502"));
    }

    // ---- finish and save -------------------------------------------------------------------------

    void finishSavesMarksAndReloads()
    {
        open("C24-501");
        QVERIFY(!CaseAssemblyViewService::canShowFinishButton(*loaded()));
        scan("C24-501;A2;1");
        QTRY_VERIFY(loaded()->isCaseAssemblyAreaEdited);
        // A saved slide's digital mark toggled and back is still sent; a newly verified one
        // goes only with the verified slides, with its mark.
        bloc().add(IsDigitalSlide{1, 0, 1, false});
        bloc().add(IsDigitalSlide{1, 0, 1, true});
        // The numbers are zero-based positions of specimen, cassette and slide: 0, 1, 0 is the
        // first slide of jar A's second cassette, C24-501;A2;1, which was just scanned.
        bloc().add(IsDigitalSlide{0, 1, 0, true});
        QVERIFY(CaseAssemblyViewService::canShowFinishButton(*loaded()));
        QVERIFY(finish());
        QCOMPARE(saves().size(), 1);
        const QJsonObject body = saves().at(0).toObject();
        QCOMPARE(body.value("userId"), QJsonValue(1001));
        QCOMPARE(body.value("status"), QJsonValue(101));
        const QJsonArray verified = body.value("scannedSlideDetails").toArray();
        QCOMPARE(verified.size(), 1);
        QCOMPARE(verified[0]["isDigitalSlide"], QJsonValue(1));
        QCOMPARE(verified[0]["jarSequenceLabel"], QJsonValue("A"));
        QCOMPARE(verified[0]["cassetteSequence"], QJsonValue(2));
        const QJsonArray digital = body.value("scannedDigitalSlides").toArray();
        QCOMPARE(digital.size(), 1);
        QCOMPARE(digital[0]["isDigitalSlide"], QJsonValue(1));
        // The slide without a display name was validated under its test name.
        QCOMPARE(backend().lastRequestTo(kValidate)->json()["slidesInput"][0]["slideStainName"],
                 QJsonValue("Iron"));
        QTRY_COMPARE(lastSnack(), QString("Data saved for C24-501"));
        // The saved case reloads from the server, the slide now saved.
        QTRY_VERIFY(idle() && loaded() && !loaded()->isCaseAssemblyAreaEdited);
        QTRY_VERIFY(findSlide(loaded()->caseModel, "C24-501;A2;1")->isSlideVerified);
    }

    // The work is saved before the scanned label opens; when that label opens nothing, the saved
    // case stays on screen as saved, so Finish cannot send the same slides again.
    void savedWorkStaysSavedWhenTheNextScanOpensNothing_data()
    {
        QTest::addColumn<QString>("label");
        // Both rows end with the same message. One asks for a case that does not exist; the other
        // asks for a real case whose load gets no reply.
        QTest::addColumn<bool>("dropLoad");
        QTest::newRow("no such case") << "ZZ-404" << false;
        QTest::newRow("the load fails") << "C24-502" << true;
    }
    void savedWorkStaysSavedWhenTheNextScanOpensNothing()
    {
        QFETCH(QString, label);
        QFETCH(bool, dropLoad);
        open("C24-501");
        scan("C24-501;A1;1");
        QTRY_VERIFY(loaded()->isCaseAssemblyAreaEdited);
        // Adds a changed digital mark to the scanned slide, so that both parts of the save have
        // content and both must be empty afterwards.
        bloc().add(IsDigitalSlide{1, 0, 1, false});
        QVERIFY(CaseAssemblyViewService::canShowFinishButton(*loaded()));
        // Set only after the first case is open, and for one request, so it strikes the load of
        // the scanned case and no other.
        if (dropLoad)
            backend().setFault(kCaseInfo, fake::Fault{.drop = true, .remaining = 1});
        scan(label);
        QTRY_COMPARE(lastSnack(), CaseAssemblyAreaBloc::kNoRecords);
        QTRY_VERIFY(idle());
        QCOMPARE(saves().size(), 1);
        QVERIFY(screen().snackBarMessages().contains("Data saved for C24-501"));
        const CaseAssemblyAreaLoaded& after = *loaded();
        QCOMPARE(after.caseModel.accessionNumber, QString("C24-501"));
        QVERIFY(!after.isCaseAssemblyAreaEdited);
        QVERIFY(!CaseAssemblyViewService::canShowFinishButton(after));
        QVERIFY(CaseAssemblyAreaBloc::buildSaveSlidePayload(after).isEmpty());
        QVERIFY(CaseAssemblyAreaBloc::buildSaveSlidePayloadForDigitalChanges(after).isEmpty());
        const SlideInformation* saved = findSlide(after.caseModel, "C24-501;A1;1");
        // After the save the slide moves from newly verified to verified without a reload, because
        // here no reload can supply that.
        QVERIFY(saved->isSlideVerified && !saved->isNewlyVerified);
    }

    void finishWithPopClosesTheScreen()
    {
        open("C24-501");
        scan("C24-501;A1;1");
        QTRY_VERIFY(loaded()->isCaseAssemblyAreaEdited);
        QVERIFY(finish(true));
        // The wish to close is a flag in the loaded state, so the case is still there to be read
        // and is no longer edited.
        QTRY_VERIFY(loaded()->popCaseAssemblyArea);
        QVERIFY(!loaded()->isCaseAssemblyAreaEdited);
    }

    void findingsShownInsteadOfSave()
    {
        open("C24-503");
        for (int i = 1; i <= 5; ++i)
            scan(QStringLiteral("C24-503;A1;%1").arg(i));
        // All five scans must have landed before Finish, because the counts below start from five
        // slides.
        QTRY_COMPARE(CaseAssemblyAreaBloc::buildSaveSlidePayload(*loaded()).size(), 5);
        QVERIFY(!finish());
        QCOMPARE(saves().size(), 0);
        QCOMPARE(lastSnack(), CaseAssemblyAreaBloc::kValidationErrors);
        QCOMPARE(lastSound(), Sounds::errorBuzz);
        QCOMPARE(loaded()->validationResults.size(), 4);
        // The server's digital mark is taken.
        QVERIFY(findSlide(loaded()->caseModel, "C24-503;A1;2")->isDigitalSlide);

        // Remove takes the slide out of the save; Ignore keeps it in.
        bloc().add(RemoveValidationEvent{"c24-503;a1;1"});
        bloc().add(IgnoreValidationEvent{"C24-503;A1;2"});
        QCOMPARE(loaded()->validationResults.size(), 2);
        QCOMPARE(CaseAssemblyAreaBloc::buildSaveSlidePayload(*loaded()).size(), 4);
        const QList<ValidationSlideInfoModal> next =
            CaseAssemblyViewService::buildValidationSlidePayload(*loaded());
        QStringList labels;
        for (const auto& s : next)
            labels << s.slideLabelId;
        // The override finding's slide waits; ignored and removed slides are not validated.
        QCOMPARE(labels, (QStringList{"C24-503;A1;4", "C24-503;A1;5"}));
        // A server finding with an override blocks Finish until it is overridden.
        QVERIFY(!finish());
        // Still one, from the first Finish: the second is refused because of the waiting override,
        // before the server is asked.
        QCOMPARE(sent(kValidate), 1);
    }

    void failedValidationIsNotAPass_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("failure status") << 0;
        QTest::newRow("unreadable reply") << 1;
        QTest::newRow("no reply") << 2;
    }
    void failedValidationIsNotAPass()
    {
        QFETCH(int, fault);
        open("C24-501");
        scan("C24-501;A1;1");
        QTRY_VERIFY(loaded()->isCaseAssemblyAreaEdited);
        // The fault stays until it is cleared below, so the second Finish differs from the first
        // only in the back end's behaviour.
        backend().setFault(kValidate, fault == 0   ? fake::Fault{.status = 500}
                                      : fault == 1 ? fake::Fault{.malformed = true}
                                                   : fake::Fault{.drop = true});
        QVERIFY(!finish());
        QCOMPARE(lastSnack(), CaseAssemblyAreaBloc::kValidationFailed);
        QCOMPARE(lastSound(), Sounds::errorBuzz);
        QCOMPARE(sent(kSave), 0);
        // A failed validation must not cost the user the scans; the second Finish depends on them.
        QVERIFY(loaded()->isCaseAssemblyAreaEdited);
        // Once the fault clears, the same Finish saves.
        backend().clearFaults();
        QVERIFY(finish());
        QCOMPARE(saves().size(), 1);
    }

    void refusedSaveKeepsTheWork()
    {
        open("C24-501");
        scan("C24-501;A1;1");
        QTRY_VERIFY(loaded()->isCaseAssemblyAreaEdited);
        // Only the save is made to fail. Validation passes first, so the refusal comes from the
        // last step.
        backend().setFault(kSave, fake::Fault{.status = 500});
        QVERIFY(!finish());
        QCOMPARE(lastSnack(), CaseAssemblyAreaBloc::kSaveFailed);
        QVERIFY(loaded()->isCaseAssemblyAreaEdited);
        QVERIFY(findSlide(loaded()->caseModel, "C24-501;A1;1")->isNewlyVerified);
    }

    void onlyTheLatestLoadApplies()
    {
        // Delays only the first request. The reply for C24-501 then arrives after C24-502 is
        // shown, and the settle of 900 ms outlasts the delay of 600 ms, so a late overwrite would
        // be seen.
        backend().setFault(kCaseInfo, fake::Fault{.delayMs = 600, .remaining = 1});
        bloc().add(GetCaseAssemblyDetails{"C24-501", std::nullopt});
        bloc().add(GetCaseAssemblyDetails{"C24-502", std::nullopt});
        QTRY_VERIFY(sent(kCaseInfo) == 2 && loaded());
        settle(900);
        QCOMPARE(loaded()->caseModel.accessionNumber, QString("C24-502"));
        QTRY_VERIFY(idle());
    }

    void validationReplyForAClosedCaseIsDropped()
    {
        open("C24-501");
        scan("C24-501;A1;1");
        QTRY_VERIFY(loaded()->isCaseAssemblyAreaEdited);
        backend().setFault(kValidate, fake::Fault{.delayMs = 500, .remaining = 1});
        // Does not use finish(), which would wait for the answer; the bloc has to be reset while
        // the validation is still running.
        auto done = OneShot::create();
        detach(CaseAssemblyViewService::onFinishPressed(bloc(), *loaded(), &m_context, false, done),
               "finish: ");
        // The reset must come after the request has gone out but before its delayed reply, or the
        // test would not cover a reply for a closed case.
        QTRY_COMPARE(sent(kValidate), 1);
        bloc().add(ResetBloc{});
        // The waiting caller is answered with false even though the case is gone. A completer left
        // open would block whoever waits on it.
        QCOMPARE(result(done->wait()), false);
        QCOMPARE(sent(kSave), 0);
        QVERIFY(std::holds_alternative<CaseAssemblyAreaInitial>(bloc().state()));
    }

    void loadWithoutLaboratoryOrUser()
    {
        SharedPref::instance().setLaboratory(std::nullopt);
        bloc().add(GetCaseAssemblyDetails{"C24-501", std::nullopt});
        // No message or request marks the end of this refusal, so a fixed wait comes before the
        // checks that nothing happened.
        settle(200);
        QTRY_VERIFY(idle());
        QCOMPARE(sent(kCaseInfo), 0);
        QVERIFY(std::holds_alternative<CaseAssemblyAreaInitial>(bloc().state()));
        SharedPref::instance().setLaboratory(laboratory());
        bloc().add(GetCaseAssemblyDetails{"NOPE-404", std::nullopt});
        QTRY_COMPARE(lastSnack(), CaseAssemblyAreaBloc::kNoRecords);
        QVERIFY(std::holds_alternative<CaseAssemblyAreaInitial>(bloc().state()));
    }

    // ---- assignment and override --------------------------------------------------------------------

    void assigneeApplies_data()
    {
        // An assignment takes effect only when the case screen is open, the ids name the same case
        // and the pathologist's id is an integer. Each refused row breaks one of these conditions.
        QTest::addColumn<bool>("screenOpen");
        QTest::addColumn<qint64>("caseId");
        QTest::addColumn<QString>("pathologistId");
        QTest::addColumn<bool>("applied");
        QTest::newRow("shown case") << true << qint64(9502) << "2007" << true;
        QTest::newRow("screen closed") << false << qint64(9502) << "2007" << false;
        QTest::newRow("another case") << true << qint64(9501) << "2007" << false;
        QTest::newRow("not an integer") << true << qint64(9502) << "20x7" << false;
    }
    void assigneeApplies()
    {
        QFETCH(bool, screenOpen);
        QFETCH(qint64, caseId);
        QFETCH(QString, pathologistId);
        QFETCH(bool, applied);
        open("C24-502");
        scan("C24-502;A1;1");
        QTRY_VERIFY(loaded()->isCaseAssemblyAreaEdited);
        QVERIFY(!finish()); // the "Assign" finding
        QCOMPARE(loaded()->validationResults.size(), 1);
        bloc().setCaseScreenOpen(screenOpen);
        bloc().add(UpdateAssigneeEvent{pathologistId, "3009", 0, "Dr. New", "Lab Nine", caseId});
        if (!applied) {
            // Nothing announces an ignored event. After the wait the case still has pathologist 0
            // and keeps its finding.
            settle(200);
            QCOMPARE(loaded()->caseModel.pathologistId, 0);
            QCOMPARE(loaded()->validationResults.size(), 1);
            return;
        }
        // The assignment drops the "Assign" finding and validates again; clean, it saves and reloads.
        QTRY_COMPARE(saves().size(), 1);
        // The new pathologist is in the saved slides themselves, as numbers, though the event
        // carried both ids as text.
        QCOMPARE(saves().at(0)["scannedSlideDetails"][0]["pathUserId"], QJsonValue(2007));
        QCOMPARE(saves().at(0)["scannedSlideDetails"][0]["pathAccountId"], QJsonValue(3009));
    }

    void assigneeWaitsForPendingOverride()
    {
        open("C24-501");
        scan("C24-501;B1;1", true); // waits for its override
        scan("C24-501;A1;1");
        // The slide waiting for its override is already counted among those to save. That is why
        // the save as a whole has to be held back until the finding is settled.
        QTRY_COMPARE(CaseAssemblyAreaBloc::buildSaveSlidePayload(*loaded()).size(), 2);
        bloc().setCaseScreenOpen(true);
        bloc().add(UpdateAssigneeEvent{"2007", "3009", 0, "Dr. New", "Lab Nine", 9501});
        // The other slide validates clean, but nothing is saved while the override waits.
        QTRY_COMPARE(sent(kValidate), 1);
        QTRY_COMPARE(lastSnack(), CaseAssemblyAreaBloc::kValidationErrors);
        QTRY_VERIFY(idle());
        settle(200);
        QCOMPARE(sent(kSave), 0);
        QCOMPARE(lastSound(), Sounds::errorBuzz);
        // The assignment is kept even though the save is held back; only the save waits for the
        // override.
        QCOMPARE(loaded()->caseModel.pathologistId, 2007);
        QVERIFY(CaseAssemblyViewService::hasPendingOverride(*loaded()));
        QVERIFY(loaded()->isCaseAssemblyAreaEdited);

        // Overridden with a reason and audited, Finish saves both.
        m_overrideAnswer = {true, "Recut approved"};
        // The bloc asks for a reason, gets the prepared answer and records the audit. With the
        // finding gone, Finish has nothing left to refuse.
        bloc().add(OverrideValidationEvent{"C24-501;B1;1"});
        QTRY_COMPARE(lastSnack(), CaseAssemblyAreaBloc::kOverrideDone);
        QCOMPARE(m_audits.size(), 1);
        QVERIFY(finish());
        QCOMPARE(saves().size(), 1);
        QCOMPARE(saves().at(0)["scannedSlideDetails"].toArray().size(), 2);
    }

    void overrideAuditsAndVerifies()
    {
        open("C24-501");
        scan("C24-501;B1;1", true);
        QTRY_VERIFY(loaded()->validationResults.size() == 1);
        m_overrideAnswer = {true, "Recut approved"};
        bloc().add(OverrideValidationEvent{"C24-501;B1;1"});
        QTRY_COMPARE(lastSnack(), CaseAssemblyAreaBloc::kOverrideDone);
        QCOMPARE(m_overrideAsked.size(), 1);
        // The dialog is given the specimen's letter, and the accession number under the name
        // materialName.
        QCOMPARE(m_overrideAsked.at(0).sequenceLabel, QString("B"));
        QCOMPARE(m_overrideAsked.at(0).materialName, QString("C24-501"));
        QCOMPARE(m_audits.size(), 1);
        QCOMPARE(m_audits.at(0).actionDetails, QString("WorkStationId: WS-CA-01"));
        QCOMPARE(m_audits.at(0).actionPerformed,
                 QString("Skipped Previous State Validation at Case Assembly (Slide C24-501;B1;1)"));
        QCOMPARE(m_audits.at(0).materialType, QString("Slide"));
        QCOMPARE(m_audits.at(0).reason, QString("Recut approved"));
        QVERIFY(loaded()->validationResults.isEmpty());
        QCOMPARE(sent(kValidate), 1); // the single slide, validated again
        QCOMPARE(sent(kSave), 0);     // and not saved by it
        QVERIFY(CaseAssemblyViewService::canShowFinishButton(*loaded()));

        // Cancelled, or nobody signed in: nothing changes.
        scan("C24-501;B1;1", true);
        // Scanning the overridden slide again with the override flag brings its finding back,
        // which gives the next steps something to override.
        QTRY_COMPARE(loaded()->validationResults.size(), 1);
        m_overrideAnswer = {false, QString()};
        bloc().add(OverrideValidationEvent{"C24-501;B1;1"});
        // The cancelled dialog counts as asked, but the finding stays and no second audit is
        // recorded.
        QTRY_COMPARE(m_overrideAsked.size(), 2);
        settle(100);
        QCOMPARE(loaded()->validationResults.size(), 1);
        // With nobody signed in the event stops before the dialog, so the count of questions stays
        // at two.
        resetToSignedOut(&m_storage);
        bloc().add(OverrideValidationEvent{"C24-501;B1;1"});
        settle(200);
        QCOMPARE(m_overrideAsked.size(), 2);
        QCOMPARE(m_audits.size(), 1);
    }

    void auditWithoutWorkstation()
    {
        // Without a workstation the first entry is empty but still present, so the description
        // keeps its place as the second.
        QCOMPARE(
            CaseAssemblyAreaBloc::getAuditString(std::nullopt, "X;A1;1"),
            (QStringList{QString(), "Skipped Previous State Validation at Case Assembly (Slide X;A1;1)"}));
    }

    // ---- helpers of the screen ---------------------------------------------------------------------

    void displayRules()
    {
        // Six digits get full opacity, so 1A2B3C becomes FF1A2B3C; eight digits keep their own
        // leading pair. Several leading hash signs are dropped as well.
        QCOMPARE(CaseAssemblyViewService::hexToColor("#1A2B3C"), 0xFF1A2B3Cu);
        QCOMPARE(CaseAssemblyViewService::hexToColor("801A2B3C"), 0x801A2B3Cu);
        QCOMPARE(CaseAssemblyViewService::hexToColor("##1a2b3c"), 0xFF1A2B3Cu);
        QCOMPARE(CaseAssemblyViewService::counterText(0), QString("0"));
        QCOMPARE(CaseAssemblyViewService::counterText(100), QString("100"));
        // The counter and the badge switch to "99+" at different values: the counter still shows
        // 100 and changes at 101, while the badge changes at 100 and is blank for zero.
        QCOMPARE(CaseAssemblyViewService::counterText(101), QString("99+"));
        QCOMPARE(CaseAssemblyViewService::badgeText(0), QString());
        QCOMPARE(CaseAssemblyViewService::badgeText(99), QString("99"));
        QCOMPARE(CaseAssemblyViewService::badgeText(100), QString("99+"));
        // The text "null" counts as missing whatever its case and the blanks around it, just like
        // an empty string.
        QCOMPARE(CaseAssemblyViewService::orNotAvailable(" NULL "), QString("N/A"));
        QCOMPARE(CaseAssemblyViewService::orNotAvailable(""), QString("N/A"));
        QCOMPARE(CaseAssemblyViewService::orNotAvailable("Dr. Q"), QString("Dr. Q"));
    }

    void pageHolderKeepsTheBar()
    {
        CaseAssemblyBloc nav;
        nav.add(BottomNavBarToggleEventCAM{false});
        // The pair is the page and whether the bar is shown. Changing the page keeps the flag, so
        // a hidden bar stays hidden; a new holder starts with the bar shown.
        QCOMPARE(std::get<CaseAssemblyLoaded>(nav.state()), (CaseAssemblyLoaded{0, false}));
        nav.add(ChangeNavBarPageEventCAM{4});
        QCOMPARE(std::get<CaseAssemblyLoaded>(nav.state()), (CaseAssemblyLoaded{4, false}));
        CaseAssemblyBloc fresh;
        fresh.add(ChangeNavBarPageEventCAM{2});
        QCOMPARE(std::get<CaseAssemblyLoaded>(fresh.state()), (CaseAssemblyLoaded{2, true}));
    }

    void homeLoadsAndSignsOut()
    {
        CaseAssemblyHomeBloc home(m_login, m_masterData);
        int emptied = 0;
        home.setOnSignedOut([&] { ++emptied; });
        home.add(LoadHomeEventCAM{});
        QTRY_VERIFY(std::holds_alternative<CaseAssemblyHomeLoadedState>(home.state()));
        QCOMPARE(std::get<CaseAssemblyHomeLoadedState>(home.state()).userModel.userId, 1001);
        // Attached before the event is added, because a spy sees only the signals sent after its
        // creation.
        QSignalSpy signedOut(&home, &CaseAssemblyHomeBloc::signedOut);
        home.add(stationhome::OnLogOutEvent{true});
        QTRY_COMPARE(signedOut.size(), 1);
        QCOMPARE(signedOut.at(0).at(0).toBool(), true);
        QCOMPARE(std::get<CaseAssemblyLogoutState>(home.state()).sessionExpired, true);
        // Signing out is announced in two ways, by the signal and by this callback, each exactly
        // once.
        QCOMPARE(emptied, 1);
        QVERIFY(!result(SessionManager::instance().getUserDetails()));
        // The session is empty now, so the same load that succeeded above ends in the failed
        // state.
        home.add(LoadHomeEventCAM{});
        QTRY_VERIFY(std::holds_alternative<CaseAssemblyHomeFailedState>(home.state()));
    }
};

// Runs with a core application only, so a test added here cannot create widgets. The moc include
// after it must stay, because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCaseAssemblyArea)
#include "tst_case_assembly_area.moc"
