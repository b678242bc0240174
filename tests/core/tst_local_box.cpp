// The encrypted local box with real SQLCipher and the real Secret Service of the test session.
#include "FailingStorage.h"
#include "FakeBackend.h"
#include "TestSupport.h"
#include "app/StartUp.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/models/JsonRead.h"
#include "data/services/local_box/LocalBoxService.h"
#include "data/services/local_box/LocalBoxes.h"
#include "data/services/local_box/bulk_scan/BulkScanItemAdapter.h"

#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <thread>

using namespace test;

namespace {

// Reads through whatever storage is current, so it sees a storage swapped in by a test. Gives
// nullopt when there is no entry, which is not the same as an entry holding an empty string.
std::optional<QString> storedKey()
{
    return result(SecureStorage::current().read(LocalBoxService::kKeyEntry));
}

// Parses the fixture afresh on each call, so a test may change its copy. Tests rely on at least
// two slides: the first has a creation time, the second has none and lacks some optional keys.
QList<BulkScanItem> fixtureSlides()
{
    QList<BulkScanItem> out;
    for (const QJsonValue& v :
         fake::FakeBackend::fixture("client/bulk_scan_slides.json").toObject()["content"].toArray())
        out.append(BulkScanItem::fromJson(v.toObject()));
    return out;
}

// The first slide before parsing, so that slideReadFails can spoil one key and hand the rest over
// intact.
QJsonObject fixtureSlideJson()
{
    return fake::FakeBackend::fixture("client/bulk_scan_slides.json")
        .toObject()["content"]
        .toArray()[0]
        .toObject();
}

// Opens the box file directly and counts its entries.
int countWithKey(const QByteArray& key)
{
    // A connection of its own, past the Box classes, so the count shows what the given raw key can
    // open on disk. A wrong key ends in a BoxError.
    auto db = SqlCipherDatabase::open(BoxStore::pathOf(LocalBoxService::kBulkScanBox), key);
    auto stmt = db->prepare("SELECT count(*) FROM entries;");
    stmt.step();
    return int(stmt.columnInt(0));
}

// Simulates a new process inside this one. The key entry in secure storage is not touched, so what
// changes across a restart comes from the run state or from the start itself, not from a lost key.
void restart()
{
    LocalBoxService::reset(); // the process ends: boxes closed, run secret gone
    result(StartUp::prepareStores());
}

} // namespace

// Qt Test runs the private slots in order of declaration, and a slot ending in _data supplies the
// rows for the slot of the same name. The temporary folder is shared by the whole run, so a box
// file written by one test is still there when the next one starts.
class TestLocalBox : public QObject {
    Q_OBJECT
    QTemporaryDir m_appData;

private slots:
    // Must run before the first prepareStores(): the box folder is resolved from APPDATA, and this
    // keeps the tests out of the user's own data.
    void initTestCase()
    {
        QVERIFY(m_appData.isValid());
        qputenv("APPDATA", m_appData.path().toLocal8Bit());
    }

    // Runs before each test and before each data row. Boxes are closed and the key entry removed,
    // but the box file stays, so a following start may meet a file encrypted under a key that is
    // gone.
    void init()
    {
        LocalBoxService::reset();
        result(SecureStorage::current().remove(LocalBoxService::kKeyEntry));
    }

