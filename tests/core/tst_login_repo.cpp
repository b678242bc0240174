// The sign-in repository against the fake back end: both sign-in look-ups, the organisation's
// configuration, the override audit, the jar look-up and the sign-out order.
#include "AlwaysOnline.h"
#include "BrowserPlayer.h"
#include "TestSupport.h"
#include "app/services/SessionHooks.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/JsonRead.h"
#include "data/repository/LoginRepo.h"
#include "routes/MasterDataRoutes.h"
#include "utils/Connectivity.h"

#include <QJsonArray>
#include <QtTest>

using test::FakeBackendFixture;
using test::result;

namespace {

// Passed to the sign-in look-ups below. emailSignInSendsTheWorkstationIdentity repeats these
// values in its expectations, so "CS-9" must come out as controlScan and "WS-42" as workstationId;
// a change here has to be made there too.
const WorkstationIdentity kIdentity{"CS-9", {"Windows 11 Pro", "LAB-PC-07"}, "10.1.2.3", "WS-42"};

// Makes a user record without a sign-in request: the scalar fields pass through UserModel::fromMap
// and each account is appended as a location. The user id is fixed at 1001, which the audit test
// expects in its request. storedUser(101, {1, 2, 3}) gives three locations with the guids guid-1
// to guid-3; without accounts the list stays empty.
UserModel storedUser(qint64 organizationId, QList<qint64> accounts = {})
{
    UserModel user = UserModel::fromMap(QJsonObject{
        {"userId", 1001}, {"organizationId", organizationId}, {"deploymentKey", "dep-north"}, {"error", ""}});
    for (qint64 account : accounts) {
        UserLocationModel location;
        location.accountId = account;
        location.accountGuid = QStringLiteral("guid-%1").arg(account);
        user.locations.append(location);
    }
    return user;
}

} // namespace

// Runs LoginRepo against a fake back end that init builds anew for every test function and data
// row, so routes, faults and recorded requests do not carry over. A test puts state into
// SessionManager, calls the repository, and then compares the returned value, the request the back
// end recorded and what the session holds afterwards. SessionManager is one shared instance, so
// init has to sign it out before a test relies on it. Qt Test runs the private slots in the order
// they are declared, and the first audit test depends on that.
class TestLoginRepo : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fake;
    std::unique_ptr<test::ScopedScreen> m_screen;
    // A plain member, so it outlives each test's fixture. Utils holds only its address, from init
    // until cleanup withdraws it.
    test::AlwaysOnline m_online;

    fake::FakeBackend& backend() { return m_fake->backend(); }
    SessionManager& session() { return SessionManager::instance(); }

    // Changes a copy of the current configuration and installs the copy, so settings the callback
    // does not touch are kept. Adding the "quirk-app" address, for example, leaves the other
    // tenants' addresses as they were.
    void configure(const std::function<void(AppConfig&)>& change)
    {
        AppConfig config = AppConfig::current();
        change(config);
        AppConfig::setCurrent(config);
    }

