// The grossing station as a technician meets it: the home's scan and its outcomes, the jar
// picker, the grossing screen's header, counters and panels, leaving, printing and the error
// view, through the real widgets against the fake back end.
#include "AppHarness.h"
#include "MemoryStorage.h"
#include "UiTestSupport.h"
#include "app/services/SessionHooks.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "routes/MasterDataRoutes.h"
#include "utils/Async.h"
#include "utils/BarcodeBuffer.h"
#include "utils/Clock.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/StreamManager.h"
#include "utils/Utils.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/grossing_module/grossing/GrossingView.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/grossing_module/grossing_area/fields/CassetCounterWidget.h"
#include "view/grossing_module/home/HomeView.h"
#include "view/grossing_module/home/JarPopUp.h"
#include "view/grossing_module/home/bloc/HomeBloc.h"
#include "view/printing/bloc/PrintingBloc.h"
#include "view/shell/Navigator.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using test::tap;

using namespace test;
using namespace Qt::StringLiterals;

namespace {

const QString kScan = u"/api/v2/scanjarlabel"_s;
const QString kLoad = u"/api/v2/loadgrossingdetails"_s;
const QString kSave = u"/api/v2/savegrossingdetails"_s;
const QString kAudit = u"/api/v1/microtomy/recordaudit"_s;

class AlwaysOnline final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

UserModel demoUser(const QString& displayName = u"Demo, Setup"_s)
{
    UserModel user;
    user.userId = 1010;
    user.organizationId = 1001;
    user.firstName = u"Setup"_s;
    user.lastName = u"Demo"_s;
    user.formattedDisplayName = displayName;
    user.organizationName = u"Demo Lab"_s;
    for (qint64 id : {2101, 2102}) {
        UserLocationModel location;
        location.organizationId = 1001;
        location.accountId = id;
        user.locations.append(location);
    }
    return user;
}

} // namespace

