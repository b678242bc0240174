// The encrypted local box with bulk-scan records: putAll, get and entries at 10k, 50k and 100k
// items, against raw SQLCipher doing the same writes and reads of the same encoded bytes. Then
// bulk scanning's box operations at the same sizes, each against the 16 ms that the user-interface
// thread may spend on one of them (the writes themselves run on the source's worker).
#include "BenchReport.h"
#include "data/services/local_box/LocalBox.h"
#include "data/services/local_box/bulk_scan/BulkScanItem.h"
#include "data/services/local_box/bulk_scan/BulkScanItemAdapter.h"
#include "data/services/local_box/bulk_scan/BulkScanLocalSource.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/CaseAssemblyBulkBloc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>
#include <QTimer>
#include <sqlite3.h>

namespace {

const QByteArray kKey =
    QByteArray::fromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");

QList<std::pair<QString, BulkScanItem>> items(int count)
{
    QList<std::pair<QString, BulkScanItem>> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        BulkScanItem item;
        item.caseId = 300000 + i / 8;
        item.accessionNumber = QStringLiteral("S24-%1").arg(i / 8);
        item.pathologist = QStringLiteral("Dr. Imani Castell");
        item.facilityName = QStringLiteral("Lakeside Surgical Center");
        item.slideMaterialId = 900000 + i;
        item.slideSequenceLabel = QStringLiteral("S24-%1-A1-%2").arg(i / 8).arg(i % 8);
        item.procedureName = QStringLiteral("H&E");
        item.displayLabel = item.slideSequenceLabel;
        out.append({QStringLiteral("%1").arg(900000 + i), item});
    }
    return out;
}

// The same table, the same statements, the C API with nothing around it. A read that hands out
// records decodes the same bytes with the box's own decoder, since that is the work a caller
// asks for: the floor of "records out" is SQLite plus that decoding, not SQLite alone. Reading
// bytes only is kept beside it (bytesGet, bytesEntries) and printed for reference, outside the goals.
class RawBox {
public:
    explicit RawBox(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr);
        const QByteArray pragma = "PRAGMA key = \"x'" + kKey.toHex() + "'\";";
        exec(pragma.constData());
        exec("CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, type_id INTEGER NOT NULL, "
             "value BLOB NOT NULL);");
        // Kept prepared across look-ups, as the box keeps its own.
        sqlite3_prepare_v2(m_db, "SELECT type_id, value FROM entries WHERE key = ?1;", -1, &m_get, nullptr);
    }
    ~RawBox()
    {
        sqlite3_finalize(m_get);
        sqlite3_close(m_db);
    }
    void exec(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    void putAll(const QList<std::pair<QByteArray, QByteArray>>& rows)
    {
        exec("BEGIN IMMEDIATE;");
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(m_db, "INSERT OR REPLACE INTO entries (key, type_id, value) VALUES (?1, ?2, ?3);",
                           -1, &stmt, nullptr);
        for (const auto& [key, value] : rows) {
            sqlite3_bind_text(stmt, 1, key.constData(), int(key.size()), SQLITE_STATIC);
            sqlite3_bind_int64(stmt, 2, 1);
            sqlite3_bind_blob(stmt, 3, value.constData(), int(value.size()), SQLITE_STATIC);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        exec("COMMIT;");
    }
    std::optional<BulkScanItem> get(const QByteArray& key, const BulkScanItemAdapter& adapter)
    {
        std::optional<BulkScanItem> out;
        sqlite3_bind_text(m_get, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        if (sqlite3_step(m_get) == SQLITE_ROW) {
            BoxReader reader(view(m_get, 1));
            out = adapter.read(reader);
        }
        sqlite3_reset(m_get);
        return out;
    }
    QList<std::pair<QString, BulkScanItem>> entries(const BulkScanItemAdapter& adapter)
    {
        QList<std::pair<QString, BulkScanItem>> out;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT key, type_id, value FROM entries ORDER BY key;", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            BoxReader reader(view(stmt, 2));
            out.emplaceBack(QString::fromUtf8(view(stmt, 0)), adapter.read(reader));
        }
        sqlite3_finalize(stmt);
        return out;
    }
    // The former floors: a statement prepared per look-up, and bytes read but never decoded.
    qsizetype bytesGet(const QByteArray& key)
    {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT type_id, value FROM entries WHERE key = ?1;", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        qsizetype size = 0;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            size = sqlite3_column_bytes(stmt, 1);
        sqlite3_finalize(stmt);
        return size;
    }
    qsizetype bytesEntries()
    {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT key, type_id, value FROM entries ORDER BY key;", -1, &stmt, nullptr);
        qsizetype total = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            total += sqlite3_column_bytes(stmt, 2);
        sqlite3_finalize(stmt);
        return total;
    }

private:
    static QByteArrayView view(sqlite3_stmt* stmt, int column)
    {
        return {static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                sqlite3_column_bytes(stmt, column)};
    }
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_get = nullptr;
};

// A figure beside a floor outside the goals, for reference: bench.sh reads BENCH lines only.
void note(const QString& name, double project, double floor, const QString& unit)
{
    std::printf("NOTE %s: project %.3f %s, floor %.3f %s, ratio %.2f\n", qPrintable(name), project,
                qPrintable(unit), floor, qPrintable(unit), project / floor);
    std::fflush(stdout);
}

struct Side {
    std::function<void()> work;
    std::function<void()> prepare = {};
};

// Each side's fastest run, in milliseconds. The sides take turns, `perTurn` runs at a time, so
// that a busy spell on this shared machine falls on all of them alike; every other turn goes in
// reverse order, so that no side always follows another's disk writes.
QList<double> bestInTurns(int turns, int perTurn, const QList<Side>& sides)
{
    QList<double> best(sides.size(), 1e300);
    for (int turn = 0; turn < turns; ++turn)
        for (qsizetype n = 0; n < sides.size(); ++n) {
            const qsizetype i = turn % 2 ? sides.size() - 1 - n : n;
            best[i] = std::min(best[i], bench::bestMs(perTurn, sides[i].work, sides[i].prepare));
        }
    return best;
}

// The longest time the event loop did not turn while the task ran: its share of the UI thread.
double longestStallMs(const std::function<QCoro::Task<>()>& start)
{
    QEventLoop loop;
    bool done = false;
    QElapsedTimer sinceTurn;
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTurn.nsecsElapsed() / 1e6);
        sinceTurn.restart();
    });
    ticker.start();
    sinceTurn.start();
    [](const std::function<QCoro::Task<>()>& start, bool& done, QEventLoop& loop) -> QCoro::Task<> {
        co_await start();
        done = true;
        loop.quit();
    }(start, done, loop);
    if (!done)
        loop.exec();
    return std::max(longest, sinceTurn.nsecsElapsed() / 1e6);
}

