// What the dropdowns and the search field decide without drawing: where the box opens and how
// tall it may grow, the keyboard walk, the debounce, and which replies are applied.
#include "ManualReplies.h"
#include "TestSupport.h"
#include "view/custom_dropdown/bloc/DropdownLayout.h"
#include "view/custom_dropdown/bloc/SuggestionsFetcher.h"
#include "view/widgets/search_field_with_dropdown/bloc/SearchFieldController.h"

#include <QtTest>

using namespace dropdown;

// Lets the enum travel through the QVariant cells of the `orientation` table.
Q_DECLARE_METATYPE(dropdown::Direction)

class TestDropdownLogic : public QObject {
    Q_OBJECT
private slots:
    void orientation_data()
    {
        QTest::addColumn<double>("windowHeight");
        QTest::addColumn<double>("fieldTop");
        QTest::addColumn<Direction>("preferred");
        QTest::addColumn<bool>("flip");
        QTest::addColumn<Direction>("expectedDirection");
        QTest::addColumn<double>("expectedMaxHeight");

        // Field 40 high; room below = window - 40 - top - 10, room above = top - 10.
        QTest::newRow("down with room")
            << 800.0 << 100.0 << Direction::down << true << Direction::down << 650.0;
        // 800 - 40 - 686 - 10 = 64, the smallest room in these rows that still keeps the preferred
        // side.
        QTest::newRow("down exactly 64 keeps down")
            << 800.0 << 686.0 << Direction::down << true << Direction::down << 64.0;
        // Only 50 is left below, while 700 - 10 = 690 is free above, so the box changes sides.
        QTest::newRow("cramped below flips up")
            << 800.0 << 700.0 << Direction::down << true << Direction::up << 690.0;
        QTest::newRow("flip off keeps 40 below")
            << 800.0 << 710.0 << Direction::down << false << Direction::down << 40.0;
        // The sum gives 800 - 40 - 790 - 10 = -40, and the height is held at 0 so that it never
        // turns negative.
        QTest::newRow("flip off, no room at all")
            << 800.0 << 790.0 << Direction::down << false << Direction::down << 0.0;
        // Both sides measure 20: 100 - 40 - 30 - 10 below and 30 - 10 above. Neither side wins, so
        // the 300 comes from the orientation passed in and not from this measurement.
        QTest::newRow("other side not larger keeps the first measurement")
            << 100.0 << 30.0 << Direction::down << true << Direction::down << 300.0;
        QTest::newRow("up preferred with room")
            << 800.0 << 500.0 << Direction::up << false << Direction::up << 490.0;
        // Above there is 50 - 10 = 40, which is too little, and below there is 800 - 40 - 50 - 10
        // = 700. Flipping works in both directions.
        QTest::newRow("up cramped flips down")
            << 800.0 << 50.0 << Direction::up << true << Direction::down << 700.0;
    }
    void orientation()
    {
        QFETCH(double, windowHeight);
        QFETCH(double, fieldTop);
        QFETCH(Direction, preferred);
        QFETCH(bool, flip);
        QFETCH(Direction, expectedDirection);
        QFETCH(double, expectedMaxHeight);
        // Only the direction is set. The height keeps its default, which the row with equal room
        // on both sides expects back.
        BoxOrientation first;
        first.direction = preferred;
        const BoxOrientation out = adjustOrientation({windowHeight}, {fieldTop, 40}, preferred, flip, first);
        QCOMPARE(out.direction, expectedDirection);
        QCOMPARE(out.maxHeight, expectedMaxHeight);
    }

    // An upward box sits with its bottom edge 5 above the field; a downward one 5 below it.
    void boxEdgesKeepTheGap()
    {
        const FieldGeometry field{700, 40};
        // With the field at 700 only 50 is free below, so the box flips although down was
        // preferred.
        const BoxOrientation up = adjustOrientation({800}, field, Direction::down, true, {});
        QCOMPARE(up.direction, Direction::up);
        QCOMPARE(up.upOffset, std::optional<double>(-5));
        const double height = 120;
        // An upward box is placed by its bottom edge: the top is 700 - 5 - 120 = 575, and adding
        // the height gives 695 whatever the height is.
        QCOMPARE(boxTop(up, field, height) + height, 695.0);

        const BoxOrientation down = adjustOrientation({800}, {100, 40}, Direction::down, true, {});
        // A downward box starts at 100 + 40 + 5 = 145, independent of its own height.
        QCOMPARE(boxTop(down, {100, 40}, height), 145.0);
    }

