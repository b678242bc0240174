#include "app/CorvaLog.h"
#include "app/SingleInstance.h"
#include "app/StartUp.h"
#include "data/AppConfig.h"
#include "data/services/MyHttpOverrides.h"
#include "utils/Activity.h"
#include "utils/Async.h"
#include "utils/Console.h"
#include "utils/Routes.h"
#include "utils/TempFolder.h"
#include "utils/Utils.h"
#include "utils/widgets/DesktopPlatformFiles.h"
#include "utils/widgets/ReadyReport.h"
#include "view/case_assembly_module/case_assembly_area/PathAssignmentDialogs.h"
#include "view/embedding_module/embedding_home/EmbeddingWidgetDialogs.h"
#include "view/login/DesktopBrowser.h"
#include "view/shell/AppRoutes.h"
#include "view/shell/MainWindow.h"
#include "view/shell/Navigator.h"
#include "view/shell/Theme.h"
#include "view/shell/WidgetScreen.h"
#include "view/widgets/audio/QtAudioDevices.h"
#include "view/widgets/windows_camera/QtCameraService.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextStream>
#include <QTimer>

namespace {

constexpr QSize kInitialViewSize{1280, 800};

// The stores come first; only then does the first screen show. A store that cannot be prepared
// ends the run with its message.
QCoro::Task<> startUp(MainWindow* window)
{
    QString error;
    try {
        co_await StartUp::prepareStores();
    } catch (...) {
        error = Console::describe(std::current_exception());
    }
    if (!error.isEmpty()) {
        Console::line(QStringLiteral("Start-up failed: "), error);
        auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Quorvex+"), error);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QMessageBox::finished, [] { QCoreApplication::exit(1); });
        box->open();
        co_return;
    }

    window->navigator().push(Routes::splash);
    window->setUpWindowOnScreen(kInitialViewSize);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationDomain(QStringLiteral("com.example"));
    QCoreApplication::setOrganizationName(QStringLiteral("com.example"));
    QCoreApplication::setApplicationName(QStringLiteral("CorvaLog"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvex+"));
    // The application's own title, by which the desktop knows it. Not the display name: X11
    // would append that to the window's title, which is "Quorvex+" alone.
    QGuiApplication::setDesktopFileName(QStringLiteral("QuorvexPlus"));

    // Before anything touches the local or the secure store: a second start only hands over.
    SingleInstance instance(QStringLiteral("instance_checker"));
    if (!instance.claim({QStringLiteral("QuorvexPlus")}))
        return 0;
    // Only the running instance empties the private temporary folder: files of an earlier run go.
    try {
        Utils::prepareTempFolder();
    } catch (...) {
        Console::line(QStringLiteral("Temporary folder: "), Console::describe(std::current_exception()));
    }

    QString error;
    const QString settingsPath = AppConfig::locate(QCoreApplication::arguments());
    const auto config = AppConfig::load(settingsPath, &error);
    if (!config) {
        QTextStream(stderr) << error << Qt::endl;
        QMessageBox::critical(nullptr, QStringLiteral("Quorvex+"), error);
        return 1;
    }
    AppConfig::setCurrent(*config);
    MyHttpOverrides::install(*config);

    Theme::apply(app);
    CorvaLog composition;
    CorvaLog::setCurrent(&composition);

    // The whole application sits inside the pointer activity stamp.
    Utils::installPointerActivityListener();
    MainWindow window;
    composition.registerFactory<PathAssignmentOpener>(
        [&window](CorvaLog& c) -> std::unique_ptr<PathAssignmentOpener> {
            return std::make_unique<PathAssignmentDialogs>(c.get<PathAssignmentBloc>(), &window);
        });
    reportFirstPaint(&window, QStringLiteral("first-frame"));
    WidgetScreen screen(window);
    Utils::setNavigatorKey(&screen);
    DesktopPlatformFiles files(&window);
    Utils::setPlatformFiles(&files);
    QtCameraService cameras;
    Utils::setCameraService(&cameras);
    QtAudioRecorder audioRecorder;
    AudioRecorderServices::setDevice(&audioRecorder);
    QtAudioPlayer audioPlayer;
    AudioPlayback::setDevice(&audioPlayer);
    registerAppRoutes();
    EmbeddingWidgetDialogs embeddingDialogs(&window);
    DesktopBrowser browser;
    Utils::setSystemBrowser(&browser);
    Utils::setWindowRaiser([&window] { window.raiseToFront(); });
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &window,
                     [&window] { window.raiseToFront(); });

    // From inside the event loop, so a failure can end it.
    QTimer::singleShot(0, &window,
                       [&window] { detach(startUp(&window), QStringLiteral("Start-up failed: ")); });

    const int rc = app.exec();
    StartUp::afterEventLoop();
    // Before the platform hands what the clipboard holds to the desktop's clipboard manager.
    screen.forgetSession();
    Utils::setWindowRaiser({});
    Utils::setSystemBrowser(nullptr);
    Utils::setCameraService(nullptr);
    Utils::setPlatformFiles(nullptr);
    Utils::setNavigatorKey(nullptr);
    return rc;
}
