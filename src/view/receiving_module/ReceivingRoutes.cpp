/*
 * Registers the builders of the two receiving screens with the navigator, the second fed by the
 * arguments the home passes with its push.
 */
#include "app/Stations.h"
#include "utils/Routes.h"
#include "view/receiving_module/ReceivingHomeView.h"
#include "view/receiving_module/ReceivingView.h"
#include "view/shell/Navigator.h"

#include <QJsonArray>
#include <QJsonDocument>

void registerReceivingRoutes()
{
    Navigator::registerRoute(Routes::receivingHome, [](const QVariantMap&) { return new ReceivingHomeView; });
    // Built in its place: a whole screen moved under the navigator afterwards is restyled again.
    Navigator::registerRoute(Routes::receiving, [](const QVariantMap& args, QWidget* parent) {
        // A configuration that does not parse becomes a default one, and a missing number or
        // courier becomes an empty text.
        return new ReceivingView(
            AccountCaseTypeConfig::tryFromJson(args.value(Routes::accountCaseTypeConfigArg).toString())
                .value_or(AccountCaseTypeConfig{}),
            args.value(Routes::trackingNumberArg).toString(), args.value(Routes::courierArg).toString(),
            parent);
    });
}
