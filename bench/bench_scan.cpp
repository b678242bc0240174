// Scan to screen: a badge typed as a scanner types it at the login screen, to the station
// selection painted, against the fake back end in its own process on loopback; the floor is one
// HTTPS request on a fresh connection plus one repaint of a window. Then the user picks a station
// and finishes its settings, and the scans are timed at each station.
// With --home <station> the run only signs in, picks that station, finishes its settings and reads
// the memory at its home against a bare window: each home in a process of its own, as a bench
// a user signs in at holds only the station it was set up for.
// The run starts as the application does (stores, splash), so the sign-in finds the secure store
// as a real start leaves it.
// Usage: bench_scan <build folder> <source folder> [--home <station key>]
//        (run under scripts/test-env.sh)
#include "BenchReport.h"
#include "ProcessProbe.h"
#include "app/CorvaLog.h"
#include "app/StartUp.h"
#include "data/AppConfig.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/services/MyHttpOverrides.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "view/custom_dropdown/CustomDropdown.h"
#include "view/custom_dropdown/SuggestionsList.h"
#include "view/shell/AppRoutes.h"
#include "view/shell/MainWindow.h"
#include "view/shell/Navigator.h"
#include "view/shell/Theme.h"
#include "view/shell/WidgetScreen.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <malloc.h>

namespace {

// Runs the event loop until `done` holds or the time is up. Objects let go with deleteLater() go
// as in the application's event loop (this top-level loop would keep them: a screen replaced on an
// earlier road stayed alive and drew itself again on later ones), as QTest::qWait does.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// A user scans at a screen they have seen: it has drawn itself and its late loads have ended.
// Without this a scan typed the moment the screen is built would count the screen's own first
// paint, and the teardown of the screen before it, in the scan's time.
void settle()
{
    waitFor([] { return false; }, 300);
}

// Notices the first paint of a widget with the given object name (and, for a label, the text).
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QString name, QString text = {}) : m_name(std::move(name)), m_text(std::move(text))
    {
        qApp->installEventFilter(this);
    }
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!painted && event->type() == QEvent::Paint && watched->objectName() == m_name &&
            (m_text.isEmpty() ||
             (qobject_cast<QLabel*>(watched) && static_cast<QLabel*>(watched)->text() == m_text))) {
            painted = true;
            // Stop the clock once this paint is done.
            QTimer::singleShot(0, this, [this] { elapsedAtPaint = clock.nsecsElapsed() / 1e6; });
        }
        return false;
    }
    QElapsedTimer clock;
    double elapsedAtPaint = -1;

private:
    QString m_name;
    QString m_text;
};

// The window painted once more in full and shown, the best of three: what the platform needs to
// show a screen. (QWidget::repaint on the window paints nothing: its children cover it.)
double repaintOnce(QWidget& window)
{
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        for (QWidget* widget : window.findChildren<QWidget*>())
            widget->update();
        window.update();
        QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    return best;
}

// The local ports of this process's connections to the back end (any state), from /proc.
QSet<int> connectionsTo(int port)
{
    QSet<int> out;
    QFile table(QStringLiteral("/proc/self/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return out;
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 4 || !f.at(2).contains(':'))
            continue;
        if (f.at(2).split(':').at(1).toInt(nullptr, 16) == port)
            out.insert(f.at(1).split(':').at(1).toInt(nullptr, 16));
    }
    return out;
}

UserLocationModel laboratory(qint64 organizationId, qint64 accountId)
{
    UserLocationModel lab;
    lab.organizationId = organizationId;
    lab.accountId = accountId;
    lab.userOrg = QStringLiteral("North Lab Demo");
    lab.displayName = QStringLiteral("North Main Lab");
    return lab;
}