private slots:
    // Qt Test calls this before each test function and each data row, and skips the test body when
    // the QVERIFY here fails. The back end has to be up before anything can send to it.
    void init()
    {
        m_fake = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fake->started());
        m_screen = std::make_unique<test::ScopedScreen>();
        Utils::setConnectivityService(&m_online);
        test::resetToSignedOut();
        // Comes after the reset, so a test starts signed out but with a tenant already chosen.
        // Tests that need a different stored id overwrite it.
        result(session().setApplicationId(FakeBackendFixture::kApplicationId));
    }
    // Runs after a failed test as well. The connectivity pointer is withdrawn first, then the
    // screen and the back end go, in the reverse order of init.
    void cleanup()
    {
        Utils::setConnectivityService(nullptr);
        m_screen.reset();
        m_fake.reset();
    }

    // First: nothing of the workstation is stored yet in this run's preferences.
    void auditWithNothingStored()
    {
        LoginRepo repo;
        QVERIFY(result(repo.recordAuditForPreviousStateValidation(
            "Overridden, WorkStationId: ", "Embedding of cassette", 88120, "Embedding", 7000, "Cassette",
            "Grossing", "Supervisor approved")));
        const auto audit = backend().lastRequestTo("/api/v1/microtomy/recordaudit");
        QVERIFY(audit);
        // Comparing string lists checks the order as well as the names, so moving a key in the
        // request body fails here even if its value is right.
        QCOMPARE(audit->bodyKeys(), QStringList({"caseId", "userId", "reason", "actionDetails", "auditType",
                                                 "caseStatus", "materialId", "materialType", "overridden",
                                                 "actionPerformed", "workStationId", "previousState"}));
        const QJsonObject body = audit->json();
        // With no user and no workstation stored, the audit is still sent: the user id becomes 0
        // and the workstation id an empty text, and both keys stay in the body.
        QCOMPARE(body.value("userId"), QJsonValue(0));
        QCOMPARE(body.value("workStationId"), QJsonValue(""));
        QCOMPARE(body.value("caseId"), QJsonValue(88120));
        QCOMPARE(body.value("materialId"), QJsonValue(7000));
        QCOMPARE(body.value("reason"), QJsonValue("Supervisor approved"));
        QCOMPARE(body.value("previousState"), QJsonValue("Grossing"));
    }

    void auditIsAwaitedAndItsFailureReported()
    {
        // Stores the preference that auditWithNothingStored needs to be absent. That test must
        // therefore stay declared ahead of this one.
        SharedPref::instance().setWorkStationId("WS-42");
        result(session().setUserDetails(storedUser(101)));
        LoginRepo repo;
        QVERIFY(result(repo.recordAuditForPreviousStateValidation("d", "p", 1, "s", 2, "Jar", "x", "r")));
        QCOMPARE(backend().lastRequestTo("/api/v1/microtomy/recordaudit")->json().value("userId"),
                 QJsonValue(1001));
        QCOMPARE(backend().lastRequestTo("/api/v1/microtomy/recordaudit")->json().value("workStationId"),
                 QJsonValue("WS-42"));

        // The same call that succeeded above now meets a 500 and has to return false. It can only
        // do so if the repository waits for the reply before it answers.
        backend().setFault("/api/v1/microtomy/recordaudit", {.status = 500});
        QVERIFY(!result(repo.recordAuditForPreviousStateValidation("d", "p", 1, "s", 2, "Jar", "x", "r")));
    }

    void emailSignInSendsTheWorkstationIdentity()
    {
        LoginRepo repo;
        // The application id argument picks the tenant, not the stored one: init stored
        // kApplicationId, yet this request must arrive under /tenant2/.
        const auto users = result(repo.getUserInfoViaEmail(FakeBackendFixture::kOtherApplicationId,
                                                           "two.accounts@lab.example", kIdentity));
        QVERIFY(users);
        QCOMPARE(users->size(), 1);
        QCOMPARE(users->first().userId, 2003); // the second tenant's record
        const auto sent = backend().lastRequestTo("/tenant2/api/v2/loggedinuserdetails");
        QVERIFY(sent);
        const QJsonObject body = sent->json();
        QCOMPARE(body.value("loginType"), QJsonValue("emailId"));
        // The first of the two device texts is sent twice, as deviceId and as androidVersion;
        // deviceName joins both with a space.
        QCOMPARE(body.value("deviceId"), QJsonValue("Windows 11 Pro"));
        QCOMPARE(body.value("androidVersion"), QJsonValue("Windows 11 Pro"));
        QCOMPARE(body.value("deviceName"), QJsonValue("Windows 11 Pro LAB-PC-07"));
        QCOMPARE(body.value("workstationId"), QJsonValue("WS-42"));
        QCOMPARE(body.value("controlScan"), QJsonValue("CS-9"));
        QCOMPARE(body.value("ipAddress"), QJsonValue("10.1.2.3"));
    }

    // Only "Success" spelled so is a success; "failure" in any case gives the message record.
    void emailSignInStatus_data()
    {
        QTest::addColumn<QString>("status");
        // Tells an empty optional from a list: -1 expects no value at all, while 1 expects a list
        // holding one record.
        QTest::addColumn<int>("users"); // -1: nothing
        QTest::addColumn<qint64>("firstUserId");
        QTest::newRow("Success") << "Success" << 1 << qint64(4711);
        QTest::newRow("success in lower case") << "success" << -1 << qint64(0);
        QTest::newRow("FAILURE") << "FAILURE" << 1 << qint64(-1);
        QTest::newRow("other status") << "Pending" << -1 << qint64(0);
    }
    void emailSignInStatus()
    {
        QFETCH(QString, status);
        QFETCH(int, users);
        QFETCH(qint64, firstUserId);
        // The route sends back the record of user 4711 whatever the status is, so only the status
        // text can cause the different outcomes. "FAILURE" must give a record with user id -1 and
        // the reply's message, not user 4711. The status is captured by value because the handler
        // runs later, when the request arrives.
        backend().route("POST", "/quirk/api/v2/loggedinuserdetails", [status](const fake::Request&) {
            return fake::Response::json(fake::envelope(
                status, "No such user",
                QJsonObject{{"UserInformations", QJsonArray{QJsonObject{{"userId", 4711}}}}}, 200));
        });
        // Points a new application id at an address below quirk/, so the request reaches the route
        // registered above and not the fixture's own sign-in route.
        configure([this](AppConfig& c) { c.baseUrls.insert("quirk-app", backend().baseUrl() + "quirk/"); });
        LoginRepo repo;
        const auto found = result(repo.getUserInfoViaEmail("quirk-app", "a@b.example", kIdentity));
        QCOMPARE(found.has_value(), users >= 0);
        if (found) {
            QCOMPARE(found->size(), users);
            QCOMPARE(found->first().userId, firstUserId);
            // User id -1 marks the message record, the one case in which the reply's text has to
            // be handed on to the caller.
            if (firstUserId == -1)
                QCOMPARE(found->first().statusMessage, QString("No such user"));
        }
    }

    void qrSignIn_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint64>("userId"); // -1: no user
        // The application id the session must hold after the call. It follows the tenant code and
        // not the user: a known tenant is stored even when no user is found.
        QTest::addColumn<QString>("storedApplicationId");
        QTest::addColumn<bool>("unknownTenant");
        const QString previous = "previous-app";
        QTest::newRow("tenant code in upper case")
            << "QRK1001|LAB1" << qint64(1001) << FakeBackendFixture::kApplicationId << false;
        QTest::newRow("second tenant")
            << "QRK2003|lab2" << qint64(2003) << FakeBackendFixture::kOtherApplicationId << false;
        QTest::newRow("first and last of three fields")
            << "QRK1002|x|lab1" << qint64(1002) << FakeBackendFixture::kApplicationId << false;
        // Splitting "lab1" gives a single field, which is then both first and last. As the tenant
        // code it is known, so its id is stored; as the user's code it matches nobody.
        QTest::newRow("no separator: whole text is both")
            << "lab1" << qint64(-1) << FakeBackendFixture::kApplicationId << false;
        QTest::newRow("unknown tenant keeps the stored id")
            << "QRK1001|nowhere" << qint64(-1) << previous << true;
        // qrSignIn maps "blank" to an empty application id. The code is therefore listed but leads
        // nowhere, and must be treated like an unlisted one.
        QTest::newRow("tenant row without id") << "QRK1001|blank" << qint64(-1) << previous << true;
    }
    void qrSignIn()
    {
        QFETCH(QString, code);
        QFETCH(qint64, userId);
        QFETCH(QString, storedApplicationId);
        QFETCH(bool, unknownTenant);
        configure([](AppConfig& c) { c.tenantCodes.insert("blank", ""); });
        // A marker value that belongs to no tenant in these rows. If it is still there after the
        // call, the look-up did not overwrite the stored id.
        result(session().setApplicationId("previous-app"));
        (*m_screen)->showLoader(); // the login screen opened it for the scan

        LoginRepo repo;
        const QrSignInResult signIn = result(repo.getUserInfoViaQr(code, kIdentity));
        QCOMPARE(signIn.user.has_value(), userId != -1);
        if (signIn.user)
            QCOMPARE(signIn.user->userId, userId);
        QCOMPARE(signIn.unknownTenant, unknownTenant);
        // One overlay was opened, so exactly one must be closed, whether the user was found, was
        // not found or the tenant was unknown.
        QCOMPARE((*m_screen)->loadersClosed, 1);
        QCOMPARE(result(session().getApplicationId()), std::optional<QString>(storedApplicationId));
        // An unknown tenant must be settled locally, without any sign-in request. For a known one,
        // the last request's body has to begin with commonKey.
        if (unknownTenant)
            QVERIFY(backend().requestsTo("/api/v2/loginusingqr").isEmpty());
        else
            QCOMPARE(backend().requests().last().bodyKeys().first(), QString("commonKey"));
    }

    void qrSignInFailureClosesTheOverlayOnce()
    {
        // The reply arrives but cannot be read. The count of 1 below catches both an overlay left
        // open and one closed a second time on the error path.
        backend().setFault("/api/v2/loginusingqr", {.malformed = true});
        (*m_screen)->showLoader();
        LoginRepo repo;
        const QrSignInResult signIn = result(repo.getUserInfoViaQr("QRK1001|lab1", kIdentity));
        QVERIFY(!signIn.user);
        QCOMPARE((*m_screen)->loadersClosed, 1);
    }

    void configurationPair_data()
    {
        QTest::addColumn<qint64>("organizationId");
        QTest::addColumn<bool>("device");
        QTest::addColumn<bool>("modules");
        // The three organisations differ in which attributes the fake back end holds: 102 has
        // both, 103 lacks the modules and 999 has neither. A missing attribute must leave only its
        // own half of the pair empty.
        QTest::newRow("both attributes") << qint64(102) << true << true;
        QTest::newRow("only the device settings") << qint64(103) << true << false;
        QTest::newRow("organisation without any") << qint64(999) << false << false;
    }
    void configurationPair()
    {
        QFETCH(qint64, organizationId);
        QFETCH(bool, device);
        QFETCH(bool, modules);
        result(session().setUserDetails(storedUser(organizationId)));
        LoginRepo repo;
        const DeviceAndModuleConfig pair = result(repo.getDeviceAndModuleSettingsConfig());
        QCOMPARE(!pair.deviceSettingConfig.isEmpty(), device);
        QCOMPARE(!pair.modulesConfig.isEmpty(), modules);
        if (modules)
            QVERIFY(json::parseObject(pair.modulesConfig).contains("modules"));

        // Both attributes are asked for in one request whose body is an array of two entries. The
        // organisation id is taken from the stored user, as the call itself has no argument for
        // it.
        const QJsonArray body =
            backend().lastRequestTo("/api/v2/masterdata/getmxextattr")->jsonValue().toArray();
        QCOMPARE(body.size(), 2);
        QCOMPARE(body.at(0).toObject().value("entityId"), QJsonValue(organizationId));
        QCOMPARE(body.at(1).toObject().value("extAttrName"), QJsonValue("QuorvexPlus.SelectProcessConfig"));
    }

    void configurationNeedsASignedInUser()
    {
        LoginRepo repo;
        // init leaves nobody signed in, so there is no organisation to ask about. The answer is a
        // default pair, and no request may be sent.
        QCOMPARE(result(repo.getDeviceAndModuleSettingsConfig()), DeviceAndModuleConfig{});
        QVERIFY(backend().requestsTo("/api/v2/masterdata/getmxextattr").isEmpty());
    }

    void jarLookUpJoinsTheUsersAccounts()
    {
        // Replaces the route with a stricter one: a body whose keys are not in the given order
        // gets the rejection, and only a matching one gets the fixture's jar record.
        backend().route("POST", "/api/v2/scanjarlabel", [](const fake::Request& request) {
            if (auto rejected =
                    fake::FakeBackend::requireKeysInOrder(request, {"labOrgId", "labAccountId", "scanData"}))
                return *rejected;
            return fake::Response::json(fake::FakeBackend::fixture("records/scan_jar_label.json"));
        });
        result(session().setUserDetails(storedUser(101, {1, 2, 3})));
        LoginRepo repo;
        const auto jars = result(repo.getJarDetails("S24-1234;B"));
        QVERIFY(jars);
        QVERIFY(!jars->isEmpty());
        const QJsonObject body = backend().lastRequestTo("/api/v2/scanjarlabel")->json();
        // The accounts travel as one comma-separated text in the order of the user's locations,
        // whereas the organisation id stays a number.
        QCOMPARE(body.value("labAccountId"), QJsonValue("1,2,3"));
        QCOMPARE(body.value("labOrgId"), QJsonValue(101));
    }

    void caseTypeConfigurationIsCachedPerStationAccountAndType()
    {
        LoginRepo repo;
        const QString path = "/api/v2/masterdata/getaccountcasetypeconfig";
        const auto first = result(repo.getCaseTypeConfig("Grossing", "Surgical", 5101));
        QVERIFY(first);
        QCOMPARE(first->configId, 71);
        QCOMPARE(backend().requestsTo(path).size(), 1);
        QCOMPARE(backend().lastRequestTo(path)->json().value("labAccountId"), QJsonValue(5101));
        // The cache key is built from the station, the account and the case type: "Grossing", 5101
        // and "Surgical" give "Grossingcasetypeconfig5101_Surgical". The entry is polled for
        // because it need not be written yet when the look-up returns.
        QTRY_VERIFY(result(session().getOrganizationAttributesData("Grossingcasetypeconfig5101_Surgical")));

        QCOMPARE(result(repo.getCaseTypeConfig("Grossing", "Surgical", 5101)), first);
        QCOMPARE(backend().requestsTo(path).size(), 1); // served from the cache

        // Another case type is another entry; an empty cached text counts as absent.
        result(session().setOrganizationAttributesData("Embeddingcasetypeconfig5101_Surgical", ""));
        // The entry stored just above exists but is empty, so it must not be served. The request
        // count rising from 1 to 2 shows the back end was asked.
        QVERIFY(result(repo.getCaseTypeConfig("Embedding", "Surgical", 5101)));
        QCOMPARE(backend().requestsTo(path).size(), 2);
    }

    void caseTypeConfigurationAbsent_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("not configured") << "nocontent";
        QTest::newRow("success without any configuration") << "empty";
    }
    void caseTypeConfigurationAbsent()
    {
        QFETCH(QString, answer);
        // Only the "empty" row replaces the reply. The other row relies on the fake back end
        // having no configuration for "Cytology". In both, the absence itself must not be cached.
        if (answer == "empty")
            fake::masterdata::setCannedReply(backend(), "/api/v2/masterdata/getaccountcasetypeconfig",
                                             fake::envelope("Success", "", QJsonArray{}, 200));
        LoginRepo repo;
        QVERIFY(!result(repo.getCaseTypeConfig("Grossing", "Cytology", 5101)));
        QVERIFY(!result(session().getOrganizationAttributesData("Grossingcasetypeconfig5101_Cytology")));
    }

    // A damaged cached entry goes and the back end is asked once more; a fetched configuration
    // that does not read either means the station is not enabled.
    void damagedCaseTypeConfigurationIsFetchedOnce_data()
    {
        QTest::addColumn<bool>("fetchedReads");
        QTest::newRow("fetched again") << true;
        QTest::newRow("damaged twice") << false;
    }
    void damagedCaseTypeConfigurationIsFetchedOnce()
    {
        QFETCH(bool, fetchedReads);
        const QString path = "/api/v2/masterdata/getaccountcasetypeconfig";
        const QString key = "Grossingcasetypeconfig5101_Surgical";
        // The closing brace is missing, so the cached text does not even parse as JSON.
        result(session().setOrganizationAttributesData(key, "{\"labAccountId\": \"x\""));
        // This reply is well-formed JSON, but its labAccountId is not a number. The damage
        // therefore shows up only when the record is read, unlike that of the cached text.
        if (!fetchedReads)
            fake::masterdata::setCannedReply(
                backend(), path,
                fake::envelope("Success", "", QJsonArray{QJsonObject{{"labAccountId", "not a number"}}},
                               200));
        LoginRepo repo;
        const auto config = result(repo.getCaseTypeConfig("Grossing", "Surgical", 5101));
        // One request in both rows: the damaged entry causes a fetch, and an unreadable fetched
        // record must not cause another.
        QCOMPARE(backend().requestsTo(path).size(), 1);
        QCOMPARE(bool(config), fetchedReads);
        if (fetchedReads) {
            QCOMPARE(config->configId, 71);
            // The key held the damaged text before, so its mere presence proves nothing. The loop
            // waits until the stored text reads as a configuration; value_or covers a moment when
            // the key is absent.
            QTRY_VERIFY(AccountCaseTypeConfig::tryFromJson(
                result(session().getOrganizationAttributesData(key)).value_or(QString())));
            QCOMPARE(result(repo.getCaseTypeConfig("Grossing", "Surgical", 5101)), config);
            QCOMPARE(backend().requestsTo(path).size(), 1);
        } else {
            QTRY_COMPARE(result(session().getOrganizationAttributesData(key)), std::nullopt);
        }
    }

    // The session is gone before the browser is even asked, so a browser that never answers
    // leaves nothing behind.
    void signOutClearsTheSessionBeforeTheBrowser()
    {
        result(session().setUserDetails(storedUser(101)));
        // The login type decides about the browser: "login" leads to the logout page, while
        // qrSignOutSkipsTheBrowser shows "qr" leading nowhere.
        result(session().setLoginType("login"));
        test::ScopedBrowser browser(test::BrowserPlayer::Mode::record);
        DesktopOAuthManager manager;
        // No answer comes back from the browser in this test, so sign-out can end only through
        // this timeout. A short one keeps the test quick.
        manager.setCallbackTimeout(std::chrono::milliseconds(300));
        LoginRepo repo(manager);
        // Started without waiting for the end, so that the session can be inspected while sign-out
        // is still waiting for the browser.
        auto signOut = test::start(Utils::signOut());
        QTRY_COMPARE(browser->opened.size(), 1);
        QCOMPARE(browser->opened.first().path(), QString("/oauth2/logout"));
        // Together with the next check this fixes the order: sign-out is still running, yet the
        // user details are already gone.
        QVERIFY(!signOut->finished);
        QVERIFY(!result(session().getUserDetails()));
        QTRY_VERIFY(signOut->finished);
        QVERIFY(!signOut->error); // the browser's failure is logged, not thrown
    }

    // A local wipe that fails is logged, and the browser sign-out still runs.
    void failedWipeStillSignsOutInTheBrowser()
    {
        result(session().setLoginType("login"));
        // A storage that holds nothing, drops what is written and refuses every removal, which
        // makes the local wipe fail.
        struct Stuck final : SecureStorage {
            QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
            QCoro::Task<> write(QString, QString) override { co_return; }
            QCoro::Task<> remove(QString) override
            {
                throw SecureStorageError("The collection is locked");
                // Not reached, but needed: co_return is what makes this function a coroutine.
                // Without it the exception would leave at the call itself instead of being
                // delivered when the task is awaited.
                co_return;
            }
        } stuck;
        SecureStorage::setCurrent(&stuck);
        // Also runs when a failed check returns early. Being declared after stuck, the guard is
        // destroyed first, so the storage pointer is cleared before the object it points to goes.
        auto restore = qScopeGuard([] { SecureStorage::setCurrent(nullptr); });
        test::ScopedBrowser browser(test::BrowserPlayer::Mode::follow);
        DesktopOAuthManager manager;
        LoginRepo repo(manager);
        // Both messages must be announced before the sign-out. Qt Test also fails the test if an
        // announced message never appears, so these lines check the logging itself.
        QTest::ignoreMessage(QtWarningMsg,
                             "SecureStorage error: The collection is locked (deleting every entry)");
        QTest::ignoreMessage(QtWarningMsg,
                             "Error clearing the session at sign-out: The collection is locked");
        const auto out = test::await(Utils::signOut());
        QVERIFY(out.finished);
        QCOMPARE(browser->opened.size(), 1);
        QCOMPARE(browser->opened.first().path(), QString("/oauth2/logout"));
        // Polled for, because the browser may still be following the logout address when sign-out
        // reports that it has finished.
        QTRY_COMPARE(browser->landings.size(), 1);
    }

    void qrSignOutSkipsTheBrowser()
    {
        result(session().setLoginType("qr"));
        test::ScopedBrowser browser(test::BrowserPlayer::Mode::record);
        LoginRepo repo;
        result(Utils::signOut());
        QVERIFY(browser->opened.isEmpty());
        // Skipping the browser must not skip the local part: the login type is still cleared.
        QVERIFY(!result(session().getLoginType()));
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The include below it is needed because a
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLoginRepo)
#include "tst_login_repo.moc"
