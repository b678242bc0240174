#include "UiTestSupport.h"

#include <QtTest>

namespace test {

std::unique_ptr<QWidget> exposedWindow(const QSize& size)
{
    auto window = std::make_unique<QWidget>();
    window->resize(size);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window was not exposed");
    return window;
}

} // namespace test
