#include "view/case_notes/bloc/NoteLinks.h"

#include "data/services/oauth_login/SystemBrowser.h"
#include "utils/Console.h"

#include <QStringList>

namespace NoteLinks {

bool isAllowedScheme(const QUrl& url)
{
    static const QStringList allowed{QStringLiteral("http"), QStringLiteral("https"),
                                     QStringLiteral("mailto"), QStringLiteral("tel"), QStringLiteral("sms")};
    return allowed.contains(url.scheme().toLower());
}

bool launch(const QString& link)
{
    if (link.trimmed().isEmpty())
        return false;
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    try {
        if (isAllowedScheme(url) && Utils::systemBrowser().openUrl(url))
            return true;
        Console::line(QStringLiteral("Could not launch: "), Console::schemeAndHost(url));
    } catch (...) {
        Console::line(QStringLiteral("Error launching URL: "), Console::describe(std::current_exception()));
    }
    return false;
}

} // namespace NoteLinks
