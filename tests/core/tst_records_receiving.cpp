/*
 * Pins how the receiving-station records read from JSON, write back and copy, with canned fixtures
 * standing in for a server. Most tests take the unwrapped content of a fixture, pass it through a
 * record's fromJson, check the fields, and then check the values or key order that toJson gives.
 * The helpers return JSON by value, so a test can edit its object without touching the data
 * another test sees. Expected values are literals that mirror the fixtures, so a fixture and its
 * assertions have to change together.
 */
#include "FakeBackend.h"
#include "data/models/CommonResponseModel.h"
#include "data/models/JsonRead.h"
#include "data/models/PackageDetailsModel.h"
#include "data/models/ReceivedFromModel.h"
#include "data/models/ReceivingAreaOrderingFacility.h"
#include "data/models/ReceivingAttachment.h"

#include <QtTest>

namespace {

// Reads the whole reply envelope and hands on only its content. The result stays a QJsonValue
// because some fixtures carry an object there and others, such as ordering_facilities.json, an
// array. The caller picks toObject() or toArray(), and a wrong pick gives an empty container, not
// an error.
QJsonValue content(const QString& fixture)
{
    return CommonResponseModel::fromJson(fake::FakeBackend::fixture("records/" + fixture).toObject()).content;
}

QJsonObject packageReply()
{
    return content("receiving_package.json").toObject();
}

// An empty package list would not fail here: QJsonArray::at() gives Undefined out of range, and
// toObject() turns that into an empty object.
QJsonObject firstFacilityEntry()
{
    return packageReply().value("packageLocationDetails").toArray().at(0).toObject();
}

} // namespace

// QtTest runs each private slot as one test. A slot whose name ends in _data is not a test itself:
// it supplies the rows for the slot of the same name.
class TestRecordsReceiving : public QObject {
    Q_OBJECT
private slots:
    void formDescriptorsReadWithTheirDefaults()
    {
        // This fixture is read directly, not through content(), because its "row" list sits at the
        // top level with no envelope around it.
        const QJsonObject config =
            fake::FakeBackend::fixture("records/receiving_form_config.json").toObject();
        // Descriptors are nested as rows holding columns. They are flattened in reading order, so
        // the indexes used below count across rows and shift if the fixture gains a column earlier
        // on.
        QList<ReceivedFromModel> fields;
        for (const QJsonValue& row : config.value("row").toArray())
            fields +=
                json::objectList<ReceivedFromModel>(row.toObject(), "column", &ReceivedFromModel::fromJson);
        // A failed QCOMPARE leaves the slot, so this size check also guards the at(1) to at(3)
        // calls below, which need four elements.
        QCOMPARE(fields.size(), 4);

        const ReceivedFromModel& courier = fields.at(1);
        QCOMPARE(courier.subKey, QString("courierName"));
        QCOMPARE(courier.value, QJsonValue(QString())); // null value reads as the empty text
        QVERIFY(courier.isEditable);                    // absent: editable
        QCOMPARE(courier.payload.value("attributeType").toString(), QString("ReceivingStation.courier"));
        QVERIFY(courier.storeIntoFieldValues);

        const ReceivedFromModel& samples = fields.at(2);
        QCOMPARE(samples.value, QJsonValue(0));   // a present value is kept as sent
        QCOMPARE(samples.payload, QJsonObject()); // null payload: empty map
        QCOMPARE(samples.counterLimit, 999);
        QCOMPARE(samples.hintText, QString());

        const ReceivedFromModel& receipts = fields.at(3);
        QVERIFY(!receipts.isEditable);
        // The value member is raw JSON: the same field has now held a text, a number and an array,
        // so a reader must check its type first.
        QCOMPARE(receipts.value, QJsonValue(QJsonArray{"R-1"}));
    }

    void formDescriptorWritesSixteenKeysInOrder()
    {
        // Only two keys are supplied. The written form must still carry all sixteen, so the other
        // fourteen show what the defaults write.
        const ReceivedFromModel field =
            ReceivedFromModel::fromJson({{"heading", "Courier"}, {"subKey", "name"}});
        const OrderedJson written = field.toJson();
        // Key order has to be checked on OrderedJson itself. QJsonObject keeps its keys sorted, so
        // the order is lost after toObject(). Odd spellings such as "popUpHeadding" are the
        // literal wire keys.
        QCOMPARE(written.keys(),
                 QStringList({"heading", "hintText", "key", "value", "widget", "mandatory", "popUpHeadding",
                              "attributeName", "popUpHintText", "isEditable", "apiKey", "payload",
                              "valueName", "subKey", "storeIntoFieldValues", "counterLimit"}));
        const QJsonObject back = written.toObject();
        QCOMPARE(back.value("value"), QJsonValue(QString()));
        QCOMPARE(back.value("isEditable"), QJsonValue(true));
        QCOMPARE(back.value("payload"), QJsonValue(QJsonObject()));
        // Going through the sorted QJsonObject and back must restore both order and values, which
        // is why bytes are compared here and not objects.
        QCOMPARE(ReceivedFromModel::fromJson(back).toJson().toBytes(), written.toBytes());
    }

