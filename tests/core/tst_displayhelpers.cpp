/*
 * Checks the small text and colour helpers behind the display code and the landing page's input
 * checks. The table-driven tests pair a `_data` slot, which fills typed columns, with a slot of
 * the same name that runs once per row and compares one call's result. The other tests pass a
 * hand-written fake to the helper and then read what the fake recorded, so the order of calls
 * inside them matters. Absent optionals are tested apart from blank text throughout, because the
 * helpers answer absence with absence.
 */
#include "TestSupport.h"
#include "utils/DisplayHelpers.h"
#include "utils/LandingPageUtils.h"

#include <QtTest>

using Utils::Argb;
using OptText = std::optional<QString>;
using OptColour = std::optional<Argb>;
// QTest keeps each table cell in a QVariant, and QFETCH checks that the type asked for is the
// column's own type. The aliases give both sides the same spelling for the optional types.
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(OptColour)

namespace {

// Stands in for a station with mandatory fields. A test sets `keys` as the answer to hand out, and
// `sent` collects each list the helper pushes back. The fake does not copy a pushed list into
// `keys`, so a test must set the next state itself.
class FakeHighlights : public Utils::MandatoryFieldHighlights {
public:
    // No value means the form is not loaded, which differs from a loaded form whose list has no
    // entries.
    std::optional<QStringList> keys;
    QList<QStringList> sent;
    std::optional<QStringList> keysToFill() const override { return keys; }
    void highlightMandatoryFields(QStringList k) override { sent.append(k); }
};

// Records each write to the changed flag and also applies it, so a second call sees the state the
// first one left behind.
class FakeProfile : public ProfileChanges {
public:
    bool changed = false;
    QList<bool> events;
    bool isProfileDataChanged() const override { return changed; }
    void setProfileDataChanged(bool c) override
    {
        // Appended even when the value equals the current flag, so a needless write would show up
        // in the list too.
        events.append(c);
        changed = c;
    }
};

} // namespace

class TestDisplayHelpers : public QObject {
    Q_OBJECT
private slots:
    void isValidString_data()
    {
        QTest::addColumn<OptText>("input");
        QTest::addColumn<OptText>("expected");
        QTest::newRow("absent") << OptText() << OptText();
        QTest::newRow("empty") << OptText("") << OptText();
        // Tabs and line breaks count as blanks, so text made only of them is treated as absent.
        QTest::newRow("blanks") << OptText(" \t\n ") << OptText();
        QTest::newRow("null") << OptText("null") << OptText();
        QTest::newRow("NuLL with blanks") << OptText("  NuLL ") << OptText();
        // Trimming serves the decision only: accepted text comes back with its outer blanks
        // intact.
        QTest::newRow("inner blanks kept") << OptText(" a b ") << OptText(" a b ");
        QTest::newRow("null inside a word") << OptText("nullable") << OptText("nullable");
        // The word null is rejected only when it is the entire trimmed text, so a repeated one
        // passes unchanged.
        QTest::newRow("two nulls") << OptText("null null") << OptText("null null");
    }

    void isValidString()
    {
        QFETCH(OptText, input);
        QFETCH(OptText, expected);
        QCOMPARE(Utils::isValidString(input), expected);
    }

