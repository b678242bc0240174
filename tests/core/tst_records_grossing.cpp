/*
 * Checks the records used while grossing a specimen: the specimen with its numbered attributes,
 * its cassettes, the save request built from both, and the jar found by a label scan. Fixture
 * replies are read into records, altered where a case needs it, and written back so that keys,
 * order and value types can be compared. Helpers at the top chain from the envelope down to single
 * records, and payload() joins them into a complete save. Much of the checking concerns key
 * spelling, since reading and writing don't use the same names throughout, and what counts as
 * equal, which differs from record to record.
 */
#include "FakeBackend.h"
#include "data/models/CaseMaterialInfoModel.h"
#include "data/models/CommonResponseModel.h"
#include "data/models/GrossingDetailsSaveModel.h"
#include "data/models/JarDetailsModel.h"
#include "data/models/JsonRead.h"
#include "data/models/SpecimenInfoModel.h"

#include <QtTest>

namespace {

// Strips the response envelope, so the tests deal with the payload only.
QJsonValue content(const QString& fixture)
{
    return CommonResponseModel::fromJson(fake::FakeBackend::fixture("records/" + fixture).toObject()).content;
}

// The grossing load carries both the specimen and its cassettes. specimenReply() and materials()
// each pick one part from it.
QJsonObject grossingLoad()
{
    return content("grossing_details.json").toObject();
}

QJsonObject specimenReply()
{
    return grossingLoad().value("specimenInfo").toObject();
}

// Each call reads the load again and makes new records. That matters for cassettes, which compare
// by identity: results of two calls are never equal to each other.
QList<CaseMaterialInfoModel> materials()
{
    return json::objectList<CaseMaterialInfoModel>(grossingLoad(), "materialInfo",
                                                   &CaseMaterialInfoModel::fromMap);
}

// Leaves from unset on purpose, as callers choose it and one test needs it missing. The case id,
// sequence and user are texts here, while the specimen inside info holds numbers.
GrossingDetailsSaveModel payload(const QList<CassetteInfoModel>& cassettes)
{
    return GrossingDetailsSaveModel{.accessionNumber = "S24-1234",
                                    .modifiedBy = "42",
                                    .caseType = "Dermatopathology",
                                    .caseId = "88120",
                                    .sequence = "2",
                                    .info = SpecimenInfoModel::fromMap(specimenReply()),
                                    .cassetteInfo = cassettes,
                                    .workStationId = "WS-07",
                                    .controlScan = ""};
}

QJsonObject jarReply(int index)
{
    return content("scan_jar_label.json").toArray().at(index).toObject();
}

} // namespace

class TestRecordsGrossing : public QObject {
    Q_OBJECT
private slots:
    // The accessor grossAttr(n) counts from 1 and goes up to 33, in step with the number at the
    // end of the JSON key.
    void specimenReadsTheGrossingLoad()
    {
        const SpecimenInfoModel jar = SpecimenInfoModel::fromMap(specimenReply());
        QCOMPARE(jar.caseId, 88120);
        QCOMPARE(jar.sequenceLabel, QString("B"));
        QCOMPARE(jar.grossAttr(1), QString("2"));
        QCOMPARE(jar.grossAttr(7), QString("0.9"));
        // QString compares a null and an empty text as equal, so this only shows that the
        // attribute has no content.
        QCOMPARE(jar.grossAttr(33), QString());
        QCOMPARE(jar.grossAttrDimension, QString("cm"));
        QCOMPARE(jar.siteProcedureId, QString("55"));
        QVERIFY(jar.siteMargins);
        QCOMPARE(jar.patientDOB, QString("05/06/1970")); // time of day dropped
        // The capital-I key is read; the lower-case one beside it is not.
        QVERIFY(jar.isGrossingCompletedFromQuorvex);
        QCOMPARE(jar.jarGrossedDate, QString("03/04/2024"));
    }

