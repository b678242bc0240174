#include "FakeBackend.h"

namespace fake {

void installCoreRoutes(FakeBackend& backend);
void installClientRoutes(FakeBackend& backend);
void installMasterDataRoutes(FakeBackend& backend);
void installSignInRoutes(FakeBackend& backend);
void installSetupRoutes(FakeBackend& backend);
void installVerificationRoutes(FakeBackend& backend);

void installAllRoutes(FakeBackend& backend)
{
    installCoreRoutes(backend);
    installClientRoutes(backend);
    installMasterDataRoutes(backend);
    installSignInRoutes(backend);
    installSetupRoutes(backend);
    installVerificationRoutes(backend);
}

} // namespace fake
