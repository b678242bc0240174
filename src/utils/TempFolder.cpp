/*
 * Checks and, where needed, creates the folder for the application's own files, and deletes only
 * what lies inside it. tempFolder() repeats its checks on every call and throws FileError when one
 * fails; prepareTempFolder() lets that error through, deleteOwnFile() turns it into false. A
 * folder given to setTempFolder() counts from the next call on.
 */
#include "utils/TempFolder.h"

#include "utils/FileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

QString g_override;

QString folderPath()
{
    if (!g_override.isEmpty())
        return g_override;
    // Under the user's own cache folder rather than the shared system temporary folder, where
    // another user could have placed an entry of the same name first.
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tmp");
}

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

} // namespace

namespace Utils {

QString tempFolder()
{
    const QString path = folderPath();
    const QFileInfo info(path);
    // Comes before exists(), which follows links and would judge the target instead.
    if (info.isSymLink())
        throw FileError("The private temporary folder is a link");
    if (!info.exists() && !QDir().mkpath(path))
        throw FileError("The private temporary folder could not be created");
    // A new QFileInfo, because the first may have cached what it saw before mkpath().
    const QFileInfo made(path);
    if (!made.isDir())
        throw FileError("The private temporary folder is not a folder");
#ifdef Q_OS_UNIX
    if (made.ownerId() != uint(::getuid()))
        throw FileError("The private temporary folder is not the user's own folder");
#endif
    // Narrows only when needed: 0755 becomes 0700, while 0700 is left as it is.
    if ((made.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                               QFile::WriteOther | QFile::ExeOther)) &&
        !QFile::setPermissions(path, kOwnerOnly))
        throw FileError("The private temporary folder could not be made private");
    return made.canonicalFilePath();
}

void prepareTempFolder()
{
    QDir dir(tempFolder());
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A link is removed itself, never followed.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

void setTempFolder(const QString& folder)
{
    g_override = folder;
}

bool deleteOwnFile(const QString& path)
{
    try {
        const QString folder = tempFolder();
        const QString file = QFileInfo(path).canonicalFilePath();
        // Both paths are canonical, so links and ".." are already resolved. The slash keeps
        // siblings out: with the folder /c/tmp, /c/tmp2/a does not match. A missing file has an
        // empty canonical path and ends here as well.
        if (folder.isEmpty() || !file.startsWith(folder + QLatin1Char('/')))
            return false;
        return deleteFileWithPath(file);
    } catch (...) {
        return false;
    }
}

} // namespace Utils
