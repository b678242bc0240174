#pragma once

#include "data/services/oauth_login/SystemBrowser.h"

// The desktop's default browser.
class DesktopBrowser final : public SystemBrowser {
public:
    bool openUrl(const QUrl& url) override;
};
