// Organisation lookup records: attribute values, account case types, print services, look-up
// lists, the state pick list and the case badge counts.
#include "FakeBackend.h"
#include "data/models/CaseAttributeCount.h"
#include "data/models/JsonRead.h"
#include "data/models/OrgCaseTypeModel.h"
#include "data/models/OrganizationAttributesModel.h"
#include "data/models/PrintingServices.h"
#include "data/models/StateDropDownModel.h"
#include "data/models/UserNameFormatModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Text that does not parse gives an empty object, not an error. A typing slip in a row therefore
// looks like a record without any keys.
QJsonObject obj(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// Only a JsonReadError counts as a refusal; another exception passes through and fails the test.
// The reader is a template parameter because the record functions passed in return different
// types.
template <class Read> bool reads(Read read, const QByteArray& text)
{
    try {
        read(obj(text));
        return true;
    } catch (const JsonReadError&) {
        return false;
    }
}

} // namespace

// Checks how the organisation look-up records are read from JSON and written back. readRules runs
// small texts through the readers and asks only whether each is accepted, while the other tests
// compare field values, key order, equality and text forms. The sample records come from the fake
// back end's fixtures, so some checks rely on the order of records there. Strictness differs
// between records: one replaces missing values with defaults where another refuses them.
class TestLookupRecords : public QObject {
    Q_OBJECT
private slots:
    void organizationAttributesCacheRoundTrip()
    {
        // The grossing option cache keeps the JSON text of the toJson maps and reads it back.
        QList<OrganizationAttributesModel> list;
        for (const QJsonValue& v : fake::FakeBackend::fixture("masterdata/orgattributes.json").toArray())
            list << OrganizationAttributesModel::fromJson(v.toObject());
        // Follows the path of the cache: records to JSON text, text to objects, objects to
        // records. Equality at the end means no compared field is lost on the way.
        const QByteArray cached = OrderedJson::arrayOf(list).toBytes();
        QList<OrganizationAttributesModel> back;
        for (const QJsonValue& v : json::parseValue(cached).toArray())
            back << OrganizationAttributesModel::fromJson(v.toObject());
        QCOMPARE(back, list);
        QCOMPARE(list[0].attributeContextId, QStringLiteral("null")); // null in the reply, kept as "null"

        // With one key given, the absent texts checked here read as the word "null", the numbers
        // as 0 and the flag as false.
        const OrganizationAttributesModel onlyName =
            OrganizationAttributesModel::fromJson(obj(R"({"AttributeName":"UPS"})"));
        QCOMPARE(onlyName.attributeName, QStringLiteral("UPS"));
        QCOMPARE(onlyName.attributeType, QStringLiteral("null"));
        QCOMPARE(onlyName.label, QStringLiteral("null"));
        QCOMPARE(onlyName.sequenceOrder, qint64(0));
        QCOMPARE(onlyName.attributeID, qint64(0));
        QVERIFY(!onlyName.isActive);
        // All sixteen keys are written in this order even though only one was read, so the cached
        // text always has the same shape.
        QCOMPARE(onlyName.toJson().keys(),
                 QStringList({"AttributeType", "AttributeName", "AttributeContext", "IsActive",
                              "SequenceOrder", "CreatedBy", "ModifiedBy", "AttributeContextId",
                              "AttributeContextId2", "OrganizationId", "AttributeID", "AttributeDescription",
                              "AttributeIDs", "AttributeValue", "value", "label"}));
        // The word "null" is written as ordinary text and reads back as the same text, so a second
        // pass changes nothing.
        QCOMPARE(OrganizationAttributesModel::fromJson(onlyName.toJson().toObject()), onlyName);
    }

    void readRules_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");

        QTest::newRow("attr: SequenceOrder as text")
            << "attr" << QByteArray(R"({"SequenceOrder":"3"})") << false;
        QTest::newRow("attr: AttributeID fractional")
            << "attr" << QByteArray(R"({"AttributeID":4.5})") << false;
        QTest::newRow("attr: IsActive as text") << "attr" << QByteArray(R"({"IsActive":"true"})") << false;
        // Null is accepted for a number and a flag here, whereas the rows above refuse a value of
        // the wrong type: "3" as text is not taken as 3.
        QTest::newRow("attr: numbers null")
            << "attr" << QByteArray(R"({"SequenceOrder":null,"IsActive":null})") << true;
        QTest::newRow("attr: AttributeValue a flag")
            << "attr" << QByteArray(R"({"AttributeValue":true})") << true;

