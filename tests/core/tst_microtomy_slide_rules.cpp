// The slide page, slide comments and stains editor rules, headless: template toggling and search,
// the comments' template ids, the slide scan and Save's event, the catalogue search, cassette
// names and selections, and the new stains' numbers.
#include "view/microtomy_module/bloc/AddOrEditSlidesViewState.h"
#include "view/microtomy_module/bloc/SlideCommentsRules.h"
#include "view/microtomy_module/bloc/StainsRules.h"

#include <QtTest>

using namespace slidecomments;
using namespace stainsrules;

namespace {

// The numeric id is what the dialog reports as text among the selected ids, so 3 becomes "3".
OrganizationCommentsModel templ(qint64 id, const QString& name, const QString& description)
{
    OrganizationCommentsModel t;
    t.id = id;
    t.templateName = name;
    t.description = description;
    return t;
}

// Each call returns fresh copies, so the dialog has to recognise a template by its values, not by
// its address. Abc and Abd share their first two letters for the search test.
QList<OrganizationCommentsModel> templates()
{
    return {templ(3, "Folded", "Section folded"), templ(5, "Thick", "Cut thick"), templ(7, "Abc", "Note abc"),
            templ(8, "Abd", "Note abd")};
}

// The material id is worked out from the label length: "S;A1;3" has 6 characters, so with
// procedure 33 it is 6033. Labels of equal length with the same procedure share an id, so tell
// these slides apart by label.
SlideModel slide(const QString& label, qint64 caseProcedureId, bool unstained, const QString& unstainedLabel)
{
    SlideModel s;
    s.slideMaterialId = label.size() * 1000 + caseProcedureId;
    s.slideLabelId = label;
    s.caseProcedureId = caseProcedureId;
    s.isUnstained = unstained;
    s.unstainedLabel = unstainedLabel;
    return s;
}

Procedure procedure(qint64 id, qint64 testId, const QString& name, const QString& display)
{
    Procedure p;
    p.procedureID = id;
    p.testID = testId;
    p.procedureName = name;
    p.procedureDisplayName = display;
    return p;
}

// The names are picked to tell the search rules apart: "CK 7" contains a blank, and "Grocott"
// appears as a display name but in no procedure or test name.
QList<AdditionalTestModel> catalogue()
{
    AdditionalTestModel ihc;
    ihc.testName = "IHC Panel";
    ihc.testID = 1;
    ihc.procedures = {procedure(11, 1, "CK 7", "Cytokeratin seven"), procedure(12, 1, "CK20", "CK20")};
    AdditionalTestModel special;
    special.testName = "Special";
    special.testID = 2;
    special.procedures = {procedure(21, 2, "PAS", "PAS"), procedure(22, 2, "GMS", "Grocott")};
    return {ihc, special};
}

// Flattens each test to "test:procedure|procedure", so one comparison checks which tests and
// procedures remain and in what order.
QStringList names(const QList<AdditionalTestModel>& tests)
{
    QStringList out;
    for (const auto& t : tests) {
        QStringList procs;
        for (const auto& p : t.procedures)
            procs << p.procedureName;
        out << t.testName + ":" + procs.join('|');
    }
    return out;
}

} // namespace

