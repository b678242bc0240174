/*
 * Reads case-assembly records from JSON fixtures, compares their fields, and compares what they
 * write back with a literal or with the fixture itself. Failure tests change or drop one key in a
 * copy of a fixture and expect JsonReadError. The bulk-scan tests near the end feed the same reply
 * bytes to two readers, the document road built here and BulkScanRemoteApi::readSlidesReply, and
 * then look at shared strings and at memory kept after a large reply. The test class has no data
 * members, so no test leans on another having run; a slot ending in _data supplies rows to the
 * slot of the same name without that ending.
 */
#include "RecordFixtures.h"
#include "TestSupport.h"
#include "data/models/CaseAssemblyCaseModels.h"
#include "data/models/CaseAssemblyValidationModels.h"
#include "data/models/JsonRead.h"
#include "data/models/PathologistModels.h"
#include "data/models/SlidePackageModels.h"
#include "data/services/local_box/bulk_scan/BulkScanRemoteApi.h"

#include <QFile>
#include <QJsonDocument>
#include <QtTest>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Names handed to the test:: helpers. Where a helper takes a second argument, it is a path inside
// the document: "Data/0" is the first element of the array under "Data".
const QString kCase = u"records/caseassembly_case.json"_s;
const QString kValidation = u"records/caseassembly_validation.json"_s;
const QString kPackages = u"records/package_list.json"_s;
const QString kDetails = u"records/package_details.json"_s;
const QString kCreators = u"records/package_created_by.json"_s;
const QString kAddresses = u"records/additional_addresses.json"_s;
const QString kAssociated = u"records/pathologists_associated.json"_s;
const QString kPathologists = u"records/pathologists.json"_s;
const QString kLocations = u"records/reading_locations.json"_s;
const QString kSettings = u"records/general_settings.json"_s;

// Turns each element of the array at path into a T, in document order, so tests can refer to
// records by index. T needs a static fromJson that takes a QJsonObject. A value that is not an
// array gives an empty list, so a size check before indexing gives a clearer failure than an index
// out of range.
template <class T> QList<T> readList(const QString& fixture, const QString& path = QString())
{
    QList<T> out;
    // An element that is not an object becomes an empty object here, so it reaches T::fromJson as
    // a record with no keys and is not skipped.
    for (const QJsonValue& item : test::content(fixture, path).toArray())
        out.append(T::fromJson(item.toObject()));
    return out;
}

// Sets the two flags the verified count depends on and leaves the other fields at their defaults,
// so a row of verifiedCount_data shows just what matters to it.
SlideInformation slideWith(bool newly, bool verified)
{
    SlideInformation slide;
    slide.isNewlyVerified = newly;
    slide.isSlideVerified = verified;
    return slide;
}

// Builds the smallest tree that holds slides: one jar with one cassette. The count has to go from
// specimens through cassetteInformation to slidesInformation to reach them.
QList<Specimen> jarWithSlides(const QList<SlideInformation>& slides)
{
    CassetteInformation cassette;
    cassette.slidesInformation = slides;
    Specimen jar;
    jar.cassetteInformation = {cassette};
    return {jar};
}

// The first row of the fake back end's bulk-scan list, as compact JSON.
QJsonObject bulkRow()
{
    QFile file(test::sourcePath(u"tools/fake-backend/data/client/bulk_scan_slides.json"_s));
    // qFatal ends the whole run. QVERIFY cannot be used here, because on failure it does a plain
    // return and this function has to return an object.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("bulk-scan fixture missing");
    // If the list were empty, at(0) would give an undefined value and toObject an empty object, so
    // the result would be a row without keys and not a crash.
    return QJsonDocument::fromJson(file.readAll()).object().value(u"content"_s).toArray().at(0).toObject();
}

// The text starts with the opening brace and has no blanks before it. The bulk rows rely on this:
// good.mid(1) drops that one brace so that another key can be put in front of the row's own keys.
QByteArray rowText(const QJsonObject& row)
{
    return QJsonDocument(row).toJson(QJsonDocument::Compact);
}

// Both arguments are pasted in as raw JSON text and nothing is escaped or checked, which lets a
// test send broken or odd values. A text status must therefore bring its own quotes: "\"Failure\""
// gives a string, "1" gives a number. Empty rows give "content":[].
QByteArray envelope(const QByteArray& rows, const QByteArray& status = "\"Success\"")
{
    return "{\"status\":" + status + ",\"statusCode\":200,\"content\":[" + rows + "]}";
}

// The general road: the document, its envelope, then one record per row.
std::optional<QList<BulkScanItem>> throughDocument(const QByteArray& body)
{
    // Yields no list both for a reply whose status is not a success and for a JsonReadError in any
    // of the steps. That keeps "no list" apart from "a list with no rows", a difference the
    // comparison with the other reader depends on.
    try {
        const CommonResponseModel reply = CommonResponseModel::fromJson(json::parseObject(body));
        if (!reply.isSuccess())
            return std::nullopt;
        return BulkScanRemoteApi::readSlides(reply.content);
    } catch (const JsonReadError&) {
        // Other exception types are let through, so an unexpected one shows up as a test failure
        // and is not mistaken for a refused reply.
        return std::nullopt;
    }
}

} // namespace