    // toMap and toJson write the same 81 values but spell 34 of the keys differently. Only the
    // attribute keys of toJson are ones that fromMap reads.
    void specimenWritesTwoForms()
    {
        const SpecimenInfoModel jar = SpecimenInfoModel::fromMap(specimenReply());
        const OrderedJson map = jar.toMap();
        const OrderedJson body = jar.toJson();
        // Both sizes are checked so that a field added to one form but forgotten in the other is
        // noticed.
        QCOMPARE(map.keys().size(), 81);
        QCOMPARE(body.keys().size(), 81);

        QCOMPARE(map.value("grossAttr7").toJsonValue(), QJsonValue("0.9"));
        QVERIFY(!map.contains("grossattr7"));
        QCOMPARE(body.value("grossattr7").toJsonValue(), QJsonValue("0.9"));
        QVERIFY(!body.contains("grossAttr7"));
        QCOMPARE(map.value("grossAttrDimension").toJsonValue(), QJsonValue("cm"));
        // In the body the unit has a name of its own and not just another spelling, so it needs
        // separate handling from the numbered attributes.
        QCOMPARE(body.value("dimensionUnit").toJsonValue(), QJsonValue("cm"));
        QVERIFY(!body.contains("grossAttrDimension"));
        QCOMPARE(body.value("patientDOB").toJsonValue(), QJsonValue("05/06/1970"));
        QCOMPARE(body.value("caseId").toJsonValue(), QJsonValue(88120));
        QCOMPARE(body.value("IsGrossingCompletedFromQuorvex").toJsonValue(), QJsonValue(true));

        // The key sets differ in the 33 gross attributes and the dimension unit only.
        const QStringList mapKeyList = map.keys();
        // The lists are stored in variables first: begin() and end() must come from the same list,
        // and two calls to keys() would give two.
        const QSet<QString> mapKeys(mapKeyList.begin(), mapKeyList.end());
        const QStringList bodyKeyList = body.keys();
        const QSet<QString> bodyKeys(bodyKeyList.begin(), bodyKeyList.end());
        // Each difference is 33 attributes plus one unit key, 34 in all. The check runs both ways,
        // since an extra key in one form alone would show up in one direction only.
        QCOMPARE((mapKeys - bodyKeys).size(), 34);
        QCOMPARE((bodyKeys - mapKeys).size(), 34);

        // The body keeps the declaration order except that "volumn" follows "cores".
        QStringList expected;
        // Derives the body order from the map order, so the 81 names needn't be listed. For
        // example grossAttr7 becomes grossattr7, grossAttrDimension becomes dimensionUnit, and
        // volumn is moved.
        for (const QString& key : map.keys()) {
            // Skipped at its declared place because it is added after cores further down; without
            // this it would appear twice.
            if (key == "volumn")
                continue;
            QString k = key;
            // The unit key also begins with grossAttr, so it has to be left out here. Otherwise it
            // would turn into grossattrDimension and miss the next condition.
            if (k.startsWith("grossAttr") && k != "grossAttrDimension")
                k.replace(0, 9, "grossattr");
            if (k == "grossAttrDimension")
                k = "dimensionUnit";
            expected << k;
            if (k == "cores")
                expected << "volumn";
        }
        QCOMPARE(body.keys(), expected);
        const QStringList keys = body.keys();
        // Cuts out five keys starting two before cores, so the moved key is shown with its
        // neighbours on both sides.
        const qsizetype cores = keys.indexOf("cores");
        QCOMPARE(keys.mid(cores - 2, 5),
                 QStringList({"genSubSiteName", "clarity", "cores", "volumn", "extractionProcedure"}));

        // What the body sends reads back, apart from the unit sent under its save name.
        SpecimenInfoModel back = SpecimenInfoModel::fromMap(body.toObject());
        // fromMap looks for grossAttrDimension, but the body holds the unit under dimensionUnit,
        // so it comes back empty. It is restored by hand next, which lets the comparison cover all
        // the other fields.
        QCOMPARE(back.grossAttrDimension, QString());
        back.grossAttrDimension = jar.grossAttrDimension;
        QCOMPARE(back, jar);
    }

