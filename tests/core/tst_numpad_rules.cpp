// The pads' key entry, the single-value Done table, the fragment pad's rules, the pickers' rules
// and the option record.
#include "data/Constants.h"
#include "data/models/JsonRead.h"
#include "data/models/RadioPopUpOption.h"
#include "view/widgets/bloc/KeyEntry.h"
#include "view/widgets/bloc/NumberPadRules.h"
#include "view/widgets/bloc/OptionPickerRules.h"

#include <QtTest>

using numpad::EditValue;
using numpad::KeyEntryOptions;
using OptText = std::optional<QString>;
// Checks the input rules of the number pads and option pickers as plain function calls, without
// building a widget. Key entry takes a text with its selection, one key and a pad's options, and
// gives the next text and selection; the Done table takes a pad type, its text and a limit, and
// gives submit, close, result and message. The remaining slots cover fragment rules, picker rules
// and reading an option from JSON. Types used as table columns are registered as metatypes here,
// ahead of the addColumn and QFETCH calls that need them.
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(EditValue)
Q_DECLARE_METATYPE(SingleNumPadType)

namespace {

// Turns the pad name held in a table row into entry options. Any name not matched above the last
// line gets the core length options, so a misspelt name in a new row would be tested under those
// rules without an error.
KeyEntryOptions optionsNamed(const QString& name)
{
    if (name == "cassette")
        return KeyEntryOptions::singleValue(3);
    if (name == "volume")
        return KeyEntryOptions::singleValue(10);
    if (name == "dimension")
        return KeyEntryOptions::dimension();
    return KeyEntryOptions::coreLength();
}

// A base and extent of -1 describe a field that has no caret, which is a different case from a
// caret at 0.
EditValue noCaret(const QString& text)
{
    return {text, -1, -1};
}

// The start is stored as the base and the end as the extent without sorting, so a row can describe
// a selection dragged backwards.
EditValue selected(const QString& text, int start, int end)
{
    return {text, start, end};
}

EditValue caret(const QString& text, int at)
{
    return EditValue::caretAt(text, at);
}

const QString back = numpad::kBackspace;

} // namespace

// A slot ending in _data fills the table for the slot of the same name; the slots without such a
// partner run once.
class TestNumpadRules : public QObject {
    Q_OBJECT
private slots:
    void keyEntry_data()
    {
        QTest::addColumn<QString>("pad");
        QTest::addColumn<EditValue>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<EditValue>("after");

        // Length guard: full with a caret ignores the key; a selection is replaced.
        QTest::newRow("full, caret at end") << "cassette" << caret("123", 3) << "4" << caret("123", 3);
        QTest::newRow("full, all selected") << "cassette" << selected("123", 0, 3) << "7" << caret("7", 1);
        // The selection runs backwards, from 2 to 1, and covers the "2". The 9 replaces it, giving
        // "193", and the caret lands after the new character, at 1 + 1 = 2.
        QTest::newRow("full, part selected") << "cassette" << selected("123", 2, 1) << "9" << caret("193", 2);
        QTest::newRow("full, backspace still works")
            << "cassette" << caret("123", 3) << back << caret("12", 2);
        QTest::newRow("dimension full")
            << "dimension" << caret("1234567890", 10) << "1" << caret("1234567890", 10);
        QTest::newRow("dimension full, selected")
            << "dimension" << selected("1234567890", 0, 10) << "5" << caret("5", 1);
        // 300 characters stand for any length here: the comma is still appended, and the caret
        // moves from 300 to 301.
        QTest::newRow("core length has no limit")
            << "coreLength" << caret(QString(300, '1'), 300) << "," << caret(QString(300, '1') + ",", 301);

        // Backspace.
        QTest::newRow("caret after the first of 123")
            << "cassette" << caret("123", 1) << back << caret("23", 2);
        // Removes the character before the caret, the "3", and moves the caret back one place,
        // from 3 to 2.
        QTest::newRow("caret in the middle") << "volume" << caret("1234", 3) << back << caret("124", 2);
        // Nothing stands before the caret, so the text is kept, yet the caret still moves to the
        // end, at 3.
        QTest::newRow("caret at the start removes nothing")
            << "volume" << caret("123", 0) << back << caret("123", 3);
        QTest::newRow("no caret drops the last") << "volume" << noCaret("123") << back << caret("12", 2);
        QTest::newRow("selection removed") << "volume" << selected("1234", 1, 3) << back << caret("14", 1);
        // Removing 0 to 2 would leave the caret at 0; as in the other rows for this pad, a caret
        // that would rest at 0 goes to the end instead, here 2.
        QTest::newRow("selection from the start")
            << "volume" << selected("1234", 0, 2) << back << caret("34", 2);
        QTest::newRow("empty stays empty") << "volume" << caret("", 0) << back << caret("", 0);
        // The core length pad differs: the same deletion on the cassette pad puts the caret at 2,
        // while here it stays at 0.
        QTest::newRow("core length keeps the caret at the start")
            << "coreLength" << caret("123", 1) << back << caret("23", 0);
        QTest::newRow("core length 1.5 at the end")
            << "coreLength" << caret("1.5", 3) << back << caret("1.", 2);

        // The "." rule.
        QTest::newRow("volume 1.5 refuses a point") << "volume" << caret("1.5", 3) << "." << caret("1.5", 3);
        QTest::newRow("volume takes a first point") << "volume" << caret("15", 1) << "." << caret("1.5", 2);
        QTest::newRow("dimension refuses a second point")
            << "dimension" << caret("0.", 2) << "." << caret("0.", 2);
        // This pad refuses a point when the text is just ".", but takes one after "1.", as the
        // next row shows.
        QTest::newRow("core length refuses after a lone point")
            << "coreLength" << caret(".", 1) << "." << caret(".", 1);
        QTest::newRow("core length takes several points")
            << "coreLength" << caret("1.", 2) << "." << caret("1..", 3);

        // Insertion.
        QTest::newRow("no caret appends") << "volume" << noCaret("12") << "3" << caret("123", 3);
        QTest::newRow("caret inserts in place") << "volume" << caret("13", 1) << "2" << caret("123", 2);
        // The key is still inserted at the caret, giving "123", but the caret then goes to the
        // end, at 3, where the volume pad leaves it at 2.
        QTest::newRow("dimension caret goes to the end")
            << "dimension" << caret("13", 1) << "2" << caret("123", 3);
    }
    void keyEntry()
    {
        QFETCH(QString, pad);
        QFETCH(EditValue, before);
        QFETCH(QString, key);
        QFETCH(EditValue, after);
        // Text, base and extent are compared one by one, so a failing row shows which of the three
        // differs.
        const EditValue got = numpad::dialedNumber(before, key, optionsNamed(pad));
        QCOMPARE(got.text, after.text);
        QCOMPARE(got.base, after.base);
        QCOMPARE(got.extent, after.extent);
    }

