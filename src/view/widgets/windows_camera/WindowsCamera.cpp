/*
 * Runs a dialog that yields one image file. show() opens it and waits; once the event loop turns,
 * fetchCameras() lists the cameras and initializeCamera() opens the one at m_cameraIndex and
 * attaches the preview. Capture, file pick, close button, Esc and failures meet in closeSelf(),
 * which stores the result before the route closes, and done() releases a camera still open.
 * Control crosses several waits during which the dialog may close or be deleted, so the coroutines
 * hold a QPointer to it and test their state again after waking. m_cameraId names the camera the
 * dialog owns, -1 for none.
 */
#include "view/widgets/windows_camera/WindowsCamera.h"

#include "data/Constants.h"
#include "utils/Async.h"
#include "utils/Console.h"
#include "utils/FileUtils.h"
#include "utils/Utils.h"
#include "utils/widgets/DisplayWidgets.h"
#include "utils/widgets/LoadingIndicator.h"
#include "utils/widgets/ThemeValues.h"
#include "utils/widgets/TintedIcon.h"
#include "view/widgets/media/MediaLibrary.h"

#include <QCoroSignal>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

const CameraMediaSettings WindowsCamera::kMediaSettings{CameraMediaSettings::ResolutionPreset::max, 15,
                                                        200000, 32000, false};

