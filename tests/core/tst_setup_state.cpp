// The badge counts, the profile and the device settings form: repositories against the fake
// back end, state holders with the session store underneath.
#include "AlwaysOnline.h"
#include "FailingStorage.h"
#include "ManualReplies.h"
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "app/services/WorkstationConfig.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/StationTable.h"
#include "data/repository/NavbarRepo.h"
#include "data/repository/ProfileInformationRepo.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/profile_information/bloc/ProfileInformationBloc.h"
#include "view/widgets/bloc/DeviceSettingsBloc.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QtTest>

using namespace test;

namespace {

// These paths carry a leading slash and name the fake back end's own routes, for lastRequestTo()
// and setFault(). script() takes its path without that slash, because it puts a prefix in front.
const QString kCountsPath = QStringLiteral("/api/v2/getcaseattributecounts");
const QString kSavePath = QStringLiteral("/api/v2/saveprofileinformation");
const QString kZipPath = QStringLiteral("/api/v2/masterdata/getzipcodesloopkupdata");
const QString kLookupPath = QStringLiteral("/api/v2/masterdata/getlookupdata");
// Replies the test scripts itself are served under this prefix.
const QString kScripted = QStringLiteral("scripted/");

// Counts handed out by the test, one reply per call, in any order.
class ManualCounts final : public NavbarRepo {
public:
    // Each call waits here under its case id as text until the test answers it by call index, so
    // replies can be given in an order different from the calls.
    ManualReplies replies;
    QCoro::Task<CaseAttributeCount> getCaseAttributeCount(qint64 caseId) override
    {
        // The answer is a plain list in the member order of CaseAttributeCount. QList::value()
        // gives an invalid QVariant past the end, which converts to 0, so a short answer leaves
        // the remaining counts at zero.
        const QVariantList r = co_await replies.fetch(QString::number(caseId));
        co_return CaseAttributeCount{r.value(0).toLongLong(), r.value(1).toLongLong(),
                                     r.value(2).toLongLong()};
    }
};

// init() signs this user in before each test. The save test later expects organizationName,
// NPIStatus, isEmailIdVerified and the single location to come back unchanged, so altering them
// here alters those checks. The middle initials are the four-letter text "null", not a JSON null.
UserModel storedUser()
{
    return UserModel::fromMap({{"userId", 5012},
                               {"commonKey", " CK-5012 "},
                               {"title", "Dr."},
                               {"firstName", "Ines"},
                               {"lastName", "Moreau"},
                               {"middleInitials", "null"},
                               {"email", "ines.moreau@example.org"},
                               {"isEmailIdVerified", true},
                               {"NPIStatus", "Validated"},
                               {"npi", "1234567890"},
                               {"organizationId", 1001},
                               {"organizationName", "North Lab"},
                               {"accountId", 2101},
                               {"loginName", "imoreau"},
                               {"gender", "F"},
                               {"usernamedisplayformat", "F L"},
                               {"usernamegrossformat", "I.T."},
                               {"usernamereportformat", "S F L"},
                               {"sessionTimeOut", 90},
                               {"error", ""},
                               {"locations", QJsonArray{QJsonObject{{"accountId", 2101},
                                                                    {"organizationId", 1001},
                                                                    {"displayName", "North Lab"},
                                                                    {"accountGuid", "g-2101"}}}}});
}

// Builds a save whose last name and display format differ from storedUser(), so a test can tell
// the new record from the old one. Organization, NPI status and locations are not set here; the
// earlier record travels along in userModel, and the save test finds those values kept.
ProfileSave edited(const UserModel& user)
{
    ProfileSave s;
    s.title = "Dr.";
    s.firstName = "Inès";
    s.lastName = "Moreau-Blanc";
    s.email = user.email;
    s.state = "Texas";
    s.userState = "Texas";
    s.city = "Austin";
    s.zip = "78701";
    s.npi = user.npi;
    s.userNameDisplayFormat = "L, F M";
    s.userNameGrossFormat = "I.T.";
    s.userNameReportFormat = "S F L";
    s.userId = user.userId;
    s.commonKey = "CK-5012";
    // Holds a letter outside ASCII, so reading this name back from the session store also shows
    // that its encoding survives the round trip.
    s.formattedDisplayName = "Moreau-Blanc, Inès";
    s.userModel = user;
    return s;
}

// The signed-in workstation's configuration as the sign-in state holder would hand it over.
class StaticConfig final : public WorkstationConfigSource {
public:
    // An empty optional stands for a workstation that has no configuration yet, and the form then
    // stays in its loading state. Set it before the form is opened.
    std::optional<WorkstationConfiguration> config;
    // Counts the requests to reload the printing services. The tests expect one for a form opened
    // with a configuration and none while the configuration is absent.
    int reloads = 0;
    std::optional<WorkstationConfiguration> loadedConfiguration() const override { return config; }
    void reloadPrintingServices() override { ++reloads; }
};

// The workstation configuration carries its JSON as text, so fixtures read as objects have to be
// turned back into strings before they go in.
QString compact(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The blank at the end of AgentName is deliberate test data: the caption offered in the form keeps
// it, giving "Bench Agent  (Zebra 1)" with two blanks, while the value stored on saving has one.
PrintingServices printAgent()
{
    return PrintingServices::fromMap(
        {{"AgentID", "AG-7"}, {"AgentName", "Bench Agent "}, {"DisplayName", "Zebra 1"}});
}

// Has a domain name and no agent id, which is what lets the microtomy row of the layout test show
// that this entry is left out there.
PrintingServices printDomain()
{
    return PrintingServices::fromMap(
        {{"DomainName", "print.north.example"}, {"DisplayName", "Cassette Printer"}});
}

// The fake back end's device settings and its six configured stations.
WorkstationConfiguration setupConfiguration(const QJsonObject& deviceSettings)
{
    // Reading a missing key from a QJsonObject yields an undefined value and then an empty object,
    // so a renamed fixture key would not fail here but further on, in the tests that depend on the
    // stations.
    const QJsonObject modules = fake::FakeBackend::fixture("setup/station_selection.json").toObject();
    WorkstationConfiguration c;
    c.deviceSettingJsonConfig = deviceSettings.isEmpty() ? QString() : compact(deviceSettings);
    c.modulesJsonConfig = compact(modules);
    // The list gets a single entry, built from the fixture's modules.row object, rather than one
    // entry per station.
    c.numOfModulesConfigured = {DeviceAndModuleSettingField::fromMap(modules["modules"]["row"].toObject())};
    // Agent first, then domain: the layout test compares the offered captions as a list, so this
    // order is part of what it expects.
    c.printingServices = {printAgent(), printDomain()};
    return c;
}

QJsonObject deviceSettingsFixture()
{
    return fake::FakeBackend::fixture("setup/device_settings.json").toObject();
}

// Builds one field for a layout written by hand. Only key and type vary; such objects are listed
// under "children" to make up a row.
QJsonObject settingField(const QString& key, const QString& type)
{
    return {{"key", key}, {"heading", "Field"}, {"hinttext", ""}, {"value", ""}, {"formFieldType", type}};
}

// Numbers the laboratories from 1: a count of 2 gives "Lab 1" with account 2101 and "Lab 2" with
// account 2102. The count matters to the form, since a single laboratory is picked without the
// user doing anything.
UserModel userWithLabs(int count)
{
    QJsonArray labs;
    for (int i = 1; i <= count; ++i)
        labs.append(QJsonObject{{"accountId", 2100 + i},
                                {"organizationId", 1001},
                                {"displayName", QStringLiteral("Lab %1").arg(i)},
                                {"accountGuid", QStringLiteral("g-%1").arg(i)}});
    return UserModel::fromMap(
        {{"userId", 5012}, {"organizationId", 1001}, {"error", ""}, {"locations", labs}});
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each row of its _data() table,
// so every row starts with a new back end, screen and composition. Results that need the event
// loop are awaited with the QTRY macros; plain QCOMPARE and QVERIFY are for what must already
// hold.
class TestSetupState : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    std::unique_ptr<ScopedScreen> m_screen;
    // Owned here but also published through CorvaLog::setCurrent(). Two of the count tests build a
    // composition of their own instead, because they register factories.
    std::unique_ptr<CorvaLog> m_composition;
    AlwaysOnline m_online;
    // Lives as long as the test object rather than for one test; init() passes it to
    // resetToSignedIn() with the stored user each time. Tests that swap in another storage put
    // this one back.
    MemoryStorage m_storage;
    StaticConfig m_stationConfig;
    // Filled only by the tests that open the form, so it is null in all the others and
    // formLoaded() has to allow for that.
    std::unique_ptr<DeviceSettingsBloc> m_form;

    // The device settings form's state holder, opened with the fake back end's configuration.
    DeviceSettingsBloc& openForm(ModuleName station, bool fromLogin,
                                 std::optional<QJsonObject> settings = deviceSettingsFixture())
    {
        // Two different kinds of nothing: std::nullopt gives no configuration at all, while an
        // empty object gives a configuration whose settings text is empty. It is set before the
        // form is built, as opening the form reads it.
        m_stationConfig.config = settings ? std::optional(setupConfiguration(*settings)) : std::nullopt;
        m_form = std::make_unique<DeviceSettingsBloc>(station, fromLogin, m_stationConfig);
        // Opening only starts the loading, so the returned form may not have its rows yet. Callers
        // wait with QTRY_VERIFY(formLoaded()) before they read the state.
        m_form->add(OpenDeviceSettings{});
        return *m_form;
    }
    // A failed check inside a helper returns only from that helper. Answering false once the test
    // has failed makes the caller's QTRY_VERIFY stop the test function too. The null test comes
    // before state() is reached through the pointer.
    bool formLoaded() { return !QTest::currentTestFailed() && m_form && !m_form->state().isLoading(); }

    fake::FakeBackend& backend() { return m_fixture->backend(); }

    // Points the session's tenant at the scripted prefix for the rest of the test.
    void script(const QString& path, fake::FakeBackend::Handler handler)
    {
        // Works on a copy of the fixture's configuration and publishes it as the current one. Only
        // the base address of this application id changes, but that moves all requests made with
        // it under the prefix, not just the scripted path.
        AppConfig config = m_fixture->config();
        config.baseUrls.insert(FakeBackendFixture::kApplicationId, backend().baseUrl() + kScripted);
        AppConfig::setCurrent(config);
        // The prefix ends in a slash, so path must not start with one:
        // "api/v2/saveprofileinformation" is served at "/scripted/api/v2/saveprofileinformation".
        backend().route("POST", "/" + kScripted + path, std::move(handler));
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        // A check that fails in init() makes Qt Test skip the test function, so no test runs
        // against a back end that did not start.
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        Utils::setConnectivityService(&m_online);
        resetToSignedIn(&m_storage, storedUser());
        // Built last, when the back end, the screen, the connectivity service and the signed-in
        // session are in place for anything it creates. cleanup() takes these down in the opposite
        // order.
        m_composition = std::make_unique<CorvaLog>();
        CorvaLog::setCurrent(m_composition.get());
    }

    void cleanup()
    {
        // The form goes first because it was built on m_stationConfig, which the next statement
        // replaces. That also sets the reload counter back to 0 for the next test.
        m_form.reset();
        m_stationConfig = {};
        m_composition.reset();
        // The connectivity service and the storage are installed as plain pointers to members of
        // this object, so they are withdrawn here rather than left in place between tests.
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_screen.reset();
        m_fixture.reset();
    }

    // ---- case-attribute counts ----------------------------------------------------------

    void countsOfTheOpenCase()
    {
        // The station's module name is what the request sends as "process"; the next test leaves
        // it unset and gets null there.
        SharedPref::instance().setModuleName(ModuleName::embedding);
        NavbarBloc& bloc = m_composition->get<NavbarBloc>();
        QVERIFY(std::holds_alternative<NavbarInitial>(bloc.state()));
        bloc.add(GetCaseAttributeCount{5001});
        QTRY_COMPARE(bloc.state(), NavbarState(NavbarLoaded{2, 1, 3}));
        const auto sent = backend().lastRequestTo(kCountsPath);
        QVERIFY(sent);
        // The keys are compared as a list, so their order in the body counts as well as their
        // presence.
        QCOMPARE(sent->bodyKeys(), QStringList({"caseId", "process"}));
        QCOMPARE(sent->json().value("caseId"), QJsonValue(5001));
        QCOMPARE(sent->json().value("process"), QJsonValue("embedding"));
    }

    void processIsNullWithoutAStation()
    {
        const CaseAttributeCount counts =
            result(m_composition->get<NavbarRepo>().getCaseAttributeCount(5002));
        QCOMPARE(counts, (CaseAttributeCount{0, 4, 0}));
        // A JSON null differs from a missing key, for which value() would return undefined, so
        // this passes only if "process" is really sent.
        QCOMPARE(backend().lastRequestTo(kCountsPath)->json().value("process"), QJsonValue(QJsonValue::Null));
    }

    void countsReply_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QJsonValue>("content");
        QTest::addColumn<qint64>("flags");
        const QJsonObject full{{"qaCount", 1}, {"flagCount", 7}, {"attachmentCount", 2}};
        // Both variants spoil the flag count alone: one drops it, the other sends "7" as text. The
        // other two counts stay valid, which is what makes the all-zero result meaningful.
        QJsonObject noFlags = full;
        noFlags.remove("flagCount");
        QJsonObject textFlags = full;
        textFlags.insert("flagCount", "7");
        QTest::newRow("success in capitals") << "SUCCESS" << QJsonValue(full) << qint64(7);
        QTest::newRow("no flag count: all zero") << "Success" << QJsonValue(noFlags) << qint64(0);
        QTest::newRow("flag count as text: all zero") << "Success" << QJsonValue(textFlags) << qint64(0);
        QTest::newRow("failure") << "Failure" << QJsonValue(full) << qint64(0);
        // The content is a JSON string that happens to hold brackets, not an array, so the reply
        // has no object to read counts from.
        QTest::newRow("content not an object") << "Success" << QJsonValue("[]") << qint64(0);
    }
    void countsReply()
    {
        QFETCH(QString, status);
        QFETCH(QJsonValue, content);
        QFETCH(qint64, flags);
        // The handler runs later, when the request arrives, so it takes the row's values by copy.
        script("api/v2/getcaseattributecounts", [=](const fake::Request&) {
            return fake::Response::json(fake::envelope(status, "", content, 200));
        });
        const CaseAttributeCount counts = result(m_composition->get<NavbarRepo>().getCaseAttributeCount(9));
        QCOMPARE(counts.flagCount, flags);
        // Rows with 0 cover replies that still carried a qaCount of 1 and an attachmentCount of 2.
        // Reading each count on its own would leave those two in place, so the whole struct is
        // compared with zeros.
        if (flags == 0)
            QCOMPARE(counts, CaseAttributeCount{}); // never only the broken one
    }

    void noReplyGivesZeros()
    {
        // Case 5001 normally answers 2, 1 and 3, so the zeros below can come only from the fault.
        backend().setFault(kCountsPath, fake::Fault{500});
        QCOMPARE(result(m_composition->get<NavbarRepo>().getCaseAttributeCount(5001)), CaseAttributeCount{});
    }

    // The badge counts ask a repository of their own: one registered by type hears nothing.
    void countsKeepTheirOwnRepository()
    {
        SharedPref::instance().setModuleName(ModuleName::embedding);
        // Kept as a plain pointer so that its recorded calls can be read later. The factory wraps
        // this same pointer each time it runs, so it must run no more than once.
        auto* registered = new ManualCounts;
        CorvaLog composition;
        composition.registerFactory<NavbarRepo>(
            [registered](CorvaLog&) { return std::unique_ptr<NavbarRepo>(registered); });
        // Asking by type runs the factory and hands the object over to the composition, which
        // makes the pointer owned and valid for as long as the composition lives. Without this
        // call there would be no registered instance to compare with.
        NavbarRepo& byType = composition.get<NavbarRepo>();
        NavbarBloc& bloc = composition.get<NavbarBloc>();
        bloc.add(GetCaseAttributeCount{5001});
        QTRY_COMPARE(bloc.state(), NavbarState(NavbarLoaded{2, 1, 3}));
        QVERIFY(&byType == registered);
        // The counts above came from the fake back end while the registered repository saw no
        // call, which shows that the state holder used a different one.
        QVERIFY(registered->replies.calls.isEmpty());
    }

    // The badges show the case now open: a late reply for the case left behind never shows.
    void lateCountsForAnotherCaseNeverShow()
    {
        // Ownership passes to the state holder when the factory below runs, so this pointer may be
        // used only while the composition is alive.
        auto* counts = new ManualCounts;
        CorvaLog composition;
        composition.registerFactory<NavbarBloc>([counts](CorvaLog&) {
            return std::make_unique<NavbarBloc>(std::unique_ptr<NavbarRepo>(counts));
        });
        NavbarBloc& bloc = composition.get<NavbarBloc>();
        bloc.add(GetCaseAttributeCount{1});
        bloc.add(GetCaseAttributeCount{2});
        // Both requests are out before either is answered. The position in this list is the index
        // answer() takes: 0 is case 1 and 1 is case 2.
        QCOMPARE(counts->replies.calls, QStringList({"1", "2"}));
        // The newer request is answered first, so the reply for case 1 becomes the late one.
        counts->replies.answer(1, {5, 5, 5});
        QTRY_COMPARE(bloc.state(), NavbarState(NavbarLoaded{5, 5, 5}));
        counts->replies.answer(0, {9, 9, 9});
        // Gives the late reply time to be handled. Without it the comparison would pass simply
        // because nothing had been processed yet.
        settle();
        QCOMPARE(bloc.state(), NavbarState(NavbarLoaded{5, 5, 5}));
    }

    // ---- profile look-ups and searches --------------------------------------------------

    void lookupsByType()
    {
        ProfileInformationRepo& repo = m_composition->get<ProfileInformationRepo>();
        const auto formats = result(repo.getUserNameFormat("Name Format String"));
        // The optional and the list are checked separately, because an absent list means the
        // look-up gave nothing while an empty one means it offered no entries.
        QVERIFY(formats && !formats->isEmpty());
        for (const UserNameFormatModel& f : *formats)
            QCOMPARE(f.lookupType, QString("Name Format String"));
        const auto titles = result(repo.getUserNameFormat("Title"));
        QVERIFY(titles && titles->first().lookupValue == "Dr.");
        QCOMPARE(backend().lastRequestTo(kLookupPath)->json(), QJsonObject({{"lookupType", "Title"}}));
    }

    void lookupStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("expected"); // -1: nothing
        QTest::newRow("Success") << "Success" << 1;
        QTest::newRow("success in lower case is nothing") << "success" << -1;
        // All rows of this test send the same single entry. For a failure it is dropped and an
        // empty list comes back, counted as 0, whereas a status that is not recognised gives no
        // list at all, counted as -1.
        QTest::newRow("failure offers no entries") << "FAILURE" << 0;
        QTest::newRow("other status") << "Pending" << -1;
    }
    void lookupStatus()
    {
        QFETCH(QString, status);
        QFETCH(int, expected);
        const QJsonArray entry{QJsonObject{{"LookupID", 1},
                                           {"LookupType", "Title"},
                                           {"LookupValue", "Dr."},
                                           {"Description", ""},
                                           {"SequenceOrder", 1},
                                           {"ContextID", "0"},
                                           {"ContextType", "Global"}}};
        script("api/v2/masterdata/getlookupdata", [=](const fake::Request&) {
            return fake::Response::json(fake::envelope(status, "none here", entry, 200));
        });
        const auto got = result(m_composition->get<ProfileInformationRepo>().getUserNameFormat("Title"));
        // Folds the two outcomes into one number, so that an absent list and an empty one cannot
        // be mistaken for each other.
        QCOMPARE(got ? int(got->size()) : -1, expected);
    }

