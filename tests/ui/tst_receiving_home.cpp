// The receiving home through its real widgets: courier choice, typed and scanned tracking
// numbers and the gates that drop codes, the configuration fetch and its fallback, the app bar,
// sign-out and time-out, and the receiving screen it opens.
#include "AppHarness.h"
#include "FakeCamera.h"
#include "MemoryStorage.h"
#include "UiTestSupport.h"
#include "app/services/SessionWatch.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/services/camera/CameraService.h"
#include "routes/MasterDataRoutes.h"
#include "routes/ReceivingRoutes.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/ThemeValues.h"
#include "view/case_images/ImagesPopupBase.h"
#include "view/login/LoginView.h"
#include "view/receiving_module/ReceivingHomeView.h"
#include "view/receiving_module/ReceivingView.h"
#include "view/receiving_module/bloc/ReceivingAreaBloc.h"
#include "view/receiving_module/bloc/ReceivingBloc.h"
#include "view/receiving_module/bloc/ReceivingHomeBloc.h"
#include "view/shell/Navigator.h"
#include "view/widgets/PadDialog.h"
#include "view/widgets/media/MediaLibrary.h"
#include "view/widgets/search_field_with_dropdown/DynamicSearchField.h"
#include "view/widgets/windows_camera/WindowsCamera.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using test::tap;

using namespace test;
namespace rc = fake::receiving;

namespace {

// Answers both connectivity questions with yes and touches no network, so the outcome of a slot
// depends on the fake back end alone. lookUp() awaits nothing and so completes at once. init()
// hands its address to Utils and cleanup() takes it back.
class AlwaysOnline final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// The account 2101 here is the one that init() passes to laboratory() and that setLayout() filters
// on, so the three have to change together. The two names are parameters because
// longNamesAreShortened() needs other lengths and an organization it can hide.
QJsonObject userJson(const QString& displayName = "Sam Setup", const QString& org = "North Lab Demo")
{
    return {{"firstName", "Sam"},
            {"lastName", "Setup"},
            {"title", "Dr."},
            {"formattedDisplayName", displayName},
            {"organizationName", org},
            {"userId", 1010},
            {"organizationId", 1001},
            {"accountId", 2101},
            {"sessionTimeOut", 60},
            {"locations", QJsonArray{QJsonObject{{"accountId", 2101}, {"organizationId", 1001}}}},
            {"error", ""}};
}

// The account decides which receiving configuration the home gets: 2101 is answered by the first
// request, while 2102 leads to a second request for account -1, as
// theFallbackConfigurationIsUsedSilently() checks. The other values are the same for both.
UserLocationModel laboratory(qint64 account)
{
    UserLocationModel lab;
    lab.organizationId = 1001;
    lab.accountId = account;
    lab.userOrg = "North Lab Demo";
    lab.displayName = "North Main Lab";
    return lab;
}

// Counts the snack bars shown with each text.
class SnackBarCounter : public QObject {
public:
    // Texts stay in the order shown, with repeats kept, so a comparison with the whole list also
    // proves that a message came once and not twice. The counter outlives the harness of a slot,
    // so init() empties the list.
    QStringList shown;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // ChildPolished is used because ChildAdded arrives while the child may still be under
        // construction: its object name and its message label would not be there to find yet.
        if (event->type() == QEvent::ChildPolished) {
            auto* child = static_cast<QChildEvent*>(event)->child();
            if (child->objectName() == "snackBar")
                if (auto* label = child->findChild<QLabel*>("snackBarMessage"))
                    shown << label->text();
        }
        // The base class returns false, so the window still gets the event; the counter watches
        // and swallows nothing.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Every slot, and every data row of a slot, runs between init() and cleanup() on a harness of its
// own. A failed check returns by default from the function it stands in, so a failure inside a
// helper such as openHome() marks the test as failed but lets the calling slot run on; a null
// pointer further down is often the result of such an earlier failure.
class TestReceivingHome : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    // The harness gets the address of this object, so the storage has to outlive it. Members are
    // destroyed in reverse order and m_app is declared first, so cleanup() resets m_app itself and
    // does not leave that to the destructor.
    MemoryStorage m_storage;
    AlwaysOnline m_online;
    // Installed as an event filter on the window of each new harness. It sees bars that are direct
    // children of that window, since ChildPolished goes to the parent of the child.
    SnackBarCounter m_snackBars;
    // Utils holds a bare pointer to this camera between init() and cleanup(), while the ownership
    // stays here.
    std::unique_ptr<FakeCamera> m_camera;

    Navigator& nav() { return m_app->window().navigator(); }
    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    QLineEdit* field() { return find<QLineEdit>("receivingTrackingField"); }
    // Joins the two values of each package look-up into one string, for example "1Z-RCV-5501/UPS",
    // in the order the requests arrived. One comparison with a list then checks the number, the
    // courier and how many look-ups were sent.
    QStringList lookUps()
    {
        QStringList out;
        for (const fake::Request& r : backend().requestsTo(rc::kScannedDataPath))
            out << r.json().value("scanData").toString() + "/" + r.json().value("courier").toString();
        return out;
    }
    // Counts the fallback request too, as it goes to the same path: one entry means the
    // laboratory's own configuration was used, two mean the fallback was asked for as well.
    QList<fake::Request> configRequests()
    {
        return backend().requestsTo("/api/v2/masterdata/getaccountcasetypeconfig");
    }
    // Looked up anew at each call, since the composition belongs to the harness and is replaced
    // with it for the next slot.
    ReceivingAreaBloc& area() { return m_app->composition().get<ReceivingAreaBloc>(); }

    // A scanner types into whatever has the focus: fast keys ended by Enter.
    void scan(const QString& text)
    {
        // The target is chosen once, before the first key, so the whole code and its Enter go to
        // the same widget even if the focus moves meanwhile. With nothing focused the keys go to
        // the window, where no field takes them and just the listeners can.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &m_app->window();
        for (QChar c : text)
            QTest::keyClick(target, c.toLatin1());
        QTest::keyClick(target, Qt::Key_Return);
    }

