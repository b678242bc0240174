#pragma once

#include "data/services/oauth_login/SystemBrowser.h"

#include <QList>
#include <QUrl>

namespace test {

// A system browser that only notes the addresses it was asked to open.
class RecordingBrowser final : public SystemBrowser {
public:
    QList<QUrl> opened;
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
};

} // namespace test