// The slots share no fields; each one builds its page, dialog or selection anew. The fixed
// templates and catalogue come from the helpers above, so changing an entry there shifts the
// expected values in several slots.
class TestMicrotomySlideRules : public QObject {
    Q_OBJECT

private slots:
    void templateToggle_data()
    {
        QTest::addColumn<QString>("comments");
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QList<int>>("taps"); // indexes into templates()
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("selected");
        // Comments made of blanks count as empty, so the description gets no leading blank.
        QTest::newRow("chosen on empty comments")
            << "  "
            << "" << QList<int>{0} << "Section folded" << QStringList{"3"};
        QTest::newRow("appended after one blank")
            << " Seen "
            << "" << QList<int>{0, 1} << "Seen Section folded Cut thick" << QStringList{"3", "5"};
        // The first tap adds a second copy at the end, "Section folded here Section folded". The
        // second tap takes the last copy out, which leaves the words the user had typed.
        QTest::newRow("chosen then unchosen keeps a typed copy")
            << "Section folded here"
            << "" << QList<int>{0, 0} << "Section folded here" << QStringList{};
        // After three taps the text is "Section folded Cut thick Note abc". The fourth removes the
        // middle description together with one blank, so no double blank stays behind.
        QTest::newRow("the middle one out")
            << ""
            << "" << QList<int>{0, 1, 2, 1} << "Section folded Note abc" << QStringList{"3", "7"};
        // Id 5 marks the template as selected from the start, so a single tap already removes it.
        // The blank before the removed copy goes too.
        QTest::newRow("a template chosen before opening: its last copy")
            << "Cut thick and Cut thick"
            << "5" << QList<int>{1} << "Cut thick and" << QStringList{};
        // Without a tap the ids set the marks but add nothing to the text.
        QTest::newRow("ids 3,5 mark two") << "x"
                                          << "3,5" << QList<int>{} << "x" << QStringList{"3", "5"};
    }
    void templateToggle()
    {
        QFETCH(QString, comments);
        QFETCH(QString, ids);
        QFETCH(QList<int>, taps);
        QFETCH(QString, text);
        QFETCH(QStringList, selected);
        DialogState state(comments, ids, templates());
        QCOMPARE(state.changed(), false);
        for (int i : taps)
            state.toggle(templates().at(i));
        QCOMPARE(state.save(), (Result{text, selected}));
        // Any tap counts as a change, even a pair that cancels out: the row with taps 0, 0 ends
        // with its opening text and no ids, yet changed must be true.
        QCOMPARE(state.changed(), !taps.isEmpty());
        int marked = 0;
        for (const auto& t : templates())
            marked += state.isSelected(t) ? 1 : 0;
        // Each selected id must belong to exactly one marked template, so the marks and the saved
        // ids cannot drift apart.
        QCOMPARE(marked, selected.size());
        // Closing without Save gives back what the dialog opened with.
        QCOMPARE(state.cancel(), (Result{comments.trimmed(), splitIds(ids)}));
    }

    void templateSearchNarrows()
    {
        DialogState state("", "", templates());
        // The trimmed text is handed back, and it is what the search uses. "ab" finds Abc and Abd.
        QCOMPARE(state.search("  ab"), QString("ab"));
        QCOMPARE(state.shown().size(), 2);
        // The order of these searches matters, because each one filters what is still shown. "abc"
        // leaves one template, and just an empty text or clearSearch starts again from all four.
        state.search("abc");
        QCOMPARE(state.shown().size(), 1);
        state.search("ab"); // a shorter text brings nothing back
        QCOMPARE(state.shown().size(), 1);
        state.search("");
        QCOMPARE(state.shown().size(), 4);
        state.search("ZZ");
        QVERIFY(state.shown().isEmpty());
        state.clearSearch();
        QCOMPARE(state.shown().size(), 4);
        // The fourth column appears at exactly 1010; one less still gives three.
        QCOMPARE(columnsFor(1009), 3);
        QCOMPARE(columnsFor(1010), 4);
    }

