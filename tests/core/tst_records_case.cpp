/*
 * Checks how notes, tags, the case header and the specimen tree are read from recorded replies,
 * and how tags and tree nodes are changed by copying. The helpers unwrap a reply and hand out
 * single objects, which a test then alters in its own copy before reading it, so the tests share
 * no state and can run in any order. Bad input is expected to end in JsonReadError. In the
 * specimen tree the slides are counted into the JSON first and the record is read afterwards,
 * since the count in the reply is not relied on.
 */
#include "FakeBackend.h"
#include "data/models/CaseInfoModel.h"
#include "data/models/CaseNoteModel.h"
#include "data/models/CaseTagModel.h"
#include "data/models/CommonResponseModel.h"
#include "data/models/JsonRead.h"
#include "data/models/Specimen.h"

#include <QtTest>

namespace {

// A fixture holds the complete reply, so the common envelope is read first and only its content is
// returned. Content that is not an object comes back as an empty one.
QJsonObject content(const QString& fixture)
{
    return CommonResponseModel::fromJson(fake::FakeBackend::fixture("records/" + fixture).toObject())
        .content.toObject();
}

// The tag is returned by value, so a test may remove or replace keys without affecting others.
QJsonObject firstTag()
{
    return content("grossing_details.json").value("caseTags").toArray().at(0).toObject();
}

QJsonObject firstNote()
{
    return content("grossing_details.json").value("caseNotes").toArray().at(0).toObject();
}

// The case-assembly loader's way: each specimen carries its own slide count before it is read.
QList<Specimen> specimens()
{
    QList<Specimen> out;
    for (const QJsonValue& item : content("specimen_tree.json").value("specimens").toArray())
        out << Specimen::fromJson(Specimen::withCountedSlides(item.toObject()));
    return out;
}

// First slide of the first cassette of the first specimen. Indexing past what is there gives an
// undefined value and in the end an empty object, not a crash.
QJsonObject firstSlide()
{
    return content("specimen_tree.json")
        .value("specimens")[0]
        .toObject()
        .value("cassetteInformation")[0]
        .toObject()
        .value("slidesInformation")[0]
        .toObject();
}

} // namespace

class TestRecordsCase : public QObject {
    Q_OBJECT
private slots:
    void notesFromTheCaseLoad()
    {
        // objectList() takes the reply, the key of the list and the function that reads one item.
        const QList<CaseNoteModel> notes = json::objectList<CaseNoteModel>(
            content("grossing_details.json"), "caseNotes", &CaseNoteModel::fromMap);
        QCOMPARE(notes.size(), 2);
        QCOMPARE(notes.at(0).notes, QString("<p>Call <b>Dr. Roe</b> on completion</p>"));
        QCOMPARE(notes.at(1).caseId, 88120);
        QCOMPARE(notes.at(1).userName, QString("null")); // absent: the text null
        QCOMPARE(notes.at(0), CaseNoteModel::fromMap(firstNote()));
        // Equal notes must have equal hashes, or they could not serve as keys in a QHash or QSet.
        QCOMPARE(qHash(notes.at(0)), qHash(CaseNoteModel::fromMap(firstNote())));
    }

    // When fails is set, the read column is only a placeholder and is not compared.
    void noteIdsAreNumbers_data()
    {
        QTest::addColumn<QJsonValue>("sent");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<qint64>("read");
        QTest::newRow("whole") << QJsonValue(12) << false << qint64(12);
        QTest::newRow("fraction cut") << QJsonValue(12.9) << false << qint64(12);
        // Rounding down would give -4; the expected -3 pins the cut toward zero.
        QTest::newRow("negative fraction cut toward zero") << QJsonValue(-3.7) << false << qint64(-3);
        // Digits in quotes are not converted: an id sent as text fails the read.
        QTest::newRow("text") << QJsonValue("12") << true << qint64(0);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << true << qint64(0);
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << true << qint64(0);
        QTest::newRow("flag") << QJsonValue(true) << true << qint64(0);
    }

