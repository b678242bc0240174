#include "FakeBackend.h"

namespace fake {

void installCoreRoutes(FakeBackend& backend);
void installClientRoutes(FakeBackend& backend);
void installMasterDataRoutes(FakeBackend& backend);
void installSignInRoutes(FakeBackend& backend);
void installSetupRoutes(FakeBackend& backend);
void installQARoutes(FakeBackend& backend);
void installPrintRoutes(FakeBackend& backend);
void installMicrotomyRoutes(FakeBackend& backend);

void installAllRoutes(FakeBackend& backend)
{
    installCoreRoutes(backend);
    installClientRoutes(backend);
    installMasterDataRoutes(backend);
    installSignInRoutes(backend);
    installSetupRoutes(backend);
    installQARoutes(backend);
    installPrintRoutes(backend);
    installMicrotomyRoutes(backend);
}

} // namespace fake