        // The closing brace is left off so that a row can edit the text and then add it. Each edit
        // works on a copy, and replace changes nothing when its pattern is not found, so the
        // patterns must match this text exactly, spacing included.
        const QByteArray caseType = R"({"CaseTypeDiplayName":"GI","CaseType":"GI","AccountMnemonic":"A",
            "IsActive":true,"IsBatchAtCaseLevelEnabled":false,"TemplateId":"T","Category":"C","OrderCode":"O",
            "EnableCAPRegulations":true,"IsAttachTechSheet":false,"IsStandAloneFish":false,
            "IsCombinationCasetype":false,"GenerateCoverSheet":true)";
        QTest::newRow("case type: complete") << "casetype" << caseType + "}" << true;
        // The flag must be a real true or false; the number 1 is not converted.
        QTest::newRow("case type: IsActive as 1")
            << "casetype" << QByteArray(caseType).replace(R"("IsActive":true)", R"("IsActive":1)") + "}"
            << false;
        // The comma is removed together with the field, otherwise the text would be broken JSON
        // and the row would not test a missing field.
        QTest::newRow("case type: no GenerateCoverSheet")
            << "casetype" << QByteArray(caseType).replace(R"(,"GenerateCoverSheet":true)", "") + "}" << false;
        QTest::newRow("case type: TemplateId a number")
            << "casetype" << QByteArray(caseType).replace(R"("TemplateId":"T")", R"("TemplateId":7)") + "}"
            << false;
        QTest::newRow("case type: Category null")
            << "casetype" << QByteArray(caseType).replace(R"("Category":"C")", R"("Category":null)") + "}"
            << false;

        // No key is required for a print service, but one that is present must be text: the number
        // 12 and a list are both refused.
        QTest::newRow("print: all absent") << "print" << QByteArray("{}") << true;
        QTest::newRow("print: AgentID a number") << "print" << QByteArray(R"({"AgentID":12})") << false;
        QTest::newRow("print: SystemIP a list") << "print" << QByteArray(R"({"SystemIP":[]})") << false;

        const QByteArray lookup = R"({"LookupType":"UserNameFormat","LookupValue":"F L","Description":"d",
            "ContextID":"0","ContextType":"Global")";
        // LookupID and SequenceOrder are missing from the base text and may be, while the row
        // after this one shows that LookupType may not.
        QTest::newRow("lookup: ids absent") << "lookup" << lookup + "}" << true;
        QTest::newRow("lookup: no LookupType")
            << "lookup" << QByteArray(lookup).replace(R"("LookupType":"UserNameFormat",)", "") + "}" << false;
        QTest::newRow("lookup: ContextID a number")
            << "lookup" << QByteArray(lookup).replace(R"("ContextID":"0")", R"("ContextID":0)") + "}"
            << false;

        // The strictest of the records: all three counts must be present as whole numbers, so an
        // absent, fractional, text or null count is refused and none is replaced by 0.
        QTest::newRow("counts: complete")
            << "counts" << QByteArray(R"({"qaCount":1,"flagCount":0,"attachmentCount":3})") << true;
        QTest::newRow("counts: no flagCount")
            << "counts" << QByteArray(R"({"qaCount":1,"attachmentCount":3})") << false;
        QTest::newRow("counts: fractional")
            << "counts" << QByteArray(R"({"qaCount":2.5,"flagCount":0,"attachmentCount":3})") << false;
        QTest::newRow("counts: text")
            << "counts" << QByteArray(R"({"qaCount":"2","flagCount":0,"attachmentCount":3})") << false;
        QTest::newRow("counts: null")
            << "counts" << QByteArray(R"({"qaCount":null,"flagCount":0,"attachmentCount":3})") << false;
    }

    void readRules()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        // Stays false if no branch below matches the record name. A new kind of record therefore
        // needs its own branch, or its rows expecting a refusal would pass without reading
        // anything.
        bool got = false;
        if (record == "attr")
            got = reads(&OrganizationAttributesModel::fromJson, text);
        else if (record == "casetype")
            got = reads(&OrgCaseTypeModel::fromMap, text);
        else if (record == "print")
            got = reads(&PrintingServices::fromMap, text);
        else if (record == "lookup")
            got = reads(&UserNameFormatModel::fromMap, text);
        else if (record == "counts")
            got = reads(&CaseAttributeCount::fromJson, text);
        QCOMPARE(got, ok);
    }

    void accountCaseTypesFromFixture()
    {
        const QJsonArray all = fake::FakeBackend::fixture("masterdata/accountcasetypes.json").toArray();
        // Takes the last record of the fixture, so "GI Biopsy" has to stay at the end of that
        // file.
        const OrgCaseTypeModel gi = OrgCaseTypeModel::fromMap(all.last().toObject());
        QCOMPARE(gi.caseTypeDiplayName, QStringLiteral("GI Biopsy"));
        QVERIFY(gi.isStandAloneFish && gi.isCombinationCasetype && gi.generateCoverSheet);
        QVERIFY(!gi.isAttachTechSheet);
        QVERIFY(!(OrgCaseTypeModel::fromMap(all.first().toObject()) == gi));
    }

    void printingServices()
    {
        // The names carry stray spaces on purpose, to separate the two texts below: caption keeps
        // them, which gives two spaces before the bracket, while configurationText trims each name
        // first.
        const PrintingServices agent = PrintingServices::fromMap(obj(
            R"({"AgentID":"a-17","AgentName":" Bench Agent ","DisplayName":"Zebra ZT410 ","SystemIP":"10.0.0.5"})"));
        QVERIFY(agent.isAgent());
        QCOMPARE(agent.oldDomainName, QString());
        QCOMPARE(agent.newDisplayName, agent.oldDisplayName); // one key feeds both
        QCOMPARE(agent.caption(), QStringLiteral(" Bench Agent  (Zebra ZT410 )"));
        QCOMPARE(agent.configurationText(), QStringLiteral("Bench Agent (Zebra ZT410)"));

        // Without an AgentID the record counts as a service, and the caption starts with the
        // domain name instead of the agent name.
        const PrintingServices service = PrintingServices::fromMap(
            obj(R"({"DomainName":"print01.lab.local","DisplayName":"Cassette Printer"})"));
        QVERIFY(!service.isAgent());
        QCOMPARE(service.caption(), QStringLiteral("print01.lab.local (Cassette Printer)"));

        // Written under the record's own names, in order; the address takes no part in equality.
        QCOMPARE(agent.toMap().keys(),
                 QStringList({"oldDomainName", "oldDisplayName", "newAgentId", "oldAgentName", "deployment",
                              "newDisplayName", "newSerivceIp"}));
        QCOMPARE(agent.toJson(),
                 QByteArray(R"({"oldDomainName":"","oldDisplayName":"Zebra ZT410 ","newAgentId":"a-17",)"
                            R"("oldAgentName":" Bench Agent ","deployment":"",)"
                            R"("newDisplayName":"Zebra ZT410 ","newSerivceIp":"10.0.0.5"})"));
        // Only the address differs at first, so the two must compare equal and hash alike; equal
        // records with different hashes would break look-ups in a QHash or QSet. Changing the
        // deployment then makes them unequal.
        PrintingServices moved = agent;
        moved.newSerivceIp = "10.0.0.9";
        QCOMPARE(moved, agent);
        QCOMPARE(qHash(moved), qHash(agent));
        moved.deployment = "cloud";
        QVERIFY(!(moved == agent));
        QCOMPARE(service.toString(),
                 QStringLiteral("PrintingServices(domainName: print01.lab.local, displayName: "
                                "Cassette Printer, agentId: , agentName: , deployment: , "
                                "systemIp: Cassette Printer, systemIp: )"));
    }

    void parsedLookupIds_data()
    {
        // Holds raw JSON and not a plain value, so a row decides about the quotes itself: "2" with
        // quotes is a text and 2 without them a number. Both must read as 2.
        QTest::addColumn<QByteArray>("lookupId");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("text 2") << QByteArray(R"("2")") << qint64(2);
        QTest::newRow("number 2") << QByteArray("2") << qint64(2);
        // An id that cannot be read as a whole number becomes -1 and the record is still accepted.
        // A fraction is not rounded: 2.5 gives -1, not 2.
        QTest::newRow("non-numeric") << QByteArray(R"("abc")") << qint64(-1);
        QTest::newRow("fractional") << QByteArray("2.5") << qint64(-1);
        QTest::newRow("null") << QByteArray("null") << qint64(-1);
        QTest::newRow("a flag") << QByteArray("true") << qint64(-1);
    }

    void parsedLookupIds()
    {
        QFETCH(QByteArray, lookupId);
        QFETCH(qint64, expected);
        // The same raw text is inserted for LookupID and SequenceOrder, so each row tests both
        // fields under one rule. The remaining keys are filled in because the reader refuses a
        // record without them.
        const UserNameFormatModel m = UserNameFormatModel::fromMap(obj(
            R"({"LookupID":)" + lookupId + R"(,"SequenceOrder":)" + lookupId +
            R"(,"LookupType":"t","LookupValue":"v","Description":"d","ContextID":"c","ContextType":"g"})"));
        QCOMPARE(m.lookupId, expected);
        QCOMPARE(m.sequenceOrder, expected);
    }

    void lookupListsRoundTrip()
    {
        for (const QJsonValue& v : fake::FakeBackend::fixture("masterdata/lookups.json").toArray()) {
            const UserNameFormatModel m = UserNameFormatModel::fromMap(v.toObject());
            // Rules out the -1 fallback, which would otherwise survive the round trip below
            // unnoticed.
            QVERIFY(m.lookupId > 0 && m.sequenceOrder > 0);
            QCOMPARE(UserNameFormatModel::fromJson(m.toJson()), m);
            QCOMPARE(qHash(UserNameFormatModel::fromJson(m.toJson())), qHash(m));
        }
        const UserNameFormatModel first =
            UserNameFormatModel::fromMap(fake::FakeBackend::fixture("masterdata/lookups.json")[0].toObject());
        // Compared byte by byte, so the key order counts, and so does writing the ids as numbers
        // and ContextID as text.
        QCOMPARE(first.toJson(),
                 QByteArray(R"({"LookupID":11,"LookupType":"UserNameFormat",)"
                            R"("LookupValue":"FirstName LastName","Description":"First Last",)"
                            R"("SequenceOrder":1,"ContextID":"0","ContextType":"Global"})"));
        QCOMPARE(first.toString(),
                 QStringLiteral("UserNameFormatModel(lookupId: 11, lookupType: UserNameFormat, "
                                "lookupValue: FirstName LastName, description: First Last, "
                                "sequenceOrder: 1, contextId: 0, contextType: Global)"));

        const StateDropDownModel atlanta =
            StateDropDownModel::fromMap(fake::FakeBackend::fixture("masterdata/zipcodes.json")[0].toObject());
        QCOMPARE(StateDropDownModel::fromJson(atlanta.toJson()), atlanta);
        QCOMPARE(atlanta.toMap().keys(), QStringList({"City", "State", "StateName", "label", "value"}));
        QCOMPARE(atlanta.toString(),
                 QStringLiteral("StateDropDown(city: Atlanta, state: GA, stateName: Georgia, "
                                "label: Atlanta, value: Atlanta)"));
        // City is null and the other keys are absent; both cases end as the word "null", not as an
        // empty text.
        const StateDropDownModel empty = StateDropDownModel::fromMap(obj(R"({"City":null})"));
        QCOMPARE(empty.city, QStringLiteral("null"));
        QCOMPARE(empty.value, QStringLiteral("null"));
    }

    void caseAttributeCount()
    {
        // The keys arrive in the reverse of the order in which they are written, to show that
        // reading goes by name.
        const CaseAttributeCount c =
            CaseAttributeCount::fromJson(obj(R"({"attachmentCount":3,"flagCount":0,"qaCount":1})"));
        // The braces list the counts as quality, flag, attachment, matching the written order. The
        // extra brackets around them keep the macro from splitting its arguments at the commas.
        QCOMPARE(c, (CaseAttributeCount{1, 0, 3}));
        QCOMPARE(c.toJson().toBytes(), QByteArray(R"({"qaCount":1,"flagCount":0,"attachmentCount":3})"));
        QCOMPARE(CaseAttributeCount::fromJson(c.toJson().toObject()), c);
    }
};

QTEST_GUILESS_MAIN(TestLookupRecords)
#include "tst_lookup_records.moc"
