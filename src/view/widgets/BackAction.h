#pragma once

#include <functional>

class QWidget;

// The system back action on a desktop screen: the Back key, Alt+Left and the mouse's back
// button. `action` runs instead of leaving the screen.
void installBackAction(QWidget* screen, std::function<void()> action);
