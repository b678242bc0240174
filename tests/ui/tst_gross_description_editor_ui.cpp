// The gross-description editor through real widgets: the editor page in a real web view (labels,
// values as text, hostile templates, permissions, navigation), the template picker, and the
// editor on the grossing screen against the fake back end. Every web view test lives here.
#include "AppHarness.h"
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "routes/MasterDataRoutes.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/grossing_module/grossing/bloc/GrossingBloc.h"
#include "view/grossing_module/grossing/bloc/GrossingScreenRules.h"
#include "view/grossing_module/grossing_area/GrossingTemplateDialogue.h"
#include "view/grossing_module/grossing_area/bloc/GrossDescriptionEditor.h"
#include "view/grossing_module/grossing_area/bloc/GrossDescriptionPlaceholders.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/grossing_module/grossing_area/fields/GrossDescriptionWindows.h"
#include "view/grossing_module/grossing_area/fields/web/GrossDescriptionWebArea.h"
#include "view/shell/Navigator.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QtTest>

using namespace test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kWeb = 30000; // a web view's first start under load can take seconds

class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// Counts every request the page makes outside our own resources.
class RequestCounter final : public QWebEngineUrlRequestInterceptor {
public:
    QList<QUrl> outside;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.requestUrl().scheme() != u"qrc"_s) {
            outside << info.requestUrl();
            info.block(true);
        }
    }
};

// The result of a script in the page, waited for.
QVariant js(QWebEnginePage* page, const QString& script)
{
    std::optional<QVariant> out;
    page->runJavaScript(script, [&out](const QVariant& v) { out = v; });
    QElapsedTimer t;
    t.start();
    while (!out && t.elapsed() < kWeb)
        QTest::qWait(20);
    return out.value_or(QVariant());
}

UserModel demoUser()
{
    UserModel user;
    user.userId = 1010;
    user.organizationId = 1001;
    user.firstName = u"Setup"_s;
    user.lastName = u"Demo"_s;
    user.formattedDisplayName = u"Demo, Setup"_s;
    for (qint64 id : {2101, 2102}) {
        UserLocationModel location;
        location.organizationId = 1001;
        location.accountId = id;
        user.locations.append(location);
    }
    return user;
}

QString lbl(const QString& id, const QString& value)
{
    return GrossDescriptionPlaceholders::label(id, value);
}

} // namespace

class TestGrossDescriptionEditorUi : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    MemoryStorage m_storage;
    Online m_online;

    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    GrossingAreaBloc& form()
    {
        return dynamic_cast<GrossingAreaBloc&>(m_app->composition().get<GrossingAreaBlocSeam>());
    }

    // A standalone web area, shown, with its page ready.
    std::unique_ptr<GrossDescriptionWebArea> readyArea()
    {
        auto area = std::make_unique<GrossDescriptionWebArea>();
        area->resize(600, 320);
        area->show();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(area->isReady(), kWeb); }();
        return area;
    }
    void showContent(GrossDescriptionWebArea& area, const QString& html)
    {
        QSignalSpy shown(&area, &GrossDescriptionWebArea::contentShown);
        area.setContent(html);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), kWeb);
    }

    void startApp()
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
    }
    // The Surgical grossing form with the editor and the colour; one template with placeholders.
    // The bottom bar's button of a panel.
    QToolButton* barItem(int panel)
    {
        return find<QToolButton>(
            QStringLiteral("verificationNav_%1").arg(GrossingScreenRules::kBarOrder.indexOf(panel)));
    }

    // Moves to a panel; an edited form is saved first ("Yes" to the leave question).
    void switchTo(int panel)
    {
        tap(barItem(panel));
        GrossingBloc& grossing = m_app->composition().get<GrossingBloc>();
        QTRY_VERIFY_WITH_TIMEOUT(
            find<QPushButton>("popupAction_0") || grossing.loaded()->currentIndex == panel, 10000);
        if (auto* yes = find<QPushButton>("popupAction_0"))
            tap(yes);
        QTRY_COMPARE_WITH_TIMEOUT(grossing.loaded()->currentIndex, panel, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 10000);
    }

    void openJarWithEditor()
    {
        fake::FakeBackend& backend = m_app->backend().backend();
        QJsonArray configs = backend.store().value(fake::masterdata::kCaseTypeConfigs).toArray();
        for (qsizetype i = 0; i < configs.size(); ++i) {
            QJsonObject c = configs[i].toObject();
            if (c["caseType"] == u"Surgical"_s && c["status"] == u"Grossing"_s && c["labAccountId"] == 2101) {
                c["jsonConfig"] = uR"({"desktop": [{"column": [
                    {"heading": "Gross Description", "key": "grossdescription", "formFieldType": "textField", "mandatory": true},
                    {"heading": "Color", "key": "Color", "formFieldType": "radioPopUp"}]}]})"_s;
                configs[i] = c;
            }
        }
        backend.store().insert(fake::masterdata::kCaseTypeConfigs, configs);
        QJsonArray templates = backend.store().value(u"grossing/templates"_s).toArray();
        templates.append(QJsonObject{{"organizationId", "1001"},
                                     {"caseType", "Surgical"},
                                     {"tempID", "41"},
                                     {"PreferenceName", "Colour and site"},
                                     {"PreferenceValue", "Colour {{Color}}, site {{SiteId}}."},
                                     {"isDefault", false},
                                     {"IsActive", true},
                                     {"SiteName", "All"},
                                     {"SiteID", "0"}});
        backend.store().insert(u"grossing/templates"_s, templates);

        Navigator& nav = m_app->window().navigator();
        nav.replaceAll(Routes::home);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        QTRY_VERIFY(find<QLabel>("grossingHomeUserName") &&
                    find<QLabel>("grossingHomeUserName")->isVisible());
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &m_app->window();
        QTest::keyClicks(target, u"S26-2001:A"_s);
        QTest::keyClick(target, Qt::Key_Return);
        QTRY_COMPARE(nav.currentRoute(), Routes::grossing);
        QTRY_VERIFY(find<GrossDescriptionWindows>("grossDescriptionWindows"));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
    }

