/*
 * Runs recorded JSON replies through the microtomy models and checks both what is read and what is
 * written back. Tests typically take a fragment of a fixture, build a model with fromJson and
 * inspect toJson in two ways: keys() for the order of the keys and toObject() for the values,
 * since a QJsonObject does not keep insertion order. Where writer and reader differ, the expected
 * object is the raw fragment with the differences patched in. Slots ending in _data supply rows to
 * the slot of the same name. No state is carried from one slot to another, so they can run singly
 * or in a different order.
 */
#include "RecordFixtures.h"
#include "data/models/JsonRead.h"
#include "data/models/MicrotomyCaseModels.h"
#include "data/models/MicrotomySlideModels.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString kDetails = u"records/microtomy_details.json"_s;
const QString kScan = u"records/microtomy_scan.json"_s;
const QString kCatalogue = u"records/microtomy_additional_tests.json"_s;

// Keys of a written slide in the order the writer emits them. The comparison of string lists is
// order-sensitive, so moving a key in the writer fails the test just as dropping one does. The
// spelling "unstaineLabel" belongs to the written form; the fixture uses "unstainedLabel".
const QStringList kSlideKeys{
    u"caseId"_s,           u"slideMaterialId"_s,   u"slideLabelId"_s,         u"sequence"_s,
    u"parentMaterialId"_s, u"caseProcedureId"_s,   u"procedureDisplayName"_s, u"printedBy"_s,
    u"printedDate"_s,      u"levelInfo"_s,         u"slideLocation"_s,        u"slideComments"_s,
    u"commentId"_s,        u"materialData"_s,      u"isSlideVerified"_s,      u"testName"_s,
    u"isUnstained"_s,      u"unstainedSequence"_s, u"unstaineLabel"_s,        u"isSlideSelected"_s,
    u"isSlidePrinted"_s,   u"labelSequence"_s,     u"procedureName"_s,        u"unstainedSlideVerified"_s};

// Callers index the result directly and one of them checks that it holds two stains, so the
// fixture's list has to keep its length and order.
QList<StainsModel> readStains()
{
    return json::objectList<StainsModel>(test::contentObject(kDetails), u"stains"_s, StainsModel::fromJson);
}

// The path step "0" selects the first element of the scanned array, so the fixture path can hold
// array indexes as well as object keys.
MicrotomyCassetteInfoModel openCassette()
{
    return MicrotomyCassetteInfoModel::fromJson(test::contentObject(kScan, u"0"_s));
}

} // namespace

// Q_OBJECT inside a .cpp file needs the matching .moc include at the end of the file; without it
// the class has no meta-object and the slots cannot be found or linked.
class TestRecordsMicrotomy : public QObject {
    Q_OBJECT
private slots:
    // Pins the three places where a written slide differs from the reply it was read from: the
    // renamed label key and the two client flags, selected and printed.
    void slideRoundTripRenamesUnstainedLabel()
    {
        const QJsonObject raw = test::contentObject(kDetails, u"slides/0"_s);
        const SlideModel slide = SlideModel::fromJson(raw);
        const OrderedJson written = slide.toJson();
        QCOMPARE(written.keys(), kSlideKeys);

        QJsonObject expected = raw;
        // take() removes the value under the reader's key and returns it, so the label moves to
        // the writer's key and the old key is gone from the expected object.
        expected.insert(u"unstaineLabel"_s, expected.take(u"unstainedLabel"_s));
        expected.insert(u"isSlideSelected"_s, false);
        // True because this slide carries a printer id; slidePrintedOnlyWithPrinterId shows that
        // the flag turns false when the same slide has none.
        expected.insert(u"isSlidePrinted"_s, true);
        QCOMPARE(written.toObject(), expected);

        // The second slide has a real label, "U1", so the rename is checked with a value that
        // could not be mistaken for a default.
        const SlideModel unstained = SlideModel::fromJson(test::contentObject(kDetails, u"slides/1"_s));
        QCOMPARE(unstained.unstainedLabel, u"U1"_s);
        QCOMPARE(unstained.toJson().value(u"unstaineLabel"_s).toJsonValue(), QJsonValue(u"U1"_s));
        QVERIFY(!unstained.toJson().contains(u"unstainedLabel"_s));

        // What the writer gives is not what the reader takes: label and selection are lost.
        const SlideModel selected = unstained.copyWith({.isSlideSelected = true});
        const SlideModel reread = SlideModel::fromJson(selected.toJson().toObject());
        // QString() compares equal to any empty string, so this accepts a null or an empty label.
        QCOMPARE(reread.unstainedLabel, QString());
        QCOMPARE(reread.isSlideSelected, false);
    }

