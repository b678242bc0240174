#include "view/widgets/windows_camera/QtCameraService.h"

#include "utils/TempFolder.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCoroSignal>
#include <QDateTime>
#include <QDir>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>

namespace {

// Turns "it worked" and "it failed" into one awaitable answer.
class Outcome : public QObject {
    Q_OBJECT
public:
    void succeed(const QString& value = {}) { emit settled(true, value); }
    void fail(const QString& error) { emit settled(false, error); }
signals:
    void settled(bool ok, const QString& text);
};

QString deviceName(const QCameraDevice& device)
{
    return device.description() + QStringLiteral(" <") + QString::fromUtf8(device.id()) + QStringLiteral(">");
}

// The largest picture the camera offers, preferring formats that can run at the asked rate.
QCameraFormat chooseFormat(const QCameraDevice& device, const CameraMediaSettings& settings)
{
    QCameraFormat best;
    auto area = [](const QCameraFormat& f) {
        return qint64(f.resolution().width()) * f.resolution().height();
    };
    for (const QCameraFormat& f : device.videoFormats()) {
        const bool rateFits = f.minFrameRate() <= settings.fps && settings.fps <= f.maxFrameRate();
        const bool bestFits =
            !best.isNull() && best.minFrameRate() <= settings.fps && settings.fps <= best.maxFrameRate();
        if (best.isNull() || (rateFits && !bestFits) || (rateFits == bestFits && area(f) > area(best)))
            best = f;
    }
    return best;
}

} // namespace

struct QtCameraService::Opened {
    std::unique_ptr<QMediaCaptureSession> session;
    std::unique_ptr<QCamera> camera;
    std::unique_ptr<QImageCapture> capture;
};

QtCameraService::QtCameraService(QObject* parent) : CameraService(parent)
{
}

QtCameraService::~QtCameraService() = default;

QtCameraService::Opened& QtCameraService::opened(int cameraId)
{
    auto it = m_cameras.find(cameraId);
    if (it == m_cameras.end())
        throw CameraException(QStringLiteral("unknownCamera"),
                              QStringLiteral("No camera is open under this id"));
    return **it;
}

QCoro::Task<QList<CameraDescription>> QtCameraService::availableCameras()
{
    QList<CameraDescription> out;
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        out.append({deviceName(device)});
    co_return out;
}

QCoro::Task<int> QtCameraService::createCamera(CameraDescription camera, CameraMediaSettings settings)
{
    QCameraDevice chosen;
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        if (deviceName(device) == camera.name)
            chosen = device;
    if (chosen.isNull())
        throw CameraException(QStringLiteral("cameraNotFound"),
                              QStringLiteral("The camera is no longer attached"));

    auto entry = std::make_shared<Opened>();
    entry->session = std::make_unique<QMediaCaptureSession>();
    entry->camera = std::make_unique<QCamera>(chosen);
    entry->capture = std::make_unique<QImageCapture>();
    const QCameraFormat format = chooseFormat(chosen, settings);
    if (!format.isNull())
        entry->camera->setCameraFormat(format);
    entry->capture->setFileFormat(QImageCapture::JPEG);
    if (!format.isNull())
        entry->capture->setResolution(format.resolution());
    // Still pictures only: no audio input is attached, the bit rates have nothing to apply to.
    entry->session->setCamera(entry->camera.get());
    entry->session->setImageCapture(entry->capture.get());

    const int id = m_nextId++;
    connect(entry->camera.get(), &QCamera::errorOccurred, this,
            [this, id](QCamera::Error error, const QString& text) {
                if (error != QCamera::NoError)
                    emit cameraError(id, text);
            });
    m_cameras.insert(id, entry);
    co_return id;
}

QCoro::Task<> QtCameraService::initializeCamera(int cameraId)
{
    std::shared_ptr<Opened> entry = m_cameras.value(cameraId);
    if (!entry)
        throw CameraException(QStringLiteral("unknownCamera"),
                              QStringLiteral("No camera is open under this id"));
    if (entry->camera->isActive())
        co_return;
    Outcome outcome;
    QCamera* camera = entry->camera.get();
    connect(camera, &QCamera::activeChanged, &outcome, [&outcome](bool active) {
        if (active)
            outcome.succeed();
    });
    connect(camera, &QCamera::errorOccurred, &outcome, [&outcome](QCamera::Error error, const QString& text) {
        if (error != QCamera::NoError)
            outcome.fail(text);
    });
    // Released meanwhile: the wait ends with an error instead of holding the camera.
    connect(this, &QtCameraService::released, &outcome, [&outcome, cameraId](int id) {
        if (id == cameraId)
            outcome.fail(QStringLiteral("The camera was released"));
    });
    camera->start();
    const auto answer = co_await qCoro(&outcome, &Outcome::settled, kTimeout);
    if (!answer)
        throw CameraException(QStringLiteral("cameraTimeout"),
                              QStringLiteral("The camera did not start in time"));
    const auto [ok, text] = *answer;
    if (!ok)
        throw CameraException(QStringLiteral("cameraNotReadable"), text);
}

void QtCameraService::setPreview(int cameraId, QObject* videoOutput)
{
    if (auto entry = m_cameras.value(cameraId))
        entry->session->setVideoOutput(videoOutput);
}

QCoro::Task<QString> QtCameraService::takePicture(int cameraId)
{
    std::shared_ptr<Opened> entry = m_cameras.value(cameraId);
    if (!entry)
        throw CameraException(QStringLiteral("unknownCamera"),
                              QStringLiteral("No camera is open under this id"));
    QImageCapture* capture = entry->capture.get();
    if (!capture->isReadyForCapture())
        throw CameraException(QStringLiteral("captureNotReady"),
                              QStringLiteral("The camera cannot take a picture now"));
    const QString path =
        QDir(Utils::tempFolder())
            .filePath(QStringLiteral("Capture_") +
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) +
                      QStringLiteral(".jpg"));
    Outcome outcome;
    int request = -1;
    connect(capture, &QImageCapture::imageSaved, &outcome, [&](int id, const QString& fileName) {
        if (id == request)
            outcome.succeed(fileName);
    });
    connect(capture, &QImageCapture::errorOccurred, &outcome,
            [&](int id, QImageCapture::Error, const QString& text) {
                if (id == request || id == -1)
                    outcome.fail(text);
            });
    connect(this, &QtCameraService::released, &outcome, [&outcome, cameraId](int id) {
        if (id == cameraId)
            outcome.fail(QStringLiteral("The camera was released"));
    });
    request = capture->captureToFile(path);
    const auto answer = co_await qCoro(&outcome, &Outcome::settled, kTimeout);
    if (!answer)
        throw CameraException(QStringLiteral("captureTimeout"), QStringLiteral("No picture came in time"));
    const auto [ok, text] = *answer;
    if (!ok)
        throw CameraException(QStringLiteral("captureFailed"), text);
    co_return text;
}

QCoro::Task<> QtCameraService::dispose(int cameraId)
{
    std::shared_ptr<Opened> entry = m_cameras.take(cameraId);
    if (!entry)
        co_return;
    entry->camera->stop();
    entry->session->setVideoOutput(nullptr);
    emit released(cameraId);
    co_return;
}

#include "QtCameraService.moc"

#include "moc_QtCameraService.cpp"