    void colorFromName_data()
    {
        QTest::addColumn<OptText>("input");
        QTest::addColumn<OptColour>("expected");
        QTest::newRow("absent") << OptText() << OptColour();
        QTest::newRow("empty") << OptText("") << OptColour();
        QTest::newRow("keyword") << OptText("red") << OptColour(0xFFFF0000);
        // Colours are written as 0xAARRGGBB. A keyword is matched without regard to case or outer
        // blanks and comes back opaque, with FF in the top byte.
        QTest::newRow("capitals and blanks") << OptText("  DarkSlateGrey ") << OptColour(0xFF2F4F4F);
        QTest::newRow("gray and grey") << OptText("lightgray") << OptColour(0xFFD3D3D3);
        QTest::newRow("unknown keyword") << OptText("brandblue") << OptColour();
        QTest::newRow("blank keyword") << OptText("   ") << OptColour();
        // Six digits carry no alpha, so FF is put in front: 005A9E becomes 0xFF005A9E.
        QTest::newRow("six digits are opaque") << OptText("#005A9E") << OptColour(0xFF005A9E);
        QTest::newRow("lower-case hex") << OptText("#ff8800") << OptColour(0xFFFF8800);
        QTest::newRow("eight digits keep their alpha") << OptText("#80005A9E") << OptColour(0x80005A9E);
        QTest::newRow("every # removed") << OptText(" ##FFF000") << OptColour(0xFFFFF000);
        QTest::newRow("blanks after #") << OptText("# 00FF00 ") << OptColour(0xFF00FF00);
        QTest::newRow("# alone") << OptText("#") << OptColour();
        QTest::newRow("# and blanks") << OptText("#  ") << OptColour();
        QTest::newRow("not hexadecimal") << OptText("#GG0000") << OptColour();
        // After the # this is six characters long, so a length test alone would accept it, as
        // would a number parser that allows a sign.
        QTest::newRow("signed") << OptText("#-12345") << OptColour();
        // Nine hexadecimal digits with a leading 1 need 33 bits, one more than a 32-bit colour can
        // hold, so the result is absent instead of a cut-off value.
        QTest::newRow("too long for a colour") << OptText("#1FF00FF00") << OptColour();
        // The digits are read as the plain number 0xFFF. Only the six-digit form gains an alpha,
        // so the top byte stays 00 here.
        QTest::newRow("three digits are not widened") << OptText("#FFF") << OptColour(0x00000FFF);
    }

    void colorFromName()
    {
        QFETCH(OptText, input);
        QFETCH(OptColour, expected);
        QCOMPARE(Utils::getColorFromName(input), expected);
    }

    void namedColourTableHoldsTheCssKeywords()
    {
        const auto& table = Utils::namedColors();
        QCOMPARE(table.size(), 147);
        // The default of 0 stands for a missing key, so this passes only while the keyword is not
        // in the table.
        QCOMPARE(table.value("rebeccapurple", 0), Argb(0)); // a later level's keyword
        QCOMPARE(table.value("grey"), table.value("gray"));
    }

    void caseTagColour_data()
    {
        QTest::addColumn<OptText>("own");
        QTest::addColumn<OptText>("secondLevel");
        QTest::addColumn<OptText>("firstLevel");
        QTest::addColumn<Argb>("expected");
        // All three levels name a colour here, so the row fixes the order: own first, then the
        // second level, then the first level.
        QTest::newRow("own colour wins")
            << OptText("blue") << OptText("red") << OptText("green") << Argb(0xFF0000FF);
        QTest::newRow("group when own is not a colour")
            << OptText("null") << OptText("#00FF00") << OptText("red") << Argb(0xFF00FF00);
        QTest::newRow("group above when neither names one")
            << OptText("") << OptText("nocolour") << OptText("Red") << Argb(0xFFFF0000);
        // None of the three texts yields a colour: one is absent, one is a bare # and one is the
        // word null. The fallback argument is then returned as given.
        QTest::newRow("fallback") << OptText() << OptText("#") << OptText("null") << Utils::kTagYellow;
    }

    void caseTagColour()
    {
        QFETCH(OptText, own);
        QFETCH(OptText, secondLevel);
        QFETCH(OptText, firstLevel);
        QFETCH(Argb, expected);
        // The argument order differs from the column order: second level, fallback, first level,
        // own. All three texts share one type, so the compiler would not notice a swap.
        QCOMPARE(Utils::getCaseTagColor(secondLevel, Utils::kTagYellow, firstLevel, own), expected);
        // The tag's text falls back to black on its own.
        if (expected == Utils::kTagYellow)
            QCOMPARE(Utils::getCaseTagColor(secondLevel, Utils::kBlack, firstLevel, own), Utils::kBlack);
    }

