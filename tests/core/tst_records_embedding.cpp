/*
 * Checks how the records behind embedding work are read from backend replies and written out
 * again. Replies come from canned fixtures, pass through the common response envelope, and are
 * turned into records whose fields, defaults and failures are then compared. The records don't
 * share one policy: some turn a missing text into the word null, some keep it empty or unset, and
 * some throw JsonReadError. Written forms are compared with their key order, through OrderedJson.
 * The slots don't depend on one another, as each reads its fixtures anew.
 */
#include "FakeBackend.h"
#include "data/models/CassetteDetailsModel.h"
#include "data/models/CommonResponseModel.h"
#include "data/models/EmbeddingCaseInformation.h"
#include "data/models/EmbeddingMaterialData.h"
#include "data/models/GrossTemplatesModel.h"
#include "data/models/JsonRead.h"
#include "data/models/OrganizationCommentsModel.h"
#include "data/models/TemplateSiteModel.h"

#include <QtTest>

namespace {

// Takes a file name below records/, unwraps the response envelope and returns the payload alone.
// It comes back as a QJsonValue because some fixtures hold an object and others a list.
QJsonValue content(const QString& fixture)
{
    return CommonResponseModel::fromJson(fake::FakeBackend::fixture("records/" + fixture).toObject()).content;
}

// Returned by value, so a test may remove or insert keys without changing what another test reads.
QJsonObject details()
{
    return content("embedding_details.json").toObject();
}

// An index past the end gives an empty object rather than an error, because QJsonArray::at returns
// an undefined value there. A failure on defaults can therefore mean a fixture that is too short.
QJsonObject cassetteReply(int index)
{
    return content("embedding_cassettes.json").toArray().at(index).toObject();
}

// Counts the console lines written while it lives.
class ConsoleCounter {
public:
    // The count goes back to zero before the handler is installed, so each counter starts fresh.
    // While installed, the handler only counts: messages are not passed on to the previous one and
    // don't reach the console.
    ConsoleCounter() { s_lines = 0, m_previous = qInstallMessageHandler(&count); }
    // Puts the earlier handler back even when a QCOMPARE fails, since a failed check returns from
    // the slot and unwinds the counter.
    ~ConsoleCounter() { qInstallMessageHandler(m_previous); }
    int lines() const { return s_lines; }

private:
    static void count(QtMsgType, const QMessageLogContext&, const QString&) { ++s_lines; }
    // Static because a Qt message handler is a plain function with no object attached. All
    // counters thus share one number, and two must not be alive at once: the second would reset
    // the count of the first.
    static inline int s_lines = 0;
    QtMessageHandler m_previous;
};

} // namespace

class TestRecordsEmbedding : public QObject {
    Q_OBJECT
private slots:
    // The first cassette is a filled reply, the second leaves fields out or sends null. Together
    // they pin down both the conversion of values and the defaults.
    void scannedCassettes()
    {
        const auto first = CassetteDetailsModel::fromMap(cassetteReply(0));
        QCOMPARE(first.materialId, QString("471")); // a number read as its digits
        QCOMPARE(first.caseType, QString("Dermatopathology"));
        QVERIFY(first.embeddingStatus);
        QVERIFY(!first.isPreviousStateValidated);

        // A missing text becomes the four letters null, not an empty string. The two flags default
        // in opposite directions, so a shared default for booleans would break one of them.
        const auto second = CassetteDetailsModel::fromMap(cassetteReply(1));
        QCOMPARE(second.caseType, QString("null"));        // absent
        QCOMPARE(second.siteDisplayName, QString("null")); // null
        QCOMPARE(second.materialId, QString("472"));
        QVERIFY(!second.embeddingStatus);         // absent: false
        QVERIFY(second.isPreviousStateValidated); // absent: true

        // Two separate reads of one reply must be equal and hash alike, which shows that this
        // record compares by value and not by identity.
        QCOMPARE(CassetteDetailsModel::fromMap(cassetteReply(0)), first);
        QCOMPARE(qHash(CassetteDetailsModel::fromMap(cassetteReply(0))), qHash(first));
        QVERIFY(first != second);

        // The empty record has the same flag defaults as a sparse reply, but its texts are really
        // empty instead of holding the word null.
        const CassetteDetailsModel empty = CassetteDetailsModel::empty();
        QCOMPARE(empty.caseId, 0);
        QCOMPARE(empty.caseType, QString());
        QVERIFY(empty.isPreviousStateValidated);
        QVERIFY(!empty.embeddingStatus);
    }

