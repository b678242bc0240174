#include "AppHarness.h"

#include "UiTestSupport.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "utils/Utils.h"
#include "view/embedding_module/embedding_home/EmbeddingWidgetDialogs.h"
#include "view/shell/AppRoutes.h"
#include "view/shell/Navigator.h"

#include <QDir>

namespace test {

AppHarness::AppHarness(QSize windowSize) : AppHarness(Options{.windowSize = windowSize})
{
}

AppHarness::AppHarness(const Options& options)
    : m_composition(std::make_unique<CorvaLog>()), m_window(std::make_unique<MainWindow>()),
      m_screen(std::make_unique<WidgetScreen>(*m_window))
{
    // Screen tests tap as soon as a screen is there; the guard's own test turns it on.
    Navigator::setPressGuard(options.pressGuard ? Navigator::kPressGuardMs : 0);
    CorvaLog::setCurrent(m_composition.get());
    Utils::setNavigatorKey(m_screen.get());
    registerAppRoutes();
    m_embeddingDialogs = std::make_unique<EmbeddingWidgetDialogs>(m_window.get());
    m_window->setUpWindow(options.windowSize);

    if (options.user) {
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(*options.user));
    }
    if (options.station != ModuleName::none)
        SharedPref::instance().setModuleName(options.station);
    if (!options.workstation.isEmpty())
        SharedPref::instance().setWorkStationId(options.workstation);
}

AppHarness::~AppHarness()
{
    Utils::setNavigatorKey(nullptr);
    m_embeddingDialogs.reset();
    m_window.reset();
    m_screen.reset();
    CorvaLog::setCurrent(nullptr);
    Navigator::setPressGuard(Navigator::kPressGuardMs);
}

void AppHarness::saveScreenshot(const QString& name) const
{
    saveArtefact(m_window.get(), name);
}

} // namespace test
