// The grossing station's headless side against the fake back end: the details repository, the
// home state holder's scan road, the grossing state holder's load, print, clearing and audio
// notes, and the jar picker's road from the grossing screen.
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "app/services/SessionHooks.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/repository/GrossingAreaRepo.h"
#include "data/repository/GrossingDetailsRepo.h"
#include "data/repository/MasterDataRepo.h"
#include "data/repository/Written.h"
#include "routes/MasterDataRoutes.h"
#include "routes/SupplementRoutes.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/TempFolder.h"
#include "utils/ThemeColors.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
#include "view/grossing_module/grossing/bloc/GrossDescriptionValues.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing/bloc/GrossingStation.h"
#include "view/grossing_module/grossing/bloc/GrossingViewRules.h"
#include "view/grossing_module/grossing_area/bloc/GrossDescriptionPlaceholders.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/grossing_module/home/bloc/HomeBloc.h"
#include "view/grossing_module/home/bloc/JarPickerFlow.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/qa_flags/bloc/QABloc.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace test;
using namespace Qt::StringLiterals;

namespace {

// The fake back end is addressed by path: tests set faults, count requests and read bodies with
// these strings. They must equal the paths the repositories call; otherwise a fault would never
// strike and a request count would stay at zero.
const QString kScan = u"/api/v2/scanjarlabel"_s;
const QString kLoad = u"/api/v2/loadgrossingdetails"_s;
const QString kSave = u"/api/v2/savegrossingdetails"_s;
const QString kTemplates = u"/api/v2/masterdata/getgrossingtemplates"_s;

// Answers both connectivity questions with yes and touches no network, so whether a call succeeds
// in these tests is decided by the faults set on the fake back end and not by the machine the
// tests run on.
class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// The ids here come back in later expectations: 1010 is the "modifiedBy" that a load must send,
// 1001 is the organisation whose switches the tests set, and 2101, the first of the two locations,
// is the lab account that jar() uses.
UserModel demoUser()
{
    UserModel user;
    user.userId = 1010;
    user.organizationId = 1001;
    user.firstName = u"Setup"_s;
    user.lastName = u"Demo"_s;
    user.formattedDisplayName = u"Demo, Setup"_s;
    for (qint64 id : {2101, 2102}) {
        UserLocationModel location;
        location.organizationId = 1001;
        location.accountId = id;
        user.locations.append(location);
    }
    return user;
}

// A state holder whose organisation tags cannot be read.
class NoTagsBloc final : public GrossingBloc {
public:
    using GrossingBloc::GrossingBloc;

protected:
    // Gives no value at all, which is how a failed read differs from an organisation that simply
    // has no tags (an empty array). The load then has to end in the error state with the tags
    // text.
    QCoro::Task<std::optional<QJsonArray>> organizationTags(QString, qint64, qint64, QString) override
    {
        co_return std::nullopt;
    }
};

// Builds a jar that passes the checks by default: its status is Grossing and its previous state is
// validated, so a test changes just the field it is about. The material id follows the sequence,
// for example jar 2 gets 62002. loadJar() recognises a loaded jar by comparing whole models, so
// equal arguments have to give equal jars.
JarDetailsModel jar(qint64 sequence, const QString& label, qint64 caseId = 52001,
                    const QString& accession = u"S26-2001"_s)
{
    JarDetailsModel j;
    j.caseId = caseId;
    j.labAccountId = 2101;
    j.labOrgId = 1001;
    j.jars = 3;
    j.caseType = u"Surgical"_s;
    j.accessionNumber = accession;
    j.sequence = sequence;
    j.sequenceLabel = label;
    j.caseStatus = u"Grossing"_s;
    j.isPreviousStateValidated = true;
    j.specimenMaterialID = 62000 + sequence;
    return j;
}

// An upload to jar 1 of case 52001: a picture, or a note for the transcription.
grossing::SaveCaseSupplementEvent uploadOf(const QString& filePath, const QString& name, bool audio)
{
    // isAudio and isImage are opposites, so an event is one or the other. A note gets the
    // transcription subcategory by which the repository sorts it into the audio list; a picture
    // starts with an empty one.
    grossing::SaveCaseSupplementEvent e;
    e.caseId = 52001;
    e.caseStatus = u"Grossing"_s;
    e.filePath = filePath;
    e.attachmentName = name;
    e.subCategory = audio ? u"Grossing transcription"_s : QString();
    e.isAudio = audio;
    e.isImage = !audio;
    e.sequence = 1;
    return e;
}

// A bare cassette with no material details, as a popup might hand over. A print status found later
// therefore cannot have come from here; it has to be the state's or the form's own record, matched
// by label id.
CaseMaterialInfoModel cassette(const QString& labelId, qint64 sequence, bool selected = false)
{
    CaseMaterialInfoModel c;
    c.caseId = 52001;
    c.labelId = labelId;
    c.sequence = sequence;
    c.isCassetteSelected = selected;
    return c;
}

} // namespace

// Each test runs between init() and cleanup() with its own fake back end, recorded screen and
// composition of state holders and repositories. Tests send events or call the static rules, wait
// for a visible result, and then look at three places: the holder's state, the requests the back
// end logged and what the screen was asked to show.
class TestGrossingStation : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    std::unique_ptr<ScopedScreen> m_screen;
    std::unique_ptr<CorvaLog> m_composition;
    // The connectivity service and the storage are members because the application code is given
    // plain pointers to them in init(). They have to stay alive until cleanup() has set those
    // pointers back to null.
    Online m_online;
    MemoryStorage m_storage;
    // One folder serves the whole test object, not one per test. A test that writes here has to
    // see its file removed again, since the test of a note that cannot play expects to find the
    // folder empty.
    QTemporaryDir m_temp;

    fake::FakeBackend& backend() { return m_fixture->backend(); }
    // Two steps of dereferencing: the first gives the ScopedScreen held by the pointer, the second
    // the recording screen inside it.
    RecordingScreen& screen() { return **m_screen; }
    // Tests call this again and again and rely on getting the same object, since the state left by
    // one event is read through a later call. The reference dies with the composition in
    // cleanup().
    template <class T> T& get() { return m_composition->get<T>(); }
    QStringList snacks()
    {
        // Copies the texts shown so far, in order. The screen's list grows throughout a test, so
        // contains() can be satisfied by an earlier message; a test that expects the same kind of
        // message again clears the list first.
        QStringList out;
        for (const SnackBarRequest& s : screen().snackBars)
            out << s.message;
        return out;
    }
    GrossingAreaBloc& form() { return get<GrossingAreaBloc>(); }
    // The print status the last grossing save sent for a cassette.
    QString savedPrintStatus(const QString& labelId)
    {
        // Needs at least one save in the log, because the last request is dereferenced. An empty
        // result means the cassette was sent without a print status, while "(not saved)" means the
        // request did not name it at all; the print test depends on that difference.
        for (const QJsonValue& c : backend().lastRequestTo(kSave)->json()["cassetteInfo"].toArray())
            if (c["cassetteLabelId"].toString() == labelId)
                return c["printStatus"].toString();
        return u"(not saved)"_s;
    }
    const GrossingLoaded& loadJar(const JarDetailsModel& j, bool showLoading = false)
    {
        // Loads a jar and waits until the state carries exactly that jar and the loader is gone.
        // The result refers to the holder's current state, so a caller that goes on to load
        // another jar and still needs the old values has to copy it.
        get<GrossingBloc>().add(GetGrossingDetails::forJar(j, showLoading));
        // QTRY_VERIFY leaves the enclosing function with a plain return when it times out, which
        // does not compile in a function that returns a reference. The lambda returns nothing and
        // so gives the macro a place to return from.
        [&] {
            QTRY_VERIFY(get<GrossingBloc>().loaded() && get<GrossingBloc>().loaded()->jarDetails == j &&
                        !screen().isLoaderVisible());
        }();
        return *get<GrossingBloc>().loaded();
    }
    void signIn()
    {
        // The cached session goes first, so that nothing remembered from an earlier user is mixed
        // with the values written next. The test for auto-finish also calls this in mid-test to
        // start a second session.
        SessionManager::instance().resetCache();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(demoUser()));
        result(SessionManager::instance().setLoginType(u"qr"_s));
    }

