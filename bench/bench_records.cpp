// Bulk-scan reply to records: the whole road of a large slide list (envelope and every row), against
// Qt's JSON parse alone.
#include "BenchReport.h"
#include "data/services/local_box/bulk_scan/BulkScanRemoteApi.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A reply of `count` rows shaped like the fake back end's slide fixture, each row distinct.
QByteArray reply(int count)
{
    // The path starts at the executable's folder, so the working directory does not matter.
    QFile fixture(
        QCoreApplication::applicationDirPath() +
        QStringLiteral("/" QUORVEX_BENCH_TO_SOURCE "/tools/fake-backend/data/client/bulk_scan_slides.json"));
    if (!fixture.open(QIODevice::ReadOnly))
        qFatal("bulk-scan fixture missing");
    const QJsonObject envelope = QJsonDocument::fromJson(fixture.readAll()).object();
    const QJsonArray samples = envelope.value(QStringLiteral("content")).toArray();
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        // The samples repeat in turn, so the fixture needs at least one row: its size is the
        // divisor.
        QJsonObject row = samples.at(i % samples.size()).toObject();
        // Eight consecutive rows share a case: rows 0 to 7 get 300000, and row 8 starts 300001
        // with the label S24-1-A1-0. The material id below differs on every row.
        row.insert(QStringLiteral("caseId"), 300000 + i / 8);
        row.insert(QStringLiteral("slideMaterialId"), 900000 + i);
        row.insert(QStringLiteral("slideSequenceLabel"),
                   QStringLiteral("S24-%1-A1-%2").arg(i / 8).arg(i % 8));
        rows.append(row);
    }
    // Starting from the fixture's envelope keeps its other fields; only the content is replaced.
    QJsonObject out = envelope;
    out.insert(QStringLiteral("content"), rows);
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = bench::rounds(argc, argv, 6);
    const QByteArray body = reply(50000);

    // Both timed lambdas add to this and it is read after them, so the optimiser cannot drop the
    // parsing as unused.
    qsizetype sink = 0;
    const double floor =
        bench::bestMs(rounds, [&] { sink += QJsonDocument::fromJson(body).object().size(); });
    // Takes the same bytes as the floor, so the gap between the two times is what building the
    // records costs beyond Qt's parse.
    const double project = bench::bestMs(rounds, [&] {
        const std::optional<QList<BulkScanItem>> items = BulkScanRemoteApi::readSlidesReply(body);
        sink += items ? items->size() : 0;
    });
    if (sink == 0)
        return 1;
    bench::report(QStringLiteral("bulk-scan reply to records, 50000 rows"), project, floor, 1.5,
                  QStringLiteral("ms"));
    return 0;
}