    // Safe-area padding below counts only without a keyboard; a field behind the keyboard opens
    // upwards from the keyboard's edge.
    void keyboardAndSafeArea()
    {
        // The window values are height, keyboard, top padding and bottom padding. Here 800 - 20 -
        // 100 - 40 - 10 = 630.
        QCOMPARE(maxHeightDown({800, 0, 0, 20}, {100, 40}), 630.0);
        // The keyboard takes 300 and the bottom padding of 20 is not subtracted as well: 800 - 300
        // - 100 - 40 - 10 = 350.
        QCOMPARE(maxHeightDown({800, 300, 0, 20}, {100, 40}), 350.0);
        // The keyboard's upper edge is at 800 - 300 = 500, above the field's top at 600. Room is
        // measured from 500, giving 466, and the offset of -105 lifts the box from the field to 5
        // above the keyboard.
        const UpRoom behind = maxHeightUp({800, 300, 24, 0}, {600, 40});
        QCOMPARE(behind.height, 500.0 - 24 - 10);
        QCOMPARE(behind.upOffset, 500.0 - 600 - 5);
    }

    void boxWidth_data()
    {
        QTest::addColumn<double>("field");
        QTest::addColumn<double>("minWidth");
        QTest::addColumn<double>("maxWidth");
        QTest::addColumn<double>("expected");
        QTest::newRow("no limits") << 200.0 << 0.0 << kUnbounded << 200.0;
        // With both limits set the field's own width plays no part: (300 + 500) / 2 = 400, even
        // for a field 900 wide.
        QTest::newRow("min and max give their mean") << 900.0 << 300.0 << 500.0 << 400.0;
        QTest::newRow("narrow field widened to min") << 200.0 << 320.0 << kUnbounded << 320.0;
        QTest::newRow("wide field kept above min") << 400.0 << 320.0 << kUnbounded << 400.0;
        // A minimum of 0 counts as no minimum, so this is a plain cap and not the mean of 0 and
        // 250.
        QTest::newRow("wide field narrowed to max") << 400.0 << 0.0 << 250.0 << 250.0;
    }
    void boxWidth()
    {
        QFETCH(double, field);
        QFETCH(double, minWidth);
        QFETCH(double, maxWidth);
        QFETCH(double, expected);
        QCOMPARE(dropdown::boxWidth(field, minWidth, maxWidth), expected);
    }

    void heightLimits()
    {
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(boxHeightLimits(300, std::nullopt, std::nullopt), (HeightLimits{0, 300}));
        QCOMPARE(boxHeightLimits(500, std::nullopt, 240.0), (HeightLimits{0, 240}));
        // The room of 100 is below both limits, so both are cut to it. The minimum therefore never
        // exceeds the maximum or the space available.
        QCOMPARE(boxHeightLimits(100, 150.0, 240.0), (HeightLimits{100, 100}));
    }

    void keyboardWalk()
    {
        // -1 means that the text field has the keyboard, and 0 to 2 are the rows. Four steps down
        // go 0, 1, 2, 2, since the walk does not wrap round.
        int position = -1;
        for (int i = 0; i < 4; ++i)
            position = moveKeyboardPosition(position, 3, true);
        QCOMPARE(position, 2); // stops at the last row
        for (int i = 0; i < 3; ++i)
            position = moveKeyboardPosition(position, 3, false);
        QCOMPARE(position, -1); // back in the field
        QCOMPARE(moveKeyboardPosition(-1, 3, false), -1);
    }