    // The page's comments rule: typing over a full selection, or emptying, drops the ids.
    void commentsTemplateIds()
    {
        AddOrEditSlidesViewState page(slide("S;A1;1", 5, false, ""));
        page.commentsFromDialog("Section folded", "3");
        QCOMPARE(page.templateIds(), QString("3"));
        QVERIFY(page.edited());
        // The two numbers are the selection's start and end; 14 is the length of "Section folded",
        // so everything is selected. Selecting alone must leave the ids in place.
        page.commentsChanged("Section folded", 0, 14); // select all
        QCOMPARE(page.templateIds(), QString("3"));
        // By now the caret stands at 1 with nothing selected. The page has to remember the full
        // selection from the call before to know that the old text was replaced.
        page.commentsChanged("x", 1, 1); // typed over it
        QCOMPARE(page.templateIds(), QString());
        page.commentsFromDialog("Cut thick", "5");
        // Deleting one letter without a full selection before it is an ordinary edit, so the
        // template still counts as used.
        page.commentsChanged("Cut thic", 8, 8);
        QCOMPARE(page.templateIds(), QString("5"));
        page.commentsChanged("", 0, 0);
        QCOMPARE(page.templateIds(), QString());

        // A change that gives the slide's own comments back (ignoring case and blanks) is no edit.
        SlideModel commented = slide("S;A1;2", 5, false, "");
        commented.slideComments = "Keep";
        AddOrEditSlidesViewState same(commented);
        same.commentsChanged(" keep ", 6, 6);
        QVERIFY(!same.edited());
        // Blanks give an empty level text but still mark the page as edited.
        QCOMPARE(same.typedLevelInfo("   "), QString());
        QVERIFY(same.edited());
        // Eleven characters go in and the first ten come back, so the caller has to show the
        // returned text rather than the typed one.
        QCOMPARE(same.typedLevelInfo("12345678901"), QString("1234567890"));
    }