    // Submit and close are separate outcomes: a pad may stay open with a message, close without
    // submitting, or do both. An empty OptText means that no result is handed back, even where the
    // value is submitted, as with volume 0.5.
    void doneTable_data()
    {
        QTest::addColumn<SingleNumPadType>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit"); // -1: none
        QTest::addColumn<bool>("submit");
        QTest::addColumn<bool>("close");
        QTest::addColumn<OptText>("result");
        QTest::addColumn<QString>("snackBar");

        const auto volume = SingleNumPadType::volumeNumPad;
        const QString invalid = "Enter a valid value";
        // A lone point and each spelling of zero keep the volume pad open with the message. The
        // row tag is built from the text, so a failure names the spelling.
        for (const char* text : {".", "0", "0.0", "00", "0."})
            QTest::addRow("volume %s", text)
                << volume << text << -1 << false << false << OptText() << invalid;
        // An empty volume is accepted, unlike a zero: it submits and closes without a message.
        QTest::newRow("volume empty") << volume << "" << -1 << true << true << OptText() << "";
        QTest::newRow("volume 0.5") << volume << "0.5" << -1 << true << true << OptText() << "";

        const auto cores = SingleNumPadType::coresNumPad;
        const QString noCores = "Cores should be greater than 0.";
        QTest::newRow("cores empty") << cores << "" << -1 << false << false << OptText() << noCores;
        QTest::newRow("cores 0") << cores << "0" << -1 << false << false << OptText() << noCores;
        QTest::newRow("cores 3") << cores << "3" << -1 << true << true << OptText("3") << "";
        // Text that is no number keeps the pad open but shows no message, unlike empty text or 0.
        QTest::newRow("cores not a number") << cores << "x" << -1 << false << false << OptText() << "";

        const auto sample = SingleNumPadType::sampleTyeNumPad;
        // Going over the limit closes the pad without submitting, while 0 and empty text keep it
        // open silently. The limit itself is allowed: 20 of 20 passes.
        QTest::newRow("sample 25 over 20")
            << sample << "25" << 20 << false << true << OptText() << "Value can't be greater than 20";
        QTest::newRow("sample 0") << sample << "0" << 20 << false << false << OptText() << "";
        QTest::newRow("sample empty") << sample << "" << 20 << false << false << OptText() << "";
        QTest::newRow("sample 20") << sample << "20" << 20 << true << true << OptText("20") << "";
        QTest::newRow("sample without limit")
            << sample << "999" << -1 << true << true << OptText("999") << "";

        const auto fragments = SingleNumPadType::fragmentNumPad;
        const QString noFragments = "Fragment count should be greater than 0.";
        QTest::newRow("fragment Multiple")
            << fragments << "Multiple" << -1 << true << true << OptText() << "";
        // The word is matched without regard to case or to blanks around it.
        QTest::newRow("fragment multiple, blanks")
            << fragments << " multiple " << -1 << true << true << OptText() << "";
        // A refused fragment count closes the pad along with the message; a refused cores count
        // leaves it open.
        QTest::newRow("fragment empty") << fragments << "" << -1 << false << true << OptText() << noFragments;
        QTest::newRow("fragment 0") << fragments << "0" << -1 << false << true << OptText() << noFragments;
        QTest::newRow("fragment 4") << fragments << "4" << -1 << true << true << OptText() << "";

        const auto pieces = SingleNumPadType::piecesNumPad;
        // "Multiple" passes Done for fragments but not for pieces or cassettes, where it is
        // treated like a missing count.
        QTest::newRow("pieces Multiple") << pieces << "Multiple" << -1 << false << true << OptText()
                                         << "Pieces count should be greater than 0.";
        QTest::newRow("pieces 2") << pieces << "2" << -1 << true << true << OptText() << "";

        const auto cassettes = SingleNumPadType::cassetteNumPad;
        QTest::newRow("cassette empty") << cassettes << "" << -1 << false << true << OptText()
                                        << "Cassette count should be greater than 0.";
        QTest::newRow("cassette Multiple") << cassettes << "Multiple" << -1 << false << true << OptText()
                                           << "Cassette count should be greater than 0.";
        QTest::newRow("cassette 12") << cassettes << "12" << -1 << true << true << OptText() << "";
    }
    void doneTable()
    {
        QFETCH(SingleNumPadType, type);
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(bool, submit);
        QFETCH(bool, close);
        QFETCH(OptText, result);
        QFETCH(QString, snackBar);
        // The -1 of the table becomes an absent limit here; passing it on as a number would make
        // it a real limit.
        const numpad::DoneOutcome outcome =
            numpad::singleNumPadOnSubmit(type, text, limit < 0 ? std::nullopt : std::optional<int>(limit));
        QCOMPARE(outcome.submit, submit);
        QCOMPARE(outcome.close, close);
        QCOMPARE(outcome.result, result);
        QCOMPARE(outcome.snackBar, snackBar);
    }

