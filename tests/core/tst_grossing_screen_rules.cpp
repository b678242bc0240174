// The grossing screen's rules without the screen: what a cassette scan does, which labels belong
// to the open jar, when Finish shows and what it carries, which mandatory fields are empty, the
// next-jar finish flag, the bottom bar's badges and prompts, and the idle auto-save tick.
#include "TestSupport.h"
#include "utils/Activity.h"
#include "utils/Clock.h"
#include "view/grossing_module/grossing/bloc/GrossingAutoSave.h"
#include "view/grossing_module/grossing/bloc/GrossingScreenRules.h"
#include "view/grossing_module/grossing/bloc/GrossingViewService.h"

#include <QTimer>
#include <QtTest>

using namespace test;
using namespace Qt::StringLiterals;
namespace R = GrossingScreenRules;

namespace {

// Cassettes written as "label/status/verification" joined by "|".
QList<CaseMaterialInfoModel> cassettes(const QString& written)
{
    // Entries are separated by "|", and empty ones are dropped, so an empty string gives an empty
    // list, which is how the tests ask for a jar without cassettes.
    QList<CaseMaterialInfoModel> list;
    int sequence = 0;
    for (const QString& one : written.split(u'|', Qt::SkipEmptyParts)) {
        // Empty parts are kept here, so "a//" still has three parts, with a blank status and a
        // blank verification. value() returns an empty string for an index past the end, so a
        // shorter entry does no harm.
        const QStringList parts = one.split(u'/');
        MaterialDetailModel detail;
        detail.materialId = 900 + sequence;
        detail.verificationStatus = parts.value(2);
        CaseMaterialInfoModel c;
        c.materialId = 100 + sequence;
        c.labelId = parts.value(0);
        c.status = parts.value(1);
        // The counter goes up only after both ids were taken from it. The first cassette gets
        // detail 900, material 100 and sequence 1, the second 901, 101 and 2.
        c.sequence = ++sequence;
        c.materialDetails = {detail};
        list.append(c);
    }
    return list;
}

// The defaults describe the open jar that most label tests assume: with accession "ACC" its own
// label is "ACC;1". The finish tests override the status and the Quorvex flag, since those decide
// whether the button shows.
SpecimenInfoModel jar(const QString& delimiter = u";"_s, const QString& sequenceLabel = u"1"_s,
                      const QString& jarStatus = u"Accessioned"_s, bool fromQuorvex = false)
{
    SpecimenInfoModel j;
    j.delimiter = delimiter;
    j.sequenceLabel = sequenceLabel;
    j.jarStatus = jarStatus;
    j.isGrossingCompletedFromQuorvex = fromQuorvex;
    return j;
}

FormFieldSetting mandatory(const QString& key, bool isMandatory = true)
{
    FormFieldSetting f;
    f.key = key;
    f.mandatory = isMandatory;
    return f;
}

} // namespace

// The data tables store their cells by metatype, and QFETCH checks that type when it reads a cell
// back. The macro specialises a Qt template, so it has to stand at global scope, outside the
// anonymous namespace.
Q_DECLARE_METATYPE(R::Outcome)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(QList<FormFieldSetting>)

class TestGrossingScreenRules : public QObject {
    Q_OBJECT

    ManualClock m_clock;

private slots:
    // Qt Test runs this before every test function and again for every data row. Nothing here sets
    // m_clock back, so its time carries on from one test to the next; the auto-save tests
    // therefore mark the last activity themselves before they count seconds.
    void init() { Utils::setClock(&m_clock); }
    // Takes the pointer to the fixture's clock back out of Utils, so that it is not left there
    // once the fixture is gone.
    void cleanup() { Utils::setClock(nullptr); }

