#pragma once

#include "utils/FileUtils.h"

#include <QPointer>

class QWidget;

// File dialogs and file hand-over through the desktop: a non-blocking file dialog over the main
// window, and the system's default applications.
class DesktopPlatformFiles final : public PlatformFiles {
public:
    explicit DesktopPlatformFiles(QWidget* window);

    QCoro::Task<std::optional<QString>> pickFile(FilePickType type, QStringList allowedExtensions) override;
    // The workstation's picker has no camera source; capture goes through the camera screen.
    QCoro::Task<std::optional<QString>> pickImageFromCamera() override;
    bool openFile(const QString& path) override;
    bool showInFolder(const QString& path) override;

    // The dialog's name filters for a kind of file and its extensions.
    static QStringList nameFilters(FilePickType type, const QStringList& allowedExtensions);

private:
    QPointer<QWidget> m_window;
};
