// The session store against the real Secret Service of the test session.
#include "BrowserPlayer.h"
#include "FailingStorage.h"
#include "ManualReplies.h"
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "data/SecretServiceStorage.h"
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

// The platform's keyring itself, around whatever store a test installed.
std::optional<QString> keyring(const QString& key)
{
    SecretServiceStorage platform;
    return result(platform.read(key));
}

// What the session store answers for a key, through its own getter where it has one.
std::optional<QString> throughStore(const QString& key)
{
    SessionManager& sm = SessionManager::instance();
    if (key == SessionManager::kApplicationId)
        return result(sm.getApplicationId());
    if (key == SessionManager::kLoginType)
        return result(sm.getLoginType());
    if (key == SessionManager::kAutoSaveInSeconds)
        return result(sm.getAutoSaveInSeconds());
    if (key == SessionManager::kControlScan)
        return result(sm.getControlScan());
    if (key == SessionManager::kUserDetails) {
        const std::optional<UserModel> user = result(sm.getUserDetails());
        return user ? std::optional<QString>(user->toJson()) : std::nullopt;
    }
    return result(sm.getOrganizationAttributesData(key));
}

// The platform's keyring, counting the calls that reach it and refusing the chosen ones as a
// locked collection does.
struct CountingKeyring final : SecureStorage {
    SecretServiceStorage platform;
    int calls = 0;
    QStringList writes;
    QStringList refusedWrites;
    QStringList refusedRemovals;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++calls;
        co_return co_await platform.read(key);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        ++calls;
        writes.append(key);
        if (refusedWrites.contains(key))
            throw SecureStorageError(QStringLiteral("The collection is locked"));
        co_await platform.write(key, value);
    }
    QCoro::Task<> remove(QString key) override
    {
        ++calls;
        if (refusedRemovals.contains(key))
            throw SecureStorageError(QStringLiteral("The collection is locked"));
        co_await platform.remove(key);
    }
};

// Sets a key through its own setter where it has one.
QCoro::Task<> store(const QString& key, const QString& value)
{
    SessionManager& sm = SessionManager::instance();
    if (key == SessionManager::kApplicationId)
        return sm.setApplicationId(value);
    if (key == SessionManager::kLoginType)
        return sm.setLoginType(value);
    return sm.setOrganizationAttributesData(key, value);
}