class TestGrossingHome : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    MemoryStorage m_storage;
    AlwaysOnline m_online;

    fake::FakeBackend& backend() { return m_app->backend().backend(); }
    Navigator& nav() { return m_app->window().navigator(); }
    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    bool showsText(const QString& text)
    {
        // The routes are children of the window too.
        for (QLabel* label : m_app->window().findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }
    int scans() { return int(backend().requestsTo(kScan).size()); }
    void scanWithScanner(const QString& code)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &m_app->window();
        QTest::keyClicks(target, code);
        QTest::keyClick(target, Qt::Key_Return);
    }
    void openHome()
    {
        nav().replaceAll(Routes::home);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        QTRY_VERIFY(find<QLabel>("grossingHomeUserName") &&
                    find<QLabel>("grossingHomeUserName")->isVisible());
    }
    // Opens the grossing screen for a jar label through the home's scanner.
    void openJar(const QString& label)
    {
        scanWithScanner(label);
        QTRY_COMPARE(nav().currentRoute(), Routes::grossing);
        QTRY_VERIFY(find<QWidget>("grossingAreaWidget") && find<QWidget>("grossingAreaWidget")->isVisible());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
    }
    QString cardTitle(const QString& key)
    {
        auto* b = find<QPushButton>("grossing" + key + "Title");
        return b && b->isVisible() ? b->text() : QString();
    }
    void leaveToHome()
    {
        tap(find<QToolButton>("grossingHomeButton"));
        QTRY_COMPARE(nav().currentRoute(), Routes::home);
    }
    // The grossing configuration of the Surgical jars, with another form layout.
    void useLayout(const QString& text)
    {
        QJsonArray configs = backend().store().value(fake::masterdata::kCaseTypeConfigs).toArray();
        for (qsizetype i = 0; i < configs.size(); ++i) {
            QJsonObject c = configs[i].toObject();
            if (c["caseType"] == u"Surgical"_s && c["status"] == u"Grossing"_s && c["labAccountId"] == 2101) {
                c["jsonConfig"] = text;
                configs[i] = c;
            }
        }
        backend().store().insert(fake::masterdata::kCaseTypeConfigs, configs);
    }
    OverlayDialog* top() { return OverlayDialog::topRoute(&m_app->window()); }
    // The shown button of that name (closed popups may linger until deleted).
    QPushButton* visibleButton(const QString& name)
    {
        for (QPushButton* b : m_app->window().findChildren<QPushButton*>(name))
            if (b->isVisible())
                return b;
        return nullptr;
    }
    GrossingBloc& get() { return m_app->composition().get<GrossingBloc>(); }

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
    }
    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_app->screen().soundsUnderWay() == 0, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 10000);
        QVERIFY(m_app->waitUntilIdle());
        m_app.reset();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
    }

    // A scanner on X with no field focused: the label reaches the back end as its keys typed it.
    void xScannerKeepsCapitals()
    {
        openHome();
        m_app->window().setFocus();
        test::wedgeScan(&m_app->window(), u"Ab-12;Cd"_s, test::WedgeStyle::shiftUpEarly);
        QTRY_COMPARE(scans(), 1);
        QCOMPARE(backend().lastRequestTo(kScan)->json()["scanData"].toString(), u"Ab-12;Cd"_s);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
    }

    void aScannedJarOpensTheScreenAndHomeGoesBack()
    {
        result(SessionManager::instance().setAutoSaveInSeconds(u"300"_s)); // the auto-save check runs
        openHome();
        m_app->saveScreenshot("grossing_home");
        openJar(u"S26-2001:A"_s);
        QCOMPARE(backend().lastRequestTo(kScan)->json()["scanData"].toString(), u"S26-2001;A"_s);
        QCOMPARE(backend().lastRequestTo(kLoad)->bodyKeys(),
                 (QStringList{"caseId", "labOrgId", "labAccountId", "sequence", "modifiedBy"}));
        QTRY_COMPARE(find<QLabel>("grossingAccession")->text(), u"S26-2001"_s);
        QCOMPARE(find<QLabel>("grossingPatientName")->text(), u"DOE, JANE"_s);
        QCOMPARE(find<QLabel>("grossingSiteName")->text(), u"Colon, right"_s);
        QCOMPARE(find<QLabel>("grossingJars")->text(), u"Jar(s): A, B, C"_s);
        QTRY_COMPARE(cardTitle("CaseNotes"), u"Case Notes (1)"_s);
        QCOMPARE(cardTitle("CaseTags"), u"Case Tags (1)"_s);
        QCOMPARE(cardTitle("AudioFiles"), u"Audio Files (2)"_s);
        QCOMPARE(cardTitle("Images"), u"Images (1)"_s);
        QTRY_VERIFY(find<QToolButton>("grossingPrintButton") &&
                    find<QToolButton>("grossingPrintButton")->isVisible());
        // A print button that works shows a plain printer: no stroke crosses it out (the empty
        // corner left of the paper stays the header's blue).
        auto* print = find<QToolButton>("grossingPrintButton");
        QVERIFY(print->isEnabled());
        const QImage printDrawn = print->grab().toImage();
        const QPoint iconAt((print->width() - print->iconSize().width()) / 2,
                            (print->height() - print->iconSize().height()) / 2);
        for (double t = 2.5; t <= 5.5; t += 0.5) {
            const QPoint p = iconAt + QPoint(int(t * print->iconSize().width() / 24),
                                             int(t * print->iconSize().height() / 24));
            QVERIFY2(QColor(printDrawn.pixel(p)).lightness() < 150, qPrintable(QString::number(t)));
        }
        QVERIFY(find<QToolButton>("grossingRecordButton")); // the organisation records audio
        // The description starts from the site's default template, its placeholder filled.
        QTRY_COMPARE(m_app->composition().get<GrossingAreaBlocSeam>().loadedState()->grossDescriptionText,
                     u"Received in formalin labelled Colon, right."_s);
        m_app->saveScreenshot("grossing_screen");

        // Copying the accession number.
        tap(find<QLabel>("grossingAccession"));
        QCOMPARE(QGuiApplication::clipboard()->text(), u"S26-2001"_s);
        QTRY_VERIFY(showsText(u"Accession Number Copied to Clipboard"_s));

        // Another panel hides the form's actions and the counters; the home button stays.
        tap(find<QToolButton>("verificationNav_1")); // the bar's second place: case information
        QTRY_VERIFY(!find<QWidget>("grossingAreaWidget"));
        QVERIFY(!find<QToolButton>("grossingPrintButton"));
        QVERIFY(!find<QWidget>("grossingCounters")->isVisible());
        QVERIFY(find<QToolButton>("grossingHomeButton"));
        m_app->saveScreenshot("grossing_case_information");

        // Nothing edited: home goes straight back, and the screen's timers go with it.
        auto* view = find<GrossingView>("grossingView");
        QList<QPointer<QTimer>> timers;
        for (QTimer* t : view->timers())
            timers << t;
        QCOMPARE(timers.size(), 3);
        for (const auto& t : timers)
            QTRY_VERIFY(t && t->isActive());
        leaveToHome();
        QTRY_VERIFY(!find<GrossingView>("grossingView"));
        for (const auto& t : timers)
            QVERIFY(!t);
        QTRY_VERIFY(get().loaded() && get().loaded()->materialInfo.isEmpty());
    }
    void homeOutcomes()
    {
        openHome();
        scanWithScanner(u"S26-9999:A"_s);
        QTRY_VERIFY(showsText(HomeBloc::kNoRecords));
        scanWithScanner(u"S26-2003:A"_s);
        QTRY_VERIFY(showsText(HomeBloc::kNotInGrossingStage));
        scanWithScanner(u"S26-2002:A"_s);
        QTRY_VERIFY(showsText(HomeBloc::notEnabledMessage(u"Non-Gyn Cytology"_s)));
        QTest::keyClick(top(), Qt::Key_Escape);
        QTRY_VERIFY(!top());

        // Two failed look-ups say so twice.
        backend().setFault(kScan, {.status = 500});
        int invalid = 0;
        QTimer watch;
        bool was = false;
        connect(&watch, &QTimer::timeout, this, [&] {
            const bool now = showsText(HomeBloc::kInvalidMaterial);
            if (now && !was)
                ++invalid;
            was = now;
        });
        watch.start(5);
        scanWithScanner(u"X1"_s);
        QTRY_COMPARE(invalid, 1);
        // The second bar replaces the first.
        for (QLabel* l : m_app->window().findChildren<QLabel*>())
            if (l->text() == HomeBloc::kInvalidMaterial)
                l->setText(QString());
        was = false;
        scanWithScanner(u"X2"_s);
        QTRY_COMPARE(invalid, 2);
        backend().clearFaults();

        // Previous stage open, override allowed: question, reason, then the screen; the reason
        // dialog records the audit.
        scanWithScanner(u"S26-2004:A"_s);
        QTRY_VERIFY(find<QPushButton>("popupAction_0"));
        tap(find<QPushButton>("popupAction_0"));
        QTRY_VERIFY(find<QPlainTextEdit>("reasonField"));
        find<QPlainTextEdit>("reasonField")->setPlainText(u"Supervisor approved"_s);
        tap(find<QPushButton>("reasonDone"));
        QTRY_COMPARE(nav().currentRoute(), Routes::grossing);
        QTRY_COMPARE(backend().requestsTo(kAudit).size(), 1);
        QVERIFY(backend().lastRequestTo(kAudit)->json()["actionPerformed"].toString().contains(
            u"Skipped Previous State Validation at Grossing (Jar S26-2004 A)"_s));
        QTRY_VERIFY(find<QToolButton>("grossingHomeButton"));
        leaveToHome();
    }

    void refusedOverrideAndIgnoredScans()
    {
        fake::masterdata::removeExtAttribute(backend(), 1001,
                                             u"QuorvexPlus.OverridePreviousStateValidation"_s);
        openHome();
        scanWithScanner(u"S26-2004:A"_s);
        QTRY_VERIFY(showsText(HomeBloc::kCompletePreviousStage));
        const int sent = scans();
        // Under a dialog, under the loading overlay and into the focused field: the listener drops
        // the code (the field takes it as typed).
        Utils::setPopupOpen(true);
        scanWithScanner(u"S26-2001:A"_s);
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(scans(), sent);
        Utils::setPopupOpen(false);
        m_app->screen().showLoader();
        scanWithScanner(u"S26-2001:A"_s);
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(scans(), sent);
        m_app->screen().closeLoader();
        auto* field = find<QLineEdit>("grossingScanField");
        // The messages' sounds left no window active here; a user clicks back in.
        m_app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->window()));
        tap(field);
        QTRY_VERIFY(field->hasFocus());
        scanWithScanner(u"S26-9999:Z"_s);
        QTRY_COMPARE(scans(), sent + 1);
        QCOMPARE(backend().lastRequestTo(kScan)->json()["scanData"].toString(), u"S26-9999:Z"_s);
        QTRY_VERIFY(showsText(HomeBloc::kNoRecords));
    }

    void longNames_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("shown");
        QTest::newRow("38 whole") << 38 << 38;
        QTest::newRow("39 cut") << 39 << 37;
    }
    void longNames()
    {
        QFETCH(int, length);
        result(SessionManager::instance().setUserDetails(demoUser(QString(length, u'N'))));
        openHome();
        QFETCH(int, shown);
        QTRY_COMPARE(find<QLabel>("grossingHomeUserName")->text().size(), qsizetype(shown));
    }

    void pickerOpensTheChosenJar()
    {
        openHome();
        scanWithScanner(u"S26-2001"_s);
        QTRY_VERIFY(qobject_cast<JarPopUp*>(top()));
        auto* picker = qobject_cast<JarPopUp*>(top());
        QCOMPARE(picker->tiles().size(), 3);
        QCOMPARE(picker->highlighted(), 0);
        // Jar B is completed: only its tile carries the tick.
        QVERIFY(picker->tiles().at(1)->findChild<QLabel*>("jarPopUpTick"));
        QVERIFY(!picker->tiles().at(0)->findChild<QLabel*>("jarPopUpTick"));
        QVERIFY(showsText(u"Select a Jar (3)"_s));
        QVERIFY(Utils::isPopupOpen());
        m_app->saveScreenshot("grossing_jar_picker");
        tap(picker->tiles().at(2));
        QTRY_COMPARE(nav().currentRoute(), Routes::grossing);
        QTRY_VERIFY(find<QLabel>("grossingSiteName") &&
                    find<QLabel>("grossingSiteName")->text() == u"Rectum"_s);
        QVERIFY(!Utils::isPopupOpen());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        leaveToHome();
    }

    // The suggested jar of a long case is scrolled into view: Enter opens the jar the user sees.
    void pickerShowsTheSuggestedJar_data()
    {
        QTest::addColumn<int>("completed");
        QTest::newRow("none completed") << 0;
        QTest::newRow("25 of 30 completed") << 25;
    }
    void pickerShowsTheSuggestedJar()
    {
        QFETCH(int, completed);
        openHome();
        JarPickerFlow::Request request;
        for (int i = 0; i < 30; ++i) {
            JarDetailsModel jar;
            jar.accessionNumber = u"S26-2001"_s;
            jar.sequenceLabel = QString::number(i + 1);
            jar.specimenStatus = i < completed ? u"Grossing Completed"_s : u"Grossing"_s;
            request.jars.append(jar);
        }
        JarPopUp* picker = JarPopUp::open(&m_app->window(), request);
        QTRY_VERIFY(picker->isVisible());
        QCOMPARE(picker->highlighted(), completed);
        QPushButton* tile = picker->tiles().at(completed);
        QTRY_COMPARE(QApplication::focusWidget(), tile);
        auto* scroll = qobject_cast<QScrollArea*>(tile->parentWidget()->parentWidget()->parentWidget());
        QVERIFY(scroll);
        QTRY_VERIFY(scroll->viewport()->rect().contains(
            QRect(tile->mapTo(scroll->viewport(), QPoint(0, 0)), tile->size())));
        QTest::keyClick(picker, Qt::Key_Escape);
        QTRY_VERIFY(!top());
    }

    // A label scanned while a dialog is open on the station presses nothing in it: the Enter that
    // ends the code leaves the focused jar tile or tag alone (the station drops the code itself).
    // A person's Enter a moment later still presses it.
    void aScanPressesNothingInADialog_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("jar picker") << u"picker"_s;
        QTest::newRow("case tags") << u"tags"_s;
    }
    void aScanPressesNothingInADialog()
    {
        QFETCH(QString, dialog);
        ManualClock clock;
        Utils::setClock(&clock);
        const auto restore = qScopeGuard([] { Utils::setClock(nullptr); });
        openHome();
        const auto tagsEdited = [this] { return visibleButton(u"caseTagsSave"_s) != nullptr; };
        if (dialog == u"picker"_s) {
            scanWithScanner(u"S26-2001"_s);
            QTRY_VERIFY(qobject_cast<JarPopUp*>(top()));
            QTRY_COMPARE(QApplication::focusWidget(), qobject_cast<JarPopUp*>(top())->tiles().at(0));
        } else {
            openJar(u"S26-2001:A"_s);
            tap(find<QPushButton>("grossingCaseTagsTitle"));
            QTRY_VERIFY(top() && top()->objectName() == u"caseTagsDialog"_s);
            QTRY_VERIFY(QApplication::focusWidget() &&
                        QApplication::focusWidget()->objectName().startsWith(u"caseTagValue_"_s));
            QVERIFY(!tagsEdited());
        }
        const QPointer<OverlayDialog> open = top();
        const QPointer<QWidget> focused = QApplication::focusWidget();
        const QString route = nav().currentRoute();
        const qsizetype loads = backend().requestsTo(kLoad).size();

        test::wedgeScan(focused, u"S26-2001:C"_s, test::WedgeStyle::plain, clock.nowMs());
        QCoreApplication::processEvents();
        QVERIFY(open && top() == open);
        QVERIFY(focused && QApplication::focusWidget() == focused);
        QCOMPARE(nav().currentRoute(), route);
        QCOMPARE(backend().requestsTo(kLoad).size(), loads);
        QVERIFY(!tagsEdited());

        clock.advance(BarcodeBuffer::kGapMs + 100);
        QTest::keyClick(focused, Qt::Key_Return);
        if (dialog == u"picker"_s) {
            QTRY_COMPARE(nav().currentRoute(), Routes::grossing);
            QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        } else {
            QTRY_VERIFY(tagsEdited());
            QTest::mouseClick(find<QWidget>("caseTagsClose"), Qt::LeftButton);
            QTRY_VERIFY(!top());
        }
        leaveToHome();
    }

    void countersShowNinetyNinePlus()
    {
        QJsonArray cases = backend().store().value("grossing/cases").toArray();
        QJsonObject first = cases[0].toObject();
        QJsonArray notes;
        for (int i = 0; i < 101; ++i)
            notes.append(first["caseNotes"].toArray().at(0));
        first["caseNotes"] = notes;
        cases[0] = first;
        backend().store().insert("grossing/cases", cases);
        openHome();
        openJar(u"S26-2001:A"_s);
        QTRY_COMPARE(cardTitle("CaseNotes"), u"Case Notes (99+)"_s);
        leaveToHome();
        // An organisation without tags for the case type shows no tags card.
        openJar(u"S26-2005:1"_s);
        QTRY_COMPARE(cardTitle("CaseNotes"), u"Case Notes (0)"_s);
        QTRY_VERIFY(showsText(u"Case is not in Grossing stage."_s));
        leaveToHome();
    }

    void noOrganisationTagsNoTagsCard()
    {
        QJsonArray kept;
        for (const QJsonValue& entry : backend().store().value(fake::masterdata::kOrgTags).toArray())
            if (entry["caseType"].toString() != u"Surgical"_s)
                kept.append(entry);
        backend().store().insert(fake::masterdata::kOrgTags, kept);
        openHome();
        openJar(u"S26-2001:A"_s);
        QTRY_COMPARE(cardTitle("CaseNotes"), u"Case Notes (1)"_s);
        QVERIFY(!find<QWidget>("grossingCaseTagsCard"));
        leaveToHome();
    }

    // The form laid out from the jar's case type configuration: column shares, row flex, the
    // site-not-submitted child dropped when hidden, the margin box reaching the form and the save.
    void configuredFormLayoutAndSimpleFields()
    {
        const QString layout = uR"({"desktop": [
            {"column": [{"heading": "Rule Outs", "key": "RuleOuts", "formFieldType": "text"},
                        {"heading": "Margin", "key": "margin", "formFieldType": "checkBox", "mandatory": true},
                        {"heading": "Color", "key": "Color", "formFieldType": "radioPopUp"}]},
            {"column": [{"heading": "Site", "key": "siteRow", "formFieldType": "row", "children": [
                {"heading": "Notes", "key": "notes", "formFieldType": "text"},
                {"heading": "Not Submitted", "key": "SiteNotSubmitted", "formFieldType": "checkBox"},
                {"heading": "Procedure", "key": "procedure", "formFieldType": "text"}]},
                        {"heading": "Core Lengths", "key": "coreLengths", "formFieldType": "prostateDimensions"},
                        {"heading": "Fragments", "key": "fragments", "formFieldType": "fragmentCounter"}]},
            {"column": []},
            {"row": [{"heading": "R1", "key": "r1", "formFieldType": "text"},
                     {"heading": "R2", "key": "r2", "formFieldType": "heading"},
                     {"heading": "R3", "key": "r3", "formFieldType": "card"},
                     {"heading": "R4", "key": "r4", "formFieldType": "keyValue"}]}]})"_s;
        useLayout(layout);
        // Colour options: inactive and nameless ones never show; the list follows SequenceOrder.
        QJsonArray attributes = backend().store().value(fake::masterdata::kOrgAttributes).toArray();
        const QList<std::tuple<QString, bool, int>> colours{
            {u"Grey"_s, false, 1}, {u""_s, true, 2}, {u"Tan"_s, true, 3}, {u"Brown"_s, true, 4}};
        for (const auto& [name, active, order] : colours)
            attributes.append(QJsonObject{{"AttributeType", "color"},
                                          {"AttributeName", name},
                                          {"AttributeContext", "Surgical"},
                                          {"IsActive", active},
                                          {"OrganizationId", 1001},
                                          {"SequenceOrder", order},
                                          {"value", name}});
        backend().store().insert(fake::masterdata::kOrgAttributes, attributes);
        openHome();
        openJar(u"S26-2001:A"_s);
        QTRY_VERIFY(find<QWidget>("grossingFormColumn0"));
        QCOMPARE(find<QWidget>("grossingFormColumn0")->property("share").toInt(), 2);
        QCOMPARE(find<QWidget>("grossingFormColumn1")->property("share").toInt(), 2);
        QCOMPARE(find<QWidget>("grossingFormColumn2")->property("share").toInt(), 3);
        QList<int> flex;
        for (QWidget* w :
             find<QWidget>("grossingFormRows")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            flex << w->property("flex").toInt();
        QCOMPARE(flex, (QList<int>{2, 2, 3, 3}));
        // The jar's rule-outs show under their heading, whatever the key's letter case.
        auto* ruleOuts = find<QWidget>("textWidget_RuleOuts")->findChild<QPlainTextEdit*>("textWidgetText");
        QVERIFY(ruleOuts->isReadOnly());

        const bool hidden = get().loaded()->hideSiteNotSubmitted.value_or(false);
        auto* row = find<QWidget>("grossingFormRow_siteRow");
        QCOMPARE(row->property("layoutNumber").toInt(), hidden ? 2 : 3);
        QCOMPARE(row->findChild<QWidget*>("checkBox_SiteNotSubmitted") != nullptr, !hidden);

        // The mandatory margin field reached the form; a tap sets the margin and marks it edited.
        auto& form = m_app->composition().get<GrossingAreaBloc>();
        QVERIFY(std::any_of(form.jsonConfigWidgets().begin(), form.jsonConfigWidgets().end(),
                            [](const FormFieldSetting& f) { return f.key == u"margin"_s; }));
        auto* box = find<QWidget>("checkBox_margin")->findChild<QToolButton*>("checkBoxBox");
        QTRY_COMPARE(form.loadedState()->color, std::optional<QString>(u"Tan"_s));
        QVERIFY(!form.loadedState()->isGrossingAreaEdited.value_or(false));
        const bool before = form.loadedState()->margin.value_or(false);
        tap(box);
        QTRY_COMPARE(form.loadedState()->margin, std::optional<bool>(!before));
        QCOMPARE(form.loadedState()->isGrossingAreaEdited, std::optional<bool>(true));
        QCOMPARE(box->text() == u"✓"_s, !before); // the check mark

        // The blank saved colour starts at the first active option without marking the form edited
        // (asserted above, before the margin tap); picking another colour reaches the form.
        auto* colour = find<QWidget>("radioField_Color")->findChild<QToolButton*>("radioFieldCard");
        QTRY_COMPARE(form.loadedState()->color, std::optional<QString>(u"Tan"_s));
        QCOMPARE(colour->property("value").toString(), u"Tan"_s);
        tap(colour);
        QTRY_VERIFY(top() && top()->findChild<QPushButton*>("pickerOption_1"));
        QCOMPARE(top()->findChild<QPushButton*>("pickerOption_0")->text(), u"Tan"_s);
        QVERIFY(!top()->findChild<QPushButton*>("pickerOption_2"));
        tap(top()->findChild<QPushButton*>("pickerOption_1"));
        QTRY_COMPARE(form.loadedState()->color, std::optional<QString>(u"Brown"_s));
        QTRY_VERIFY(!top());

        // Core lengths typed on the pad: the field drops the outer separators, the form keeps the text.
        auto* lengths =
            find<QWidget>("prostateLength_coreLengths")->findChild<QToolButton*>("prostateLengthField");
        QCOMPARE(lengths->text(), QString());
        tap(lengths);
        QTRY_VERIFY(top() && top()->findChild<QLineEdit*>("lengthPadField"));
        auto* pad = top()->findChild<QLineEdit*>("lengthPadField");
        QTRY_VERIFY(pad->hasFocus());
        QTest::keyClicks(pad, u",1.5,,2.0."_s);
        tap(top()->findChild<QWidget*>("lengthPadDone"));
        QTRY_COMPARE(lengths->text(), u"1.5,,2.0"_s);
        QCOMPARE(form.loadedState()->proStateTextControllersLength, std::optional<QString>(u",1.5,,2.0."_s));
        QTRY_VERIFY(!top());

        // Fragments: plus to three, dimensions of the third set through the form, minus empties them.
        auto* counter = find<QWidget>("fragmentCounter_fragments");
        auto* minus = counter->findChild<QToolButton*>("fragmentMinus");
        auto* plus = counter->findChild<QToolButton*>("fragmentPlus");
        QCOMPARE(counter->findChild<QToolButton*>("fragmentCount")->text(), u"1"_s);
        QVERIFY(!minus->isEnabled());
        tap(plus);
        tap(plus);
        QCOMPARE(form.loadedState()->fragmentCount, std::optional<QString>(u"3"_s));
        QTRY_VERIFY(counter->findChild<QWidget*>("fragmentRow_2"));
        GrossAreaDataEvent dims;
        QStringList fragmentLengths = *form.loadedState()->textControllersLength;
        fragmentLengths[2] = u"4.5"_s;
        dims.textControllersLength = fragmentLengths;
        form.grossAreaData(dims);
        QTRY_COMPARE(
            counter->findChild<QWidget*>("fragmentRow_2")->findChild<QLabel*>("fragmentBox_0")->text(),
            u"4.5"_s);
        tap(minus);
        QCOMPARE(form.loadedState()->fragmentCount, std::optional<QString>(u"2"_s));
        QCOMPARE(form.loadedState()->textControllersLength->at(2), QString());
        QTRY_VERIFY(!counter->findChild<QWidget*>("fragmentRow_2"));

        // Leaving with "Yes" saves the margin and the colour.
        tap(find<QToolButton>("grossingHomeButton"));
        QTRY_VERIFY(find<QPushButton>("popupAction_0"));
        tap(find<QPushButton>("popupAction_0"));
        QTRY_COMPARE(nav().currentRoute(), Routes::home);
        const QJsonObject info = backend().lastRequestTo(kSave)->json()["info"].toObject();
        QCOMPARE(info["siteMargins"].toBool(), !before);
        QCOMPARE(info["grossattr4"].toString(), u"Brown"_s);
        QCOMPARE(info["grossattr1"].toString(), u"2"_s);
    }

    // The cassette counter and the volume pad on a general cytology jar saved with no cassette.
    void cassetteCounterAndVolumeOnACytologyJar()
    {
        openHome();
        openJar(u"S26-3001:A"_s);
        auto& form = m_app->composition().get<GrossingAreaBloc>();
        auto* counter = find<QWidget>("cassetteCounter_cassettes");
        auto* title = counter->findChild<QLabel*>("cassetteTitle");
        auto* minus = counter->findChild<QToolButton*>("cassetteMinus");
        auto* plus = counter->findChild<QToolButton*>("cassettePlus");
        auto* count = counter->findChild<QToolButton*>("cassetteCount");
        // A submitted jar with no cassette starts with cassette 1, and that is no edit.
        QTRY_COMPARE(title->text(), u"Cassettes 0/1"_s);
        QCOMPARE(form.loadedState()->materialInfo.size(), 1);
        QCOMPARE(form.loadedState()->materialInfo[0].labelId, u"S26-3001-A-1"_s);
        QCOMPARE(form.loadedState()->cassetCount, u"1"_s);
        QVERIFY(!form.loadedState()->isGrossingAreaEdited.value_or(false));
        QVERIFY(!minus->isEnabled());
        QVERIFY(counter->findChild<QWidget*>("cassetteCard_0"));
        QCOMPARE(counter->findChild<QWidget*>("cassetteCard_0")->findChild<QLabel*>("cassetteName")->text(),
                 u"A1"_s);
        m_app->saveScreenshot("grossing_form_cytology");

        // Saved values that read "null" start empty; the volume comes from grossattr5.
        QCOMPARE(form.loadedState()->fixative, std::optional<QString>(QString()));
        auto* volume = find<QWidget>("numPadField_volume")->findChild<QToolButton*>("numPadFieldBox");
        QCOMPARE(volume->property("value").toString(), u"12.5"_s);
        tap(volume);
        QTRY_VERIFY(top() && top()->findChild<QLineEdit*>("numPadField"));
        auto* field = top()->findChild<QLineEdit*>("numPadField");
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, u"2.50"_s);
        tap(top()->findChild<QWidget*>("numPadDone"));
        QTRY_COMPARE(form.loadedState()->volume, std::optional<QString>(u"2.5"_s));
        QCOMPARE(volume->property("value").toString(), u"2.5"_s);
        QCOMPARE(form.loadedState()->isGrossingAreaEdited, std::optional<bool>(true));
        QTRY_VERIFY(!top());

        // Plus adds cassette 2 and hands the live cassettes to printing; a jar completed before
        // counts as not completed again (the number pad and minus leave that status).
        const_cast<GrossingLoaded*>(get().loaded())->specimenInfo.jarStatus = u"GROSSING COMPLETED"_s;
        tap(plus);
        QCOMPARE(get().loaded()->specimenInfo.jarStatus, QString());
        QTRY_COMPARE(title->text(), u"Cassettes 0/2"_s);
        QTRY_VERIFY(counter->findChild<QWidget*>("cassetteCard_1"));
        QCOMPARE(m_app->composition().get<PrintingBloc>().loaded()->cassettes->size(), 2);

        // The pad above 200 changes nothing and says so (the text has no "to").
        tap(count);
        QTRY_VERIFY(top() && top()->findChild<QLineEdit*>("numPadField"));
        field = top()->findChild<QLineEdit*>("numPadField");
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, u"250"_s);
        tap(top()->findChild<QWidget*>("numPadDone"));
        QTRY_VERIFY(showsText(u"Cassette count should be less than or equal 200."_s));
        QCOMPARE(count->text(), u"2"_s);
        QCOMPARE(form.loadedState()->materialInfo.size(), 2);
        QTRY_VERIFY(!top());

        // Minus removes cassette 2 from view; its record stays for the save.
        const_cast<GrossingLoaded*>(get().loaded())->specimenInfo.jarStatus = u"Grossing Completed"_s;
        tap(minus);
        QCOMPARE(get().loaded()->specimenInfo.jarStatus, u"Grossing Completed"_s);
        QTRY_COMPARE(title->text(), u"Cassettes 0/1"_s);
        QTRY_VERIFY(!counter->findChild<QWidget*>("cassetteCard_1"));
        QCOMPARE(form.loadedState()->materialInfo[1].status, u"deleted"_s);

        // The comment dialog closed with Escape changes nothing.
        const QList<CaseMaterialInfoModel> before = form.loadedState()->materialInfo;
        tap(counter->findChild<QWidget*>("cassetteCard_0")->findChild<QToolButton*>("cassetteCommentButton"));
        QTRY_VERIFY(top());
        const QPointer<OverlayDialog> dialog = top();
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog);
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(form.loadedState()->materialInfo, before);

        // No printer configured: the print button says so.
        tap(counter->findChild<QWidget*>("cassetteCard_0")->findChild<QToolButton*>("cassettePrintButton"));
        QTRY_VERIFY(showsText(u"Printer Not Configured!"_s));
        QTest::keyClick(top(), Qt::Key_Escape);
        QTRY_VERIFY(!top());

        // Saved on leaving: the volume and the one live cassette of two records.
        tap(find<QToolButton>("grossingHomeButton"));
        QTRY_VERIFY(top() && top()->findChild<QPushButton*>("popupAction_0"));
        tap(top()->findChild<QPushButton*>("popupAction_0"));
        QTRY_COMPARE(nav().currentRoute(), Routes::home);
        const QJsonObject body = backend().lastRequestTo(kSave)->json();
        QCOMPARE(body["info"]["grossattr5"].toString(), u"2.5"_s);
        QCOMPARE(body["info"]["cassetteCount"].toInt(), 1);
        QCOMPARE(body["cassetteInfo"].toArray().size(), 2);
    }

    // A pieces change asks before it rewrites the comments built from a pieces template.
    void piecesRewriteTemplatedCommentsOnlyWhenConfirmed()
    {
        openHome();
        openJar(u"S26-3005:A"_s);
        auto& form = m_app->composition().get<GrossingAreaBloc>();
        auto* pieces = find<QWidget>("numPadField_pieces")->findChild<QToolButton*>("numPadFieldBox");
        QCOMPARE(pieces->property("value").toString(), u"3"_s);
        QTRY_VERIFY(form.loadedState()->caseCommentsTemplateModel &&
                    !form.loadedState()->caseCommentsTemplateModel->isEmpty());
        auto comment = [&] { return form.loadedState()->materialInfo[0].materialDetails[0].comments; };
        QCOMPARE(comment(), u"3 pieces in jar, 1 in cassette"_s);
        auto enter = [&](const QString& value) {
            tap(pieces);
            QTRY_VERIFY(top() && top()->findChild<QLineEdit*>("numPadField"));
            auto* field = top()->findChild<QLineEdit*>("numPadField");
            QTRY_VERIFY(field->hasFocus());
            field->selectAll();
            QTest::keyClicks(field, value);
            tap(top()->findChild<QWidget*>("numPadDone"));
            QTRY_VERIFY(
                showsText(u"The cassette comment will be modified. Are you sure you want to proceed?"_s));
        };
        enter(u"7"_s);
        if (QTest::currentTestFailed())
            return;
        tap(visibleButton(u"popupAction_1"_s)); // No
        QTRY_VERIFY(!top());
        QCOMPARE(pieces->property("value").toString(), u"3"_s);
        QCOMPARE(comment(), u"3 pieces in jar, 1 in cassette"_s);
        QVERIFY(!form.loadedState()->isGrossingAreaEdited.value_or(false));

        enter(u"7"_s);
        if (QTest::currentTestFailed())
            return;
        tap(visibleButton(u"popupAction_0"_s)); // Yes
        QTRY_COMPARE(comment(), u"7 pieces in jar, 1 in cassette"_s);
        QCOMPARE(pieces->property("value").toString(), u"7"_s);
        QCOMPARE(form.loadedState()->pieces, std::optional<QString>(u"7"_s));
        QCOMPARE(form.loadedState()->isGrossingAreaEdited, std::optional<bool>(true));
        QTRY_VERIFY(find<QWidget>("cassetteCounter_cassettes")->findChild<QLabel*>("cassetteComment"));
        QCOMPARE(find<QWidget>("cassetteCounter_cassettes")->findChild<QLabel*>("cassetteComment")->toolTip(),
                 u"7 pieces in jar, 1 in cassette"_s);
        QCoreApplication::processEvents();
        m_app->saveScreenshot("grossing_form_dermatology");
        QTRY_VERIFY(!top());

        // Leaving with "No" keeps the jar as saved.
        tap(find<QToolButton>("grossingHomeButton"));
        QTRY_VERIFY(find<QPushButton>("popupAction_1"));
        tap(find<QPushButton>("popupAction_1"));
        QTRY_COMPARE(nav().currentRoute(), Routes::home);
    }

    // A Pieces field on a form of another case type shows the jar's pieces, and a save that
    // leaves it untouched keeps them.
    void piecesFieldOfAnyCaseTypeKeepsTheJarsPieces()
    {
        useLayout(uR"({"desktop": [{"column": [
            {"heading": "Pieces", "key": "pieces", "formFieldType": "textFieldPopUp", "mandatory": true}]}]})"_s);
        QJsonArray cases = backend().store().value(u"grossing/cases"_s).toArray();
        for (qsizetype i = 0; i < cases.size(); ++i) {
            QJsonObject c = cases[i].toObject();
            if (c["accessionNumber"] != u"S26-2001"_s)
                continue;
            QJsonArray jars = c["jars"].toArray();
            QJsonObject jar = jars[0].toObject();
            QJsonObject info = jar["specimenInfo"].toObject();
            info["pieces"] = u"5"_s;
            jar["specimenInfo"] = info;
            jars[0] = jar;
            c["jars"] = jars;
            cases[i] = c;
        }
        backend().store().insert(u"grossing/cases"_s, cases);
        openHome();
        openJar(u"S26-2001:A"_s);
        auto& form = m_app->composition().get<GrossingAreaBloc>();
        auto* pieces = find<QWidget>("numPadField_pieces")->findChild<QToolButton*>("numPadFieldBox");
        QCOMPARE(pieces->property("value").toString(), u"5"_s);
        QCOMPARE(form.loadedState()->pieces, std::optional<QString>(u"5"_s));
        QVERIFY(!form.loadedState()->isGrossingAreaEdited.value_or(false));
        // Another edit saves the jar.
        form.grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true});
        tap(find<QToolButton>("grossingHomeButton"));
        QTRY_VERIFY(top() && top()->findChild<QPushButton*>("popupAction_0"));
        tap(top()->findChild<QPushButton*>("popupAction_0"));
        QTRY_COMPARE(nav().currentRoute(), Routes::home);
        const QJsonObject body = backend().lastRequestTo(kSave)->json();
        QCOMPARE(body["info"]["pieces"].toString(), u"5"_s);
    }

    // From the home's scan to the finished jar: colour, fragments and cassettes changed on the
    // form, saved (the fake checks the body) and finished, which closes the screen.
    void endToEndColourFragmentsCassettesSaveAndFinish()
    {
        openHome();
        openJar(u"S26-3003:A"_s);
        auto& form = m_app->composition().get<GrossingAreaBloc>();
        // Start values of a gi histology_plus jar (its account reads dimensions short to long):
        // two fragments, one range row whose second fragment is emptied after the first frame.
        auto* fragments = find<QWidget>("fragmentCounter_fragments");
        QCOMPARE(fragments->findChild<QToolButton*>("fragmentCount")->text(), u"2"_s);
        QTRY_COMPARE(form.loadedState()->color, std::optional<QString>(u"Brown"_s));
        QTRY_COMPARE(form.loadedState()->textControllersLength->mid(0, 2), (QStringList{u"4"_s, QString()}));

        auto* colour = find<QWidget>("radioField_color")->findChild<QToolButton*>("radioFieldCard");
        // The picker opens once the organisation's options are in: tap until it does.
        QTRY_VERIFY([&] {
            if (!top())
                tap(colour);
            return top() && top()->findChild<QPushButton*>("pickerOption_0");
        }());
        QCOMPARE(top()->findChild<QPushButton*>("pickerOption_0")->text(), u"Tan"_s);
        tap(top()->findChild<QPushButton*>("pickerOption_0"));
        QTRY_COMPARE(form.loadedState()->color, std::optional<QString>(u"Tan"_s));
        QTRY_VERIFY(!top());
        tap(fragments->findChild<QToolButton*>("fragmentPlus"));
        QCOMPARE(form.loadedState()->fragmentCount, std::optional<QString>(u"3"_s));
        auto* counter = find<QWidget>("cassetteCounter_cassettes");
        tap(counter->findChild<QToolButton*>("cassettePlus"));
        QTRY_COMPARE(counter->findChild<QLabel*>("cassetteTitle")->text(), u"Cassettes 0/2"_s);

        // Save: the leave prompt's "Yes" is the save the screen offers until its own buttons.
        const GrossingLoaded open = *get().loaded();
        const std::optional<GrossingDetailsSaveModel> payload = result(form.saveGrossingDataPayload(open));
        QVERIFY(payload);
        SaveGrossingDetailsEvent save;
        save.request = *payload;
        save.jar = open.jarDetails;
        QVERIFY(result(form.saveGrossingDetails(save)));
        QJsonObject body = backend().lastRequestTo(kSave)->json();
        QCOMPARE(body["from"].toString(), u"save"_s);
        const QJsonObject info = body["info"].toObject();
        QCOMPARE(info["grossattr4"].toString(), u"Tan"_s);
        QCOMPARE(info["grossattr1"].toString(), u"3"_s);
        QCOMPARE(info["cassetteCount"].toInt(), 2);
        const QJsonArray cassettes = body["cassetteInfo"].toArray();
        QCOMPARE(cassettes.size(), 2);
        QCOMPARE(cassettes[1]["materialId"].toInt(), 0);
        QCOMPARE(cassettes[1]["sequence"].toInt(), 2);

        // Finish: saved as a finish, the completion message, and the screen closes.
        const std::optional<GrossingDetailsSaveModel> finish =
            result(form.saveGrossingDataPayload(*get().loaded(), true));
        QVERIFY(finish);
        SaveGrossingDetailsEvent done;
        done.request = *finish;
        done.isFinish = true;
        done.jar = get().loaded()->jarDetails;
        done.isAllCassetsVerified = true;
        detach(form.saveGrossingDetails(done), u"finish: "_s);
        // The case's only jar: the case moves on.
        QTRY_VERIFY(showsText(u"Data saved and case moved to the Processing status"_s));
        QTRY_COMPARE(nav().currentRoute(), Routes::home);
        body = backend().lastRequestTo(kSave)->json();
        QCOMPARE(body["from"].toString(), u"FinishCase"_s);
    }

    // The fragment count pad (Multiple, above 10, a number) and the dimension pad's canonical
    // decimals on a jar saved with "Multiple" fragments.
    void fragmentPadsOnAMultipleJar()
    {
        openHome();
        openJar(u"S26-3004:A"_s);
        auto& form = m_app->composition().get<GrossingAreaBloc>();
        auto* fragments = find<QWidget>("fragmentCounter_fragments");
        auto* count = fragments->findChild<QToolButton*>("fragmentCount");
        QCOMPARE(count->text(), u"Multiple"_s);
        QVERIFY(!fragments->findChild<QToolButton*>("fragmentMinus")->isEnabled());
        QVERIFY(!fragments->findChild<QWidget*>("fragmentRow_1"));
        // Fragment 2's saved length (grossattr7) is emptied while Multiple.
        QCOMPARE(form.loadedState()->textControllersLength->mid(0, 2), (QStringList{u"5"_s, QString()}));

        auto typeOnCountPad = [&](const QString& text) {
            tap(count);
            QTRY_VERIFY(top() && top()->findChild<QLineEdit*>("numPadField"));
            auto* field = top()->findChild<QLineEdit*>("numPadField");
            QTRY_VERIFY(field->hasFocus());
            field->selectAll();
            QTest::keyClicks(field, text);
            tap(top()->findChild<QWidget*>("numPadDone"));
            QTRY_VERIFY(!top());
        };
        typeOnCountPad(u"12"_s);
        QTRY_VERIFY(showsText(u"Fragment count should be less than or equal to 10."_s));
        QCOMPARE(count->text(), u"Multiple"_s);
        typeOnCountPad(u"3"_s);
        QCOMPARE(count->text(), u"3"_s);
        QCOMPARE(form.loadedState()->fragmentCount, std::optional<QString>(u"3"_s));
        QCOMPARE(form.loadedState()->isGrossingAreaEdited, std::optional<bool>(true));
        QTRY_VERIFY(fragments->findChild<QWidget*>("fragmentRow_2"));

        // Reported missing: empty rows turn red, a filled one stays grey, and the screen's
        // highlight goes back to off once the red rows are drawn.
        form.highlightMandatoryFields({u"fragments"_s});
        QTRY_VERIFY(fragments->findChild<QWidget*>("fragmentRow_2")->property("red").toBool());
        QVERIFY(!fragments->findChild<QWidget*>("fragmentRow_0")->property("red").toBool());
        QSignalSpy highlight(&StreamManager::instance(), &StreamManager::valueChanged);
        StreamManager::instance().updateValue(true);
        QTRY_COMPARE(highlight.size(), 2);
        QCOMPARE(highlight.at(1).at(0).toBool(), false);
        form.highlightMandatoryFields({});

        // "Multiple" on the pad's own button, then plus leaves it at one fragment.
        tap(count);
        QTRY_VERIFY(top() && top()->findChild<QWidget*>("numPadMultiple"));
        tap(top()->findChild<QWidget*>("numPadMultiple"));
        QTRY_COMPARE(count->text(), u"Multiple"_s);
        QCOMPARE(form.loadedState()->fragmentCount, std::optional<QString>(u"Multiple"_s));
        QTRY_VERIFY(!top());
        tap(fragments->findChild<QToolButton*>("fragmentPlus"));
        QCOMPARE(count->text(), u"1"_s);

        // The dimension pad: 7., 3 and 2.50 are stored as 7.0, 3 and 2.5 (the pad itself keeps a
        // lone point from being submitted).
        tap(fragments->findChild<QWidget*>("fragmentRow_0")->findChild<QLabel*>("fragmentBox_0"));
        QTRY_VERIFY(top() && top()->findChild<QLineEdit*>("numPadField_length"));
        QPointer<OverlayDialog> pad = top();
        auto* length = pad->findChild<QLineEdit*>("numPadField_length");
        QTRY_VERIFY(length->hasFocus());
        length->selectAll();
        QTest::keyClicks(length, u"7."_s);
        tap(pad->findChild<QLineEdit*>("numPadField_breadth"));
        pad->findChild<QLineEdit*>("numPadField_breadth")->selectAll();
        QTest::keyClicks(pad->findChild<QLineEdit*>("numPadField_breadth"), u"3"_s);
        tap(pad->findChild<QLineEdit*>("numPadField_height"));
        pad->findChild<QLineEdit*>("numPadField_height")->selectAll();
        QTest::keyClicks(pad->findChild<QLineEdit*>("numPadField_height"), u"2.50"_s);
        tap(pad->findChild<QWidget*>("numPadDone"));
        QTRY_VERIFY(!pad || !pad->isVisible());
        QTRY_COMPARE(form.loadedState()->textControllersLength->at(0), u"7.0"_s);
        QCOMPARE(form.loadedState()->textControllersBreadth->at(0), u"3"_s);
        QCOMPARE(form.loadedState()->textControllersHeight->at(0), u"2.5"_s);
        QTRY_COMPARE(
            fragments->findChild<QWidget*>("fragmentRow_0")->findChild<QLabel*>("fragmentBox_2")->text(),
            u"2.5"_s);

        tap(find<QToolButton>("grossingHomeButton"));
        QTRY_VERIFY(visibleButton(u"popupAction_1"_s));
        tap(visibleButton(u"popupAction_1"_s));
        QTRY_COMPARE(nav().currentRoute(), Routes::home);
    }

    // What each case type's jar opens with, from its saved values and the organisation's options.
    void startValuesPerCaseType_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("checks");
        QTest::newRow("general cytology")
            << u"S26-3001:A"_s
            << QStringList{u"clarity=Cloudy"_s, u"volume=12.5"_s, u"fixative=Formalin"_s,
                           u"color=Tan"_s,      u"pieces="_s,     u"cassettes=Cassettes 0/1"_s};
        QTest::newRow("prostate histology")
            << u"S26-3002:A"_s
            << QStringList{u"cores=3"_s, u"coreLengths=1.2,0.8,1.5"_s, u"volume="_s, u"clarity="_s,
                           u"cassettes=Cassettes 0/2"_s};
        QTest::newRow("gi histology_plus")
            << u"S26-3003:A"_s
            << QStringList{u"fragments=2"_s, u"color=Brown"_s, u"cassettes=Cassettes 0/1"_s};
        QTest::newRow("gyn histology_main")
            << u"S26-3004:A"_s
            << QStringList{u"fragments=Multiple"_s, u"containerAnatomic=Cervix"_s,
                           u"cassettes=Cassettes 1/3"_s};
        QTest::newRow("dermatology") << u"S26-3005:A"_s
                                     << QStringList{u"pieces=3"_s, u"color=Tan"_s,
                                                    u"cassettes=Cassettes 0/2"_s};
    }
    void startValuesPerCaseType()
    {
        QFETCH(QString, label);
        QFETCH(QStringList, checks);
        openHome();
        openJar(label);
        auto& form = m_app->composition().get<GrossingAreaBloc>();
        auto value = [&](const QString& name) -> QString {
            const auto s = form.loadedState();
            if (name == u"cassettes"_s)
                return find<QWidget>("cassetteCounter_cassettes")
                    ->findChild<QLabel*>("cassetteTitle")
                    ->text();
            if (name == u"coreLengths"_s)
                return find<QWidget>("prostateLength_coreLengths")
                    ->findChild<QToolButton*>("prostateLengthField")
                    ->text();
            if (name == u"fragments"_s)
                return find<QWidget>("fragmentCounter_fragments")
                    ->findChild<QToolButton*>("fragmentCount")
                    ->text();
            const std::optional<QString> v = name == u"clarity"_s             ? s->clarity
                                             : name == u"volume"_s            ? s->volume
                                             : name == u"fixative"_s          ? s->fixative
                                             : name == u"color"_s             ? s->color
                                             : name == u"pieces"_s            ? s->pieces
                                             : name == u"cores"_s             ? s->cores
                                             : name == u"containerAnatomic"_s ? s->conatinerAnatomic
                                                                              : std::nullopt;
            return v.value_or(QString());
        };
        for (const QString& check : checks) {
            const QString name = check.section('=', 0, 0);
            QTRY_COMPARE(value(name), check.section('=', 1));
        }
        // Start values are no edit, except a jar that gets its first cassette (still none).
        QVERIFY(!form.loadedState()->isGrossingAreaEdited.value_or(false));
    }

    // A reload of the grossing screen keeps a verification made on the form and not yet saved;
    // without one, the form takes the screen's reloaded cassettes.
    void screenReloadKeepsCassettesVerifiedOnTheForm()
    {
        openHome();
        openJar(u"S26-3003:A"_s);
        auto& form = m_app->composition().get<GrossingAreaBloc>();
        auto reload = [&] {
            const qsizetype loads = backend().requestsTo(kLoad).size();
            get().add(GetGrossingDetails::forJar(get().loaded()->jarDetails, false));
            QTRY_COMPARE(backend().requestsTo(kLoad).size(), loads + 1);
            QTRY_VERIFY(!m_app->screen().isLoaderVisible());
            QVERIFY(m_app->waitUntilIdle());
        };
        // The cassette scanned on the form (the screen's scan writes it so).
        QList<CaseMaterialInfoModel> cassettes = form.loadedState()->materialInfo;
        cassettes[0].materialDetails[0] =
            cassettes[0].materialDetails[0].copyWith({.verificationStatus = u"Verified"_s});
        form.grossAreaData(GrossAreaDataEvent{.materialInfo = cassettes});
        auto* title = find<QWidget>("cassetteCounter_cassettes")->findChild<QLabel*>("cassetteTitle");
        QTRY_COMPARE(title->text(), u"Cassettes 1/1"_s);
        reload();
        QCOMPARE(form.loadedState()->materialInfo[0].materialDetails[0].verificationStatus, u"Verified"_s);
        QCOMPARE(title->text(), u"Cassettes 1/1"_s);

        // Back to the saved state: the next reload's records become the form's.
        cassettes[0].materialDetails[0] =
            cassettes[0].materialDetails[0].copyWith({.verificationStatus = QString()});
        form.grossAreaData(GrossAreaDataEvent{.materialInfo = cassettes});
        reload();
        QCOMPARE(form.loadedState()->materialInfo, get().loaded()->materialInfo);
        QCOMPARE(title->text(), u"Cassettes 0/1"_s);
    }

    // The account's short-to-long format (account 2101 of the fake) on a gi histology_plus jar: one
    // range row ("to", no height), heights emptied after the first frame, and that is no edit.
    void shortToLongRangeOnAGiJar()
    {
        openHome();
        openJar(u"S26-3003:A"_s);
        QVERIFY(get().loaded()->shorttoLongDimensionsFormat);
        auto& form = m_app->composition().get<GrossingAreaBloc>();
        auto* fragments = find<QWidget>("fragmentCounter_fragments");
        QTRY_COMPARE(form.loadedState()->textControllersHeight,
                     std::optional<QStringList>(QStringList(10, QString())));
        // Fragment 2 is emptied; fragment 1 keeps its lowest and highest length.
        QTRY_COMPARE(form.loadedState()->textControllersLength->mid(0, 2), (QStringList{u"4"_s, QString()}));
        QVERIFY(!form.loadedState()->isGrossingAreaEdited.value_or(false));
        QTRY_VERIFY(fragments->findChild<QWidget*>("fragmentRow_0"));
        QVERIFY(!fragments->findChild<QWidget*>("fragmentRow_1"));
        auto* row = fragments->findChild<QWidget*>("fragmentRow_0");
        QVERIFY(!row->findChild<QLabel*>("fragmentBox_2"));
        QCOMPARE(row->findChild<QLabel*>("fragmentBox_1")->text(), u"3"_s);
        QCOMPARE(row->findChild<QLabel*>("fragmentBox_0")->height(), 36);
    }

    // The counter going while its comment dialog is open: the dialog's close touches nothing of
    // it, and the counter's slots are emptied.
    void counterGoesWhileItsCommentDialogIsOpen()
    {
        openHome();
        openJar(u"S26-3005:A"_s);
        auto& form = m_app->composition().get<GrossingAreaBloc>();
        auto* counter = find<QWidget>("cassetteCounter_cassettes");
        QVERIFY(form.cassetteCounterRefresh);
        QCOMPARE(static_cast<QWidget*>(CassetCounterWidget::onScreen()), counter);
        tap(counter->findChild<QWidget*>("cassetteCard_1")->findChild<QToolButton*>("cassetteCommentButton"));
        QTRY_VERIFY(top());
        const QPointer<OverlayDialog> dialog = top();
        delete counter;
        QVERIFY(!form.cassetteCounterRefresh);
        QVERIFY(!CassetCounterWidget::onScreen());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog);
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(nav().currentRoute(), Routes::grossing);
    }

    // A configuration that is not JSON shows the error panel and flags no mandatory field.
    void unreadableConfigurationShowsTheErrorPanel()
    {
        useLayout(u"{desktop:"_s);
        openHome();
        openJar(u"S26-2001:A"_s);
        QTRY_VERIFY(find<QWidget>("grossingFormError"));
        auto& form = m_app->composition().get<GrossingAreaBloc>();
        QVERIFY(form.jsonConfigWidgets().isEmpty());
        QVERIFY(!find<QWidget>("grossingFormColumn0"));
    }

    void leavePromptSavesOrDiscards()
    {
        // The jar's default template without a placeholder: the description is the plain field.
        QJsonArray templates = backend().store().value(u"grossing/templates"_s).toArray();
        for (qsizetype i = 0; i < templates.size(); ++i) {
            QJsonObject t = templates[i].toObject();
            if (t["tempID"] == u"31"_s)
                t["PreferenceValue"] = u"Received in formalin."_s;
            templates[i] = t;
        }
        backend().store().insert(u"grossing/templates"_s, templates);
        openHome();
        openJar(u"S26-2001:A"_s);
        auto edit = [&] {
            auto* description = find<QPlainTextEdit>("grossDescriptionPlain");
            description->setFocus();
            description->appendPlainText(u"Edited."_s);
        };
        // "No" leaves without saving.
        edit();
        tap(find<QToolButton>("grossingHomeButton"));
        QTRY_VERIFY(
            showsText(u"You have modified the data on this page. Do you wish to save these changes?"_s));
        tap(find<QPushButton>("popupAction_1"));
        QTRY_COMPARE(nav().currentRoute(), Routes::home);
        QVERIFY(backend().requestsTo(kSave).isEmpty());

        // "Yes" with a failing save keeps the screen and says so.
        openJar(u"S26-2001:A"_s);
        edit();
        backend().setFault(kSave, {.status = 500});
        tap(find<QToolButton>("grossingHomeButton"));
        QTRY_VERIFY(find<QPushButton>("popupAction_0"));
        tap(find<QPushButton>("popupAction_0"));
        QTRY_VERIFY(showsText(u"Failed to Save Data"_s));
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(nav().currentRoute(), Routes::grossing);

        // "Yes" once the back end answers again: saved, then home.
        backend().clearFaults();
        QTRY_VERIFY(!top());
        tap(find<QToolButton>("grossingHomeButton"));
        QTRY_VERIFY(find<QPushButton>("popupAction_0"));
        tap(find<QPushButton>("popupAction_0"));
        QTRY_COMPARE(nav().currentRoute(), Routes::home);
        QCOMPARE(backend().requestsTo(kSave).size(), 2); // the refused one and this one
        QCOMPARE(backend().lastRequestTo(kSave)->json()["from"], QJsonValue(u"save"_s));
        // The typed description travels in the save body.
        const QJsonObject info = backend().lastRequestTo(kSave)->json()["info"].toObject();
        QVERIFY(info["grossDescription"].toString().contains(u"Edited."_s));
        QVERIFY(info["grossDescriptionHTML"].toString().contains(u"Edited."_s));
    }

    void printRouting()
    {
        // A form without the cassette counter: the counter would give jar C its first cassette.
        useLayout(
            uR"({"desktop": [{"column": [{"heading": "Notes", "key": "notes", "formFieldType": "text"}]}]})"_s);
        openHome();
        openJar(u"S26-2001:C"_s);
        tap(find<QToolButton>("grossingPrintButton"));
        QTRY_VERIFY(showsText(u"Printer Not Configured!"_s));
        QTest::keyClick(top(), Qt::Key_Escape);
        tap(find<QPushButton>("popupAction_0"));
        QTRY_VERIFY(!top());
        leaveToHome();
        // A print service configured: a jar with no live cassette opens the print popup.
        SharedPref::instance().setPrintConfiguration(u"https://127.0.0.1:9/ (Bench printer)"_s);
        openJar(u"S26-2001:C"_s);
        tap(find<QToolButton>("grossingPrintButton"));
        QTRY_VERIFY(top() && top()->objectName() == u"printingPopUp"_s);
    }

    // A print preference the preferences cannot read (a hand-edited file) counts as unset: Print
    // answers as without a printer, or without magazines, instead of ending the application.
    void unreadablePrintPreferencesCountAsUnset_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown"); // the route's name, or a text shown
        QTest::newRow("printer no text")
            << SharedPref::kPrintConfigurationKey
            << QVariant(QStringList{u"10.0.0.5 (Zebra"_s, u" Bench 2)"_s}) << u"Printer Not Configured!"_s;
        QTest::newRow("magazines no flag")
            << SharedPref::kHoopersPreference << QVariant(u"3"_s) << u"printingPopUp"_s;
    }
    void unreadablePrintPreferencesCountAsUnset()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        if (key != SharedPref::kPrintConfigurationKey)
            SharedPref::instance().setPrintConfiguration(u"https://127.0.0.1:9/ (Bench printer)"_s);
        QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "com.example", "CorvaLog");
        auto restore = qScopeGuard([&] {
            raw.remove(key);
            raw.sync();
            SharedPref::instance().reload();
        });
        raw.setValue(key, value);
        raw.sync();
        SharedPref::instance().reload();
        useLayout(
            uR"({"desktop": [{"column": [{"heading": "Notes", "key": "notes", "formFieldType": "text"}]}]})"_s);
        openHome();
        openJar(u"S26-2001:C"_s);
        tap(find<QToolButton>("grossingPrintButton"));
        if (shown.contains(u' '))
            QTRY_VERIFY(showsText(shown));
        else
            QTRY_VERIFY(top() && top()->objectName() == shown);
    }

    void oneLiveCassettePrintsAtOnce()
    {
        SharedPref::instance().setPrintConfiguration(backend().baseUrl() + u"printservice/bench (Bench)"_s);
        openHome();
        openJar(u"S26-2005:1"_s);
        tap(find<QToolButton>("grossingPrintButton"));
        QTRY_VERIFY(showsText(u"Print is initiated"_s));
        // No print dialog on the way (the loading overlay of the reload may be on top).
        QVERIFY(!m_app->window().findChild<QWidget*>(u"printingPopUp"_s));
        const auto commands = backend().requestsTo(u"/printservice/bench"_s);
        QCOMPARE(commands.size(), 1);
        // The jar's label is a number: the cassette prints as a letter.
        QCOMPARE(QString::fromUtf8(commands.first().body), u"corva://1010 print cassette 52005 1`A"_s);
        QTRY_COMPARE(backend().requestsTo(kSave).size(), 1);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        leaveToHome();
    }

    void errorViewRetriesAndCloses()
    {
        backend().setFault(kLoad, {.status = 500});
        openHome();
        scanWithScanner(u"S26-2001:A"_s);
        QTRY_VERIFY(find<QLabel>("grossingErrorMessage") &&
                    find<QLabel>("grossingErrorMessage")->isVisible());
        QCOMPARE(find<QLabel>("grossingErrorMessage")->text(), GrossingError::kLoadFailed);
        backend().clearFaults();
        tap(find<QPushButton>("grossingErrorRetry"));
        QTRY_VERIFY(find<QWidget>("grossingAreaWidget") && find<QWidget>("grossingAreaWidget")->isVisible());
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        // The grossing item reloads the jar when another panel is shown.
        tap(find<QToolButton>("verificationNav_1"));
        QTRY_VERIFY(!find<QWidget>("grossingAreaWidget"));
        backend().setFault(kLoad, {.status = 500});
        tap(find<QToolButton>("verificationNav_0"));
        QTRY_VERIFY(find<QLabel>("grossingErrorMessage")->isVisible());
        tap(find<QPushButton>("grossingErrorClose"));
        QTRY_COMPARE(nav().currentRoute(), Routes::home);
    }

    void closingWhileTheJarLoads()
    {
        backend().setFault(kLoad, {.delayMs = 800});
        openHome();
        scanWithScanner(u"S26-2001:A"_s);
        QTRY_COMPARE(nav().currentRoute(), Routes::grossing);
        QTRY_VERIFY(find<GrossingView>("grossingView"));
        nav().pop();
        QTRY_VERIFY(!find<GrossingView>("grossingView"));
        // The load ends on its own and closes its overlay.
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 5000);
        QTRY_VERIFY(get().loaded());
    }
};

QTEST_MAIN(TestGrossingHome)
#include "tst_grossing_home.moc"