    void mandatoryBorderAndHeading()
    {
        const QStringList keys{"grossdescription", "cassettes"};
        // The key list is in lower case and the field name is not, so this match depends on
        // ignoring case.
        QCOMPARE(Utils::mandatBorderColour(keys, "GrossDescription"), Utils::kMandatoryRed);
        QCOMPARE(Utils::mandatBorderColour(keys, "comment"), Utils::kBorderGrey);

        // The heading is built as markup, so the title must be escaped or `<1>` would be taken for
        // a tag.
        const QString plain = Utils::headdingWithAsterisk("Site <1>", false);
        QVERIFY(plain.contains("Site &lt;1&gt;"));
        QVERIFY(!plain.contains('*'));
        const QString starred = Utils::headdingWithAsterisk("Site", true, {"#005A9E", 14, 700});
        QVERIFY(starred.contains("color:#005A9E; font-size:14px; font-weight:700;"));
        QVERIFY(starred.endsWith("*</span>"));
    }

    void removeMandetKey()
    {
        // A null station is accepted and ignored, so callers need no check of their own.
        Utils::removeMandetKey(nullptr, "site"); // stations without highlights: nothing to do

        FakeHighlights station;
        Utils::removeMandetKey(&station, "site"); // form not loaded
        QVERIFY(station.sent.isEmpty());

        station.keys = QStringList{"site", "cassettes"};
        // The key is matched without regard to case, and the whole remaining list is sent, not
        // just the removed key.
        Utils::removeMandetKey(&station, "Site");
        QCOMPARE(station.sent, QList<QStringList>{QStringList{"cassettes"}});

        // Nothing is removed this time, so nothing is sent and the count stays at the one list
        // from the step before.
        station.keys = QStringList{"cassettes"};
        Utils::removeMandetKey(&station, "site"); // already cleared
        QCOMPARE(station.sent.size(), 1);
    }

    void validators_data()
    {
        // Names the validator that `validators()` calls: `acc`, `mat`, or `either` for the
        // combined check.
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("accession empty") << "acc"
                                         << ""
                                         << "Please enter accession number.";
        QTest::newRow("accession blanks") << "acc"
                                          << " \t "
                                          << "Please enter accession number.";
        QTest::newRow("accession filled") << "acc"
                                          << "  S24-1 "
                                          << "";
        QTest::newRow("material blanks") << "mat"
                                         << "   "
                                         << "Please Scan Material ID.";
        QTest::newRow("material filled") << "mat"
                                         << "M1"
                                         << "";
        QTest::newRow("either blanks") << "either"
                                       << " "
                                       << "Please Scan Accession Number / Material ID.";
        QTest::newRow("either filled") << "either"
                                       << " a b "
                                       << "";
    }

    void validators()
    {
        QFETCH(QString, which);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // Anything other than `acc` or `mat` lands in the combined check, so a mistyped name in a
        // row would test that one instead of failing outright.
        const QString got = which == "acc"   ? LandingPageUtils::validateAccNum(input)
                            : which == "mat" ? LandingPageUtils::validateMatrialId(input)
                                             : LandingPageUtils::validateAccessionOrMatrial(input);
        QCOMPARE(got, expected);
    }

    void leavingTheProfileDropsItsEditsOnce()
    {
        test::ScopedScreen screen;
        FakeProfile profile;
        // An unchanged profile and a null one both end without a message and without a write to
        // the flag.
        LandingPageUtils::showEditProfilePageChangesDiscardedAlert(&profile);
        LandingPageUtils::showEditProfilePageChangesDiscardedAlert(nullptr);
        QVERIFY(screen->snackBars.isEmpty());
        QVERIFY(profile.events.isEmpty());

        profile.changed = true;
        LandingPageUtils::showEditProfilePageChangesDiscardedAlert(&profile);
        // Exactly one write of false is expected. It clears the flag in the fake, which is why the
        // repeated call below adds no second message.
        QCOMPARE(profile.events, QList<bool>{false});
        QCOMPARE(screen->snackBarMessages(), QStringList{"Changes Discarded"});

        LandingPageUtils::showEditProfilePageChangesDiscardedAlert(&profile); // flag already cleared
        QCOMPARE(screen->snackBarMessages().size(), 1);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// because a Q_OBJECT class declared in a .cpp file has no header for moc to process.
QTEST_GUILESS_MAIN(TestDisplayHelpers)
#include "tst_displayhelpers.moc"
