// The template rules of the cassette comment dialog and of the reason dialogs, and the override's
// audit record, without a screen.
#include "TestSupport.h"
#include "utils/StandardDialogs.h"
#include "view/widgets/bloc/CassetteCommentEditor.h"
#include "view/widgets/bloc/OverrideAudit.h"
#include "view/widgets/bloc/ReasonTemplates.h"

#include <QtTest>

using reasontemplates::ReasonValue;
using OptText = std::optional<QString>;
// Test data columns store their values through the Qt meta-type system, so both types have to be
// declared before a data function passes them to addColumn and a test fetches them.
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(ModuleName)

namespace {

// Sets only the four fields the template rules are tested with; the rest of the model keeps its
// defaults.
OrganizationCommentsModel tmpl(qint64 id, const QString& name, const QString& description,
                               bool isDefault = false)
{
    OrganizationCommentsModel t;
    t.id = id;
    t.templateName = name;
    t.description = description;
    t.isDefault = isDefault;
    return t;
}

// Index 0 is the first default; index 3 a second default that is never picked.
QList<OrganizationCommentsModel> cassetteTemplates()
{
    // The tap steps refer to these entries by index while the expected selections name their ids,
    // so tap:1 means id 12 and tap:6 id 17. Reordering the list breaks both. The long texts are
    // sized around the limit of 1000: each fits alone, but 990 no longer fits behind the filled
    // first text, nor 600 behind 600.
    return {tmpl(11, "Fragments", "{{PiecesInCassette}} pieces of {{PiecesInJar}}", true),
            tmpl(12, "Inked", "Inked blue"),
            tmpl(13, "Long", QString(990, 'L')),
            tmpl(14, "Bisected", "bisected", true),
            tmpl(15, "Count", "{{PiecesInCassette}}"),
            tmpl(16, "Six hundred", QString(600, 'S')),
            tmpl(17, "Six hundred more", QString(600, 'H'))};
}

// The comment goes in twice, as the dialog's text and inside the detail. The final "5" fills
// PiecesInJar and the detail's pieces fill PiecesInCassette, which gives "2 pieces of 5" with the
// default argument.
CassetteCommentEditor opened(const QString& comments, const QString& ids, const QString& pieces = "2")
{
    MaterialDetailModel detail;
    detail.comments = comments;
    detail.cassetteCommentId = ids;
    detail.pieces = pieces;
    return CassetteCommentEditor({comments, detail, cassetteTemplates(), "5"});
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to get its rows. As the class with Q_OBJECT sits in a .cpp file, the generated moc file
// has to be included at the end.
class TestCommentTemplates : public QObject {
    Q_OBJECT

private slots:
    // The columns "selected" and "storedIds" are separate because they can differ: a prefilled
    // default counts as selected while the stored ids remain what the dialog was given.
    void cassetteOpening_data()
    {
        QTest::addColumn<QString>("comments");
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("button");
        QTest::addColumn<QString>("storedIds");

        QTest::newRow("no comment: first default, filled")
            << ""
            << ""
            << "2 pieces of 5" << QStringList{"11"} << "Done" << true << "";
        // A saved comment opens word for word, without the leading blank that a rebuild from
        // templates would add, and its ids are split at the comma.
        QTest::newRow("saved from two templates")
            << "Inked blue bisected"
            << "12,14"
            << "Inked blue bisected" << QStringList{"12", "14"} << "Update" << false << "12,14";
        // The id "0" marks a comment saved without templates. It stays in the selection like any
        // other id, although no template carries it.
        QTest::newRow("saved without templates") << "typed"
                                                 << "0"
                                                 << "typed" << QStringList{"0"} << "Update" << false << "0";
        // The default is chosen by the empty comment, not by the empty ids: with text present
        // nothing gets preselected.
        QTest::newRow("comment without ids") << "typed"
                                             << ""
                                             << "typed" << QStringList() << "Update" << false << "";
    }
    void cassetteOpening()
    {
        QFETCH(QString, comments);
        QFETCH(QString, ids);
        const CassetteCommentEditor editor = opened(comments, ids);
        // QTEST compares with the column of the given name, so the expected values need no QFETCH.
        QTEST(editor.comment(), "comment");
        QTEST(editor.selectedTemplateIds(), "selected");
        QTEST(editor.buttonLabel(), "label");
        QTEST(editor.showsButton("2"), "button");
        QTEST(editor.storedTemplateIds(), "storedIds");
        QCOMPARE(editor.openingText(), editor.comment());
        // Closing hands back the comment the dialog was given, not the one on display. In the
        // first row the field shows "2 pieces of 5", yet the result holds an empty comment and
        // empty ids.
        QCOMPARE(editor.closed("2"),
                 (CassetteCommentEditor::Result{comments, editor.storedTemplateIds(), "2"}));
    }

    void noDefaultNoComment()
    {
        MaterialDetailModel detail;
        detail.pieces = "1";
        // The only template is not a default, so nothing is prefilled, and with an empty comment
        // the button stays hidden.
        CassetteCommentEditor editor(
            {"", detail, QList<OrganizationCommentsModel>{tmpl(12, "Inked", "Inked blue")}, "3"});
        QCOMPARE(editor.comment(), QString());
        QVERIFY(editor.selectedTemplateIds().isEmpty());
        QVERIFY(!editor.showsButton("1"));
        // Without templates the ids are "0" whatever was selected.
        CassetteCommentEditor bare({"", detail, std::nullopt, "3"});
        bare.edit("typed");
        QCOMPARE(bare.done("1"), (CassetteCommentEditor::Result{"typed", "0", "1"}));
    }

    // A script of steps on an opened dialog: "tap:<index>", "type:<text appended>", "set:<whole
    // text>", "pieces:<count>", "selectall" (the whole text selected, then typed over with "x").
    void cassetteSteps_data()
    {
        // "refusals" counts the taps that were turned down. "doneIds" is the id text handed over
        // at the end, which can differ from the selection: an empty selection becomes "0", and "0"
        // beside 12 becomes "12".
        QTest::addColumn<QString>("comments");
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("refusals");
        QTest::addColumn<QString>("doneIds");

        // Selecting a chip rebuilds the whole comment from the selected templates, each text with
        // a blank in front. That is why the result starts with a blank although the opening text
        // did not.
        QTest::newRow("second template: each text after one blank")
            << ""
            << "" << QStringList{"tap:1"} << " 2 pieces of 5 Inked blue" << QStringList{"11", "12"} << 0
            << "11,12";
        // " 2 pieces of 5" has 14 characters; one blank and 990 more make 1005, which is over
        // 1000.
        QTest::newRow("past 1000 refused, selection kept")
            << ""
            << "" << QStringList{"tap:2"} << " 2 pieces of 5" << QStringList{"11"} << 1 << "11";
        // The limit holds for the comment as the chip rebuilds it: typed text goes, placeholders
        // are filled.
        QTest::newRow("limit counts the rebuilt comment, not the typed text")
            << "x"
            << "" << QStringList{"set:" + QString(981, 'a'), "tap:4"} << " 2" << QStringList{"15"} << 0
            << "15";
        // The opening "x" keeps the default from being selected. Cutting the field to 50
        // characters leaves id 16 selected, so the check sees 601 + 601 = 1202 and refuses,
        // although 50 + 601 would have fitted. The rebuild then brings back the full 600.
        QTest::newRow("second long template refused although the first was cut")
            << "x"
            << "" << QStringList{"tap:5", "set:" + QString(50, 'S'), "tap:6"} << " " + QString(600, 'S')
            << QStringList{"16"} << 1 << "16";
        QTest::newRow("refused, the rebuild still runs")
            << ""
            << "" << QStringList{"type: note", "tap:2"} << " 2 pieces of 5" << QStringList{"11"} << 1 << "11";
        // Deselecting works on the text in the field instead of rebuilding it, so typed parts
        // stay, along with the blanks around the removed text.
        QTest::newRow("deselect removes every occurrence")
            << "Inked blue, Inked blue and more"
            << "12" << QStringList{"tap:1"} << ",  and more" << QStringList() << 0 << "0";
        QTest::newRow("typed text goes at the next chip tap")
            << ""
            << "" << QStringList{"type: typed", "tap:1"} << " 2 pieces of 5 Inked blue"
            << QStringList{"11", "12"} << 0 << "11,12";
        // The counterpart of the row above: removing "2 pieces of 5" from "2 pieces of 5 typed"
        // leaves " typed", and only the final result is trimmed.
        QTest::newRow("typed text survives deselecting the last chip")
            << ""
            << "" << QStringList{"type: typed", "tap:0"} << " typed" << QStringList() << 0 << "0";
        // "0" has no template and so adds no text to the rebuild. The old comment goes, as typed
        // text does.
        QTest::newRow("stored 0 dropped beside a template")
            << "old"
            << "0" << QStringList{"tap:1"} << " Inked blue" << QStringList{"0", "12"} << 0 << "12";
        QTest::newRow("stored 0 alone stays")
            << "old"
            << "0" << QStringList{"type: new"} << "old new" << QStringList{"0"} << 0 << "0";
        // A new count runs the same rebuild as a chip tap, hence the leading blank.
        QTest::newRow("pieces rebuild the comment")
            << "2 pieces of 5"
            << "11" << QStringList{"pieces:4"} << " 4 pieces of 5" << QStringList{"11"} << 0 << "11";
        // "set:" with nothing after it empties the field and with it the selection, so the new
        // count finds no template to fill.
        QTest::newRow("pieces without a comment change nothing")
            << ""
            << "" << QStringList{"set:", "pieces:4"} << "" << QStringList() << 0 << "0";
        // An ordinary edit keeps the selected ids. Replacing a text that was selected as a whole
        // drops them, even though the new text is not blank.
        QTest::newRow("select all and type over deselects all")
            << ""
            << "" << QStringList{"tap:1", "selectall"} << "x" << QStringList() << 0 << "0";
        QTest::newRow("blank edit empties comment and selection")
            << ""
            << "" << QStringList{"set:   "} << "" << QStringList() << 0 << "0";
    }
    void cassetteSteps()
    {
        QFETCH(QString, comments);
        QFETCH(QString, ids);
        QFETCH(QStringList, steps);
        CassetteCommentEditor editor = opened(comments, ids);
        int refusals = 0;
        for (const QString& step : steps) {
            // Takes everything after the first colon, blanks included, so an argument may itself
            // contain colons.
            const QString arg = step.section(':', 1);
            if (step.startsWith("tap:")) {
                // A tap returns false only when it is refused in these rows; deselecting counts as
                // accepted.
                refusals += editor.onTapOfCommentTemplates(arg.toInt()) ? 0 : 1;
            } else if (step.startsWith("type:")) {
                editor.edit(editor.comment() + arg);
            } else if (step.startsWith("set:")) {
                editor.edit(arg);
            } else if (step.startsWith("pieces:")) {
                editor.setCassettePieces(arg);
            } else if (step == "selectall") {
                const QString text = editor.comment();
                // The order matters: the editor has to hear of the full selection before the edit
                // that replaces it. The last call reports the bare cursor behind the "x".
                editor.fieldChanged(text, 0, int(text.size()));
                editor.edit("x");
                editor.fieldChanged("x", 1, 1);
            }
        }
        QTEST(editor.comment(), "comment");
        QTEST(editor.selectedTemplateIds(), "selected");
        QTEST(refusals, "refusals");
        const CassetteCommentEditor::Result result = editor.done("2");
        QCOMPARE(result.comment, editor.comment().trimmed());
        QTEST(result.templateIds, "doneIds");
        QCOMPARE(result.pieces, QString("2")); // what the cassette held before the press
    }

    // Changes count as discarded when the opening text was not empty and the current text,
    // trimmed, differs from it.
    void changesDiscardedOnlyForAnEditedOpeningText()
    {
        CassetteCommentEditor fresh = opened("", "", "2");
        QVERIFY(!fresh.discardsChanges()); // the default text itself
        fresh.edit(fresh.comment() + "  ");
        QVERIFY(!fresh.discardsChanges()); // compared trimmed
        fresh.edit("other");
        QVERIFY(fresh.discardsChanges());

        MaterialDetailModel detail;
        CassetteCommentEditor empty({"", detail, std::nullopt, "5"});
        empty.edit("typed");
        QVERIFY(!empty.discardsChanges()); // nothing was there to lose
    }

    // The tapped template always has id 7, so whether "7" is among the selected ids decides
    // between selecting and deselecting.
    void reasonChips_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("selectedAfter");
        QTest::addColumn<bool>("refused");

        const QString nearLimit = QString(498, 'd');
        // The untrimmed text has 501 characters and would be refused; trimmed it has 498. An empty
        // reason gets no joining blank.
        QTest::newRow("empty reason takes the trimmed text near the limit")
            << "" << QStringList() << "  " + nearLimit + " " << nearLimit << QStringList{"7"} << false;
        // Trailing blanks of the reason and blanks around the template text are dropped before the
        // two are joined, and the new id goes last.
        QTest::newRow("appended after one blank") << "typed  " << QStringList{"3"} << " Rework "
                                                  << "typed Rework" << QStringList{"3", "7"} << false;
        // 490 + 1 + 8 = 499, the longest reason accepted.
        QTest::newRow("candidate of 499 taken")
            << QString(490, 'r') << QStringList() << "12345678" << QString(490, 'r') + " 12345678"
            << QStringList{"7"} << false;
        // 490 + 1 + 9 = 500 is already too long. A refusal returns reason and ids unchanged.
        QTest::newRow("candidate of 500 refused") << QString(490, 'r') << QStringList{"3"} << "123456789"
                                                  << QString(490, 'r') << QStringList{"3"} << true;
        QTest::newRow("second near-limit text refused")
            << nearLimit << QStringList{"3"} << "ab" << nearLimit << QStringList{"3"} << true;
        // The search uses the trimmed "Rework"; looking for "Rework " would also take the blanks
        // after it. The remaining text is not tidied.
        QTest::newRow("deselect removes every occurrence, typed ones too")
            << "Rework and Rework again" << QStringList{"7", "3"} << "Rework "
            << " and  again" << QStringList{"3"} << false;
        QTest::newRow("deselect leaving blanks empties the reason")
            << "Rework Rework" << QStringList{"7"} << "Rework"
            << "" << QStringList() << false;
    }
    void reasonChips()
    {
        QFETCH(QString, reason);
        QFETCH(QStringList, selected);
        QFETCH(QString, description);
        const auto toggled = reasontemplates::templateOnTap({reason, selected}, tmpl(7, "chip", description));
        QTEST(toggled.value.reason, "after");
        QTEST(toggled.value.selectedTemplateIds, "selectedAfter");
        QTEST(toggled.refused, "refused");
    }

    // A blank edit clears the ids but keeps the blanks as typed, unlike the cassette comment,
    // which becomes empty.
    void reasonEdits()
    {
        const ReasonValue chosen{"Rework", {"7", "3"}};
        QCOMPARE(reasontemplates::edited(chosen, "Rework more").selectedTemplateIds, (QStringList{"7", "3"}));
        QCOMPARE(reasontemplates::edited(chosen, " \n ").selectedTemplateIds, QStringList());
        QCOMPARE(reasontemplates::edited(chosen, " \n ").reason, QString(" \n "));
        QVERIFY(!reasontemplates::showsDone("  \n"));
        QVERIFY(reasontemplates::showsDone(" a "));
    }

    void missingPlaceholderQuestion_data()
    {
        QTest::addColumn<OptText>("answer");
        QTest::addColumn<bool>("clearOnClose");
        QTest::addColumn<bool>("proceed");
        QTest::newRow("Yes") << OptText("yes") << true << true;
        QTest::newRow("No, over a dialog") << OptText("no") << false << false;
        QTest::newRow("closed without an answer") << OptText() << true << false;
    }
    void missingPlaceholderQuestion()
    {
        QFETCH(OptText, answer);
        QFETCH(bool, clearOnClose);
        // Only two adjacent question marks form a placeholder; single ones are ordinary text.
        QVERIFY(Utils::isTextContainsPlaceHolder("Tip ?? mm"));
        QVERIFY(!Utils::isTextContainsPlaceHolder("Tip ? mm ?"));
        test::ScopedScreen screen;
        if (answer)
            screen->popupAnswers.append(PopupAnswer{answer, {}});
        // The answer has to be queued before this call. Without one the popup closes unanswered,
        // which counts as not proceeding.
        QTEST(test::result(Utils::overrideMissingPlaceholderPopUp(clearOnClose)), "proceed");
        // Has to pass before first() is called, which needs a non-empty list; a failed QCOMPARE
        // leaves the function.
        QCOMPARE(screen->popups.size(), 1);
        const PopupRequest& popup = screen->popups.first();
        QCOMPARE(popup.title, OptText("Alert"));
        QCOMPARE(popup.message, QString("Missing value for ?? placeholders. Do you wish to proceed?"));
        QCOMPARE(popup.actions.size(), 2);
        QCOMPARE(popup.actions.at(0).label, QString("Yes"));
        QCOMPARE(popup.actions.at(0).backgroundColor, QString("#005A9E"));
        QCOMPARE(popup.actions.at(1).label, QString("No"));
        QCOMPARE(popup.actions.at(1).backgroundColor, QString("#9E9E9E"));
        QCOMPARE(popup.clearPopupOpenOnClose, clearOnClose);
    }

    void auditRecord_data()
    {
        QTest::addColumn<ModuleName>("station");
        QTest::addColumn<bool>("recordAudit");
        QTest::addColumn<QString>("workStation");
        QTest::addColumn<OptText>("previous");
        QTest::addColumn<QString>("performed"); // "" for no event
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("previousState");

        QTest::newRow("grossing: accession and jar label")
            << ModuleName::grossing << true << "WS-7" << OptText("Receiving")
            << "Skipped Previous State Validation at Grossing (Jar S26-101 A)"
            << "Jar"
            << "Receiving";
        QTest::newRow("embedding: no blank before the parenthesis")
            << ModuleName::embedding << true << "WS-7" << OptText("Grossing")
            << "Skipped Previous State Validation at Embedding (Cassette S26-101 A1)"
            << "Cassette"
            << "Grossing";
        // An empty work station does not suppress the event, and a blank previous state is stored
        // as an empty text.
        QTest::newRow("microtomy: a blank before the parenthesis, blank previous state")
            << ModuleName::microtomy << true << "" << OptText("  ")
            << "Skipped Previous State Validation at Microtomy (Cassette S26-101 A1 )"
            << "Cassette"
            << "";
        QTest::newRow("no previous state configured")
            << ModuleName::embedding << true << "WS-7" << OptText()
            << "Skipped Previous State Validation at Embedding (Cassette S26-101 A1)"
            << "Cassette"
            << "";
        // In this row and the next no event is expected, so the type and previous state columns
        // are not compared.
        QTest::newRow("not asked to record") << ModuleName::grossing << false << "WS-7" << OptText("x") << ""
                                             << ""
                                             << "";
        QTest::newRow("case assembly has no texts")
            << ModuleName::caseassembly << true << "WS-7" << OptText("x") << ""
            << ""
            << "";
    }
    void auditRecord()
    {
        QFETCH(ModuleName, station);
        QFETCH(bool, recordAudit);
        QFETCH(QString, workStation);
        QFETCH(OptText, previous);
        QFETCH(QString, performed);
        // At grossing the accession and the jar label come separately and are joined with a blank
        // in the text; the other stations get the full cassette name and an empty label.
        OverrideReasonArgs args{"101",
                                88120,
                                "Grossed",
                                7000,
                                station == ModuleName::grossing ? "S26-101" : "S26-101 A1",
                                station == ModuleName::grossing ? "A" : "",
                                station,
                                recordAudit,
                                false};
        // The outer blanks and the line break show that the reason is recorded exactly as entered,
        // without trimming.
        const QString reason = " Supervisor\nsaid so ";
        const auto event = overrideaudit::auditEvent(args, reason, workStation, previous);
        // The two must agree before the early return; after it the event can be dereferenced.
        QCOMPARE(event.has_value(), !performed.isEmpty());
        if (!event)
            return;
        QCOMPARE(event->actionPerformed, performed);
        QCOMPARE(event->actionDetails, reason + ", WorkStationId: " + workStation);
        QCOMPARE(event->reason, reason);
        QTEST(event->materialType, "type");
        QTEST(event->previousState, "previousState");
        QCOMPARE(event->caseId, 88120);
        QCOMPARE(event->materialId, 7000);
        QCOMPARE(event->caseStatus, QString("Grossed"));
        QCOMPARE(event->auditType, QString("cases"));
        QVERIFY(event->overridden);
    }
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestCommentTemplates)
#include "tst_comment_templates.moc"
