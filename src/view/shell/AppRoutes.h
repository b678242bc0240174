#pragma once

// Registers every screen the navigator can build by name.
void registerAppRoutes();
