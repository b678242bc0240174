#include "view/login/DesktopBrowser.h"

#include <QDesktopServices>

bool DesktopBrowser::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
