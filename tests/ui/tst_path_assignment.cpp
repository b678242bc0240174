// Pathologist assignment through its real widgets against the fake back end: opened from the case
// screen's header, the "Select Pathologist" and "Select Reading Location" dialogs, the warning
// banners, the enable rule, the threshold reply and the outcomes.
#include "AppHarness.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "data/Constants.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/widgets/OverlayDialog.h"
#include "utils/widgets/ThemeValues.h"
#include "view/case_assembly_module/case_assembly_area/CaseListService.h"
#include "view/case_assembly_module/case_assembly_area/PathAssignmentDialogs.h"
#include "view/case_assembly_module/case_assembly_area/PathAssignmentView.h"
#include "view/case_assembly_module/case_assembly_area/bloc/CaseAssemblyAreaBloc.h"
#include "view/case_assembly_module/case_assembly_widgets/ToggleButton.h"
#include "view/shell/Navigator.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest>

using test::tap;

using namespace test;

namespace {

// Answers yes to both connectivity questions without touching the network, so the outcome of a
// test does not depend on the machine it runs on.
class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    // The coroutine returns its answer without awaiting anything, so a caller that awaits it gets
    // true with no delay to wait out.
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// The signed-in user for the harness. Organization 101 and account 5101 appear both at the top
// level and in the single location, and init() gives the laboratory the same pair; change them
// together.
UserModel user()
{
    return UserModel::fromMap(
        QJsonObject{{"firstName", "Ines"},
                    {"lastName", "Okafor"},
                    {"formattedDisplayName", "Okafor, Ines"},
                    {"userId", 1001},
                    {"organizationId", 101},
                    {"accountId", 5101},
                    {"roles", QJsonArray{QJsonObject{{"roleName", "Technician"}, {"isPrimary", true}}}},
                    {"locations", QJsonArray{QJsonObject{{"accountId", 5101}, {"organizationId", 101}}}},
                    {"error", ""}});
}

} // namespace

