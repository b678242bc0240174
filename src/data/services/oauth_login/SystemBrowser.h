#pragma once

#include <QUrl>
#include <functional>

// The system browser as the sign-in sees it: something that opens a URL. The application installs
// the desktop's browser; tests install one that follows the URL themselves.
class SystemBrowser {
public:
    virtual ~SystemBrowser() = default;
    // False when the system could not open the URL.
    virtual bool openUrl(const QUrl& url) = 0;
};

namespace Utils {

// Without an installed browser every URL fails to open (headless tools).
SystemBrowser& systemBrowser();
void setSystemBrowser(SystemBrowser* browser);

// Brings the application's window to the front after the browser has had the focus.
void bringWindowToFront();
void setWindowRaiser(std::function<void()> raise);

} // namespace Utils
