#include "view/shell/AppRoutes.h"

#include "data/StationTable.h"
#include "data/models/ModuleName.h"
#include "utils/Routes.h"
#include "view/help/HelpView.h"
#include "view/login/LoginView.h"
#include "view/microtomy_module/MicrotomyHomeView.h"
#include "view/microtomy_module/MicrotomyCassetteDetailsPopUp.h"
#include "view/microtomy_module/MicrotomySlideRoutes.h"
#include "view/microtomy_module/MicrotomyView.h"
#include "view/shell/Navigator.h"
#include "view/splash/SplashView.h"
#include "view/widgets/DeviceSettingsWidget.h"
#include "view/widgets/SelectProcess.h"
#include "view/widgets/StationHomeStandIn.h"
#include "view/verification_module/VerificationHomeView.h"
#include "view/verification_module/VerificationView.h"
#include "view/embedding_module/embedding/EmbeddingView.h"
#include "view/embedding_module/embedding_home/EmbeddingHomeView.h"
#include "view/grossing_module/grossing/GrossingView.h"
#include "view/grossing_module/home/HomeView.h"
#include "view/receiving_module/ReceivingHomeView.h"
#include "view/receiving_module/ReceivingView.h"
#include "view/case_assembly_module/case_assembly_home/PackageListAndSearchView.h"
#include "view/case_assembly_module/case_assembly_home/PackageDetailsView.h"
#include "view/case_assembly_module/case_assembly/CaseAssemblyView.h"
#include "view/case_assembly_module/case_assembly_home/CaseAssemblyHomeView.h"
#include "view/case_assembly_module/case_assembly_settings/CaseAssemblySettingsView.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/CaseAssembleBulkScanView.h"
#include "utils/Console.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Until a station's own screens exist, its home route ends at a stand-in that names it.
void registerPlaceholder(const StationRow& station)
{
    Navigator::registerRoute(station.homeRoute, [&station](const QVariantMap&) {
        return new StationHomeStandIn(station.module, station.homeRoute, station.title);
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

    for (const StationRow& station : StationTable::rows())
        registerPlaceholder(station);
    // The embedding station's own home and its case screen.
    Navigator::registerRoute(Routes::embeddingHome, [](const QVariantMap&) { return new EmbeddingHomeView; });
    Navigator::registerRoute(Routes::embedding, [](const QVariantMap& args) {
        return new EmbeddingView(AccountCaseTypeConfig::tryFromJson(args.value(Routes::accountCaseTypeConfigArg).toString())
                                     .value_or(AccountCaseTypeConfig{}),
                                 args.value(Routes::showCompletedMessageArg).toBool(),
                                 args.value(Routes::redoEmbeddingArg).toBool(),
                                 args.value(Routes::redoEmbeddingReasonArg).toString());
    });
    // Stations whose home exists replace their stand-in.
    Navigator::registerRoute(Routes::verificationHome, [](const QVariantMap&) { return new VerificationHomeView; });
    Navigator::registerRoute(Routes::verification, [](const QVariantMap& args, QWidget* parent) {
        return new VerificationView(args.value(Routes::scanDataArg).toString(), parent);
    });
    Navigator::registerRoute(Routes::microtomyHome, [](const QVariantMap&) { return new MicrotomyHomeView; });
    Navigator::registerRoute(Routes::microtomy,
                             [](const QVariantMap&, QWidget* parent) { return new MicrotomyView(parent); });
    Navigator::registerRoute(Routes::microtomyCassettePicker, [](const QVariantMap& args) {
        QList<MicrotomyCassetteInfoModel> cassettes;
        for (const QJsonValue& item : args.value(Routes::cassettesArg).toJsonArray())
            cassettes.append(MicrotomyCassetteInfoModel::fromJson(item.toObject()));
        return new MicrotomyCassetteDetailsPopUp(cassettes, args.value(Routes::isFromMicrotomyAreaArg).toBool(),
                                                 args.value(Routes::fromArg).toString(),
                                                 args.value(Routes::overridePermissionArg).toBool());
    });
    registerMicrotomySlideRoutes();
    // The grossing station's home and its screen for one jar.
    Navigator::registerRoute(Routes::home, [](const QVariantMap&) { return new HomeView; });
    Navigator::registerRoute(Routes::grossing, [](const QVariantMap& args) {
        const QString config = args.value(Routes::accountCaseTypeConfigArg).toString();
        return new GrossingView(JarDetailsModel::fromJson(args.value(Routes::jarArg).toString()),
                                AccountCaseTypeConfig::tryFromJson(config).value_or(AccountCaseTypeConfig{}),
                                args.value(Routes::forceReloadArg).toBool());
    });
    Navigator::registerRoute(Routes::receivingHome, [](const QVariantMap&) { return new ReceivingHomeView; });
    Navigator::registerRoute(Routes::receiving, [](const QVariantMap& args) {
        return new ReceivingView(
            AccountCaseTypeConfig::tryFromJson(args.value(Routes::accountCaseTypeConfigArg).toString())
                .value_or(AccountCaseTypeConfig{}),
            args.value(Routes::trackingNumberArg).toString(), args.value(Routes::courierArg).toString());
    });
    // Case assembly: its home and case screen; the bulk scan screen and the general settings are
    // stand-ins until they exist.
    Navigator::registerRoute(Routes::caseAssemblyHome, [](const QVariantMap&) { return new CaseAssemblyHomeView; });
    Navigator::registerRoute(Routes::caseAssembly, [](const QVariantMap& args) {
        return new CaseAssemblyView(args.value(Routes::overridePreviousStateValidationArg).toBool());
    });
    Navigator::registerRoute(Routes::caseAssemblyBulk, [](const QVariantMap& args) {
        std::optional<SlidePackageDetailsModel> package;
        if (args.contains(Routes::packageDetailsArg)) {
            try {
                package = SlidePackageDetailsModel::fromJson(
                    QJsonDocument::fromJson(args.value(Routes::packageDetailsArg).toString().toUtf8()).object());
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
    Navigator::registerRoute(Routes::selectModule,
                             [](const QVariantMap&, QWidget* parent) { return new SelectProcess(parent); });
    Navigator::registerRoute(Routes::deviceSettings, [](const QVariantMap& args) {
        return new DeviceSettingsWidget(args.value(Routes::fromLoginArg, true).toBool(),
                                        ModuleNames::fromName(args.value(Routes::moduleArg).toString()));
    });
}