// QtTest finds the tests through the meta-object and runs the private slots as tests, so a helper
// declared among them would be run as one too. Helpers therefore stay in the unnamed namespace
// above.
class TestRecordsCaseAssembly : public QObject {
    Q_OBJECT
private slots:
    // Reads the whole case once and follows one branch down to a slide, which shows that jars,
    // cassettes and slides keep their nesting and order.
    void caseKeepsTreeAsSent()
    {
        const CaseModel c = CaseModel::fromJson(test::contentObject(kCase));
        QCOMPARE(c.caseId, 91007);
        QCOMPARE(c.facilityState, u"OH"_s);
        QVERIFY(c.isDigitalPathEnabled);
        // Compared with the length of the fixture's own array, so this line holds when a jar is
        // added there. The count text at the end is fixed and would have to be changed by hand.
        QCOMPARE(c.specimens.size(), test::content(kCase, u"specimens"_s).toArray().size());
        QCOMPARE(c.caseTags.size(), 1);
        QCOMPARE(c.caseNotes.size(), 1);

        // The newly-verified flag is read from the key that ends in a blank.
        const SlideInformation& slide = c.specimens.at(0).cassetteInformation.at(0).slidesInformation.at(0);
        QVERIFY(slide.isNewlyVerified);

        // A1;1 verified and newly verified counts once, A1;2 newly verified, B1;1 verified; A2;1 carries
        // only the key without the blank and does not count.
        QCOMPARE(c.getVerifiedSlidesCountString(), u"3/5"_s);
    }

    // The number after the slash comes from totalSlidesCount and not from counting slides: with no
    // jars and a total of 12 the text is "0/12".
    void verifiedCount_data()
    {
        QTest::addColumn<QList<Specimen>>("specimens");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no jars") << QList<Specimen>() << qint64(12) << u"0/12"_s;
        // The first slide has both flags and the second has neither, so one of two is counted.
        // Adding the two flags up separately would give "2/2".
        QTest::newRow("both flags count once")
            << jarWithSlides({slideWith(true, true), slideWith(false, false)}) << qint64(2) << u"1/2"_s;
        QTest::newRow("newly verified only")
            << jarWithSlides({slideWith(true, false)}) << qint64(1) << u"1/1"_s;
        // A default Specimen has no cassettes, so the count must walk its lists without assuming a
        // first element.
        QTest::newRow("jar without cassettes") << QList<Specimen>{Specimen()} << qint64(0) << u"0/0"_s;
    }

    void verifiedCount()
    {
        QFETCH(QList<Specimen>, specimens);
        QFETCH(qint64, total);
        QFETCH(QString, expected);
        // The case is filled in by hand and not read from JSON, so a failure here points at the
        // counting and not at the reading of keys.
        CaseModel c;
        c.specimens = specimens;
        c.totalSlidesCount = total;
        QCOMPARE(c.getVerifiedSlidesCountString(), expected);
    }

