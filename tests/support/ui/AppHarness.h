#pragma once

// The fixture of screen tests: the fake back end, a root composition pointed at it, and the main
// window with the widget screen installed as the navigator.

#include "TestSupport.h"
#include "UiTestSupport.h"
#include "app/CorvaLog.h"
#include "data/models/ModuleName.h"
#include "data/models/UserModel.h"
#include "view/shell/MainWindow.h"
#include "view/shell/WidgetScreen.h"

#include <memory>
#include <optional>

class EmbeddingWidgetDialogs;

namespace test {

class MemoryStorage;

class AppHarness {
public:
    // What a screen test starts from. With a user or a store, the workstation first starts signed
    // out (session store wiped, every preference removed); with a user, that user is then signed
    // in (the fake's application id and the user in the session store); with a station and a
    // workstation id, the workstation is set up for that station.
    struct Options {
        ModuleName station = ModuleName::none;
        QString workstation;
        std::optional<UserModel> user;
        // A session store in memory, installed in place of the platform's keyring.
        MemoryStorage* storage = nullptr;
        QString loginType;
        std::optional<UserLocationModel> laboratory;
        QSize windowSize{1280, 800};
        // The guard against presses right after a screen change (off: tests tap at once).
        bool pressGuard = false;
    };

    explicit AppHarness(QSize windowSize = QSize(1280, 800));
    explicit AppHarness(const Options& options);
    ~AppHarness();

    FakeBackendFixture& backend() { return m_backend; }
    CorvaLog& composition() { return *m_composition; }
    MainWindow& window() { return *m_window; }
    WidgetScreen& screen() { return *m_screen; }

    template <class T> T* find(const QString& objectName) const
    {
        return m_window->findChild<T*>(objectName);
    }

    // True when nothing the application started is still under way: no request awaits its
    // reply and no sound plays.
    bool idle() const;
    // Waits until the application is idle and stays so across a pass of the event loop (a reply
    // may resume work that sends the next request); false when it is not by the deadline.
    bool waitUntilIdle(int timeoutMs = 10000);

    // Saves a screenshot of the window as a test artefact (never committed).
    void saveScreenshot(const QString& name) const;

private:
    FakeBackendFixture m_backend;
    std::unique_ptr<CorvaLog> m_composition;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<WidgetScreen> m_screen;
    std::unique_ptr<EmbeddingWidgetDialogs> m_embeddingDialogs;
    bool m_ownsStorage = false;
};

} // namespace test
