/*
 * Pins the records for specimen verification and for the quality checklist, from JSON through to
 * what is sent back. The checklist tests follow one path: a definition and an optional saved
 * attribute combine into a QualityAttributeItem, copyWith applies the user's edits, and
 * QAModel::fromQualityAttributeItem turns the line into the record to save. The remaining tests
 * cover jars and the case header, including which header fields are required. Expected values
 * mirror the fixtures, and the checklist tests pick their entries by index, so the order inside
 * those files matters.
 */
#include "RecordFixtures.h"
#include "data/models/JsonRead.h"
#include "data/models/QAModels.h"
#include "data/models/VerificationModels.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString kScan = u"records/verification_scan.json"_s;
const QString kDefinitions = u"records/qa_definitions.json"_s;
const QString kSaved = u"records/qa_case_attributes.json"_s;

// The second argument of contentObject is a path inside the content, with parts split by slashes
// as in "jarInformation/0". The content here is itself a list, so the bare index is the whole
// path.
QAMasterDatamodel definition(int index)
{
    return QAMasterDatamodel::fromJson(test::contentObject(kDefinitions, QString::number(index)));
}

QAModel saved(int index)
{
    return QAModel::fromJson(test::contentObject(kSaved, QString::number(index)));
}

} // namespace

class TestRecordsVerificationQa : public QObject {
    Q_OBJECT
private slots:
    void jarRoundTrip()
    {
        const QJsonObject raw = test::contentObject(kScan, u"jarInformation/0"_s);
        const VerificationJarInformation jar = VerificationJarInformation::fromJson(raw);
        QVERIFY(jar.isJarPrinted);
        QVERIFY(jar.siteMargins);
        const OrderedJson written = jar.toJson();
        // The expected keys come from the fixture's own order. isJarSelected is not on the wire
        // when read but is written, directly before printedBy, so it is inserted at that index.
        QStringList expectedKeys = test::orderedContent(kScan, u"jarInformation/0"_s).keys();
        expectedKeys.insert(expectedKeys.indexOf(u"printedBy"_s), u"isJarSelected"_s);
        QCOMPARE(written.keys(), expectedKeys);
        // isJarPrinted is worked out from printedBy while reading, so it is kept in memory only
        // and must not leak into the output.
        QVERIFY(!written.contains(u"isJarPrinted"_s));
        QJsonObject expected = raw;
        expected.insert(u"isJarSelected"_s, false);
        QCOMPARE(written.toObject(), expected);

        const auto second =
            VerificationJarInformation::fromJson(test::contentObject(kScan, u"jarInformation/1"_s));
        QCOMPARE(second.findings, QString());
        QCOMPARE(second.printedDate, QString());
    }

    void jarPrintedOnlyWithPrinterId_data()
    {
        QTest::addColumn<QJsonValue>("printedBy");
        QTest::addColumn<bool>("printed");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("zero") << QJsonValue(0) << false;
        QTest::newRow("user") << QJsonValue(2231) << true;
    }

    void jarPrintedOnlyWithPrinterId()
    {
        QFETCH(QJsonValue, printedBy);
        QFETCH(bool, printed);
        QJsonObject raw;
        if (!printedBy.isUndefined())
            raw.insert(u"printedBy"_s, printedBy);
        // The object holds at most one key, so this also shows that a jar has no required fields.
        const VerificationJarInformation jar = VerificationJarInformation::fromJson(raw);
        QCOMPARE(jar.isJarPrinted, printed);
        if (!printed) {
            // A null or 0 printer id leaves no trace: the jar equals a default one, just as when
            // the key is missing.
            QCOMPARE(jar, VerificationJarInformation{});
        }
    }

    void jarCopyAndEquality()
    {
        const auto jar =
            VerificationJarInformation::fromJson(test::contentObject(kScan, u"jarInformation/1"_s));
        const auto verified = jar.copyWith({.isJarVerified = true, .siteNotSubmitted = true});
        QVERIFY(verified.isJarVerified && verified.siteNotSubmitted);
        QCOMPARE(verified.sequenceLabel, jar.sequenceLabel);
        // Selection and the derived printed flag both take part in equality, although isJarPrinted
        // is never written. The checks rely on both flags being false in this jar.
        QVERIFY(jar.copyWith({.isJarSelected = true}) != jar);
        QVERIFY(jar.copyWith({.isJarPrinted = true}) != jar);
        QCOMPARE(jar.copyWith({}), jar);
    }