    // Undefined stands for a key that is absent and Null for a key that is present with null.
    // Lists must be there and be real lists, though they may be empty, and their elements must be
    // objects. The case id may be absent, but when it is present it has to be a number: the text
    // "12" is refused.
    void caseLists_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("reads");
        QTest::newRow("notes absent") << u"caseNotes"_s << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("notes empty") << u"caseNotes"_s << QJsonValue(QJsonArray()) << true;
        QTest::newRow("tag not an object") << u"caseTags"_s << QJsonValue(QJsonArray{7}) << false;
        QTest::newRow("jars null") << u"specimens"_s << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("case id as text") << u"caseId"_s << QJsonValue(u"12"_s) << false;
        QTest::newRow("case id absent") << u"caseId"_s << QJsonValue(QJsonValue::Undefined) << true;
    }

    void caseLists()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, reads);
        QJsonObject raw = test::contentObject(kCase);
        // The key goes first, so an Undefined value leaves it absent, while any other value, null
        // included, takes the place of what the fixture held.
        raw.remove(key);
        if (!value.isUndefined())
            raw.insert(key, value);
        // The reading branch compares nothing: an exception escaping from fromJson is what would
        // fail the row.
        if (reads)
            CaseModel::fromJson(raw);
        else
            QVERIFY_THROWS_EXCEPTION(JsonReadError, CaseModel::fromJson(raw));
    }

    // Shows that copyWith changes the fields that are named and carries the rest over, also across
    // two copies in a row.
    void caseCopyWith()
    {
        const CaseModel c = CaseModel::fromJson(test::contentObject(kCase));
        // Designated initializers have to follow the order in which the fields are declared, so
        // reordering those fields breaks calls like this one at compile time.
        const CaseModel assigned = c.copyWith({.pathAccountId = 4410,
                                               .pathologistId = 8120,
                                               .pathologistLocation = u"Eastgate Reading Room"_s,
                                               .pathologistName = u"Dr. Amara Quint"_s});
        QCOMPARE(assigned.pathologistId, 8120);
        QCOMPARE(assigned.specimens.size(), c.specimens.size());

        // An empty list that is passed counts as a new value and clears the jars, while a field
        // left out keeps its old one. The second copy starts from the assigned case, so the
        // pathologist set by the first copy has to survive.
        const CaseModel rescanned = assigned.copyWith({.specimens = QList<Specimen>()});
        QVERIFY(rescanned.specimens.isEmpty());
        QCOMPARE(rescanned.pathologistName, u"Dr. Amara Quint"_s);
        QCOMPARE(rescanned.pathAccountId, 4410);
        QCOMPARE(rescanned.accessionNumber, c.accessionNumber);
        QCOMPARE(rescanned.caseNotes.size(), c.caseNotes.size());
    }

    // Compares the bytes of the body, which fixes the order of the keys and the form of the
    // numbers as well as the values.
    void saveEntrySendsMarksAsNumbers()
    {
        const SaveSlideinfoModal marked{.caseId = 91007,
                                        .slideMaterialId = 880211,
                                        .pathUserId = 8120,
                                        .pathAccountId = 4410,
                                        .isDigitalSlide = 1,
                                        .isIsolated = 1,
                                        .isolateReason = u"Broken coverslip"_s,
                                        .labAccountId = 1204,
                                        .jarSequenceLabel = u"B"_s,
                                        .cassetteSequence = 1,
                                        .slideSequence = 1};
        const QByteArray body = marked.toJson().toBytes();
        QCOMPARE(
            body,
            QByteArray(
                R"({"caseId":91007,"slideMaterialId":880211,"pathUserId":8120,"pathAccountId":4410,)"
                R"("isDigitalSlide":1,"isIsolated":1,"isolateReason":"Broken coverslip",)"
                R"("labAccountId":1204,"jarSequenceLabel":"B","cassetteSequence":1,"slideSequence":1})"));
        // An entry with nothing set still writes both marks, as the number 0. A missing key or a
        // JSON false would fail here, since neither equals QJsonValue(0).
        const QJsonObject plain = SaveSlideinfoModal{}.toJson().toObject();
        QCOMPARE(plain.value(u"isDigitalSlide"_s), QJsonValue(0));
        QCOMPARE(plain.value(u"isIsolated"_s), QJsonValue(0));
    }

    // Covers reading, writing and copying a verdict, together with a flag that lives in memory and
    // does not go through JSON.
    void verdictsRoundTrip()
    {
        const QList<ValidationResultModal> verdicts = readList<ValidationResultModal>(kValidation);
        QCOMPARE(verdicts.size(), 2);
        QCOMPARE(verdicts[0].rulesResults.size(), 3);
        QCOMPARE(verdicts[0].rulesResults[1].actionName, u"Assign"_s);
        QVERIFY(verdicts[1].rulesResults.isEmpty()); // null in the reply

        const OrderedJson written = verdicts[0].toJson();
        // Order and values need two comparisons. QJsonObject sorts its keys, so comparing
        // toObject() says nothing about the order in which they are written; the lists of keys
        // from the two ordered documents do.
        QCOMPARE(written.keys(), test::orderedContent(kValidation, u"0"_s).keys());
        QCOMPARE(written.toObject(), test::contentObject(kValidation, u"0"_s));
        // The extra parentheses around the list are needed: the preprocessor does not see braces
        // as grouping, so the commas inside would otherwise split it into several macro arguments.
        QCOMPARE(written.value(u"rulesResults"_s).at(0).keys(),
                 (QStringList{u"actionType"_s, u"actionName"_s, u"actionValue"_s}));

        // The duplicate mark is set, written and read again, and comes back false. Both records
        // also write the same JSON, which could not be so if the mark were part of the output.
        ValidationResultModal duplicate = verdicts[0];
        duplicate.isDuplicateSlide = true;
        const ValidationResultModal reread = ValidationResultModal::fromJson(duplicate.toJson().toObject());
        QVERIFY(!reread.isDuplicateSlide);
        QCOMPARE(reread.toJson(), duplicate.toJson());

        // Unlike the trip through JSON, copyWith keeps the duplicate mark. The empty rule list is
        // passed explicitly and so replaces the three rules.
        const ValidationResultModal stripped =
            duplicate.copyWith({.rulesResults = QList<ValidationRuleResult>{}});
        QVERIFY(stripped.rulesResults.isEmpty());
        QVERIFY(stripped.isDuplicateSlide);
        QCOMPARE(stripped.slideLabelId, duplicate.slideLabelId);

        // All three texts of a rule are optional: an empty object reads as a rule with empty texts
        // and does not throw.
        const ValidationRuleResult empty = ValidationRuleResult::fromJson(QJsonObject());
        QVERIFY(empty.actionType.isEmpty() && empty.actionName.isEmpty() && empty.actionValue.isEmpty());
    }

    // Fixes the order of the keys that the slide writes, as a list and without the values.
    void validationRequestSlide()
    {
        const ValidationSlideInfoModal slide{.slideMaterialId = 880111,
                                             .cassetteMaterialId = 880110,
                                             .specimenMaterialId = 880100,
                                             .specimenSequence = 1,
                                             .slideLabelId = u"G24-00877;A1;1"_s,
                                             .caseProcedureId = 40001,
                                             .slideStainName = u"H&E"_s,
                                             .isIsolated = false,
                                             .isDigital = true};
        QCOMPARE(slide.toJson().keys(),
                 (QStringList{u"slideMaterialId"_s, u"cassetteMaterialId"_s, u"specimenMaterialId"_s,
                              u"specimenSequence"_s, u"slideLabelId"_s, u"caseProcedureId"_s,
                              u"slideStainName"_s, u"isIsolated"_s, u"isDigital"_s}));
        // The flag is a JSON boolean here, while SaveSlideinfoModal writes its isDigitalSlide as 0
        // or 1. The two forms must not be swapped.
        QCOMPARE(slide.toJson().toObject().value(u"isDigital"_s), QJsonValue(true));
    }

    // The destination account may arrive under destinationAcctId or destinationAccountId. Both end
    // up in one field, and writing puts that field under both keys.
    void packageRowsReadEitherDestinationKey()
    {
        const QList<CaseAssemblyPackageModel> rows = readList<CaseAssemblyPackageModel>(kPackages, u"Data"_s);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].destinationAcctId, 4410);
        QCOMPARE(rows[1].destinationAcctId, 4422); // only "destinationAccountId" in the reply
        QVERIFY(!rows[0].pathologistStatus);
        QVERIFY(rows[1].pathologistStatus && rows[1].createdByStatus && !rows[1].shipToStatus);

        // Row 1 had just one of the two keys in the reply, yet it writes both, each with 4422.
        const OrderedJson written = rows[1].toJson();
        QCOMPARE(written.keys(),
                 (QStringList{u"labAccountId"_s, u"packageId"_s, u"packageNumber"_s, u"createdById"_s,
                              u"createdBy"_s, u"createdDate"_s, u"receiverUserName"_s, u"destinationAcctId"_s,
                              u"destinationAccountId"_s, u"destinationLocationName"_s, u"countOfSlides"_s,
                              u"courierName"_s, u"trackingNumber"_s, u"receiverUserId"_s, u"receiverAcctId"_s,
                              u"receiverLocationName"_s, u"createdByStatus"_s, u"pathologistStatus"_s,
                              u"shipToStatus"_s}));
        QCOMPARE(written.value(u"destinationAcctId"_s).toJsonValue(), QJsonValue(4422));
        QCOMPARE(written.value(u"destinationAccountId"_s).toJsonValue(), QJsonValue(4422));

        // With 4410 under the first key and 42 under the second, the first wins. Once the first is
        // null it counts as missing and 42 is taken.
        QJsonObject both = test::contentObject(kPackages, u"Data/0"_s);
        both.insert(u"destinationAccountId"_s, 42);
        QCOMPARE(CaseAssemblyPackageModel::fromJson(both).destinationAcctId, 4410);
        both.insert(u"destinationAcctId"_s, QJsonValue::Null);
        QCOMPARE(CaseAssemblyPackageModel::fromJson(both).destinationAcctId, 42);
        // The first key is still null at this point, so the second is the one being read. It now
        // holds the text "42", which is refused and not converted to a number.
        both.insert(u"destinationAccountId"_s, u"42"_s);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, CaseAssemblyPackageModel::fromJson(both));

        // Key and title are joined into one text per column, so a single comparison checks the
        // pairs and the order of the columns.
        QStringList headers;
        for (const auto& [key, header] : CaseAssemblyPackageModel::tableHeaders())
            headers.append(key + u'=' + header);
        QCOMPARE(headers, (QStringList{u"packageNumber=Package#"_s, u"receiverUserName=Pathologist"_s,
                                       u"destinationLocationName=Ship to"_s, u"createdBy=Created By"_s,
                                       u"createdDate=Created Date"_s, u"countOfSlides=Slides"_s}));
    }

    // Some keys are read under one name and written under another. The test fixes which name wins
    // on reading and which one goes out.
    void packageDetailsRenamedKeys()
    {
        const SlidePackageDetailsModel details =
            SlidePackageDetailsModel::fromJson(test::contentObject(kDetails));
        QCOMPARE(details.addressId, 7); // "AddressId" wins over "addressId"
        const OrderedJson written = details.toJson();
        QCOMPARE(written.keys(), (QStringList{u"caseId"_s,
                                              u"caseType"_s,
                                              u"packageId"_s,
                                              u"recipientName"_s,
                                              u"destinationLocationName"_s,
                                              u"trackingNumber"_s,
                                              u"packageNumber"_s,
                                              u"carrier"_s,
                                              u"caseStatus"_s,
                                              u"services"_s,
                                              u"totalSlides"_s,
                                              u"createdBy"_s,
                                              u"receiverName"_s,
                                              u"receivedBy"_s,
                                              u"receiverAccountName"_s,
                                              u"address1"_s,
                                              u"address2"_s,
                                              u"zip"_s,
                                              u"state"_s,
                                              u"city"_s,
                                              u"PackageSlides"_s,
                                              u"labAccountId"_s,
                                              u"destinationAccountId"_s,
                                              u"addressId"_s}));
        // The id goes out once, under the lower-case name, with the value that was read from
        // "AddressId".
        QCOMPARE(written.value(u"addressId"_s).toJsonValue(), QJsonValue(7));
        QVERIFY(!written.contains(u"AddressId"_s));

        QCOMPARE(details.packageSlides.size(), 2);
        const PackageSlideModel& first = details.packageSlides[0];
        // The slide id is text in this record, while the save entry and the validation slide hold
        // theirs as numbers.
        QCOMPARE(first.slideMaterialId, u"880111"_s);
        QCOMPARE(first.caseStatus, u"Assembled"_s);
        // QString() equals any empty string in a comparison, so these two lines accept a null text
        // as well as an empty one.
        QCOMPARE(details.packageSlides[1].slideMaterialId, QString());
        QCOMPARE(details.packageSlides[1].caseStatus, QString());
        const OrderedJson slide = first.toJson();
        QCOMPARE(slide.keys().size(), 20);
        // Positions start at 0, so caseStatus is the seventeenth of the twenty keys. The value
        // goes out under this name and not as "status".
        QCOMPARE(slide.keys().indexOf(u"caseStatus"_s), 16);
        QVERIFY(!slide.contains(u"status"_s));

        // Taking the list from index 1 on drops the first of two slides, and the matching total is
        // passed beside it as text.
        const SlidePackageDetailsModel fewer =
            details.copyWith({.packageSlides = details.packageSlides.mid(1), .totalSlides = u"1"_s});
        QCOMPARE(fewer.packageSlides.size(), 1);
        QCOMPARE(fewer.totalSlides, u"1"_s);
        QCOMPARE(fewer.addressId, 7);

        QJsonObject numeric = test::contentObject(kDetails);
        // The total has to arrive as text: the number 3 is refused, although AddressModel does
        // accept a number for its zip.
        numeric.insert(u"totalSlides"_s, 3);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, SlidePackageDetailsModel::fromJson(numeric));
        // Every key of the details may be absent. An empty object reads as a record that writes
        // the same as a default one.
        QCOMPARE(SlidePackageDetailsModel::fromJson(QJsonObject()).toJson(),
                 SlidePackageDetailsModel{}.toJson());
    }

    // Fields that are not set are sent as an empty text or as 0 and are not left out, so the body
    // has the same fourteen keys whatever the filter holds. Several creators travel as one text
    // joined by commas, the same form that userIdsString gives.
    void filterBody()
    {
        CaseAssemblyFilterModel filter{.labAccountId = 1204, .status = u"new"_s};
        filter.createdBy = u"2231,2298"_s;
        filter.pathologistUserId = 8120;
        filter.pageNumber = 2;
        const OrderedJson written = filter.toJson();
        QCOMPARE(
            written.toBytes(),
            QByteArray(R"({"labAccountId":1204,"status":"new","packageNumber":"","createdBy":"2231,2298",)"
                       R"("createdDate":"","pathologist":"","pathologistUserId":8120,"locationName":"",)"
                       R"("destinationAcctId":0,"sentDate":"","pageNumber":2,"dateFilterType":"",)"
                       R"("createdDateFrom":"","createdDateTo":""})"));
    }

    // One person can appear in the creators list under more than one user id. Merging leaves one
    // entry per person, which remembers all its ids for the filter.
    void creatorsMergeByPerson()
    {
        const QList<CaseAssemblyCreatedByModel> entries = readList<CaseAssemblyCreatedByModel>(kCreators);
        QCOMPARE(entries[0].toJson().keys(),
                 (QStringList{u"userId"_s, u"FormattedDisplayName"_s, u"commonkey"_s, u"guid"_s}));
        QCOMPARE(entries[0].toJson().toObject(), test::contentObject(kCreators, u"0"_s));
        QCOMPARE(entries[0].userIdsString(), u"2231"_s);

        // The ids 2231 and 2298 belong to one person. The merged entry keeps the first as its
        // userId and gives "2231,2298" as its text.
        const QList<CaseAssemblyCreatedByModel> people = CaseAssemblyCreatedByModel::mergeByPerson(entries);
        QCOMPARE(people.size(), 2);
        QCOMPARE(people[0].userId, 2231);
        QCOMPARE(people[0].userIdsString(), u"2231,2298"_s);
        // A person with a single id gets no id list, and userIdsString then falls back to the
        // userId, here "2240".
        QVERIFY(!people[1].userIds);
        QCOMPARE(people[1].userIdsString(), u"2240"_s);
        // The collected ids stay in memory: the merged entry does not write them.
        QVERIFY(!people[0].toJson().contains(u"userIds"_s));

        // The guid is a required key, so an entry without it is refused and not read with an empty
        // one.
        QJsonObject noGuid = test::contentObject(kCreators, u"1"_s);
        noGuid.remove(u"guid"_s);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, CaseAssemblyCreatedByModel::fromJson(noGuid));
    }

    // The parts that are present are joined with a comma and a blank, and the zip follows on a
    // line of its own. Missing parts leave no stray comma behind.
    void fullAddress_data()
    {
        QTest::addColumn<QJsonObject>("address");
        QTest::addColumn<QString>("expected");
        const QJsonObject all{{u"address1"_s, u"400 Eastgate Blvd"_s},
                              {u"address2"_s, u"Suite 210"_s},
                              {u"city"_s, u"Columbus"_s},
                              {u"state"_s, u"OH"_s},
                              {u"zip"_s, u"43215"_s}};
        QTest::newRow("every part") << all << u"400 Eastgate Blvd, Suite 210, Columbus, OH\n43215"_s;
        QJsonObject noSecond = all;
        noSecond.remove(u"address2"_s);
        QTest::newRow("no second line") << noSecond << u"400 Eastgate Blvd, Columbus, OH\n43215"_s;
        // An empty zip is treated like a missing one, so there is no line break at the end.
        QJsonObject noZip = noSecond;
        noZip.insert(u"zip"_s, u""_s);
        QTest::newRow("no zip") << noZip << u"400 Eastgate Blvd, Columbus, OH"_s;
        // The line break belongs to the zip and is written even when nothing stands before it. The
        // zip is a number here and is turned into text on reading.
        QTest::newRow("zip only") << QJsonObject{{u"zip"_s, 43215}} << u"\n43215"_s;
        QTest::newRow("nothing") << QJsonObject() << QString();
    }

    void fullAddress()
    {
        QFETCH(QJsonObject, address);
        QFETCH(QString, expected);
        // The address goes through fromJson and is not built by hand, so that absent keys and a
        // zip sent as a number take part in the test.
        QCOMPARE(AddressModel::fromJson(address).fullAddress(), expected);
    }

    void addressesRoundTrip()
    {
        // The first address has to go back out as it came, in values and in order of keys. The
        // second shows what reading tolerates.
        const QList<AddressModel> addresses = readList<AddressModel>(kAddresses);
        QCOMPARE(addresses[0].toJson().toObject(), test::contentObject(kAddresses, u"0"_s));
        QCOMPARE(addresses[0].toJson().keys(), test::orderedContent(kAddresses, u"0"_s).keys());
        QCOMPARE(addresses[1].zip, u"43215"_s); // a number on the wire
        QCOMPARE(addresses[1].address2, QString());
    }

    // Checks the pathologists offered for a case: what is read from the reply, and the smaller set
    // of keys that is written back.
    void pathologistsForAssignment()
    {
        const QList<PathDetails> paths = readList<PathDetails>(kAssociated);
        QCOMPARE(paths.size(), 2);
        const PathDetails& quint = paths[0];
        QCOMPARE(quint.pathUserId, 8120);
        QCOMPARE(quint.pathLicenseDetails.size(), 2);
        QCOMPARE(quint.pathLicenseDetails[0].expiryDate, u"12/31/2030 11:59:59 PM"_s);
        QCOMPARE(quint.associatedLocations.size(), 2);
        // The four letters "null" are an ordinary text on the wire and stay one. They are not
        // turned into an empty name.
        QCOMPARE(quint.associatedLocations[1].accountName, u"null"_s);

        const OrderedJson written = quint.toJson();
        // The associated locations were read above but have no key in this list: they are for use
        // in memory and are not sent back.
        QCOMPARE(written.keys(), (QStringList{u"title"_s, u"pathName"_s, u"pathUserId"_s, u"accountId"_s,
                                              u"roleName"_s, u"commonKey"_s, u"npiStatus"_s,
                                              u"providerStatus"_s, u"caseType"_s, u"isUserOutofOffice"_s,
                                              u"pathLicenseDetails"_s, u"isThresholdLimitReached"_s}));
        QCOMPARE(written.value(u"pathLicenseDetails"_s).at(0).toBytes(),
                 QByteArray(R"({"pathUserId":8120,"state":"OH","expiryDate":"12/31/2030 11:59:59 PM",)"
                            R"("stateFullName":"Ohio"})"));

        const PathDetails& ortega = paths[1];
        QCOMPARE(ortega.title, QString());
        QVERIFY(ortega.isUserOutofOffice);
        QVERIFY(!ortega.isThresholdLimitReached);
        // A pathologist without licences writes an empty list, not null and not a missing key.
        QCOMPARE(ortega.toJson().value(u"pathLicenseDetails"_s).toJsonValue(), QJsonValue(QJsonArray()));

        // This record reads "State" but writes "state". An expiry date that is absent is written
        // as an empty text, while the licences in the settings lists write null for it.
        const PathLicenseDetails noExpiry = PathLicenseDetails::fromJson(QJsonObject{{u"State"_s, u"OH"_s}});
        QCOMPARE(noExpiry.expiryDate, QString());
        QCOMPARE(noExpiry.toJson().value(u"expiryDate"_s).toJsonValue(), QJsonValue(u""_s));
    }

    // The fixture is read twice, so a and b are separate objects and can be equal just by their
    // contents. Equal records must have equal hashes, or the set below would hold both.
    void pathologistEqualityAndHash()
    {
        const PathDetails a = readList<PathDetails>(kAssociated)[0];
        const PathDetails b = readList<PathDetails>(kAssociated)[0];
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QSet<PathDetails> set{a, b};
        QCOMPARE(set.size(), 1);

        // Changes one value deep inside a copy, first in a location and then in a licence, to show
        // that nested lists count towards equality. Nothing is said about the hashes of unequal
        // records, since those may collide.
        PathDetails moved = b;
        moved.associatedLocations[0].remoteLocationId = 32;
        QVERIFY(moved != a); // lists compared element by element, locations included
        PathDetails relicensed = b;
        relicensed.pathLicenseDetails[1].state = u"WV"_s;
        QVERIFY(relicensed != a);
        QCOMPARE(qHash(a.associatedLocations[0]), qHash(b.associatedLocations[0]));
    }

    // "known" says whether the text can be read as a date, "valid" whether the licence still holds
    // at the chosen moment. A date that cannot be read makes the licence not valid, so doubt
    // counts against it.
    void licenceValidity_data()
    {
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("known");
        QTest::newRow("future") << u"12/31/2030 11:59:59 PM"_s << true << true;
        QTest::newRow("past") << u"6/30/2021 12:00:00 AM"_s << false << true;
        // The am or pm marker is read in either case, and hours, days and months may have a single
        // digit.
        QTest::newRow("lower-case marker") << u"1/5/2031 9:03:00 am"_s << true << true;
        QTest::newRow("empty") << QString() << false << false;
        // A date in year-first form is not recognised, although 2030 lies after the chosen moment.
        QTest::newRow("unreadable") << u"2030-12-31"_s << false << false;
        // The shape is right but February has no 30th. The date has to be refused and not moved on
        // into March.
        QTest::newRow("impossible date") << u"2/30/2031 1:00:00 AM"_s << false << false;
    }

    void licenceValidity()
    {
        QFETCH(QString, expiry);
        QFETCH(bool, valid);
        QFETCH(bool, known);
        // A fixed moment, 3 May 2024 at 10:00, is passed in place of the clock, so the rows give
        // the same answer whenever the test is run.
        const QDateTime now(QDate(2024, 5, 3), QTime(10, 0));
        const PathLicenseDetails licence{.pathUserId = 8120, .state = u"OH"_s, .expiryDate = expiry};
        QCOMPARE(licence.expiryDateTime().has_value(), known);
        QCOMPARE(licence.isValidAt(now), valid);
    }

    // This record keeps absent values apart from empty ones: its fields can be unset, and an unset
    // one is written as null. Its keys also begin with capitals, unlike those written by
    // PathDetails.
    void pathologistsOfSettingsLists()
    {
        const QList<CaseAssemblyPathModel> paths = readList<CaseAssemblyPathModel>(kPathologists);
        const OrderedJson first = paths[0].toJson();
        QCOMPARE(first.keys(), test::orderedContent(kPathologists, u"0"_s).keys());
        QCOMPARE(first.toObject(), ([] {
                     QJsonObject expected = test::contentObject(kPathologists, u"0"_s);
                     // The expected object is the fixture with one null added. Arrays and objects
                     // taken out of a QJsonObject are copies, so the changed licence has to be put
                     // back into the array, and the array into the object, for the change to
                     // count.
                     QJsonArray licences = expected.value(u"PathLicenseDetails"_s).toArray();
                     QJsonObject second = licences[1].toObject();
                     second.insert(u"Expirydate"_s, QJsonValue::Null); // absent is written as null
                     licences[1] = second;
                     expected.insert(u"PathLicenseDetails"_s, licences);
                     return expected;
                 }()));
        // The second licence came without a date, yet the key keeps its place between the state
        // and its full name.
        QCOMPARE(first.value(u"PathLicenseDetails"_s).at(1).keys(),
                 (QStringList{u"PathUserID"_s, u"State"_s, u"Expirydate"_s, u"StateFullName"_s}));

        const QJsonObject second = paths[1].toJson().toObject();
        QCOMPARE(second.value(u"Title"_s), QJsonValue(QJsonValue::Null));
        QCOMPARE(second.value(u"AccountID"_s), QJsonValue(QJsonValue::Null));
        QCOMPARE(second.value(u"IsActive"_s), QJsonValue(QJsonValue::Null));
        // The list is the exception to the null rule: without licences it is written as an empty
        // list.
        QCOMPARE(second.value(u"PathLicenseDetails"_s), QJsonValue(QJsonArray()));
        QCOMPARE(paths[1].pathName, std::optional<QString>(u"Dr. Felix Ortega"_s));
    }

    // Checks one location that goes back out as it came and one with gaps in its address.
    void readingLocations()
    {
        const QList<ReadingLocationModel> locations = readList<ReadingLocationModel>(kLocations);
        QCOMPARE(locations[0].toJson().toObject(), test::contentObject(kLocations, u"0"_s));
        QCOMPARE(locations[0].toJson().keys(), test::orderedContent(kLocations, u"0"_s).keys());
        QCOMPARE(locations[1].zip, QString());
        QCOMPARE(locations[1].address2, QString());

        // The second address line and the zip may be missing, but the account name may not.
        QJsonObject unnamed = test::contentObject(kLocations, u"1"_s);
        unnamed.remove(u"accountName"_s);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, ReadingLocationModel::fromJson(unnamed));
    }

    // Reads the settings, then checks the shorter form in which they are saved.
    void generalSettings()
    {
        const GeneralSettingsModel settings = GeneralSettingsModel::fromJson(test::contentObject(kSettings));
        QCOMPARE(settings.pathologistList.size(), 2);
        QCOMPARE(settings.pathologistList[0].userDisplayName, u"Dr. Amara Quint"_s);
        QCOMPARE(settings.pathologistList[1].userDisplayName, QString());
        QCOMPARE(settings.readingLocationList[0].displayName, u"Harbor Lab Annex"_s);
        // Entries that come from the reply are not marked as unsaved.
        for (const auto& p : settings.pathologistList)
            QVERIFY(!p.isUnsaved);
        QVERIFY(!settings.readingLocationList[0].isUnsaved);

        // The display names read above and the unsaved marks are absent from this body. Entries go
        // out with their ids, colours and deleted marks, in this order.
        QCOMPARE(settings.toJson().toBytes(),
                 QByteArray(
                     R"({"labOrgId":77,"modifiedBy":2231,"PathologistList":[)"
                     R"({"userId":8120,"fontColor":"#FFFFFF","backgroundColor":"#005A9E","isDeleted":false,)"
                     R"("userOrgId":77},)"
                     R"({"userId":8133,"fontColor":"#1A1A1A","backgroundColor":"#F1592D","isDeleted":false,)"
                     R"("userOrgId":77}],"ReadingLocationList":[{"accountId":4422,"isDeleted":false}]})"));

        // A missing list is refused, while an empty one is accepted and means that there are no
        // pathologists. The lists of a case follow the same rule.
        QJsonObject withoutList = test::contentObject(kSettings);
        withoutList.remove(u"PathologistList"_s);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, GeneralSettingsModel::fromJson(withoutList));
        withoutList.insert(u"PathologistList"_s, QJsonArray());
        QVERIFY(GeneralSettingsModel::fromJson(withoutList).pathologistList.isEmpty());
    }

    // The bulk list's own reader gives what the general road gives, row for row.
    void bulkReplyReaderMatchesTheDocumentRoad_data()
    {
        // Each row holds a reply and the number of records that both readers must give. -1 is a
        // refused reply and 0 a good reply in which no row could be used, so the two must not be
        // mixed up.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("records"); // -1: no list
        const QJsonObject row = bulkRow();
        // This helper and the next change one key in a copy of the fixture's row, so a row that is
        // refused can be put down to that key alone.
        const auto with = [&row](const QString& key, const QJsonValue& value) {
            QJsonObject changed = row;
            changed.insert(key, value);
            return rowText(changed);
        };
        const auto without = [&row](const QString& key) {
            QJsonObject changed = row;
            changed.remove(key);
            return rowText(changed);
        };
        const QByteArray good = rowText(row);
        QTest::newRow("fixture") << envelope(good + "," + good) << 2;
        // The status is compared without regard to case.
        QTest::newRow("status other case") << envelope(good, "\"SUCCESS\"") << 1;
        QTest::newRow("failure status") << envelope(good, "\"Failure\"") << -1;
        QTest::newRow("status a number") << envelope(good, "1") << -1;
        QTest::newRow("content null") << QByteArray(R"({"status":"Success","content":null})") << -1;
        QTest::newRow("content an object") << QByteArray(R"({"status":"Success","content":{}})") << -1;
        QTest::newRow("empty list") << envelope("") << 0;
        QTest::newRow("not JSON") << QByteArray("{\"status\":") << -1;
        // One byte after the closing brace spoils the whole reply. A reader that stops at the end
        // of the object would miss it.
        QTest::newRow("trailing bytes") << envelope(good) + "x" << -1;
        QTest::newRow("a list at the top") << "[" + good + "]" << -1;
        // Values a JSON document reads that a strict parser may refuse: the row holding one is
        // skipped, never the whole list.
        QTest::newRow("integer past 64 bits") << envelope(good + ",18446744073709551616") << 1;
        // This costs the whole reply, unlike the integer before it, where just the one element is
        // lost. Both readers have to draw the line at the same place.
        QTest::newRow("number past a double") << envelope(good + ",1e400") << -1;
        QTest::newRow("lone surrogate") << envelope(good + R"(,"\ud800")") << 1;
        // So many nested lists also cost the whole reply, although they stand in an element that
        // would have been skipped as not being an object.
        QTest::newRow("deep list") << envelope(good + "," + QByteArray(1100, '[') + QByteArray(1100, ']'))
                                   << -1;
        // The bad element comes first here, which shows that reading goes on after a skipped row.
        QTest::newRow("row not an object") << envelope("5," + good) << 1;
        QTest::newRow("required text missing") << envelope(without("pathologist") + "," + good) << 1;
        QTest::newRow("required id null") << envelope(with("caseId", QJsonValue::Null)) << 0;
        QTest::newRow("id as text") << envelope(with("caseId", u"5"_s)) << 0;
        // An integer field accepts no fraction: 1.5 is not cut down to 1, the row is dropped.
        QTest::newRow("id with a fraction") << envelope(with("jars", 1.5)) << 0;
        QTest::newRow("id written 1e3") << envelope(R"({"jars":1e3,)" + good.mid(1)) << 1;
        // This is 2 to the power of 53, plus 2. Above that power a double can no longer tell every
        // whole number from its neighbour, so an id of this size is refused even though this one
        // is exact.
        QTest::newRow("id past 2^53") << envelope(with("caseId", 9007199254740994.0)) << 0;
        QTest::newRow("flag as 0") << envelope(with("isIsolated", 0)) << 0;
        // The label may be null or absent, but a value of another type still drops the row. The
        // digital path flag and the date can be absent in the same way.
        QTest::newRow("label null") << envelope(with("displayLabel", QJsonValue::Null)) << 1;
        QTest::newRow("label absent") << envelope(without("displayLabel")) << 1;
        QTest::newRow("label a number") << envelope(with("displayLabel", 3)) << 0;
        QTest::newRow("digital path absent") << envelope(without("isDigitalPathEnabled")) << 1;
        QTest::newRow("digital path text") << envelope(with("isDigitalPathEnabled", u"yes"_s)) << 0;
        QTest::newRow("date absent") << envelope(without("createdAt")) << 1;
        QTest::newRow("date null") << envelope(with("createdAt", QJsonValue::Null)) << 1;
        QTest::newRow("date with offset") << envelope(with("createdAt", u"2024-05-02T09:15:30+02:00"_s)) << 1;
        // A date that is present but cannot be read drops the row; it is not treated as an absent
        // one.
        QTest::newRow("date unreadable") << envelope(with("createdAt", u"May 2"_s)) << 0;
        QTest::newRow("date a number") << envelope(with("createdAt", 5)) << 0;
        // Holds an accented letter, a quote, a backslash and a character that takes two UTF-16
        // units. The count alone would not show a wrong decoding, but the comparison of the
        // records does.
        QTest::newRow("escaped text") << envelope(with("pathologist", u"Dr. \u00e9\"\\ \U0001F600"_s)) << 1;
        // The text put in front would have the row refused, but the row's own caseId comes later
        // and replaces it, so one record is read.
        QTest::newRow("key seen twice, last counts") << envelope(R"({"caseId":"x",)" + good.mid(1)) << 1;
        QTest::newRow("unknown keys") << envelope(R"({"extra":[1,{"a":null}],)" + good.mid(1)) << 1;
    }

    void bulkReplyReaderMatchesTheDocumentRoad()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, records);
        const std::optional<QList<BulkScanItem>> general = throughDocument(body);
        const std::optional<QList<BulkScanItem>> own = BulkScanRemoteApi::readSlidesReply(body);
        // The counts are compared before the records, so a failure first shows how many rows each
        // reader gave, with -1 for no list.
        QCOMPARE(general ? int(general->size()) : -1, records);
        QCOMPARE(own ? int(own->size()) : -1, records);
        QVERIFY(own == general);
    }

    // A list holds the same pathologist, facility and case on many rows: one string each.
    void bulkReplyRowsShareEqualTexts()
    {
        QJsonObject second = bulkRow();
        // The two rows differ in one text, which the last check uses to show that sharing does not
        // mix up texts that are different.
        second.insert(u"slideSequenceLabel"_s, u"another label"_s);
        const std::optional<QList<BulkScanItem>> items =
            BulkScanRemoteApi::readSlidesReply(envelope(rowText(bulkRow()) + "," + rowText(second)));
        QVERIFY(items && items->size() == 2);
        const BulkScanItem& a = items->at(0);
        const BulkScanItem& b = items->at(1);
        // A blank name would make the sharing check below say little, so the fixture must really
        // hold one.
        QVERIFY(!a.pathologist.isEmpty());
        // isSharedWith asks whether both strings use the same buffer. Two equal texts that were
        // stored separately would fail here.
        QVERIFY(a.pathologist.isSharedWith(b.pathologist));
        QVERIFY(a.accessionNumber.isSharedWith(b.accessionNumber));
        QCOMPARE_NE(a.slideSequenceLabel, b.slideSequenceLabel);
    }

    // A bulk list of thousands of rows leaves nothing of its parse behind once the reader is idle:
    // it had kept buffers many times the reply's size for the rest of the session.
    void bulkReplyReaderGivesBackALargeReplysBuffers()
    {
#ifndef __GLIBC__
        QSKIP("reads the allocator's own count");
#else
        // Each row gets its own slide id, from 900000 to 919999, so the rows are alike but not
        // identical.
        QByteArray rows;
        for (int i = 0; i < 20000; ++i) {
            QJsonObject row = bulkRow();
            row.insert(u"slideMaterialId"_s, 900000 + i);
            rows += (i ? "," : "") + rowText(row);
        }
        const QByteArray large = envelope(rows);
        const QByteArray small = envelope(rowText(bulkRow()));
        // Whatever the parser sets up once and keeps is allocated here, before the starting figure
        // is taken, and is therefore not blamed on the large reply.
        QVERIFY(BulkScanRemoteApi::readSlidesReply(small)); // the parser's first use on this thread
        const auto inUse = [] {
            // Large blocks may be mapped outside the heap and are counted separately, so both
            // figures are added. The sum is signed because the difference taken later may fall
            // below zero.
            const struct mallinfo2 now = mallinfo2();
            return qint64(now.uordblks + now.hblkhd);
        };
        // Taken after the replies are built, so their own size does not count. The wait below
        // keeps handling events, which gives a delayed release time to happen, and accepts up to a
        // quarter of the reply's size as remainder.
        const qint64 before = inUse();
        if (before == 0)
            QSKIP("the allocator in use does not count"); // a sanitizer's
        // The list is a temporary that is gone at the end of this statement, so its 20000 records
        // are not part of what is measured next.
        QCOMPARE(BulkScanRemoteApi::readSlidesReply(large)->size(), 20000);
        // Given back once no reply has come for a moment.
        QTRY_VERIFY2(
            inUse() - before < large.size() / 4,
            qPrintable(u"%1 bytes kept for a reply of %2"_s.arg(inUse() - before).arg(large.size())));
        // And a small reply after it still reads.
        QCOMPARE(BulkScanRemoteApi::readSlidesReply(small)->size(), 1);
#endif
    }
};

// Runs the class with an application object but without a display. The .moc include after it is
// needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRecordsCaseAssembly)
#include "tst_records_caseassembly.moc"