// Qt Test runs init() and cleanup() around each test function, and around each row of a
// data-driven one, so changes a test makes to the back end's store reach no other test. The
// helpers look at the topmost overlay route, which lets them follow the switch from dialog to
// picker and back.
class TestPathAssignment : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    Online m_online;

    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    OverlayDialog* top() { return OverlayDialog::topRoute(&m_app->window()); }
    // Null unless the assignment dialog itself is the topmost route. Waiting for dialog() after a
    // tap on a card therefore also waits until the picker has gone.
    PathAssignmentView* dialog() { return qobject_cast<PathAssignmentView*>(top()); }
    SelectionDialog* selection() { return qobject_cast<SelectionDialog*>(top()); }
    // Gives null when no route is open or the name is not found in the top one, so wait for the
    // expected route before dereferencing the result.
    template <class T> T* inTop(const QString& name) { return top() ? top()->findChild<T*>(name) : nullptr; }
    // Collects the cards a user could see in the picker on top. It dereferences top(), so a route
    // must be open: callers test selection() first, as in "selection() && card(name)".
    QList<QPushButton*> cards()
    {
        QList<QPushButton*> out;
        // Buttons flagged "deleted" or hidden are still children of the route and would be found
        // here; counting them would spoil the card counts checked after a search.
        for (QPushButton* b : top()->findChildren<QPushButton*>("selectionItem"))
            if (!b->property("deleted").toBool() && b->isVisibleTo(top()))
                out << b;
        return out;
    }
    // Matches on the tool tip, because it carries the full name while the button's own text may be
    // broken over two lines or cut with an ellipsis.
    QPushButton* card(const QString& label)
    {
        for (QPushButton* b : cards())
            if (b->toolTip() == label)
                return b;
        return nullptr;
    }
    // Joins the text of the labels in the current snack bar with blanks, and gives an empty string
    // when there is no bar, so it can be polled before the message appears.
    QString snack()
    {
        QWidget* bar = m_app->screen().currentSnackBar();
        if (!bar)
            return QString();
        QStringList texts;
        for (QLabel* label : bar->findChildren<QLabel*>())
            texts << label->text();
        return texts.join(' ');
    }
    // The text of a label or field of the assignment dialog on top; empty while another route
    // (the loading overlay) covers it.
    QString text(const QString& name)
    {
        // A marker rather than an empty string: a check that the banner is empty must fail, not
        // pass, when some other route is on top.
        if (!dialog())
            return QStringLiteral("<no dialog>");
        // A hidden label reads as empty, which is how the tests express "no banner". Visibility is
        // taken relative to the dialog, so it does not depend on the dialog itself being on
        // screen.
        if (auto* label = dialog()->findChild<QLabel*>(name))
            return label->isVisibleTo(dialog()) ? label->text() : QString();
        if (auto* field = dialog()->findChild<QLineEdit*>(name))
            return field->text();
        // A misspelt or renamed widget yields this marker, so it cannot pass for an empty field.
        return QStringLiteral("<missing>");
    }
    // Also false when the dialog is not on top. A test that expects the button to be off must
    // check dialog() as well, or it would pass with no dialog at all.
    bool actionEnabled()
    {
        return dialog() && dialog()->findChild<QPushButton*>("pathAssignmentAction")->isEnabled();
    }
    // Reads the assignments the back end has recorded, afresh on each call. The array is empty
    // until one is accepted, so last() is for use after the success message.
    QJsonArray assigned() { return backend().store().value("caseassembly/assigned").toArray(); }

    // The case screen of a case, then its header's assign button.
    void openAssignment(const QString& accession)
    {
        // Both preferences are set before the navigation, so that the home screen is built with
        // them already in place.
        SharedPref::instance().setModuleName(ModuleName::caseassembly);
        SharedPref::instance().setCaseAssemblyScanMode(true);
        m_app->window().navigator().replaceAll(Routes::caseAssemblyHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        QTRY_VERIFY(m_app->find<QLineEdit>("caseAssemblyScanField"));
        // The home loads its configuration under the loading overlay, which takes every key: a
        // user scans once it is gone (on a slow run the scan had come first and went nowhere).
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        auto* field = m_app->find<QLineEdit>("caseAssemblyScanField");
        tap(field);
        QTest::keyClicks(field, accession);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(m_app->window().navigator().currentRoute(), Routes::caseAssembly);
        // The case opens under the loading overlay too; the header's button is tapped once the
        // overlay has gone, so that the tap reaches it.
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        QTRY_VERIFY(m_app->find<QToolButton>("caseAssemblyAssign"));
        tap(m_app->find<QToolButton>("caseAssemblyAssign"));
        QTRY_VERIFY(dialog());
    }

private slots:
    void init()
    {
        // Installed before the harness is built, so that a connectivity check made while it starts
        // up already gets this answer. The pointer refers to a member of this object, and
        // cleanup() takes it out again.
        Utils::setConnectivityService(&m_online);
        m_app = std::make_unique<AppHarness>(AppHarness::Options{
            .workstation = "WS-CA-01",
            .user = user(),
            .laboratory = UserLocationModel::fromMap({{"organizationId", 101}, {"accountId", 5101}})});
    }
    void cleanup()
    {
        // The loader is waited out first because it may cover the dialogs, and a request still
        // running could open or close a route while the loop below empties the stack.
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 10000);
        // Runs until no route is left, so it depends on closeRoute() taking the route off the
        // stack.
        while (OverlayDialog* route = top())
            route->closeRoute();
        QVERIFY(m_app->waitUntilIdle());
        // The harness goes before the connectivity service is cleared, so code that runs during
        // its teardown can still ask for a connection.
        m_app.reset();
        Utils::setConnectivityService(nullptr);
    }

    // Walks the plain path: choose a pathologist, choose one of two reading locations, assign,
    // then compare the request with the choice and see the case screen follow.
    void assignFromTheCaseScreen()
    {
        openAssignment("C24-502");
        QCOMPARE(text("pathAssignmentTitle"), QStringLiteral("Assign"));
        QVERIFY(text("pathologistField").isEmpty());
        QVERIFY(!actionEnabled());
        QCOMPARE(text("pathAssignmentBanner"), QString());

        // Seven distinct pathologists, three to a row; Dr. Eva Moss once.
        tap(inTop<QLineEdit>("pathologistField"));
        QTRY_VERIFY(selection());
        QCOMPARE(inTop<QLabel>("selectionTitle")->text(), QStringLiteral("Select Pathologist"));
        // The search button is a magnifier on the white dialog, drawn across 18 pixels or more.
        auto* searchButton = inTop<QToolButton>("selectionSearchButton");
        // The area is grabbed from the parent, not from the button, so the picture includes the
        // dialog's background behind it; the corner pixel then shows whether that background is
        // white.
        const QImage magnifier = searchButton->parentWidget()->grab(searchButton->geometry()).toImage();
        QCOMPARE(QColor(magnifier.pixel(1, 1)), QColor(Qt::white));
        // The start values make an undrawn icon fail. With no dark pixel in an image 40 wide,
        // right - left + 1 is -1 - 40 + 1 = -40, which is below 18.
        int left = magnifier.width(), right = -1;
        for (int y = 0; y < magnifier.height(); ++y)
            for (int x = 0; x < magnifier.width(); ++x)
                if (QColor(magnifier.pixel(x, y)).lightness() < 100) {
                    // Only the leftmost and rightmost dark columns matter: dark pixels in columns
                    // 5 to 22 give a width of 22 - 5 + 1 = 18, which just passes.
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        QVERIFY2(right - left + 1 >= 18, qPrintable(QString::number(right - left + 1)));
        QTRY_COMPARE(cards().size(), 7);
        auto* grid =
            qobject_cast<QGridLayout*>(cards().first()->parentWidget()->layout()->itemAt(0)->layout());
        QVERIFY(grid);
        // Seven cards at three to a row fill two rows and leave one card for a third.
        QCOMPARE(grid->rowCount(), 3);

        // Leading blanks: dropped while typing, kept by Enter.
        auto* search = inTop<QLineEdit>("selectionSearch");
        QTest::keyClicks(search, "  moss");
        QTRY_COMPARE(cards().size(), 1);
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY(inTop<QLabel>("selectionEmpty"));
        QCOMPARE(inTop<QLabel>("selectionEmpty")->text(), QStringLiteral("No Records Found"));
        // The test deletes no text first: the tap on the button alone has to bring back all seven
        // cards.
        tap(inTop<QToolButton>("selectionSearchButton"));
        QTRY_COMPARE(cards().size(), 7);

        // Two reading locations from two records: the grouped dialog, headings sorted.
        tap(card("Dr. Eva Moss"));
        QTRY_VERIFY(dialog());
        QCOMPARE(text("pathologistField"), QStringLiteral("Dr. Eva Moss"));
        // With two locations to choose from, neither is filled in for the user, unlike the
        // pathologists with a single location in the next test.
        QVERIFY(text("readingLocationField").isEmpty());
        tap(inTop<QLineEdit>("readingLocationField"));
        QTRY_VERIFY(selection());
        QCOMPARE(inTop<QLabel>("selectionTitle")->text(), QStringLiteral("Select Reading Location"));
        QStringList headings;
        for (QLabel* h : top()->findChildren<QLabel*>("selectionGroup"))
            headings << h->text();
        QCOMPARE(headings, (QStringList{"Hospital", "Reference Lab"}));
        saveArtefact(top(), "path_assignment_locations");
        tap(card("Moss West"));
        QTRY_VERIFY(dialog());
        QCOMPARE(text("readingLocationField"), QStringLiteral("Moss West"));
        QTRY_VERIFY(actionEnabled());
        saveArtefact(top(), "path_assignment_dialog");

        tap(inTop<QPushButton>("pathAssignmentAction"));
        QTRY_COMPARE(snack(), QStringLiteral("Case assigned successfully."));
        QTRY_VERIFY(!dialog());
        const QJsonObject sent = assigned().last().toObject();
        QCOMPARE(sent.value("pathUserId").toInteger(), 9005);
        QCOMPARE(sent.value("pathAccountId").toInteger(), 6006);
        // No banner was showing, so the first press goes out unforced.
        QCOMPARE(sent.value("forceAssign").toBool(), false);
        // The pane shows the new pathologist.
        QTRY_COMPARE(m_app->composition().get<CaseAssemblyAreaBloc>().loaded()->caseModel.pathologistId,
                     9005);
    }

    // Takes the warnings in turn and checks which presses carry forceAssign: a press under a
    // visible warning is forced, while one without a warning lets the back end answer with its
    // threshold first.
    void bannersThresholdAndForce()
    {
        // Dr. Finn Hale's licence has a blank expiry: no warning, and his first press still meets
        // the back end's threshold check.
        backend().store().insert("caseassembly/assignment", [&] {
            // Qt's JSON types are values, so an edit changes only the local copy. Each level has
            // to be put back in turn: licence into pathologist, pathologist into the array, array
            // into the object, and that into the store.
            QJsonObject a = backend().store().value("caseassembly/assignment").toObject();
            QJsonArray paths = a.value("pathologists").toArray();
            for (qsizetype i = 0; i < paths.size(); ++i) {
                QJsonObject p = paths.at(i).toObject();
                if (p.value("PathUserID").toInteger() != 9006)
                    continue;
                QJsonObject licence = p.value("PathLicenseDetails").toArray().at(0).toObject();
                licence.insert("Expirydate", "");
                p.insert("PathLicenseDetails", QJsonArray{licence});
                paths.replace(i, p);
            }
            a.insert("pathologists", paths);
            return a;
        }());
        // Opened after the store has been changed, so the dialog loads the pathologist with the
        // blank expiry.
        openAssignment("C24-502");
        // Picks a pathologist through the real picker and returns once the assignment dialog is on
        // top again, so the checks that follow read the dialog and not the picker.
        const auto choose = [this](const QString& name) {
            tap(inTop<QLineEdit>("pathologistField"));
            QTRY_VERIFY(selection() && card(name));
            tap(card(name));
            QTRY_VERIFY(dialog());
        };
        // One reading location: chosen with the pathologist. An expired licence warns.
        choose("Dr. Ben Ortiz");
        QTRY_COMPARE(text("pathAssignmentBanner"), TextConstants::licensureOnly("Assign"));
        choose("Dr. Cleo Park");
        QCOMPARE(text("readingLocationField"), QStringLiteral("Park Lab"));
        QTRY_COMPARE(text("pathAssignmentBanner"), TextConstants::licensureOnly("Assign"));
        // Choosing a pathologist with nothing to warn about must also clear the banner left by the
        // previous choice.
        choose("Dr. Ada Lind");
        QTRY_COMPARE(text("pathAssignmentBanner"), QString());

        // Out of office: the first press is forced.
        choose("Dr. Dev Rao");
        QTRY_COMPARE(text("pathAssignmentBanner"), TextConstants::outOfOfficeOnly("Assign"));
        // One location: the field takes it without a dialog.
        tap(inTop<QLineEdit>("readingLocationField"));
        // A picker would have opened by the time the application is idle, so finding the dialog
        // still on top shows that none did.
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(dialog());
        QCOMPARE(text("readingLocationField"), QStringLiteral("Rao Lab"));

        // The threshold: the dialog stays with the banner, the next press is forced.
        choose("Dr. Finn Hale");
        // The comparison below does not wait, so the banner of the previous choice must have had
        // time to go.
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(text("pathAssignmentBanner"), QString());
        tap(inTop<QPushButton>("pathAssignmentAction"));
        QTRY_COMPARE(text("pathAssignmentBanner"), TextConstants::thresholdOnly("Assign"));
        QVERIFY(dialog());
        // The threshold reply records nothing; the assignment is stored only after the second,
        // forced press.
        QVERIFY(assigned().isEmpty());
        tap(inTop<QPushButton>("pathAssignmentAction"));
        QTRY_COMPARE(snack(), QStringLiteral("Case assigned successfully."));
        QCOMPARE(assigned().last().toObject().value("forceAssign").toBool(), true);

        // Out of office: the first press already goes forced.
        QTRY_VERIFY(!dialog());
        // The case screen is still open beneath the closed dialog, so its button is used directly.
        // The case now has a pathologist, which turns the title and the success message to
        // "reassign".
        tap(m_app->find<QToolButton>("caseAssemblyAssign"));
        QTRY_VERIFY(dialog());
        QCOMPARE(text("pathAssignmentTitle"), QStringLiteral("Reassign"));
        choose("Dr. Dev Rao");
        tap(inTop<QPushButton>("pathAssignmentAction"));
        QTRY_COMPARE(snack(), QStringLiteral("Case reassigned successfully."));
        QCOMPARE(assigned().last().toObject().value("pathUserId").toInteger(), 9004);
        QCOMPARE(assigned().last().toObject().value("forceAssign").toBool(), true);
    }

    // Covers a case that already has a pathologist: the current pair is filled in, changing just
    // the location is enough to enable the button, and a refusal leaves the case as it was.
    void reassignPreselectsAndFails()
    {
        // Reassign: the current pair leaves the button off until something changes.
        backend().store().insert("caseassembly/assignment", [&] {
            QJsonObject a = backend().store().value("caseassembly/assignment").toObject();
            QJsonArray p = a.value("pathologists").toArray();
            // The seventh record serves as a template, so the added pathologist keeps its
            // remaining fields. The new id and account are those of the case's current pair, which
            // is what lets the dialog fill in both fields.
            QJsonObject current = p.at(6).toObject();
            current.insert("PathUserID", 2001);
            current.insert("AccountID", 3001);
            current.insert("PathName", "Dr. Hana Quill");
            current.insert("AssociatedLocations", QJsonArray{QJsonObject{{"accountId", 3001},
                                                                         {"accountName", "Quill Lab"},
                                                                         {"accountType", "Hospital"},
                                                                         {"remoteLocationId", 0}},
                                                             QJsonObject{{"accountId", 3005},
                                                                         {"accountName", "Quill Annex"},
                                                                         {"accountType", "Hospital"},
                                                                         {"remoteLocationId", 0}}});
            p.append(current);
            a.insert("pathologists", p);
            return a;
        }());
        openAssignment("C24-501");
        QCOMPARE(text("pathAssignmentTitle"), QStringLiteral("Reassign"));
        QCOMPARE(text("pathologistField"), QStringLiteral("Dr. Hana Quill"));
        QCOMPARE(text("readingLocationField"), QStringLiteral("Quill Lab"));
        // dialog() is tested along with the button because actionEnabled() is false without a
        // dialog too.
        QTRY_VERIFY(dialog() && !actionEnabled());
        tap(inTop<QLineEdit>("readingLocationField"));
        QTRY_VERIFY(selection() && card("Quill Annex"));
        QVERIFY(card("Quill Lab")->property("selected").toBool());
        tap(card("Quill Annex"));
        QTRY_VERIFY(dialog());
        QTRY_VERIFY(actionEnabled());

        // A refusal: closed, "Case assign failed.", the case keeps its pathologist.
        backend().store().insert("caseassembly/assignment", [&] {
            QJsonObject a = backend().store().value("caseassembly/assignment").toObject();
            // Added after the dialog has loaded its data, so just the coming assignment is
            // affected.
            a.insert("refusingPathologists", QJsonArray{2001});
            return a;
        }());
        tap(inTop<QPushButton>("pathAssignmentAction"));
        QTRY_COMPARE(snack(), QStringLiteral("Case assign failed."));
        QTRY_VERIFY(!dialog());
        QCOMPARE(m_app->composition().get<CaseAssemblyAreaBloc>().loaded()->caseModel.pathologistId, 2001);
    }

    // Opens the dialog through its opener from the home screen, with no case screen involved, so
    // that the event's lock flag can be set directly.
    void lockedSelectionAndNoLocations()
    {
        SharedPref::instance().setModuleName(ModuleName::caseassembly);
        m_app->window().navigator().replaceAll(Routes::caseAssemblyHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        // A pathologist without reading locations: the field asks three times, then says so.
        QJsonObject a = backend().store().value("caseassembly/assignment").toObject();
        QJsonArray paths = a.value("pathologists").toArray();
        QJsonObject bare = paths.at(0).toObject();
        // A copy of the first record under an id of its own, added beside the original so that the
        // other pathologists stay as they were.
        bare.insert("PathUserID", 9010);
        bare.insert("PathName", "Dr. Ivo Bare");
        bare.insert("AssociatedLocations", QJsonArray());
        paths.append(bare);
        a.insert("pathologists", paths);
        backend().store().insert("caseassembly/assignment", a);

        auto& opener = m_app->composition().get<PathAssignmentOpener>();
        ShowPathAssignmentDialogEvent e;
        e.caseId = "9502";
        e.action = "Assign";
        e.lockSelection = true;
        opener.show(e, &m_app->window());
        QTRY_VERIFY(dialog());
        // A field that opens its picker looks like a field to tap (white); a locked one is grey.
        const auto fill = [this](const char* name) {
            // Samples the fill 8 pixels in from the right edge at half height, clear of the border
            // and of text that starts at the left. An image of 300 by 36 is read at (292, 18).
            auto* field = inTop<QLineEdit>(name);
            const QImage drawn = field->grab().toImage();
            return QColor(drawn.pixel(drawn.width() - 8, drawn.height() / 2));
        };
        QCOMPARE(fill("pathologistField"), Theme::fieldGrey);
        // Locked: enabled, the fields ignore taps, a press with no location does nothing.
        QVERIFY(actionEnabled());
        tap(inTop<QLineEdit>("pathologistField"));
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(dialog());
        // Requests are counted rather than assumed to be zero, and the second count is taken when
        // the application is idle, so a request sent late would still be noticed.
        const int before = int(backend().requestsTo("/api/v1/caseassembly/assigncase").size());
        tap(inTop<QPushButton>("pathAssignmentAction"));
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(int(backend().requestsTo("/api/v1/caseassembly/assigncase").size()), before);
        dialog()->closeRoute();

        // The same event is shown again with just the lock lifted, so the differences in the
        // fields come from that flag.
        e.lockSelection = false;
        opener.show(e, &m_app->window());
        QTRY_VERIFY(dialog());
        QCOMPARE(fill("pathologistField"), QColor(Qt::white));
        QCOMPARE(fill("readingLocationField"), QColor(Qt::white));
        QVERIFY(inTop<QLineEdit>("pathologistField")->height() >= 36);
        tap(inTop<QLineEdit>("pathologistField"));
        QTRY_VERIFY(selection() && card("Dr. Ivo Bare"));
        tap(card("Dr. Ivo Bare"));
        QTRY_VERIFY(dialog());
        tap(inTop<QLineEdit>("readingLocationField"));
        // The message appears as the placeholder, so the field's text stays empty and no location
        // counts as chosen. The wait has to cover all three attempts.
        QTRY_COMPARE_WITH_TIMEOUT(inTop<QLineEdit>("readingLocationField")->placeholderText(),
                                  QStringLiteral("No reading location available"), 5000);
        QVERIFY(dialog());
        // Without the lock, a missing location keeps the button off; in the locked dialog above it
        // was enabled with no location.
        QVERIFY(!actionEnabled());
    }

    // Two edges of the opener: a case with no pathologist to offer gives a message instead of a
    // dialog, and a dialog closed before its reply arrives must not take the outcome message with
    // it.
    void nobodyToOfferAndClosingInFlight()
    {
        SharedPref::instance().setModuleName(ModuleName::caseassembly);
        m_app->window().navigator().replaceAll(Routes::caseAssemblyHome);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        auto& opener = m_app->composition().get<PathAssignmentOpener>();
        ShowPathAssignmentDialogEvent e;
        e.caseId = "999";
        e.action = "Assign";
        opener.show(e, &m_app->window());
        QTRY_COMPARE(snack(), QStringLiteral("No Pathologist found"));
        QVERIFY(!dialog());

        // Closed while the assignment is out: the reply lands on nothing.
        e.caseId = "9502";
        opener.show(e, &m_app->window());
        QTRY_VERIFY(dialog());
        tap(inTop<QLineEdit>("pathologistField"));
        QTRY_VERIFY(selection() && card("Dr. Ada Lind"));
        tap(card("Dr. Ada Lind"));
        QTRY_VERIFY(actionEnabled());
        // The delay holds back a single reply for half a second, which leaves time to close the
        // dialog while the request is still out.
        backend().setFault("/api/v1/caseassembly/assigncase", fake::Fault{.delayMs = 500, .remaining = 1});
        // Taken before the press, because the loading overlay may then be on top and dialog()
        // would give null. QPointer turns null by itself if the view is destroyed.
        QPointer<PathAssignmentView> view = dialog();
        tap(inTop<QPushButton>("pathAssignmentAction"));
        view->closeRoute();
        QTRY_VERIFY(!dialog());
        QTRY_COMPARE(snack(), QStringLiteral("Case assigned successfully."));
    }

    // The dialog and its pickers stand on a card of their own (a shadow, the title on the blue
    // band at the card's top), and the pickers leave the case screen's header uncovered, so their
    // titles never read as part of the page behind the white barrier.
    // Long names stay in their third of the list (two lines at most, cut with an ellipsis): no card
    // is pushed out of sight beside the list, which does not scroll sideways.
    void longNamesStayInTheirColumns_data()
    {
        // The columns are matched by position, so each row must give the grouping flag first and
        // then the labels, as the fetches in the test expect.
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<QStringList>("labels");
        const QString longName =
            QStringLiteral("Northwestern Memorial Hospital Department of Pathology and Laboratory");
        QTest::newRow("short names") << false
                                     << QStringList{QStringLiteral("Dr. Eva Moss"),
                                                    QStringLiteral("Dr. Ada Lind"),
                                                    QStringLiteral("Rao Lab")};
        QTest::newRow("one long name")
            << false << QStringList{longName, QStringLiteral("Dr. Ada Lind"), QStringLiteral("Rao Lab")};
        // In a button's text a single ampersand marks a shortcut letter and is not drawn, so names
        // containing one show whether they reach the screen as written.
        QTest::newRow("an ampersand")
            << false
            << QStringList{QStringLiteral("Smith & Jones Lab"), QStringLiteral("R&D Pathology"),
                           QStringLiteral("Rao Lab")};
        QTest::newRow("long names in every column, grouped")
            << true
            << QStringList{longName, QStringLiteral("St. Mary Regional Medical Center Pathology Services"),
                           QStringLiteral("Rao Lab"),
                           QStringLiteral("Supercalifragilisticexpialidocious-Pathology-Group-Long")};
    }
    void longNamesStayInTheirColumns()
    {
        QFETCH(bool, grouped);
        QFETCH(QStringList, labels);
        QList<SelectionDialog::Item> items;
        // The items share one group, so the grouped row lays its cards out under a single heading
        // and still has to fit four names into three columns.
        for (const QString& label : labels)
            items.append({label, QStringLiteral("North")});
        // The picker is built directly, with nothing preselected and empty values for the last two
        // arguments, so the layout is tested without any back end data.
        auto* picker = new SelectionDialog(&m_app->window(), QStringLiteral("Select Reading Location"), items,
                                           std::nullopt, grouped, {}, {});
        picker->showRoute();
        QTRY_VERIFY(selection() == picker && picker->isVisible());
        QTRY_COMPARE(cards().size(), labels.size());
        // Positions are read once the application is idle, so that they come from the finished
        // layout.
        QVERIFY(m_app->waitUntilIdle());
        auto* scroll = picker->findChild<QScrollArea*>("selectionScroll");
        QVERIFY(scroll);
        const int visible = scroll->viewport()->width();
        if (grouped)
            saveArtefact(picker->panel()->grab(), QStringLiteral("selection_long_names"));
        for (QPushButton* card : cards()) {
            // Coordinates are relative to the visible part of the list. QRect::right() is left +
            // width - 1, so a card at 400 with width 200 ends at 599 and just fits a viewport of
            // 600.
            const QRect at(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size());
            QVERIFY2(at.left() >= 0 && at.right() < visible, qPrintable(QStringLiteral("%1 at %2..%3 of %4")
                                                                            .arg(card->toolTip())
                                                                            .arg(at.left())
                                                                            .arg(at.right())
                                                                            .arg(visible)));
            // A text with neither a line break nor an ellipsis claims to be the whole name, so it
            // must match the tool tip exactly; shortened texts are held to the line and width
            // limits below.
            if (!card->text().contains(QLatin1Char('\n')) && !card->text().contains(QChar(0x2026)))
                QCOMPARE(shownText(card), card->toolTip()); // a name shown whole, as written
            const QStringList lines = card->text().split(QLatin1Char('\n'));
            QVERIFY(lines.size() <= 2);
            for (const QString& line : lines)
                QVERIFY2(card->fontMetrics().horizontalAdvance(line) <= card->width(), qPrintable(line));
        }
    }

    void dialogsStandOnACard()
    {
        openAssignment("C24-502");
        // Finds the two parts to check from the title alone: the panel of the route on top, and
        // the band as the title's direct parent.
        const auto cardOf = [](QWidget* title) {
            QWidget* panel = OverlayDialog::topRoute(title)->panel();
            QWidget* band = title->parentWidget();
            return std::pair{panel, band};
        };
        auto [panel, band] = cardOf(inTop<QLabel>("pathAssignmentTitle"));
        QVERIFY(qobject_cast<QGraphicsDropShadowEffect*>(panel->graphicsEffect()));
        QCOMPARE(band->objectName(), QStringLiteral("dialogTitleBar"));
        QCOMPARE(band->parentWidget(), panel);
        // One pixel is allowed for a border above the band.
        QVERIFY(band->y() <= 1);
        saveArtefact(m_app->window().screen()->grabWindow(m_app->window().winId()), "path_assignment_card");

        QWidget* header = m_app->find<QWidget>("caseAssemblyHeader");
        QVERIFY(header);
        // The mapped point is the first row below the header. A header at 0 with height 60 gives
        // 60, so a picker that starts at 60 touches it without covering it.
        const int headerBottom = header->mapTo(&m_app->window(), QPoint(0, header->height())).y();
        // Run for both pickers while each is on top; it waits for the picker itself, so it can
        // follow the tap directly.
        const auto checkPicker = [&](const QString& shot) {
            QTRY_VERIFY(selection());
            auto [picker, pickerBand] = cardOf(inTop<QLabel>("selectionTitle"));
            QVERIFY(qobject_cast<QGraphicsDropShadowEffect*>(picker->graphicsEffect()));
            QCOMPARE(pickerBand->objectName(), QStringLiteral("dialogTitleBar"));
            const int top = picker->mapTo(&m_app->window(), QPoint(0, 0)).y();
            QVERIFY2(
                top >= headerBottom,
                qPrintable(QStringLiteral("picker top %1, header bottom %2").arg(top).arg(headerBottom)));
            if (QGuiApplication::platformName() == QLatin1String("xcb"))
                QTest::qWait(300); // the display shows the new route a frame later
            saveArtefact(m_app->window().screen()->grabWindow(m_app->window().winId()), shot);
        };
        tap(inTop<QLineEdit>("pathologistField"));
        checkPicker(QStringLiteral("path_assignment_pathologists"));
        // A failed check inside the lambda returns from the lambda alone, so the test has to stop
        // here itself instead of going on with a picker that may not be there.
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(card("Dr. Eva Moss"));
        tap(card("Dr. Eva Moss"));
        QTRY_VERIFY(dialog());
        tap(inTop<QLineEdit>("readingLocationField"));
        checkPicker(QStringLiteral("path_assignment_reading_locations"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestPathAssignment)
#include "tst_path_assignment.moc"
