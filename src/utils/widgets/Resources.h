#pragma once

// Registers the application's compiled-in resources (assets, sounds). They sit in a static
// library, whose registration the linker drops unless something refers to it; call this once
// before the first ":/" path is read. Further calls do nothing.
void initResources();
