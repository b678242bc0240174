// The workstation's preferences over the platform store, read back after a reload.
#include "TestSupport.h"
#include "data/SharedPref.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Opens the store afresh under a fixed organisation and application name, so a test can look at or
// alter stored values without going through SharedPref. A temporary's destructor flushes pending
// changes, so raw().setValue(...) has reached the file by the end of its statement.
QSettings raw()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "com.example", "CorvaLog");
}

// The file is replaced whenever it is written: its inode tells whether it was.
ino_t fileId()
{
    // When there is no file, stat leaves the zeroed struct alone and the id comes back as 0.
    struct stat info {};
    ::stat(QFile::encodeName(raw().fileName()).constData(), &info);
    return info.st_ino;
}

// The texts hold commas, double quotes and brackets on purpose: a settings file in INI form splits
// an unquoted comma into a list, and JSON must escape the quotes. A slip in either encoding
// changes the model that is read back.
UserLocationModel laboratory()
{
    return UserLocationModel::fromMap({{"userOrg", "Northside Main Lab"},
                                       {"organizationId", 2001},
                                       {"accountName", "Northside, \"Main\""},
                                       {"displayName", "Main Lab (Chicago)"},
                                       {"accountGuid", "8d5e2f10-4b7a-4c1e-9f3d-2a6b8c0d1e2f,1c2d"},
                                       {"accountId", 7001}});
}

} // namespace

