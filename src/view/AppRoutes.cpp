#include "view/AppRoutes.h"

#include "utils/Routes.h"
#include "utils/WorkstationConfig.h"
#include "view/Navigator.h"
#include "view/splash/SplashView.h"
#include "view/widgets/DeviceSettingsWidget.h"
#include "view/widgets/SelectProcess.h"
#include "view/widgets/StationHomePlaceholder.h"

#include <QLabel>

void registerAppRoutes()
{
    Navigator::registerRoute(Routes::splash, [](const QVariantMap&) { return new SplashView; });
    // The sign-in screen replaces this empty route when it lands.
    Navigator::registerRoute(Routes::login, [](const QVariantMap&) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("loginView"));
        return page;
    });

    Navigator::registerRoute(Routes::selectProcess, [](const QVariantMap&) { return new SelectProcess; });
    Navigator::registerRoute(Routes::deviceSettings, [](const QVariantMap& args) {
        return new DeviceSettingsWidget(
            args.value(QStringLiteral("fromLogin"), true).toBool(),
            ModuleNames::fromName(args.value(QStringLiteral("module")).toString()));
    });
    // Each station's home replaces its stand-in when the station lands.
    for (ModuleName station : ModuleNames::values)
        if (const auto route = Utils::homeRouteOf(station))
            Navigator::registerRoute(
                *route, [station](const QVariantMap&) { return new StationHomePlaceholder(station); });
}
