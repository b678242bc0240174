// The camera dialog with a fake camera and with Qt's own backend (no camera on this machine), and
// the internal documents and attachments panel through its real widgets against the fake back end.
#include "AlwaysOnline.h"
#include "FakeCamera.h"
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "app/CorvaLog.h"
#include "data/Constants.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "routes/SupplementRoutes.h"
#include "utils/Connectivity.h"
#include "utils/FileUtils.h"
#include "utils/TempFolder.h"
#include "view/internal_doc_and_attach/InternalDocAndAttachmentsView.h"
#include "view/internal_doc_and_attach/bloc/InternalDocAndAttachmentsBloc.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/widgets/windows_camera/QtCameraService.h"
#include "view/widgets/windows_camera/WindowsCamera.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#if defined(__SANITIZE_ADDRESS__)
// Qt Multimedia's video window never frees the backing store it makes for itself. Qt has no frame
// pointers, so only full allocation stacks show that window and let tests/lsan.supp recognise it.
extern "C" const char* __asan_default_options()
{
    // The sanitizer runtime looks this function up by its C name at startup, before main() runs.
    // Options set in the ASAN_OPTIONS environment variable still take precedence over it.
    return "fast_unwind_on_malloc=0";
}
#endif

using namespace test;

namespace {

// Deleting goes to this path as well as saving: deleteAsksFirst() finds its "deleted" record here.
// An empty request list for it therefore means that nothing was saved and nothing was deleted.
const QString kSavePath = QStringLiteral("/api/v2/savecaseattachments");
constexpr qint64 kCase = 5001;      // two attachments, one internal document
constexpr qint64 kEmptyCase = 5002; // none

// Stands in for the system file dialogs. It answers a pick straight away with whatever the test
// put in next, and records what it was asked, so no native window can block the run.
class FakeFiles final : public PlatformFiles {
public:
    // An empty value plays a cancelled pick. A pick does not use the value up, so it stays the
    // answer until a test changes it.
    std::optional<QString> next;
    FilePickType askedType = FilePickType::any;
    QStringList askedExtensions;
    QStringList opened;
    QCoro::Task<std::optional<QString>> pickFile(FilePickType type, QStringList extensions) override
    {
        askedType = type;
        askedExtensions = extensions;
        co_return next;
    }
    QCoro::Task<std::optional<QString>> pickImageFromCamera() override { co_return std::nullopt; }
    bool openFile(const QString& path) override
    {
        // Only the path is recorded and no program is started; tappingANameOpensIt() compares this
        // list.
        opened << path;
        return true;
    }
    bool showInFolder(const QString&) override { return true; }
};

// What became of one opened dialog. The flag is needed beside the picture because a dialog that
// was closed without a choice also leaves the picture empty.
struct DialogRun {
    std::optional<CameraPicture> picture;
    bool finished = false;
};

} // namespace

