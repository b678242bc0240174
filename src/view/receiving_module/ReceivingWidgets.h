#pragma once

// Widgets shared by the receiving screens.

#include <QWidget>
#include <functional>

struct ReceivingAreaErrordState;

namespace Utils {
// The panel shown when the package details could not be loaded: its title, "Close" (closes the
// current screen) and "Retry" (runs the retry action).
QWidget* buildError(const ReceivingAreaErrordState& state, std::function<void()> retry,
                    QWidget* parent = nullptr);
} // namespace Utils