    void noteIdsAreNumbers()
    {
        QFETCH(QJsonValue, sent);
        QFETCH(bool, fails);
        QFETCH(qint64, read);
        QJsonObject note = firstNote();
        note.remove("caseId");
        // The key has already been removed, so an undefined value simply leaves it absent.
        if (!sent.isUndefined())
            note.insert("caseId", sent);
        if (fails)
            QVERIFY_THROWS_EXCEPTION(JsonReadError, CaseNoteModel::fromMap(note));
        else
            QCOMPARE(CaseNoteModel::fromMap(note).caseId, read);
    }

    // The flag may come as a whole number or a boolean. Zero and false are inactive, every other
    // whole number is active, and what is neither kind fails.
    void tagActiveFlag_data()
    {
        QTest::addColumn<QJsonValue>("sent");
        QTest::addColumn<int>("active"); // -1: the read fails
        QTest::newRow("0") << QJsonValue(0) << 0;
        QTest::newRow("1") << QJsonValue(1) << 1;
        QTest::newRow("2") << QJsonValue(2) << 1;
        QTest::newRow("-1") << QJsonValue(-1) << 1;
        QTest::newRow("true") << QJsonValue(true) << 1;
        QTest::newRow("false") << QJsonValue(false) << 0;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << -1;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << -1;
        QTest::newRow("text 1") << QJsonValue("1") << -1;
        // Not cut to 0 as a note id would be: a fraction is refused here.
        QTest::newRow("fraction") << QJsonValue(0.5) << -1;
    }

    void tagActiveFlag()
    {
        QFETCH(QJsonValue, sent);
        QFETCH(int, active);
        QJsonObject tag = firstTag();
        tag.remove("isActive");
        if (!sent.isUndefined())
            tag.insert("isActive", sent);
        // -1 stands for a failing read, so it has to be sorted out before active is compared with
        // 1.
        if (active < 0)
            QVERIFY_THROWS_EXCEPTION(JsonReadError, CaseTagModel::fromMap(tag));
        else
            QCOMPARE(CaseTagModel::fromMap(tag).isActive, active == 1);
    }

    void tagsFromTheCaseLoad()
    {
        const QList<CaseTagModel> tags = json::objectList<CaseTagModel>(content("grossing_details.json"),
                                                                        "caseTags", &CaseTagModel::fromMap);
        QCOMPARE(tags.size(), 2);
        QCOMPARE(tags.at(0).sourceApp, QString("LIS"));
        QVERIFY(tags.at(0).isActive);
        QCOMPARE(tags.at(1).tagValue, QString("null")); // null: the text null
        QVERIFY(!tags.at(1).isActive);
        QCOMPARE(tags.at(0), CaseTagModel::fromMap(firstTag()));
        QCOMPARE(qHash(tags.at(0)), qHash(CaseTagModel::fromMap(firstTag())));
    }

    // copyWith() changes the given fields, keeps the rest and sets sourceApp to this application's
    // own name in both cases tried here, even when only the text changes.
    void switchingATagMarksItOurs()
    {
        const CaseTagModel tag = CaseTagModel::fromMap(firstTag());
        // Fields left out of the braces count as not given. Designated initializers have to follow
        // the order in which the fields are declared.
        const CaseTagModel off = tag.copyWith({.createdBy = 77, .isActive = false, .userId = 77});
        QCOMPARE(off.sourceApp, QString("QuorvexPlus"));
        QCOMPARE(off.caseTagId, tag.caseTagId);
        QCOMPARE(off.caseId, tag.caseId);
        QCOMPARE(off.organizationTagId, tag.organizationTagId);
        QCOMPARE(off.tagValue, tag.tagValue); // not given: kept
        QCOMPARE(off.userId, 77);
        QCOMPARE(off.createdBy, 77);
        QVERIFY(!off.isActive);
        QVERIFY(off != tag);

        const CaseTagModel renamed = tag.copyWith({.tagValue = "ASAP"});
        QCOMPARE(renamed.tagValue, QString("ASAP"));
        QCOMPARE(renamed.sourceApp, QString("QuorvexPlus"));

        // A tag made here: every field given.
        const CaseTagModel made{.caseTagId = -1,
                                .caseId = 88120,
                                .organizationTagId = 11,
                                .tagValue = "Rush",
                                .isActive = true,
                                .userId = 42,
                                .sourceApp = CaseTagModel::kSourceApp,
                                .createdBy = 42};
        // A tag built directly keeps the id it was given, negative or not.
        QCOMPARE(made.caseTagId, -1);
        QCOMPARE(made.sourceApp, QString("QuorvexPlus"));
    }