    void zipTableSearch_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected"); // the zip codes offered
        // The back end knows Austin under 78701, 78702 and 78705. A city or state search keeps the
        // first row of each city or state, here 78701, while the zip search on "787" returns all
        // three.
        QTest::newRow("city held under three zips, once") << "city"
                                                          << "Austin" << QStringList{"78701"};
        QTest::newRow("state search, first row of each state") << "state"
                                                               << "TX" << QStringList{"78701"};
        QTest::newRow("zip search, every row") << "zip"
                                               << "787" << QStringList{"78701", "78702", "78705"};
        QTest::newRow("nothing matches") << "city"
                                         << "Zzz" << QStringList{};
    }
    void zipTableSearch()
    {
        QFETCH(QString, which);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // Fills just the argument the row names and leaves the other two empty. It captures by
        // reference, which is fine because it is used only within this function.
        auto given = [&](const char* name) {
            return which == name ? std::optional<QString>(query) : std::nullopt;
        };
        const auto rows = result(m_composition->get<ProfileInformationRepo>().getStateDropDown(
            given("city"), given("state"), given("zip")));
        QVERIFY(rows);
        QStringList zips;
        for (const StateDropDownModel& r : *rows)
            zips << r.value;
        QCOMPARE(zips, expected);
        const auto sent = backend().lastRequestTo(kZipPath);
        // All three keys go out even though a single one was given, and in this order. The list is
        // not alphabetical, so it shows the body as it was sent; a parsed QJsonObject would have
        // sorted its keys.
        QCOMPARE(sent->bodyKeys(), QStringList({"zip", "city", "state"}));
        QCOMPARE(sent->json().value(which), QJsonValue(query));
    }

    // ---- profile state holder -----------------------------------------------------------

    void loadsUserAndLookupsWithOneOverlay()
    {
        ProfileInformationBloc& bloc = m_composition->get<ProfileInformationBloc>();
        bloc.add(IsProfileDataChangedEvent{true}); // before loading: ignored
        QVERIFY(std::holds_alternative<ProfileInitial>(bloc.state()));
        bloc.add(GetProfileInformationsEvent{});
        // Checked without waiting: the loading state has to be entered before add() returns.
        QVERIFY(std::holds_alternative<ProfileInformationLoadingState>(bloc.state()));
        QTRY_VERIFY(bloc.loaded());
        const ProfileLoadedState& loaded = *bloc.loaded();
        QCOMPARE(loaded.userModel->firstName, QString("Ines"));
        QVERIFY(loaded.nameFormats && !loaded.nameFormats->isEmpty());
        QVERIFY(loaded.titles && !loaded.titles->isEmpty());
        QVERIFY(!loaded.isProfileDataChanged);
        // Loading gathers the user and two look-up lists, yet the overlay appears once for all of
        // them and is closed once.
        QCOMPARE((*m_screen)->loadersShown, 1);
        QCOMPARE((*m_screen)->loadersClosed, 1);
        // The same event that had no effect before loading now takes hold, as there is a loaded
        // state to carry the flag.
        bloc.add(IsProfileDataChangedEvent{true});
        QVERIFY(bloc.isProfileDataChanged());
    }

    void lookupFailureLeavesItsListAbsent()
    {
        // The name formats and the titles come from the same path, so one fault removes both
        // lists. The user comes from the session, so the page still loads.
        backend().setFault(kLookupPath, fake::Fault{500});
        ProfileInformationBloc& bloc = m_composition->get<ProfileInformationBloc>();
        bloc.add(GetProfileInformationsEvent{});
        QTRY_VERIFY(bloc.loaded());
        QVERIFY(!bloc.loaded()->nameFormats);
        QVERIFY(!bloc.loaded()->titles);
        QVERIFY(bloc.loaded()->userModel);
        QCOMPARE((*m_screen)->loadersClosed, (*m_screen)->loadersShown);
    }

    // The save sends every member in order, stores the new record before it says so, and tells
    // the stored station's home.
    void saveStoresTheNewRecordThenReports()
    {
        // The workstation id is not part of the edited profile; the request takes it from here.
        // The module name on the next line decides which home is told to refresh.
        SharedPref::instance().setWorkStationId("WS-7");
        SharedPref::instance().setModuleName(ModuleName::microtomy);
        ProfileInformationBloc& bloc = m_composition->get<ProfileInformationBloc>();
        bloc.add(GetProfileInformationsEvent{});
        QTRY_VERIFY(bloc.loaded());
        // Sets the flag first, so that finding it cleared after the save proves something.
        bloc.add(IsProfileDataChangedEvent{true});
        // The spy must be listening before the save starts, or the signal could be missed.
        QSignalSpy refresh(&bloc, &ProfileInformationBloc::appbarRefresh);

        const ProfileSave save = edited(*bloc.loaded()->userModel);
        bloc.add(SaveProfileInfoEvent{save});
        // The message serves as the marker that the save is done. What has to happen before it is
        // checked below without further waiting.
        QTRY_COMPARE((*m_screen)->snackBarMessages(), QStringList({"Data saved successfully"}));
        const auto sent = backend().lastRequestTo(kSavePath);
        // Members that edited() leaves unset, such as street, phone and fax, are still sent. The
        // user state and the formatted display name are not among the keys, although the stored
        // record below has both.
        QCOMPARE(sent->bodyKeys(), QStringList({"userId",
                                                "commonKey",
                                                "street",
                                                "title",
                                                "firstName",
                                                "lastName",
                                                "middleInitials",
                                                "email",
                                                "initials",
                                                "eduQualification",
                                                "state",
                                                "aliasName",
                                                "phone",
                                                "fax",
                                                "address1",
                                                "address2",
                                                "city",
                                                "zip",
                                                "npi",
                                                "userNameDisplayFormat",
                                                "userNameReportFormat",
                                                "userNameGrossFormat",
                                                "workstationId"}));
        QCOMPARE(sent->json().value("userNameDisplayFormat"), QJsonValue("L, F M"));
        QCOMPARE(sent->json().value("workstationId"), QJsonValue("WS-7"));
        QCOMPARE(sent->json().value("userId"), QJsonValue(5012));

        // Stored before the message: the session store already holds the new record.
        SessionManager::instance().resetCache();
        // With the cache just emptied, this has to come from the storage, so it cannot be a copy
        // that was only held in memory.
        const auto stored = result(SessionManager::instance().getUserDetails());
        QVERIFY(stored);
        QCOMPARE(stored->lastName, QString("Moreau-Blanc"));
        QCOMPARE(stored->usernamedisplayformat, QString("L, F M"));
        QCOMPARE(stored->formattedDisplayName, QString("Moreau-Blanc, Inès"));
        QCOMPARE(stored->userState, QString("Texas"));
        // Kept from the record before.
        QCOMPARE(stored->organizationName, QString("North Lab"));
        QCOMPARE(stored->isEmailIdVerified, true);
        QCOMPARE(stored->NPIStatus, QString("Validated"));
        QCOMPARE(stored->locations.size(), 1);

        QVERIFY(!bloc.isProfileDataChanged());
        QCOMPARE(bloc.loaded()->userModel->lastName, QString("Moreau-Blanc"));
        // Waited for, because the signal may come after the message. Exactly one is expected.
        QTRY_COMPARE(refresh.size(), 1);
        QCOMPARE(refresh.first().at(0).value<ProfileInformationBloc::HomeTarget>(),
                 ProfileInformationBloc::HomeTarget::microtomyHomeBloc);
        QCOMPARE((*m_screen)->loadersClosed, (*m_screen)->loadersShown);
    }

    // "Data saved successfully" waits for the session store to hold the new record, however
    // long its writes take.
    void savedMessageWaitsForTheStoredRecord()
    {
        MemoryStorage slow;
        // Starts with the same entries, so the same user is signed in on the slow storage. The
        // cache is reset below so that the record is read from here.
        slow.entries = m_storage.entries;
        slow.delay = std::chrono::milliseconds(150);
        SecureStorage::setCurrent(&slow);
        SessionManager::instance().resetCache();
        ProfileInformationBloc& bloc = m_composition->get<ProfileInformationBloc>();
        bloc.add(GetProfileInformationsEvent{});
        QTRY_VERIFY(bloc.loaded());
        bloc.add(SaveProfileInfoEvent{edited(*bloc.loaded()->userModel)});
        QTRY_VERIFY(!(*m_screen)->snackBarMessages().isEmpty());
        QCOMPARE((*m_screen)->snackBarMessages(), QStringList({"Data saved successfully"}));
        // Read straight from the storage with no waiting, at the moment the message is seen. If
        // the message came before the delayed write, this would still hold the old name.
        QVERIFY(slow.entries.value(SessionManager::kUserDetails).contains("Moreau-Blanc"));
        QCOMPARE((*m_screen)->loadersClosed, (*m_screen)->loadersShown);
        // The slow storage is local to this function, so the lasting one has to be back in place
        // before it goes out of scope.
        SecureStorage::setCurrent(&m_storage);
    }

    void failedSaveKeepsTheEdits()
    {
        ProfileInformationBloc& bloc = m_composition->get<ProfileInformationBloc>();
        bloc.add(GetProfileInformationsEvent{});
        QTRY_VERIFY(bloc.loaded());
        bloc.add(IsProfileDataChangedEvent{true});
        // Only the save path is made to fail, and only after the profile has loaded, so the
        // failure can concern nothing but the save.
        backend().setFault(kSavePath, fake::Fault{500});
        bloc.add(SaveProfileInfoEvent{edited(*bloc.loaded()->userModel)});
        QTRY_COMPARE((*m_screen)->snackBarMessages(), QStringList({"Failed to save data"}));
        // The edits stay marked as unsaved, and both the loaded and the stored record keep the old
        // last name, so neither runs ahead of the server.
        QVERIFY(bloc.isProfileDataChanged());
        QCOMPARE(bloc.loaded()->userModel->lastName, QString("Moreau"));
        QCOMPARE(result(SessionManager::instance().getUserDetails())->lastName, QString("Moreau"));
        QCOMPARE((*m_screen)->loadersClosed, (*m_screen)->loadersShown);
    }

    void saveStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("saved");
        // Capitals are accepted here, as they are for the counts, whereas the look-ups take
        // "success" in lower case for no answer.
        QTest::newRow("success in capitals") << "SUCCESS" << true;
        QTest::newRow("failure") << "Failure" << false;
    }
    void saveStatus()
    {
        QFETCH(QString, status);
        QFETCH(bool, saved);
        script("api/v2/saveprofileinformation", [=](const fake::Request&) {
            return fake::Response::json(fake::envelope(status, "", QJsonValue::Null, 200));
        });
        const auto user =
            result(m_composition->get<ProfileInformationRepo>().saveProfileInfo(edited(storedUser())));
        // The content is null in both rows, so the user returned for a success cannot have been
        // read from the reply; the status alone decides.
        QCOMPARE(user.has_value(), saved);
    }

    // ---- device settings form -----------------------------------------------------------

    void deviceSettingsLayout_data()
    {
        QTest::addColumn<ModuleName>("station");
        QTest::addColumn<QString>("controlScan");
        QTest::addColumn<bool>("magazine");
        QTest::addColumn<QStringList>("offered");
        // The captions join a name and the display name in brackets. The first has two blanks
        // because the agent's name ends in one.
        const QStringList both{"Bench Agent  (Zebra 1)", "print.north.example (Cassette Printer)"};
        QTest::newRow("sections of rows (grossing)") << ModuleName::grossing << "CS-GROSS-01" << true << both;
        QTest::newRow("sections as rows (embedding)")
            << ModuleName::embedding << "CS-EMB-01" << false << both;
        QTest::newRow("microtomy offers agents only")
            << ModuleName::microtomy << "CS-MICRO-01" << true << QStringList{"Bench Agent  (Zebra 1)"};
    }
    void deviceSettingsLayout()
    {
        QFETCH(ModuleName, station);
        QFETCH(QString, controlScan);
        QFETCH(bool, magazine);
        QFETCH(QStringList, offered);
        using Kind = DeviceSettingsCell::Kind;
        DeviceSettingsBloc& form = openForm(station, true);
        QTRY_VERIFY(formLoaded());
        const DeviceSettingsState& s = form.state();
        // The fixture describes its stations in two shapes, sections of rows and sections as rows.
        // Both must come out as the same two rows, one with text fields and one for the printer.
        QCOMPARE(s.rows.size(), 2);
        QCOMPARE(s.rows[0].printer, false);
        QCOMPARE(s.rows[0].cells.size(), 2);
        QCOMPARE(s.rows[0].cells[0].kind, Kind::text);
        QVERIFY(s.rows[0].cells[0].required());
        QCOMPARE(s.rows[0].cells[1].key, QString("controlscanid"));
        QVERIFY(s.rows[0].cells[1].readOnly());
        QCOMPARE(s.rows[1].printer, true);
        QCOMPARE(s.rows[1].cells[0].kind, Kind::printer);
        // The size is tested first, so the second cell is read only if it exists. Embedding has no
        // magazine check box, which makes the whole expression false and equal to its column.
        QCOMPARE(s.rows[1].cells.size() == 2 && s.rows[1].cells[1].kind == Kind::checkBox, magazine);
        QCOMPARE(s.value("controlscanid"), controlScan);
        QCOMPARE(s.title(), StationTable::find(station)->settingsTitle);
        QCOMPARE(s.buttonText(), QString("Finish"));
        QVERIFY(s.showBack()); // six stations configured
        // No workstation id has been entered yet, so there is nothing to finish.
        QVERIFY(!s.showSaveOrFinishButton());
        QStringList captions;
        for (const PrintingServices& p : s.printServices)
            captions << p.caption();
        QCOMPARE(captions, offered);
        QCOMPARE(m_stationConfig.reloads, 1);
    }

    // What cannot be laid out shows the placeholder after the rows read before it.
    void deviceSettingsUnreadable_data()
    {
        QTest::addColumn<QString>("configuration"); // "" for none at all
        QTest::addColumn<int>("rows");
        // compact() takes a snapshot for each row. The "station missing" row is therefore not
        // affected when a verification entry is put back further down.
        QJsonObject settings = deviceSettingsFixture();
        settings.remove("verification");
        QTest::newRow("no configuration") << "" << 0;
        QTest::newRow("not JSON") << "{grossing:" << 0;
        QTest::newRow("station missing") << compact(settings) << 0;
        settings.insert(
            "verification",
            QJsonArray{QJsonObject{{"children", QJsonArray{settingField("workstationid", "textField")}}},
                       QJsonObject{{"children", QJsonArray{settingField("controlscanid", "textField"), 5}}}});
        // The second row holds a valid control scan field followed by the number 5, which is not
        // an object. The first row stays, and the second is dropped as a whole, including the
        // field that could be read.
        QTest::newRow("broken row after a good one") << compact(settings) << 1;
    }
    void deviceSettingsUnreadable()
    {
        QFETCH(QString, configuration);
        QFETCH(int, rows);
        // Starts from a complete configuration and replaces only the settings text. openForm()
        // takes an object, so it could not pass on text that is not valid JSON.
        m_stationConfig.config = setupConfiguration({});
        m_stationConfig.config->deviceSettingJsonConfig = configuration;
        m_form = std::make_unique<DeviceSettingsBloc>(ModuleName::verification, true, m_stationConfig);
        m_form->add(OpenDeviceSettings{});
        QTRY_VERIFY(formLoaded());
        QVERIFY(m_form->state().unreadable);
        QCOMPARE(m_form->state().rows.size(), rows);
        // The placeholder counts as one more row: 0 rows read give 1, and 1 row read gives 2.
        QCOMPARE(m_form->state().mainRowCount(), rows + 1);
        QVERIFY(!m_form->state().hasField("controlscanid")); // the broken row left nothing behind
        QVERIFY(!m_form->state().showSaveOrFinishButton());
    }

    void deviceSettingsWaitForSignIn()
    {
        DeviceSettingsBloc& form = openForm(ModuleName::grossing, true, std::nullopt);
        // There is no event to wait for when nothing should happen, so the test lets some time
        // pass and then checks that the form is still loading.
        settle(50);
        QVERIFY(form.state().isLoading());
        QCOMPARE(m_stationConfig.reloads, 0);
    }

    // Save (or Finish) is offered for a workstation id (and a laboratory where the station
    // needs one) that differs from what is stored; the steps are "ws:<text>", "lab:<name>",
    // "printer", "clear" and "magazine".
    void saveOffered_data()
    {
        QTest::addColumn<ModuleName>("station");
        QTest::addColumn<bool>("stored"); // WS-1 and Lab 1 stored for this station
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("offered");
        const auto g = ModuleName::grossing;
        const auto r = ModuleName::receiving;
        QTest::newRow("nothing typed") << g << false << QStringList{} << false;
        QTest::newRow("blanks are no id") << g << false << QStringList{"ws:   "} << false;
        QTest::newRow("an id") << g << false << QStringList{"ws:WS-1"} << true;
        QTest::newRow("stored id unchanged") << g << true << QStringList{} << false;
        // The id is compared without the blanks around it, so " WS-1 " equals the stored "WS-1".
        QTest::newRow("padding is no change") << g << true << QStringList{"ws: WS-1 "} << false;
        QTest::newRow("magazine") << g << true << QStringList{"magazine"} << true;
        // What counts is the difference from the stored value, not that something was touched:
        // toggling twice returns to the start.
        QTest::newRow("magazine back") << g << true << QStringList{"magazine", "magazine"} << false;
        QTest::newRow("printer picked") << g << true << QStringList{"printer"} << true;
        QTest::newRow("printer picked and cleared") << g << true << QStringList{"printer", "clear"} << false;
        // The magazine has changed here, but without a workstation id no change is enough to offer
        // saving.
        QTest::newRow("id cleared") << g << true << QStringList{"ws:", "magazine"} << false;
        QTest::newRow("receiving without a laboratory") << r << false << QStringList{"ws:WS-R"} << false;
        QTest::newRow("receiving with a laboratory")
            << r << false << QStringList{"ws:WS-R", "lab:Lab 2"} << true;
        // The receiving layout used here does have the check box, but changing it does not count
        // as a change for this station.
        QTest::newRow("receiving: magazine does not count") << r << true << QStringList{"magazine"} << false;
        QTest::newRow("receiving: another laboratory") << r << true << QStringList{"lab:Lab 2"} << true;
    }
    void saveOffered()
    {
        QFETCH(ModuleName, station);
        QFETCH(bool, stored);
        QFETCH(QStringList, steps);
        QFETCH(bool, offered);
        // Two laboratories are needed, because a single one would be picked by itself and the row
        // without a laboratory could not be tested. The user must be stored before the form opens.
        result(SessionManager::instance().setUserDetails(userWithLabs(2)));
        if (stored) {
            // The stored values are shown only if they belong to the station being opened, so the
            // module name has to be stored along with them.
            SharedPref::instance().setModuleName(station);
            SharedPref::instance().setWorkStationId("WS-1");
            SharedPref::instance().setLaboratory(userWithLabs(2).locations.first());
        }
        QJsonObject settings = deviceSettingsFixture();
        // Gives receiving a layout with a laboratory field and a magazine check box. The grossing
        // rows run with it too but do not use it.
        settings.insert(
            "receiving",
            QJsonArray{QJsonObject{{"children", QJsonArray{settingField("workstationid", "textField"),
                                                           settingField("laboratory", "dropdown")}}},
                       QJsonObject{{"children", QJsonArray{settingField("printurls", "dropdown"),
                                                           settingField("hoopers", "checkBox")}}}});
        DeviceSettingsBloc& form = openForm(station, false, settings);
        QTRY_VERIFY(formLoaded());
        // Confirms the starting point first: the stored id is shown, or nothing, before any step
        // is applied.
        QCOMPARE(form.state().value("workstationid"), stored ? QString("WS-1") : QString());
        // The steps run in order. mid(3) cuts off "ws:" and mid(4) cuts off "lab:"; "Lab 1"
        // selects the first location and any other name the second. A step that matches none of
        // these does nothing, so a misspelt one would go unnoticed.
        for (const QString& step : steps) {
            if (step.startsWith("ws:"))
                form.add(EditDeviceSetting{"workstationid", step.mid(3)});
            else if (step.startsWith("lab:"))
                form.add(ChooseLaboratory{userWithLabs(2).locations.at(step.mid(4) == "Lab 1" ? 0 : 1)});
            else if (step == "printer")
                form.add(ChoosePrintService{printAgent()});
            else if (step == "clear")
                form.add(ClearPrintService{});
            else if (step == "magazine")
                form.add(ToggleMagazine{});
        }
        // Blanks alone are held as an empty value; they are not kept as typed and merely ignored
        // when the button is decided.
        if (steps.contains("ws:   "))
            QCOMPARE(form.state().value("workstationid"), QString());
        QCOMPARE(form.state().showSaveOrFinishButton(), offered);
    }

    void saveWritesEveryKeyThenHidesTheButton()
    {
        DeviceSettingsBloc& form = openForm(ModuleName::grossing, false);
        QTRY_VERIFY(formLoaded());
        form.add(EditDeviceSetting{"workstationid", "WS-9"});
        form.add(ChoosePrintService{printAgent()});
        form.add(ToggleMagazine{});
        form.add(SaveDeviceSettings{});
        // The checks below do not wait, so the save must have set this flag, or already be done,
        // when add() returns. Otherwise the condition would hold at once and they would run too
        // early.
        QTRY_VERIFY(!form.state().saving);
        SharedPref& prefs = SharedPref::instance();
        QCOMPARE(prefs.getModuleName(), std::optional<QString>("grossing"));
        QCOMPARE(prefs.getWorkStationId(), std::optional<QString>("WS-9"));
        // No laboratory was chosen, yet the key is present after saving: the optional holds a
        // value instead of being absent.
        QCOMPARE(prefs.getLaboratory(), std::optional<QString>(""));
        QCOMPARE(prefs.gethoopersPreference(), true);
        // The stored form has one blank before the bracket, unlike the caption of the same agent,
        // which has two.
        QCOMPARE(prefs.getPrintConfiguration(), std::optional<QString>("Bench Agent (Zebra 1)"));
        QCOMPARE(prefs.getPrintingAgentId(), std::optional<QString>("AG-7"));
        QCOMPARE(m_storage.entries.value(SessionManager::kControlScan), QString("CS-GROSS-01"));
        QCOMPARE((*m_screen)->snackBarMessages(), QStringList{DeviceSettingsBloc::kSaved});
        QVERIFY((*m_screen)->navigations.isEmpty()); // Save keeps the page
        // The saved values are the new comparison base.
        QCOMPARE(form.state().storedWorkstationId, QString("WS-9"));
        // The picked printer is let go after saving. Left in place it would still count as a
        // change and keep the button showing.
        QVERIFY(!form.state().printService);
        QVERIFY(!form.state().showSaveOrFinishButton());
    }

    void finishLeadsHomeOnlyOnceWritten_data()
    {
        QTest::addColumn<ModuleName>("station");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("home");
        QTest::newRow("embedding") << ModuleName::embedding << true << Routes::embeddingHome;
        QTest::newRow("verification") << ModuleName::verification << true << Routes::verificationHome;
        QTest::newRow("write fails") << ModuleName::embedding << false << QString();
    }
    void finishLeadsHomeOnlyOnceWritten()
    {
        QFETCH(ModuleName, station);
        QFETCH(bool, written);
        QFETCH(QString, home);
        DeviceSettingsBloc& form = openForm(station, true);
        QTRY_VERIFY(formLoaded());
        form.add(EditDeviceSetting{"workstationid", "WS-2"});
        // Declared before the guard, so it is destroyed after it: the lasting storage is back in
        // use before this one goes away.
        FailingStorage locked;
        // Leaves reading in working order, so that it is the writing that fails.
        locked.failReads = false;
        // A failing check returns from the function early, so restoring the storage is left to a
        // scope guard rather than to a last statement.
        auto restore = qScopeGuard([this] { SecureStorage::setCurrent(&m_storage); });
        if (!written) {
            SecureStorage::setCurrent(&locked);
            // These must be announced before the save. They also act as checks, since Qt Test
            // fails a test when an expected message does not appear.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SecureStorage error: "));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error saving device settings: "));
        }
        form.add(SaveDeviceSettings{});
        QTRY_VERIFY(!form.state().saving);
        // Leaves time for a navigation that follows the save, and in the failing case for one that
        // should not come.
        settle(20);
        if (written) {
            QCOMPARE((*m_screen)->snackBarMessages(), QStringList{DeviceSettingsBloc::kSaved});
            QCOMPARE((*m_screen)->navigations,
                     QList<RouteRequest>({RouteRequest{home, RouteRequest::Mode::replace, {}}}));
        } else {
            QVERIFY((*m_screen)->snackBarMessages().isEmpty());
            QVERIFY((*m_screen)->navigations.isEmpty());
            QVERIFY(form.state().showSaveOrFinishButton()); // the technician can try again
        }
    }

    // Receiving and case assembly: a user with one laboratory has it picked and stored at once.
    void onlyLaboratoryIsPickedAndStored()
    {
        // Must be stored before the form opens, because the laboratory is picked while the form
        // loads.
        result(SessionManager::instance().setUserDetails(userWithLabs(1)));
        DeviceSettingsBloc& form = openForm(ModuleName::caseassembly, true);
        QTRY_VERIFY(formLoaded());
        QCOMPARE(form.state().value("laboratory"), QString("Lab 1"));
        // No save event was sent, so the laboratory was written by opening the form. It is stored
        // as the location's JSON, which is why it is parsed again before its name is compared.
        const auto stored = SharedPref::instance().getLaboratory();
        QVERIFY(stored);
        QCOMPARE(UserLocationModel::fromJson(*stored).displayName, QString("Lab 1"));
    }

    // Values stored for another station are not offered.
    void anotherStationsValuesAreNotShown()
    {
        SharedPref& prefs = SharedPref::instance();
        prefs.setModuleName(ModuleName::grossing);
        prefs.setWorkStationId("WS-GROSS");
        // This stays in the store although the embedding form shows no printer. The state
        // therefore reports the printer as changed further down, without one having been picked.
        prefs.setPrintConfiguration("print.north.example (Cassette Printer)");
        DeviceSettingsBloc& form = openForm(ModuleName::embedding, true);
        QTRY_VERIFY(formLoaded());
        QCOMPARE(form.state().value("workstationid"), QString());
        QCOMPARE(form.state().value("printurls"), QString());
        form.add(EditDeviceSetting{"workstationid", "WS-EMB"});
        QVERIFY(form.state().printerChanged()); // saving clears the print keys
    }

    void appbarTargetPerStation_data()
    {
        QTest::addColumn<ModuleName>("station");
        QTest::addColumn<ProfileInformationBloc::HomeTarget>("target");
        using T = ProfileInformationBloc::HomeTarget;
        QTest::newRow("grossing") << ModuleName::grossing << T::homeBloc;
        QTest::newRow("embedding") << ModuleName::embedding << T::embeddingHomeBloc;
        QTest::newRow("verification") << ModuleName::verification << T::verificationHomeBloc;
        QTest::newRow("microtomy") << ModuleName::microtomy << T::microtomyHomeBloc;
        QTest::newRow("caseassembly") << ModuleName::caseassembly << T::caseAssemblyHomeBloc;
        // Receiving has no target of its own and shares homeBloc with grossing, as does a
        // workstation with no station set.
        QTest::newRow("receiving") << ModuleName::receiving << T::homeBloc;
        QTest::newRow("none") << ModuleName::none << T::homeBloc;
    }
    void appbarTargetPerStation()
    {
        QFETCH(ModuleName, station);
        QFETCH(ProfileInformationBloc::HomeTarget, target);
        QCOMPARE(ProfileInformationBloc::homeFor(station), target);
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop that the waits and
// replies need without any graphical platform. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSetupState)
#include "tst_setup_state.moc"
