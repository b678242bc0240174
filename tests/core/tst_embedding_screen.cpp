// The embedding screen's headless side against the fake back end: the save and scan service,
// the finish and leave actions, the idle auto-save on a manual clock, the session hook, and the
// form's and comment picker's rules.
#include "BrowserPlayer.h"
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "app/services/SessionHooks.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/repository/EmbeddingHomeRepo.h"
#include "utils/Activity.h"
#include "utils/Clock.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/TempFolder.h"
#include "utils/Utils.h"
#include "view/embedding_module/embedding/bloc/EmbeddingAutoSave.h"
#include "view/embedding_module/embedding/bloc/EmbeddingBloc.h"
#include "view/embedding_module/embedding/bloc/EmbeddingService.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingAreaBloc.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingCommentsText.h"
#include "view/embedding_module/embedding_area/bloc/EmbeddingFormRules.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingDialogs.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeBloc.h"
#include "view/embedding_module/embedding_home/bloc/EmbeddingHomeRules.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace test;
using namespace Qt::StringLiterals;

namespace {

// The paths must match what the code under test sends, since they are the keys for the request log
// and for setFault. A misspelt path would make a "no request was sent" check pass without proving
// anything.
const QString kScan = u"/api/v1/embedding/scanacassette"_s;
const QString kDetails = u"/api/v1/embedding/getembeddingdetails"_s;
const QString kSave = u"/api/v1/embedding/saveembeddingdetails"_s;
const QString kAudit = u"/api/v1/microtomy/recordaudit"_s;

// Answers every connectivity question with yes and without awaiting, so no test depends on the
// network of the machine it runs on.
class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// Stands in for the dialogs a user would answer. Picker requests are kept for the test to inspect,
// the redo dialog replies with whatever the test stored beforehand, and the override dialog
// replies false with an empty reason.
class QuietDialogs final : public EmbeddingDialogs {
public:
    QList<CassettePickerRequest> pickers;
    // Left empty, it makes the redo dialog return no answer at all, which is a different result
    // from a pair whose flag is false.
    std::optional<std::pair<bool, QString>> redoAnswer;
    QCoro::Task<std::optional<std::pair<bool, QString>>> redoEmbeddingReason(QString) override
    {
        co_return redoAnswer;
    }
    QCoro::Task<std::pair<bool, QString>> overrideReason(OverrideReasonRequest) override
    {
        co_return std::pair<bool, QString>{false, QString()};
    }
    // The request is only recorded and no cassette is picked in reply, so a flow that ends in the
    // picker stops there.
    void openCassettePicker(CassettePickerRequest request) override { pickers.append(request); }
};

// The signed-in user that init() stores in the session. Its id 1010 comes back as performedBy in
// the save body, so changing it here breaks that check.
UserModel demoUser()
{
    UserModel user;
    user.userId = 1010;
    user.organizationId = 1001;
    user.firstName = u"Setup"_s;
    user.lastName = u"Demo"_s;
    for (qint64 id : {2101, 2102}) {
        UserLocationModel location;
        location.organizationId = 1001;
        location.accountId = id;
        user.locations.append(location);
    }
    return user;
}

// One text field as the form's configuration would describe it. The key can be varied because the
// mandatory check is tested with other spellings and with a key that is not the comment's.
FormFieldSetting commentField(bool mandatory = true, const QString& key = u"embeddingComments"_s)
{
    FormFieldSetting field;
    field.heading = u"Embedding Comments"_s;
    field.key = key;
    field.formFieldType = FormFieldType::textField;
    field.mandatory = mandatory;
    return field;
}

// Builds a comment template for the picker tests. The id is a number here, while CommentComposer
// takes and returns its selected ids as strings, so entry 52 is preselected as "52".
OrganizationCommentsModel entry(qint64 id, const QString& name, const QString& description)
{
    OrganizationCommentsModel t;
    t.id = id;
    t.templateName = name;
    t.description = description;
    return t;
}

} // namespace

