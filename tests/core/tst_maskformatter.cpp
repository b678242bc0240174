#include "utils/MaskTextInputFormatter.h"

#include <QtTest>

namespace {

const QString kPhone = QStringLiteral("###.###.#### x##########");
const QString kFax = QStringLiteral("###.###.####,###.###.####,###.###.####,###.###.####");

MaskTextInputFormatter::Filter digits()
{
    return {{QChar(u'#'), QRegularExpression(QStringLiteral("[0-9]"))}};
}

// Plays a script of edits as a text field would report them and gives what the field shows.
// "t:abc" types each character, "p:abc" pastes, "bs" backspace, "del" forward delete,
// "c:N" moves the caret, "s:A-B" selects.
TextEditValue play(MaskTextInputFormatter& formatter, const QStringList& script)
{
    TextEditValue shown = TextEditValue::collapsed(QString(), 0);
    auto edit = [&](int from, int to, const QString& insert, int caret) {
        const QString text = shown.text.left(from) + insert + shown.text.mid(to);
        shown = formatter.formatEditUpdate(shown, TextEditValue::collapsed(text, caret));
    };
    for (const QString& step : script) {
        const int start = shown.selectionStart;
        const int end = shown.selectionEnd;
        if (step.startsWith("t:")) {
            for (QChar c : step.mid(2))
                edit(shown.selectionStart, shown.selectionEnd, QString(c), shown.selectionStart + 1);
        } else if (step.startsWith("p:")) {
            edit(start, end, step.mid(2), start + int(step.size()) - 2);
        } else if (step == "bs") {
            if (start != end)
                edit(start, end, {}, start);
            else if (start > 0)
                edit(start - 1, start, {}, start - 1);
        } else if (step == "del") {
            if (start != end)
                edit(start, end, {}, start);
            else if (start < shown.text.size())
                edit(start, start + 1, {}, start);
        } else if (step.startsWith("c:")) {
            shown.selectionStart = shown.selectionEnd = step.mid(2).toInt();
        } else if (step.startsWith("s:")) {
            const QStringList ends = step.mid(2).split('-');
            shown.selectionStart = ends[0].toInt();
            shown.selectionEnd = ends[1].toInt();
        }
    }
    return shown;
}

} // namespace

class TestMaskFormatter : public QObject {
    Q_OBJECT
private slots:
    void edits_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");

        QTest::newRow("three digits, no literal yet") << kPhone << QStringList{"t:555"} << "555" << 3;
        QTest::newRow("fourth digit brings the dot") << kPhone << QStringList{"t:5555"} << "555.5" << 5;
        QTest::newRow("ten digits") << kPhone << QStringList{"t:5555555555"} << "555.555.5555" << 12;
        QTest::newRow("eleventh digit starts the extension")
            << kPhone << QStringList{"t:55555555555"} << "555.555.5555 x5" << 15;
        QTest::newRow("letter at the end is dropped") << kPhone << QStringList{"t:555a"} << "555" << 3;
        QTest::newRow("letter in the middle is dropped")
            << kPhone << QStringList{"t:5555", "c:1", "t:x"} << "555.5" << 1;
        QTest::newRow("digit inserted in the middle shifts the rest")
            << kPhone << QStringList{"t:5555", "c:1", "t:9"} << "595.55" << 2;
        QTest::newRow("paste with other separators")
            << kPhone << QStringList{"p:555-123-4567"} << "555.123.4567" << 12;
        QTest::newRow("backspace after a dot's only digit removes the dot")
            << kPhone << QStringList{"t:5555", "bs"} << "555" << 3;
        QTest::newRow("backspace in the middle")
            << kPhone << QStringList{"p:5551234567", "c:5", "bs"} << "555.234.567" << 3;
        QTest::newRow("forward delete removes the digit after the caret")
            << kPhone << QStringList{"p:5551234567", "c:5", "del"} << "555.134.567" << 5;
        QTest::newRow("forward delete right after a dot")
            << kPhone << QStringList{"p:5551234567", "c:4", "del"} << "555.234.567" << 3;
        QTest::newRow("a literal cannot be deleted")
            << kPhone << QStringList{"p:5551234567", "c:3", "del"} << "555.123.4567" << 3;
        QTest::newRow("typing over a selection")
            << kPhone << QStringList{"p:5551234567", "s:4-7", "t:9"} << "555.945.67" << 5;
        QTest::newRow("deleting a selection")
            << kPhone << QStringList{"p:5551234567", "s:2-9", "bs"} << "555.67" << 2;
        QTest::newRow("digits beyond the mask are dropped")
            << kPhone << QStringList{"t:123456789012345678901234"} << "123.456.7890 x1234567890" << 24;
        QTest::newRow("paste beyond the mask")
            << kPhone << QStringList{"p:123456789012345678901234"} << "123.456.7890 x1234567890" << 24;
        QTest::newRow("fax numbers") << kFax << QStringList{"p:55512345675556667777"}
                                     << "555.123.4567,555.666.7777" << 25;
        QTest::newRow("leading literals are written") << "+1 ###" << QStringList{"t:5"} << "+1 5" << 4;
        QTest::newRow("pasted leading literals are not entered twice")
            << "+1 ###" << QStringList{"p:+1 555"} << "+1 555" << 6;
        QTest::newRow("no mask passes text unchanged") << "" << QStringList{"t:ab-1"} << "ab-1" << 4;
    }

    void edits()
    {
        QFETCH(QString, mask);
        QFETCH(QStringList, script);
        QFETCH(QString, text);
        QFETCH(int, caret);
        MaskTextInputFormatter formatter(mask, digits());
        const TextEditValue shown = play(formatter, script);
        QCOMPARE(shown.text, text);
        QCOMPARE(shown.selectionStart, caret);
        QCOMPARE(shown.selectionEnd, caret);
        QCOMPARE(formatter.maskedText(), text);
    }

    void startsFromTheFieldsText()
    {
        MaskTextInputFormatter formatter(kPhone, digits(), QStringLiteral("555.123.4567 x12"));
        QCOMPARE(formatter.unmaskedText(), QString("555123456712"));
        QCOMPARE(formatter.maskedText(), QString("555.123.4567 x12"));
        QCOMPARE(formatter.completionType(), MaskAutoCompletionType::lazy);

        // Editing goes on from the entered characters.
        const TextEditValue old = TextEditValue::collapsed("555.123.4567 x12", 16);
        const TextEditValue shown =
            formatter.formatEditUpdate(old, TextEditValue::collapsed("555.123.4567 x123", 17));
        QCOMPARE(shown.text, QString("555.123.4567 x123"));
    }

    void updateMaskReformats()
    {
        MaskTextInputFormatter formatter(kPhone, digits(), "5551234567");
        const TextEditValue shown =
            formatter.updateMask("(###) ###-####", digits(), TextEditValue::collapsed("5551234567", 10));
        QCOMPARE(shown.text, QString("(555) 123-4567"));
        QCOMPARE(formatter.updateMask(std::nullopt, {}, TextEditValue::collapsed("free text", 9)).text,
                 QString("free text"));
    }
};

QTEST_GUILESS_MAIN(TestMaskFormatter)
#include "tst_maskformatter.moc"