private slots:
    void cleanup()
    {
        if (m_app) {
            QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 10000);
            m_app.reset();
            Utils::setConnectivityService(nullptr);
            SecureStorage::setCurrent(nullptr);
        }
        QTRY_COMPARE(GrossDescriptionWebArea::liveCount(), 0);
    }

    // Labels sharing an id all follow; values arrive as text whatever they hold; the page's
    // rewrite comes back to the host.
    void pageUpdatesLabelsAsText()
    {
        auto area = readyArea();
        showContent(*area, u"<p>A "_s + lbl(u"GrossTColor"_s, u"light Tan"_s) + u" B "_s +
                               lbl(u"GrossTColor"_s, u"Grey"_s) + u" C "_s + lbl(u"GrossTFixative"_s, u""_s) +
                               u"</p>"_s);
        QSignalSpy applied(area.get(), &GrossDescriptionWebArea::labelsApplied);
        QStringList values(24);
        values[0] = u"Brown"_s; // colour, from Tan
        values[1] = u"Tan"_s;
        values[2] = u"O'Brien \"x\" \\ \r\n <b>bold</b>"_s; // fixative
        area->updateLabels(values);
        QTRY_VERIFY_WITH_TIMEOUT(!applied.isEmpty(), kWeb);
        QWebEnginePage* page = area->page();
        const QString colours =
            js(page,
               u"Array.from(document.querySelectorAll('#GrossTColor')).map(l => l.textContent).join('|')"_s)
                .toString();
        QCOMPARE(colours, u"light Brown|Brown"_s);
        QCOMPARE(js(page, u"document.getElementById('GrossTFixative').textContent"_s).toString(), values[2]);
        QCOMPARE(js(page, u"document.querySelectorAll('#editable-div b').length"_s).toInt(), 0);
        QVERIFY(applied.last().at(0).toString().contains(u"&lt;b&gt;bold&lt;/b&gt;"_s));

        // Typed backslash sequences survive the read back.
        QSignalSpy input(area.get(), &GrossDescriptionWebArea::input);
        js(page, u"const d = document.getElementById('editable-div'); d.focus();"
                 "document.getSelection().selectAllChildren(d); document.getSelection().collapseToEnd();"
                 "document.execCommand('insertText', false, ' a\\\\nb'); 1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!input.isEmpty(), kWeb);
        QVERIFY2(GrossDescriptionEditor::readBack(input.last().at(0).toString()).contains(u"a\\nb"_s),
                 qPrintable(input.last().at(0).toString()));
        QVERIFY(input.last().at(1).toString().contains(u"a\\nb"_s));
    }

    // A template with script, handlers, frames or remote images runs nothing and requests nothing.
    void hostileTemplateIsInert()
    {
        auto area = readyArea();
        RequestCounter counter;
        area->page()->profile()->setUrlRequestInterceptor(&counter);
        showContent(*area,
                    u"<p>Text <img src=\"http://127.0.0.1:9/x.png\" onerror=\"window.ran = 1\">"
                    "<script>window.ran = 2</script><iframe src=\"http://127.0.0.1:9/\"></iframe>"
                    "<a href=\"javascript:window.ran = 3\">link</a><svg><script>window.ran = 4</script></svg>"
                    "<object data=\"http://127.0.0.1:9/o\"></object>"
                    "<div onmouseover=\"window.ran = 5\">x</div></p>"_s);
        QWebEnginePage* page = area->page();
        QCOMPARE(js(page, u"document.querySelectorAll('#editable-div script, #editable-div iframe, "
                          "#editable-div object').length"_s)
                     .toInt(),
                 0);
        QCOMPARE(js(page, u"Array.from(document.querySelectorAll('#editable-div *')).filter(e => "
                          "Array.from(e.attributes).some(a => a.name.startsWith('on'))).length"_s)
                     .toInt(),
                 0);
        QCOMPARE(js(page, u"document.querySelector('#editable-div a').getAttribute('href')"_s), QVariant());
        QCOMPARE(js(page, u"typeof window.ran"_s).toString(), u"undefined"_s);
        QCOMPARE(js(page, u"document.getElementById('editable-div').innerText.includes('Text')"_s).toBool(),
                 true);
        QVERIFY2(counter.outside.isEmpty(), qPrintable(counter.outside.value(0).toString()));
        area->page()->profile()->setUrlRequestInterceptor(nullptr);
    }

    // Permission requests are denied without a dialog; the page never leaves itself.
    void permissionsDeniedAndNavigationRefused()
    {
        auto area = readyArea();
        QWebEnginePage* page = area->page();
        js(page, u"navigator.geolocation.getCurrentPosition(() => window.geo = 'allowed', "
                 "e => window.geo = 'denied'); 1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(js(page, u"String(window.geo)"_s).toString(), u"denied"_s, kWeb);
        js(page, u"navigator.mediaDevices.getUserMedia({audio: true}).then(() => window.mic = 'allowed', "
                 "() => window.mic = 'denied'); 1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(js(page, u"String(window.mic)"_s).toString(), u"denied"_s, kWeb);
        QVERIFY(area->deniedPermissions() >= 1);
        QVERIFY(!OverlayDialog::topRoute());

        QCOMPARE(js(page, u"window.open('http://127.0.0.1:9/') === null"_s).toBool(), true);
        // Logged by scheme and host alone: a path or query may carry patient data.
        QTest::ignoreMessage(QtWarningMsg, "Gross description editor: navigation refused: http://127.0.0.1");
        js(page, u"window.marker = 7; location.href = 'http://127.0.0.1:9/case/77?mrn=123456'; 1"_s);
        // A refused navigation keeps the document: its marker stays.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(js(page, u"window.marker"_s).toInt(), 7);
        QCOMPARE(page->url(), GrossDescriptionWebArea::kPageUrl);
    }

    // Picker: groups, search, and Esc with Enter held.
    void pickerKeysAndSearch()
    {
        startApp();
        m_app->window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        auto t = [](const QString& id, const QString& name, const QString& site, bool active) {
            GrossTemplatesModel m;
            m.tempID = id;
            m.preferenceName = name;
            m.siteName = site;
            m.isActive = active;
            return m;
        };
        QList<GrossTemplatesModel> list{
            t(u"1"_s, u"Colon small"_s, u"Colon"_s, true), t(u"2"_s, u"Skin"_s, u"Skin"_s, true),
            t(u"3"_s, u"Colon big"_s, u"Colon"_s, true), t(u"4"_s, u"Colon old"_s, u"Colon"_s, false)};
        std::optional<GrossTemplatesModel> chosen;
        auto* picker = new GrossingTemplateDialogue(&m_app->window(), list, u"0"_s, false,
                                                    [&](const GrossTemplatesModel& m) { chosen = m; });
        picker->showRoute();
        QTRY_VERIFY(picker->isVisible());
        QVERIFY(Utils::isPopupOpen());
        QCOMPARE(picker->findChild<QLabel*>("grossingTemplateSite_0")->text(), u"Colon"_s);
        QCOMPARE(picker->findChild<QLabel*>("grossingTemplateSite_1")->text(), u"Skin"_s);
        QVERIFY(!picker->findChild<QPushButton*>("grossingTemplateTile_4"));
        auto* search = picker->findChild<QLineEdit*>("grossingTemplateSearch");
        QTest::keyClicks(search, u"  zzz"_s);
        QCOMPARE(search->text(), u"zzz"_s);
        QTRY_VERIFY(picker->findChild<QLabel*>("grossingTemplateEmpty")->isVisible());

        QPointer<GrossingTemplateDialogue> alive(picker);
        QTRY_COMPARE(QApplication::focusWidget(), search);
        QTest::keyPress(search, Qt::Key_Return);
        QTest::keyClick(search, Qt::Key_Escape);
        QVERIFY(alive && alive->isVisible());
        QTest::keyRelease(search, Qt::Key_Return);
        QTest::keyClick(search, Qt::Key_Escape);
        QTRY_VERIFY(!alive || !alive->isVisible());
        QVERIFY(!chosen);
        QVERIFY(!Utils::isPopupOpen());
    }

    // A newcomer's walk: the plain default description, no web view until a template with
    // placeholders is chosen, then labels that follow the form, and a description that survives
    // a panel switch.
    void editorOnTheGrossingScreen()
    {
        startApp();
        openJarWithEditor();
        auto* plain = find<QPlainTextEdit>("grossDescriptionPlain");
        QTRY_COMPARE(plain->toPlainText(), u"Received in formalin labelled {{SiteName}}."_s);
        QCOMPARE(GrossDescriptionWebArea::liveCount(), 0);
        m_app->saveScreenshot("gross_description_plain");

        // Typed text survives a panel switch.
        plain->setFocus();
        plain->moveCursor(QTextCursor::End);
        QTest::keyClicks(plain, u" Firm"_s);
        QCOMPARE(form().loadedState()->isGrossingAreaEdited, std::optional<bool>(true));
        switchTo(5);
        QTRY_VERIFY(!find<GrossDescriptionWindows>("grossDescriptionWindows"));
        switchTo(0);
        QTRY_VERIFY(find<QPlainTextEdit>("grossDescriptionPlain"));
        plain = find<QPlainTextEdit>("grossDescriptionPlain");
        QCOMPARE(plain->toPlainText(), u"Received in formalin labelled {{SiteName}}. Firm"_s);
        QCOMPARE(GrossDescriptionWebArea::liveCount(), 0);

        // The template with placeholders, over the typed text after the question.
        tap(find<QToolButton>("grossDescriptionTemplates"));
        QTRY_VERIFY(qobject_cast<GrossingTemplateDialogue*>(OverlayDialog::topRoute(&m_app->window())));
        auto* picker = qobject_cast<GrossingTemplateDialogue*>(OverlayDialog::topRoute(&m_app->window()));
        QTRY_VERIFY(picker->findChild<QPushButton*>("grossingTemplateTile_41"));
        m_app->saveScreenshot("gross_description_picker");
        tap(picker->findChild<QPushButton*>("grossingTemplateTile_41"));
        QTRY_VERIFY(find<QPushButton>("popupAction_0"));
        tap(find<QPushButton>("popupAction_0")); // Yes
        QTRY_VERIFY(!OverlayDialog::topRoute(&m_app->window()));
        QCOMPARE(form().loadedState()->selectedGrossingTemplateId, u"41"_s);

        QTRY_COMPARE(GrossDescriptionWebArea::liveCount(), 1);
        auto* area = find<GrossDescriptionWebArea>("grossDescriptionWebArea");
        QTRY_VERIFY_WITH_TIMEOUT(area->isReady(), kWeb);
        QTRY_COMPARE_WITH_TIMEOUT(
            js(area->page(), u"document.getElementById('editable-div').innerText.trim()"_s).toString(),
            u"Colour , site A."_s, kWeb);

        // The colour changes: the label follows, and so does the description the save reads.
        form().grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true, .color = u"Tan"_s});
        QTRY_COMPARE_WITH_TIMEOUT(
            js(area->page(), u"document.getElementById('GrossTColor').textContent"_s).toString(), u"Tan"_s,
            kWeb);
        QTRY_COMPARE_WITH_TIMEOUT(form().loadedState()->grossDescriptionText, u"Colour Tan, site A."_s, kWeb);
        QVERIFY(form().loadedState()->grossDescriptionHTML.contains(u"id=\"GrossTColor\">Tan</label>"_s));
        m_app->saveScreenshot("gross_description_html");

        // Another panel releases the web view; coming back opens the page on the same text.
        switchTo(5);
        QTRY_COMPARE(GrossDescriptionWebArea::liveCount(), 0);
        switchTo(0);
        QTRY_VERIFY(find<GrossDescriptionWebArea>("grossDescriptionWebArea"));
        area = find<GrossDescriptionWebArea>("grossDescriptionWebArea");
        QTRY_VERIFY_WITH_TIMEOUT(area->isReady(), kWeb);
        QTRY_COMPARE_WITH_TIMEOUT(
            js(area->page(), u"document.getElementById('editable-div').innerText.trim()"_s).toString(),
            u"Colour Tan, site A."_s, kWeb);
        QCOMPARE(GrossDescriptionWebArea::liveCount(), 1);

        // Leaving while the page loads.
        tap(barItem(5));
        tap(barItem(0));
        tap(barItem(5));
        QTRY_COMPARE(GrossDescriptionWebArea::liveCount(), 0);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestGrossDescriptionEditorUi test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gross_description_editor_ui.moc"
