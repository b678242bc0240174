// The session store against the real Secret Service of the test session.
#include "BrowserPlayer.h"
#include "FailingStorage.h"
#include "ManualReplies.h"
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/models/JsonRead.h"
#include "utils/DateTimeUtils.h"

#include <QtTest>

using namespace test;

namespace {

std::optional<QString> rawRead(const QString& key)
{
    return result(SecureStorage::current().read(key));
}

void rawWrite(const QString& key, const QString& value)
{
    result(SecureStorage::current().write(key, value));
}

UserModel sampleUser()
{
    return UserModel::fromMap({{"firstName", "Renata"},
                               {"userId", 88213},
                               {"organizationId", 1045},
                               {"timeZone", "America/Chicago"},
                               {"applicationTimeZone", "UTC"},
                               {"error", ""}});
}

} // namespace

class TestSessionStore : public QObject {
    Q_OBJECT
private slots:
    void init() { resetToSignedOut(); }

    void queuedOperationsKeepTheirOrder()
    {
        SessionManager& sm = SessionManager::instance();
        // Not awaited in between: each takes its place in the queue when called.
        auto write = sm.setLoginType("qr");
        auto remove = sm.deleteLoginType();
        auto read = sm.getLoginType();
        QCOMPARE(result(std::move(read)), std::nullopt);
        result(std::move(write));
        result(std::move(remove));

        auto writeUser = sm.setUserDetails(sampleUser());
        auto removeUser = sm.deleteUserDetail();
        auto readUser = sm.getUserDetails();
        QCOMPARE(result(std::move(readUser)), std::nullopt);
        result(std::move(writeUser));
        result(std::move(removeUser));
        QCOMPARE(rawRead(SessionManager::kUserDetails), std::nullopt);
    }

    void nothingStoredIsReadAgainLater()
    {
        SessionManager& sm = SessionManager::instance();
        QCOMPARE(result(sm.getUserDetails()), std::nullopt);
        rawWrite(SessionManager::kUserDetails, sampleUser().toJson());
        const std::optional<UserModel> user = result(sm.getUserDetails());
        QVERIFY(user);
        QCOMPARE(*user, sampleUser());
        // Now cached: a change behind the store's back is not seen.
        rawWrite(SessionManager::kUserDetails, "{}");
        for (int i = 0; i < 3; ++i) // answering from memory leaves the memory as it was
            QCOMPARE(result(sm.getUserDetails())->firstName, QString("Renata"));
        result(sm.setApplicationId("7c1f3b2a-5d4e-4f60-9a8b-1c2d3e4f5a6b"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(result(sm.getApplicationId()),
                     std::optional<QString>("7c1f3b2a-5d4e-4f60-9a8b-1c2d3e4f5a6b"));
    }

    void damagedUserFailsAndTheQueueGoesOn()
    {
        SessionManager& sm = SessionManager::instance();
        rawWrite(SessionManager::kUserDetails, "{\"firstName\": \"Ren");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SecureStorage error: .*UserDetails"));
        auto read = sm.getUserDetails();
        auto next = sm.setApplicationId(FakeBackendFixture::kApplicationId);
        const Outcome<std::optional<UserModel>> failed = await(std::move(read));
        QVERIFY(failed.finished);
        QVERIFY(failed.error);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, std::rethrow_exception(failed.error));
        result(std::move(next));
        sm.resetCache();
        QCOMPARE(result(sm.getApplicationId()), FakeBackendFixture::kApplicationId);
        // Nothing was cached by the failed read: it fails again.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SecureStorage error: "));
        QVERIFY(await(sm.getUserDetails()).error);
    }

    void failingStorageIsLoggedAndRaised()
    {
        FailingStorage broken;
        SecureStorage::setCurrent(&broken);
        auto restore = qScopeGuard([] { SecureStorage::setCurrent(nullptr); });
        SessionManager& sm = SessionManager::instance();
        QTest::ignoreMessage(QtWarningMsg,
                             "SecureStorage error: The collection is locked (writing \"LoginType\")");
        const auto outcome = await(sm.setLoginType("qr"));
        QVERIFY(outcome.finished && outcome.error);
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, std::rethrow_exception(outcome.error));
    }

