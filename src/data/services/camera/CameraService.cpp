#include "data/services/camera/CameraService.h"

namespace {

class NoCameras final : public CameraService {
public:
    QCoro::Task<QList<CameraDescription>> availableCameras() override { co_return {}; }
    QCoro::Task<int> createCamera(CameraDescription, CameraMediaSettings) override
    {
        throw CameraException(QStringLiteral("noCamera"), QStringLiteral("No camera is available"));
        // Never reached, but co_return makes this a coroutine: the exception is kept in the task
        // and thrown where the caller awaits it, not at the call.
        co_return -1;
    }
    QCoro::Task<> initializeCamera(int) override
    {
        throw CameraException(QStringLiteral("noCamera"), QStringLiteral("No camera is available"));
        co_return;
    }
    void setPreview(int, QObject*) override {}
    QCoro::Task<QString> takePicture(int) override
    {
        throw CameraException(QStringLiteral("noCamera"), QStringLiteral("No camera is available"));
        co_return QString();
    }
    QCoro::Task<> dispose(int) override { co_return; }
};

CameraService* g_service = nullptr;

} // namespace

// "USB Camera <video0>" has its bracket at index 11, so the first 11 characters are kept and
// trimmed to "USB Camera".
QString CameraDescription::shortName() const
{
    const qsizetype bracket = name.indexOf(u'<');
    return (bracket < 0 ? name : name.left(bracket)).trimmed();
}

namespace Utils {

CameraService& cameraService()
{
    static NoCameras none;
    return g_service ? *g_service : none;
}

void setCameraService(CameraService* service)
{
    g_service = service;
}

QCoro::Task<int> getCamerasLength()
{
    const QList<CameraDescription> cameras = co_await cameraService().availableCameras();
    co_return int(cameras.size());
}

} // namespace Utils

#include "moc_CameraService.cpp"
