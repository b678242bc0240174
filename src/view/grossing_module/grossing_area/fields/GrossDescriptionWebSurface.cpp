#include "view/grossing_module/grossing_area/fields/GrossDescriptionWebSurface.h"

#include "utils/Console.h"

#include <QCoreApplication>
#include <QLibrary>

namespace descriptionweb {

namespace {

QString g_error;

Factory loadFactory()
{
    // Next to the application once installed; the build's own copy when run from the build (its
    // executables sit one folder below the build folder).
    const QString folder = QCoreApplication::applicationDirPath();
    const QStringList candidates{folder + QStringLiteral("/libquorvex_editor_web.so"),
                                 folder + QStringLiteral("/../" QUORVEX_EDITOR_WEB_LIBRARY)};
    QString error;
    for (const QString& path : candidates) {
        QLibrary library(path);
        if (!library.load()) {
            error = library.errorString();
            continue;
        }
        if (auto factory = reinterpret_cast<Factory>(library.resolve(kFactorySymbol)))
            return factory;
        error = library.errorString();
    }
    Console::line(QStringLiteral("Gross description editor: the web area could not be loaded: "), error);
    g_error = error.isEmpty() ? QStringLiteral("The editor library could not be loaded.") : error;
    return nullptr;
}

} // namespace

GrossDescriptionWebSurface* create(QWidget* parent)
{
    static const Factory factory = loadFactory();
    return factory ? factory(parent) : nullptr;
}

QString loadError()
{
    return g_error;
}

} // namespace descriptionweb
