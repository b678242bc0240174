#pragma once

// A camera service for tests: lists the cameras it is given, fails on request, raises camera
// errors, can hold a camera's start until released, and takes small JPEG pictures into the
// private temporary folder. It records what it was asked.

#include "data/services/camera/CameraService.h"

#include <QSet>
#include <QStringList>

namespace test {

class FakeCamera final : public CameraService {
    Q_OBJECT
public:
    QList<CameraDescription> cameras;
    bool failListing = false;
    bool failCreate = false;
    bool failInitialize = false;
    bool failCapture = false;
    bool holdInitialization = false; // initializeCamera waits for releaseInitialization()

    QStringList createdNames; // descriptions created, in order
    QList<CameraMediaSettings> createdSettings;
    QList<int> disposed;
    QStringList pictures; // files written
    int listings = 0;

    // Cameras created and not disposed.
    QSet<int> openCameras() const { return m_open; }

    void releaseInitialization() { emit initializationReleased(); }
    void raiseError(int cameraId) { emit cameraError(cameraId, QStringLiteral("device lost")); }

    QCoro::Task<QList<CameraDescription>> availableCameras() override;
    QCoro::Task<int> createCamera(CameraDescription camera, CameraMediaSettings settings) override;
    QCoro::Task<> initializeCamera(int cameraId) override;
    void setPreview(int, QObject*) override {}
    QCoro::Task<QString> takePicture(int cameraId) override;
    QCoro::Task<> dispose(int cameraId) override;

signals:
    void initializationReleased();

private:
    QSet<int> m_open;
    int m_nextId = 0;
};

} // namespace test