namespace {

constexpr QSize kPanelSize{760, 600};

// Lives in the coroutine frame of show(), so it lasts as long as the wait does. Being a Q_OBJECT
// declared in a .cpp, it needs the include of WindowsCamera.moc at the end.
class Relay : public QObject {
    Q_OBJECT
signals:
    void done();
};

// Releasing a camera never fails loudly once the dialog has moved on.
QCoro::Task<> disposeQuietly(CameraService* service, int cameraId)
{
    // Works from the service and the id alone, without the dialog, so the disposal can finish
    // after the dialog is gone.
    try {
        co_await service->dispose(cameraId);
    } catch (...) {
    }
}

QToolButton* iconButton(QWidget* parent, const QString& name, const QString& icon, const QString& tip,
                        int size)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    // The button shows an icon and no text, so the tip is also what a screen reader announces.
    button->setAccessibleName(tip);
    button->setIcon(Utils::tintedIcon(icon, Theme::brandBlue));
    button->setIconSize(QSize(size, size));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

WindowsCamera::WindowsCamera(QWidget* window, QColor barrier) : OverlayDialog(window, barrier, false)
{
    setObjectName(QStringLiteral("windowsCamera"));
    // closeSelf() and the coroutines give up while this is false, so it has to be set before the
    // listing starts.
    m_open = true;
    build();
    // With m_initialised and m_listed both false, this first call selects the loading page.
    render();
    // Listing starts once the dialog is on its way to the screen, never from inside the constructor.
    QTimer::singleShot(0, this, [this] { detach(fetchCameras(), QStringLiteral("WindowsCamera: ")); });
}

WindowsCamera::~WindowsCamera()
{
    // Covers a dialog destroyed without passing through done(). After done(), m_cameraId is
    // already -1 and no second disposal starts.
    releaseCamera();
}

QCoro::Task<std::optional<CameraPicture>> WindowsCamera::show(QWidget* window, QColor barrier)
{
    auto* dialog = new WindowsCamera(window, barrier);
    // The dialog deletes itself once closed, possibly before a queued wake-up addressed to it
    // arrives: the wait listens to an object of its own.
    Relay relay;
    std::optional<CameraPicture> picture;
    bool finished = false;
    // The relay is the context object, so the connection ends with this frame and the captured
    // references cannot dangle. The picture is copied out here, while the dialog still exists.
    connect(dialog, &QDialog::finished, &relay, [&] {
        picture = dialog->picture();
        finished = true;
        emit relay.done();
    });
    dialog->showRoute();
    // If the dialog finished inside showRoute(), the signal has already been emitted and waiting
    // for it would never end.
    if (!finished)
        co_await qCoro(&relay, &Relay::done);
    co_return std::optional<CameraPicture>(picture);
}

// Creates the widgets once; render() later only switches between the pages of m_area and changes
// what is enabled or visible.
void WindowsCamera::build()
{
    QWidget* box = panel();
    box->setFixedSize(kPanelSize);
    box->setStyleSheet(
        QStringLiteral("#overlayPanel { background: white; border-radius: 8px; border: 1px solid %1; }")
            .arg(Theme::grey.name()));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 12, 16, 16);

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(kTitle, box);
    title->setObjectName(QStringLiteral("cameraTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(Theme::font(14, QFont::DemiBold));
    m_closeButton = iconButton(box, QStringLiteral("cameraCloseButton"), QStringLiteral("cancel"),
                               QStringLiteral("Close"), 28);
    // An empty widget as large as the close button, opposite it, so that the stretched title is
    // centred on the panel and not on the space left over.
    auto* balance = new QWidget(box);
    balance->setFixedSize(m_closeButton->sizeHint());
    titleRow->addWidget(balance);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(m_closeButton);
    layout->addLayout(titleRow);

    m_area = new QStackedWidget(box);
    m_area->setObjectName(QStringLiteral("cameraArea"));
    media::Library* library = media::library();
    // Without the media library a plain widget takes its place, so m_preview is never left unset
    // by that case and the page can still be selected.
    m_preview = library ? library->videoOutput(m_area) : new QWidget(m_area);
    m_preview->setObjectName(QStringLiteral("cameraPreview"));
    m_noCameras = new QLabel(kNoCamerasFound, m_area);
    m_noCameras->setObjectName(QStringLiteral("noCamerasFound"));
    m_noCameras->setAlignment(Qt::AlignCenter);
    m_loading = Utils::showCommonLoadingIndicatorWidget(m_area);
    m_loading->setObjectName(QStringLiteral("cameraLoading"));
    // The holder keeps the indicator centred at its own size. render() finds this page through
    // m_loading->parentWidget(), so the indicator must stay a direct child of the holder.
    auto* loadingHolder = new QWidget(m_area);
    auto* loadingLayout = new QVBoxLayout(loadingHolder);
    loadingLayout->addWidget(m_loading, 0, Qt::AlignCenter);
    m_area->addWidget(m_preview);
    m_area->addWidget(m_noCameras);
    m_area->addWidget(loadingHolder);
    layout->addWidget(m_area, 1);

    m_chooser = new QFrame(box);
    m_chooser->setObjectName(QStringLiteral("cameraChooser"));
    m_chooser->setStyleSheet(QStringLiteral("#cameraChooser { background: white; border: 1px solid %1; "
                                            "border-radius: 6px; }")
                                 .arg(Theme::grey.name()));
    m_chooserLayout = new QVBoxLayout(m_chooser);
    m_chooser->installEventFilter(this);
    m_chooser->hide();
    // The chooser stands right above the switch button, in the layout rather than over the
    // preview: a video preview may be a native window that nothing can be drawn on.
    auto* chooserRow = new QHBoxLayout;
    chooserRow->addStretch(1);
    chooserRow->addWidget(m_chooser);
    layout->addLayout(chooserRow);
    auto* controls = new QHBoxLayout;
    m_captureButton = iconButton(box, QStringLiteral("captureButton"), QStringLiteral("camera"),
                                 QStringLiteral("Take picture"), 40);
    m_captureButton->setStyleSheet(QStringLiteral("QToolButton { border: 3px solid %1; border-radius: 32px; "
                                                  "min-width: 58px; min-height: 58px; }")
                                       .arg(Theme::brandBlue.name()));
    m_pickButton = iconButton(box, QStringLiteral("pickFileButton"), QStringLiteral("image_pick"),
                              QStringLiteral("Choose an image file"), 32);
    m_switchButton = iconButton(box, QStringLiteral("switchCameraButton"), QStringLiteral("cameraswitch"),
                                QStringLiteral("Choose camera"), 32);
    // Mirrors the width of the switch button, which keeps the capture and pick buttons centred
    // while that button is shown.
    auto* leftBalance = new QWidget(box);
    leftBalance->setFixedWidth(m_switchButton->sizeHint().width());
    controls->addWidget(leftBalance);
    controls->addStretch(1);
    controls->addWidget(m_captureButton);
    controls->addSpacing(16);
    controls->addWidget(m_pickButton);
    controls->addStretch(1);
    controls->addWidget(m_switchButton);
    layout->addLayout(controls);

    // One focus order, the close button last.
    setTabOrder(m_captureButton, m_pickButton);
    setTabOrder(m_pickButton, m_switchButton);
    setTabOrder(m_switchButton, m_closeButton);

    connect(m_closeButton, &QToolButton::clicked, this, [this] {
        // done() calls releaseCamera() again on the way out; that call returns early because
        // m_cameraId is already -1.
        releaseCamera();
        closeSelf(std::nullopt);
    });
    connect(m_captureButton, &QToolButton::clicked, this,
            [this] { detach(capture(), QStringLiteral("WindowsCamera: ")); });
    connect(m_pickButton, &QToolButton::clicked, this,
            [this] { detach(pickFile(), QStringLiteral("WindowsCamera: ")); });
    connect(m_switchButton, &QToolButton::clicked, this, [this] {
        // Hiding the list also cancels a query under way: buildChooser() tests this flag when its
        // answer arrives.
        m_cameraListShown = !m_cameraListShown;
        render();
        if (m_cameraListShown)
            detach(buildChooser(), QStringLiteral("WindowsCamera: "));
    });
}

// Derives the visible state from the fields, so callers change the fields first and then call it.
// With two cameras listed and one running, the preview shows and both the capture and switch
// buttons work; with one camera the switch button is hidden.
void WindowsCamera::render()
{
    // A running camera takes precedence. An empty list counts only once m_listed is set, otherwise
    // "No cameras found" would appear while the first listing is still under way.
    if (m_initialised)
        m_area->setCurrentWidget(m_preview);
    else if (m_listed && m_cameras.isEmpty())
        m_area->setCurrentWidget(m_noCameras);
    else
        m_area->setCurrentWidget(m_loading->parentWidget());
    m_captureButton->setEnabled(m_initialised && !m_cameras.isEmpty() && !m_capturing);
    m_switchButton->setVisible(m_cameras.size() > 1);
    m_switchButton->setEnabled(m_initialised);
    m_chooser->setVisible(m_cameraListShown);
}

// Lists the cameras and starts one. It runs when the dialog opens and again after a camera error,
// and a failed or empty listing closes the dialog with a message.
QCoro::Task<> WindowsCamera::fetchCameras()
{
    QPointer<WindowsCamera> self(this);
    QList<CameraDescription> cameras;
    bool failed = false;
    try {
        cameras = co_await Utils::cameraService().availableCameras();
    } catch (...) {
        Console::line(QStringLiteral("WindowsCamera: "), Console::describe(std::current_exception()));
        failed = true;
    }
    if (!self || !m_open)
        co_return;
    m_listed = true;
    if (failed || cameras.isEmpty()) {
        m_cameras.clear();
        render();
        closeSelf(std::nullopt, kSomethingWentWrong);
        co_return;
    }
    // The list is not empty here, so the modulo below has a nonzero divisor. Index 2 in a list
    // that shrank to two cameras becomes 2 % 2 = 0.
    m_cameras = cameras;
    // After a camera error the same position stays in use while it still exists.
    m_cameraIndex = m_cameraIndex % int(m_cameras.size());
    render();
    co_await initializeCamera();
}

// Opens the camera at m_cameraIndex in the order create, take ownership of the id, subscribe to
// errors, start, attach the preview. A camera the dialog no longer owns after a wait is not shown.
QCoro::Task<> WindowsCamera::initializeCamera()
{
    if (m_cameras.isEmpty() || !m_open)
        co_return;
    QPointer<WindowsCamera> self(this);
    CameraService* service = &Utils::cameraService();
    // Description and index are copied because a choice in the list can replace m_cameras and
    // m_cameraIndex during the waits below.
    const CameraDescription description = m_cameras.at(m_cameraIndex);
    const int index = m_cameraIndex;
    // Stays -1 until createCamera() returns, which tells the failure path whether there is a
    // camera to dispose.
    int id = -1;
    std::optional<QString> failure;
    try {
        id = co_await service->createCamera(description, kMediaSettings);
        if (!self || !m_open) {
            // Closed while the camera was being created: it is released at once.
            co_await disposeQuietly(service, id);
            co_return;
        }
        // Lets go of a camera still held before its id is overwritten; otherwise nothing would
        // dispose it.
        releaseCamera();
        m_cameraId = id;
        // Subscribed before the start, so that an error reported while the camera starts is heard
        // too.
        m_errorSubscription = connect(service, &CameraService::cameraError, this,
                                      [this](int cameraId, const QString&) { onCameraError(cameraId); });
        co_await service->initializeCamera(id);
    } catch (const CameraException& e) {
        // The text is kept for later because C++ forbids co_await inside a catch handler, and the
        // disposal below has to wait.
        failure = e.code() + QStringLiteral(": ") + e.description();
    } catch (...) {
        failure = Console::describe(std::current_exception());
    }
    // Closed meanwhile: the way out already released the camera.
    if (!self)
        co_return;
    if (!failure) {
        // Another id, or -1, means releaseCamera() ran during the start and has already begun
        // disposing this camera.
        if (!m_open || m_cameraId != id)
            co_return;
        m_initialised = true;
        m_cameraIndex = index;
        service->setPreview(id, m_preview);
        render();
        co_return;
    }
    Console::line(QStringLiteral("WindowsCamera: "), *failure);
    if (id >= 0 && m_cameraId == id) {
        // Given up before the wait, so that releaseCamera(), if the dialog closes meanwhile, does
        // not dispose the same id again.
        m_cameraId = -1;
        disconnect(m_errorSubscription);
        try {
            co_await service->dispose(id);
        } catch (const CameraException& e) {
            Console::line(QStringLiteral("Failed to dispose camera: "),
                          e.code() + QStringLiteral(": ") + e.description());
        } catch (...) {
            Console::line(QStringLiteral("Failed to dispose camera: "),
                          Console::describe(std::current_exception()));
        }
        if (!self)
            co_return;
    }
    if (m_open)
        closeSelf(std::nullopt, kSomethingWentWrong);
    m_initialised = false;
    m_cameraId = -1;
    m_cameraIndex = 0;
}

// The service reports errors of any of its cameras, so other ids are ignored. The dialog then
// lists again and restarts at the same position.
void WindowsCamera::onCameraError(int cameraId)
{
    if (cameraId != m_cameraId || !m_open)
        return;
    // Also drops the error subscription, so a second report from the failing camera does not start
    // another listing.
    releaseCamera();
    render();
    detach(fetchCameras(), QStringLiteral("WindowsCamera: "));
}

// Takes one picture and closes the dialog with it, or with a message when it fails; there is no
// second attempt.
QCoro::Task<> WindowsCamera::capture()
{
    if (!m_initialised || m_cameraId < 0 || m_capturing)
        co_return;
    QPointer<WindowsCamera> self(this);
    // Blocks a second press until this one is answered: render() disables the button and the test
    // above refuses a repeated call.
    m_capturing = true;
    render();
    QString path;
    bool failed = false;
    try {
        path = co_await Utils::cameraService().takePicture(m_cameraId);
    } catch (...) {
        Console::line(QStringLiteral("WindowsCamera: "), Console::describe(std::current_exception()));
        failed = true;
    }
    if (!self || !m_open) {
        // Nobody takes the picture any more.
        if (!path.isEmpty())
            Utils::deleteFileWithPath(path);
        co_return;
    }
    m_capturing = false;
    if (failed)
        closeSelf(std::nullopt, kSomethingWentWrong);
    else
        closeSelf(CameraPicture{path, true});
}

// The camera keeps running while the user chooses. Without a path the dialog simply stays open.
QCoro::Task<> WindowsCamera::pickFile()
{
    QPointer<WindowsCamera> self(this);
    const std::optional<QString> path =
        co_await Utils::getFile(FilePickType::custom, Constants::supportedImagesTypes());
    if (!self || !m_open || !path)
        co_return;
    closeSelf(CameraPicture{*path, false});
}

// Fills the list from a fresh query, not from m_cameras, so a camera plugged in since the dialog
// opened can appear.
QCoro::Task<> WindowsCamera::buildChooser()
{
    QPointer<WindowsCamera> self(this);
    // Numbers the queries. If the list is hidden and shown again while query 1 is pending, query 2
    // starts; when 1 returns it sees 2 and leaves the list alone.
    const quint64 query = ++m_chooserQuery;
    auto clear = [this] {
        // takeAt() hands over the layout item but not its widget's deletion, so both are deleted.
        // The widgets go at once, so this must not run from an entry's own click.
        while (QLayoutItem* item = m_chooserLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    };
    clear();
    auto* waiting = new QLabel(QStringLiteral("Loading…"), m_chooser);
    waiting->setObjectName(QStringLiteral("cameraChooserLoading"));
    m_chooserLayout->addWidget(waiting);
    waiting->show();
    render();

    QList<CameraDescription> cameras;
    QString error;
    try {
        cameras = co_await Utils::cameraService().availableCameras();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    if (!self || query != m_chooserQuery || !m_cameraListShown)
        co_return;
    clear();
    if (!error.isEmpty() || cameras.isEmpty()) {
        auto* label =
            new QLabel(error.isEmpty() ? kNoCamerasAvailable : QStringLiteral("Error: ") + error, m_chooser);
        label->setObjectName(QStringLiteral("cameraChooserMessage"));
        m_chooserLayout->addWidget(label);
        label->show();
    } else {
        for (int i = 0; i < cameras.size(); ++i) {
            auto* entry = new QToolButton(m_chooser);
            entry->setObjectName(QStringLiteral("cameraChoice"));
            entry->setText(Utils::buttonText(cameras.at(i).shortName()));
            entry->setAutoRaise(true);
            entry->setToolButtonStyle(Qt::ToolButtonTextOnly);
            entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // Each entry carries the list it was built from, so index i still fits after m_cameras
            // has changed.
            connect(entry, &QToolButton::clicked, this, [this, cameras, i] {
                m_cameras = cameras;
                chooseCamera(i);
            });
            m_chooserLayout->addWidget(entry);
            entry->show();
        }
    }
    render();
}

// The index must be valid for m_cameras, which the calling entry sets just before. Choosing the
// camera in use restarts it.
void WindowsCamera::chooseCamera(int index)
{
    releaseCamera();
    m_cameraIndex = index;
    m_cameraListShown = false;
    render();
    detach(initializeCamera(), QStringLiteral("WindowsCamera: "));
}

// Does not wait for the disposal, because the destructor and ordinary slots call it too.
void WindowsCamera::releaseCamera()
{
    disconnect(m_errorSubscription);
    m_initialised = false;
    if (m_cameraId < 0)
        return;
    const int id = m_cameraId;
    // Cleared before the disposal starts, so a repeated call returns early and an id is not
    // disposed twice.
    m_cameraId = -1;
    CameraService* service = &Utils::cameraService();
    // The preview is detached first, since the disposal may outlast the widget.
    service->setPreview(id, nullptr);
    detach(disposeQuietly(service, id), QStringLiteral("WindowsCamera: "));
}

// The first call wins: a failure that arrives after a picture was accepted can neither replace it
// nor show a message.
void WindowsCamera::closeSelf(std::optional<CameraPicture> picture, const QString& failure)
{
    if (!m_open)
        return;
    m_open = false;
    // Stored before the route closes, because show() reads it when finished() is emitted.
    m_picture = std::move(picture);
    if (!failure.isEmpty())
        Utils::navigatorKey().showSnackBar({failure, false, {}, Theme::error.name()});
    closeRoute(m_picture ? QDialog::Accepted : QDialog::Rejected);
}

void WindowsCamera::dismissRequested()
{
    closeSelf(std::nullopt);
}

void WindowsCamera::done(int result)
{
    // Makes coroutines still waiting give up on waking, also when the dialog was ended without
    // closeSelf(). The release comes before the base class finishes the dialog.
    m_open = false;
    releaseCamera();
    OverlayDialog::done(result);
}

bool WindowsCamera::eventFilter(QObject* watched, QEvent* event)
{
    // A press on the chooser's frame, beside its entries, hides it.
    if (watched == m_chooser && event->type() == QEvent::MouseButtonPress) {
        m_cameraListShown = false;
        render();
        // The press is consumed here and goes no further.
        return true;
    }
    return OverlayDialog::eventFilter(watched, event);
}

#include "WindowsCamera.moc"
#include "moc_WindowsCamera.cpp"
