// Station lookups shared by the stations, and the standard popups as state holders see them.
#include "TestSupport.h"
#include "app/services/StationHelpers.h"
#include "data/StationTable.h"
#include "data/repository/MasterDataRepo.h"
#include "utils/StandardDialogs.h"

#include <QtTest>

namespace {
// Holds the two flags that saveActionType varies. The order of the fields matters, because the
// test fills them by position: {false, true} sets only unstainedSlideVerified.
struct Slide {
    bool isSlideVerified = false;
    bool unstainedSlideVerified = false;
};
} // namespace

// Table-driven tests pair a _data function, which supplies the rows, with the function of the same
// name that runs once per row. The popup tests set up a recording screen of their own, so no state
// passes from one test to the next.
class TestStationHelpers : public QObject {
    Q_OBJECT

private slots:
    // The last two rows fix that keys are neither case-folded nor trimmed: "Grossing" and "
    // embedding" both end as none.
    void moduleNameFromKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("receiving") << "receiving" << int(ModuleName::receiving);
        QTest::newRow("caseassembly") << "caseassembly" << int(ModuleName::caseassembly);
        QTest::newRow("capital G") << "Grossing" << int(ModuleName::none);
        QTest::newRow("padded") << " embedding" << int(ModuleName::none);
    }
    void moduleNameFromKey()
    {
        QFETCH(QString, key);
        QFETCH(int, expected);
        QCOMPARE(int(Utils::getModuleNameFromString(key)), expected);
    }

    // One row per station, and every switch a row lists is one the master-data look-up knows: a
    // new station's row cannot name a switch that would silently never be asked for.
    void stationTableIsComplete()
    {
        // Sets drop duplicates, so two stations sharing a name or a home route would leave a set
        // smaller than the table, which the size checks at the end catch.
        QSet<QString> names, routes;
        for (ModuleName m : ModuleNames::values) {
            const StationRow* row = StationTable::find(m);
            // The value none stands for no station, so it must have no row, and it is skipped
            // before the row is dereferenced.
            if (m == ModuleName::none) {
                QCOMPARE(row, nullptr);
                continue;
            }
            // A failed QVERIFY returns from the test, so the lines below never use a null row.
            QVERIFY(row);
            QCOMPARE(ModuleNames::fromName(row->name), m);
            QVERIFY(!row->title.isEmpty() && !row->settingsTitle.isEmpty() && !row->flagWord.isEmpty());
            names.insert(row->name);
            routes.insert(row->homeRoute);
            for (const QString& flag : row->flags)
                QVERIFY2(MasterDataRepo::flagRow(flag, *row, {"41", "Surgical", 7}), qPrintable(flag));
        }
        // One less than the values because none has no row. The loop shows that each station has a
        // row; this count shows that the table holds no extra ones.
        QCOMPARE(StationTable::rows().size(), int(ModuleNames::values.size()) - 1);
        QCOMPARE(names.size(), StationTable::rows().size());
        QCOMPARE(routes.size(), StationTable::rows().size());
        QCOMPARE(StationTable::findByName("Grossing"), nullptr);
    }

    // The lookup ignores case, as the mixed-case and all-capitals texts show. "Grossing" names a
    // station and is not a status. Adding or removing a status means changing the 16 as well.
    void validStatusesAreLowerCaseLookups()
    {
        QCOMPARE(Utils::validStatuses().size(), 16);
        QVERIFY(Utils::isValidStatus("Processing"));
        QVERIFY(Utils::isValidStatus("SCREENING REVIEW - PENDING TESTS"));
        QVERIFY(!Utils::isValidStatus("Grossing"));
    }

    void previousState_data()
    {
        // The stations sit in modules.row.children. The first key is written "Grossing" while the
        // station's own name is "grossing", which makes the first row a test of matching without
        // regard to case.
        const QString config = R"({"modules":{"row":{"key":"row","children":[
            {"key":"Grossing","heading":"Grossing","previousState":"Accessioning"},
            {"key":"embedding","previousState":"Grossing"},
            {"key":"verification","previousState":"Receiving"}]}}})";
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("station");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("grossing, key in any case")
            << config << int(ModuleName::grossing) << std::optional<QString>("Accessioning");
        QTest::newRow("embedding") << config << int(ModuleName::embedding)
                                   << std::optional<QString>("Grossing");
        // The configuration does give "Receiving" for this station, yet the expected answer is an
        // empty text. That differs from the nullopt of the rows below, which means that no
        // previous state was found.
        QTest::newRow("verification is always empty")
            << config << int(ModuleName::verification) << std::optional<QString>("");
        QTest::newRow("microtomy without a child")
            << config << int(ModuleName::microtomy) << std::optional<QString>();
        QTest::newRow("no modules") << R"({"other":{}})" << int(ModuleName::grossing)
                                    << std::optional<QString>();
        // Broken JSON and a key that is a number must end as nullopt too, not as an exception.
        QTest::newRow("not JSON") << "{" << int(ModuleName::grossing) << std::optional<QString>();
        QTest::newRow("key of the wrong type") << R"({"modules":{"row":{"children":[{"key":5}]}}})"
                                               << int(ModuleName::grossing) << std::optional<QString>();
    }
    void previousState()
    {
        QFETCH(QString, json);
        QFETCH(int, station);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(Utils::getPreviousState(ModuleName(station), json), expected);
    }

    // If either list is empty the answer is "save". Otherwise the second list decides: it gives
    // "Finish" when each slide has at least one of its flags set, so {verified, unstainedDone}
    // passes, while a single open slide turns the answer into "Done". The spelling, including the
    // lower-case "save", is compared exactly.
    void saveActionType()
    {
        const Slide verified{true, false}, unstainedDone{false, true}, open{false, false};
        QCOMPARE(Utils::getSaveActionType<Slide>({}, {verified}), QString("save"));
        QCOMPARE(Utils::getSaveActionType<Slide>({verified}, {}), QString("save"));
        QCOMPARE(Utils::getSaveActionType<Slide>({verified}, {verified, verified}), QString("Finish"));
        QCOMPARE(Utils::getSaveActionType<Slide>({verified}, {verified, unstainedDone}), QString("Finish"));
        QCOMPARE(Utils::getSaveActionType<Slide>({verified}, {verified, open}), QString("Done"));
    }

    void printerNotConfigured()
    {
        // The screen has to exist before the popup is requested, as it is what records the request
        // for the checks below.
        test::ScopedScreen screen;
        Utils::printNotConfigPopup();
        // Checked before first() is called, which must not be used on an empty list.
        QCOMPARE(screen->popups.size(), 1);
        const PopupRequest& popup = screen->popups.first();
        QCOMPARE(popup.popupType, CommonPopupType::error);
        QCOMPARE(popup.title, std::optional<QString>("Printer Not Configured!"));
        QCOMPARE(popup.message,
                 QString("Go to Home -> Settings -> Device Settings to configure the printer."));
        QCOMPARE(popup.actions.size(), 1);
        QCOMPARE(popup.actions.first().label, QString("Close"));
        QVERIFY(!popup.showCloseIcon);
    }

    // "Yes (Override)" runs the action and leaves the question open until the action closes it.
    void overrideQuestionStaysOpenForTheAction()
    {
        test::ScopedScreen screen;
        // The answer is queued before the question is asked, so the popup is answered with the
        // override action during the call.
        screen->popupAnswers = {PopupAnswer{QString("override"), {}}};
        std::shared_ptr<PopupHandle> question;
        // The callback only keeps the handle and does not close it. That the question is still
        // open afterwards therefore comes from the popup's own keepOpen setting.
        Utils::showPreviousStateValidation([&](std::shared_ptr<PopupHandle> h) { question = h; });
        QVERIFY(question);
        QVERIFY(question->isOpen());
        const PopupRequest& popup = screen->popups.first();
        QVERIFY(popup.autoClose);
        QCOMPARE(popup.autoCloseSeconds, 3);
        QCOMPARE(popup.actions.at(0).label, QString("Yes (Override)"));
        QVERIFY(popup.actions.at(0).keepOpen);
        QCOMPARE(popup.actions.at(1).label, QString("No"));
        // The focus starts on "No", so overriding takes a deliberate choice.
        QVERIFY(popup.actions.at(1).autofocus);
        // Closing through the handle is the action's part of the bargain, and the same handle must
        // then report the question as closed.
        question->close();
        QVERIFY(!question->isOpen());
    }
};

QTEST_GUILESS_MAIN(TestStationHelpers)
#include "tst_station_helpers.moc"