// The memory of this process as it stands at a station home, in MiB.
double homeMemoryMiB()
{
    const double rss = bench::rssMiB(QCoreApplication::applicationPid());
    // For finding what the home maps: QUORVEX_BENCH_SMAPS=<file> keeps a copy of the mappings.
    if (const QString copy = qEnvironmentVariable("QUORVEX_BENCH_SMAPS"); !copy.isEmpty()) {
        QFile from(QStringLiteral("/proc/self/smaps"));
        QFile to(copy);
        if (from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly))
            to.write(from.readAll());
    }
    // And the allocator's arenas (QUORVEX_BENCH_MALLOC=<file>, malloc_info's XML): how much of the
    // heap is in use, how much is free but kept, and how many threads made an arena of their own.
    if (const QString copy = qEnvironmentVariable("QUORVEX_BENCH_MALLOC"); !copy.isEmpty()) {
        if (FILE* to = std::fopen(QFile::encodeName(copy).constData(), "w")) {
            malloc_info(0, to);
            std::fclose(to);
        }
    }
    // For tools that read the process as it stands at the home (heaptrack's live allocations):
    // QUORVEX_BENCH_END_AT_HOME=1 ends the run here, with nothing torn down.
    if (qEnvironmentVariableIntValue("QUORVEX_BENCH_END_AT_HOME") == 1) {
        std::fflush(stdout);
        std::_Exit(0);
    }
    return rss;
}

void fail(const char* what)
{
    std::fprintf(stderr, "bench_scan: %s\n", what);
    std::exit(1);
}

