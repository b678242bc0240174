#pragma once

#include "data/services/oauth_login/SystemBrowser.h"

#include <QString>

// The desktop's default browser.
class DesktopBrowser final : public SystemBrowser {
public:
    // On Linux desktops the URL goes to the desktop's opener (xdg-open); its failure is the
    // browser's failure. The opener reports success or failure quickly; one that is still running
    // after `waitMs` has a browser running and counts as opened.
    explicit DesktopBrowser(QString opener = QStringLiteral("xdg-open"), int waitMs = 3000);

    bool openUrl(const QUrl& url) override;

private:
    QString m_opener;
    int m_waitMs;
};
