// The grossing station as a technician meets it: the home's scan and its outcomes, the jar
// picker, the grossing screen's header, counters and panels, leaving, printing and the error
// view, through the real widgets against the fake back end.
#include "AppHarness.h"
#include "MemoryStorage.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "routes/MasterDataRoutes.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/SessionHooks.h"
#include "utils/Utils.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/grossing_module/grossing/GrossingView.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/home/HomeView.h"
#include "view/grossing_module/home/JarPopUp.h"
#include "view/grossing_module/home/bloc/HomeBloc.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/shell/Navigator.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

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
    void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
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
    GrossingBloc& get() { return m_app->composition().get<GrossingBloc>(); }

private slots:
    void init()
    {
        m_app = std::make_unique<AppHarness>();
        Utils::setConnectivityService(&m_online);
        SecureStorage::setCurrent(&m_storage);
        m_storage.entries.clear();
        SessionManager::instance().resetCache();
        result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
        result(SessionManager::instance().setUserDetails(demoUser()));
        result(SessionManager::instance().setLoginType(u"qr"_s));
        test::clearPreferences();
        SharedPref::instance().setModuleName(ModuleName::grossing);
        SharedPref::instance().setWorkStationId(u"WS-GROSS-01"_s);
        AudioRecorder::resetShared();
    }
    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_app->window().findChildren<QMediaPlayer*>().isEmpty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 10000);
        settle(200);
        m_app.reset();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
    }

    void aScannedJarOpensTheScreenAndHomeGoesBack()
    {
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
        QVERIFY(find<QToolButton>("grossingPrintButton")->isVisible());
        QVERIFY(find<QToolButton>("grossingRecordButton")); // the organisation records audio
        // The description starts from the site's default template.
        QTRY_COMPARE(find<QPlainTextEdit>("grossDescriptionPlain")->toPlainText(),
                     u"Received in formalin labelled {{SiteName}}."_s);
        m_app->saveScreenshot("grossing_screen");

        // Copying the accession number.
        tap(find<QLabel>("grossingAccession"));
        QCOMPARE(QGuiApplication::clipboard()->text(), u"S26-2001"_s);
        QTRY_VERIFY(showsText(u"Accession Number Copied to Clipboard"_s));

        // Another panel hides the form's actions and the counters; the home button stays.
        tap(find<QPushButton>("grossingNavItem5"));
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
            QVERIFY(t && t->isActive());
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
        settle(300);
        QCOMPARE(scans(), sent);
        Utils::setPopupOpen(false);
        m_app->screen().showLoader();
        scanWithScanner(u"S26-2001:A"_s);
        settle(300);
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
            attributes.append(QJsonObject{{"AttributeType", "color"}, {"AttributeName", name},
                                          {"AttributeContext", "Surgical"}, {"IsActive", active},
                                          {"OrganizationId", 1001}, {"SequenceOrder", order}, {"value", name}});
        backend().store().insert(fake::masterdata::kOrgAttributes, attributes);
        openHome();
        openJar(u"S26-2001:A"_s);
        QTRY_VERIFY(find<QWidget>("grossingFormColumn0"));
        QCOMPARE(find<QWidget>("grossingFormColumn0")->property("share").toInt(), 2);
        QCOMPARE(find<QWidget>("grossingFormColumn1")->property("share").toInt(), 2);
        QCOMPARE(find<QWidget>("grossingFormColumn2")->property("share").toInt(), 3);
        QList<int> flex;
        for (QWidget* w : find<QWidget>("grossingFormRows")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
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
        auto& form = dynamic_cast<GrossingAreaBloc&>(m_app->composition().get<GrossingAreaBlocSeam>());
        QVERIFY(std::any_of(form.jsonConfigWidgets().begin(), form.jsonConfigWidgets().end(),
                            [](const FormFieldSetting& f) { return f.key == u"margin"_s; }));
        auto* box = find<QWidget>("checkBox_margin")->findChild<QToolButton*>("checkBoxBox");
        QTRY_COMPARE(form.loadedState()->color, std::optional<QString>(u"Tan"_s));
        QVERIFY(!form.loadedState()->isGrossingAreaEdited.value_or(false));
        const bool before = form.loadedState()->margin.value_or(false);
        tap(box);
        QTRY_COMPARE(form.loadedState()->margin, std::optional<bool>(!before));
        QCOMPARE(form.loadedState()->isGrossingAreaEdited, std::optional<bool>(true));
        QCOMPARE(box->property("checked").toBool(), !before);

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
        auto* lengths = find<QWidget>("prostateLength_coreLengths")->findChild<QToolButton*>("prostateLengthField");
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
        QTRY_COMPARE(counter->findChild<QWidget*>("fragmentRow_2")->findChild<QLabel*>("fragmentBox_0")->text(),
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

    // A configuration that is not JSON shows the error panel and flags no mandatory field.
    void unreadableConfigurationShowsTheErrorPanel()
    {
        useLayout(u"{desktop:"_s);
        openHome();
        openJar(u"S26-2001:A"_s);
        QTRY_VERIFY(find<QWidget>("grossingFormError"));
        auto& form = dynamic_cast<GrossingAreaBloc&>(m_app->composition().get<GrossingAreaBlocSeam>());
        QVERIFY(form.jsonConfigWidgets().isEmpty());
        QVERIFY(!find<QWidget>("grossingFormColumn0"));
    }

    void leavePromptSavesOrDiscards()
    {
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
        settle(200);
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
        backend().setFault(kLoad, {.status = 500});
        tap(find<QPushButton>("grossingNavItem0"));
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
