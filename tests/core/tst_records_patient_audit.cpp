/*
 * Checks how patient, order, audit and supplement records are read from recorded replies, what
 * they write back, and which malformed input they refuse with JsonReadError. The patient model
 * works on JSON objects alone, while orders and audit rows have two pairs: fromMap and toMap for
 * objects, fromJson and toJson for JSON text. Round trips compare values and key order separately,
 * then reread the result and compare equality and hash. The models treat missing values
 * differently: some become an empty text, some the literal text "null", some 0, and some raise an
 * exception.
 */
#include "RecordFixtures.h"
#include "data/models/AuditSupplementModels.h"
#include "data/models/JsonRead.h"
#include "data/models/PatientModels.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString kPatient = u"records/patient_info.json"_s;
const QString kOrder = u"records/case_information.json"_s;
const QString kCaseAudit = u"records/case_audit.json"_s;
const QString kPackageAudit = u"records/package_audit.json"_s;
const QString kSupplements = u"records/case_supplementals.json"_s;

// Must equal the number in the patient fixture. The masking test also searches for two fragments
// of it, so fixture, constant and fragments have to change together.
const QString kSsn = u"123-45-6789"_s;

} // namespace

// The slots that remove or replace keys do so in local QJsonObject values, so a damaged record in
// one slot is not seen by the next.
class TestRecordsPatientAudit : public QObject {
    Q_OBJECT
private slots:
    // Follows a patient from reply to model, to written JSON and back to a second model, with the
    // nested insurances included.
    void patientRoundTrip()
    {
        const QJsonObject raw = test::contentObject(kPatient);
        const PatientInformationModel patient = PatientInformationModel::fromJson(raw);
        QCOMPARE(patient.formattedFullName, u"Marlow, Tessa J"_s);
        QCOMPARE(patient.address2, QString()); // null in the reply

        const OrderedJson written = patient.toJson();
        // The list fixes the order as well as the names. The nested insurance object comes last,
        // after the flat patient and guarantor fields.
        QCOMPARE(written.keys(), (QStringList{u"patientId"_s,
                                              u"patientFirstName"_s,
                                              u"patientLastName"_s,
                                              u"middleInitials"_s,
                                              u"formattedFullName"_s,
                                              u"dob"_s,
                                              u"gender"_s,
                                              u"phoneNumber"_s,
                                              u"emailId"_s,
                                              u"address"_s,
                                              u"emrNumber"_s,
                                              u"address2"_s,
                                              u"zip"_s,
                                              u"state"_s,
                                              u"city"_s,
                                              u"ssn"_s,
                                              u"homePhone"_s,
                                              u"workPhone"_s,
                                              u"cellPhone"_s,
                                              u"pmspws"_s,
                                              u"ethnicity"_s,
                                              u"sexualOrientation"_s,
                                              u"race"_s,
                                              u"countryCode"_s,
                                              u"completeAddress"_s,
                                              u"guarantorRelationship"_s,
                                              u"guarantorLastName"_s,
                                              u"guarantorFirstName"_s,
                                              u"guarantorMiddleName"_s,
                                              u"guarantorHomePhone"_s,
                                              u"guarantorMobile"_s,
                                              u"guarantorWorkphone"_s,
                                              u"suffix"_s,
                                              u"guarantorSuffix"_s,
                                              u"guarantorAddress"_s,
                                              u"insurance"_s}));
        const OrderedJson insurance = written.value(u"insurance"_s);
        QCOMPARE(insurance.keys(),
                 (QStringList{u"PrimaryInsurance"_s, u"SecondaryInsurance"_s, u"TertiaryInsurance"_s}));
        const QStringList insuranceKeys = insurance.value(u"PrimaryInsurance"_s).keys();
        QCOMPARE(insuranceKeys.size(), 21);
        // Requires "suffix" to stand directly after "insuranceTypeCode". If both keys were
        // missing, indexOf would give -1 for each and the check would compare 0 with -1 and fail.
        QCOMPARE(insuranceKeys.indexOf(u"insuranceTypeCode"_s) + 1, insuranceKeys.indexOf(u"suffix"_s));
        QCOMPARE(insuranceKeys.last(), u"completeAddress"_s);

        // Everything read comes back as read; the primary insurance has every key.
        QJsonObject expectedPrimary = raw.value(u"insurance"_s)[u"PrimaryInsurance"_s].toObject();
        // Just the primary insurance is compared with the raw reply as a whole, since it has every
        // key; for the others, equality of the reread model has to do.
        QCOMPARE(insurance.value(u"PrimaryInsurance"_s).toObject(), expectedPrimary);
        const PatientInformationModel reread = PatientInformationModel::fromJson(written.toObject());
        QCOMPARE(reread, patient);
        // Equal patients must have equal hashes, or lookups in a QHash or QSet would miss them.
        QCOMPARE(qHash(reread), qHash(patient));
        // The tertiary insurance has to be present as an object, yet its payor may be empty.
        QCOMPARE(reread.insurance.tertiaryInsurance.payor, QString());
        QVERIFY(reread.insurance.primaryInsurance != reread.insurance.secondaryInsurance);
    }