    // Undefined stands for a missing key. A missing, null or zero id gives the same result: not
    // printed, with id 0.
    void slidePrintedOnlyWithPrinterId_data()
    {
        QTest::addColumn<QJsonValue>("printedBy");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<qint64>("printedById");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false << qint64(0);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false << qint64(0);
        QTest::newRow("zero") << QJsonValue(0) << false << qint64(0);
        QTest::newRow("user 25") << QJsonValue(25) << true << qint64(25);
    }

    void slidePrintedOnlyWithPrinterId()
    {
        QFETCH(QJsonValue, printedBy);
        QFETCH(bool, printed);
        QFETCH(qint64, printedById);
        QJsonObject raw = test::contentObject(kDetails, u"slides/0"_s);
        // The fixture's own id has to go first; otherwise the "absent" row would still read the
        // recorded printer.
        raw.remove(u"printedBy"_s);
        if (!printedBy.isUndefined())
            raw.insert(u"printedBy"_s, printedBy);
        const SlideModel slide = SlideModel::fromJson(raw);
        QCOMPARE(slide.isSlidePrinted, printed);
        QCOMPARE(slide.printedBy, printedById);
        // The flag is also checked in the written form, so for id 25 both the field and the JSON
        // value are true, and for id 0 both are false.
        QCOMPARE(slide.toJson().value(u"isSlidePrinted"_s).toJsonValue(), QJsonValue(printed));
    }

    // A slide has no required key: an empty object reads without an exception and equals a
    // default-constructed slide. Catalogue tests behave differently and refuse a missing procedure
    // list.
    void emptySlideReadsDefaults()
    {
        const SlideModel slide = SlideModel::fromJson(QJsonObject());
        QCOMPARE(slide, SlideModel{});
        QVERIFY(!slide.isSlidePrinted);
    }

    void slideCopyAndEquality()
    {
        const SlideModel slide = SlideModel::fromJson(test::contentObject(kDetails, u"slides/1"_s));
        // The second flag is computed from the slide, so the check below that it is true also
        // requires this fixture slide to have a caseProcedureId of 0.
        const SlideModel verified =
            slide.copyWith({.isSlideVerified = true, .unstainedSlideVerified = slide.caseProcedureId == 0});
        QVERIFY(verified.isSlideVerified);
        QVERIFY(verified.unstainedSlideVerified);
        // Shows that copyWith tells an explicit false from a field that was not given. If false
        // were ignored, both flags would stay true and the copy would differ from the original.
        QCOMPARE(verified.copyWith({.isSlideVerified = false, .unstainedSlideVerified = false}), slide);

        const SlideModel printed = slide.copyWith({.isSlidePrinted = true, .printedBy = 2231});
        QCOMPARE(printed.printedBy, 2231);
        QCOMPARE(printed.slideLabelId, slide.slideLabelId);
        // The selection flag takes part in equality, although it is a client field that does not
        // survive writing and rereading.
        QVERIFY(slide.copyWith({.isSlideSelected = true}) != slide);
    }

    // Three stain fields belong to the client. The writer puts fixed values under their keys
    // whatever the model holds, and the reader leaves them at their defaults.
    void stainsWriteClientFieldsAsConstants()
    {
        const QList<StainsModel> stains = readStains();
        QCOMPARE(stains.size(), 2);
        // Sets values that differ from the constants: with slNo 3 and the override true in the
        // model, the written object must still show 0 and false.
        const OrderedJson written = stains[0].copyWith({.isPopupOverride = true, .slNo = 3}).toJson();
        QCOMPARE(written.keys(),
                 (QStringList{u"caseId"_s, u"sequence"_s, u"procedureId"_s, u"caseProcedureId"_s,
                              u"procedureName"_s, u"procedureDisplayName"_s, u"cptCode"_s, u"testId"_s,
                              u"testName"_s, u"status"_s, u"isDefault"_s, u"cassetteNumber"_s,
                              u"isPopupOverride"_s, u"isFishTest"_s, u"slNo"_s}));
        QJsonObject expected = test::contentObject(kDetails, u"stains/0"_s);
        expected.insert(u"isPopupOverride"_s, false);
        expected.insert(u"isFishTest"_s, false);
        expected.insert(u"slNo"_s, 0);
        QCOMPARE(written.toObject(), expected);
        QVERIFY(!stains[0].isPopupOverride && !stains[0].isFishTest && stains[0].slNo == 0);
    }