    void orderingFacilitiesReadTextForms()
    {
        const QJsonArray list = content("ordering_facilities.json").toArray();
        const auto first = ReceivingAreaOrderingFacility::fromJson(list.at(0).toObject());
        QCOMPARE(first.accountID, QString("12")); // the number 12 reads as its text
        QCOMPARE(first.organizationID, std::optional<QString>("4"));
        QCOMPARE(first.externalGUID, QString()); // null: empty text
        QCOMPARE(first.associatedLabAccId, 31);
        QCOMPARE(first.npi, QString("1234567890"));

        // The second entry leaves out several keys. Plain text members fall back to empty text and
        // numbers to 0, while organizationID is optional and keeps "absent" distinct from "empty".
        const auto second = ReceivingAreaOrderingFacility::fromJson(list.at(1).toObject());
        QCOMPARE(second.organizationID, std::nullopt); // absent: no value
        QCOMPARE(second.accountName, QString());       // absent: empty text
        QCOMPARE(second.fax, QString());
        QCOMPARE(second.associatedLabAccId, 0);
        QVERIFY(second.isFrozenLab);
        QCOMPARE(second.associatedFrozenLabId, 77);

        const OrderedJson written = second.toJson();
        QCOMPARE(
            written.keys(),
            QStringList(
                {"AccountID",    "OrgID",        "AccountGUID", "ExternalGUID",   "NPI",
                 "AccountCode",  "LocationCode", "AccountName", "OrganizationID", "Status",
                 "TableSpaceID", "DisplayName",  "State",       "IsFrozenLab",    "AssociatedFrozenLabId",
                 "Address1",     "Address2",     "Fax",         "PhoneNumber",    "AssociatedLabAccId",
                 "ClientNumber"}));
        // A missing optional is written as an explicit null; the key is not dropped, so the key
        // list above holds for sparse facilities too.
        QCOMPARE(written.toObject().value("OrganizationID"), QJsonValue(QJsonValue::Null));
    }

    void pickedFacilityBecomesAPackageEntry()
    {
        const QJsonArray list = content("ordering_facilities.json").toArray();
        // The facility holds its account id as text while the package entry holds an int, so the
        // conversion parses it: "12" becomes 12.
        const auto entry = PackageLocationDetails::fromOrderingFacility(
            ReceivingAreaOrderingFacility::fromJson(list.at(0).toObject()));
        QCOMPARE(entry.facilityAccountID, 12);
        QCOMPARE(entry.facilityOrgID, 4);
        QCOMPARE(entry.facilityDisplayName, QString("Northwest Clinic (NWC)"));
        QCOMPARE(entry.facilityAddress2, QString("Suite 4"));
        QCOMPARE(entry.locationCode, QString("NWC-01"));
        QVERIFY(!entry.isDeleted);

        // "abc" does not parse: the id is 0
        const auto unparsable = PackageLocationDetails::fromOrderingFacility(
            ReceivingAreaOrderingFacility::fromJson(list.at(1).toObject()));
        QCOMPARE(unparsable.facilityAccountID, 0);
        // The same facility reads with no organizationID in orderingFacilitiesReadTextForms, yet
        // the org id here is 5, so this field cannot rest on that optional alone.
        QCOMPARE(unparsable.facilityOrgID, 5);
    }

