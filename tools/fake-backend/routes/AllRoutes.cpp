#include "FakeBackend.h"

namespace fake {

void installCoreRoutes(FakeBackend& backend);
void installClientRoutes(FakeBackend& backend);

void installAllRoutes(FakeBackend& backend)
{
    installCoreRoutes(backend);
    installClientRoutes(backend);
}

} // namespace fake