    // The header's counts and texts treat absence differently: a count becomes 0, a text becomes
    // the word null.
    void caseHeader()
    {
        const CaseInfoModel header =
            CaseInfoModel::fromMap(content("grossing_details.json").value("caseInformation").toObject());
        QCOMPARE(header.caseType, QString("Dermatopathology"));
        QCOMPARE(header.jarsInfo, QString(R"([{"seq":"A"},{"seq":"B"}])")); // a list as its text form
        QCOMPARE(header.jarCount, 3);
        QCOMPARE(header.grossedJarCount, 1);

        // A second copy of the header object, thinned out below to cover an absent count, an
        // absent text and a null count in one read.
        QJsonObject reply = content("grossing_details.json").value("caseInformation").toObject();
        reply.remove("jarCount");
        reply.remove("caseType");
        reply.insert("grossedJarCount", QJsonValue::Null);
        const CaseInfoModel sparse = CaseInfoModel::fromMap(reply);
        QCOMPARE(sparse.jarCount, 0);
        QCOMPARE(sparse.grossedJarCount, 0);
        QCOMPARE(sparse.caseType, QString("null"));
        // Counts refuse a fraction, unlike note ids, which are cut. The other changes to this
        // object were accepted above, so the fraction alone causes the failure.
        reply.insert("jarCount", 2.5);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, CaseInfoModel::fromMap(reply));