    // The arguments are direction, row top, row height, current offset and view height. In the
    // first case the row ends at 240, so a view of 150 must start at 90.
    void scrollForRow()
    {
        // Down to a row below the view: just far enough to show its bottom edge.
        QCOMPARE(scrollOffsetForRow(true, 200, 40, 0, 150), 90.0);
        // Down with the list scrolled past the row: jump back to the row's top.
        QCOMPARE(scrollOffsetForRow(true, 40, 40, 100, 150), 40.0);
        // Up to a row above the view.
        QCOMPARE(scrollOffsetForRow(false, 40, 40, 100, 150), 40.0);
        // A visible row scrolls nothing.
        QCOMPARE(scrollOffsetForRow(false, 120, 40, 100, 150), 100.0);
    }

    void searchListPlacement_data()
    {
        // The list opens upwards when less than 200 is free below the field. Its assumed height
        // fits 48 per item with a gap of 4, so three items give 3 * 48 + 4 = 148 and a top of 600
        // - 148 = 452.
        QTest::addColumn<double>("fieldTop");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("up");
        QTest::addColumn<double>("top");
        // Window 800, field 40 high.
        QTest::newRow("low field, 3 items: 148 above") << 600.0 << 3 << true << 452.0;
        QTest::newRow("low field, no item yet: 4 above") << 600.0 << 0 << true << 596.0;
        // Ten items would need 480, so the height is capped at 300: 700 - 300 - 4 = 396.
        QTest::newRow("assumed height at most 300") << 700.0 << 10 << true << 396.0;
        QTest::newRow("high field opens down") << 100.0 << 3 << false << 144.0;
        // 800 - 560 - 40 leaves exactly 200, which is still enough to open down, at 560 + 40 + 4 =
        // 604.
        QTest::newRow("200 free below opens down") << 560.0 << 3 << false << 604.0;
    }
    void searchListPlacement()
    {
        QFETCH(double, fieldTop);
        QFETCH(int, items);
        QFETCH(bool, up);
        QFETCH(double, top);
        const SearchListPlacement p = dropdown::searchListPlacement(800, fieldTop, 40, items);
        QCOMPARE(p.up, up);
        QCOMPARE(p.top, top);
    }

    // ---- suggestions fetching ----

    void typingIsDebounced()
    {
        test::ManualReplies source;
        source.answerAtOnce = true;
        QString text;
        // The fetcher reads the text through this callback, which refers to the local variable.
        // Text and source are declared before the fetcher so that they outlive it.
        SuggestionsFetcher fetcher(source.source(), 0, [&] { return text; });
        fetcher.start(); // no minimum: fetches at once, also for the empty text
        QCOMPARE(source.calls, QStringList({""}));
        // The loop never returns to the event loop, so no debounce can end between two edits, and
        // the five of them lead to a single fetch.
        for (const QString& t : QStringList{"a", "ab", "abc", "abcd", "abcde"}) {
            text = t;
            fetcher.textChanged(t);
        }
        QTRY_COMPARE(source.calls.size(), 2);
        QCOMPARE(source.calls.last(), QString("abcde"));
        // Waits longer than one debounce, so a stray second fetch would have had time to start
        // before the count is checked again.
        test::settle(SuggestionsFetcher::kDebounceMs + 50);
        QCOMPARE(source.calls.size(), 2);
    }

    void minimumLengthFetchesNothing()
    {
        test::ManualReplies source;
        source.answerAtOnce = true;
        QString text;
        SuggestionsFetcher fetcher(source.source(), 3, [&] { return text; });
        // Unlike the case without a minimum, starting with too short a text asks the source for
        // nothing.
        fetcher.start();
        text = "AB";
        fetcher.textChanged(text);
        test::settle(SuggestionsFetcher::kDebounceMs + 50);
        QVERIFY(source.calls.isEmpty());
        QVERIFY(!fetcher.suggestions());
        // The minimum is inclusive: three characters are enough for a minimum of 3.
        text = "ABC";
        fetcher.textChanged(text);
        QTRY_COMPARE(source.calls, QStringList({"ABC"}));
    }