    void cassetteAndCaseHeaderRoundTrip()
    {
        const QJsonArray scanned = test::content(kScan).toArray();
        QCOMPARE(scanned.size(), 2);
        for (qsizetype i = 0; i < scanned.size(); ++i) {
            const auto cassette = MicrotomyCassetteInfoModel::fromJson(scanned[i].toObject());
            QCOMPARE(cassette.toJson().toObject(), scanned[i].toObject());
            // The key order is compared with the ordered form of the fixture, because the
            // QJsonObject comparison above would accept the keys in any order.
            QCOMPARE(cassette.toJson().keys(), test::orderedContent(kScan, QString::number(i)).keys());
        }

        const QJsonObject header = test::contentObject(kDetails, u"microtomyCaseData"_s);
        const MicrotomyCaseInfo info = MicrotomyCaseInfo::fromJson(header);
        QCOMPARE(info.delimiter, u";"_s);
        // This count is held as text, unlike the two counters below, which are numbers.
        QCOMPARE(info.jarCassetteCount, u"2"_s);
        QCOMPARE(info.toJson().toObject(), header);
        QCOMPARE(info.toJson().keys(), test::orderedContent(kDetails, u"microtomyCaseData"_s).keys());

        // The two counters are optional: without their keys the header still reads and both become
        // 0.
        QJsonObject withoutCounters = header;
        withoutCounters.remove(u"totalCount"_s);
        withoutCounters.remove(u"totalCompletedCount"_s);
        const MicrotomyCaseInfo bare = MicrotomyCaseInfo::fromJson(withoutCounters);
        QCOMPARE(bare.totalCount, 0);
        QCOMPARE(bare.totalCompletedCount, 0);
    }

    // Sends the catalogue through text and back, as a cache would, and requires the reread list to
    // equal the one first read, order of tests included.
    void catalogueCacheReadsBackEqual()
    {
        const QJsonArray fetched = test::content(kCatalogue).toArray();
        QList<AdditionalTestModel> tests;
        for (const QJsonValue& t : fetched)
            tests.append(AdditionalTestModel::fromJson(t.toObject()));
        // The sequence is kept as a raw JSON value, so the text "3" stays text and is not turned
        // into the number 3.
        QCOMPARE(tests[1].procedures[0].sequence, QJsonValue(u"3"_s));
        QCOMPARE(tests[0].procedures[1].sequence, QJsonValue(QJsonValue::Null)); // absent in the reply
        QCOMPARE(tests[0].procedures[1].sendOutFullfilledTestAction.toObject().value(u"action"_s),
                 u"notify"_s);

        // The cache holds the JSON text of the written list and reads it back.
        const QByteArray cached = OrderedJson::arrayOf(tests).toBytes();
        // An absent sequence is written as an explicit null. Since it is held as null after the
        // first read too, the reread model compares equal.
        QVERIFY(cached.contains("\"Sequence\":null"));
        QList<AdditionalTestModel> reread;
        for (const QJsonValue& t : json::parseValue(cached).toArray())
            reread.append(AdditionalTestModel::fromJson(t.toObject()));
        QCOMPARE(reread, tests);

        QCOMPARE(tests[0].toJson().keys(), (QStringList{u"TestName"_s, u"TestID"_s, u"procedures"_s}));
        QCOMPARE(tests[1].procedures[0].toJson().keys(),
                 test::orderedContent(kCatalogue, u"1/procedures/0"_s).keys());
    }

    // A catalogue test must carry a list of objects under "procedures". An empty list is accepted,
    // while a missing or null one, or a list holding a text, is refused.
    void catalogueProcedureLists_data()
    {
        QTest::addColumn<QJsonValue>("procedures");
        QTest::addColumn<bool>("reads");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("empty list") << QJsonValue(QJsonArray()) << true;
        QTest::newRow("list of texts") << QJsonValue(QJsonArray{u"PAS"_s}) << false;
    }

    void catalogueProcedureLists()
    {
        QFETCH(QJsonValue, procedures);
        QFETCH(bool, reads);
        QJsonObject raw = test::contentObject(kCatalogue, u"0"_s);
        raw.remove(u"procedures"_s);
        if (!procedures.isUndefined())
            raw.insert(u"procedures"_s, procedures);
        if (reads)
            QVERIFY(AdditionalTestModel::fromJson(raw).procedures.isEmpty());
        else
            QVERIFY_THROWS_EXCEPTION(JsonReadError, AdditionalTestModel::fromJson(raw));
    }

    // The names are sorted as text, then joined with commas and a final " & ". In "C, A ,B" the
    // blank after A survives in front of the comma, while the blanks at the outer ends are
    // dropped. "A10" comes before "A2" because '1' sorts before '2'.
    void cassetteNumberText_data()
    {
        QTest::addColumn<QString>("cassettes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two reversed") << u"B,A"_s << u"A & B"_s;
        QTest::newRow("three with blanks") << u"C, A ,B"_s << u"A , B & C"_s;
        QTest::newRow("all") << u"ALL"_s << u"ALL"_s;
        QTest::newRow("one padded") << u" A1 "_s << u"A1"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("text order, not numeric") << u"A2,A10"_s << u"A10 & A2"_s;
    }