QCoro::Task<> unstore(const QString& key)
{
    SessionManager& sm = SessionManager::instance();
    if (key == SessionManager::kLoginType)
        return sm.deleteLoginType();
    return sm.deleteOrganizationAttributesData(key);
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

    // The first read of a key asks the keyring; later reads answer from memory, so a change made
    // behind the store's back (which no other process makes) shows only to a fresh process.
    void laterReadsAnswerFromMemory()
    {
        SessionManager& sm = SessionManager::instance();
        QCOMPARE(result(sm.getUserDetails()), std::nullopt);
        rawWrite(SessionManager::kUserDetails, sampleUser().toJson());
        QCOMPARE(result(sm.getUserDetails()), std::nullopt);
        sm.resetCache(); // as the next run finds the keyring
        const std::optional<UserModel> user = result(sm.getUserDetails());
        QVERIFY(user);
        QCOMPARE(*user, sampleUser());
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

    // What was written is what is read back, the empty text included, for the cache-first
    // values and the configurations alike.
    void writtenValuesAreReadBack()
    {
        SessionManager& sm = SessionManager::instance();
        result(sm.setAutoSaveInSeconds(""));
        rawWrite(SessionManager::kAutoSaveInSeconds, "30");
        QCOMPARE(result(sm.getAutoSaveInSeconds()), std::optional<QString>(""));
        result(sm.setControlScan(""));
        rawWrite(SessionManager::kControlScan, "CS-1");
        QCOMPARE(result(sm.getControlScan()), std::optional<QString>(""));
        result(sm.setDeviceSettingConfig("{\"a\":1}"));
        rawWrite(SessionManager::kDeviceSettingKey, "{\"a\":2}");
        QCOMPARE(result(sm.getDeviceSettingConfig()), std::optional<QString>("{\"a\":1}"));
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

    // The control-scan id is the workstation's setting and stays, in the keyring and in the copy.
    void signOutWipesEveryEntryButTheControlScan()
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
                        SessionManager::kDeviceSettingKey, SessionManager::kModulesConfigKey,
                        SessionManager::kBoxEncryptionKey, SessionManager::kKeyIndex};
        all += freeForm;
        for (const QString& key : all)
            QVERIFY2(!rawRead(key), qPrintable(key));
        QCOMPARE(rawRead(SessionManager::kControlScan), std::optional<QString>("CS-1"));
        QCOMPARE(result(sm.getControlScan()), std::optional<QString>("CS-1"));

        // A run that signs out before anything read the control scan still finds it afterwards.
        sm.resetCache();
        result(sm.deleteLocalCacheKey());
        QCOMPARE(result(sm.getControlScan()), std::optional<QString>("CS-1"));
    }

    // Changes made one after the other, not awaited in between, are answered at once in their
    // order and reach the keyring in that order; a sign-out empties both. Afterwards every key
    // reads the same through the store as in the keyring, and reading costs no keyring call.
    void theCopyAgreesWithTheKeyring()
    {
        CountingKeyring counting;
        SecureStorage::setCurrent(&counting);
        auto restore = qScopeGuard([] { SecureStorage::setCurrent(nullptr); });
        SessionManager& sm = SessionManager::instance();
        const QString flag = "1045_GrossingModule.EnableAudioRecording";
        const QStringList keys{SessionManager::kApplicationId,
                               SessionManager::kLoginType,
                               SessionManager::kControlScan,
                               SessionManager::kUserDetails,
                               flag,
                               "prefix_orgtags2001_SURG"};

        std::vector<QCoro::Task<>> changes;
        changes.push_back(sm.setApplicationId("tenant-1"));
        changes.push_back(sm.setOrganizationAttributesData(flag, "true"));
        changes.push_back(sm.setLoginType("qr"));
        changes.push_back(sm.setUserDetails(sampleUser()));
        changes.push_back(sm.deleteLoginType());
        changes.push_back(sm.setOrganizationAttributesData(flag, "false"));
        changes.push_back(sm.setOrganizationAttributesData("prefix_orgtags2001_SURG", ""));
        QCOMPARE(counting.calls, 0); // nothing has reached the keyring yet
        auto type = test::start(sm.getLoginType());
        auto value = test::start(sm.getOrganizationAttributesData(flag));
        QVERIFY(type->finished && value->finished);
        QCOMPARE(*type->value, std::nullopt);
        QCOMPARE(*value->value, std::optional<QString>("false"));
        for (QCoro::Task<>& change : changes)
            result(std::move(change));

        for (const QString& key : keys)
            QVERIFY2(throughStore(key) == keyring(key), qPrintable(key));
        QCOMPARE(keyring(flag), std::optional<QString>("false"));
        const int settled = counting.calls;
        for (const QString& key : keys)
            throughStore(key);
        QCOMPARE(counting.calls, settled);

        result(sm.deleteLocalCacheKey());
        for (const QString& key : keys) {
            QVERIFY2(!throughStore(key), qPrintable(key));
            QVERIFY2(!keyring(key), qPrintable(key));
        }
    }

    // Changes queued before a sign-out reach the keyring before its wipe, so none of them
    // survives it, in the keyring or in the copy.
    void changesQueuedBeforeSignOutDoNotSurviveIt()
    {
        SessionManager& sm = SessionManager::instance();
        const QStringList keys{SessionManager::kApplicationId, SessionManager::kUserDetails, "1045_a",
                               "1045_b"};
        std::vector<QCoro::Task<>> changes;
        changes.push_back(sm.setApplicationId("tenant-1"));
        changes.push_back(sm.setOrganizationAttributesData("1045_a", "1"));
        changes.push_back(sm.setUserDetails(sampleUser()));
        changes.push_back(sm.setOrganizationAttributesData("1045_b", "2"));
        auto wipe = sm.deleteLocalCacheKey();
        changes.push_back(sm.setOrganizationAttributesData("1045_next", "3")); // the next session's
        for (QCoro::Task<>& change : changes)
            result(std::move(change));
        result(std::move(wipe));
        for (const QString& key : keys) {
            QVERIFY2(!throughStore(key), qPrintable(key));
            QVERIFY2(!keyring(key), qPrintable(key));
        }
        QCOMPARE(throughStore("1045_next"), std::optional<QString>("3"));
        QCOMPARE(keyring("1045_next"), std::optional<QString>("3"));
    }

    // A write the keyring answers only after the time limit still lands in the end; when a
    // sign-out ran meanwhile, it is undone then.
    void aLateWriteDoesNotOutliveSignOut()
    {
        struct Stalling final : SecureStorage {
            SecretServiceStorage platform;
            ManualReplies gate; // the write of "1045_late" waits until the test lets it go
            bool landed = false;
            QCoro::Task<std::optional<QString>> read(QString key) override { return platform.read(key); }
            QCoro::Task<> write(QString key, QString value) override
            {
                if (key == "1045_late") {
                    QCoro::Task<QVariantList> waiting = gate.fetch(key);
                    co_await std::move(waiting);
                }
                QCoro::Task<> writing = platform.write(key, value);
                co_await std::move(writing);
                landed = landed || key == "1045_late";
            }
            QCoro::Task<> remove(QString key) override { return platform.remove(std::move(key)); }
        } stalling;
        SecureStorage::setCurrent(&stalling);
        // Long enough for the desktop keyring's own calls (the wipe's removals) on a loaded machine:
        // only the held write is to run past it.
        SecureStorage::setCallLimit(std::chrono::milliseconds(2000));
        auto restore = qScopeGuard([&] {
            if (!stalling.landed)
                stalling.gate.answer(0, {});
            QTRY_VERIFY(stalling.landed);
            test::settle(50);
            SecureStorage::setCallLimit(SecureStorage::kCallLimit);
            SecureStorage::setCurrent(nullptr);
        });
        SessionManager& sm = SessionManager::instance();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^SecureStorage error: the secure store did not "
                                                "answer within 2000 ms \\(write\\)"));
        QVERIFY(await(sm.setOrganizationAttributesData("1045_late", "x")).error);
        result(sm.deleteLocalCacheKey());
        QCOMPARE(keyring("1045_late"), std::nullopt);

        stalling.gate.answer(0, {});
        QTRY_VERIFY(stalling.landed);
        QTRY_COMPARE(keyring("1045_late"), std::nullopt);
        QCOMPARE(throughStore("1045_late"), std::nullopt);
    }

    // The keyring answers its calls in order. A write past its limit that lands after the wipe
    // and the next session's value of the same key leaves that value, in the keyring and the copy.
    void aLateWriteLeavesTheNextSessionsValue()
    {
        // Every change of "1045_late" waits for the test, which lets them go in the order made.
        struct InOrder final : SecureStorage {
            SecretServiceStorage platform;
            ManualReplies gate;
            int landed = 0;
            QCoro::Task<std::optional<QString>> read(QString key) override { return platform.read(key); }
            QCoro::Task<> write(QString key, QString value) override
            {
                if (key == "1045_late") {
                    QCoro::Task<QVariantList> waiting = gate.fetch("write " + value);
                    co_await std::move(waiting);
                }
                QCoro::Task<> writing = platform.write(key, value);
                co_await std::move(writing);
                landed += key == "1045_late";
            }
            QCoro::Task<> remove(QString key) override
            {
                if (key == "1045_late") {
                    QCoro::Task<QVariantList> waiting = gate.fetch("remove");
                    co_await std::move(waiting);
                }
                QCoro::Task<> removing = platform.remove(key);
                co_await std::move(removing);
                landed += key == "1045_late";
            }
        } inOrder;
        SecureStorage::setCurrent(&inOrder);
        SecureStorage::setCallLimit(std::chrono::milliseconds(1000));
        auto restore = qScopeGuard([&] {
            for (int call = inOrder.landed; call < inOrder.gate.calls.size(); ++call) {
                inOrder.gate.answer(call, {});
                QTRY_COMPARE(inOrder.landed, call + 1);
            }
            test::settle(50);
            SecureStorage::setCallLimit(SecureStorage::kCallLimit);
            SecureStorage::setCurrent(nullptr);
        });
        SessionManager& sm = SessionManager::instance();
        QVERIFY(await(sm.setOrganizationAttributesData("1045_late", "x")).error);
        QVERIFY(await(sm.deleteLocalCacheKey()).error); // its removal waits behind the write
        auto next = test::start(sm.setOrganizationAttributesData("1045_late", "y"));
        // The next session's write has its limit too: each step is taken as soon as it can be.
        QVERIFY(QTest::qWaitFor([&] { return inOrder.gate.calls.size() == 3; }));
        QCOMPARE(inOrder.gate.calls, QStringList({"write x", "remove", "write y"}));
        for (int call = 0; call < 3; ++call) {
            inOrder.gate.answer(call, {});
            QVERIFY(QTest::qWaitFor([&] { return inOrder.landed == call + 1; }));
        }
        QTRY_VERIFY(next->finished);
        QVERIFY(!next->error);
        test::settle(100);
        QCOMPARE(inOrder.gate.calls.size(), 3); // nothing undone after the next session's value
        QCOMPARE(keyring("1045_late"), std::optional<QString>("y"));
        QCOMPARE(throughStore("1045_late"), std::optional<QString>("y"));
    }

    // A write or delete the keyring refuses is reported as ever; the store then answers what the
    // keyring holds, never the refused value, and the next change goes through.
    void aRefusedChangeLeavesTheKeyringsValue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("before");  // a null text: nothing stored
        QTest::addColumn<bool>("remove");     // delete instead of writing "new"
        QTest::addColumn<QString>("refused"); // the keyring entry whose change fails
        QTest::addColumn<bool>("refusedIsRemoval");
        const QString flag = "1045_Grossing.ShorttoLongDimensionsFormat";
        const QString app = SessionManager::kApplicationId;
        const QString index = SessionManager::kKeyIndex;
        QTest::newRow("fixed entry, new value") << app << "tenant-1" << false << app << false;
        QTest::newRow("fixed entry, first value") << app << QString() << false << app << false;
        QTest::newRow("fixed entry, delete")
            << SessionManager::kLoginType << "qr" << true << SessionManager::kLoginType << true;
        QTest::newRow("new free-form entry, its index") << flag << QString() << false << index << false;
        QTest::newRow("new free-form entry, the entry") << flag << QString() << false << flag << false;
        QTest::newRow("free-form entry, new value") << flag << "true" << false << flag << false;
        QTest::newRow("free-form entry, delete") << flag << "true" << true << flag << true;
        QTest::newRow("free-form entry, delete's index") << flag << "true" << true << index << false;
    }

    void aRefusedChangeLeavesTheKeyringsValue()
    {
        QFETCH(QString, key);
        QFETCH(QString, before);
        QFETCH(bool, remove);
        QFETCH(QString, refused);
        QFETCH(bool, refusedIsRemoval);
        CountingKeyring refusing;
        SecureStorage::setCurrent(&refusing);
        auto restore = qScopeGuard([] { SecureStorage::setCurrent(nullptr); });
        if (!before.isNull())
            result(store(key, before));

        (refusedIsRemoval ? refusing.refusedRemovals : refusing.refusedWrites) << refused;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^SecureStorage error: The collection is locked"));
        const Outcome<void> outcome = await(remove ? unstore(key) : store(key, "new"));
        QVERIFY(outcome.finished && outcome.error);
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, std::rethrow_exception(outcome.error));
        const std::optional<QString> held = keyring(key);
        QCOMPARE(throughStore(key), held);
        // The value before the change, except where the delete went through and only the
        // index update after it was refused.
        const bool gone = remove && refused != key;
        QCOMPARE(held, gone || before.isNull() ? std::nullopt : std::optional<QString>(before));

        refusing.refusedWrites.clear();
        refusing.refusedRemovals.clear();
        result(store(key, "later"));
        QCOMPARE(throughStore(key), std::optional<QString>("later"));
        QCOMPARE(keyring(key), std::optional<QString>("later"));
    }

    // A sign-out the keyring partly refuses is reported; the store then answers what is left,
    // and the next sign-out empties both.
    void aRefusedSignOutLeavesTheKeyringsValues()
    {
        CountingKeyring refusing;
        SecureStorage::setCurrent(&refusing);
        auto restore = qScopeGuard([] { SecureStorage::setCurrent(nullptr); });
        SessionManager& sm = SessionManager::instance();
        const QStringList keys{SessionManager::kApplicationId, SessionManager::kAutoSaveInSeconds,
                               "1045_flag", "1045_other"};
        result(sm.setApplicationId("tenant-1"));
        result(sm.setAutoSaveInSeconds("30"));
        result(sm.setOrganizationAttributesData("1045_flag", "true"));
        result(sm.setOrganizationAttributesData("1045_other", "x"));

        refusing.refusedRemovals = {SessionManager::kAutoSaveInSeconds, "1045_flag"};
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^SecureStorage error: The collection is locked"));
        const Outcome<void> outcome = await(sm.deleteLocalCacheKey());
        QVERIFY(outcome.finished && outcome.error);
        for (const QString& key : keys)
            QVERIFY2(throughStore(key) == keyring(key), qPrintable(key));
        QCOMPARE(throughStore(SessionManager::kAutoSaveInSeconds), std::optional<QString>("30"));
        QCOMPARE(throughStore("1045_flag"), std::optional<QString>("true"));
        QCOMPARE(throughStore(SessionManager::kApplicationId), std::nullopt);
        QCOMPARE(throughStore("1045_other"), std::nullopt);

        refusing.refusedRemovals.clear();
        result(sm.deleteLocalCacheKey());
        for (const QString& key : keys) {
            QVERIFY2(!throughStore(key), qPrintable(key));
            QVERIFY2(!keyring(key), qPrintable(key));
        }
    }

    // After its first use a key does not wait on the keyring: reads come from memory, and so do
    // free-form keys the key index does not list. The splash's preload covers the sign-in's keys.
    void readsAfterTheFirstUseStayInMemory()
    {
        SessionManager& sm = SessionManager::instance();
        result(sm.setApplicationId("tenant-1"));
        result(sm.setDeviceSettingConfig("{}"));
        result(sm.setOrganizationAttributesData("1045_flag", "true"));
        CountingKeyring counting;
        SecureStorage::setCurrent(&counting);
        auto restore = qScopeGuard([] { SecureStorage::setCurrent(nullptr); });
        sm.resetCache(); // as the next run finds the keyring

        result(sm.preload());
        const int preloaded = counting.calls;
        QVERIFY(preloaded > 0);
        QCOMPARE(result(sm.getApplicationId()), std::optional<QString>("tenant-1"));
        QCOMPARE(result(sm.getDeviceSettingConfig()), std::optional<QString>("{}"));
        QCOMPARE(result(sm.getModulesJsonConfig()), std::nullopt);
        QCOMPARE(result(sm.getControlScan()), std::nullopt);
        QCOMPARE(result(sm.getUserDetails()), std::nullopt);
        QCOMPARE(result(sm.getOrganizationAttributesData("never_written")), std::nullopt);
        QCOMPARE(counting.calls, preloaded);

        // A listed entry: its first read asks the keyring, later ones do not.
        QCOMPARE(result(sm.getOrganizationAttributesData("1045_flag")), std::optional<QString>("true"));
        QCOMPARE(counting.calls, preloaded + 1);
        QCOMPARE(result(sm.getOrganizationAttributesData("1045_flag")), std::optional<QString>("true"));
        QCOMPARE(counting.calls, preloaded + 1);

        // A change is answered at once, before it reaches the keyring.
        auto write = sm.setOrganizationAttributesData("1045_flag", "false");
        auto read = test::start(sm.getOrganizationAttributesData("1045_flag"));
        QVERIFY(read->finished);
        QCOMPARE(*read->value, std::optional<QString>("false"));
        QCOMPARE(counting.calls, preloaded + 1);
        result(std::move(write));
        QCOMPARE(keyring("1045_flag"), std::optional<QString>("false"));
    }

    void aBurstOfNewKeysWritesTheIndexOnce()
    {
        // Look-ups cached on a station's first scan: several new keys at once.
        SessionManager& sm = SessionManager::instance();
        CountingKeyring counting;
        SecureStorage::setCurrent(&counting);
        auto restore = qScopeGuard([] { SecureStorage::setCurrent(nullptr); });
        auto first = sm.setOrganizationAttributesData("1045_a", "1");
        auto second = sm.setOrganizationAttributesData("1045_b", "2");
        auto third = sm.setOrganizationAttributesData("1045_c", "3");
        result(std::move(first));
        result(std::move(second));
        result(std::move(third));
        QCOMPARE(counting.writes.count(SessionManager::kKeyIndex), 1);
        result(sm.setOrganizationAttributesData("1045_d", "4"));
        QCOMPARE(counting.writes.count(SessionManager::kKeyIndex), 2);

        // The next run finds every entry through the index.
        sm.resetCache();
        for (const auto& [key, value] :
             {std::pair{"1045_a", "1"}, {"1045_b", "2"}, {"1045_c", "3"}, {"1045_d", "4"}})
            QCOMPARE(result(sm.getOrganizationAttributesData(key)), std::optional<QString>(value));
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
