// The microtomy case screen's rules and its page state holder, headless: counters and badges, the
// header's shortened texts, slide colours and pins, the cancel button and note, the work area's
// tab titles and cassette texts, the picker's filter and groups, and where the work area looks
// after a change of state.
#include "view/microtomy_module/bloc/MicrotomyBloc.h"
#include "view/microtomy_module/bloc/MicrotomyViewRules.h"

#include <QtTest>

namespace rules = MicrotomyViewRules;

namespace {

// The flag order is verified, unstained, unstained verified, and swapped arguments would still
// compile. Procedure 0 means that the slide has no stain procedure, which the tab rules read
// instead of the unstained flag.
SlideModel slide(const QString& label, qint64 procedure, bool verified = false, bool unstained = false,
                 bool unstainedVerified = false)
{
    SlideModel s;
    s.slideLabelId = label;
    s.caseProcedureId = procedure;
    s.isSlideVerified = verified;
    s.isUnstained = unstained;
    s.unstainedSlideVerified = unstainedVerified;
    return s;
}

// Stains are default ones unless a test says otherwise, so the single false in workAreaTexts marks
// the stain that brings the cancel button.
StainsModel stain(qint64 procedure, const QString& cassettes, bool isDefault = true)
{
    StainsModel s;
    s.caseProcedureId = procedure;
    s.cassetteNumber = cassettes;
    s.isDefault = isDefault;
    return s;
}

// The site argument becomes the key that groupBySequence groups by, while the name and label are
// what the filter cases search in.
MicrotomyCassetteInfoModel cassette(const QString& name, const QString& label, const QString& site)
{
    MicrotomyCassetteInfoModel c;
    c.cassetteDisplayName = name;
    c.cassetteLableId = label;
    c.sequenceLable = site;
    c.siteDisplayName = QStringLiteral("Site ") + site;
    return c;
}

// Sets the slides and nothing else. A test of the cancel note has to assign the case info itself
// before it writes the cassette count through the arrow.
MicrotomyAreaLoaded withSlides(QList<SlideModel> slides)
{
    MicrotomyAreaLoaded state;
    state.slides = std::move(slides);
    return state;
}

} // namespace

// Each slot builds its own state, so the slots can run alone or in any order. QtTest feeds a slot
// from the slot of the same name ending in _data, once for each row.
class TestMicrotomyScreenRules : public QObject {
    Q_OBJECT

private slots:
    void pageStateHolderStartsWithEitherEvent()
    {
        // The state is read straight after add, so the events must take effect before add returns.
        // Whichever event comes first has to create the whole state, filling the half it does not
        // carry with a default.
        MicrotomyBloc fromPage;
        fromPage.add(microtomy::ChangeNavBarPageEvent{3});
        QCOMPARE(*fromPage.loaded(), (MicrotomyLoaded{3, true})); // the bar is shown
        // Two events in a row show that each one changes its own half: hiding the bar and then
        // going to page 5 must not bring the bar back.
        fromPage.add(microtomy::BottomNavBarToggleEvent{false});
        fromPage.add(microtomy::ChangeNavBarPageEvent{5});
        QCOMPARE(*fromPage.loaded(), (MicrotomyLoaded{5, false})); // visibility kept

        MicrotomyBloc fromToggle;
        fromToggle.add(microtomy::BottomNavBarToggleEvent{false});
        QCOMPARE(*fromToggle.loaded(), (MicrotomyLoaded{0, false})); // page 0
    }

    void counters_data()
    {
        // The two texts differ at both ends. Zero is "0" as a counter but an empty badge, and 100
        // is still written out as a counter while the badge already reads "99+".
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("badge");
        QTest::newRow("none") << 0 << "0"
                              << "";
        QTest::newRow("one") << 1 << "1"
                             << "1";
        QTest::newRow("99") << 99 << "99"
                            << "99";
        QTest::newRow("100") << 100 << "100"
                             << "99+";
        QTest::newRow("101") << 101 << "99+"
                             << "99+";
    }
    void counters()
    {
        QFETCH(int, count);
        QFETCH(QString, counter);
        QFETCH(QString, badge);
        QCOMPARE(rules::counterText(count), counter);
        QCOMPARE(rules::badgeText(count), badge);
    }

    void headerTexts()
    {
        // For names the limit and the cut differ: 37 characters pass untouched, but 38 are cut to
        // 25 plus three dots, 28 in all. A site is cut at its limit, so 61 characters become 60
        // plus the dots.
        const QString name37 = QString(37, QLatin1Char('n'));
        const QString name38 = QString(38, QLatin1Char('n'));
        QCOMPARE(rules::shownPatientName(name37), name37);
        QCOMPARE(rules::shownPatientName(name38), QString(25, QLatin1Char('n')) + "...");
        const QString site60 = QString(60, QLatin1Char('s'));
        QCOMPARE(rules::shownSite(site60), site60);
        QCOMPARE(rules::shownSite(site60 + "t"), site60 + "...");
        QCOMPARE(rules::patientBlockWidth("abc", "Quill, Avery"), 11 * 28);
        QCOMPARE(rules::patientBlockWidth(site60, "x"), 410);
        // Blank text and the word NULL both count as no value. A real value comes back with its
        // outer blanks, so trimming may serve the check but not the result.
        QCOMPARE(rules::orNotApplicable("  "), QString("N/A"));
        QCOMPARE(rules::orNotApplicable("NULL"), QString("N/A"));
        QCOMPARE(rules::orNotApplicable(" Level 2 "), QString(" Level 2 "));
    }