    // Qt Test pairs this table with verification() by the _data suffix. Each row must stream its
    // values in the order of the columns. An index of -1 means the scan matched no cassette; the
    // outcomes that do match one report its position in the list.
    void verification_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("scan");
        QTest::addColumn<qint64>("jars");
        QTest::addColumn<bool>("siteNotSubmitted");
        QTest::addColumn<R::Outcome>("outcome");
        QTest::addColumn<int>("index");
        // Index 0 is still unverified and index 1 is already verified, so one list serves both the
        // first scan and the repeated scan.
        const QString two = u"ACC;1;1//|ACC;1;2//Verified"_s;
        QTest::newRow("case and blanks ignored")
            << two << u"  acc;1;1 "_s << 2LL << false << R::Outcome::verified << 0;
        // A repeated scan still reports the index of the cassette, 1 here, and not -1, so the
        // caller can tell which one it was.
        QTest::newRow("already verified")
            << two << u"ACC;1;2"_s << 2LL << false << R::Outcome::alreadyVerified << 1;
        QTest::newRow("skipped can still be verified") << u"ACC;1;1//Skipped Verification"_s << u"ACC;1;1"_s
                                                       << 2LL << false << R::Outcome::verified << 0;
        // The same scan would verify cassette 0 if the site were submitted. The flag changes the
        // outcome but leaves the index in place.
        QTest::newRow("site not submitted, cassette")
            << two << u"ACC;1;1"_s << 2LL << true << R::Outcome::siteNotSubmitted << 0;
        // The scan is blank once trimmed, and this is told apart from an unknown label: it must
        // not end up as otherJar.
        QTest::newRow("empty") << two << u"  "_s << 2LL << false << R::Outcome::emptyScan << -1;
        // Accession "ACC", delimiter ";" and sequence label "1" make "ACC;1", which equals this
        // scan when case is ignored. It names the open jar and no cassette, hence -1.
        QTest::newRow("own jar label")
            << two << u"acc;1"_s << 2LL << false << R::Outcome::jarAlreadyOpened << -1;
        // With a single jar the bare accession can only mean the open one. The next row changes
        // nothing but the jar count to 2, and the same scan no longer points to the open jar.
        QTest::newRow("accession of a one-jar case")
            << two << u"ACC"_s << 1LL << false << R::Outcome::jarAlreadyOpened << -1;
        QTest::newRow("accession of a case with more jars")
            << two << u"ACC"_s << 2LL << false << R::Outcome::otherJar << -1;
        // "ACC;1;9" begins with the jar's own label and a delimiter, so it belongs to this jar,
        // yet no cassette in the list carries it. That makes it a wrong cassette and not another
        // jar.
        QTest::newRow("label of this jar, no live cassette")
            << two << u"ACC;1;9"_s << 2LL << false << R::Outcome::wrongCassette << -1;
        // Only live cassettes are given: a deleted one's label is a wrong cassette.
        QTest::newRow("deleted cassette")
            << u"ACC;1;1//"_s << u"ACC;1;3"_s << 2LL << false << R::Outcome::wrongCassette << -1;
        // Jar 12 of the same case is another jar, though its label contains "ACC;1".
        QTest::newRow("another jar sharing the prefix")
            << two << u"ACC;12;A"_s << 2LL << false << R::Outcome::otherJar << -1;
        QTest::newRow("another jar") << two << u"ACC;2"_s << 2LL << false << R::Outcome::otherJar << -1;
    }
    void verification()
    {
        QFETCH(QString, list);
        QFETCH(QString, scan);
        QFETCH(qint64, jars);
        QFETCH(bool, siteNotSubmitted);
        QFETCH(R::Outcome, outcome);
        QFETCH(int, index);
        R::ScanContext context;
        // Without this flag, labels that match no cassette give the outcome nothing, as
        // otherLabelsNeedTheJarLoaded() shows, and the jar rows of the table would fail.
        context.grossingLoaded = true;
        context.jars = jars;
        context.accessionNumber = u"ACC"_s;
        context.jar = jar();
        context.siteNotSubmitted = siteNotSubmitted;
        const R::Verification v = R::verifyCassette(cassettes(list), scan, context);
        QCOMPARE(v.outcome, outcome);
        QCOMPARE(v.index, index);
    }

    void otherLabelsNeedTheJarLoaded()
    {
        R::ScanContext context; // the grossing state is not loaded
        // As long as the jar is not loaded there is no own label to compare with, so "B;1" must
        // not be reported as another jar.
        QCOMPARE(R::verifyCassette(cassettes(u"A;1;1//"_s), u"B;1"_s, context).outcome, R::Outcome::nothing);
        // A cassette still verifies.
        QCOMPARE(R::verifyCassette(cassettes(u"A;1;1//"_s), u"A;1;1"_s, context).outcome,
                 R::Outcome::verified);
    }

    // The delimiter after the jar's label is what separates jar 1 from jar 12: "ACC;1;5" starts
    // with "ACC;1;", while "ACC;12;A" only starts with "ACC;1".
    void labelsOfTheJar_data()
    {
        QTest::addColumn<QString>("scan");
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<bool>("belongs");
        QTest::newRow("cassette of the jar") << u"ACC;1;5"_s << u"ACC;1"_s << u";"_s << true;
        QTest::newRow("other case") << u"acc;1;5"_s << u"ACC;1"_s << u";"_s << true;
        QTest::newRow("jar 12") << u"ACC;12;A"_s << u"ACC;1"_s << u";"_s << false;
        // The jar's own label has nothing after it, so it does not count as a label inside the
        // jar. verifyCassette() gives that scan its own outcome, jarAlreadyOpened.
        QTest::newRow("the jar itself") << u"ACC;1"_s << u"ACC;1"_s << u";"_s << false;
        QTest::newRow("dashes") << u"S26-2001-A-9"_s << u"S26-2001-A"_s << u"-"_s << true;
        QTest::newRow("dashes, jar B") << u"S26-2001-B-1"_s << u"S26-2001-A"_s << u"-"_s << false;
        // With an empty delimiter a plain prefix test would accept "ACC1x" for "ACC1". The rule
        // has to refuse, because nothing marks where the jar's label ends.
        QTest::newRow("no delimiter") << u"ACC1x"_s << u"ACC1"_s << QString() << false;
    }
    void labelsOfTheJar()
    {
        QFETCH(QString, scan);
        QFETCH(QString, own);
        QFETCH(QString, delimiter);
        QFETCH(bool, belongs);
        QCOMPARE(R::isLabelOfJar(scan, own, delimiter), belongs);
    }

    void wedgeMapsColonAndUnderscore()
    {
        // The outer blanks go, ":" becomes ";" and "_" becomes "-", which are the delimiters that
        // the label rows above use. The second check has both characters side by side, so each
        // must be replaced on its own.
        QCOMPARE(R::wedgeText(u" ACC:1_2 "_s), u"ACC;1-2"_s);
        QCOMPARE(R::wedgeText(u"a:_b"_s), u"a;-b"_s);
    }

    void markingVerifiedKeepsOneDetail()
    {
        QList<CaseMaterialInfoModel> list = cassettes(u"A;1;1//"_s);
        // The copy is appended before the comment is set, so only the first detail carries "kept".
        // The checks below thereby prove that the first detail survives and the second is dropped.
        list[0].materialDetails.append(list[0].materialDetails.first().copyWith());
        list[0].materialDetails[0].comments = u"kept"_s;
        const CaseMaterialInfoModel marked = R::markedVerified(list.first());
        QCOMPARE(marked.materialDetails.size(), 1);
        QCOMPARE(marked.materialDetails.first().verificationStatus, u"Verified"_s);
        QCOMPARE(marked.materialDetails.first().comments, u"kept"_s);
        QCOMPARE(marked.labelId, u"A;1;1"_s);
    }

    // The finish column folds an optional bool into an int: -1 for no button, 0 for a button
    // carrying false, 1 for one carrying true. At the Grossing status every live cassette must be
    // verified, unless the site is not submitted; at other statuses skipped cassettes are left out
    // of the count.
    void finishButton_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("caseStatus");
        QTest::addColumn<QString>("jarStatus");
        QTest::addColumn<bool>("fromQuorvex");
        QTest::addColumn<bool>("siteNotSubmitted");
        QTest::addColumn<int>("finish"); // -1 hidden, else the value it carries
        // Cassette b is unverified but deleted, so it does not hold the button back.
        QTest::newRow("grossing, all verified")
            << u"a//Verified|b/deleted/"_s << u"Grossing"_s << u"Accessioned"_s << false << false << 1;
        QTest::newRow("grossing, one unverified")
            << u"a//Verified|b//"_s << u"grossing"_s << u"Accessioned"_s << false << false << -1;
        // The same unverified cassette would hide the button if the site were submitted. Here the
        // button shows, but carries false.
        QTest::newRow("grossing, unverified, site not submitted")
            << u"a//"_s << u"Grossing"_s << u"Accessioned"_s << false << true << 0;
        // A jar that is already completed hides the button even though its only cassette is
        // verified.
        QTest::newRow("grossing, jar completed")
            << u"a//Verified"_s << u"Grossing"_s << u"Grossing Completed"_s << false << false << -1;
        // With no cassettes there is nothing left to verify, so the button shows and carries true.
        QTest::newRow("grossing, no cassette")
            << QString() << u"Grossing"_s << u"Accessioned"_s << false << false << 1;
        QTest::newRow("other status, all verified")
            << u"a//verified"_s << u"Processing"_s << u"x"_s << false << false << 1;
        QTest::newRow("other status, counted verified, one skipped")
            << u"a//Verified|b//Skipped Verification"_s << u"Processing"_s << u"x"_s << false << false << 1;
        // Once the skipped cassette is left out, no verified one remains to justify the button,
        // and the jar's Quorvex flag decides. The later row with the same cassette and the flag
        // off expects it hidden.
        QTest::newRow("other status, all skipped, completed here")
            << u"a//Skipped Verification"_s << u"Processing"_s << u"x"_s << true << false << 1;
        // Skipped is not verified: at the grossing stage it must be scanned, later it is not counted.
        QTest::newRow("grossing, one skipped") << u"a//Verified|b//Skipped Verification"_s << u"Grossing"_s
                                               << u"Accessioned"_s << false << false << -1;
        QTest::newRow("other status, all skipped, not completed here")
            << u"a//Skipped Verification"_s << u"Processing"_s << u"x"_s << false << false << -1;
        // The Quorvex flag does not outweigh a cassette that is neither verified nor skipped.
        QTest::newRow("other status, unverified")
            << u"a//|b//Verified"_s << u"Processing"_s << u"x"_s << true << false << -1;
    }
    void finishButton()
    {
        QFETCH(QString, list);
        QFETCH(QString, caseStatus);
        QFETCH(QString, jarStatus);
        QFETCH(bool, fromQuorvex);
        QFETCH(bool, siteNotSubmitted);
        QFETCH(int, finish);
        const std::optional<bool> shown = R::finishButton(
            cassettes(list), caseStatus, jar(u";"_s, u"1"_s, jarStatus, fromQuorvex), siteNotSubmitted);
        // QCOMPARE leaves the function when it fails, so a value seen below belongs to a row that
        // expects 0 or 1.
        QCOMPARE(shown.has_value(), finish >= 0);
        if (shown)
            QCOMPARE(*shown, finish == 1);
    }

    void nextJarFinishAndCompletion()
    {
        // The four calls pin down the rule "first and (second or third)": the first argument is
        // required, and either of the other two is enough.
        QVERIFY(!R::nextJarFinish(false, true, true));
        QVERIFY(R::nextJarFinish(true, true, false));
        QVERIFY(R::nextJarFinish(true, false, true));
        QVERIFY(!R::nextJarFinish(true, false, false));
        // One verified, one skipped and one deleted cassette separate the two rules.
        // completedAndVerified() accepts the list as long as the jar has the Quorvex flag, while
        // allLiveVerified() refuses it because of the skipped one. An empty list passes
        // allLiveVerified().
        const auto list = cassettes(u"a//Verified|b//Skipped Verification|c/deleted/"_s);
        QVERIFY(R::completedAndVerified(list, jar(u";"_s, u"1"_s, u"x"_s, true)));
        QVERIFY(!R::completedAndVerified(list, jar(u";"_s, u"1"_s, u"x"_s, false)));
        QVERIFY(!R::completedAndVerified(cassettes(u"a//"_s), jar(u";"_s, u"1"_s, u"x"_s, true)));
        QVERIFY(R::allLiveVerified({}));
        QVERIFY(!R::allLiveVerified(list));
    }

    // The change column is a small command that mandatoryFields() applies to a form whose plain
    // text fields are filled. The empty column lists the expected keys trimmed and in lower case,
    // whatever their spelling in the settings.
    void mandatoryFields_data()
    {
        QTest::addColumn<QList<FormFieldSetting>>("fields");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("empty");
        QTest::newRow("no fields") << QList<FormFieldSetting>{} << QString() << QStringList{};
        // The text "NULL" counts as no value, and the key "  COLOR " still finds the colour field
        // and comes back as "color".
        QTest::newRow("colour spelt in capitals, value NULL")
            << QList<FormFieldSetting>{mandatory(u"  COLOR "_s)} << u"color=NULL"_s
            << QStringList{u"color"_s};
        QTest::newRow("not mandatory")
            << QList<FormFieldSetting>{mandatory(u"color"_s, false)} << u"color="_s << QStringList{};
        // "Pieces" repeats "pieces" and is reported once, at its first position. The key "unknown"
        // matches no field of the form and is passed over, not reported as empty.
        QTest::newRow("each key once, in order")
            << QList<FormFieldSetting>{mandatory(u"pieces"_s), mandatory(u"fixative"_s),
                                       mandatory(u"Pieces"_s), mandatory(u"unknown"_s)}
            << u"blank"_s << QStringList{u"pieces"_s, u"fixative"_s};
        QTest::newRow("blank description") << QList<FormFieldSetting>{mandatory(u"grossDescription"_s)}
                                           << u"description=   "_s << QStringList{u"grossdescription"_s};
        QTest::newRow("description with a placeholder passes")
            << QList<FormFieldSetting>{mandatory(u"grossdescription"_s)} << u"description=?? cm"_s
            << QStringList{};
        QTest::newRow("fragment row with only its length")
            << QList<FormFieldSetting>{mandatory(u"fragment(s)"_s)} << u"fragments=2"_s << QStringList{};
        // A count of 3 brings in the row at index 2, whose only content is a blank breadth. The
        // rows at index 0 and 1 each hold one measurement, which is enough, so a count of 2
        // passes.
        QTest::newRow("second fragment row blank") << QList<FormFieldSetting>{mandatory(u"fragment(s)"_s)}
                                                   << u"fragments=3"_s << QStringList{u"fragment(s)"_s};
        QTest::newRow("gi histology_plus checks the first row only")
            << QList<FormFieldSetting>{mandatory(u"fragment(s)"_s)} << u"fragments=3,gi"_s << QStringList{};
        // The form holds three rows, so a count of 9 asks for rows past the end of the lists. They
        // must be reported as empty and not read out of range.
        QTest::newRow("rows the form does not hold count as empty")
            << QList<FormFieldSetting>{mandatory(u"fragment(s)"_s)} << u"fragments=9"_s
            << QStringList{u"fragment(s)"_s};
        // Both keys are judged by the prostate length alone. This row leaves it unset, the next
        // sets it to a blank and the last to "2"; only the last satisfies them.
        QTest::newRow("length and dimensions without the prostate field")
            << QList<FormFieldSetting>{mandatory(u"length"_s), mandatory(u"dimensions"_s)} << QString()
            << QStringList{u"length"_s, u"dimensions"_s};
        QTest::newRow("blank prostate length leaves both empty")
            << QList<FormFieldSetting>{mandatory(u"length"_s), mandatory(u"dimensions"_s)} << u"prostate= "_s
            << QStringList{u"length"_s, u"dimensions"_s};
        QTest::newRow("prostate length filled")
            << QList<FormFieldSetting>{mandatory(u"length"_s), mandatory(u"dimensions"_s)} << u"prostate=2"_s
            << QStringList{};
    }
    void mandatoryFields()
    {
        QFETCH(QList<FormFieldSetting>, fields);
        QFETCH(QString, change);
        QFETCH(QStringList, empty);
        GrossingAreaLoadedState form;
        form.color = u"tan"_s;
        form.fixative = u"formalin"_s;
        form.pieces = u"2"_s;
        form.grossDescriptionText = u"Received."_s;
        // The three lists are read across by index: row 0 has only a length, row 1 only a height,
        // and row 2 nothing but blanks. The fragment rows of the table depend on this layout.
        form.textControllersLength = QStringList{u"1"_s, u""_s, u""_s};
        form.textControllersBreadth = QStringList{u""_s, u""_s, u" "_s};
        form.textControllersHeight = QStringList{u""_s, u"3"_s, u""_s};
        GrossingLoaded grossing;
        if (change == u"blank"_s) {
            // One field is unset and the other holds only blanks, so a single row covers both ways
            // of being empty.
            form.pieces.reset();
            form.fixative = u"  "_s;
        }
        if (change.startsWith(u"color="_s))
            form.color = change.mid(6);
        if (change.startsWith(u"description="_s))
            form.grossDescriptionText = change.mid(12);
        if (change.startsWith(u"prostate="_s))
            form.proStateTextControllersLength = change.mid(9);
        if (change.startsWith(u"fragments="_s)) {
            // "3,gi" gives the count 3 and the marker "gi". The marker sets both the dimensions
            // format and the case type, and then the blank third row no longer matters.
            const QStringList parts = change.mid(10).split(u',');
            form.fragmentCount = parts.first();
            if (parts.contains(u"gi"_s)) {
                grossing.shorttoLongDimensionsFormat = true;
                grossing.caseInformation.caseType = u"GI Histology_Plus"_s;
            }
        }
        QCOMPARE(GrossingViewService::emptyMandatoryFields(fields, form, grossing), empty);
    }

    void placeholderQuestion()
    {
        GrossingAreaLoadedState form;
        // Two question marks in a row are the placeholder. The single one in the second text is
        // ordinary punctuation and must not raise the question.
        form.grossDescriptionText = u"Measures ?? cm."_s;
        QVERIFY(GrossingViewService::hasPlaceholder(form));
        form.grossDescriptionText = u"Measures 2 cm?"_s;
        QVERIFY(!GrossingViewService::hasPlaceholder(form));
    }

    void barBadgesAndPrompts()
    {
        // Zero and negative counts give no badge at all, not an empty text. 99 is the last number
        // shown as it is; from 100 on the text stays "99+".
        QCOMPARE(R::badgeText(0), std::optional<QString>());
        QCOMPARE(R::badgeText(-3), std::optional<QString>());
        QCOMPARE(R::badgeText(99), std::optional<QString>(u"99"_s));
        QCOMPARE(R::badgeText(100), std::optional<QString>(u"99+"_s));
        // The list holds page numbers in the order of the bar, with each of 0 to 6 once, so a
        // position in the bar is not a page number. The outer parentheses keep the macro from
        // splitting the list at its commas.
        QCOMPARE(R::kBarOrder, (QList<int>{0, 5, 1, 2, 3, 6, 4}));
        QCOMPARE(R::leaveQuestion(6), u"Your changes will be discarded. Do you wish to continue?"_s);
        // Page 6 is the exception throughout: it asks about discarding, its yes discards the
        // attachment, and noMoves() is false for it. The trailing blank is part of the expected
        // text.
        for (int page : {0, 1, 2, 3, 4, 5})
            QCOMPARE(R::leaveQuestion(page),
                     u"You have modified the data on this page. Do you wish to save these changes? "_s);
        QCOMPARE(R::yesAction(2), R::YesAction::saveQA);
        QCOMPARE(R::yesAction(3), R::YesAction::saveQA);
        QCOMPARE(R::yesAction(6), R::YesAction::discardAttachment);
        for (int page : {0, 1, 4, 5})
            QCOMPARE(R::yesAction(page), R::YesAction::saveDirty);
        QVERIFY(!R::noMoves(6));
        QVERIFY(R::noMoves(0));
    }

    // ---- auto-save --------------------------------------------------------------------------

    void autoSaveTick_data()
    {
        QTest::addColumn<std::optional<QString>>("interval");
        QTest::addColumn<int>("limit"); // -1: never saves
        QTest::newRow("30 seconds") << std::optional<QString>(u"30"_s) << 30;
        QTest::newRow("not a number") << std::optional<QString>(u"soon"_s) << 15;
        // This is the text "null", not an absent value. The check still runs but never saves,
        // whereas an absent interval keeps it from starting, as noIntervalNoCheck() shows.
        QTest::newRow("null") << std::optional<QString>(u"null"_s) << -1;
    }
    void autoSaveTick()
    {
        QFETCH(std::optional<QString>, interval);
        QFETCH(int, limit);
        int saves = 0;
        GrossingAutoSave::Hooks hooks;
        hooks.isTopRoute = [] { return true; };
        hooks.isOverlayShown = [] { return false; };
        hooks.isFormEdited = [] { return true; };
        hooks.save = [&] { ++saves; };
        // A coroutine lambda reads its captures from the closure and not from its own frame, so
        // the closure has to live until the task has finished.
        hooks.readInterval = [interval]() -> QCoro::Task<std::optional<QString>> { co_return interval; };
        // Locals are destroyed in reverse order, so the owner declared first outlives the check
        // that was given a pointer to it.
        QObject owner;
        GrossingAutoSave check(hooks, &owner);
        result(check.start());
        QVERIFY(check.isRunning());
        // Sets the idle time to zero at the manual clock's present time, so the ticks below count
        // whole seconds from here.
        Utils::updateLastUpdatedTime();
        int second = 0;
        int firstSave = -1;
        // The clock and the ticks are both driven by hand, so no real seconds pass. The bound of
        // 70 leaves room for the longest case, a limit of 30 with its second save at 32, and ends
        // the row that never saves.
        for (; second < 70 && saves < 2; ++second) {
            m_clock.advance(1000);
            result(check.tick());
            if (saves == 1 && firstSave < 0)
                firstSave = second + 1;
        }
        if (limit < 0) {
            QCOMPARE(saves, 0);
            return;
        }
        QCOMPARE(firstSave, limit);
        // The next save needs an arming tick first: never two ticks in a row.
        QCOMPARE(saves, 2);
        // With a limit of 30, tick 30 saves, tick 31 arms and tick 32 saves again. The loop adds
        // one more after that last tick, which leaves the counter at 32.
        QCOMPARE(second, limit + 2);
    }

    void autoSaveStaysAwayWhenCoveredOrRecording()
    {
        bool top = true;
        bool overlay = true;
        int saves = 0;
        GrossingAutoSave::Hooks hooks;
        hooks.isTopRoute = [&] { return top; };
        hooks.isOverlayShown = [&] { return overlay; };
        hooks.isFormEdited = [] { return true; };
        hooks.save = [&] { ++saves; };
        hooks.readInterval = []() -> QCoro::Task<std::optional<QString>> { co_return u"5"_s; };
        QObject owner;
        GrossingAutoSave check(hooks, &owner);
        Utils::updateLastUpdatedTime();
        const qint64 activity = Utils::lastUpdatedTimeForInactivity();
        // Ten seconds are twice the interval of 5, so a save would be due if the overlay did not
        // hold it back. The second loop does the same with the route covered instead.
        for (int i = 0; i < 10; ++i) {
            m_clock.advance(1000);
            result(check.tick());
        }
        QCOMPARE(saves, 0); // the recorder overlay is shown
        overlay = false;
        top = false;
        for (int i = 0; i < 10; ++i) {
            m_clock.advance(1000);
            result(check.tick());
        }
        QCOMPARE(saves, 0); // covered by a dialog
        // The covered ticks leave the inactivity clock alone, so the session time-out still comes.
        QCOMPARE(Utils::lastUpdatedTimeForInactivity(), activity);
        // Uncovered: the idle time had restarted within the last interval, so a save comes within it.
        top = true;
        // Stops at the first save, and five ticks are the whole interval, so the check below fails
        // if the save comes later than that.
        for (int i = 0; i < 5 && saves == 0; ++i) {
            m_clock.advance(1000);
            result(check.tick());
        }
        QCOMPARE(saves, 1);
    }

    void noIntervalNoCheck()
    {
        GrossingAutoSave::Hooks hooks;
        // Only this hook is set, so with no interval start() has to finish without needing the
        // others.
        hooks.readInterval = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        QObject owner;
        GrossingAutoSave check(hooks, &owner);
        result(check.start());
        QVERIFY(!check.isRunning());
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// defined in this .cpp, which is why its moc output is included after it.
QTEST_GUILESS_MAIN(TestGrossingScreenRules)
#include "tst_grossing_screen_rules.moc"