    // Separates two outputs of the same model: toJson carries the full number because the server
    // needs it, while toString, the form meant for reading, masks it.
    void ssnIsKeptButNeverInTheTextForm()
    {
        const PatientInformationModel patient =
            PatientInformationModel::fromJson(test::contentObject(kPatient));
        QCOMPARE(patient.ssn, kSsn);
        QCOMPARE(patient.toJson().value(u"ssn"_s).toJsonValue(), QJsonValue(kSsn)); // the server gets it back

        const QString text = patient.toString();
        QVERIFY(text.startsWith(u"PatientInformationModel("_s));
        QVERIFY(text.contains(u"ssn: ***"_s));
        // Looks for the start and the end of the number separately, so a mask that leaves a few
        // digits visible fails too. The whole text is shown if the check fails.
        QVERIFY2(!text.contains(u"6789"_s) && !text.contains(u"123-45"_s), qPrintable(text));

        PatientInformationModel noSsn = patient;
        noSsn.ssn.clear();
        // An empty number prints as nothing rather than as a mask, so the text form shows whether
        // one is present. The closing bracket right after it also fixes ssn as the last field.
        QVERIFY(noSsn.toString().contains(u"ssn: )"_s));
    }

    // Each row names the object to change by its path and the key to remove from it; an empty path
    // means the patient itself. The insurance objects and the two ids are required, while ssn and
    // payor may be missing.
    void patientStrictParts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("reads");
        QTest::newRow("no insurance") << QString() << u"insurance"_s << false;
        QTest::newRow("no tertiary insurance") << u"insurance"_s << u"TertiaryInsurance"_s << false;
        QTest::newRow("no patient id") << QString() << u"patientId"_s << false;
        QTest::newRow("no subscriber id") << u"insurance/SecondaryInsurance"_s << u"subscriberId"_s << false;
        QTest::newRow("no ssn") << QString() << u"ssn"_s << true;
        QTest::newRow("no payor") << u"insurance/PrimaryInsurance"_s << u"payor"_s << true;
    }

    void patientStrictParts()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(bool, reads);
        QJsonObject raw = test::contentObject(kPatient);
        // Remove the key at its depth and put the changed objects back on the way up.
        const QStringList steps = path.split(u'/', Qt::SkipEmptyParts);
        // Holds the object at each depth, from the root at index 0 to the target at the end.
        // QJsonObject has value semantics, so changing the last one does not alter its parents.
        // For "insurance/PrimaryInsurance" the chain has three objects.
        QList<QJsonObject> chain{raw};
        for (const QString& step : steps)
            chain.append(chain.last().value(step).toObject());
        chain.last().remove(key);
        // Works from the innermost parent outwards, because a parent must receive its child after
        // that child is complete. With two steps, chain[2] goes into chain[1], then chain[1] into
        // chain[0]. With an empty path the index starts at -1 and the loop is skipped, which needs
        // a signed type.
        for (qsizetype i = steps.size() - 1; i >= 0; --i)
            chain[i].insert(steps[i], chain[i + 1]);
        raw = chain.first();

        if (!reads) {
            QVERIFY_THROWS_EXCEPTION(JsonReadError, PatientInformationModel::fromJson(raw));
            // The code below reads the same object again without expecting an exception, so
            // refused rows have to stop here.
            return;
        }
        const PatientInformationModel patient = PatientInformationModel::fromJson(raw);
        // Reads as an implication: if the removed key was ssn, the field must be empty; for
        // another key the check passes without looking at the number. The payor line works the
        // same way.
        QVERIFY(patient.ssn.isEmpty() || key != u"ssn"_s);
        QVERIFY(patient.insurance.primaryInsurance.payor.isEmpty() || key != u"payor"_s);
    }

    // Reads an order, writes it as an object and as text, and reads the text back.
    void orderInformation()
    {
        const OrderInfoModel order = OrderInfoModel::fromMap(test::contentObject(kOrder));
        QCOMPARE(order.jars, 3);
        QCOMPARE(order.labCaseNumber, u"42"_s);
        // A text field of an order takes the literal text "null" when its value is absent or null.
        // Testing such a field with isEmpty() therefore does not reveal a missing value.
        QCOMPARE(order.clinicalInfo, u"null"_s);       // absent
        QCOMPARE(order.referringPhysician, u"null"_s); // null
        QCOMPARE(order.psa, u"4.2"_s);
        // A text field here, so the expected value is the word "false"; copyReport below is a real
        // boolean.
        QCOMPARE(order.surveillance, u"false"_s);
        QVERIFY(!order.copyReport);

        const OrderedJson map = order.toMap();
        // Key names keep their own spelling, such as the capitals of "ICD10", and their position;
        // the list has to match in both.
        QCOMPARE(map.keys(), (QStringList{u"caseTypeDisplayName"_s,
                                          u"orderingPhysician"_s,
                                          u"orderingFacility"_s,
                                          u"collectionDate"_s,
                                          u"receivedDate"_s,
                                          u"referringPhysician"_s,
                                          u"jars"_s,
                                          u"labCaseNumber"_s,
                                          u"referringPhysicianFaxNo"_s,
                                          u"collectionMethod"_s,
                                          u"ICD10"_s,
                                          u"trackingNumber"_s,
                                          u"copyReport"_s,
                                          u"billTo"_s,
                                          u"encounter"_s,
                                          u"sendInLaboratory"_s,
                                          u"clinicalInfo"_s,
                                          u"specialInstructions"_s,
                                          u"psa"_s,
                                          u"clinicalStage"_s,
                                          u"surveillance"_s,
                                          u"status"_s,
                                          u"priority"_s}));
        QCOMPARE(map.value(u"jars"_s).toJsonValue(), QJsonValue(3));
        QCOMPARE(map.value(u"copyReport"_s).toJsonValue(), QJsonValue(false));

        // fromJson takes the JSON text that toJson returns, unlike the patient model, where both
        // deal in objects.
        const OrderInfoModel reread = OrderInfoModel::fromJson(order.toJson());
        QCOMPARE(reread, order);
        QCOMPARE(qHash(reread), qHash(order));
        QVERIFY(reread.clinicalInfo == u"null"_s); // the literal is stored and written back unchanged
        OrderInfoModel other = order;
        other.status = u"Finalized"_s;
        // A difference in a single field, here the status, is enough to make two orders unequal.
        QVERIFY(other != order);
    }

    // Starts from a default-constructed order, whose text fields are empty rather than "null", so
    // the untouched fields show as nothing after their names.
    void orderInformationTextForms()
    {
        OrderInfoModel order;
        order.caseTypeDisplayName = u"GI"_s;
        order.jars = 2;
        order.copyReport = true;
        QCOMPARE(
            order.toString(),
            u"OrderInfoModel(caseTypeDisplayName: GI, orderingPhysician: , orderingFacility: , "
            u"collectionDate: , "
            u"receivedDate: , referringPhysician: , jars: 2, labCaseNumber: , referringPhysicianFaxNo: , "
            u"collectionMethod: , ICD10: , trackingNumber: , copyReport: true, billTo: , encounter: , "
            u"sendInLaboratory: , clinicalInfo: , specialInstructions: , psa: , clinicalStage: , "
            u"surveillance: , status: , priority: )"_s);
        // The JSON text is compact, without blanks between keys and values, and begins with the
        // same two fields in the same order as the map.
        QVERIFY(order.toJson().startsWith(u"{\"caseTypeDisplayName\":\"GI\",\"orderingPhysician\":\"\","_s));
    }

    // The number of jars and the copy flag are the strict part of an order: both must be present
    // and of the right type. The text "3" is not converted to a number, and 1 is not taken as
    // true.
    void orderInformationStrictKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("jars absent") << u"jars"_s << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("jars as text") << u"jars"_s << QJsonValue(u"3"_s);
        QTest::newRow("copy report absent") << u"copyReport"_s << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("copy report as number") << u"copyReport"_s << QJsonValue(1);
    }

    void orderInformationStrictKeys()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject raw = test::contentObject(kOrder);
        // Removing the key first lets one body serve both kinds of row: an Undefined value leaves
        // it missing, another value replaces the recorded one.
        raw.remove(key);
        if (!value.isUndefined())
            raw.insert(key, value);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, OrderInfoModel::fromMap(raw));
    }

    // Covers audit rows of cases and of packages, which are read by the same model.
    void auditRows()
    {
        const QJsonArray rows = test::content(kCaseAudit).toArray();
        const CaseAuditDetailsModel first = CaseAuditDetailsModel::fromMap(rows[0].toObject());
        QCOMPARE(first.toMap().toObject(), rows[0].toObject());
        QCOMPARE(first.toMap().keys(), test::orderedContent(kCaseAudit, u"0"_s).keys());
        // Compares the whole text, so it fixes key order, number format and the lack of blanks at
        // once.
        QCOMPARE(first.toJson(),
                 u"{\"caseId\":58213,\"auditId\":99120,\"auditDate\":\"05/02/2024 08:01 AM\","
                 u"\"actionPerformed\":\"Case accessioned\",\"performedBy\":\"Sato, Rin\"}"_s);
        QCOMPARE(first.toString(),
                 u"CaseAuditDetailsModel(caseId: 58213, auditId: 99120, auditDate: 05/02/2024 "
                 u"08:01 AM, actionPerformed: Case accessioned, performedBy: Sato, Rin)"_s);
        QCOMPARE(CaseAuditDetailsModel::fromJson(first.toJson()), first);
        // Here the field becomes an empty text, not the word "null" that orders use.
        QCOMPARE(CaseAuditDetailsModel::fromMap(rows[2].toObject()).performedBy, QString());

        // A package row has no case id of its own, so its packageId, 6610, is stored as caseId.
        const CaseAuditDetailsModel package =
            CaseAuditDetailsModel::fromMap(test::contentObject(kPackageAudit, u"0"_s));
        QCOMPARE(package.caseId, 6610);
        // Once read, a package row can't be told from a case row: the id is written under "caseId"
        // and the packageId key is not written.
        QVERIFY(!package.toMap().contains(u"packageId"_s));
        QCOMPARE(package.toMap().value(u"caseId"_s).toJsonValue(), QJsonValue(6610));
        // "caseId": null falls back to the package id as well.
        QCOMPARE(CaseAuditDetailsModel::fromMap(test::contentObject(kPackageAudit, u"1"_s)).caseId, 6610);

        // With both ids given, caseId wins, so 5 is kept and 12 is ignored. With neither, the id
        // is 0 and no exception is raised.
        const QJsonObject both{{u"caseId"_s, 5}, {u"packageId"_s, 12}};
        QCOMPARE(CaseAuditDetailsModel::fromMap(both).caseId, 5);
        QCOMPARE(CaseAuditDetailsModel::fromMap(QJsonObject()).caseId, 0);
        QCOMPARE(qHash(CaseAuditDetailsModel::fromMap(both)), qHash(CaseAuditDetailsModel::fromMap(both)));
        QVERIFY(CaseAuditDetailsModel::fromMap(both) != CaseAuditDetailsModel::fromMap(QJsonObject()));
        // The fallback id is checked for its type too: a packageId given as text is refused, not
        // converted or replaced by 0.
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 CaseAuditDetailsModel::fromMap(QJsonObject{{u"packageId"_s, u"12"_s}}));
    }

    // Checks the file records attached to a case, here an audio file and an image.
    void supplements()
    {
        const QJsonArray files = test::content(kSupplements).toArray();
        const CaseSupplementalsModel audio = CaseSupplementalsModel::fromMap(files[0].toObject());
        // As with orders, missing text becomes the word "null", so callers have to compare with
        // that word and not with an empty string.
        QCOMPARE(audio.sourceApp, u"null"_s);
        QCOMPARE(audio.fileData, u"null"_s);
        // The file id and the creator's id are held as text, while the case id below is a number.
        QCOMPARE(audio.fileId, u"7"_s);
        QCOMPARE(audio.createdBy, u"2231"_s);
        QCOMPARE(audio.caseId, 58213);
        QCOMPARE(audio.subCategory, u"Grossing Transcription"_s);

        const CaseSupplementalsModel image = CaseSupplementalsModel::fromMap(files[1].toObject());
        QCOMPARE(image.caseId, 58213); // 58213.0 on the wire
        QCOMPARE(image.userDiplayName, u"null"_s);
        QCOMPARE(image.sourceApp, u"QuorvexPlus"_s);

        // Reading the same object twice must give equal models with equal hashes, so equality
        // depends on content and not on the instance.
        QCOMPARE(CaseSupplementalsModel::fromMap(files[1].toObject()), image);
        QCOMPARE(qHash(CaseSupplementalsModel::fromMap(files[1].toObject())), qHash(image));
        QVERIFY(image != audio);

        // CaseId is required and must be a number. Removing it raises an exception, where an audit
        // row without an id would read as 0, and supplying the same digits as text is refused as
        // well.
        QJsonObject noCase = files[0].toObject();
        noCase.remove(u"CaseId"_s);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, CaseSupplementalsModel::fromMap(noCase));
        noCase.insert(u"CaseId"_s, u"58213"_s);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, CaseSupplementalsModel::fromMap(noCase));
    }
};

QTEST_GUILESS_MAIN(TestRecordsPatientAudit)
#include "tst_records_patient_audit.moc"