    // Leaves the home as the single route, with its window active and its couriers drawn. Pass
    // false where no couriers can appear, as without a laboratory; the wait for two buttons would
    // otherwise run into its time limit.
    void openHome(bool expectCouriers = true)
    {
        nav().replaceAll(Routes::receivingHome, {});
        // Qt reports no focus widget while the application is inactive, so without these two waits
        // scan() would type into the window even after a tap into the tracking field, and
        // hasFocus() would be false for the wrong reason.
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->window()));
        QTRY_VERIFY(find<QLabel>("receivingHomeUserName") &&
                    find<QLabel>("receivingHomeUserName")->isVisible());
        // The fake back end offers two couriers, and they arrive after the home is on screen. The
        // wait matters to pickCourier(), which walks the buttons once and does not try again.
        if (expectCouriers)
            QTRY_COMPARE(couriers().size(), 2);
    }
    // Hidden buttons are left out, so the result is what the user can tap at that moment.
    // theChosenCourierIsDrawnFilled() searches without this filter because it also looks at the
    // buttons while the home is covered.
    QList<QPushButton*> couriers()
    {
        QList<QPushButton*> out;
        for (QPushButton* b : m_app->window().findChildren<QPushButton*>("receivingCourier"))
            if (b->isVisible())
                out << b;
        return out;
    }
    // An unknown name taps nothing, and the comparison at the end then reports the courier that is
    // really selected. Waiting for the view to take the choice keeps a following scan from being
    // met with the request to select a courier.
    void pickCourier(const QString& name)
    {
        for (QPushButton* b : couriers())
            if (b->text() == name)
                tap(b);
        QTRY_COMPARE(find<ReceivingHomeView>("receivingHome")->selectedCourier(), name);
    }
    // Takes the focus from the tracking field, as a tap beside it does.
    void leaveField()
    {
        // The title is a plain label, so the tap moves the focus out of the field without starting
        // anything. After that scan() no longer types into the field, and the code can be heard by
        // the listener alone.
        tap(find<QLabel>("receivingHomeStationTitle"));
        QVERIFY(!field()->hasFocus());
    }

    // Opens the receiving screen for a tracking number, with the courier chosen.
    void openPackage(const QString& tracking, const QString& courier = "UPS")
    {
        // The order is fixed: the courier has to be chosen before the scan, because a number sent
        // without one brings up a message and opens nothing, and the field has to be left so that
        // the listener takes the code.
        openHome();
        pickCourier(courier);
        leaveField();
        scan(tracking);
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::receivingHome, Routes::receiving}));
        // The route appears before the package does. Waiting for the loaded state and then for the
        // overlay to go lets callers read the package and tap at once; taps and scans under the
        // overlay would be lost.
        QTRY_VERIFY(area().loaded());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        m_app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->window()));
    }
    QList<QFrame*> cards()
    {
        QList<QFrame*> out;
        for (QFrame* c : m_app->window().findChildren<QFrame*>("facilityCard"))
            if (c->isVisible())
                out << c;
        return out;
    }
    // Returns null while no visible card has this name, which lets callers poll with QTRY_VERIFY.
    // Hold the result only briefly: looksFollowTheState() asks for the Riverside card again after
    // another facility was picked.
    QFrame* card(const QString& name)
    {
        for (QFrame* c : cards())
            if (c->findChild<QLabel*>("facilityCardName")->text() == name)
                return c;
        return nullptr;
    }
    // Types the query and clicks the result whose whole text equals the second argument, so a
    // query may match several facilities: "rv" picks "Riverside Clinic - RVC". The facility
    // becomes a card, or is refused as already added.
    void searchAndPick(const QString& query, const QString& shown)
    {
        auto* search = find<DynamicSearchField>("facilitySearchField");
        tap(search->lineEdit());
        QTest::keyClicks(search->lineEdit(), query);
        QTRY_VERIFY(search->overlay());
        QTRY_VERIFY2(search->overlay()->findChild<QPushButton*>("searchResult0"), [&] {
            QStringList names;
            for (QObject* o : search->overlay()->findChildren<QObject*>())
                names << o->objectName() + ":" +
                             (qobject_cast<QLabel*>(o) ? qobject_cast<QLabel*>(o)->text() : "");
            return qPrintable(names.join(","));
        }());
        QPushButton* pick = nullptr;
        // The first result being there does not mean that the wanted one is. Each poll searches
        // the rows afresh, so the pointer comes from the rows as they stand at the moment of
        // success and not from an earlier list.
        QTRY_VERIFY((pick = [&]() -> QPushButton* {
            for (QPushButton* b : search->overlay()->findChildren<QPushButton*>())
                if (b->objectName().startsWith("searchResult") && b->text() == shown)
                    return b;
            return nullptr;
        }()));
        QTest::mouseClick(pick, Qt::LeftButton);
        // Waits for the list to go, so the next search cannot take a row that this one left
        // behind.
        QTRY_VERIFY(!search->overlay());
    }
    // The counter of a sample type in the sample-type panel.
    QWidget* counter(const QString& type)
    {
        for (QWidget* c : m_app->window().findChildren<QWidget*>("counterWidget"))
            if (c->isVisible() && c->findChild<QLabel*>("counterName")->text() == type)
                return c;
        return nullptr;
    }
    // The second argument is the object name of a part: "counterMinus", "counterPlus" or
    // "counterValue". Null stands for a counter that is not on screen, which keeps the polling in
    // press() from following a null pointer.
    QPushButton* counterButton(const QString& type, const QString& which)
    {
        QWidget* c = counter(type);
        return c ? c->findChild<QPushButton*>(which) : nullptr;
    }
    void press(const QString& type, const QString& which)
    {
        QPushButton* b = nullptr;
        // The button is looked up again on each poll, because the panel can be drawn anew between
        // two of them, as aPadCountOutlivesARedrawOfThePanel() shows. Waiting for it to be enabled
        // matters where a count has just changed: minus is disabled at zero and plus at the limit.
        QTRY_VERIFY((b = counterButton(type, which)) && b->isEnabled());
        tap(b);
    }
    // A missing counter gives an empty string and not "0", so a comparison with "0" cannot pass
    // just because the panel is not there yet.
    QString countOf(const QString& type)
    {
        QPushButton* b = counterButton(type, "counterValue");
        return b ? b->text() : QString();
    }
    // Compares the whole text, so it serves for buttons such as "Yes" and "No" in a question that
    // is open. Null when none is visible, so wait for the question or the button before tapping
    // the result.
    QPushButton* visibleButton(const QString& text)
    {
        for (QPushButton* b : m_app->window().findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == text)
                return b;
        return nullptr;
    }
    // Null means that finishing is not offered: the box is missing or hidden, as with a package
    // that was opened but not edited, or on the audit page. Several slots use exactly that null as
    // their check.
    QPushButton* finishButton()
    {
        auto* box = find<QWidget>("receivingFinish");
        return box && box->isVisible() ? box->findChild<QPushButton*>("finishButton") : nullptr;
    }
    // The laboratory's receiving layout: facilities, then sample types with this item.
    void setLayout(const QJsonObject& sampleItem)
    {
        // One row with two columns: the facility heading first, then a column with the given
        // sample item. Call this before openPackage(), since the configuration is fetched when the
        // number is sent and a later change would not reach the open screen.
        const QJsonObject layout{
            {"row", QJsonArray{QJsonObject{{"column", QJsonArray{QJsonObject{{"widget", "TextField"},
                                                                             {"heading", "Facility"}}}}},
                               QJsonObject{{"column", QJsonArray{sampleItem}}}}}};
        QJsonArray configs;
        for (const QJsonValue& c : backend().store().value(fake::masterdata::kCaseTypeConfigs).toArray()) {
            QJsonObject o = c.toObject();
            // Both conditions have to hold, so the configurations of other accounts and other
            // statuses stay as they are. The layout goes in as a string of compact JSON, not as a
            // nested object.
            if (o.value("status") == QJsonValue("receiving") && o.value("labAccountId").toInteger() == 2101)
                o.insert("jsonConfig",
                         QString::fromUtf8(QJsonDocument(layout).toJson(QJsonDocument::Compact)));
            // Appended whether changed or not; the new array replaces the stored one below, so an
            // entry left out here would be lost to the back end.
            configs.append(o);
        }
        backend().store().insert(fake::masterdata::kCaseTypeConfigs, configs);
    }
    PadDialog* openPad(const QString& type)
    {
        press(type, "counterValue");
        PadDialog* pad = nullptr;
        // The waiting macros leave their function with a plain return, which does not compile in a
        // function that returns a pointer. The lambda returns void and so gives the macro a place
        // to return from; after a failed wait the pointer handed back can be null.
        [&] { QTRY_VERIFY((pad = m_app->window().findChild<PadDialog*>()) && pad->isVisible()); }();
        return pad;
    }
    void typeOnPad(PadDialog* pad, const QString& digits)
    {
        // The pad opens with digits in its field, so they are erased one by one before typing;
        // otherwise "4" behind a count of "2" would be sent as 24. The loop also clears a value
        // that an earlier Done left on the pad.
        while (!pad->findChild<QLineEdit*>("numPadField")->text().isEmpty())
            QTest::mouseClick(pad->findChild<QPushButton*>("numPadKey_back"), Qt::LeftButton);
        for (QChar c : digits)
            QTest::mouseClick(pad->findChild<QPushButton*>(QString("numPadKey_") + c), Qt::LeftButton);
        QTest::mouseClick(pad->findChild<QPushButton*>("numPadDone"), Qt::LeftButton);
    }
    // The bodies of the save requests in the order sent. Saving and finishing share this path and
    // differ in the field "From", which is "save" or "finish", so counting finished packages means
    // looking at that field and not at the size of the list.
    QList<QJsonObject> saves()
    {
        QList<QJsonObject> out;
        for (const fake::Request& r : backend().requestsTo(rc::kSavePath))
            out << r.json();
        return out;
    }

    // The snack bar with this text was shown (counted) or is on screen.
    bool snackShown(const QString& text)
    {
        // The list keeps a text after its bar has gone, so a message that came and went between
        // two polls still counts. It also means that a text shown earlier in the same slot
        // satisfies a later wait for it.
        if (m_snackBars.shown.contains(text))
            return true;
        QWidget* bar = m_app->screen().currentSnackBar();
        auto* label = bar ? bar->findChild<QLabel*>("snackBarMessage") : nullptr;
        return label && label->text() == text;
    }

    // Compares whole texts of visible labels. A dialog that is hidden but not yet deleted does not
    // count, so a negated wait ends as soon as the text has left the screen.
    bool showsText(const QString& text)
    {
        for (QLabel* label : m_app->window().findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }

    static constexpr const char* kAttachmentPath = "/api/v1/receiving/saveattachment";

    // A picture taken in the images popup and saved, its upload held by the back end, and the
    // popup closed while it is out. Its own close waits for the upload: the screen's close (a
    // navigation, a sign-out) does not.
    void captureWhileItsUploadIsHeld()
    {
        // Holds one upload: with remaining at 1 the fault covers the next request to this path and
        // those after it go through. The reply stays out until the caller releases it with
        // releaseHeld().
        fake::Fault held;
        held.hold = true;
        held.remaining = 1;
        backend().setFault(kAttachmentPath, held);
        tap(find<QToolButton>("imagesAddButton"));
        WindowsCamera* camera = nullptr;
        // The assignment sits inside the waited condition, so the camera is searched for again on
        // each poll until it exists and is initialised. The same pattern is used below for the
        // popup and its save button.
        QTRY_VERIFY((camera = m_app->window().findChild<WindowsCamera*>()) && camera->isInitialised());
        QTest::mouseClick(camera->findChild<QToolButton*>("captureButton"), Qt::LeftButton);
        ImagesPopupBase* images = nullptr;
        QTRY_VERIFY((images = m_app->window().findChild<ImagesPopupBase*>()) && images->isVisible());
        QAbstractButton* save = nullptr;
        QTRY_VERIFY((save = images->findChild<QAbstractButton*>("saveButton")) && save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        // The upload has to be at the back end before the popup is closed, or the popup would be
        // closed with nothing on its way and the callers would test something else.
        QTRY_COMPARE(backend().heldCount(kAttachmentPath), 1);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        // Closes the route directly, past the popup's own close button, which would wait for the
        // held reply and so never come to an end here. The wait that follows makes sure the popup
        // is gone before the caller taps what lay beneath it.
        images->closeRoute();
        QTRY_VERIFY(!m_app->window().findChild<ImagesPopupBase*>());
    }

private slots:
    void init()
    {
        Utils::setConnectivityService(&m_online);
        // The session watch is a single object for the whole process, so the state that a sign-out
        // or a time-out left in it would reach the next slot without this reset.
        SessionWatch::instance().reset();
        m_app = std::make_unique<AppHarness>(AppHarness::Options{.station = ModuleName::receiving,
                                                                 .workstation = "WS-RCV-1",
                                                                 .user = UserModel::fromMap(userJson()),
                                                                 .storage = &m_storage,
                                                                 .laboratory = laboratory(2101)});
        // The list is emptied and the filter installed after the harness is built: the filter
        // needs the new window, and the counter still holds the texts of the slot before.
        m_snackBars.shown.clear();
        m_app->window().installEventFilter(&m_snackBars);
        m_camera = std::make_unique<FakeCamera>();
        // With one camera in the list, the slots that take a picture get as far as the capture
        // button without hardware.
        m_camera->cameras = {{"USB Camera <video0>"}};
        Utils::setCameraService(m_camera.get());
    }

    void cleanup()
    {
        // Cache writes still queued (a configuration fetched last) end before the store is emptied.
        result(SessionManager::instance().flush());
        // The harness goes first, while the camera and the connectivity service are still in
        // place, so that nothing its widgets do on the way out meets a service that is already
        // gone.
        m_app.reset();
        // Utils lets go of the pointer before the camera is destroyed. In the other order it would
        // for a moment point at freed memory.
        Utils::setCameraService(nullptr);
        m_camera.reset();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
    }

    // The first slot: once loaded, the media library stays for the rest of the process.
    void aScanBeforeACourierAsksForOneOnce()
    {
        openHome();
        // A station home does not carry Qt Multimedia until its first sound.
        QVERIFY(!media::loadedLibrary());
        QCOMPARE(find<QLabel>("receivingHomeStationTitle")->text(), QString("Receiving Station"));
        QCOMPARE(find<QLabel>("receivingScanPanelTitle")->text(), QString("Scan a Package"));
        QCOMPARE(field()->placeholderText(), QString("Scan Tracking#"));
        QVERIFY(!find<QToolButton>("receivingTrackingArrow")->isEnabled());
        QStringList names;
        for (QPushButton* b : couriers())
            names << b->text();
        // Compares the list in order, so it fixes that FedEx stands before UPS as well as that
        // there are no others.
        QCOMPARE(names, (QStringList{"FedEx", "UPS"}));
        m_app->saveScreenshot("receiving_home");

        // This first scan is made with the field left, so the listener hears it. The one further
        // down is typed into the field, so both ways of sending a number are tried without a
        // courier.
        leaveField();
        scan("1Z-RCV-5501");
        QTRY_COMPARE(m_snackBars.shown, QStringList{"Please select a courier"});
        QTRY_VERIFY(media::loadedLibrary()); // its sound
        // Typed into the field and sent: asked again, once.
        tap(field());
        scan("1Z-RCV-5501");
        // Two entries and not three: the second scan reaches the field as well as the listener,
        // and just one of them may ask for a courier.
        QTRY_COMPARE(m_snackBars.shown, (QStringList{"Please select a courier", "Please select a courier"}));
        QVERIFY(configRequests().isEmpty());
        // Blanks with a courier: nothing.
        pickCourier("UPS");
        // The refused number is still in the field, so it is cleared before the blanks are typed.
        // Otherwise Enter would send a number, now with a courier chosen.
        field()->clear();
        tap(field());
        QTest::keyClicks(field(), "   ");
        // The arrow follows whether the field holds text, and three blanks are text. That is why
        // the check for a blank number has to come when the number is sent, which the Enter below
        // shows: no request and no further message.
        QVERIFY(!find<QToolButton>("receivingTrackingArrow")->isEnabled());
        QTest::keyClick(field(), Qt::Key_Return);
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(configRequests().isEmpty());
        QCOMPARE(m_snackBars.shown.size(), 2);
        // The limit binds what is typed into the field. A longer code heard by the listener is not
        // cut, as the 60-character row of theNumberSentIsThePackageOpened() shows.
        QCOMPARE(field()->maxLength(), 50);
    }

    // A number refused in the field stays there, but the next scan replaces it instead of being
    // typed on behind it: the package opened is the one scanned.
    void aNumberLeftInTheFieldIsReplacedByTheNextScan_data()
    {
        // The two rows are two ways for a number to be refused and stay in the field: no courier
        // is chosen, or the courier is there but the configuration request fails.
        QTest::addColumn<bool>("configFails");
        QTest::newRow("no courier yet") << false;
        QTest::newRow("configuration failed") << true;
    }
    void aNumberLeftInTheFieldIsReplacedByTheNextScan()
    {
        QFETCH(bool, configFails);
        const QString configPath = "/api/v2/masterdata/getaccountcasetypeconfig";
        openHome();
        if (configFails) {
            pickCourier("UPS");
            backend().setFault(configPath, fake::Fault{.status = 500});
        }
        tap(field());
        scan("1Z-RCV-5501");
        // Either refusal shows exactly one message. Waiting for it and for the overlay to close
        // makes sure that the first number is dealt with; a second scan made sooner would be
        // dropped as a code under the overlay.
        QTRY_VERIFY(m_snackBars.shown.size() == 1);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QCOMPARE(field()->text(), QString("1Z-RCV-5501"));
        // Takes away just the reason for the refusal, so that the second scan can succeed. The
        // field is left untouched, with the old number still in it.
        if (configFails)
            backend().clearFaults();
        else
            pickCourier("UPS");
        scan("1Z-RCV-5502");
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::receivingHome, Routes::receiving}));
        QTRY_COMPARE(find<QLabel>("receivingHeaderTracking")->text(), QString("1Z-RCV-5502"));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(m_app->waitUntilIdle());
        // Typed on behind the old number, the second scan would have asked for
        // "1Z-RCV-55011Z-RCV-5502". The single entry also shows that the refused number was not
        // looked up later.
        QCOMPARE(lookUps(), QStringList{"1Z-RCV-5502/UPS"});
    }

    void aScanIntoTheFocusedFieldOpensTheScreenOnce()
    {
        openHome();
        pickCourier("UPS");
        tap(field());
        scan("1Z-RCV-5501"); // the listener hears it too, and drops it
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::receivingHome, Routes::receiving}));
        QTRY_VERIFY(area().loaded());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(m_app->waitUntilIdle());
        // The code arrives twice, once as text in the field and once through the listener. One
        // configuration request, one look-up and two routes together show that it was acted on
        // once.
        QCOMPARE(configRequests().size(), 1);
        QCOMPARE(lookUps(), QStringList{"1Z-RCV-5501/UPS"});
        QCOMPARE(nav().routeNames().size(), 2);
        QCOMPARE(field()->text(), QString()); // emptied once the screen opened
    }

    // The package that opens is the number sent, trimmed, whatever the field holds by the time its
    // configuration arrives: emptied by Home, or with the next scan typed behind it.
    void theNumberSentIsThePackageOpened_data()
    {
        // Each row sends one code, does something else while the configuration is out and names
        // the package that has to open. The courier is UPS at the moment of sending in all of
        // them.
        QTest::addColumn<bool>("intoField"); // typed into the focused field, or heard by the listener
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("meanwhile"); // while the configuration is out: Home, or another scan
        QTest::addColumn<QString>("opened");
        QTest::newRow("blanks around it") << true << "  1Z-RCV-5501 "
                                          << ""
                                          << "1Z-RCV-5501";
        QTest::newRow("home pressed") << true << "1Z-RCV-5501"
                                      << "home"
                                      << "1Z-RCV-5501";
        QTest::newRow("next scan typed behind it") << true << "1Z-RCV-5501"
                                                   << "BRAND-NEW-8"
                                                   << "1Z-RCV-5501";
        QTest::newRow("next scan heard") << false << "1Z-RCV-5501"
                                         << "BRAND-NEW-8"
                                         << "1Z-RCV-5501";
        // 5 characters and 55 sevens make 60, ten more than the field takes. The row therefore
        // goes through the listener, and it would fail if the number were passed through the field
        // on its way to the receiving screen.
        const QString longCode = "LONG-" + QString("7").repeated(55);
        QTest::newRow("longer than the field") << false << longCode << "" << longCode;
        QTest::newRow("another courier picked") << true << "1Z-RCV-5501"
                                                << "courier:FedEx"
                                                << "1Z-RCV-5501";
    }
    void theNumberSentIsThePackageOpened()
    {
        QFETCH(bool, intoField);
        QFETCH(QString, code);
        QFETCH(QString, meanwhile);
        QFETCH(QString, opened);
        const QString path = "/api/v2/masterdata/getaccountcasetypeconfig";
        openHome();
        pickCourier("UPS");
        fake::Fault held;
        held.hold = true;
        held.remaining = 1;
        backend().setFault(path, held);
        if (intoField)
            tap(field());
        else
            leaveField();
        scan(code);
        // Shows that the configuration request is out. What follows is meant to happen between
        // sending and reply, and would prove little if it came before the request.
        QTRY_COMPARE(backend().heldCount(path), 1);
        // An empty value does nothing, "home" presses the home button, and "courier:FedEx" picks
        // the part behind the colon. Other text is scanned as a second number.
        if (meanwhile == "home")
            tap(find<QToolButton>("receivingHomeHome"));
        else if (meanwhile.startsWith("courier:"))
            pickCourier(meanwhile.section(':', 1));
        else if (!meanwhile.isEmpty())
            scan(meanwhile);
        backend().releaseHeld(path);
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::receivingHome, Routes::receiving}));
        QTRY_VERIFY(area().loaded());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(m_app->waitUntilIdle());
        // The suffix is "/UPS" even in the row where FedEx is picked while the request is out: the
        // courier, like the number, is the one chosen when the code was sent. The header is
        // checked for both below.
        QCOMPARE(lookUps(), QStringList{opened + "/UPS"});
        QCOMPARE(find<QLabel>("receivingHeaderTracking")->text(), opened);
        QCOMPARE(find<QLabel>("receivingHeaderCourier")->text(), QString("UPS"));
        // One request also in the rows that scan BRAND-NEW-8: a second code that comes while the
        // first is being handled is dropped, not queued for later.
        QCOMPARE(configRequests().size(), 1);
        QCOMPARE(nav().routeNames().size(), 2);
    }

    void codesAreDroppedUnderTheOverlayADialogOrAnotherScreen()
    {
        openHome();
        pickCourier("FedEx");
        leaveField();
        // The overlay is shown and closed around the scan without returning to the event loop by
        // hand, so the state is certain while the keys arrive. The popup flag below is set
        // directly, and no dialog is needed for it.
        m_app->screen().showLoader();
        scan("NOPE-1");
        m_app->screen().closeLoader();
        Utils::setPopupOpen(true);
        scan("NOPE-2");
        Utils::setPopupOpen(false);
        // An empty list of requests proves little until pending work has ended. The wait comes
        // first, so a request started late would be seen by the checks that follow.
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(configRequests().isEmpty());
        QVERIFY(m_snackBars.shown.isEmpty());
        // A scan while nothing is in the way opens the screen; the home then hears nothing.
        scan("BRAND-NEW-1");
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::receivingHome, Routes::receiving}));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        // The scan that opened the screen has left its own configuration request in the log.
        // Emptying the log lets the check below count just what the covered home does.
        backend().clearLog();
        // Calls the home's handler directly, so the code surely reaches the home and the drop has
        // to come from the home itself, not from a listener that did not pass it on.
        find<ReceivingHomeView>("receivingHome")->handleBarcodeScan("BRAND-NEW-2");
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(configRequests().isEmpty());
    }

    void theFallbackConfigurationIsUsedSilently()
    {
        // Set before the home opens, in place of the laboratory from init(). The back end has no
        // receiving configuration of its own for account 2102, so the first request brings none.
        SharedPref::instance().setLaboratory(laboratory(2102));
        openHome();
        pickCourier("UPS");
        leaveField();
        scan("BRAND-NEW-3");
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::receivingHome, Routes::receiving}));
        // The first request asks for the laboratory's own account and the last one for account -1.
        // No message may appear, because for the user the fallback is not a failure.
        QCOMPARE(configRequests().size(), 2);
        QCOMPARE(configRequests().last().json().value("labAccountId").toInt(), -1);
        QVERIFY(m_snackBars.shown.isEmpty());
    }

    void noConfigurationKeepsTheHome()
    {
        openHome();
        pickCourier("UPS");
        fake::Fault fault;
        fault.status = 500;
        backend().setFault("/api/v2/masterdata/getaccountcasetypeconfig", fault);
        leaveField();
        scan("BRAND-NEW-4");
        // Given 15 seconds, since the failure is reported after the requests have ended. The
        // message and the unchanged route belong together: without a configuration the receiving
        // screen must not open.
        QTRY_VERIFY_WITH_TIMEOUT(snackShown("Failed to retrieve configuration JSON."), 15000);
        QCOMPARE(nav().routeNames(), QStringList{Routes::receivingHome});
    }

    void noCouriersWithoutALaboratory()
    {
        SharedPref::instance().setLaboratory(std::nullopt);
        // Passes false, as there is no courier button to wait for; the label takes their place.
        openHome(false);
        QTRY_VERIFY(find<QLabel>("receivingNoCouriers")->isVisible());
        QCOMPARE(find<QLabel>("receivingNoCouriers")->text(), QString("No Courior to display"));
        QVERIFY(couriers().isEmpty());
    }

    void longNamesAreShortened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("org");
        QTest::addColumn<bool>("orgShown");
        // The two lengths stand on either side of the limit. 38 characters are shown whole; 39 are
        // cut to the first 34 plus three dots, which makes 37. The whole name stays in the tool
        // tip in both cases.
        const QString n38 = QString("N").repeated(38);
        const QString n39 = QString("M").repeated(39);
        // The organization arrives as the text "NULL", not as a missing value, and has to be
        // treated as none: its label stays hidden. The other row has a real name and shows it.
        QTest::newRow("38 whole") << n38 << n38 << "NULL" << false;
        QTest::newRow("39 shortened") << n39 << QString("M").repeated(34) + "..."
                                      << "Lab" << true;
    }
    void longNamesAreShortened()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, org);
        QFETCH(bool, orgShown);
        // Stored and awaited before the home opens, so the home finds this user and not the one
        // from init().
        result(SessionManager::instance().setUserDetails(UserModel::fromMap(userJson(name, org))));
        openHome();
        QTRY_COMPARE(find<QLabel>("receivingHomeUserName")->text(), shown);
        QCOMPARE(find<QLabel>("receivingHomeUserName")->toolTip(), name);
        QCOMPARE(find<QLabel>("receivingHomeOrganization")->isVisible(), orgShown);
    }

    void powerSignsOutWithoutSessionExpired()
    {
        openHome();
        // A QPointer turns null when its object is deleted, so the slot can watch the home go
        // without touching freed memory.
        QPointer<QWidget> home = find<QWidget>("receivingHome");
        QList<QPointer<QTimer>> watches;
        // Picks the home's own repeating watches by their interval of one second, among direct
        // children so that timers inside nested widgets stay out. The count of two is checked
        // first, or the loop at the end could pass over an empty list.
        for (QTimer* t : home->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            if (t->interval() == 1000)
                watches << t;
        QCOMPARE(watches.size(), 2);
        tap(find<QPushButton>("receivingHomePower"));
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::login});
        QTRY_VERIFY(!result(SessionManager::instance().getUserDetails()));
        // Leaving by the power button ends at the same login screen as a time-out does. The
        // missing text is what tells the two apart.
        QVERIFY(!showsText(LoginView::kSessionExpired));
        // The view is deleted some time after the route has changed, hence the wait. Its timers
        // are children and go with it; a watch still running after sign-out would act for a user
        // who is gone.
        QTRY_VERIFY(!home);
        for (const QPointer<QTimer>& t : watches)
            QVERIFY(!t);
    }

    void aTimeOutSavesAnEditedPackageThenSaysSo_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("saved") << false;
        QTest::newRow("failed") << true;
    }
    void aTimeOutSavesAnEditedPackageThenSaysSo()
    {
        QFETCH(bool, fails);
        openHome();
        pickCourier("UPS");
        leaveField();
        scan("1Z-RCV-5501");
        QTRY_VERIFY(area().loaded());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        area().add(UpdateFacilitySampleTypesEvent{1, 0}); // counts "2" and 0: no validation runs
        // The edit is checked before the time-out starts, because it is the edited package that a
        // time-out has to save; without the mark the save counted below would have no reason to
        // happen.
        QVERIFY(area().loaded()->isReceivingAreaEdited);
        fake::Fault slow;
        slow.delayMs = 1500;
        // In the first row the save succeeds but takes 1.5 seconds, so the sign-out has to wait
        // for a reply that is still out. In the second row it fails once with a 500.
        backend().setFault(rc::kSavePath, fails ? fake::Fault{.status = 500, .remaining = 1} : slow);

        if (fails) {
            // The package the save could not take keeps the user signed in with it.
            result(SessionWatch::instance().sessionTimeoutSaveFun(true, ModuleName::receiving), 20000);
            // One attempt was made, and after it the state is as before: the receiving screen is
            // on top, the edits are still marked, no ending of the session is under way and the
            // user is still stored.
            QCOMPARE(backend().requestsTo(rc::kSavePath).size(), 1);
            QCOMPARE(nav().currentRoute(), Routes::receiving);
            QVERIFY(area().loaded() && area().loaded()->isReceivingAreaEdited);
            QVERIFY(!SessionWatch::instance().isEndingSession());
            QVERIFY(result(SessionManager::instance().getUserDetails()));
            return;
        }
        // Started without waiting for its result, so that the slot can poll the routes while the
        // log-out runs. Ten seconds leave room for the delayed save.
        detach(SessionWatch::instance().sessionExpiredLogOut(true), "test");
        QTRY_COMPARE_WITH_TIMEOUT(nav().routeNames(), QStringList{Routes::login}, 10000);
        QCOMPARE(backend().requestsTo(rc::kSavePath).size(), 1);
        // The save sent by the time-out is an ordinary "save" and not a "finish", and it names the
        // existing package 5501, so the edits go to that package and no second one is made.
        const QJsonObject saved = backend().lastRequestTo(rc::kSavePath)->json();
        QCOMPARE(saved.value("From").toString(), QString("save"));
        QCOMPARE(saved.value("packageId").toInt(), 5501);
        QCOMPARE(saved.value("courier").toString(), QString("UPS"));
        QTRY_VERIFY(showsText(LoginView::kSessionExpired));
        QVERIFY(!result(SessionManager::instance().getUserDetails()));
    }

    // A package that cannot load shows the error panel alone: no empty header band above it.
    void errorPanelWithoutAnEmptyHeader()
    {
        openHome();
        pickCourier("FedEx");
        leaveField();
        scan("FX-EMPTY-1");
        QTRY_VERIFY(find<QLabel>("receivingErrorTitle") && find<QLabel>("receivingErrorTitle")->isVisible());
        // The header may exist, but it has to be hidden: it has no package to show, and an empty
        // band would otherwise stand above the error panel.
        QVERIFY(!find<QWidget>("receivingHeader")->isVisible());
        m_app->saveScreenshot("receiving_error");
        tap(find<QPushButton>("receivingErrorClose"));
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::receivingHome});
    }

    // The facility card's address keeps to one line in the narrow column, cut with an ellipsis.
    void facilityAddressFitsItsCard()
    {
        openPackage("1Z-RCV-5501");
        QTRY_COMPARE(cards().size(), 1);
        auto* address = cards().first()->findChild<QLabel*>("facilityCardAddress");
        // The label keeps the full address as its text and puts what it really draws into the
        // property, which is not there at first. Measuring text() would measure the uncut address.
        QTRY_VERIFY(address->property("shownText").isValid());
        const QString shown = address->property("shownText").toString();
        QVERIFY2(address->fontMetrics().horizontalAdvance(shown) <= address->contentsRect().width(),
                 qPrintable(shown));
        // Either the whole address fits, or the drawn text ends with the ellipsis character
        // U+2026, which is a single character and not three dots. Which of the two applies depends
        // on the font and the width of the column.
        QVERIFY(shown == address->text() || shown.endsWith(QChar(0x2026)));
        m_app->saveScreenshot("receiving_facility_card");
    }

    // The chosen courier's button is drawn filled, the other plain, through a change of choice and
    // the renders a scan brings.
    void theChosenCourierIsDrawnFilled()
    {
        openHome();
        auto fill = [&](const QString& name) { // also once the home is covered
            for (QPushButton* b : m_app->window().findChildren<QPushButton*>("receivingCourier"))
                if (b->text() == name)
                    return QColor(b->grab().toImage().pixel(3, b->height() / 2));
            return QColor();
        };
        const QColor blue(Theme::brandBlue);
        pickCourier("UPS");
        QTRY_COMPARE(fill("UPS"), blue);
        QCOMPARE(fill("FedEx"), QColor(Qt::white));
        pickCourier("FedEx");
        QTRY_COMPARE(fill("FedEx"), blue);
        QCOMPARE(fill("UPS"), QColor(Qt::white));
        leaveField();
        scan("1Z-RCV-5501");
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::receivingHome, Routes::receiving}));
        QCOMPARE(fill("FedEx"), blue);
        QCOMPARE(fill("UPS"), QColor(Qt::white));
    }

    // The looks that follow the package as drawn: the selected facility's card and the bordered
    // sample-type column in the brand blue, the others plain, a counter's minus greyed at zero.
    void looksFollowTheState()
    {
        const QColor blue(Theme::brandBlue);
        // The colour a widget draws at a point, as the screen shows it.
        auto drawn = [](QWidget* w, QPoint at) { return QColor(w->grab().toImage().pixel(at)); };
        // The border is what changes with the selection, so the outermost pixel at half height is
        // sampled, away from the corners.
        auto leftEdge = [](QWidget* w) { return QPoint(0, w->height() / 2); };
        // The darkest grey of a button's glyph.
        auto glyph = [](QPushButton* b) {
            const QImage image = b->grab().toImage();
            int darkest = 255;
            // Four pixels are skipped on each side so that the button's frame does not count as
            // part of the glyph. The result runs from 0 for black to 255 for white; an enabled
            // glyph has to come out below 40, the greyed one between 100 and 160.
            for (int y = 4; y < image.height() - 4; ++y)
                for (int x = 4; x < image.width() - 4; ++x)
                    darkest = std::min(darkest, qGray(image.pixel(x, y)));
            return darkest;
        };

        openPackage("1Z-RCV-5501");
        QTRY_COMPARE(cards().size(), 1);
        QFrame* riverside = card("Riverside Clinic");
        auto* column = find<QWidget>("receivingColumn1");
        QTRY_COMPARE(drawn(column, leftEdge(column)), blue);
        QCOMPARE(drawn(riverside, leftEdge(riverside)), blue);
        QCOMPARE(riverside->findChild<QLabel*>("facilityCardName")->palette().color(QPalette::WindowText),
                 blue);
        QCOMPARE(riverside->findChild<QLabel*>("facilityCardAddress")->palette().color(QPalette::WindowText),
                 blue);

        QCOMPARE(countOf("Slides"), QString("1"));
        QVERIFY(glyph(counterButton("Slides", "counterMinus")) < 40);
        // Slides stands at 1, so one press brings it to 0 and disables the button. The plus beside
        // it has to stay dark, which shows that the grey follows the single button and not the
        // whole counter.
        press("Slides", "counterMinus");
        QTRY_VERIFY(!counterButton("Slides", "counterMinus")->isEnabled());
        const int greyed = glyph(counterButton("Slides", "counterMinus"));
        QVERIFY2(greyed > 100 && greyed < 160, qPrintable(QString::number(greyed)));
        QVERIFY(glyph(counterButton("Slides", "counterPlus")) < 40);

        searchAndPick("cl-hc", "Hillcrest Surgery - HCS");
        QTRY_VERIFY(card("Hillcrest Surgery") && card("Hillcrest Surgery")->property("selected").toBool());
        // Asked for again, as the picked facility brought a change to the cards and the pointer
        // from above may belong to a card that was replaced.
        riverside = card("Riverside Clinic");
        QTRY_COMPARE(riverside->findChild<QLabel*>("facilityCardName")->palette().color(QPalette::WindowText),
                     QColor(Qt::black));
        QVERIFY(drawn(riverside, leftEdge(riverside)) != blue);
        QCOMPARE(drawn(card("Hillcrest Surgery"), leftEdge(card("Hillcrest Surgery"))), blue);
        QCOMPARE(drawn(column, leftEdge(column)), blue);
    }

    // The README's first run: a courier and the tracking number it names reach the package.
    void aNewcomerReachesThePackage()
    {
        openPackage("1Z-RCV-5501");
        QTRY_COMPARE(find<QLabel>("receivingHeaderTracking")->text(), QString("1Z-RCV-5501"));
        QCOMPARE(find<QLabel>("receivingHeaderCourier")->text(), QString("UPS"));
        QTRY_COMPARE(cards().size(), 1);
        QCOMPARE(cards().first()->findChild<QLabel*>("facilityCardAddress")->text(),
                 QString("RVC - MAIN, 12 River Road Suite 4"));
        QCOMPARE(find<QLabel>("sampleTypesTotal")->text(), QString("(3)")); // "2" as text and 1
        QCOMPARE(find<QLabel>("receiptCount")->text(), QString("(2)"));
        QVERIFY(!finishButton()); // opened, not edited
        m_app->saveScreenshot("receiving_package");
        tap(find<QToolButton>("receivingHomeIcon"));
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::receivingHome});
        // Leaving puts the shared bloc back to its initial state, so the next package does not
        // begin with the data of this one. The chosen courier belongs to the home and stays.
        QVERIFY(std::holds_alternative<ReceivingAreaInitial>(area().state()));
        QCOMPARE(find<ReceivingHomeView>("receivingHome")->selectedCourier(), QString("UPS"));

        // A package the back end cannot load shows the error panel; Close goes home.
        pickCourier("FedEx");
        leaveField();
        scan("FX-EMPTY-1");
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::receivingHome, Routes::receiving}));
        QTRY_VERIFY(find<QLabel>("receivingErrorTitle") && find<QLabel>("receivingErrorTitle")->isVisible());
        QVERIFY(!find<QLabel>("receivingHeaderTracking")->isVisible());
        tap(find<QPushButton>("receivingErrorRetry"));
        // Three look-ups by now: 1Z-RCV-5501, then FX-EMPTY-1, then FX-EMPTY-1 once more from
        // Retry. The list grows over the whole slot, as the log is not cleared in between.
        QTRY_COMPARE(lookUps().size(), 3);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        tap(find<QPushButton>("receivingErrorClose"));
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::receivingHome});
    }

    // The README's unknown numbers: both ways of saying "not found" start a package; a server
    // error shows the error panel.
    void unknownNumbersStartAPackageOrShowTheError_data()
    {
        QTest::addColumn<QString>("tracking");
        // Tells which of the two outcomes a row expects: an empty package with its number in the
        // header, or the error panel with its Retry button.
        QTest::addColumn<bool>("starts");
        QTest::newRow("success without a package") << "NEW-PKG-1" << true;
        QTest::newRow("empty result") << "NEW-EMPTY-204" << true;
        QTest::newRow("server error") << "ERR-SERVER-500" << false;
    }
    void unknownNumbersStartAPackageOrShowTheError()
    {
        QFETCH(QString, tracking);
        QFETCH(bool, starts);
        openHome();
        pickCourier("UPS");
        leaveField();
        scan(tracking);
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::receivingHome, Routes::receiving}));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        if (starts) {
            QTRY_VERIFY(find<QLabel>("receivingHeaderTracking") &&
                        find<QLabel>("receivingHeaderTracking")->isVisible());
            QCOMPARE(find<QLabel>("receivingHeaderTracking")->text(), tracking);
            // The request to select a facility shows that the package began without one, and the
            // error panel may be missing altogether or merely hidden.
            QTRY_VERIFY(find<QWidget>("sampleSelectFacility") &&
                        find<QWidget>("sampleSelectFacility")->isVisible());
            QVERIFY(!find<QLabel>("receivingErrorTitle") ||
                    !find<QLabel>("receivingErrorTitle")->isVisible());
        } else {
            QTRY_VERIFY(find<QLabel>("receivingErrorTitle") &&
                        find<QLabel>("receivingErrorTitle")->isVisible());
            QVERIFY(find<QPushButton>("receivingErrorRetry")->isVisible());
        }
    }

    // The main road: a new package gets two facilities, counts, receipts and an image, is
    // refused while counts and receipts differ, and is finished once they match.
    void theMainRoad()
    {
        openPackage("PKG-E2E-1");
        // Nothing has been edited yet, so finishing is not offered. It is offered further down,
        // once the facilities have been added.
        QVERIFY(!finishButton());
        QTRY_VERIFY(find<QWidget>("sampleSelectFacility") &&
                    find<QWidget>("sampleSelectFacility")->isVisible());

        searchAndPick("rv", "Riverside Clinic - RVC");
        QTRY_COMPARE(cards().size(), 1);
        searchAndPick("cl-hc", "Hillcrest Surgery - HCS"); // the client number, in lower case
        QTRY_COMPARE(cards().size(), 2);
        QTRY_VERIFY(card("Hillcrest Surgery")->property("selected").toBool());
        QTRY_COMPARE(find<QLabel>("sampleFacilityName")->text(), QString("Hillcrest Surgery"));
        QVERIFY(finishButton());

        // Hillcrest: plus, plus, minus on Jars; 1 on the pad for Slides.
        QTRY_VERIFY(!counterButton("Jars", "counterMinus")->isEnabled());
        press("Jars", "counterPlus");
        press("Jars", "counterPlus");
        QTRY_COMPARE(countOf("Jars"), QString("2"));
        press("Jars", "counterMinus");
        QTRY_COMPARE(countOf("Jars"), QString("1"));
        press("Slides", "counterValue");
        PadDialog* pad = nullptr;
        QTRY_VERIFY((pad = m_app->window().findChild<PadDialog*>()) && pad->isVisible());
        // One press of the back key removes the 0 the pad opened with; then 1 is typed and sent.
        // With Jars at 1 the total for this facility comes to 2, which the two receipts below have
        // to match.
        QTest::mouseClick(pad->findChild<QPushButton*>("numPadKey_back"), Qt::LeftButton);
        QTest::mouseClick(pad->findChild<QPushButton*>("numPadKey_1"), Qt::LeftButton);
        QTest::mouseClick(pad->findChild<QPushButton*>("numPadDone"), Qt::LeftButton);
        QTRY_COMPARE(countOf("Slides"), QString("1"));
        QTRY_COMPARE(find<QLabel>("sampleTypesTotal")->text(), QString("(2)"));

        // Receipts: one typed into the focused field, one from the scanner.
        auto* receipt = find<QLineEdit>("receiptField");
        // The empty field's scanner symbol shows on the white field, in the theme's grey.
        const QImage symbol = find<QToolButton>("receiptSend")->grab().toImage();
        int drawn = 0;
        for (int y = 0; y < symbol.height(); ++y)
            for (int x = 0; x < symbol.width(); ++x)
                drawn += QColor(symbol.pixel(x, y)) == Theme::grey;
        QVERIFY2(drawn >= 20, qPrintable(QString::number(drawn)));
        tap(receipt);
        scan("R-1"); // the panel's listener hears it too, and drops it
        QTRY_COMPARE(find<QLabel>("receiptCount")->text(), QString("(1)"));
        // Takes the focus out of the receipt field, so the second receipt comes by way of the
        // listener. Each of the two ways then adds exactly one receipt.
        tap(find<QLabel>("sampleFacilityName"));
        QVERIFY(!receipt->hasFocus());
        scan("R-2");
        QTRY_COMPARE(find<QLabel>("receiptCount")->text(), QString("(2)"));
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(m_snackBars.shown.isEmpty()); // no duplicate from the field's scan

        // Riverside: one jar and a picture from the camera; the new package is stored first.
        tap(card("Riverside Clinic"));
        QTRY_COMPARE(find<QLabel>("sampleFacilityName")->text(), QString("Riverside Clinic"));
        press("Jars", "counterPlus");
        QTRY_COMPARE(countOf("Jars"), QString("1"));
        tap(find<QToolButton>("imagesAddButton"));
        WindowsCamera* camera = nullptr;
        QTRY_VERIFY((camera = m_app->window().findChild<WindowsCamera*>()) && camera->isInitialised());
        QTest::mouseClick(camera->findChild<QToolButton*>("captureButton"), Qt::LeftButton);
        ImagesPopupBase* images = nullptr;
        QTRY_VERIFY((images = m_app->window().findChild<ImagesPopupBase*>()) && images->isVisible());
        QAbstractButton* save = nullptr;
        QTRY_VERIFY((save = images->findChild<QAbstractButton*>("saveButton")) && save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_COMPARE(backend().requestsTo("/api/v1/receiving/saveattachment").size(), 1);
        // An attachment needs a stored package, so a new one is saved before its first picture is
        // uploaded. That save brings the id 6001 from the back end, which the package keeps up to
        // the end.
        QCOMPARE(saves().size(), 1);
        QCOMPARE(saves().first().value("From").toString(), QString("save"));
        QTRY_COMPARE(area().loaded()->packageDetailsModel.packageId, 6001);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        // The popup closes once its upload is over (until then it waits for the outcome).
        QTRY_VERIFY(!images->findChild<QWidget*>("uploadProgress")->isVisible());
        // Closes the popup by its button when it has one; the wait that follows covers the closing
        // either way.
        if (auto* close = images->findChild<QAbstractButton*>("imagesCloseButton"))
            QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!m_app->window().findChild<ImagesPopupBase*>());
        QTRY_COMPARE(find<QPushButton>("imagesCountLabel")->text(), QString("Images (1)"));
        QTRY_VERIFY(finishButton());

        // Riverside counts one jar and has no receipt: refused, its card and panel say so.
        tap(finishButton());
        QTRY_COMPARE(test::lastOrEmpty(m_snackBars.shown),
                     QString("Some required information is missing. Kindly fill in all mandatory fields"));
        QTRY_VERIFY(card("Riverside Clinic")->property("failing").toBool());
        // Hillcrest has two samples and two receipts and passes. The refusal marks just the
        // facility whose numbers differ, which is Riverside with one jar and no receipt.
        QVERIFY(!card("Hillcrest Surgery")->property("failing").toBool());
        QTRY_VERIFY(find<QLabel>("sampleErrorStrip"));
        QVERIFY(find<QLabel>("sampleErrorStrip")
                    ->text()
                    .endsWith("Sample type count and scanned receipt ID counts must match"));
        // Still the one save made for the picture: a refused finish is stopped before it is sent.
        QCOMPARE(saves().size(), 1);
        leaveField();
        // The third receipt goes to Riverside, which is selected, and makes one sample against one
        // receipt. The mark on the card clears with the scan, without another press of Finish.
        scan("R-3");
        QTRY_VERIFY(!card("Riverside Clinic")->property("failing").toBool());
        m_app->saveScreenshot("receiving_main_road");

        tap(finishButton());
        QTRY_VERIFY_WITH_TIMEOUT(snackShown("Receiving Completed for package PKG-E2E-1"), 15000);
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::receivingHome});
        int finishes = 0;
        // Counts by the field "From", because the earlier save for the picture is in the same
        // list.
        for (const QJsonObject& body : saves())
            finishes += body.value("From").toString() == "finish" ? 1 : 0;
        QCOMPARE(finishes, 1);
        const QJsonArray facilities = saves().last().value("packageLocationDetails").toArray();
        QCOMPARE(facilities.size(), 2);
        // The id from the first save comes back in the finish, so the stored package is completed
        // and not stored a second time.
        QCOMPARE(saves().last().value("packageId").toInt(), 6001);
        QVERIFY(std::holds_alternative<ReceivingAreaInitial>(area().state()));
    }

    // A scanner on X, heard by the application-wide listeners with no field focused: the
    // tracking number and the receipt keep their capitals all the way to the stored package
    // (the fake back end compares them exactly).
    void capitalsAreStoredAsScanned()
    {
        openHome();
        pickCourier("UPS");
        leaveField();
        // The keys go to the window itself and not to a focused widget, so the listener has to put
        // the capitals together from the key events. The receipt below is sent in another style
        // and mixes capitals with small letters.
        wedgeScan(&m_app->window(), "1Z-NEW-9001", WedgeStyle::shiftUpEarly);
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::receivingHome, Routes::receiving}));
        QTRY_VERIFY(area().loaded());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QCOMPARE(lookUps(), QStringList{"1Z-NEW-9001/UPS"});
        QTRY_COMPARE(find<QLabel>("receivingHeaderTracking")->text(), QString("1Z-NEW-9001"));
        searchAndPick("rv", "Riverside Clinic - RVC");
        // One jar for the one receipt scanned below; with differing numbers the finish would be
        // refused.
        press("Jars", "counterPlus");
        QTRY_COMPARE(countOf("Jars"), QString("1"));
        leaveField();
        wedgeScan(&m_app->window(), "Rx-102", WedgeStyle::remapped);
        QTRY_COMPARE(find<QLabel>("receiptCount")->text(), QString("(1)"));
        tap(finishButton());
        QTRY_VERIFY_WITH_TIMEOUT(snackShown("Receiving Completed for package 1Z-NEW-9001"), 15000);
        const QJsonObject saved = saves().last();
        QCOMPARE(saved.value("trackingNumber").toString(), QString("1Z-NEW-9001"));
        const QJsonArray receipts = saved.value("packageLocationDetails")
                                        .toArray()
                                        .first()
                                        .toObject()
                                        .value("scannedRecipients")
                                        .toArray();
        QCOMPARE(receipts.size(), 1);
        QCOMPARE(receipts.first().toObject().value("scannedId").toString(), QString("Rx-102"));
    }

    void homeIconAsksBeforeDiscardingEdits()
    {
        openPackage("1Z-RCV-5501");
        // Held through a QPointer so that its end can be seen at the bottom of the slot, when the
        // screen has gone.
        QPointer<QTimer> watch = find<ReceivingView>("receivingView")->connectivityWatch();
        QVERIFY(watch && watch->isActive());
        press("Jars", "counterPlus");
        QTRY_VERIFY(finishButton());
        // Finish on page 0 only; switching pages asks nothing and keeps the edit.
        tap(find<QToolButton>("receivingNavAudit"));
        QTRY_COMPARE(m_app->composition().get<ReceivingBloc>().loaded()->navBarIndex, 1);
        QVERIFY(!finishButton());
        tap(find<QToolButton>("receivingNavEdit"));
        QTRY_VERIFY(finishButton());
        // The package came with two jars and the press made three. The value is still there after
        // the audit page was shown and left.
        QCOMPARE(countOf("Jars"), QString("3"));

        tap(find<QToolButton>("receivingHomeIcon"));
        QTRY_VERIFY(showsText("Changes will be discarded, Do you wish to continue?"));
        // No closes the question and changes nothing: both routes stay and the package is still
        // marked as edited. The same question is then asked again and answered with Yes.
        tap(visibleButton("No"));
        QTRY_VERIFY(!showsText("Changes will be discarded, Do you wish to continue?"));
        QCOMPARE(nav().routeNames(), QStringList({Routes::receivingHome, Routes::receiving}));
        QVERIFY(area().loaded()->isReceivingAreaEdited);

        tap(find<QToolButton>("receivingHomeIcon"));
        QTRY_VERIFY(visibleButton("Yes"));
        tap(visibleButton("Yes"));
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::receivingHome});
        QTRY_VERIFY(snackShown("Changes Discarded"));
        QVERIFY(std::holds_alternative<ReceivingAreaInitial>(area().state()));
        // Discarding sends nothing to the back end. The bloc goes back to its initial state, and
        // the stored package remains as it was.
        QVERIFY(saves().isEmpty());
        QTRY_VERIFY(!watch); // the screen's watch went with it
    }

    void theBarStaysHiddenForTheNextPackageAndBackIsRefused()
    {
        openPackage("1Z-RCV-5501");
        // The arrow is the other case screens' icon, not a font's glyph.
        QVERIFY(find<QToolButton>("receivingNavCollapse")->text().isEmpty());
        QVERIFY(!find<QToolButton>("receivingNavCollapse")->icon().isNull());
        tap(find<QToolButton>("receivingNavCollapse"));
        QTRY_VERIFY(!find<QWidget>("receivingBottomNav")->isVisible());
        QVERIFY(find<QToolButton>("receivingToggleTab")->isVisible());
        QVERIFY(find<QToolButton>("receivingToggleTab")->text().isEmpty());
        // The key is sent to the view directly and has to be refused. Waiting for idle before
        // counting the routes catches a navigation that would start late.
        QTest::keyClick(find<QWidget>("receivingView"), Qt::Key_Back);
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(nav().routeNames().size(), 2);
        tap(find<QToolButton>("receivingHomeIcon"));
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::receivingHome});
        // The package was not edited, so the home icon left it without a question. The courier is
        // still chosen, and the next scan can follow at once.
        leaveField();
        scan("BRAND-NEW-5");
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::receivingHome, Routes::receiving}));
        QTRY_VERIFY(area().loaded());
        // The hidden bar is a choice that outlasts the package: the next one opens with the tab in
        // place of the bar, and a tap on the tab brings the bar back.
        QTRY_VERIFY(find<QToolButton>("receivingToggleTab") &&
                    find<QToolButton>("receivingToggleTab")->isVisible());
        QVERIFY(!find<QWidget>("receivingBottomNav")->isVisible());
        QCOMPARE(m_app->composition().get<ReceivingBloc>().loaded()->navBarIndex, 0);
        tap(find<QToolButton>("receivingToggleTab"));
        QTRY_VERIFY(find<QWidget>("receivingBottomNav")->isVisible());
        // The audit page of a new package asks for package "0".
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        tap(find<QToolButton>("receivingNavAudit"));
        QTRY_COMPARE(backend().requestsTo("/api/v1/receiving/fetchpackageauditdetails").size(), 1);
        QVERIFY(backend()
                    .lastRequestTo("/api/v1/receiving/fetchpackageauditdetails")
                    ->query.toString()
                    .contains("=0"));
        QCOMPARE(m_app->composition().get<ReceivingBloc>().loaded()->navBarIndex, 1);
    }

    void receiptScansUnderTheOverlayOrADialogAreIgnored()
    {
        openPackage("1Z-RCV-5501");
        QTRY_COMPARE(find<QLabel>("receiptCount")->text(), QString("(2)"));
        leaveField();
        m_app->screen().showLoader();
        scan("R-OVERLAY");
        m_app->screen().closeLoader();
        Utils::setPopupOpen(true);
        scan("R-DIALOG");
        Utils::setPopupOpen(false);
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(find<QLabel>("receiptCount")->text(), QString("(2)"));
        // Differs from the existing receipt in its capitals alone, so this also shows that
        // receipts are compared without regard to case. The single message proves that the two
        // scans before it were dropped in silence.
        scan("r-100"); // already live on this facility, in another case
        QTRY_COMPARE(m_snackBars.shown, QStringList{"Receipt Id Already Exists"});
        // A removed receipt lowers the count; the saved package keeps it, marked.
        QList<QToolButton*> removes = m_app->window().findChildren<QToolButton*>("receiptRemove");
        QVERIFY(!removes.isEmpty());
        tap(removes.first());
        QTRY_COMPARE(find<QLabel>("receiptCount")->text(), QString("(1)"));
        // The list holds three receipts while the count shows one. Removing marks a receipt and
        // does not erase it, so the two numbers are not meant to agree; the count of 2 before had
        // left one of the three out already.
        QCOMPARE(area().loaded()->selectedPackage->scannedRecipients.size(), 3);
    }

    // A code typed or scanned into the facility search is that field's: its Enter drops the
    // field's focus before the key is let go, and the code is no receipt of the selected facility.
    void aCodeTypedIntoTheFacilitySearchIsNoReceipt()
    {
        openPackage("1Z-RCV-5501");
        QTRY_COMPARE(find<QLabel>("receiptCount")->text(), QString("(2)"));
        auto* search = find<DynamicSearchField>("facilitySearchField");
        tap(search->lineEdit());
        QTRY_VERIFY(search->lineEdit()->hasFocus());
        scan("ACME");
        QVERIFY(m_app->waitUntilIdle());
        // Gives a key release or a timer that comes late another 100 ms to do harm before the
        // receipts are looked at.
        settle(100);
        QCOMPARE(find<QLabel>("receiptCount")->text(), QString("(2)"));
        // Looks past the count at the stored list, where a receipt that is marked and not counted
        // would still show up. The case is ignored so that "acme" would be found too.
        for (const ScannedRecipient& r : area().loaded()->selectedPackage->scannedRecipients)
            QVERIFY(r.scannedId.compare("ACME", Qt::CaseInsensitive) != 0);
    }

    // A receipt id typed and not sent stays while its package is open (another page and back), and
    // goes with the package: left, finished, or with the session.
    void anUnsentReceiptIdGoesWithItsPackage_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("left") << "home";
        QTest::newRow("finished") << "finish";
        QTest::newRow("session timed out") << "time-out";
    }
    void anUnsentReceiptIdGoesWithItsPackage()
    {
        QFETCH(QString, end);
        // Finds the receipt field that is on screen at the moment, since a search by name alone
        // may return a hidden one. Null while none is visible.
        auto receiptField = [&] {
            QLineEdit* shown = nullptr;
            for (QLineEdit* f : m_app->window().findChildren<QLineEdit*>("receiptField"))
                if (f->isVisible())
                    shown = f;
            return shown;
        };
        openPackage("1Z-RCV-5501"); // Riverside: Jars "2" and Slides 1, two receipts
        QTRY_VERIFY(receiptField());
        tap(receiptField());
        QTest::keyClicks(receiptField(), "RX-55");
        tap(find<QToolButton>("receivingNavAudit"));
        QTRY_COMPARE(m_app->composition().get<ReceivingBloc>().loaded()->navBarIndex, 1);
        tap(find<QToolButton>("receivingNavEdit"));
        QTRY_VERIFY(receiptField());
        // Going to the audit page and back must not lose the typed id. This also proves that there
        // is something left to clear when the package ends.
        QCOMPARE(receiptField()->text(), QString("RX-55"));

        if (end == "home") {
            tap(find<QToolButton>("receivingHomeIcon"));
        } else if (end == "finish") {
            // Two jars and one slide make three samples against two receipts, which would be
            // refused. One jar fewer makes them equal, so the package can be finished with the
            // typed id still unsent.
            press("Jars", "counterMinus"); // two samples for the two receipts
            QTRY_VERIFY(finishButton());
            tap(finishButton());
            QTRY_VERIFY_WITH_TIMEOUT(snackShown("Receiving Completed for package 1Z-RCV-5501"), 15000);
        } else {
            detach(SessionWatch::instance().sessionExpiredLogOut(true), "test");
            QTRY_COMPARE_WITH_TIMEOUT(nav().routeNames(), QStringList{Routes::login}, 10000);
            // The route changes before the log-out has finished. Signing in sooner would let its
            // last steps wipe out the details of the next user stored below.
            QTRY_VERIFY(!SessionWatch::instance().isEndingSession());
            // The next user signs in on this workstation.
            SessionWatch::instance().reset();
            // Puts back what a sign-in brings: the application id, the user and the laboratory.
            // Without them the second openPackage() would have no courier to pick.
            result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
            result(SessionManager::instance().setUserDetails(UserModel::fromMap(userJson())));
            SharedPref::instance().setLaboratory(laboratory(2101));
        }
        QTRY_VERIFY(std::holds_alternative<ReceivingAreaInitial>(area().state()));
        QTRY_VERIFY(nav().routeNames().size() == 1);
        QVERIFY(m_app->waitUntilIdle());

        openPackage("1Z-RCV-5501");
        QTRY_VERIFY(receiptField());
        // The same package is opened again on purpose: an id kept per package, and not just one
        // kept by the field, would show up here.
        QCOMPARE(receiptField()->text(), QString());
    }

    void countersFollowTheLimit()
    {
        // The limit of 5 is close to the loaded count of 2, so one number on the pad can go past
        // it and another can land on it.
        setLayout({{"widget", "sampletypes"}, {"heading", "Samples"}, {"counterLimit", 5}});
        openPackage("1Z-RCV-5501"); // Riverside: Jars "2", Slides 1
        QTRY_COMPARE(countOf("Jars"), QString("2"));
        PadDialog* pad = openPad("Jars");
        // 7 is above the limit of 5: the pad closes with a message, and the count stays at 2
        // instead of being set to the limit.
        typeOnPad(pad, "7");
        QTRY_VERIFY(snackShown("Value can't be greater than 5"));
        QTRY_VERIFY(!m_app->window().findChild<PadDialog*>());
        QCOMPARE(countOf("Jars"), QString("2"));
        pad = openPad("Jars");
        typeOnPad(pad, "0");
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(pad->isVisible()); // 0 keeps the pad open
        // The same pad is still open with the refused 0 in its field, which typeOnPad() erases
        // first. 5 equals the limit and is accepted; plus is then disabled while minus still
        // works.
        typeOnPad(pad, "5");
        QTRY_COMPARE(countOf("Jars"), QString("5"));
        QVERIFY(!counterButton("Jars", "counterPlus")->isEnabled());
        QVERIFY(counterButton("Jars", "counterMinus")->isEnabled());
        // The total counts every sample type, the text value included.
        QTRY_COMPARE(find<QLabel>("sampleTypesTotal")->text(), QString("(6)"));
        press("Slides", "counterMinus");
        QTRY_COMPARE(countOf("Slides"), QString("0"));
        QVERIFY(!counterButton("Slides", "counterMinus")->isEnabled());
    }

    // The panel is drawn again while the pad is open (an upload ends after the images popup was
    // closed): the count typed on the pad still lands on its sample type.
    void aPadCountOutlivesARedrawOfThePanel()
    {
        setLayout({{"widget", "sampletypes"}, {"heading", "Samples"}, {"counterLimit", 9}});
        openPackage("1Z-RCV-5501"); // Riverside: Jars "2", Slides 1, two images
        QTRY_COMPARE(countOf("Jars"), QString("2"));
        QTRY_COMPARE(find<QPushButton>("imagesCountLabel")->text(), QString("Images (2)"));
        const QString path = QString::fromLatin1(kAttachmentPath);
        captureWhileItsUploadIsHeld();

        PadDialog* pad = openPad("Jars");
        // Remembers the counter that opened the pad. Its turning null is the proof that the redraw
        // took place while the pad was open; without it the slot could pass with no redraw at all.
        const QPointer<QWidget> opener = counter("Jars");
        backend().releaseHeld(path);
        QTRY_VERIFY(!opener); // the counter that opened the pad was drawn anew
        QTRY_COMPARE(find<QPushButton>("imagesCountLabel")->text(), QString("Images (3)"));
        QVERIFY(pad->isVisible());
        typeOnPad(pad, "4");
        // The count reaches Jars although the widget that opened the pad no longer exists, so the
        // pad must find its sample type by other means than that widget.
        QTRY_COMPARE(countOf("Jars"), QString("4"));
    }

    void withoutALimitNoCountCanBeRaised()
    {
        // Leaves out counterLimit, and a missing limit allows no counting: plus is disabled even
        // at zero. The widget name is in mixed case here and in lower case in the other slots, and
        // both are understood.
        setLayout({{"widget", "SampleTypes"}, {"heading", "Samples"}});
        openPackage("BRAND-NEW-6");
        searchAndPick("clinic", "Riverside Clinic - RVC");
        QTRY_COMPARE(countOf("Jars"), QString("0"));
        QVERIFY(!counterButton("Jars", "counterPlus")->isEnabled());
        QVERIFY(!counterButton("Jars", "counterMinus")->isEnabled());
    }

    void facilitiesAreRemovedOnlyWithAnotherLeft()
    {
        openPackage("BRAND-NEW-7");
        searchAndPick("riverside", "Riverside Clinic - RVC");
        QTRY_COMPARE(cards().size(), 1);
        // A single facility has no delete button, so a package cannot lose its last one this way.
        // The button comes with the second card and is gone again when one card is left.
        QVERIFY(!cards().first()->findChild<QToolButton*>("facilityCardDelete"));
        searchAndPick("lake", "Lakeside Dermatology");
        QTRY_COMPARE(cards().size(), 2);
        QCOMPARE(card("Lakeside Dermatology")->findChild<QLabel*>("facilityCardAddress")->text(),
                 QString("N/A"));
        // Choosing a live facility again selects its card and clears the search.
        tap(card("Lakeside Dermatology")); // select the other one first
        searchAndPick("rvc", "Riverside Clinic - RVC");
        QTRY_VERIFY(snackShown("Facility Already Added"));
        QTRY_VERIFY(card("Riverside Clinic")->property("selected").toBool());
        // The refused choice clears the search as an accepted one does, and the number of cards
        // stays at two.
        QCOMPARE(find<DynamicSearchField>("facilitySearchField")->text(), QString());
        QCOMPARE(cards().size(), 2);

        tap(card("Lakeside Dermatology")->findChild<QToolButton*>("facilityCardDelete"));
        QTRY_VERIFY(showsText("Are you sure you want to delete this facility?"));
        // No leaves both cards in place. The button is looked up again for the second try.
        tap(visibleButton("No"));
        QTRY_VERIFY(!showsText("Are you sure you want to delete this facility?"));
        QCOMPARE(cards().size(), 2);
        tap(card("Lakeside Dermatology")->findChild<QToolButton*>("facilityCardDelete"));
        QTRY_VERIFY(visibleButton("Yes"));
        tap(visibleButton("Yes"));
        QTRY_COMPARE(cards().size(), 1);
        QVERIFY(!cards().first()->findChild<QToolButton*>("facilityCardDelete"));
    }

    // The screen goes while its package loads (a time-out replaces every screen): the reply lands
    // on nothing, and the overlay closes.
    void closingWhileThePackageLoadsIsSafe()
    {
        // Holds the package look-up and not the configuration, so the receiving screen is already
        // open when it is taken away.
        fake::Fault held;
        held.hold = true;
        held.remaining = 1;
        backend().setFault(rc::kScannedDataPath, held);
        openHome();
        pickCourier("UPS");
        leaveField();
        scan("1Z-RCV-5501");
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::receivingHome, Routes::receiving}));
        QTRY_COMPARE(backend().heldCount(rc::kScannedDataPath), 1);
        nav().replaceAll(Routes::receivingHome, {});
        // The view has to be gone before the reply is let through; otherwise the reply could still
        // reach a living screen and the slot would test the ordinary case.
        QTRY_VERIFY(!find<QWidget>("receivingView"));
        backend().releaseHeld(rc::kScannedDataPath);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(m_app->waitUntilIdle());
        // The late reply must not bring the package back into the shared bloc, where the next
        // screen would find it, nor leave the overlay lying over the home.
        QVERIFY(!area().loaded());
        QCOMPARE(nav().routeNames(), QStringList{Routes::receivingHome});
    }

    // A profile saved at the home opens nothing, also after a package was opened from this home
    // before.
    void aProfileSaveAtTheHomeOpensNothing()
    {
        openPackage("1Z-RCV-5501");
        tap(find<QToolButton>("receivingHomeIcon"));
        QTRY_COMPARE(nav().routeNames(), QStringList{Routes::receivingHome});
        // The home loads afresh on entry, under the loading overlay, which takes the taps.
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        tap(find<QToolButton>("receivingHomeProfile"));
        QLineEdit* first = nullptr;
        QTRY_VERIFY((first = find<QLineEdit>("profileFirstName")) && first->isVisible());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        // One letter is added so that there is a change to save.
        first->setFocus();
        QTest::keyClicks(first, "e");
        QPushButton* save = nullptr;
        QTRY_VERIFY((save = find<QPushButton>("profileSaveButton")) && save->isVisible());
        tap(save);
        // The save has to reach the back end once before the routes are checked. The check would
        // otherwise pass simply because nothing had happened yet.
        QTRY_COMPARE(backend().requestsTo("/api/v2/saveprofileinformation").size(), 1);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(nav().routeNames(), QStringList{Routes::receivingHome});
    }

    // The images popup closed while its upload ran, and a facility picked meanwhile: the facility
    // the picture was taken for counts it once the server stored it, the other one does not, and
    // the same facility picked again shows it without another tap.
    void anUploadLandsOnItsFacility_data()
    {
        QTest::addColumn<bool>("sameAgain");
        QTest::newRow("another facility") << false;
        QTest::newRow("the same facility again") << true;
    }
    void anUploadLandsOnItsFacility()
    {
        QFETCH(bool, sameAgain);
        openPackage("1Z-RCV-5501");
        QTRY_COMPARE(cards().size(), 1);
        // A facility just picked becomes the selected one, so Riverside, with its two images, is
        // tapped again before the picture is taken.
        searchAndPick("lake", "Lakeside Dermatology");
        QTRY_COMPARE(cards().size(), 2);
        tap(card("Riverside Clinic"));
        QTRY_COMPARE(find<QPushButton>("imagesCountLabel")->text(), QString("Images (2)"));
        const QString path = QString::fromLatin1(kAttachmentPath);
        captureWhileItsUploadIsHeld();
        const QString picked = sameAgain ? "Riverside Clinic" : "Lakeside Dermatology";
        tap(card(picked));
        QTRY_VERIFY(card(picked)->property("selected").toBool());
        // While the upload is held the picture counts nowhere: Riverside still shows its two
        // images, and Lakeside none.
        QTRY_COMPARE(find<QPushButton>("imagesCountLabel")->text(),
                     QString(sameAgain ? "Images (2)" : "Images (0)"));

        backend().releaseHeld(path);
        QTRY_VERIFY(area().loaded()->isReceivingAreaEdited);
        QVERIFY(m_app->waitUntilIdle());
        // With Riverside selected again the label goes from 2 to 3 by itself. With Lakeside
        // selected it stays at 0, and the third image shows up once Riverside is tapped.
        QTRY_COMPARE(find<QPushButton>("imagesCountLabel")->text(),
                     QString(sameAgain ? "Images (3)" : "Images (0)"));
        if (!sameAgain) {
            tap(card("Riverside Clinic"));
            QTRY_COMPARE(find<QPushButton>("imagesCountLabel")->text(), QString("Images (3)"));
        }
    }

    // The home entered again (another station picked and this one again, without a sign-out)
    // shows its user and couriers, and a scan opens the package.
    void aHomeEnteredAgainShowsItsCouriers()
    {
        openHome();
        // Leaves the home by way of the station choice with the user still signed in, so the
        // second openHome() builds the home again within the same session.
        nav().replaceAll(Routes::selectModule, {});
        QTRY_VERIFY(find<QLabel>("selectProcessTitle"));
        openHome();
        pickCourier("UPS");
        leaveField();
        scan("1Z-RCV-5501");
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::receivingHome, Routes::receiving}));
        // The scan must not be met with the request for a courier, which would mean that the new
        // home did not take the choice made on it.
        QVERIFY(!snackShown(ReceivingHomeView::kSelectCourier));
    }
};

// Supplies main() with an application object and runs the slots in the order they are declared,
// which the first slot relies on. The class is declared in a source file, so its generated
// meta-object code has to be included below it.
QTEST_MAIN(TestReceivingHome)
#include "tst_receiving_home.moc"