    void cassetteNumberText()
    {
        QFETCH(QString, cassettes);
        QFETCH(QString, expected);
        QCOMPARE(TestsInfo::formatCassetteNumber(cassettes), expected);
    }

    // Builds the request for adding stains to a cassette the way a caller would: stains become
    // test entries, and the case fields come from the scanned cassette.
    void addStainsBodyForNewStains()
    {
        const MicrotomyCassetteInfoModel cassette = openCassette();
        QList<TestsInfo> tests;
        const QList<StainsModel> picked = readStains();
        // Serial numbers start at 1, so index 0 gets slNo 1 and index 1 gets slNo 2; the loop over
        // the written entries relies on the same rule.
        for (qsizetype i = 0; i < picked.size(); ++i)
            tests.append(
                TestsInfo::fromStain(picked[i].copyWith({.slNo = i + 1}), cassette.cassetteMaterialId));

        // Designated initializers must follow the declaration order of the struct, which is not
        // the written order: testsInfo is last here but comes before cassetteMaterialId in the
        // JSON.
        const AddAdditionalStains body{.caseId = cassette.caseId,
                                       .userId = 2231,
                                       .labAccountId = cassette.labAccountId,
                                       .labOrgId = cassette.labOrgId,
                                       .siteDisplayName = cassette.siteDisplayName,
                                       .caseType = cassette.caseType,
                                       .caseStatus = cassette.caseStatus,
                                       .accessionNumber = cassette.accessionNumber,
                                       .cassetteMaterialId = cassette.cassetteMaterialId,
                                       .specimenMaterialId = cassette.specimenMaterialId,
                                       .specimenSequence = cassette.specimenSequence,
                                       .cassetteSequence = cassette.cassetteSequence,
                                       .workstationId = QString(),
                                       .testsInfo = tests};
        const OrderedJson written = body.toJson();
        QCOMPARE(written.keys(),
                 (QStringList{u"caseId"_s, u"userId"_s, u"labAccountId"_s, u"labOrgId"_s,
                              u"siteDisplayName"_s, u"caseType"_s, u"caseStatus"_s, u"accessionNumber"_s,
                              u"testsInfo"_s, u"cassetteMaterialId"_s, u"specimenMaterialId"_s,
                              u"specimenSequence"_s, u"cassetteSequence"_s, u"workstationId"_s}));
        // A null QString is written as an empty text, not as JSON null.
        QCOMPARE(written.value(u"workstationId"_s).toJsonValue(), QJsonValue(u""_s));

        const OrderedJson entries = written.value(u"testsInfo"_s);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).keys(),
                 (QStringList{u"slNo"_s, u"sequence"_s, u"cassetteMaterialId"_s, u"caseProcedureId"_s,
                              u"procedureId"_s, u"cptCode"_s, u"testId"_s, u"levelInfo"_s,
                              u"caseProcStatus"_s, u"cassetteNumber"_s, u"fishtestisconfirmed"_s,
                              u"procedureDisplayName"_s, u"procedureName"_s, u"populateCaseMaterials"_s}));
        for (qsizetype i = 0; i < 2; ++i) {
            const QJsonObject entry = entries.at(i).toObject();
            QCOMPARE(entry.value(u"slNo"_s).toInteger(), i + 1);
            QCOMPARE(entry.value(u"cassetteMaterialId"_s).toInteger(), cassette.cassetteMaterialId);
            QCOMPARE(entry.value(u"fishtestisconfirmed"_s), QJsonValue(false));
            QCOMPARE(entry.value(u"populateCaseMaterials"_s), QJsonValue(false));
            // Two entry fields take their value from a stain field of another name: levelInfo from
            // testName and caseProcStatus from status.
            QCOMPARE(entry.value(u"levelInfo"_s).toString(), picked[i].testName);
            QCOMPARE(entry.value(u"caseProcStatus"_s).toString(), picked[i].status);
        }
        // The cassette list arrives in its display form, as checked by cassetteNumberText, and
        // "ALL" passes through as it is.
        QCOMPARE(entries.at(0).toObject().value(u"cassetteNumber"_s), QJsonValue(u"A1 & A2"_s));
        QCOMPARE(entries.at(1).toObject().value(u"cassetteNumber"_s), QJsonValue(u"ALL"_s));
    }
};

// Supplies main() with a QCoreApplication, so the tests need no display; a second test file with
// its own main() has to be a separate program.
QTEST_GUILESS_MAIN(TestRecordsMicrotomy)
#include "tst_records_microtomy.moc"
