#pragma once

// Helpers for screen tests: real widgets, offscreen.

#include <QSize>
#include <QWidget>
#include <memory>

namespace test {

// A plain top-level window of the given size, shown and exposed, for placing widgets in.
std::unique_ptr<QWidget> exposedWindow(const QSize& size);

} // namespace test
