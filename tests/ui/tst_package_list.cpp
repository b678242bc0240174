// The Packages tab of the case-assembly home through the real widgets against the fake back end.

#include "AppHarness.h"
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/ThemeColors.h"
#include "view/case_assembly_module/case_assembly_home/PackageFilterPanel.h"
#include "view/case_assembly_module/case_assembly_home/PackageFilterWidgets.h"
#include "view/case_assembly_module/case_assembly_home/PackageListAndSearchView.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/EditPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageDetailsBloc.h"
#include "view/case_assembly_module/case_assembly_widgets/ToggleButton.h"
#include "view/shell/Navigator.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace test;

namespace {

// Drives the Packages tab by taps, typing and scrolling on the real widgets, then checks two
// things against each other: what the widgets show and which requests the fake back end has
// recorded. A fresh harness is started before a test and dropped after it, so stored packages and
// request counts begin anew. The helpers open the tab, work the filters and wait for the bloc to
// finish loading. Tests that count requests note the count first and compare with it later, after
// a wait long enough for a surplus request to show. Waiting is done by polling, since pages,
// dropdowns and the panel come and go over several turns of the event loop.
class Online final : public ConnectivityService {
public:
    // Both checks answer yes at once, so the tests do not depend on the network of the machine,
    // and a failing or slow request comes from a fault set on the fake back end.
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

const QString kList = QStringLiteral("/api/v1/caseassembly/getpackageslist");
const QString kSent = QStringLiteral("/api/v1/caseassembly/markassent");
// One route serves two lists, the pathologists and the ship-to locations. A fault set on it fails
// whichever is asked for next, and opening both panel rows counts as two requests.
const QString kPaths = QStringLiteral("/api/v2/masterdata/getpathologistsandaccounts");
const QString kCreators = QStringLiteral("/api/v2/masterdata/getassociatedusers");
const QString kDetails = QStringLiteral("/api/v1/caseassembly/getpackagedetails");

// The filter actions of the reload table.
enum class Act {
    statusFromDropdown,
    last48FromPill,
    last48InPanel,
    rangeInDropdown,
    rangeInPanelThenDone,
    numberThenDone,
    cancelKeepsNumber,
    removeOneOfTwoChips,
    removeOnlyChipWhileSent,
    clearAll
};

// The ids here return in the checks: account 5101 is the labAccountId of the list request, user
// 1001 is the creator entry shown as "My Packages", and organisation 101 has no couriers on the
// fake back end. A change here must be carried into those tests.
UserModel user()
{
    return UserModel::fromMap(
        QJsonObject{{"firstName", "Ines"},
                    {"lastName", "Varga"},
                    {"title", ""},
                    {"formattedDisplayName", "Ines Varga"},
                    {"commonKey", "ivarga"},
                    {"organizationName", "Lab One Pathology"},
                    {"userId", 1001},
                    {"organizationId", 101},
                    {"accountId", 5101},
                    {"locations", QJsonArray{QJsonObject{{"accountId", 5101}, {"organizationId", 101}}}},
                    {"error", ""}});
}

} // namespace

class TestPackageList : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    // Handed over by address in init() and taken back in cleanup() once the harness is gone, so it
    // has to live as long as the app does.
    Online m_online;