    // The three total counters are read under one set of keys and written under another, so this
    // record does not survive a round trip. The test fixes that asymmetry in place.
    void caseHeaderCountersChangeTheirKeys()
    {
        const auto header =
            EmbeddingCaseInformation::fromJson(details().value("embeddingCaseData").toObject());
        QCOMPARE(header.totalEmbeddingCount, 12);
        QCOMPARE(header.totalEmbeddingCompletedCount, 5);
        QCOMPARE(header.totalCassetteEmbeddingCount, 3);
        // This count is text, while the three totals above it are numbers.
        QCOMPARE(header.embeddedCassetteCount, QString("1"));

        // OrderedJson is compared before the change to QJsonObject, because QJsonObject sorts its
        // keys and the written order would be lost.
        const OrderedJson written = header.toJson();
        QCOMPARE(written.keys(), QStringList({"caseId",
                                              "labAccountId",
                                              "labOrgId",
                                              "caseType",
                                              "status",
                                              "accessionNumber",
                                              "caseTypeDisplayName",
                                              "patientId",
                                              "patientName",
                                              "dob",
                                              "embeddedCassetteCount",
                                              "jarSequenceLabel",
                                              "cassetteSequence",
                                              "cassetteLableId",
                                              "totalCassetteCount",
                                              "siteName",
                                              "priority",
                                              "delimiter",
                                              "cassetteDisplayName",
                                              "siteNotSubmitted",
                                              "embeddingDoneBy",
                                              "embeddingDoneOn",
                                              "embeddingImagesCount",
                                              "totalEmbeddingCount",
                                              "totalEmbeddingCompletedCount",
                                              "totalCassetteEmbeddingCount",
                                              "reembeddingReason"}));
        const QJsonObject map = written.toObject();
        QCOMPARE(map.value("totalEmbeddingCount"), QJsonValue(12));
        QCOMPARE(map.value("totalEmbeddingCompletedCount"), QJsonValue(5));
        QCOMPARE(map.value("totalCassetteEmbeddingCount"), QJsonValue(3));

        // Read back, the written map has none of the read keys of the counters.
        const auto back = EmbeddingCaseInformation::fromJson(map);
        // The 12, 5 and 3 written above are present in the map, but not where fromJson looks, so
        // each counter falls back to 0. Fields with one key for both directions, such as caseId,
        // come back unchanged.
        QCOMPARE(back.totalEmbeddingCount, 0);
        QCOMPARE(back.totalEmbeddingCompletedCount, 0);
        QCOMPARE(back.totalCassetteEmbeddingCount, 0);
        QCOMPARE(back.caseId, header.caseId);
        QCOMPARE(back.cassetteLableId, header.cassetteLableId);
        QVERIFY(back != header);

        // An absent number is tolerated and reads as 0, while a present one of the wrong type is
        // not: the text "1" throws instead of being converted to 1.
        QJsonObject sparse = details().value("embeddingCaseData").toObject();
        sparse.remove("cassetteSequence");
        QCOMPARE(EmbeddingCaseInformation::fromJson(sparse).cassetteSequence, 0);
        QCOMPARE(EmbeddingCaseInformation::fromJson(sparse).caseType, QString("Dermatopathology"));
        sparse.insert("cassetteSequence", "1");
        QVERIFY_THROWS_EXCEPTION(JsonReadError, EmbeddingCaseInformation::fromJson(sparse));
    }

    // In contrast to the case header, this record reads back equal to what was written.
    void materialData()
    {
        const auto data = EmbeddingMaterialData::fromJson(details().value("materialData").toObject());
        // Several comment ids travel in one text, separated by commas, so the field can't be a
        // number.
        QCOMPARE(data.embeddingCommentId, QString("11,12"));
        const OrderedJson written = data.toJson();
        QCOMPARE(written.keys(), QStringList({"materialId", "comments", "cassetteCommentId", "pieces",
                                              "embeddingCommentId", "embeddingComments"}));
        QCOMPARE(EmbeddingMaterialData::fromJson(written.toObject()), data);

        // Designated initialisers must follow the order of declaration, which puts
        // embeddingComments before embeddingCommentId. The written form has these two the other
        // way round, so the key order can't be derived from the struct.
        const EmbeddingMaterialData built{.materialId = 7001,
                                          .comments = "c",
                                          .cassetteCommentId = "3",
                                          .pieces = "2",
                                          .embeddingComments = "On edge",
                                          .embeddingCommentId = "11"};
        // Comparing bytes covers order, spacing and number format in one go: 7001 is written bare,
        // while pieces keeps its quotes because it is text.
        QCOMPARE(built.toJson().toBytes(),
                 QByteArray(R"({"materialId":7001,"comments":"c","cassetteCommentId":"3","pieces":"2",)"
                            R"("embeddingCommentId":"11","embeddingComments":"On edge"})"));
    }