// Not a floor, for reading the case-screen rows: three requests chained on a kept-alive connection,
// each reply read before the next leaves, then a screen of `labels` plain labels (no style sheet of
// their own) laid over the window, to its first paint; the best of three. What a screen of as many
// widgets as a case screen takes on the same road, whatever builds it.
double plainScreenAfterRequests(QWidget& window, const QString& url, int labels)
{
    QNetworkAccessManager network;
    QNetworkReply* warm = network.get(QNetworkRequest(QUrl(url)));
    waitFor([&] { return warm->isFinished(); });
    warm->deleteLater();
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        settle();
        PaintWatch painted(QStringLiteral("plainScreen"));
        std::unique_ptr<QWidget> screen;
        int requestsLeft = 3;
        std::function<void()> next = [&] {
            if (requestsLeft-- > 0) {
                QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
                QObject::connect(reply, &QNetworkReply::finished, reply, [&next, reply] {
                    reply->deleteLater();
                    (void)QJsonDocument::fromJson(reply->readAll());
                    next();
                });
                return;
            }
            screen = std::make_unique<QWidget>(&window);
            screen->setObjectName(QStringLiteral("plainScreen"));
            screen->setAutoFillBackground(true);
            auto* grid = new QGridLayout(screen.get());
            for (int i = 0; i < labels; ++i)
                grid->addWidget(new QLabel(QStringLiteral("Label %1").arg(i), screen.get()), i / 5, i % 5);
            screen->setGeometry(window.rect());
            screen->show();
        };
        painted.clock.start();
        next();
        if (!waitFor([&] { return painted.elapsedAtPaint >= 0; }))
            fail("the plain screen never showed");
        best = std::min(best, painted.elapsedAtPaint);
    }
    settle();
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationDomain(QStringLiteral("com.example"));
    QCoreApplication::setOrganizationName(QStringLiteral("com.example"));
    QCoreApplication::setApplicationName(QStringLiteral("CorvaLog"));
    const QStringList args = app.arguments();
    if (args.size() < 3)
        fail("usage: bench_scan <build folder> <source folder>");
    const QString build = args.at(1);
    const QString source = args.at(2);
    const qsizetype homeArg = args.indexOf(QStringLiteral("--home"));
    const QString homeOnly = homeArg > 0 && homeArg + 1 < args.size() ? args.at(homeArg + 1) : QString();

    // The fake back end in a process of its own, on a free loopback port.
    QProcess backend;
    const auto endRun = [&backend] {
        Utils::setNavigatorKey(nullptr);
        backend.kill();
        backend.waitForFinished(3000);
        return 0;
    };
    backend.start(build + QStringLiteral("/tools/fake-backend/fake-backend"),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--cert"),
                   build + QStringLiteral("/certs/server.pem"), QStringLiteral("--key"),
                   build + QStringLiteral("/certs/server.key")});
    QByteArray banner;
    if (!waitFor([&] {
            banner += backend.readAllStandardOutput();
            return banner.contains('\n');
        }))
        fail("the fake back end did not start");
    const QString baseUrl = QString::fromUtf8(banner).section(QStringLiteral("listening on "), 1).trimmed();
    const QString hostPort = QUrl(baseUrl).authority();
    const int backendPort = QUrl(baseUrl).port();
    // How many new connections a road opened: the floor counts a fresh request for each round
    // trip that needed one.
    QSet<int> known;
    const auto newConnections = [&] {
        const QSet<int> now = connectionsTo(backendPort);
        const int fresh = int((now - known).size());
        known.unite(now);
        return fresh;
    };

    QFile example(source + QStringLiteral("/config/example.json"));
    if (!example.open(QIODevice::ReadOnly))
        fail("config/example.json missing");
    QByteArray settings = example.readAll();
    settings.replace("127.0.0.1:8443", hostPort.toUtf8());
    settings.replace("../build-release/certs/ca.pem", (build + QStringLiteral("/certs/ca.pem")).toUtf8());
    QTemporaryDir dir;
    QFile written(dir.filePath(QStringLiteral("settings.json")));
    if (!written.open(QIODevice::WriteOnly) || written.write(settings) != settings.size())
        fail("cannot write the settings");
    written.close();
    QString error;
    const auto config = AppConfig::load(written.fileName(), &error);
    if (!config)
        fail(qPrintable(error));
    AppConfig::setCurrent(*config);
    MyHttpOverrides::install(*config);

    Theme::apply(app);
    CorvaLog composition;
    CorvaLog::setCurrent(&composition);
    MainWindow window;
    WidgetScreen screen(window);
    Utils::setNavigatorKey(&screen);
    registerAppRoutes();
    window.setUpWindow(QSize(1280, 800));
    window.show();
    SharedPref::instance().setModuleName(ModuleName::none);
    SharedPref::instance().setWorkStationId(QString());

    // As the application starts: the stores, then the splash, which hands over to the sign-in.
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
    window.navigator().push(Routes::splash);
    QWidget* scanner = nullptr;
    if (!waitFor([&] {
            scanner = window.findChild<QWidget*>(QStringLiteral("barcodeFocusNode"));
            return scanner && scanner->hasFocus();
        }))
        fail("the login screen did not take the scanner");

    // The badge, as a scanner types it; the clock runs from Enter to the painted selection.
    PaintWatch selection(QStringLiteral("selectProcessView"));
    QTest::keyClicks(scanner, QStringLiteral("QRK1010|lab1"));
    newConnections();
    selection.clock.start();
    QTest::keyClick(scanner, Qt::Key_Return);
    if (!waitFor([&] { return selection.elapsedAtPaint >= 0; }))
        fail("the station selection never showed");
    std::printf("NOTE badge: %d new connections\n", newConnections());
    const double project = selection.elapsedAtPaint;
    // A run for a home's memory only leaves out the floors' own connections.
    double keptAlive = 0;
    if (homeOnly.isEmpty()) {
        // Floors: requests to the same back end on a fresh connection (its own handshake) and on a
        // kept-alive one, each the best of a few, and a repaint of the screen the road ends on.
        QNetworkAccessManager network;
        const auto timedRequest = [&] {
            QElapsedTimer clock;
            clock.start();
            QNetworkReply* reply = network.get(QNetworkRequest(QUrl(baseUrl + QStringLiteral("health"))));
            if (!waitFor([&] { return reply->isFinished(); }) || reply->error() != QNetworkReply::NoError)
                fail("the floor request failed");
            reply->deleteLater();
            return clock.nsecsElapsed() / 1e6;
        };
        double fresh = 1e300;
        keptAlive = 1e300;
        for (int i = 0; i < 3; ++i) {
            network.clearConnectionCache();
            fresh = std::min(fresh, timedRequest());
            keptAlive = std::min(keptAlive, timedRequest());
        }
        std::printf("NOTE request on a fresh connection %.2f ms, on a kept-alive one %.2f ms\n", fresh,
                    keptAlive);
        const double selectionRepaint = repaintOnce(window);
        std::printf("NOTE repaint of the station selection %.2f ms\n", selectionRepaint);
        // The sign-in on a new connection, then the stations' configuration on the same one.
        bench::report(QStringLiteral("badge Enter to station selection painted"), project,
                      fresh + keptAlive + selectionRepaint, 2.0, QStringLiteral("ms"));
        // Not a floor, for reading the scan rows: a scan's first request meets a kept-alive
        // connection that has been idle while the user looked at the home, as the requests above
        // do not (each follows the last at once).
        double afterIdle = 1e300;
        for (int i = 0; i < 3; ++i) {
            settle();
            afterIdle = std::min(afterIdle, timedRequest());
        }
        std::printf("NOTE request on a kept-alive connection idle for 300 ms %.2f ms\n", afterIdle);
    }

    // Pick a station, name the workstation (and its laboratory, where the station asks for one)
    // and finish: the station's home.
    const QString station = homeOnly.isEmpty() ? QStringLiteral("embedding") : homeOnly;
    QWidget* card = nullptr;
    if (!waitFor(
            [&] { return (card = window.findChild<QWidget*>(QStringLiteral("moduleCardFace_") + station)); }))
        fail("no card for that station");
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    QLineEdit* workstation = nullptr;
    if (!waitFor([&] {
            return (workstation =
                        window.findChild<QLineEdit*>(QStringLiteral("deviceSetting_workstationid")));
        }))
        fail("no device settings");
    QTest::keyClicks(workstation, QStringLiteral("WS-BENCH-1"));
    if (auto* labs = window.findChild<CustomDropdown*>(QStringLiteral("deviceSetting_laboratoryDropdown"))) {
        QTest::mouseClick(labs->lineEdit(), Qt::LeftButton);
        labs->lineEdit()->setFocus();
        if (!waitFor([&] {
                return labs->suggestionsBox().list() && !labs->suggestionsBox().list()->rows().isEmpty();
            }))
            fail("no laboratories to pick");
        SuggestionRow* first = labs->suggestionsBox().list()->rows().first();
        QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    }
    auto* finish = window.findChild<QPushButton*>(QStringLiteral("deviceSettingsSave"));
    if (!finish)
        fail("no Finish button");
    // A press just after a screen replaced another is not taken (against double taps): a user
    // reads the form first.
    waitFor([&] { return !window.navigator().pressGuardActive(); });
    QTest::mouseClick(finish, Qt::LeftButton, {}, finish->rect().center());
    if (!waitFor([&] {
            return window.navigator().routeNames().size() == 1 &&
                   window.navigator().currentRoute() != Routes::deviceSettings && !screen.isLoaderVisible();
        }))
        fail("the station home never showed");
    waitFor([] { return false; }, 500); // settle, as an idle user would
    if (!homeOnly.isEmpty()) {
        const double homeRss = homeMemoryMiB();
        const auto floor = bench::probe(build + QStringLiteral("/bench/bench_floor_window"), {});
        if (!floor)
            fail("the bare window did not report ready");
        bench::report(QStringLiteral("memory at a station home (%1)").arg(station), homeRss,
                      floor->rssAtLoginMiB, 2.0, QStringLiteral("MiB"));
        return endRun();
    }
    if (window.navigator().currentRoute() != Routes::embeddingHome)
        fail("the embedding home never showed");

    // A verification case: its accession number typed at the verification home, from Enter to the
    // case screen's work area painted. The load is a chain of three round trips (the scan, the
    // organisation's flags, then the layout, tags and site switch together).
    SharedPref::instance().setModuleName(ModuleName::verification);
    window.navigator().replaceAll(Routes::verificationHome, {});
    QLineEdit* accession = nullptr;
    if (!waitFor([&] {
            accession = window.findChild<QLineEdit*>(QStringLiteral("verificationScanField"));
            return accession && accession->isVisible();
        }))
        fail("no verification home");
    settle();
    PaintWatch caseScreen(QStringLiteral("verificationArea"));
    QTest::keyClicks(accession, QStringLiteral("S24-1"));
    newConnections();
    caseScreen.clock.start();
    QTest::keyClick(accession, Qt::Key_Return);
    if (!waitFor([&] { return caseScreen.elapsedAtPaint >= 0; }))
        fail("the verification case screen never showed");
    std::printf("NOTE verification: %d new connections\n", newConnections());
    const double verificationFloor = 3 * keptAlive + repaintOnce(window);
    bench::report(QStringLiteral("accession Enter to verification case painted"), caseScreen.elapsedAtPaint,
                  verificationFloor, 2.0, QStringLiteral("ms"));
    // The bound on the case-screen rows: as many plain labels as the smallest (receiving) and the
    // largest (microtomy) case screen holds widgets, on the verification road's requests.
    for (const int labels : {80, 135}) {
        const double plain = plainScreenAfterRequests(window, baseUrl + QStringLiteral("health"), labels);
        std::printf(
            "NOTE %d plain labels after three chained requests %.2f ms (%.2fx the verification floor)\n",
            labels, plain, plain / verificationFloor);
    }

    // The microtomy station: a cassette typed at its home, from Enter to the case screen's work
    // area painted. Floor: the scan, the previous-state flag and the details, each one request,
    // and one repaint.
    SharedPref::instance().setModuleName(ModuleName::microtomy);
    window.navigator().replaceAll(Routes::microtomyHome);
    QLineEdit* cassette = nullptr;
    if (!waitFor([&] {
            cassette = window.findChild<QLineEdit*>(QStringLiteral("microtomyScanField"));
            return cassette && cassette->isVisible();
        }))
        fail("the microtomy home never showed");
    settle();
    QTest::keyClicks(cassette, QStringLiteral("S24-101;A1"));
    PaintWatch workArea(QStringLiteral("microtomyAreaView"));
    newConnections();
    workArea.clock.start();
    QTest::keyClick(cassette, Qt::Key_Return);
    if (!waitFor([&] { return workArea.elapsedAtPaint >= 0; }))
        fail("the microtomy case screen never showed");
    std::printf("NOTE microtomy: %d new connections\n", newConnections());
    bench::report(QStringLiteral("cassette Enter to microtomy case screen painted"), workArea.elapsedAtPaint,
                  3 * keptAlive + repaintOnce(window), 2.0, QStringLiteral("ms"));

    // The receiving station: a tracking number typed at its home, the courier chosen, from Enter
    // to the receiving screen's package area painted. Two round trips: the station's case-type
    // configuration, then the package, its sample types and the ordering facilities together.
    SharedPref::instance().setModuleName(ModuleName::receiving);
    SharedPref::instance().setLaboratory(laboratory(1001, 2101));
    window.navigator().replaceAll(Routes::receivingHome);
    QLineEdit* trackingField = nullptr;
    QPushButton* courier = nullptr;
    if (!waitFor([&] {
            trackingField = window.findChild<QLineEdit*>(QStringLiteral("receivingTrackingField"));
            for (QPushButton* b : window.findChildren<QPushButton*>(QStringLiteral("receivingCourier")))
                if (b->isVisible())
                    courier = b;
            return trackingField && trackingField->isVisible() && courier;
        }))
        fail("the receiving home never showed its couriers");
    waitFor([&] { return !window.navigator().pressGuardActive(); });
    QTest::mouseClick(courier, Qt::LeftButton, {}, courier->rect().center());
    settle();
    QTest::keyClicks(trackingField, QStringLiteral("1Z-RCV-5501"));
    PaintWatch packageArea(QStringLiteral("receivingAreaRow"));
    newConnections();
    packageArea.clock.start();
    QTest::keyClick(trackingField, Qt::Key_Return);
    if (!waitFor([&] { return packageArea.elapsedAtPaint >= 0; }))
        fail("the receiving screen never showed");
    std::printf("NOTE receiving: %d new connections\n", newConnections());
    bench::report(QStringLiteral("tracking number Enter to receiving screen painted"),
                  packageArea.elapsedAtPaint, 2 * keptAlive + repaintOnce(window), 2.0, QStringLiteral("ms"));

    // The case-assembly station in case mode: an accession typed at its home, from Enter to the
    // case screen painted. Round trips: the case, then its organisation's tags, then the
    // station's case-type configuration.
    SharedPref::instance().setModuleName(ModuleName::caseassembly);
    SharedPref::instance().setLaboratory(laboratory(101, 5101));
    SharedPref::instance().setCaseAssemblyScanMode(true);
    window.navigator().replaceAll(Routes::caseAssemblyHome);
    QLineEdit* caseField = nullptr;
    if (!waitFor([&] {
            caseField = window.findChild<QLineEdit*>(QStringLiteral("caseAssemblyScanField"));
            return caseField && caseField->isVisible() && !screen.isLoaderVisible();
        }))
        fail("the case-assembly home never showed");
    settle();
    QTest::keyClicks(caseField, QStringLiteral("C24-501"));
    PaintWatch assembly(QStringLiteral("caseAssemblyAreaView"));
    newConnections();
    assembly.clock.start();
    QTest::keyClick(caseField, Qt::Key_Return);
    if (!waitFor([&] { return assembly.elapsedAtPaint >= 0; }))
        fail("the case-assembly case screen never showed");
    std::printf("NOTE case assembly: %d new connections\n", newConnections());
    bench::report(QStringLiteral("accession Enter to case-assembly case painted"), assembly.elapsedAtPaint,
                  3 * keptAlive + repaintOnce(window), 2.0, QStringLiteral("ms"));

    // The grossing screen: a jar opened from the grossing home, then one of its cassettes typed
    // into the cassette field, from Enter to "Cassette Verified" painted. Nothing goes to the back
    // end: the floor is the repaint alone.
    SharedPref::instance().setModuleName(ModuleName::grossing);
    window.navigator().replaceAll(Routes::home);
    if (!waitFor([&] {
            auto* name = window.findChild<QLabel*>(QStringLiteral("grossingHomeUserName"));
            return name && name->isVisible() && !screen.isLoaderVisible();
        }))
        fail("the grossing home never showed");
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    QTest::keyClicks(&window, QStringLiteral("S26-2001:A"));
    QTest::keyClick(&window, Qt::Key_Return);
    QLineEdit* cassetteField = nullptr;
    if (!waitFor([&] {
            cassetteField = window.findChild<QLineEdit*>(QStringLiteral("grossingCassetteScanField"));
            return window.navigator().currentRoute() == Routes::grossing && cassetteField &&
                   cassetteField->isVisible() && !screen.isLoaderVisible();
        }))
        fail("the grossing screen never showed");
    settle();
    // Typed into the field the user clicked, as at the bench: with the field unfocused the
    // screen's scanner listener would take the same keys for a second scan.
    cassetteField->setFocus();
    QTest::keyClicks(cassetteField, QStringLiteral("S26-2001-A-1"));
    PaintWatch verified(QStringLiteral("snackBarMessage"), QStringLiteral("Cassette Verified"));
    newConnections();
    verified.clock.start();
    QTest::keyClick(cassetteField, Qt::Key_Return);
    if (!waitFor([&] { return verified.elapsedAtPaint >= 0; }))
        fail("\"Cassette Verified\" never showed");
    std::printf("NOTE grossing cassette: %d new connections\n", newConnections());
    bench::report(QStringLiteral("cassette Enter to \"Cassette Verified\" painted"), verified.elapsedAtPaint,
                  repaintOnce(window), 2.0, QStringLiteral("ms"));

    return endRun();
}
