// Form and device configuration records: case-type configurations, form fields with their exact
// and case-blind readers, the modules and device-settings configurations, station identities.
#include "FakeBackend.h"
#include "data/models/AccountCaseTypeConfig.h"
#include "data/models/DeviceAndModuleSettingField.h"
#include "data/models/DeviceSettingField.h"
#include "data/models/FormFieldSetting.h"
#include "data/models/JsonRead.h"
#include "data/models/ModuleName.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <functional>

namespace {

// Text that does not parse gives an empty object, so a slip in a literal shows up as missing keys
// and not as a parse error.
QJsonObject obj(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Reads the fixture anew on each call, so a test may change what it gets without affecting
// another.
QJsonArray configs()
{
    return fake::FakeBackend::fixture("masterdata/casetypeconfigs.json").toArray();
}

// Gives the first configuration for a station and case type. The station is stored under "status",
// as in "Grossing" with "Surgical". With no match the result is an empty object, so a wrong name
// shows up later as missing fields.
QJsonObject configFor(const QString& station, const QString& caseType)
{
    for (const QJsonValue& c : configs())
        if (c["status"].toString() == station && c["caseType"].toString() == caseType)
            return c.toObject();
    return {};
}

// The layout is JSON kept as text inside the "jsonConfig" field, so it needs a second parse after
// the record itself has been read.
QJsonObject layoutOf(const QJsonObject& config)
{
    return json::parseObject(config["jsonConfig"].toString());
}

// "textField" for a read, "fail" when the reader throws JsonReadError. Anything else escapes.
template <class Reader> QString outcome(Reader read, const QJsonObject& map)
{
    try {
        // Only the type name is reported, so two reads that differ in other members give the same
        // outcome; those members are compared in the tests that need them.
        return FormFieldTypes::name(read(map).formFieldType);
    } catch (const JsonReadError&) {
        return QStringLiteral("fail");
    }
}

// One line per field, depth first, so a whole tree compares in one QCOMPARE.
void describe(const FormFieldSetting& f, int depth, QStringList& out)
{
    // A mandatory top-level field gives "fixative|Fixative|radioPopUp|M"; a child starts with two
    // spaces for each level. The four texts go into one arg() call because it replaces the markers
    // in a single pass, so a "%1" inside a key or heading is left as it is.
    out << QStringLiteral("%1%2|%3|%4|%5")
               .arg(QString(depth * 2, QLatin1Char(' ')), f.key, f.heading,
                    FormFieldTypes::name(f.formFieldType), f.mandatory ? "M" : "-");
    // Children follow their parent directly and in list order, so a moved field changes the result
    // as much as a changed one.
    for (const FormFieldSetting& child : f.children)
        describe(child, depth + 1, out);
}

// Starts each field of the list at depth 0; an indented line in the result is therefore a nested
// field.
QStringList describe(const QList<FormFieldSetting>& fields)
{
    QStringList out;
    for (const FormFieldSetting& f : fields)
        describe(f, 0, out);
    return out;
}

} // namespace

// Tests the readers that turn server JSON into typed records. The rules differ by reader: some
// match type names exactly, some ignore case and some fall back to a default, so much of the class
// is tables that give the same kinds of input to each. A failed read is expected to be a
// JsonReadError. Layout tests go through the fixtures as the station screens receive them, and the
// last test pins the names and order of the enumerations.
class TestConfigRecords : public QObject {
    Q_OBJECT
private slots:
    void caseTypeConfigRoundTrip()
    {
        const QJsonArray all = configs();
        // Guards the loop below, which would pass without checking anything if the fixture were
        // empty.
        QVERIFY(all.size() >= 10);
        for (const QJsonValue& raw : all) {
            QVERIFY(raw["organizationId"].toInteger() != 0); // the server sends one; it is never read
            const AccountCaseTypeConfig config = AccountCaseTypeConfig::fromMap(raw.toObject());
            // The raw record holds a non-zero id, as just checked, yet the read one has 0: the
            // reader leaves the member at its default.
            QCOMPARE(config.organizationId, qint64(0));
            QCOMPARE(config.labAccountId, raw["labAccountId"].toInteger());
            QCOMPARE(config.jsonConfig, raw["jsonConfig"].toString());

            // The cached text reads back into an equal record.
            const QString cached = config.toJson();
            QCOMPARE(AccountCaseTypeConfig::fromJson(cached), config);
            // Equal records must have equal hashes, or they could not be found again in a QSet or
            // as QHash keys.
            QCOMPARE(qHash(AccountCaseTypeConfig::fromJson(cached)), qHash(config));
        }

        const AccountCaseTypeConfig c = AccountCaseTypeConfig::fromMap(configFor("Grossing", "Surgical"));
        // Pins the key order as well as the names. A QJsonObject would list its keys sorted, with
        // "caseType" first, so the map has to keep its own order.
        QCOMPARE(c.toMap().keys(), QStringList({"organizationId", "labAccountId", "caseType", "status",
                                                "isactive", "jsonConfig", "htmlConfig", "configId"}));
        // The text has the same order as the map, and the organization id is written as 0 whatever
        // the server sent.
        QVERIFY(c.toJson().startsWith(R"({"organizationId":0,"labAccountId":2101,"caseType":"Surgical",)"));
        // The two long texts are taken from the record itself, so only the labels, the order and
        // the short values are pinned here.
        QCOMPARE(c.toString(),
                 QStringLiteral("AccountCaseTypeConfig(organizationId: 0, labAccountId: 2101, "
                                "caseType: Surgical, status: Grossing, isactive: true, jsonConfig: ") +
                     c.jsonConfig + QStringLiteral(", htmlConfig: ") + c.htmlConfig +
                     QStringLiteral(", configId: 501)"));

        // organizationId takes no part in equality or the hash; every other field does.
        AccountCaseTypeConfig other = c;
        // Gives the copy an id that differs from the 0 in c, so the two checks that follow are not
        // comparing identical records.
        other.organizationId = 1001;
        QCOMPARE(other, c);
        QCOMPARE(qHash(other), qHash(c));
        // Changes one compared field on the same copy; since the records were equal just before,
        // this change alone makes them differ.
        other.htmlConfig += "x";
        QVERIFY(!(other == c));
    }

