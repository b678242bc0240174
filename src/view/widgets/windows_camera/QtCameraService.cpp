/*
 * Opens cameras from media::library() under integer ids, starts them, saves pictures to files and
 * releases them. createCamera hands out the id that the other calls look up in m_cameras, and
 * initializeCamera must bring the camera up before pictures are taken. A call that has to wait
 * connects the camera's signals and released to a local Outcome, sets the device going, and awaits
 * the first settled signal or kTimeout. dispose emits released, which makes calls still waiting on
 * that camera fail. Failures reach the caller as CameraException with a code and a text.
 */
#include "view/widgets/windows_camera/QtCameraService.h"

#include "utils/TempFolder.h"
#include "view/widgets/media/MediaLibrary.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QDir>
#include <QPointer>

namespace {

// Turns "it worked" and "it failed" into one awaitable answer.
class Outcome : public QObject {
    Q_OBJECT
public:
    // The value is the saved file's name for a picture and stays empty for a camera start.
    void succeed(const QString& value = {}) { emit settled(true, value); }
    void fail(const QString& error) { emit settled(false, error); }
signals:
    void settled(bool ok, const QString& text);
};

} // namespace

// One opened camera, its reports as signals so that several waits can listen at once.
class OpenedCamera : public QObject {
    Q_OBJECT
public:
    explicit OpenedCamera(std::unique_ptr<media::Camera> device) : camera(std::move(device))
    {
        // The callbacks capture this, so they rely on the object staying at one address; it is
        // held through a shared pointer and never moved.
        camera->onActiveChanged = [this](bool active) { emit activeChanged(active); };
        camera->onError = [this](const QString& text) { emit errorOccurred(text); };
        camera->onImageSaved = [this](int request, const QString& file) { emit imageSaved(request, file); };
        camera->onCaptureError = [this](int request, const QString& text) {
            emit captureFailed(request, text);
        };
    }
    std::unique_ptr<media::Camera> camera;

signals:
    void activeChanged(bool active);
    void errorOccurred(const QString& text);
    void imageSaved(int request, const QString& fileName);
    void captureFailed(int request, const QString& text);
};

QtCameraService::QtCameraService(QObject* parent) : CameraService(parent)
{
}

QtCameraService::~QtCameraService() = default;

QCoro::Task<QList<CameraDescription>> QtCameraService::availableCameras()
{
    QList<CameraDescription> out;
    // Having no library gives an empty list, not an error.
    if (media::Library* library = media::library())
        for (const QString& name : library->cameraNames())
            out.append({name});
    co_return out;
}

QCoro::Task<int> QtCameraService::createCamera(CameraDescription camera, CameraMediaSettings settings)
{
    media::Library* library = media::library();
    // A missing library and a camera the library cannot open both end as a null device, and so as
    // the same exception.
    std::unique_ptr<media::Camera> device = library ? library->camera(camera.name, settings.fps) : nullptr;
    if (!device)
        throw CameraException(QStringLiteral("cameraNotFound"),
                              QStringLiteral("The camera is no longer attached"));
    // Still pictures only: the bit rates have nothing to apply to.
    auto entry = std::make_shared<OpenedCamera>(std::move(device));
    // Ids only count up, so the id of a disposed camera is not given to a later one.
    const int id = m_nextId++;
    // This connection lasts as long as the camera object, so errors outside any wait are reported
    // too. An error during the start goes both here and to the wait in initializeCamera.
    connect(entry.get(), &OpenedCamera::errorOccurred, this,
            [this, id](const QString& text) { emit cameraError(id, text); });
    m_cameras.insert(id, entry);
    co_return id;
}