    // Swaps a key for its other spelling and expects the value to be ignored without an error. The
    // result is the default: empty text for the attribute, false for the flag.
    void camelCaseGrossAttributeIsNotRead()
    {
        QJsonObject reply = specimenReply();
        reply.remove("grossattr7");
        reply.insert("grossAttr7", "1.1");
        QCOMPARE(SpecimenInfoModel::fromMap(reply).grossAttr(7), QString());

        reply = specimenReply();
        reply.remove("IsGrossingCompletedFromQuorvex");
        reply.insert("isGrossingCompletedFromQuorvex", true);
        QVERIFY(!SpecimenInfoModel::fromMap(reply).isGrossingCompletedFromQuorvex);
    }

    void dateOfBirth_data()
    {
        // The column holds a QJsonValue and not a text, so that rows can also send null, a number
        // or nothing at all.
        QTest::addColumn<QJsonValue>("sent");
        QTest::addColumn<QString>("read"); // null QString: the read fails

        QTest::newRow("date and time") << QJsonValue("05/06/1970 10:30 PM") << "05/06/1970";
        QTest::newRow("one-digit hour") << QJsonValue("12/31/1999 1:05 AM") << "12/31/1999";
        QTest::newRow("noon") << QJsonValue("02/29/2000 12:00 PM") << "02/29/2000";
        QTest::newRow("date without time") << QJsonValue("05/06/1970") << "05/06/1970";
        // An empty text is not a null QString, so this row expects a successful read with no date,
        // in contrast to the failing rows below.
        QTest::newRow("empty") << QJsonValue("") << "";
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "";
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << "";
        QTest::newRow("ISO date") << QJsonValue("1970-05-06") << QString();
        QTest::newRow("month 13") << QJsonValue("13/06/1970 10:30 PM") << QString();
        QTest::newRow("no 30 February") << QJsonValue("02/30/1970") << QString();
        // Hours follow the 12-hour clock: 1 to 12 with AM or PM. So 12:00 PM above is accepted,
        // while 13:30 PM and 0:30 AM are refused.
        QTest::newRow("hour 13") << QJsonValue("05/06/1970 13:30 PM") << QString();
        QTest::newRow("hour 0") << QJsonValue("05/06/1970 0:30 AM") << QString();
        QTest::newRow("minute 60") << QJsonValue("05/06/1970 10:60 PM") << QString();
        // Time is optional as a whole but not in parts: a date alone is fine, a time without its
        // marker is not.
        QTest::newRow("no marker") << QJsonValue("05/06/1970 10:30") << QString();
        QTest::newRow("seconds") << QJsonValue("05/06/1970 10:30:00 PM") << QString();
        QTest::newRow("trailing text") << QJsonValue("05/06/1970 10:30 PM x") << QString();
        QTest::newRow("number") << QJsonValue(19700506) << QString();
    }

    void dateOfBirth()
    {
        QFETCH(QJsonValue, sent);
        QFETCH(QString, read);
        QJsonObject reply = specimenReply();
        // Removed first in every row, so that the fixture's own date can't stand in when the row
        // asks for an absent key.
        reply.remove("patientDOB");
        if (!sent.isUndefined())
            reply.insert("patientDOB", sent);
        // Must test for null and not for empty, because the rows with an empty result are reads
        // that succeed.
        if (read.isNull()) {
            QVERIFY_THROWS_EXCEPTION(JsonReadError, SpecimenInfoModel::fromMap(reply));
            return;
        }
        const SpecimenInfoModel jar = SpecimenInfoModel::fromMap(reply);
        QCOMPARE(jar.patientDOB, read);
        // The cleaned date is also what gets sent: a time of day that was dropped on reading
        // doesn't return in the body.
        QCOMPARE(jar.toJson().value("patientDOB").toJsonValue(), QJsonValue(read));
    }

