#include "data/services/oauth_login/SystemBrowser.h"

namespace {

class NoBrowser final : public SystemBrowser {
public:
    bool openUrl(const QUrl&) override { return false; }
};

SystemBrowser* g_browser = nullptr;

std::function<void()>& windowRaiser()
{
    static std::function<void()> raise;
    return raise;
}

} // namespace

namespace Utils {

SystemBrowser& systemBrowser()
{
    static NoBrowser none;
    return g_browser ? *g_browser : none;
}

void setSystemBrowser(SystemBrowser* browser)
{
    g_browser = browser;
}

void bringWindowToFront()
{
    if (windowRaiser())
        windowRaiser()();
}

void setWindowRaiser(std::function<void()> raise)
{
    windowRaiser() = std::move(raise);
}

} // namespace Utils
