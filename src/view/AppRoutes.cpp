#include "view/AppRoutes.h"

#include "data/models/ModuleName.h"
#include "utils/Routes.h"
#include "view/Navigator.h"
#include "view/help/HelpView.h"
#include "view/login/LoginView.h"
#include "view/login/StationPlaceholder.h"
#include "view/splash/SplashView.h"
#include "view/widgets/DeviceSettingsWidget.h"
#include "view/widgets/SelectProcess.h"

namespace {

QString stationTitle(const QString& moduleName)
{
    static const QHash<QString, QString> titles{
        {QStringLiteral("grossing"), QStringLiteral("Grossing")},
        {QStringLiteral("embedding"), QStringLiteral("Embedding")},
        {QStringLiteral("verification"), QStringLiteral("Verification")},
        {QStringLiteral("microtomy"), QStringLiteral("Microtomy")},
        {QStringLiteral("caseassembly"), QStringLiteral("Case Assembly")},
        {QStringLiteral("receiving"), QStringLiteral("Receiving")}};
    return titles.value(moduleName, QStringLiteral("No Station"));
}

// Until a station's own screens exist, its routes end at a page that names it.
void registerPlaceholder(const QString& route, const QString& title)
{
    Navigator::registerRoute(
        route, [route, title](const QVariantMap&) { return new StationPlaceholder(route, title); });
}

} // namespace

void registerAppRoutes()
{
    Navigator::registerRoute(Routes::splash, [](const QVariantMap&) { return new SplashView; });
    Navigator::registerRoute(Routes::help, [](const QVariantMap&) { return new HelpView; });
    Navigator::registerRoute(Routes::login, [](const QVariantMap& args) {
        return new LoginView(args.value(Routes::sessionExpiredArg).toBool());
    });

    registerPlaceholder(Routes::home, stationTitle(QStringLiteral("grossing")));
    registerPlaceholder(Routes::embeddingHome, stationTitle(QStringLiteral("embedding")));
    registerPlaceholder(Routes::verificationHome, stationTitle(QStringLiteral("verification")));
    registerPlaceholder(Routes::microtomyHome, stationTitle(QStringLiteral("microtomy")));
    registerPlaceholder(Routes::caseAssemblyHome, stationTitle(QStringLiteral("caseassembly")));
    registerPlaceholder(Routes::receivingHome, stationTitle(QStringLiteral("receiving")));
    Navigator::registerRoute(Routes::selectModule, [](const QVariantMap&) { return new SelectProcess; });
    Navigator::registerRoute(Routes::deviceSettings, [](const QVariantMap& args) {
        return new DeviceSettingsWidget(args.value(Routes::fromLoginArg, true).toBool(),
                                        ModuleNames::fromName(args.value(Routes::moduleArg).toString()));
    });
}