        const CaseInfoModel empty = CaseInfoModel::empty();
        QCOMPARE(empty.caseId, 0);
        QCOMPARE(empty.caseType, QString()); // empty, not "null"
        QVERIFY(empty != header);
    }

    void specimenTreeReadsAndCountsSlides()
    {
        const QList<Specimen> jars = specimens();
        QCOMPARE(jars.size(), 2);
        QCOMPARE(jars.at(0).slideCount, 5); // 2 + 3, whatever the reply said
        QCOMPARE(jars.at(1).slideCount, 0); // no cassettes: 0, not the reply's 4
        QCOMPARE(jars.at(0).cassetteInformation.size(), 2);
        QCOMPARE(jars.at(1).cassetteInformation.size(), 0);

        // Refers into jars, which must therefore outlive it; at() hands out references and copies
        // nothing.
        const QList<SlideInformation>& slides = jars.at(0).cassetteInformation.at(0).slidesInformation;
        // Only the blank-ended keys are read.
        QVERIFY(slides.at(0).isNewlyVerified);
        QVERIFY(slides.at(0).isDigitalChanged);
        QVERIFY(!slides.at(1).isNewlyVerified);
        QVERIFY(!slides.at(1).isDigitalChanged);
        QCOMPARE(slides.at(0).levelInfo, std::optional<QString>("L1"));
        QCOMPARE(slides.at(1).levelInfo, std::nullopt); // null: unset
        QCOMPARE(slides.at(0).slideLocation, std::optional<QString>("Tray 2"));
        QCOMPARE(slides.at(0).isIsolatedReason, QString()); // null: empty text
        QCOMPARE(jars.at(0).cassetteInformation.at(1).slidesInformation.at(1).isIsolatedReason,
                 QString("Broken"));

        QJsonObject specimen = content("specimen_tree.json").value("specimens")[1].toObject();
        specimen.remove("cassetteInformation");
        // Counting tolerates a specimen without the cassette list and gives 0.
        QCOMPARE(Specimen::withCountedSlides(specimen).value("slideCount"), QJsonValue(0));
        // Reading does not: the list itself is required, so the counted specimen still fails.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, Specimen::fromJson(Specimen::withCountedSlides(specimen)));
    }

    void slideStrictAndOptionalKeys()
    {
        QJsonObject slide = firstSlide();
        // testName has to be text. Null is neither turned into the word null nor into empty text.
        slide.insert("testName", QJsonValue::Null);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, SlideInformation::fromJson(slide));

        QJsonObject cassette = content("specimen_tree.json")
                                   .value("specimens")[0]
                                   .toObject()
                                   .value("cassetteInformation")[0]
                                   .toObject();
        // An empty list is a valid answer, whereas the absent list tested below is an error.
        cassette.insert("slidesInformation", QJsonArray());
        QCOMPARE(CassetteInformation::fromJson(cassette).slidesInformation.size(), 0);
        cassette.remove("slidesInformation");
        QVERIFY_THROWS_EXCEPTION(JsonReadError, CassetteInformation::fromJson(cassette));
    }

    // The records are changed from the leaf upwards: a new slide goes into a copied list, that
    // list into a new cassette, and that cassette into a new specimen. The old tree must stay as
    // it was.
    void treeChangesByCopying()
    {
        const QList<Specimen> jars = specimens();
        const Specimen& jar = jars.at(0);
        const CassetteInformation& block = jar.cassetteInformation.at(1);
        const SlideInformation& slide = block.slidesInformation.at(1); // isolated, reason "Broken"

        const SlideInformation ignored = slide.copyWith({.isIgnored = true});
        QVERIFY(ignored.isIgnored);
        QCOMPARE(ignored.isNewlyVerified, slide.isNewlyVerified);
        QCOMPARE(ignored.isIsolated, slide.isIsolated);
        QCOMPARE(ignored.isIsolatedReason, QString("Broken"));
        QCOMPARE(ignored.slideLabelId, slide.slideLabelId);
        QCOMPARE(ignored.cptCode, slide.cptCode);

        // Empty text counts as a given value and replaces "Broken"; leaving the field out would
        // have kept the old reason.
        const SlideInformation scanned = slide.copyWith(
            {.isIgnored = false, .isIsolated = false, .isIsolatedReason = "", .isNewlyVerified = true});
        QVERIFY(scanned.isNewlyVerified);
        QVERIFY(!scanned.isIsolated);
        QCOMPARE(scanned.isIsolatedReason, QString());

        const SlideInformation digital = slide.copyWith({.isDigitalChanged = true, .isDigitalSlide = true});
        QVERIFY(digital.isDigitalSlide && digital.isDigitalChanged);

        // A copy of the list. Writing to slides[1] detaches it, so the cassette it came from keeps
        // its own slides.
        QList<SlideInformation> slides = block.slidesInformation;
        slides[1] = scanned;
        const CassetteInformation newBlock = block.copyWith({.slidesInformation = slides});
        QCOMPARE(newBlock.sequence, block.sequence);
        QCOMPARE(newBlock.cassetteMaterialId, block.cassetteMaterialId);
        QVERIFY(newBlock.slidesInformation.at(1).isNewlyVerified);
        // A field named in the braces wins over the old value, while the copy above, without a
        // sequence, kept it.
        QCOMPARE(block.copyWith({.slidesInformation = slides, .sequence = 9}).sequence, 9);

        QList<CassetteInformation> blocks = jar.cassetteInformation;
        blocks[1] = newBlock;
        const Specimen newJar = jar.copyWith({.cassetteInformation = blocks});
        // The count is carried over and not worked out again. That is right here because a slide
        // was exchanged, not added or removed.
        QCOMPARE(newJar.slideCount, jar.slideCount);
        QCOMPARE(newJar.siteDisplayName, jar.siteDisplayName);
        QVERIFY(newJar.cassetteInformation.at(1).slidesInformation.at(1).isNewlyVerified);
        QVERIFY(!jar.cassetteInformation.at(1).slidesInformation.at(1).isNewlyVerified); // the original stays

        // No value equality: the untouched slide is the same record, a copy is a new one.
        QVERIFY(newJar.cassetteInformation.at(1).slidesInformation.at(0) == block.slidesInformation.at(0));
        QVERIFY(newJar.cassetteInformation.at(1) != block);
        // Equality goes by record identity: reading the same fixture a second time gives a
        // specimen that differs from the first.
        QVERIFY(specimens().at(0) != jar);
    }
};

QTEST_GUILESS_MAIN(TestRecordsCase)
#include "tst_records_case.moc"