    void slideScan_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("reconciled");
        QTest::addColumn<bool>("swap");
        using O = AddOrEditSlidesViewState::ScanOutcome;
        // The scanned code is compared with outer blanks and case ignored. The field then takes
        // U2, the unstained label of the slide found, not the code itself.
        QTest::newRow("free unstained, case ignored") << " s;a1;9 " << int(O::reconciled) << "U2" << true;
        QTest::newRow("the one already reconciled") << "S;A1;1" << int(O::unchanged) << "U1" << false;
        // This slide is in the list but has procedure 22, so it cannot be reconciled. That gives
        // unchanged, which differs from notFound for a code that matches no slide.
        QTest::newRow("a stained slide") << "S;A1;2" << int(O::unchanged) << "U1" << false;
        QTest::newRow("unknown") << "S;A1;77" << int(O::notFound) << "U1" << false;
    }
    void slideScan()
    {
        QFETCH(QString, code);
        QFETCH(int, outcome);
        QFETCH(QString, reconciled);
        QFETCH(bool, swap);
        // The edited slide has both a procedure and an unstained label, so the page opens with its
        // reconciled row showing U1. The first slide in the list carries U1 too, which is why
        // scanning it changes nothing.
        const SlideModel edited = slide("S;A1;4", 44, true, "U1");
        const QList<SlideModel> slides{slide("S;A1;1", 0, true, "U1"), slide("S;A1;2", 22, false, ""),
                                       slide("S;A1;9", 0, true, "U2"), edited};
        AddOrEditSlidesViewState page(edited);
        QVERIFY(page.showsReconciledRow());
        QCOMPARE(int(page.scan(code, slides)), outcome);
        QCOMPARE(page.reconciled(), reconciled);
        QCOMPARE(page.edited(), swap);
        MicrotomyCassetteInfoModel cassette;
        cassette.caseId = 9;
        // The save event is one of several types, chosen by what happened on the page. A scan that
        // found a new unstained slide leads to a swap; after the other scans it must not be one.
        const auto event = page.saveEvent(cassette);
        QCOMPARE(std::holds_alternative<SwapSlideEvent>(event), swap);
        if (swap) {
            QCOMPARE(std::get<SwapSlideEvent>(event).swapSlide->slideLabelId, QString("S;A1;9"));
            // Emptying the reconciled field turns the swap back into an edit.
            page.clearReconciled();
            QVERIFY(std::holds_alternative<AddOrEditSlidesEvent>(page.saveEvent(cassette)));
        }
    }

    void saveCarriesThePageValues()
    {
        SlideModel s = slide("S;A1;3", 33, false, "");
        s.materialData = "md";
        // These two values are not touched on the page, so they show that Save passes on what the
        // slide already held.
        s.commentId = "7";
        AddOrEditSlidesViewState page(s);
        QCOMPARE(page.replaceMessage(), AddOrEditSlidesViewState::kReplace);
        // The location is saved exactly as typed, with its trailing blank, while the comment is
        // trimmed to "note". Either way the page is now edited, so the replace message must
        // change.
        page.typedLocation("Rack 2 ");
        page.commentsChanged("  note  ", 6, 6);
        QCOMPARE(page.replaceMessage(), AddOrEditSlidesViewState::kReplaceEdited);
        MicrotomyCassetteInfoModel cassette;
        // A value other than the default, so that comparing the whole cassette later shows that it
        // was really passed through.
        cassette.cassetteMaterialId = 5;
        const auto event = std::get<AddOrEditSlidesEvent>(page.saveEvent(cassette));
        QCOMPARE(event.cassette, cassette);
        QCOMPARE(event.slideMaterialId, s.slideMaterialId);
        QCOMPARE(event.slideComments, QString("note"));
        QCOMPARE(event.slideLocation, QString("Rack 2 "));
        QCOMPARE(event.commentId, QString("7"));
        QCOMPARE(event.materialData, QString("md"));
        // An edit names the existing case procedure 33 and leaves the procedure and test ids
        // empty, with isAdd false.
        QCOMPARE(event.procedureId, QString());
        QCOMPARE(event.testId, QString());
        QCOMPARE(event.caseProcedureId, 33);
        QCOMPARE(event.isAdd, false);
        const ReplaceSlidesEvent replace = page.replaceEvent(cassette);
        QCOMPARE(replace.slideMaterialId, s.slideMaterialId);
        QCOMPARE(replace.caseProcedureId, 33);
    }

    void stainsSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{"IHC Panel:CK 7|CK20", "Special:PAS|GMS"};
        QTest::newRow("empty") << "" << all;
        QTest::newRow("spaces only") << "   " << all;
        // Blanks are dropped and case is ignored on both sides, so "ihcpan" is found in
        // "ihcpanel". A match on the test name keeps all of its procedures, even those that do not
        // match themselves.
        QTest::newRow("test name keeps every procedure") << "ihcpan" << QStringList{"IHC Panel:CK 7|CK20"};
        QTest::newRow("some procedures") << "ck" << QStringList{"IHC Panel:CK 7|CK20"};
        // The key becomes "ck7", which fits "CK 7" but not "CK20". Without a match on the test
        // name, procedures that do not match are left out.
        QTest::newRow("one procedure, spaces in the key") << "c k 7" << QStringList{"IHC Panel:CK 7"};
        QTest::newRow("procedure of another test") << "gms" << QStringList{"Special:GMS"};
        // "Grocott" is the display name of GMS. Display names are not searched, so the result is
        // empty.
        QTest::newRow("display name only") << "grocott" << QStringList{};
    }
    void stainsSearch()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        QCOMPARE(names(filterAdditionalStains(catalogue(), text)), shown);
    }

    void chosenMarkSurvivesSearches()
    {
        const auto narrowed = filterAdditionalStains(catalogue(), "ck20");
        // The choice keeps the narrowed test and a position in it. CK20 is at 0 here but at 1 in
        // the full catalogue, so the mark has to be compared by procedure and test id; comparing
        // positions would mark CK 7.
        const std::optional<Chosen> chosen = Chosen{narrowed.first(), 0}; // CK20, index 0 when narrowed
        const auto all = filterAdditionalStains(catalogue(), "");
        QVERIFY(isChosen(chosen, all.first().procedures.at(1)));
        QVERIFY(!isChosen(chosen, all.first().procedures.at(0)));
        QVERIFY(!isChosen(std::nullopt, all.first().procedures.at(1)));
        Procedure elsewhere = all.first().procedures.at(1);
        elsewhere.testID = 2; // same procedure id under another test
        QVERIFY(!isChosen(chosen, elsewhere));
    }

    void cassetteNames_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("shown");
        // Sorted as text, 10 would come before 3. The letter passed in as "a" is shown as a
        // capital.
        QTest::newRow("sorted as numbers") << "3,1,10"
                                           << "A1,A3,A10";
        QTest::newRow("all") << "all"
                             << "ALL";
        QTest::newRow("empty") << ""
                               << "";
        // An entry that is not a number gets no letter in front and is shown in capitals after the
        // numbers.
        QTest::newRow("not a number") << "2,x"
                                      << "A2,X";
    }
    void cassetteNames()
    {
        QFETCH(QString, number);
        QFETCH(QString, shown);
        // The namespace is needed because this slot has the same name as the function and would
        // hide it.
        QCOMPARE(stainsrules::cassetteNames(number, "a"), shown);
    }

    void dialogSelection()
    {
        // "ALL" then one cassette leaves that cassette alone.
        QStringList selection = selectionOf("ALL");
        const QStringList opening = splitCassettes("ALL");
        QVERIFY(!dialogSaveShown(selection, opening));
        // The last argument is the number of cassettes in the case, which tells the function when
        // every one of them is ticked.
        changeCassette(selection, "2", true, 3);
        QCOMPARE(selection, QStringList{"2"});
        QVERIFY(dialogSaveShown(selection, opening));
        // Ticking every cassette gives "all", which hides Save again (undone).
        changeCassette(selection, "1", true, 3);
        // The selection holds 2 and 1, so adding 3 completes the set of three, and it is stored as
        // "all" instead of three numbers. That equals the opening state again.
        tapCassetteName(selection, "3", 3);
        QCOMPARE(selection, QStringList{"all"});
        QVERIFY(!dialogSaveShown(selection, opening));
        // Unticking everything hides Save; the order of entries does not count.
        QStringList some = selectionOf("1,3");
        // Save needs a selection that is not empty and differs from the opening one as a set.
        QVERIFY(!dialogSaveShown(some, splitCassettes("3,1")));
        tapCassetteName(some, "1", 3);
        tapCassetteName(some, "3", 3);
        QVERIFY(some.isEmpty());
        QVERIFY(!dialogSaveShown(some, splitCassettes("3,1")));
        // The tap works as a switch: an empty selection becomes "all", and "all" becomes empty.
        tapAll(some);
        QCOMPARE(some, QStringList{"all"});
        tapAll(some);
        QVERIFY(some.isEmpty());
    }

    void dialogAsks_data()
    {
        QTest::addColumn<bool>("accepted"); // isPopupOverride
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<bool>("asks");
        QTest::newRow("saved stain loses a cassette") << false << "1,2" << QStringList{"1"} << true;
        // "all" stands for 1, 2 and 3 here, so going down to 1 loses two cassettes and must ask.
        // The other way round nothing is lost.
        QTest::newRow("saved stain from all to one") << false << "all" << QStringList{"1"} << true;
        QTest::newRow("saved stain only gains") << false << "1" << QStringList{"1", "2"} << false;
        QTest::newRow("saved stain to all") << false << "1,2" << QStringList{"all"} << false;
        // The flag wins over the loss of cassette 2. Stains created on the page carry it as well,
        // so shrinking their cassettes brings no question.
        QTest::newRow("new or accepted stain") << true << "1,2" << QStringList{"1"} << false;
        QTest::newRow("nothing at opening") << false << "" << QStringList{"1"} << false;
    }
    void dialogAsks()
    {
        QFETCH(bool, accepted);
        QFETCH(QString, opening);
        QFETCH(QStringList, selection);
        QFETCH(bool, asks);
        StainsModel stain;
        stain.isPopupOverride = accepted;
        // The rule needs the full list of cassette numbers to expand "all" before it looks for
        // lost ones.
        QCOMPARE(stainsrules::dialogAsks(stain, splitCassettes(opening), selection, cassetteNumbers(3)),
                 asks);
    }

    void editMode_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("asks");
        QTest::newRow("only adds") << "1"
                                   << "1,2" << false;
        // The rule is the same as in the dialog but works on the stored texts: cassette 1 is
        // missing afterwards, so it asks.
        QTest::newRow("removes one") << "1,2"
                                     << "2" << true;
        QTest::newRow("from all to some") << "ALL"
                                          << "1,2" << true;
        QTest::newRow("to all") << "1,2"
                                << "all" << false;
        // Written out in full, "1,2,3" equals "all" for three cassettes, so nothing is lost.
        // Comparing the texts alone would ask here.
        QTest::newRow("every cassette") << "all"
                                        << "1,2,3" << false;
    }
    void editMode()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, asks);
        QCOMPARE(editSaveAsks(before, after, 3), asks);
    }

    void editModeTicks()
    {
        // One cassette: "ALL" ticked, the cassette never.
        QVERIFY(editAllTicked(1, "1"));
        QVERIFY(!editCassetteTicked(1, QStringList{"1"}, "1"));
        QVERIFY(editAllTicked(3, "ALL"));
        QVERIFY(!editAllTicked(3, "1,2"));
        QVERIFY(editCassetteTicked(3, selectionOf("1,2"), "2"));
        // Empty entries around the commas are dropped, so they cannot turn into a cassette without
        // a number.
        QStringList selection = selectionOf(",1,");
        QCOMPARE(selection, QStringList{"1"});
        // Unlike tapAll, this takes the wanted state as an argument: true gives "all" and false
        // empties the selection.
        checkAll(selection, true);
        QCOMPARE(selection, QStringList{"all"});
        checkAll(selection, false);
        QVERIFY(selection.isEmpty());
    }

    void newStainsNumbersAndDuplicates()
    {
        MicrotomyCassetteInfoModel jar;
        jar.caseId = 61001;
        jar.cassetteSequence = 4;
        const AdditionalTestModel test = catalogue().first();
        NewStains page;
        const StainsModel first = page.createStainFromProcedure(jar, test, 0);
        page.append(first);
        const StainsModel second = page.createStainFromProcedure(jar, test, 1);
        page.append(second);
        // The first stain goes before the third is created. Numbering by count would give 2 again
        // and clash with the second stain, but the third must get 3.
        page.remove(first);
        const StainsModel third = page.createStainFromProcedure(jar, test, 0);
        QCOMPARE(page.createStainFromProcedure(jar, test, 0).slNo, 3); // not added: no number used
        QCOMPARE(first.slNo, 1);
        QCOMPARE(second.slNo, 2);
        QCOMPARE(third.slNo, 3);
        // A new stain starts on all cassettes. Case and sequence come from the cassette, and
        // procedure 11 and test 1 from the entry at position 0; the case procedure stays 0.
        QCOMPARE(third.cassetteNumber, QString("ALL"));
        QCOMPARE(third.caseId, 61001);
        QCOMPARE(third.sequence, 4);
        QCOMPARE(third.procedureId, 11);
        QCOMPARE(third.testId, 1);
        QCOMPARE(third.caseProcedureId, 0);
        QVERIFY(third.isPopupOverride);
        // Duplicates: saved on the cassette, or added on this page.
        StainsModel saved;
        // Procedure 21 of test 2 is PAS, which was never added to the page, so it can be found
        // through the saved list alone. Without that list the next check has to fail.
        saved.procedureId = 21;
        saved.testId = 2;
        QVERIFY(page.containsSelectedStain(QList<StainsModel>{saved}, catalogue().at(1).procedures.at(0)));
        QVERIFY(!page.containsSelectedStain(std::nullopt, catalogue().at(1).procedures.at(0)));
        // CK20 is still on the page as the second stain. CK 7 is not: its first stain was removed,
        // and the later ones were created but not appended.
        QVERIFY(page.containsSelectedStain(std::nullopt, test.procedures.at(1)));
        QVERIFY(!page.containsSelectedStain(std::nullopt, test.procedures.at(0))); // removed
    }
};

// QTEST_MAIN picks the application class from the Qt modules enabled in the build, so it may start
// a GUI application and need a platform plugin. The moc include has to follow, as the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestMicrotomySlideRules)
#include "tst_microtomy_slide_rules.moc"
