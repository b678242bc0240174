#include "FakeCamera.h"

#include "utils/TempFolder.h"

#include <QCoroSignal>
#include <QDir>
#include <QImage>

namespace test {

QCoro::Task<QList<CameraDescription>> FakeCamera::availableCameras()
{
    ++listings;
    if (failListing)
        throw CameraPlatformException("the camera list is not available");
    co_return QList<CameraDescription>(cameras); // a copy: the list stays for the next call
}

QCoro::Task<int> FakeCamera::createCamera(CameraDescription camera, CameraMediaSettings settings)
{
    if (failCreate)
        throw CameraException(QStringLiteral("cameraNotFound"), QStringLiteral("no such camera"));
    createdNames << camera.name;
    createdSettings << settings;
    const int id = m_nextId++;
    m_open.insert(id);
    co_return id;
}

QCoro::Task<> FakeCamera::initializeCamera(int cameraId)
{
    if (holdInitialization)
        co_await qCoro(this, &FakeCamera::initializationReleased);
    if (failInitialize)
        throw CameraException(QStringLiteral("CameraAccessDenied"), QStringLiteral("access denied"));
    if (!m_open.contains(cameraId))
        throw CameraException(QStringLiteral("unknownCamera"), QStringLiteral("disposed meanwhile"));
}

QCoro::Task<QString> FakeCamera::takePicture(int cameraId)
{
    if (failCapture || !m_open.contains(cameraId))
        throw CameraException(QStringLiteral("captureFailed"), QStringLiteral("no picture"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path =
        QDir(Utils::tempFolder()).filePath(QStringLiteral("Capture_%1.jpg").arg(pictures.size() + 1));
    image.save(path, "JPG");
    pictures << path;
    co_return path;
}

QCoro::Task<> FakeCamera::dispose(int cameraId)
{
    disposed << cameraId;
    m_open.remove(cameraId);
    co_return;
}

} // namespace test

#include "moc_FakeCamera.cpp"