    // Each row is a JSON text and whether it reads as a record. The rows that fail leave out or
    // spoil one required value, or are no JSON object at all.
    void caseTypeConfigReadRules_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("reads");

        // The three values that a record cannot do without: two integers and a flag. Rows that
        // read add nothing required to them.
        const QByteArray base = R"("labAccountId":7,"isactive":true,"configId":9)";
        QTest::newRow("minimal") << "{" + base + "}" << true;
        // Texts are optional: a null caseType or jsonConfig is read, while a null labAccountId
        // further down is refused.
        QTest::newRow("texts null") << R"({"caseType":null,"jsonConfig":null,)" + base + "}" << true;
        QTest::newRow("no labAccountId") << QByteArray(R"({"isactive":true,"configId":9})") << false;
        QTest::newRow("labAccountId as text")
            << QByteArray(R"({"labAccountId":"7","isactive":true,"configId":9})") << false;
        QTest::newRow("labAccountId null")
            << QByteArray(R"({"labAccountId":null,"isactive":true,"configId":9})") << false;
        // Numbers must be whole: 9.5 is refused and not cut down to 9.
        QTest::newRow("configId fractional")
            << QByteArray(R"({"labAccountId":7,"isactive":true,"configId":9.5})") << false;
        QTest::newRow("no isactive") << QByteArray(R"({"labAccountId":7,"configId":9})") << false;
        // Flags are not converted from other kinds, so neither 1 nor "true" passes for true.
        QTest::newRow("isactive as 1")
            << QByteArray(R"({"labAccountId":7,"isactive":1,"configId":9})") << false;
        QTest::newRow("isactive as text")
            << QByteArray(R"({"labAccountId":7,"isactive":"true","configId":9})") << false;
        // Cut off after the first value, as a partly written cache entry would be.
        QTest::newRow("not JSON") << QByteArray(R"({"labAccountId":7,)") << false;
        QTest::newRow("a list") << QByteArray("[1,2]") << false;
        QTest::newRow("empty text") << QByteArray("") << false;
    }

