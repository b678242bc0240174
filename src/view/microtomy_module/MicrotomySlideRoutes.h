#pragma once

// Registers the microtomy slide page and stains editor routes with the navigator.
void registerMicrotomySlideRoutes();
