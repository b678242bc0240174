#pragma once

// The workstation's cameras through Qt Multimedia (the media library, loaded on first use): one
// capture session per opened camera, still pictures written as JPEG into the private temporary
// folder. Without a camera it lists none.

#include "data/services/camera/CameraService.h"

#include <QHash>
#include <chrono>
#include <memory>

class OpenedCamera;

class QtCameraService final : public CameraService {
    Q_OBJECT
public:
    explicit QtCameraService(QObject* parent = nullptr);
    ~QtCameraService() override;

    QCoro::Task<QList<CameraDescription>> availableCameras() override;
    QCoro::Task<int> createCamera(CameraDescription camera, CameraMediaSettings settings) override;
    QCoro::Task<> initializeCamera(int cameraId) override;
    void setPreview(int cameraId, QObject* videoOutput) override;
    QCoro::Task<QString> takePicture(int cameraId) override;
    QCoro::Task<> dispose(int cameraId) override;

    // How long a camera may take to start or to deliver a picture.
    static constexpr std::chrono::milliseconds kTimeout{10000};

signals:
    // A camera was disposed: waits on it end at once.
    void released(int cameraId);

private:
    QHash<int, std::shared_ptr<OpenedCamera>> m_cameras;
    int m_nextId = 0;
};