    // Runs both entry points on the same text: where tryFromJson gives an empty optional, fromJson
    // must throw, and where one reads so must the other.
    void caseTypeConfigReadRules()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, reads);
        QCOMPARE(AccountCaseTypeConfig::tryFromJson(QString::fromUtf8(text)).has_value(), reads);
        if (reads) {
            const AccountCaseTypeConfig c = AccountCaseTypeConfig::fromJson(QString::fromUtf8(text));
            QCOMPARE(c.caseType, QStringLiteral("null")); // text form of a missing or null text
            QCOMPARE(c.jsonConfig, QStringLiteral("null"));
        } else {
            QVERIFY_THROWS_EXCEPTION(JsonReadError, AccountCaseTypeConfig::fromJson(QString::fromUtf8(text)));
        }
    }

    // The three result columns belong to fromMap, embeddingfromMap and verificationfromMap, in
    // that order. Each holds the type name the reader arrives at, or "fail".
    void formFieldReaders_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("exact");
        QTest::addColumn<QString>("embedding");
        QTest::addColumn<QString>("verification");

        QTest::newRow("exact name") << QByteArray(R"({"formFieldType":"textField"})") << "textField"
                                    << "textField"
                                    << "textField";
        // The exact reader compares type names letter by letter; the other two ignore case and
        // give back the enumeration's own spelling.
        QTest::newRow("capital T") << QByteArray(R"({"formFieldType":"TextField"})") << "fail"
                                   << "textField"
                                   << "textField";
        // Ignoring case does not mean correcting the spelling: the name matches only because the
        // enumeration itself is written "Veritical".
        QTest::newRow("odd spellings kept")
            << QByteArray(R"({"formFieldType":"KEYVALUEVERITICAL"})") << "fail"
            << "keyValueVeritical"
            << "keyValueVeritical";
        // The enumeration has "cassetCounter", with one t and no e, so the usual spelling matches
        // in none of the readers. Renaming the value would stop existing configurations from
        // loading.
        QTest::newRow("corrected spelling is no type")
            << QByteArray(R"({"formFieldType":"cassetteCounter"})") << "fail"
            << "fail"
            << "fail";
        QTest::newRow("no type") << QByteArray(R"({"key":"a"})") << "fail"
                                 << "fail"
                                 << "fail";
        QTest::newRow("type null") << QByteArray(R"({"formFieldType":null})") << "fail"
                                   << "fail"
                                   << "fail";
        QTest::newRow("type a number") << QByteArray(R"({"formFieldType":3})") << "fail"
                                       << "fail"
                                       << "fail";
        // Two readers insist on a real flag. The verification reader does not look at mandatory,
        // so it takes the same object.
        QTest::newRow("mandatory as text")
            << QByteArray(R"({"formFieldType":"text","mandatory":"true"})") << "fail"
            << "fail"
            << "text";
        // Null counts as absent for this flag, so it is no error for the readers that check its
        // kind.
        QTest::newRow("mandatory null")
            << QByteArray(R"({"formFieldType":"text","mandatory":null})") << "text"
            << "text"
            << "text";
        // A number as an option's value is fine even for the exact reader; the rows below show
        // what it does refuse about options.
        QTest::newRow("options with numeric value")
            << QByteArray(R"({"formFieldType":"radioPopUp","radioPopUpOptions":[{"key":"Tan","value":1}]})")
            << "radioPopUp"
            << "radioPopUp"
            << "radioPopUp";
        // Only the exact reader is strict about the shape of the options. With the other two, bad
        // options do not stop the field from being read.
        QTest::newRow("options as text")
            << QByteArray(R"({"formFieldType":"radioPopUp","radioPopUpOptions":"a,b"})") << "fail"
            << "radioPopUp"
            << "radioPopUp";
        QTest::newRow("option without key")
            << QByteArray(R"({"formFieldType":"radioPopUp","radioPopUpOptions":[{"value":"x"}]})") << "fail"
            << "radioPopUp"
            << "radioPopUp";
        QTest::newRow("option not an object")
            << QByteArray(R"({"formFieldType":"radioPopUp","radioPopUpOptions":["x"]})") << "fail"
            << "radioPopUp"
            << "radioPopUp";
        // Null options are accepted like a missing list, even by the exact reader.
        QTest::newRow("options null")
            << QByteArray(R"({"formFieldType":"radioPopUp","radioPopUpOptions":null})") << "radioPopUp"
            << "radioPopUp"
            << "radioPopUp";
        // The embedding reader is lenient about options but not about children, which must be a
        // list; the verification reader does not read children, so it still gives "row".
        QTest::newRow("children not a list")
            << QByteArray(R"({"formFieldType":"row","children":{"a":1}})") << "fail"
            << "fail"
            << "row";
        // Children go by the same rules as their parent, so the exact reader fails the whole row
        // over one nested "textfield" while the embedding reader takes it.
        QTest::newRow("child with lower-case type")
            << QByteArray(R"({"formFieldType":"row","children":[{"formFieldType":"textfield"}]})") << "fail"
            << "row"
            << "row";
        // A null entry in the list is an error for both readers that go into children; it is not
        // skipped.
        QTest::newRow("child not an object")
            << QByteArray(R"({"formFieldType":"row","children":[null]})") << "fail"
            << "fail"
            << "row";
    }

    // Gives one object to the three readers in turn, so a row shows at a glance where they part.
    void formFieldReaders()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, exact);
        QFETCH(QString, embedding);
        QFETCH(QString, verification);
        const QJsonObject map = QJsonDocument::fromJson(field).object();
        QCOMPARE(outcome(&FormFieldSetting::fromMap, map), exact);
        QCOMPARE(outcome(&FormFieldSetting::embeddingfromMap, map), embedding);
        QCOMPARE(outcome(&FormFieldSetting::verificationfromMap, map), verification);
    }

    void formFieldValues()
    {
        // Holds odd kinds on purpose: a number as heading, an object as description and a list as
        // icon. None of them stops the read. The key is left out of the outer field, to see what a
        // missing text becomes.
        const QJsonObject map = obj(R"({"heading":5,"formFieldType":"row","mandatory":true,
            "description":{"x":1},"icon":[1],"children":[{"key":"a","formFieldType":"text"}]})");
        // Both readers must give the same values here; they differ in how strict they are, not in
        // what they take from an object they accept.
        for (const auto& read : {&FormFieldSetting::fromMap, &FormFieldSetting::embeddingfromMap}) {
            const FormFieldSetting f = read(map);
            QCOMPARE(f.heading, QStringLiteral("5"));
            // A missing text becomes the four letters "null", not an empty string, so code that
            // tests for an absent key cannot rely on isEmpty().
            QCOMPARE(f.key, QStringLiteral("null"));
            QVERIFY(f.mandatory);
            QCOMPARE(f.children.size(), 1);
            QCOMPARE(f.children[0].key, QStringLiteral("a"));
            QVERIFY(!f.children[0].mandatory); // absent reads false
        }
        // The verification form never reads mandatory or nested fields.
        const FormFieldSetting v = FormFieldSetting::verificationfromMap(map);
        QVERIFY(!v.mandatory);
        QVERIFY(v.children.isEmpty());
    }

    // Walks three station layouts the way they are nested in the fixture and compares the
    // resulting fields as lines of text. The path differs by station: "column" for grossing,
    // "embedding" then "column" for embedding, "row" for verification.
    void formsFromConfiguredLayouts()
    {
        // Grossing: fields under "desktop"/"column", exact names and kinds, the editor a textField.
        QList<FormFieldSetting> grossing;
        for (const QJsonValue& entry : layoutOf(configFor("Grossing", "Surgical"))["desktop"].toArray())
            for (const QJsonValue& field : entry["column"].toArray())
                grossing << FormFieldSetting::fromMap(field.toObject());
        QCOMPARE(describe(grossing), QStringList({
                                         "anatomicsite|Container Anatomic Site|radioPopUp|M",
                                         "fixative|Fixative|radioPopUp|M",
                                         "color|Color|radioPopUp|-",
                                         "fragment(s)|Fragment(s)|fragmentCounter|M",
                                         "cassettes|Cassettes|cassetCounter|-",
                                         "grossdescription|Gross Description|textField|M",
                                     }));

        // Embedding: the configuration spells its types in any case; the exact reader refuses it.
        QList<FormFieldSetting> embedding;
        QStringList exactRefuses;
        for (const QJsonValue& entry : layoutOf(configFor("Embedding", "Prostate Biopsy"))["desktop"].toArray())
            for (const QJsonValue& column : entry["embedding"].toArray()) {
                // Takes just the first field of each column. first() needs a list that is not
                // empty, so each embedding column in the fixture must hold at least one field.
                const QJsonObject first = column["column"].toArray().first().toObject();
                embedding << FormFieldSetting::embeddingfromMap(first);
                // Tries the exact reader on the same field, to note which ones only the case-blind
                // reader can handle.
                if (outcome(&FormFieldSetting::fromMap, first) == "fail")
                    exactRefuses << first["key"].toString();
            }
        // Two of the three fields are refused; "reembed" is missing from this list because its
        // type is already spelled exactly.
        QCOMPARE(exactRefuses, QStringList({"orientation", "embeddedpieces"}));
        QCOMPARE(describe(embedding),
                 QStringList({"orientation|Orientation|radioPopUp|M",
                              "embeddedpieces|Embedded Pieces|textField|-", "reembed|Re-embed|checkBox|-"}));

        QList<FormFieldSetting> verification;
        for (const QJsonValue& entry : layoutOf(configFor("Verification", "Surgical"))["desktop"].toArray())
            for (const QJsonValue& field : entry["row"].toArray())
                verification << FormFieldSetting::verificationfromMap(field.toObject());
        // Each line ends in "-" because this reader leaves mandatory at false. The key "sitename"
        // comes twice, once as a heading and once as a value, and both stay, in layout order: keys
        // need not be unique.
        QCOMPARE(describe(verification),
                 QStringList({"sitename|Site|heading|-", "sitename|Site Name|keyValue|-",
                              "fixative|Fixative|keyValue|-", "jarlabel|Jar Label|keyValueHorizontal|-",
                              "grossdescription|Gross Description|keyValueVeritical|-",
                              "cassettes|Cassettes|keyValue|-", "stains|Stains|keyValue|-",
                              "findings|Findings|keyValue|-", "margins|Margins|checkBox|-",
                              "site not submitted|Site Not Submitted|checkBox|-"}));
    }

    // Whatever a configuration holds, every reader gives a record or a JsonReadError, never a crash
    // or another error: each key of each field object in turn gets each wrong kind of value.
    void malformedConfigurationNeverCrashes()
    {
        // One value for each JSON kind, and more where the readers may tell them apart: 7 and 1.5
        // for whole and fractional numbers, empty and filled lists and objects. The filled object
        // has a number under "key", so it is damaged itself when put in as a child.
        const QList<QJsonValue> hostile{QJsonValue::Null,
                                        QJsonValue(7),
                                        QJsonValue(1.5),
                                        QJsonValue("x"),
                                        QJsonValue(true),
                                        QJsonArray{},
                                        QJsonArray{1, QJsonValue::Null},
                                        QJsonObject{},
                                        QJsonObject{{"key", 1}}};
        // The readers return different record types, so each is wrapped in a lambda that drops the
        // result; that lets them share one list and one loop.
        const QList<std::function<void(const QJsonObject&)>> readers{
            [](const QJsonObject& m) { FormFieldSetting::fromMap(m); },
            [](const QJsonObject& m) { FormFieldSetting::embeddingfromMap(m); },
            [](const QJsonObject& m) { FormFieldSetting::verificationfromMap(m); },
            [](const QJsonObject& m) { DeviceAndModuleSettingField::fromMap(m); },
            [](const QJsonObject& m) { DeviceSettingField::fromMap(m); },
            [](const QJsonObject& m) { AccountCaseTypeConfig::fromMap(m); },
        };
        // A row field with nested fields, as a grossing layout may hold one.
        const QJsonObject sample = obj(R"({"heading":"Dimensions","key":"Row","formFieldType":"row",
            "mandatory":false,"children":[{"heading":"Length","key":"length","formFieldType":"textField",
            "mandatory":true},{"heading":"Depth","key":"depth","formFieldType":"textField","mandatory":false}]})");
        // The sample gives five keys and six more are added that only some readers use, which
        // makes 11. Each key is tried with 9 wrong values at two levels and once removed, so 19
        // objects; 11 times 19, plus the empty and the deep one, is 211 objects, each given to 6
        // readers.
        QStringList keys = sample.keys();
        keys << "radioPopUpOptions"
             << "hinttext"
             << "previousState"
             << "labAccountId"
             << "isactive"
             << "configId";
        int reads = 0;
        int refusals = 0;
        // Counts each call as a read or a refusal. Another kind of exception is not caught here,
        // so it leaves the lambda and fails the test.
        auto attempt = [&](const QJsonObject& map) {
            for (const auto& read : readers) {
                try {
                    read(map);
                    ++reads;
                } catch (const JsonReadError&) {
                    ++refusals;
                }
            }
        };
        for (const QString& key : keys) {
            for (const QJsonValue& bad : hostile) {
                QJsonObject top = sample;
                // Replaces the value when the sample has the key and adds it when it does not, so
                // the six extra keys are covered by the same line.
                top.insert(key, bad);
                attempt(top);
                // The same damage one level down, inside the nested fields.
                QJsonArray children = sample["children"].toArray();
                // toObject() gives a copy, so the changed child has to be put back into the list,
                // and the list into the object, before the damage is part of what is read.
                QJsonObject child = children[0].toObject();
                child.insert(key, bad);
                children[0] = child;
                top = sample;
                top.insert("children", children);
                attempt(top);
            }
            QJsonObject without = sample;
            // Covers the missing key, which readers may treat differently from a null one.
            without.remove(key);
            attempt(without);
        }
        attempt(QJsonObject{});

        // Deep nesting reads as far down as the parser allows.
        QJsonObject deep{{"formFieldType", "row"}};
        // Wraps the innermost row 200 times, giving 201 levels. A reader that calls itself for
        // each child goes down the same number of calls.
        for (int i = 0; i < 200; ++i)
            deep = QJsonObject{{"formFieldType", "row"}, {"children", QJsonArray{deep}}};
        attempt(deep);
        // Both outcomes must occur; if the sample were refused everywhere or accepted everywhere,
        // the loops would say little about the readers.
        QVERIFY(reads > 0);
        QVERIFY(refusals > 0);
    }

    void modulesConfiguration()
    {
        QJsonObject modulesAttr;
        // The attribute has one row for each owner, so the name alone is not enough; the id picks
        // the row of one organization.
        for (const QJsonValue& a : fake::FakeBackend::fixture("masterdata/extattributes.json").toArray())
            if (a["extattrname"] == "QuorvexPlus.SelectProcessConfig" && a["entityId"] == 1001)
                modulesAttr = a.toObject();
        // The attribute's value is itself JSON text, so it is parsed again before stepping through
        // "modules" to "row".
        const QJsonObject row =
            json::parseObject(modulesAttr["extattrvalue"].toString()).value("modules")["row"].toObject();
        const DeviceAndModuleSettingField root = DeviceAndModuleSettingField::fromMap(row);
        QCOMPARE(root.formFieldType, FormFieldType::row);
        QCOMPARE(root.children.size(), 6);
        QCOMPARE(root.children[1].key, QStringLiteral("grossing"));
        QCOMPARE(root.children[1].previousState, QStringLiteral("receiving"));
        QCOMPARE(root.children[1].formFieldType, FormFieldType::card);
        // The first module names no earlier stage and gives an empty text here, unlike the form
        // fields, whose missing texts read as "null".
        QCOMPARE(root.children[0].previousState, QString());

        // Equality looks into the children: a changed stage two levels down makes a difference.
        DeviceAndModuleSettingField changed = root;
        // Shows that the copy is equal before it is changed, so the inequality checked below comes
        // from the one edited stage.
        QCOMPARE(changed, root);
        changed.children[1].previousState = QStringLiteral("embedding");
        QVERIFY(!(changed == root));
    }

    // This reader is lenient about the type and strict about the rest: an unusable formFieldType
    // becomes textField, while a text or list of the wrong kind fails the read.
    void moduleFieldReadRules_data()
    {
        QTest::addColumn<QByteArray>("node");
        QTest::addColumn<QString>("type"); // "fail" when the read fails

        // Names are matched exactly, as in the strict form reader, but a miss is no error.
        // "TextField" gives textField by way of the fallback, not by ignoring case.
        QTest::newRow("capital T falls back")
            << QByteArray(R"({"formFieldType":"TextField"})") << "textField";
        QTest::newRow("unknown type falls back")
            << QByteArray(R"({"formFieldType":"dropDown"})") << "textField";
        QTest::newRow("number type falls back") << QByteArray(R"({"formFieldType":2})") << "textField";
        // A missing type takes the same fallback, so a node with nothing but a key is still a
        // usable record.
        QTest::newRow("no type") << QByteArray(R"({"key":"grossing"})") << "textField";
        QTest::newRow("card") << QByteArray(R"({"formFieldType":"card"})") << "card";
        // A null text counts as absent; the row below shows that a number in the same place does
        // not.
        QTest::newRow("hinttext null") << QByteArray(R"({"formFieldType":"card","hinttext":null})") << "card";
        QTest::newRow("hinttext a number")
            << QByteArray(R"({"formFieldType":"card","hinttext":4})") << "fail";
        QTest::newRow("key a number") << QByteArray(R"({"key":4})") << "fail";
        QTest::newRow("previousState a flag") << QByteArray(R"({"previousState":false})") << "fail";
        QTest::newRow("children an object") << QByteArray(R"({"children":{}})") << "fail";
        // The bad hint sits in a child, and the parent fails with it: damage lower down is not
        // dropped silently.
        QTest::newRow("child with bad hint") << QByteArray(R"({"children":[{"hinttext":[]}]})") << "fail";
    }

    // Turns the exception into the word "fail", so that good and bad rows go through one
    // comparison.
    void moduleFieldReadRules()
    {
        QFETCH(QByteArray, node);
        QFETCH(QString, type);
        const QJsonObject map = QJsonDocument::fromJson(node).object();
        QString got;
        try {
            got = FormFieldTypes::name(DeviceAndModuleSettingField::fromMap(map).formFieldType);
        } catch (const JsonReadError&) {
            got = "fail";
        }
        QCOMPARE(got, type);
    }

    void deviceSettingFields()
    {
        // An unknown type such as "anything" does not stop the read, and the number 12 becomes the
        // text "12". This is more lenient than the module reader above, which refuses a number
        // where it wants a text.
        const DeviceSettingField f =
            DeviceSettingField::fromMap(obj(R"({"key":"workstationid","heading":"Workstation Id",
                "formFieldType":"anything","value":12,"children":[{"key":"x"}]})"));
        QCOMPARE(f.key, QStringLiteral("workstationid"));
        // The object has no hinttext, so the field holds the text "null", as missing texts do in
        // the form fields.
        QCOMPARE(f.hinttext, QStringLiteral("null"));
        QCOMPARE(f.value, QStringLiteral("12"));
        // Children are the strict part of this reader: they must be a list, and each entry must be
        // an object.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, DeviceSettingField::fromMap(obj(R"({"children":"x"})")));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, DeviceSettingField::fromMap(obj(R"({"children":[1]})")));

        QCOMPARE(DeviceSettingFieldEnums::match(QJsonValue("row")), DeviceSettingFieldEnum::row);
        // Matching is exact, and what does not match becomes textField, so "Row" is not taken for
        // row.
        QCOMPARE(DeviceSettingFieldEnums::match(QJsonValue("Row")), DeviceSettingFieldEnum::textField);
        QCOMPARE(DeviceSettingFieldEnums::toString(DeviceSettingFieldEnum::row),
                 QStringLiteral("DeviceSettingFieldEnum.row"));
    }

    // Pins names, order and positions. Names are what configurations and lookups use, so renaming
    // or reordering a value has to show up here.
    void enumerations()
    {
        QStringList moduleNames;
        for (ModuleName m : ModuleNames::values)
            moduleNames << ModuleNames::name(m);
        QCOMPARE(moduleNames, QStringList({"grossing", "embedding", "verification", "microtomy",
                                           "caseassembly", "receiving", "none"}));
        // Counted from 0 in the order listed above: grossing 0, embedding 1, verification 2,
        // microtomy 3, caseassembly 4. A module put in before it would move the number.
        QCOMPARE(int(ModuleName::caseassembly), 4);
        QCOMPARE(ModuleNames::toString(ModuleName::caseassembly), QStringLiteral("ModuleName.caseassembly"));
        QCOMPARE(ModuleNames::fromName("microtomy"), ModuleName::microtomy);
        QCOMPARE(ModuleNames::fromName("Grossing"), ModuleName::none);
        // fromName takes the bare name only; the prefixed form that toString gives is not read
        // back and ends up as none, as does an empty name.
        QCOMPARE(ModuleNames::fromName("ModuleName.grossing"), ModuleName::none);
        QCOMPARE(ModuleNames::fromName(QString()), ModuleName::none);

        QStringList typeNames;
        for (FormFieldType t : FormFieldTypes::values)
            typeNames << FormFieldTypes::name(t);
        QCOMPARE(typeNames,
                 QStringList({"row", "textField", "radioPopUp", "checkBox", "fragmentCounter",
                              "cassetCounter", "textFieldPopUp", "prostateDimensions", "text", "card",
                              "keyValue", "heading", "keyValueHorizontal", "keyValueVeritical"}));
        // The last of 14 types, so position 13. The check also catches a list of values that falls
        // out of step with the enumeration itself.
        QCOMPARE(int(FormFieldType::keyValueVeritical), 13);
        QCOMPARE(FormFieldTypes::toString(FormFieldType::cassetCounter),
                 QStringLiteral("FormFieldType.cassetCounter"));
    }
};

// Runs without a GUI, on a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestConfigRecords)
#include "tst_config_records.moc"
