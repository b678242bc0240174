/*
 * Registers how the navigator builds the verification home and the case screen.
 */
#include "app/Stations.h"
#include "utils/Routes.h"
#include "view/shell/Navigator.h"
#include "view/verification_module/VerificationHomeView.h"
#include "view/verification_module/VerificationView.h"

#include <QJsonArray>
#include <QJsonDocument>

void registerVerificationRoutes()
{
    Navigator::registerRoute(Routes::verificationHome,
                             [](const QVariantMap&) { return new VerificationHomeView; });
    // The case screen takes its scan text from the route arguments; if the argument is absent, the
    // text is an empty string.
    Navigator::registerRoute(Routes::verification, [](const QVariantMap& args, QWidget* parent) {
        return new VerificationView(args.value(Routes::scanDataArg).toString(), parent);
    });
}
