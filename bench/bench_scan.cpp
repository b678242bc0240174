// Scan to screen: a badge typed as a scanner types it at the login screen, to the station
// selection painted, against the fake back end in its own process on loopback; the floor is one
// HTTPS request on a fresh connection plus one repaint of a window. Then the user picks a station
// and finishes its settings, and the memory at the station home is read against a bare window.
// The run starts as the application does (stores, splash), so the sign-in finds the secure store
// as a real start leaves it.
// Usage: bench_scan <build folder> <source folder>   (run under scripts/test-env.sh)
#include "BenchReport.h"
#include "ProcessProbe.h"
#include "app/CorvaLog.h"
#include "app/StartUp.h"
#include "data/AppConfig.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/services/MyHttpOverrides.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "view/shell/AppRoutes.h"
#include "view/shell/MainWindow.h"
#include "view/shell/Navigator.h"
#include "view/shell/Theme.h"
#include "view/shell/WidgetScreen.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

// Runs the event loop until `done` holds or the time is up.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Notices the first paint of a widget with the given object name.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QString name) : m_name(std::move(name)) { qApp->installEventFilter(this); }
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!painted && event->type() == QEvent::Paint && watched->objectName() == m_name) {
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
};

void fail(const char* what)
{
    std::fprintf(stderr, "bench_scan: %s\n", what);
    std::exit(1);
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

    // The fake back end in a process of its own, on a free loopback port.
    QProcess backend;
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
    selection.clock.start();
    QTest::keyClick(scanner, Qt::Key_Return);
    if (!waitFor([&] { return selection.elapsedAtPaint >= 0; }))
        fail("the station selection never showed");
    const double project = selection.elapsedAtPaint;

    // Floor: one request on a fresh connection (its own handshake), and one repaint.
    QNetworkAccessManager network;
    QElapsedTimer requestClock;
    requestClock.start();
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(baseUrl + QStringLiteral("health"))));
    if (!waitFor([&] { return reply->isFinished(); }) || reply->error() != QNetworkReply::NoError)
        fail("the floor request failed");
    const double request = requestClock.nsecsElapsed() / 1e6;
    reply->deleteLater();
    QElapsedTimer paintClock;
    paintClock.start();
    window.repaint();
    const double repaint = paintClock.nsecsElapsed() / 1e6;
    bench::report(QStringLiteral("badge Enter to station selection painted"), project, request + repaint, 2.0,
                  QStringLiteral("ms"));

    // Pick a station, name the workstation and finish: the station's home.
    QWidget* card = nullptr;
    if (!waitFor(
            [&] { return (card = window.findChild<QWidget*>(QStringLiteral("moduleCardFace_embedding"))); }))
        fail("no embedding card");
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    QLineEdit* workstation = nullptr;
    if (!waitFor([&] {
            return (workstation =
                        window.findChild<QLineEdit*>(QStringLiteral("deviceSetting_workstationid")));
        }))
        fail("no device settings");
    QTest::keyClicks(workstation, QStringLiteral("WS-BENCH-1"));
    auto* finish = window.findChild<QPushButton*>(QStringLiteral("deviceSettingsSave"));
    if (!finish)
        fail("no Finish button");
    QTest::mouseClick(finish, Qt::LeftButton, {}, finish->rect().center());
    if (!waitFor([&] { return window.navigator().routeNames() == QStringList{Routes::embeddingHome}; }))
        fail("the station home never showed");
    // Screens the navigator replaced go once control is back in an event loop; this loop at the
    // top level is none, so it deletes them explicitly, as QTest::qWait does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    waitFor([] { return false; }, 500); // settle, as an idle user would
    const double homeRss = bench::rssMiB(QCoreApplication::applicationPid());
    // For finding what the home maps: QUORVEX_BENCH_SMAPS=<file> keeps a copy of the mappings.
    if (const QString copy = qEnvironmentVariable("QUORVEX_BENCH_SMAPS"); !copy.isEmpty()) {
        QFile from(QStringLiteral("/proc/self/smaps"));
        QFile to(copy);
        if (from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly))
            to.write(from.readAll());
    }
    const auto floor = bench::probe(build + QStringLiteral("/bench/bench_floor_window"), {});
    if (!floor)
        fail("the bare window did not report ready");
    bench::report(QStringLiteral("memory at a station home"), homeRss, floor->rssAtLoginMiB, 2.0,
                  QStringLiteral("MiB"));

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
    PaintWatch caseScreen(QStringLiteral("verificationArea"));
    QTest::keyClicks(accession, QStringLiteral("S24-1"));
    caseScreen.clock.start();
    QTest::keyClick(accession, Qt::Key_Return);
    if (!waitFor([&] { return caseScreen.elapsedAtPaint >= 0; }))
        fail("the verification case screen never showed");
    bench::report(QStringLiteral("accession Enter to verification case painted"), caseScreen.elapsedAtPaint,
                  3 * request + repaint, 2.0, QStringLiteral("ms"));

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
    QTest::keyClicks(cassette, QStringLiteral("S24-101;A1"));
    PaintWatch workArea(QStringLiteral("microtomyAreaView"));
    workArea.clock.start();
    QTest::keyClick(cassette, Qt::Key_Return);
    if (!waitFor([&] { return workArea.elapsedAtPaint >= 0; }))
        fail("the microtomy case screen never showed");
    bench::report(QStringLiteral("cassette Enter to microtomy case screen painted"), workArea.elapsedAtPaint,
                  3 * request + repaint, 3.0, QStringLiteral("ms"));

    Utils::setNavigatorKey(nullptr);
    backend.kill();
    backend.waitForFinished(3000);
    return 0;
}
