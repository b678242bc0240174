// The isolate dialog's text rules (template chips in and out of the reason), its slide list
// (prefixes, letters, what each mode shows), the validation card's label and action rules, and
// what the bulk popup's actions build.
#include "view/case_assembly_module/case_assembly_area/bloc/IsolationRules.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkValidationRules.h"

#include <QtTest>

namespace {

// Builds a slide with a fixed test name and CPT code, so a row without a procedure name reads "H&E
// (88305)". The newly verified flag has no default because the case dialog's list depends on it;
// the isolated flag matters to few tests and defaults to false.
SlideInformation slide(qint64 id, const QString& label, qint64 sequence, bool newlyVerified,
                       bool isolated = false)
{
    SlideInformation s;
    s.slideMaterialId = id;
    s.slideLabelId = label;
    s.sequence = sequence;
    s.isNewlyVerified = newlyVerified;
    s.isIsolated = isolated;
    s.testName = QStringLiteral("H&E");
    s.cptCode = QStringLiteral("88305");
    return s;
}

// Takes the slides by value and moves them in, so callers can pass a braced list. The sequence is
// the number the badges show after the letter, as the 3 in "K3-1".
CassetteInformation cassette(qint64 sequence, QList<SlideInformation> slides)
{
    CassetteInformation c;
    c.sequence = sequence;
    c.slidesInformation = std::move(slides);
    return c;
}

// Arguments follow the aggregate's field order: type, name, value. Swapping two of them would
// still compile, as all three are strings.
ValidationRuleResult rule(const QString& type, const QString& name, const QString& value)
{
    return {type, name, value};
}

} // namespace

