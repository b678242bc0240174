// Bulk scanning to screen, with the laboratory's slides in the real encrypted box: a scan typed
// into the bulk screen to the current-scans overlay painted, with 50,000 expected slides; and one
// more slide handed over to a list of 10,000 verified slides, to the list painted. Floors: a bare
// full-window overlay with a panel of the same fields painted, and a bare list view of the same
// rows that takes one more row. The hand-over's whole turn of the user-interface thread is set
// against one 16 ms frame.
// Usage: bench_bulk [--quick]   (run under scripts/test-env.sh, with a display or offscreen)
#include "BenchReport.h"
#include "app/CorvaLog.h"
#include "app/StartUp.h"
#include "data/SharedPref.h"
#include "data/services/local_box/bulk_scan/BulkScanLocalSource.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/BulkModeListView.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/CurrentBulkScanOverlay.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/BulkModeListModel.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/bloc/CaseAssemblyBulkBloc.h"
#include "view/shell/AppRoutes.h"
#include "view/shell/MainWindow.h"
#include "view/shell/Navigator.h"
#include "view/shell/Theme.h"
#include "view/shell/WidgetScreen.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>

namespace {

bool waitFor(const std::function<bool()>& done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // No event loop runs here: what a closed screen handed to deleteLater goes now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void fail(const char* what)
{
    std::fprintf(stderr, "bench_bulk: %s\n", what);
    std::exit(1);
}

// Notices the first paint of a widget with the given object name; the clock stops once that
// paint is done.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QString name) : m_name(std::move(name)) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!painted && event->type() == QEvent::Paint && watched->objectName() == m_name) {
            painted = true;
            QTimer::singleShot(0, this, [this] { elapsedAtPaint = clock.nsecsElapsed() / 1e6; });
        }
        return false;
    }
    bool painted = false;
    QElapsedTimer clock;
    double elapsedAtPaint = -1;

private:
    QString m_name;
};

// The bare floor of the overlay: a dimmed full-window layer with a white panel holding a field
// and the labels the overlay shows.
class BareOverlay final : public QWidget {
public:
    explicit BareOverlay(QWidget* window) : QWidget(window)
    {
        setObjectName(QStringLiteral("benchBareOverlay"));
        setGeometry(window->rect());
        auto* panel = new QWidget(this);
        panel->setAutoFillBackground(true);
        panel->setGeometry((width() - 900) / 2, 24, 900, 220);
        auto* column = new QVBoxLayout(panel);
        column->addWidget(new QLineEdit(panel));
        for (const char* text :
             {"Current Scans", "Last Scanned", "A1-1", "H&E", "88305", "Accession #: B24-1 (1)", "Path",
              "Facility", "Blocks per case", "Slides 1/5"})
            column->addWidget(new QLabel(QString::fromLatin1(text), panel));
        column->addWidget(new QPushButton(QStringLiteral("Next 5"), panel));
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 138)); }
};

QList<BulkScanItem> slides(int count, int verified)
{
    QList<BulkScanItem> out;
    out.reserve(count);
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < count; ++i) {
        BulkScanItem item;
        item.caseId = 80000 + i / 5;
        item.accessionNumber = QStringLiteral("B24-%1").arg(i / 5 + 1);
        item.slideSequenceLabel = item.accessionNumber + QStringLiteral(";A;1;%1").arg(i % 5 + 1);
        item.slideMaterialId = 500000 + i;
        item.pathologist = i % 15 < 5 ? QString() : QStringLiteral("Dr. Mara Quint");
        item.pathologistBackgroundColor = QStringLiteral("#005A9E");
        item.pathologistFontColor = QStringLiteral("#FFFFFF");
        item.facilityName =
            i % 2 ? QStringLiteral("Lakeside Surgical Center") : QStringLiteral("Northside Clinic");
        item.procedureName = i % 5 ? QStringLiteral("PAS") : QStringLiteral("H&E");
        item.cPTCodes = QStringLiteral("88305");
        item.displayLabel = QStringLiteral("A1-%1").arg(i % 5 + 1);
        item.blocksPerJar = QStringLiteral("1");
        item.jars = 1;
        item.slidesCount = 5;
        item.isPreviousStateValidated = true;
        item.isSlideVerified = i < verified;
        item.verifiedSlides = i < verified ? 1 : 0;
        item.createdAt = start.addSecs(i);
        out.append(item);
    }
    return out;
}

