#include "app/Stations.h"
#include "utils/Routes.h"
#include "view/grossing_module/grossing/GrossingView.h"
#include "view/grossing_module/home/HomeView.h"
#include "view/shell/Navigator.h"

#include <QJsonArray>
#include <QJsonDocument>

void registerGrossingRoutes()
{
    // The grossing station's home and its screen for one jar.
    Navigator::registerRoute(Routes::home, [](const QVariantMap&) { return new HomeView; });
    Navigator::registerRoute(Routes::grossing, [](const QVariantMap& args) {
        const QString config = args.value(Routes::accountCaseTypeConfigArg).toString();
        return new GrossingView(JarDetailsModel::fromJson(args.value(Routes::jarArg).toString()),
                                AccountCaseTypeConfig::tryFromJson(config).value_or(AccountCaseTypeConfig{}),
                                args.value(Routes::forceReloadArg).toBool());
    });
}