    void reembeddingReasons()
    {
        // objectList looks up the array under the given key and runs the passed reader on each
        // object in it, so the list logic is shared and only fromMap differs between records.
        const QList<ReembeddingReasonModel> reasons = json::objectList<ReembeddingReasonModel>(
            details(), "reembeddingReason", &ReembeddingReasonModel::fromMap);
        QCOMPARE(reasons.size(), 2);
        QCOMPARE(reasons.at(0).auditId, 301);
        QCOMPARE(reasons.at(1).auditId, 0);          // absent: 0
        QCOMPARE(reasons.at(1).userName, QString()); // absent: empty text

        // Only the field named in the braces is replaced. The other fields are carried over from
        // the source, which the next lines check one by one.
        const ReembeddingReasonModel edited = reasons.at(0).copyWith({.reembeddingComments = "Chipped"});
        QCOMPARE(edited.reembeddingComments, QString("Chipped"));
        QCOMPARE(edited.userName, reasons.at(0).userName);
        QCOMPARE(edited.auditDateTime, reasons.at(0).auditDateTime);
        QCOMPARE(edited.auditId, 301);

        // An empty array is a valid reply and gives an empty list without an exception.
        QJsonObject none = details();
        none.insert("reembeddingReason", QJsonArray());
        QVERIFY(json::objectList<ReembeddingReasonModel>(none, "reembeddingReason",
                                                         &ReembeddingReasonModel::fromMap)
                    .isEmpty());
    }

    // Follows templates through reading, sorting and the byte form used as a cache. The indexes
    // below rely on the list being ordered by sequence, whatever order the reply had.
    void commentTemplatesSortAndCache()
    {
        const QList<OrganizationCommentsModel> templates =
            OrganizationCommentsModel::sortedListFromJson(content("comment_templates.json"));
        QCOMPARE(templates.size(), 3);
        QCOMPARE(templates.at(0).sequence, 1);
        QCOMPARE(templates.at(1).sequence, 2);
        QCOMPARE(templates.at(2).sequence, 3);

        const OrganizationCommentsModel& inked = templates.at(1);
        QCOMPARE(inked.id, 9);
        QCOMPARE(inked.description, QString("null")); // absent: the text null
        QCOMPARE(inked.testCategory, QString("null"));
        QCOMPARE(templates.at(0).siteId, QString("140")); // a number read as text
        const OrderedJson written = inked.toJson();
        QCOMPARE(written.keys(), QStringList({"ID", "CaseType", "TemplateName", "Description", "IsDefault",
                                              "Type", "SiteId", "Sequence", "testCategory"}));
        // Once read, an absent description can't be told from the real word null. It is written as
        // a JSON string, not as a JSON null.
        QCOMPARE(written.value("Description").toJsonValue(), QJsonValue("null"));

        // The cached form reads back field by field.
        const QByteArray cached = OrganizationCommentsModel::encodeList(templates);
        const QList<OrganizationCommentsModel> back = OrganizationCommentsModel::decodeList(cached);
        QCOMPARE(back.size(), 3);
        // The lists are encoded again and compared as bytes, because comparing the records
        // themselves would fail: they have no value equality.
        QCOMPARE(OrganizationCommentsModel::encodeList(back), cached);
        QCOMPARE(back.at(1).description, QString("null"));
        // No value equality: equal values are still two records.
        QVERIFY(back.at(0) != templates.at(0));

        // Broken syntax and valid JSON with required keys missing end in the same exception type,
        // so a caller has one thing to catch. The second text has an ID but neither Sequence nor
        // IsDefault.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, OrganizationCommentsModel::decodeList("{not json"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, OrganizationCommentsModel::decodeList(R"([{"ID":1}])"));
    }

    void commentTemplatesAllOrNone()
    {
        // A bad template anywhere gives no templates, not those read before it, and one console line.
        QJsonArray list = content("comment_templates.json").toArray();
        // The third entry is the one damaged, so two good templates come before it. A reader that
        // kept partial results would return 2 here instead of 0.
        QJsonObject broken = list.at(2).toObject();
        broken.remove("IsDefault");
        list.replace(2, broken);
        {
            ConsoleCounter console;
            QCOMPARE(OrganizationCommentsModel::sortedListOrEmpty(list, "Comment templates: ").size(), 0);
            QCOMPARE(console.lines(), 1);
        }
        {
            // An object where a list is expected counts as a failed read too: no exception leaves
            // sortedListOrEmpty, and one line is logged.
            ConsoleCounter console;
            QCOMPARE(
                OrganizationCommentsModel::sortedListOrEmpty(QJsonObject(), "Comment templates: ").size(), 0);
            QCOMPARE(console.lines(), 1);
        }
        // The earlier counters are confined to blocks so that they are gone before this one
        // starts. This one lives to the end of the slot.
        ConsoleCounter console;
        QCOMPARE(OrganizationCommentsModel::sortedListOrEmpty(content("comment_templates.json"), "x").size(),
                 3);
        QCOMPARE(console.lines(), 0);
    }

