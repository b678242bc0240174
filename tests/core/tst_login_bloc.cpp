// The sign-in state holder against the fake OAuth provider and back end.
#include "AlwaysOnline.h"
#include "BrowserPlayer.h"
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "app/services/SessionHooks.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/repository/EmbeddingAreaRepo.h"
#include "data/repository/PrintConfigurationRepo.h"
#include "routes/MasterDataRoutes.h"
#include "utils/Connectivity.h"
#include "utils/Utils.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/widgets/bloc/LoginWorkstationConfig.h"

#include <QJsonArray>
#include <QtTest>

using test::FakeBackendFixture;
using test::result;

namespace {

// Gives an empty string for any state but LoginFailedState, so the tests read "not empty" as "has
// failed". A failure with an empty message would look like no failure.
QString failureOf(const LoginState& state)
{
    const auto* failed = std::get_if<LoginFailedState>(&state);
    return failed ? failed->message : QString();
}

} // namespace

// Drives LoginBloc through its events and reads the outcome from its state, the cached session,
// the fake back end's request log and the recording screen. Qt Test calls init() and cleanup()
// around each test function and data row, so each one gets a fresh back end, browser, OAuth
// manager and bloc. Adding an event does not wait for its result: the QTRY macros run the event
// loop until the expected state shows, or fail on a timeout.
class TestLoginBloc : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fake;
    std::unique_ptr<test::ScopedScreen> m_screen;
    std::unique_ptr<test::ScopedBrowser> m_browser;
    std::unique_ptr<DesktopOAuthManager> m_oauth;
    std::unique_ptr<LoginRepo> m_loginRepo;
    EmbeddingAreaRepo m_embeddingRepo;
    PrintConfigurationRepo m_printRepo;
    std::unique_ptr<LoginBloc> m_bloc;
    // Each state the bloc has signalled, in order. Tests search it for states that were only
    // passed through, which a look at the final state would miss.
    QList<LoginState> m_states;
    QList<QList<AccountEntry>> m_offered;
    // Index of the account that chooser() takes from the offered list.
    int m_pick = 0;
    test::AlwaysOnline m_online;

    fake::FakeBackend& backend() { return m_fake->backend(); }
    SessionManager& session() { return SessionManager::instance(); }
    // The first star opens the unique_ptr, the second is the operator of ScopedScreen that gives
    // the recording screen.
    test::RecordingScreen& screen() { return **m_screen; }
    LoginBloc& bloc() { return *m_bloc; }

    // Stands in for the account dialog: it notes what was offered and answers at once. The
    // coroutine never suspends, so it is done within the call and does not outlive the lambda that
    // holds the captured this.
    AccountChooser chooser()
    {
        return [this](QList<AccountEntry> entries) -> QCoro::Task<std::optional<AccountEntry>> {
            m_offered.append(entries);
            // QList::value() does not fail on an index out of range: it gives a default-made
            // AccountEntry. A wrong m_pick therefore shows up as an empty account, not as a
            // cancelled choice.
            co_return entries.value(m_pick);
        };
    }

    // A typed id goes without a badge code; scan() does the reverse and sends a code with an empty
    // id.
    void signIn(const QString& loginId) { bloc().add(OnLoginEvent{std::nullopt, loginId, chooser()}); }
    void scan(const QString& code)
    {
        Utils::showCommonLoadingIndicator(); // as the login screen does for a scan
        bloc().add(OnLoginEvent{code, QString(), chooser()});
    }

    // Null unless the current state is the loaded one. The pointer leads into the bloc's own
    // state, so it is good only until the next state change; call this again after a wait.
    const LoginLoadedState* loaded() const { return std::get_if<LoginLoadedState>(&m_bloc->state()); }
    // The print lists come in after the configuration, so a loaded state may still lack them. Use
    // settled() where the list may rightly stay empty, as this would then wait until the timeout.
    bool loadedWithPrinters() const { return loaded() && !loaded()->printingServices.isEmpty(); }
    // Loaded, and the print lists were asked for (they may well be empty).
    bool settled() { return loaded() && backend().lastRequestTo("/printdirectory/api/getqxservices"); }

    // The user id is fixed; only the organisation tells two such users apart.
    static UserModel userOf(qint64 organizationId)
    {
        return UserModel::fromMap(QJsonObject{{"userId", 1001}, {"organizationId", organizationId}});
    }