// The tests share one SharedPref instance, so what it holds in memory outlives a test unless it is
// cleared. Most tests follow one path: store through a setter, call reload() to drop what is held,
// then read through the getter.
class TestSharedPref : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, which lets nothingStoredYet and the others
    // start from an empty store whatever ran before.
    void init() { test::clearPreferences(); }

    void nothingStoredYet()
    {
        SharedPref& prefs = SharedPref::instance();
        // Absence is nullopt, kept apart from an empty text or a stored false. The hoopers flag is
        // the exception: it has no absent state and starts as false.
        QCOMPARE(prefs.getLaboratory(), std::nullopt);
        QCOMPARE(prefs.getWorkStationId(), std::nullopt);
        QCOMPARE(prefs.getModuleName(), std::nullopt);
        QCOMPARE(prefs.getPrintingAgentId(), std::nullopt);
        QCOMPARE(prefs.getPrintConfiguration(), std::nullopt);
        QCOMPARE(prefs.getCaseAssemblyScanMode(), std::nullopt);
        QCOMPARE(prefs.gethoopersPreference(), false);
    }

    void valuesSurviveARestart()
    {
        SharedPref& prefs = SharedPref::instance();
        prefs.init();
        prefs.setLaboratory(laboratory());
        prefs.setWorkStationId("WS-GROSS-02");
        prefs.setModuleName(ModuleName::caseassembly);
        // The outer blanks must come back too, so nothing on the way may trim the text.
        prefs.setPrintingAgentId(" agent-7 ");
        prefs.setPrintConfiguration("10.0.4.17 (Cassette, Room 2)");
        // A stored false has to return as false and not as nullopt, which is why false is stored
        // here rather than true.
        prefs.setCaseAssemblyScanMode(false);
        prefs.sethoopersPreference(true);

        prefs.reload(); // as a new run would
        // Compared as models, so the test does not depend on the key order or spacing of the JSON
        // text.
        QCOMPARE(UserLocationModel::fromJson(*prefs.getLaboratory()), laboratory());
        QCOMPARE(UserLocationModel::fromJson(*prefs.getLaboratory()).accountId, 7001);
        QCOMPARE(prefs.getWorkStationId(), std::optional<QString>("WS-GROSS-02"));
        QCOMPARE(prefs.getModuleName(), std::optional<QString>("caseassembly"));
        QCOMPARE(prefs.getPrintingAgentId(), std::optional<QString>(" agent-7 "));
        QCOMPARE(prefs.getPrintConfiguration(), std::optional<QString>("10.0.4.17 (Cassette, Room 2)"));
        QCOMPARE(prefs.getCaseAssemblyScanMode(), std::optional<bool>(false));
        QCOMPARE(prefs.gethoopersPreference(), true);
    }

    // The preferences file is the user's alone, from its first write on.
    void preferencesFileIsTheUsersAlone()
    {
        // With the file gone, the first setter has to create it, and the second then writes to an
        // existing one. The reload keeps the instance from relying on what it read before the
        // removal.
        QFile::remove(raw().fileName());
        SharedPref::instance().reload();
        SharedPref::instance().setWorkStationId("WS-GROSS-02");
        SharedPref::instance().setModuleName(ModuleName::grossing);
        // Qt reports the current user's rights beside the owner's, so these bits are masked out. A
        // 0600 file reads as 0x6600 and leaves 0x6000, owner read and write; 0644 would leave
        // 0x6044 and fail.
        const QFileDevice::Permissions mode =
            QFileInfo(raw().fileName()).permissions() &
            ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        QCOMPARE(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // A value the preferences already hold is not written again (each write waits for the disk);
    // a changed one is, and a failed write is not taken for a stored value.
    void storingTheHeldValueWritesNothing()
    {
        SharedPref& prefs = SharedPref::instance();
        prefs.setModuleName(ModuleName::none);
        prefs.setWorkStationId("WS-1");
        prefs.setCaseAssemblyScanMode(false);
        // Taken after the first three writes, so an equal id later means that none of the three
        // repeated setters replaced the file.
        const ino_t written = fileId();
        prefs.setModuleName(ModuleName::none);
        prefs.setWorkStationId("WS-1");
        prefs.setCaseAssemblyScanMode(false);
        QCOMPARE(fileId(), written);
        // Bool false and the text "false" look alike in an INI file, so the held value must be
        // compared by type as well as by its text. The setter below is expected to write again.
        raw().setValue(SharedPref::kCaseAssemblyScanMode, "false"); // the same text, not a flag
        const ino_t rewritten = fileId();
        prefs.setCaseAssemblyScanMode(false);
        QVERIFY(fileId() != rewritten);
        prefs.setWorkStationId("WS-2");
        prefs.reload();
        QCOMPARE(prefs.getWorkStationId(), std::optional<QString>("WS-2"));
        QCOMPARE(prefs.getModuleName(), std::optional<QString>("none"));

        // A folder in the file's place fails the write; the same value is then not taken as
        // stored.
        const QString file = raw().fileName();
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkpath(file));
        // The guard also runs when a failed check leaves the test early. The folder goes first,
        // since the reload needs the path free; the reload then drops whatever the failed writes
        // left in memory.
        auto restore = qScopeGuard([&] {
            QDir().rmdir(file);
            prefs.reload();
        });
        QVERIFY_THROWS_EXCEPTION(SharedPrefError, prefs.setWorkStationId("WS-3"));
        // The repeat is the real check: had the first failure left "WS-3" as the held value, this
        // call would skip the write and throw nothing.
        QVERIFY_THROWS_EXCEPTION(SharedPrefError, prefs.setWorkStationId("WS-3"));
    }

    // Clearing stores an empty text instead of removing the key, so the getter answers "" here but
    // nullopt when nothing was ever stored.
    void clearedLaboratoryIsEmptyText()
    {
        SharedPref& prefs = SharedPref::instance();
        prefs.setLaboratory(laboratory());
        prefs.setLaboratory(std::nullopt);
        prefs.reload();
        QCOMPARE(prefs.getLaboratory(), std::optional<QString>(""));
    }

    void magazineFlagAnswersFromMemory()
    {
        SharedPref& prefs = SharedPref::instance();
        prefs.sethoopersPreference(true);
        // Changes the store behind the instance's back. The getter keeps answering true from
        // memory until reload() fetches the false.
        raw().setValue(SharedPref::kHoopersPreference, false);
        QCOMPARE(prefs.gethoopersPreference(), true);
        prefs.reload();
        QCOMPARE(prefs.gethoopersPreference(), false);
    }

    void valueOfAnotherTypeReachesTheCaller()
    {
        raw().setValue(SharedPref::kCaseAssemblyScanMode, "bulk");
        QVERIFY_THROWS_EXCEPTION(SharedPrefError, SharedPref::instance().getCaseAssemblyScanMode());
        raw().setValue(SharedPref::kHoopersPreference, 3);
        // Needed because this flag is answered from memory: without the reload the stored 3 would
        // never be looked at. The scan mode above is read without one.
        SharedPref::instance().reload();
        QVERIFY_THROWS_EXCEPTION(SharedPrefError, SharedPref::instance().gethoopersPreference());
    }

    void moduleNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("value");
        QTest::newRow("grossing") << "grossing" << int(ModuleName::grossing);
        QTest::newRow("embedding") << "embedding" << int(ModuleName::embedding);
        QTest::newRow("verification") << "verification" << int(ModuleName::verification);
        QTest::newRow("microtomy") << "microtomy" << int(ModuleName::microtomy);
        QTest::newRow("caseassembly") << "caseassembly" << int(ModuleName::caseassembly);
        QTest::newRow("receiving") << "receiving" << int(ModuleName::receiving);
        QTest::newRow("none") << "none" << int(ModuleName::none);
    }

    // Checks both directions for each row, so a name and its value cannot drift apart.
    void moduleNames()
    {
        QFETCH(QString, name);
        QFETCH(int, value);
        QCOMPARE(int(moduleNameFromString(name)), value);
        QCOMPARE(moduleNameToString(ModuleName(value)), name);
    }

    // Matching is exact: a capital letter or an added space is enough to miss. An unknown text
    // gives the same result as the stored name "none", so callers cannot tell the two apart.
    void unknownModuleNameIsNone()
    {
        for (const char* text : {"", "Grossing", "case assembly", "null"})
            QCOMPARE(moduleNameFromString(QString::fromUtf8(text)), ModuleName::none);
    }
};

QTEST_GUILESS_MAIN(TestSharedPref)
#include "tst_shared_pref.moc"