    // A store that does not answer fails that one call after the time limit (one console line);
    // the calls queued behind it run.
    void silentStoreFailsTheCallAndTheQueueGoesOn()
    {
        struct Silent final : SecureStorage {
            MemoryStorage memory;
            ManualReplies gate; // a read of "LoginType" waits until the test lets it go
            QCoro::Task<std::optional<QString>> read(QString key) override
            {
                if (key == SessionManager::kLoginType)
                    co_await gate.fetch(key);
                co_return co_await memory.read(key);
            }
            QCoro::Task<> write(QString key, QString value) override
            {
                return memory.write(std::move(key), std::move(value));
            }
            QCoro::Task<> remove(QString key) override { return memory.remove(std::move(key)); }
        } silent;
        SecureStorage::setCurrent(&silent);
        SecureStorage::setCallLimit(std::chrono::milliseconds(300));
        auto restore = qScopeGuard([&] {
            silent.gate.answer(0, {}); // the late answer comes, and is dropped
            test::settle(50);
            SecureStorage::setCallLimit(SecureStorage::kCallLimit);
            SecureStorage::setCurrent(nullptr);
        });
        SessionManager& sm = SessionManager::instance();
        sm.resetCache();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^SecureStorage error: the secure store did not "
                                                "answer within 300 ms \\(read\\) \\(reading "
                                                "\"LoginType\"\\)$"));
        auto stalled = test::start(sm.getLoginType());
        auto next = test::start(sm.setApplicationId("tenant-7"));
        QTRY_VERIFY(stalled->finished);
        QVERIFY(stalled->error);
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, std::rethrow_exception(stalled->error));
        QTRY_VERIFY(next->finished);
        QVERIFY(!next->error);
        QCOMPARE(silent.memory.entries.value(SessionManager::kApplicationId), QString("tenant-7"));
    }

    void emptyAutoSaveIsNotUsedFromMemory()
    {
        SessionManager& sm = SessionManager::instance();
        result(sm.setAutoSaveInSeconds(""));
        rawWrite(SessionManager::kAutoSaveInSeconds, "30");
        QCOMPARE(result(sm.getAutoSaveInSeconds()), std::optional<QString>("30"));

        // Other cache-first values answer from memory, the empty text included.
        result(sm.setControlScan(""));
        rawWrite(SessionManager::kControlScan, "CS-1");
        QCOMPARE(result(sm.getControlScan()), std::optional<QString>(""));
        // The configurations always read the storage.
        result(sm.setDeviceSettingConfig("{\"a\":1}"));
        rawWrite(SessionManager::kDeviceSettingKey, "{\"a\":2}");
        QCOMPARE(result(sm.getDeviceSettingConfig()), std::optional<QString>("{\"a\":2}"));
    }

    void storingTheUserSetsTheTimeZones()
    {
        SessionManager& sm = SessionManager::instance();
        result(sm.setUserDetails(sampleUser()));
        QCOMPARE(Utils::userTimeZone(), std::optional<QString>("america/chicago"));
        QCOMPARE(Utils::applicationTimeZone(), std::optional<QString>("utc"));
        Utils::setTimeZones("x", "y");
        sm.resetCache();
        QCOMPARE(result(sm.getUserDetails()), std::optional<UserModel>(sampleUser()));
        QCOMPARE(Utils::userTimeZone(), std::optional<QString>("x")); // reading back leaves them alone
    }

    void signOutWipesEveryEntry()
    {
        SessionManager& sm = SessionManager::instance();
        result(sm.setUserDetails(sampleUser()));
        result(sm.setApplicationId(FakeBackendFixture::kApplicationId));
        result(sm.setLoginType("login"));
        result(sm.setAutoSaveInSeconds("15"));
        result(sm.setControlScan("CS-1"));
        result(sm.setDeviceSettingConfig("{}"));
        result(sm.setModuleSettingsConfig("{\"modules\":{\"row\":{}}}"));
        const QStringList freeForm{"1045_GrossingModule.EnableAudioRecording",
                                   "Grossingcasetypeconfig7001_SURG", "prefix_orgtags2001_SURG"};
        for (const QString& key : freeForm)
            result(sm.setOrganizationAttributesData(key, "true"));
        rawWrite(SessionManager::kBoxEncryptionKey, QString(64, 'a')); // written outside the queue
        // Only what sign-out cannot name itself is listed: a fixed key costs one storage call.
        const std::optional<QString> index = rawRead(SessionManager::kKeyIndex);
        QVERIFY(index);
        QCOMPARE(QJsonDocument::fromJson(index->toUtf8()).toVariant().toStringList(), freeForm);

        result(sm.deleteLocalCacheKey());

        QCOMPARE(result(sm.getApplicationId()), std::nullopt);
        QCOMPARE(result(sm.getUserDetails()), std::nullopt);
        QStringList all{SessionManager::kUserDetails,      SessionManager::kApplicationId,
                        SessionManager::kLoginType,        SessionManager::kAutoSaveInSeconds,
                        SessionManager::kControlScan,      SessionManager::kDeviceSettingKey,
                        SessionManager::kModulesConfigKey, SessionManager::kBoxEncryptionKey,
                        SessionManager::kKeyIndex};
        all += freeForm;
        for (const QString& key : all)
            QVERIFY2(!rawRead(key), qPrintable(key));
    }

    void largeValueRoundTrips()
    {
        SessionManager& sm = SessionManager::instance();
        QString big;
        while (big.size() < 10 * 1024)
            big += QStringLiteral("{\"Value\":\"Ünïcødé ✓\",\"n\":") + QString::number(big.size()) + "},";
        result(sm.setOrganizationAttributesData("1045_surgical_sitename", big));
        sm.resetCache();
        QCOMPARE(result(sm.getOrganizationAttributesData("1045_surgical_sitename")),
                 std::optional<QString>(big));
        QCOMPARE(result(sm.getOrganizationAttributesData("never_written")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestSessionStore)
#include "tst_session_store.moc"