    // Specimens compare by value. After each change the copy is reset, so every inequality rests
    // on a single field.
    void specimenEquality()
    {
        QCOMPARE(SpecimenInfoModel::empty(), SpecimenInfoModel::empty());
        const SpecimenInfoModel empty = SpecimenInfoModel::empty();
        QCOMPARE(empty.grossTempSiteId, 0);
        QVERIFY(!empty.isGrossingCompletedFromQuorvex);
        // Even a record with no data writes its full set of keys.
        QCOMPARE(empty.toMap().keys().size(), 81);

        const SpecimenInfoModel a = SpecimenInfoModel::fromMap(specimenReply());
        SpecimenInfoModel b = SpecimenInfoModel::fromMap(specimenReply());
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        b.jarGrossedDate = "03/05/2024";
        QVERIFY(a != b);
        b = a;
        // grossAttr() gives write access to the stored text. The last attribute is used to show
        // that equality and hash reach to the end of the 33.
        b.grossAttr(33) = "x";
        QVERIFY(a != b);
        QVERIFY(qHash(a) != qHash(b));
    }

    // The first cassette has a filled detail entry, the second an empty one and the status
    // deleted.
    void materialsReadFromTheLoad()
    {
        const QList<CaseMaterialInfoModel> list = materials();
        QCOMPARE(list.size(), 2);
        const CaseMaterialInfoModel& first = list.at(0);
        QCOMPARE(first.labelId, QString("S24-1234-B-1"));
        // Comments and print state live in a nested list of details and not on the cassette
        // itself.
        QCOMPARE(first.materialDetails.size(), 1);
        QCOMPARE(first.materialDetails.at(0).cassetteCommentId, QString("3,5"));
        QCOMPARE(first.materialDetails.at(0).embeddingComments, QString("On edge"));
        QVERIFY(!first.isCassetteSelected);

        // An empty detail object reads as id 0 and six empty texts.
        const MaterialDetailModel& bare = list.at(1).materialDetails.at(0);
        QCOMPARE(bare.materialId, 0);
        for (const QString& text : {bare.comments, bare.verificationStatus, bare.printStatus,
                                    bare.cassetteCommentId, bare.pieces, bare.embeddingComments})
            QCOMPARE(text, QString());
        QCOMPARE(list.at(1).status, QString("deleted"));
    }

