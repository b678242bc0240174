// The package details page's rules without widgets: the slide table's search and grouping, the
// isolation groups of a case, the creator text and what Save / Mark as Sent / Revert send.

#include "view/case_assembly_module/case_assembly_home/bloc/PackageSlidesRules.h"

#include <QtTest>

using namespace packageslides;

namespace {

// Checks the package details rules on slides built in memory. slide() makes a row with a fixed
// receiver user and account, which the send test relies on, and materials() reduces a list to its
// ids so that order can be compared. The rows pass through search and grouping for the table, and
// through cassette numbering and site grouping for isolation. The later tests turn a package into
// the values to send, taking the receiver from its slides or from the matching list row.
PackageSlideModel slide(qint64 caseId, const QString& accession, const QString& physician, qint64 sequence,
                        const QString& material, const QString& display = {}, const QString& labelId = {},
                        const QString& site = QStringLiteral("Skin"))
{
    PackageSlideModel s;
    s.caseId = caseId;
    s.accessionNumber = accession;
    s.physicianName = physician;
    s.sequence = sequence;
    s.slideMaterialId = material;
    s.displayLabel = display;
    s.slideLabelId = labelId;
    s.siteDisplayName = site;
    s.pathUserId = 9001;
    s.pathAccountId = 6001;
    return s;
}

// Keeps the order of the slides, so comparing the result checks sorting as well as membership.
QStringList materials(const QList<PackageSlideModel>& slides)
{
    QStringList out;
    for (const auto& s : slides)
        out << s.slideMaterialId;
    return out;
}

} // namespace

