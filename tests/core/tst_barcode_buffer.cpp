// Cutting scanner key strokes into codes by timing, and the normalisation of scanned texts.
#include "utils/BarcodeBuffer.h"
#include "utils/Clock.h"

#include <QtTest>

// Replays scripted key strokes against a manual clock, so the gaps between keys are exact and no
// test waits in real time. Each timing row feeds its steps to a new buffer and compares the codes
// handed out, in order, with the expected list. The normalisation rows check one scanned text
// against one result.
class TestBarcodeBuffer : public QObject {
    Q_OBJECT
    ManualClock clock;

private slots:
    void init() { Utils::setClock(&clock); }
    void cleanup() { Utils::setClock(nullptr); }

    // Each step is "<ms since the previous key>:<text>"; "\n" is the end key.
    void timing_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("burst 20 ms apart")
            << QStringList{"0:A", "20:B", "20:1", "20:\n"} << QStringList{"AB1"};
        QTest::newRow("250 ms pause after B")
            << QStringList{"0:A", "20:B", "250:1", "20:\n"} << QStringList{"1"};
        QTest::newRow("Enter alone") << QStringList{"0:\n"} << QStringList{""};
        // The pause drops "AB", yet the end key still hands out a code, which is then empty.
        QTest::newRow("Enter after a long pause") << QStringList{"0:A", "20:B", "201:\n"} << QStringList{""};
        QTest::newRow("exactly 200 ms keeps the code")
            << QStringList{"0:A", "200:B", "200:\n"} << QStringList{"AB"};
        // The limit is inclusive: a gap of 200 ms keeps "A", one more millisecond discards it.
        QTest::newRow("201 ms starts a new code") << QStringList{"0:A", "201:B", "10:\n"} << QStringList{"B"};
        QTest::newRow("two scans in a row")
            << QStringList{"0:J", "5:1", "5:\n", "5:J", "5:2", "5:\n"} << QStringList{"J1", "J2"};
        QTest::newRow("not trimmed") << QStringList{"0: ", "5:A", "5: ", "5:\n"} << QStringList{" A "};
    }
    void timing()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, codes);
        BarcodeBuffer buffer;
        QStringList got;
        for (const QString& step : steps) {
            // The first colon ends the number: "250:1" is a wait of 250 ms and then the key "1".
            const qsizetype colon = step.indexOf(':');
            // The clock has to move before the key is delivered, because the buffer judges the gap
            // when the key arrives.
            clock.advance(step.left(colon).toLongLong());
            // An empty code is still a value and is collected; only keys that complete nothing are
            // skipped.
            if (auto code = buffer.onKeyEvent(step.mid(colon + 1)))
                got << *code;
        }
        QCOMPARE(got, codes);
    }

    void normalisation_data()
    {
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<QString>("expected");
        QTest::newRow("colon and underscore") << " S24_123:A1 \r"
                                              << "S24-123;A1";
        QTest::newRow("already clean") << "S24-1;2"
                                       << "S24-1;2";
        QTest::newRow("blank") << "   "
                               << "";
    }
    void normalisation()
    {
        QFETCH(QString, scanned);
        QFETCH(QString, expected);
        QCOMPARE(Utils::normalizeBarcode(scanned), expected);
    }
};

QTEST_GUILESS_MAIN(TestBarcodeBuffer)
#include "tst_barcode_buffer.moc"
