// The grossing screen's work through the real widgets against the fake back end: verifying
// cassettes by scan, saving and finishing a jar, the hand-over to a scanned jar, the bottom bar
// and the grossing images popup.
#include "AppHarness.h"
#include "AudioFakes.h"
#include "FakeCamera.h"
#include "MemoryStorage.h"
#include "app/services/SessionWatch.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/services/RequestsUnderWay.h"
#include "routes/MasterDataRoutes.h"
#include "utils/Async.h"
#include "utils/BarcodeBuffer.h"
#include "utils/Connectivity.h"
#include "utils/FileUtils.h"
#include "utils/Routes.h"
#include "utils/TempFolder.h"
#include "utils/Utils.h"
#include "utils/widgets/OverlayDialog.h"
#include "utils/widgets/ThemeValues.h"
#include "view/grossing_module/grossing/GrossingView.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing/bloc/GrossingScreenActions.h"
#include "view/grossing_module/grossing/bloc/GrossingScreenRules.h"
#include "view/grossing_module/grossing/grossing_images_popup/GrossingImagesPopup.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/grossing_module/grossing_area/fields/GrossDescriptionWebSurface.h"
#include "view/grossing_module/home/JarPopUp.h"
#include "view/internal_doc_and_attach/bloc/PendingSupplementFile.h"
#include "view/navbar/bloc/NavbarBloc.h"
#include "view/qa_flags/bloc/QABloc.h"
#include "view/shell/Navigator.h"
#include "view/verification_module/VerificationBottomNavBar.h"
#include "view/widgets/CaseCommentDialogue.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using test::tap;

using namespace test;
using namespace Qt::StringLiterals;
namespace R = GrossingScreenRules;

namespace {

const QString kLoad = u"/api/v2/loadgrossingdetails"_s;
const QString kSave = u"/api/v2/savegrossingdetails"_s;
const QString kSupplements = u"/api/v2/savecaseattachments"_s;

class AlwaysOnline final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

class FakeFiles final : public PlatformFiles {
public:
    std::optional<QString> next;
    QCoro::Task<std::optional<QString>> pickFile(FilePickType, QStringList) override { co_return next; }
    QCoro::Task<std::optional<QString>> pickImageFromCamera() override { co_return std::nullopt; }
    bool openFile(const QString&) override { return true; }
    bool showInFolder(const QString&) override { return true; }
};

UserModel demoUser()
{
    UserModel user;
    user.userId = 1010;
    user.organizationId = 1001;
    user.firstName = u"Setup"_s;
    user.lastName = u"Demo"_s;
    user.formattedDisplayName = u"Demo, Setup"_s;
    user.organizationName = u"Demo Lab"_s;
    for (qint64 id : {2101, 2102}) {
        UserLocationModel location;
        location.organizationId = 1001;
        location.accountId = id;
        user.locations.append(location);
    }
    return user;
}

// A form whose mandatory fields the jar fills by itself (fixative, description).
const QString kSimpleLayout = uR"({"desktop": [{"column": [
    {"heading": "Fixative", "key": "fixative", "formFieldType": "radioPopUp", "mandatory": true,
     "radioPopUpOptions": [{"key": "Formalin", "value": "Formalin"}]},
    {"heading": "Gross Description", "key": "grossdescription", "formFieldType": "textFieldPopUp",
     "mandatory": true}]}]})"_s;

// Three fragments stored on a jar, as slot=value of its record.
const QStringList kStoredFragments{u"1=3"_s, u"2=4"_s,   u"3=3"_s,  u"5=2"_s,  u"7=1.5"_s,
                                   u"8=1"_s, u"9=0.5"_s, u"10=2"_s, u"11=2"_s, u"12=1"_s};

QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The order in which a scan's answer is first painted and its comment dialog first shown.
class AnswerThenDialog final : public QObject {
public:
    AnswerThenDialog() { qApp->installEventFilter(this); }
    QStringList order;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* label = qobject_cast<QLabel*>(watched);
        if (event->type() == QEvent::Paint && label && label->objectName() == u"snackBarMessage"_s &&
            label->text() == GrossingScreenRules::kVerified && !order.contains(u"answer"_s))
            order << u"answer"_s;
        if (event->type() == QEvent::Show && watched->objectName() == u"caseCommentDialogue"_s &&
            !order.contains(u"dialog"_s))
            order << u"dialog"_s;
        return false;
    }
};

} // namespace

class TestGrossingScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    MemoryStorage m_storage;
    AlwaysOnline m_online;
    FakeFiles m_files;
    std::unique_ptr<FakeCamera> m_camera;
    std::unique_ptr<QTemporaryDir> m_dir;

    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    Navigator& nav() { return m_app->window().navigator(); }
    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    bool showsText(const QString& text)
    {
        for (QLabel* label : m_app->window().findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }
    OverlayDialog* top() { return OverlayDialog::topRoute(&m_app->window()); }
    // A pointer press where `w` shows: whatever lies topmost at that point takes it.
    void pressWhereShown(QWidget* w)
    {
        QVERIFY(w);
        QWidget* window = w->window();
        const QPoint at = w->mapTo(window, w->rect().center());
        QWidget* hit = window->childAt(at);
        QWidget* target = hit ? hit : window;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, at));
    }
    GrossingBloc& grossing() { return m_app->composition().get<GrossingBloc>(); }
    GrossingAreaBloc& form() { return m_app->composition().get<GrossingAreaBloc>(); }
    GrossingView* view() { return find<GrossingView>("grossingView"); }
    QLineEdit* field() { return find<QLineEdit>("grossingCassetteScanField"); }
    int scanResult() { return field()->property("scanResult").toInt(); }
    QToolButton* barItem(int index)
    {
        return find<QToolButton>(u"verificationNav_%1"_s.arg(R::kBarOrder.indexOf(index)));
    }
    QPushButton* finishButton()
    {
        auto* box = find<QWidget>("grossingFinish");
        return box ? box->findChild<QPushButton*>("finishButton") : nullptr;
    }
    // A scanner's keystrokes while nothing on the screen holds the focus.
    void wedgeScan(const QString& code)
    {
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        QTest::keyClicks(&m_app->window(), code);
        QTest::keyClick(&m_app->window(), Qt::Key_Return);
    }
    void typeScan(const QString& text)
    {
        tap(field());
        QTRY_VERIFY(field()->hasFocus());
        field()->setText(text);
        QTest::keyClick(field(), Qt::Key_Return);
    }
    void useLayout(const QString& text, const QString& caseType = u"Surgical"_s)
    {
        QJsonArray configs = backend().store().value(fake::masterdata::kCaseTypeConfigs).toArray();
        for (qsizetype i = 0; i < configs.size(); ++i) {
            QJsonObject c = configs[i].toObject();
            if (c["caseType"] == caseType && c["status"] == u"Grossing"_s && c["labAccountId"] == 2101) {
                c["jsonConfig"] = text;
                configs[i] = c;
            }
        }
        backend().store().insert(fake::masterdata::kCaseTypeConfigs, configs);
    }
    // Changes case S26-2001 and its jar A in the fake's store.
    void editJarA(const std::function<void(QJsonObject& c, QJsonObject& jar)>& change)
    {
        QJsonArray cases = backend().store().value(u"grossing/cases"_s).toArray();
        for (qsizetype i = 0; i < cases.size(); ++i) {
            QJsonObject c = cases[i].toObject();
            if (c["accessionNumber"] != u"S26-2001"_s)
                continue;
            QJsonArray jars = c["jars"].toArray();
            QJsonObject jar = jars[0].toObject();
            change(c, jar);
            jars[0] = jar;
            c["jars"] = jars;
            cases[i] = c;
        }
        backend().store().insert(u"grossing/cases"_s, cases);
    }
    // The jar's default template without a placeholder: the description opens in the plain field.
    void storeJarASite(const QString& site)
    {
        editJarA([&site](QJsonObject&, QJsonObject& jar) {
            QJsonObject info = jar["specimenInfo"].toObject();
            info["containerAnatomicSite"] = site;
            jar["specimenInfo"] = info;
        });
    }
    void plainDefaultTemplate()
    {
        QJsonArray templates = backend().store().value(u"grossing/templates"_s).toArray();
        for (qsizetype i = 0; i < templates.size(); ++i) {
            QJsonObject t = templates[i].toObject();
            if (t["tempID"] == u"31"_s)
                t["PreferenceValue"] = u"Received in formalin."_s;
            templates[i] = t;
        }
        backend().store().insert(u"grossing/templates"_s, templates);
    }
    QString statusOf(const QString& label)
    {
        // A named copy: a for over a member of the returned temporary would iterate a destroyed
        // list (and detach it, releasing the shared cassettes once more).
        const auto state = form().loadedState();
        for (const CaseMaterialInfoModel& c : state->materialInfo)
            if (c.labelId == label)
                return c.materialDetails.value(0).verificationStatus;
        return {};
    }
    void openHome()
    {
        nav().replaceAll(Routes::home);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        QTRY_VERIFY(find<QLabel>("grossingHomeUserName") &&
                    find<QLabel>("grossingHomeUserName")->isVisible());
    }
    void openJar(const QString& label)
    {
        openHome();
        wedgeScan(label);
        QTRY_COMPARE(nav().currentRoute(), Routes::grossing);
        QTRY_VERIFY(find<QWidget>("grossingAreaWidget") && find<QWidget>("grossingAreaWidget")->isVisible());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QTRY_VERIFY(field() && field()->isVisible());
    }
    void closeCommentDialog()
    {
        QTRY_VERIFY(top() && top()->objectName() == u"caseCommentDialogue"_s);
        QTest::keyClick(top(), Qt::Key_Escape);
        QTRY_VERIFY(!top());
    }
    // Save, once the edited form allows it, and its "Data Saved".
    void saveJar()
    {
        QTRY_VERIFY(find<QToolButton>("grossingSaveButton")->isEnabled());
        tap(find<QToolButton>("grossingSaveButton"));
        QTRY_VERIFY(showsText(u"Data Saved"_s));
    }
    // The jar record of the last save.
    QJsonObject savedInfo() { return backend().lastRequestTo(kSave)->json()["info"].toObject(); }
    QString makeFile(const QString& name)
    {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(pngBytes());
        return path;
    }

    QWidget* imagesPopup() { return find<QWidget>("grossingImagesPopup"); }
    template <class T> T* inPopup(const QString& name)
    {
        return imagesPopup() ? imagesPopup()->findChild<T*>(name) : nullptr;
    }
    QStringList sentSubCategories()
    {
        QStringList out;
        for (const auto& r : backend().requestsTo(kSupplements)) {
            const QJsonArray body = QJsonDocument::fromJson(r.body).array();
            if (!body.isEmpty() && body.first().toObject()["FileStatus"].toString().toLower() == u"new"_s)
                out << body.first().toObject()["SubCategory"].toString();
        }
        return out;
    }

    // A jar whose previous stage is not done, scanned on the open jar's screen: "Yes (Override)"
    // and a reason typed, short of "Done".
    bool overrideUpToTheReason(const QString& label)
    {
        wedgeScan(label);
        if (!QTest::qWaitFor(
                [&] {
                    return find<QPushButton>("popupAction_0") &&
                           find<QPushButton>("popupAction_0")->text() == u"Yes (Override)"_s;
                },
                15000))
            return false;
        tap(find<QPushButton>("popupAction_0"));
        if (!QTest::qWaitFor([&] { return find<QPlainTextEdit>("reasonField") != nullptr; }, 5000))
            return false;
        find<QPlainTextEdit>("reasonField")->setPlainText(u"Supervisor approved"_s);
        return true;
    }