    void kinds()
    {
        // The keyboard filter keeps one point and cuts the text at the second, so "1.2.3" becomes
        // "1.2".
        QCOMPARE(numpad::singleValueKind(SingleNumPadType::volumeNumPad).keyboard.apply("1.2.3"),
                 QString("1.2"));
        QVERIFY(numpad::singleValueKind(SingleNumPadType::volumeNumPad).dotKey);
        QCOMPARE(numpad::singleValueKind(SingleNumPadType::coresNumPad).maxLength, 5);
        QCOMPARE(numpad::singleValueKind(SingleNumPadType::fragmentNumPad).maxLength, 2);
        QVERIFY(numpad::singleValueKind(SingleNumPadType::fragmentNumPad).multipleButton);
        QVERIFY(numpad::singleValueKind(SingleNumPadType::piecesNumPad).multipleButton);
        QVERIFY(!numpad::singleValueKind(SingleNumPadType::cassetteNumPad).multipleButton);
        // Letters go before the length limit of three applies: "12a34" becomes "1234" and then
        // "123". Cutting first would leave "12".
        QCOMPARE(numpad::singleValueKind(SingleNumPadType::sampleTyeNumPad).keyboard.apply("12a34"),
                 QString("123"));
    }

    // The three lists run in parallel, one entry per fragment, and total says how many entries
    // count. Empty text, "0.5" and "3." pass; just a bare "." is reported.
    void loneDots_data()
    {
        QTest::addColumn<QStringList>("lengths");
        QTest::addColumn<QStringList>("breadths");
        QTest::addColumn<QStringList>("heights");
        QTest::addColumn<int>("total");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("clean") << QStringList{"1", "2"} << QStringList{"0.5", ""} << QStringList{"", "3."}
                               << 2 << QStringList();
        QTest::newRow("breadth of fragment 2")
            << QStringList{"1", "2"} << QStringList{"1", "."} << QStringList{"1", "2"} << 2
            << QStringList{"Enter a valid breadth value"};
        // Messages follow the order of the fragments: the length of the first comes before the
        // height of the second.
        QTest::newRow("length of 1, height of 2")
            << QStringList{".", "2"} << QStringList{"1", "2"} << QStringList{"1", "."} << 2
            << QStringList{"Enter a valid length value", "Enter a valid height value"};
        // One fragment gives at most one message. Length is looked at before breadth and height,
        // so three lone points report the length alone.
        QTest::newRow("first dimension only") << QStringList{"."} << QStringList{"."} << QStringList{"."} << 1
                                              << QStringList{"Enter a valid length value"};
        // The second entries are all ".", but with a total of 1 they are ignored.
        QTest::newRow("beyond the count")
            << QStringList{"1", "."} << QStringList{"1", "."} << QStringList{"1", "."} << 1 << QStringList();
    }
    void loneDots()
    {
        QFETCH(QStringList, lengths);
        QFETCH(QStringList, breadths);
        QFETCH(QStringList, heights);
        QFETCH(int, total);
        QFETCH(QStringList, messages);
        QCOMPARE(numpad::loneDotMessages(lengths, breadths, heights, total), messages);
    }