private slots:
    void init()
    {
        // The order matters: the back end, the screen, the connectivity service and the storage
        // are in place before signIn() writes the session, and the composition is built last, when
        // the services its objects may ask for are already set.
        m_fixture = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        Utils::setConnectivityService(&m_online);
        SecureStorage::setCurrent(&m_storage);
        m_storage.entries.clear();
        signIn();
        // These settings live in the user's own store and outlast the process. Clearing them and
        // then reloading drops both the stored and the remembered values, so a printer or
        // workstation left by an earlier run cannot steer a test. The workstation id set next
        // reappears in the audit text of the picker test.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, u"com.example"_s, u"CorvaLog"_s).clear();
        SharedPref::instance().reload();
        SharedPref::instance().setWorkStationId(u"WS-GROSS-01"_s);
        SessionHooks::clear();
        // The recorder is shared by the whole process, and its jar and file name would otherwise
        // carry over from one test into the next.
        AudioRecorder::resetShared();
        Utils::setTempFolder(m_temp.path());
        m_composition = std::make_unique<CorvaLog>();
        CorvaLog::setCurrent(m_composition.get());
    }

    void cleanup()
    {
        // Waits for work still under the loader before anything is torn down. The composition then
        // goes before the screen and the back end, because its state holders show messages on the
        // one and send requests to the other.
        QTRY_VERIFY(!screen().isLoaderVisible());
        m_composition.reset();
        SessionHooks::clear();
        Utils::setTempFolder(QString());
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_screen.reset();
        m_fixture.reset();
    }

    // ---- the details repository -----------------------------------------------------------

    void loadSendsItsKeysInOrderAndSortsTheSupplements()
    {
        GrossingDetailsRepo repo;
        // The arguments are case, lab account, lab organisation and sequence, whereas the body
        // puts the organisation before the account. Both ids are plain integers, so swapping them
        // would still compile; the fake back end would then be asked for a different account.
        const std::optional<GrossingDetails> details = result(repo.getGrossingDetails(52001, 2101, 1001, 1));
        QVERIFY(details);
        // The order is read from bodyKeys() because a QJsonObject keeps its keys sorted and cannot
        // tell in which order they were sent.
        QCOMPARE(backend().lastRequestTo(kLoad)->bodyKeys(),
                 (QStringList{"caseId", "labOrgId", "labAccountId", "sequence", "modifiedBy"}));
        QCOMPARE(backend().lastRequestTo(kLoad)->json()["modifiedBy"], QJsonValue(1010));
        QCOMPARE(details->caseInformation.accessionNumber, u"S26-2001"_s);
        QCOMPARE(details->specimenInfo.sequenceLabel, u"A"_s);
        QCOMPARE(details->materialInfo.size(), 3);
        // Audio notes in any letter case; another pattach subcategory and other categories dropped.
        QCOMPARE(details->audio.size(), 2);
        QCOMPARE(details->audio.at(1).fileId, u"F-2"_s);
        QCOMPARE(details->grossingImages.size(), 1);
        QCOMPARE(details->grossingImages.at(0).fileId, u"F-3"_s);
    }

    void supplementSorting_data()
    {
        // An audio note needs both the category and the subcategory, compared without regard to
        // letter case. A grossing image is decided by its category alone, so the "null"
        // subcategory in the micrograph row does no harm. The text "null" or blanks as a category
        // put the record in neither list, even when the subcategory would fit.
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("subCategory");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("image");
        QTest::newRow("audio") << "PAttach"
                               << "Grossing Transcription" << true << false;
        QTest::newRow("pattach, other subcategory") << "pattach"
                                                    << "Dictation" << false << false;
        QTest::newRow("micrograph") << "grossingMICROGRAPH"
                                    << "null" << false << true;
        QTest::newRow("category null") << "null"
                                       << "Grossing transcription" << false << false;
        QTest::newRow("category blank") << "  "
                                        << "" << false << false;
    }
    void supplementSorting()
    {
        QFETCH(QString, category);
        QFETCH(QString, subCategory);
        CaseSupplementalsModel s;
        s.category = category;
        s.subCategory = subCategory;
        QFETCH(bool, audio);
        QFETCH(bool, image);
        QCOMPARE(GrossingDetailsRepo::isAudioNote(s), audio);
        QCOMPARE(GrossingDetailsRepo::isGrossingImage(s), image);
    }

    void loadGivesNothingWhenItCannotBeUsed()
    {
        GrossingDetailsRepo repo;
        // The case has no jar with sequence 9. That answer and a reply that cannot be parsed both
        // give an empty optional, so a caller sees one kind of failure and cannot tell the two
        // apart.
        QVERIFY(!result(repo.getGrossingDetails(52001, 2101, 1001, 9)));
        backend().setFault(kLoad, {.malformed = true});
        QVERIFY(!result(repo.getGrossingDetails(52001, 2101, 1001, 1)));
    }

    // ---- the home's scan road -------------------------------------------------------------

    void scanOutcomes_data()
    {
        // A scan is "accession;jar label". With the accession alone, several jars match and the
        // picker is offered. The remaining rows each lead to a different refusal or to a jar in
        // another status that is still let through, and the outcome is carried as an int in the
        // table.
        QTest::addColumn<QString>("scan");
        QTest::addColumn<int>("outcome");
        QTest::newRow("one jar") << "S26-2001;A" << int(HomeBloc::Outcome::open);
        QTest::newRow("several jars") << "S26-2001" << int(HomeBloc::Outcome::picker);
        QTest::newRow("unknown label") << "S26-9999;A" << int(HomeBloc::Outcome::noRecords);
        QTest::newRow("not enabled") << "S26-2002;A" << int(HomeBloc::Outcome::notEnabled);
        QTest::newRow("bad status") << "S26-2003;A" << int(HomeBloc::Outcome::notInGrossingStage);
        QTest::newRow("stage open, override allowed") << "S26-2004;A" << int(HomeBloc::Outcome::override);
        QTest::newRow("processing is accepted") << "S26-2005;1" << int(HomeBloc::Outcome::open);
        QTest::newRow("no answer") << "FAIL" << int(HomeBloc::Outcome::invalidMaterial);
    }
    void scanOutcomes()
    {
        QFETCH(QString, scan);
        QFETCH(int, outcome);
        // Only the last row needs a failing server; the others are answered from the fake back
        // end's own cases.
        if (scan == "FAIL")
            backend().setFault(kScan, {.status = 500});
        HomeBloc& home = get<HomeBloc>();
        home.add(grossing::LoadHomeEvent{});
        // The scan's answer is stored in the loaded home state, so the home has to be loaded
        // before the scan is sent.
        QTRY_VERIFY(home.loaded());
        home.add(grossing::GetJarDetailsEvent{scan});
        // Both conditions are needed. Right after the event is added the loader may not be up yet,
        // so a hidden loader alone would end the wait too early; the outcome leaves "none" once
        // the answer is in the state.
        QTRY_VERIFY(!screen().isLoaderVisible() &&
                    HomeBloc::outcomeOf(*home.loaded()) != HomeBloc::Outcome::none);
        QCOMPARE(int(HomeBloc::outcomeOf(*home.loaded())), outcome);
        QCOMPARE(backend().lastRequestTo(kScan)->json()["scanData"].toString(), scan);
        if (outcome == int(HomeBloc::Outcome::open))
            QVERIFY(home.loaded()->accountCaseTypeConfiguration);
    }

    void twoFailuresAreTwoAnswers()
    {
        // A fault without a "remaining" count stays in force, so this one line makes both scans
        // below fail.
        backend().setFault(kScan, {.status = 500});
        HomeBloc& home = get<HomeBloc>();
        home.add(grossing::LoadHomeEvent{});
        QTRY_VERIFY(home.loaded());
        int failures = 0;
        // Counts the emitted states that carry the failure flag. The second scan is the same text
        // with the same result, so a holder that swallowed a repeated failure as no change would
        // leave the count at 1, and the user would see no answer to the second scan.
        connect(&home, &BlocBase::stateChanged, this, [&] {
            if (home.loaded() && home.loaded()->jarScanFailed)
                ++failures;
        });
        home.add(grossing::GetJarDetailsEvent{u"X"_s});
        QTRY_COMPARE(failures, 1);
        home.add(grossing::GetJarDetailsEvent{u"X"_s});
        QTRY_COMPARE(failures, 2);
    }

    void allowedStatusesTakeAnyLetterCase_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("Grossing") << "GROSSING" << true;
        QTest::newRow("screening review - pending tests") << "Screening Review - Pending Tests" << true;
        QTest::newRow("grossing completed") << "Grossing Completed" << false;
        QTest::newRow("verified") << "Verified" << false;
    }
    void allowedStatusesTakeAnyLetterCase()
    {
        QFETCH(QString, status);
        // outcomeOf() works on the state alone, so this test needs no request. The second jar
        // always has a permitted status: with "Verified" on the first jar the outcome must still
        // be the refusal, which shows that a later jar cannot rescue it. The check is just for or
        // against that refusal, since two jars do not lead to a plain open.
        HomeLoadedState s;
        JarDetailsModel j = jar(1, u"A"_s);
        j.caseStatus = status;
        JarDetailsModel second = j;
        second.caseStatus = u"grossing"_s; // only the first jar's status counts
        s.jars = QList<JarDetailsModel>{j, second};
        QFETCH(bool, allowed);
        QCOMPARE(HomeBloc::outcomeOf(s) != HomeBloc::Outcome::notInGrossingStage, allowed);
    }

    void signOutOnExitEmitsNoLogoutState()
    {
        HomeBloc& home = get<HomeBloc>();
        home.add(grossing::LoadHomeEvent{});
        QTRY_VERIFY(home.loaded());
        // The audio notes' jar and recording name go with the session.
        AudioRecorder::shared().jarDetails.accessionNumber = u"S26-2001"_s;
        AudioRecorder::shared().audioFileName = u"S26-2001_A_note3.m4a"_s;
        // The two flags give different endings. With false and true the session is wiped but no
        // logout state appears; with true and false, further down, the logout state appears and
        // reports the session as expired.
        home.add(stationhome::OnLogOutEvent{false, true});
        // The user record and the recorder are cleared in asynchronous steps, so each is waited
        // for. Once both are gone the sign-out has done its work, and the check that no logout
        // state was emitted means something.
        QTRY_VERIFY(!result(SessionManager::instance().getUserDetails()));
        QTRY_VERIFY(AudioRecorder::shared().jarDetails.accessionNumber.isEmpty());
        QVERIFY(AudioRecorder::shared().audioFileName.isEmpty());
        // The home is reset with every station's work, and no sign-out screen is asked for.
        QVERIFY(!std::holds_alternative<LogoutLoadedState>(home.state()));
        home.add(stationhome::OnLogOutEvent{true, false});
        QTRY_VERIFY(std::holds_alternative<LogoutLoadedState>(home.state()));
        QVERIFY(std::get<LogoutLoadedState>(home.state()).sessionExpired);
    }

    // ---- the grossing state holder --------------------------------------------------------

    void loadingAnotherJarPassesThroughLoadingTheSameJarDoesNot()
    {
        // Has to happen before the first load, because the switches are read once and then kept
        // for the session. With the attribute absent, the matching field must come out as off and
        // not as some default of on.
        fake::masterdata::removeExtAttribute(backend(), 1001,
                                             u"QuorvexPlus.DisableMandatoryJarVerification"_s);
        GrossingBloc& bloc = get<GrossingBloc>();
        QList<QString> seen;
        // Records the kind of each state in order. What matters is the first entry after a load is
        // requested: "loading" for a jar that is not yet open, and no "loading" anywhere for the
        // jar already shown.
        connect(&bloc, &BlocBase::stateChanged, this, [&] {
            seen << (std::holds_alternative<GrossingLoading>(bloc.state()) ? u"loading"_s : u"other"_s);
        });
        const GrossingLoaded& a = loadJar(jar(1, u"A"_s));
        QCOMPARE(seen.first(), u"loading"_s);
        QCOMPARE(a.materialInfo.size(), 3);
        QCOMPARE(a.audioFiles.size(), 2);
        QCOMPARE(a.grossingImages.size(), 1);
        QVERIFY(a.enableAudioRecording);             // "True"
        QVERIFY(!a.disableMandatoryJarVerification); // not configured at all: off
        QCOMPARE(a.hideSiteNotSubmitted, std::optional<bool>(false));
        // Notes, tags and the live cassettes went to their holders.
        bloc.add(ChangeNavBarItemEvent{3});
        QCOMPARE(bloc.loaded()->currentIndex, 3);
        seen.clear();
        bloc.add(GetGrossingDetails::forJar(jar(1, u"A"_s), false));
        QTRY_VERIFY(!screen().isLoaderVisible() && bloc.loaded() && bloc.loaded()->currentIndex == 0);
        QVERIFY(!seen.contains(u"loading"_s));
        seen.clear();
        loadJar(jar(2, u"B"_s));
        QCOMPARE(seen.first(), u"loading"_s);
    }

    void autoFinishIsReadOnlyForANewState()
    {
        loadJar(jar(1, u"A"_s));
        QVERIFY(!get<GrossingBloc>().loaded()->autoFinishGrossing);
        // Turned on while jar A is open and its state already says off. The reload of jar A in a
        // new session keeps the old value; jar B passes through the loading state, so its state is
        // built afresh and picks the switch up.
        fake::masterdata::setExtAttribute(backend(), 1001, u"2"_s, u"GrossingModule.AutoFinishGrossing"_s,
                                          u"true"_s);
        // The switches are cached for the session: start a fresh one.
        m_storage.entries.clear();
        signIn();
        get<GrossingBloc>().add(GetGrossingDetails::forJar(jar(1, u"A"_s), false));
        QTRY_VERIFY(!screen().isLoaderVisible());
        // The expected result is that nothing changes, so there is no condition to wait for.
        // Letting the event loop run gives a wrong update the time to arrive before the check.
        settle();
        QVERIFY(!get<GrossingBloc>().loaded()->autoFinishGrossing);
        loadJar(jar(2, u"B"_s));
        QVERIFY(get<GrossingBloc>().loaded()->autoFinishGrossing);
    }

    void loadFailuresShowTheirTexts()
    {
        // No jar with sequence 9 exists in the case, so the details cannot be loaded. The holder
        // has to end in its error state and still take the loader away.
        get<GrossingBloc>().add(GetGrossingDetails::forJar(jar(9, u"Z"_s), false));
        QTRY_VERIFY(std::holds_alternative<GrossingError>(get<GrossingBloc>().state()));
        QCOMPARE(std::get<GrossingError>(get<GrossingBloc>().state()).message, GrossingError::kLoadFailed);
        QTRY_VERIFY(!screen().isLoaderVisible());

        // Built by hand from the composition's own repositories and form, so that only the tag
        // read differs from the normal holder, and so that the form can be inspected for what this
        // load had already passed on.
        NoTagsBloc noTags(get<GrossingDetailsRepo>(), get<MasterDataRepo>(), get<GrossingAreaRepo>(), form());
        noTags.add(GetGrossingDetails::forJar(jar(1, u"A"_s), false));
        QTRY_VERIFY(std::holds_alternative<GrossingError>(noTags.state()));
        QCOMPARE(std::get<GrossingError>(noTags.state()).message, GrossingError::kTagsFailed);
        // The templates reached the form before the tags failed.
        QVERIFY(form().loadedState() && !form().loadedState()->grossTemplates.isEmpty());
    }

    void theEditorStartsFromTheDefaultTemplateOrTheSavedDescription()
    {
        // Jar A has no saved description, so the text comes from a default template with its
        // placeholder replaced by the jar's site. The template list must have been asked for with
        // the jar's own site, sent as the string "141".
        loadJar(jar(1, u"A"_s));
        // Jar A used no template: the default for its own site wins over the one for all sites,
        // its placeholder filled from the jar.
        QTRY_COMPARE(form().loadedState()->selectedGrossingTemplate,
                     u"Received in formalin labelled "_s +
                         GrossDescriptionPlaceholders::label(u"GrossTBodySiteDispName"_s, u"Colon, right"_s) +
                         u"."_s);
        QCOMPARE(form().loadedState()->selectedGrossingTemplateId, u"31"_s);
        QCOMPARE(backend().lastRequestTo(kTemplates)->json()["siteId"], QJsonValue(u"141"_s));
        loadJar(jar(2, u"B"_s));
        // Jar B carries the same template id as jar A but a different text: the saved description
        // wins over the template's wording, and the id still says which template it started from.
        QCOMPARE(form().loadedState()->selectedGrossingTemplateId, u"31"_s);
        QCOMPARE(form().loadedState()->selectedGrossingTemplate,
                 u"<p><span contenteditable=\"false\">2 x 1 cm</span> tan</p>"_s);
    }

    void defaultTemplateChoice_data()
    {
        // "used" is the id of the template the specimen was described with. Any default counts
        // only while it is 0; with 12 the default for Colon is passed over. A template without the
        // default mark is never picked, as the row without defaults shows.
        QTest::addColumn<int>("used");
        QTest::addColumn<QStringList>("sites"); // one template per site; "*" marks a default
        QTest::addColumn<QString>("chosen");
        QTest::newRow("own site first") << 0 << QStringList{"*All", "*Colon", "Skin"} << "*Colon";
        QTest::newRow("then all sites") << 0 << QStringList{"Colon", "*ALL"} << "*ALL";
        QTest::newRow("no default") << 0 << QStringList{"Colon", "All"} << "";
        QTest::newRow("a template was used") << 12 << QStringList{"*Colon"} << "";
    }
    void defaultTemplateChoice()
    {
        QFETCH(int, used);
        QFETCH(QStringList, sites);
        QFETCH(QString, chosen);
        SpecimenInfoModel j;
        j.grossTemplateUsed = used;
        QList<GrossTemplatesModel> templates;
        // Turns each word into a template: "*Colon" becomes a default for site "Colon", while
        // "Skin" becomes one that is not a default. The whole word is kept as the id so that the
        // expected column can name the winner directly.
        for (const QString& site : sites) {
            GrossTemplatesModel t;
            t.isDefault = site.startsWith('*');
            t.siteName = site.mid(t.isDefault ? 1 : 0);
            t.tempID = site;
            templates.append(t);
        }
        // The specimen names no site here, so the choice rests on the templates: a default whose
        // site is not "all", in any letter case, comes before one for all sites even when it
        // stands later in the list. No choice is compared as an empty string.
        const auto picked = GrossingBloc::loadWindowsDefaultGrossTemplate(j, templates);
        QCOMPARE(picked ? picked->tempID : QString(), chosen);
    }

    void cassetteLabels_data()
    {
        QTest::addColumn<QString>("jarLabel");
        QTest::addColumn<qint64>("sequence");
        QTest::addColumn<QString>("label");
        // The cassette's label is of the other kind than the jar's: a numbered jar gets letters, a
        // lettered jar gets numbers. Letters count like spreadsheet columns, with no zero digit:
        // 26 is Z, 27 is AA (1 x 26 + 1), 28 is AB and 702 is ZZ (26 x 26 + 26).
        QTest::newRow("1 as A") << "1" << qint64(1) << "A";
        QTest::newRow("2 as B") << "1" << qint64(2) << "B";
        QTest::newRow("26 as Z") << "1" << qint64(26) << "Z";
        QTest::newRow("27 as AA") << "1" << qint64(27) << "AA";
        QTest::newRow("28 as AB") << "2" << qint64(28) << "AB";
        QTest::newRow("702 as ZZ") << "2" << qint64(702) << "ZZ";
        QTest::newRow("letter jar: numbers") << "A" << qint64(27) << "27";
    }
    void cassetteLabels()
    {
        QFETCH(QString, jarLabel);
        QFETCH(qint64, sequence);
        QFETCH(QString, label);
        QCOMPARE(GrossingBloc::cassetteLabel(sequence, jarLabel), label);
    }

    void printMarksPrintedCassettesByLabelSavesAndReloads()
    {
        loadJar(jar(1, u"A"_s));
        // As the cassette counter does once the screen is built: the save then takes the form's list.
        form().grossAreaData({.materialInfo = get<GrossingBloc>().loaded()->materialInfo});
        // One entry for each time the holder hands labels to the printer, so that their order and
        // the flag for a complete print can be checked afterwards.
        struct Call {
            QStringList labels;
            bool printAll;
        };
        QList<Call> calls;
        // These two are captured by reference, which lets the test change the printer's answer
        // between prints without handing over new callbacks.
        QStringList printed{u"1"_s, u"2"_s};
        bool accept = true;
        GrossingBloc::Handoffs handoffs;
        // The callback is a coroutine, so the labels are taken by value and stay alive in its
        // frame. It refers to locals of this test, which are gone when cleanup() runs, so the
        // prints below are all waited for before the test ends.
        handoffs.printCassettes = [&](qint64, QStringList labels, std::optional<QStringList>, bool printAll,
                                      QString) -> QCoro::Task<PrintResult> {
            calls.append({labels, printAll});
            PrintResult r;
            r.accepted = accept;
            r.printed = accept ? printed : QStringList{};
            co_return r;
        };
        get<GrossingBloc>().setHandoffs(handoffs);
        GetGrossingDetails print = GetGrossingDetails::forJar(jar(1, u"A"_s), false);
        print.isPrint = true;
        print.sequenceLabel = u"A"_s;
        // The popup's list is filtered and ordered differently from the state's.
        print.materialInfo = {cassette(u"S26-2001-A-2"_s, 2, true), cassette(u"S26-2001-A-1"_s, 1, true)};
        // The lists to show and to print are the same here, so the call counts as printing
        // everything. The labels follow the popup's order, "2" before "1", and are numbers because
        // the jar's own label is a letter.
        print.cassettesToPrint = print.materialInfo;
        print.isfromPrintPopup = true;
        int refreshed = 0;
        print.onPrinted = [&] { ++refreshed; };
        // Emptied just before the print so that the counts below belong to it alone: one save and
        // two loads, the first being the load that the print event does itself before it prints.
        backend().clearLog();
        get<GrossingBloc>().add(print);
        QTRY_VERIFY(snacks().contains(LabelPrint::kPrintInitiated));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).labels, (QStringList{"2", "1"}));
        QVERIFY(calls.at(0).printAll);
        QTRY_COMPARE(refreshed, 1);
        QTRY_COMPARE(backend().requestsTo(kSave).size(), 1);
        QCOMPARE(backend().lastRequestTo(kSave)->json()["from"], QJsonValue(u"save"_s));
        QCOMPARE(savedPrintStatus(u"S26-2001-A-1"_s), u"printed"_s);
        // Cassette 3 was never in the popup, yet the save names it with an empty status. The save
        // therefore sent the form's full list and not the popup's two entries; otherwise "(not
        // saved)" would come back here.
        QCOMPARE(savedPrintStatus(u"S26-2001-A-3"_s), QString());
        // Marking a print is not an edit of the form.
        QVERIFY(!form().loadedState()->isGrossingAreaEdited.value_or(false));
        // The reload that follows fetches the jar again.
        QTRY_COMPARE(backend().requestsTo(kLoad).size(), 2);
        QTRY_VERIFY(!screen().isLoaderVisible());

        // Marks follow the label ids: only the cassettes that printed.
        loadJar(jar(1, u"A"_s), true);
        // The printer now reports label "1" alone. Cassette 2 is neither selected nor sent, and
        // "UNKNOWN" matches nothing in the jar, so a mark placed by position in the popup's list
        // instead of by label id would land on the wrong cassette.
        printed = {u"1"_s};
        print.materialInfo = {cassette(u"S26-2001-A-1"_s, 1, true), cassette(u"S26-2001-A-2"_s, 2, false),
                              cassette(u"UNKNOWN"_s, 9, true)};
        print.cassettesToPrint = {cassette(u"S26-2001-A-1"_s, 1), cassette(u"UNKNOWN"_s, 9)};
        // The reload after the save replaces the marked state soon after it appears. Keeping the
        // list from each state lets the check look back at it instead of having to catch it in
        // passing.
        QList<QList<CaseMaterialInfoModel>> marked;
        QMetaObject::Connection c = connect(&get<GrossingBloc>(), &BlocBase::stateChanged, this, [&] {
            if (const GrossingLoaded* s = get<GrossingBloc>().loaded())
                marked << s->materialInfo;
        });
        get<GrossingBloc>().add(print);
        QTRY_COMPARE(calls.size(), 2);
        // Two cassettes to print against three in the popup's list, so this is not a complete
        // print.
        QVERIFY(!calls.at(1).printAll);
        // Finds the first recorded list that has the jar's three cassettes and a printed first
        // one. It gives nothing until such a state has been seen, which makes it usable as the
        // condition of the wait below.
        auto markedState = [&]() -> std::optional<QList<CaseMaterialInfoModel>> {
            for (const auto& list : marked)
                if (list.size() == 3 && list.at(0).materialDetails.first().printStatus == u"printed"_s)
                    return list;
            return std::nullopt;
        };
        QTRY_VERIFY(markedState());
        // The connection is tied to the test object, which outlives this function, while the
        // lambda writes to a local list; recording stops as soon as the wanted state is found.
        disconnect(c);
        const QList<CaseMaterialInfoModel> after = *markedState();
        QCOMPARE(after.at(0).materialDetails.first().printStatus, u"printed"_s);
        QCOMPARE(after.at(1).materialDetails.first().printStatus, u"printed"_s); // printed before
        QCOMPARE(after.at(2).materialDetails.first().printStatus, QString());
        QTRY_VERIFY(!screen().isLoaderVisible());
        // The second print still has its save and reload to finish. Their requests have to be over
        // before the log is cleared for the refused print, or they would be counted against it.
        settle(200);

        // A refused print says so and neither saves nor reloads.
        accept = false;
        backend().clearLog();
        screen().snackBars.clear();
        get<GrossingBloc>().add(print);
        QTRY_VERIFY(snacks().contains(LabelPrint::kSomethingWentWrong));
        QCOMPARE(screen().snackBars.last().linearProgressIndicatorColor,
                 std::optional<QString>(ThemeColor::mandatoryRed));
        QTRY_VERIFY(!screen().isLoaderVisible());
        settle(200);
        QVERIFY(backend().requestsTo(kSave).isEmpty());
        // The single load is the one a print does before it sends labels. A second would be the
        // reload, which belongs to a print that marked something.
        QCOMPARE(backend().requestsTo(kLoad).size(), 1);
    }

    // What follows a print's marks: they reach the print popups and the save, also when only some
    // labels printed (the rest are named); a save that fails says so and leaves them in the form,
    // marked edited for its next save, with no reload that would bring the cassettes back unprinted.
    void printFollowUps_data()
    {
        // In the first row the printer did label 1 and failed on 2, and the message has to name 2.
        // In the second both labels printed but the server refuses the save, and the save's own
        // message has to be the one shown.
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<QString>("snack");
        QTest::newRow("partly printed")
            << QStringList{"1"} << QStringList{"2"} << false << LabelPrint::kPrintFailedFor + u"2"_s;
        QTest::newRow("save fails") << QStringList{"1", "2"} << QStringList{} << true
                                    << GrossingAreaBloc::kSaveFailed;
    }
    void printFollowUps()
    {
        QFETCH(QStringList, printed);
        QFETCH(QStringList, failed);
        QFETCH(bool, saveFails);
        QFETCH(QString, snack);
        loadJar(jar(1, u"A"_s));
        form().grossAreaData({.materialInfo = get<GrossingBloc>().loaded()->materialInfo});
        QList<CaseMaterialInfoModel> handed;
        GrossingBloc::Handoffs handoffs;
        // Keeps the most recent list offered to the print popups, so the check further down sees
        // what they would show after the print.
        handoffs.printableCassettes = [&](const QList<CaseMaterialInfoModel>& list) { handed = list; };
        handoffs.printCassettes = [&](qint64, QStringList, std::optional<QStringList>, bool,
                                      QString) -> QCoro::Task<PrintResult> {
            // A partial print is reported as not accepted although its list of printed labels is
            // not empty. The holder must not take that for a refusal: label 1 is on a cassette and
            // has to be marked and saved.
            co_return PrintResult{.accepted = failed.isEmpty(), .printed = printed, .failed = failed};
        };
        get<GrossingBloc>().setHandoffs(handoffs);
        if (saveFails)
            backend().setFault(kSave, {.status = 500});
        GetGrossingDetails print = GetGrossingDetails::forJar(jar(1, u"A"_s), false);
        print.isPrint = true;
        print.sequenceLabel = u"A"_s;
        print.materialInfo = {cassette(u"S26-2001-A-1"_s, 1, true), cassette(u"S26-2001-A-2"_s, 2, true)};
        print.cassettesToPrint = print.materialInfo;
        print.isfromPrintPopup = true;
        backend().clearLog();
        get<GrossingBloc>().add(print);
        QTRY_VERIFY(snacks().contains(snack));
        QTRY_VERIFY(!screen().isLoaderVisible());
        settle(200);
        // Checks the last message and not merely that it appeared, since a success text shown
        // afterwards would hide the failure from the user.
        QCOMPARE(screen().snackBars.last().message, snack);
        QVERIFY(!snacks().contains(LabelPrint::kSomethingWentWrong));
        // The print popups no longer offer the printed cassette.
        QCOMPARE(handed.value(0).labelId, u"S26-2001-A-1"_s);
        QCOMPARE(handed.value(0).materialDetails.value(0).printStatus, u"printed"_s);
        // One save in both rows, so a failed save is not sent again by itself. The form shows
        // cassette 1 as printed either way, but counts as edited only where the save failed.
        QCOMPARE(backend().requestsTo(kSave).size(), 1);
        QCOMPARE(savedPrintStatus(u"S26-2001-A-1"_s), u"printed"_s);
        QCOMPARE(form().cassetteDetail(0)->printStatus, u"printed"_s);
        QCOMPARE(form().loadedState()->isGrossingAreaEdited.value_or(false), saveFails);
        // One load comes from the print itself. The second, the reload, follows only a save that
        // went through.
        QCOMPARE(backend().requestsTo(kLoad).size(), saveFails ? 1 : 2);
    }

    // Through the gateway: jar 1's cassette "A" went unconfirmed; jar 2's "A" is another label and
    // prints without "Did the label print?".
    void unconfirmedCassetteOfAnotherJarIsNotAskedAbout()
    {
        const QString gateway = u"/printgateway/api/corvadesktop/grossingprocess"_s;
        // No print callback is set in this test, so the labels take the application's own road to
        // the gateway. An agent and a printer configuration have to be stored for that.
        SharedPref::instance().setPrintingAgentId(u"AG-17"_s);
        SharedPref::instance().setPrintConfiguration(u"Bench agent (Bench)"_s);
        // The jars are labelled "1" and "2", so their cassettes get letters and the first cassette
        // of both is "A". The label ids still differ, "S26-2001-1-1" and "S26-2001-2-1", and it is
        // by them that an unconfirmed print has to be remembered.
        auto printIn = [&](qint64 sequence) {
            const QString label = QString::number(sequence);
            GetGrossingDetails print = GetGrossingDetails::forJar(jar(sequence, label), false);
            print.isPrint = true;
            print.sequenceLabel = label;
            print.materialInfo = {cassette(u"S26-2001-%1-1"_s.arg(label), 1, true)};
            print.cassettesToPrint = print.materialInfo;
            get<GrossingBloc>().add(print);
        };
        // The gateway carries out the first request but its reply is lost, so nobody knows whether
        // the label came out. With one use left in the fault, the second print is answered
        // normally.
        backend().setFault(gateway, {.remaining = 1, .appliedReplyLost = true});
        printIn(1);
        QTRY_VERIFY(snacks().contains(LabelPrint::kPrintNotConfirmed));
        QTRY_VERIFY(!screen().isLoaderVisible());
        QCOMPARE(backend().requestsTo(gateway).size(), 1);

        screen().popupAnswers.append(PopupAnswer{u"Yes"_s}); // would mark jar 2's "A" printed unsent
        printIn(2);
        QTRY_VERIFY(snacks().contains(LabelPrint::kPrintInitiated));
        // No question was put, and the second request did reach the gateway. The two checks belong
        // together: a question answered with the waiting "Yes" would have given a success message
        // with one request in the log.
        QVERIFY(screen().popups.isEmpty());
        QCOMPARE(backend().requestsTo(gateway).size(), 2);
        QTRY_VERIFY(!screen().isLoaderVisible());
        // The prepared answer was not used and is removed, so that no later popup can pick it up.
        screen().popupAnswers.clear();
    }

    void aPrintWhoseLoadFailsIsNotSent()
    {
        // Counts calls to the printer. The check comes after the error state is reached and the
        // loader is gone, when the event has run to its end, so a count of 0 shows that no label
        // is sent for a jar whose details could not be loaded.
        int calls = 0;
        GrossingBloc::Handoffs handoffs;
        handoffs.printCassettes = [&](qint64, QStringList, std::optional<QStringList>, bool,
                                      QString) -> QCoro::Task<PrintResult> {
            ++calls;
            co_return PrintResult{true, {}, {}, {}};
        };
        get<GrossingBloc>().setHandoffs(handoffs);
        GetGrossingDetails print = GetGrossingDetails::forJar(jar(9, u"Z"_s), false);
        print.isPrint = true;
        print.cassettesToPrint = {cassette(u"S26-2001-Z-1"_s, 1)};
        get<GrossingBloc>().add(print);
        QTRY_VERIFY(std::holds_alternative<GrossingError>(get<GrossingBloc>().state()));
        QTRY_VERIFY(!screen().isLoaderVisible());
        QCOMPARE(calls, 0);
    }

    void clearingKeepsTheOrganisationsOtherSwitches()
    {
        // Set before the load, since switches are read then. Together with the index of 4 it gives
        // the clearing something to act on: the index must fall back to 0 while this switch stays
        // on.
        fake::masterdata::setExtAttribute(backend(), 1001, u"2"_s,
                                          u"GrossingModule.DontOpenCassetteDetails"_s, u"true"_s);
        loadJar(jar(1, u"A"_s));
        get<GrossingBloc>().add(ChangeNavBarItemEvent{4});
        get<GrossingBloc>().add(ClearGrossingBlocValues{});
        QTRY_VERIFY(get<GrossingBloc>().loaded()->materialInfo.isEmpty());
        const GrossingLoaded& s = *get<GrossingBloc>().loaded();
        QCOMPARE(s.currentIndex, 0);
        QCOMPARE(s.jarDetails, JarDetailsModel::empty());
        QVERIFY(s.audioFiles.isEmpty() && s.grossingImages.isEmpty());
        // Clearing splits the switches in two: audio recording and the validation on touch go off,
        // while the cassette, dimension and site switches keep the values loaded for the
        // organisation. A field added to the state has to be put on one side or the other.
        QVERIFY(!s.enableAudioRecording && !s.validationOnTouchGrossAttributes);
        QVERIFY(s.dontOpenCassetteDetails);
        QVERIFY(s.shorttoLongDimensionsFormat);
        QCOMPARE(s.hideSiteNotSubmitted, std::optional<bool>(false));
    }

    void audioNotesPlayFromAFileOfOurOwn_data()
    {
        QTest::addColumn<QString>("attachment");
        QTest::addColumn<QString>("file");
        // The local name is the part before the first underscore, the time as yyyyMMddHHmmss and
        // the attachment's extension as written: "S26-2001_x.MP3" at 14:25:01 on 31 January 2024
        // gives "S26-2001_20240131142501.MP3". Folder parts are dropped, so "../../etc_note.m4a"
        // cannot lead out of the temp folder, and an extension that is no audio kind, or none,
        // gives no name.
        QTest::newRow("accession number first") << "S26-2001_A_note1.wav"
                                                << "S26-2001_20240131142501.wav";
        QTest::newRow("mp3 keeps its extension") << "S26-2001_x.MP3"
                                                 << "S26-2001_20240131142501.MP3";
        QTest::newRow("no folder part survives") << "../../etc_note.m4a"
                                                 << "etc_20240131142501.m4a";
        QTest::newRow("not an audio kind") << "S26-2001_note.exe"
                                           << "";
        QTest::newRow("no extension") << "S26-2001_note"
                                      << "";
    }
    void audioNotesPlayFromAFileOfOurOwn()
    {
        QFETCH(QString, attachment);
        QFETCH(QString, file);
        // The time is passed in and not read from the clock, which makes the expected names
        // constant.
        const QDateTime at(QDate(2024, 1, 31), QTime(14, 25, 1));
        QCOMPARE(GrossingBloc::playbackFileName(attachment, at).value_or(QString()), file);
    }

    // An image or audio upload or delete whose reply comes once the technician has opened
    // another case's jar: the reply changes nothing of that jar.
    void supplementRepliesLandOnlyOnTheJarTheyWereSentFor_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<bool>("audio");
        QTest::newRow("image upload") << true << false;
        QTest::newRow("image delete") << false << false;
        QTest::newRow("audio upload") << true << true;
        QTest::newRow("audio delete") << false << true;
    }
    void supplementRepliesLandOnlyOnTheJarTheyWereSentFor()
    {
        QFETCH(bool, upload);
        QFETCH(bool, audio);
        // Uploads and deletes both go to this path, so one held fault covers all four rows.
        const QString path = u"/api/v2/savecaseattachments"_s;
        // The other case holds a note and a picture of its own.
        for (const auto& [name, category] : {std::pair{u"S26-2002_A_note.wav"_s, u"pattach"_s},
                                             std::pair{u"S26-2002_A_cut.png"_s, u"GrossingMicrograph"_s}})
            fake::supplements::addSupplement(backend(),
                                             QJsonObject{{"AttachmentName", name},
                                                         {"FileData", QJsonValue::Null},
                                                         {"FileExtension", name.section(u'.', -1)},
                                                         {"FilePath", "cases/52002"},
                                                         {"BasePath", "\\\\store\\grossing"},
                                                         {"ContentType", "application/octet-stream"},
                                                         {"CreatedBy", "1010"},
                                                         {"FileId", QString(u"F-"_s + name)},
                                                         {"FileStatus", "new"},
                                                         {"SubCategory", "Grossing transcription"},
                                                         {"CaseId", 52002},
                                                         {"Category", category},
                                                         {"SupplementalInfo", ""},
                                                         {"StorageFileId", ""},
                                                         {"AttachedDateTime", "2026-12-14 08:00:00"},
                                                         {"SourceApp", "QuorvexPlus"}});
        GrossingBloc& bloc = get<GrossingBloc>();
        // A copy and not a reference: the state is replaced when the other jar is opened, and the
        // delete event below still needs the first jar's records.
        const GrossingLoaded a = loadJar(jar(1, u"A"_s));
        QTemporaryDir files;
        // A held request reaches the back end but its reply is kept until releaseHeld(). The limit
        // of 1 keeps the fault to the upload or delete under test.
        fake::Fault held;
        held.hold = true;
        held.remaining = 1;
        backend().setFault(path, held);
        if (upload) {
            QFile file(files.filePath(audio ? u"note.wav"_s : u"site.png"_s));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4);
            file.close();
            grossing::SaveCaseSupplementEvent e =
                uploadOf(file.fileName(), QFileInfo(file.fileName()).fileName(), audio);
            e.keepOverlay = true;
            bloc.add(e);
        } else {
            const CaseSupplementalsModel gone = audio ? a.audioFiles.first() : a.grossingImages.first();
            bloc.add(grossing::DeleteCaseSupplementEvent{52001, gone.attachmentName, gone.fileId,
                                                         gone.category, audio, !audio, 1});
        }
        // Waits until the request has really arrived before the other jar is opened. Without this
        // the jar could change first, and the test would no longer show a late reply.
        QTRY_COMPARE(backend().heldCount(path), 1);
        // The same sequence and label as the first jar but another case, so a handler that
        // compared jars by sequence alone would take the reply for its own.
        bloc.add(GetGrossingDetails::forJar(jar(1, u"A"_s, 52002, u"S26-2002"_s), false));
        QTRY_VERIFY(bloc.loaded() && bloc.loaded()->caseInformation.caseId == 52002);
        // A snapshot to compare with. Both lists must hold something, or a reply that emptied them
        // would go unnoticed.
        const GrossingLoaded b = *bloc.loaded();
        QVERIFY(!b.grossingImages.isEmpty() && !b.audioFiles.isEmpty());
        backend().releaseHeld(path);
        QTRY_COMPARE(backend().heldCount(path), 0);
        // The overlay has to be closed as often as it was shown, even though the jar that showed
        // it is no longer open.
        QTRY_COMPARE(screen().loadersClosed, screen().loadersShown);
        settle(200); // the reply's handler has had its turn
        const GrossingLoaded& now = *bloc.loaded();
        QCOMPARE(now.caseInformation.caseId, 52002);
        QCOMPARE(now.grossingImages, b.grossingImages);
        QCOMPARE(now.audioFiles, b.audioFiles);
        // Neither the progress flag nor the failure flag of the first jar's request may show up on
        // the second jar.
        QVERIFY(!now.isCaseSupplementLoading && !now.lastUploadFailed);
    }

    // After an unconfirmed upload the list is read before sending again. A record of the same name
    // that the jar already held is an older file, not this upload: lost on the way, the file goes
    // again; stored with its reply lost, it does not go twice.
    void retriedUploadLooksPastOlderFilesOfItsName_data()
    {
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("applied");
        QTest::newRow("image, request lost") << false << false;
        QTest::newRow("image, applied, reply lost") << false << true;
        QTest::newRow("audio, request lost") << true << false;
        QTest::newRow("audio, applied, reply lost") << true << true;
    }
    void retriedUploadLooksPastOlderFilesOfItsName()
    {
        QFETCH(bool, audio);
        QFETCH(bool, applied);
        const QString path = u"/api/v2/savecaseattachments"_s;
        GrossingBloc& bloc = get<GrossingBloc>();
        loadJar(jar(1, u"A"_s));
        // The jar already holds a note and a picture of these names.
        const QString name = audio ? u"S26-2001_A_note1.wav"_s : u"S26-2001_A_micro1.png"_s;
        // Counts the records of that name in the list that fits the kind of upload. It goes from 1
        // to 2 in all four rows, whether the first or the second request was the one that stored
        // the file.
        auto held = [&] {
            const GrossingLoaded& s = *bloc.loaded();
            qsizetype n = 0;
            for (const CaseSupplementalsModel& f : audio ? s.audioFiles : s.grossingImages)
                n += f.attachmentName == name;
            return n;
        };
        QCOMPARE(held(), 1);
        QTemporaryDir files;
        QFile file(files.filePath(audio ? u"recording.wav"_s : u"capture.png"_s));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4);
        file.close();
        grossing::SaveCaseSupplementEvent e = uploadOf(file.fileName(), name, audio);
        if (!audio)
            e.subCategory = u"Gross"_s;
        e.showUploadIndicator = audio;
        // The two faults look alike to the sender, as no reply arrives in either case. With the
        // first the file is stored, with the second it is not, and only reading the list tells
        // them apart.
        if (applied)
            backend().setFault(path, {.remaining = 1, .appliedReplyLost = true});
        else
            backend().setFault(path, {.remaining = 1, .closeWithoutReply = true});
        bloc.add(e);
        // Compares the whole list of messages, so the unconfirmed text has to be the only one
        // shown.
        QTRY_COMPARE(snacks(), QStringList{Written::kNotConfirmed});
        QTRY_VERIFY(!bloc.loaded()->isCaseSupplementLoading);
        QVERIFY(bloc.loaded()->lastUploadFailed);
        // The file must outlive an upload that was not confirmed, because the next attempt may
        // have to send it again.
        QVERIFY(file.exists());

        bloc.add(e);
        QTRY_VERIFY(!bloc.loaded()->isCaseSupplementLoading);
        // If the first request was applied, the list now has one more record of the name than
        // before, and nothing is sent again: one request in all. If it was lost, the list is as it
        // was and the file goes a second time.
        QCOMPARE(backend().requestsTo(path).size(), applied ? 1 : 2);
        QVERIFY(!bloc.loaded()->lastUploadFailed);
        QCOMPARE(held(), 2);
        QCOMPARE(snacks(), QStringList{Written::kNotConfirmed});
        // Uploaded, the recording is the server's; a picture stays with the popup that sent it.
        QCOMPARE(file.exists(), !audio);
        // Every upload indicator that was opened has been closed again, the one from the failed
        // attempt included.
        QCOMPARE(screen().linearIndicatorsClosed, int(screen().linearIndicators.size()));
    }

    void anAudioNoteThatCannotPlayIsNotWritten()
    {
        // The state has to be loaded first, since the check on the current audio path reads it.
        // The attachment has a permitted extension, so it is the missing content and not the name
        // that stops it.
        loadJar(jar(1, u"A"_s));
        // The download fails (the server holds no such file): nothing is written, the path is
        // cleared and the user is told.
        get<GrossingBloc>().add(grossing::ViewAttachmentEvent{
            u"S26-2001_A_gone.wav"_s, u"F-1"_s, u"cases/52001"_s, u"\\\\store\\grossing"_s, true});
        QTRY_VERIFY(snacks().contains(GrossingBloc::kFailedToLoad));
        QCOMPARE(get<GrossingBloc>().loaded()->currentAudioFilePath, QString());
        QVERIFY(QDir(m_temp.path()).isEmpty());
        QVERIFY(!AudioRecorder::shared().isSavedAudioOpen);
    }

    void yesOnTheLeavePromptSavesEveryPartOrStays()
    {
        loadJar(jar(1, u"A"_s));
        // A capture waiting as an attachment is discarded (deleted) and the screen may close.
        const QString capture = m_temp.filePath(u"capture.png"_s);
        // Stands for a camera capture that was never uploaded. It is registered as pending, so the
        // discard has a real file to delete.
        QFile file(capture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();
        PendingSupplementFile::instance().setPending(capture, true);
        form().grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true});
        // The three flags say which parts are dirty: the form, the QA flags and the attachment.
        // The form is saved and the attachment discarded in one call, and a true result means the
        // screen may close.
        QVERIFY(result(GrossingStation::saveBeforeLeaving(get<GrossingBloc>(), form(), get<QABloc>(), true,
                                                          false, true)));
        QVERIFY(!QFile::exists(capture));
        QVERIFY(!PendingSupplementFile::instance().isPending());
        QCOMPARE(backend().requestsTo(kSave).size(), 1);
        QVERIFY(!form().loadedState()->isGrossingAreaEdited.value_or(false));
        QTRY_VERIFY(get<GrossingBloc>().loaded()->materialInfo.isEmpty()); // cleared for leaving

        // A failed save keeps the screen and the form's edits.
        loadJar(jar(1, u"A"_s));
        // Clearing emptied the previous state, so the jar is loaded and marked as edited again.
        // With the save failing, the result is false and neither the edits nor the cassettes may
        // be lost, as the user stays on the screen.
        form().grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true});
        backend().setFault(kSave, {.status = 500});
        QVERIFY(!result(GrossingStation::saveBeforeLeaving(get<GrossingBloc>(), form(), get<QABloc>(), true,
                                                           false, false)));
        QVERIFY(form().loadedState()->isGrossingAreaEdited.value_or(false));
        QVERIFY(!get<GrossingBloc>().loaded()->materialInfo.isEmpty());
    }

    // ---- the grossing screen's rules ------------------------------------------------------

    void screenTexts()
    {
        // The limits are checked on both sides. A count of 100 is still written out and 101
        // becomes "99+". A name of 37 letters is shown whole, but one of 38 is cut to 25 plus
        // dots, much shorter than the limit; a site name is cut at 60 once it has 61.
        QCOMPARE(GrossingViewRules::countText(0), u"0"_s);
        QCOMPARE(GrossingViewRules::countText(100), u"100"_s);
        QCOMPARE(GrossingViewRules::countText(101), u"99+"_s);
        QCOMPARE(GrossingViewRules::patientNameShown(QString(37, u'P')), QString(37, u'P'));
        QCOMPARE(GrossingViewRules::patientNameShown(QString(38, u'P')), QString(25, u'P') + u"..."_s);
        QCOMPARE(GrossingViewRules::siteNameShown(QString(61, u'S')), QString(60, u'S') + u"..."_s);
        QCOMPARE(GrossingViewRules::headerBlockMaxWidth(u"Colon"_s, u"DOE, JANE"_s), 275);
        QCOMPARE(GrossingViewRules::headerBlockMaxWidth(QString(50, u'S'), u"X"_s), 410);
        // The status is compared in any letter case, and the last argument switches the warning
        // off even for a case in another stage.
        QVERIFY(!GrossingViewRules::showsStageWarning(u"GROSSING"_s, false));
        QVERIFY(GrossingViewRules::showsStageWarning(u"Processing"_s, false));
        QVERIFY(!GrossingViewRules::showsStageWarning(u"Processing"_s, true));
    }

    void leavePrompt_data()
    {
        // QA edits raise the question only while the form is loaded, so the row without the form
        // asks nothing. A waiting attachment does so by itself, and when the form is dirty too,
        // its discard question is the one shown.
        QTest::addColumn<bool>("formLoaded");
        QTest::addColumn<bool>("formEdited");
        QTest::addColumn<bool>("qaEdited");
        QTest::addColumn<bool>("attachment");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("question");
        QTest::newRow("nothing") << true << false << false << false << false << "";
        QTest::newRow("form") << true << true << false << false << true << GrossingViewRules::kSaveQuestion;
        QTest::newRow("qa") << true << false << true << false << true << GrossingViewRules::kSaveQuestion;
        QTest::newRow("qa without the form") << false << false << true << false << false << "";
        QTest::newRow("attachment") << false << false << false << true << true
                                    << GrossingViewRules::kDiscardQuestion;
        QTest::newRow("form and attachment")
            << true << true << false << true << true << GrossingViewRules::kDiscardQuestion;
    }
    void leavePrompt()
    {
        QFETCH(bool, formLoaded);
        QFETCH(bool, formEdited);
        QFETCH(bool, qaEdited);
        QFETCH(bool, attachment);
        QFETCH(bool, asks);
        QFETCH(QString, question);
        std::optional<GrossingAreaLoadedState> f;
        // With no form the optional stays empty, which is a different input from a loaded form
        // without edits.
        if (formLoaded) {
            f = GrossingAreaLoadedState{};
            f->isGrossingAreaEdited = formEdited;
        }
        const GrossingViewRules::Unsaved u = GrossingViewRules::unsaved(f, qaEdited, attachment);
        QCOMPARE(u.any(), asks);
        // Every dirty part is saved on "Yes", not only the first found.
        QCOMPARE(u.form, formLoaded && formEdited);
        QCOMPARE(u.attachment, attachment);
        // The wording has a meaning only when something is unsaved, so the rows that ask nothing
        // leave it unchecked.
        if (asks)
            QCOMPARE(GrossingViewRules::leaveQuestion(u), question);
    }

    void printRoutes_data()
    {
        QTest::addColumn<QString>("configuration");
        QTest::addColumn<int>("live");
        QTest::addColumn<bool>("magazines");
        QTest::addColumn<int>("route");
        using R = GrossingViewRules::PrintRoute;
        // A missing printer configuration comes before everything else. After that the number of
        // live cassettes decides: one goes straight to the printer or, with magazines, to the
        // choice for a single one; several with magazines get the list; and none opens the popup.
        QTest::newRow("no service") << "" << 1 << false << int(R::notConfigured);
        QTest::newRow("one cassette: at once") << "p (x)" << 1 << false << int(R::printAtOnce);
        QTest::newRow("one cassette, magazines") << "p (x)" << 1 << true << int(R::magazineSingle);
        QTest::newRow("several, magazines") << "p (x)" << 3 << true << int(R::magazineList);
        QTest::newRow("none: the popup") << "p (x)" << 0 << false << int(R::printPopup);
    }
    void printRoutes()
    {
        QFETCH(QString, configuration);
        QFETCH(int, live);
        QFETCH(bool, magazines);
        QFETCH(int, route);
        const std::optional<QString> config =
            configuration.isEmpty() ? std::nullopt : std::optional(configuration);
        QCOMPARE(int(GrossingViewRules::printRoute(config, live, magazines)), route);
        // Live means not deleted, in any letter case.
        QList<CaseMaterialInfoModel> list{cassette(u"a"_s, 1), cassette(u"b"_s, 2)};
        // Of two cassettes one is marked deleted with a capital D, so a comparison that minded
        // letter case would count 2.
        list[0].status = u"Deleted"_s;
        QCOMPARE(GrossingViewRules::liveCassettes(list).size(), 1);
    }

    void attributeData_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("values");
        // Keys are matched without regard to case or outer blanks. For fragments the values come
        // column by column: with a count of 2 that is the lengths 1 and 2, the breadths 3 and 4,
        // then the heights, the first of them empty. The third row, all 9s, lies past the count
        // and is left out.
        QTest::newRow("fragments, 2 of 3 rows")
            << " Fragment(s) " << QStringList{"1", "2", "3", "4", "", "6"};
        // A known key whose field is unset gives a list with one empty text, while an unknown key,
        // in the last row, gives an empty list. Callers can tell the two apart by the size.
        QTest::newRow("colour absent") << "color" << QStringList{""};
        QTest::newRow("fixative") << "FIXATIVE" << QStringList{"Formalin"};
        QTest::newRow("anatomic site") << "anatomicsite" << QStringList{"Left"};
        QTest::newRow("length untrimmed") << "length" << QStringList{" 1.2,1.5 "};
        QTest::newRow("unknown") << "weight" << QStringList{};
    }
    void attributeData()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, values);
        GrossingAreaLoadedState f;
        f.fragmentCount = u"2"_s;
        f.textControllersLength = QStringList{" 1 ", "2", "9"};
        f.textControllersBreadth = QStringList{"3", "4 ", "9"};
        f.textControllersHeight = QStringList{"", "6", "9"};
        f.fixative = u"Formalin"_s;
        f.conatinerAnatomic = u"Left"_s;
        f.proStateTextControllersLength = u" 1.2,1.5 "_s;
        QCOMPARE(GrossingViewRules::getAttributeDataFromKey(key, f), values);
        // One row has three values, one each for length, breadth and height, hence the size of 3.
        f.fragmentCount = u"Multiple"_s; // does not parse: one row
        QCOMPARE(GrossingViewRules::getAttributeDataFromKey(u"fragment(s)"_s, f).size(), 3);
    }

    // ---- gross-description values ---------------------------------------------------------

    void dimensionTexts_data()
    {
        QTest::addColumn<QStringList>("rows"); // "length|breadth|height" per row
        QTest::addColumn<QString>("dimension");
        QTest::addColumn<QString>("range");
        // The range runs from the row with the smallest product to the one with the largest. In
        // the row with three, the products are 6, 16 and 5, which gives "5 to 4x4". With equal
        // products, 2 x 3 and 3 x 2, the later row takes both ends and is shown once. Parts that
        // are not whole numbers, such as "2.5" or "2 cm", do not enter the range but stay in the
        // text.
        QTest::newRow("two rows") << QStringList{"3|2|1", "4|4|"} << "3 x 2 x 1 and 4 x 4"
                                  << "3x2x1 to 4x4";
        QTest::newRow("three rows") << QStringList{"3|2|", "4|4|", "5||"} << "3 x 2, 4 x 4 and 5"
                                    << "5 to 4x4";
        QTest::newRow("breadth alone") << QStringList{"|5|"} << "5"
                                       << "5";
        QTest::newRow("one row shown once") << QStringList{"4|3|"} << "4 x 3"
                                            << "4x3";
        QTest::newRow("equal products: later wins") << QStringList{"2|3|", "3|2|"} << "2 x 3 and 3 x 2"
                                                    << "3x2";
        QTest::newRow("decimals leave the range") << QStringList{"2.5|1.5|", "2|2|"} << "2.5 x 1.5 and 2 x 2"
                                                  << "2x2";
        QTest::newRow("only decimals") << QStringList{"2.5||"} << "2.5"
                                       << "";
        QTest::newRow("units do not read") << QStringList{"2 cm|3|"} << "2 cm x 3"
                                           << "3";
        QTest::newRow("nothing") << QStringList{} << ""
                                 << "";
    }
    void dimensionTexts()
    {
        QFETCH(QStringList, rows);
        GrossingAreaLoadedState f;
        // The lists always have ten rows, of which a case fills the first few. The blank ones must
        // add nothing to either text.
        f.textControllersLength = QStringList(10);
        f.textControllersBreadth = QStringList(10);
        f.textControllersHeight = QStringList(10);
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList parts = rows.at(i).split(u'|');
            (*f.textControllersLength)[i] = parts.at(0);
            (*f.textControllersBreadth)[i] = parts.at(1);
            (*f.textControllersHeight)[i] = parts.at(2);
        }
        GrossingLoaded g;
        g.caseInformation.caseType = u"Surgical"_s;
        QTEST(Utils::getDimension(f, g), "dimension");
        QTEST(Utils::getDimensionRange(f), "range");
        // With the height list unset, and not merely blank, both functions give an empty text even
        // though lengths and breadths are there.
        f.textControllersHeight.reset();
        QCOMPARE(Utils::getDimension(f, g), QString());
        QCOMPARE(Utils::getDimensionRange(f), QString());
    }

    void prostateAndShortToLong()
    {
        // For a case type that names prostate in any letter case, the dimension is taken from its
        // own length field and not from the rows. Commas at the ends are stripped, so ",1.2,1.5,"
        // becomes "1.2,1.5"; an unset field gives an empty text.
        GrossingAreaLoadedState f;
        f.proStateTextControllersLength = u",1.2,1.5,"_s;
        GrossingLoaded g;
        g.caseInformation.caseType = u"PROSTATE Histology"_s;
        QCOMPARE(Utils::getDimension(f, g), u"1.2,1.5"_s);
        f.proStateTextControllersLength.reset();
        QCOMPARE(Utils::getDimension(f, g), QString());

        // No form gives an empty text. A breadth of blanks counts as missing, so the length stands
        // alone, and two filled values are joined with "to".
        QCOMPARE(Utils::getShortToLongDimensions(std::nullopt), QString());
        f.textControllersLength = QStringList{"2"};
        f.textControllersBreadth = QStringList{" "};
        QCOMPARE(Utils::getShortToLongDimensions(f), u"2"_s);
        f.textControllersBreadth = QStringList{"5"};
        QCOMPARE(Utils::getShortToLongDimensions(f), u"2 to 5"_s);
    }

    void siteAndCassetteRange_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QList<qint64>>("live");
        QTest::addColumn<QString>("range");
        // With a count of 1 the range shrinks to the first cassette, although four are live. With
        // no cassettes the numbers are missing and just the site's letter remains on both sides,
        // "A-A".
        QTest::newRow("four cassettes") << "4" << QList<qint64>{1, 2, 3, 4} << "A1-A4";
        QTest::newRow("count 1") << "1" << QList<qint64>{1, 2, 3, 4} << "A1";
        QTest::newRow("no cassettes") << "2" << QList<qint64>{} << "A-A";
    }
    void siteAndCassetteRange()
    {
        QFETCH(QString, count);
        QFETCH(QList<qint64>, live);
        GrossingLoaded g;
        g.specimenInfo.sequenceLabel = u"A"_s;
        QList<CaseMaterialInfoModel> cassettes;
        // Removed cassettes at both ends never supply a number.
        if (!live.isEmpty())
            cassettes << cassette(u"d0"_s, 9);
        // The live cassettes sit between a deleted 9 at the front and a deleted 8 at the end. If
        // deleted ones were not skipped, the first row would read A9-A8 and not A1-A4.
        for (qint64 n : live)
            cassettes << cassette(u"c"_s + QString::number(n), n);
        if (!live.isEmpty()) {
            cassettes << cassette(u"d1"_s, 8);
            cassettes.first().status = u"deleted"_s;
            cassettes.last().status = u"deleted"_s;
        }
        GrossingAreaLoadedState f;
        f.cassetCount = count;
        f.materialInfo = cassettes;
        // Two functions build this text, one from the form's fields and one from values passed in.
        // Both are held to the same expected result.
        QTEST(Utils::getSiteAndCassetteIdRange(f, g), "range");
        QTEST(Utils::getSiteAndCassetteIdRangeWindows(count, g, cassettes), "range");
    }

    void blankEditor()
    {
        // The editor's text is shared and handed out by reference, so the test assigns to it
        // directly and empties it at the end for whoever comes next.
        Utils::grossDescriptionControllerWeb() = u"  \n "_s;
        QVERIFY(Utils::isGrossDescriptionEmpty());
        Utils::grossDescriptionControllerWeb() = u" x "_s;
        QVERIFY(!Utils::isGrossDescriptionEmpty());
        Utils::grossDescriptionControllerWeb().clear();
    }

    // ---- the jar picker's road from the grossing screen -----------------------------------

    void pickerOpensAnotherJarOnlyAfterTheSave_data()
    {
        QTest::addColumn<bool>("autoFinish");
        QTest::addColumn<QString>("accession");
        QTest::addColumn<QString>("from");
        // The station's configured previous state, and what the audit records of it.
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("audited");
        // The open jar is finished only when auto-finish is on and the chosen jar belongs to
        // another case; either condition alone gives a plain save. A configured previous state of
        // "null" or blanks is recorded as empty in the audit.
        QTest::newRow("another case under auto-finish") << true << "S26-2005"
                                                        << "FinishCase"
                                                        << "receiving"
                                                        << "receiving";
        QTest::newRow("same case under auto-finish, \"null\" state") << true << "S26-2001"
                                                                     << "save"
                                                                     << "null"
                                                                     << "";
        QTest::newRow("another case, no auto-finish, blank state") << false << "S26-2005"
                                                                   << "save"
                                                                   << "  "
                                                                   << "";
    }
    void pickerOpensAnotherJarOnlyAfterTheSave()
    {
        QFETCH(bool, autoFinish);
        QFETCH(QString, accession);
        QFETCH(QString, previous);
        const GrossingLoaded& open = loadJar(jar(1, u"A"_s));
        JarPickerFlow::Request request;
        request.fromGrossingScreen = true;
        request.currentJarLabel = u"S26-2001A"_s;
        // Built from the jar that is open now, since it is this jar's work that has to be stored
        // before the other one is opened.
        request.savePayload = result(form().saveGrossingDataPayload(open));
        QList<RecordAuditEvent> audits;
        int cleared = 0;
        JarPickerFlow::Outlets outlets{[&](RecordAuditEvent a) { audits << a; }, [&] { ++cleared; },
                                       autoFinish, previous};
        // The case id is 52005 in all rows, also in the one for the same case, where only the
        // accession number matches the open jar. That row still expects a plain save, so it is the
        // accession number that decides whether the case is the same.
        const JarDetailsModel chosen = jar(1, u"1"_s, 52005, accession);
        QVERIFY(result(JarPickerFlow::openFromGrossingScreen(request, chosen, u"Lost label"_s,
                                                             get<GrossingAreaRepo>(), outlets)));
        QFETCH(QString, from);
        QCOMPARE(backend().lastRequestTo(kSave)->json()["from"], QJsonValue(from));
        QCOMPARE(audits.size(), 1);
        // The audit joins the reason typed by the user with the workstation id that init() stored.
        QCOMPARE(audits.at(0).actionDetails, u"Lost label , WorkStationId: WS-GROSS-01"_s);
        QCOMPARE(audits.at(0).actionPerformed,
                 u"Skipped Previous State Validation at Grossing (Jar "_s + accession + u" 1)"_s);
        QFETCH(QString, audited);
        QCOMPARE(audits.at(0).previousState, audited);
        QCOMPARE(cleared, 1);
        QCOMPARE(screen().navigations.last().route, Routes::grossing);
        // The new jar's screen takes the place of the current one, so going back does not lead to
        // the screen of the jar just left.
        QCOMPARE(screen().navigations.last().mode, RouteRequest::Mode::replace);
    }

    void pickerRefusals()
    {
        const GrossingLoaded& open = loadJar(jar(1, u"A"_s));
        JarPickerFlow::Request request;
        request.fromGrossingScreen = true;
        // Written with blanks and small letters on purpose: it has to match the accession number
        // followed by the jar's label, "S26-2001" and "A", after trimming and without regard to
        // case.
        request.currentJarLabel = u" s26-2001a "_s;
        request.savePayload = result(form().saveGrossingDataPayload(open));
        QList<RecordAuditEvent> audits;
        // The clearing callback is left empty, as neither refusal gets as far as opening a jar.
        JarPickerFlow::Outlets outlets{[&](RecordAuditEvent a) { audits << a; }, {}, false, {}};
        // The jar already open: said and nothing saved.
        QVERIFY(!result(JarPickerFlow::openFromGrossingScreen(request, jar(1, u"A"_s), u"r"_s,
                                                              get<GrossingAreaRepo>(), outlets)));
        QCOMPARE(snacks().last(), JarPickerFlow::kAlreadyOpened);
        QVERIFY(backend().requestsTo(kSave).isEmpty());
        // A failed save opens nothing and audits nothing.
        backend().setFault(kSave, {.status = 500});
        // Loading may already have recorded navigations, so the check compares the count before
        // and after and does not expect zero.
        const int navigations = screen().navigations.size();
        QVERIFY(!result(JarPickerFlow::openFromGrossingScreen(request, jar(2, u"B"_s), u"r"_s,
                                                              get<GrossingAreaRepo>(), outlets)));
        QCOMPARE(snacks().last(), JarPickerFlow::kSaveFailed);
        QVERIFY(audits.isEmpty());
        QCOMPARE(screen().navigations.size(), navigations);
    }

    void pickerRulesAndMessages()
    {
        // The highlight goes to the first jar whose grossing is not completed, in any letter case:
        // index 1 while only the first is done. When all are done it falls back to 0, so there is
        // a highlighted tile in both cases.
        QList<JarDetailsModel> jars{jar(1, u"A"_s), jar(2, u"B"_s)};
        jars[0].specimenStatus = u"GROSSING COMPLETED"_s;
        QCOMPARE(JarPickerFlow::initialHighlight(jars), 1);
        jars[1].specimenStatus = u"grossing completed"_s;
        QCOMPARE(JarPickerFlow::initialHighlight(jars), 0);
        // Without a jar open on the grossing screen, nothing can count as already opened.
        QVERIFY(!JarPickerFlow::isAlreadyOpened(std::nullopt, jars[0]));
        jars[0].caseStatus = u"Processing"_s;
        QVERIFY(JarPickerFlow::showsNotInGrossingNote(jars));
        // A jar whose previous state was not validated is not opened directly. The last argument
        // decides between offering the override and refusing the jar.
        JarDetailsModel unvalidated = jar(3, u"C"_s);
        unvalidated.isPreviousStateValidated = false;
        QCOMPARE(JarPickerFlow::choose({}, unvalidated, true), JarPickerFlow::Choice::override);
        QCOMPARE(JarPickerFlow::choose({}, unvalidated, false), JarPickerFlow::Choice::refused);
        // The tile's width depends on the text it has to hold: the usual accession number fits in
        // 250, the longer one gets 300.
        QCOMPARE(JarPickerFlow::tileWidth(jar(1, u"A"_s)), 250);
        QCOMPARE(JarPickerFlow::tileWidth(jar(1, u"A"_s, 1, u"S26-2001-LONGER-NAME"_s)), 300);

        GrossingDetailsSaveModel payload;
        payload.accessionNumber = u"S26-2001"_s;
        payload.info.sequenceLabel = u"A"_s;
        // Completion, in any letter case, names the site and the accession number from the
        // payload. Another status is reported as a move to that status, and an empty one gives no
        // message at all, not an empty one.
        QCOMPARE(JarPickerFlow::savedMessage(u"GROSSING completed"_s, payload),
                 std::optional<QString>(u"Grossing completed for site A for S26-2001"_s));
        QCOMPARE(JarPickerFlow::savedMessage(u"Processing"_s, payload),
                 std::optional<QString>(u"Data saved and case moved to the Processing status"_s));
        QCOMPARE(JarPickerFlow::savedMessage(QString(), payload), std::nullopt);
    }
};

// Runs on a core application without a GUI, so nothing exercised here may need a window. The class
// with its Q_OBJECT macro is declared in a source file, which is why the generated moc file has to
// be included after it.
QTEST_GUILESS_MAIN(TestGrossingStation)
#include "tst_grossing_station.moc"