void bulkSourceRows(int count, int rounds, const QList<std::pair<QString, BulkScanItem>>& records)
{
    const QString n = QString::number(count);
    const double frame = 16.0;
    const QByteArray secret(32, 'k');
    Box<BulkScanItem>& box = BoxStore::openBox<BulkScanItem>(QStringLiteral("bench_bulk_box"), kKey);
    {
        BulkScanLocalSource source(
            [&box]() -> Box<BulkScanItem>& { return box; },
            [secret](const QString& text) {
                return QString::fromLatin1(
                    QMessageAuthenticationCode::hash(text.toUtf8(), secret, QCryptographicHash::Sha256)
                        .toBase64());
            });
        QList<BulkScanItem> items;
        for (const auto& record : records)
            items.append(record.second);
        qsizetype sink = 0;

        double load = 1e300;
        for (int i = 0; i < rounds; ++i)
            load = std::min(load, longestStallMs([&]() -> QCoro::Task<> {
                                co_await source.replaceAll(items);
                                sink += source.getAllBulkList().size(); // the state's copy of the box
                            }));
        source.waitForWrites();
        bench::report("bulk box load, UI thread " + n, load, frame, 1.0, QStringLiteral("ms"));

        // A run's scans: one in a hundred slides verified.
        const int verified = std::max(1, count / 100);
        const double verification = bench::bestMs(1, [&] {
            for (int i = 0; i < verified; ++i) {
                BulkScanItem item = items.at(i * 100);
                item.isSlideVerified = true;
                source.updateSlideByLabelId(item.slideSequenceLabel, item);
                source.updateRemainSlideCountInBoxList(item.accessionNumber);
            }
        });
        bench::report("bulk box verification, UI thread " + n, verification / verified, frame, 1.0,
                      QStringLiteral("ms"));

        const QString probe = items.at(count / 2).slideSequenceLabel.toLower();
        const double scan = bench::bestMs(rounds * 100, [&] {
            sink += source.firstByMatchKey(probe).has_value();
            sink += source.findItemsByLabelId(items.at(count / 2).slideSequenceLabel).size();
        });
        bench::report("bulk box scan look-up, UI thread " + n, scan, frame, 1.0, QStringLiteral("ms"));

        const double duplicates = bench::bestMs(rounds, [&] {
            QHash<QString, int> labels;
            for (const BulkEntry& e : source.getVerifiedBulkList())
                ++labels[e.item.slideSequenceLabel];
            source.markSlideDuplicate(items.at(0).slideSequenceLabel);
            sink += labels.size();
        });
        bench::report("bulk box duplicate marking, UI thread " + n, duplicates, frame, 1.0,
                      QStringLiteral("ms"));

        const double list = bench::bestMs(rounds, [&] {
            sink += source.getVerifiedListForListView(BulkListGroupBy::byCase, QString()).size();
        });
        bench::report("bulk box verified list, UI thread " + n, list, frame, 1.0, QStringLiteral("ms"));

        const double body = bench::bestMs(rounds, [&] {
            sink += CaseAssemblyBulkBloc::saveBody(1001, 101, 5101, source.getVerifiedBulkList(), true, 7001)
                        .toBytes()
                        .size();
        });
        bench::report("bulk box save body, UI thread " + n, body, frame, 1.0, QStringLiteral("ms"));

        source.waitForWrites();
        if (sink == 0)
            std::printf("nothing read\n");
    }
    BoxStore::deleteBoxFromDisk(QStringLiteral("bench_bulk_box"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = bench::rounds(argc, argv, 3) < 3;
    const int rounds = quick ? 1 : 3;
    QTemporaryDir dir;
    BoxStore::init(dir.path());
    auto adapter = std::make_shared<BulkScanItemAdapter>();
    BoxStore::registerAdapter<BulkScanItem>(adapter);

    const QList<int> sizes = quick ? QList<int>{10000} : QList<int>{10000, 50000, 100000};
    for (int count : sizes) {
        const auto records = items(count);
        QList<std::pair<QByteArray, QByteArray>> encoded;
        for (const auto& [key, item] : records) {
            BoxWriter writer;
            adapter->write(writer, item);
            encoded.append({key.toUtf8(), writer.bytes()});
        }
        const QString n = QString::number(count);
        const QByteArray probe = encoded.at(count / 2).first;
        qsizetype sink = 0;

        Box<BulkScanItem>& box = BoxStore::openBox<BulkScanItem>(QStringLiteral("bench_box"), kKey);
        RawBox raw(dir.filePath(QStringLiteral("raw_%1.db").arg(count)));
        // Five turns even with --quick: one run of a disk write is at the mercy of the neighbours.
        const int turns = 5;
        const auto put =
            bestInTurns(turns, 1,
                        {{[&] { box.putAll(records); }, [&] { box.clear(); }},
                         {[&] { raw.putAll(encoded); }, [&] { raw.exec("DELETE FROM entries;"); }}});
        bench::report("local box putAll " + n, put[0], put[1], 1.2, QStringLiteral("ms"));

        const QString probeKey = QString::fromUtf8(probe);
        const auto get = bestInTurns(turns, rounds * 200,
                                     {{[&] { sink += box.get(probeKey).has_value(); }},
                                      {[&] { sink += raw.get(probe, *adapter).has_value(); }},
                                      {[&] { sink += raw.bytesGet(probe); }}});
        bench::report("local box get " + n, get[0] * 1000, get[1] * 1000, 1.2, QStringLiteral("us"));
        note("local box get " + n + " against bytes only, prepared per look-up", get[0] * 1000, get[2] * 1000,
             QStringLiteral("us"));

        const auto all = bestInTurns(turns, 1,
                                     {{[&] { sink += box.entries().size(); }},
                                      {[&] { sink += raw.entries(*adapter).size(); }},
                                      {[&] { sink += raw.bytesEntries(); }}});
        bench::report("local box entries " + n, all[0], all[1], 1.2, QStringLiteral("ms"));
        note("local box entries " + n + " against bytes only", all[0], all[2], QStringLiteral("ms"));
        BoxStore::deleteBoxFromDisk(QStringLiteral("bench_box"));
        if (sink == 0)
            return 1;
        bulkSourceRows(count, rounds, records);
    }
    return 0;
}