// Qt Test runs each private slot as a test. A slot named with the suffix _data is not a test
// itself: it runs first and fills the table that its namesake is then repeated over, once per row.
// A renamed test therefore needs its _data slot renamed too.
class TestIsolationRules : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the text, the selection and the result of inserting "Q". The cursor must land
    // just behind the inserted text, so in "P, Q" it is 4.
    void insertTemplate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("cursor");
        QTest::newRow("empty") << "" << 0 << 0 << "Q" << 1;
        QTest::newRow("after a word") << "P" << 1 << 1 << "P, Q" << 4;
        // A start and end of -1 stand for a field without a selection: the chip is appended, not
        // put at the front.
        QTest::newRow("no selection goes to the end") << "P" << -1 << -1 << "P, Q" << 4;
        QTest::newRow("after a comma") << "P," << 2 << 2 << "P,Q" << 3;
        // Blanks are skipped when looking back for a comma, so no second one is added. They also
        // stay in the text, which puts the cursor at 4 + 1 = 5.
        QTest::newRow("after a comma and blanks") << "P,  " << 4 << 4 << "P,  Q" << 5;
        // A line break does not count as one of the skipped blanks: the text before the cursor is
        // taken as unfinished and gets ", " after the break, giving 2 + 2 + 1 = 5 for the cursor.
        QTest::newRow("after a line break") << "P\n" << 2 << 2 << "P\n, Q" << 5;
        // Positions 3 to 4 cover the X. What stands before it is "P, ", which already ends in a
        // comma and a blank, so only the X is swapped and the rest of the text is kept.
        QTest::newRow("selection replaced") << "P, X, R" << 3 << 4 << "P, Q, R" << 4;
        // Both positions lie past the one-character text and are cut back to its length, which
        // gives the same result as a cursor at 1.
        QTest::newRow("clamped") << "P" << 9 << 12 << "P, Q" << 4;
        // With nothing but blanks in front there is no earlier entry to separate from, so no comma
        // is added.
        QTest::newRow("only blanks before") << "  " << 2 << 2 << "  Q" << 3;
    }
    // QFETCH reads the current row's column by variable name, and QTEST compares with the column
    // named in its second argument, so column names and types here must match the table exactly.
    void insertTemplate()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        const auto edit = isolation::insertTemplate(text, start, end, QStringLiteral("Q"));
        QTEST(edit.text, "expected");
        QTEST(edit.cursor, "cursor");
    }

    void removeTemplate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first of two") << "P, Q"
                                      << "P"
                                      << "Q";
        // Only the comma after a chip goes with it. Taking Q out of "P, Q" leaves "P, ", and the
        // blank at the end is dropped while the comma stays.
        QTest::newRow("last of two keeps the comma") << "P, Q"
                                                     << "Q"
                                                     << "P,";
        QTest::newRow("middle of three") << "P, Q, R"
                                         << "Q"
                                         << "P, R";
        QTest::newRow("only one") << "P"
                                  << "P"
                                  << "";
        // Every occurrence is removed, not just the first: the leading "P, " goes with its comma,
        // then the last P, which leaves "Q,".
        QTest::newRow("typed twice") << "P, Q, P"
                                     << "P"
                                     << "Q,";
        QTest::newRow("case-sensitive") << "p, P"
                                        << "P"
                                        << "p,";
        // Brackets, star and dot are regular expression characters, and a description containing
        // them must still be found as plain text.
        QTest::newRow("pattern characters") << "Dull (x*). cut, Q"
                                            << "Dull (x*). cut"
                                            << "Q";
        // Read as a regular expression, "Dull (x*). cut" would match "Dull xx. cut": x* takes "xx"
        // and the dot takes the full stop. The text must stay whole, so the description has to be
        // matched literally.
        QTest::newRow("pattern not read as one") << "Dull xx. cut, Q"
                                                 << "Dull (x*). cut"
                                                 << "Dull xx. cut, Q";
        QTest::newRow("absent") << "P, Q"
                                << "R"
                                << "P, Q";
    }
    void removeTemplate()
    {
        QFETCH(QString, text);
        QFETCH(QString, description);
        QTEST(isolation::removeTemplate(text, description), "expected");
    }

    // P then Q then deselect P, as the chips do one after another.
    void chipRun()
    {
        auto edit = isolation::insertTemplate({}, -1, -1, QStringLiteral("P"));
        edit = isolation::insertTemplate(edit.text, edit.cursor, edit.cursor, QStringLiteral("Q"));
        QCOMPARE(edit.text, QStringLiteral("P, Q"));
        QCOMPARE(isolation::removeTemplate(edit.text, QStringLiteral("P")), QStringLiteral("Q"));
    }

    // The case dialog's list, with bulk off. A group needs a newly verified slide to get a card,
    // and its letter comes from the second part of the slide label or, if that is empty or absent,
    // from the card's position.
    void groupCardsCase()
    {
        // Labels "C1;;1;1" have an empty letter part and "C1" has none at all; only Liver's
        // "C1;K;3;1" carries its own letter.
        const isolation::SlideGroups groups{
            {QStringLiteral("Skin"), {cassette(1, {slide(1, "C1;;1;1", 1, false)})}},
            {QStringLiteral("Colon"),
             {cassette(1, {slide(2, "C1;;1;1", 1, true), slide(3, "C1;;1;2", 2, true, true)}),
              cassette(2, {slide(4, "C1;;2;1", 1, false)})}},
            {QStringLiteral("Liver"), {cassette(3, {slide(5, "C1;K;3;1", 1, true)})}},
            {QStringLiteral("Lung"), {cassette(1, {slide(6, "C1", 4, true)})}},
        };
        const auto cards = isolation::groupCards(groups, false);
        // Skin has no newly verified slide: no card, no letter.
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards[0].name, QStringLiteral("Colon"));
        QCOMPARE(cards[0].prefix, QStringLiteral("A"));
        // The isolated slide keeps the group but takes no row.
        QCOMPARE(cards[0].rows.size(), 1);
        // Slide 3 is isolated and slide 4 is not newly verified, so of Colon's three slides only
        // slide 2 gets a row.
        QCOMPARE(cards[0].rows[0].badge, QStringLiteral("A1-1"));
        QCOMPARE(cards[0].rows[0].name, QStringLiteral("H&E (88305)"));
        QCOMPARE(cards[1].prefix, QStringLiteral("K"));
        QCOMPARE(cards[1].rows[0].badge, QStringLiteral("K3-1"));
        // Liver shows K but still uses up the second position, so Lung, the third card, gets C and
        // not B.
        QCOMPARE(cards[2].prefix, QStringLiteral("C"));
        // A list whose only group has no newly verified slide gives no cards at all, not a hidden
        // one.
        QVERIFY(isolation::groupCards({groups[0]}, false).isEmpty());
    }

    // Past the 26th group the letters go on as AA, AB, as cassette letters do.
    void groupLettersPastZ_data()
    {
        QTest::addColumn<int>("groups");
        QTest::addColumn<QString>("last");
        QTest::newRow("26") << 26 << QStringLiteral("Z");
        QTest::newRow("27") << 27 << QStringLiteral("AA");
        QTest::newRow("28") << 28 << QStringLiteral("AB");
    }
    // The label "C1" has no letter part, which forces the letter to come from the position. Each
    // group has one newly verified slide, so none is skipped and the last card's position equals
    // the number of groups.
    void groupLettersPastZ()
    {
        QFETCH(int, groups);
        QFETCH(QString, last);
        isolation::SlideGroups sites;
        for (int i = 0; i < groups; ++i)
            sites.append({QStringLiteral("Site %1").arg(i, 2, 10, QLatin1Char('0')),
                          {cassette(1, {slide(i + 1, "C1", 1, true)})}});
        const auto cards = isolation::groupCards(sites, false);
        QCOMPARE(cards.size(), groups);
        QCOMPARE(cards.last().prefix, last);
        QCOMPARE(cards.last().rows.first().badge, last + QStringLiteral("1-1"));
    }

    // In bulk mode the given slide ids choose the rows, and the newly verified flag, false on both
    // slides here, plays no part.
    void groupCardsBulk()
    {
        const isolation::SlideGroups groups{
            {QStringLiteral("Skin"), {cassette(1, {slide(1, "C1;;1;1", 1, false)})}},
            {QStringLiteral("Colon"), {cassette(2, {slide(2, "C1;;2;1", 1, false)})}},
        };
        const auto cards = isolation::groupCards(groups, true, {2});
        QCOMPARE(cards.size(), 2);
        // Unlike in the case dialog, a group without a chosen slide keeps its card, marked as not
        // shown and without rows. It also keeps its letter A, which is why Colon is B.
        QVERIFY(!cards[0].shown);
        QVERIFY(cards[0].rows.isEmpty());
        QCOMPARE(cards[1].prefix, QStringLiteral("B"));
        QCOMPARE(cards[1].rows[0].badge, QStringLiteral("B2-1"));
    }

    // The procedure's display name wins and is trimmed. One made only of blanks counts as missing,
    // and the name falls back to the test name with the CPT code in brackets.
    void slideName()
    {
        SlideInformation s = slide(1, "x", 1, true);
        s.procedureDisplayName = QStringLiteral("  Iron stain ");
        QCOMPARE(isolation::slideName(s), QStringLiteral("Iron stain"));
        s.procedureDisplayName = QStringLiteral("  ");
        QCOMPARE(isolation::slideName(s), QStringLiteral("H&E (88305)"));
    }

    void unassignNeedsBothIds()
    {
        QVERIFY(isolation::canUnassign(5, 7));
        QVERIFY(!isolation::canUnassign(0, 7));
        QVERIFY(!isolation::canUnassign(5, 0));
    }

    // With four or more parts split at semicolons, the label becomes second part, third part,
    // dash, fourth part: "acc;B;2;4;x" gives "B2-4" and the fifth part is ignored. Anything
    // shorter comes back unchanged.
    void convertLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        QTest::newRow("four parts") << "acc;A;1;3"
                                    << "A1-3";
        QTest::newRow("more parts") << "acc;B;2;4;x"
                                    << "B2-4";
        QTest::newRow("three parts") << "acc;A;1"
                                     << "acc;A;1";
        QTest::newRow("none") << "S24-1"
                              << "S24-1";
    }
    void convertLabel()
    {
        QFETCH(QString, label);
        QTEST(validation_card::convertLabel(label), "expected");
    }

    // The rules mix messages and actions in varied letter case to show that type and name are
    // matched without regard to case, and that both results keep the order of the input.
    void messagesAndActions()
    {
        ValidationResultModal result;
        result.rulesResults = {
            rule("MESSAGE", "", "Open previous state"), rule("Action", "Remove", "Remove slide"),
            rule("action", "teleport", "Nowhere"),      rule("message", "", "Second"),
            rule("action", "ISOLATE", "Isolate"),       rule("action", "override", "Override"),
            rule("action", "assign", "Assign"),         rule("action", "ignore", "Ignore"),
        };
        // Numbers count the messages alone: "Second" is the fourth rule but gets 2.
        QCOMPARE(validation_card::messages(result), (QStringList{"1. Open previous state", "2. Second"}));
        const auto buttons = validation_card::actions(result);
        using validation_card::CardAction;
        // Six of the eight rules are actions, and the unknown "teleport" is dropped without
        // leaving a gap, so five buttons remain.
        QCOMPARE(buttons.size(), 5);
        QCOMPARE(buttons[0].action, CardAction::remove);
        QCOMPARE(buttons[0].text, QStringLiteral("Remove slide"));
        QCOMPARE(buttons[1].action, CardAction::isolate);
        QCOMPARE(buttons[2].action, CardAction::override);
        QCOMPARE(buttons[3].action, CardAction::assign);
        QCOMPARE(buttons[4].action, CardAction::ignore);
        QVERIFY(validation_card::actions(ValidationResultModal{}).isEmpty());
    }

    // A pathologist id of 0 means none is assigned, which decides both the action's wording and
    // whether the ids are filled.
    void bulkAssignEvent_data()
    {
        QTest::addColumn<qint64>("pathologistId");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("ids"); // pathAccountId, pathUserId, oldPathUserId
        // Zero ids must become empty strings, not "0"; three empty strings joined by commas read
        // ",,".
        QTest::newRow("no pathologist") << qint64(0) << "Assign"
                                        << ",,";
        // The current pathologist fills both the user id and the old user id, so 2001 appears
        // twice after the account id 3001.
        QTest::newRow("a pathologist") << qint64(2001) << "Reassign"
                                       << "3001,2001,2001";
    }
    void bulkAssignEvent()
    {
        QFETCH(qint64, pathologistId);
        CaseModel c;
        c.caseId = 80013;
        c.caseType = "Dermatology";
        c.pathologistId = pathologistId;
        c.pathAccountId = pathologistId ? 3001 : 0;
        c.services = "TC";
        c.ofAccountId = 3310;
        c.facilityState = "TX";
        c.caseStatus = "Case Assembly";
        BulkEntry record{"k1", {}};
        record.item.accessionNumber = "B24-14";
        record.item.slideSequenceLabel = "B24-14;A;1;1";
        // Case data such as the ids comes from the case model, while the accession number and the
        // slide label come from the scanned entry.
        const ShowPathAssignmentDialogEvent e = bulkvalidation::assignEvent(c, record);
        QCOMPARE(e.caseId, QString("80013"));
        QTEST(e.action, "action");
        QTEST(QStringList({e.pathAccountId, e.pathUserId, e.oldPathUserId}).join(','), "ids");
        QCOMPARE(e.accessionNumber, QString("B24-14"));
        QCOMPARE(e.bulkAssignAction, BulkAssignAction::assignSingle);
        QCOMPARE(e.bulkScanItem->slideSequenceLabel, record.item.slideSequenceLabel);
        QVERIFY(!e.lockSelection);
        QCOMPARE(e.ofAccountId, qint64(3310));
    }

    void bulkCategoriesAndRescan()
    {
        // Two failed slides: a missing stain and a mismatch; only their categories and "All".
        CaseAssemblyBulkState state;
        BulkScanItem stain;
        stain.caseId = 1;
        stain.slideSequenceLabel = "B1;A1;1";
        stain.pathologist = "Dr. Q";
        stain.displayLabel = "A1-1";
        BulkScanItem mismatch;
        mismatch.caseId = -1;
        mismatch.slideSequenceLabel = "ZZ";
        mismatch.pathologist = "Dr. Q";
        mismatch.displayLabel = "N/A";
        mismatch.isBarCodeMisMatch = true;
        // The keys "a" and "b" identify the entries; "b" is checked again below, on the rescan
        // event.
        state.verifiedList = {{"a", stain}, {"b", mismatch}};
        ValidationResultModal v1;
        v1.slideLabelId = stain.slideSequenceLabel;
        v1.rulesResults = {rule("Message", "Missing Stain", "x"), rule("Message", "Other", "y")};
        ValidationResultModal v2;
        v2.slideLabelId = "ZZ";
        v2.rulesResults = {rule("ActionButton", "Remove", "Remove"),
                           rule("Message", "Barcode Mismatch", "z")};
        // Verdicts are grouped by case id and carry their slide's label. The mismatch has no real
        // case here and sits under -1, the same id its scan item holds.
        state.validationResults = {{1, {v1}}, {-1, {v2}}};
        const QList<bulkvalidation::CategoryRow> rows = bulkvalidation::categoryRows(state);
        // The "Other" message belongs to no category and adds no row, and categories without a
        // failed slide are left out.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], (bulkvalidation::CategoryRow{FailedBulkCategory::all, "All (2)", false}));
        QCOMPARE(rows[1],
                 (bulkvalidation::CategoryRow{FailedBulkCategory::missingStain, "Missing stain (1)", true}));
        QCOMPARE(rows[2], (bulkvalidation::CategoryRow{FailedBulkCategory::barcodeMismatch,
                                                       "Barcode mismatch (1)", true}));
        // With nothing failed there is not even an "All" row.
        QVERIFY(bulkvalidation::categoryRows(CaseAssemblyBulkState{}).isEmpty());
        QCOMPARE(bulkvalidation::failedButtonCount(stain, state.validationResults), 2);
        // The mismatch's verdict holds two rules but counts 1, so the number is not simply the
        // number of rules.
        QCOMPARE(bulkvalidation::failedButtonCount(mismatch, state.validationResults), 1);
        QCOMPARE(bulkvalidation::verdictFor(state, mismatch)->rulesResults.size(), 2);
        // An item that matches no verdict gives an empty result, so callers must check it before
        // reading the rules.
        QVERIFY(!bulkvalidation::verdictFor(state, BulkScanItem{}));

        // Blank input yields no event. Otherwise the scanned text is trimmed, and the event
        // carries the mismatched entry along, so the new label can be tied to the entry with key
        // "b".
        QVERIFY(!bulkvalidation::rescan("   ", state.verifiedList[1]));
        const auto event = bulkvalidation::rescan(" B1;A1;2 ", state.verifiedList[1]);
        QCOMPARE(event->labelId, QString("B1;A1;2"));
        QVERIFY(!event->fromOverlay);
        QVERIFY(event->isMismatchRescan);
        QCOMPARE(event->mismatchItem->key, QString("b"));
    }

    // Two jars of the same site each keep their card: the list shows every slide that the
    // isolation then marks, in both dialogs.
    void sameSiteJarsEachKeepTheirCard_data()
    {
        QTest::addColumn<bool>("bulk");
        QTest::newRow("case dialog") << false;
        QTest::newRow("bulk dialog") << true;
    }
    // Slide 2 is left out for a different reason in each mode: it is not newly verified for the
    // case dialog, and its id is not in the list for the bulk one. One expected list can therefore
    // serve both rows.
    void sameSiteJarsEachKeepTheirCard()
    {
        QFETCH(bool, bulk);
        Specimen a;
        a.siteDisplayName = "Skin";
        a.cassetteInformation = {cassette(1, {slide(1, "X;A;1;1", 1, true)})};
        Specimen b;
        b.siteDisplayName = "Lung";
        b.cassetteInformation = {cassette(1, {slide(2, "X;B;1;1", 1, false)})};
        // Copying keeps the site name, so both jars are "Skin"; only the cassettes are then
        // replaced.
        Specimen c = a;
        c.cassetteInformation = {cassette(1, {slide(3, "X;C;1;1", 1, true), slide(4, "X;C;1;2", 2, true)})};
        CaseModel model;
        model.specimens = {a, b, c};
        const auto cards = isolation::groupCards(isolation::slideGroups(model), bulk, {1, 3, 4});
        QStringList badges;
        for (const isolation::GroupCard& card : cards)
            for (const isolation::SlideRow& row : card.rows)
                badges << card.name + ' ' + row.badge;
        // The C comes from the labels. By position alone the case dialog would give B to the
        // second Skin jar, because Lung takes no letter there.
        QCOMPARE(badges, (QStringList{"Skin A1-1", "Skin C1-1", "Skin C1-2"}));
    }

    // Groups follow the order of the specimens and are not merged by site name. The cassette
    // sequences 1 and 2 tell the two Skin groups apart.
    void bulkSlideGroupsOnePerJar()
    {
        CaseModel c;
        Specimen a;
        a.siteDisplayName = "Skin";
        a.cassetteInformation = {cassette(1, {slide(1, "X;A1;1", 1, false)})};
        Specimen b;
        b.siteDisplayName = "Lung";
        b.cassetteInformation = {cassette(1, {slide(2, "X;B1;1", 1, false)})};
        Specimen a2 = a;
        a2.cassetteInformation = {cassette(2, {slide(3, "X;C2;1", 1, false)})};
        c.specimens = {a, b, a2};
        const isolation::SlideGroups groups = isolation::slideGroups(c);
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0].first, QString("Skin"));
        QCOMPARE(groups[0].second.first().sequence, qint64(1));
        QCOMPARE(groups[1].first, QString("Lung"));
        QCOMPARE(groups[2].first, QString("Skin"));
        QCOMPARE(groups[2].second.first().sequence, qint64(2));
    }
};

// Supplies a main function with a core application only, so the tests run without a display. The
// moc include after it is needed because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_GUILESS_MAIN(TestIsolationRules)
#include "tst_isolation_rules.moc"