    // One fetch at a time; edits during it collapse into one more fetch with the latest text,
    // and the reply of the superseded fetch is never shown.
    void editsDuringAFetchQueueOneMore()
    {
        test::ManualReplies source;
        QString text = "abc";
        SuggestionsFetcher fetcher(source.source(), 0, [&] { return text; });
        // This fetch stays unanswered for now, which keeps the fetcher busy while the edits below
        // arrive.
        fetcher.start();
        QCOMPARE(source.calls, QStringList({"abc"}));
        // Attached after the start, so it counts only results that arrive from here on.
        QSignalSpy results(&fetcher, &SuggestionsFetcher::resultArrived);
        text = "abcd";
        fetcher.textChanged(text);
        QTRY_VERIFY(fetcher.hasQueued()); // its debounce ended during the fetch
        text = "abcde";
        fetcher.textChanged(text);
        QTRY_VERIFY(!fetcher.isDebouncing());
        QCOMPARE(source.calls.size(), 1);
        // The outdated reply ends the first fetch and so releases the queued one, but it emits no
        // result and loading stays on.
        source.answer(0, {"stale"});
        QTRY_COMPARE(source.calls.size(), 2);
        // The queue holds the wish to fetch, not the text of the edit that caused it, so `abcd` is
        // never asked for.
        QCOMPARE(source.calls.at(1), QString("abcde"));
        QCOMPARE(results.size(), 0);
        QVERIFY(fetcher.isLoading());
        source.answer(1, {"fresh"});
        QTRY_COMPARE(results.size(), 1);
        QCOMPARE(*fetcher.suggestions(), QVariantList({"fresh"}));
        QVERIFY(!fetcher.isLoading());
        QCOMPARE(source.calls.size(), 2);
    }

    // Taking the text below the minimum while a fetch runs clears the list; the late reply no
    // longer answers anything and stays unseen.
    void shortenedTextDropsTheRunningReply()
    {
        test::ManualReplies source;
        QString text;
        SuggestionsFetcher fetcher(source.source(), 3, [&] { return text; });
        fetcher.start();
        text = "Aus";
        fetcher.textChanged(text);
        QTRY_COMPARE(source.calls.size(), 1);
        text = "Au";
        fetcher.textChanged(text);
        // Checked with no event loop in between: falling below the minimum takes effect inside
        // `textChanged` and does not wait for the debounce.
        QVERIFY(!fetcher.isLoading());
        source.answer(0, {"Austin"});
        test::settle();
        QVERIFY(!fetcher.suggestions());
    }

    // A fetch that was waiting behind the running one is dropped too: nothing is asked for a
    // text below the minimum.
    void shortenedTextDropsTheQueuedFetch()
    {
        test::ManualReplies source;
        QString text;
        SuggestionsFetcher fetcher(source.source(), 3, [&] { return text; });
        fetcher.start();
        text = "Aus";
        fetcher.textChanged(text);
        QTRY_COMPARE(source.calls.size(), 1);
        text = "Aust";
        fetcher.textChanged(text);
        // The edit must have passed its debounce and be queued before the text is shortened, or
        // the test would only cover a cancelled timer.
        QTRY_VERIFY(fetcher.hasQueued());
        text = "Au";
        fetcher.textChanged(text);
        // With a fetch still queued, this reply would start it. The count after the wait shows
        // that the queue was emptied.
        source.answer(0, {"Austin"});
        test::settle(SuggestionsFetcher::kDebounceMs + 50);
        QCOMPARE(source.calls.size(), 1);
        QVERIFY(!fetcher.isLoading());
        QVERIFY(!fetcher.suggestions());
    }

    void failureBecomesTheErrorUntilTheNextResult()
    {
        test::ManualReplies source;
        QString text = "x";
        SuggestionsFetcher fetcher(source.source(), 0, [&] { return text; });
        fetcher.start();
        source.fail(0, "boom");
        QTRY_VERIFY(fetcher.error().has_value());
        // Looks for the source's message inside the error text, so any wording around it does not
        // matter.
        QVERIFY(fetcher.error()->contains("boom"));
        QVERIFY(!fetcher.suggestions());
        text = "xy";
        fetcher.textChanged(text);
        QTRY_COMPARE(source.calls.size(), 2);
        // The second reply is still open here, so it is the start of the fetch that clears the
        // error and not its success.
        QVERIFY(!fetcher.error()); // cleared when the next fetch starts
        source.answer(1, {"ok"});
        QTRY_VERIFY(fetcher.suggestions().has_value());
        QVERIFY(!fetcher.error());
    }

