// The encrypted local box with bulk-scan records: putAll, get and entries at 10k, 50k and 100k
// items, against raw SQLCipher doing the same writes and reads of the same encoded bytes.
#include "BenchReport.h"
#include "data/services/local_box/LocalBox.h"
#include "data/services/local_box/bulk_scan/BulkScanItem.h"
#include "data/services/local_box/bulk_scan/BulkScanItemAdapter.h"

#include <QCoreApplication>
#include <QTemporaryDir>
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

// The same table, the same statements, the C API with nothing around it.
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
    }
    ~RawBox() { sqlite3_close(m_db); }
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
    qsizetype get(const QByteArray& key)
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
    qsizetype entries()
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
    sqlite3* m_db = nullptr;
};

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
        const double boxPut = bench::bestMs(
            rounds, [&] { box.putAll(records); }, [&] { box.clear(); });
        const double rawPut = bench::bestMs(
            rounds, [&] { raw.putAll(encoded); }, [&] { raw.exec("DELETE FROM entries;"); });
        bench::report("local box putAll " + n, boxPut, rawPut, 1.2, QStringLiteral("ms"));

        const QString probeKey = QString::fromUtf8(probe);
        const double boxGet = bench::bestMs(rounds * 200, [&] { sink += box.get(probeKey).has_value(); });
        const double rawGet = bench::bestMs(rounds * 200, [&] { sink += raw.get(probe); });
        bench::report("local box get " + n, boxGet * 1000, rawGet * 1000, 1.2, QStringLiteral("us"));

        const double boxAll = bench::bestMs(rounds, [&] { sink += box.entries().size(); });
        const double rawAll = bench::bestMs(rounds, [&] { sink += raw.entries(); });
        bench::report("local box entries " + n, boxAll, rawAll, 1.2, QStringLiteral("ms"));
        BoxStore::deleteBoxFromDisk(QStringLiteral("bench_box"));
        if (sink == 0)
            return 1;
    }
    return 0;
}