    // The expected values fit a hash of h = h * 31 + code unit, printed as hex without leading
    // zeros. For "abc": 97 * 31 + 98 = 3105, then 3105 * 31 + 99 = 96354, which is 17862 in hex.
    void hashKey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("abc") << "abc"
                             << "17862";
        QTest::newRow("empty") << ""
                               << "0";
        // One UTF-16 unit, 0xe9, gives e9. Hashing the UTF-8 bytes c3 a9 instead would give 195 *
        // 31 + 169 = 6214, or 1846 in hex.
        QTest::newRow("non-ASCII code unit") << "é"
                                             << "e9";
        QTest::newRow("wraps, positive") << "S24-10442-A1-1"
                                         << "12ec81ef4c17ff06";
        // A negative result is written as a minus sign and the magnitude, not as the two's
        // complement bit pattern. Entries hashed with the other form would get different names.
        QTest::newRow("wraps, negative") << "S24-10442-B1-2_0f8c"
                                         << "-65ebca868c6832e6";
    }

    void hashKey()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(LocalBoxService::hashKey(text), expected);
    }

    // The rows fix three rules: backslashes become slashes, a relative path goes under APPDATA or
    // else under the support folder, and an absolute path ignores both.
    void storeFolder_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("appData"); // "-" for unset
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative under APPDATA") << "com.example\\CorvaLog"
                                                << "/home/u/Roaming"
                                                << "/home/u/Roaming/com.example/CorvaLog";
        QTest::newRow("relative without APPDATA") << "com.example\\CorvaLog"
                                                  << "-"
                                                  << "/support/com.example/CorvaLog";
        QTest::newRow("placeholder replaced") << "%APPDATA%\\CorvaLog"
                                              << "/home/u/Roaming"
                                              << "/home/u/Roaming/CorvaLog";
        // With the variable unset the placeholder is removed, not left as a folder name, and the
        // remaining CorvaLog is resolved like any relative path.
        QTest::newRow("placeholder dropped") << "%APPDATA%\\CorvaLog"
                                             << "-"
                                             << "/support/CorvaLog";
        QTest::newRow("absolute stays") << "/srv/corvalog"
                                        << "/home/u/Roaming"
                                        << "/srv/corvalog";
    }

    void storeFolder()
    {
        QFETCH(QString, configured);
        QFETCH(QString, appData);
        QFETCH(QString, expected);
        // Turns the "-" marker into nullopt. The environment value is passed in as an argument, so
        // the rows need not change the APPDATA set in initTestCase.
        const std::optional<QString> env = appData == "-" ? std::nullopt : std::optional<QString>(appData);
        QCOMPARE(LocalBoxService::resolveStoreFolder(configured, env, "/support"), expected);
    }

    // Depends on init() having reset the service, and deliberately makes no prepareStores() call.
    void entryKeysNeedTheKeyFirst()
    {
        // The try block is there to compare the message; QVERIFY_THROWS_EXCEPTION checks the type
        // alone.
        try {
            LocalBoxService::encryptKeySync("S24-1");
            QFAIL("no error");
        } catch (const BoxError& e) {
            QCOMPARE(e.message(), LocalBoxService::kNotInitialized);
        }
        QVERIFY_THROWS_EXCEPTION(BoxError, LocalBoxes::bulkScanBox());
    }

    // Follows a first start from no key entry to an encrypted file, then checks the file from
    // outside with the stored key, with a plain read and with a wrong key.
    void firstRunCreatesTheKey()
    {
        QCOMPARE(storedKey(), std::nullopt);
        result(StartUp::prepareStores());
        QCOMPARE(BoxStore::folder(), m_appData.path() + "/com.example/CorvaLog");
        const std::optional<QString> hex = storedKey();
        QVERIFY(hex);
        // 64 digits are 32 bytes, two digits to a byte.
        QVERIFY2(QRegularExpression("^[0-9a-f]{64}$").match(*hex).hasMatch(), "64 lower-case hex digits");
        QCOMPARE(LocalBoxes::bulkScanBox().length(), 0);

        // The box on disk is encrypted under exactly that key.
        LocalBoxes::bulkScanBox().put("k", fixtureSlides().first());
        LocalBoxService::reset();
        QCOMPARE(countWithKey(QByteArray::fromHex(hex->toLatin1())), 1);
        QFile file(BoxStore::pathOf(LocalBoxService::kBulkScanBox));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // An unencrypted SQLite file opens with this text in its first 16 bytes. The readAll()
        // below continues from byte 16, so the two checks together cover the whole file.
        const QByteArray head = file.read(16);
        QVERIFY(!head.startsWith("SQLite format 3"));
        QVERIFY(!file.readAll().contains("S24-10442"));
        // The wrong key has the right length of 32 bytes, so it is refused for its value and not
        // for its size.
        QVERIFY_THROWS_EXCEPTION(BoxError, countWithKey(QByteArray(32, '\x5a')));
    }

    // Three outcomes: a usable key is kept in silence, an empty entry counts as no key and is
    // replaced in silence, and an unusable one is replaced with a warning.
    void storedKeys_data()
    {
        const QByteArray key =
            QByteArray::fromHex("00ff10e1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d");
        const QString hex = QString::fromLatin1(key.toHex());
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("warning");
        QTest::newRow("lower case") << hex << true << false;
        QTest::newRow("upper case") << hex.toUpper() << true << false;
        // 65 characters: the first 64 make 32 bytes and the single one left over is dropped.
        QTest::newRow("odd final character ignored") << hex + "f" << true << false;
        QTest::newRow("empty entry") << "" << false << false;
        // Still 64 characters long, so only the digits are wrong. The next two rows have good
        // digits but 31 and 33 bytes.
        QTest::newRow("non-hex pair") << "zz" + hex.mid(2) << false << true;
        QTest::newRow("too short") << hex.left(62) << false << true;
        QTest::newRow("too long") << hex + "00" << false << true;
    }

    void storedKeys()
    {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        QFETCH(bool, warning);
        result(SecureStorage::current().write(LocalBoxService::kKeyEntry, stored));
        // Both branches test the warning. ignoreMessage fails the test if the message does not
        // come, and failOnWarning fails it if a matching one does.
        if (warning)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(LocalBoxService::kFallbackWarning));
        else
            QTest::failOnWarning(QRegularExpression("Could not access secure storage"));
        result(StartUp::prepareStores());
        LocalBoxes::bulkScanBox().put("k", fixtureSlides().first());
        LocalBoxService::reset();

        const QString now = *storedKey();
        if (kept) {
            // Compared without changing case or length: a usable key must not be rewritten in a
            // tidier form.
            QCOMPARE(now, stored); // left as it was
            // left(64) matters for the 65-character row: fromHex pairs digits from the right, so
            // the odd character would shift every pair and give another key.
            QCOMPARE(countWithKey(QByteArray::fromHex(stored.left(64).toLatin1())), 1);
        } else {
            QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(now).hasMatch());
            // New keys are lower case, so the stored text is lowered first; otherwise a mere
            // change of case would pass as a new key.
            QVERIFY(now != stored.toLower());
            QCOMPARE(countWithKey(QByteArray::fromHex(now.toLatin1())), 1);
        }
    }

    // A key that exists only in memory would leave a box that the next run cannot open, so
    // start-up has to end in an error with no box open.
    void keyThatCannotBeStoredStopsStartUp()
    {
        test::FailingStorage locked("locked");
        SecureStorage::setCurrent(&locked);
        // Declared after the storage object and so run before it is destroyed. It also runs when a
        // failed check returns early, so later tests do not use a dangling pointer.
        auto restore = qScopeGuard([] { SecureStorage::setCurrent(nullptr); });
        QTest::ignoreMessage(QtWarningMsg, qPrintable(LocalBoxService::kFallbackWarning));
        // Uses await() and not result(), because the error is wanted as a value to examine.
        const auto outcome = await(StartUp::prepareStores());
        QVERIFY(outcome.finished && outcome.error);
        try {
            std::rethrow_exception(outcome.error);
        } catch (const BoxError& e) {
            QCOMPARE(e.message(), LocalBoxService::kKeyRequired);
        }
        QVERIFY(!BoxStore::isOpen(LocalBoxService::kBulkScanBox));
    }

    void boxIsEmptyAfterEveryStart()
    {
        result(StartUp::prepareStores());
        const QList<BulkScanItem> slides = fixtureSlides();
        LocalBoxes::bulkScanBox().putAll({{"a", slides[0]}, {"b", slides[1]}});
        QCOMPARE(LocalBoxes::bulkScanBox().length(), 2);
        // The key stays the same across this restart, so the count of 0 shows that the start
        // empties the box, not that a new key made the old entries unreadable.
        restart();
        QCOMPARE(LocalBoxes::bulkScanBox().length(), 0);

        // Whatever an earlier run left in the file.
        LocalBoxService::reset();
        QFile junk(BoxStore::pathOf(LocalBoxService::kBulkScanBox));
        // The box was closed by the reset above, so nothing holds the file while it is
        // overwritten. The 4096 bytes are no database under any key, and the start must replace
        // them instead of failing.
        QVERIFY(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
        junk.write(QByteArray(4096, '\x7f'));
        junk.close();
        result(StartUp::prepareStores());
        QCOMPARE(LocalBoxes::bulkScanBox().length(), 0);
        // A length of 0 alone would not show that the new file works, so one entry goes through a
        // full write and read.
        LocalBoxes::bulkScanBox().put("a", slides[0]);
        QCOMPARE(LocalBoxes::bulkScanBox().get("a"), std::optional<BulkScanItem>(slides[0]));
    }

    // A box has one writer thread, the first to write it; another thread's write is refused and
    // changes nothing, its reads are served.
    void oneWriterThreadPerBox()
    {
        result(StartUp::prepareStores());
        const QList<BulkScanItem> slides = fixtureSlides();
        Box<BulkScanItem>& box = LocalBoxes::bulkScanBox();
        // This first write makes the main thread the writer, so it has to come before the other
        // thread starts.
        box.put("a", slides[0]);
        QStringList refused;
        std::optional<BulkScanItem> read;
        std::thread other([&] {
            // Catches inside the thread, because an exception that leaves a std::thread function
            // ends the whole process. The names collected show which calls were refused.
            const auto attempt = [&](const char* what, const std::function<void()>& write) {
                try {
                    write();
                } catch (const BoxError&) {
                    refused << what;
                }
            };
            attempt("put", [&] { box.put("b", slides[1]); });
            attempt("remove", [&] { box.remove("a"); });
            attempt("remove all", [&] { box.removeAll({"a"}); });
            attempt("clear", [&] { box.clear(); });
            read = box.get("a");
        });
        // After the join the main thread can read both captured variables without a lock. The
        // comparisons wait until here, so checks are made on the test's own thread.
        other.join();
        QCOMPARE(refused, QStringList({"put", "remove", "remove all", "clear"}));
        QCOMPARE(read, std::optional<BulkScanItem>(slides[0]));
        QCOMPARE(box.keys(), QStringList({"a"}));
        box.put("b", slides[1]); // the writer itself goes on
        QCOMPARE(box.length(), 2);
    }

    // The box folder and the box files are the user's alone, also when a looser folder was
    // left behind by an earlier run.
    void boxFilesAreTheUsersAlone()
    {
        result(StartUp::prepareStores());
        const QString folder = BoxStore::folder();
        LocalBoxService::reset();
        // Opens the folder to others for reading and entering, mode 705, to stand for the looser
        // folder. The start must tighten a folder that already exists, not just create new ones
        // properly.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
        // Removed so that the next start creates the file anew and its mode comes from that
        // creation.
        QFile::remove(BoxStore::pathOf(LocalBoxService::kBulkScanBox));
        result(StartUp::prepareStores());
        LocalBoxes::bulkScanBox().put("a", fixtureSlides()[0]);
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // On Unix, Qt reports the current user's rights in the User flags as well as the Owner
        // flags. They are masked out so that the result can be compared with owner flags alone.
        const auto mode = [](const QString& path) {
            return QFileInfo(path).permissions() &
                   ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        };
        QCOMPARE(mode(folder), ownerOnly | QFileDevice::ExeOwner);
        // Takes in every regular file in the folder, so any side file the database leaves next to
        // the box must be private too. The contains() check keeps the loop from passing on an
        // empty list.
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QVERIFY(files.contains(LocalBoxService::kBulkScanBox + ".db"));
        for (const QString& name : files)
            QCOMPARE(mode(QDir(folder).filePath(name)), ownerOnly);
    }

    // Entry keys must be repeatable within a run, or a stored slide could not be found again. They
    // also must not show the plain text.
    void entryKeysHoldForOneRun()
    {
        result(StartUp::prepareStores());
        const QString first = LocalBoxService::encryptKeySync("S24-10442-A1-1");
        QCOMPARE(LocalBoxService::encryptKeySync("S24-10442-A1-1"), first);
        QVERIFY(LocalBoxService::encryptKeySync("S24-10442-A1-2") != first);
        QVERIFY(LocalBoxService::encryptKeySync("") != first);
        QVERIFY(!first.contains("S24"));
        restart();
        // The stored box key survives the restart, so the change comes from the run secret. Entry
        // keys therefore must not be saved for a later run, which fits a box that starts empty.
        QVERIFY(LocalBoxService::encryptKeySync("S24-10442-A1-1") != first);
    }

    // Deleting the key entry affects only the next start. The open box and the entry keys go on
    // working until then.
    void signOutDropsTheKeyButNotTheOpenBox()
    {
        result(StartUp::prepareStores());
        const QString before = *storedKey();
        result(SessionManager::instance().deleteLocalCacheKey());
        QCOMPARE(storedKey(), std::nullopt);
        LocalBoxes::bulkScanBox().put(LocalBoxService::encryptKeySync("S24-1"), fixtureSlides().first());
        QCOMPARE(LocalBoxes::bulkScanBox().length(), 1);
        restart();
        // With no entry left, the restart makes a different key and also has to cope with a box
        // file written under the old one.
        QVERIFY(storedKey() && *storedKey() != before);
        QCOMPARE(LocalBoxes::bulkScanBox().length(), 0);
    }

    void boxEntries()
    {
        result(StartUp::prepareStores());
        Box<BulkScanItem>& box = LocalBoxes::bulkScanBox();
        const QList<BulkScanItem> slides = fixtureSlides();
        // Put in reverse order on purpose: keys() and values() must both follow the key order and
        // stay in step with each other.
        box.putAll({{"zeta", slides[0]}, {"alpha", slides[1]}});
        QCOMPARE(box.keys(), QStringList({"alpha", "zeta"})); // the store's own key order
        QCOMPARE(box.values(), QList<BulkScanItem>({slides[1], slides[0]}));
        QVERIFY(box.containsKey("zeta"));
        BulkScanItem changed = slides[0];
        changed.isSlideVerified = true;
        changed.verifiedSlides = 3;
        // Putting an existing key replaces its value, so the length stays at 2.
        box.put("zeta", changed);
        QCOMPARE(box.length(), 2);
        QCOMPARE(box.get("zeta"), std::optional<BulkScanItem>(changed));
        box.remove("alpha");
        QCOMPARE(box.get("alpha"), std::nullopt);
        box.clear();
        QCOMPARE(box.length(), 0);
    }

    // --- The bulk-scan record ---------------------------------------------------------------

    void slideFromReply()
    {
        const QList<BulkScanItem> slides = fixtureSlides();
        // The value is read from "priority" but written by toJson() as "isPriority". As "priority"
        // is required on reading, the output of toJson() cannot be fed back to fromJson().
        QCOMPARE(slides[0].isPriority, QString("STAT|#E15353"));
        QCOMPARE(slides[0].createdAt,
                 std::optional<QDateTime>(QDateTime(QDate(2024, 5, 2), QTime(9, 15, 30, 250), Qt::UTC)));
        QCOMPARE(slides[0].isDigitalPathEnabled, false);
        QCOMPARE(slides[0].overrideReason, QString("")); // null reads as ""
        // Missing optional keys.
        QCOMPARE(slides[1].displayLabel, QString(""));
        QCOMPARE(slides[1].overrideReason, QString(""));
        QCOMPARE(slides[1].isDigitalPathEnabled, true);
        QCOMPARE(slides[1].createdAt, std::nullopt);
        // copy() is not a plain duplicate: it fills in a creation time when there is none, so a
        // copy of an undated slide does not equal it.
        QVERIFY(slides[1].copy().createdAt.has_value());
        QCOMPARE(slides[1].isolateReason, QString(""));
        QCOMPARE(slides[1].isDuplicateSlide, false);

        const OrderedJson written = slides[0].toJson();
        // The number and the order of the keys are both fixed; positions 20 and 27 are spot checks
        // that would show a key moved or inserted before them.
        QCOMPARE(written.keys().size(), 35);
        QCOMPARE(written.keys().at(20), QString("isPriority"));
        QVERIFY(!written.contains("priority"));
        QCOMPARE(written.keys().at(27), QString("isolateReason"));
        QCOMPARE(written.value("createdAt").toJsonValue(), QJsonValue("2024-05-02T09:15:30.250Z"));
        // A missing date is written as an explicit null, so the key is still present.
        QCOMPARE(slides[1].toJson().value("createdAt").toJsonValue(), QJsonValue(QJsonValue::Null));
    }

    // Each row spoils one key. Values are not converted, so "2" is no number and 1 is no text. An
    // optional key may be missing, but if present it must have the right type.
    void slideReadFails_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("caseId null") << "caseId" << QJsonValue(QJsonValue::Null);
        QTest::newRow("priority missing") << "priority" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("jars as text") << "jars" << QJsonValue("2");
        QTest::newRow("jarSequence as number") << "jarSequence" << QJsonValue(1);
        QTest::newRow("isIsolated missing") << "isIsolated" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("createdAt not a date") << "createdAt" << QJsonValue("yesterday");
        QTest::newRow("displayLabel as number") << "displayLabel" << QJsonValue(5);
    }

    void slideReadFails()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject json = fixtureSlideJson();
        // Undefined is the marker for a missing key, which is a different case from a null value.
        if (value.isUndefined())
            json.remove(key);
        else
            json[key] = value;
        QVERIFY_THROWS_EXCEPTION(JsonReadError, BulkScanItem::fromJson(json));
    }

    void storedForm()
    {
        const BulkScanItemAdapter adapter;
        BoxWriter writer;
        adapter.write(writer, fixtureSlides()[0]);
        const QByteArray bytes = writer.bytes();
        // The record starts with a count of its fields; each field is then one index byte followed
        // by its value.
        QCOMPARE(quint8(bytes.at(0)), quint8(35));
        QCOMPARE(quint8(bytes.at(1)), quint8(0)); // field index 0 comes first

        // Cut short: the store's own error.
        BoxReader cut(bytes.left(bytes.size() - 3));
        // Dropping 3 bytes leaves the count at 35 while the data ends early, so the reader has to
        // notice the end itself.
        try {
            adapter.read(cut);
            QFAIL("no error");
        } catch (const BoxError& e) {
            QCOMPARE(e.message(), QString("Not enough bytes available."));
        }

        // A field the reader does not know is read and ignored.
        BoxWriter tail;
        tail.writeByte(40);
        tail.writeString("later field");
        QByteArray longer = bytes + tail.bytes();
        // The count must go from 35 to 36, or the reader would stop before the added field.
        longer[0] = char(36);
        BoxReader withExtra(longer);
        QCOMPARE(adapter.read(withExtra), fixtureSlides()[0]);

        // Without a creation time the record still reads; without a required field it does not.
        BulkScanItem undated = fixtureSlides()[1];
        BoxWriter w2;
        adapter.write(w2, undated);
        BoxReader r2(w2.bytes());
        QCOMPARE(adapter.read(r2), undated);
        BoxWriter missing;
        // A record with a count of 1 that holds field 0 alone, the case id. It is well formed, so
        // the error comes from the required fields that are absent.
        missing.writeByte(1);
        missing.writeByte(0);
        missing.writeInt(310442);
        BoxReader r3(missing.bytes());
        QVERIFY_THROWS_EXCEPTION(BoxError, adapter.read(r3));
    }

    // Fields after the first 35: repeated copies, other kinds, unknown tags.
    void storedFieldCopies_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("extra");
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("caseId");
        QTest::addColumn<bool>("dated");
        // Builds one field as bytes: its index, then whatever the callback writes. Fields can be
        // joined with + and appended to a full record.
        const auto field = [](int index, const std::function<void(BoxWriter&)>& value) {
            BoxWriter w;
            w.writeByte(quint8(index));
            value(w);
            return w.bytes();
        };
        const qint64 id = fixtureSlides()[0].caseId;
        QTest::newRow("last copy counts")
            << field(0, [](BoxWriter& w) { w.writeInt(7); }) << 1 << QString() << 7ll << true;
        // A null counts as a copy too, so it clears the date read earlier instead of being
        // skipped.
        QTest::newRow("null creation time after a date")
            << field(28, [](BoxWriter& w) { w.writeNull(); }) << 1 << QString() << id << false;
        QTest::newRow("creation time as text")
            << field(28, [](BoxWriter& w) { w.writeString("2024-05-02"); }) << 1
            << QString("Stored field 28 has the wrong type") << id << true;
        // The last copy decides even when it is the bad one. The row with a right copy after a
        // wrong one shows the reverse, so the type of a required field is judged by its final
        // copy.
        QTest::newRow("wrong kind after a right copy")
            << field(3, [](BoxWriter& w) { w.writeInt(3); }) << 1
            << QString("Stored field 3 is missing or has the wrong type") << id << true;
        QTest::newRow("null in a required field")
            << field(5, [](BoxWriter& w) { w.writeNull(); }) << 1
            << QString("Stored field 5 is missing or has the wrong type") << id << true;
        QTest::newRow("right copy after a wrong one")
            << field(3, [](BoxWriter& w) { w.writeInt(3); }) +
                   field(3, [](BoxWriter& w) { w.writeString(fixtureSlides()[0].facilityName); })
            << 2 << QString() << id << true;
        // The raw 9 stands where the value's type tag belongs. An unknown index with a proper
        // value can be skipped, but an unknown tag does not tell how many bytes to skip.
        QTest::newRow("unknown tag") << field(40, [](BoxWriter& w) { w.writeByte(9); }) << 1
                                     << QString("Unknown value type in a stored record") << id << true;
    }

    void storedFieldCopies()
    {
        QFETCH(QByteArray, tail);
        QFETCH(int, extra);
        QFETCH(QString, error);
        QFETCH(qint64, caseId);
        QFETCH(bool, dated);
        const BulkScanItemAdapter adapter;
        BoxWriter writer;
        adapter.write(writer, fixtureSlides()[0]);
        QByteArray bytes = writer.bytes() + tail;
        // Raises the count by the copies in the tail, for example to 37 for the row with two;
        // without this they would not be read.
        bytes[0] = char(35 + extra);
        BoxReader reader(bytes);
        // Handles both kinds of row. A row expecting an error fails if the read succeeds, and a
        // row expecting none fails in the catch, where the message is compared with an empty
        // string.
        try {
            const BulkScanItem read = adapter.read(reader);
            QVERIFY2(error.isEmpty(), "no error");
            QCOMPARE(read.caseId, caseId);
            QCOMPARE(read.createdAt.has_value(), dated);
            QCOMPARE(read.facilityName, fixtureSlides()[0].facilityName);
        } catch (const BoxError& e) {
            QCOMPARE(e.message(), error);
        }
    }

    // A row that cannot be read fails the read, and leaves the box readable and writable.
    void unreadableRowLeavesTheBoxUsable()
    {
        result(StartUp::prepareStores());
        Box<BulkScanItem>& box = LocalBoxes::bulkScanBox();
        const QList<BulkScanItem> slides = fixtureSlides();
        box.putAll({{"a", slides[0]}, {"b", slides[1]}, {"c", slides[1]}});
        // A second connection under the same key, used to damage one row behind the open box. It
        // stays open to the end, so a lock left by either side would show up in the later writes.
        auto other = SqlCipherDatabase::open(BoxStore::pathOf(LocalBoxService::kBulkScanBox),
                                             QByteArray::fromHex(storedKey()->toLatin1()));
        other->exec("UPDATE entries SET value = x'00' WHERE key = 'b';");

        // Two rounds, so that a statement left half run by the first failure would disturb the
        // second. The good row is read after each failure.
        for (int round = 0; round < 2; ++round) {
            QVERIFY_THROWS_EXCEPTION(BoxError, box.entries());
            QVERIFY_THROWS_EXCEPTION(BoxError, box.get("b"));
            QCOMPARE(box.get("a"), std::optional<BulkScanItem>(slides[0]));
        }
        // Another connection can write: no read was left open.
        other->exec("DELETE FROM entries WHERE key = 'b';");
        // The box sees the row deleted by the other connection, so its keys come from the file and
        // not from a copy in memory.
        QCOMPARE(box.keys(), QStringList({"a", "c"}));
        QCOMPARE(box.values(), QList<BulkScanItem>({slides[0], slides[1]}));
        box.put("d", slides[0]);
        QCOMPARE(box.length(), 3);
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestLocalBox)
#include "tst_local_box.moc"