    void aClosedListIgnoresItsLateReply()
    {
        test::ManualReplies source;
        // Held by a raw pointer so that the test can delete it while a reply is open. The callback
        // returns a fixed text and refers to no local.
        auto* fetcher = new SuggestionsFetcher(source.source(), 0, [] { return QString("a"); });
        int results = 0;
        QObject::connect(fetcher, &SuggestionsFetcher::resultArrived, [&results] { ++results; });
        fetcher->start();
        QCOMPARE(source.calls, QStringList{"a"});
        QCOMPARE(source.pending(), 1);
        delete fetcher;
        // The late reply is taken and its fetch ends, without reaching the gone list.
        source.answer(0, {"late"});
        // The source must see its fetch finish even though the fetcher is gone, so the outstanding
        // request is not left hanging.
        QTRY_COMPARE(source.pending(), 0);
        test::settle();
        QCOMPARE(results, 0);
    }

    // ---- search field ----

    void searchBelowMinimumOnlyNotifies()
    {
        test::ManualReplies source;
        source.answerAtOnce = true;
        QString text;
        QStringList notices;
        SearchFieldController c(searchOptions(source, text, notices, 3));
        text = "ab";
        c.textChanged(text);
        // The caller is told of each settled text even when it is too short to search.
        QTRY_COMPARE(notices, QStringList({"ab"}));
        // 100 ms exceeds the 60 ms debounce plus the 5 ms pause before a search, so a wrong search
        // would have been seen.
        test::settle(100);
        QVERIFY(source.calls.isEmpty());
        QVERIFY(!c.hasSomethingToShow());
    }

    void extendedQuerySearchesOnce()
    {
        test::ManualReplies source;
        source.answerAtOnce = true;
        // The answer the source gives by itself while `answerAtOnce` is set.
        source.immediate = {"Austin"};
        QString text;
        QStringList notices;
        SearchFieldController c(searchOptions(source, text, notices, 3));
        text = "Aus";
        c.textChanged(text);
        text = "Aust";
        c.textChanged(text);
        QTRY_COMPARE(source.calls, QStringList({"Aust"}));
        QTRY_COMPARE(c.items(), QVariantList({"Austin"}));
        // The same query again searches nothing.
        text = "Aus";
        // The text leaves the searched query and returns to it within one debounce, so it settles
        // on `Aust` again, which already has its results.
        c.textChanged(text);
        text = "Aust";
        c.textChanged(text);
        test::settle(fastTimings().debounceMs + 100);
        QCOMPARE(source.calls.size(), 1);
    }

    void onlyTheLatestQueryIsShown()
    {
        test::ManualReplies source;
        QString text;
        QStringList notices;
        SearchFieldController c(searchOptions(source, text, notices, 0));
        text = "old";
        c.textChanged(text);
        // The first search must really be running before the text changes, or the debounce would
        // merge both edits into one.
        QTRY_COMPARE(source.calls.size(), 1);
        text = "new";
        c.textChanged(text);
        // In contrast to the suggestions fetcher, the second search starts while the first is
        // still open. Replies can therefore arrive in either order and must be matched to the
        // latest query.
        QTRY_COMPARE(source.calls.size(), 2);
        source.answer(1, {"new result"});
        QTRY_COMPARE(c.items(), QVariantList({"new result"}));
        source.answer(0, {"old result"});
        test::settle();
        QCOMPARE(c.items(), QVariantList({"new result"}));
        // The late reply must not switch loading back on or replace the items.
        QVERIFY(!c.isLoading());
    }