    // Goes through each cassette of the load, pairing it with its raw reply by index. This works
    // because objectList keeps the order of the array.
    void materialRoundTrip()
    {
        const QJsonArray replies = grossingLoad().value("materialInfo").toArray();
        const QList<CaseMaterialInfoModel> list = materials();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const OrderedJson written = list.at(i).toJson();
            QCOMPARE(written.keys(), QStringList({"materialId", "caseId", "parentMaterialId", "labelId",
                                                  "status", "materialType", "materialData", "sequence",
                                                  "MaterialDetails", "isCassetteSelected"}));
            // materialData goes back as it came: an object, or null.
            QCOMPARE(written.value("materialData").toJsonValue(),
                     replies.at(i).toObject().value("materialData"));
            QCOMPARE(written.value("MaterialDetails").at(0).keys(),
                     QStringList({"materialId", "comments", "verificationStatus", "printStatus",
                                  "cassetteCommentId", "pieces", "embeddingComments"}));
            // Reads the written form once more and compares bytes, as two separately read
            // cassettes never compare equal.
            QCOMPARE(CaseMaterialInfoModel::fromMap(written.toObject()).toJson().toBytes(),
                     written.toBytes());
        }
    }

    // materialData has no fixed type, so the rows cover a text, a number, a list and null. Each
    // must come out exactly as it went in.
    void materialDataOfAnyKind_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::newRow("text") << QJsonValue("");
        QTest::newRow("number") << QJsonValue(4.5);
        QTest::newRow("list") << QJsonValue(QJsonArray{1, "a"});
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    }

    void materialDataOfAnyKind()
    {
        QFETCH(QJsonValue, data);
        QJsonObject reply = grossingLoad().value("materialInfo").toArray().at(0).toObject();
        reply.insert("materialData", data);
        QCOMPARE(CaseMaterialInfoModel::fromMap(reply).toJson().value("materialData").toJsonValue(), data);
    }

    void materialDetailsKeyIsPascalCase()
    {
        QJsonObject reply = grossingLoad().value("materialInfo").toArray().at(0).toObject();
        // take() removes the key and hands over its value, so the first read sees no details at
        // all and the second sees them under a spelling that isn't accepted.
        const QJsonValue details = reply.take("MaterialDetails");
        QVERIFY_THROWS_EXCEPTION(JsonReadError, CaseMaterialInfoModel::fromMap(reply));
        reply.insert("materialDetails", details);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, CaseMaterialInfoModel::fromMap(reply));
        // The list must be there but may be empty. The camel-case key is still in the reply and
        // has no influence.
        reply.insert("MaterialDetails", QJsonArray());
        QCOMPARE(CaseMaterialInfoModel::fromMap(reply).materialDetails.size(), 0);
        // One entry that isn't an object fails the whole read; it is not skipped or replaced by an
        // empty detail.
        reply.insert("MaterialDetails", QJsonArray{"not an object"});
        QVERIFY_THROWS_EXCEPTION(JsonReadError, CaseMaterialInfoModel::fromMap(reply));
    }

    // copyWith takes a set of optional changes and returns a new record with the rest carried
    // over. Details and cassettes work alike here.
    void materialCopies()
    {
        const QList<CaseMaterialInfoModel> list = materials();
        const CaseMaterialInfoModel& cassette = list.at(0);
        const MaterialDetailModel& detail = cassette.materialDetails.at(0);

        const MaterialDetailModel verified = detail.copyWith({.verificationStatus = "Verified"});
        QCOMPARE(verified.verificationStatus, QString("Verified"));
        QCOMPARE(verified.comments, detail.comments);
        QCOMPARE(verified.pieces, detail.pieces);
        // An empty text counts as a given value and clears the field. Only a field left out of the
        // braces keeps its old content.
        const MaterialDetailModel cleared = detail.copyWith({.cassetteCommentId = "0", .comments = ""});
        QCOMPARE(cleared.cassetteCommentId, QString("0"));
        QCOMPARE(cleared.comments, QString());
        QCOMPARE(cleared.materialId, detail.materialId);               // always kept
        QCOMPARE(cleared.embeddingComments, detail.embeddingComments); // always kept
        QCOMPARE(cleared.printStatus, detail.printStatus);
        const MaterialDetailModel plain = detail.copyWith();
        // With no changes the copy has the same content, which has to be shown through the bytes
        // because the record has no value equality.
        QCOMPARE(plain.toJson().toBytes(), detail.toJson().toBytes());

        const CaseMaterialInfoModel removed = cassette.copyWith({.status = "deleted"});
        QCOMPARE(removed.status, QString("deleted"));
        QCOMPARE(removed.labelId, cassette.labelId);
        // Details compare by identity, so equality here means that the copy holds the original
        // details and not rebuilt ones.
        QVERIFY(removed.materialDetails == cassette.materialDetails); // the same detail objects
        const CaseMaterialInfoModel ticked = cassette.copyWith({.isCassetteSelected = true});
        QVERIFY(ticked.isCassetteSelected);
        QCOMPARE(ticked.status, cassette.status);
        const CaseMaterialInfoModel swapped = cassette.copyWith({.materialDetails = QList{verified}});
        QCOMPARE(swapped.materialDetails.at(0).verificationStatus, QString("Verified"));

        // Records without value equality: equal values are not the same record.
        QVERIFY(materials().at(0) != cassette);
        QVERIFY(removed.copyWith({.status = ""}) != cassette);
        // A plain C++ copy keeps the identity of the record, whereas copyWith and a fresh read
        // each make a new one. Code that compares cassettes depends on this difference.
        const CaseMaterialInfoModel same = cassette;
        QVERIFY(same == cassette);
    }

    void savePayload()
    {
        QList<CassetteInfoModel> cassettes;
        // fromMaterial flattens a cassette and its detail into the shape that the save expects, so
        // nested details don't appear in the body.
        for (const CaseMaterialInfoModel& material : materials())
            cassettes << CassetteInfoModel::fromMaterial(material);
        GrossingDetailsSaveModel save = payload(cassettes);
        save.from = "save";

        const OrderedJson body = save.toJson();
        QCOMPARE(body.keys(),
                 QStringList({"from", "accessionNumber", "modifiedBy", "caseType", "caseId", "sequence",
                              "info", "cassetteInfo", "workStationId", "controlScan"}));
        QCOMPARE(body.value("from").toJsonValue(), QJsonValue("save"));
        // Texts in the body, numbers inside "info".
        QCOMPARE(body.value("caseId").toJsonValue(), QJsonValue("88120"));
        QCOMPARE(body.value("modifiedBy").toJsonValue(), QJsonValue("42"));
        QCOMPARE(body.value("sequence").toJsonValue(), QJsonValue("2"));
        QCOMPARE(body.value("info").value("caseId").toJsonValue(), QJsonValue(88120));
        QCOMPARE(body.value("info").value("sequence").toJsonValue(), QJsonValue(2));
        // The specimen is nested in its toJson form, with the lower-case attribute keys, and not
        // in its toMap form.
        QCOMPARE(body.value("info").keys(), save.info.toJson().keys());

        const OrderedJson cassette = body.value("cassetteInfo").at(0);
        QCOMPARE(cassette.keys(),
                 QStringList({"materialId", "cassetteComments", "cassetteLabelId", "verificationStatus",
                              "printStatus", "sequence", "status", "cassetteCommentId", "pieces"}));
        // Shows the renaming done by fromMaterial: labelId goes out as cassetteLabelId and the
        // detail's comments as cassetteComments, while cassetteCommentId keeps its name.
        const QJsonObject c = cassette.toObject();
        QCOMPARE(c.value("cassetteLabelId"), QJsonValue("S24-1234-B-1"));
        QCOMPARE(c.value("cassetteComments"), QJsonValue("Entirely submitted"));
        QCOMPARE(c.value("cassetteCommentId"), QJsonValue("3,5"));
        QCOMPARE(c.value("materialId"), QJsonValue(7001));
        // Deleted cassettes are sent along with their status and are not filtered out of the list.
        QCOMPARE(body.value("cassetteInfo").at(1).toObject().value("status"), QJsonValue("deleted"));

        // A jar without cassettes sends an empty list; an unset "from" goes out as null.
        const OrderedJson bare = payload({}).toJson();
        QCOMPARE(bare.value("cassetteInfo").toJsonValue(), QJsonValue(QJsonArray()));
        QCOMPARE(bare.value("from").toJsonValue(), QJsonValue(QJsonValue::Null));
    }

    // Two saves with the same content are equal whatever triggered them, as from is left out of
    // the comparison.
    void savePayloadEqualityIgnoresFrom()
    {
        GrossingDetailsSaveModel a = payload({});
        GrossingDetailsSaveModel b = payload({});
        a.from = "save";
        b.from = "FinishCase";
        QVERIFY(a == b);
        b.controlScan = "1";
        QVERIFY(a != b);
        // Starts again from an exact copy, so the jar status nested in the specimen is the only
        // difference and must be enough.
        b = a;
        b.info.jarStatus = "";
        QVERIFY(a != b);
    }

    void jarsReadFromTheLabelScan()
    {
        const JarDetailsModel full = JarDetailsModel::fromMap(jarReply(0));
        QCOMPARE(full.specimenMaterialID, 7000);
        QVERIFY(full.isPreviousStateValidated);
        QCOMPARE(full.caseTypeDisplayName, QString("Derm"));

        // This reply gives texts such as 7, true and null. They are held as plain strings, so
        // caseType has the character 7 and not a number.
        const JarDetailsModel sparse = JarDetailsModel::fromMap(jarReply(1));
        QCOMPARE(sparse.caseType, QString("7"));
        QCOMPARE(sparse.specimenStatus, QString("null"));
        QCOMPARE(sparse.caseTypeDisplayName, QString("true"));
        QVERIFY(!sparse.isPreviousStateValidated);
        QCOMPARE(sparse.specimenMaterialID, 0);

        const OrderedJson map = sparse.toMap();
        QCOMPARE(map.keys(),
                 QStringList({"caseId", "labAccountId", "labOrgId", "jars", "caseType", "accessionNumber",
                              "sequence", "sequenceLabel", "caseStatus", "specimenStatus",
                              "caseTypeDisplayName", "isPreviousStateValidated", "specimenMaterialID"}));
        // A text that came from null goes out as the text null, not as a JSON null.
        const QJsonObject text = json::parseObject(sparse.toJson());
        QCOMPARE(text.size(), 13);
        QCOMPARE(text.value("specimenStatus"), QJsonValue("null"));
        QCOMPARE(text.value("caseType"), QJsonValue("7"));

        // The two extra comparisons below are needed because equality of jars ignores exactly
        // those fields; a loss there would go unnoticed.
        const JarDetailsModel back = JarDetailsModel::fromJson(full.toJson());
        QCOMPARE(back, full);
        QCOMPARE(back.specimenMaterialID, full.specimenMaterialID);
        QCOMPARE(back.isPreviousStateValidated, full.isPreviousStateValidated);
    }

    // A jar has 13 fields, of which specimenMaterialID and isPreviousStateValidated take no part
    // in equality or hash.
    void jarEqualityUsesElevenFields()
    {
        const JarDetailsModel a = JarDetailsModel::fromMap(jarReply(0));
        JarDetailsModel b = a;
        b.isPreviousStateValidated = !a.isPreviousStateValidated;
        b.specimenMaterialID = 1;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        // The set keeps one entry because hash and equality agree. If the hash included an ignored
        // field, equal jars could be stored twice.
        QCOMPARE(QSet<JarDetailsModel>({a, b}).size(), 1);

        b = a;
        b.specimenStatus = "Grossed";
        QVERIFY(a != b);
        b = a;
        // The fixture has 3 jars, so 4 is a real change in a field that counts.
        b.jars = 4;
        QVERIFY(a != b);
        // An optional without a value is unequal to any jar, so callers can compare a possibly
        // missing jar directly.
        QVERIFY(std::optional<JarDetailsModel>() != a);
    }

    // The empty jar starts out with isPreviousStateValidated set to true, and its texts are empty,
    // not the word null that a null in a reply becomes.
    void emptyJar()
    {
        const JarDetailsModel empty = JarDetailsModel::empty();
        QVERIFY(empty.isPreviousStateValidated);
        const QJsonObject map = empty.toMap().toObject();
        QCOMPARE(map.value("isPreviousStateValidated"), QJsonValue(true));
        QCOMPARE(map.value("specimenMaterialID"), QJsonValue(0));
        QCOMPARE(map.value("caseType"), QJsonValue(""));
        QCOMPARE(map.value("caseId"), QJsonValue(0));
    }

    // The text form lists the same eleven fields that equality uses and leaves out the other two.
    void jarTextForm()
    {
        JarDetailsModel jar = JarDetailsModel::fromMap(jarReply(0));
        QCOMPARE(jar.toString(),
                 QString("JarDetailsModel(caseId: 88120, labAccountId: 31, labOrgId: 4, jars: 3, "
                         "caseType: Dermatopathology, accessionNumber: S24-1234, sequence: 2, "
                         "sequenceLabel: B, caseStatus: Grossing, specimenStatus: Accessioned, "
                         "caseTypeDisplayName: Derm)"));
        // Guards against building the text with chained arg() calls, where a placeholder inside a
        // value would be filled by a later argument. The value must appear untouched, and the
        // accession number must stay in its own place.
        jar.caseType = "%2 %1";
        QVERIFY(jar.toString().contains("caseType: %2 %1, accessionNumber: S24-1234"));
    }
};

// Makes this a test program of its own with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestRecordsGrossing)
#include "tst_records_grossing.moc"
