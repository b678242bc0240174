// A user's name written in a format code.
#include "view/profile_information/bloc/NameFormat.h"

#include <QtTest>

// Checks how a format code and six name parts turn into the text shown for a user, with one table
// row for each case. format_data fills the rows and Qt Test then runs format once per row, so
// column names and types must agree between the two. format packs a row into NameParts and an
// optional stored code, calls generateNameFormat and compares the text.
class TestNameFormat : public QObject {
    Q_OBJECT
private slots:
    void format_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("fields"); // title, first, last, middle, qualification, alias
        QTest::addColumn<QString>("stored");     // stored display code; "-" for none
        QTest::addColumn<QString>("expected");

        QTest::newRow("L, F M") << "L, F M" << QStringList{"", "John", "Smith", "", "", ""} << "-"
                                << "Smith, John";
        QTest::newRow("F M. L with middle") << "F M. L" << QStringList{"", "Anna", "Cole", "B", "", ""} << "-"
                                            << "Anna B. Cole";
        // A missing part takes its own punctuation and blank with it: "F M. L" without a middle
        // name gives "Anna Cole", not "Anna . Cole".
        QTest::newRow("F M. L without middle")
            << "F M. L" << QStringList{"", "Anna", "Cole", "", "", ""} << "-"
            << "Anna Cole";
        QTest::newRow("S F L, D") << "S F L, D" << QStringList{"Dr.", "Ana", "Ruiz", "", "MD", ""} << "-"
                                  << "Dr. Ana Ruiz, MD";
        QTest::newRow("I.T.") << "I.T." << QStringList{"", "Mary", "Jones", "", "", ""} << "-"
                              << "M.J.";
        QTest::newRow("symbol in a name becomes a blank")
            << "F L" << QStringList{"", "Jo#n", "Ray", "", "", ""} << "-"
            << "Jo n Ray";
        // With an empty code the stored code itself comes back, so the result is the text "F L"
        // and not "Ann Lee".
        QTest::newRow("empty code gives the stored code")
            << "" << QStringList{"", "Ann", "Lee", "", "", ""} << "F L"
            << "F L";
        QTest::newRow("empty code, nothing stored") << "" << QStringList{"", "Ann", "Lee", "", "", ""} << "-"
                                                    << "Ann Lee";
        // Inserted text must not be read as code again: "Lee" and "Sam" begin with L and S, which
        // are code letters themselves.
        QTest::newRow("letters inside parts are not code")
            << "L F" << QStringList{"", "Sam", "Lee", "", "", ""} << "-"
            << "Lee Sam";
        QTest::newRow("alias and lower-case letters copied")
            << "A (f)" << QStringList{"", "Sam", "", "", "", "Sammy"} << "-"
            << "Sammy (f)";
        QTest::newRow("name of only symbols is missing")
            << "F, L" << QStringList{"", "$#", "Ray", "", "", ""} << "-"
            << "Ray";
        QTest::newRow("missing initial drops its point")
            << "I.T." << QStringList{"", "", "Jones", "", "", ""} << "-"
            << "J.";
        QTest::newRow("blank stored code does not count") << "" << QStringList{"Ms", "", "", "", "", ""} << ""
                                                          << "Ms";
        QTest::newRow("double blanks collapse") << "F  L" << QStringList{"", "Al", "Bo", "", "", ""} << "-"
                                                << "Al Bo";
    }
    void format()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, fields);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        const NameParts parts{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
        // A QString column has no absent state, so "-" stands for it; an empty string becomes a
        // stored code that is present but blank.
        const std::optional<QString> storedCode =
            stored == "-" ? std::nullopt : std::optional<QString>(stored);
        QCOMPARE(generateNameFormat(code, parts, storedCode), expected);
    }
};

// Runs under QCoreApplication, without a GUI. The .moc include after it is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestNameFormat)
#include "tst_name_format.moc"