    void packageRoundTrip()
    {
        const PackageDetailsModel package = PackageDetailsModel::fromJson(packageReply());
        QCOMPARE(package.trackingNumber, QString("1Z999AA10123456784"));
        QCOMPARE(package.packageId, 5501);
        QCOMPARE(package.packageLocationDetails.size(), 2);

        const PackageLocationDetails& nwc = package.packageLocationDetails.at(0);
        QCOMPARE(nwc.propertyTypes.size(), 3);
        QCOMPARE(nwc.propertyTypes.at(0).value, QJsonValue(2));
        QCOMPARE(nwc.propertyTypes.at(1).value, QJsonValue("3")); // a count sent as text stays text
        // A null count stays null here, unlike the form descriptor's value, where null becomes
        // empty text.
        QCOMPARE(nwc.propertyTypes.at(2).value, QJsonValue(QJsonValue::Null));
        QCOMPARE(nwc.scannedRecipients.size(), 2);
        // Removed recipients stay in the list and are only flagged, so the size of the list is not
        // the number of live ones.
        QVERIFY(nwc.scannedRecipients.at(1).isDeleted);

        const ReceivingAttachment& bare = nwc.attachements.at(1);
        QCOMPARE(bare.fileId, QString("0")); // absent "fileId" reads "0"
        QCOMPARE(bare.fileData, std::nullopt);
        QCOMPARE(bare.workStationId, std::nullopt);
        QCOMPARE(bare.toJson().toObject().value("fileData"), QJsonValue(QJsonValue::Null));

        QCOMPARE(package.packageLocationDetails.at(1).attachements.size(), 0); // null list: empty

        const OrderedJson written = package.toJson();
        QCOMPARE(written.keys(), QStringList({"trackingNumber", "packageId", "packageLocationDetails",
                                              "labAccountId", "labOrgId", "packageStatus", "createdBy",
                                              "createdDate", "workStationId", "propertyTypesXML"}));
        // The nested entry is reached through OrderedJson's own value() and at() to keep its key
        // order; a detour through QJsonObject would sort the keys and make the next check
        // meaningless.
        const OrderedJson entry = written.value("packageLocationDetails").at(0);
        QCOMPARE(entry.keys(),
                 QStringList({"facilityAccountID", "facilityOrgID", "facilityDisplayName", "facilityAddress1",
                              "facilityAddress2", "numberOfSpecimens", "isDeleted", "propertyTypes",
                              "scannedRecipients", "attachements", "accountCode", "locationCode"}));
        QCOMPARE(entry.value("propertyTypes").at(1).toJsonValue().toObject().value("value"), QJsonValue("3"));
        QCOMPARE(entry.value("attachements").at(0).keys(),
                 QStringList({"fileId", "packageId", "fileExtension", "isDeleted", "attachmentName",
                              "fileData", "category", "isClientStorage", "storageFileId", "filePath",
                              "basePath", "createdBy", "createdDate", "userDiplayName", "workStationId"}));

        // What was written reads back to the same body.
        QCOMPARE(PackageDetailsModel::fromJson(written.toObject()).toJson().toBytes(), written.toBytes());
    }

    void facilityDeletedFlag_data()
    {
        // Undefined stands for a key that is left out, which a JSON null cannot express, so the
        // two cases get separate rows.
        QTest::addColumn<QJsonValue>("sent");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("0") << QJsonValue(0) << false;
        QTest::newRow("1") << QJsonValue(1) << true;
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    }

    void facilityDeletedFlag()
    {
        QFETCH(QJsonValue, sent);
        QFETCH(bool, deleted);
        QJsonObject entry = firstFacilityEntry();
        // The fixture entry has a flag of its own. It is removed first so that the "absent" row
        // really tests a missing key.
        entry.remove("isDeleted");
        if (!sent.isUndefined())
            entry.insert("isDeleted", sent);
        const PackageLocationDetails read = PackageLocationDetails::fromJson(entry);
        QCOMPARE(read.isDeleted, deleted);
        // The flag is always written as a number, whatever form came in: a sent true goes back as
        // 1. QJsonValue(true) and QJsonValue(1) are unequal, so this also checks the type.
        QCOMPARE(read.toJson().toObject().value("isDeleted"), QJsonValue(deleted ? 1 : 0));
    }

    void savedPackageKeepsLiveFacilitiesLive()
    {
        // The second entry of the reply carries no flag; saving it must not delete it.
        const PackageDetailsModel package = PackageDetailsModel::fromJson(packageReply());
        const QJsonArray entries = package.toJson().toObject().value("packageLocationDetails").toArray();
        // Comparing with a numeric 0 also fails on a missing key, a null or a false, so the flag
        // must be written out explicitly.
        QCOMPARE(entries.at(0).toObject().value("isDeleted"), QJsonValue(0));
        QCOMPARE(entries.at(1).toObject().value("isDeleted"), QJsonValue(0));
    }

