// The bulk scan screen through its real widgets against the fake back end: scans into the screen
// and the current-scans overlay, the hand-over to verification, the slide table, search,
// grouping, Finish and its save, the countdown, and the exit question.
#include "AppHarness.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "app/StartUp.h"
#include "app/services/SessionHooks.h"
#include "app/services/SessionWatch.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/services/local_box/LocalBoxService.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkItemDelegate.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeFailedDropdown.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeListView.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeTableHeader.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeValidationPopUp.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/CaseAssembleBulkScanView.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkModeListModel.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkModeTable.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkPackageBar.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkValidationRules.h"
#include "view/case_assembly_module/case_assembly_home/CaseAssemblyScaningPage.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHandOffs.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHomeBloc.h"
#include "view/case_assembly_module/case_assembly_widgets/ToggleButton.h"
#include "view/shell/Navigator.h"

#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

using test::tap;

using namespace test;

Q_DECLARE_METATYPE(BulkListGroupBy)

namespace {

class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

const QString kCaseInfo = QStringLiteral("/api/v1/caseassembly/getcaseinfo");
const QString kSave = QStringLiteral("/api/v1/caseassembly/savescannedslides");
const QString kBulkSlides = QStringLiteral("/api/v1/caseassembly/getallslidesforbulkscan");
const QString kCaseSlides = QStringLiteral("/api/v1/caseassembly/caseslidesinfo");

UserModel user()
{
    return UserModel::fromMap(
        QJsonObject{{"firstName", "Ines"},
                    {"lastName", "Okafor"},
                    {"title", ""},
                    {"formattedDisplayName", "Okafor, Ines"},
                    {"organizationName", "Lab One Pathology"},
                    {"userId", 1001},
                    {"organizationId", 101},
                    {"accountId", 5101},
                    {"locations", QJsonArray{QJsonObject{{"accountId", 5101}, {"organizationId", 101}}}},
                    {"error", ""}});
}

const QString kValidation = QStringLiteral("/api/v1/caseassembly/runvalidation");

// Keeps the assignment request; nothing opens.
class RecordingPathAssignment final : public PathAssignmentOpener {
public:
    using PathAssignmentOpener::show;
    void show(ShowPathAssignmentDialogEvent event) override { requests.append(std::move(event)); }
    QList<ShowPathAssignmentDialogEvent> requests;
};

} // namespace

