// The package details screen through the real widgets against the fake back end: the list road
// into it, the body states, the shipping card and what Save / Mark as Sent / Revert send, "Select
// Address", the slide table and its move, removal and isolation.

#include "AppHarness.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "utils/Connectivity.h"
#include "utils/OneShot.h"
#include "utils/Routes.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly_area/bloc/PathAssignmentBloc.h"
#include "view/case_assembly_module/case_assembly_home/PackageDetailsView.h"
#include "view/case_assembly_module/case_assembly_home/PackageFilterPanel.h"
#include "view/case_assembly_module/case_assembly_home/PackageListAndSearchView.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyHandOffs.h"
#include "view/case_assembly_module/case_assembly_home/bloc/CaseAssemblyPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/EditPackageBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageDetailsBloc.h"
#include "view/case_assembly_module/case_assembly_home/bloc/PackageFilterRules.h"
#include "view/custom_dropdown/CustomDropdown.h"
#include "view/shell/Navigator.h"
#include "view/widgets/SearchableSelectionPopup.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

using test::tap;

using namespace test;

namespace {

// Takes the machine's real network out of the tests: the direct check and the awaited look-up both
// answer true, whatever string is passed, so the application takes its connected path.
class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// These paths pick the requests out of what the fake back end recorded, and kDetails and kList
// also name the endpoints given faults. Save, Mark as Sent and Revert share kSent, so a test tells
// them apart by the "from" value in the body.
const QString kDetails = QStringLiteral("/api/v1/caseassembly/getpackagedetails");
const QString kAddresses = QStringLiteral("/api/v2/masterdata/getadditionaladdresses");
const QString kLookups = QStringLiteral("/api/v2/masterdata/getpathologistsandaccounts");
const QString kSent = QStringLiteral("/api/v1/caseassembly/markassent");
const QString kEdit = QStringLiteral("/api/v1/caseassembly/editpackage");
const QString kList = QStringLiteral("/api/v1/caseassembly/getpackageslist");

// The signed-in user. Organisation 101 and account 5101 match the laboratory handed to the harness
// in init, so change them together. The courier id test copies this user and swaps in organisation
// 1001.
UserModel user()
{
    return UserModel::fromMap(
        QJsonObject{{"firstName", "Ines"},
                    {"lastName", "Varga"},
                    {"title", ""},
                    {"formattedDisplayName", "Varga, Ines"},
                    {"commonKey", "ivarga"},
                    {"organizationName", "Lab One Pathology"},
                    {"userId", 1001},
                    {"organizationId", 101},
                    {"accountId", 5101},
                    {"locations", QJsonArray{QJsonObject{{"accountId", 5101}, {"organizationId", 101}}}},
                    {"roles", QJsonArray{QJsonObject{{"roleName", "Technician"}, {"isPrimary", true}}}},
                    {"error", ""}});
}

// Builds one carrier entry for a carrier source. The name is what the page's carrier text is
// matched with and the id is what the request must carry, so "FedEx" with 44 has to come back as
// carrierId 44.
OrganizationAttributesModel courier(const QString& name, qint64 id)
{
    OrganizationAttributesModel c;
    c.attributeName = name;
    c.attributeID = id;
    c.attributeType = QStringLiteral("ReceivingStation.Courier");
    return c;
}

} // namespace

