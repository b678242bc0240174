#pragma once

// The camera dialog: takes one picture with a camera of the workstation, or lets the user pick an
// image file instead, and hands the file back. It can always be closed, and it releases every
// camera it opened on every way out.

#include "data/services/camera/CameraService.h"
#include "utils/widgets/OverlayDialog.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <optional>

class QFrame;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// What the dialog gave: a picture it captured (a temporary file the caller owns and deletes once
// done) or a file the user picked (never deleted).
struct CameraPicture {
    QString path;
    bool captured = false;
    bool operator==(const CameraPicture&) const = default;
};

class WindowsCamera : public OverlayDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Add Image");
    static inline const QString kSomethingWentWrong = QStringLiteral("Something went wrong.");
    static inline const QString kNoCamerasFound = QStringLiteral("No cameras found");
    static inline const QString kNoCamerasAvailable = QStringLiteral("No cameras available");
    static const CameraMediaSettings kMediaSettings;

    explicit WindowsCamera(QWidget* window, QColor barrier = QColor(255, 255, 255, 178));
    ~WindowsCamera() override;

    // Shows the dialog over the window and waits; nothing when it closed without a file.
    static QCoro::Task<std::optional<CameraPicture>> show(QWidget* window,
                                                          QColor barrier = QColor(255, 255, 255, 178));

    std::optional<CameraPicture> picture() const { return m_picture; }
    bool isInitialised() const { return m_initialised; }
    int cameraId() const { return m_cameraId; }
    int cameraIndex() const { return m_cameraIndex; }

protected:
    void dismissRequested() override; // Esc
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void render();
    QCoro::Task<> fetchCameras();
    QCoro::Task<> initializeCamera();
    QCoro::Task<> capture();
    QCoro::Task<> pickFile();
    QCoro::Task<> buildChooser();
    void chooseCamera(int index);
    void onCameraError(int cameraId);
    // Starts releasing the open camera, if any; the dialog forgets it at once.
    void releaseCamera();
    // Closes once, with a message in red when given.
    void closeSelf(std::optional<CameraPicture> picture, const QString& failure = {});

    QList<CameraDescription> m_cameras;
    int m_cameraIndex = 0;
    int m_cameraId = -1;
    bool m_initialised = false;
    bool m_open = false;
    bool m_cameraListShown = false;
    bool m_listed = false;    // the first list has come back
    bool m_capturing = false; // a picture is being taken
    QMetaObject::Connection m_errorSubscription;
    std::optional<CameraPicture> m_picture;

    QToolButton* m_closeButton = nullptr;
    QStackedWidget* m_area = nullptr;
    QWidget* m_preview = nullptr;
    QLabel* m_noCameras = nullptr;
    QWidget* m_loading = nullptr;
    QToolButton* m_captureButton = nullptr;
    QToolButton* m_pickButton = nullptr;
    QToolButton* m_switchButton = nullptr;
    QFrame* m_chooser = nullptr;
    QVBoxLayout* m_chooserLayout = nullptr;
    quint64 m_chooserQuery = 0;
};
