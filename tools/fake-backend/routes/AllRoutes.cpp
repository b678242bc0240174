#include "FakeBackend.h"

namespace fake {

void installCoreRoutes(FakeBackend& backend);

void installAllRoutes(FakeBackend& backend)
{
    installCoreRoutes(backend);
}

} // namespace fake
