#include "FakeBackend.h"

namespace fake {

void installCoreRoutes(FakeBackend& backend);
void installClientRoutes(FakeBackend& backend);
void installMasterDataRoutes(FakeBackend& backend);
void installSignInRoutes(FakeBackend& backend);
void installSetupRoutes(FakeBackend& backend);
void installSupplementRoutes(FakeBackend& backend);

void installAllRoutes(FakeBackend& backend)
{
    installCoreRoutes(backend);
    installClientRoutes(backend);
    installMasterDataRoutes(backend);
    installSignInRoutes(backend);
    installSetupRoutes(backend);
    installSupplementRoutes(backend);
}

} // namespace fake
