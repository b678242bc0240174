#include "utils/Console.h"

#include <QDebug>
#include <QUrl>
#include <stdexcept>

namespace Console {

void line(const QString& prefix, const QString& error)
{
    qWarning().noquote() << (prefix + error);
}

QString schemeAndHost(const QUrl& url)
{
    if (url.scheme().isEmpty())
        return QStringLiteral("(no scheme)");
    // The host in its encoded form: a decoded one may hold any character, line breaks included.
    return url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
}

QString describe(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
    return {};
}

} // namespace Console