    // One row for each key that must be present. Qt Test runs the slot of the same name without
    // _data once per row.
    void commentTemplateStrictKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("IsDefault") << "IsDefault";
        QTest::newRow("Sequence") << "Sequence";
        QTest::newRow("ID") << "ID";
    }

    void commentTemplateStrictKeys()
    {
        QFETCH(QString, key);
        QJsonObject entry = content("comment_templates.json").toArray().at(0).toObject();
        // Removing any one of these keys has to throw, whereas a missing Description in the same
        // record only yields the word null.
        entry.remove(key);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, OrganizationCommentsModel::fromJson(entry));
    }

    void grossTemplates()
    {
        const QJsonArray list = content("gross_templates.json").toArray();
        const auto shave = GrossTemplatesModel::fromJson(list.at(0).toObject());
        QCOMPARE(shave.tempID, QString("12"));
        QVERIFY(shave.isDefault);
        QVERIFY(shave.isActive);
        QCOMPARE(GrossTemplatesModel::fromJson(list.at(0).toObject()), shave);
        QVERIFY(GrossTemplatesModel::fromJson(list.at(1).toObject()) != shave);

        // The number 12 is refused although the text "12" is accepted. Comment templates are more
        // lenient and read a numeric SiteId as text.
        QJsonObject numeric = list.at(0).toObject();
        numeric.insert("tempID", 12);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, GrossTemplatesModel::fromJson(numeric));

        // Moves the value to a key that differs only in its first letter. The read fails because
        // key lookup is case-sensitive and isDefault is required.
        QJsonObject pascal = list.at(0).toObject();
        pascal.insert("IsDefault", pascal.take("isDefault"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, GrossTemplatesModel::fromJson(pascal));
    }

    void templateSites()
    {
        const QJsonArray list = content("template_sites.json").toArray();
        const auto skin = TemplateSiteModel::fromJson(list.at(0).toObject());
        QCOMPARE(skin.casetype, std::optional<QString>("Dermatopathology"));
        QCOMPARE(skin.siteorder, std::optional<qint64>(1));
        // A parent id of 0 that was sent stays distinct from one that was not sent, which is why
        // these fields are optionals and not plain numbers.
        QCOMPARE(skin.parentid, std::optional<qint64>(0));
        QCOMPARE(skin.isDefaultSite, std::optional<bool>(true));
        QCOMPARE(skin.siteShortName, std::optional<QString>("SK"));
        QCOMPARE(skin.sitedescription, QJsonValue("Skin and adnexa"));
        QCOMPARE(TemplateSiteModel::fromJson(list.at(0).toObject()), skin);

        const auto breast = TemplateSiteModel::fromJson(list.at(1).toObject());
        // The description is kept as raw JSON, since one site sends a text and another an object.
        QCOMPARE(breast.sitedescription.toObject().value("text"), QJsonValue("Breast"));
        QCOMPARE(breast.siteimage, QJsonValue("iVBORw0KGgo="));

        // The two keys given here are enough for a read. The optionals stay unset instead of
        // turning into 0, false or empty text.
        const auto bare = TemplateSiteModel::fromJson({{"siteid", 3}, {"sitename", "Colon"}});
        QCOMPARE(bare.casetype, std::nullopt);
        QCOMPARE(bare.siteorder, std::nullopt);
        QCOMPARE(bare.parentid, std::nullopt);
        QCOMPARE(bare.jargroup, std::nullopt);
        QCOMPARE(bare.isactiveprocedure, std::nullopt);
        QCOMPARE(bare.siteShortName, std::nullopt);
        QCOMPARE(bare.isDefaultSite, std::nullopt);
        // Absent and null descriptions are one and the same.
        QCOMPARE(TemplateSiteModel::fromJson(
                     {{"siteid", 3}, {"sitename", "Colon"}, {"sitedescription", QJsonValue()}}),
                 bare);
        // An id without a name is refused, so sitename has no default.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, TemplateSiteModel::fromJson({{"siteid", 3}}));

        // Builds an entry that comes from no reply: id 0, the name All and the case type passed
        // in. Its order stays unset.
        const TemplateSiteModel all = TemplateSiteModel::all("Dermatopathology");
        QCOMPARE(all.siteid, 0);
        QCOMPARE(all.sitename, QString("All"));
        QCOMPARE(all.casetype, std::optional<QString>("Dermatopathology"));
        QCOMPARE(all.siteorder, std::nullopt);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestRecordsEmbedding)
#include "tst_records_embedding.moc"
