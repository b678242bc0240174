#include "app/CorvaLog.h"
#include "app/SingleInstance.h"
#include "data/AppConfig.h"
#include "data/services/MyHttpOverrides.h"
#include "utils/Activity.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "view/AppRoutes.h"
#include "view/MainWindow.h"
#include "view/Navigator.h"
#include "view/Theme.h"
#include "view/WidgetScreen.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextStream>
#include <QTimer>

namespace {
constexpr QSize kInitialViewSize{1280, 800};
}

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); // the gross-description editor needs it
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationDomain(QStringLiteral("com.example"));
    QCoreApplication::setOrganizationName(QStringLiteral("com.example"));
    QCoreApplication::setApplicationName(QStringLiteral("CorvaLog"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvex+"));

    // Before anything touches the local or the secure store: a second start only hands over.
    SingleInstance instance(QStringLiteral("instance_checker"));
    if (!instance.claim({QStringLiteral("QuorvexPlus")}))
        return 0;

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
    WidgetScreen screen(window);
    Utils::setNavigatorKey(&screen);
    registerAppRoutes();
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &window,
                     [&window] { window.raiseToFront(); });

    window.navigator().push(Routes::splash);
    window.setUpWindow(kInitialViewSize);

    const int rc = app.exec();
    Utils::setNavigatorKey(nullptr);
    return rc;
}
