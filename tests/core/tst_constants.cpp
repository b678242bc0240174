/*
 * Checks the text formatters and the fixed wording that Constants and TextConstants supply. Both
 * data-driven tests work in pairs: Qt Test calls the function ending in _data to fill a table,
 * then runs the slot of the same name once per row. Formatter rows carry a name, an input and the
 * expected output, and the slot turns the name into a formatter. Message rows already hold the
 * finished text, so their slot only compares. The image type list is checked directly, without a
 * table.
 */
#include "data/Constants.h"

#include <QtTest>

class TestConstants : public QObject {
    Q_OBJECT
private slots:
    // The first column must match a key of the table in formatters(), because that key selects the
    // formatter the row runs through.
    void formatters_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        // The second dot ends the number, so ".3" is lost rather than joined on.
        QTest::newRow("decimal keeps the leading number") << "decimal"
                                                          << "12.5.3"
                                                          << "12.5";
        // A letter in front gives an empty result instead of 12, unlike the "number" formatter,
        // which picks digits out from between letters.
        QTest::newRow("decimal must start at the beginning") << "decimal"
                                                             << "a12"
                                                             << "";
        // The order of steps shows here: matching the number before removing the break would stop
        // at "1".
        QTest::newRow("decimal drops line breaks first") << "decimal"
                                                         << "1\n2.5"
                                                         << "12.5";
        QTest::newRow("decimal limit 10") << "decimal"
                                          << "123456789012"
                                          << "1234567890";
        QTest::newRow("dimensions limit 10") << "dimensions"
                                             << "123456789012"
                                             << "1234567890";
        // Here a foreign character is skipped and does not end the match: "1,5x2.0" loses the
        // comma and the x and closes up to "152.0".
        QTest::newRow("dimensions digits and dot") << "dimensions"
                                                   << "1,5x2.0"
                                                   << "152.0";
        QTest::newRow("accession drops space and tilde") << "accession"
                                                         << "S24 -12~3"
                                                         << "S24-123";
        QTest::newRow("accession drops pasted line break") << "accession"
                                                           << "S24\n-1\r"
                                                           << "S24-1";
        // This input holds every ASCII punctuation mark except the tilde, and all of it must pass
        // unchanged.
        QTest::newRow("accession keeps printable ASCII") << "accession"
                                                         << "A!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}"
                                                         << "A!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}";
        QTest::newRow("free text keeps line break") << "free"
                                                    << "a\nb"
                                                    << "a\nb";
        // The carriage return is dropped although the line feed in the row above is kept.
        QTest::newRow("free text drops accents, tabs, tilde") << "free"
                                                              << "caf\u00e9\t~ok\r"
                                                              << "cafok";
        QTest::newRow("free text keeps space") << "free"
                                               << "a b"
                                               << "a b";
        QTest::newRow("login") << "login"
                               << "jane.doe_1@lab org!"
                               << "jane.doe_1@laborg";
        // Dot and comma survive, while the space, the semicolon and the line break go, which pulls
        // 3 and 4 together.
        QTest::newRow("prostate") << "prostate"
                                  << "1.2, 3;4\n"
                                  << "1.2,34";
        // The limit counts what is left after filtering: "12a34" becomes 1234, then 123. Cutting
        // to three characters first would leave only 12.
        QTest::newRow("numbers limit 3") << "number"
                                         << "12a34"
                                         << "123";
        QTest::newRow("cores limit 5") << "cores"
                                       << "1234567"
                                       << "12345";
        // Same order as above: 987 is cut to 98, whereas cutting "9x87" first would leave a single
        // 9.
        QTest::newRow("fragments limit 2") << "fragments"
                                           << "9x87"
                                           << "98";
        // These are Arabic-Indic digits, which QChar::isDigit accepts, so the formatter has to
        // test for the range 0 to 9 itself.
        QTest::newRow("non-ASCII digits are not digits") << "number"
                                                         << "\u0661\u0662"
                                                         << "";
    }

    void formatters()
    {
        QFETCH(QString, which);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The table stores addresses, so the accessors have to return references to objects that
        // outlive this call, not temporaries.
        const QHash<QString, const InputFormatters*> table{
            {"decimal", &Constants::numPadInputFormattersWithDecimal()},
            {"dimensions", &Constants::dimensionsInputFormatters()},
            {"accession", &Constants::accessionNumberInputFormatters()},
            {"free", &Constants::onlyLettersNumbersAndSpecialCharacters()},
            {"login", &Constants::loginInputFormatters()},
            {"prostate", &Constants::prostateLengthFormatter()},
            {"number", &Constants::onlyNumberInputFormatters()},
            {"cores", &Constants::coresInputFormatters()},
            {"fragments", &Constants::fragementInputFormatters()},
        };
        QCOMPARE(table.value(which)->apply(input), expected);
    }

    void imageTypes()
    {
        // QStringList compares position by position, so a reordered list fails as well as a
        // changed one.
        QCOMPARE(Constants::supportedImagesTypes(),
                 QStringList({"gif", "tif", "tiff", "jpg", "jpeg", "bmp", "png", "heic", "heif"}));
    }

    void assignmentTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The messages put curly quotes around the button label; a plain ASCII quote would not
        // compare equal.
        const QString open = QString(QChar(0x201C));
        const QString close = QString(QChar(0x201D));
        // The argument is the button label and is placed between the quotes as given. This row
        // passes a different label from the others, so a hard-coded one would fail.
        QTest::newRow("threshold, no full stop")
            << TextConstants::thresholdOnly("Force Assign")
            << "Selected pathologist has reached their threshold limit. To continue, click " + open +
                   "Force Assign" + close + " or select another available pathologist";
        QTest::newRow("licensure, no full stop")
            << TextConstants::licensureOnly("Assign")
            << "Selected pathologist is not licensed for the ordering facility's state. To continue, click " +
                   open + "Assign" + close + " or select another available pathologist";
        // This message ends with a full stop and the two above do not; the comparison is exact, so
        // the difference has to stay.
        QTest::newRow("out of office, full stop")
            << TextConstants::outOfOfficeOnly("Assign")
            << "Selected pathologist is currently out of office. To continue, click " + open + "Assign" +
                   close + " or select another available pathologist.";
        // Both reasons share one sentence, joined by "and is currently", instead of being two
        // messages in a row.
        QTest::newRow("both, full stop")
            << TextConstants::licensureAndOutOfOffice("Assign")
            << "Selected pathologist is not licensed for the ordering facility's state and is currently out "
               "of "
               "office. To continue, click " +
                   open + "Assign" + close + " or select another available pathologist.";
    }

    void assignmentTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The moc include that follows is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestConstants)
#include "tst_constants.moc"