    void slideColours_data()
    {
        // U, P, V, UV → colour, sequence in black, pin.
        QTest::addColumn<bool>("u");
        // The flag p says whether the slide has a stain procedure; slideColours turns it into id 7
        // or 0. The enum values travel as int and are cast the same way on both sides of the
        // comparison.
        QTest::addColumn<bool>("p");
        QTest::addColumn<bool>("v");
        QTest::addColumn<bool>("uv");
        QTest::addColumn<int>("colour");
        QTest::addColumn<bool>("black");
        QTest::addColumn<int>("pin");
        using C = rules::SlideColour;
        using P = rules::PinColour;
        QTest::newRow("1 unstained, not verified")
            << true << false << false << false << int(C::grey) << false << int(P::none);
        QTest::newRow("2 unstained, reverified")
            << true << false << true << true << int(C::white) << true << int(P::green);
        // Compared with the row "5 reconciled, nothing", just uv differs, and that alone turns
        // grey without a pin into white with a green pin.
        QTest::newRow("3 reconciled, earlier verification")
            << true << true << false << true << int(C::white) << true << int(P::green);
        QTest::newRow("4 stained verified")
            << false << true << true << false << int(C::green) << false << int(P::white);
        QTest::newRow("4 reconciled verified")
            << true << true << true << false << int(C::green) << false << int(P::white);
        QTest::newRow("5 reconciled, nothing")
            << true << true << false << false << int(C::grey) << false << int(P::none);
        // Both rows numbered 6 are light blue, yet they differ in text colour and pin. The three
        // rules therefore have to be checked separately; the colour does not settle the other two.
        QTest::newRow("6 stained") << false << true << false << false << int(C::lightBlue) << true
                                   << int(P::none);
        QTest::newRow("6 unstained verified without flag")
            << true << false << true << false << int(C::lightBlue) << false << int(P::green);
    }
    void slideColours()
    {
        QFETCH(bool, u);
        QFETCH(bool, p);
        QFETCH(bool, v);
        QFETCH(bool, uv);
        QFETCH(int, colour);
        QFETCH(bool, black);
        QFETCH(int, pin);
        // The order here is v, u, uv, not the column order u, p, v, uv, because the helper takes
        // the verified flag before the unstained one.
        const SlideModel s = slide("L", p ? 7 : 0, v, u, uv);
        QCOMPARE(int(rules::slideColour(s)), colour);
        QCOMPARE(rules::sequenceInBlack(s), black);
        QCOMPARE(int(rules::pinColour(s)), pin);
    }

    void cancelButtonAndNote()
    {
        // With 0 as the first argument, the second has to rise from 1 to 2 before the button
        // shows; with 1 as the first, it shows at 1 already.
        QVERIFY(!rules::cancelShown(0, 1));
        QVERIFY(rules::cancelShown(0, 2));
        QVERIFY(rules::cancelShown(1, 1));

        // One cassette in the case: the only slide of its procedure warns, even without its stain.
        MicrotomyAreaLoaded state = withSlides({slide("a", 5), slide("b", 6)});
        state.microtomyCaseInfo = MicrotomyCaseInfo{};
        state.microtomyCaseInfo->cassetteCount = 1;
        // An assigned but empty list means that no stain can cause the note here, so it has to
        // come from the slide count. Slide b belongs to procedure 6 and does not count for
        // procedure 5.
        state.stains = QList<StainsModel>{};
        QVERIFY(rules::cancelNoteShown(state.slides.at(0), state));
        state.slides.append(slide("c", 5)); // a second slide of the procedure
        QVERIFY(!rules::cancelNoteShown(state.slides.at(0), state));

        // Two cassettes: the stain on cassette 1 warns on cassette 1 only.
        MicrotomyAreaLoaded two = withSlides({slide("a", 5)});
        two.microtomyCaseInfo = MicrotomyCaseInfo{};
        two.microtomyCaseInfo->cassetteCount = 2;
        two.stains = QList<StainsModel>{stain(5, "1")};
        // Between the two checks just the current cassette changes, from 1 to 2, so the result
        // flips because the stain names cassette "1".
        two.currentJar.cassetteSequence = 1;
        QVERIFY(rules::cancelNoteShown(two.slides.at(0), two));
        two.currentJar.cassetteSequence = 2;
        QVERIFY(!rules::cancelNoteShown(two.slides.at(0), two));
    }