    // A fragment total is kept between 1 and 10: absent, "Multiple" and "0" give 1, and "12" gives
    // 10.
    void fragmentCountAndButtons()
    {
        QCOMPARE(numpad::fragmentTotalFrom(std::nullopt), 1);
        QCOMPARE(numpad::fragmentTotalFrom(QString("Multiple")), 1);
        QCOMPARE(numpad::fragmentTotalFrom(QString("3")), 3);
        QCOMPARE(numpad::fragmentTotalFrom(QString("0")), 1);
        QCOMPARE(numpad::fragmentTotalFrom(QString("12")), 10);

        using B = numpad::FragmentButtons;
        // The first argument counts from 0, so 2 of 3 is the last fragment. The extra parentheses
        // keep the macro from splitting the braces at their commas.
        QCOMPARE(numpad::fragmentButtons(2, 3, false), (B{true, false, true}));   // 3 of 3
        QCOMPARE(numpad::fragmentButtons(0, 3, false), (B{false, true, false}));  // 1 of 3
        QCOMPARE(numpad::fragmentButtons(9, 10, false), (B{true, false, false})); // ten: no more
        QCOMPARE(numpad::fragmentButtons(0, 1, true), (B{}));
    }

    void pickerRules()
    {
        QVERIFY(picker::showsOthersField("container anatomic site"));
        QVERIFY(picker::showsOthersField("Container Anatomic SITE"));
        // Case is ignored but blanks are not trimmed, so a trailing blank makes the title a
        // different one.
        QVERIFY(!picker::showsOthersField("container anatomic site "));
        QVERIFY(picker::isOthersKey("OTHERS"));

        using L = picker::OptionLook;
        QCOMPARE(picker::optionLook("Others", QString("Others")), (L{true, true}));
        // The two flags compare differently: the first ignores case, the second needs the exact
        // text.
        QCOMPARE(picker::optionLook("others", QString("Others")), (L{true, false})); // filled, blue label
        QCOMPARE(picker::optionLook("Others", QString("Others"), true), (L{}));      // "Others" field tapped
        QCOMPARE(picker::optionLook("3", QVariant(3)), (L{true, true}));             // not text
        // An absent value must not match an option whose key is the word "null".
        QCOMPARE(picker::optionLook("null", QVariant()), (L{}));                     // absent

        // Blanks are stripped from the front only; the trailing one stays, which lets a user go on
        // typing a second word.
        QCOMPARE(picker::othersText("  Left ovary "), QString("Left ovary "));
        QCOMPARE(picker::othersText(" "), QString());
    }

    // A numeric value is read as text and a missing one becomes empty, but the key must already be
    // text.
    void radioPopUpOption()
    {
        QCOMPARE(RadioPopUpOption::fromMap(json::parseObject(QByteArray(R"({"key":"3","value":3})"))),
                 (RadioPopUpOption{"3", "3"}));
        QCOMPARE(RadioPopUpOption::fromMap(json::parseObject(QByteArray(R"({"key":"Others"})"))),
                 (RadioPopUpOption{"Others", ""}));
        // The missing value is accepted above, so the exception here comes from the numeric key.
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 RadioPopUpOption::fromMap(json::parseObject(QByteArray(R"({"key":3})"))));
        const RadioPopUpOption option{"Left", "L"};
        QCOMPARE(RadioPopUpOption::fromMap(option.toMap()), option);
    }
};

QTEST_GUILESS_MAIN(TestNumpadRules)
#include "tst_numpad_rules.moc"