// Each test drives real widgets with clicks and keys, then checks the effects on the fakes:
// requests at the back end, messages and popups on the recording screen, cameras opened and
// released. init() builds the surroundings anew for each test and cleanup() takes them down, so
// tests do not depend on their order.
class TestCaseSupplementsUi : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackendFixture> m_fixture;
    std::unique_ptr<ScopedScreen> m_screen;
    std::unique_ptr<CorvaLog> m_composition;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<FakeCamera> m_camera;
    // This storage and the two members below are plain values that live as long as the test
    // object. Their addresses can be handed out in init() without a new object for each test.
    MemoryStorage m_storage;
    AlwaysOnline m_online;
    FakeFiles m_files;
    // Not owned here: the window is the panel's parent and deletes it. The pointer is valid only
    // between openPanel() and the deletion of the panel or the window.
    InternalDocAndAttachmentsView* m_panel = nullptr;

    // The first star goes through the unique_ptr, the second through the operator of ScopedScreen.
    RecordingScreen& screen() { return **m_screen; }
    fake::FakeBackend& backend() { return m_fixture->backend(); }
    InternalDocAndAttachmentsBloc& bloc() { return m_composition->get<InternalDocAndAttachmentsBloc>(); }
    // A single instance serves the whole process, so a file left pending by one test would show up
    // in the next. That is why cleanup() discards it.
    PendingSupplementFile& pending() { return PendingSupplementFile::instance(); }

    QString makeFile(const QString& name, const QByteArray& bytes = "file bytes")
    {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

    // ---- camera dialog ------------------------------------------------------------------------

    std::shared_ptr<DialogRun> openDialog()
    {
        // Shared between the test and the coroutine. If a check fails and the test function
        // returns early, the coroutine can still write its result into live memory.
        auto run = std::make_shared<DialogRun>();
        // Window and run are passed as parameters, not captured. Parameters are copied into the
        // coroutine frame, while captures would die with this temporary lambda at the end of the
        // statement, long before the dialog closes. The returned task is dropped on purpose: the
        // coroutine starts at once and runs on without it.
        [](QWidget* window, std::shared_ptr<DialogRun> run) -> QCoro::Task<> {
            run->picture = co_await WindowsCamera::show(window);
            // Set after the picture, so a test that has waited for this flag can read the final
            // picture.
            run->finished = true;
        }(m_window.get(), run);
        return run;
    }
    // Looked up anew on each call, so it gives null before the dialog exists and after it was
    // deleted. Keeping the pointer across a step that may close the dialog would leave it
    // dangling.
    WindowsCamera* dialog() { return m_window->findChild<WindowsCamera*>(); }
    template <class T> T* inDialog(const QString& name)
    {
        // Gives null when there is no dialog, or no child with that name and type. Wait for
        // dialogReady() or dialog() before passing the result to a click.
        return dialog() ? dialog()->findChild<T*>(name) : nullptr;
    }
    bool dialogReady() { return dialog() && dialog()->isInitialised(); }

    // ---- panel --------------------------------------------------------------------------------

    // The panel of a case open on a station screen, whose badges show that case.
    void openPanel(qint64 caseId, const QString& status = QStringLiteral("Processing"))
    {
        m_composition->get<NavbarBloc>().add(GetCaseAttributeCount{caseId});
        // A failed check inside a helper leaves only the helper, and the calling test goes on to
        // its next line. This applies to each QVERIFY and QTRY macro in the helpers here.
        QTRY_VERIFY(std::holds_alternative<NavbarLoaded>(m_composition->get<NavbarBloc>().state()));
        m_panel = new InternalDocAndAttachmentsView(caseId, status, m_window.get());
        m_window->layout()->addWidget(m_panel);
        m_panel->show();
        QTRY_VERIFY(bloc().loaded() && !screen().isLoaderVisible());
        // The panel learns its number of cameras asynchronously, and a click on the camera button
        // before that could meet an outdated count. The expected number comes from the fake even
        // when another service is set, so realBackendWithoutACamera() empties the fake's list
        // first.
        QTRY_COMPARE(m_panel->cameraCount(), int(m_camera->cameras.size()));
    }
    template <class T> T* in(const QString& name) { return m_panel->findChild<T*>(name); }
    QString text(const QString& name)
    {
        // Tries a button first and then a label, since names such as "attachmentsTab" belong to
        // buttons. A missing widget gives the same empty string as a widget without text.
        if (auto* b = in<QAbstractButton>(name))
            return b->text();
        return in<QLabel>(name) ? in<QLabel>(name)->text() : QString();
    }
    void click(QAbstractButton* button)
    {
        // A mouse event sent by QTest does not prove that a user could have clicked there. This
        // check makes a hidden or disabled button fail the test.
        QVERIFY(button && button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    void clickCategory(const QString& name)
    {
        // Names are compared through shownText(), so a caller passes the name as it reads on
        // screen, for example "Pathology & Lab". Returning from inside the loop after the click
        // keeps a match from reaching the QFAIL below.
        for (QPushButton* b : m_panel->findChildren<QPushButton*>("categoryButton"))
            if (shownText(b) == name && b->isVisible())
                return click(b);
        QFAIL(qPrintable("no category button " + name));
    }
    QStringList categoryButtons()
    {
        QStringList out;
        // Hidden buttons are left out. The order is that of findChildren(), and the tests compare
        // it too.
        for (QPushButton* b : m_panel->findChildren<QPushButton*>("categoryButton"))
            if (b->isVisible())
                out << shownText(b);
        return out;
    }
    // Holds the entries of the list now on show, not of both tabs: for kCase on the first tab it
    // gives 2, not 3. Ask again after a reload or a tab change.
    QList<QFrame*> entries() { return m_panel->findChildren<QFrame*>("supplementEntry"); }
    void pickFile(const QString& path)
    {
        // The answer has to be in place before the click, because the fake replies as soon as it
        // is asked.
        m_files.next = path;
        click(in<QToolButton>("attachButton"));
        QTRY_COMPARE(pending().pendingSupplementFilePath(), std::optional<QString>(path));
    }
    QString takePicture()
    {
        click(in<QToolButton>("cameraButton"));
        // The QTRY macros contain a plain return, which does not compile in a function that
        // returns a value. The lambda gives them a void function to leave, and so the condition
        // has to be tested once more below.
        [&] { QTRY_VERIFY(dialogReady()); }();
        if (!dialogReady())
            return {};
        QTest::mouseClick(inDialog<QToolButton>("captureButton"), Qt::LeftButton);
        [&] { QTRY_VERIFY(pending().pendingSupplementFromCamera()); }();
        // Empty if no capture arrived in time, so a caller's check that the file exists fails as
        // well.
        return pending().pendingSupplementFilePath().value_or(QString());
    }
    QJsonObject lastSaved()
    {
        const auto last = backend().lastRequestTo(kSavePath);
        // The request body is an array, and its first element is the record that was sent. Without
        // any request the object is empty, its lookups are undefined, and comparisons with a real
        // value fail.
        return last ? last->jsonValue().toArray().at(0).toObject() : QJsonObject();
    }

    void screenshot(QWidget* widget, const QString& name)
    {
        // Only when asked to: a look under a real display, never committed.
        if (!qEnvironmentVariableIsSet("QUORVEX_SCREENSHOTS"))
            return;
        QTest::qWait(300); // the one wait here: let a real display paint the dialog windows
        // Under X11 window id 0 grabs the whole screen, which includes separate dialog windows. On
        // other platforms only the given widget is rendered.
        const QPixmap shot = QGuiApplication::platformName() == "xcb"
                                 ? QGuiApplication::primaryScreen()->grabWindow(0)
                                 : widget->grab();
        saveArtefact(shot, name);
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<FakeBackendFixture>();
        QVERIFY(m_fixture->started());
        m_screen = std::make_unique<ScopedScreen>();
        m_composition = std::make_unique<CorvaLog>();
        CorvaLog::setCurrent(m_composition.get());
        m_dir = std::make_unique<QTemporaryDir>();
        // Both folders lie inside the test's own temporary directory. Captures and downloads
        // therefore never touch the user's folders and vanish with it.
        Utils::setTempFolder(m_dir->filePath("private-tmp"));
        Utils::setDownloadsFolder(m_dir->filePath("Downloads"));
        Utils::setConnectivityService(&m_online);
        Utils::setPlatformFiles(&m_files);
        // Clears the answers and records of the previous test. Assigning keeps the object at the
        // address that was registered just above.
        m_files = FakeFiles();
        m_camera = std::make_unique<FakeCamera>();
        // The name ends in a device part in angle brackets. chooserAndErrorsKeepTheChosenCamera()
        // checks that such a part is not shown to the user.
        m_camera->cameras = {{"USB Camera <\\\\?\\usb#vid_046d&pid_0825>"}};
        Utils::setCameraService(m_camera.get());
        resetToSignedIn(
            &m_storage,
            UserModel::fromMap(
                {{"firstName", "Ines"}, {"userId", 5012}, {"organizationId", 1001}, {"error", ""}}));
        // Comes back as "workStationId" in the saved record.
        SharedPref::instance().setWorkStationId("WS-3");
        m_window = exposedWindow(QSize(1280, 800));
        // The layout installs itself on the window, which then owns it. openPanel() relies on it
        // to place the panel.
        new QVBoxLayout(m_window.get());
    }

    void cleanup()
    {
        m_panel = nullptr;
        // The window goes first and takes the panel and any open dialog with it. Work they started
        // may still be running, so the services, the camera and the composition stay alive until
        // the wait below is over.
        m_window.reset();
        QVERIFY(waitUntilNoRequests());
        pending().discard();
        // Each global pointer is cleared before the object behind it is destroyed, so nothing can
        // reach a dead fake. The same order holds for the composition further down.
        Utils::setCameraService(nullptr);
        m_camera.reset();
        Utils::setPlatformFiles(nullptr);
        Utils::setConnectivityService(nullptr);
        Utils::setDownloadsFolder({});
        Utils::setTempFolder({});
        SecureStorage::setCurrent(nullptr);
        CorvaLog::setCurrent(nullptr);
        m_composition.reset();
        m_screen.reset();
        m_fixture.reset();
    }

    // ---- camera dialog with the fake camera --------------------------------------------------

    void dialogThatCannotOpenClosesOnce_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("no camera listed") << "empty";
        QTest::newRow("listing fails") << "list";
        QTest::newRow("creating fails") << "create";
        QTest::newRow("initialising fails") << "initialize";
    }
    void dialogThatCannotOpenClosesOnce()
    {
        QFETCH(QString, fault);
        if (fault == "empty")
            m_camera->cameras.clear();
        // At most one of the three flags becomes true for a row. For "empty" all stay false and
        // only the camera list is cleared.
        m_camera->failListing = fault == "list";
        m_camera->failCreate = fault == "create";
        m_camera->failInitialize = fault == "initialize";
        auto run = openDialog();
        QTRY_VERIFY(run->finished);
        QVERIFY(!run->picture);
        QVERIFY(waitUntilNoRequests());
        // The whole list is compared, so a second message from closing twice would fail. The wait
        // before it gives such a late message time to arrive.
        QCOMPARE(screen().snackBarMessages(), QStringList({WindowsCamera::kSomethingWentWrong}));
        QVERIFY(screen().snackBars.first().linearProgressIndicatorColor.has_value());
        // A camera that was opened is released again.
        QVERIFY(m_camera->openCameras().isEmpty());
        // Only this fault strikes after a camera was created. The list must hold its id 0 exactly
        // once: released, and not released twice.
        if (fault == "initialize")
            QCOMPARE(m_camera->disposed, QList<int>({0}));
    }

    void captureGivesACapturedPicture()
    {
        auto run = openDialog();
        QTRY_VERIFY(dialogReady());
        QCOMPARE(inDialog<QLabel>("cameraTitle")->text(), QString("Add Image"));
        // With a single camera there is nothing to switch to. The chooser test lists two and
        // expects the button to be visible.
        QVERIFY(!inDialog<QToolButton>("switchCameraButton")->isVisible());
        QCOMPARE(m_camera->createdSettings, QList<CameraMediaSettings>({WindowsCamera::kMediaSettings}));
        QCOMPARE(WindowsCamera::kMediaSettings.fps, 15);
        QVERIFY(!WindowsCamera::kMediaSettings.enableAudio);
        screenshot(m_window.get(), "camera-dialog");
        QTest::mouseClick(inDialog<QToolButton>("captureButton"), Qt::LeftButton);
        QTRY_VERIFY(run->finished);
        QVERIFY(run->picture && run->picture->captured);
        QVERIFY(QFileInfo::exists(run->picture->path));
        // A capture lands in the private temporary folder, not in a folder of the user.
        QCOMPARE(QFileInfo(run->picture->path).absolutePath(), Utils::tempFolder());
        QTRY_VERIFY(m_camera->openCameras().isEmpty());
    }

    void pickInsteadGivesAPickedFile()
    {
        auto run = openDialog();
        QTRY_VERIFY(dialogReady());
        // A cancelled pick leaves the dialog open.
        m_files.next.reset();
        QTest::mouseClick(inDialog<QToolButton>("pickFileButton"), Qt::LeftButton);
        // A cancelled pick leaves no change to wait for. The test lets everything pending finish
        // and then checks that the dialog is still there.
        QVERIFY(waitUntilNoRequests());
        QVERIFY(!run->finished);
        QCOMPARE(m_files.askedType, FilePickType::custom);
        QCOMPARE(m_files.askedExtensions, Constants::supportedImagesTypes());
        const QString own = makeFile("own.png");
        m_files.next = own;
        QTest::mouseClick(inDialog<QToolButton>("pickFileButton"), Qt::LeftButton);
        QTRY_VERIFY(run->finished);
        // The false marks a file that was not captured, and the path is the user's own file rather
        // than a copy. That mark later decides whether the file may be deleted.
        QCOMPARE(run->picture, std::optional<CameraPicture>(CameraPicture{own, false}));
        QTRY_VERIFY(m_camera->openCameras().isEmpty());
    }

    void closeAndEscapeGiveNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("beforeReady");
        QTest::newRow("close button") << false << false;
        QTest::newRow("escape") << true << false;
        QTest::newRow("close button before the camera is ready") << false << true;
        QTest::newRow("escape before the camera is ready") << true << true;
    }
    void closeAndEscapeGiveNothing()
    {
        QFETCH(bool, escape);
        QFETCH(bool, beforeReady);
        // Keeps the fake camera in its starting phase, so the dialog can be closed while a camera
        // exists but is not ready yet.
        m_camera->holdInitialization = beforeReady;
        auto run = openDialog();
        // Waiting for the creation pins down the moment: the camera has been created, its
        // initialisation is still held. Closing any earlier would test a different case.
        if (beforeReady)
            QTRY_COMPARE(m_camera->createdNames.size(), 1);
        else
            QTRY_VERIFY(dialogReady());
        if (escape) {
            // Key presses are meant for the active window, so the dialog has to become active
            // first. The click on the close button needs no such wait.
            QTRY_VERIFY(dialog()->isActiveWindow());
            QTest::keyClick(dialog(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(inDialog<QToolButton>("cameraCloseButton"), Qt::LeftButton);
        }
        QTRY_VERIFY(run->finished);
        QVERIFY(!run->picture);
        // Lets the held start finish after the dialog has gone, which is when a camera could be
        // left open. In the rows with a ready camera nothing is held.
        m_camera->releaseInitialization();
        QVERIFY(waitUntilNoRequests());
        QVERIFY(screen().snackBarMessages().isEmpty());
        // Whatever the dialog opened is released, also a camera still starting.
        QTRY_VERIFY(m_camera->openCameras().isEmpty());
    }

    void chooserAndErrorsKeepTheChosenCamera()
    {
        // One name has a device part, the other has blanks at both ends. The chooser shows
        // "Document Camera", but the camera must be created with the untouched "  Document Camera
        // ", since that is the name the service listed.
        m_camera->cameras = {{"Integrated Webcam <\\\\?\\usb#vid_0bda>"}, {"  Document Camera  "}};
        auto run = openDialog();
        QTRY_VERIFY(dialogReady());
        auto* switchButton = inDialog<QToolButton>("switchCameraButton");
        QVERIFY(switchButton->isVisible());
        QTest::mouseClick(switchButton, Qt::LeftButton);
        QTRY_COMPARE(dialog()->findChildren<QToolButton*>("cameraChoice").size(), 2);
        QStringList shown;
        for (auto* choice : dialog()->findChildren<QToolButton*>("cameraChoice"))
            shown << choice->text();
        QCOMPARE(shown, QStringList({"Integrated Webcam", "Document Camera"}));
        screenshot(m_window.get(), "camera-chooser");
        QTest::mouseClick(dialog()->findChildren<QToolButton*>("cameraChoice").at(1), Qt::LeftButton);
        QTRY_VERIFY(dialogReady() && dialog()->cameraIndex() == 1);
        QCOMPARE(m_camera->createdNames.last(), QString("  Document Camera  "));
        QCOMPARE(m_camera->createdSettings.last(), WindowsCamera::kMediaSettings);
        // Exactly one open camera shows that switching released the first before or while opening
        // the second.
        QCOMPARE(m_camera->openCameras().size(), 1);

        // An error of the open camera: released, listed again, the same camera reopened.
        const int listings = m_camera->listings;
        m_camera->raiseError(dialog()->cameraId());
        // The dialog was ready before the error too, so readiness alone could pass at once. The
        // higher listing count proves that the recovery has really begun.
        QTRY_VERIFY(m_camera->listings > listings && dialogReady());
        QCOMPARE(dialog()->cameraIndex(), 1);
        QCOMPARE(m_camera->createdNames.last(), QString("  Document Camera  "));
        QCOMPARE(m_camera->openCameras().size(), 1);
        QVERIFY(!run->finished);
        QTest::mouseClick(inDialog<QToolButton>("cameraCloseButton"), Qt::LeftButton);
        QTRY_VERIFY(run->finished && m_camera->openCameras().isEmpty());
    }

    // ---- Qt's own camera backend, no camera on this machine ----------------------------------

    void realBackendWithoutACamera()
    {
        QtCameraService real;
        Utils::setCameraService(&real);
        if (!result(real.availableCameras()).isEmpty())
            QSKIP("this machine has a camera");
        m_camera->cameras.clear(); // what the panel is expected to count
        // A camera that is not attached is refused with a camera error, never a crash.
        QString code;
        // The code stays empty if nothing is thrown, so the comparison below also fails when the
        // call succeeds.
        try {
            result(real.createCamera({"Ghost Camera <video9>"}, WindowsCamera::kMediaSettings));
        } catch (const CameraException& e) {
            code = e.code();
        }
        QCOMPARE(code, QString("cameraNotFound"));
        result(real.dispose(7)); // nothing open under that id: nothing happens
        openPanel(kCase);
        click(in<QToolButton>("cameraButton"));
        // The panel refuses by itself when it counts no cameras, with a message of its own and
        // without a dialog. The dialog opened directly below reports the general error instead.
        QTRY_COMPARE(screen().snackBarMessages(), QStringList({"No cameras available."}));
        QVERIFY(!dialog());
        // Opened anyway, the dialog closes by itself.
        auto run = openDialog();
        QTRY_VERIFY(run->finished);
        QVERIFY(!run->picture);
        // Only the last message is compared, because the one from the panel is still in the list.
        QTRY_COMPARE(test::lastOrEmpty(screen().snackBarMessages()), WindowsCamera::kSomethingWentWrong);
        // The real service is a local object and ends with this function, while the window lives
        // until cleanup(). The fake has to be back in place before that.
        Utils::setCameraService(m_camera.get());
    }

    // ---- the panel ----------------------------------------------------------------------------

    void listsWithCountsAndEmptyTexts()
    {
        openPanel(kCase);
        QCOMPARE(text("attachmentsTab"), QString("Attachments (2)"));
        QCOMPARE(text("internalDocumentsTab"), QString("Internal Documents (1)"));
        QCOMPARE(entries().size(), 2);
        QFrame* first = entries().at(0);
        QCOMPARE(first->findChild<QPushButton*>("supplementName")->text(), QString("requisition-5001.pdf"));
        // The separator belongs to the label's text. An entry without a sub-category therefore has
        // no such label at all, as the second entry shows.
        QCOMPARE(first->findChild<QLabel*>("supplementSubCategory")->text(), QString(" | Requisition"));
        QCOMPARE(first->findChild<QLabel*>("supplementInfo")->text(), QString("Faxed by the clinic"));
        QCOMPARE(first->findChild<QLabel*>("supplementUploader")->text(), QString("Moreau, Ines"));
        // Sub-category "null", comment "NULL", no uploader.
        QFrame* second = entries().at(1);
        QVERIFY(!second->findChild<QLabel*>("supplementSubCategory"));
        QVERIFY(!second->findChild<QLabel*>("supplementInfo"));
        QCOMPARE(second->findChild<QLabel*>("supplementUploader")->text(), QString("N/A"));
        QCOMPARE(text("pendingFileName"), QString("Choose File"));
        // The form for a new supplement stays hidden until a file is pending, so tests pick a file
        // before they type or tick.
        QVERIFY(!in<QWidget>("commentBox")->isVisible());
        screenshot(m_window.get(), "attachments-panel");

        // Deleting the panel also takes it out of the layout and the window. Otherwise the next
        // openPanel() would put a second panel beside it.
        delete m_panel;
        openPanel(kEmptyCase);
        // A count of zero is left out, so the tab reads "Attachments" and not "Attachments (0)".
        QCOMPARE(text("attachmentsTab"), QString("Attachments"));
        QCOMPARE(text("internalDocumentsTab"), QString("Internal Documents"));
        QCOMPARE(text("noSupplementsLabel"), QString("No Attachments Found."));
        click(in<QPushButton>("internalDocumentsTab"));
        QTRY_COMPARE(text("noSupplementsLabel"), QString("No Internal Documents Found."));
        // With no file pending, changing the tab discards nothing and must not ask.
        QVERIFY(screen().popups.isEmpty());
    }

    void saveSendsCommentAndCategoriesInTickOrder()
    {
        openPanel(kCase, "Processing");
        const QString own = makeFile("Slide 7.pdf");
        pickFile(own);
        QCOMPARE(text("pendingFileName"), QString("Slide 7.pdf"));
        QCOMPARE(categoryButtons(), QStringList({"Requisition", "Insurance", "Consent Form"}));
        QCOMPARE(text("categoriesHint"), QString(" Select applicable categories"));
        auto* comment = in<QPlainTextEdit>("commentBox");
        QCOMPARE(comment->placeholderText(), QString("Add Comment"));
        comment->setFocus();
        // Types 999 times "c" and then "de", 1001 characters in all. The "d" is the thousandth and
        // is kept, the "e" is dropped, so the text ends in "cd".
        QTest::keyClicks(comment, QString(999, u'c') + QStringLiteral("de"));
        QCOMPARE(comment->toPlainText().size(), 1000);
        QVERIFY(comment->toPlainText().endsWith("cd"));
        comment->setPlainText(QStringLiteral("  second page is blurred  "));
        clickCategory("Consent Form");
        clickCategory("Requisition");
        clickCategory("Insurance");
        clickCategory("Insurance"); // ticked off again
        // The order is that of the ticks, not of the buttons, where "Requisition" comes first.
        // "Insurance" was ticked twice and is gone.
        QCOMPARE(m_panel->selectedCategories(), QStringList({"Consent Form", "Requisition"}));
        screenshot(m_window.get(), "attachments-form");
        click(in<QPushButton>("saveButton"));
        // The count rises from 2 to 3 once the save has gone through, so the request can be read
        // safely after this wait.
        QTRY_COMPARE(text("attachmentsTab"), QString("Attachments (3)"));
        const QJsonObject sent = lastSaved();
        QCOMPARE(sent["AttachmentName"], QJsonValue("Slide 7.pdf"));
        QCOMPARE(sent["Category"], QJsonValue("Requisition"));
        // The ticked names are joined by a comma without a blank, in the same order as above.
        QCOMPARE(sent["SubCategory"], QJsonValue("Consent Form,Requisition"));
        QCOMPARE(sent["SupplementalInfo"], QJsonValue("second page is blurred"));
        QCOMPARE(sent["workStationId"], QJsonValue("WS-3"));
        // Success empties the form and recounts the badge; a picked file stays on disk.
        QTRY_COMPARE(text("pendingFileName"), QString("Choose File"));
        QVERIFY(!pending().isPending());
        QVERIFY(comment->toPlainText().isEmpty());
        QVERIFY(QFileInfo::exists(own));
        NavbarBloc& navbar = m_composition->get<NavbarBloc>();
        // The badge counts both kinds: three attachments after the save plus the one internal
        // document.
        QTRY_COMPARE(std::get<NavbarLoaded>(navbar.state()).attachmentCount, 4);
    }

    // Names from the server show their "&" on the name link and the category chips.
    void namesWithAnAmpersandShowIt()
    {
        // toArray() gives a copy, so the longer array has to be written back into the store. Both
        // additions come before openPanel(), which loads the lists.
        QJsonArray categories = backend().store().value("masterdata/categories").toArray();
        categories.append(QJsonObject{{"organizationId", 1001},
                                      {"categoryType", "Attachments"},
                                      {"categoryId", 314},
                                      {"categoryName", "Pathology & Lab"}});
        backend().store().insert("masterdata/categories", categories);
        fake::supplements::addSupplement(backend(), {{"AttachmentName", "Smith & Jones.pdf"},
                                                     {"Category", "Requisition"},
                                                     {"CaseId", kEmptyCase},
                                                     {"FileId", "9101"}});
        openPanel(kEmptyCase);
        QCOMPARE(entries().size(), 1);
        QCOMPARE(shownText(entries().first()->findChild<QPushButton*>("supplementName")),
                 QString("Smith & Jones.pdf"));
        pickFile(makeFile("scan.pdf"));
        QCOMPARE(categoryButtons(),
                 QStringList({"Requisition", "Insurance", "Consent Form", "Pathology & Lab"}));
        clickCategory("Pathology & Lab");
        // The selection holds the plain name with a single ampersand, however the button has to
        // write it to show it.
        QCOMPARE(m_panel->selectedCategories(), QStringList({"Pathology & Lab"}));
    }

    // Supplies the rows for the test of the same name, which checkLimitedText() then applies to
    // the comment box.
    void commentKeepsItsLimit_data() { limitedTextRows(1000); }
    void commentKeepsItsLimit()
    {
        openPanel(kCase);
        pickFile(makeFile("scan.pdf"));
        checkLimitedText(in<QPlainTextEdit>("commentBox"));
    }

    void internalDocumentWithoutCategories()
    {
        openPanel(kCase, "Processing");
        click(in<QPushButton>("internalDocumentsTab"));
        QTRY_COMPARE(m_panel->selectedTab(), 1);
        pickFile(makeFile("gross.jpg"));
        QCOMPARE(categoryButtons(), QStringList({"Worksheet", "Gross Photo"}));
        click(in<QPushButton>("saveButton"));
        QTRY_COMPARE(text("internalDocumentsTab"), QString("Internal Documents (2)"));
        // The status given to openPanel() begins the category here. On this tab a .jpg with the
        // status "Processing" is sent as "Processing - Photo Attachment".
        QCOMPARE(lastSaved()["Category"], QJsonValue("Processing - Photo Attachment"));
        // Without ticks or a comment the keys are still sent, with empty strings. A missing key
        // would be undefined and would not equal this value.
        QCOMPARE(lastSaved()["SubCategory"], QJsonValue(""));
        QCOMPARE(lastSaved()["SupplementalInfo"], QJsonValue(""));
    }

    void tabQuestion_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes discards the picture") << true;
        QTest::newRow("no keeps it") << false;
    }
    void tabQuestion()
    {
        QFETCH(bool, yes);
        openPanel(kCase);
        const QString picture = takePicture();
        QVERIFY(QFileInfo::exists(picture));
        QCOMPARE(text("pendingFileName"), QFileInfo(picture).fileName());
        in<QPlainTextEdit>("commentBox")->setPlainText("typed");
        // The answer is queued before the click, so it is ready when the question is asked.
        screen().popupAnswers = {PopupAnswer{yes ? QString("Yes") : QString("No"), {}}};
        click(in<QPushButton>("internalDocumentsTab"));
        QTRY_COMPARE(screen().popups.size(), 1);
        const PopupRequest asked = screen().popups.first();
        QCOMPARE(asked.message, QString("Your changes will be discarded. Do you wish to continue? "));
        QCOMPARE(asked.popupType, CommonPopupType::info);
        QCOMPARE(asked.actions.size(), 2);
        QCOMPARE(asked.actions.at(0).label, QString("Yes"));
        QCOMPARE(asked.actions.at(1).label, QString("No"));
        // After "No" nothing changes that a test could wait for. Letting all work finish covers
        // both rows.
        QVERIFY(waitUntilNoRequests());
        QCOMPARE(m_panel->selectedTab(), yes ? 1 : 0);
        // "Yes" must also remove the captured picture from disk, while "No" keeps the file, the
        // pending state and the typed comment.
        QCOMPARE(QFileInfo::exists(picture), !yes);
        QCOMPARE(pending().isPending(), !yes);
        QCOMPARE(in<QPlainTextEdit>("commentBox")->toPlainText(), yes ? QString() : QString("typed"));
    }

    void discardingTheForm_data()
    {
        QTest::addColumn<QString>("source"); // where the pending file came from
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("deleted");
        // The last column follows one rule: only a capture is deleted, and only when it is dropped
        // or replaced. A file the user picked stays on disk, also when it was picked through the
        // camera dialog.
        QTest::newRow("cancel a capture") << "capture"
                                          << "cancel" << true;
        QTest::newRow("a pick replaces a capture") << "capture"
                                                   << "pick" << true;
        QTest::newRow("a cancelled pick keeps the capture") << "capture"
                                                            << "cancelled pick" << false;
        QTest::newRow("cancel a picked file") << "pick"
                                              << "cancel" << false;
        QTest::newRow("cancel a file picked in the camera dialog") << "dialog pick"
                                                                   << "cancel" << false;
    }
    void discardingTheForm()
    {
        QFETCH(QString, source);
        QFETCH(QString, action);
        QFETCH(bool, deleted);
        openPanel(kCase);
        QString file;
        if (source == "capture") {
            file = takePicture();
        } else if (source == "pick") {
            file = makeFile("mine.pdf");
            pickFile(file);
        } else {
            file = makeFile("photo.png");
            m_files.next = file;
            click(in<QToolButton>("cameraButton"));
            // An existing dialog is enough here, since picking a file does not need a ready
            // camera.
            QTRY_VERIFY(dialog());
            QTest::mouseClick(inDialog<QToolButton>("pickFileButton"), Qt::LeftButton);
            QTRY_COMPARE(pending().pendingSupplementFilePath(), std::optional<QString>(file));
            QVERIFY(!pending().pendingSupplementFromCamera());
        }
        // Gives the cancel something to clear; its rows check that no category is left selected.
        clickCategory("Insurance");
        if (action == "cancel") {
            click(in<QPushButton>("cancelButton"));
            // Checked without a retry: the form has to be empty as soon as the click returns.
            QVERIFY(!pending().isPending());
            QCOMPARE(text("pendingFileName"), QString("Choose File"));
            QVERIFY(m_panel->selectedCategories().isEmpty());
        } else if (action == "pick") {
            pickFile(makeFile("replacement.pdf"));
            QCOMPARE(text("pendingFileName"), QString("replacement.pdf"));
        } else {
            // Plays a cancelled pick. The wait below lets it finish before the test checks that
            // the earlier file is still pending.
            m_files.next.reset();
            click(in<QToolButton>("attachButton"));
            QVERIFY(waitUntilNoRequests());
            QCOMPARE(pending().pendingSupplementFilePath(), std::optional<QString>(file));
        }
        QCOMPARE(QFileInfo::exists(file), !deleted);
        QVERIFY(backend().requestsTo(kSavePath).isEmpty());
    }

    void failedUploadOffersTheFileAgain()
    {
        openPanel(kCase);
        const QString picture = takePicture();
        in<QPlainTextEdit>("commentBox")->setPlainText("keep me");
        clickCategory("Insurance");
        backend().setFault(kSavePath, {.status = 500});
        click(in<QPushButton>("saveButton"));
        // The form makes way for the progress bar while the upload runs.
        QVERIFY(in<QProgressBar>("uploadProgress")->isVisible());
        // Also checked without a retry, because the form must be hidden when the click on save
        // returns. A later look could find it already back after the failure.
        QVERIFY(!in<QWidget>("addForm")->isVisible());
        QTRY_COMPARE(screen().snackBarMessages(), QStringList({"Failed to upload file"}));
        QTRY_VERIFY(in<QWidget>("addForm")->isVisible());
        QCOMPARE(text("pendingFileName"), QFileInfo(picture).fileName());
        QCOMPARE(in<QPlainTextEdit>("commentBox")->toPlainText(), QString("keep me"));
        QCOMPARE(m_panel->selectedCategories(), QStringList({"Insurance"}));
        QVERIFY(QFileInfo::exists(picture));
        QCOMPARE(text("attachmentsTab"), QString("Attachments (2)"));

        // The second save uses the form just as the failure left it, with nothing entered again.
        // The "Insurance" in the new request proves that the tick survived.
        backend().clearFaults();
        click(in<QPushButton>("saveButton"));
        QTRY_COMPARE(text("attachmentsTab"), QString("Attachments (3)"));
        QCOMPARE(lastSaved()["SubCategory"], QJsonValue("Insurance"));
        QTRY_VERIFY(!pending().isPending());
        // After a successful upload the capture is no longer needed and is removed. A picked file
        // stays, as saveSendsCommentAndCategoriesInTickOrder() checks.
        QVERIFY(!QFileInfo::exists(picture));
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("category");
        QTest::newRow("attachments tab") << 0 << true << "attachments";
        QTest::newRow("internal documents tab") << 1 << true << "pattach";
        // The category is left empty because this row returns before it would be compared.
        QTest::newRow("no") << 0 << false << "";
    }
    void deleteAsksFirst()
    {
        QFETCH(int, tab);
        QFETCH(bool, yes);
        QFETCH(QString, category);
        openPanel(kCase);
        if (tab == 1) {
            click(in<QPushButton>("internalDocumentsTab"));
            QTRY_COMPARE(m_panel->selectedTab(), 1);
        }
        screen().popupAnswers = {PopupAnswer{yes ? QString("Yes") : QString("No"), {}}};
        click(entries().first()->findChild<QToolButton*>("supplementDelete"));
        QTRY_COMPARE(screen().popups.size(), 1);
        QCOMPARE(screen().popups.first().message,
                 QString("Are you sure you want to delete the attachment ?"));
        QCOMPARE(screen().popups.first().popupType, CommonPopupType::confirm);
        if (!yes) {
            QVERIFY(waitUntilNoRequests());
            QVERIFY(backend().requestsTo(kSavePath).isEmpty());
            return;
        }
        QTRY_VERIFY(backend().lastRequestTo(kSavePath));
        QCOMPARE(lastSaved()["Category"], QJsonValue(category));
        QCOMPARE(lastSaved()["FileStatus"], QJsonValue("deleted"));
        // Deleting one of two attachments leaves "Attachments (1)". Deleting the only internal
        // document leaves zero, so that tab loses its brackets.
        QTRY_COMPARE(text(tab == 0 ? "attachmentsTab" : "internalDocumentsTab"),
                     tab == 0 ? QString("Attachments (1)") : QString("Internal Documents"));
    }

    void tappingANameOpensIt()
    {
        openPanel(kCase);
        click(entries().at(1)->findChild<QPushButton*>("supplementName"));
        const QString saved = m_dir->filePath("Downloads/insurance-card_9002.png");
        // canonicalFilePath() is empty for a file that does not exist, so this also proves the
        // download was written. It resolves links too, in case the temporary directory is reached
        // through one.
        QTRY_COMPARE(m_files.opened, QStringList({QFileInfo(saved).canonicalFilePath()}));
    }
};

// Creates the application object and runs the private slots as tests. The class is declared in a
// .cpp file, so the moc output has to be included below for its Q_OBJECT code to be compiled.
QTEST_MAIN(TestCaseSupplementsUi)
#include "tst_case_supplements_ui.moc"