    void workAreaTexts()
    {
        // A title counts verified slides over the total of its tab. Procedures 5 and 6 make up tab
        // 0 with one verified, giving 1/2; procedure 0 puts the third slide in tab 1, although its
        // unstained flag is false.
        const QList<SlideModel> slides{slide("1", 5, true), slide("2", 6), slide("3", 0)};
        QCOMPARE(rules::tabTitle(slides, 0), QString("Slides (1/2)"));
        QCOMPARE(rules::tabTitle(slides, 1), QString("Unstained (0/1)"));
        QCOMPARE(rules::tabTitle({}, 0), QString("Slides (0/0)"));
        // The letter goes before each number, and the last argument turns the result into
        // capitals. "All" takes no letter, and an empty number leaves the letter alone.
        QCOMPARE(rules::cassettesText("2,4", "a", false), QString("a2, a4"));
        QCOMPARE(rules::cassettesText("2,4", "a", true), QString("A2, A4"));
        QCOMPARE(rules::cassettesText("All", "a", false), QString("All"));
        QCOMPARE(rules::cassettesText("All", "a", true), QString("ALL"));
        QCOMPARE(rules::cassettesText("", "A", true), QString("A"));
        QVERIFY(!rules::stainCancelShown({stain(1, "all")}));
        QVERIFY(rules::stainCancelShown({stain(1, "all"), stain(2, "1", false)}));
    }

    void pickerFilterAndGroups()
    {
        const QList<MicrotomyCassetteInfoModel> reply{
            cassette("A1", "S-1;A1", "A"), cassette("B1", "S-1;B1", "B"), cassette("A2", "S-1;A2", "A")};
        const auto groups = rules::groupBySequence(reply);
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0).first, QString("A"));
        // Groups hold positions in the reply, not copies. A1 and A2 share group A as 0 and 2
        // although B1 stands between them, so the reply must keep its order while the groups are
        // in use.
        QCOMPARE(groups.at(0).second, (QList<int>{0, 2}));
        QCOMPARE(groups.at(1).second, (QList<int>{1}));
        QCOMPARE(rules::filterCassettes(reply, "a1").size(), 1);
        // No cassette name contains this text, so the match must come from the label "S-1;B1",
        // with case ignored.
        QCOMPARE(rules::filterCassettes(reply, "s-1;b").first().cassetteDisplayName,
                 QString("B1")); // by label
        QCOMPARE(rules::filterCassettes(reply, "").size(), 3);
        QVERIFY(rules::filterCassettes(reply, "zz").isEmpty());
    }

    void focusAfterAChangeOfState()
    {
        using K = rules::FocusPlan::Kind;
        // One slide for each tab: s1 has procedure 5 and is stained, u1 has procedure 0 and is
        // unstained.
        const MicrotomyAreaLoaded before = withSlides({slide("s1", 5), slide("u1", 0)});
        // A first load: nothing to bring into view.
        QCOMPARE(rules::planFocus(withSlides({}), before, 0).kind, K::none);
        // A new stained slide while tab 0 or tab 1 without a new unstained one: tab 0, the new label.
        const MicrotomyAreaLoaded stained = withSlides({slide("s1", 5), slide("s2", 5), slide("u1", 0)});
        const rules::FocusPlan plan = rules::planFocus(before, stained, 0);
        QCOMPARE(plan.kind, K::newStained);
        QCOMPARE(plan.labels, QStringList{"s2"});
        // The index counts within the tab's own slides: s2 comes second after s1.
        QCOMPARE(plan.index, 1);
        // Tab 1 with unstained slides present: the last unstained one instead.
        const rules::FocusPlan unstained = rules::planFocus(before, stained, 1);
        QCOMPARE(unstained.kind, K::newUnstained);
        QCOMPARE(unstained.labels, QStringList{"u1"});
        // In the full list u1 stands at position 2, but it is the first unstained slide, so the
        // index is 0. Using the full position would point past the end of this tab.
        QCOMPARE(unstained.index, 0);
        // A scanned unstained slide: its tab and position.
        MicrotomyAreaLoaded scanned = before;
        // The slides are the same as before, so the requested label alone causes the plan, and it
        // moves from the open tab 0 to tab 1.
        scanned.slideLabelsToBeFocused = QStringList{"u1"};
        const rules::FocusPlan focus = rules::planFocus(before, scanned, 0);
        QCOMPARE(focus.kind, K::focusLabel);
        QCOMPARE(focus.tab, 1);
        QCOMPARE(focus.index, 0);
    }
};

// This macro starts a QCoreApplication, which needs no display; a test that creates GUI objects
// would need another one. The moc include after it is required because a Q_OBJECT class is
// declared in a .cpp file.
QTEST_GUILESS_MAIN(TestMicrotomyScreenRules)
#include "tst_microtomy_screen_rules.moc"
