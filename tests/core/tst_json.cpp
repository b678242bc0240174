// The shared reading rules and the ordered writer every record is built on, and the fake back
// end's own key-order reader that checks what the writer sends.
#include "KeyOrder.h"
#include "data/models/JsonRead.h"
#include "data/models/OrderedJson.h"

#include <QtTest>
#include <cmath>
#include <limits>

namespace {
// Text that does not parse gives an empty object without any error, so this is meant for literals
// known to be valid JSON.
QJsonObject obj(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}
} // namespace

class TestJson : public QObject {
    Q_OBJECT
private slots:
    void textForm_data()
    {
        // Each document holds at most the one key "k", which is the key textForm() asks for.
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("expected");
        // A missing key and a JSON null both give the text "null", so a caller cannot tell them
        // apart, nor tell either from a string holding that word.
        QTest::newRow("absent") << QByteArray("{}") << "null";
        QTest::newRow("null") << QByteArray("{\"k\": null}") << "null";
        QTest::newRow("text kept") << QByteArray("{\"k\": \" A b \"}") << " A b ";
        QTest::newRow("empty text kept") << QByteArray("{\"k\": \"\"}") << "";
        QTest::newRow("integer digits") << QByteArray("{\"k\": 204}") << "204";
        QTest::newRow("negative") << QByteArray("{\"k\": -7}") << "-7";
        QTest::newRow("fraction") << QByteArray("{\"k\": 30.5}") << "30.5";
        QTest::newRow("flag") << QByteArray("{\"k\": false}") << "false";
        // A container is given back as compact JSON text instead of being refused.
        QTest::newRow("array") << QByteArray("{\"k\": [1,\"a\"]}") << "[1,\"a\"]";
    }
    void textForm()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, expected);
        QCOMPARE(json::text(QJsonDocument::fromJson(document).object(), "k"), expected);
    }

    // Each rule either gives its value or fails the whole read with JsonReadError.
    void rules_data()
    {
        // The rule name selects the reader called in rules(). Results of different types are
        // compared as text, so that a single table can hold them all.
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("expected"); // "throws" when the read must fail
        // The default readers replace only an absent or null value, with 0 or false here. A value
        // of the wrong type still fails the read, even text such as "42" that could be converted.
        QTest::newRow("default int absent") << "int" << QByteArray("{}") << "0";
        QTest::newRow("default int null") << "int" << QByteArray("{\"k\":null}") << "0";
        QTest::newRow("default int ok") << "int" << QByteArray("{\"k\":42}") << "42";
        QTest::newRow("default int 2.0 reads as 2") << "int" << QByteArray("{\"k\":2.0}") << "2";
        QTest::newRow("default int fraction") << "int" << QByteArray("{\"k\":2.5}") << "throws";
        QTest::newRow("default int text") << "int" << QByteArray("{\"k\":\"42\"}") << "throws";
        QTest::newRow("default string number") << "string" << QByteArray("{\"k\":1}") << "throws";
        QTest::newRow("default bool text") << "bool" << QByteArray("{\"k\":\"true\"}") << "throws";
        QTest::newRow("default bool absent") << "bool" << QByteArray("{}") << "false";
        // The strict reader differs from the default one in that absent and null fail as well.
        QTest::newRow("strict int absent") << "requireInt" << QByteArray("{}") << "throws";
        QTest::newRow("strict int null") << "requireInt" << QByteArray("{\"k\":null}") << "throws";
        QTest::newRow("strict int ok") << "requireInt" << QByteArray("{\"k\":7}") << "7";
        // "none" is the text rules() gives for an empty optional. Absence is allowed here, but a
        // value of the wrong type is still an error.
        QTest::newRow("optional absent") << "optInt" << QByteArray("{}") << "none";
        QTest::newRow("optional wrong type") << "optInt" << QByteArray("{\"k\":true}") << "throws";
        // This reader takes numbers and numeric text alike. What it cannot use, including a
        // fraction or a missing key, gives -1 instead of an exception, so a stored -1 would look
        // the same.
        QTest::newRow("parsed number") << "parsed" << QByteArray("{\"k\":30}") << "30";
        QTest::newRow("parsed text") << "parsed" << QByteArray("{\"k\":\"30\"}") << "30";
        QTest::newRow("parsed fraction") << "parsed" << QByteArray("{\"k\":30.5}") << "-1";
        QTest::newRow("parsed word") << "parsed" << QByteArray("{\"k\":\"abc\"}") << "-1";
        QTest::newRow("parsed absent") << "parsed" << QByteArray("{}") << "-1";
        // A fraction is cut towards zero here, 3.9 to 3, where the default integer reader refuses
        // 2.5. Text is refused by both.
        QTest::newRow("whole number truncates") << "whole" << QByteArray("{\"k\":3.9}") << "3";
        QTest::newRow("whole number text") << "whole" << QByteArray("{\"k\":\"3\"}") << "throws";
        // The expected value is the length of the list. An absent list counts as empty, but one
        // item that is not an object fails the whole list rather than being skipped.
        QTest::newRow("list absent") << "list" << QByteArray("{}") << "0";
        QTest::newRow("list of objects") << "list" << QByteArray("{\"k\":[{},{}]}") << "2";
        QTest::newRow("list is object") << "list" << QByteArray("{\"k\":{}}") << "throws";
        QTest::newRow("list item not object") << "list" << QByteArray("{\"k\":[{},1]}") << "throws";
    }
    void rules()
    {
        QFETCH(QString, rule);
        QFETCH(QByteArray, document);
        QFETCH(QString, expected);
        const QJsonObject o = QJsonDocument::fromJson(document).object();
        // Wrapped in a lambda so that the read happens inside the checking macro below; called any
        // earlier, the exception would escape the test function.
        auto read = [&]() -> QString {
            if (rule == "int")
                return QString::number(json::integer(o, "k"));
            if (rule == "string")
                return json::string(o, "k");
            if (rule == "bool")
                return json::boolean(o, "k") ? "true" : "false";
            if (rule == "requireInt")
                return QString::number(json::requireInteger(o, "k"));
            if (rule == "optInt") {
                const auto v = json::optInteger(o, "k");
                return v ? QString::number(*v) : "none";
            }
            if (rule == "parsed")
                return QString::number(json::parsedInteger(o, "k"));
            if (rule == "whole")
                return QString::number(json::wholeNumber(o, "k"));
            if (rule == "list")
                return QString::number(
                    json::objectList<QJsonObject>(o, "k", [](const QJsonObject& x) { return x; }).size());
            // No row expects "?", so a misspelt rule name fails its row, including the rows that
            // expect an exception.
            return "?";
        };
        if (expected == "throws")
            QVERIFY_THROWS_EXCEPTION(JsonReadError, read());
        else
            QCOMPARE(read(), expected);
    }

    // An array is valid JSON but still refused, because the callers need an object. Truncated text
    // fails with the same exception type, so one handler covers both.
    void parseObjectRejectsNonObjects()
    {
        QVERIFY_THROWS_EXCEPTION(JsonReadError, json::parseObject(QByteArray("[1]")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, json::parseObject(QByteArray("{\"a\": ")));
        QCOMPARE(json::parseObject(QByteArray("{\"a\":1}")).value("a").toInt(), 1);
    }

    // insert() and append() return the object they work on, which allows the chain. Writing "zeta"
    // a second time changes its value but keeps it in first place; removing and adding it again
    // would move it to the end.
    void orderedWriteKeepsInsertionOrder()
    {
        OrderedJson body;
        body.insert("zeta", 1)
            .insert("alpha", "x")
            .insert("mid", OrderedJson::array().append(true).append(nullptr));
        body.insert("zeta", 2); // replaced in place
        QCOMPARE(body.toBytes(), QByteArray("{\"zeta\":2,\"alpha\":\"x\",\"mid\":[true,null]}"));
        QCOMPARE(body.keys(), QStringList({"zeta", "alpha", "mid"}));
        // QJsonObject does not keep insertion order, so this comparison covers the content only.
        // The order is fixed by the byte and key comparisons above.
        QCOMPARE(body.toObject(), obj("{\"alpha\":\"x\",\"mid\":[true,null],\"zeta\":2}"));
    }

    // Scalars and keys are written as QJsonDocument writes them, whichever way they are written.
    void orderedWriteMatchesQt_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("plain text") << QJsonValue("S24-1 H&E </b>");
        QTest::newRow("quote and backslash") << QJsonValue("a\"b\\c");
        QTest::newRow("control character") << QJsonValue(QString("tab\there") + QChar(0x1f));
        QTest::newRow("delete character") << QJsonValue(QString(QChar(0x7f)));
        QTest::newRow("non-ASCII") << QJsonValue(QString::fromUtf8("Dr. Ñandú ☃"));
        // Half of a surrogate pair has no valid UTF-8 form, so the writer has to put the same
        // thing in its place as Qt does.
        QTest::newRow("lone surrogate") << QJsonValue(QString(QChar(0xd800)) + "x");
        QTest::newRow("empty text") << QJsonValue("");
        // This value is beyond what a double can hold exactly, so it has to be written as an
        // integer; going through a double would change its last digits.
        QTest::newRow("largest integer") << QJsonValue(std::numeric_limits<qint64>::max());
        QTest::newRow("negative integer") << QJsonValue(-42);
        QTest::newRow("whole double") << QJsonValue(1e16);
        QTest::newRow("small whole double") << QJsonValue(3.0);
        QTest::newRow("fraction") << QJsonValue(-1.5e-7);
        // JSON has no notation for this value, so the expected text is whatever Qt writes instead.
        QTest::newRow("not a number") << QJsonValue(std::nan(""));
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
        QTest::newRow("false") << QJsonValue(false);
    }
    // QJsonDocument takes only an array or object at the top, so the value is wrapped in a
    // one-element array and the brackets are cut off again: "[-42]" has five characters, and
    // mid(1, 3) leaves "-42".
    void orderedWriteMatchesQt()
    {
        QFETCH(QJsonValue, value);
        const QByteArray qt = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        QCOMPARE(OrderedJson(value).toBytes(), qt.mid(1, qt.size() - 2));
        QCOMPARE(OrderedJson::array().append(value).toBytes(), qt);
        // Strings are tried as keys too, since a key needs the same escaping as a value. A quote
        // left bare in a key would end it early and break the body.
        if (value.isString()) {
            OrderedJson keyed;
            keyed.insert(value.toString(), 1);
            QCOMPARE(keyed.toBytes(), "{" + qt.mid(1, qt.size() - 2) + ":1}");
        }
    }

    void orderedParseRoundTrips_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The members are out of alphabetical order at both levels. The string holds an escaped
        // quote and an escaped backslash followed by the letter n, which must not turn into a line
        // break.
        QTest::newRow("nested") << QByteArray(
            "{\"b\":{\"y\":1,\"x\":[{\"q\":\"\\\"é\\\\n\",\"p\":-1.5e3}]},\"a\":false}");
        QTest::newRow("empty containers") << QByteArray("{\"b\":{},\"a\":[]}");
        QTest::newRow("array document") << QByteArray("[3,\"x\",null]");
        // The last two escapes are a surrogate pair and have to be joined into one character.
        QTest::newRow("unicode escape") << QByteArray("{\"k\":\"\\u00e9\\ud83d\\ude00\"}");
    }
    // The first comparison goes through Qt's parser on both sides, so differences in spelling and
    // member order do not count, only the content. The second parses the writer's own output again
    // and must arrive at an equal value.
    void orderedParseRoundTrips()
    {
        QFETCH(QByteArray, text);
        const OrderedJson parsed = OrderedJson::parse(text);
        QCOMPARE(QJsonDocument::fromJson(parsed.toBytes()).toJson(), QJsonDocument::fromJson(text).toJson());
        QCOMPARE(OrderedJson::parse(parsed.toBytes()), parsed);
    }

    void orderedParseRejectsBrokenText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("truncated") << QByteArray("{\"a\":[1,2");
        QTest::newRow("trailing garbage") << QByteArray("{\"a\":1}x");
        QTest::newRow("bare word") << QByteArray("nope");
        QTest::newRow("missing colon") << QByteArray("{\"a\" 1}");
        // The brackets are balanced, so the text is well formed, and only a limit on nesting depth
        // can reject it. Such a limit keeps deep input from exhausting the stack of a recursive
        // reader.
        QTest::newRow("too deep") << QByteArray(2000, '[') + QByteArray(2000, ']');
    }
    // All of these must end in JsonReadError; a partly filled result or another exception type
    // fails the row.
    void orderedParseRejectsBrokenText()
    {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, OrderedJson::parse(text));
    }

    // The fake reads member order from the text with its own reader: it must agree with what the
    // client's writer sends and not be fooled by quotes, escapes, nesting or spacing.
    void fakeReadsKeyOrder_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::optional<QStringList>>("keys");
        // The nested members "b", "a" and "inner" must not appear among the keys, and the text
        // under "mid" consists of JSON punctuation that a reader not tracking strings would trip
        // over.
        OrderedJson written;
        written.insert("zeta", OrderedJson().insert("b", 1).insert("a", 2))
            .insert("alpha", OrderedJson::array().append(OrderedJson().insert("inner", true)))
            .insert("mid", "\"}{,:");
        QTest::newRow("written by the client") << written.toBytes() << std::optional(written.keys());
        QTest::newRow("escaped quote in a key")
            << QByteArray("{\"a\\\"b\":\"x\\\"}\",\"c\":1}") << std::optional(QStringList{"a\"b", "c"});
        // Keys are compared after decoding, so the escaped form in the text has to come out as the
        // character itself.
        QTest::newRow("unicode escape")
            << QByteArray("{\"\\u00e9\":1,\"e\":2}") << std::optional(QStringList{"é", "e"});
        QTest::newRow("spacing") << QByteArray(" {\n \"b\" : 1 ,\t\"a\" : [ ] , \"c\":{ } }")
                                 << std::optional(QStringList{"b", "a", "c"});
        // An object without members gives an empty list, while text that is not an object, or not
        // valid JSON, gives no list at all. The rows below depend on that difference.
        QTest::newRow("empty object") << QByteArray("{}") << std::optional(QStringList{});
        QTest::newRow("a list") << QByteArray("[{\"a\":1}]") << std::optional<QStringList>();
        QTest::newRow("not JSON") << QByteArray("{\"a\":1,}") << std::optional<QStringList>();
        QTest::newRow("trailing garbage") << QByteArray("{\"a\":1}x") << std::optional<QStringList>();
    }
    void fakeReadsKeyOrder()
    {
        QFETCH(QByteArray, text);
        QFETCH(std::optional<QStringList>, keys);
        QCOMPARE(fake::keyorder::objectKeys(text), keys);
    }

    // The result has one entry for each array item, and items that are not objects hold an empty
    // optional. Positions therefore still match the array: the {} in third place gives an empty
    // list between two empty optionals.
    void fakeReadsItemKeyOrder()
    {
        using Items = QList<std::optional<QStringList>>;
        const auto items = fake::keyorder::itemKeys("[{\"b\":1,\"a\":{\"z\":0}}, 5, {}, \"x\", [1]]");
        QVERIFY(items);
        QCOMPARE(*items,
                 Items({QStringList{"b", "a"}, std::nullopt, QStringList{}, std::nullopt, std::nullopt}));
        // An empty array is a valid result with no entries, whereas an object or truncated text
        // gives no result.
        QCOMPARE(fake::keyorder::itemKeys("[]"), std::optional(Items{}));
        QCOMPARE(fake::keyorder::itemKeys("{\"a\":1}"), std::nullopt);
        QCOMPARE(fake::keyorder::itemKeys("[1,"), std::nullopt);
    }
};

// These tests need neither a window nor the network, so the main without a GUI is enough.
QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