// Runs each test on a fresh harness: init builds it, a test drives real widgets and reads the bloc
// state and the recorded requests, cleanup drains and destroys it. The work behind a tap is
// asynchronous, so results are polled with QTRY macros before they are read. A failing QVERIFY or
// QFAIL inside a helper returns from that helper alone, and the calling test goes on to its next
// line.
class TestPackageDetails : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    // Handed over by address in init. Cleanup takes it back after the harness is gone, so code
    // that runs during teardown still finds a connectivity service.
    Online m_online;

    Navigator& nav() { return m_app->window().navigator(); }
    // Looks a widget up by object name and gives null when there is none, which tests use to
    // assert absence. Wait for the widget before dereferencing the result.
    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    // Comes from the composition, not from the page, so its state can still be read after the page
    // has been popped. For the same reason it may hold the details of a package opened earlier.
    PackageDetailsBloc& details() { return m_app->composition().get<PackageDetailsBloc>(); }
    QString text(const QString& name) { return find<QLineEdit>(name)->text(); }
    OverlayDialog* top() { return OverlayDialog::topRoute(&m_app->window()); }
    // Searches inside the topmost dialog alone, so a widget of the same name on the page behind it
    // is not picked up. Gives null when no dialog is open, which lets QTRY_VERIFY poll it.
    template <class T> T* inTop(const QString& name) { return top() ? top()->findChild<T*>(name) : nullptr; }
    // Gives an empty string when there is no snack bar or no message label, so QTRY_COMPARE can
    // poll it from before the bar appears.
    QString snack()
    {
        QWidget* bar = m_app->screen().currentSnackBar();
        auto* label = bar ? bar->findChild<QLabel*>("snackBarMessage") : nullptr;
        return label ? label->text() : QString();
    }
    // The dynamic action dialog's button with this caption.
    void answer(const QString& caption)
    {
        // The dialog opens some time after the tap that asks for it, so its arrival is waited for
        // here. Its buttons are then searched once, and a caption that is not there fails at once
        // with its name in the message.
        QTRY_VERIFY(top() && top()->objectName() == "dynamicActionDialog");
        for (QPushButton* b : top()->findChildren<QPushButton*>())
            if (b->text() == caption) {
                // Return straight after the tap: it may close the dialog, and the remaining button
                // pointers in this list could then dangle.
                tap(b);
                return;
            }
        QFAIL(qPrintable("no button " + caption));
    }
    // Reads the rows from the widget tree anew on each call, because searching, grouping and
    // removing change them. Don't keep the result across such a change. Without a table the list
    // is empty, so a count can be polled while the page loads.
    QList<QWidget*> rows()
    {
        QList<QWidget*> out;
        if (auto* table = find<QWidget>("packageSlidesTable"))
            for (QWidget* r : table->findChildren<QWidget*>("packageSlideRow"))
                out << r;
        return out;
    }
    // Finds a row by the slide's id, not by its position, so it still works after rows are removed
    // or regrouped. Gives null for a slide that is not shown, and callers dereference the result
    // directly.
    QWidget* rowOf(const QString& material)
    {
        for (QWidget* r : rows())
            if (r->property("slideMaterialId").toString() == material)
                return r;
        return nullptr;
    }
    // Titles come in widget order with the slide count in brackets, such as "C24-601 (3)". The
    // list is empty when the table is ungrouped or the search matches nothing.
    QStringList groupTitles()
    {
        QStringList out;
        if (auto* table = find<QWidget>("packageSlidesTable"))
            for (QLabel* l : table->findChildren<QLabel*>("packageSlideGroupTitle"))
                out << l->text();
        return out;
    }
    void idle() { QTRY_VERIFY(!details().state().isLoading && rows().size() > 0); }

    // Puts the home screen underneath first, so that a page that closes itself lands on
    // Routes::caseAssemblyHome, the route the tests compare with. It waits for the page but not
    // for its data, which is why the error and loading tests call it directly. With sent true the
    // page offers Revert in place of Mark as Sent.
    void open(qint64 packageId, bool sent = false)
    {
        nav().replaceAll(Routes::caseAssemblyHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        nav().push(PackageListAndSearchView::kDetailsRoute,
                   {{"packageId", packageId}, {"isSentSelected", sent}});
        QTRY_VERIFY(find<PackageDetailsView>("packageDetailsView"));
    }
    // Opens the page and waits until its own package is in. The id is compared because the bloc
    // may still hold an earlier package: after 7001, a check for loaded details alone would pass
    // before 7012 had arrived.
    void openLoaded(qint64 packageId = 7012, bool sent = false)
    {
        open(packageId, sent);
        QTRY_VERIFY(!details().state().isLoading && details().state().packageDetails &&
                    details().state().packageDetails->packageId == packageId);
        QTRY_VERIFY(find<QWidget>("packageSlidesTable"));
    }
    // The details page's delivery-location look-ups (the only ones naming a pathologist).
    QList<QJsonObject> locationLookups()
    {
        QList<QJsonObject> out;
        for (const auto& r : backend().requestsTo(kLookups))
            if (r.json().contains("pathUserId"))
                out << r.json();
        return out;
    }
    // Dereferences the last recorded request, so one must exist. Wait for
    // backend().lastRequestTo(kSent), or for something that follows the reply such as the page
    // closing, before calling it.
    QJsonObject lastSent() { return backend().lastRequestTo(kSent)->json(); }

private slots:
    // The connectivity service is set before the harness is built, so code that runs during
    // start-up already finds it.
    void init()
    {
        Utils::setConnectivityService(&m_online);
        m_app = std::make_unique<AppHarness>(AppHarness::Options{
            .station = ModuleName::caseassembly,
            .workstation = "WS-CA-01",
            .user = user(),
            .laboratory = UserLocationModel::fromMap({{"organizationId", 101}, {"accountId", 5101}})});
        // The carrier tests read the organisation's couriers as the application registers them.
        if (!QByteArray(QTest::currentTestFunction()).startsWith("registeredCouriers"))
            details().setCarrierSource([](qint64) -> QCoro::Task<QList<OrganizationAttributesModel>> {
                // Ignores its argument, so the two couriers are there whatever the user's
                // organisation. Package 7012 names "FedEx", which therefore resolves to 44 in the
                // tests that keep this source.
                co_return QList<OrganizationAttributesModel>{courier("UPS", 43), courier("FedEx", 44)};
            });
    }
    // Winds down in a fixed order: dialogs, loader, outstanding work, harness, connectivity.
    // Destroying the harness while a request was still running would leave its continuation with
    // objects that no longer exist.
    void cleanup()
    {
        // A test that failed halfway may leave several dialogs stacked. They are closed from the
        // top down until topRoute finds none.
        while (OverlayDialog* route = top())
            route->closeRoute();
        // Ten seconds instead of the five QTRY_VERIFY allows by default, which leaves room for a
        // delayed request to finish and take its loader down.
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 10000);
        QVERIFY(m_app->waitUntilIdle());
        m_app.reset();
        Utils::setConnectivityService(nullptr);
    }

    // The list road: filter to one package, open it, and the page fills from it.
    void listRoadOpensAFilledPage()
    {
        nav().replaceAll(Routes::caseAssemblyHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        QTRY_VERIFY(find<QWidget>("tab_Packages"));
        tap(find<QWidget>("tab_Packages"));
        auto& list = m_app->composition().get<CaseAssemblyPackageBloc>();
        QTRY_VERIFY(!list.state().isLoading && find<QWidget>("packageRow0"));
        // Filter by its number through the panel, as the user does.
        tap(find<QWidget>("packageFilterToggle"));
        QTRY_VERIFY(find<PackageFilterPanel>("packageFilterPanel")->isVisible() &&
                    !find<PackageFilterPanel>("packageFilterPanel")->isUnfolding());
        // The object name is built from the enum's numeric value, so the tap follows the package
        // number row even if the panel's rows are reordered.
        tap(find<QWidget>(QStringLiteral("filterRow_%1").arg(int(packagefilters::PanelRow::packageNumber))));
        QTRY_VERIFY(find<QLineEdit>("packageNumberField"));
        QTest::keyClicks(find<QLineEdit>("packageNumberField"), "PKG-7012");
        tap(find<QWidget>("packageFilterDone"));
        // Waits for both the narrowed list and the end of loading. The size alone could be read in
        // the middle of a fetch, and the row widgets are looked up from this state next.
        QTRY_VERIFY(list.state().packageList.size() == 1 && !list.state().isLoading);
        QWidget* row = nullptr;
        // A row widget is named after its position in packageList, so the package is found by id
        // first and its index then gives the name: at index 0 it is "packageRow0".
        for (int i = 0; i < list.state().packageList.size(); ++i)
            if (list.state().packageList.at(i).packageId == 7012)
                row = find<QWidget>(QStringLiteral("packageRow%1").arg(i));
        QVERIFY2(row, "package 7012 is on the list's first page");
        tap(row);
        QTRY_COMPARE(nav().currentRoute(), PackageListAndSearchView::kDetailsRoute);
        QTRY_COMPARE(find<QLabel>("packageDetailsNumber")->text(), QStringLiteral("PKG-7012"));
        QTRY_COMPARE(rows().size(), 6);
        QCOMPARE(find<QLabel>("packageDetailsCreator")->text(), QStringLiteral("Haddad, Noor ( nhaddad )"));
        QCOMPARE(find<QLabel>("packageDetailsReceiver")->text(), QStringLiteral("Dr. Ada Lind"));
        // The app bar's texts and buttons stand apart: side by side, none touches the next.
        {
            QWidget* bar = find<QWidget>("packageDetailsAppBar");
            QList<QRect> shown;
            // Collects the visible labels and buttons at any depth of the bar. Their positions are
            // mapped to the bar, because a nested widget's own coordinates are relative to its
            // parent and could not be compared.
            for (QWidget* w : bar->findChildren<QWidget*>())
                if (w->isVisible() && (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)))
                    shown << QRect(w->mapTo(bar, QPoint(0, 0)), w->size());
            // Looks at ordered pairs that share some height and where b lies to the right of a.
            // The gap must be more than 4 pixels: if a ends at 100, b may start at 105 but not at
            // 104. A closer pair passes if a third widget lies wholly between them. On failure the
            // message gives both widgets' left and right edges.
            for (const QRect& a : shown)
                for (const QRect& b : shown)
                    if (a != b && a.top() < b.bottom() && b.top() < a.bottom() && a.right() < b.left())
                        QVERIFY2(b.left() - a.right() > 4 || std::any_of(shown.begin(), shown.end(),
                                                                         [&](const QRect& c) {
                                                                             return c.left() > a.right() &&
                                                                                    c.right() < b.left();
                                                                         }),
                                 qPrintable(QStringLiteral("%1,%2 .. %3,%4")
                                                .arg(a.left())
                                                .arg(a.right())
                                                .arg(b.left())
                                                .arg(b.right())));
        }
        QCOMPARE(text("packageRecipient"), QStringLiteral("Receiving desk"));
        QCOMPARE(text("packageDeliveryLocation"), QStringLiteral("Lind Pathology"));
        QCOMPARE(text("packageAddress1"), QStringLiteral("9 Dock Rd"));
        QCOMPARE(text("packageZip"), QStringLiteral("73302"));
        QCOMPARE(text("packageTracking"), QStringLiteral("TRK-7012"));
        QCOMPARE(text("packageCarrier"), QStringLiteral("FedEx"));
        // The three lists once: locations with the first slide's pathologist, the destination's
        // addresses.
        QTRY_VERIFY(details().state().deliveryLocations.size() == 2 && !details().state().isLoadingAddresses);
        QCOMPARE(locationLookups().size(), 1);
        QCOMPARE(locationLookups().first().value("pathUserId").toString(), QStringLiteral("9001"));
        QCOMPARE(backend().requestsTo(kAddresses).size(), 1);
        // The addresses are asked for with the destination's account 6001, not with the signed-in
        // user's own account 5101.
        QCOMPARE(backend().lastRequestTo(kAddresses)->query.queryItemValue("accountId"),
                 QStringLiteral("6001"));
        QVERIFY(find<QPushButton>("packageSelectAddress")->isVisible());
        saveArtefact(&m_app->window(), "package_details");
    }

    void bodyStatesAndRetry()
    {
        // Set before the page opens, so that its first details request already meets the failure.
        backend().setFault(kDetails, fake::Fault{.status = 500});
        open(7012);
        QTRY_VERIFY(find<QLabel>("packageDetailsError")->isVisible());
        QVERIFY(find<QLabel>("packageDetailsError")->text().startsWith("Error: "));
        // The table does not exist in the error state, so its absence is tested by look-up. The
        // error label stays in the page and is hidden after a good load, so it is tested by
        // visibility.
        QVERIFY(!find<QWidget>("packageSlidesTable"));
        // The fault stays in force until it is cleared, so this has to come before Retry or the
        // second request would fail too.
        backend().clearFaults();
        tap(find<QPushButton>("packageDetailsRetry"));
        QTRY_COMPARE(rows().size(), 6);
        QVERIFY(!find<QLabel>("packageDetailsError")->isVisible());
    }

    // A delivery location typed and not chosen from the list: a listed name goes with its own id,
    // any other is refused; the package's stored location never goes in its place.
    void aTypedDeliveryLocationIsSentOrRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("sentId"); // 0: nothing sent
        QTest::newRow("a listed name") << QStringLiteral("North Lab") << qint64(6002);
        QTest::newRow("a name not listed") << QStringLiteral("Nowhere Lab") << qint64(0);
    }
    // Save turns the typed name into an id by way of the loaded locations: "North Lab" goes out as
    // 6002, while "Nowhere Lab" finds no entry and leads to the snack bar with nothing sent.
    void aTypedDeliveryLocationIsSentOrRefused()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, sentId);
        openLoaded();
        // Both lists must be in before Save is pressed. With the carriers still missing, the
        // outcome would depend on them and not on the typed location.
        QTRY_VERIFY(details().state().carriers.size() == 2 &&
                    details().state().deliveryLocations.size() == 2);
        auto* field = find<QLineEdit>("packageDeliveryLocation");
        tap(field);
        QTRY_VERIFY(field->hasFocus());
        // Selects the stored name so that the typing replaces it. Without this the keys would be
        // added to "Lind Pathology" and the result would match no listed name.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, typed);
        // Moves the focus away, as a user going on to the next field does. The text compared
        // afterwards shows that leaving the field neither restores the old name nor alters the
        // typed one.
        tap(find<QLineEdit>("packageRecipient"));
        QTRY_VERIFY(!field->hasFocus());
        QCOMPARE(field->text(), typed);
        tap(find<QPushButton>("packageDetailsSave"));
        if (sentId != 0) {
            QTRY_VERIFY(backend().lastRequestTo(kSent));
            QCOMPARE(lastSent().value("deliveryLocationId").toInteger(), sentId);
        } else {
            QTRY_COMPARE(snack(), packageslides::kSelectDeliveryLocation);
            // A missing request proves something only once all pending work has run, so the idle
            // wait comes before the check. The other tests that expect nothing to be sent do the
            // same.
            QVERIFY(m_app->waitUntilIdle());
            QVERIFY(!backend().lastRequestTo(kSent));
            QCOMPARE(nav().currentRoute(), PackageListAndSearchView::kDetailsRoute);
        }
    }
    void saveSendsWhatThePageShows()
    {
        openLoaded();
        QTRY_VERIFY(details().state().carriers.size() == 2 &&
                    details().state().deliveryLocations.size() == 2);
        auto* recipient = find<QLineEdit>("packageRecipient");
        recipient->clear();
        // The spaces around the name are deliberate: the request is expected to carry "Night desk"
        // without them.
        QTest::keyClicks(recipient, "  Night desk ");
        // A delivery location fills the address and asks for its account's addresses (none).
        auto* location = find<CustomDropdown>("packageDeliveryLocationDropdown");
        // Chooses through the dropdown object without opening its popup. Entry 1 is North Lab,
        // account 6002, which differs from the package's own 6001, so the checks below can tell
        // which of the two was sent.
        location->choose(QVariant::fromValue(details().state().deliveryLocations.at(1)));
        QCOMPARE(text("packageDeliveryLocation"), QStringLiteral("North Lab"));
        QCOMPARE(text("packageAddress1"), QStringLiteral("40 North Ave"));
        QCOMPARE(text("packageAddress2"), QStringLiteral("Suite 5"));
        QCOMPARE(text("packageZip"), QStringLiteral("73344"));
        // Under load the look-up may not have landed yet: no request to read before it has.
        QTRY_VERIFY(backend().lastRequestTo(kAddresses) &&
                    backend().lastRequestTo(kAddresses)->query.queryItemValue("accountId") == "6002");
        QTRY_VERIFY(!details().state().isLoadingAddresses);
        QVERIFY(!find<QPushButton>("packageSelectAddress")->isVisible());

        tap(find<QPushButton>("packageDetailsSave"));
        QTRY_VERIFY(backend().lastRequestTo(kSent));
        const QJsonObject body = lastSent();
        QCOMPARE(body.value("from").toString(), QStringLiteral("save"));
        QCOMPARE(body.value("carrierId").toInteger(), 44); // the untouched carrier, unchanged
        QCOMPARE(body.value("courireName").toString(), QStringLiteral("FedEx"));
        QCOMPARE(body.value("deliveryLocationId").toInteger(), 6002);
        QCOMPARE(body.value("addressId").toInteger(), 0); // the location's address replaced the package's
        QCOMPARE(body.value("recipientName").toString(), QStringLiteral("Night desk"));
        QCOMPARE(body.value("address1").toString(), QStringLiteral("40 North Ave"));
        // The receiver stays pathologist 9001 with account 6001 although the parcel now goes to
        // location 6002. Choosing a delivery location changes where it is sent, not whom it is
        // for.
        QCOMPARE(body.value("receiverUserId").toInteger(), 9001);
        QCOMPARE(body.value("receiverAccountId").toInteger(), 6001);
        QCOMPARE(body.value("trackingNumber").toString(), QStringLiteral("TRK-7012"));
        QTRY_COMPARE(snack(), QStringLiteral("Package saved successfully"));
        // Save leaves the page open, whereas Mark as Sent closes it.
        QCOMPARE(nav().currentRoute(), PackageListAndSearchView::kDetailsRoute);
    }

    void markAsSentNeedsTheAddressThenCloses()
    {
        openLoaded();
        find<QLineEdit>("packageZip")->clear();
        tap(find<QPushButton>("packageDetailsMarkAsSent"));
        QTRY_COMPARE(snack(), packageslides::kAddressMandatory);
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!backend().lastRequestTo(kSent));
        // The blank required field is outlined, the filled ones are not; typing clears it.
        QVERIFY(find<QLineEdit>("packageZip")->property("missing").toBool());
        QVERIFY(!find<QLineEdit>("packageAddress1")->property("missing").toBool());
        QVERIFY(!find<QLineEdit>("packageAddress2")->property("missing").toBool());
        // The mark goes as soon as text is typed, without another press of the button.
        QTest::keyClicks(find<QLineEdit>("packageZip"), "73309");
        QVERIFY(!find<QLineEdit>("packageZip")->property("missing").toBool());
        tap(find<QPushButton>("packageDetailsMarkAsSent"));
        // The page closes after a successful send, so reaching the home route also means that the
        // request read below exists.
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        QCOMPARE(lastSent().value("from").toString(), QStringLiteral("sent"));
        QCOMPARE(lastSent().value("zip").toString(), QStringLiteral("73309"));
    }

    // Leaving after an edit asks first: "No" drops the edit, "Yes" saves it and then leaves;
    // unedited, or once saved, the page closes without asking.
    void leavingAfterAnEditAsks()
    {
        // Gives null while no dialog is open or no button has this caption, so it can be polled.
        // Unlike answer(), it accepts any top dialog, whatever its object name, and does not fail
        // by itself.
        const auto popupButton = [this](const QString& caption) -> QPushButton* {
            if (top())
                for (QPushButton* b : top()->findChildren<QPushButton*>())
                    if (b->text() == caption)
                        return b;
            return nullptr;
        };
        openLoaded();
        QTest::keyClicks(find<QLineEdit>("packageRecipient"), " (desk)");
        tap(find<QPushButton>("packageDetailsHome"));
        QTRY_VERIFY(popupButton("No"));
        // The page must still be there while the question is open, since "Yes" has yet to save
        // from it.
        QCOMPARE(nav().currentRoute(), PackageListAndSearchView::kDetailsRoute);
        tap(popupButton("No"));
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        QVERIFY(!backend().lastRequestTo(kSent));

        // Opening the package again brings its stored values back, so the edit dropped with "No"
        // is gone and "-2" is added to the plain "TRK-7012".
        openLoaded();
        QTest::keyClicks(find<QLineEdit>("packageTracking"), "-2");
        tap(find<QPushButton>("packageDetailsHome"));
        QTRY_VERIFY(popupButton("Yes"));
        tap(popupButton("Yes"));
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        QCOMPARE(lastSent().value("from").toString(), QStringLiteral("save"));
        QCOMPARE(lastSent().value("trackingNumber").toString(), QStringLiteral("TRK-7012-2"));

        openLoaded();
        QTest::keyClicks(find<QLineEdit>("packageRecipient"), "!");
        // The "Yes" above has already recorded a request, so a non-null last request would prove
        // nothing here. The count is taken before the tap and must grow by one.
        const qsizetype sends = backend().requestsTo(kSent).size();
        tap(find<QPushButton>("packageDetailsSave"));
        QTRY_COMPARE(backend().requestsTo(kSent).size(), sends + 1);
        // A recorded request shows that Save went out, not that it succeeded. The edit counts as
        // saved once the reply is in, so leaving before this state could still bring up the
        // question.
        QTRY_VERIFY(
            std::holds_alternative<EditPackageSuccess>(m_app->composition().get<EditPackageBloc>().state()));
        tap(find<QPushButton>("packageDetailsHome"));
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
        QVERIFY(!top());
    }

    // The organisation's couriers (1001 has FedEx as 7201): Save, Mark as Sent and Revert send
    // the id of the carrier the page names.
    void registeredCouriersGiveTheCarrierId_data()
    {
        // Each row names the button to press, whether the page opens as already sent, and the
        // "from" value expected. Revert needs true, because the page offers that button for sent
        // packages.
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("from");
        QTest::newRow("save") << "packageDetailsSave" << false << "save";
        QTest::newRow("mark as sent") << "packageDetailsMarkAsSent" << false << "sent";
        QTest::newRow("revert") << "packageDetailsRevert" << true << "revert";
    }
    // The function name matters: init leaves the application's own carrier source in place for
    // names that start with "registeredCouriers". Renamed, this test would run with the fixed pair
    // of couriers and get 44 instead of 7201.
    void registeredCouriersGiveTheCarrierId()
    {
        QFETCH(QString, button);
        QFETCH(bool, sent);
        QFETCH(QString, from);
        UserModel courierUser = user();
        courierUser.organizationId = 1001;
        // The user is replaced before the page opens, because the couriers loaded for the page
        // depend on the user's organisation.
        result(SessionManager::instance().setUserDetails(courierUser));
        nav().replaceAll(Routes::caseAssemblyHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        nav().push(PackageListAndSearchView::kDetailsRoute, {{"packageId", 7012}, {"isSentSelected", sent}});
        QTRY_VERIFY(find<PackageDetailsView>("packageDetailsView"));
        QTRY_VERIFY(!details().state().isLoading && details().state().packageDetails &&
                    details().state().packageDetails->packageId == 7012);
        // Both parts are needed: the loading flag is also false before loading has begun, and a
        // list that has arrived is what lets the page turn "FedEx" into an id.
        QTRY_VERIFY(!details().state().isLoadingCarriers && !details().state().carriers.isEmpty());
        tap(find<QPushButton>(button));
        QTRY_VERIFY(backend().lastRequestTo(kSent));
        QCOMPARE(lastSent().value("from").toString(), from);
        QCOMPARE(lastSent().value("carrierId").toInteger(), 7201);
        QCOMPARE(lastSent().value("courireName").toString(), QStringLiteral("FedEx"));
    }

    // Organisation 101 has no couriers: the package's "FedEx" names none, and nothing is sent.
    void registeredCouriersRefuseAnUnknownCarrier()
    {
        openLoaded();
        // Waits for the end of loading and not for carriers, since for this organisation the list
        // stays empty.
        QTRY_VERIFY(!details().state().isLoadingCarriers);
        QCOMPARE(text("packageCarrier"), QStringLiteral("FedEx"));
        tap(find<QPushButton>("packageDetailsSave"));
        QTRY_COMPARE(snack(), packageslides::kSelectCarrier);
        tap(find<QPushButton>("packageDetailsMarkAsSent"));
        QVERIFY(m_app->waitUntilIdle());
        // Covers both presses at once. The snack bar from Save may still be showing when Mark as
        // Sent is tapped, so its text could not tell the second refusal from the first.
        QVERIFY(!backend().lastRequestTo(kSent));
        QCOMPARE(nav().currentRoute(), PackageListAndSearchView::kDetailsRoute);
    }

    // Mark as Sent pressed before the couriers are in: nothing is refused, and the press goes
    // out with the named carrier's id once they arrive.
    void markAsSentPressedBeforeTheCouriersAreIn()
    {
        // A gate that holds the couriers back until the test opens it. The captures of a coroutine
        // lambda live in the lambda object and not in the coroutine's frame, so the shared pointer
        // kept here also holds the gate to the end of the test.
        const std::shared_ptr<OneShot> couriersIn = OneShot::create();
        // Replaces the source set in init, which answers at once. It must be in place before the
        // page opens, because opening it starts the carrier fetch.
        details().setCarrierSource([couriersIn](qint64) -> QCoro::Task<QList<OrganizationAttributesModel>> {
            co_await couriersIn->wait();
            co_return QList<OrganizationAttributesModel>{courier("UPS", 43), courier("FedEx", 44)};
        });
        openLoaded();
        // Proves that the gate is holding. Had the couriers already arrived, the press below would
        // go out at once and test nothing about waiting.
        QTRY_VERIFY(details().state().isLoadingCarriers);
        QCOMPARE(text("packageCarrier"), QStringLiteral("FedEx"));
        tap(find<QPushButton>("packageDetailsMarkAsSent"));
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!backend().lastRequestTo(kSent));
        QVERIFY(snack() != packageslides::kSelectCarrier);
        couriersIn->complete(true);
        QTRY_VERIFY(backend().lastRequestTo(kSent));
        // The held press goes out once. A page that sent it on the press and again when the
        // couriers arrived would show two requests here.
        QCOMPARE(backend().requestsTo(kSent).size(), 1);
        QCOMPARE(lastSent().value("from").toString(), QStringLiteral("sent"));
        QCOMPARE(lastSent().value("carrierId").toInteger(), 44);
        QCOMPARE(lastSent().value("courireName").toString(), QStringLiteral("FedEx"));
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
    }

    void revertKeepsThePage()
    {
        openLoaded(7012, true);
        // A package opened as sent has no Mark as Sent button at all, so a null look-up is the
        // check, not visibility.
        QVERIFY(!find<QPushButton>("packageDetailsMarkAsSent"));
        tap(find<QPushButton>("packageDetailsRevert"));
        QTRY_VERIFY(backend().lastRequestTo(kSent));
        QCOMPARE(lastSent().value("from").toString(), QStringLiteral("revert"));
        QTRY_VERIFY(
            std::holds_alternative<EditPackageSuccess>(m_app->composition().get<EditPackageBloc>().state()));
        // Success is the moment at which a sent package's page would close, so the route is
        // compared after that state and after the work that follows it.
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(nav().currentRoute(), PackageListAndSearchView::kDetailsRoute);
    }

    // A package without slides: its receiver comes from its row of the list.
    void emptyPackageSendsItsRowsReceiver()
    {
        // Stands for the list's row of package 7002. Its receiver 9002 and account 6002 differ
        // from package 7012's 9001 and 6001, so the values sent can be traced back to this row.
        CaseAssemblyPackageModel row;
        row.packageId = 7002;
        row.receiverUserId = 9002;
        row.receiverAcctId = 6002;
        nav().replaceAll(Routes::caseAssemblyHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        PackageDetailsView::Args args;
        args.packageId = 7002;
        args.row = row;
        // The page is built directly, because the row is passed in Args and the open() helper
        // gives just the package id and the sent flag.
        nav().pushWidget(PackageListAndSearchView::kDetailsRoute, new PackageDetailsView(args));
        QTRY_VERIFY(!details().state().isLoading && details().state().packageDetails &&
                    details().state().packageDetails->packageId == 7002);
        QTRY_COMPARE(locationLookups().size(), 1);
        QCOMPARE(locationLookups().first().value("pathUserId").toString(), QStringLiteral("9002"));
        QTRY_VERIFY(find<QWidget>("packageSlidesTable"));
        QCOMPARE(rows().size(), 0);
        QVERIFY(!find<QLabel>("packageDetailsReceiver")->isVisible());
        tap(find<QPushButton>("packageDetailsSave"));
        QTRY_VERIFY(backend().lastRequestTo(kSent));
        QCOMPARE(lastSent().value("receiverUserId").toInteger(), 9002);
        QCOMPARE(lastSent().value("receiverAccountId").toInteger(), 6002);
        QCOMPARE(lastSent().value("addressId").toInteger(), 0);
        // The body must hold the key with an explicit null. A missing key reads as undefined in
        // QJsonObject, and isNull() is false for that, so leaving the key out would fail this
        // check.
        QVERIFY(lastSent().value("deliveryLocationId").isNull());
    }

    void buttonsWaitForTheOwnPackage()
    {
        // Another package's details are still held while this one fails to load.
        openLoaded(7001);
        nav().pop();
        QTRY_VERIFY(!find<PackageDetailsView>("packageDetailsView"));
        // Set after 7001 has loaded, so that just the second package fails and the bloc is left
        // with details that belong to another page.
        backend().setFault(kDetails, fake::Fault{.status = 500});
        open(7012);
        QTRY_VERIFY(find<QLabel>("packageDetailsError")->isVisible());
        // The button can be tapped in the error state, but it must not send: the details at hand
        // are those of 7001 while the page stands for 7012.
        tap(find<QPushButton>("packageDetailsSave"));
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!backend().lastRequestTo(kSent));
    }

    void selectAddressStates()
    {
        openLoaded();
        QTRY_VERIFY(find<QPushButton>("packageSelectAddress")->isVisible());
        tap(find<QPushButton>("packageSelectAddress"));
        QTRY_VERIFY(top() && top()->objectName() == "radioSelectionDialog");
        const QList<QRadioButton*> radios = top()->findChildren<QRadioButton*>("radioCardButton");
        QCOMPARE(radios.size(), 2);
        QVERIFY(radios.at(1)->isChecked()); // the package's address 32
        // Tapping the card's title selects its radio button too. Card 0 is address 31 and card 1
        // is address 32, so this moves the choice away from the package's own address.
        tap(top()->findChildren<QLabel*>("radioCardTitle").at(0));
        tap(inTop<QPushButton>("radioDone"));
        QTRY_VERIFY(!top());
        QCOMPARE(text("packageAddress1"), QStringLiteral("1 Main St"));
        QCOMPARE(text("packageZip"), QStringLiteral("73301"));
        tap(find<QPushButton>("packageDetailsSave"));
        QTRY_VERIFY(backend().lastRequestTo(kSent));
        QCOMPARE(lastSent().value("addressId").toInteger(), 31);

        // None: a snack bar. Failing: the error popup.
        QJsonObject data = backend().store().value("caseassembly/packages").toObject();
        // QJsonObject values are copies, so a change reaches the back end only when it is written
        // back level by level: addresses into data, then data into the store. The later changes in
        // this test repeat these steps.
        QJsonObject addresses = data.value("addresses").toObject();
        addresses.insert("6001", QJsonArray());
        data.insert("addresses", addresses);
        backend().store().insert("caseassembly/packages", data);
        // The page still holds two addresses from its first load. The snack bar shows that the
        // button asks the back end again instead of listing what it has.
        tap(find<QPushButton>("packageSelectAddress"));
        QTRY_COMPARE(snack(), PackageDetailsView::kNoAddresses);
        QVERIFY(!top());

        // Text in place of the array makes the look-up for account 6001 fail, in contrast to the
        // empty array above, which is a successful answer with nothing in it.
        addresses.insert("6001", "Address book unavailable");
        data.insert("addresses", addresses);
        backend().store().insert("caseassembly/packages", data);
        details().add(FetchAdditionalAddresses{6001});
        QTRY_VERIFY(!details().state().isLoadingAddresses);
        // One good answer in between brings the button back. The failure is then put in again, so
        // that it is met by the tap itself and not by a fetch in the background.
        addresses.insert("6001", QJsonArray{QJsonObject{{"addressLabel", "Main"}, {"addressId", 31}}});
        data.insert("addresses", addresses);
        backend().store().insert("caseassembly/packages", data);
        details().add(FetchAdditionalAddresses{6001});
        QTRY_VERIFY(find<QPushButton>("packageSelectAddress")->isVisible());
        addresses.insert("6001", "Address book unavailable");
        data.insert("addresses", addresses);
        backend().store().insert("caseassembly/packages", data);
        tap(find<QPushButton>("packageSelectAddress"));
        QTRY_VERIFY(top() && top()->objectName() == "commonPopup");
        QCOMPARE(inTop<QLabel>("popupMessage")->text(), PackageDetailsView::kAddressError);
        // After the failed look-up there are no addresses to choose from, so the button is hidden
        // again.
        QVERIFY(!find<QPushButton>("packageSelectAddress")->isVisible());
    }

    // After a delivery location is chosen, "Select Address" lists that location's addresses.
    void selectAddressFollowsTheChosenLocation()
    {
        // The store is changed before the page opens, so that account 6002 has one address to
        // offer. As the fake back end starts, it has none for that account and the button would
        // stay hidden.
        QJsonObject data = backend().store().value("caseassembly/packages").toObject();
        QJsonObject addresses = data.value("addresses").toObject();
        addresses.insert("6002", QJsonArray{QJsonObject{{"addressLabel", "North dock"},
                                                        {"addressId", 41},
                                                        {"address1", "2 Pier Rd"},
                                                        {"address2", ""},
                                                        {"zip", "73345"},
                                                        {"state", "TX"},
                                                        {"city", "Austin"}}});
        data.insert("addresses", addresses);
        backend().store().insert("caseassembly/packages", data);
        openLoaded();
        QTRY_VERIFY(details().state().deliveryLocations.size() == 2);
        find<CustomDropdown>("packageDeliveryLocationDropdown")
            ->choose(QVariant::fromValue(details().state().deliveryLocations.at(1)));
        QTRY_VERIFY(find<QPushButton>("packageSelectAddress")->isVisible());
        tap(find<QPushButton>("packageSelectAddress"));
        QTRY_VERIFY(top() && top()->objectName() == "radioSelectionDialog");
        // The request must name the chosen location's account 6002 and no longer the package's
        // 6001, which was asked for when the page opened.
        QCOMPARE(backend().lastRequestTo(kAddresses)->query.queryItemValue("accountId"),
                 QStringLiteral("6002"));
        QCOMPARE(top()->findChildren<QLabel*>("radioCardTitle").first()->text(),
                 QStringLiteral("North dock"));
        tap(top()->findChildren<QLabel*>("radioCardTitle").at(0));
        tap(inTop<QPushButton>("radioDone"));
        QTRY_VERIFY(!top());
        QCOMPARE(text("packageAddress1"), QStringLiteral("2 Pier Rd"));
        tap(find<QPushButton>("packageDetailsSave"));
        QTRY_VERIFY(backend().lastRequestTo(kSent));
        // Picking from the list sends that address's own id. Choosing the location alone sends 0,
        // as saveSendsWhatThePageShows checks.
        QCOMPARE(lastSent().value("addressId").toInteger(), 41);
        QCOMPARE(lastSent().value("deliveryLocationId").toInteger(), 6002);
    }

    void tableSearchAndGrouping()
    {
        openLoaded();
        // Typed in capitals on purpose: the search ignores case and finds the two slides of "Dr.
        // Ava Bell".
        QTest::keyClicks(find<QLineEdit>("packageSlideSearch"), "BELL");
        QTRY_COMPARE(rows().size(), 2);
        find<QLineEdit>("packageSlideSearch")->clear();
        QTRY_COMPARE(rows().size(), 6);

        // Opens the menu and picks an option by its object name. The options are waited for,
        // because they appear after the button is tapped.
        auto group = [this](const QString& option) {
            tap(find<QPushButton>("packageGroupByButton"));
            QTRY_VERIFY(find<QPushButton>("packageGroupByOption_" + option));
            tap(find<QPushButton>("packageGroupByOption_" + option));
        };
        group("Case");
        // The counts add up to the six slides of the package, 3 + 1 + 2, so grouping neither drops
        // a slide nor shows one twice.
        QTRY_COMPARE(groupTitles(), QStringList({"C24-601 (3)", "C24-602 (1)", "C24-603 (2)"}));
        // The column that the table is grouped by loses its heading, since the group titles
        // already show its value. Grouping by pathologist below blanks column 2 and gives column 0
        // its heading back.
        QCOMPARE(find<QLabel>("packageSlidesHeader_0")->text(), QString()); // Accession#
        QCOMPARE(find<QPushButton>("packageGroupByButton")->text().left(8), QStringLiteral("Group By"));
        // Inside a case, by sequence: 86012 (1) before 86011 (2).
        const QList<QWidget*> byCase = rows();
        QCOMPARE(byCase.at(0)->property("slideMaterialId").toString(), QStringLiteral("86012"));
        QCOMPARE(byCase.at(1)->property("slideMaterialId").toString(), QStringLiteral("86013"));
        QCOMPARE(byCase.at(2)->property("slideMaterialId").toString(), QStringLiteral("86011"));
        group("Pathologist");
        // A slide without a physician forms a group with a blank name, which sorts first. Together
        // the groups again hold 1 + 2 + 3 = 6 slides.
        QTRY_COMPARE(groupTitles(), QStringList({" (1)", "Dr. Ava Bell (2)", "Dr. Omar Quist (3)"}));
        QCOMPARE(find<QLabel>("packageSlidesHeader_2")->text(), QString()); // Physician
        QCOMPARE(find<QLabel>("packageSlidesHeader_0")->text(), QStringLiteral("Accession#"));
        QTest::keyClicks(find<QLineEdit>("packageSlideSearch"), "zzz");
        // A search without a match takes the group titles away as well, so no title is left over
        // an empty group.
        QTRY_COMPARE(groupTitles(), QStringList());
        find<QLineEdit>("packageSlideSearch")->clear();
        group("All");
        QTRY_COMPARE(groupTitles(), QStringList());
        QTRY_COMPARE(rows().size(), 6);
        QVERIFY(!find<PackageDetailsView>("packageDetailsView")->groupBy());
        saveArtefact(&m_app->window(), "package_details_grouped");
    }

    void removeDigitalAndIsolate()
    {
        openLoaded();
        QTRY_VERIFY(details().state().deliveryLocations.size() == 2 &&
                    details().state().carriers.size() == 2);
        // Typed but unsaved: a removal keeps it, and the filled lists are not asked for again.
        QTest::keyClicks(find<QLineEdit>("packageTracking"), "-B");
        // One slide removed from the package.
        tap(rowOf("86013")->findChild<QToolButton*>("packageSlideDelete"));
        // Two dialogs follow one another: the first asks for the scope, one slide or all, and the
        // second for what to do with it.
        answer("This Slide");
        answer("Remove From Package");
        QTRY_COMPARE(rows().size(), 5);
        QJsonObject edit = backend().lastRequestTo(kEdit)->json();
        QCOMPARE(edit.value("action").toString(), QStringLiteral("remove"));
        QCOMPARE(edit.value("actionType").toString(), QStringLiteral("RemoveSlides"));
        QCOMPARE(edit.value("slideMaterialId").toString(), QStringLiteral("86013"));
        QCOMPARE(edit.value("isAllSlides").toBool(), false);
        QCOMPARE(edit.value("caseId").toInteger(), 601);
        // The table was refreshed after the removal, yet the typed "-B" is still there. The
        // refresh must not refill the shipping fields from the stored package.
        QCOMPARE(text("packageTracking"), QStringLiteral("TRK-7012-B"));
        QVERIFY(m_app->waitUntilIdle());
        // Both counts are still those from opening the page. A reload that asked for the locations
        // or addresses again would raise them to two.
        QCOMPARE(locationLookups().size(), 1);
        QCOMPARE(backend().requestsTo(kAddresses).size(), 1);

        // A whole case marked digital.
        tap(rowOf("86031")->findChild<QToolButton*>("packageSlideDelete"));
        // The scope is the whole case of the tapped slide. 86031 belongs to a case of two slides,
        // so the table goes from five rows to three.
        answer("All Slide");
        answer("Mark as Digital");
        QTRY_COMPARE(rows().size(), 3);
        edit = backend().lastRequestTo(kEdit)->json();
        QCOMPARE(edit.value("actionType").toString(), QStringLiteral("DigitalSlide"));
        QCOMPARE(edit.value("isAllSlides").toBool(), true);

        // "This Slide" then "Isolate" still isolates the whole case, with the reason.
        tap(rowOf("86011")->findChild<QToolButton*>("packageSlideDelete"));
        answer("This Slide");
        answer("Isolate");
        QTRY_VERIFY(top() && top()->objectName() == "isolateSlidesDialog");
        QCOMPARE(top()->findChildren<QWidget*>("isolateGroup").size(), 1); // "Left breast" only now
        QTest::keyClicks(inTop<QPlainTextEdit>("isolateReason"), "Broken coverslip");
        tap(inTop<QPushButton>("isolateButton"));
        QTRY_VERIFY(!top());
        // Three rows become one: 86011 and 86012, the slides left in that case, both go although
        // one was chosen, and 86021 remains.
        QTRY_COMPARE(rows().size(), 1);
        edit = backend().lastRequestTo(kEdit)->json();
        QCOMPARE(edit.value("actionType").toString(), QStringLiteral("isolate"));
        QCOMPARE(edit.value("isolateReason").toString(), QStringLiteral("Broken coverslip"));
        QCOMPARE(edit.value("isAllSlides").toBool(), true);
        // Isolating moves nothing to another package, so the field for the new package carries the
        // current one's id.
        QCOMPARE(edit.value("newPackageId").toInteger(), 7012);

        // Cancel sends nothing.
        const int edits = backend().requestsTo(kEdit).size();
        tap(rowOf("86021")->findChild<QToolButton*>("packageSlideDelete"));
        answer("All Slide");
        // Cancel comes in the second dialog, after a scope has been chosen, so it has to drop that
        // choice too.
        answer("Cancel");
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(backend().requestsTo(kEdit).size(), edits);

        // The last case removed: the page closes.
        tap(rowOf("86021")->findChild<QToolButton*>("packageSlideDelete"));
        answer("All Slide");
        answer("Remove From Package");
        // With its last slide gone, the page has nothing left to show and returns to the home
        // screen by itself.
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyHome);
    }

    void moveACaseAfterItsAssignment()
    {
        openLoaded();
        tap(rowOf("86031")->findChild<QToolButton*>("packageSlideMove"));
        // "No" ends the move before anything is loaded: no selection popup follows, and the same
        // row can be used again.
        answer("No");
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!top());
        tap(rowOf("86031")->findChild<QToolButton*>("packageSlideMove"));
        answer("Yes");
        QTRY_VERIFY(top() && top()->objectName() == "searchableSelectionPopup");
        // The loader covers the fetch of the packages to choose from. It has to be gone before the
        // search is typed, or the list might still be empty.
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        auto* popup = qobject_cast<SearchableSelectionPopup*>(top());
        QVERIFY(popup);
        auto* search = popup->findChild<QLineEdit*>("selectionSearch");
        QTest::keyClicks(search, "PKG-7012"); // never the package itself
        QTRY_COMPARE(popup->findChildren<QWidget*>("selectionCard").size(), 0);
        search->clear();
        QTest::keyClicks(search, "PKG-7005");
        QTRY_COMPARE(popup->findChildren<QWidget*>("selectionCard").size(), 1);
        QTRY_VERIFY(popup->findChild<QWidget*>("selectionCard")->isVisible());
        tap(popup->findChild<QWidget*>("selectionCard"));
        QTRY_VERIFY(popup->selectedIndex());
        tap(inTop<QPushButton>("selectionAction:Done"));
        // Assignment first: the move waits for it.
        QTRY_VERIFY(top() && top()->objectName() == "pathAssignmentDialog");
        // If the move went out first, the case could be in its new package without the assignment
        // having been confirmed.
        QVERIFY(!backend().lastRequestTo(kEdit));
        // The button may exist before the dialog has what it needs, and a tap on a disabled button
        // does nothing, so it must be present and enabled.
        QTRY_VERIFY(inTop<QPushButton>("pathAssignmentAction") &&
                    inTop<QPushButton>("pathAssignmentAction")->isEnabled());
        tap(inTop<QPushButton>("pathAssignmentAction"));
        QTRY_VERIFY(backend().lastRequestTo(kEdit));
        const QJsonObject move = backend().lastRequestTo(kEdit)->json();
        QCOMPARE(move.value("action").toString(), QStringLiteral("move"));
        QCOMPARE(move.value("newPackageId").toInteger(), 7005);
        QCOMPARE(move.value("caseId").toInteger(), 603);
        QCOMPARE(move.value("isAllSlides").toBool(), true);
        // Case 603 has two slides and moves as a whole, so four of the six rows are left.
        QTRY_COMPARE(rows().size(), 4);
        QTRY_VERIFY(!top());
    }

    void addSlideOpensBulkForThePackage()
    {
        openLoaded();
        // A copy, so the comparison does not depend on the bloc's state, which may change once the
        // page is left.
        const SlidePackageDetailsModel shown = *details().state().packageDetails;
        // Building the route is a static step without navigation, so the arguments can be checked
        // one by one here. The tap further down then shows that the button leads to the same
        // screen.
        const RouteRequest request = PackageDetailsView::addSlideRoute(shown);
        QCOMPARE(request.route, Routes::caseAssemblyBulk);
        QCOMPARE(request.mode, RouteRequest::Mode::push);
        QVERIFY(request.args.value(Routes::isAddToPackageArg).toBool());
        QCOMPARE(request.args.value(Routes::scanDataArg).toString(), QString());
        // The package travels as JSON text. The search string has no space after the colon, so the
        // text must be in the compact form.
        QVERIFY(request.args.value(Routes::packageDetailsArg).toString().contains("\"packageId\":7012"));
        tap(find<QPushButton>("packageAddSlide"));
        QTRY_COMPARE(nav().currentRoute(), Routes::caseAssemblyBulk);
        // The bulk screen opens in add-to-package mode for this package.
        QTRY_VERIFY(find<QLabel>("bulkPackageTitle"));
        QCOMPARE(find<QLabel>("bulkPackageTitle")->text(), QStringLiteral("Add slide to package - PKG-7012"));
    }

    void closedWhileLoading()
    {
        // The delay keeps the details request open long enough to see the loading state and to
        // close the page while the answer is still on its way.
        backend().setFault(kDetails, fake::Fault{.delayMs = 400});
        open(7012);
        QTRY_VERIFY(find<QWidget>("packageDetailsLoading")->isVisible());
        nav().pop();
        // The bloc outlives the page, so the load runs to its end with no page to show it. The
        // test passes if that late answer neither crashes nor brings the page back.
        QTRY_VERIFY(!details().state().isLoading);
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!find<PackageDetailsView>("packageDetailsView"));

        // Closed while the move targets load: their loader still closes.
        backend().clearFaults();
        openLoaded();
        // Set after the page has loaded, and on the list endpoint, because the packages offered as
        // move targets come from there.
        backend().setFault(kList, fake::Fault{.delayMs = 400});
        tap(rowOf("86031")->findChild<QToolButton*>("packageSlideMove"));
        answer("Yes");
        QTRY_VERIFY(m_app->screen().isLoaderVisible());
        nav().pop();
        // The loader belongs to the screen and not to the page, so popping the page does not take
        // it down. The move's own code has to close it even though its page is gone.
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QVERIFY(m_app->waitUntilIdle());
        // The selection popup must not open over the home screen when the late list arrives.
        QVERIFY(!top());
    }
};

// Creates the application object and runs the private slots as tests. The class is declared in a
// .cpp file, so its generated moc code has to be included below it or the meta-object would be
// missing when linking.
QTEST_MAIN(TestPackageDetails)
#include "tst_package_details.moc"