// Each test runs against its own fake back end, recording screen and composition, built in init()
// and torn down in cleanup(). Most screen tests call open() to reach a loaded cassette with empty
// logs, drive the service or a bloc, and then compare what was recorded: save requests,
// navigations, popups, snack bars and the area state. The fakes held by value are registered as
// global pointers, so they have to be unregistered before this object goes.
class TestEmbeddingScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    std::unique_ptr<ScopedScreen> m_screen;
    // Owns the services and blocs that get() hands out, so replacing it gives the next test fresh
    // ones.
    std::unique_ptr<CorvaLog> m_composition;
    std::unique_ptr<QObject> m_view; // stands for the mounted screen
    Online m_online;
    MemoryStorage m_storage;
    QuietDialogs m_dialogs;
    // Time moves only through advance(). The clock is not set back between tests, so tests should
    // rely on differences and not on absolute times.
    ManualClock m_clock;
    bool m_onTop = true;

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    // The first star opens the unique_ptr and the second is ScopedScreen's own, which gives the
    // recording screen.
    RecordingScreen& screen() { return **m_screen; }
    template <class T> T& get() { return m_composition->get<T>(); }
    EmbeddingService& service() { return get<EmbeddingService>(); }
    EmbeddingAreaBloc& area() { return get<EmbeddingAreaBloc>(); }
    // std::get throws if the area bloc is in another state, so this is for use after open() has
    // started the form. Call it again after each event instead of holding on to the reference.
    const EmbeddingAreaLoaded& areaState() { return std::get<EmbeddingAreaLoaded>(area().state()); }
    // The lambda reads m_onTop when it is called, not when the context is made. A test can
    // therefore cover or uncover the screen for an auto-save that already holds its context.
    EmbeddingScreenContext context()
    {
        return {m_view.get(), [this] { return m_onTop; }};
    }
    QJsonObject lastBody(const QString& path)
    {
        const auto r = backend().lastRequestTo(path);
        // With no request logged this is an empty object, whose missing fields read as empty
        // strings. Where an empty value is expected, the number of requests has to be checked
        // separately.
        return r ? r->json() : QJsonObject();
    }
    // Asks the repository, and so the fake back end, for a cassette. When a label matches several,
    // the first is taken. Tests that inspect the log closely clear it after this call.
    CassetteDetailsModel lookUp(const QString& label)
    {
        const auto found = result(get<EmbeddingHomeRepo>().getCassetteDetails(label));
        // A failed call and an empty list both end as the empty model, which open() recognises by
        // its caseId of 0.
        return found && !found->isEmpty() ? found->first() : CassetteDetailsModel::empty();
    }
    // Keeps the order of navigation, so first() on the result is the earliest visit to that route.
    QList<RouteRequest> routesTo(const QString& route)
    {
        QList<RouteRequest> out;
        for (const RouteRequest& r : screen().navigations)
            if (r.route == route)
                out.append(r);
        return out;
    }
    int pops()
    {
        int n = 0;
        // The comparison counts as 1 for a pop and 0 for any other mode.
        for (const RouteRequest& r : screen().navigations)
            n += r.mode == RouteRequest::Mode::pop;
        return n;
    }

    // The screen open on a cassette, its form started with a comment, the logs empty.
    void open(const QString& label, bool redo = false, const QString& comment = u"Flat"_s)
    {
        auto& home = get<EmbeddingHomeBloc>();
        home.add(EmbeddingLoadHomeEvent{});
        // The home has to be loaded before a current cassette is put into it, and loading takes a
        // round trip to the back end, hence the wait.
        QTRY_VERIFY(home.loaded());
        const CassetteDetailsModel cassette = lookUp(label);
        // An unknown label gives the empty model. Stopping here points at the label and not at
        // some later step that fails because of it.
        QVERIFY(cassette.caseId != 0);
        // The redo reason "Tilted" is planted here and in the details event below. Tests that
        // expect an audit reason look for this same word.
        home.add(embedding::CurrentCassetteEvent{cassette, redo, redo ? u"Tilted"_s : QString()});
        // The details are requested with the ids of the cassette just looked up. The material id
        // is held as text, and toLongLong() turns text that is no number into 0.
        get<EmbeddingBloc>().add(GetEmbeddingDetails{
            cassette.caseId, cassette.labOrgId, cassette.labAccountId, cassette.cassetteSequence,
            cassette.cassetteLableId, cassette.materialId.toLongLong(), cassette.caseType, redo,
            redo ? u"Tilted"_s : QString()});
        QTRY_VERIFY(std::holds_alternative<EmbeddingLoaded>(get<EmbeddingBloc>().state()));
        // Starts the form with the given comment, no edit marks and an empty session list, so a
        // test that needs an edit has to make one itself.
        area().add(
            EmbeddingAreaDataEvent{QStringList{}, comment, false, QList<CassetteDetailsModel>{}, false});
        // Makes the comment mandatory for every test that opens the screen. That is why the
        // default comment is not blank: a blank one would stop saves and scans at the mandatory
        // check.
        area().add(HighlightMandetoryFieldsEmbedding{QList<FormFieldSetting>{commentField()}, QStringList{}});
        // The comment lives in two places, the area's state and this text holder. The mandatory
        // check follows the text holder, so setting only the bloc's copy would leave the field
        // looking empty.
        get<EmbeddingCommentsText>().setText(comment);
        // Waits until every loader shown has closed, so work still running from the load cannot
        // write into the records cleared below.
        QTRY_COMPARE(screen().loadersClosed, screen().loadersShown);
        screen().navigations.clear();
        screen().snackBars.clear();
        screen().sounds.clear();
        screen().popups.clear();
        backend().clearLog();
    }
    // Marks the form as edited without touching its contents. The fields left unset in the event
    // keep their current values, so a save afterwards still carries the comment given to open().
    void edit()
    {
        EmbeddingAreaDataEvent edited;
        edited.isEmbeddingAreaEdited = true;
        area().add(edited);
    }