private slots:
    void init()
    {
        m_app = std::make_unique<AppHarness>(AppHarness::Options{.station = ModuleName::grossing,
                                                                 .workstation = u"WS-GROSS-01"_s,
                                                                 .user = demoUser(),
                                                                 .storage = &m_storage,
                                                                 .loginType = u"qr"_s});
        Utils::setConnectivityService(&m_online);
        AudioRecorder::resetShared();
        m_dir = std::make_unique<QTemporaryDir>();
        Utils::setTempFolder(m_dir->filePath(u"private-tmp"_s));
        m_files = FakeFiles();
        Utils::setPlatformFiles(&m_files);
        m_camera = std::make_unique<FakeCamera>();
        Utils::setCameraService(m_camera.get());
        PendingSupplementFile::instance().discard();
    }
    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_app->screen().soundsUnderWay() == 0, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 10000);
        QVERIFY(m_app->waitUntilIdle());
        m_app.reset();
        Utils::setCameraService(nullptr);
        m_camera.reset();
        Utils::setPlatformFiles(nullptr);
        Utils::setTempFolder({});
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        PendingSupplementFile::instance().discard();
    }

    // The web engine stays out of the process until an editor first needs its HTML area (loading
    // it creates an OpenGL context). Runs first, before any screen could have loaded it.
    void webEngineLoadsOnFirstUse()
    {
        const auto mapped = [] {
            QFile maps(u"/proc/self/maps"_s);
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
        };
        QVERIFY(!mapped());
        QWidget host;
        GrossDescriptionWebSurface* area = descriptionweb::create(&host);
        QVERIFY(area);
        QCOMPARE(area->widget()->objectName(), u"grossDescriptionWebArea"_s);
        QVERIFY(mapped());
        // Loaded this late, the engine still runs the editor page and shows content.
        host.resize(400, 300);
        host.show();
        QSignalSpy shown(area->widget(), SIGNAL(contentShown()));
        area->setContent(u"<p>Firm, tan.</p>"_s);
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() > 0, 30000);
    }

    // Scan a jar at the home, verify its cassette by a scanner, Finish, and the home again.
    void mainRoadScanVerifyFinish()
    {
        useLayout(kSimpleLayout);
        openJar(u"S26-2001:A"_s);
        QVERIFY(!finishButton()); // S26-2001-A-1 is not verified yet
        QVERIFY(!find<QToolButton>("grossingSaveButton")->isEnabled());
        // The scanner's "_" arrives as "-".
        wedgeScan(u"S26-2001_A_1"_s);
        QTRY_VERIFY(showsText(R::kVerified));
        QCOMPARE(scanResult(), int(GrossingScreenActions::ScanResult::success));
        closeCommentDialog();
        QTRY_COMPARE(scanResult(), int(GrossingScreenActions::ScanResult::none));
        QVERIFY(field()->text().isEmpty());
        // The verified cassette makes the form edited: Save lights up, Finish shows.
        QTRY_VERIFY(find<QToolButton>("grossingSaveButton")->isEnabled());
        QTRY_VERIFY(finishButton() && finishButton()->isVisible());
        m_app->saveScreenshot("grossing_screen_finish");
        // Jar C of the case is still open: the back end completes this jar only.
        backend().store().insert(u"grossing/saveAnswer"_s, u"Grossing Completed"_s);
        tap(finishButton());
        QTRY_COMPARE(nav().currentRoute(), Routes::home);
        QTRY_VERIFY(showsText(u"Grossing completed for site A for S26-2001"_s));
        QCOMPARE(backend().requestsTo(kSave).size(), 1);
        const QJsonObject body = backend().lastRequestTo(kSave)->json();
        QCOMPARE(body["from"].toString(), u"FinishCase"_s);
        // The verification travels in the saved cassettes.
        QVERIFY(QJsonDocument(body).toJson().contains("\"Verified\""));
    }

    // The description a Finish stamped is the one the jar opens with again: the form does not
    // keep the description of the screen that closed.
    void aJarOpenedAgainAfterFinishStartsFromItsStoredDescription()
    {
        useLayout(kSimpleLayout);
        editJarA([](QJsonObject&, QJsonObject& jar) {
            QJsonObject info = jar["specimenInfo"].toObject();
            info["grossDescriptionHTML"] =
                u"<p>Tan tissue. <label contenteditable=\"false\" id=\"GrossTGrossDateTime\"></label></p>"_s;
            info["grossDescription"] = u"Tan tissue."_s;
            info["grossTemplateUsed"] = 31;
            jar["specimenInfo"] = info;
        });
        const auto stored = [this] {
            for (const QJsonValue& c : backend().store().value(u"grossing/cases"_s).toArray())
                if (c["accessionNumber"] == u"S26-2001"_s)
                    return c["jars"][0]["specimenInfo"]["grossDescriptionHTML"].toString();
            return QString();
        };
        const QString before = stored();
        openJar(u"S26-2001:A"_s);
        wedgeScan(u"S26-2001-A-1"_s);
        closeCommentDialog();
        QTRY_VERIFY(finishButton() && finishButton()->isVisible());
        tap(finishButton());
        QTRY_COMPARE(nav().currentRoute(), Routes::home);
        QTRY_VERIFY(stored() != before); // the gross date and time stamped
        QVERIFY(m_app->waitUntilIdle());

        openJar(u"S26-2001:A"_s);
        QCOMPARE(form().loadedState()->grossDescriptionHTML, stored());
    }

    // What a finished jar's fragment pad and container site held stays with that jar: the next
    // jar's form has neither field, and its save sends none of them.
    void theNextJarSavesNoneOfTheFinishedJarsValues()
    {
        useLayout(kSimpleLayout);
        openJar(u"S26-2001:A"_s);
        // As the fragment pad and the container-site field of a fuller form send them.
        form().grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true,
                                                .textControllersLength = QStringList{u"1"_s, u"2"_s, u"3"_s},
                                                .textControllersBreadth = QStringList{u"4"_s, u"5"_s, u"6"_s},
                                                .textControllersHeight = QStringList{u"7"_s, u"8"_s, u"9"_s},
                                                .fragmentCount = u"3"_s,
                                                .containerAnatomic = u"Cervix"_s});
        wedgeScan(u"S26-2001-A-1"_s);
        closeCommentDialog();
        QTRY_VERIFY(finishButton() && finishButton()->isVisible());
        tap(finishButton());
        QTRY_COMPARE(nav().currentRoute(), Routes::home);
        const QJsonObject finished = savedInfo();
        QCOMPARE(finished["grossattr8"].toString(), u"5"_s);
        QCOMPARE(finished["containerAnatomicSite"].toString(), u"Cervix"_s);
        QVERIFY(m_app->waitUntilIdle());

        openJar(u"S26-2001:C"_s);
        QVERIFY(!find<QToolButton>("grossingSaveButton")->isEnabled());
        form().grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true});
        saveJar();
        const QJsonObject body = backend().lastRequestTo(kSave)->json();
        QCOMPARE(body["info"].toObject()["sequenceLabel"].toString(), u"C"_s);
        const QJsonObject info = body["info"].toObject();
        for (int n = 7; n <= 12; ++n)
            QVERIFY2(info[u"grossattr%1"_s.arg(n)].toString().isEmpty(), qPrintable(QString::number(n)));
        QVERIFY(info["grossattr1"].toString() != u"3"_s);
        QVERIFY(info["containerAnatomicSite"].toString() != u"Cervix"_s);
    }

    // A container site stored on the jar stays stored when its form has no site field.
    void aSaveKeepsTheStoredContainerSiteAFormDoesNotShow()
    {
        useLayout(kSimpleLayout);
        storeJarASite(u"Ovary"_s);
        openJar(u"S26-2001:A"_s);
        wedgeScan(u"S26-2001-A-1"_s);
        closeCommentDialog();
        saveJar();
        const QJsonObject info = savedInfo();
        QCOMPARE(info["containerAnatomicSite"].toString(), u"Ovary"_s);
    }

    // A prostate jar's stored cores and core lengths stay stored when its form has neither field.
    void aSaveKeepsTheStoredProstateCoresAFormDoesNotShow()
    {
        useLayout(kSimpleLayout, u"Prostate Histology"_s);
        editJarA([](QJsonObject& c, QJsonObject& jar) {
            c["caseType"] = u"Prostate Histology"_s;
            QJsonObject info = jar["specimenInfo"].toObject();
            info["grossattr1"] = u"3"_s;
            info["grossattr2"] = u"1.2,0.8,1.5"_s;
            jar["specimenInfo"] = info;
        });
        openJar(u"S26-2001:A"_s);
        QCOMPARE(grossing().loaded()->caseInformation.caseType, u"Prostate Histology"_s);
        wedgeScan(u"S26-2001-A-1"_s);
        closeCommentDialog();
        saveJar();
        const QJsonObject info = savedInfo();
        QCOMPARE(info["grossattr1"].toString(), u"3"_s);
        QCOMPARE(info["grossattr2"].toString(), u"1.2,0.8,1.5"_s);
    }

    // A cores count typed on the pad while the lab's lists are still on their way is the count:
    // the lists' arrival does not put the jar's stored count (or the first option) back.
    void aCoresCountTypedBeforeTheListsArriveStays_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("a count stored") << u"2"_s;
        QTest::newRow("nothing stored") << QString();
    }
    void aCoresCountTypedBeforeTheListsArriveStays()
    {
        QFETCH(QString, stored);
        QString layout = kSimpleLayout;
        layout.replace(u"{\"heading\": \"Gross Description\""_s,
                       u"{\"heading\": \"Cores\", \"key\": \"cores\", \"formFieldType\": \"radioPopUp\"},"
                       "{\"heading\": \"Gross Description\""_s);
        useLayout(layout, u"Prostate Histology"_s);
        editJarA([&stored](QJsonObject& c, QJsonObject& jar) {
            c["caseType"] = u"Prostate Histology"_s;
            QJsonObject info = jar["specimenInfo"].toObject();
            info["grossattr1"] = stored;
            jar["specimenInfo"] = info;
        });
        // The cores list is still on its way when the technician taps the field.
        const QString lists = u"/api/v2/masterdata/getorganizationattributes"_s;
        backend().setFault(lists, fake::Fault{.hold = true, .bodyHas = "\"cores\""});
        openJar(u"S26-2001:A"_s);
        QTRY_VERIFY(backend().heldCount(lists) > 0);
        auto* card = find<QWidget>("radioField_cores")->findChild<QToolButton*>("radioFieldCard");
        tap(card);
        QTRY_VERIFY(top() && top()->findChild<QLineEdit*>("numPadField"));
        QPointer<OverlayDialog> pad = top();
        auto* count = pad->findChild<QLineEdit*>("numPadField");
        QTRY_VERIFY(count->hasFocus());
        count->selectAll();
        QTest::keyClicks(count, u"3"_s);
        tap(pad->findChild<QWidget*>("numPadDone"));
        QTRY_VERIFY(!top());
        QTRY_COMPARE(form().loadedState()->cores, std::optional<QString>(u"3"_s));
        backend().clearFaults();
        backend().releaseHeld(lists);
        QTRY_COMPARE(backend().heldCount(lists), 0);
        QVERIFY(m_app->waitUntilIdle(10000));
        settle(100);
        QCOMPARE(card->property("value").toString(), u"3"_s);
        QCOMPARE(form().loadedState()->cores, std::optional<QString>(u"3"_s));
        saveJar();
        QCOMPARE(savedInfo()["grossattr1"].toString(), u"3"_s);
    }

    // Fragments stored on the jar (by another workstation, or under the lab's earlier form) stay
    // stored when its form has no fragment field: a save sends them back as loaded. A form with
    // the field sends what it shows, a typed length included.
    void aSaveKeepsTheStoredFragmentsAFormDoesNotShow_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("typedLength"); // fragment 1's, on the dimension pad; none when empty
        QTest::addColumn<QStringList>("sent");    // slot=value of the saved jar record
        QString withFragments = kSimpleLayout;
        withFragments.replace(u"{\"heading\": \"Gross Description\""_s,
                              u"{\"heading\": \"Fragment(s)\", \"key\": \"fragment(s)\", \"formFieldType\": "
                              u"\"fragmentCounter\"},"
                              "{\"heading\": \"Gross Description\""_s);
        QStringList edited = kStoredFragments;
        edited[1] = u"2=6"_s;
        QTest::newRow("no fragment field") << kSimpleLayout << QString() << kStoredFragments;
        QTest::newRow("fragment field, a length typed") << withFragments << u"6"_s << edited;
    }
    void aSaveKeepsTheStoredFragmentsAFormDoesNotShow()
    {
        QFETCH(QString, layout);
        QFETCH(QString, typedLength);
        QFETCH(QStringList, sent);
        useLayout(layout);
        editJarA([](QJsonObject&, QJsonObject& jar) {
            QJsonObject info = jar["specimenInfo"].toObject();
            for (const QString& slot : kStoredFragments)
                info[u"grossattr"_s + slot.section('=', 0, 0)] = slot.section('=', 1);
            jar["specimenInfo"] = info;
        });
        openJar(u"S26-2001:A"_s);
        QCOMPARE(bool(find<QWidget>("fragmentCounter_fragment(s)")), !typedLength.isEmpty());
        // Verifying the cassette edits the form.
        wedgeScan(u"S26-2001-A-1"_s);
        closeCommentDialog();
        if (!typedLength.isEmpty()) {
            auto* row = find<QWidget>("fragmentCounter_fragment(s)")->findChild<QWidget*>("fragmentRow_0");
            tap(row->findChild<QLabel*>("fragmentBox_0"));
            QTRY_VERIFY(top() && top()->findChild<QLineEdit*>("numPadField_length"));
            QPointer<OverlayDialog> pad = top();
            auto* length = pad->findChild<QLineEdit*>("numPadField_length");
            QTRY_VERIFY(length->hasFocus());
            length->selectAll();
            QTest::keyClicks(length, typedLength);
            tap(pad->findChild<QWidget*>("numPadDone"));
            QTRY_VERIFY(!pad || !pad->isVisible());
        }
        saveJar();
        const QJsonObject info = savedInfo();
        for (const QString& slot : sent) {
            const QString key = u"grossattr"_s + slot.section('=', 0, 0);
            QVERIFY2(info[key].toString() == slot.section('=', 1),
                     qPrintable(key + u" sent as \""_s + info[key].toString() + u'"'));
        }
    }

    void saveButtonSavesAndReloads()
    {
        plainDefaultTemplate();
        openJar(u"S26-2001:A"_s);
        auto* description = find<QPlainTextEdit>("grossDescriptionPlain");
        description->setFocus();
        description->appendPlainText(u"Edited."_s);
        QTRY_VERIFY(find<QToolButton>("grossingSaveButton")->isEnabled());
        const int loads = int(backend().requestsTo(kLoad).size());
        tap(find<QToolButton>("grossingSaveButton"));
        QTRY_VERIFY(showsText(u"Data Saved"_s));
        QCOMPARE(backend().lastRequestTo(kSave)->json()["from"], QJsonValue(u"save"_s));
        QTRY_VERIFY(!find<QToolButton>("grossingSaveButton")->isEnabled());
        QTRY_VERIFY(backend().requestsTo(kLoad).size() > loads); // the jar reloads after the save
    }

    // A tap beside the plain description takes the focus from it (the header's icons and links
    // take none): the next scan verifies its cassette instead of being typed into the description.
    void aTapBesideTheDescriptionFreesTheScanner_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("Save icon") << u"grossingSaveButton"_s;
        QTest::newRow("patient link") << u"grossingPatientName"_s;
        QTest::newRow("accession link") << u"grossingAccession"_s;
    }
    void aTapBesideTheDescriptionFreesTheScanner()
    {
        QFETCH(QString, control);
        plainDefaultTemplate();
        openJar(u"S26-2001:A"_s);
        auto* description = find<QPlainTextEdit>("grossDescriptionPlain");
        tap(description);
        QTRY_VERIFY(description->hasFocus());
        QTest::keyClick(description, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(description, u" Edited."_s);
        QTest::qWait(BarcodeBuffer::kGapMs + 50); // the hand goes from the keys to the mouse
        QWidget* target = find<QWidget>(control);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(4, target->height() / 2));
        if (control == u"grossingSaveButton"_s)
            QTRY_VERIFY(showsText(u"Data Saved"_s));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible()); // the save's reload
        QTRY_VERIFY(!description->hasFocus());
        // The scanner types into whatever has the focus.
        QWidget* typedInto = QApplication::focusWidget() ? QApplication::focusWidget() : &m_app->window();
        QTest::keyClicks(typedInto, u"S26-2001-A-1"_s);
        QTest::keyClick(typedInto, Qt::Key_Return);
        QTRY_VERIFY(showsText(R::kVerified));
        description = find<QPlainTextEdit>("grossDescriptionPlain");
        QVERIFY(description->toPlainText().endsWith(u" Edited."_s));
    }

    // A Save that fails, or whose reply never comes, leaves the form as the user made it: a
    // reload of the jar would put the stored cassettes back over the added one, or, when it
    // fails too, the error page over the form. The next Save sends what was entered.
    void failedSaveKeepsTheFormsCassettes_data()
    {
        QTest::addColumn<bool>("noReply"); // else refused with a 500
        QTest::addColumn<bool>("loadFails");
        QTest::newRow("refused, the jar loads") << false << false;
        QTest::newRow("refused, the jar does not load") << false << true;
        QTest::newRow("sent, no reply") << true << false;
    }
    void failedSaveKeepsTheFormsCassettes()
    {
        QFETCH(bool, noReply);
        QFETCH(bool, loadFails);
        openJar(u"S26-2001:A"_s);
        auto* counter = find<QWidget>("cassetteCounter_cassettes");
        tap(counter->findChild<QToolButton*>("cassettePlus"));
        QTRY_VERIFY(counter->findChild<QWidget*>("cassetteCard_2"));
        const QList<CaseMaterialInfoModel> entered = form().loadedState()->materialInfo;
        const QString count = form().loadedState()->cassetCount;
        QTRY_VERIFY(find<QToolButton>("grossingSaveButton")->isEnabled());

        backend().setFault(kSave,
                           noReply ? fake::Fault{.closeWithoutReply = true} : fake::Fault{.status = 500});
        if (loadFails)
            backend().setFault(kLoad, {.status = 500});
        tap(find<QToolButton>("grossingSaveButton"));
        QTRY_VERIFY(showsText(GrossingAreaBloc::kSaveFailed));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!find<QLabel>("grossingErrorMessage")->isVisible());
        QVERIFY(find<QWidget>("grossingAreaWidget")->isVisible());
        QCOMPARE(form().loadedState()->materialInfo, entered);
        QVERIFY(form().loadedState()->isGrossingAreaEdited.value_or(false));
        QVERIFY(counter->findChild<QWidget*>("cassetteCard_2"));

        backend().clearFaults();
        saveJar();
        const QJsonObject body = backend().lastRequestTo(kSave)->json();
        QCOMPARE(QString::number(body["info"]["cassetteCount"].toInt()), count);
        const QJsonArray cassettes = body["cassetteInfo"].toArray();
        QCOMPARE(cassettes.size(), entered.size());
        for (const QJsonValue& c : cassettes)
            QCOMPARE(c["status"].toString(), QString()); // the added one live with the others
    }

    // Jar A holds two live cassettes and a removed third: the counter starts at the two it shows,
    // and a cassette added is saved with the count of the live cassettes sent.
    void theCounterCountsTheLiveCassettes()
    {
        openJar(u"S26-2001:A"_s);
        auto* counter = find<QWidget>("cassetteCounter_cassettes");
        QTRY_COMPARE(counter->findChild<QLabel*>("cassetteTitle")->text(), u"Cassettes 1/2"_s);
        QCOMPARE(counter->findChild<QToolButton*>("cassetteCount")->text(), u"2"_s);
        tap(counter->findChild<QToolButton*>("cassettePlus"));
        QTRY_VERIFY(counter->findChild<QWidget*>("cassetteCard_2"));
        QCOMPARE(counter->findChild<QToolButton*>("cassetteCount")->text(), u"3"_s);
        saveJar();
        const QJsonObject body = backend().lastRequestTo(kSave)->json();
        int live = 0;
        for (const QJsonValue& c : body["cassetteInfo"].toArray())
            live += c["status"].toString().compare(u"deleted"_s, Qt::CaseInsensitive) != 0;
        QCOMPARE(live, 3);
        QCOMPARE(body["info"]["cassetteCount"].toInt(), live);
    }

    // A verified cassette leaves the removed ones in the form: the save still reports them as
    // removed, and "+" brings the removed one back with its own record.
    void aScanKeepsTheRemovedCassettes_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("save") << QString();
        QTest::newRow("add, then save") << u"add"_s;
    }
    void aScanKeepsTheRemovedCassettes()
    {
        QFETCH(QString, then);
        openJar(u"S26-2001:A"_s);
        const QList<CaseMaterialInfoModel> opened = form().loadedState()->materialInfo;
        QCOMPARE(opened.size(), 3);
        const qint64 removedId = opened.at(2).materialId;
        QCOMPARE(opened.at(2).status, u"deleted"_s);
        wedgeScan(u"S26-2001_A_1"_s);
        QTRY_VERIFY(showsText(R::kVerified));
        closeCommentDialog();
        QCOMPARE(form().loadedState()->materialInfo.size(), 3);
        auto* counter = find<QWidget>("cassetteCounter_cassettes");
        if (then == u"add"_s) {
            tap(counter->findChild<QToolButton*>("cassettePlus"));
            QTRY_VERIFY(counter->findChild<QWidget*>("cassetteCard_2"));
        }
        saveJar();
        const QJsonArray cassettes = backend().lastRequestTo(kSave)->json()["cassetteInfo"].toArray();
        QCOMPARE(cassettes.size(), 3);
        const QJsonObject third = cassettes.at(2).toObject();
        QCOMPARE(qint64(third["materialId"].toDouble()), removedId);
        QCOMPARE(third["status"].toString(), then == u"add"_s ? QString() : u"deleted"_s);
        QVERIFY(QJsonDocument(cassettes.at(0).toObject()).toJson().contains("\"Verified\""));
    }

    // The session ends over an edited form: a save that succeeds signs out; one that fails, or
    // is still out at the limit and fails after it, keeps the user signed in on the form.
    void sessionEndKeepsAFormItCouldNotSave_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("late"); // answered only after the limit
        QTest::newRow("saved") << false << false;
        QTest::newRow("failed") << true << false;
        QTest::newRow("failed after the limit") << true << true;
    }
    void sessionEndKeepsAFormItCouldNotSave()
    {
        QFETCH(bool, fails);
        QFETCH(bool, late);
        SessionWatch& watch = SessionWatch::instance();
        watch.reset();
        const auto restore = qScopeGuard([&watch] { watch.reset(); });
        // Short only where the save must outlast it; the others keep the whole limit, as a slow
        // machine may need it to send the save at all.
        if (late)
            watch.setSessionEndLimitMs(3000);
        plainDefaultTemplate();
        openJar(u"S26-2001:A"_s);
        auto* description = find<QPlainTextEdit>("grossDescriptionPlain");
        description->setFocus();
        description->appendPlainText(u"Edited."_s);
        QTRY_VERIFY(form().loadedState()->isGrossingAreaEdited.value_or(false));
        if (fails)
            backend().setFault(kSave, {.status = 500, .remaining = 1, .hold = late});

        result(watch.sessionTimeoutSaveFun(true, ModuleName::grossing));
        QCOMPARE(backend().requestsTo(kSave).size(), 1);
        if (!fails) {
            QTRY_COMPARE(nav().routeNames(), QStringList{Routes::login});
            QVERIFY(!result(SessionManager::instance().getUserDetails()));
            return;
        }
        if (late) {
            // Still out: the form stays on screen under the save's own overlay.
            QCOMPARE(nav().currentRoute(), Routes::grossing);
            QVERIFY(m_app->screen().isLoaderVisible());
            backend().releaseHeld(kSave);
        }
        QTRY_VERIFY(showsText(u"Failed to Save Data"_s));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(!watch.isEndingSession());
        QCOMPARE(nav().currentRoute(), Routes::grossing);
        QVERIFY(form().loadedState()->isGrossingAreaEdited.value_or(false));
        QVERIFY(find<QPlainTextEdit>("grossDescriptionPlain")->toPlainText().contains(u"Edited."_s));
        QVERIFY(result(SessionManager::instance().getUserDetails()));
    }

    // "Site Not Submitted" stored, the screen opens again from the jar as stored: the box shows
    // the mark, no stage notice hides the outcome, and a later save keeps the mark.
    void siteSwitchReopensFromTheStoredJar_data()
    {
        QTest::addColumn<QString>("caseStatus");
        QTest::newRow("grossing stage") << u"Grossing"_s;
        QTest::newRow("later stage") << u"Processing"_s;
    }
    void siteSwitchReopensFromTheStoredJar()
    {
        QFETCH(QString, caseStatus);
        useLayout(uR"({"desktop": [{"column": [
            {"heading": "Site Not Submitted", "key": "siteNotSubmitted", "formFieldType": "checkBox"}]}]})"_s);
        editJarA([&](QJsonObject& c, QJsonObject&) { c["caseStatus"] = caseStatus; });
        openJar(u"S26-2001:A"_s);
        const auto box = [this] {
            auto* field = find<QWidget>("checkBox_siteNotSubmitted");
            return field ? field->findChild<QToolButton*>("checkBoxBox") : nullptr;
        };
        QVERIFY(box()->text().isEmpty());
        tap(box());
        QTRY_VERIFY(find<QPushButton>("popupAction_0"));
        QCOMPARE(find<QPushButton>("popupAction_0")->text(), u"Save"_s);
        tap(find<QPushButton>("popupAction_0"));
        QTRY_VERIFY(showsText(GrossingAreaBloc::kSiteMarkedNotSubmitted));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(m_app->waitUntilIdle());
        QTRY_VERIFY(form().loadedState() && form().loadedState()->siteNotSubmitted);
        QTRY_VERIFY(box() && !box()->text().isEmpty()); // the check mark
        QVERIFY(showsText(GrossingAreaBloc::kSiteMarkedNotSubmitted));
        QVERIFY(!showsText(u"Case is not in Grossing stage."_s));

        form().grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true});
        saveJar();
        QVERIFY(savedInfo()["isNotUsed"].toBool());
    }

    // Scanning another jar's label on the screen saves this jar and opens that one.
    void anotherJarsLabelOpensThatJar()
    {
        useLayout(kSimpleLayout);
        openJar(u"S26-2001:A"_s);
        wedgeScan(u"S26-2001:C"_s);
        // A save and a load in a row: under the sanitizers they take about five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(
            grossing().loaded() && grossing().loaded()->jarDetails.sequenceLabel == u"C"_s, 15000);
        QTRY_COMPARE(find<QLabel>("grossingAccession")->text(), u"S26-2001"_s);
        QCOMPARE(nav().currentRoute(), Routes::grossing);
        QVERIFY(backend().requestsTo(kSave).size() >= 1);
    }

    // While the stay question of a hand-over is up, the screen takes no press (a Save then would
    // save the jar beside the hand-over); staying gives it back.
    void theStayQuestionLocksTheScreen()
    {
        useLayout(kSimpleLayout);
        openJar(u"S26-2001:A"_s);
        QTRY_VERIFY(grossing().loaded()->disableMandatoryVerification);
        form().grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true});
        QTRY_VERIFY(find<QToolButton>("grossingSaveButton")->isEnabled());
        const QPointer<GrossingView> screen = view();
        const auto locked = [&screen] {
            return screen->findChild<QWidget*>("grossingHeader")
                       ->testAttribute(Qt::WA_TransparentForMouseEvents) &&
                   screen->findChild<QWidget*>("grossingBody")
                       ->testAttribute(Qt::WA_TransparentForMouseEvents);
        };
        wedgeScan(u"S26-2001:C"_s); // the jar's cassettes are not verified
        QTRY_VERIFY_WITH_TIMEOUT(showsText(GrossingAreaBloc::kStayQuestion), 10000);
        QVERIFY(locked());
        pressWhereShown(find<QToolButton>("grossingSaveButton"));
        tap(find<QPushButton>("snackBarButton")); // "Yes": stay
        QTRY_VERIFY(!locked());
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(view(), screen.data());
        QCOMPARE(grossing().loaded()->jarDetails.sequenceLabel, u"A"_s);
        QVERIFY(backend().requestsTo(kSave).isEmpty());
    }

    // A refused Finish outlines every empty mandatory field and no other, and brings the first
    // into view; filling one takes its outline away. A scan of another jar is refused the same.
    void missingMandatoryFieldsRefuseFinishAndHandOver()
    {
        plainDefaultTemplate();
        storeJarASite(QString()); // a jar without a stored site
        openJar(u"S26-2001:A"_s);
        wedgeScan(u"S26-2001-A-1"_s);
        closeCommentDialog();
        QTRY_VERIFY(finishButton());
        // The jar's template wrote a description: the technician empties it.
        auto* description = find<QPlainTextEdit>("grossDescriptionPlain");
        description->setFocus();
        description->selectAll();
        QTest::keyClick(description, Qt::Key_Backspace);
        QTRY_VERIFY(form().loadedState()->grossDescriptionText.isEmpty());
        auto* body = find<QScrollArea>("grossingBody");
        auto* site = find<QWidget>("radioField_anatomicsite");
        QVERIFY(body && site);
        const auto inView = [body](QWidget* w) {
            return QRect(w->mapTo(body->viewport(), QPoint(0, 0)), w->size())
                .intersects(body->viewport()->rect());
        };
        QTRY_VERIFY(body->verticalScrollBar()->maximum() > 0);
        // To the end of the page once it has laid out the cassette cards, which grow it.
        QTRY_VERIFY([&] {
            body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
            return !inView(site);
        }());
        tap(finishButton());
        QTRY_VERIFY(showsText(u"Please fill in all mandatory fields"_s));
        QCOMPARE(form().loadedState()->mandetKeys,
                 (QStringList{u"anatomicsite"_s, u"fragment(s)"_s, u"grossdescription"_s}));
        const auto outlined = [this](const QString& radio) {
            return find<QWidget>(radio)
                ->findChild<QToolButton*>("radioFieldCard")
                ->styleSheet()
                .contains("#E15353");
        };
        QTRY_VERIFY(outlined(u"radioField_anatomicsite"_s));
        QVERIFY(!outlined(u"radioField_fixative"_s)); // the jar came with its fixative
        QVERIFY(!outlined(u"radioField_color"_s));    // not mandatory
        QTRY_VERIFY(find<QWidget>("fragmentRow_0")->property("red").toBool());
        QVERIFY(find<QWidget>("grossDescriptionCard")->property("missing").toBool());
        QTRY_VERIFY(inView(site));
        QCOMPARE(nav().currentRoute(), Routes::grossing);
        QVERIFY(!view()->actions().isFinishInProgress());

        // Writing the description clears its outline only.
        description->setFocus();
        QTest::keyClicks(description, u"Tan tissue."_s);
        QTRY_VERIFY(!find<QWidget>("grossDescriptionCard")->property("missing").toBool());
        QVERIFY(outlined(u"radioField_anatomicsite"_s));

        wedgeScan(u"S26-2001:C"_s);
        QTRY_VERIFY(showsText(u"Please fill in all mandatory fields"_s));
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(grossing().loaded()->jarDetails.sequenceLabel, u"A"_s);
        QVERIFY(backend().requestsTo(kSave).isEmpty());
    }

    void verificationOutcomes()
    {
        openJar(u"S26-2001:A"_s);
        // Each scan redraws only its own cassette's card, and none of the form's other fields:
        // a long list stays quick to scan.
        const QPointer<QWidget> other = find<QWidget>("cassetteCard_1");
        const QPointer<QWidget> fragments = find<QWidget>("fragmentRow_0");
        QVERIFY(other);
        QVERIFY(fragments);
        // Typed into the field: other letter case and blanks match.
        typeScan(u" s26-2001-a-1 "_s);
        QTRY_VERIFY(showsText(R::kVerified));
        QVERIFY(find<QWidget>("cassetteCard_0")->findChild<QLabel*>("cassetteVerifiedMark"));
        QVERIFY(other);
        QVERIFY(fragments);
        closeCommentDialog();
        // The card follows its cassette back as well: a list that holds it unverified again (a
        // reload) shows it without the mark.
        {
            const QList<CaseMaterialInfoModel> verified = form().loadedState()->materialInfo;
            QList<CaseMaterialInfoModel> cleared = verified;
            cleared[0].materialDetails[0].verificationStatus = QString();
            form().grossAreaData(GrossAreaDataEvent{.materialInfo = cleared});
            auto* block = find<QWidget>("cassetteCard_0")->findChild<QWidget*>("cassetteBlock");
            QTRY_VERIFY(!block->findChild<QLabel*>("cassetteVerifiedMark"));
            QVERIFY(!block->property("verified").toBool());
            form().grossAreaData(GrossAreaDataEvent{.materialInfo = verified});
            QTRY_VERIFY(block->findChild<QLabel*>("cassetteVerifiedMark"));
            QVERIFY(block->property("verified").toBool());
        }
        struct Row {
            QString scan;
            QString message;
        };
        const QList<Row> rows{{u"S26-2001-A-1"_s, R::kAlreadyVerified},
                              {u"S26-2001-A-2"_s, R::kAlreadyVerified},
                              {u"S26-2001-A-3"_s, R::kWrongCassette}, // deleted
                              {u"S26-2001-A-77"_s, R::kWrongCassette},
                              {u"s26-2001-a"_s, R::kJarAlreadyOpened}};
        for (const Row& row : rows) {
            typeScan(row.scan);
            QTRY_VERIFY2(showsText(row.message), qPrintable(row.scan));
            QCOMPARE(scanResult(), int(GrossingScreenActions::ScanResult::failure));
            QVERIFY(field()->text().isEmpty());
            // A cleared message for the next row.
            for (QLabel* l : m_app->window().findChildren<QLabel*>())
                if (l->text() == row.message)
                    l->setText(QString());
        }
        // The field takes text as typed: no ":" mapping, so this is not a cassette of the jar.
        QVERIFY(!R::isLabelOfJar(u"S26:2001-A-1"_s, u"S26-2001-A"_s, u"-"_s));

        // The first scan's 2-second reset also clears a second scan's result.
        qDeleteAll(view()->findChildren<QTimer*>(u"grossingScanReset"_s));
        typeScan(u"S26-2001-A-2"_s);
        QTRY_COMPARE(view()->findChildren<QTimer*>(u"grossingScanReset"_s).size(), 1);
        QTimer* first = view()->findChildren<QTimer*>(u"grossingScanReset"_s).first();
        typeScan(u"S26-2001-A-77"_s);
        QTRY_COMPARE(view()->findChildren<QTimer*>(u"grossingScanReset"_s).size(), 2);
        QCOMPARE(scanResult(), int(GrossingScreenActions::ScanResult::failure));
        first->start(0);
        QTRY_COMPARE(scanResult(), int(GrossingScreenActions::ScanResult::none));

        // A scan under a dialog is ignored.
        tap(find<QToolButton>("grossingPrintButton"));
        QTRY_VERIFY(top());
        const int saves = int(backend().requestsTo(kSave).size());
        wedgeScan(u"S26-2001:C"_s);
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(grossing().loaded()->jarDetails.sequenceLabel, u"A"_s);
        QCOMPARE(int(backend().requestsTo(kSave).size()), saves);
        QTest::keyClick(top(), Qt::Key_Escape);
        QTRY_VERIFY(!top());
    }

    // A skipped cassette is not verified: at the grossing stage it is scanned before Finish
    // shows; at a later stage Finish counts the cassettes that were not skipped.
    void aSkippedCassetteIsScannedBeforeFinish_data()
    {
        QTest::addColumn<QString>("caseStatus");
        QTest::addColumn<bool>("scanSkipped");
        QTest::newRow("grossing stage") << u"Grossing"_s << true;
        QTest::newRow("later stage") << u"Processing"_s << false;
    }
    void aSkippedCassetteIsScannedBeforeFinish()
    {
        QFETCH(QString, caseStatus);
        QFETCH(bool, scanSkipped);
        useLayout(kSimpleLayout);
        editJarA([&](QJsonObject& c, QJsonObject& jar) {
            c["caseStatus"] = caseStatus;
            QJsonArray cassettes = jar["cassettes"].toArray();
            QJsonObject second = cassettes[1].toObject();
            QJsonArray details = second["MaterialDetails"].toArray();
            QJsonObject detail = details[0].toObject();
            detail["verificationStatus"] = u"Skipped Verification"_s;
            details[0] = detail;
            second["MaterialDetails"] = details;
            cassettes[1] = second;
            jar["cassettes"] = cassettes;
        });
        openJar(u"S26-2001:A"_s);
        wedgeScan(u"S26-2001-A-1"_s);
        closeCommentDialog();
        QTRY_COMPARE(statusOf(u"S26-2001-A-1"_s), u"Verified"_s);
        QTRY_VERIFY(find<QToolButton>("grossingSaveButton")->isEnabled());
        if (scanSkipped) {
            QVERIFY(!finishButton());
            wedgeScan(u"S26-2001-A-2"_s);
            closeCommentDialog();
            QTRY_COMPARE(statusOf(u"S26-2001-A-2"_s), u"Verified"_s);
        }
        QTRY_VERIFY(finishButton() && finishButton()->isVisible());
        QCOMPARE(statusOf(u"S26-2001-A-2"_s), scanSkipped ? u"Verified"_s : u"Skipped Verification"_s);
    }

    // Checked with the fragments the one field missing, red rows show; when the fourth is red
    // the form scrolls to its end.
    void theFourthRedFragmentRowScrollsTheForm()
    {
        QString fields;
        for (int i = 0; i < 8; ++i)
            fields +=
                uR"({"heading": "Note %1", "key": "note%1", "formFieldType": "textFieldPopUp"},)"_s.arg(i);
        useLayout(uR"({"desktop": [{"column": [)"_s + fields +
                  uR"({"heading": "Fragments", "key": "length", "formFieldType": "fragmentCounter",
                       "mandatory": true}]}]})"_s);
        m_app->window().resize(1280, 640);
        openJar(u"S26-2001:A"_s);
        for (int i = 0; i < 3; ++i)
            tap(find<QToolButton>("fragmentPlus"));
        QTRY_VERIFY(find<QWidget>("fragmentRow_3"));
        QScrollBar* bar = find<QScrollArea>("grossingBody")->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(0);
        wedgeScan(u"S26-2001:C"_s); // the hand-over checks the form first
        QTRY_VERIFY(showsText(u"Please fill in all mandatory fields"_s));
        QCOMPARE(form().loadedState()->mandetKeys, QStringList{u"length"_s});
        QTRY_VERIFY(find<QWidget>("fragmentRow_3") &&
                    find<QWidget>("fragmentRow_3")->property("red").toBool());
        QTRY_VERIFY(bar->value() > 0 && bar->value() == bar->maximum());
    }

    // The cassette cards stand in the page, the one scrolling area: the third card is reached by
    // scrolling the page, and a save leaves the page where it was.
    void cassetteCardsScrollWithThePageAndASaveKeepsItsPlace()
    {
        QString fields;
        for (int i = 0; i < 6; ++i)
            fields +=
                uR"({"heading": "Note %1", "key": "note%1", "formFieldType": "textFieldPopUp"},)"_s.arg(i);
        useLayout(uR"({"desktop": [{"column": [)"_s + fields +
                  uR"({"heading": "Cassettes", "key": "cassettes", "formFieldType": "cassetCounter"}]}]})"_s);
        m_app->window().resize(1280, 640);
        openJar(u"S26-2001:A"_s);
        auto* counter = find<QWidget>("cassetteCounter_cassettes");
        QVERIFY(counter);
        tap(counter->findChild<QToolButton*>("cassettePlus"));
        QWidget* third = nullptr;
        QTRY_VERIFY((third = counter->findChild<QWidget*>("cassetteCard_2")) != nullptr);
        auto* page = find<QScrollArea>("grossingBody");
        QScrollArea* scrolling = nullptr;
        for (QWidget* w = third->parentWidget(); w && !scrolling; w = w->parentWidget())
            scrolling = qobject_cast<QScrollArea*>(w);
        QCOMPARE(scrolling, page);
        QScrollBar* bar = page->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Scrolled to its end (once the page has laid out its grown list), the card is in view.
        const auto thirdInView = [&] {
            bar->setValue(bar->maximum());
            const QRect at(third->mapTo(page->viewport(), QPoint(0, 0)), third->size());
            return page->viewport()->rect().contains(at);
        };
        QTRY_VERIFY(thirdInView());

        const int before = bar->value();
        QSignalSpy moved(bar, &QScrollBar::valueChanged);
        const int loads = int(backend().requestsTo(kLoad).size());
        saveJar();
        QTRY_VERIFY(backend().requestsTo(kLoad).size() > loads);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(m_app->waitUntilIdle());
        settle(200);
        QCOMPARE(bar->value(), before);
        QVERIFY2(moved.isEmpty(), qPrintable(QString::number(moved.value(0).value(0).toInt() - before)));
    }

    // Jar A's first cassette stored with a comment, its jar open, its comment dialog open from
    // the card's icon.
    QPlainTextEdit* openCommentOfACommentedCassette(const QString& comment)
    {
        editJarA([&comment](QJsonObject&, QJsonObject& jar) {
            QJsonArray cassettes = jar["cassettes"].toArray();
            QJsonObject first = cassettes[0].toObject();
            QJsonArray details = first["MaterialDetails"].toArray();
            QJsonObject detail = details[0].toObject();
            detail["comments"] = comment;
            details[0] = detail;
            first["MaterialDetails"] = details;
            cassettes[0] = first;
            jar["cassettes"] = cassettes;
        });
        openJar(u"S26-2001:A"_s);
        tap(find<QWidget>("cassetteCard_0")->findChild<QToolButton*>("cassetteCommentButton"));
        if (!QTest::qWaitFor([this] { return top() && top()->objectName() == u"caseCommentDialogue"_s; }))
            return nullptr;
        auto* text = top()->findChild<QPlainTextEdit*>("caseCommentField");
        return text && QTest::qWaitFor([text] { return text->hasFocus(); }) ? text : nullptr;
    }

    // The icon opens the dialog on the stored comment, and closing it leaves the comment as it
    // was (the opening once freed the comment's text, which ended the application later on).
    void aCommentedCassetteOpensItsDialogFromTheIcon()
    {
        QPlainTextEdit* text = openCommentOfACommentedCassette(u"rt ovary"_s);
        QVERIFY(text);
        QCOMPARE(text->toPlainText(), u"rt ovary"_s);
        closeCommentDialog();
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(find<QWidget>("cassetteCard_0")->findChild<QLabel*>("cassetteComment")->text(),
                 u"rt ovary"_s);
        QCOMPARE(form().loadedState()->materialInfo.at(0).materialDetails.value(0).comments, u"rt ovary"_s);
        nav().replaceAll(Routes::home);
        QVERIFY(m_app->waitUntilIdle());
    }

    // A comment corrected in its letter case only is a change: the card shows it and Save stores it.
    void aCassetteCommentCorrectedInLetterCaseIsKept()
    {
        QPlainTextEdit* text = openCommentOfACommentedCassette(u"rt ovary"_s);
        QVERIFY(text);
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(text, u"RT ovary"_s);
        tap(top()->findChild<QPushButton*>("caseCommentButton"));
        QTRY_VERIFY(!top());
        QTRY_COMPARE(find<QWidget>("cassetteCard_0")->findChild<QLabel*>("cassetteComment")->text(),
                     u"RT ovary"_s);
        saveJar();
        QVERIFY(QJsonDocument(backend().lastRequestTo(kSave)->json()).toJson().contains("RT ovary"));
    }

    // A screen replaced in the frame after a cassette scan: the comment dialog it was about to
    // open stays closed, and its wait reads nothing of the screen that went.
    void aScreenGoneBeforeTheCommentDialogOpensNone()
    {
        openJar(u"S26-2001:A"_s);
        wedgeScan(u"S26-2001-A-1"_s);
        nav().replaceAll(Routes::home);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_app->waitUntilIdle());
        settle(100);
        QVERIFY(!top());
        QCOMPARE(nav().currentRoute(), Routes::home);
    }

    // The comment dialog of a verified cassette is built ahead while the screen waits; loaded
    // with the scanned cassette it shows that one alone, the next cassette gets a new one that
    // holds nothing of the first, and none is left on the window once the screen goes.
    void commentDialogsBuiltAheadHoldOnlyTheirCassette()
    {
        openJar(u"S26-2001:A"_s);
        const auto dialogs = [this] { return m_app->window().findChildren<CaseCommentDialogue*>().size(); };
        QTRY_COMPARE(dialogs(), 1);
        QVERIFY(!top());
        typeScan(u"S26-2001-A-1"_s);
        QTRY_VERIFY(top() && top()->objectName() == u"caseCommentDialogue"_s);
        QCOMPARE(dialogs(), 1);
        QCOMPARE(top()->findChild<QLabel*>("caseCommentTitle")->text(), u"Cassette Details for A1"_s);
        auto* text = top()->findChild<QPlainTextEdit*>("caseCommentField");
        QTRY_VERIFY(text->hasFocus());
        QTest::keyClicks(text, u"First cassette"_s);
        tap(top()->findChild<QPushButton*>("caseCommentButton"));
        QTRY_VERIFY(!top());
        QTRY_COMPARE(form().loadedState()->materialInfo.at(0).materialDetails.value(0).comments,
                     u"First cassette"_s);

        // A cassette added to the jar (the removed third one back), then scanned.
        tap(find<QWidget>("cassetteCounter_cassettes")->findChild<QToolButton*>("cassettePlus"));
        QTRY_VERIFY(find<QWidget>("cassetteCard_2"));
        const CaseMaterialInfoModel added = form().loadedState()->materialInfo.at(2);
        QTRY_COMPARE(dialogs(), 1);
        typeScan(added.labelId);
        QTRY_VERIFY(top() && top()->objectName() == u"caseCommentDialogue"_s);
        QCOMPARE(top()->findChild<QLabel*>("caseCommentTitle")->text(),
                 u"Cassette Details for A%1"_s.arg(added.sequence));
        QVERIFY(!top()->findChild<QPlainTextEdit*>("caseCommentField")->toPlainText().contains(u"First"_s));
        closeCommentDialog();

        QTRY_COMPARE(dialogs(), 1);
        nav().replaceAll(Routes::home);
        QTRY_COMPARE(dialogs(), 0);
    }

    // A scanned cassette's tick and "Cassette Verified" are on screen before its comment dialog
    // dims the window, and Escape then closes the dialog (the scan's Enter is not held for it).
    void answerPaintedBeforeTheCommentDialog()
    {
        openJar(u"S26-2001:A"_s);
        AnswerThenDialog seen;
        typeScan(u"S26-2001-A-1"_s);
        QTRY_COMPARE(seen.order, (QStringList{u"answer"_s, u"dialog"_s}));
        closeCommentDialog();
        QCOMPARE(form().loadedState()->materialInfo.at(0).materialDetails.value(0).verificationStatus,
                 u"Verified"_s);
    }

    void commentDialogSwitchedOff()
    {
        fake::masterdata::setExtAttribute(backend(), 1001, u"2"_s,
                                          u"GrossingModule.DontOpenCassetteDetails"_s, u"true"_s, u""_s);
        openJar(u"S26-2001:A"_s);
        QTRY_VERIFY(grossing().loaded()->dontOpenCassetteDetails);
        wedgeScan(u"S26-2001-A-1"_s);
        QTRY_VERIFY(showsText(R::kVerified));
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!top());
    }

    // A dictation under way stops the hand-over (a recorder without a microphone does not).
    void recordingStopsTheHandOver()
    {
        useLayout(kSimpleLayout);
        FakeRecorder microphone;
        FakePermission permission;
        AudioRecorderServices::setDevice(&microphone);
        AudioRecorderServices::setPermissionService(&permission);
        const auto restore = qScopeGuard([] {
            AudioRecorder::closeOverlay();
            AudioRecorderServices::reset();
            AudioRecorderServices::setDevice(nullptr);
            AudioRecorderServices::setPermissionService(nullptr);
        });
        openJar(u"S26-2001:A"_s);
        AudioRecorder::shared().playingFromWhichPage = PlayingFromWhichPage::audioRecorder;
        AudioRecorder::showOverLay(m_app->window().size(), {});
        QTRY_VERIFY(AudioRecorder::isOverlayShown());
        QTRY_COMPARE(AudioRecorderServices::recordState(), RecordState::record);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        wedgeScan(u"S26-2001:C"_s);
        QTRY_VERIFY(showsText(R::kRecording));
        QCOMPARE(grossing().loaded()->jarDetails.sequenceLabel, u"A"_s);
        AudioRecorder::closeOverlay();
    }

    // "No" to the previous-stage question of a scanned jar ends the hand-over.
    void previousStageNoEndsTheHandOver()
    {
        useLayout(kSimpleLayout);
        openJar(u"S26-2001:A"_s);
        bool done = false;
        QPointer<GrossingView> screen(view());
        detach(
            [](QPointer<GrossingView> screen, bool* done) -> QCoro::Task<> {
                co_await screen->actions().verifyCassette({}, u"S26-2004;A"_s);
                *done = true;
            }(screen, &done),
            u"test: "_s);
        QTRY_VERIFY(find<QPushButton>("popupAction_1"));
        QCOMPARE(find<QPushButton>("popupAction_1")->text().left(2), u"No"_s);
        tap(find<QPushButton>("popupAction_1"));
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(nav().currentRoute(), Routes::grossing);
    }

    // ---- bottom bar -------------------------------------------------------------------------

    void barOrderBadgesAndEvents()
    {
        QJsonArray counts;
        for (const QJsonValue& v : backend().store().value(u"setup/caseattributecounts"_s).toArray())
            if (v["caseId"].toInteger() != 52001)
                counts.append(v);
        // The QA routes keep the QA and flag counts; the attachments count is the fixture's.
        counts.append(
            QJsonObject{{"caseId", 52001}, {"qaCount", 0}, {"flagCount", 0}, {"attachmentCount", 99}});
        backend().store().insert(u"setup/caseattributecounts"_s, counts);
        openJar(u"S26-2001:A"_s);
        // The places, left to right, carry the panels 0, 5, 1, 2, 3, 6, 4 with the asset names as
        // written (the doubled underscore, the dot before "_select").
        const QStringList plain{
            u"img_edit_grossing"_s, u"case_info_icon"_s, u"img_patient_details"_s, u"img_qa"_s, u"img_flag"_s,
            u"img_attachments"_s,   u"img_audit"_s};
        const QStringList selected{u"img_edit_grossing_select"_s,
                                   u"case_info__icon_select"_s,
                                   u"img_patient_details_select"_s,
                                   u"img_qa_select"_s,
                                   u"img_flag_select"_s,
                                   u"img_attachments._select"_s,
                                   u"img_audit_select"_s};
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(VerificationBottomNavBar::icons().at(i).normal,
                     u"assets/common/%1.svg"_s.arg(plain.at(i)));
            QCOMPARE(VerificationBottomNavBar::icons().at(i).selected,
                     u"assets/common/%1.svg"_s.arg(selected.at(i)));
        }
        QVERIFY(barItem(0)->property("selectedPage").toBool());
        // Badges: a count of 0 shows none, 99 and 100 as "99" and "99+".
        auto badge = [&](int index) {
            auto* label = find<QLabel>(u"verificationNavBadge_%1"_s.arg(R::kBarOrder.indexOf(index)));
            return label->isVisible() ? label->text() : QString();
        };
        QTRY_COMPARE(badge(6), u"99"_s);
        QCOMPARE(badge(2), QString());
        QCOMPARE(badge(3), QString());
        // The selected item is inert.
        const int loads = int(backend().requestsTo(kLoad).size());
        tap(barItem(0));
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(int(backend().requestsTo(kLoad).size()), loads);

        // The attachments item asks for the counts again.
        QJsonArray more;
        for (const QJsonValue& v : backend().store().value(u"setup/caseattributecounts"_s).toArray())
            if (v["caseId"].toInteger() != 52001)
                more.append(v);
        more.append(
            QJsonObject{{"caseId", 52001}, {"qaCount", 0}, {"flagCount", 0}, {"attachmentCount", 100}});
        backend().store().insert(u"setup/caseattributecounts"_s, more);
        tap(barItem(6));
        QTRY_COMPARE(badge(6), u"99+"_s);
        QTRY_COMPARE(grossing().loaded()->currentIndex, 6);

        // QA: the checklist page opens and loads its "qa" list; audit opens its page.
        tap(barItem(2));
        QTRY_COMPARE(grossing().loaded()->currentIndex, 2);
        QTRY_VERIFY(!backend().requestsTo(u"/api/v2/getcasequalityattributes"_s).isEmpty());
        QTRY_VERIFY(barItem(2)->property("selectedPage").toBool());
        tap(barItem(4));
        QTRY_COMPARE(grossing().loaded()->currentIndex, 4);
        tap(barItem(1));
        QTRY_COMPARE(grossing().loaded()->currentIndex, 1);
        // The grossing item switches back only once the reload ended.
        backend().setFault(kLoad, {.delayMs = 600});
        tap(barItem(0));
        QTRY_VERIFY(Network::requestsUnderWay() > 0); // the reload is under way
        QCOMPARE(grossing().loaded()->currentIndex, 1);
        QTRY_COMPARE(grossing().loaded()->currentIndex, 0);
        backend().clearFaults();

        // Collapsed: nothing of the bar shows; the arrow brings it back.
        tap(find<QToolButton>("verificationNavCollapse"));
        QTRY_VERIFY(!find<QWidget>("grossingBottomNavBar")->isVisible());
        QVERIFY(!barItem(5)->isVisible());
        tap(find<QToolButton>("grossingShowBar"));
        QTRY_VERIFY(find<QWidget>("grossingBottomNavBar")->isVisible());
    }

    // The bar keeps the brand blue behind its white icons under the screen's own name for it.
    void barIconsStandOnBlue()
    {
        openJar(u"S26-2001:A"_s);
        QWidget* bar = find<QWidget>("grossingBottomNavBar");
        QTRY_VERIFY(bar && bar->isVisible());
        saveArtefact(m_app->window().screen()->grabWindow(m_app->window().winId()), "grossing_screen");
        const QImage shot = bar->grab().toImage();
        QCOMPARE(shot.pixelColor(2, bar->height() - 2), Theme::brandBlue);
        QCOMPARE(shot.pixelColor(bar->width() / 2, 2), Theme::brandBlue);
    }

    void barPromptOnAnEditedForm()
    {
        plainDefaultTemplate();
        openJar(u"S26-2001:A"_s);
        auto edit = [&] {
            auto* description = find<QPlainTextEdit>("grossDescriptionPlain");
            description->setFocus();
            description->appendPlainText(u"Edited."_s);
            QTRY_VERIFY(form().loadedState()->isGrossingAreaEdited.value_or(false));
        };
        edit();
        // "No": nothing saved, the loaded cassette count back, the page switches.
        form().grossAreaData(GrossAreaDataEvent{.cassetCount = u"9"_s});
        tap(barItem(5));
        QTRY_VERIFY(find<QLabel>("popupMessage"));
        QCOMPARE(find<QLabel>("popupMessage")->text(),
                 u"You have modified the data on this page. Do you wish to save these changes? "_s);
        tap(find<QPushButton>("popupAction_1"));
        QTRY_COMPARE(grossing().loaded()->currentIndex, 5);
        QVERIFY(backend().requestsTo(kSave).isEmpty());
        QCOMPARE(form().loadedState()->cassetCount, u"2"_s);
        QVERIFY(!form().loadedState()->isGrossingAreaEdited.value_or(false));

        // Esc keeps the page; "Yes" on page 0 saves first, then switches.
        tap(barItem(0));
        QTRY_COMPARE(grossing().loaded()->currentIndex, 0);
        QTRY_VERIFY(find<QPlainTextEdit>("grossDescriptionPlain"));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        edit();
        tap(barItem(4));
        QTRY_VERIFY(top());
        QTest::keyClick(top(), Qt::Key_Escape);
        QTRY_VERIFY(!top());
        QTRY_VERIFY(!find<QPushButton>("popupAction_0"));
        QCOMPARE(grossing().loaded()->currentIndex, 0);
        backend().setFault(kSave, {.status = 500});
        tap(barItem(4));
        QTRY_VERIFY(find<QPushButton>("popupAction_0"));
        tap(find<QPushButton>("popupAction_0"));
        QTRY_VERIFY(showsText(u"Failed to Save Data"_s));
        QVERIFY(m_app->waitUntilIdle());
        // A failed save keeps the page and the edits.
        QCOMPARE(grossing().loaded()->currentIndex, 0);
        QVERIFY(form().loadedState()->isGrossingAreaEdited.value_or(false));
        backend().clearFaults();
        QTRY_VERIFY(!top());
        QTRY_VERIFY(!find<QPushButton>("popupAction_0"));
        tap(barItem(4));
        QTRY_VERIFY(find<QPushButton>("popupAction_0"));
        tap(find<QPushButton>("popupAction_0"));
        QTRY_COMPARE(grossing().loaded()->currentIndex, 4);
        QCOMPARE(backend().requestsTo(kSave).size(), 2);
        QCOMPARE(backend().lastRequestTo(kSave)->json()["from"], QJsonValue(u"save"_s));
    }

    void barPromptOnAttachmentsPage()
    {
        openJar(u"S26-2001:A"_s);
        tap(barItem(6));
        QTRY_COMPARE(grossing().loaded()->currentIndex, 6);
        QDir().mkpath(Utils::tempFolder());
        const QString capture = Utils::tempFolder() + u"/capture.png"_s;
        QFile file(capture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pngBytes());
        file.close();
        PendingSupplementFile::instance().setPending(capture, true);
        tap(barItem(4));
        QTRY_VERIFY(find<QLabel>("popupMessage"));
        QCOMPARE(find<QLabel>("popupMessage")->text(),
                 u"Your changes will be discarded. Do you wish to continue?"_s);
        tap(find<QPushButton>("popupAction_1"));
        QTRY_VERIFY(!top());
        QVERIFY(m_app->waitUntilIdle());
        // "No" stays on the page with the picture pending.
        QCOMPARE(grossing().loaded()->currentIndex, 6);
        QVERIFY(QFile::exists(capture));
        QVERIFY(PendingSupplementFile::instance().isPending());
        tap(barItem(4));
        QTRY_VERIFY(find<QPushButton>("popupAction_0"));
        tap(find<QPushButton>("popupAction_0"));
        QTRY_COMPARE(grossing().loaded()->currentIndex, 4);
        QVERIFY(!QFile::exists(capture));
        QVERIFY(!PendingSupplementFile::instance().isPending());
    }

    // On the QA page with an edited checklist, "Yes" saves it and the page changes once the save
    // called back.
    void barQAYesSavesThenMoves()
    {
        openJar(u"S26-2001:A"_s);
        tap(barItem(2));
        QABloc& qa = m_app->composition().get<QABloc>();
        QTRY_VERIFY(qa.loaded() && !qa.loaded()->masterQualityAttributes.isEmpty());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        const QualityAttributeItem item = qa.loaded()->masterQualityAttributes.first().items.first();
        for (int i = 0; i < 2; ++i)
            qa.add(MultiSelection{0, 0, item.attributeId, 52001, u"qa"_s});
        QTRY_VERIFY(qa.isQAEdited());
        QTRY_COMPARE(qa.loaded()->changedQAitems.size(), 1);
        // A failed save keeps the page.
        backend().setFault(u"/api/v2/savecasequalityattributes"_s, {.status = 500});
        tap(barItem(4));
        QTRY_VERIFY(find<QPushButton>("popupAction_0"));
        tap(find<QPushButton>("popupAction_0"));
        QTRY_COMPARE(backend().requestsTo(u"/api/v2/savecasequalityattributes"_s).size(), 1);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(grossing().loaded()->currentIndex, 2);
        backend().clearFaults();
        QTRY_VERIFY(!find<QPushButton>("popupAction_0"));
        tap(barItem(4));
        QTRY_VERIFY(find<QLabel>("popupMessage"));
        QCOMPARE(find<QLabel>("popupMessage")->text(),
                 u"You have modified the data on this page. Do you wish to save these changes? "_s);
        tap(find<QPushButton>("popupAction_0"));
        QTRY_COMPARE(grossing().loaded()->currentIndex, 4);
        QCOMPARE(backend().requestsTo(u"/api/v2/savecasequalityattributes"_s).size(), 2);
        QVERIFY(!qa.isQAEdited());
    }

    // ---- grossing images popup --------------------------------------------------------------

    void imagesChipsInTheOrderTicked()
    {
        openJar(u"S26-2001:A"_s);
        tap(find<QPushButton>("grossingImagesTitle"));
        QTRY_VERIFY(imagesPopup() && top() == imagesPopup());
        QCOMPARE(inPopup<QLabel>("imagesTitle")->text(), u"Images"_s);
        QTRY_COMPARE(grossing().loaded()->grossingImagesCategories.size(), 3);
        const QString picked = makeFile(u"cut 1.png"_s);
        m_files.next = picked;
        tap(inPopup<QToolButton>("galleryButton"));
        QTRY_VERIFY(inPopup<QPushButton>("grossingImageCategory_2") &&
                    inPopup<QPushButton>("grossingImageCategory_2")->isVisible());
        QCOMPARE(inPopup<QPushButton>("pendingFileName")->text(), u"cut 1.png"_s);
        // The first chip takes the focus after a gallery pick.
        QTRY_VERIFY2(
            inPopup<QPushButton>("grossingImageCategory_0")->hasFocus(),
            qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : u"none"_s));
        for (int i : {0, 2, 1})
            tap(inPopup<QPushButton>(u"grossingImageCategory_%1"_s.arg(i)));
        // Unticking and ticking again moves a category to the end.
        tap(inPopup<QPushButton>("grossingImageCategory_2"));
        tap(inPopup<QPushButton>("grossingImageCategory_2"));
        const QStringList names = grossing().loaded()->grossingImagesCategories;
        QCOMPARE(names.size(), 3);
        const int before = int(grossing().loaded()->grossingImages.size());
        tap(inPopup<QPushButton>("saveButton"));
        QTRY_COMPARE(sentSubCategories(),
                     QStringList{names.at(0) + u","_s + names.at(1) + u","_s + names.at(2)});
        QTRY_COMPARE(int(grossing().loaded()->grossingImages.size()), before + 1);
        // List mode stays open with nothing pending; a picked file is never deleted.
        QTRY_VERIFY(!inPopup<QWidget>("saveButton")->isVisible());
        QVERIFY(QFile::exists(picked));
        QCOMPARE(backend().lastRequestTo(kSupplements)->body.contains("cut 1.png"), true);

        // No category ticked sends an empty subcategory.
        m_files.next = picked;
        tap(inPopup<QToolButton>("galleryButton"));
        QTRY_VERIFY(inPopup<QPushButton>("saveButton")->isVisible());
        tap(inPopup<QPushButton>("saveButton"));
        QTRY_COMPARE(sentSubCategories().size(), 2);
        QCOMPARE(sentSubCategories().last(), QString());
        // Esc waits for the popup's own upload: only once it is stored does it close.
        QTRY_VERIFY(inPopup<QToolButton>("imagesCloseButton")->isEnabled());
        QTest::keyClick(top(), Qt::Key_Escape);
        QTRY_VERIFY(!imagesPopup());
    }

    void imagesAddButtonAndCaptures()
    {
        openJar(u"S26-2001:A"_s);
        // Without a camera: the popup in add mode, and its camera button says so.
        tap(find<QPushButton>("grossingImagesAdd"));
        QTRY_VERIFY(imagesPopup());
        QCOMPARE(inPopup<QLabel>("imagesTitle")->text(), u"Add Image"_s);
        QTRY_VERIFY(inPopup<QLabel>("imagesMessage")->isVisible());
        QCOMPARE(inPopup<QLabel>("imagesMessage")->text(), u"No Images Selected"_s);
        tap(inPopup<QToolButton>("cameraButton"));
        QTRY_VERIFY(showsText(u"No cameras available."_s));
        // A failed upload keeps the picture and the popup open (also in add mode).
        const QString picked = makeFile(u"gross.png"_s);
        m_files.next = picked;
        tap(inPopup<QToolButton>("galleryButton"));
        QTRY_VERIFY(inPopup<QPushButton>("saveButton")->isVisible());
        backend().setFault(kSupplements, {.status = 500});
        tap(inPopup<QPushButton>("saveButton"));
        QTRY_VERIFY(showsText(u"Failed to upload file."_s));
        QTRY_VERIFY(inPopup<QPushButton>("saveButton") && inPopup<QPushButton>("saveButton")->isVisible());
        QVERIFY(imagesPopup());
        backend().clearFaults();
        tap(inPopup<QPushButton>("saveButton"));
        QTRY_VERIFY(!imagesPopup()); // add mode closes once uploaded
        QVERIFY(QFile::exists(picked));

        // With a camera: the capture opens the list with the picture pending; it is deleted after
        // its upload, and after Cancel or Esc.
        m_camera->cameras = {{u"USB Camera <video0>"_s}};
        auto capture = [&](QString& shot) {
            tap(find<QPushButton>("grossingImagesAdd"));
            QTRY_VERIFY(m_app->window().findChild<QWidget*>(u"windowsCamera"_s) ||
                        !m_app->window().findChildren<QToolButton*>(u"captureButton"_s).isEmpty());
            QTRY_VERIFY(!m_app->window().findChildren<QToolButton*>(u"captureButton"_s).isEmpty());
            QToolButton* shutter = m_app->window().findChildren<QToolButton*>(u"captureButton"_s).first();
            QTRY_VERIFY(shutter->isEnabled());
            QTest::mouseClick(shutter, Qt::LeftButton);
            QTRY_VERIFY(imagesPopup() && inPopup<QPushButton>("saveButton") &&
                        inPopup<QPushButton>("saveButton")->isVisible());
            QCOMPARE(inPopup<QLabel>("imagesTitle")->text(), u"Images"_s);
            shot = m_camera->pictures.last();
        };
        QString shot;
        capture(shot);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QFile::exists(shot));
        tap(inPopup<QPushButton>("saveButton"));
        QTRY_VERIFY(!QFile::exists(shot));
        QVERIFY(imagesPopup());
        QTest::keyClick(top(), Qt::Key_Escape);
        QTRY_VERIFY(!imagesPopup());
        capture(shot);
        if (QTest::currentTestFailed())
            return;
        tap(inPopup<QPushButton>("cancelButton"));
        QTRY_VERIFY(!QFile::exists(shot));
        QTest::keyClick(top(), Qt::Key_Escape);
        QTRY_VERIFY(!imagesPopup());
        capture(shot);
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(top(), Qt::Key_Escape);
        QTRY_VERIFY(!imagesPopup());
        QVERIFY(!QFile::exists(shot));
        QTRY_VERIFY(showsText(u"Changes Discarded"_s));
    }

    // A recording uploaded while a photo is on its way up ends nothing of the photo's: the capture
    // stays until its own upload is over, and Save is not offered meanwhile.
    void aRecordingUploadDoesNotEndThePhotos()
    {
        openJar(u"S26-2001:A"_s);
        const QString capture = QDir(Utils::tempFolder()).filePath(u"Capture_1.jpg"_s);
        {
            QFile file(capture);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(pngBytes());
        }
        GrossingImagesPopup::open(&m_app->window(), {false, capture, true, true});
        QTRY_VERIFY(imagesPopup() && inPopup<QPushButton>("saveButton") &&
                    inPopup<QPushButton>("saveButton")->isVisible());
        backend().setFault(kSupplements, {.remaining = 1, .hold = true});
        tap(inPopup<QPushButton>("saveButton"));
        QTRY_COMPARE(backend().heldCount(kSupplements), 1);

        const GrossingLoaded* jar = grossing().loaded();
        grossing::SaveCaseSupplementEvent recording;
        recording.isAudio = true;
        recording.keepOverlay = true;
        recording.caseId = jar->caseInformation.caseId;
        recording.caseStatus = jar->caseInformation.status;
        recording.sequence = jar->jarDetails.sequence;
        recording.filePath = makeFile(u"note.wav"_s);
        recording.attachmentName = u"note.wav"_s;
        grossing().add(recording);
        QTRY_COMPARE(backend().requestsTo(kSupplements).size(), 2);
        QTRY_VERIFY(!grossing().loaded()->isCaseSupplementLoading);
        QCoreApplication::processEvents();
        QVERIFY(imagesPopup());
        QVERIFY(QFile::exists(capture));
        QVERIFY(!inPopup<QPushButton>("saveButton")->isVisible());

        backend().releaseHeld(kSupplements);
        QTRY_VERIFY(!QFile::exists(capture));
        QTRY_VERIFY(inPopup<QWidget>("imagesList") && inPopup<QWidget>("imagesList")->isVisible());
        QTest::keyClick(top(), Qt::Key_Escape);
        QTRY_VERIFY(!imagesPopup());
    }

    void closingWhileTheFinishSaves()
    {
        useLayout(kSimpleLayout);
        openJar(u"S26-2001:A"_s);
        wedgeScan(u"S26-2001-A-1"_s);
        closeCommentDialog();
        QTRY_VERIFY(finishButton());
        backend().setFault(kSave, {.delayMs = 800});
        tap(finishButton());
        tap(finishButton()); // a second tap is ignored
        QTRY_COMPARE(backend().requestsTo(kSave).size(), 1);
        nav().pop();
        QTRY_VERIFY(!view());
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 5000);
        QCOMPARE(backend().requestsTo(kSave).size(), 1);
    }

    // "Yes (Override)" for a scanned jar whose previous stage is open, then a reason: the open
    // jar is saved, the scanned one opens, and the override is audited once.
    void yesOverrideAtTheScreenSavesOpensAndAudits()
    {
        const QString audit = u"/api/v1/microtomy/recordaudit"_s;
        useLayout(kSimpleLayout);
        openJar(u"S26-2001:A"_s);
        QVERIFY(overrideUpToTheReason(u"S26-2004:A"_s));
        tap(find<QPushButton>("reasonDone"));
        QTRY_VERIFY_WITH_TIMEOUT(
            grossing().loaded() && grossing().loaded()->jarDetails.accessionNumber == u"S26-2004"_s, 10000);
        QTRY_COMPARE(find<QLabel>("grossingAccession")->text(), u"S26-2004"_s);
        QCOMPARE(backend().requestsTo(kSave).size(), 1);
        QCOMPARE(backend().lastRequestTo(kSave)->json()["accessionNumber"].toString(), u"S26-2001"_s);
        QTRY_COMPARE(backend().requestsTo(audit).size(), 1);
        QVERIFY(backend().lastRequestTo(audit)->json()["actionPerformed"].toString().contains(
            u"Skipped Previous State Validation at Grossing (Jar S26-2004 A)"_s));
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(backend().requestsTo(audit).size(), 1);
    }

    // Once the override reason is given, the open jar's save holds the screen as every save
    // does: a Home pressed meanwhile does nothing, and the scanned jar opens above the home.
    void theOverrideSaveHoldsTheScreen()
    {
        useLayout(kSimpleLayout);
        openJar(u"S26-2001:A"_s);
        QVERIFY(overrideUpToTheReason(u"S26-2004:A"_s));
        backend().setFault(kSave, {.delayMs = 1500, .remaining = 1});
        tap(find<QPushButton>("reasonDone"));
        QTRY_COMPARE(backend().requestsTo(kSave).size(), 1);
        QVERIFY(m_app->screen().isLoaderVisible());
        pressWhereShown(find<QToolButton>("grossingHomeButton"));
        settle(300);
        QCOMPARE(nav().routeNames(), QStringList({Routes::home, Routes::grossing}));
        QTRY_VERIFY_WITH_TIMEOUT(
            grossing().loaded() && grossing().loaded()->jarDetails.accessionNumber == u"S26-2004"_s, 10000);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(nav().routeNames(), QStringList({Routes::home, Routes::grossing}));
        QCOMPARE(backend().requestsTo(kSave).size(), 1);
    }

    // While the jar picker's save of the open jar runs, the screen beneath takes no press: a
    // press on Home then would save the jar a second time.
    void thePickersSaveTakesOnePress()
    {
        useLayout(kSimpleLayout);
        openJar(u"S26-2001:A"_s);
        wedgeScan(u"S26-2001-A-1"_s);
        closeCommentDialog();
        QTRY_VERIFY(find<QToolButton>("grossingSaveButton")->isEnabled()); // the form is edited
        wedgeScan(u"S26-2001"_s);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<JarPopUp*>(top()), 15000);
        backend().setFault(kSave, {.delayMs = 1500, .remaining = 1});
        tap(qobject_cast<JarPopUp*>(top())->tiles().at(2));
        QTRY_COMPARE(backend().requestsTo(kSave).size(), 1);
        // The technician presses Home where it shows, and would answer "Yes" to saving.
        pressWhereShown(find<QToolButton>("grossingHomeButton"));
        // Nothing to observe while the save is held: a question the press asked shows within this time.
        settle(300);
        if (auto* yes = find<QPushButton>("popupAction_0"))
            tap(yes);
        QTRY_VERIFY_WITH_TIMEOUT(
            grossing().loaded() && grossing().loaded()->jarDetails.sequenceLabel == u"C"_s, 10000);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(backend().requestsTo(kSave).size(), 1);
        QCOMPARE(nav().currentRoute(), Routes::grossing);
    }

    // The jar picked after the open one was saved opens untouched: nothing to save, nothing to
    // ask about on Home.
    void thePickedJarOpensUnedited()
    {
        useLayout(kSimpleLayout);
        openJar(u"S26-2001:A"_s);
        form().grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true});
        QTRY_VERIFY(find<QToolButton>("grossingSaveButton")->isEnabled());
        wedgeScan(u"S26-2001"_s);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<JarPopUp*>(top()), 15000);
        tap(qobject_cast<JarPopUp*>(top())->tiles().at(2));
        QTRY_VERIFY_WITH_TIMEOUT(
            grossing().loaded() && grossing().loaded()->jarDetails.sequenceLabel == u"C"_s, 10000);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(backend().requestsTo(kSave).size(), 1);
        QVERIFY(form().loadedState());
        QVERIFY(!form().loadedState()->isGrossingAreaEdited.value_or(false));
        QVERIFY(!find<QToolButton>("grossingSaveButton")->isEnabled());
    }
};

QTEST_MAIN(TestGrossingScreen)
#include "tst_grossing_screen.moc"