void load(BulkScanLocalSource& local, const QList<BulkScanItem>& items)
{
    bool done = false;
    bool loaded = false;
    [](BulkScanLocalSource& local, QList<BulkScanItem> items, bool& done, bool& loaded) -> QCoro::Task<> {
        loaded = co_await local.replaceAll(std::move(items));
        done = true;
    }(local, items, done, loaded);
    if (!waitFor([&] { return done; }) || !loaded)
        fail("the box could not be filled");
}

QString rowText(const BulkScanItem& i)
{
    return i.slideSequenceLabel + QStringLiteral("  ") + i.accessionNumber + QStringLiteral("  ") +
           i.pathologist + QStringLiteral("  ") + i.facilityName + QStringLiteral("  ") + i.procedureName +
           QStringLiteral("  1  1  1/5");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationDomain(QStringLiteral("com.example"));
    QCoreApplication::setOrganizationName(QStringLiteral("com.example"));
    QCoreApplication::setApplicationName(QStringLiteral("CorvaLog"));
    const int rounds = bench::rounds(argc, argv, 9);

    Theme::apply(app);
    CorvaLog composition;
    CorvaLog::setCurrent(&composition);
    MainWindow window;
    WidgetScreen screen(window);
    Utils::setNavigatorKey(&screen);
    registerAppRoutes();
    // A route with nothing on it, to leave the bulk screen by.
    const QString blank = QStringLiteral("benchBlank");
    Navigator::registerRoute(blank, [](const QVariantMap&) { return new QLabel(QStringLiteral("blank")); });
    window.setUpWindow(QSize(1280, 800));
    window.show();
    bool storesReady = false;
    bool storesFailed = false;
    [](bool& ready, bool& failed) -> QCoro::Task<> {
        try {
            co_await StartUp::prepareStores();
        } catch (...) {
            failed = true;
        }
        ready = true;
    }(storesReady, storesFailed);
    if (!waitFor([&] { return storesReady; }) || storesFailed)
        fail("the stores could not be prepared");
    SharedPref::instance().setModuleName(ModuleName::caseassembly);
    CurrentBulkScanOverlayOpener::tickMs = 1000 * 1000; // the overlay goes by "Next"
    auto& bloc = composition.get<CaseAssemblyBulkBloc>();
    auto& local = composition.get<BulkScanLocalSource>();
    const auto openScreen = [&] {
        window.navigator().replaceAll(Routes::caseAssemblyBulk, {{Routes::scanDataArg, QString()}});
        QLineEdit* field = nullptr;
        if (!waitFor([&] {
                field = window.findChild<QLineEdit*>(QStringLiteral("bulkScanField"));
                return field && field->isVisible();
            }))
            fail("the bulk screen never showed");
        waitFor([] { return false; }, 300);
        return field;
    };

    // ---- a scan to the overlay painted, 50,000 expected slides ----------------------------------
    const QList<BulkScanItem> expected = slides(50000, 0);
    load(local, expected);
    QLineEdit* field = openScreen();
    double overlay = 1e300;
    for (int r = 0; r < rounds; ++r) {
        PaintWatch watch(QStringLiteral("bulkCurrentScansOverlay"));
        QTest::keyClicks(field, expected.at(r * 4999 + 3).slideSequenceLabel);
        watch.clock.start();
        QTest::keyClick(field, Qt::Key_Return);
        if (!waitFor([&] { return watch.elapsedAtPaint >= 0; }))
            fail("the overlay never showed");
        overlay = std::min(overlay, watch.elapsedAtPaint);
        auto* next = window.findChild<QPushButton*>(QStringLiteral("bulkOverlayNext"));
        if (!next)
            fail("no Next");
        waitFor([&] { return !window.navigator().pressGuardActive(); });
        QTest::mouseClick(next, Qt::LeftButton, {}, next->rect().center());
        if (!waitFor([&] { return !bloc.isBusy() && !window.findChild<CurrentBulkScanOverlay*>(); }))
            fail("the hand-over never ended");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        field->setFocus();
    }
    double bare = 1e300;
    for (int r = 0; r < rounds; ++r) {
        PaintWatch watch(QStringLiteral("benchBareOverlay"));
        watch.clock.start();
        auto* layer = new BareOverlay(&window);
        layer->show();
        layer->raise();
        if (!waitFor([&] { return watch.elapsedAtPaint >= 0; }))
            fail("the bare overlay never showed");
        bare = std::min(bare, watch.elapsedAtPaint);
        delete layer;
        waitFor([] { return false; }, 50);
    }
    bench::report(QStringLiteral("bulk scan to overlay painted, 50000 expected"), overlay, bare, 2.0,
                  QStringLiteral("ms"));

    // ---- one more slide handed over to 10,000 verified, to the list painted ----------------------
    window.navigator().replaceAll(blank, {}); // the screen goes, and with it the run
    waitFor([] { return false; }, 300);
    const int verified = 10000;
    const QList<BulkScanItem> run = slides(verified + rounds + 1, verified);
    load(local, run);
    openScreen();
    bloc.add(RefreshVerifiedListRequested{});
    auto* list = window.findChild<BulkModeListView*>(QStringLiteral("bulkList"));
    if (!list || !waitFor([&] { return list->isVisible() && list->listModel()->rowCount() == verified; }))
        fail("the list never showed");
    waitFor([] { return false; }, 300);

    double turn = 1e300;   // hand-over to painted, the whole turn of the user-interface thread
    double redraw = 1e300; // the list's own share: the new records shown and painted
    for (int r = 0; r < rounds; ++r) {
        const CaseAssemblyBulkState before = bloc.state();
        const std::optional<BulkEntry> next =
            local.firstByMatchKey(run.at(verified + r).slideSequenceLabel.toLower());
        if (!next)
            fail("no slide to hand over");
        bloc.pendingVerifyList.append(*next);
        QElapsedTimer clock;
        clock.start();
        bloc.add(SlideMarkedAsVerified{false, std::nullopt});
        list->viewport()->repaint();
        turn = std::min(turn, clock.nsecsElapsed() / 1e6);
        if (list->listModel()->rowCount() != verified + r + 1)
            fail("the list did not take the slide");
        const CaseAssemblyBulkState after = bloc.state();
        if (!waitFor([&] { return !bloc.isBusy(); }))
            fail("the validation never ended");
        // The list alone, from the list before the hand-over to the one after it.
        list->showRecords(before.verifiedList, before);
        list->viewport()->repaint();
        clock.restart();
        list->showRecords(after.verifiedList, after);
        list->viewport()->repaint();
        redraw = std::min(redraw, clock.nsecsElapsed() / 1e6);
        list->showRecords(bloc.state().verifiedList, bloc.state());
    }

    // Floor: a bare list view of the same rows, one row more.
    QStringList rows;
    for (int i = 0; i < verified; ++i)
        rows.append(rowText(run.at(i)));
    QStringListModel bareModel(rows);
    QListView bareList;
    bareList.setObjectName(QStringLiteral("benchBareList"));
    bareList.setUniformItemSizes(true);
    bareList.setModel(&bareModel);
    bareList.resize(list->size());
    bareList.show();
    waitFor([] { return false; }, 300);
    double floor = 1e300;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer clock;
        clock.start();
        bareModel.insertRows(0, 1);
        bareModel.setData(bareModel.index(0), rowText(run.at(verified + r)));
        bareList.viewport()->repaint();
        floor = std::min(floor, clock.nsecsElapsed() / 1e6);
        bareModel.removeRows(0, 1);
        bareList.viewport()->repaint();
    }
    bench::report(QStringLiteral("bulk list redraw after one more scan, 10000 verified"), redraw, floor, 2.0,
                  QStringLiteral("ms"));
    bench::report(QStringLiteral("bulk hand-over to list painted, 10000 verified, UI thread"), turn, 16.0,
                  1.0, QStringLiteral("ms"));

    window.navigator().replaceAll(blank, {});
    waitFor([] { return false; }, 200);
    Utils::setNavigatorKey(nullptr);
    return 0;
}