private slots:
    // Puts every global and singleton into a known state before the composition is built. The
    // order matters: storage comes before the session values written into it, and the composition
    // comes last so that its services find the fakes in place.
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        // A QVERIFY that fails in init() makes Qt Test skip the test function, so nothing runs
        // against a back end that did not start.
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        Utils::setConnectivityService(&m_online);
        SecureStorage::setCurrent(&m_storage);
        m_storage.entries.clear();
        // SessionManager is a singleton and keeps its cache across tests. Clearing the storage
        // alone would leave the previous test's values readable.
        SessionManager::instance().resetCache();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(demoUser()));
        // Removes preferences that an earlier test or run left on disk. SharedPref is reloaded
        // right after, because otherwise it would go on serving what it had already read.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, u"com.example"_s, u"CorvaLog"_s).clear();
        SharedPref::instance().reload();
        // Hooks are cleared before the composition exists, because the embedding service registers
        // its own hook when it is composed.
        SessionHooks::clear();
        // A fresh object drops both the recorded pickers and the stored redo answer of the
        // previous test.
        m_dialogs = QuietDialogs();
        EmbeddingDialogs::setCurrent(&m_dialogs);
        Utils::setClock(&m_clock);
        m_onTop = true;
        m_view = std::make_unique<QObject>();
        m_composition = std::make_unique<CorvaLog>();
        CorvaLog::setCurrent(m_composition.get());
    }
    void cleanup()
    {
        // The pending file belongs to a singleton, so a file that a test left pending would
        // otherwise raise the discard question in the next one.
        PendingSupplementFile::instance().discard();
        // The composition goes first, while the clock, dialogs, storage and back end are still
        // registered, so nothing its services do while being destroyed meets a missing one. The
        // globals are then reset before the fakes can go out of use.
        m_composition.reset();
        m_view.reset();
        Utils::setClock(nullptr);
        EmbeddingDialogs::setCurrent(nullptr);
        SessionHooks::clear();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_screen.reset();
        m_fixture.reset();
    }

    // ---- save ---------------------------------------------------------------------------------

    void saveChoosesItsKind_data()
    {
        // The rows pin the order of the decision. A save-only call is a "Save" whatever else
        // holds, a redo is a "ReEmbedding", and without a redo an embedded cassette falls back to
        // "Save" while a fresh one gets "Finish".
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("redo");
        QTest::addColumn<bool>("saveOnly");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("auditReason");
        QTest::newRow("fresh, finish") << "S26-1001-A-1" << false << false << "Finish"
                                       << "";
        QTest::newRow("fresh, save") << "S26-1001-A-1" << false << true << "Save"
                                     << "";
        // An embedded cassette finishes again only as a re-embedding.
        QTest::newRow("embedded, no redo") << "S26-1001-A-2" << false << false << "Save"
                                           << "";
        QTest::newRow("embedded, redo") << "S26-1001-A-2" << true << false << "ReEmbedding"
                                        << "Tilted";
    }
    void saveChoosesItsKind()
    {
        QFETCH(QString, label);
        QFETCH(bool, redo);
        QFETCH(bool, saveOnly);
        QFETCH(QString, from);
        QFETCH(QString, auditReason);
        open(label, redo);
        edit();
        const CassetteDetailsModel cassette = lookUp(label);
        // open() already cleared the log, but the lookup above talks to the back end again.
        // Clearing once more leaves the save as the request under test.
        backend().clearLog();
        // No reason is passed in this call. The "Tilted" expected as audit reason has to come from
        // the state that open() set up.
        QVERIFY(result(service().saveEmbeddingArea(context(), cassette, saveOnly, redo)));
        QCOMPARE(lastBody(kSave)["from"].toString(), from);
        QCOMPARE(lastBody(kSave)["performedBy"], QJsonValue(1010));
        // A plain save must carry no audit reason, so for "Save" the expected value is forced to
        // empty whatever the row says.
        QCOMPARE(lastBody(kSave)["auditReason"].toString(), from == u"Save"_s ? QString() : auditReason);
        QCOMPARE(lastBody(kSave)["materialData"].toObject()["embeddingComments"], QJsonValue(u"Flat"_s));
    }

    void mandatoryCheckReadsOnlyTheComment_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("empty");
        // Blank text and the word "null" both count as an empty comment. Case and surrounding
        // blanks are ignored in the text and in the key, so " NULL " under " EmbeddingComments "
        // is empty too.
        QTest::newRow("blank") << "   "
                               << "embeddingComments" << true;
        QTest::newRow("null in capitals") << " NULL "
                                          << " EmbeddingComments " << true;
        QTest::newRow("text") << "Flat"
                              << "embeddingcomments" << false;
        // Only the comment can be found empty. A mandatory field with another key passes even
        // though the text here is empty.
        QTest::newRow("another key is never empty") << ""
                                                    << "orientation" << false;
    }
    void mandatoryCheckReadsOnlyTheComment()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(bool, empty);
        open(u"S26-1001-A-1"_s);
        // Replaces the mandatory field that open() configured with one that carries the row's key.
        area().add(HighlightMandetoryFieldsEmbedding{QList<FormFieldSetting>{commentField(true, key)},
                                                     std::nullopt});
        get<EmbeddingCommentsText>().setText(text);
        QCOMPARE(service().isEmbeddingMandatoryFieldsAreEmpty(), empty);
        // The check also writes its finding into the area's state. The key is stored trimmed and
        // in lower case, so " EmbeddingComments " appears there as "embeddingcomments".
        QCOMPARE(areaState().mandetoryKeys, empty ? QStringList{u"embeddingcomments"_s} : QStringList{});
    }

    // ---- a cassette scanned on the screen ------------------------------------------------------

    void scanRoads_data()
    {
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("saves");
        // The label is typed in lower case on purpose: the open cassette is recognised regardless
        // of case, and the user gets a message but no failure sound is expected.
        QTest::newRow("the open cassette") << "s26-1001-a-1"
                                           << "Scanned cassette is already opened."
                                           << "" << false << false;
        QTest::newRow("unknown") << "NOPE-9"
                                 << "No Records Found."
                                 << "sounds/failed_air.mp3" << false << false;
        QTest::newRow("wrong status") << "S26-1003-A-1"
                                      << "Case is not in Processing Stage."
                                      << "sounds/failed_air.mp3" << false << false;
        QTest::newRow("previous stage open, no override")
            << "S26-1001-A-3"
            << "Complete the previous stage of this material to proceed."
            << "sounds/erroralert.mp3" << false << false;
        // The only row that goes all the way. The open cassette A-1 is fresh, so it is finished
        // before B-1 takes its place.
        QTest::newRow("fresh next: saved, then opened") << "S26-1001-B-1"
                                                        << ""
                                                        << "" << true << true;
    }
    void scanRoads()
    {
        QFETCH(QString, scanned);
        QFETCH(QString, message);
        QFETCH(QString, sound);
        QFETCH(bool, opens);
        QFETCH(bool, saves);
        open(u"S26-1001-A-1"_s);
        const CassetteDetailsModel openCassette = lookUp(u"S26-1001-A-1"_s);
        backend().clearLog();
        result(service().verifyCassette(context(), openCassette, false, QString(), scanned));
        QTRY_COMPARE(screen().loadersClosed, screen().loadersShown);
        // The message may arrive after the flow itself has returned, so it is waited for and not
        // read at once.
        if (!message.isEmpty())
            QTRY_VERIFY(screen().snackBarMessages().contains(message));
        if (!sound.isEmpty())
            QVERIFY(screen().sounds.contains(sound));
        // On every road that ends in a message the open cassette must stay unsaved. A refused scan
        // is no reason to finish the work on screen.
        QCOMPARE(backend().requestsTo(kSave).size(), saves ? 1 : 0);
        QCOMPARE(routesTo(Routes::embedding).size(), opens ? 1 : 0);
        if (opens) {
            const RouteRequest next = routesTo(Routes::embedding).first();
            // The next cassette replaces the current embedding screen, so going back does not lead
            // to the cassette just finished.
            QCOMPARE(next.mode, RouteRequest::Mode::replace);
            QCOMPARE(next.args.value(Routes::showCompletedMessageArg).toBool(), false);
            QCOMPARE(get<EmbeddingHomeBloc>().loaded()->currentCassette.cassetteLableId, scanned);
            // Nothing was edited, yet a save is sent, because a fresh cassette still has to be
            // finished when the user moves on.
            QCOMPARE(lastBody(kSave)["from"].toString(), u"Finish"_s);
            // The finished cassette joins the session's list.
            QCOMPARE(areaState().currectSessinCassettes.size(), 1);
        }
    }

    void scanOutcomesThatStayOrAsk()
    {
        open(u"S26-1001-A-1"_s);
        const CassetteDetailsModel openCassette = lookUp(u"S26-1001-A-1"_s);
        // The accession number matches several cassettes: the picker, in its screen mode.
        result(service().verifyCassette(context(), openCassette, false, QString(), u"S26-1001"_s));
        // The flow leaves the choice to the picker, so the recorded request is what proves that
        // this road was taken.
        QTRY_COMPARE(m_dialogs.pickers.size(), 1);
        QVERIFY(m_dialogs.pickers.first().fromEmbeddingScreen);
        QVERIFY(m_dialogs.pickers.first().cassettes.size() >= 2);

        // A case type without embedding: the error dialog.
        result(service().verifyCassette(context(), openCassette, false, QString(), u"S26-1002-A-1"_s));
        QTRY_VERIFY(!screen().popups.isEmpty());
        // Only the beginning of the message is compared, so the text after the case type may
        // change without breaking this test.
        QVERIFY(screen().popups.last().message.startsWith(
            u"Embedding module is not enabled for \"Dermatopathology\""_s));

        // The comment is missing: nothing is looked up.
        backend().clearLog();
        // The word "null" with blanks around it counts as no comment, the same rule the mandatory
        // check applies.
        get<EmbeddingCommentsText>().setText(u" null "_s);
        result(service().verifyCassette(context(), openCassette, false, QString(), u"S26-1001-B-1"_s));
        QCOMPARE(screen().snackBarMessages().last(), EmbeddingService::kFillMandatory);
        // The mandatory check comes before the lookup, so the scan endpoint must not have been
        // called at all.
        QVERIFY(backend().requestsTo(kScan).isEmpty());

        // A failed save keeps the open screen.
        get<EmbeddingCommentsText>().setText(u"Flat"_s);
        backend().setFault(kSave, {.status = 500});
        result(service().verifyCassette(context(), openCassette, false, QString(), u"S26-1001-B-1"_s));
        // The log was last cleared before the blank-comment step, which sent no save. The one
        // request counted here is the attempt that fails.
        QTRY_COMPARE(backend().requestsTo(kSave).size(), 1);
        QTRY_COMPARE(screen().loadersClosed, screen().loadersShown);
        QVERIFY(routesTo(Routes::embedding).isEmpty());
        QCOMPARE(screen().snackBarMessages().last(), EmbeddingAreaBloc::kSaveFailed);
        // The home's current cassette must not move on when the save fails, or the screen would
        // show A-1 while the home already pointed at B-1.
        QCOMPARE(get<EmbeddingHomeBloc>().loaded()->currentCassette.cassetteLableId, u"S26-1001-A-1"_s);
    }

    void embeddedNextCassetteAsksToRedo_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("redo");
        // Both answers open the cassette, and only "yes" opens it for a redo. Closing the question
        // gives up the scan: the open cassette is neither saved nor replaced.
        QTest::newRow("No: opens without redo") << "no" << true << false;
        QTest::newRow("Yes with a reason") << "yes" << true << true;
        QTest::newRow("closed") << "" << false << false;
    }
    void embeddedNextCassetteAsksToRedo()
    {
        QFETCH(QString, answer);
        QFETCH(bool, opens);
        QFETCH(bool, redo);
        open(u"S26-1001-B-1"_s);
        const CassetteDetailsModel openCassette = lookUp(u"S26-1001-B-1"_s);
        // An empty row value becomes a default PopupAnswer, which stands for a dialog closed
        // without choosing a button.
        screen().popupAnswers = {answer.isEmpty() ? PopupAnswer{} : PopupAnswer{answer, {}}};
        // The reason "Cracked" is ready in every row, so the "no" row also shows that a reason on
        // offer is not stored when no redo was chosen.
        m_dialogs.redoAnswer = std::pair<bool, QString>{true, u"Cracked"_s};
        result(service().verifyCassette(context(), openCassette, false, QString(), u"S26-1001-A-2"_s));
        QTRY_COMPARE(screen().loadersClosed, screen().loadersShown);
        QTRY_VERIFY(!screen().popups.isEmpty());
        QCOMPARE(screen().popups.first().message, EmbeddingHomeBloc::kRedoQuestion);
        QTRY_COMPARE(routesTo(Routes::embedding).size(), opens ? 1 : 0);
        // The open cassette (not embedded) is saved before the next one opens.
        QCOMPARE(backend().requestsTo(kSave).size(), opens ? 1 : 0);
        if (opens) {
            QCOMPARE(routesTo(Routes::embedding).first().args.value(Routes::redoEmbeddingArg).toBool(), redo);
            // Without a redo the home has to hold an empty reason, so that no later save can pick
            // one up.
            QCOMPARE(get<EmbeddingHomeBloc>().loaded()->redoEmbeddingReason, redo ? u"Cracked"_s : QString());
        }
    }

    void leavingAnEmbeddedUneditedCassetteSavesNothing()
    {
        // A-2 is already embedded and stays unedited, so there is nothing to send. A fresh
        // cassette on the same road would be saved as "Finish".
        open(u"S26-1001-A-2"_s);
        const CassetteDetailsModel openCassette = lookUp(u"S26-1001-A-2"_s);
        result(service().verifyCassette(context(), openCassette, false, QString(), u"S26-1001-B-1"_s));
        QTRY_COMPARE(routesTo(Routes::embedding).size(), 1);
        QVERIFY(backend().requestsTo(kSave).isEmpty());
        // The open one was embedded and left unedited: the next screen tells it was completed
        // only if that one is embedded too.
        QVERIFY(routesTo(Routes::embedding).first().args.value(Routes::showCompletedMessageArg).toBool());
    }

    void aScreenGoneMeanwhileOpensNothing()
    {
        open(u"S26-1001-A-1"_s);
        const CassetteDetailsModel openCassette = lookUp(u"S26-1001-A-1"_s);
        // Holds back one scan reply for 300 ms, which leaves time to take the screen away while
        // the lookup is still under way.
        backend().setFault(kScan, {.delayMs = 300, .remaining = 1});
        // The flow is only started here, not waited for, because the view has to go while it is
        // running.
        auto flow =
            start(service().verifyCassette(context(), openCassette, false, QString(), u"S26-1001-B-1"_s));
        m_view.reset();
        QTRY_VERIFY(flow->finished);
        // The loader must close even though its screen is gone; otherwise it would stay over
        // whatever is shown next.
        QTRY_COMPARE(screen().loadersClosed, screen().loadersShown);
        QVERIFY(routesTo(Routes::embedding).isEmpty());
        QVERIFY(backend().requestsTo(kSave).isEmpty());
    }

    // ---- finish and leave ---------------------------------------------------------------------

    void finish_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("redo");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("from"); // "" no save
        QTest::addColumn<bool>("home");
        // An embedded cassette without a redo is saved only if it was edited, and then as a plain
        // "Save". A fresh cassette and a re-embedding are saved even when unedited.
        QTest::newRow("Done, unedited: home without a save") << "S26-1001-A-2" << false << false << "Flat"
                                                             << "" << true;
        QTest::newRow("Done, edited: a plain save") << "S26-1001-A-2" << false << true << "Flat"
                                                    << "Save" << true;
        QTest::newRow("Finish, fresh") << "S26-1001-A-1" << false << false << "Flat"
                                       << "Finish" << true;
        QTest::newRow("Finish, re-embedding") << "S26-1001-A-2" << true << false << "Flat"
                                              << "ReEmbedding" << true;
        // The blank comment stops Finish before any request. The user stays on the screen and sees
        // the message about mandatory fields.
        QTest::newRow("mandatory comment empty") << "S26-1001-A-1" << false << true << " "
                                                 << "" << false;
    }
    void finish()
    {
        QFETCH(QString, label);
        QFETCH(bool, redo);
        QFETCH(bool, edited);
        QFETCH(QString, comment);
        QFETCH(QString, from);
        QFETCH(bool, home);
        open(label, redo, comment);
        if (edited)
            edit();
        // Puts one cassette on the session list and leaves the other fields as they are. Without
        // it, the final check that Finish empties the list would hold trivially.
        area().add(EmbeddingAreaDataEvent{std::nullopt, std::nullopt, std::nullopt,
                                          QList<CassetteDetailsModel>{lookUp(u"S26-1001-B-1"_s)},
                                          std::nullopt});
        result(service().finish(context(), redo, redo ? u"Tilted"_s : QString()));
        QCOMPARE(backend().requestsTo(kSave).size(), from.isEmpty() ? 0 : 1);
        if (!from.isEmpty())
            QCOMPARE(lastBody(kSave)["from"].toString(), from);
        QCOMPARE(routesTo(Routes::embeddingHome).size(), home ? 1 : 0);
        // Saved or not, the home comes fresh in place of every route, never on top of the one the
        // screen was opened from.
        if (home)
            QCOMPARE(routesTo(Routes::embeddingHome).first().mode, RouteRequest::Mode::replaceAll);
        if (!home)
            QCOMPARE(screen().snackBarMessages().last(), EmbeddingService::kFillMandatory);
        // Finish empties the session's list in every case.
        QVERIFY(areaState().currectSessinCassettes.isEmpty());
    }

    void leave_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("question"); // "" none
        QTest::addColumn<bool>("saves");
        QTest::addColumn<bool>("closes");
        // The leave question offers save, drop or stay: "yes" saves and closes, "no" closes
        // without saving, and closing the dialog keeps the screen open.
        QTest::newRow("nothing edited") << false << false << ""
                                        << "" << false << true;
        QTest::newRow("edited, Yes") << true << false << "yes" << EmbeddingService::kLeaveQuestion << true
                                     << true;
        QTest::newRow("edited, No") << true << false << "no" << EmbeddingService::kLeaveQuestion << false
                                    << true;
        QTest::newRow("edited, closed")
            << true << false << "" << EmbeddingService::kLeaveQuestion << false << false;
        // For a pending file the answers mean something else. "Yes" agrees to discard it, which
        // deletes the file and closes the screen, while "no" keeps both the file and the screen.
        QTest::newRow("pending file, Yes")
            << false << true << "yes" << EmbeddingService::kDiscardQuestion << false << true;
        QTest::newRow("pending file, No")
            << false << true << "no" << EmbeddingService::kDiscardQuestion << false << false;
    }
    void leave()
    {
        QFETCH(bool, edited);
        QFETCH(bool, pending);
        QFETCH(QString, answer);
        QFETCH(QString, question);
        QFETCH(bool, saves);
        QFETCH(bool, closes);
        open(u"S26-1001-A-1"_s);
        if (edited)
            edit();
        QTemporaryDir dir;
        Utils::setTempFolder(dir.path());
        // Declared after the temporary directory, so it is destroyed first and the temp folder
        // setting is reset before the directory is removed.
        const auto restore = qScopeGuard([] { Utils::setTempFolder({}); });
        const QString capture = dir.filePath(u"Capture_1.jpg"_s);
        if (pending) {
            // An empty file is enough, since the test only looks at whether it still exists.
            QFile file(capture);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            PendingSupplementFile::instance().setPending(capture, true);
        }
        screen().popupAnswers = {answer.isEmpty() ? PopupAnswer{} : PopupAnswer{answer, {}}};
        result(service().leave(context(), false, QString()));
        QCOMPARE(screen().popups.size(), question.isEmpty() ? 0 : 1);
        if (!question.isEmpty())
            QCOMPARE(screen().popups.first().message, question);
        QCOMPARE(backend().requestsTo(kSave).size(), saves ? 1 : 0);
        // Leaving sends a plain "Save" even for this fresh cassette. Only Finish or moving on to
        // the next cassette marks it as finished.
        if (saves)
            QCOMPARE(lastBody(kSave)["from"].toString(), u"Save"_s);
        QCOMPARE(pops(), closes ? 1 : 0);
        // Answering "no" to the leave question also drops the edit mark, so a screen that was left
        // does not ask again about the same edit.
        if (answer == u"no"_s)
            QVERIFY(!areaState().isEmbeddingAreaEdited);
        // Only "yes" may delete the capture, so the file has to survive a "no".
        if (pending)
            QCOMPARE(QFileInfo::exists(capture), answer != u"yes"_s);
    }

    void leavingWithAFailedSaveStays()
    {
        open(u"S26-1001-A-1"_s);
        edit();
        backend().setFault(kSave, {.status = 500});
        screen().popupAnswers = {PopupAnswer{u"yes"_s, {}}};
        // The user agrees to save but the back end refuses. The screen must stay, and the edit
        // mark with it, so that the edits can be saved on another try.
        result(service().leave(context(), false, QString()));
        QCOMPARE(pops(), 0);
        QVERIFY(areaState().isEmbeddingAreaEdited);
    }

    void leavingWithOnlyTheReasonEditedAsksTheReasonQuestion()
    {
        open(u"S26-1001-A-2"_s, true);
        EmbeddingAreaDataEvent reason;
        reason.isReembeddingReasonEdited = true;
        area().add(reason);
        // "Yes" to the reason question agrees to leave, so the screen closes and the reason's edit
        // mark is cleared.
        screen().popupAnswers = {PopupAnswer{u"yes"_s, {}}};
        result(service().leave(context(), true, u"Tilted"_s));
        QCOMPARE(screen().popups.size(), 1);
        QCOMPARE(screen().popups.first().message, EmbeddingService::kReasonQuestion);
        QCOMPARE(pops(), 1);
        QVERIFY(!areaState().isReembeddingReasonEdited);
    }

    // A Finish that stored nothing leaves the reason's edit unsaved: Home still asks about it.
    void aFinishThatSavesNothingKeepsTheReasonEdit_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<bool>("refused");
        // Two ways for a Finish to store nothing: the blank comment stops it before a request is
        // sent, and the refused save fails at the back end.
        QTest::newRow("mandatory comment empty") << u" "_s << false;
        QTest::newRow("save refused") << u"Flat"_s << true;
    }
    void aFinishThatSavesNothingKeepsTheReasonEdit()
    {
        QFETCH(QString, comment);
        QFETCH(bool, refused);
        open(u"S26-1001-A-2"_s, true, comment);
        EmbeddingAreaDataEvent reason;
        reason.isReembeddingReasonEdited = true;
        area().add(reason);
        if (refused)
            backend().setFault(kSave, {.status = 500});
        result(service().finish(context(), true, u"Tilted"_s));
        QCOMPARE(routesTo(Routes::embeddingHome).size(), 0);
        QVERIFY(areaState().isReembeddingReasonEdited);
        // Drops any popup that Finish may have raised, so the count below covers only the
        // questions asked on leaving.
        screen().popups.clear();
        // "No" to the reason question means staying, so no pop may follow.
        screen().popupAnswers = {PopupAnswer{u"no"_s, {}}};
        result(service().leave(context(), true, u"Tilted"_s));
        QCOMPARE(screen().popups.size(), 1);
        QCOMPARE(screen().popups.first().message, EmbeddingService::kReasonQuestion);
        QCOMPARE(pops(), 0);
    }

    // The reason's edited mark lasts as long as the edit is unsent: a save that sent it (a
    // re-embedding) ends it, a plain save, which never carries the reason, does not.
    void theReasonMarkEndsWithTheSaveThatSendsIt_data()
    {
        QTest::addColumn<bool>("saveOnly");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("marked");
        QTest::newRow("re-embedding saved") << false << "ReEmbedding" << false;
        QTest::newRow("plain save") << true << "Save" << true;
    }
    void theReasonMarkEndsWithTheSaveThatSendsIt()
    {
        QFETCH(bool, saveOnly);
        QFETCH(QString, from);
        QFETCH(bool, marked);
        open(u"S26-1001-A-2"_s, true);
        EmbeddingAreaDataEvent reason;
        reason.isReembeddingReasonEdited = true;
        area().add(reason);
        // Redo is true in both rows, so saveOnly alone decides the kind: with it set, a
        // re-embedding is still stored as a plain "Save".
        QVERIFY(result(service().saveEmbeddingArea(context(), lookUp(u"S26-1001-A-2"_s), saveOnly, true)));
        QCOMPARE(lastBody(kSave)["from"].toString(), from);
        QCOMPARE(areaState().isReembeddingReasonEdited, marked);
    }

    // A re-embedding with its reason edited, left for another cassette scanned on the screen: the
    // reason goes with the save, and the next cassette asks no question about it.
    void aReasonSentOnTheScanRoadAsksNothingOnTheNextCassette()
    {
        open(u"S26-1001-A-2"_s, true);
        EmbeddingAreaDataEvent reason;
        reason.isReembeddingReasonEdited = true;
        area().add(reason);
        const CassetteDetailsModel openCassette = lookUp(u"S26-1001-A-2"_s);
        // The redo flag and the reason of the open cassette are passed in here. They belong to the
        // save of A-2 and not to B-1, the one scanned.
        result(service().verifyCassette(context(), openCassette, true, u"Tilted"_s, u"S26-1001-B-1"_s));
        QTRY_COMPARE(routesTo(Routes::embedding).size(), 1);
        QCOMPARE(lastBody(kSave)["from"].toString(), u"ReEmbedding"_s);
        QCOMPARE(lastBody(kSave)["auditReason"].toString(), u"Tilted"_s);
        // Leaves the screen now showing B-1. If the mark from A-2 had survived the change of
        // cassette, the reason question would appear here.
        result(service().leave(context(), false, QString()));
        QVERIFY(screen().popups.isEmpty());
        QCOMPARE(pops(), 1);
    }

    // Leaving a re-embedding whose form and reason were both edited: "Yes" saves the form as a
    // plain save, which cannot carry the reason, so the reason question follows before the
    // screen closes; "No" to the save leaves without either.
    void leavingWithTheFormAndTheReasonEdited_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("saves");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("marked");
        // In the first two rows the save settles the form but not the reason, so a second question
        // follows and its answer alone decides whether the screen closes.
        QTest::newRow("save, then drop the reason")
            << QStringList{"yes", "yes"} << true
            << QStringList{EmbeddingService::kLeaveQuestion, EmbeddingService::kReasonQuestion} << true
            << false;
        QTest::newRow("save, then keep the reason")
            << QStringList{"yes", "no"} << true
            << QStringList{EmbeddingService::kLeaveQuestion, EmbeddingService::kReasonQuestion} << false
            << true;
        // "No" to the save gives up both edits at once. The single answer is enough because the
        // reason question is not asked.
        QTest::newRow("leave without saving")
            << QStringList{"no"} << false << QStringList{EmbeddingService::kLeaveQuestion} << true << false;
    }
    void leavingWithTheFormAndTheReasonEdited()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, saves);
        QFETCH(QStringList, questions);
        QFETCH(bool, closes);
        QFETCH(bool, marked);
        open(u"S26-1001-A-2"_s, true);
        edit();
        EmbeddingAreaDataEvent reason;
        reason.isReembeddingReasonEdited = true;
        area().add(reason);
        screen().popupAnswers.clear();
        // The answers are queued in the order in which the questions are expected.
        for (const QString& answer : answers)
            screen().popupAnswers.append(PopupAnswer{answer, {}});
        result(service().leave(context(), true, u"Tilted"_s));
        QStringList asked;
        for (const PopupRequest& popup : screen().popups)
            asked << popup.message;
        // Comparing the whole list checks the order as well as the texts: the save question has to
        // come before the reason question.
        QCOMPARE(asked, questions);
        QCOMPARE(backend().requestsTo(kSave).size(), saves ? 1 : 0);
        if (saves)
            QCOMPARE(lastBody(kSave)["from"].toString(), u"Save"_s);
        QCOMPARE(pops(), closes ? 1 : 0);
        QCOMPARE(areaState().isReembeddingReasonEdited, marked);
        // The form's mark is gone in all three rows, either because the edit was saved or because
        // it was dropped. Only the reason's mark can remain.
        QVERIFY(!areaState().isEmbeddingAreaEdited);
    }

    // ---- session end and auto-save -----------------------------------------------------------

    void sessionEndSavesEditsFirst()
    {
        open(u"S26-1001-A-1"_s);
        service(); // composed: its hook is registered
        // The hook is found by module name, and a null result means that none was registered.
        const auto* save = SessionHooks::stationSave(ModuleName::embedding);
        QVERIFY(save);
        result((*save)(SessionHooks::SaveReason::signOut));
        QVERIFY(backend().requestsTo(kSave).isEmpty()); // nothing edited
        edit();
        result((*save)(SessionHooks::SaveReason::signOut));
        // One request in total: the first call, with nothing edited, sent none, and the second
        // sent the edit. It goes as a plain "Save", so signing out does not finish a fresh
        // cassette.
        QCOMPARE(backend().requestsTo(kSave).size(), 1);
        QCOMPARE(lastBody(kSave)["from"].toString(), u"Save"_s);
    }

    void autoSaveInterval_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("seconds");
        QTest::newRow("number") << "20" << 20;
        // Text that is no number falls back to 15 seconds. "null" gives the same figure, so the
        // timer has an interval even though that setting turns saving off, as autoSaveRules shows.
        QTest::newRow("not a number") << "abc" << 15;
        QTest::newRow("null") << "null" << 15;
    }
    void autoSaveInterval()
    {
        QFETCH(QString, stored);
        QFETCH(int, seconds);
        QCOMPARE(EmbeddingAutoSave::intervalSeconds(stored), seconds);
        QCOMPARE(EmbeddingAutoSave::intervalSeconds(std::nullopt), 15);
    }

    void autoSaveRules()
    {
        // Nothing stored: no auto-save at all.
        EmbeddingAutoSave none(service(), context());
        result(none.start());
        QVERIFY(!none.isActive());
        open(u"S26-1001-A-1"_s); // (the load stores the organisation's interval)

        // Overwrites the interval that loading the screen stored. "abc" gives the 15 second
        // default, on which all the times below are based.
        result(SessionManager::instance().setAutoSaveInSeconds(u"abc"_s));
        EmbeddingAutoSave autoSave(service(), context());
        result(autoSave.start());
        QVERIFY(autoSave.isActive());
        edit();
        // Stamps the user's last activity at the clock's current time, the zero point for the idle
        // time measured below.
        Utils::updateLastUpdatedTime();
        // Ticks are run by hand, so the test neither waits for the real timer nor depends on its
        // pace.
        const auto tick = [&] { result(autoSave.tick()); };

        // Idle long enough, but the first tick only arms it.
        m_clock.advance(16'000);
        tick();
        QVERIFY(backend().requestsTo(kSave).isEmpty());
        // Covered by a dialog: no save, and the wait starts again.
        m_onTop = false;
        // The covered tick restarts the wait. The next one finds the screen on top again, but no
        // time has passed since, so it does not save either.
        tick();
        m_onTop = true;
        tick();
        QVERIFY(backend().requestsTo(kSave).isEmpty());
        // A failed save keeps the edits and goes again on the next tick.
        m_clock.advance(15'000);
        // The fault holds for one request, so the attempt on the following tick succeeds without
        // any change to the back end.
        backend().setFault(kSave, {.status = 500, .remaining = 1});
        tick();
        QCOMPARE(backend().requestsTo(kSave).size(), 1);
        QVERIFY(areaState().isEmbeddingAreaEdited);
        tick();
        QCOMPARE(backend().requestsTo(kSave).size(), 2);
        QCOMPARE(lastBody(kSave)["from"].toString(), u"Save"_s);
        QVERIFY(!areaState().isEmbeddingAreaEdited);
        QCOMPARE(screen().snackBarMessages().last(), u"Data Auto Saved"_s);
        // Ticks never stamp the user's activity.
        QCOMPARE(Utils::lastUpdatedTime(), m_clock.nowMs() - 31'000);

        // After a save the next one waits a whole interval again.
        edit();
        // Two ticks without any time passing: even if the first only armed the timer, the second
        // would save if the interval were not being waited for.
        tick();
        tick();
        QCOMPARE(backend().requestsTo(kSave).size(), 2);

        // "null" runs the timer and never saves; stopping one timer leaves another running.
        result(SessionManager::instance().setAutoSaveInSeconds(u"null"_s));
        // A minute is far beyond any interval used here, so only the "null" setting can be what
        // holds the save back.
        m_clock.advance(60'000);
        tick();
        tick();
        QCOMPARE(backend().requestsTo(kSave).size(), 2);
        EmbeddingAutoSave other(service(), context());
        result(other.start());
        autoSave.stop();
        QVERIFY(other.isActive() && !autoSave.isActive());
    }

    void autoSaveWaitsForARunningSave()
    {
        open(u"S26-1001-A-1"_s);
        result(SessionManager::instance().setAutoSaveInSeconds(u"5"_s));
        EmbeddingAutoSave autoSave(service(), context());
        result(autoSave.start());
        edit();
        Utils::updateLastUpdatedTime();
        m_clock.advance(6'000);
        // This first tick only arms the auto-save. The next one would be free to save, since 6
        // seconds idle is past the 5 second interval.
        result(autoSave.tick());
        // The 400 ms delay keeps the plain save in flight while the auto-save ticks.
        backend().setFault(kSave, {.delayMs = 400, .remaining = 1});
        auto plain = start(service().saveEmbeddingArea(context(), lookUp(u"S26-1001-A-1"_s), true, false));
        // Waits for the request to reach the back end, so the tick below falls between the request
        // and its delayed reply.
        QTRY_COMPARE(backend().requestsTo(kSave).size(), 1);
        result(autoSave.tick());
        QTRY_VERIFY(plain->finished);
        // Counted after the plain save has finished, and still one: the tick sent nothing of its
        // own, although the form was edited and the wait was over.
        QCOMPARE(backend().requestsTo(kSave).size(), 1);
    }

    // ---- the form's and the picker's rules ------------------------------------------------------

    void formReadsTheFirstFieldOfEachColumn_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QStringList>("keys"); // empty: the error panel
        // Wraps the columns as the configuration nests them: a "desktop" list whose entry holds an
        // "embedding" list. The rows then differ only in the columns themselves.
        const auto layout = [](const QJsonArray& columns) {
            return QString::fromUtf8(
                QJsonDocument(QJsonObject{{"desktop", QJsonArray{QJsonObject{{"embedding", columns}}}}})
                    .toJson());
        };
        const QJsonObject comment{
            {"heading", "C"}, {"key", "embeddingComments"}, {"formFieldType", "TEXTFIELD"}};
        // The odd spelling of the type is the one the parser accepts, so correcting it here alone
        // would turn this field into an unknown type.
        const QJsonObject pieces{{"heading", "P"}, {"key", "pieces"}, {"formFieldType", "keyValueVeritical"}};
        // The first column holds the comment and the pieces, but only the comment is read.
        // "pieces" in the result comes from the second column, where it stands first.
        QTest::newRow("first of each column, any case")
            << layout({QJsonObject{{"column", QJsonArray{comment, pieces}}},
                       QJsonObject{{"column", QJsonArray{pieces}}}})
            << QStringList{"embeddingComments", "pieces"};
        // One unknown type makes the whole layout unreadable; the field is not just skipped.
        QTest::newRow("unknown type")
            << layout({QJsonObject{
                   {"column", QJsonArray{QJsonObject{{"key", "x"}, {"formFieldType", "slider"}}}}}})
            << QStringList{};
        QTest::newRow("no column list")
            << layout({QJsonObject{{"row", QJsonArray{comment}}}}) << QStringList{};
        QTest::newRow("not JSON") << "{desktop" << QStringList{};
        QTest::newRow("nothing") << "" << QStringList{};
    }
    void formReadsTheFirstFieldOfEachColumn()
    {
        QFETCH(QString, config);
        QFETCH(QStringList, keys);
        const auto columns = EmbeddingFormRules::parseColumns(config);
        // A layout that cannot be read gives no value, not an empty list, which is how the form
        // can tell when to show the error panel.
        QCOMPARE(columns.has_value(), !keys.isEmpty());
        QStringList read;
        for (const FormFieldSetting& f : columns.value_or(QList<FormFieldSetting>()))
            read << f.key;
        QCOMPARE(read, keys);
    }

    void mandatoryFieldsInsideACardCount()
    {
        FormFieldSetting card;
        card.key = u"cassette"_s;
        card.formFieldType = FormFieldType::card;
        // The card holds one mandatory child and one optional child, and an optional field stands
        // beside the card. Only the mandatory child may be found, which needs a search inside
        // cards.
        card.children = {commentField(true), commentField(false, u"pieces"_s)};
        const QList<FormFieldSetting> found =
            EmbeddingFormRules::mandatoryFields({commentField(false, u"top"_s), card});
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().key, u"embeddingComments"_s);
    }

    void valuesAndCounters()
    {
        EmbeddingLoaded loaded;
        loaded.materialData.pieces = u"3"_s;
        loaded.materialData.comments = u"Grossed flat"_s;
        // Keys are matched regardless of case, so "PIECES" finds the pieces. A value that the
        // material does not have reads "N/A", as for "grossedby" below.
        QCOMPARE(EmbeddingFormRules::keyValue(u"PIECES"_s, loaded), u"3"_s);
        QCOMPARE(EmbeddingFormRules::keyValue(u"comments"_s, loaded), u"Grossed flat"_s);
        QCOMPARE(EmbeddingFormRules::keyValue(u"grossedby"_s, loaded), u"N/A"_s);
        QCOMPARE(EmbeddingFormRules::listCount(0), u"0"_s);
        // The two counters switch to "99+" at different points: a list still shows 100 and changes
        // at 101, while the image counter already changes at 100.
        QCOMPARE(EmbeddingFormRules::listCount(100), u"100"_s);
        QCOMPARE(EmbeddingFormRules::listCount(101), u"99+"_s);
        QCOMPARE(EmbeddingFormRules::imageCount(99), u"99"_s);
        QCOMPARE(EmbeddingFormRules::imageCount(100), u"99+"_s);
        // "Done" appears only when the first flag is set and the second is not, the same split as
        // in the Done rows of finish_data, where the cassette is embedded and no redo is under
        // way.
        QCOMPARE(EmbeddingFormRules::finishLabel(true, false), u"Done"_s);
        QCOMPARE(EmbeddingFormRules::finishLabel(true, true), u"Finish"_s);
        QCOMPARE(EmbeddingFormRules::finishLabel(false, false), u"Finish"_s);
        QCOMPARE(EmbeddingFormRules::cardTitle(u"Cassette"_s, u"A"_s, 3), u"Cassette - A3"_s);
    }

    void pickerComposesTheComment()
    {
        // The blanks around this description are deliberate: the composer trims them, so the text
        // added below is "Embedded flat" after a single separating blank.
        const auto flat = entry(51, u"Flat"_s, u" Embedded flat "_s);
        const auto edge = entry(52, u"Edge"_s, u"on edge"_s);
        const auto flatEdge = entry(53, u"Both"_s, u"Embedded flat on edge"_s);
        // A first template into an empty comment leaves one leading blank.
        EmbeddingFormRules::CommentComposer empty(QString(), {});
        empty.toggle(flat);
        QCOMPARE(empty.comment(), u" Embedded flat"_s);
        QVERIFY(empty.changed() && empty.isSelected(51));

        // On and off again: only what was added goes; typed text stays.
        EmbeddingFormRules::CommentComposer composer(u"  Tilted  "_s, {});
        composer.toggle(edge);
        QCOMPARE(composer.comment(), u"Tilted on edge"_s);
        composer.toggle(edge);
        QCOMPARE(composer.comment(), u"Tilted"_s);
        QCOMPARE(composer.selectedIds(), QStringList{});

        // A description inside another template's text: the later, added one is removed.
        composer.toggle(flatEdge);
        composer.toggle(edge);
        QCOMPARE(composer.comment(), u"Tilted Embedded flat on edge on edge"_s);
        composer.toggle(edge);
        QCOMPARE(composer.comment(), u"Tilted Embedded flat on edge"_s);

        // A template edited away before opening is only unselected.
        EmbeddingFormRules::CommentComposer edited(u"Tilted"_s, {u"52"_s});
        edited.toggle(edge);
        QCOMPARE(edited.comment(), u"Tilted"_s);
        QVERIFY(!edited.isSelected(52));
    }

    void pickerSearch()
    {
        const QList<OrganizationCommentsModel> all{
            entry(1, u"Flat"_s, u"a"_s), entry(2, u"On Edge"_s, u"b"_s), entry(3, u"Flat edge"_s, u"c"_s)};
        using Composer = EmbeddingFormRules::CommentComposer;
        // Only leading blanks are removed from the search text. The trailing one stays because it
        // takes part in the match.
        QCOMPARE(Composer::searchText(u"  edge "_s), u"edge "_s);
        // Matching ignores case and looks anywhere in the template's name, so "EDGE" finds both
        // "On Edge" and "Flat edge".
        QCOMPARE(Composer::filter(all, u"EDGE"_s).size(), 2);
        // Trailing blanks count.
        QCOMPARE(Composer::filter(all, u"flat "_s).size(), 1);
        // An empty search shows every template, while one that matches nothing gives an empty
        // list.
        QCOMPARE(Composer::filter(all, QString()).size(), 3);
        QVERIFY(Composer::filter(all, u"none"_s).isEmpty());
    }

    void pickerGroupsByJarAndSizesTiles()
    {
        const auto make = [](const QString& name, const QString& jar, const QString& site) {
            CassetteDetailsModel c;
            c.cassetteDisplayName = name;
            c.sequenceLabel = jar;
            c.siteDisplayName = site;
            return c;
        };
        // The two cassettes of jar A are separated by one of jar B and name different sites. This
        // shows that grouping goes by jar label and not by neighbours or by site.
        const QList<CassetteDetailsModel> list{make("A1", "A", "Colon"), make("B1", "B", "Rectum"),
                                               make("A2", "A", "Colon (later)"), make("C1", "C", "Anus")};
        const auto groups = EmbeddingHomeRules::groupByJar(list);
        // Four cassettes in three jars, A, B and C, in the order in which each jar first appears.
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0].title, u"Colon"_s); // the first cassette's site
        QCOMPARE(groups[0].cassettes, (QList<CassetteDetailsModel>{list[0], list[2]}));
        QCOMPARE(groups[1].cassettes, QList<CassetteDetailsModel>{list[1]});
        QCOMPARE(groups[2].title, u"Anus"_s);
        QVERIFY(EmbeddingHomeRules::groupByJar({}).isEmpty());
        // The step lies between 20 and 21 characters: a name of 20 still fits the 250 tile, and
        // one more character moves it to 300.
        QCOMPARE(EmbeddingHomeRules::pickerTileWidth(QString(20, u'x')), 250);
        QCOMPARE(EmbeddingHomeRules::pickerTileWidth(QString(21, u'x')), 300);
    }
};

// Supplies main(), which creates the application object and runs the private slots as tests. The
// class is declared in a source file, so the moc output has to be included below it for Q_OBJECT
// to link.
QTEST_MAIN(TestEmbeddingScreen)
#include "tst_embedding_screen.moc"