class TestCaseAssemblyBulk : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    Online m_online;
    QTemporaryDir m_appData;

    Navigator& nav() { return m_app->window().navigator(); }
    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    CaseAssemblyBulkBloc& bulk() { return m_app->composition().get<CaseAssemblyBulkBloc>(); }
    QJsonArray saves() { return backend().store().value("caseassembly/saved").toArray(); }
    CurrentBulkScanOverlay* overlay()
    {
        return qobject_cast<CurrentBulkScanOverlay*>(OverlayDialog::topRoute(&m_app->window()));
    }
    QString snack()
    {
        QWidget* bar = m_app->screen().currentSnackBar();
        if (!bar)
            return QString();
        QStringList texts;
        for (QLabel* label : bar->findChildren<QLabel*>())
            texts << label->text();
        return texts.join(' ');
    }
    void scanner(const QString& code, QWidget* target)
    {
        QTest::keyClicks(target, code);
        QTest::keyClick(target, Qt::Key_Return);
    }
    BulkModeListView* list() { return find<BulkModeListView>("bulkList"); }
    // The slides the list shows, by label.
    QStringList cards()
    {
        QStringList out;
        BulkModeListView* l = list();
        if (!l || !l->isVisible())
            return out;
        for (int i = 0; i < l->listModel()->rowCount(); ++i)
            if (!l->listModel()->row(i).header)
                out << l->listModel()->row(i).entry.item.slideSequenceLabel;
        out.sort();
        return out;
    }
    QStringList groupHeaders()
    {
        QStringList out;
        for (int i = 0; list() && i < list()->listModel()->rowCount(); ++i)
            if (list()->listModel()->row(i).header)
                out << list()->listModel()->row(i).title;
        return out;
    }
    // Taps the painted control of the first card of a label, as a finger would.
    void tapInCard(const QString& label, QRect (BulkModeListView::*control)(int) const)
    {
        const int row = list()->listModel()->rowOfLabel(label);
        QVERIFY2(row >= 0, qPrintable(label));
        list()->scrollTo(list()->listModel()->index(row));
        const QRect rect = (list()->*control)(row);
        QVERIFY2(rect.isValid(), qPrintable(label));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void chooseGrouping(const QString& label)
    {
        tap(find<QWidget>("bulkGroupBy")->findChild<QPushButton*>("packageGroupByButton"));
        QPushButton* option = nullptr;
        QTRY_VERIFY((option = find<QPushButton>("packageGroupByOption_" + label)) && option->isVisible());
        tap(option);
    }
    QList<BulkEntry> boxEntries(const QString& label)
    {
        return m_app->composition().get<BulkScanLocalSource>().findItemsByLabelId(label);
    }
    // The bulk screen pushed over a plain route, with the box loaded but no home ever shown.
    void openWithoutHome(const QVariantMap& args)
    {
        bulk().add(FetchBulkListRequested{false});
        QTRY_VERIFY(!bulk().state().originalBoxList.isEmpty() && !bulk().state().isLoading);
        nav().replaceAll(kProbeRoute);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        nav().push(Routes::caseAssemblyBulk, args);
        QTRY_VERIFY(find<QLineEdit>("bulkScanField"));
    }
    // A slide through the screen's field and the overlay's "Next", validated.
    void scanAndNext(const QString& label)
    {
        scanner(label, find<QLineEdit>("bulkScanField"));
        QTRY_VERIFY(overlay());
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_VERIFY(bulk().pendingVerifyList.isEmpty() && !bulk().isBusy());
    }
    // The same, without waiting for the validation.
    void scanAndNextWithoutWaiting(const QString& label)
    {
        scanner(label, find<QLineEdit>("bulkScanField"));
        QTRY_VERIFY(overlay());
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
    }
    QPushButton* popupButton(const QString& text)
    {
        if (OverlayDialog* top = OverlayDialog::topRoute(&m_app->window()))
            for (QPushButton* b : top->findChildren<QPushButton*>())
                if (b->text() == text)
                    return b;
        return nullptr;
    }
    static inline const QString kProbeRoute = QStringLiteral("bulkTestProbe");

    // The home in bulk mode with the box loaded, then the bulk screen opened with `first`.
    void openBulk(const QString& first)
    {
        nav().replaceAll(Routes::caseAssemblyHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        QTRY_VERIFY(find<ToggleButton>("caseAssemblyModeToggle"));
        QTRY_VERIFY(!bulk().state().originalBoxList.isEmpty());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QTRY_VERIFY(!bulk().state().isLoading);
        // The validation reads the home's override rule: the home is loaded first.
        QTRY_VERIFY(std::holds_alternative<CaseAssemblyHomeLoadedState>(
            m_app->composition().get<CaseAssemblyHomeBloc>().state()));
        nav().push(Routes::caseAssemblyBulk, {{Routes::scanDataArg, first}});
        QTRY_VERIFY(find<QLineEdit>("bulkScanField"));
        QTRY_VERIFY(overlay());
        QCOMPARE(find<QLineEdit>("bulkScanField")->text(), QString());
    }
    QPushButton* finishButton()
    {
        return find<QWidget>("bulkFinish")->findChild<QPushButton*>("finishButton");
    }
    QLineEdit* overlayField() { return overlay()->findChild<QLineEdit*>("bulkOverlayScanField"); }

private slots:
    void initTestCase()
    {
        // The bulk box is a local store: it needs the application's data folder.
        QVERIFY(m_appData.isValid());
        qputenv("APPDATA", m_appData.path().toLocal8Bit());
        LocalBoxService::reset();
        result(StartUp::prepareStores());
    }
    void init()
    {
        Navigator::registerRoute(kProbeRoute, [](const QVariantMap&) {
            auto* probe = new QLabel(QStringLiteral("probe"));
            probe->setObjectName(kProbeRoute);
            return probe;
        });
        Utils::setConnectivityService(&m_online);
        CurrentBulkScanOverlayOpener::tickMs = 1000 * 1000; // the tests tick by hand
        m_app = std::make_unique<AppHarness>(AppHarness::Options{
            .station = ModuleName::caseassembly,
            .workstation = "WS-CA-01",
            .user = user(),
            .laboratory = UserLocationModel::fromMap({{"organizationId", 101}, {"accountId", 5101}})});
    }
    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_app->screen().soundsUnderWay() == 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 10000);
        QVERIFY(m_app->waitUntilIdle());
        // The box reload that leaving the screen starts ends before the next test's box.
        QTRY_VERIFY_WITH_TIMEOUT(!bulk().state().isLoading && !m_app->screen().isLoaderVisible(), 10000);
        m_app.reset();
        Utils::setConnectivityService(nullptr);
    }

    // The status block is the one place a row tells its slide: a label too long for one line goes
    // on two, so two slides of one case and stain never show the same cut text.
    void slidesOfOneCaseShowTheirOwnLabels()
    {
        QJsonArray slides = backend().store().value("bulkscan/expected").toArray();
        for (qsizetype i = 0; i < slides.size(); ++i) {
            QJsonObject s = slides[i].toObject();
            if (s["slideSequenceLabel"] == "B24-1;A;1;1" || s["slideSequenceLabel"] == "B24-1;A;1;2") {
                s["displayLabel"] = s["slideSequenceLabel"] == "B24-1;A;1;1" ? "A1-10 H&E" : "A1-11 H&E";
                slides[i] = s;
            }
        }
        backend().store().insert("bulkscan/expected", slides);
        openBulk("B24-1;A;1;1");
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        scanAndNext("B24-1;A;1;2");
        QTRY_COMPARE(cards(), QStringList({"B24-1;A;1;1", "B24-1;A;1;2"}));
        QFont font = list()->font();
        font.setPointSizeF(11);
        list()->setFont(font);
        QVERIFY(m_app->waitUntilIdle());
        BulkModeListModel* model = list()->listModel();
        const auto status = [&](const QString& label) {
            const QRect row = list()->visualRect(model->index(model->rowOfLabel(label)));
            const QRect block = BulkItemDelegate::columnRects(row, BulkListGroupBy::byAll).at(0);
            return list()->viewport()->grab(block).toImage();
        };
        QVERIFY(status("B24-1;A;1;1") != status("B24-1;A;1;2"));
    }

    // The table's columns per grouping: keys, titles and widths at a row 1200 wide. The header row's
    // first column is narrower by its inset, so every later column starts where the card's does;
    // the failed button's column is there in every row, with a button or without.
    void tableColumns_data()
    {
        QTest::addColumn<BulkListGroupBy>("groupBy");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<int>>("widths");
        // 1200 less the insets (2 x 4), status 47, priority 47 and the failed button 180, less the
        // fixed keys; the rest is shared.
        QTest::newRow("All") << BulkListGroupBy::byAll
                             << QStringList{"Digital", "Scan ID", "Pathologist", "Facility",
                                            "Stain",   "Jars",    "Blocks",      "Slides"}
                             << QList<int>{47, 47, 87, 130, 163, 163, 163, 60, 70, 80, 180};
        QTest::newRow("Pathologist") << BulkListGroupBy::byPathologist
                                     << QStringList{"Digital", "Scan ID", "Facility", "Stain",
                                                    "Jars",    "Blocks",  "Slides"}
                                     << QList<int>{47, 47, 87, 130, 245, 245, 60, 70, 80, 180};
        QTest::newRow("Case") << BulkListGroupBy::byCase
                              << QStringList{"Digital", "Pathologist", "Facility", "Stain",
                                             "Jars",    "Blocks",      "Slides"}
                              << QList<int>{47, 47, 87, 207, 207, 207, 60, 70, 80, 180};
    }
    void tableColumns()
    {
        QFETCH(BulkListGroupBy, groupBy);
        QFETCH(QStringList, titles);
        QFETCH(QList<int>, widths);
        QStringList shown;
        for (const QString& key : BulkModeTable::getFilteredBulkModeTableKeys(groupBy))
            shown << BulkModeTable::title(key);
        QCOMPARE(shown, titles);
        QCOMPARE(BulkModeTable::buildBulkModeTableColumnWidths(groupBy, 1200, false).values(), widths);
        QList<int> header = widths;
        header[0] = 37;
        QCOMPARE(BulkModeTable::buildBulkModeTableColumnWidths(groupBy, 1200, true).values(), header);
        const QList<QRect> cells = BulkItemDelegate::columnRects(QRect(0, 0, 1200, 60), groupBy);
        int x = BulkModeTable::kHeaderInset;
        for (int i = 0; i < header.size(); ++i) {
            if (i > 0)
                QCOMPARE(cells.at(i).left(), x);
            x += header.at(i);
        }
        QCOMPARE(BulkModeTable::title("cPTCodes"), QString("N/A"));
    }

    // What a card draws of its record.
    void cardRules()
    {
        BulkScanItem s;
        s.caseId = 7;
        s.slideSequenceLabel = "L1";
        s.verifiedSlides = 2;
        s.slidesCount = 5;
        s.facilityName = " null ";
        QCOMPARE(bulktable::cellText(s, "verifiedSlides"), QString("2/5"));
        QCOMPARE(bulktable::cellText(s, "facilityName"), QString("N/A"));
        QCOMPARE(bulktable::cellText(s, "jars"), QString("0"));
        // Grouped by case, an empty accession number is the group "N/A".
        BulkEntry a{"k1", s};
        BulkEntry b{"k2", s};
        b.item.accessionNumber = "B24-1";
        const QList<BulkModeGroupingInfo> groups = bulktable::groupItems({a, b, a}, BulkListGroupBy::byCase);
        QCOMPARE(groups.size(), 2);
        QCOMPARE(bulktable::groupTitle(groups.at(0)), QString("N/A (2)"));
        QCOMPARE(groups.at(0).backgroundColor, QString("#FFFFFF"));
        // Only findings typed exactly "Message" count; the button of a duplicate shows 1, an
        // isolated slide shows none.
        ValidationResultModal r;
        r.slideLabelId = "L1";
        r.rulesResults = {
            ValidationRuleResult{"Message", "x", "x"}, ValidationRuleResult{"Message", "y", "y"},
            ValidationRuleResult{"message", "z", "z"}, ValidationRuleResult{"Assign", "x", "x"}};
        const QMap<qint64, QList<ValidationResultModal>> results{{7, {r}}};
        QCOMPARE(bulktable::errorMessageCount(s, results), 2);
        QCOMPARE(bulkvalidation::failedButtonCount(s, results), 2);
        s.isDuplicateSlide = true;
        QCOMPARE(bulkvalidation::failedButtonCount(s, results), 1);
        s.isIsolated = true;
        QCOMPARE(bulkvalidation::failedButtonCount(s, results), 0);
        // The priority marker and the colour texts.
        QCOMPARE(bulktable::priorityColour("None|None"), std::optional<Utils::Argb>());
        QCOMPARE(bulktable::priorityColour(""), std::optional<Utils::Argb>());
        QCOMPARE(bulktable::priorityColour("STAT| White "), std::optional<Utils::Argb>());
        QCOMPARE(bulktable::priorityColour("STAT|Red"), std::optional<Utils::Argb>(0xFFFF0000));
        QCOMPARE(bulktable::priorityColour("STAT|#E15353"), std::optional<Utils::Argb>(0xDD000000));
        QCOMPARE(bulktable::colourOf("#005A9E"), std::optional<Utils::Argb>(0xFF005A9E));
        QCOMPARE(bulktable::colourOf("80112233"), std::optional<Utils::Argb>(0x80112233));
        QCOMPARE(bulktable::colourOf(""), std::optional<Utils::Argb>());
        QCOMPARE(bulktable::colourOf("#"), std::optional<Utils::Argb>());
        QCOMPARE(bulktable::colourOf("#GG0000"), std::optional<Utils::Argb>());
        QCOMPARE(CurrentBulkScanOverlay::accessionShown("B24-1 X"), QString("B24-1"));
    }

    // The card's cells, colours and controls as the list draws them; the Digital switch changes
    // the saved mark, and a slide of a case without digital pathology ignores the tap.
    void cardsAndTheDigitalSwitch()
    {
        openBulk("B24-7;A;1;1"); // case 80006: Dr. Mara Quint, priority none
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_VERIFY(!bulk().isBusy() && cards() == QStringList{"B24-7;A;1;1"});
        scanAndNext("Q77-1;A;1;1"); // no slide: a barcode mismatch, no digital pathology
        QTRY_COMPARE(cards().size(), 2);
        BulkModeListModel* model = list()->listModel();
        const int slide = model->rowOfLabel("B24-7;A;1;1");
        const int mismatch = model->rowOfLabel("Q77-1;A;1;1");
        QCOMPARE(bulktable::cellText(model->row(slide).entry.item, "verifiedSlides"), QString("1/5"));
        QVERIFY(!model->isFailedLook(slide));
        QVERIFY(model->isFailedLook(mismatch)); // light red, with its failed button
        QCOMPARE(model->failedCount(mismatch), 1);
        QVERIFY(list()->failedButtonRect(mismatch).isValid());
        QVERIFY(!list()->failedButtonRect(slide).isValid());
        // With or without a button, every row's columns are where the header's are.
        const QList<QRect> header = find<BulkModeTableHeader>("bulkTableHeader")->columnRects();
        const QList<QRect> row =
            BulkItemDelegate::columnRects(list()->visualRect(model->index(slide)), BulkListGroupBy::byAll);
        for (int i = 1; i < row.size(); ++i)
            QCOMPARE(row.at(i).left(), header.at(i).left());
        m_app->saveScreenshot("bulk_cards");

        tapInCard("Q77-1;A;1;1", &BulkModeListView::switchRect);
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!boxEntries("Q77-1;A;1;1").first().item.isDigitalSlide);
        tapInCard("B24-7;A;1;1", &BulkModeListView::switchRect);
        QTRY_VERIFY(boxEntries("B24-7;A;1;1").first().item.isDigitalSlide);
        QTRY_VERIFY(model->row(model->rowOfLabel("B24-7;A;1;1")).entry.item.isDigitalSlide);
        // Tapped again it is off again; once more on, and that is what the save sends.
        tapInCard("B24-7;A;1;1", &BulkModeListView::switchRect);
        QTRY_VERIFY(!boxEntries("B24-7;A;1;1").first().item.isDigitalSlide);
        tapInCard("B24-7;A;1;1", &BulkModeListView::switchRect);
        QTRY_VERIFY(boxEntries("B24-7;A;1;1").first().item.isDigitalSlide);
        // Settle the mismatch (Remove from its popup), then Finish.
        tapInCard("Q77-1;A;1;1", &BulkModeListView::failedButtonRect);
        QTRY_VERIFY(qobject_cast<BulkModeValidationPopUp*>(OverlayDialog::topRoute(&m_app->window())));
        tap(OverlayDialog::topRoute(&m_app->window())
                ->findChild<QToolButton*>("bulkValidationAction_remove"));
        QTRY_COMPARE(cards(), QStringList{"B24-7;A;1;1"});
        QTRY_VERIFY(bulk().failedCountForSave() == 0 && !bulk().isBusy());
        tap(finishButton());
        QTRY_COMPARE(saves().size(), 1);
        const QJsonArray sent = saves().first().toObject().value("scannedSlideDetails").toArray();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().toObject().value("isDigitalSlide"), QJsonValue(true));
    }

    // The list paints the rows on screen and builds no widget per row, however long it is; a
    // case being validated shows its cards as the shimmer.
    void longListPaintsOnlyWhatIsShown()
    {
        openWithoutHome({{Routes::scanDataArg, QString()}});
        // 600 verified slides straight into the box, as a long run leaves it.
        BulkScanLocalSource& local = m_app->composition().get<BulkScanLocalSource>();
        QList<BulkScanItem> run;
        for (int i = 0; i < 600; ++i) {
            BulkScanItem item;
            item.caseId = 70000 + i / 5;
            item.accessionNumber = QStringLiteral("L24-%1").arg(i / 5);
            item.slideSequenceLabel = QStringLiteral("L24-%1;A;1;%2").arg(i / 5).arg(i % 5 + 1);
            item.slideMaterialId = 700000 + i;
            item.isSlideVerified = true;
            item.slidesCount = 5;
            run.append(item);
        }
        QVERIFY(local.saveInitialSlides(run));
        bulk().add(SearchVerifiedListRequested{QString(), false});
        QTRY_COMPARE(list()->listModel()->rowCount(), 600);
        // The rows are laid out on the next turn of the event loop, the scroll bar with them.
        QTRY_VERIFY(list()->verticalScrollBar()->isVisible() && list()->verticalScrollBar()->maximum() > 0);
        BulkItemDelegate* delegate = list()->itemDelegateOfCards();
        const int onScreen = list()->viewport()->height() / BulkItemDelegate::kRowHeight + 2;
        for (int at :
             {0, list()->verticalScrollBar()->maximum() / 2, list()->verticalScrollBar()->maximum()}) {
            list()->verticalScrollBar()->setValue(at);
            delegate->resetPaintedRows();
            list()->viewport()->repaint();
            QVERIFY(delegate->paintedRows() > 0);
            QVERIFY2(delegate->paintedRows() <= onScreen,
                     qPrintable(QString::number(delegate->paintedRows())));
        }
        QVERIFY(list()->viewport()->findChildren<QWidget*>().isEmpty());

        // Another grouping starts at the top; a redraw with the same grouping stays where it is.
        QScrollBar* bar = list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        chooseGrouping("Case");
        QTRY_VERIFY(!groupHeaders().isEmpty());
        const auto scrolling = [this] {
            for (auto* animation : list()->findChildren<QPropertyAnimation*>())
                if (animation->state() != QAbstractAnimation::Stopped)
                    return true;
            return false;
        };
        QTRY_COMPARE(bar->value(), 0);
        QTRY_VERIFY(!scrolling()); // its value reads 0 a little before its end
        bar->setValue(bar->maximum() / 2);
        const int kept = bar->value();
        list()->showRecords(bulk().state().verifiedList, bulk().state());
        QCoreApplication::processEvents(); // the scroll would start from a zero timer
        QVERIFY(!scrolling());
        QCOMPARE(bar->value(), kept);
        chooseGrouping("All");
        QTRY_VERIFY(groupHeaders().isEmpty());
        QTRY_COMPARE(bar->value(), 0);

        // A case under validation: its cards shimmer, the others stay.
        backend().setFault(kValidation, fake::Fault{.delayMs = 1500, .remaining = 1});
        list()->verticalScrollBar()->setValue(0);
        scanAndNextWithoutWaiting("B24-11;A;1;1");
        QTRY_VERIFY(bulk().state().validateIds.contains(80010));
        BulkModeListModel* model = list()->listModel();
        QTRY_VERIFY(model->rowOfLabel("B24-11;A;1;1") >= 0);
        QVERIFY(model->isShimmer(model->rowOfLabel("B24-11;A;1;1")));
        QVERIFY(!model->isShimmer(model->rowOfLabel("L24-0;A;1;1")));
        m_app->saveScreenshot("bulk_shimmer");
        QTRY_VERIFY_WITH_TIMEOUT(!bulk().isBusy(), 5000);
        QVERIFY(!model->isShimmer(model->rowOfLabel("B24-11;A;1;1")));
    }

    // Exit asks whenever a slide is verified, also under a search that shows none.
    void exitAsksWhateverTheSearch()
    {
        openBulk("B24-23;A;1;1");
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_COMPARE(cards(), QStringList{"B24-23;A;1;1"});
        QTest::keyClicks(find<QLineEdit>("bulkSearchField"), "ZZZ");
        QTRY_VERIFY(find<QLabel>("bulkMessage")->isVisible());
        QVERIFY(bulk().state().verifiedList.isEmpty());
        tap(find<QToolButton>("bulkHomeIcon"));
        QTRY_VERIFY(popupButton("No"));
        QCOMPARE(nav().currentRoute(), Routes::caseAssemblyBulk);
        tap(popupButton("No"));
        QTRY_VERIFY(!OverlayDialog::topRoute(&m_app->window()));
        QCOMPARE(bulk().hasVerifiedRun(), true);
    }

    // A tab change and an empty search show the whole list again, whatever search came before.
    void tabsAndEmptySearchRefreshTheList()
    {
        openBulk("B24-24;A;1;1");
        scanner("B24-25;A;1;1", overlayField()); // another case: the first is handed over
        QTRY_COMPARE(bulk().state().verifiedList.size(), 1);
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_COMPARE(cards().size(), 2);
        QTRY_VERIFY(!bulk().isBusy());
        auto* search = find<QLineEdit>("bulkSearchField");
        // The search box looks as the package's does: as high as "Group By", its magnifier first.
        QCOMPARE(search->height(), find<QWidget>("bulkGroupBy")->height());
        QCOMPARE(search->actions().size(), 1);
        QTest::keyClicks(search, "B24-25");
        QTRY_COMPARE(cards(), QStringList{"B24-25;A;1;1"});
        // To the failed tab and back: the field is emptied, and the list is whole again.
        tap(find<BulkModeFailedDropdown>("bulkFailedChip"));
        QTRY_COMPARE(bulk().state().currentTab, BulkModeTab::failed);
        QCOMPARE(search->text(), QString());
        QTRY_COMPARE(bulk().state().searchQuery, QString());
        tap(find<QPushButton>("bulkScannedChip"));
        QTRY_COMPARE(bulk().state().currentTab, BulkModeTab::scanned);
        QTRY_COMPARE(cards().size(), 2);
        QCOMPARE(find<QPushButton>("bulkScannedChip")->text(), QString("Scanned  2"));
    }

    // A scan typed into the overlay whose look-up is still out when "Next" closes the overlay is
    // verified once it lands: a new overlay shows it and hands it over.
    void overlayScanLandingAfterTheOverlayClosed()
    {
        ShownTexts shown;
        openBulk("B24-26;A;1;1");
        backend().setFault(kCaseSlides, fake::Fault{.delayMs = 800, .remaining = 1});
        scanner("X24-900;A;1;1", overlayField()); // known to the back end only
        QTRY_COMPARE(backend().requestsTo(kCaseSlides).size(), 1);
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_COMPARE(bulk().state().verifiedList.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(overlay() && bulk().state().currentVerifiedSlide->item.slideSequenceLabel ==
                                                  "X24-900;A;1;1",
                                 5000);
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_COMPARE(cards(), QStringList({"B24-26;A;1;1", "X24-900;A;1;1"}));
        QVERIFY(!shown.seen(CaseAssemblyBulkBloc::kMismatch));
    }

    // Two quick scans of a label only the back end knows: one look-up, one overlay, one slide
    // handed over once.
    void twoQuickScansOneOverlay()
    {
        openWithoutHome({{Routes::scanDataArg, QString()}});
        backend().setFault(kCaseSlides, fake::Fault{.delayMs = 600, .remaining = 1});
        scanner("X24-900;A;1;1", find<QLineEdit>("bulkScanField"));
        scanner("X24-900;A;1;1", find<QLineEdit>("bulkScanField"));
        QTRY_VERIFY_WITH_TIMEOUT(overlay(), 5000);
        QVERIFY(m_app->waitUntilIdle());
        int shown = 0;
        for (auto* o : m_app->window().findChildren<CurrentBulkScanOverlay*>())
            shown += o->isVisible() && !o->isClosing();
        QCOMPARE(shown, 1);
        QCOMPARE(backend().requestsTo(kCaseSlides).size(), 1);
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_VERIFY(!bulk().isBusy());
        QCOMPARE(cards(), QStringList{"X24-900;A;1;1"});
        QCOMPARE(boxEntries("X24-900;A;1;1").size(), 1);
    }

    // A full reload that runs while the screen opens: the loader shows, and a scan waits for the
    // new box instead of being swapped away by it.
    void scansWaitForAReload()
    {
        openWithoutHome({{Routes::scanDataArg, QString()}});
        nav().pop();
        QTRY_COMPARE(nav().currentRoute(), kProbeRoute);
        // The closed screen ends its run (and reloads the box) once it is gone.
        QTRY_VERIFY(m_app->window().findChildren<CaseAssembleBulkScanView*>().isEmpty());
        QTRY_VERIFY(!bulk().state().isLoading && !m_app->screen().isLoaderVisible());
        backend().setFault(kBulkSlides, fake::Fault{.delayMs = 1000, .remaining = 1});
        // As the package details do when they open, before "Add Slide".
        bulk().add(FetchBulkListRequested{false});
        nav().push(Routes::caseAssemblyBulk, {{Routes::scanDataArg, QString()}});
        QTRY_VERIFY(find<QLineEdit>("bulkScanField"));
        QVERIFY(m_app->screen().isLoaderVisible());
        scanner("B24-27;A;1;1", find<QLineEdit>("bulkScanField"));
        QTRY_VERIFY_WITH_TIMEOUT(overlay(), 5000);
        QVERIFY(!bulk().state().isLoading);
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_VERIFY(!bulk().isBusy() && !m_app->screen().isLoaderVisible());
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(cards(), QStringList{"B24-27;A;1;1"});
        QCOMPARE(boxEntries("B24-27;A;1;1").size(), 1);
        QVERIFY(boxEntries("B24-27;A;1;1").first().item.isSlideVerified);
    }

    // Finish is refused while a validation is out, and sends the run once however often it is
    // pressed.
    void finishOnceAndNotBeforeTheVerdicts()
    {
        openBulk("B24-28;A;1;1");
        backend().setFault(kValidation, fake::Fault{.delayMs = 1500, .remaining = 1});
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_VERIFY(!bulk().state().validateIds.isEmpty());
        tap(finishButton());
        QTRY_COMPARE(snack(), CaseAssemblyBulkBloc::kFinishValidation);
        QTRY_VERIFY(finishButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!bulk().isBusy(), 5000);
        QCOMPARE(saves().size(), 0);

        backend().setFault(kSave, fake::Fault{.delayMs = 400, .remaining = 1});
        tap(finishButton());
        QVERIFY(!finishButton()->isEnabled());
        tap(finishButton());
        QTRY_COMPARE(snack(), CaseAssemblyBulkBloc::kSaved);
        QVERIFY(!finishButton()->isEnabled());
        tap(finishButton()); // within the 800 ms before the screen closes
        // A scan then belongs to no save: it is refused, not taken into a run about to close.
        scanner("B24-28;A;1;1", find<QLineEdit>("bulkScanField"));
        QTRY_COMPARE(snack(), CaseAssemblyBulkBloc::kScanAfterSave);
        QVERIFY(!overlay());
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(saves().size(), 1);
    }

    // A repeat dropped from the overlay leaves the verified slide as it was, no duplicate.
    void repeatDroppedFromTheOverlayIsNoDuplicate()
    {
        openBulk("B24-29;A;1;1");
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_VERIFY(!bulk().isBusy());
        scanner("B24-29;A;1;1", find<QLineEdit>("bulkScanField"));
        QTRY_VERIFY(overlay() && overlay()->findChild<QToolButton*>("bulkOverlayDuplicateClose"));
        tap(overlay()->findChild<QToolButton*>("bulkOverlayDuplicateClose"));
        QTRY_VERIFY(!overlay());
        QVERIFY(m_app->waitUntilIdle());
        QTRY_VERIFY(!bulk().isBusy());
        const QList<BulkEntry> entries = boxEntries("B24-29;A;1;1");
        QCOMPARE(entries.size(), 1);
        QVERIFY(!entries.first().item.isDuplicateSlide);
        QCOMPARE(bulk().failedCountForSave(), 0);
    }

    // A barcode mismatch re-scanned onto a label already verified is another physical slide: it
    // gets an entry of its own, the verified one stays as it was, and both are duplicates.
    void mismatchRescannedOntoAVerifiedLabel()
    {
        openBulk("B24-31;A;1;2");
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_VERIFY(!bulk().isBusy());
        const BulkEntry verified = boxEntries("B24-31;A;1;2").first();
        scanAndNext("Q31-1;A;1;X");
        QTRY_COMPARE(cards().size(), 2);
        tapInCard("Q31-1;A;1;X", &BulkModeListView::failedButtonRect);
        BulkModeValidationPopUp* popup = nullptr;
        QTRY_VERIFY(
            (popup = qobject_cast<BulkModeValidationPopUp*>(OverlayDialog::topRoute(&m_app->window()))));
        scanner("B24-31;A;1;2", popup->rescanField());
        QTRY_VERIFY(boxEntries("Q31-1;A;1;X").isEmpty());
        QTRY_VERIFY(!bulk().isBusy());
        const QList<BulkEntry> entries = boxEntries("B24-31;A;1;2");
        QCOMPARE(entries.size(), 2);
        for (const BulkEntry& e : entries) {
            QVERIFY(e.item.isSlideVerified && e.item.isDuplicateSlide);
            if (e.key == verified.key)
                QCOMPARE(e.item.verifiedSlides, verified.item.verifiedSlides);
        }
        QVERIFY(entries.first().key == verified.key || entries.last().key == verified.key);
    }

    // The session ends with a verified run: it is saved first, then the user is signed out; a
    // save that fails keeps the user signed in with the run.
    void sessionEndSavesTheRunFirst()
    {
        SessionWatch::instance().reset();
        SessionWatch::instance().setSessionEndLimitMs(4000);
        openBulk("B24-32;A;1;1");
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_VERIFY(!bulk().isBusy() && bulk().state().verifiedList.size() == 1);

        backend().setFault(kSave, fake::Fault{.status = 500, .remaining = 1});
        detach(SessionWatch::instance().sessionExpiredLogOut(true), "test");
        QTRY_COMPARE_WITH_TIMEOUT(snack(), CaseAssemblyBulkBloc::kSaveFailed, 8000);
        QTRY_VERIFY(!SessionWatch::instance().isEndingSession());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QCOMPARE(nav().currentRoute(), Routes::caseAssemblyBulk);
        QVERIFY(result(SessionManager::instance().getUserDetails()));
        QCOMPARE(bulk().state().verifiedList.size(), 1);
        QVERIFY(finishButton()->isEnabled());

        detach(SessionWatch::instance().sessionExpiredLogOut(true), "test");
        QTRY_COMPARE_WITH_TIMEOUT(nav().routeNames(), QStringList{Routes::login}, 10000);
        QCOMPARE(saves().size(), 1);
        QCOMPARE(saves().first().toObject().value("scannedSlideDetails").toArray().size(), 1);
        QVERIFY(!result(SessionManager::instance().getUserDetails()));
        SessionWatch::instance().reset();
    }

    // "Next" shows its countdown beside a drawn alarm clock: no glyph the bundled fonts lack.
    void nextCountdownDrawsItsClock()
    {
        openBulk("B24-1;A;1;1");
        CurrentBulkScanOverlay* o = overlay();
        auto* next = o->findChild<QPushButton*>("bulkOverlayNext");
        auto* alarm = next->findChild<QLabel*>("bulkOverlayNextAlarm");
        auto* seconds = next->findChild<QLabel*>("bulkOverlayNextSeconds");
        QVERIFY(alarm && !alarm->pixmap().isNull());
        QCOMPARE(seconds->text(), QString("5"));
        o->tick();
        QCOMPARE(seconds->text(), QString("4"));
        for (QLabel* part : next->findChildren<QLabel*>())
            for (const QChar c : part->text())
                QVERIFY2(part->fontMetrics().inFont(c), qPrintable(part->text()));
        QTRY_VERIFY2(
            next->width() >= next->layout()->sizeHint().width(),
            qPrintable(QString("%1 < %2").arg(next->width()).arg(next->layout()->sizeHint().width())));
        saveArtefact(o->grab(), "bulk_overlay_next");
        tap(next);
        QTRY_VERIFY(!overlay());
    }

    // Slides scanned into an open overlay reach the box only when it closes: the overlay counts
    // the case's slides it holds itself, a label scanned again once.
    void overlayCountsItsOwnScans()
    {
        const auto shown = [this](const char* name) {
            QTextDocument text;
            text.setHtml(overlay()->findChild<QLabel*>(name)->text());
            return text.toPlainText().simplified();
        };
        openBulk("B24-3;A;1;1");
        QCOMPARE(shown("bulkOverlaySlides"), QString("Slides 1/5"));
        const QList<std::pair<QString, int>> scans{
            {"B24-3;A;1;2", 2}, {"B24-3;A;1;3", 3}, {"B24-3;A;1;2", 3}};
        for (const auto& [label, count] : scans) {
            scanner(label, overlayField());
            QTRY_COMPARE(bulk().state().currentVerifiedSlide->item.slideSequenceLabel, label);
            QCOMPARE(shown("bulkOverlaySlides"), QString("Slides %1/5").arg(count));
            QCOMPARE(shown("bulkOverlayAccession"), QString("Accession #: B24-3 (%1)").arg(count));
        }
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_VERIFY(!bulk().isBusy());
    }

    void bulkRoadScanOverlayVerifySave()
    {
        openBulk("  B24-1;A;1;1 ");
        CurrentBulkScanOverlay* o = overlay();
        QCOMPARE(o->remainingSeconds(), 5);
        QCOMPARE(o->findChild<QLabel*>("bulkOverlayPath")->text(), QString("Dr. Mara Quint"));
        o->tick();
        QCOMPARE(o->remainingSeconds(), 4);
        scanner("B24-1;A;1;2", overlayField());
        QTRY_COMPARE(bulk().currentScanList.size(), 2);
        QCOMPARE(o->remainingSeconds(), 5); // restarted by a new slide
        o->tick();
        scanner("B24-1;A;1;2", overlayField()); // the same label again: no restart
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(o->remainingSeconds(), 4);
        scanner("B24-1;A;1;3", overlayField());
        QTRY_COMPARE(bulk().currentScanList.size(), 3);
        // Another case: the first three are handed over, the overlay stays.
        scanner("B24-2;A;1;1", overlayField());
        QTRY_COMPARE(bulk().state().verifiedList.size(), 3);
        QCOMPARE(overlay(), o);
        QCOMPARE(bulk().currentScanList.size(), 1);
        QCOMPARE(o->findChild<QLabel*>("bulkOverlayPath")->text(),
                 QString("N/A")); // case 80001: no pathologist
        m_app->saveScreenshot("bulk_overlay");
        tap(o->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_COMPARE(cards(), QStringList({"B24-1;A;1;1", "B24-1;A;1;2", "B24-1;A;1;3", "B24-2;A;1;1"}));
        QTRY_VERIFY(!bulk().isBusy());
        QCOMPARE(backend().requestsTo(kValidation).size(), 2); // one per case

        // Search: two quick keystrokes, one search 400 ms later.
        auto* search = find<QLineEdit>("bulkSearchField");
        QTest::keyClicks(search, "B24-2");
        QTRY_COMPARE(cards(), QStringList({"B24-2;A;1;1"}));
        search->clear();
        QTRY_COMPARE(cards().size(), 4);
        QTest::keyClicks(search, "ZZZ");
        QTRY_VERIFY(find<QLabel>("bulkMessage")->isVisible());
        QCOMPARE(find<QLabel>("bulkMessage")->text(), CaseAssembleBulkScanView::kNotFound);
        search->clear();
        QTRY_COMPARE(cards().size(), 4);

        // Grouped by case: a header per case with its count, and no "Scan ID" column.
        chooseGrouping("Case");
        QTRY_COMPARE(groupHeaders(), QStringList({"B24-1 (3)", "B24-2 (1)"}));
        QVERIFY(!find<BulkModeTableHeader>("bulkTableHeader")->titles().contains("Scan ID"));
        m_app->saveScreenshot("bulk_grouped_by_case");
        chooseGrouping("Pathologist");
        QTRY_COMPARE(groupHeaders(), QStringList({"N/A (1)", "Dr. Mara Quint (3)"}));
        QVERIFY(!find<BulkModeTableHeader>("bulkTableHeader")->titles().contains("Pathologist"));
        chooseGrouping("All");
        QTRY_VERIFY(groupHeaders().isEmpty());
        QCOMPARE(find<BulkModeTableHeader>("bulkTableHeader")->titles().size(), 8);

        const qsizetype reloads = backend().requestsTo(kBulkSlides).size();
        tap(finishButton());
        QTRY_COMPARE(saves().size(), 1);
        const QJsonObject body = saves().first().toObject();
        QCOMPARE(body.value("labOrgId"), QJsonValue("101"));
        QCOMPARE(body.value("scannedSlideDetails").toArray().size(), 4);
        QVERIFY(!body.contains("packageId"));
        QTRY_COMPARE(snack(), CaseAssemblyBulkBloc::kSaved);
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        QTRY_VERIFY(backend().requestsTo(kBulkSlides).size() > reloads);
        QCOMPARE(saves().size(), 1);
    }

    void countdownClosesAndDuplicateBlocksFinish()
    {
        openBulk("B24-3;A;1;1");
        CurrentBulkScanOverlay* o = overlay();
        for (int expected : {4, 3, 2, 1}) {
            o->tick();
            QCOMPARE(o->remainingSeconds(), expected);
            QCOMPARE(o->findChild<QLabel*>("bulkOverlayNextSeconds")->text(), QString::number(expected));
        }
        QVERIFY(overlay());
        o->tick();
        QTRY_VERIFY(!overlay());
        QTRY_COMPARE(cards(), QStringList({"B24-3;A;1;1"}));
        QTRY_VERIFY(!bulk().isBusy());

        // The same slide again: a duplicate; a barrier tap hands it over.
        auto* field = find<QLineEdit>("bulkScanField");
        scanner("B24-3;A;1;1", field);
        QTRY_VERIFY(overlay());
        QTest::mouseClick(overlay(), Qt::LeftButton, {}, QPoint(5, overlay()->height() - 5));
        QTRY_VERIFY(!overlay());
        QTRY_COMPARE(bulk().state().verifiedList.size(), 2);
        QTRY_VERIFY(!bulk().isBusy());
        QTRY_COMPARE(find<QLabel>("bulkFailedCount")->text(), QString("2"));
        tap(finishButton());
        QTRY_COMPARE(snack(), CaseAssemblyBulkBloc::kFinishValidation);
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(saves().size(), 0);

        // Once more: the duplicate tile's close icon drops that scan and closes only the overlay.
        scanner("B24-3;A;1;1", field);
        QTRY_VERIFY(overlay() && overlay()->findChild<QToolButton*>("bulkOverlayDuplicateClose"));
        tap(overlay()->findChild<QToolButton*>("bulkOverlayDuplicateClose"));
        QTRY_VERIFY(!overlay());
        QCOMPARE(nav().currentRoute(), Routes::caseAssemblyBulk);
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(bulk().currentScanList.isEmpty());
        QCOMPARE(bulk().state().verifiedList.size(), 2);

        // Exit asks while slides are verified; "No" stays, "Yes" leaves.
        tap(find<QToolButton>("bulkHomeIcon"));
        QTRY_VERIFY(popupButton("No"));
        tap(popupButton("No"));
        QTRY_VERIFY(!OverlayDialog::topRoute(&m_app->window()));
        QCOMPARE(nav().currentRoute(), Routes::caseAssemblyBulk);
        tap(find<QToolButton>("bulkHomeIcon"));
        QTRY_VERIFY(popupButton("Yes"));
        tap(popupButton("Yes"));
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        QTRY_VERIFY(bulk().state().verifiedList.isEmpty());
    }

    void savedClosesOnlyItsOwnRoute()
    {
        openBulk("B24-21;A;1;1");
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_VERIFY(!bulk().isBusy() && !bulk().state().verifiedList.isEmpty());
        tap(finishButton());
        QTRY_COMPARE(snack(), CaseAssemblyBulkBloc::kSaved);
        // Another route covers the screen before the 800 ms are over: it stays.
        nav().push(kProbeRoute);
        QTRY_VERIFY(!find<QWidget>("caseAssemblyBulkScreen"));
        QCOMPARE(nav().routeNames(), QStringList({Routes::caseAssemblyHome, kProbeRoute}));
        QCOMPARE(saves().size(), 1);
    }

    void scannerCodesWithoutAFocusedField()
    {
        openBulk("B24-14;A;1;1");
        // The overlay open and its field without the focus: the code is a scan of the overlay.
        overlayField()->clearFocus();
        QTest::keyClicks(overlay()->panel(), " B24-14;A;1;2 ");
        QTest::keyClick(overlay()->panel(), Qt::Key_Return);
        QTRY_COMPARE(bulk().currentScanList.size(), 2);
        QCOMPARE(bulk().state().currentVerifiedSlide->item.slideSequenceLabel, QString("B24-14;A;1;2"));
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_VERIFY(!bulk().isBusy() && bulk().state().verifiedList.size() == 2);

        // A tap beside the controls leaves no field focused; the next code is the screen's scan.
        auto* screen = find<QWidget>("caseAssemblyBulkScreen");
        QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(screen->width() / 2, screen->height() - 5));
        QTRY_VERIFY(!find<QLineEdit>("bulkScanField")->hasFocus());
        QTest::keyClicks(screen, "B24-15;A;1;1");
        QTest::keyClick(screen, Qt::Key_Return);
        QTRY_VERIFY(overlay());
        QCOMPARE(bulk().state().currentVerifiedSlide->item.slideSequenceLabel, QString("B24-15;A;1;1"));
        QCOMPARE(bulk().currentScanList.size(), 1);
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());

        QTRY_COMPARE(backend().requestsTo(kValidation).size(), 2);
        QTRY_VERIFY(!bulk().isBusy() && bulk().state().verifiedList.size() == 3);

        // Typed into the focused field, a code is handled once, by its Enter.
        scanAndNext("B24-16;A;1;1");
        QTRY_COMPARE(backend().requestsTo(kValidation).size(), 3);
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(bulk().state().verifiedList.size(), 4);
    }

    void validationWithoutTheHomeAndFinishAsksAgain()
    {
        openWithoutHome({{Routes::scanDataArg, QString()}});
        QVERIFY(!std::holds_alternative<CaseAssemblyHomeLoadedState>(
            m_app->composition().get<CaseAssemblyHomeBloc>().state()));
        // The run does not wait for a home: the case is validated, here without an answer.
        backend().setFault(kValidation, fake::Fault{.status = 500});
        scanAndNext("B24-17;A;1;1");
        QTRY_COMPARE(backend().requestsTo(kValidation).size(), 1);
        QTRY_COMPARE(bulk().failedCountForSave(), 1);
        // Finish asks again first; with an answer now, the save goes out.
        backend().clearFaults();
        tap(finishButton());
        QTRY_COMPARE(saves().size(), 1);
        QCOMPARE(backend().requestsTo(kValidation).size(), 2);
        QTRY_COMPARE(nav().currentRoute(), kProbeRoute);
    }

    void addToPackageMode()
    {
        auto* assignments = new RecordingPathAssignment;
        m_app->composition().registerFactory<PathAssignmentOpener>(
            [assignments](CorvaLog&) { return std::unique_ptr<PathAssignmentOpener>(assignments); });
        SlidePackageDetailsModel package;
        package.packageId = 7001;
        package.packageNumber = "PKG-7001";
        package.receiverName = "Dr. Mara Quint";
        package.state = "TX";
        package.services = "Surgical";
        PackageSlideModel first;
        first.caseId = 70;
        first.pathUserId = 2001;
        first.pathAccountId = 3001;
        package.packageSlides = {first};
        const QVariantMap args{{Routes::scanDataArg, QString()},
                               {Routes::packageDetailsArg, QString::fromUtf8(package.toJson().toBytes())},
                               {Routes::isAddToPackageArg, true}};
        openWithoutHome(args);
        QCOMPARE(find<QLabel>("bulkPackageTitle")->text(), QString("Add slide to package - PKG-7001"));
        QCOMPARE(find<QLabel>("bulkPackageReceiver")->text(), QString("Dr. Mara Quint"));
        QTRY_VERIFY(bulk().state().isAddToPackage);
        QCOMPARE(bulk().state().packagePathID, 2001);
        const auto shown = [this](const char* name) { return find<QWidget>(name)->isVisible(); };
        QVERIFY(shown("bulkBack") && !shown("bulkAssignIcon") && !shown("bulkAddToPackage"));
        QCOMPARE(find<QLabel>("bulkMessage")->text(), CaseAssembleBulkScanView::kStart);

        scanAndNext("B24-1;A;1;4"); // the package's pathologist
        QTRY_VERIFY(shown("bulkAddToPackage"));
        QVERIFY(!shown("bulkAssignIcon"));
        scanAndNext("B24-2;A;1;4"); // no pathologist
        QTRY_VERIFY(shown("bulkAssignIcon"));
        QVERIFY(!shown("bulkAddToPackage"));
        m_app->saveScreenshot("bulk_add_to_package");
        // A search that shows only the package pathologist's case changes nothing: the save takes
        // the whole run, so the bar and the assignment judge the whole run.
        QTest::keyClicks(find<QLineEdit>("bulkSearchField"), "Mara Quint");
        QTRY_COMPARE(bulk().state().verifiedList.size(), 1);
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(shown("bulkAssignIcon"));
        QVERIFY(!shown("bulkAddToPackage"));
        tap(find<QToolButton>("bulkAssignIcon"));
        QCOMPARE(assignments->requests.size(), 1);
        const ShowPathAssignmentDialogEvent asked = assignments->requests.first();
        QCOMPARE(asked.caseIds, std::optional<QString>("80001"));
        QCOMPARE(asked.pathUserId, QString("2001"));
        QCOMPARE(asked.pathAccountId, QString("3001"));
        QCOMPARE(asked.bulkAssignAction, BulkAssignAction::assignBulk);
        QVERIFY(asked.lockSelection);
        // The assignment's follow-up gives the slides of the cases it was sent for the package's
        // pathologist.
        bulk().add(BulkAssignToPackageRequested{"Dr. Mara Quint", {}, {}, 2001, 3001, *asked.caseIds});
        QTRY_VERIFY(shown("bulkAddToPackage"));
        QTRY_VERIFY(!bulk().isBusy());

        const QString details = QStringLiteral("/api/v1/caseassembly/getpackagedetails");
        const qsizetype reads = backend().requestsTo(details).size();
        tap(find<QPushButton>("bulkAddToPackage"));
        QTRY_COMPARE(saves().size(), 1);
        QCOMPARE(saves().first().toObject().value("packageId"), QJsonValue(7001));
        QTRY_COMPARE(nav().currentRoute(), kProbeRoute);
        QTRY_COMPARE(backend().requestsTo(details).size(), reads + 1);

        // A visit left by "Back" without a save reads nothing again.
        QTRY_VERIFY(!bulk().state().isLoading);
        nav().push(Routes::caseAssemblyBulk, args);
        QTRY_VERIFY(find<QPushButton>("bulkBack"));
        tap(find<QPushButton>("bulkBack"));
        QTRY_COMPARE(nav().currentRoute(), kProbeRoute);
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(backend().requestsTo(details).size(), reads + 1);
    }

    void packageBarRules()
    {
        SlidePackageDetailsModel package;
        QCOMPARE(bulkpackage::title(package), QString("Add slide to package - N/A"));
        const auto entry = [](qint64 caseId, qint64 pathUserId, bool mismatch = false) {
            BulkEntry e;
            e.item.caseId = caseId;
            e.item.pathUserId = pathUserId;
            e.item.isBarCodeMisMatch = mismatch;
            return e;
        };
        const QList<BulkEntry> verified{entry(5, 12), entry(7, 34), entry(9, 34, true), entry(7, 34),
                                        entry(8, 0)};
        // A package without slides offers only "Back", and compares against pathologist 0.
        QCOMPARE(bulkpackage::barAction(package, verified), bulkpackage::BarAction::none);
        QCOMPARE(bulkpackage::packagePathUserId(package), 0);
        QCOMPARE(bulkpackage::populateCaseIds(package, verified), QString("5,7"));
        PackageSlideModel first;
        first.pathUserId = 12;
        package.packageSlides = {first};
        QCOMPARE(bulkpackage::barAction(package, {}), bulkpackage::BarAction::none);
        QCOMPARE(bulkpackage::barAction(package, {entry(5, 12)}), bulkpackage::BarAction::addToPackage);
        QCOMPARE(bulkpackage::barAction(package, verified), bulkpackage::BarAction::assign);
        QCOMPARE(bulkpackage::populateCaseIds(package, verified), QString("7,8"));
        // A barcode mismatch belongs to no case: no assignment can reach it, so it never asks for
        // one (after the assignment the bar offers the save, which the mismatch's failure refuses).
        const QList<BulkEntry> assigned{entry(5, 12), entry(7, 12), entry(9, 0, true)};
        QCOMPARE(bulkpackage::populateCaseIds(package, assigned), QString());
        QCOMPARE(bulkpackage::barAction(package, assigned), bulkpackage::BarAction::addToPackage);
        QCOMPARE(bulkpackage::barAction(package, {entry(9, 0, true)}), bulkpackage::BarAction::addToPackage);
    }

    void closedWhileTheSlideLookupIsOut()
    {
        openBulk("B24-4;A;1;1");
        tap(overlay()->findChild<QPushButton*>("bulkOverlayNext"));
        QTRY_VERIFY(!overlay());
        QTRY_VERIFY(!bulk().isBusy());
        // A label of no expected slide asks the back end; the screen goes before the reply.
        scanner("Q99-1;A1;1", find<QLineEdit>("bulkScanField"));
        nav().pop();
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!overlay());
        QTRY_VERIFY(bulk().state().verifiedList.isEmpty());
        QVERIFY(bulk().currentScanList.isEmpty());
    }
};

QTEST_MAIN(TestCaseAssemblyBulk)
#include "tst_case_assembly_bulk.moc"
