/*
 * Checks how Utils turns a date-time text of one zone into a differently formatted text of
 * another. The zone pair is shared state inside Utils: setTimeZones stores it and
 * getConvertedDateTime reads it, so a test sets the zones first and passes only the text. The
 * table rows fix the visible results, among them clock changes and names or texts that cannot be
 * converted. timeConversion is checked apart from that state, since it takes both zone names and
 * the instant as arguments and gives minutes.
 */
#include "utils/DateTimeUtils.h"

#include <QtTest>

class TestTimeZones : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this after each test function and also after each table row. Zones left over
    // from a row would make the first check of nothingIsConvertedBeforeTheZonesAreSet fail.
    void cleanup() { Utils::clearTimeZones(); }

    void convertedDateTime_data()
    {
        // The input is read in applicationZone and the expected text is in userZone. This is the
        // reverse of the argument order of setTimeZones.
        QTest::addColumn<QString>("applicationZone");
        QTest::addColumn<QString>("userZone");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        // 13:07 Central is 14:07 Eastern, written as 02:07 PM; the seconds are dropped.
        QTest::newRow("central to eastern, winter") << "central standard time"
                                                    << "eastern standard time"
                                                    << "2024-03-05 13:07:45"
                                                    << "03/05/2024 02:07 PM";
        // 01:30 minus three hours is 22:30 of the day before, so the date has to be worked out
        // together with the time.
        QTest::newRow("eastern to pacific moves the date back") << "eastern standard time"
                                                                << "pacific standard time"
                                                                << "2024-03-05 01:30:00"
                                                                << "03/04/2024 10:30 PM";
        // No shift, but the pattern still changes: the hour 00 of the input becomes 12 AM.
        QTest::newRow("same zone only reformats") << "eastern standard time"
                                                  << "eastern standard time"
                                                  << "2024-12-31 00:05:00"
                                                  << "12/31/2024 12:05 AM";
        // 23:30 plus one hour is 00:30 on the next day. The mixed letter case must find the same
        // zones as the lower-case names do.
        QTest::newRow("zone names in any letter case") << "Central Standard Time"
                                                       << "EASTERN standard time"
                                                       << "2024-01-10 23:30:00"
                                                       << "01/11/2024 12:30 AM";
        // A name that is not known gives no shift, yet the text is reformatted. Only a text that
        // cannot be read comes back untouched.
        QTest::newRow("unknown zone only reformats") << "mars standard time"
                                                     << "eastern standard time"
                                                     << "2024-07-01 12:00:00"
                                                     << "07/01/2024 12:00 PM";

        // Real rules: a pair without Eastern is converted too (a fixed table said 12/31/2024 12:05 AM).
        QTest::newRow("central to pacific") << "central standard time"
                                            << "pacific standard time"
                                            << "2024-12-31 00:05:00"
                                            << "12/30/2024 10:05 PM";
        // Mountain is seven hours behind UTC in winter and Alaska nine, so 08:00 becomes 06:00.
        QTest::newRow("mountain to alaskan") << "mountain standard time"
                                             << "alaskan standard time"
                                             << "2024-02-01 08:00:00"
                                             << "02/01/2024 06:00 AM";
        // Real rules: Hawaii keeps standard time all year, so in summer it is 6 hours behind Eastern, not 5.
        QTest::newRow("eastern to hawaiian in summer") << "eastern standard time"
                                                       << "hawaiian standard time"
                                                       << "2024-07-01 12:00:00"
                                                       << "07/01/2024 06:00 AM";
        // March: New York moves its clocks an hour before Chicago does. At 01:30 in Chicago New York
        // already reads 03:30 (a fixed offset said 02:30, a time that does not exist there that day).
        QTest::newRow("March change, central to eastern") << "central standard time"
                                                          << "eastern standard time"
                                                          << "2024-03-10 01:30:00"
                                                          << "03/10/2024 03:30 AM";
        // By noon both coasts are on summer time, so the distance is three hours again: 12:00
        // becomes 09:00.
        QTest::newRow("after the March change") << "eastern standard time"
                                                << "pacific standard time"
                                                << "2024-03-10 12:00:00"
                                                << "03/10/2024 09:00 AM";
        // November: New York has fallen back, Los Angeles not yet, so they are two hours apart
        // (a fixed offset said 11/02/2024 11:30 PM).
        QTest::newRow("November change, eastern to pacific") << "eastern standard time"
                                                             << "pacific standard time"
                                                             << "2024-11-03 02:30:00"
                                                             << "11/03/2024 12:30 AM";
        // Both zones are back on standard time: 09:15 plus three hours is 12:15, and the hour 12
        // is written as PM.
        QTest::newRow("after the November change") << "pacific standard time"
                                                   << "eastern standard time"
                                                   << "2024-11-04 09:15:00"
                                                   << "11/04/2024 12:15 PM";
        // Windows names whose abbreviation is in capitals, stored in lower case like all others.
        QTest::newRow("central to us eastern") << "central standard time"
                                               << "us eastern standard time"
                                               << "2024-01-10 12:00:00"
                                               << "01/10/2024 01:00 PM";
        // Eastern is five hours behind UTC in January, so 12:00 becomes 07:00.
        QTest::newRow("utc to eastern") << "utc"
                                        << "eastern standard time"
                                        << "2024-01-10 12:00:00"
                                        << "01/10/2024 07:00 AM";
        // This Windows name stands for London, which has summer time: 18:00 there is 17:00 UTC,
        // and Central in summer is five hours behind that, 12:00. Read as plain UTC it would give
        // 01:00 PM.
        QTest::newRow("gmt to central in summer") << "gmt standard time"
                                                  << "central standard time"
                                                  << "2024-07-01 18:00:00"
                                                  << "07/01/2024 12:00 PM";
        // Fractions of a second, as upload records carry them: read and dropped with the seconds.
        QTest::newRow("milliseconds") << "central standard time"
                                      << "eastern standard time"
                                      << "2026-03-05 09:07:02.041"
                                      << "03/05/2026 10:07 AM";
        // A fraction of one digit must be read as well as one of three.
        QTest::newRow("tenths") << "central standard time"
                                << "eastern standard time"
                                << "2026-03-05 09:10:44.5"
                                << "03/05/2026 10:10 AM";
        // Six digits are finer than the milliseconds a QTime holds, and the text must still be
        // read. 23:07 plus one hour also crosses midnight.
        QTest::newRow("microseconds") << "central standard time"
                                      << "eastern standard time"
                                      << "2026-03-05 23:07:02.041123"
                                      << "03/06/2026 12:07 AM";
    }

    void convertedDateTime()
    {
        QFETCH(QString, applicationZone);
        QFETCH(QString, userZone);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The user's zone comes first. Swapped, "central to eastern, winter" would give 12:07 PM
        // instead of 02:07 PM.
        Utils::setTimeZones(userZone, applicationZone);
        QCOMPARE(Utils::getConvertedDateTime(input), expected);
    }

    void unconvertibleTextsComeBackAsGiven_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("empty") << "";
        QTest::newRow("other pattern") << "03/05/2024";
        QTest::newRow("date only") << "2024-03-05";
        // This one fits the pattern, but February 2024 has 29 days, so the pattern alone does not
        // decide.
        QTest::newRow("impossible date") << "2024-02-30 10:00:00";
        // The whole text has to match; a readable beginning is not enough.
        QTest::newRow("trailing text") << "2024-03-05 13:07:45 UTC";
    }

    void unconvertibleTextsComeBackAsGiven()
    {
        QFETCH(QString, input);
        // Both zones are known and differ, so only the text itself can be the reason that nothing
        // is converted.
        Utils::setTimeZones("eastern standard time", "central standard time");
        QCOMPARE(Utils::getConvertedDateTime(input), input);
    }

    void nothingIsConvertedBeforeTheZonesAreSet()
    {
        QVERIFY(!Utils::userTimeZone());
        // Without zones a readable text is not even reformatted, unlike with an unknown zone name.
        QCOMPARE(Utils::getConvertedDateTime("2024-03-05 13:07:45"), QString("2024-03-05 13:07:45"));
        Utils::setTimeZones("Eastern Standard Time", "Central Standard Time");
        // The names are kept in lower case, whatever case they were set in.
        QCOMPARE(Utils::userTimeZone(), QString("eastern standard time"));
        QCOMPARE(Utils::applicationTimeZone(), QString("central standard time"));
    }

    void timeConversionFollowsTheSeason()
    {
        // The instants are given in UTC, so the machine's own zone has no part in which offsets
        // apply.
        const QDateTime winter(QDate(2024, 1, 15), QTime(12, 0), QTimeZone::utc());
        const QDateTime summer(QDate(2024, 7, 15), QTime(12, 0), QTimeZone::utc());
        // The result is the second zone's offset minus the first's: -300 minus -360 gives 60.
        QCOMPARE(Utils::timeConversion("central standard time", "eastern standard time", winter), 60);
        QCOMPARE(Utils::timeConversion("eastern standard time", "hawaiian standard time", winter), -300);
        // Eastern moves to four hours behind UTC in summer and Hawaii stays at ten, hence -360
        // where winter has -300.
        QCOMPARE(Utils::timeConversion("eastern standard time", "hawaiian standard time", summer), -360);
        QCOMPARE(Utils::timeConversion("pacific standard time", "eastern standard time", summer), 180);
        QCOMPARE(Utils::timeConversion("eastern standard time", "eastern standard time", summer), 0);
        // An unknown name gives 0, the same answer as two equal zones.
        QCOMPARE(Utils::timeConversion("eastern standard time", "nowhere", summer), 0);
    }
};

QTEST_GUILESS_MAIN(TestTimeZones)
#include "tst_timezones.moc"