private slots:
    void init()
    {
        m_fake = std::make_unique<FakeBackendFixture>();
        // A failed check leaves init() early, and Qt Test then does not run the test function, so
        // no test goes on with half of the members set.
        QVERIFY(m_fake->started());
        m_screen = std::make_unique<test::ScopedScreen>();
        m_browser = std::make_unique<test::ScopedBrowser>(test::BrowserPlayer::Mode::follow);
        Utils::setConnectivityService(&m_online);
        test::resetToSignedOut();
        // Comes after the reset, so that the id stands whatever the reset clears. Tests that pick
        // another tenant rely on this starting value.
        result(session().setApplicationId(FakeBackendFixture::kApplicationId));
        m_oauth = std::make_unique<DesktopOAuthManager>();
        m_loginRepo = std::make_unique<LoginRepo>(*m_oauth);
        m_bloc = std::make_unique<LoginBloc>(m_embeddingRepo, *m_loginRepo, m_printRepo);
        m_states.clear();
        m_offered.clear();
        m_pick = 0;
        // Connected last, so m_states starts with the first change after construction and does not
        // hold the bloc's initial state.
        connect(m_bloc.get(), &BlocBase::stateChanged, this, [this] { m_states.append(m_bloc->state()); });
    }
    void cleanup()
    {
        // Torn down in the reverse of the order in init(): the bloc goes before the repository it
        // was given, and that one before the OAuth manager it was built on. The back end goes
        // last.
        m_bloc.reset();
        m_loginRepo.reset();
        m_oauth.reset();
        // Utils was given a bare pointer to a member of this object, so it is taken back here
        // rather than left to point at a destroyed test object.
        Utils::setConnectivityService(nullptr);
        m_browser.reset();
        m_screen.reset();
        m_fake.reset();
    }

    void oneAccountSignsInDirectly()
    {
        signIn("one.station@lab1.example");
        QTRY_VERIFY(loadedWithPrinters());
        // The loading state has to be the first one signalled, ahead of any result.
        QVERIFY(std::holds_alternative<LoginLoadingState>(m_states.first()));
        // An empty list means that the chooser was never called: a single account is taken without
        // asking.
        QVERIFY(m_offered.isEmpty());

        const LoginLoadedState& state = *loaded();
        QCOMPARE(state.numOfModulesConfigured.size(), 1);
        QCOMPARE(state.numOfModulesConfigured.first().children.size(), 1);
        QCOMPARE(state.numOfModulesConfigured.first().children.first().key, QString("grossing"));
        QVERIFY(state.deviceSettingJsonConfig.contains("workstationid"));
        // The user's laboratory has one print agent; the directory lists two services after it.
        QCOMPARE(state.printingServices.size(), 3);
        QCOMPARE(state.printingServices.first().newAgentId, QString("AG-17"));
        QCOMPARE(state.printingServices.at(1).oldDomainName, QString("https://print-north.example/svc"));

        QCOMPARE(result(session().getUserDetails())->userId, 1001);
        QCOMPARE(result(session().getLoginType()), std::optional<QString>("login"));
        QCOMPARE(result(session().getApplicationId()),
                 std::optional<QString>(FakeBackendFixture::kApplicationId));
        // The text in the cache and the text in the state must be the same, as a later load reads
        // the cache instead of the back end.
        QCOMPARE(result(session().getModulesJsonConfig()), std::optional<QString>(state.modulesJsonConfig));
        QCOMPARE(screen().loadersShown, 1);
        QCOMPARE(screen().loadersClosed, 1);
    }

    void severalAccountsOfferAChoice()
    {
        // Picks the second entry, user 2003 of the other application. Index 0 would prove little,
        // since init() already sets the first entry's application id.
        m_pick = 1;
        signIn("two.accounts@lab.example");
        // Waits for the request to the print directory, not for a filled list, so the test does
        // not depend on this tenant having printers.
        QTRY_VERIFY(settled());
        QCOMPARE(m_offered.size(), 1);
        const QList<AccountEntry>& offered = m_offered.first();
        QCOMPARE(offered.size(), 2);
        QCOMPARE(offered[0].applicationId, FakeBackendFixture::kApplicationId);
        QCOMPARE(offered[0].user.userId, 1003);
        QCOMPARE(offered[1].applicationId, FakeBackendFixture::kOtherApplicationId);
        QCOMPARE(offered[1].user.userId, 2003);

        // init() stored kApplicationId, so finding the other id here shows that the choice
        // replaced it.
        QCOMPARE(result(session().getApplicationId()),
                 std::optional<QString>(FakeBackendFixture::kOtherApplicationId));
        QCOMPARE(result(session().getUserDetails())->userId, 2003);
        // The chosen tenant's configuration: its one station.
        QCOMPARE(loaded()->numOfModulesConfigured.first().children.first().key, QString("embedding"));
        // The path prefix shows that the configuration was asked of the chosen tenant, not of the
        // one set at the start.
        QVERIFY(backend().lastRequestTo("/tenant2/api/v2/masterdata/getmxextattr"));
        QCOMPARE(screen().loadersShown, screen().loadersClosed);
    }

    // A look-up that found a user is not repeated for the same application; one that found none is.
    void duplicateRegistrations_data()
    {
        QTest::addColumn<QString>("loginId");
        QTest::addColumn<int>("lookUps");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("user found") << "dup.registrations@lab1.example" << 1 << true;
        QTest::newRow("no user there") << "no.account@lab1.example" << 2 << false;
    }
    void duplicateRegistrations()
    {
        QFETCH(QString, loginId);
        QFETCH(int, lookUps);
        QFETCH(bool, signedIn);
        signIn(loginId);
        // Waits for either ending, so that a wrong outcome fails at once in the comparisons below
        // and does not run into the timeout.
        QTRY_VERIFY(loaded() || !failureOf(bloc().state()).isEmpty());
        // With a user found, the second registration of the same application needs no look-up,
        // which gives 1. With none found both are tried, which gives 2.
        QCOMPARE(backend().requestsTo("/api/v2/loggedinuserdetails").size(), lookUps);
        QCOMPARE(loaded() != nullptr, signedIn);
        if (!signedIn)
            QCOMPARE(failureOf(bloc().state()), LoginBloc::kGM002);
        QVERIFY(m_offered.isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QString>("loginId");
        // Names the fault to set up before the sign-in; failures() turns it into a back end
        // setting. Empty means that the login id alone brings the failure about.
        QTest::addColumn<QString>("knob");
        QTest::addColumn<QString>("message");
        QTest::newRow("browser signed in someone else")
            << "one.station@lab1.example"
            << "browserUser=multi.station@lab1.example" << LoginBloc::kMultipleLogins;
        QTest::newRow("user refuses in the browser") << "one.station@lab1.example"
                                                     << "deny" << LoginBloc::kBrowserFailed;
        QTest::newRow("token without e-mail") << "one.station@lab1.example"
                                              << "omitEmail" << LoginBloc::kBrowserFailed;
        QTest::newRow("locked out") << "locked.out@lab1.example"
                                    << "" << LoginBloc::kGM004;
        QTest::newRow("unreadable users reply") << "one.station@lab1.example"
                                                << "malformed" << LoginBloc::kGM002;
        QTest::newRow("back end down") << "one.station@lab1.example"
                                       << "down" << LoginBloc::kGM002;
    }
    void failures()
    {
        QFETCH(QString, loginId);
        QFETCH(QString, knob);
        QFETCH(QString, message);
        if (knob.startsWith("browserUser="))
            backend().store().insert("oauth.browserUser", knob.mid(12));
        else if (knob == "deny" || knob == "omitEmail")
            backend().store().insert("oauth." + knob, true);
        else if (knob == "malformed")
            backend().setFault("/api/v2/loggedinuserdetails", {.malformed = true});
        else if (knob == "down")
            backend().setFault("/api/v2/loggedinuserdetails", {.status = 503});

        signIn(loginId);
        QTRY_COMPARE(failureOf(bloc().state()), message);
        // Whatever the cause, a failed sign-in must leave no user in the session, and each loading
        // indicator that was shown must be closed again.
        QVERIFY(!result(session().getUserDetails()));
        QCOMPARE(screen().loadersShown, screen().loadersClosed);
    }

    // Blanks around the typed id and its letter case do not matter.
    void typedIdMatchesTheBrowserLoosely()
    {
        // Fixes the browser's user to the lower-case spelling, so that the comparison is between
        // two different texts and not between the typed id and itself.
        backend().store().insert("oauth.browserUser", "one.station@lab1.example");
        signIn("  One.Station@LAB1.example ");
        QTRY_VERIFY(loaded());
    }

    void browserThatNeverComesBackShowsAMessage()
    {
        // In record mode the page is noted but not followed, so no callback arrives. The explicit
        // operator call is the same as **m_browser.
        m_browser->operator*().mode = test::BrowserPlayer::Mode::record;
        // Short enough to run out well within the five seconds that QTRY_COMPARE waits by default.
        m_oauth->setCallbackTimeout(std::chrono::milliseconds(200));
        signIn("one.station@lab1.example");
        QTRY_COMPARE(failureOf(bloc().state()), LoginBloc::kBrowserTimedOut);
    }

    void badgeSignIn_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message"); // empty: signs in
        // The code holds the user's part, a bar and the laboratory. "LAB1" is in capitals here and
        // in small letters in other rows, so this row also shows that the laboratory's case does
        // not matter.
        QTest::newRow("known badge") << "QRK1002|LAB1"
                                     << "";
        // The two refusals differ: an unknown laboratory is reported as an unknown badge, while a
        // known laboratory without such a user gives the message of a failed user look-up.
        QTest::newRow("unknown tenant") << "QRK1002|elsewhere" << LoginBloc::kUnknownBadge;
        QTest::newRow("unknown badge") << "NOBODY|lab1" << LoginBloc::kGM002;
    }
    void badgeSignIn()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        scan(code);
        QTRY_VERIFY(loaded() || !failureOf(bloc().state()).isEmpty());
        QCOMPARE(failureOf(bloc().state()), message);
        // scan() has already shown the one indicator. A count of 1 means that the bloc adds none
        // of its own, yet still closes the one it was handed, on failure as well as on success.
        QCOMPARE(screen().loadersShown, 1);
        QCOMPARE(screen().loadersClosed, 1);
        if (message.isEmpty()) {
            QCOMPARE(result(session().getLoginType()), std::optional<QString>("qr"));
            QCOMPARE(result(session().getUserDetails())->userId, 1002);
            QCOMPARE(loaded()->numOfModulesConfigured.first().children.size(), 3);
        }
    }

    // A badge scanned while the browser still waits wins; the browser attempt ends quietly.
    void badgeWinsOverAWaitingBrowser()
    {
        // Keeps the browser attempt pending, as no callback will end it.
        m_browser->operator*().mode = test::BrowserPlayer::Mode::record;
        signIn("one.station@lab1.example");
        // The badge must not be scanned before the browser was opened, or there would be no
        // waiting attempt for it to overtake.
        QTRY_COMPARE(m_browser->operator*().opened.size(), 1);
        scan("QRK1002|lab1");
        QTRY_VERIFY(settled());
        // The overtaken attempt must also give up its callback listener, not just keep quiet.
        QVERIFY(!m_oauth->listener());
        test::settle(50);
        // Looks through all the recorded states, since a failure that the badge's result soon
        // replaced would not show in the final one.
        for (const LoginState& s : std::as_const(m_states))
            QVERIFY(!std::holds_alternative<LoginFailedState>(s));
        QCOMPARE(result(session().getUserDetails())->userId, 1002);
    }

    // A badge scanned while the first badge's configuration is still out: the first sign-in ends
    // with nothing, and only the second one routes or fails.
    void newerBadgeWhileTheConfigurationLoads_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message"); // empty: the second badge signs in
        QTest::newRow("second badge refused") << "NOBODY|lab2" << LoginBloc::kGM002;
        QTest::newRow("second badge of an unknown laboratory")
            << "QRK2003|elsewhere" << LoginBloc::kUnknownBadge;
        QTest::newRow("second badge signs in") << "QRK2003|lab2"
                                               << "";
    }
    void newerBadgeWhileTheConfigurationLoads()
    {
        QFETCH(QString, second);
        QFETCH(QString, message);
        const QString held = "/api/v2/masterdata/getmxextattr";
        // Holds back one request only: the first badge's. The second badge's request for the same
        // path is answered as usual and can overtake it.
        backend().setFault(held, {.remaining = 1, .hold = true});
        scan("QRK1001|lab1");
        // From here on the first sign-in is sure to be in the middle of loading when the second
        // badge comes.
        QTRY_COMPARE(backend().heldCount(held), 1);

        scan(second);
        QTRY_VERIFY(loaded() || !failureOf(bloc().state()).isEmpty());
        // Released only after the second badge has come to its end, so the first badge's reply
        // arrives last. That is the order in which it could overwrite the newer result.
        backend().releaseHeld(held);
        QVERIFY(test::waitUntilNoRequests());
        test::settle(50);

        QCOMPARE(failureOf(bloc().state()), message);
        // Rows with a refused second badge end in this branch. No loaded state may have appeared
        // even for a moment, and the first badge's late reply must not have filled the cache.
        if (!message.isEmpty()) {
            for (const LoginState& s : std::as_const(m_states))
                QVERIFY(!std::holds_alternative<LoginLoadedState>(s));
            QCOMPARE(result(session().getDeviceSettingConfig()), std::nullopt);
            QCOMPARE(result(session().getModulesJsonConfig()), std::nullopt);
            // As after a first badge that fails: the first badge's user is not left signed in.
            QCOMPARE(result(session().getUserDetails()), std::nullopt);
            QCOMPARE(result(session().getLoginType()), std::nullopt);
            return;
        }
        // Every loaded state holds the second laboratory's one station, and so does the cache.
        for (const LoginState& s : std::as_const(m_states))
            if (const auto* l = std::get_if<LoginLoadedState>(&s))
                QCOMPARE(l->numOfModulesConfigured.first().children.first().key, QString("embedding"));
        QCOMPARE(loaded()->numOfModulesConfigured.first().children.size(), 1);
        QCOMPARE(result(session().getModulesJsonConfig()),
                 std::optional<QString>(loaded()->modulesJsonConfig));
        QCOMPARE(result(session().getUserDetails())->userId, 2003);
    }

    void cachedConfigurationIsUsedAndReloadKeepsTheRest()
    {
        // Fills the cache and the user by hand, so the configuration can load without any sign-in.
        // The module text has two stations, which is the count checked below.
        result(session().setDeviceSettingConfig("{\"grossing\":[]}"));
        result(session().setModuleSettingsConfig("{\"modules\":{\"row\":{\"key\":\"row\",\"children\":[{"
                                                 "\"key\":\"grossing\"},{\"key\":\"embedding\"}]}}}"));
        result(session().setUserDetails(
            UserModel::fromMap(QJsonObject{{"userId", 1001}, {"organizationId", 101}})));
        bloc().add(DeviceAndModuleSettingConfiguration{});
        QTRY_VERIFY(loaded());
        QCOMPARE(loaded()->numOfModulesConfigured.first().children.size(), 2);
        // No request at all shows that the stations came from the cache.
        QVERIFY(backend().requestsTo("/api/v2/masterdata/getmxextattr").isEmpty());

        bloc().add(PreviousStateValidationCmtsEvent{"101"});
        // Both late parts have to be there before the copies are taken; otherwise the later
        // comparison would prove nothing about keeping them.
        QTRY_VERIFY(!loaded()->previousStateValidationCmts.isEmpty());
        QTRY_VERIFY(!loaded()->printingServices.isEmpty());
        const auto templates = loaded()->previousStateValidationCmts;
        const auto printers = loaded()->printingServices;

        // A station's settings icon reloads the configuration; templates and printers stay. A
        // damaged cached text goes and is fetched once more.
        result(session().setModuleSettingsConfig("not json"));
        bloc().add(DeviceAndModuleSettingConfiguration{});
        QTRY_COMPARE(backend().requestsTo("/api/v2/masterdata/getmxextattr").size(), 1);
        QTRY_VERIFY(loaded()->modulesJsonConfig != QString("not json"));
        QVERIFY(!loaded()->numOfModulesConfigured.isEmpty());
        QCOMPARE(loaded()->previousStateValidationCmts, templates);
        QCOMPARE(loaded()->printingServices, printers);
        QTRY_COMPARE(result(session().getModulesJsonConfig()), loaded()->modulesJsonConfig);
    }

    // A failed fetch offers no station and keeps nothing; a reload asks the back end again.
    void reloadAfterAFailedFetchFindsTheStations()
    {
        result(session().setUserDetails(
            UserModel::fromMap(QJsonObject{{"userId", 1001}, {"organizationId", 101}})));
        // Only the first request fails; the second reload gets the usual reply.
        backend().setFault(QStringLiteral("/api/v2/masterdata/getmxextattr"),
                           {.status = 500, .remaining = 1});
        LoginWorkstationConfig source(bloc());
        // result() waits for the reload to finish, so the state can be checked straight away,
        // without a QTRY macro.
        result(source.reloadConfiguration());
        QVERIFY(loaded());
        // A failed fetch still ends in the loaded state, only with no stations. Code that uses the
        // state must therefore cope with an empty module list.
        QVERIFY(loaded()->numOfModulesConfigured.isEmpty());
        QCOMPARE(result(session().getModulesJsonConfig()), std::nullopt);

        result(source.reloadConfiguration());
        QCOMPARE(backend().requestsTo("/api/v2/masterdata/getmxextattr").size(), 2);
        QVERIFY(!loaded()->numOfModulesConfigured.isEmpty());
        QCOMPARE(source.loadedConfiguration()->numOfModulesConfigured, loaded()->numOfModulesConfigured);
    }

    // A damaged cached text and a damaged fetched one: no station, and nothing damaged is kept.
    void damagedStationTextTwiceOffersNoStation()
    {
        result(session().setDeviceSettingConfig("{\"grossing\":[]}"));
        // The cached text breaks off and is not JSON at all. The fetched one below does parse, but
        // has an array under "modules" where the usable text in the test above has an object, so
        // the two are damaged in different ways.
        result(session().setModuleSettingsConfig("{\"modules\":"));
        result(session().setUserDetails(
            UserModel::fromMap(QJsonObject{{"userId", 1001}, {"organizationId", 101}})));
        fake::masterdata::setCannedReply(
            backend(), "/api/v2/masterdata/getmxextattr",
            fake::envelope("Success", "",
                           QJsonArray{QJsonArray{QJsonObject{{"extattrvalue", "{\"grossing\":[]}"}}},
                                      QJsonArray{QJsonObject{{"extattrvalue", "{\"modules\":[]}"}}}},
                           200));
        bloc().add(DeviceAndModuleSettingConfiguration{});
        QTRY_VERIFY(loaded());
        // One fetch replaces the damaged cache. When its text is unusable too, it is not asked for
        // again, so this cannot go round in a loop.
        QCOMPARE(backend().requestsTo("/api/v2/masterdata/getmxextattr").size(), 1);
        QVERIFY(loaded()->numOfModulesConfigured.isEmpty());
        QTRY_COMPARE(result(session().getModulesJsonConfig()), std::nullopt);
    }

    void printListWithoutAgents()
    {
        UserModel user = UserModel::fromMap(QJsonObject{{"userId", 1001}, {"organizationId", 101}});
        user.deploymentKey = "dep-north";
        UserLocationModel lab;
        lab.accountGuid = "guid-without-agents";
        user.locations = {lab};
        result(session().setUserDetails(user));
        bloc().add(DeviceAndModuleSettingConfiguration{});
        QTRY_VERIFY(loadedWithPrinters());
        // Only the directory's two services are left. In oneAccountSignsInDirectly() the
        // laboratory's agent comes ahead of them and makes it three.
        QCOMPARE(loaded()->printingServices.size(), 2);
        QCOMPARE(loaded()->printingServices.first().oldDisplayName, QString("North cassette printer"));
    }

    void templatesFromCacheOrBackEnd()
    {
        result(session().setUserDetails(
            UserModel::fromMap(QJsonObject{{"userId", 1001}, {"organizationId", 101}})));
        bloc().add(DeviceAndModuleSettingConfiguration{});
        QTRY_VERIFY(loaded());

        // A cached text that does not read is fetched again and replaced.
        result(session().setOrganizationAttributesData("101_OverrideValidationCommentsKey", "[{broken"));
        bloc().add(PreviousStateValidationCmtsEvent{"101"});
        QTRY_COMPARE(loaded()->previousStateValidationCmts.size(), 3);
        QCOMPARE(loaded()->previousStateValidationCmts.first().templateName,
                 QString("Rework")); // by sequence
        const auto request = backend().lastRequestTo("/api/v2/masterdata/getorgcommenttemplates");
        QCOMPARE(request->json().value("caseType"), QJsonValue("All"));
        QCOMPARE(request->json().value("type"), QJsonValue("OverrideValidation Comments"));
        QTRY_VERIFY(result(session().getOrganizationAttributesData("101_OverrideValidationCommentsKey"))
                        ->startsWith("[{\"ID\":30"));

        bloc().add(RedoEmbeddingCmtsEvent{"101"});
        QTRY_COMPARE(loaded()->redoEmbeddingCmts.size(), 2);

        // An organisation without templates: nothing cached, so the next opening asks again.
        bloc().add(RedoEmbeddingCmtsEvent{"555"});
        QTRY_VERIFY(loaded()->redoEmbeddingCmts.isEmpty());
        bloc().add(RedoEmbeddingCmtsEvent{"555"});
        // Four requests in all: override templates for 101, redo templates for 101, and redo
        // templates for 555 twice, because its empty answer was not cached.
        QTRY_COMPARE(backend().requestsTo("/api/v2/masterdata/getorgcommenttemplates").size(), 4);
        QVERIFY(!result(session().getOrganizationAttributesData("555_RedoEmbeddingCmtsKey")));
    }

    // The reason dialogs show the templates of the organisation they were opened for: a slow
    // reply for the organisation of an earlier opening is cached, not shown.
    void theLatestOrganisationsTemplatesStay_data()
    {
        QTest::addColumn<bool>("redo");
        QTest::newRow("override reasons") << false;
        QTest::newRow("re-embedding reasons") << true;
    }
    void theLatestOrganisationsTemplatesStay()
    {
        QFETCH(bool, redo);
        result(session().setUserDetails(
            UserModel::fromMap(QJsonObject{{"userId", 1001}, {"organizationId", 101}})));
        bloc().add(DeviceAndModuleSettingConfiguration{});
        QTRY_VERIFY(loaded());
        const QString path = "/api/v2/masterdata/getorgcommenttemplates";
        // open() and shown() pick by the same flag, so each row asks for and looks at the same one
        // of the two template lists.
        const auto open = [this, redo](const QString& org) {
            if (redo)
                bloc().add(RedoEmbeddingCmtsEvent{org});
            else
                bloc().add(PreviousStateValidationCmtsEvent{org});
        };
        const auto shown = [this, redo] {
            return redo ? loaded()->redoEmbeddingCmts : loaded()->previousStateValidationCmts;
        };
        // Holds only the first opening's request, so the reply for 555 comes in ahead of the one
        // for 101.
        backend().setFault(path, fake::Fault{.remaining = 1, .hold = true});
        open("101");
        QTRY_COMPARE(backend().heldCount(path), 1);
        open("555");
        QTRY_COMPARE(backend().requestsTo(path).size(), 2);
        test::settle(200); // the newer opening's reply, with no templates, has landed
        QVERIFY(shown().isEmpty());
        backend().releaseHeld(path);
        const QString key = redo ? "101_RedoEmbeddingCmtsKey" : "101_OverrideValidationCommentsKey";
        // Once the text is in the cache, the late reply is known to have been handled. The empty
        // list checked after it then means that the reply was kept from view, not that it had yet
        // to arrive.
        QTRY_VERIFY(result(session().getOrganizationAttributesData(key)).has_value());
        test::settle(50);
        QVERIFY(shown().isEmpty());
    }

    // What a session asked for and sign-out overtook lands in nothing: the sign-in state holder
    // of the application (the composition's, emptied at sign-out) keeps neither the ended
    // session's configuration nor its late replies, and the next session's state stays its own.
    void repliesOfAnEndedSessionAreDropped_data()
    {
        QTest::addColumn<QString>("held");
        QTest::newRow("print-service directory") << "/printdirectory/api/getqxservices";
        QTest::newRow("configuration reload") << "/api/v2/masterdata/getmxextattr";
        QTest::newRow("override templates") << "/api/v2/masterdata/getorgcommenttemplates";
        QTest::newRow("override audit failing") << "/api/v1/microtomy/recordaudit";
    }
    void repliesOfAnEndedSessionAreDropped()
    {
        QFETCH(QString, held);
        // Declared before the composition, so it runs after the composition is destroyed, and also
        // when a failed check leaves the function early.
        const auto unhook = qScopeGuard([] { SessionHooks::clear(); });
        CorvaLog composition;
        CorvaLog::setCurrent(&composition);
        LoginBloc& login = composition.get<LoginBloc>();
        const auto loadedOf = [&login] { return std::get_if<LoginLoadedState>(&login.state()); };

        result(session().setUserDetails(userOf(101)));
        login.add(DeviceAndModuleSettingConfiguration{});
        // Organisation 101 has two print services and organisation 1001, used further down, has
        // one, so the count tells which session's list is loaded.
        QTRY_VERIFY(loadedOf() && loadedOf()->printingServices.size() == 2);

        const bool audit = held.contains("recordaudit");
        // Only the audit row is held and then answered with an error; the others are held and then
        // get their normal reply. With one request affected, the next session's own requests pass.
        backend().setFault(
            held, {.status = audit ? std::optional(500) : std::nullopt, .remaining = 1, .hold = true});
        if (audit) {
            login.add(RecordAuditEvent{.caseId = 88120, .reason = "Supervisor approved", .materialId = 7000});
        } else if (held.contains("getqxservices")) {
            login.add(GetPrintingServicesEvent{}); // the device settings form opening
        } else if (held.contains("getmxextattr")) {
            // Without this the reload would be served from the cache, no request would go out and
            // the wait for a held one would time out.
            result(session().deleteModulesJsonConfig());
            login.add(DeviceAndModuleSettingConfiguration{}); // a station's settings icon
        } else {
            login.add(PreviousStateValidationCmtsEvent{"101"});
        }
        QTRY_COMPARE(backend().heldCount(held), 1);

        // The session ends while its request is still held, so the reply can only come back to a
        // later session.
        result(Utils::signOut());
        QVERIFY2(!loadedOf(), "the ended session's configuration is still loaded");

        // Another laboratory's user signs in, with one print service of its own.
        result(session().setApplicationId(FakeBackendFixture::kApplicationId));
        result(session().setUserDetails(userOf(1001)));
        login.add(DeviceAndModuleSettingConfiguration{});
        QTRY_VERIFY(loadedOf() && loadedOf()->printingServices.size() == 1);
        // A copy, taken before the release, to compare the whole state against once the old reply
        // has landed.
        const LoginState next = login.state();

        backend().releaseHeld(held);
        QVERIFY(test::waitUntilNoRequests());
        test::settle(50);
        QCOMPARE(login.state(), next);
        // Unlike a late reply within one session, which is still cached, a reply that outlives its
        // session must not reach the cache either.
        QVERIFY(!result(session().getOrganizationAttributesData("101_OverrideValidationCommentsKey")));
        // The ended session's failure is not reported to whoever signed in next.
        QCOMPARE(screen().snackBarMessages(), QStringList{});
    }

    void overrideAuditIsConfirmedOrReported()
    {
        RecordAuditEvent audit;
        audit.caseId = 88120;
        audit.materialId = 7000;
        audit.materialType = "Cassette";
        audit.reason = "Supervisor approved";
        bloc().add(audit);
        // Success is silent: the audit is in the back end's store and no message is shown. The
        // short wait after it gives a wrong message time to appear.
        QTRY_COMPARE(backend().store().value("signin.audits").toArray().size(), 1);
        test::settle(50);
        QVERIFY(screen().snackBarMessages().isEmpty());

        backend().setFault("/api/v1/microtomy/recordaudit", {.status = 500});
        bloc().add(audit);
        // The full list is compared, so the failure must be reported once and with nothing beside
        // it.
        QTRY_COMPARE(screen().snackBarMessages(), QStringList{LoginBloc::kAuditFailed});
    }
};

// Runs the tests under a QCoreApplication, which gives the event loop that the waits need without
// a display. The include after it brings in the moc output, needed here because the Q_OBJECT class
// is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLoginBloc)
#include "tst_login_bloc.moc"
