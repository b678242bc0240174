// Reading a typical list reply and writing an ordered body, the work behind every scan.
#include "data/models/CommonResponseModel.h"
#include "data/models/JsonRead.h"
#include "data/models/OrderedJson.h"

#include <QtTest>

// Times JSON work in both directions: a 500-row envelope parsed and read row by row, and a 50-key
// ordered body built and turned into bytes. The two slots share no state, and each checks its
// result inside the timed loop.
class BenchJson : public QObject {
    Q_OBJECT
private slots:
    void readEnvelopeWith500Rows()
    {
        QJsonArray rows;
        for (int i = 0; i < 500; ++i)
            rows.append(QJsonObject{
                {"slideId", i}, {"label", QStringLiteral("S24-%1 A1").arg(i)}, {"verified", i % 2 == 0}});
        // Built before the timed block, so only reading is measured; toJson() indents by default,
        // so the parser also walks that whitespace.
        const QByteArray body = QJsonDocument(QJsonObject{{"status", "Success"}, {"content", rows}}).toJson();
        // The ids add up to 0 + 1 + ... + 499 = 124750, so a sum of 0 means no id was read.
        QBENCHMARK
        {
            const auto envelope = CommonResponseModel::fromJson(json::parseObject(body));
            qint64 sum = 0;
            for (const QJsonValue& row : envelope.contentArray())
                sum += json::integer(row.toObject(), QStringLiteral("slideId"));
            QVERIFY(sum > 0);
        }
    }

    void writeOrderedBody()
    {
        QBENCHMARK
        {
            OrderedJson body;
            for (int i = 0; i < 50; ++i)
                body.insert(QStringLiteral("key%1").arg(i), i);
            QVERIFY(!body.toBytes().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(BenchJson)
#include "bench_json.moc"
