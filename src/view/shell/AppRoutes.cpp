#include "view/shell/AppRoutes.h"

#include "app/Stations.h"
#include "data/models/ModuleName.h"
#include "utils/Routes.h"
#include "view/help/HelpView.h"
#include "view/login/LoginView.h"
#include "view/shell/Navigator.h"
#include "view/splash/SplashView.h"
#include "view/widgets/DeviceSettingsWidget.h"
#include "view/widgets/SelectProcess.h"

void registerAppRoutes()
{
    Navigator::registerRoute(Routes::splash, [](const QVariantMap&) { return new SplashView; });
    Navigator::registerRoute(Routes::help, [](const QVariantMap&) { return new HelpView; });
    Navigator::registerRoute(Routes::login, [](const QVariantMap& args) {
        return new LoginView(args.value(Routes::sessionExpiredArg).toBool());
    });

    // Each station's home and screens, from its own folder.
    registerStationRoutes();
    Navigator::registerRoute(Routes::selectModule,
                             [](const QVariantMap&, QWidget* parent) { return new SelectProcess(parent); });
    Navigator::registerRoute(Routes::deviceSettings, [](const QVariantMap& args) {
        return new DeviceSettingsWidget(args.value(Routes::fromLoginArg, true).toBool(),
                                        ModuleNames::fromName(args.value(Routes::moduleArg).toString()));
    });
}
