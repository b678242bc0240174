#include "FakeBackend.h"

namespace fake {

void installCoreRoutes(FakeBackend& backend);
void installClientRoutes(FakeBackend& backend);
void installMasterDataRoutes(FakeBackend& backend);
void installSignInRoutes(FakeBackend& backend);
void installSetupRoutes(FakeBackend& backend);
void installCasePanelRoutes(FakeBackend& backend);
void installQARoutes(FakeBackend& backend);
void installPrintRoutes(FakeBackend& backend);
void installJarDetailsRoutes(FakeBackend& backend);
void installSupplementRoutes(FakeBackend& backend);
void installVerificationRoutes(FakeBackend& backend);
void installMicrotomyRoutes(FakeBackend& backend);
void installEmbeddingRoutes(FakeBackend& backend);
void installImagePopupRoutes(FakeBackend& backend);
void installGrossingRoutes(FakeBackend& backend);
void installReceivingRoutes(FakeBackend& backend);
void installCaseAssemblyRoutes(FakeBackend& backend);
void installBulkScanRoutes(FakeBackend& backend);
void installPackageAssignRoutes(FakeBackend& backend);
void installCaseAssemblySettingsRoutes(FakeBackend& backend);
void installGrossingTemplateRoutes(FakeBackend& backend);
void installPackageListRoutes(FakeBackend& backend);

void installAllRoutes(FakeBackend& backend)
{
    installCoreRoutes(backend);
    installClientRoutes(backend);
    installMasterDataRoutes(backend);
    installSignInRoutes(backend);
    installSetupRoutes(backend);
    installCasePanelRoutes(backend);
    installQARoutes(backend);
    installPrintRoutes(backend);
    installJarDetailsRoutes(backend);
    installSupplementRoutes(backend);
    installVerificationRoutes(backend);
    installMicrotomyRoutes(backend);
    installEmbeddingRoutes(backend);
    installImagePopupRoutes(backend); // after the supplements: it adds case images to them
    installGrossingRoutes(backend);
    installReceivingRoutes(backend);  // after master data and sign-in: it sets the receiving layouts
    installCaseAssemblyRoutes(backend);
    installBulkScanRoutes(backend);
    installPackageAssignRoutes(backend);
    installCaseAssemblySettingsRoutes(backend);
    installGrossingTemplateRoutes(backend); // after the grossing routes: it edits their templates
    installPackageListRoutes(backend); // after the packages: it pages their list
}

} // namespace fake
