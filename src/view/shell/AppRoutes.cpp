#include "view/shell/AppRoutes.h"

#include "data/models/ModuleName.h"
#include "utils/Routes.h"
#include "view/shell/Navigator.h"
#include "view/help/HelpView.h"
#include "view/login/LoginView.h"
#include "view/splash/SplashView.h"
#include "view/widgets/DeviceSettingsWidget.h"
#include "view/widgets/SelectProcess.h"
#include "view/widgets/StationHomeStandIn.h"
#include "view/verification_module/VerificationCaseStandIn.h"
#include "view/verification_module/VerificationHomeView.h"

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

// Until a station's own screens exist, its routes end at a stand-in home that names it.
void registerPlaceholder(const QString& route, const QString& moduleName)
{
    Navigator::registerRoute(route, [route, moduleName](const QVariantMap&) {
        return new StationHomeStandIn(ModuleNames::fromName(moduleName), route, stationTitle(moduleName));
    });
}

} // namespace

void registerAppRoutes()
{
    Navigator::registerRoute(Routes::splash, [](const QVariantMap&) { return new SplashView; });
    Navigator::registerRoute(Routes::help, [](const QVariantMap&) { return new HelpView; });
    Navigator::registerRoute(Routes::login, [](const QVariantMap& args) {
        return new LoginView(args.value(Routes::sessionExpiredArg).toBool());
    });

    registerPlaceholder(Routes::home, QStringLiteral("grossing"));
    registerPlaceholder(Routes::embeddingHome, QStringLiteral("embedding"));
    Navigator::registerRoute(Routes::verificationHome, [](const QVariantMap&) { return new VerificationHomeView; });
    Navigator::registerRoute(Routes::verification, [](const QVariantMap& args) {
        return new VerificationCaseStandIn(args.value(Routes::scanDataArg).toString());
    });
    registerPlaceholder(Routes::microtomyHome, QStringLiteral("microtomy"));
    registerPlaceholder(Routes::caseAssemblyHome, QStringLiteral("caseassembly"));
    registerPlaceholder(Routes::receivingHome, QStringLiteral("receiving"));
    Navigator::registerRoute(Routes::selectModule, [](const QVariantMap&) { return new SelectProcess; });
    Navigator::registerRoute(Routes::deviceSettings, [](const QVariantMap& args) {
        return new DeviceSettingsWidget(args.value(Routes::fromLoginArg, true).toBool(),
                                        ModuleNames::fromName(args.value(Routes::moduleArg).toString()));
    });
}
