// Loads quorvex_media the first time the application needs sound, audio notes or a camera.
#include "utils/Console.h"
#include "view/widgets/media/MediaLibrary.h"

#include <QCoreApplication>
#include <QLibrary>
#include <atomic>

namespace media {

namespace {

// Set by the sounds' thread, read by the user-interface thread.
std::atomic<Library*> g_loaded = nullptr;

Library* load()
{
    // Next to the application once installed; the build's own copy when run from the build (its
    // executables sit one folder below the build folder).
    const QString folder = QCoreApplication::applicationDirPath();
    const QStringList candidates{folder + QStringLiteral("/libquorvex_media.so"),
                                 folder + QStringLiteral("/../" QUORVEX_MEDIA_LIBRARY)};
    QString error;
    for (const QString& path : candidates) {
        QLibrary library(path);
        if (!library.load()) {
            error = library.errorString();
            continue;
        }
        if (auto entry = reinterpret_cast<Entry>(library.resolve(kEntrySymbol)))
            return entry();
        error = library.errorString();
    }
    Console::line(QStringLiteral("Media: sounds, audio notes and cameras are unavailable: "), error);
    return nullptr;
}

} // namespace

Library* library()
{
    static Library* const loaded = [] {
        Library* library = load();
        g_loaded = library;
        return library;
    }();
    return loaded;
}

Library* loadedLibrary()
{
    return g_loaded;
}

} // namespace media