    void failedSearchShowsTheErrorUntilTheNextQuery()
    {
        test::ManualReplies source;
        QString text;
        QStringList notices;
        SearchFieldController c(searchOptions(source, text, notices, 0));
        text = "abc";
        c.textChanged(text);
        QTRY_COMPARE(source.calls.size(), 1);
        source.fail(0, "down");
        QTRY_VERIFY(c.error().has_value());
        QVERIFY(c.items().isEmpty());
        // A failure leaves no items, yet the list still has something to display, namely the
        // error.
        QVERIFY(c.shouldShowEmptyOrError());
        text = "abcd";
        c.textChanged(text);
        QTRY_COMPARE(source.calls.size(), 2);
        // The new search has not been answered yet, so its start alone removes the old error.
        QVERIFY(!c.error());
    }

    // While the caller loads, the search waits; when the caller's loading ends it searches the
    // same query again.
    void callersLoadingHoldsTheSearchBack()
    {
        test::ManualReplies source;
        source.answerAtOnce = true;
        QString text;
        QStringList notices;
        bool focused = true;
        auto options = searchOptions(source, text, notices, 3);
        options.hasFocus = [&] { return focused; };
        SearchFieldController c(options);
        c.setExternalLoading(true);
        text = "Lab";
        c.textChanged(text);
        // This wait is 60 + 3 * 10 = 90 ms, well inside the 20 * 10 = 200 ms after which the
        // controller stops holding back and searches anyway.
        test::settle(fastTimings().debounceMs + 3 * fastTimings().externalWaitStepMs);
        QVERIFY(source.calls.isEmpty());
        QVERIFY(c.hasSomethingToShow()); // placeholders
        c.setExternalLoading(false);
        // Looks at the last query and not at the count, which is recorded only after things have
        // settled.
        QTRY_VERIFY(!source.calls.isEmpty());
        QCOMPARE(source.calls.last(), QString("Lab"));
        test::settle(100);
        // Loading again and ending: the same query is searched once more.
        const qsizetype before = source.calls.size();
        // Switched on and off with no text change, so the extra search can come only from the end
        // of the caller's loading.
        c.setExternalLoading(true);
        c.setExternalLoading(false);
        QTRY_COMPARE(source.calls.size(), before + 1);
        QCOMPARE(source.calls.last(), QString("Lab"));
    }

    void callersLoadingGivesUpWaiting()
    {
        test::ManualReplies source;
        source.answerAtOnce = true;
        QString text;
        QStringList notices;
        SearchFieldController c(searchOptions(source, text, notices, 0));
        c.setExternalLoading(true);
        text = "q";
        c.textChanged(text);
        const auto t = fastTimings();
        // Loading is never switched off here, so the search must start once the waiting steps are
        // used up. The limit is 60 + 20 * 10 + 2000 = 2260 ms, the last part being slack for slow
        // machines.
        QTRY_COMPARE_WITH_TIMEOUT(source.calls, QStringList({"q"}),
                                  t.debounceMs + t.externalWaitSteps * t.externalWaitStepMs + 2000);
    }

private:
    // Short delays keep the tests quick. The tests above derive their waiting times from these
    // values or exceed them with fixed ones, so raising a delay here can make a fixed wait such as
    // 100 ms too short.
    static SearchFieldController::Timings fastTimings()
    {
        SearchFieldController::Timings t;
        t.debounceMs = 60;
        t.noticeWindowMs = 60;
        t.externalWaitStepMs = 10;
        t.externalWaitSteps = 20;
        t.pauseBeforeSearchMs = 5;
        t.overlayUpdateMs = 10;
        t.restartAfterExternalMs = 15;
        return t;
    }
    // The callbacks keep references to the caller's text and notices, so both must be declared
    // before the controller and outlive it. Focus is reported as true unless a test replaces that
    // callback.
    static SearchFieldController::Options searchOptions(test::ManualReplies& source, QString& text,
                                                        QStringList& notices, int minimum)
    {
        SearchFieldController::Options o;
        o.searchItems = source.source();
        o.onSearchChanged = [&notices](const QString& q) { notices.append(q); };
        o.minimumQueryLength = minimum;
        o.currentText = [&text] { return text; };
        o.hasFocus = [] { return true; };
        o.timings = fastTimings();
        return o;
    }
};

// Timers and delayed replies need an event loop but no window, and the QCoreApplication created
// here provides one.
QTEST_GUILESS_MAIN(TestDropdownLogic)
#include "tst_dropdown_logic.moc"