    // A facility may omit isDeleted and counts as live, but a scanned recipient may not. The error
    // raised for one nested receipt comes out of the package's fromJson, so no partial package is
    // returned.
    void receiptWithoutDeletedFlagFailsThePackage()
    {
        // Qt's JSON containers are values, so changing the inner entry does not change the reply.
        // Each level is copied out, edited and put back: entry into entries, then entries into
        // reply.
        QJsonObject reply = packageReply();
        QJsonArray entries = reply.value("packageLocationDetails").toArray();
        QJsonObject entry = entries.at(0).toObject();
        entry.insert("scannedRecipients", QJsonArray{QJsonObject{{"scannedId", "REQ-9"}}});
        entries.replace(0, entry);
        reply.insert("packageLocationDetails", entries);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, PackageDetailsModel::fromJson(reply));
    }

    void emptyPackage()
    {
        // The arguments are positional and several are plain ints, so the compiler would accept a
        // swap. The distinct numbers expose one: 42 must land in createdBy, 31 in labAccountId and
        // 4 in labOrgId.
        const auto package = PackageDetailsModel::empty("1Z1", 42, "03/04/2024 09:10 AM", 31, 4, "");
        const QJsonObject written = package.toJson().toObject();
        QCOMPARE(written.value("packageId"), QJsonValue(0));
        // No facilities are written as an empty array, not as null.
        QCOMPARE(written.value("packageLocationDetails"), QJsonValue(QJsonArray()));
        QCOMPARE(written.value("packageStatus"), QJsonValue("Received"));
        QCOMPARE(written.value("propertyTypesXML"), QJsonValue(""));
        QCOMPARE(written.value("trackingNumber"), QJsonValue("1Z1"));
        QCOMPARE(written.value("createdBy"), QJsonValue(42));
        QCOMPARE(written.value("labAccountId"), QJsonValue(31));
        QCOMPARE(written.value("labOrgId"), QJsonValue(4));
        QCOMPARE(written.value("workStationId"), QJsonValue(""));
    }

    void copiesReplaceOnlyTheirFields()
    {
        const PackageDetailsModel package = PackageDetailsModel::fromJson(packageReply());
        const PackageLocationDetails& entry = package.packageLocationDetails.at(0);

        // copyWith takes an aggregate of replacements, and a field that is not named keeps its old
        // value. Designated initializers must follow the declaration order of that aggregate.
        const ScannedRecipient removed = entry.scannedRecipients.at(0).copyWith({.isDeleted = true});
        QVERIFY(removed.isDeleted);
        QCOMPARE(removed.scannedId, QString("REQ-1001"));

        const SampleTypes counted = entry.propertyTypes.at(0).copyWith({.value = QJsonValue(5)});
        QCOMPARE(counted.value, QJsonValue(5));
        QCOMPARE(counted.name, QString("Biopsy"));
        QCOMPARE(counted.type, QString("Sample"));

        // A list that is given replaces the old one whole and is not merged: two recipients become
        // the single removed one.
        const PackageLocationDetails changed =
            entry.copyWith({.numberOfSpecimens = 9,
                            .isDeleted = true,
                            .scannedRecipients = QList<ScannedRecipient>{removed}});
        QCOMPARE(changed.numberOfSpecimens, 9);
        QVERIFY(changed.isDeleted);
        QCOMPARE(changed.scannedRecipients.size(), 1);
        QCOMPARE(changed.propertyTypes.size(), 3); // not given: kept
        QCOMPARE(changed.attachements.size(), 2);
        QCOMPARE(changed.facilityAccountID, entry.facilityAccountID);
        QCOMPARE(changed.facilityDisplayName, entry.facilityDisplayName);
        QCOMPARE(changed.accountCode, entry.accountCode);

        const PackageDetailsModel saved = package.copyWith({.packageId = 7777});
        QCOMPARE(saved.packageId, 7777);
        QCOMPARE(saved.trackingNumber, package.trackingNumber);
        QCOMPARE(saved.packageLocationDetails.size(), 2);
        QCOMPARE(saved.createdDate, package.createdDate);
        // Copies chain: this one starts from saved, so the id 7777 set one step earlier must
        // survive a change to another field.
        const PackageDetailsModel replaced = saved.copyWith({.packageLocationDetails = QList{changed}});
        QCOMPARE(replaced.packageId, 7777);
        QCOMPARE(replaced.packageLocationDetails.size(), 1);
    }

    void recordsCompareAsObjects()
    {
        // Receiving records have no value equality: two reads of one object differ, a copy is the same.
        const PackageDetailsModel a = PackageDetailsModel::fromJson(packageReply());
        const PackageDetailsModel b = PackageDetailsModel::fromJson(packageReply());
        const PackageDetailsModel sameObject = a;
        QVERIFY(a != b);
        QVERIFY(a == sameObject);
        // An empty copyWith still makes a new object, so comparing with != cannot tell whether any
        // field changed.
        QVERIFY(a.copyWith({}) != a);
        QVERIFY(a.packageLocationDetails.at(0) != b.packageLocationDetails.at(0));
    }

    void savedAttachmentReply()
    {
        const auto attachment =
            ReceivingAttachment::fromJson(content("receiving_attachment.json").toObject());
        QCOMPARE(attachment.fileId, QString("9001"));
        QCOMPARE(attachment.category, std::optional<QString>("Manifest"));
        QCOMPARE(attachment.workStationId, std::optional<QString>("WS-07"));
        // The reply to a saved attachment brings no file data, so code that still needs the bytes
        // cannot take them from this record.
        QCOMPARE(attachment.fileData, std::nullopt);
        QVERIFY(attachment.isClientStorage);
        QCOMPARE(attachment.userDiplayName, QString("Pat Tech"));
        QCOMPARE(attachment.createdBy, 42);
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The .moc include after it
// is required because a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRecordsReceiving)
#include "tst_records_receiving.moc"