    void caseHeader_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // Tells whether the header reads at all; a row with false expects a JsonReadError. The ids
        // and the delimiter are strict, while the patient name and status may be missing.
        QTest::addColumn<bool>("reads");
        const QJsonValue absent(QJsonValue::Undefined);
        // Fractions are cut, not rounded: 1024.7 must read as 1024, where rounding would give
        // 1025.
        QTest::newRow("fraction id cut") << u"caseId"_s << QJsonValue(1024.7) << true;
        QTest::newRow("id absent") << u"caseId"_s << absent << false;
        QTest::newRow("id as text") << u"labOrgId"_s << QJsonValue(u"77"_s) << false;
        QTest::newRow("name absent") << u"patientName"_s << absent << true;
        QTest::newRow("delimiter absent") << u"delimiter"_s << absent << false;
        QTest::newRow("delimiter a number") << u"delimiter"_s << QJsonValue(1) << false;
        QTest::newRow("status absent") << u"verificationStatus"_s << absent << true;
        QTest::newRow("status as text") << u"verificationStatus"_s << QJsonValue(u"true"_s) << false;
    }

    void caseHeader()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, reads);
        QJsonObject raw = test::contentObject(kScan, u"caseInformation"_s);
        // Each row changes a single key of a good header, so a failure can be pinned on that key.
        raw.remove(key);
        if (!value.isUndefined())
            raw.insert(key, value);
        if (!reads) {
            QVERIFY_THROWS_EXCEPTION(JsonReadError, CaseInfoModelVM::fromMap(raw));
            return;
        }
        const CaseInfoModelVM header = CaseInfoModelVM::fromMap(raw);
        // These values hold for each row that reads: the fraction row ends at the fixture's own
        // id, and an absent status reads as false.
        QCOMPARE(header.caseId, 1024);
        QCOMPARE(header.verifiedJars, u"1"_s);
        QCOMPARE(header.delimiter, u";"_s);
        // An absent name reads as the four-letter text "null", not as empty text, so isEmpty()
        // does not detect it.
        QCOMPARE(header.patientName, key == u"patientName"_s ? u"null"_s : u"Okafor, Liam"_s);
        QVERIFY(!header.verificationStatus);
    }

    void definitionRoundTrip()
    {
        const QJsonArray raw = test::content(kDefinitions).toArray();
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const QAMasterDatamodel d = QAMasterDatamodel::fromJson(raw[i].toObject());
            // QJsonObject comparison ignores key order, so this line checks the values and the
            // next one checks the order separately.
            QCOMPARE(d.toJson().toObject(), raw[i].toObject());
            QCOMPARE(d.toJson().keys(), test::orderedContent(kDefinitions, QString::number(i)).keys());
        }
        QCOMPARE(definition(0).uIElement, u"CheckBox"_s);
        QCOMPARE(definition(0).attrGroupdOrder, 2);
    }

    void savedAttributeReadsTextForms()
    {
        const QAModel full = saved(0);
        QCOMPARE(full.updatedBy, u"2231"_s); // a number on the wire, text in the record
        QCOMPARE(full.updatedDate, u"null"_s);
        QCOMPARE(full.toJson().keys(),
                 (QStringList{u"caseId"_s, u"attributeId"_s, u"attrInitialValue"_s, u"attrFinalValue"_s,
                              u"createdBy"_s, u"createdDate"_s, u"updatedBy"_s, u"updatedDate"_s,
                              u"pageType"_s, u"attrComments"_s, u"attributeType"_s, u"workstationId"_s}));

        const QAModel sparse = saved(1);
        QCOMPARE(sparse.updatedBy, u"null"_s);
        QVERIFY(!sparse.attributeType);
        QCOMPARE(sparse.workstationId, QString());
        const QJsonObject written = sparse.toJson().toObject();
        QCOMPARE(written.value(u"attributeType"_s), QJsonValue(QJsonValue::Null));
        // Two kinds of missing value are written differently: the optional attributeType as a JSON
        // null, but updatedBy as the text "null", which a receiver sees as a string.
        QCOMPARE(written.value(u"updatedBy"_s), QJsonValue(u"null"_s));
    }

    void checklistLine_data()
    {
        QTest::addColumn<int>("definitionIndex");
        QTest::addColumn<int>("savedIndex"); // -1: nothing saved
        QTest::addColumn<QString>("finalValue");
        QTest::addColumn<bool>("selected");
        // A saved attribute alone ticks an ordinary line. The "others" line also needs typed text,
        // so the last two rows use the same definition and saved record and differ only in the
        // final value.
        QTest::newRow("saved tick line") << 0 << 0 << QString() << true;
        QTest::newRow("nothing saved") << 1 << -1 << QString() << false;
        QTest::newRow("others, empty text") << 2 << 1 << QString() << false;
        QTest::newRow("others, typed text") << 2 << 1 << u"Bubbles under coverslip"_s << true;
    }

    void checklistLine()
    {
        QFETCH(int, definitionIndex);
        QFETCH(int, savedIndex);
        QFETCH(QString, finalValue);
        QFETCH(bool, selected);
        std::optional<QAModel> attribute;
        if (savedIndex >= 0) {
            attribute = saved(savedIndex);
            // An empty finalValue means "keep what the fixture saved", not "overwrite with empty
            // text".
            if (!finalValue.isEmpty())
                attribute->attrFinalValue = finalValue;
        }
        const QAMasterDatamodel d = definition(definitionIndex);
        const QualityAttributeItem line = QualityAttributeItem::from(d, attribute);
        QCOMPARE(line.isSelected, selected);
        QCOMPARE(line.attributeName, d.attributeName);
        QCOMPARE(line.isComment, d.isComment);
        QCOMPARE(line.attributeType, u"qualityattributes"_s); // also when the saved one has none
        // With nothing saved, -1 marks the ids as unset. The initial value is "Checked" and the
        // final value "checked"; the differing case is part of the expectation, so a
        // case-sensitive comparison of the two never matches.
        if (!attribute) {
            QCOMPARE(line.caseId, -1);
            QCOMPARE(line.createdBy, -1);
            QCOMPARE(line.attrInitialValue, u"Checked"_s);
            QCOMPARE(line.attrFinalValue, u"checked"_s);
            QCOMPARE(line.pageType, u"Grossing"_s);
        } else {
            QCOMPARE(line.caseId, attribute->caseId);
            QCOMPARE(line.attrComments, attribute->attrComments);
            QCOMPARE(line.pageType, u"Processing"_s);
        }
    }

    void lineEqualityIgnoresBookkeeping()
    {
        const QualityAttributeItem line = QualityAttributeItem::from(definition(1), std::nullopt);
        // Case and user ids do not count in equality, so filling them in before a save does not
        // make a line look edited.
        QCOMPARE(line.copyWith({.caseId = 58213, .createdBy = 2231, .updatedBy = u"2231"_s}), line);

        // Ticked and unticked again: equal to the initial line, so nothing is sent.
        const auto ticked = line.copyWith({.isSelected = true, .attrFinalValue = u"unchecked"_s});
        QVERIFY(ticked != line);
        QCOMPARE(ticked.copyWith({.isSelected = false, .attrFinalValue = u"checked"_s}), line);
        // Comment text does count, so a line whose tick is unchanged still differs once a comment
        // is added.
        QVERIFY(line.copyWith({.attrComments = u"recut"_s}) != line);

        const auto saved0 = QualityAttributeItem::from(definition(0), saved(0));
        const auto changed = saved0.copyWith({.category = u"x"_s, .attributeType = u"flags"_s});
        QCOMPARE(changed.createdDate, saved0.createdDate);
        QCOMPARE(changed.pageType, saved0.pageType);
        QCOMPARE(changed.isComment, saved0.isComment);
    }

    void recordToSave_data()
    {
        // Embedding and microtomy share the page type "Processing", and station names match in any
        // case. A station without a mapping, or an empty one, gives empty text and no error.
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("pageType");
        QTest::newRow("grossing") << u"grossing"_s << u"Grossing"_s;
        QTest::newRow("embedding") << u"embedding"_s << u"Processing"_s;
        QTest::newRow("Microtomy, any case") << u"Microtomy"_s << u"Processing"_s;
        QTest::newRow("verification") << u"verification"_s << u"Accession"_s;
        QTest::newRow("caseassembly") << u"caseassembly"_s << QString();
        QTest::newRow("receiving") << u"receiving"_s << QString();
        QTest::newRow("none") << QString() << QString();
    }

    void recordToSave()
    {
        QFETCH(QString, station);
        QFETCH(QString, pageType);
        const QualityAttributeItem line =
            QualityAttributeItem::from(definition(0), saved(0))
                .copyWith({.isSelected = false, .attrFinalValue = u"unchecked"_s});
        const QAModel record = QAModel::fromQualityAttributeItem(line, station, u"WS-7"_s);
        // The page type follows the station and not the line: this line carries "Processing" from
        // its saved record, yet the grossing row must give "Grossing".
        QCOMPARE(record.pageType, pageType);
        QCOMPARE(record.workstationId, u"WS-7"_s);
        QCOMPARE(record.attrFinalValue, u"unchecked"_s);
        QCOMPARE(record.caseId, 58213);
        QCOMPARE(record.attributeType, std::optional<QString>(u"qualityattributes"_s));
    }

    void categoryCopyKeepsName()
    {
        const QualityAttributeCategory category{u"Microtomy"_s,
                                                {QualityAttributeItem::from(definition(0), std::nullopt)}};
        // An empty list that is given replaces the items, while copyWith({}) keeps them, so "given
        // but empty" and "not given" must stay distinct.
        const auto emptied = category.copyWith({.items = QList<QualityAttributeItem>{}});
        QCOMPARE(emptied.category, u"Microtomy"_s);
        QVERIFY(emptied.items.isEmpty());
        QCOMPARE(category.copyWith({}), category);
    }
};

QTEST_GUILESS_MAIN(TestRecordsVerificationQa)
#include "tst_records_verification_qa.moc"