// The slots share no state: each builds its own slides or package, so they can run in any order or
// alone.
class TestPackageSlidesRules : public QObject {
    Q_OBJECT

private slots:
    void searchLooksInFiveFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("found");
        QTest::newRow("accession") << "accessionNumber" << true;
        QTest::newRow("patient") << "patientName" << true;
        QTest::newRow("physician") << "physicianName" << true;
        QTest::newRow("facility") << "physicianLocation" << true;
        QTest::newRow("scanned by") << "scannedBy" << true;
        QTest::newRow("display label is not searched") << "displayLabel" << false;
    }
    // The needle is put in one field at a time and the others stay empty, so a hit can come from
    // that field alone. A field name not listed in the chain fills the display label, which must
    // not be found.
    void searchLooksInFiveFields()
    {
        QFETCH(QString, field);
        QFETCH(bool, found);
        PackageSlideModel s;
        const QString value = QStringLiteral("Needle Value");
        if (field == "accessionNumber")
            s.accessionNumber = value;
        else if (field == "patientName")
            s.patientName = value;
        else if (field == "physicianName")
            s.physicianName = value;
        else if (field == "physicianLocation")
            s.physicianLocation = value;
        else if (field == "scannedBy")
            s.scannedBy = value;
        else
            s.displayLabel = value;
        // The search text differs in case and spans the blank inside "Needle Value", so this needs
        // a case-insensitive match on part of the field.
        QCOMPARE(matchesSearch(s, QStringLiteral("eDLE v")), found);
        // An empty search matches every slide, including the row whose field is not searched.
        QVERIFY(matchesSearch(s, QString()));
    }

    void groupsOrderTitlesAndHiddenColumns()
    {
        // The slides are out of order on purpose: cases are mixed, sequences run backwards within
        // 601 and 603, and the last case has the smallest accession number.
        const QList<PackageSlideModel> slides{
            slide(602, "C-602", "b doc", 1, "1"), slide(601, "C-601", "Zed", 3, "2"),
            slide(601, "C-601", "Zed", 1, "3"),   slide(603, "C-603", "", 2, "4"),
            slide(603, "C-603", "", 1, "5"),      slide(604, "A-604", "Zed", 1, "6")};

        // Without a grouping there is still one group, and it keeps the slides in the order given.
        const auto flat = tableGroups(slides, {}, std::nullopt);
        QCOMPARE(flat.size(), 1);
        QCOMPARE(materials(flat.first().slides), QStringList({"1", "2", "3", "4", "5", "6"}));
        QVERIFY(!hiddenColumn(std::nullopt));

        // Groups follow the case id and not the accession number: C-601 comes first although A-604
        // would sort before it. Inside a group the sequence decides, so material 3 (sequence 1)
        // precedes 2 (sequence 3).
        const auto byCase = tableGroups(slides, {}, BulkListGroupBy::byCase);
        QCOMPARE(byCase.size(), 4);
        QCOMPARE(byCase.at(0).title, QStringLiteral("C-601 (2)"));
        QCOMPARE(materials(byCase.at(0).slides), QStringList({"3", "2"}));
        QCOMPARE(byCase.at(1).title, QStringLiteral("C-602 (1)"));
        QCOMPARE(materials(byCase.at(2).slides), QStringList({"5", "4"}));
        QCOMPARE(hiddenColumn(BulkListGroupBy::byCase), QStringLiteral("Accession#"));

        // Code-unit order: "" before "Zed" before "b doc"; slides by accession inside.
        const auto byPhysician = tableGroups(slides, {}, BulkListGroupBy::byPathologist);
        QCOMPARE(byPhysician.size(), 3);
        QCOMPARE(byPhysician.at(0).title, QStringLiteral(" (2)"));
        QCOMPARE(byPhysician.at(1).title, QStringLiteral("Zed (3)"));
        // A-604 sorts before C-601. The two slides of C-601 keep their given order, 2 then 3,
        // although their sequences are 3 and 1.
        QCOMPARE(materials(byPhysician.at(1).slides), QStringList({"6", "2", "3"}));
        QCOMPARE(byPhysician.at(2).title, QStringLiteral("b doc (1)"));
        QCOMPARE(hiddenColumn(BulkListGroupBy::byPathologist), QStringLiteral("Physician"));

        // A search without hits leaves no groups when grouping is on, but one empty group when it
        // is off, which is why first() can be called on the next line.
        QVERIFY(tableGroups(slides, "nothing", BulkListGroupBy::byCase).isEmpty());
        QVERIFY(tableGroups(slides, "nothing", std::nullopt).first().slides.isEmpty());
        // Choosing "all" is stored as no choice, the same state that gives the flat table.
        QVERIFY(!storedChoice(BulkListGroupBy::byAll));
        QCOMPARE(storedChoice(BulkListGroupBy::byCase), BulkListGroupBy::byCase);
    }

    // The number comes from the first source that fits: letters, digits and a hyphen in the
    // display label, then the third part of the label id, then the slide's sequence.
    void cassetteNumbers_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("labelId");
        QTest::addColumn<qint64>("number");
        // The label gives 12 and wins over the 5 in the label id.
        QTest::newRow("letters digits hyphen") << "A12-3"
                                               << "x;y;5" << qint64(12);
        QTest::newRow("trimmed label") << "  BC7-1 "
                                       << "" << qint64(7);
        QTest::newRow("no hyphen: third part") << "A12"
                                               << "C;B;7" << qint64(7);
        QTest::newRow("third part trimmed") << ""
                                            << "C;B; 8 " << qint64(8);
        QTest::newRow("third part not a number") << ""
                                                 << "C;B;x" << qint64(4);
        QTest::newRow("two parts") << ""
                                   << "C;B" << qint64(4);
        // Digits without a letter before them do not fit the label pattern, and there is no label
        // id, so the sequence 4 is used.
        QTest::newRow("no label id") << "12-3"
                                     << "" << qint64(4);
    }
    void cassetteNumbers()
    {
        QFETCH(QString, display);
        QFETCH(QString, labelId);
        QFETCH(qint64, number);
        // The sequence is fixed at 4, which no label in the table contains, so a result of 4 shows
        // that the fallback was taken.
        QCOMPARE(cassetteNumber(slide(1, "C", "", 4, "1", display, labelId)), number);
    }

    void isolationGroupsOfOneCase()
    {
        const QList<PackageSlideModel> slides{slide(601, "C", "", 2, "86011", "A12-3", "C;A;12", "Left"),
                                              slide(602, "D", "", 1, "86021", "", "C;B;7", "Colon"),
                                              slide(601, "C", "", 1, "86012", "A12-3", "C;A;12", "Left"),
                                              slide(601, "C", "", 1, "86013", "B2-1", "", "Right"),
                                              slide(601, "C", "", 5, "86014", "", "C;A;1", "Left"),
                                              slide(601, "C", "", 3, "x", "A12-4", "", "Left")};
        // Slides of other cases are left out, so the site "Colon" of case 602 gives no group.
        const isolation::SlideGroups groups = isolationGroups(slides, 601);
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0).first, QStringLiteral("Left"));
        QCOMPARE(groups.at(1).first, QStringLiteral("Right"));
        const QList<CassetteInformation>& left = groups.at(0).second;
        // Cassettes by number: "C;A;1" (1), then the two of number 12 in first-seen order.
        QCOMPARE(left.size(), 3);
        QCOMPARE(left.at(0).sequence, 1);
        QCOMPARE(left.at(0).slidesInformation.first().slideMaterialId, 86014);
        QCOMPARE(left.at(1).sequence, 12);
        // The cassette takes its material id from the slide met first in the input, 86011, even
        // though 86012 comes first once its slides are sorted by sequence.
        QCOMPARE(left.at(1).cassetteMaterialId, 86011);
        // A12-3 and A12-4 share the number 12 but stay apart, so the number alone does not
        // identify a cassette.
        QCOMPARE(left.at(1).slidesInformation.size(), 2);
        QCOMPARE(left.at(1).slidesInformation.at(0).slideMaterialId, 86012); // by sequence
        QCOMPARE(left.at(2).slidesInformation.first().slideMaterialId, 0);   // not a number
        // The second slide of A12-3 is 86011, whose sequence 2 becomes the label sequence. Its
        // flags start as verified, newly verified and not isolated.
        const SlideInformation& info = left.at(1).slidesInformation.at(1);
        QCOMPARE(info.caseId, 601);
        QCOMPARE(info.labelSequence, 2);
        QVERIFY(info.isSlideVerified && info.isNewlyVerified && !info.isIsolated && !info.isDigitalSlide);
    }

    // The shared label puts both slides in one cassette. "X-1" has no digits before the hyphen, so
    // the numbers 9 and 3 come from the label ids, and the smaller one is kept.
    void twoSlidesOfOneLabelKeepTheSmallerNumber()
    {
        // One display label, two numbers from the label ids' third parts.
        const QList<PackageSlideModel> slides{slide(1, "C", "", 1, "1", "X-1", "K;A;9", "S"),
                                              slide(1, "C", "", 2, "2", "X-1", "K;A;3", "S")};
        // A copy and not a reference: the groups are a temporary that is gone after this
        // statement.
        const CassetteInformation cassette = isolationGroups(slides, 1).first().second.first();
        QCOMPARE(cassette.sequence, 3);
        QCOMPARE(cassette.slidesInformation.size(), 2);
        // With neither label nor label id, both slides take their number from the sequence, 9, and
        // share a cassette.
        const QList<PackageSlideModel> bySequence{slide(1, "C", "", 9, "1", "", "", "S"),
                                                  slide(1, "C", "", 9, "2", "", "", "S")};
        QCOMPARE(isolationGroups(bySequence, 1).first().second.first().slidesInformation.size(), 2);
    }

    // Just the first word inside the parentheses is kept, with one blank on either side; the text
    // before them is unchanged. Without a word inside, or without a proper pair, the text comes
    // back as it was.
    void creatorText_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("account in parentheses") << "Haddad, Noor (nhaddad North Lab)"
                                                << "Haddad, Noor ( nhaddad )";
        QTest::newRow("no parentheses") << "Ines Varga"
                                        << "Ines Varga";
        QTest::newRow("empty parentheses") << "Ines ()"
                                           << "Ines ()";
        // The closing mark stands before the opening one, so there is no pair to read between.
        QTest::newRow("closing first") << "Ines ) x ("
                                       << "Ines ) x (";
        QTest::newRow("blank inside") << "Ines (  ivarga  lab)"
                                      << "Ines ( ivarga )";
    }
    void creatorText()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        // The namespace is spelled out because the slot has the same name and would hide the
        // function inside the class.
        QCOMPARE(packageslides::creatorText(in), out);
    }

    // Follows a package from its details through fields, picks and receiver to the values that are
    // sent.
    void sendValuesKeepWhatThePageShows()
    {
        SlidePackageDetailsModel d;
        d.packageId = 7012;
        d.carrier = "FedEx";
        d.addressId = 32;
        d.destinationAccountId = 6001;
        d.address1 = " 9 Dock Rd ";
        d.zip = "73302";
        d.city = "Austin";
        d.state = "TX";
        d.packageSlides = {slide(1, "C", "", 1, "1")};
        OrganizationAttributesModel fedex;
        fedex.attributeName = "FedEx";
        fedex.attributeID = 44;
        // The details hold the carrier as a name; matching it against the couriers yields the id
        // 44.
        const ShippingPicks picks = picksOf(d, {fedex});
        // No list row is passed, so the receiver 9001 must come from the package's slide.
        const PackageSendValues v =
            sendValues(7012, fieldsOf(d), picks, receiverOf(d, std::nullopt), true, false);
        QCOMPARE(v.carrierId, 44);
        QCOMPARE(v.courierName, QStringLiteral("FedEx"));
        QCOMPARE(v.addressId, 32);
        QCOMPARE(v.deliveryLocationId, 6001);
        QCOMPARE(v.address1, QStringLiteral("9 Dock Rd"));
        QCOMPARE(v.receiverUserId, 9001);
        QVERIFY(v.isSave && !v.isFromRevert);

        // A carrier not among the couriers still goes out by name; nothing picked sends no ids.
        SlidePackageDetailsModel bare;
        bare.packageId = 7002;
        bare.carrier = "Local van";
        const PackageSendValues b = sendValues(7002, fieldsOf(bare), picksOf(bare, {fedex}),
                                               receiverOf(bare, std::nullopt), false, false);
        QCOMPARE(b.carrierId, 0);
        QCOMPARE(b.courierName, QStringLiteral("Local van"));
        QCOMPARE(b.addressId, 0);
        QVERIFY(!b.deliveryLocationId);
        // An empty address fails the check, while the full one of the first package passes.
        QVERIFY(!hasRequiredAddress(fieldsOf(bare)));
        QVERIFY(hasRequiredAddress(fieldsOf(d)));
    }

    // With no slides in the package the receiver is taken from the list row, provided its package
    // id matches.
    void receiverWithoutSlidesComesFromTheListRow()
    {
        SlidePackageDetailsModel d;
        d.packageId = 7002;
        CaseAssemblyPackageModel row;
        row.packageId = 7002;
        row.receiverUserId = 9002;
        row.receiverAcctId = 6002;
        QCOMPARE(receiverOf(d, row).userId, 9002);
        QCOMPARE(receiverOf(d, row).accountId, 6002);
        // The row still holds user 9002, but its id no longer matches, so the receiver stays at 0.
        row.packageId = 7001; // another package's row names nobody
        QCOMPARE(receiverOf(d, row).userId, 0);
    }
};

QTEST_GUILESS_MAIN(TestPackageSlidesRules)
#include "tst_package_slides_rules.moc"
