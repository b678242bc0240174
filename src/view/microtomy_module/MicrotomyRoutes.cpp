/*
 * Ties the microtomy route names to the factories that build their widgets, and leaves the slide
 * and stains routes to a function of their own.
 */
#include "app/Stations.h"
#include "utils/Routes.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/microtomy_module/MicrotomyCassetteDetailsPopUp.h"
#include "view/microtomy_module/MicrotomyHomeView.h"
#include "view/microtomy_module/MicrotomySlideRoutes.h"
#include "view/microtomy_module/MicrotomyView.h"
#include "view/shell/Navigator.h"

#include <QJsonArray>
#include <QJsonDocument>

void registerMicrotomyRoutes()
{
    Navigator::registerRoute(Routes::microtomyHome, [](const QVariantMap&) { return new MicrotomyHomeView; });
    Navigator::registerRoute(Routes::microtomy,
                             [](const QVariantMap&, QWidget* parent) { return new MicrotomyView(parent); });
    // The cassettes travel as a JSON array and are turned back into models here, in the order
    // given. Without that argument the array reads as empty, and so does the list.
    Navigator::registerRoute(Routes::microtomyCassettePicker, [](const QVariantMap& args, QWidget* parent) {
        QList<MicrotomyCassetteInfoModel> cassettes;
        for (const QJsonValue& item : args.value(Routes::cassettesArg).toJsonArray())
            cassettes.append(MicrotomyCassetteInfoModel::fromJson(item.toObject()));
        // An absent flag reads as false and an absent text as empty.
        return new MicrotomyCassetteDetailsPopUp(
            cassettes, args.value(Routes::isFromMicrotomyAreaArg).toBool(),
            args.value(Routes::fromArg).toString(), args.value(Routes::overridePermissionArg).toBool(),
            OverlayDialog::hostWindow(parent));
    });
    registerMicrotomySlideRoutes();
}
