#include "utils/Console.h"

#include <QDebug>
#include <stdexcept>

namespace Console {

void line(const QString& prefix, const QString& error)
{
    qWarning().noquote() << (prefix + error);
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
