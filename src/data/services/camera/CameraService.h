#pragma once

// What the application needs of a camera attached to the workstation. The widget layer installs
// one on the platform's multimedia stack; tests install a fake. Without one installed, no camera
// is listed.

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <stdexcept>

// One camera as listed: its name as the platform reports it, e.g. "USB Camera <video0>".
struct CameraDescription {
    QString name;
    bool operator==(const CameraDescription&) const = default;

    // The name as shown: the part before the first "<", trimmed.
    QString shortName() const;
};

// The settings every camera is opened with.
struct CameraMediaSettings {
    enum class ResolutionPreset { low, medium, high, veryHigh, ultraHigh, max };
    ResolutionPreset resolutionPreset = ResolutionPreset::max;
    int fps = 15;
    int videoBitrate = 200000;
    int audioBitrate = 32000;
    bool enableAudio = false;
    bool operator==(const CameraMediaSettings&) const = default;
};

// A camera that could not be created, initialised, used or released.
class CameraException : public std::runtime_error {
public:
    CameraException(QString code, QString description)
        : std::runtime_error(QString(code + QStringLiteral(": ") + description).toStdString()),
          m_code(std::move(code)), m_description(std::move(description))
    {
    }
    const QString& code() const { return m_code; }
    const QString& description() const { return m_description; }

private:
    QString m_code;
    QString m_description;
};

// The platform could not list its cameras.
class CameraPlatformException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CameraService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Every call completes asynchronously; ids are 0 or more.
    virtual QCoro::Task<QList<CameraDescription>> availableCameras() = 0; // throws CameraPlatformException
    virtual QCoro::Task<int> createCamera(CameraDescription camera, CameraMediaSettings settings) = 0;
    // Completes once the camera shows its picture. Throws CameraException.
    virtual QCoro::Task<> initializeCamera(int cameraId) = 0;
    // Shows the camera's picture in a video output (a QVideoWidget or sink); null detaches it.
    virtual void setPreview(int cameraId, QObject* videoOutput) = 0;
    // Takes one picture into the private temporary folder and gives the file's path.
    virtual QCoro::Task<QString> takePicture(int cameraId) = 0;
    virtual QCoro::Task<> dispose(int cameraId) = 0;

signals:
    // A camera in use failed (unplugged, taken by another program).
    void cameraError(int cameraId, const QString& description);
};

namespace Utils {

CameraService& cameraService();
void setCameraService(CameraService* service); // nullptr restores one without cameras

// How many cameras the workstation has; a failure of the camera service reaches the caller.
QCoro::Task<int> getCamerasLength();

} // namespace Utils