    Navigator& nav() { return m_app->window().navigator(); }
    // Null means that no such widget exists at the moment. Tests rely on that as the sign that a
    // dropdown has closed or a search has dropped an entry, so a null result is often the expected
    // one.
    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    void tap(QWidget* w) { test::tap(w); }
    void tap(const QString& name)
    {
        // Polls until the widget is there and visible, so a tap may directly follow the action
        // that builds its target. The name is the failure message, as the macro would otherwise
        // not tell which widget was missed.
        QTRY_VERIFY2(find<QWidget>(name) && find<QWidget>(name)->isVisible(), qPrintable(name));
        tap(find<QWidget>(name));
    }
    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    CaseAssemblyPackageBloc& bloc() { return m_app->composition().get<CaseAssemblyPackageBloc>(); }
    // Needs at least one recorded list request, as the result is used without a check. Wait for
    // the request count to rise before reading it, or the body of the previous request is
    // returned.
    QJsonObject lastList() { return backend().lastRequestTo(kList)->json(); }
    // Counts from the start of the harness, not from the last action. Tests keep the value in
    // "before" and expect, for example, before + 1.
    qsizetype listRequests() { return backend().requestsTo(kList).size(); }
    // Counts the loaded rows, not those in sight: Qt still reports a row as visible when it is
    // scrolled out of the viewport. Without the list view the count is 0, so it can be polled
    // before the screen is built.
    int rows()
    {
        auto* view = find<PackageListAndSearchView>("packageListAndSearchView");
        int n = 0;
        if (view)
            for (QWidget* w : view->findChildren<QWidget*>())
                if (w->objectName().startsWith("packageRow") && w->isVisible())
                    ++n;
        return n;
    }
    QWidget* row(int i) { return find<QWidget>(QStringLiteral("packageRow%1").arg(i)); }
    // The row index starts at 0 and the row has to exist, as neither the row nor its label is
    // checked for null. Wait on rows() before reading a cell.
    QString cell(int i, const QString& key) { return row(i)->findChild<QLabel*>("cell_" + key)->text(); }
    // Also passes at once when a request has not started yet. After an action, first wait for
    // something it causes, such as a new row count or request count, and call this afterwards.
    void idle() { QTRY_VERIFY(!bloc().state().isLoading && !bloc().state().isPaginating); }
    // The list opened and scrolled once: pages 1 and 2 in, 20 rows shown.
    void openTwoPages()
    {
        openPackages();
        scrollToEnd();
        // The rows are awaited before idle(): right after the scroll the bloc may not have begun
        // to page, and idle() alone could return with ten rows still shown.
        QTRY_COMPARE(rows(), 20);
        idle();
    }
    // The list scrolled to its end twice: pages 2 and 3 in, all 23 rows shown.
    void loadAllPages()
    {
        // Needs the first page loaded, as openPackages() leaves it. The 23 packages come in pages
        // of ten, so the row count goes from 10 to 20 and then to 23.
        scrollToEnd();
        QTRY_COMPARE(rows(), 20);
        idle();
        scrollToEnd();
        QTRY_COMPARE(rows(), 23);
        idle();
    }
    // The organisation's couriers: UPS only, so a package's stored UPS carrier goes out with 7202.
    static void useUpsCarrier()
    {
        // Looks the bloc up through CorvaLog::current(), so the app must have been started. The
        // source ignores the organisation id it is given and offers UPS to any organisation.
        CorvaLog::current().get<PackageDetailsBloc>().setCarrierSource(
            [](qint64) -> QCoro::Task<QList<OrganizationAttributesModel>> {
                OrganizationAttributesModel ups;
                ups.attributeName = QStringLiteral("UPS");
                ups.attributeID = 7202;
                co_return QList<OrganizationAttributesModel>{ups};
            });
    }
    void scrollToEnd()
    {
        auto* bar = find<QScrollArea>("packageListScroll")->verticalScrollBar();
        // The range of the bar is 0 until the rows are laid out and overflow the view. Setting the
        // value to 0 then would change nothing, no scroll would be signalled and no page asked
        // for.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
    }
    QPushButton* button(const QString& name) { return find<QPushButton>(name); }
    PackageFilterPanel* panel() { return find<PackageFilterPanel>("packageFilterPanel"); }
    void openPanel(packagefilters::PanelRow panelRow)
    {
        // The toggle also folds the panel, so it is tapped just when the panel is closed. That
        // lets a test call this twice in a row to go from one panel row to another and keep its
        // choices.
        if (!bloc().state().isFilterExpanded)
            tap("packageFilterToggle");
        // While the panel unfolds its rows are still moving or cut off, and a tap could miss them.
        QTRY_VERIFY(panel()->isVisible() && !panel()->isUnfolding());
        // The number in the object name is the value of the enum constant, so reordering PanelRow
        // works only as long as the panel names its rows the same way.
        tap(QStringLiteral("filterRow_%1").arg(int(panelRow)));
    }
    void typeNumber(const QString& text)
    {
        openPanel(packagefilters::PanelRow::packageNumber);
        auto* field = find<QLineEdit>("packageNumberField");
        // Clears what an earlier call left, so a second call replaces the text instead of adding
        // to it. Real key presses are used because QLineEdit signals textEdited for them but not
        // for setText().
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    void applyNumber(const QString& text)
    {
        typeNumber(text);
        tap("packageFilterDone");
        idle();
        // The panel folds away over a short time after "Done". Waiting until it is hidden keeps
        // the next tap from meeting a panel that is still closing.
        QTRY_VERIFY(!find<QWidget>("packageFilterPanel")->isVisible());
    }
    void pickStatus(const QString& status)
    {
        tap("packageStatusPill");
        QTRY_VERIFY(find<PillDropdown>("packageStatusDropdown"));
        // The status is written as in the entry's object name, "New" or "Sent". The request spells
        // the same choices "new" and "SENT", so compare request bodies with those.
        tap("statusEntry" + status);
        // Rows ignore taps while a dropdown is open, so a caller that goes on to tap a row depends
        // on this wait.
        QTRY_VERIFY(!find<PillDropdown>("packageStatusDropdown"));
        idle();
    }
    // A day of the shown month, tapped on the calendar itself.
    void tapDay(const QString& calendar, const QDate& day)
    {
        auto* cal = find<RangeCalendar>(calendar);
        QTRY_VERIFY(cal && cal->isVisible());
        // Turns the calendar to the month of the day first, since only the cells of the shown page
        // can be clicked.
        cal->setCurrentPage(day.year(), day.month());
        // The object name is the one QCalendarWidget gives its inner table, not one chosen by the
        // app.
        auto* view = cal->findChild<QTableView*>("qt_calendar_calendarview");
        QVERIFY(view);
        for (int r = 0; r < view->model()->rowCount(); ++r)
            for (int c = 0; c < view->model()->columnCount(); ++c) {
                const QModelIndex index = view->model()->index(r, c);
                // Takes the first cell whose text is the day's number. The grid can start with the
                // last days of the month before, so a day such as 30 may be found there first. The
                // callers use the 10th and the 12th, which do not occur among those leading days.
                if (index.data().toString() == QString::number(day.day())) {
                    // The click goes to the viewport, as that is where an item view receives mouse
                    // events and what visualRect() is measured in.
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
                    return;
                }
            }
        QFAIL("day not shown");
    }
    QStringList chips()
    {
        QList<QWidget*> shownChips;
        for (QWidget* w : find<QWidget>("packageChipRow")->findChildren<QWidget*>())
            if (w->objectName().startsWith("chip_") && w->isVisible())
                shownChips.append(w);
        // The order of findChildren() follows the widget tree, not the screen. Sorting by x gives
        // the values from left to right, so a test can compare the order of the chips as well as
        // their texts.
        std::sort(shownChips.begin(), shownChips.end(),
                  [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        QStringList out;
        for (QWidget* w : shownChips)
            out << w->findChild<QLabel*>("chipValue")->text();
        return out;
    }
    // The type is the end of the chip's object name, such as "shipTo" or "package". The close
    // button has the same name in the chips, so it is looked up inside its own chip.
    void tapChipClose(const QString& type)
    {
        QTRY_VERIFY(find<QWidget>("chip_" + type));
        tap(find<QWidget>("chip_" + type)->findChild<QToolButton*>("chipClose"));
    }

    // The window size decides how many pages load unasked. At 1280 by 800 the first ten rows
    // overflow the view and the list waits for a scroll. At 1920 by 1080 they fit and the second
    // page follows by itself.
    void startApp(QSize windowSize)
    {
        // make_unique builds the new harness before the assignment drops the old one. When an app
        // is already running, reset m_app first so that two of them do not exist at the same time.
        m_app = std::make_unique<AppHarness>(AppHarness::Options{
            .station = ModuleName::caseassembly,
            .workstation = "WS-CA-01",
            .user = user(),
            .laboratory = UserLocationModel::fromMap({{"organizationId", 101}, {"accountId", 5101}}),
            .windowSize = windowSize});
    }
    // The case-assembly home's Packages tab, its list shown.
    void openPackagesTab()
    {
        // Stops once the list view exists and says nothing about its rows. Tests where the first
        // request fails, or where more than ten rows load at once, start here instead of with
        // openPackages().
        nav().replaceAll(Routes::caseAssemblyHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        QTRY_VERIFY(find<QWidget>("tab_Packages"));
        tap(find<QWidget>("tab_Packages"));
        QTRY_VERIFY(find<PackageListAndSearchView>("packageListAndSearchView"));
    }
    void openPackages()
    {
        openPackagesTab();
        // Ten rows is the resting state at the window size set in init(). In a taller window the
        // count would run on to 20 and this comparison could miss its moment.
        QTRY_COMPARE(rows(), 10);
        idle();
    }

private slots:
    void init()
    {
        // The service is in place before the app starts, so requests made during start-up find it
        // too.
        Utils::setConnectivityService(&m_online);
        startApp({1280, 800});
    }
    void cleanup()
    {
        // Waits for the loader to go and for the harness to be idle, so that no request is under
        // way when the window and the back end are destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 10000);
        QVERIFY(m_app->waitUntilIdle());
        // The app goes before the connectivity service is taken back, so code still running in it
        // does not meet a missing service.
        m_app.reset();
        Utils::setConnectivityService(nullptr);
    }

    void firstRequestPagesAndRows()
    {
        openPackages();
        const QJsonObject body = backend().requestsTo(kList).first().json();
        QCOMPARE(body.value("status").toString(), QStringLiteral("new"));
        QCOMPARE(body.value("dateFilterType").toString(), QStringLiteral("24"));
        QCOMPARE(body.value("pageNumber").toInteger(), 1);
        QCOMPARE(body.value("labAccountId").toInteger(), 5101);
        // Unset filters are expected to be empty. A missing key reads as an empty string too, and
        // as 0 for the ids below, so this holds whether the request leaves a field out or sends it
        // blank.
        for (const QString key : {"packageNumber", "createdBy", "createdDate", "pathologist", "locationName",
                                  "sentDate", "createdDateFrom", "createdDateTo"})
            QCOMPARE(body.value(key).toString(), QString());
        QCOMPARE(body.value("pathologistUserId").toInteger(), 0);
        QCOMPARE(body.value("destinationAcctId").toInteger(), 0);
        QCOMPARE(button("packageStatusPill")->text(), QStringLiteral("New"));
        QCOMPARE(button("packageTimePill")->text(), QStringLiteral("Last 24 hrs"));
        QVERIFY(!find<QWidget>("packageClearAll")->isVisible());

        // The second package has no pathologist, ship-to or slides: "N/A" for blanks only.
        QCOMPARE(cell(1, "receiverUserName"), QStringLiteral("N/A"));
        QCOMPARE(cell(1, "destinationLocationName"), QStringLiteral("N/A"));
        // A count of zero is a value and shows as "0", unlike a missing name, which shows as
        // "N/A".
        QCOMPARE(cell(1, "countOfSlides"), QStringLiteral("0"));
        QVERIFY(!row(0)->findChild<QLabel*>("cell_receiverUserName")->font().italic());
        QVERIFY(row(0)->findChild<QToolButton*>("markPackageAsSent"));
        m_app->saveScreenshot("package_list");

        scrollToEnd();
        // The spinner row exists only while a page is being fetched, so it is looked for before
        // the new rows are awaited. After idle() it has to be gone again.
        QTRY_VERIFY(find<QLabel>("packageSpinnerRow"));
        QTRY_COMPARE(rows(), 20);
        idle();
        QVERIFY(!find<QLabel>("packageSpinnerRow"));
        // An explicit false status: grey italics.
        QVERIFY(row(6)->findChild<QLabel*>("cell_receiverUserName")->font().italic());
        scrollToEnd();
        QTRY_COMPARE(rows(), 23);
        idle();
        QCOMPARE(lastList().value("pageNumber").toInteger(), 3);
    }

    // "Last 24 hrs" and "Last 48 hrs" list the packages created that long ago or since, as the
    // back end's clock tells: the 23 of the last day, then two more of the day before; the package
    // of last week in neither.
    void timeRangesCountBackFromNow()
    {
        openPackages();
        // Scrolled to the end again on every try: the bar's end moves once the new rows are laid
        // out, and a page is only asked for at the end of the list.
        const auto allRows = [this](int expected) {
            auto* bar = find<QScrollArea>("packageListScroll")->verticalScrollBar();
            QTRY_VERIFY_WITH_TIMEOUT((bar->setValue(bar->maximum()), rows() == expected), 20000);
            idle();
        };
        // Gives the package numbers of the shown rows. At the first row whose date is unreadable
        // or too old it returns a list of one, holding that row, so the size check in the caller
        // fails.
        const auto numbersAndAges = [this](int hours) {
            QStringList numbers;
            // The extra 60 seconds make up for the shown date, which has no seconds. A package
            // created at 10:15:40 reads as 10:15, up to a minute older than it is. For 24 hours
            // the limit lies 86460 seconds back.
            const QDateTime since = QDateTime::currentDateTime().addSecs(-hours * 3600 - 60);
            for (int i = 0; i < rows(); ++i) {
                numbers << cell(i, "packageNumber");
                const QDateTime created =
                    QDateTime::fromString(cell(i, "createdDate"), "MM/dd/yyyy hh:mm AP");
                if (!created.isValid() || created < since)
                    return QStringList{cell(i, "packageNumber") + " " + cell(i, "createdDate")};
            }
            return numbers;
        };
        allRows(23);
        QStringList shown = numbersAndAges(24);
        QCOMPARE(shown.size(), 23);
        QVERIFY(!shown.contains("PKG-7024"));
        tap("packageTimePill");
        tap("dropdownLast48");
        QTRY_VERIFY(!find<PillDropdown>("packageTimeDropdown"));
        idle();
        // The count grows from 23 to 25 by PKG-7024 and PKG-7025, which lie between 24 and 48
        // hours back. That takes a third page of five rows, hence the repeated scrolling.
        allRows(25);
        shown = numbersAndAges(48);
        QCOMPARE(shown.size(), 25);
        QVERIFY(shown.contains("PKG-7024") && shown.contains("PKG-7025") && !shown.contains("PKG-7026"));
    }

    // Which actions ask for the list again, and the applied flag that follows.
    void reloadTable_data()
    {
        QTest::addColumn<Act>("act");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("applied");
        // A status alone is not an applied filter: the flag stays false for "Sent", and turns
        // false again when the last chip goes while "Sent" is kept. "Last 48 hrs" does set it,
        // although it shows no chip.
        QTest::newRow("status from the dropdown") << Act::statusFromDropdown << 1 << false;
        QTest::newRow("Last 48 hrs from the pill") << Act::last48FromPill << 1 << true;
        QTest::newRow("Last 48 hrs in the panel") << Act::last48InPanel << 1 << true;
        QTest::newRow("range in the dropdown") << Act::rangeInDropdown << 1 << true;
        QTest::newRow("range in the panel, then Done") << Act::rangeInPanelThenDone << 1 << true;
        QTest::newRow("package number, then Done") << Act::numberThenDone << 1 << true;
        // Zero requests here means that the typed number is kept but not sent. It goes out with
        // whatever request comes next.
        QTest::newRow("Cancel keeps the number") << Act::cancelKeepsNumber << 0 << false;
        QTest::newRow("one of two chips removed") << Act::removeOneOfTwoChips << 1 << true;
        QTest::newRow("the only chip removed while Sent") << Act::removeOnlyChipWhileSent << 1 << false;
        QTest::newRow("Clear All") << Act::clearAll << 1 << false;
    }
    void reloadTable()
    {
        QFETCH(Act, act);
        QFETCH(int, requests);
        QFETCH(bool, applied);
        openPackages();
        // A range in last month lies wholly in the past on whatever day the test runs. Only the
        // year and month are used, so in January this gives December of the year before, and on 31
        // March it gives February.
        const QDate month = QDate::currentDate().addMonths(-1);
        const QDate from(month.year(), month.month(), 10), to(month.year(), month.month(), 12);
        // Set-up of the chip rows.
        if (act == Act::removeOneOfTwoChips) {
            applyNumber("PKG-70");
            openPanel(packagefilters::PanelRow::shipTo);
            tap("shipEntry_6002");
            tap("packageFilterDone");
            idle();
            QTRY_COMPARE(chips(), (QStringList{"PKG-70", "North Lab"}));
        } else if (act == Act::removeOnlyChipWhileSent || act == Act::clearAll) {
            // "Sent" is picked before the number so that the two cases can be told apart: removing
            // the chip has to keep this status, while "Clear All" has to bring back "New".
            pickStatus("Sent");
            applyNumber("PKG-710");
            QTRY_COMPARE(chips(), QStringList{"PKG-710"});
        }
        // Taken after the set-up, whose own requests would otherwise be counted as the action's.
        const qsizetype before = listRequests();

        switch (act) {
        case Act::statusFromDropdown: {
            tap("packageStatusPill");
            QTRY_VERIFY(find<PillDropdown>("packageStatusDropdown"));
            // Under its pill, left edges aligned.
            QWidget* pill = button("packageStatusPill");
            QWidget* content = find<PillDropdown>("packageStatusDropdown")->content();
            QCOMPARE(content->mapTo(&m_app->window(), QPoint(0, 0)),
                     pill->mapTo(&m_app->window(), QPoint(0, pill->height())));
            tap("statusEntrySent");
            QTRY_VERIFY(!find<PillDropdown>("packageStatusDropdown"));
            QTRY_COMPARE(listRequests(), before + 1);
            QCOMPARE(lastList().value("status").toString(), QStringLiteral("SENT"));
            QCOMPARE(button("packageStatusPill")->text(), QStringLiteral("Sent"));
            break;
        }
        case Act::last48FromPill:
            tap("packageTimePill");
            tap("dropdownLast48");
            QTRY_VERIFY(!find<PillDropdown>("packageTimeDropdown"));
            QTRY_COMPARE(listRequests(), before + 1);
            QCOMPARE(lastList().value("dateFilterType").toString(), QStringLiteral("48"));
            // "Clear All" shows, with no chip.
            QTRY_VERIFY(find<QWidget>("packageClearAll")->isVisible());
            QCOMPARE(chips(), QStringList());
            break;
        case Act::last48InPanel:
            openPanel(packagefilters::PanelRow::createdDate);
            // A fixed time range in the panel is sent at once. A custom range there waits for
            // "Done", as the case further down shows.
            tap("panelLast48");
            QTRY_COMPARE(listRequests(), before + 1);
            QCOMPARE(lastList().value("dateFilterType").toString(), QStringLiteral("48"));
            break;
        case Act::rangeInDropdown:
            tap("packageTimePill");
            tap("dropdownSelectRange");
            tapDay("dropdownCalendar", from);
            QTRY_COMPARE(find<QLineEdit>("dropdownStartDate")->text(), from.toString("yyyy-MM-dd"));
            QCOMPARE(find<QLineEdit>("dropdownLastDate")->text(), QString());
            // One day is half a range and must send nothing. Waiting until the app is idle gives a
            // wrongly sent request the time to be recorded before the count is compared.
            QVERIFY(m_app->waitUntilIdle());
            QCOMPARE(listRequests(), before);
            // The second day completes the range, which closes the dropdown and sends the request
            // without a "Done".
            tapDay("dropdownCalendar", to);
            QTRY_VERIFY(!find<PillDropdown>("packageTimeDropdown"));
            QTRY_COMPARE(listRequests(), before + 1);
            QCOMPARE(lastList().value("dateFilterType").toString(), QStringLiteral("CustomRange"));
            QCOMPARE(lastList().value("createdDateFrom").toString(), from.toString("yyyy-MM-dd"));
            QCOMPARE(lastList().value("createdDateTo").toString(), to.toString("yyyy-MM-dd"));
            QTRY_COMPARE(chips(),
                         QStringList{from.toString("yyyy-MM-dd") + " - " + to.toString("yyyy-MM-dd")});
            break;
        case Act::rangeInPanelThenDone:
            openPanel(packagefilters::PanelRow::createdDate);
            tap("panelSelectRange");
            // The later day is tapped first on purpose. With the 12th and then the 10th, the
            // fields still have to read 10 as the start and 12 as the end.
            tapDay("panelCalendar", to);
            tapDay("panelCalendar", from);
            QTRY_COMPARE(find<QLineEdit>("panelLastDate")->text(), to.toString("yyyy-MM-dd"));
            QCOMPARE(find<QLineEdit>("panelStartDate")->text(), from.toString("yyyy-MM-dd"));
            QVERIFY(m_app->waitUntilIdle());
            QCOMPARE(listRequests(), before);
            tap("packageFilterDone");
            QTRY_COMPARE(listRequests(), before + 1);
            QCOMPARE(lastList().value("createdDateFrom").toString(), from.toString("yyyy-MM-dd"));
            QVERIFY(!bloc().state().isFilterExpanded);
            break;
        case Act::numberThenDone:
            openPanel(packagefilters::PanelRow::packageNumber);
            QVERIFY(!button("packageFilterDone")->isEnabled());
            // Three blanks count as no number, so "Done" stays disabled just as it is for an empty
            // field.
            typeNumber("   ");
            QVERIFY(!button("packageFilterDone")->isEnabled());
            typeNumber("PKG-7012");
            QVERIFY(button("packageFilterDone")->isEnabled());
            tap("packageFilterDone");
            QTRY_COMPARE(listRequests(), before + 1);
            QCOMPARE(lastList().value("packageNumber").toString(), QStringLiteral("PKG-7012"));
            QTRY_COMPARE(rows(), 1);
            break;
        case Act::cancelKeepsNumber:
            typeNumber("PKG-701");
            tap("packageFilterCancel");
            QTRY_VERIFY(!find<QWidget>("packageFilterPanel")->isVisible());
            break;
        case Act::removeOneOfTwoChips:
            tapChipClose("shipTo");
            QTRY_COMPARE(listRequests(), before + 1);
            // An account id of 0 stands for no ship-to filter, while the number filter set up
            // beside it stays in the request.
            QCOMPARE(lastList().value("destinationAcctId").toInteger(), 0);
            QCOMPARE(lastList().value("packageNumber").toString(), QStringLiteral("PKG-70"));
            QTRY_COMPARE(chips(), QStringList{"PKG-70"});
            break;
        case Act::removeOnlyChipWhileSent:
            tapChipClose("package");
            QTRY_COMPARE(listRequests(), before + 1);
            QCOMPARE(lastList().value("status").toString(), QStringLiteral("SENT"));
            QCOMPARE(lastList().value("packageNumber").toString(), QString());
            QTRY_VERIFY(!find<QWidget>("packageClearAll")->isVisible());
            break;
        case Act::clearAll:
            tap("packageClearAll");
            QTRY_COMPARE(listRequests(), before + 1);
            QCOMPARE(lastList().value("status").toString(), QStringLiteral("new"));
            QCOMPARE(lastList().value("packageNumber").toString(), QString());
            QCOMPARE(button("packageStatusPill")->text(), QStringLiteral("New"));
            break;
        }
        // The cases above go on as soon as the expected request is seen. Only after this wait
        // would a second one have been recorded, so the exact count is compared here. For Cancel
        // this is the sole check of the count.
        idle();
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(listRequests(), before + requests);
        QCOMPARE(bloc().state().isFilterApplied, applied);
    }

    // Choices left in the panel by Cancel go with the next request. When that is the scroll's next
    // page, it starts their own list from its first page: their page 2 appended to the shown list
    // would mix two lists and skip the first page of matches.
    void choicesLeftByCancelGoWithTheNextPage_data()
    {
        QTest::addColumn<bool>("status"); // else a package number
        QTest::newRow("status Sent") << true;
        QTest::newRow("package number") << false;
    }
    void choicesLeftByCancelGoWithTheNextPage()
    {
        QFETCH(bool, status);
        openPackages();
        const qsizetype before = listRequests();
        if (status) {
            openPanel(packagefilters::PanelRow::status);
            tap("panelStatusSent");
        } else {
            typeNumber("PKG-701");
        }
        tap("packageFilterCancel");
        QTRY_VERIFY(!find<QWidget>("packageFilterPanel")->isVisible());
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(listRequests(), before);

        // The scroll would normally ask for page 2. As the filters have changed since page 1 was
        // loaded, the checks below expect page 1 of the new list instead.
        scrollToEnd();
        QTRY_COMPARE(listRequests(), before + 1);
        idle();
        QCOMPARE(lastList().value("pageNumber").toInteger(), 1);
        QCOMPARE(lastList().value("status").toString(),
                 status ? QStringLiteral("SENT") : QStringLiteral("new"));
        QCOMPARE(lastList().value("packageNumber").toString(),
                 status ? QString() : QStringLiteral("PKG-701"));
        // Six packages are Sent and fit on one page. The number PKG-701 fills a first page of ten.
        // A larger count would mean that rows of the old list were kept.
        QTRY_COMPARE(rows(), status ? 6 : 10);
        for (int i = 0; i < rows(); ++i) {
            // The revert icon marks a row as one of a Sent list, so its presence on the rows shows
            // that none of the old list is left.
            if (status)
                QVERIFY(row(i)->findChild<QToolButton*>("revertPackage"));
            else
                QVERIFY2(cell(i, "packageNumber").startsWith("PKG-701"),
                         qPrintable(cell(i, "packageNumber")));
        }
    }

    // A name from the server shows its "&" on its entry.
    void entryShowsAnAmpersand()
    {
        // JSON objects and arrays are values, so the array taken out here is a copy. It has to be
        // put back into its object, and the object into the store, before the app asks for the
        // locations.
        QJsonObject assignment = backend().store().value("caseassembly/assignment").toObject();
        QJsonArray locations = assignment.value("locations").toArray();
        locations.append(QJsonObject{{"accountId", 6010},
                                     {"accountName", "Smith & Jones Lab"},
                                     {"accountType", "Hospital"},
                                     {"remoteLocationId", 0}});
        assignment.insert("locations", locations);
        backend().store().insert("caseassembly/assignment", assignment);
        openPackages();
        openPanel(packagefilters::PanelRow::shipTo);
        QTRY_VERIFY(find<QPushButton>("shipEntry_6010"));
        // A single "&" in a button's text marks a shortcut key and is not drawn. The comparison is
        // therefore with the text as shown, not with what text() returns.
        QCOMPARE(shownText(button("shipEntry_6010")), QStringLiteral("Smith & Jones Lab"));
    }

    void editorsListPickAndChip()
    {
        openPackages();
        openPanel(packagefilters::PanelRow::pathologist);
        // Active first; "Inactive" closed until opened.
        QTRY_VERIFY(find<QPushButton>("pathEntry_9001"));
        QCOMPARE(button("pathEntry_9004")->text(), QStringLiteral("Prof. Dr. Dev Rao"));
        // Entries of a closed section do not exist, rather than being hidden, so a null lookup is
        // the right check.
        QVERIFY(!find<QPushButton>("pathEntry_9003"));
        // Colours from General Settings.
        QTRY_VERIFY(button("pathEntry_9001")->styleSheet().contains("#ff2962ff", Qt::CaseInsensitive));
        tap("pathSectionInactive");
        QTRY_VERIFY(find<QPushButton>("pathEntry_9003"));
        QVERIFY(find<QPushButton>("pathEntry_9006")); // explicitly inactive
        QVERIFY(find<QPushButton>("pathEntry_9007")); // no flag
        QVERIFY(button("pathEntry_9003")->styleSheet().contains("#ffffd09c", Qt::CaseInsensitive));
        // Opening a section or browsing the entries is not a choice, so there is nothing yet for
        // "Done" to apply.
        QVERIFY(!button("packageFilterDone")->isEnabled());
        // Typed in capitals to show that the search ignores case: "ORTIZ" has to find "Dr. Ben
        // Ortiz".
        QTest::keyClicks(find<QLineEdit>("pathologistSearch"), "ORTIZ");
        // Waits until the search has taken effect, so that the tap that follows lands on the
        // narrowed list and not on an entry about to move.
        QTRY_VERIFY(!find<QPushButton>("pathEntry_9001"));
        tap("pathEntry_9002");
        QTRY_VERIFY(button("pathEntry_9002")->styleSheet().contains(ThemeColor::accentBlue));
        tap("packageFilterDone");
        QTRY_COMPARE(rows(), 7);
        QCOMPARE(lastList().value("pathologistUserId").toInteger(), 9002);
        QCOMPARE(lastList().value("pathologist").toString(), QStringLiteral("Dr. Ben Ortiz"));

        // Two choices in different panel rows are made before a single "Done". Both have to go out
        // in the same request, along with the pathologist applied earlier, which gives three
        // chips.
        openPanel(packagefilters::PanelRow::shipTo);
        tap("shipEntry_6002");
        openPanel(packagefilters::PanelRow::createdBy);
        // "My Packages" first, found by typing "my".
        QTRY_VERIFY(find<QPushButton>("creatorEntry_1001"));
        // The entry of the signed-in user is named "My Packages", but the chip made from it shows
        // the person's name.
        QCOMPARE(button("creatorEntry_1001")->text(), QStringLiteral("My Packages"));
        // The entries are placed once the list is laid out, a turn after they exist.
        QTRY_VERIFY(button("creatorEntry_1001")->x() < button("creatorEntry_1002")->x());
        QTest::keyClicks(find<QLineEdit>("createdBySearch"), "my");
        QTRY_VERIFY(!find<QPushButton>("creatorEntry_1002"));
        tap("creatorEntry_1001");
        tap("packageFilterDone");
        idle();
        QTRY_COMPARE(lastList().value("createdBy").toString(), QStringLiteral("1001"));
        QCOMPARE(lastList().value("destinationAcctId").toInteger(), 6002);
        QTRY_COMPARE(chips(), (QStringList{"Dr. Ben Ortiz", "North Lab", "Ines Varga"}));
        m_app->saveScreenshot("package_filters");

        // Each list is asked for once while the screen lives.
        openPanel(packagefilters::PanelRow::pathologist);
        openPanel(packagefilters::PanelRow::createdBy);
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(backend().requestsTo(kCreators).size(), 1);
        QCOMPARE(backend().requestsTo(kPaths).size(), 2); // pathologists, then locations
    }

    void errorBoxes_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("panelRow");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::newRow("pathologists")
            << kPaths << int(packagefilters::PanelRow::pathologist) << "pathologistError"
            << "Failed to load pathologists. Please try again.";
        QTest::newRow("locations") << kPaths << int(packagefilters::PanelRow::shipTo) << "shipToError"
                                   << "Failed to load reading locations. Please try again.";
        QTest::newRow("creators") << kCreators << int(packagefilters::PanelRow::createdBy) << "createdByError"
                                  << "Failed to load created by list. Please try again.";
    }
    void errorBoxes()
    {
        QFETCH(QString, route);
        QFETCH(int, panelRow);
        QFETCH(QString, box);
        QFETCH(QString, text);
        openPackages();
        // Set after the package list is in and before the panel row is opened, because the row's
        // own list is asked for on opening. The package list itself is not touched by the fault.
        backend().setFault(route, fake::Fault{.status = 500});
        openPanel(packagefilters::PanelRow(panelRow));
        QTRY_VERIFY(find<QWidget>(box) && find<QWidget>(box)->isVisible());
        QCOMPARE(find<QLabel>(box + "Text")->text(), text);
        QTRY_VERIFY(m_app->screen().currentSnackBar());
    }

    void untrackedCounts()
    {
        // Only ten packages are loaded at this point, yet the entry has to count 23, so the number
        // cannot come from the loaded rows alone.
        openPackages();
        // Every package lacks a tracking number: the count is the whole list's, not the page's.
        QCOMPARE(bloc().state().packageList.size(), 10);
        tap("packageStatusPill");
        QTRY_COMPARE(button("statusEntryNew")->text(), QStringLiteral("New (23)"));
        QCOMPARE(button("statusEntrySent")->text(), QStringLiteral("Sent"));
        tap("packageStatusPill"); // a second tap closes it
        QTRY_VERIFY(!find<PillDropdown>("packageStatusDropdown"));

        // Gives the stored packages tracking numbers behind the app's back. The changed rows go
        // back into their object and then into the store, since what value() returns is a copy.
        QJsonObject data = backend().store().value("caseassembly/packages").toObject();
        QJsonArray all = data.value("rows").toArray();
        for (qsizetype i = 0; i < all.size(); ++i) {
            QJsonObject r = all.at(i).toObject();
            r.insert("trackingNumber", QString("1Z" + QString::number(i)));
            all.replace(i, r);
        }
        data.insert("rows", all);
        backend().store().insert("caseassembly/packages", data);
        // Picking the status already in force still reloads the list, which brings in the first
        // ten rows with their new tracking numbers.
        pickStatus("New");
        idle();
        // A loaded row counts by its own tracking number, the rows not loaded yet still count.
        tap("packageStatusPill");
        // Of the 23 packages the ten loaded ones now have a tracking number, which leaves 23 - 10
        // = 13.
        QTRY_COMPARE(button("statusEntryNew")->text(), QStringLiteral("New (13)"));
        tap("packageStatusPill");
        QTRY_VERIFY(!find<PillDropdown>("packageStatusDropdown"));
        loadAllPages();
        tap("packageStatusPill");
        // With all 23 loaded the count is 0. The dropdown then leaves the number out, while the
        // panel below shows "(0)" for the same count.
        QTRY_COMPARE(button("statusEntryNew")->text(), QStringLiteral("New"));
        // A tap beside the dropdown closes it.
        QTest::mouseClick(find<PillDropdown>("packageStatusDropdown"), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!find<PillDropdown>("packageStatusDropdown"));
        openPanel(packagefilters::PanelRow::status);
        QCOMPARE(button("panelStatusNew")->text(), QStringLiteral("New (0)"));
        QCOMPARE(button("panelStatusSent")->text(), QStringLiteral("Sent (0)"));
        // The panel's status changes the rows' icons at once and asks for nothing until "Done".
        const qsizetype before = listRequests();
        tap("panelStatusSent");
        QTRY_VERIFY(row(0)->findChild<QToolButton*>("revertPackage"));
        QCOMPARE(button("packageStatusPill")->text(), QStringLiteral("Sent"));
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(listRequests(), before);
    }

    void markAsSentAndRevertSendStoredValues()
    {
        openTwoPages();
        // The package's stored carrier goes out with its courier's id.
        useUpsCarrier();
        const qsizetype before = listRequests();
        tap(row(0)->findChild<QToolButton*>("markPackageAsSent"));
        // Both marking and reverting append an entry to this array. Its size therefore counts the
        // requests that got through, and does not go down on a revert.
        QTRY_COMPARE(backend().store().value("caseassembly/sent").toArray().size(), 1);
        const QJsonObject sent = backend().store().value("caseassembly/sent").toArray().first().toObject();
        QCOMPARE(sent.value("packageId").toInteger(), 7001);
        QCOMPARE(sent.value("carrierId").toInteger(), 7202);
        QCOMPARE(sent.value("from").toString(), QStringLiteral("sent"));
        QCOMPARE(sent.value("recipientName").toString(), QStringLiteral("Front desk"));
        QCOMPARE(sent.value("address1").toString(), QStringLiteral("1 Main St"));
        QCOMPARE(sent.value("zip").toString(), QStringLiteral("73301"));
        QCOMPARE(sent.value("deliveryLocationId").toInteger(), 6001);
        // The loaded pages reload in order.
        QTRY_COMPARE(listRequests(), before + 2);
        idle();
        const auto requests = backend().requestsTo(kList);
        // With "before" requests recorded so far, the next one has the index "before", so these
        // two are the pages of the reload.
        QCOMPARE(requests.at(before).json().value("pageNumber").toInteger(), 1);
        QCOMPARE(requests.at(before + 1).json().value("pageNumber").toInteger(), 2);
        // Of the 22 packages left, the two reloaded pages hold 20. PKG-7001 is gone from the top
        // because it is no longer "new".
        QTRY_COMPARE(rows(), 20);
        QVERIFY(cell(0, "packageNumber") != QStringLiteral("PKG-7001"));

        pickStatus("Sent");
        // The six packages already Sent and the one just marked. Reverting it below brings the
        // count back to six.
        QTRY_COMPARE(rows(), 7);
        QCOMPARE(lastList().value("status").toString(), QStringLiteral("SENT"));
        QVERIFY(row(0)->findChild<QToolButton*>("revertPackage"));
        QVERIFY(!row(0)->findChild<QToolButton*>("markPackageAsSent"));
        QCOMPARE(cell(0, "packageNumber"), QStringLiteral("PKG-7001"));
        tap(row(0)->findChild<QToolButton*>("revertPackage"));
        QTRY_COMPARE(backend().store().value("caseassembly/sent").toArray().size(), 2);
        const QJsonObject reverted = backend().store().value("caseassembly/sent").toArray().last().toObject();
        QCOMPARE(reverted.value("from").toString(), QStringLiteral("revert"));
        QCOMPARE(reverted.value("recipientName").toString(), QStringLiteral("Front desk"));
        QTRY_COMPARE(rows(), 6);
    }

    // One press sends one request: pressed again while the package's stored values are read, or
    // while its request is out, the icon sends nothing more.
    void iconPressedTwiceSendsOnce_data()
    {
        QTest::addColumn<QString>("slow");
        QTest::newRow("stored values being read") << kDetails;
        QTest::newRow("request out") << kSent;
    }
    void iconPressedTwiceSendsOnce()
    {
        QFETCH(QString, slow);
        openPackages();
        // The delay widens the moment in which the second press has to be ignored: while the
        // stored values are fetched in one case, while the change itself is out in the other.
        backend().setFault(slow, fake::Fault{.delayMs = 500});
        // A guarded pointer, as a rebuilt row would delete its button. The check before the second
        // tap then fails plainly instead of the tap reaching a deleted widget. This package has no
        // carrier, so no courier has to be set up.
        QPointer<QToolButton> icon = row(1)->findChild<QToolButton*>("markPackageAsSent"); // no carrier
        tap(icon);
        // In this case the second press has to fall while the request is out, so the test first
        // sees that it has reached the back end.
        if (slow == kSent)
            QTRY_COMPARE(backend().requestsTo(kSent).size(), 1);
        QVERIFY(icon);
        tap(icon);
        QTRY_COMPARE(backend().store().value("caseassembly/sent").toArray().size(), 1);
        // Longer than the 500 ms delay, so a second request would have arrived by now.
        settle(800);
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(backend().store().value("caseassembly/sent").toArray().size(), 1);
    }

    // A change that succeeds while the list reloads after an earlier one is not lost: once that
    // reload is done the list reloads again, and ends as the back end has it.
    void changeDuringAReloadReloadsAgain()
    {
        openPackages();
        // The reload pauses 200 ms between pages. That leaves time to set the fault after its
        // first page has been asked for and before its second.
        bloc().setNextPageDelay(200);
        loadAllPages();
        useUpsCarrier();
        int successes = 0;
        auto& edit = m_app->composition().get<EditPackageBloc>();
        // Ends the connection when the test returns. It is declared after the counter that the
        // slot changes, so it is destroyed first and the slot cannot run on a dead variable.
        QObject watch;
        connect(&edit, &BlocBase::stateChanged, &watch,
                [&] { successes += std::holds_alternative<EditPackageSuccess>(edit.state()) ? 1 : 0; });
        const qsizetype before = listRequests();
        tap(row(1)->findChild<QToolButton*>("markPackageAsSent")); // PKG-7002
        QTRY_COMPARE(listRequests(), before + 1);
        // The reload's second page is held back while the first package of the list is sent.
        backend().setFault(kList, fake::Fault{.remaining = 1, .hold = true});
        QTRY_COMPARE(listRequests(), before + 2);
        QCOMPARE(cell(0, "packageNumber"), QStringLiteral("PKG-7001"));
        tap(row(0)->findChild<QToolButton*>("markPackageAsSent"));
        // Both changes have succeeded before the held page is let go, so the second one surely
        // falls within the first reload.
        QTRY_COMPARE(successes, 2);
        backend().releaseHeld(kList);
        // Pages 2 and 3 of the first reload, then pages 1 to 3 again.
        QTRY_COMPARE_WITH_TIMEOUT(listRequests(), before + 6, 10000);
        idle();
        QVERIFY(m_app->waitUntilIdle());
        const auto requests = backend().requestsTo(kList);
        // The first reload takes the indexes before to before + 2, one for each of three pages.
        // The second therefore starts at before + 3 and ends at before + 5.
        QCOMPARE(requests.at(before + 3).json().value("pageNumber").toInteger(), 1);
        QCOMPARE(requests.last().json().value("pageNumber").toInteger(), 3);
        QCOMPARE(listRequests(), before + 6);
        // 23 packages less the two now sent. Neither may come back from a page read before its
        // change.
        QCOMPARE(bloc().state().packageList.size(), 21);
        for (const CaseAssemblyPackageModel& p : bloc().state().packageList)
            QVERIFY(p.packageId != 7001 && p.packageId != 7002);
        QTRY_COMPARE(rows(), 21);
    }

    // On a tall screen the first page fits without scrolling: the list asks for the next pages
    // until it scrolls or holds every package, as no scroll could ask for them.
    void aListThatFitsAsksForTheNextPages()
    {
        m_app.reset();
        startApp({1920, 1080});
        // The row count does not rest at ten in this window, so the test cannot go through
        // openPackages().
        openPackagesTab();
        QTRY_COMPARE_WITH_TIMEOUT(rows(), 20, 10000);
        idle();
        QVERIFY(m_app->waitUntilIdle());
        // Pages 1 and 2, and then the list scrolls: the third waits for the scroll.
        QCOMPARE(listRequests(), 2);
        QVERIFY(find<QScrollArea>("packageListScroll")->verticalScrollBar()->maximum() > 0);
        scrollToEnd();
        QTRY_COMPARE(rows(), 23);
        idle();
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(listRequests(), 3);
    }

    // The reload's first page fails: the list shows its error, and the reload asks for no later
    // page, which would stand alone in the emptied list.
    void aFailedReloadAsksForNoLaterPage()
    {
        openTwoPages();
        useUpsCarrier();
        const qsizetype before = listRequests();
        // Only one request fails. A later page would succeed if it were asked for, and would show
        // up both in the request count and as rows.
        backend().setFault(kList, fake::Fault{.status = 500, .remaining = 1});
        tap(row(1)->findChild<QToolButton*>("markPackageAsSent"));
        QTRY_COMPARE(listRequests(), before + 1);
        QTRY_VERIFY(find<QLabel>("noRecordsFound") && find<QLabel>("noRecordsFound")->isVisible());
        // Leaves time for the pause between pages to pass, so that a wrongly asked page would be
        // recorded.
        QTest::qWait(300);
        idle();
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(listRequests(), before + 1);
        QCOMPARE(rows(), 0);
    }

    // A status picked while the list reloads after a row action replaces the list: the reload
    // asks for no further page of the status it started with.
    void statusPickedDuringAReloadGetsNoPageOfTheOldStatus()
    {
        openPackages();
        bloc().setNextPageDelay(200);
        loadAllPages();
        useUpsCarrier();
        const qsizetype before = listRequests();
        tap(row(0)->findChild<QToolButton*>("markPackageAsSent")); // PKG-7001
        QTRY_COMPARE(listRequests(), before + 1);
        // The reload's second page is held back while "Sent" is picked.
        backend().setFault(kList, fake::Fault{.remaining = 1, .hold = true});
        QTRY_COMPARE(listRequests(), before + 2);
        tap("packageStatusPill");
        QTRY_VERIFY(find<PillDropdown>("packageStatusDropdown"));
        tap("statusEntrySent");
        QTRY_COMPARE(listRequests(), before + 3);
        // Waits for isLoading alone and not for idle(), since the held page of the old reload is
        // still out at this point.
        QTRY_VERIFY(!bloc().state().isLoading);
        backend().releaseHeld(kList);
        idle();
        settle(800);
        QVERIFY(m_app->waitUntilIdle());
        const auto requests = backend().requestsTo(kList);
        // Index before is the first page of the old reload and before + 1 its held second page.
        // From before + 2 on, a request for any other status would belong to the reload that was
        // replaced.
        for (qsizetype i = before + 2; i < requests.size(); ++i)
            QCOMPARE(requests.at(i).json().value("status").toString(), QStringLiteral("SENT"));
        // The six packages Sent from the start and PKG-7001, marked a moment ago. The held page,
        // once released, must add none of its "new" rows.
        QCOMPARE(bloc().state().packageList.size(), 7);
        QTRY_COMPARE(rows(), 7);
        QCOMPARE(cell(0, "packageNumber"), QStringLiteral("PKG-7001"));
        for (int i = 0; i < rows(); ++i) {
            QVERIFY(row(i)->findChild<QToolButton*>("revertPackage"));
            QVERIFY(!row(i)->findChild<QToolButton*>("markPackageAsSent"));
        }
    }

    // The details page closed after a change reloads the list with its current filters, the chips
    // row shown; closed without one, it reloads nothing.
    void detailsClosedWithAChangeReloads_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("Home, nothing changed") << "packageDetailsHome" << false;
        QTest::newRow("Mark as Sent") << "packageDetailsMarkAsSent" << true;
    }
    void detailsClosedWithAChangeReloads()
    {
        QFETCH(QString, press);
        QFETCH(bool, reloads);
        openPackages();
        useUpsCarrier();
        QCOMPARE(cell(0, "packageNumber"), QStringLiteral("PKG-7001"));
        tap(row(0));
        QTRY_COMPARE(nav().currentRoute(), PackageListAndSearchView::kDetailsRoute);
        QTRY_VERIFY(find<QWidget>("packageSlidesTable"));
        // The details have to be loaded before the count is taken and a button is pressed, so that
        // later requests stem from the press.
        QVERIFY(m_app->waitUntilIdle());
        const qsizetype before = listRequests();
        tap(press);
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        settle(300);
        QVERIFY(m_app->waitUntilIdle());
        idle();
        // The reload after a change sets the applied flag even with the default filters, which is
        // why "Clear All" shows afterwards.
        QCOMPARE(bloc().state().isFilterApplied, reloads);
        if (!reloads) {
            QCOMPARE(listRequests(), before);
            return;
        }
        // The exact number of requests is left open here. What matters is that the list was asked
        // for again with its filters kept.
        QVERIFY(listRequests() > before);
        QCOMPARE(lastList().value("status").toString(), QStringLiteral("new"));
        QCOMPARE(lastList().value("pageNumber").toInteger(), 1);
        QTRY_VERIFY(find<QWidget>("packageClearAll")->isVisible());
        QTRY_VERIFY(rows() > 0 && cell(0, "packageNumber") != QStringLiteral("PKG-7001"));
    }

    // A refresh whose list starts with the package shown first still rebinds every row: under the
    // Lind filter every row is a Lind package, and a tap opens the package its row shows.
    void refreshStartingAlikeRebindsEveryRow()
    {
        openPackages();
        // This package has no pathologist, so it cannot be in the filtered list. If the second row
        // were left as it was, the tap at the end would open the wrong package.
        QCOMPARE(cell(1, "packageNumber"), QStringLiteral("PKG-7002"));
        openPanel(packagefilters::PanelRow::pathologist);
        QTRY_VERIFY(find<QPushButton>("pathEntry_9001"));
        tap("pathEntry_9001");
        tap("packageFilterDone");
        QTRY_COMPARE(lastList().value("pathologistUserId").toInteger(), 9001);
        idle();
        // A copy of the bloc's list, which the rows are compared with one by one.
        const QList<CaseAssemblyPackageModel> list = bloc().state().packageList;
        QCOMPARE(list.first().packageId, 7001); // the first row's package is the same as before
        QTRY_COMPARE(rows(), int(list.size()));
        for (int i = 0; i < rows(); ++i) {
            QCOMPARE(cell(i, "packageNumber"), list.at(i).packageNumber);
            QCOMPARE(cell(i, "receiverUserName"), QStringLiteral("Dr. Ada Lind"));
        }
        // Rows ignore taps while the panel is open, so the tap below would otherwise lead nowhere.
        QTRY_VERIFY(!bloc().state().isFilterExpanded); // "Done" closed the panel
        tap(row(1));
        QTRY_COMPARE(nav().currentRoute(), PackageListAndSearchView::kDetailsRoute);
        QTRY_VERIFY(backend().lastRequestTo(kDetails));
        QCOMPARE(backend().lastRequestTo(kDetails)->query.queryItemValue("packageId"),
                 QString::number(list.at(1).packageId));
    }

    // The box icon sends the stored carrier with its courier's id; a carrier no courier of the
    // organisation has is refused rather than sent as id 0.
    void boxIconSendsTheStoredCarriersId()
    {
        openPackages();
        // The couriers belong to organisation 1001.
        UserModel courierUser = user();
        // Couriers are looked up by the organisation of the signed-in user, so changing that user
        // is enough to give the package's carrier a match.
        courierUser.organizationId = 1001;
        result(SessionManager::instance().setUserDetails(courierUser));
        applyNumber("PKG-7012");
        QTRY_COMPARE(rows(), 1);
        tap(row(0)->findChild<QToolButton*>("markPackageAsSent"));
        QTRY_COMPARE(backend().store().value("caseassembly/sent").toArray().size(), 1);
        const QJsonObject sent = backend().store().value("caseassembly/sent").toArray().first().toObject();
        QCOMPARE(sent.value("packageId").toInteger(), 7012);
        QCOMPARE(sent.value("carrierId").toInteger(), 7201);
        QCOMPARE(sent.value("courireName").toString(), QStringLiteral("FedEx"));
        idle();

        // Organisation 101 has no couriers: "FedEx" names none.
        result(SessionManager::instance().setUserDetails(user()));
        // The package was marked as sent above, so it is now found under "Sent" and carries the
        // revert icon.
        pickStatus("Sent");
        applyNumber("PKG-7012");
        QTRY_COMPARE(rows(), 1);
        tap(row(0)->findChild<QToolButton*>("revertPackage"));
        // Read in one step: on a slow run the bar can be gone between two looks.
        const auto shownSnack = [this] {
            QWidget* bar = m_app->screen().currentSnackBar();
            auto* message = bar ? bar->findChild<QLabel*>("snackBarMessage") : nullptr;
            return message ? message->text() : QString();
        };
        QTRY_COMPARE(shownSnack(), QStringLiteral("Select a carrier"));
        QVERIFY(m_app->waitUntilIdle());
        // Still the one entry from the first half: the refused revert has sent nothing.
        QCOMPARE(backend().store().value("caseassembly/sent").toArray().size(), 1);
    }

    // "Filter by" unfolds the panel downwards, and folds it away again.
    void filterPanelUnfoldsAndFolds()
    {
        // Slowed down so that the test sees the panel mid-way.
        PackageFilterPanel::unfoldMs = 3000;
        // The duration is static and would slow down the tests that follow. The guard sets it back
        // to 300 even when a failed check leaves the test early.
        const auto restore = qScopeGuard([] { PackageFilterPanel::unfoldMs = 300; });
        openPackages();
        tap("packageFilterToggle");
        QTRY_VERIFY(panel()->isVisible());
        QVERIFY(panel()->isUnfolding());
        // The panel unfolds by raising its maximum height, so halfway through the limit is below
        // the height that its content asks for.
        QVERIFY(panel()->maximumHeight() < panel()->sizeHint().height());
        QTRY_VERIFY_WITH_TIMEOUT(!panel()->isUnfolding(), 10000);
        // Once open, the limit is lifted altogether, so the panel can grow when a row with more
        // content is opened.
        QCOMPARE(panel()->maximumHeight(), QWIDGETSIZE_MAX);
        QVERIFY(panel()->height() >= panel()->minimumSizeHint().height());
        tap("packageFilterToggle");
        QTRY_VERIFY(!bloc().state().isFilterExpanded);
        // isUnfolding() is true while folding as well, and the panel stays visible until that is
        // over, although the bloc already counts it as closed.
        QVERIFY(panel()->isVisible() && panel()->isUnfolding());
        QTRY_VERIFY_WITH_TIMEOUT(!panel()->isVisible(), 10000);
        QVERIFY(!panel()->isUnfolding());
    }

    void rowTapsWithPanelOrDropdownOpen()
    {
        openPackages();
        tap("packageFilterToggle");
        QTRY_VERIFY(bloc().state().isFilterExpanded);
        tap(row(0));
        // Gives a wrongly started navigation time to happen before the route is checked.
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        // Opening a dropdown closes the panel; the rows then ignore taps until it closes.
        tap("packageTimePill");
        QTRY_VERIFY(!bloc().state().isFilterExpanded);
        QVERIFY(find<PillDropdown>("packageTimeDropdown"));
        tap(row(0));
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        tap("packageTimePill");
        QTRY_VERIFY(!find<PillDropdown>("packageTimeDropdown"));
        tap(row(0));
        QTRY_COMPARE(nav().currentRoute(), PackageListAndSearchView::kDetailsRoute);
        QTRY_VERIFY(find<QLabel>("packageDetailsNumber"));
        QTRY_COMPARE(find<QLabel>("packageDetailsNumber")->text(), QStringLiteral("PKG-7001"));
    }

    void failedRefreshShowsItsError()
    {
        // Set before the tab is opened, so the first request of the list is the one to fail.
        // openPackages() would wait in vain for ten rows.
        backend().setFault(kList, fake::Fault{.status = 500});
        openPackagesTab();
        QTRY_VERIFY(find<QLabel>("noRecordsFound") && find<QLabel>("noRecordsFound")->isVisible());
        QTRY_VERIFY(m_app->screen().currentSnackBar());
    }

    void closingWhileAPageIsOutOrADropdownIsOpen()
    {
        openPackages();
        tap("packageStatusPill");
        QTRY_VERIFY(find<PillDropdown>("packageStatusDropdown"));
        scrollToEnd();
        // The screen has to be left while the page is still out, so this waits for paging to begin
        // and not for it to end.
        QTRY_VERIFY(bloc().state().isPaginating);
        nav().replaceAll(Routes::selectModule);
        QTRY_VERIFY(!find<PillDropdown>("packageStatusDropdown"));
        settle(1500);
        // The bloc belongs to the app and not to the screen, so the page asked for before leaving
        // still arrives and is added: 10 + 10 = 20.
        QCOMPARE(bloc().state().packageList.size(), 20);
    }
};

QTEST_MAIN(TestPackageList)
#include "tst_package_list.moc"