QCoro::Task<> QtCameraService::initializeCamera(int cameraId)
{
    // This copy keeps the camera object alive during the wait even if dispose takes it out of the
    // map.
    std::shared_ptr<OpenedCamera> entry = m_cameras.value(cameraId);
    if (!entry)
        throw CameraException(QStringLiteral("unknownCamera"),
                              QStringLiteral("No camera is open under this id"));
    // The wait below needs a report of becoming active, so a camera that already runs is finished
    // here.
    if (entry->camera->isActive())
        co_return;
    Outcome outcome;
    // Outcome is the context object, so its connections end with it and the lambdas never use a
    // dead reference. A report of becoming inactive is ignored and the wait goes on.
    connect(entry.get(), &OpenedCamera::activeChanged, &outcome, [&outcome](bool active) {
        if (active)
            outcome.succeed();
    });
    connect(entry.get(), &OpenedCamera::errorOccurred, &outcome,
            [&outcome](const QString& text) { outcome.fail(text); });
    // Released meanwhile: the wait ends with an error instead of holding the camera.
    connect(this, &QtCameraService::released, &outcome, [&outcome, cameraId](int id) {
        if (id == cameraId)
            outcome.fail(QStringLiteral("The camera was released"));
    });
    entry->camera->start();
    // The result is an optional: empty after the timeout, otherwise holding both arguments of
    // settled.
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
    // An unknown id is passed over silently here, while initializeCamera and takePicture throw for
    // it.
    if (auto entry = m_cameras.value(cameraId))
        entry->camera->setVideoOutput(videoOutput);
}

QCoro::Task<QString> QtCameraService::takePicture(int cameraId)
{
    std::shared_ptr<OpenedCamera> entry = m_cameras.value(cameraId);
    if (!entry)
        throw CameraException(QStringLiteral("unknownCamera"),
                              QStringLiteral("No camera is open under this id"));
    if (!entry->camera->isReadyForCapture())
        throw CameraException(QStringLiteral("captureNotReady"),
                              QStringLiteral("The camera cannot take a picture now"));
    // The time down to the millisecond keeps the names of successive pictures apart.
    const QString path =
        QDir(Utils::tempFolder())
            .filePath(QStringLiteral("Capture_") +
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) +
                      QStringLiteral(".jpg"));
    Outcome outcome;
    // Captured by reference, because the handlers are connected before captureToFile returns the
    // number they compare with.
    int request = -1;
    connect(entry.get(), &OpenedCamera::imageSaved, &outcome, [&](int id, const QString& fileName) {
        // Every wait on this camera hears every saved picture; the number picks out its own.
        if (id == request)
            outcome.succeed(fileName);
    });
    connect(entry.get(), &OpenedCamera::captureFailed, &outcome, [&](int id, const QString& text) {
        // While waiting for request 7, a failure of request 6 is ignored, but one numbered -1 ends
        // the wait as well.
        if (id == request || id == -1)
            outcome.fail(text);
    });
    connect(this, &QtCameraService::released, &outcome, [&outcome, cameraId](int id) {
        if (id == cameraId)
            outcome.fail(QStringLiteral("The camera was released"));
    });
    request = entry->camera->captureToFile(path);
    const auto answer = co_await qCoro(&outcome, &Outcome::settled, kTimeout);
    if (!answer)
        throw CameraException(QStringLiteral("captureTimeout"), QStringLiteral("No picture came in time"));
    const auto [ok, text] = *answer;
    if (!ok)
        throw CameraException(QStringLiteral("captureFailed"), text);
    // This is the name the camera reported on saving, not the path asked for above.
    co_return text;
}

QCoro::Task<> QtCameraService::dispose(int cameraId)
{
    // Taking the entry out first makes a second dispose of the same id do nothing, and later calls
    // no longer find the camera.
    std::shared_ptr<OpenedCamera> entry = m_cameras.take(cameraId);
    if (!entry)
        co_return;
    entry->camera->stop();
    entry->camera->setVideoOutput(nullptr);
    // Sent after the stop, so waiting calls fail once the camera has been told to stop. The object
    // itself goes when the last holder, here or in a waiting call, lets go.
    emit released(cameraId);
    co_return;
}

#include "QtCameraService.moc"

#include "moc_QtCameraService.cpp"
