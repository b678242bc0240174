#include "app/Stations.h"
#include "utils/Console.h"
#include "utils/Routes.h"
#include "view/case_assembly_module/case_assembly/CaseAssemblyView.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/CaseAssembleBulkScanView.h"
#include "view/case_assembly_module/case_assembly_home/CaseAssemblyHomeView.h"
#include "view/case_assembly_module/case_assembly_home/PackageDetailsView.h"
#include "view/case_assembly_module/case_assembly_home/PackageListAndSearchView.h"
#include "view/case_assembly_module/case_assembly_settings/CaseAssemblySettingsView.h"
#include "view/shell/Navigator.h"

#include <QJsonArray>
#include <QJsonDocument>

void registerCaseAssemblyRoutes()
{
    // Case assembly: its home and case screen; the bulk scan screen and the general settings are
    // stand-ins until they exist.
    Navigator::registerRoute(Routes::caseAssemblyHome,
                             [](const QVariantMap&) { return new CaseAssemblyHomeView; });
    // Built in its place: a whole screen moved under the navigator afterwards is restyled again.
    Navigator::registerRoute(Routes::caseAssembly, [](const QVariantMap& args, QWidget* parent) {
        return new CaseAssemblyView(args.value(Routes::overridePreviousStateValidationArg).toBool(), parent);
    });
    Navigator::registerRoute(Routes::caseAssemblyBulk, [](const QVariantMap& args) {
        std::optional<SlidePackageDetailsModel> package;
        if (args.contains(Routes::packageDetailsArg)) {
            try {
                package = SlidePackageDetailsModel::fromJson(
                    QJsonDocument::fromJson(args.value(Routes::packageDetailsArg).toString().toUtf8())
                        .object());
            } catch (const std::exception& e) {
                Console::line(QStringLiteral("Navigation error: "), QString::fromUtf8(e.what()));
            }
        }
        return new CaseAssembleBulkScanView(args.value(Routes::scanDataArg).toString(), package,
                                            args.value(Routes::isAddToPackageArg).toBool());
    });
    Navigator::registerRoute(Routes::caseAssemblySettings,
                             [](const QVariantMap&) { return new CaseAssemblySettingsView; });
    Navigator::registerRoute(PackageListAndSearchView::kDetailsRoute, [](const QVariantMap& args) {
        PackageDetailsView::Args details;
        details.packageId = args.value(QStringLiteral("packageId")).toLongLong();
        details.isSentSelected = args.value(QStringLiteral("isSentSelected")).toBool();
        return new PackageDetailsView(details);
    });
}
