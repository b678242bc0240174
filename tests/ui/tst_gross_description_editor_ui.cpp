// The gross-description editor through real widgets: the editor page in a real web view (labels,
// values as text, hostile templates, permissions, navigation), the template picker, and the
// editor on the grossing screen against the fake back end. Every web view test lives here.
#include "AppHarness.h"
#include "AudioFakes.h"
#include "MemoryStorage.h"
#include "TestSupport.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/services/audio_recorder_services/AudioRecorderServices.h"
#include "routes/MasterDataRoutes.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/grossing_module/grossing/bloc/AudioNotesState.h"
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
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QtTest>

using test::tap;

using namespace test;
using namespace Qt::StringLiterals;

namespace {

// An upper limit, not a delay: the waits that take it return as soon as their condition holds.
constexpr int kWeb = 30000; // a web view's first start under load can take seconds

// Answers both connectivity questions with yes, so the app under test does not depend on the
// network of the machine that runs it.
class Online final : public ConnectivityService {
public:
    bool hasConnection() override { return true; }
    QCoro::Task<bool> lookUp(QString) override { co_return true; }
};

// Counts every request the page makes outside our own resources.
class RequestCounter final : public QWebEngineUrlRequestInterceptor {
public:
    // The refused addresses themselves, not only their number, so that a failing check can print
    // the first one.
    QList<QUrl> outside;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        // Our page and its scripts come from qrc and pass. A request with another scheme is noted
        // and then blocked, so the test sees the attempt while nothing goes out.
        if (info.requestUrl().scheme() != u"qrc"_s) {
            outside << info.requestUrl();
            info.block(true);
        }
    }
};

// The result of a script in the page, waited for.
QVariant js(QWebEnginePage* page, const QString& script)
{
    // The optional tells "no answer yet" from an answer that is itself empty: a script that yields
    // undefined still sets it and ends the wait.
    std::optional<QVariant> out;
    // runJavaScript returns at once and the answer comes through the event loop, which qWaitFor
    // keeps running. Scripts run only for their effect end in "1" so that they return a plain
    // value.
    page->runJavaScript(script, [&out](const QVariant& v) { out = v; });
    (void)QTest::qWaitFor([&out] { return out.has_value(); }, kWeb);
    // An undefined result and no answer within kWeb look the same to the caller: an invalid
    // QVariant, which reads as 0, false or an empty string.
    return out.value_or(QVariant());
}

// The ids must agree with the seeded data: organization 1001 is the one the added templates carry,
// and location 2101 is the one whose form configuration openJarWithEditor() replaces.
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

// Builds the label with the application's own helper, so the HTML given to the page has the same
// markup as a filled-in template.
QString lbl(const QString& id, const QString& value)
{
    return GrossDescriptionPlaceholders::label(id, value);
}

} // namespace

// The tests come in two kinds. Some drive a bare web area from readyArea(); the others start the
// whole app with startApp(), mostly open a jar with openJarWithEditor(), and then work through
// widgets and the form's state. The app, the audio devices and the page address are shared between
// tests, so whatever a test sets must be undone by cleanup() or by a guard of its own.
class TestGrossDescriptionEditorUi : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    // The app holds a pointer to this storage. As m_app is declared first, it would be destroyed
    // after the storage, so cleanup() has to reset it while the storage still lives.
    MemoryStorage m_storage;
    Online m_online;

    // Needs startApp() first, since it goes through m_app. The tests read a null result as "not on
    // the screen", and look a widget up again after a panel switch because the old pointer may be
    // dead.
    template <class T> T* find(const QString& name) { return m_app->find<T>(name); }
    // The form's state is read through loadedState(), which is null once the jar has been left;
    // the tests that dereference it do so with a jar open.
    GrossingAreaBloc& form() { return m_app->composition().get<GrossingAreaBloc>(); }

    // A standalone web area, shown, with its page ready.
    std::unique_ptr<GrossDescriptionWebArea> readyArea()
    {
        // The area has no parent, so the caller's unique_ptr owns it and destroys it when the test
        // function ends, before cleanup() counts the live areas.
        auto area = std::make_unique<GrossDescriptionWebArea>();
        area->resize(600, 320);
        area->show();
        // On a failure the QTRY macros run a bare return, which does not compile in a function
        // that returns a value. Inside the lambda it leaves only the lambda, so after a timeout
        // the test is marked failed and the area is still handed back.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(area->isReady(), kWeb); }();
        return area;
    }
    void showContent(GrossDescriptionWebArea& area, const QString& html)
    {
        // The spy is attached before the content is set, so a contentShown sent at once is not
        // missed.
        QSignalSpy shown(&area, &GrossDescriptionWebArea::contentShown);
        area.setContent(html);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), kWeb);
    }

    void startApp()
    {
        // Signs the demo user in at a grossing station. It does not open a jar; that takes
        // scanJarA(), directly or through openJarWithEditor().
        m_app = std::make_unique<AppHarness>(AppHarness::Options{.station = ModuleName::grossing,
                                                                 .workstation = u"WS-GROSS-01"_s,
                                                                 .user = demoUser(),
                                                                 .storage = &m_storage,
                                                                 .loginType = u"qr"_s});
        // The service is a process-wide pointer to a member of this class, so cleanup() sets it
        // back to null once the app is gone.
        Utils::setConnectivityService(&m_online);
    }
    // The Surgical grossing form with the editor and the colour; one template with placeholders.
    // The bottom bar's button of a panel.
    QToolButton* barItem(int panel)
    {
        // The buttons are named by their place in the bar, not by panel number, so the number is
        // first turned into its index in kBarOrder.
        return find<QToolButton>(
            QStringLiteral("verificationNav_%1").arg(GrossingScreenRules::kBarOrder.indexOf(panel)));
    }

    // Moves to a panel; an edited form is saved first ("Yes" to the leave question).
    void switchTo(int panel)
    {
        tap(barItem(panel));
        GrossingBloc& grossing = m_app->composition().get<GrossingBloc>();
        // Either outcome ends the wait: the leave question for an edited form, or the new panel at
        // once for an unedited one. Waiting for the question alone would time out when nothing was
        // edited.
        QTRY_VERIFY_WITH_TIMEOUT(
            find<QPushButton>("popupAction_0") || grossing.loaded()->currentIndex == panel, 10000);
        if (auto* yes = find<QPushButton>("popupAction_0"))
            tap(yes);
        // After "Yes" the save runs first, so the panel is awaited again, and then the loader,
        // before the caller touches the new panel.
        QTRY_COMPARE_WITH_TIMEOUT(grossing.loaded()->currentIndex, panel, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 10000);
    }

    // With plainDefault, the jar's default template is plain text (no placeholder), so the
    // editor opens on the plain field.
    void openJarWithEditor(bool plainDefault = true, const QJsonObject& extraTemplate = {},
                           const QString& extraField = {})
    {
        // The configuration and the templates are put into the fake store before the scan, because
        // the screen takes them from the back end when the jar opens.
        fake::FakeBackend& backend = m_app->backend().backend();
        QJsonArray configs = backend.store().value(fake::masterdata::kCaseTypeConfigs).toArray();
        // Qt's JSON values are copies: a changed object has to go back into the array, and the
        // array back into the store, or the back end would still serve the old one.
        for (qsizetype i = 0; i < configs.size(); ++i) {
            QJsonObject c = configs[i].toObject();
            if (c["caseType"] == u"Surgical"_s && c["status"] == u"Grossing"_s && c["labAccountId"] == 2101) {
                // jsonConfig is a string that holds JSON, not a nested object. extraField is
                // spliced in between the two fields, so a non-empty one must end with its own
                // comma.
                c["jsonConfig"] = QString(uR"({"desktop": [{"column": [
                    {"heading": "Gross Description", "key": "grossdescription", "formFieldType": "textField", "mandatory": true},
                    )"_s + extraField + uR"(
                    {"heading": "Color", "key": "Color", "formFieldType": "radioPopUp"}]}]})"_s);
                configs[i] = c;
            }
        }
        backend.store().insert(fake::masterdata::kCaseTypeConfigs, configs);
        QJsonArray templates = backend.store().value(u"grossing/templates"_s).toArray();
        // This template becomes HTML, since its two placeholders turn into labels. On jar A with
        // no colour chosen it reads "Colour , site A.", and with the colour Tan "Colour Tan, site
        // A.".
        templates.append(QJsonObject{{"organizationId", "1001"},
                                     {"caseType", "Surgical"},
                                     {"tempID", "41"},
                                     {"PreferenceName", "Colour and site"},
                                     {"PreferenceValue", "Colour {{Color}}, site {{SiteId}}."},
                                     {"isDefault", false},
                                     {"IsActive", true},
                                     {"SiteName", "All"},
                                     {"SiteID", "0"}});
        // An empty object, the default, means that no further template is added.
        if (!extraTemplate.isEmpty())
            templates.append(extraTemplate);
        // plainDefault is part of the loop condition, so false skips the loop and leaves template
        // 31 as the store has it.
        for (qsizetype i = 0; plainDefault && i < templates.size(); ++i)
            if (templates[i].toObject()["tempID"] == u"31"_s) {
                QJsonObject t = templates[i].toObject();
                // {{SiteName}} is not filled in here: the tests expect it in the plain field
                // exactly as written, braces included.
                t["PreferenceValue"] = u"Received in formalin labelled {{SiteName}}."_s;
                templates[i] = t;
            }
        backend.store().insert(u"grossing/templates"_s, templates);
        scanJarA();
    }

    // The home, then jar A of S26-2001 by its label.
    void scanJarA()
    {
        // Used for the first opening and for opening the jar again after a save. It seeds nothing,
        // so the second scan meets what the back end stored.
        Navigator& nav = m_app->window().navigator();
        nav.replaceAll(Routes::home);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        m_app->window().activateWindow();
        // The user name is the sign that the home screen is up. Keys sent earlier could go to a
        // screen that is not yet there to take them.
        QTRY_VERIFY(find<QLabel>("grossingHomeUserName") &&
                    find<QLabel>("grossingHomeUserName")->isVisible());
        // A scanner acts as a keyboard, so the keys go to whatever has the focus, or to the window
        // itself when nothing has it.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &m_app->window();
        // Case number, colon, jar: "S26-2001:A" is jar A of case S26-2001, and Return ends the
        // scan.
        QTest::keyClicks(target, u"S26-2001:A"_s);
        QTest::keyClick(target, Qt::Key_Return);
        // The route changes before the form is complete, so the editor's widget and the end of the
        // loader are awaited too.
        QTRY_COMPARE(nav.currentRoute(), Routes::grossing);
        QTRY_VERIFY(find<GrossDescriptionWindows>("grossDescriptionWindows"));
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
    }

    fake::FakeBackend& backend() { return m_app->backend().backend(); }

    // The picker's tile of a template; the question over typed text is answered "Yes".
    void chooseTemplate(const QString& id)
    {
        tap(find<QToolButton>("grossDescriptionTemplates"));
        // The cast gives null while something else, or nothing, is on top, so the wait goes on
        // until the picker itself is the top route.
        QTRY_VERIFY(qobject_cast<GrossingTemplateDialogue*>(OverlayDialog::topRoute(&m_app->window())));
        auto* picker = qobject_cast<GrossingTemplateDialogue*>(OverlayDialog::topRoute(&m_app->window()));
        QTRY_VERIFY(picker->findChild<QPushButton*>(u"grossingTemplateTile_"_s + id));
        tap(picker->findChild<QPushButton*>(u"grossingTemplateTile_"_s + id));
        // Two ways on: over typed text the question appears, otherwise the picker just closes. The
        // "Yes" is tapped only in the first case.
        QTRY_VERIFY(find<QPushButton>("popupAction_0") || !OverlayDialog::topRoute(&m_app->window()));
        if (auto* yes = find<QPushButton>("popupAction_0"))
            tap(yes);
        QTRY_VERIFY(!OverlayDialog::topRoute(&m_app->window()));
        // The form takes the choice over after the dialog closes, so its state is awaited rather
        // than compared once.
        QTRY_COMPARE(form().loadedState()->selectedGrossingTemplateId, id);
    }

    // Nothing but the text changed: no look-up, no save, no verification, the same jar open.
    void onlyTheTextChanged()
    {
        settle(300); // past the listener's 200 ms: a scan would have been taken by now
        // The request checks look at the log since the caller's last clearLog(), so the caller
        // clears it after opening the jar and before typing.
        QVERIFY(backend().requestsTo(u"/api/v2/scanjarlabel"_s).isEmpty());
        QVERIFY(backend().requestsTo(u"/api/v2/savegrossingdetails"_s).isEmpty());
        QVERIFY(!OverlayDialog::topRoute(&m_app->window()));
        GrossingBloc& grossing = m_app->composition().get<GrossingBloc>();
        // One of the typed labels names jar C. Still being on A shows that it did not open that
        // jar.
        QCOMPARE(grossing.loaded()->jarDetails.sequenceLabel, u"A"_s);
        // A named copy: the range of a for over a member of the returned temporary would dangle,
        // and its non-const begin() would detach the destroyed list, freeing the shared cassettes.
        const auto state = form().loadedState();
        // The other typed label is this cassette's own. Its empty status shows that the text was
        // not taken as a verification.
        for (const CaseMaterialInfoModel& c : state->materialInfo)
            if (c.labelId == u"S26-2001-A-1"_s)
                QCOMPARE(c.materialDetails.first().verificationStatus, QString());
        QCOMPARE(m_app->window().navigator().currentRoute(), Routes::grossing);
    }

private slots:
    // Qt Test runs this after each test function and each data row, also when a check has failed,
    // so it must cope with a test that never started the app.
    void cleanup()
    {
        // The page address is static. aPageThatFailsSaysWhyAndKeepsTyping() points it at a missing
        // page, which would otherwise stay in force for the tests after it.
        GrossDescriptionWebArea::setPageUrl({});
        if (m_app) {
            QTRY_VERIFY_WITH_TIMEOUT(!m_app->screen().isLoaderVisible(), 10000);
            // The fields' option look-ups still out would end with the process, never resumed.
            QVERIFY(m_app->waitUntilIdle(10000));
            // The app goes before the services it uses: only then are the process-wide pointers to
            // the connectivity service and the storage set to null.
            m_app.reset();
            Utils::setConnectivityService(nullptr);
            SecureStorage::setCurrent(nullptr);
        }
        // A web area left over by a test fails that same test instead of disturbing the next. The
        // count is awaited because a widget may be deleted only when the event loop runs.
        QTRY_COMPARE(GrossDescriptionWebArea::liveCount(), 0);
    }

    // Labels sharing an id all follow; values arrive as text whatever they hold; the page's
    // rewrite comes back to the host.
    void pageUpdatesLabelsAsText()
    {
        auto area = readyArea();
        // Two labels carry the same id. The first holds the old colour inside a longer text,
        // "light Tan", and the second holds "Grey", which does not contain it.
        showContent(*area, u"<p>A "_s + lbl(u"GrossTColor"_s, u"light Tan"_s) + u" B "_s +
                               lbl(u"GrossTColor"_s, u"Grey"_s) + u" C "_s + lbl(u"GrossTFixative"_s, u""_s) +
                               u"</p>"_s);
        QSignalSpy applied(area.get(), &GrossDescriptionWebArea::labelsApplied);
        // One slot for each value the page knows, the unused ones left empty. Slot 0 is the new
        // colour, slot 1 the colour it replaces and slot 2 the fixative.
        QStringList values(24);
        values[0] = u"Brown"_s; // colour, from Tan
        values[1] = u"Tan"_s;
        // Quotes, a backslash, a line break and tags would each break or change the page if the
        // value were pasted into a script or into HTML.
        values[2] = u"O'Brien \"x\" \\ \r\n <b>bold</b>"_s; // fixative
        area->updateLabels(values);
        QTRY_VERIFY_WITH_TIMEOUT(!applied.isEmpty(), kWeb);
        QWebEnginePage* page = area->page();
        // getElementById would return only the first of the labels that share the id, so they are
        // gathered with querySelectorAll.
        const QString colours =
            js(page,
               u"Array.from(document.querySelectorAll('#GrossTColor')).map(l => l.textContent).join('|')"_s)
                .toString();
        // Where the old value is found, only that part changes: "light Tan" becomes "light Brown".
        // "Grey" does not contain "Tan", so the whole label becomes "Brown".
        QCOMPARE(colours, u"light Brown|Brown"_s);
        QCOMPARE(js(page, u"document.getElementById('GrossTFixative').textContent"_s).toString(), values[2]);
        QCOMPARE(js(page, u"document.querySelectorAll('#editable-div b').length"_s).toInt(), 0);
        // The signal's first argument is the HTML, where the value must be escaped; its second is
        // the plain text.
        QVERIFY(applied.last().at(0).toString().contains(u"&lt;b&gt;bold&lt;/b&gt;"_s));

        // Typed backslash sequences survive the read back.
        QSignalSpy input(area.get(), &GrossDescriptionWebArea::input);
        // The four backslashes become two in the script and one in the page, so the inserted text
        // is a backslash followed by the letter n, not a line break. The selection is collapsed to
        // its end first, because inserting over a selection would replace the whole description.
        js(page, u"const d = document.getElementById('editable-div'); d.focus();"
                 "document.getSelection().selectAllChildren(d); document.getSelection().collapseToEnd();"
                 "document.execCommand('insertText', false, ' a\\\\nb'); 1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!input.isEmpty(), kWeb);
        // The HTML goes through readBack(), as it comes from the page in an encoded form; the
        // plain text in the second argument is compared as it is.
        QVERIFY2(GrossDescriptionEditor::readBack(input.last().at(0).toString()).contains(u"a\\nb"_s),
                 qPrintable(input.last().at(0).toString()));
        QVERIFY(input.last().at(1).toString().contains(u"a\\nb"_s));
    }

    // A form change made while the page starts (its "Loading..." on show) reaches its labels once
    // the content is in.
    void labelsChangedWhileThePageStartsFollow()
    {
        // readyArea() is of no use here: the content and both updates have to arrive before the
        // page is ready.
        auto area = std::make_unique<GrossDescriptionWebArea>();
        area->resize(600, 320);
        area->show();
        // Nothing has run the event loop since show(), so the page cannot have reported itself
        // ready yet.
        QVERIFY(!area->isReady());
        QSignalSpy applied(area.get(), &GrossDescriptionWebArea::labelsApplied);
        area->setContent(u"<p>Colour "_s + lbl(u"GrossTColor"_s, u""_s) + u"</p>"_s);
        QStringList values(24);
        values[0] = u"Tan"_s;
        area->updateLabels(values);
        // The second update builds on the first. The label goes from empty to "Tan", and then from
        // "Tan" to "Brown", with slot 1 naming the value it replaces.
        values[0] = u"Brown"_s;
        values[1] = u"Tan"_s;
        area->updateLabels(values);
        // Two signals, one for each update: the waiting updates are applied in turn and are not
        // merged into one.
        QTRY_VERIFY_WITH_TIMEOUT(applied.size() == 2, kWeb);
        QCOMPARE(js(area->page(), u"document.getElementById('GrossTColor').textContent"_s).toString(),
                 u"Brown"_s);
        QVERIFY(applied.last().at(1).toString().contains(u"Colour Brown"_s));
    }

    // A template with script, handlers, frames or remote images runs nothing and requests nothing.
    void hostileTemplateIsInert()
    {
        auto area = readyArea();
        RequestCounter counter;
        // The profile keeps only a pointer to the counter, which is destroyed before the area, so
        // it is taken off again at the end of the test.
        area->page()->profile()->setUrlRequestInterceptor(&counter);
        // Each piece tries another way to run code or fetch something: an image's error handler, a
        // script, a frame, a script link, a script inside an SVG, an object and a mouse handler.
        // Those that run code set window.ran.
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
        // Looks at every attribute of every element, so a handler of another kind than the two in
        // the template would be found as well.
        QCOMPARE(js(page, u"Array.from(document.querySelectorAll('#editable-div *')).filter(e => "
                          "Array.from(e.attributes).some(a => a.name.startsWith('on'))).length"_s)
                     .toInt(),
                 0);
        // The link loses its target: getAttribute answers null for an href that is gone, and that
        // arrives as an empty QVariant.
        QCOMPARE(js(page, u"document.querySelector('#editable-div a').getAttribute('href')"_s), QVariant());
        // typeof answers with the word "undefined", so this check cannot pass on a script that
        // gave no answer, which would read as an empty string.
        QCOMPARE(js(page, u"typeof window.ran"_s).toString(), u"undefined"_s);
        // The ordinary text is still there. Without this, an editor that had dropped the whole
        // template would pass the counts of zero above.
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
        // The answer comes later through a callback, so the script only leaves it on window, and
        // the next line asks until it is there.
        js(page, u"navigator.geolocation.getCurrentPosition(() => window.geo = 'allowed', "
                 "e => window.geo = 'denied'); 1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(js(page, u"String(window.geo)"_s).toString(), u"denied"_s, kWeb);
        js(page, u"navigator.mediaDevices.getUserMedia({audio: true}).then(() => window.mic = 'allowed', "
                 "() => window.mic = 'denied'); 1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(js(page, u"String(window.mic)"_s).toString(), u"denied"_s, kWeb);
        // The error callback would also run if the engine failed for reasons of its own. The
        // area's own count shows that at least one request was refused by the area.
        QVERIFY(area->deniedPermissions() >= 1);
        QVERIFY(!OverlayDialog::topRoute());

        // window.open returns null when no window is created.
        QCOMPARE(js(page, u"window.open('http://127.0.0.1:9/') === null"_s).toBool(), true);
        // Logged by scheme and host alone: a path or query may carry patient data.
        QTest::ignoreMessage(QtWarningMsg, "Gross description editor: navigation refused: http://127.0.0.1");
        // The expected warning must match exactly, and ignoreMessage fails the test if it does not
        // come. A log line with the port, path or query in it would therefore fail here. The
        // marker lives in the document's window object, so a newly loaded document would not have
        // it.
        js(page, u"window.marker = 7; location.href = 'http://127.0.0.1:9/case/77?mrn=123456'; 1"_s);
        // A refused navigation keeps the document: its marker stays.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(js(page, u"window.marker"_s).toInt(), 7);
        // The address is unchanged as well, so the refused target was not even taken over as the
        // page's URL.
        QCOMPARE(page->url(), GrossDescriptionWebArea::kPageUrl);
    }

    // Picker: groups, search, and Esc with Enter held.
    void pickerKeysAndSearch()
    {
        // No jar is opened: the picker gets its templates directly, so the test needs only a
        // window to lay it over.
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
        // The two active Colon templates stand apart, with Skin between them, and the fourth is
        // inactive, so both the grouping and the filter have something to do.
        QList<GrossTemplatesModel> list{
            t(u"1"_s, u"Colon small"_s, u"Colon"_s, true), t(u"2"_s, u"Skin"_s, u"Skin"_s, true),
            t(u"3"_s, u"Colon big"_s, u"Colon"_s, true), t(u"4"_s, u"Colon old"_s, u"Colon"_s, false)};
        std::optional<GrossTemplatesModel> chosen;
        // The callback is how the picker hands over a choice. It writes to a local, which must
        // still be empty at the end.
        auto* picker = new GrossingTemplateDialogue(&m_app->window(), list, u"0"_s, false,
                                                    [&](const GrossTemplatesModel& m) { chosen = m; });
        picker->showRoute();
        QTRY_VERIFY(picker->isVisible());
        QVERIFY(Utils::isPopupOpen());
        // Templates 1 and 3 share the one heading "Colon", so Skin is the second group, not a
        // third after a repeated Colon.
        QCOMPARE(picker->findChild<QLabel*>("grossingTemplateSite_0")->text(), u"Colon"_s);
        QCOMPARE(picker->findChild<QLabel*>("grossingTemplateSite_1")->text(), u"Skin"_s);
        // Template 4 is inactive and gets no tile, although its site has a group.
        QVERIFY(!picker->findChild<QPushButton*>("grossingTemplateTile_4"));
        auto* search = picker->findChild<QLineEdit*>("grossingTemplateSearch");
        // Leading spaces are dropped as they are typed, and the remaining "zzz" matches no
        // template, which brings up the empty notice.
        QTest::keyClicks(search, u"  zzz"_s);
        QCOMPARE(search->text(), u"zzz"_s);
        QTRY_VERIFY(picker->findChild<QLabel*>("grossingTemplateEmpty")->isVisible());

        // The picker may delete itself when it closes, so from here on it is watched through a
        // QPointer.
        QPointer<GrossingTemplateDialogue> alive(picker);
        QTRY_COMPARE(QApplication::focusWidget(), search);
        // A press without its release, as when Enter is held down. Esc does nothing until the key
        // is let go; after that the same Esc closes the picker.
        QTest::keyPress(search, Qt::Key_Return);
        QTest::keyClick(search, Qt::Key_Escape);
        QVERIFY(alive && alive->isVisible());
        QTest::keyRelease(search, Qt::Key_Return);
        QTest::keyClick(search, Qt::Key_Escape);
        QTRY_VERIFY(!alive || !alive->isVisible());
        QVERIFY(!chosen);
        QVERIFY(!Utils::isPopupOpen());
    }

    // An audio shortcut pressed while the page has the focus acts once: the page hands every key
    // it does not use back to the screen, as a copy of the key.
    void anAudioShortcutInThePageActsOnce_data()
    {
        // The column's name is what QFETCH reads in the test. Each row is a full run, with its own
        // app and its own cleanup().
        QTest::addColumn<int>("code");
        QTest::newRow("Ctrl+S stops, uploads nothing") << int(Qt::Key_S);
        QTest::newRow("Ctrl+P pauses") << int(Qt::Key_P);
    }
    void anAudioShortcutInThePageActsOnce()
    {
        QFETCH(int, code);
        FakeRecorder recorder;
        FakePermission permission;
        FakePlayer player;
        // The recorder's state and devices are shared by the whole process, so they are reset
        // before the fakes go in.
        AudioRecorder::resetShared();
        AudioRecorderServices::reset();
        AudioRecorderServices::setDevice(&recorder);
        AudioRecorderServices::setPermissionService(&permission);
        AudioPlayback::setDevice(&player);
        // Runs on an early return from a failed check too. It is declared after the fakes and so
        // runs before they are destroyed, while the app lives on until cleanup(); without it the
        // app would be left with pointers to dead objects.
        const auto restore = qScopeGuard([] {
            AudioRecorderServices::reset();
            AudioRecorderServices::setDevice(nullptr);
            AudioRecorderServices::setPermissionService(nullptr);
            AudioPlayback::setDevice(nullptr);
            AudioRecorder::resetShared();
        });
        startApp();
        openJarWithEditor();
        chooseTemplate(u"41"_s);
        auto* area = find<GrossDescriptionWebArea>("grossDescriptionWebArea");
        QTRY_VERIFY(area);
        // grossDescriptionToClean is empty once the form has taken the page's cleaned HTML. Before
        // that, the description may still change under the test.
        QTRY_VERIFY_WITH_TIMEOUT(area->isReady() && form().loadedState()->grossDescriptionToClean.isEmpty(),
                                 kWeb);
        // Two focuses are needed: the one inside the page, on the editable block, and Qt's. The
        // latter lands on a child widget of the view, hence the ancestor check.
        const auto focusPage = [&] {
            js(area->page(), u"const d = document.getElementById('editable-div'); d.focus(); 1"_s);
            area->view()->setFocus();
            QTRY_VERIFY(QApplication::focusWidget() && area->isAncestorOf(QApplication::focusWidget()));
        };
        // The page handles keys asynchronously. The round trip of a trivial script shows that it
        // has dealt with the key, and the short pause leaves time for a second handling to show
        // up.
        const auto press = [&](int key) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier);
            js(area->page(), u"1"_s); // the page has answered the key
            settle(100);
        };
        tap(find<QToolButton>("grossingRecordButton"));
        QTRY_VERIFY(AudioRecorder::shared().isAudioOverlayActive);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());
        // A shortcut sent before the recorder is running would have nothing to act on.
        QTRY_COMPARE(AudioRecorderServices::recordState(), RecordState::record);
        // Tapping the record button may have taken the focus, so it is put back into the page
        // before the key is sent.
        focusPage();
        backend().clearLog();
        press(code);
        if (code == Qt::Key_S) {
            QTRY_VERIFY(AudioRecorder::shared().isPlayerShown);
            QVERIFY(backend().requestsTo(u"/api/v2/savecaseattachments"_s).isEmpty());
        } else {
            // One pause and no resume: if the key were handled twice, the second time would show
            // as another pause or as a resume.
            QCOMPARE(recorder.calls.count(u"pause"_s), 1);
            QCOMPARE(recorder.calls.count(u"resume"_s), 0);
        }
    }

    // A word, a cassette label and another jar's label typed into the focused description, each
    // ended by Enter as fast as a scanner types, are text: in the plain field and in the page.
    // The description's area keeps its height limits as the window changes.
    void typingInTheDescriptionIsNotAScan()
    {
        startApp();
        openJarWithEditor();
        auto* plain = find<QPlainTextEdit>("grossDescriptionPlain");
        // The text arrives with the default template. It is kept as "before" only once it is
        // there, as the expected result is built on it.
        QTRY_VERIFY(!plain->toPlainText().isEmpty());
        const QString before = plain->toPlainText();
        backend().clearLog();
        tap(plain);
        QTRY_VERIFY(plain->hasFocus());
        // The tap puts the cursor where it hit, so it is moved to the end for the typed text to
        // follow the template's.
        plain->moveCursor(QTextCursor::End);
        for (const QString& typed : {u" tan."_s, u"S26-2001-A-1"_s, u"S26-2001:C"_s}) {
            QTest::keyClicks(plain, typed);
            QTest::keyClick(plain, Qt::Key_Return);
        }
        // Each Return must leave exactly one line break, so the three entries end as three lines,
        // the last one with its break.
        QCOMPARE(plain->toPlainText(), before + u" tan.\nS26-2001-A-1\nS26-2001:C\n"_s);
        onlyTheTextChanged();
        QCOMPARE(form().loadedState()->grossDescriptionText, plain->toPlainText());

        auto* areas = find<QWidget>("grossDescriptionAreas");
        m_app->window().resize(1280, 760);
        // The area gets the window's height less 386, but at least 120. For a window 760 high that
        // is 374; at 420 it would be 34, so 120 applies.
        QTRY_COMPARE(areas->maximumHeight(), std::max(120, m_app->window().height() - 386));
        m_app->window().resize(1280, 420);
        QTRY_COMPARE(areas->maximumHeight(), std::max(120, m_app->window().height() - 386));
        QVERIFY(areas->height() >= 120);
        m_app->window().resize(1280, 800);

        chooseTemplate(u"41"_s);
        auto* area = find<GrossDescriptionWebArea>("grossDescriptionWebArea");
        QTRY_VERIFY(area);
        QTRY_VERIFY_WITH_TIMEOUT(area->isReady() && form().loadedState()->grossDescriptionToClean.isEmpty(),
                                 kWeb);
        // The caret goes to the end of the page's text. A plain focus() does not promise that, and
        // the typed lines are expected one after the other.
        js(area->page(),
           u"const d = document.getElementById('editable-div'); d.focus();"
           "document.getSelection().selectAllChildren(d); document.getSelection().collapseToEnd(); 1"_s);
        area->view()->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() && area->isAncestorOf(QApplication::focusWidget()));
        backend().clearLog();
        QWidget* keys = QApplication::focusWidget();
        for (const QString& typed : {u" tan."_s, u"S26-2001-A-1"_s, u"S26-2001:C"_s}) {
            QTest::keyClicks(keys, typed);
            QTest::keyClick(keys, Qt::Key_Return);
        }
        // The keystrokes pass through the page before they reach the form, so the last one typed
        // is awaited; the order and the line breaks are then checked together.
        QTRY_VERIFY_WITH_TIMEOUT(form().loadedState()->grossDescriptionText.contains(u"S26-2001:C"_s), kWeb);
        QVERIFY(form().loadedState()->grossDescriptionText.contains(u"tan.\nS26-2001-A-1\nS26-2001:C"_s));
        onlyTheTextChanged();
    }

    // A template with a handler and a script in two blocks: the page cleans it, the form takes
    // the cleaned HTML and two lines of text without counting it an edit, the save sends exactly
    // that, and the jar opened again shows it.
    void aTemplateIsSavedAsThePageCleanedIt()
    {
        startApp();
        // Two blocks, each with something to be cleaned out: an image with a handler in the first
        // and a script in the second.
        const QJsonObject twoLines{
            {"organizationId", "1001"},
            {"caseType", "Surgical"},
            {"tempID", "42"},
            {"PreferenceName", "Two lines"},
            {"PreferenceValue",
             "<div>Line one<img src=\"http://127.0.0.1:9/x.png\" onerror=\"window.ran = 1\"></div>"
             "<div>Colour {{Color}}<script>window.ran = 2</script></div>"},
            {"isDefault", false},
            {"IsActive", true},
            {"SiteName", "All"},
            {"SiteID", "0"}};
        openJarWithEditor(true, twoLines);
        chooseTemplate(u"42"_s);
        auto* area = find<GrossDescriptionWebArea>("grossDescriptionWebArea");
        QTRY_VERIFY(area);
        QTRY_VERIFY_WITH_TIMEOUT(form().loadedState()->grossDescriptionToClean.isEmpty(), kWeb);
        // A copy, so the four checks look at one and the same state even if the form moves on.
        const GrossingAreaLoadedState shown = *form().loadedState();
        // The two blocks become two lines. The colour label is still empty, so the second line is
        // just "Colour", without the space before the label.
        QCOMPARE(shown.grossDescriptionText, u"Line one\nColour"_s);
        QCOMPARE(shown.grossDescriptionHTML.count(u"<div>"_s), 2);
        QVERIFY(!shown.grossDescriptionHTML.contains(u"onerror"_s));
        QVERIFY(!shown.grossDescriptionHTML.contains(u"script"_s));

        backend().clearLog();
        // Clears the edit marks, so that the colour set next is the change that makes the form
        // worth saving.
        form().resetEditedVariables();
        form().grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true, .color = u"Tan"_s});
        QTRY_COMPARE_WITH_TIMEOUT(form().loadedState()->grossDescriptionText, u"Line one\nColour Tan"_s,
                                  kWeb);
        auto* save = find<QToolButton>("grossingSaveButton");
        QTRY_VERIFY(save->isEnabled());
        tap(save);
        QTRY_VERIFY(!backend().requestsTo(u"/api/v2/savegrossingdetails"_s).isEmpty());
        const QJsonObject info =
            backend().lastRequestTo(u"/api/v2/savegrossingdetails"_s)->json()["info"].toObject();
        QCOMPARE(info["grossDescription"].toString(), u"Line one\nColour Tan"_s);
        // The HTML is compared with the form's state and not with a literal, because its exact
        // form is the page's work.
        QCOMPARE(info["grossDescriptionHTML"].toString(), form().loadedState()->grossDescriptionHTML);
        QVERIFY(!info["grossDescriptionHTML"].toString().contains(u"onerror"_s));
        // The template id is a string in the template, "42", and a number in the saved details.
        QCOMPARE(info["grossTemplateUsed"].toInt(), 42);
        QCOMPARE(js(area->page(), u"typeof window.ran"_s).toString(), u"undefined"_s);
        QTRY_VERIFY(!m_app->screen().isLoaderVisible());

        // Left by the home button, then opened again: the saved text, in the page.
        tap(find<QToolButton>("grossingHomeButton"));
        // As in switchTo(), the question may or may not come, so either it or the change of route
        // ends the wait.
        QTRY_VERIFY(find<QPushButton>("popupAction_0") ||
                    m_app->window().navigator().currentRoute() != Routes::grossing);
        if (auto* yes = find<QPushButton>("popupAction_0"))
            tap(yes);
        QTRY_VERIFY(m_app->window().navigator().currentRoute() != Routes::grossing);
        // Waits until the form has let go of the jar; otherwise the checks after the second scan
        // could be met by the old state.
        QTRY_VERIFY(!form().loadedState());
        scanJarA();
        QTRY_VERIFY(find<GrossDescriptionWebArea>("grossDescriptionWebArea"));
        // The first web area went with the screen, so the pointer is fetched anew.
        area = find<GrossDescriptionWebArea>("grossDescriptionWebArea");
        QTRY_VERIFY_WITH_TIMEOUT(area->isReady(), kWeb);
        QTRY_COMPARE_WITH_TIMEOUT(
            js(area->page(), u"document.getElementById('editable-div').innerText.trim()"_s).toString(),
            u"Line one\nColour Tan"_s, kWeb);
        // The choice of template comes back with the saved jar, not only its text.
        QCOMPARE(form().loadedState()->selectedGrossingTemplateId, u"42"_s);
    }

    // A fragment taken away takes its dimensions out of the description's labels.
    void aFragmentTakenAwayLeavesTheDescription()
    {
        startApp();
        const QJsonObject measuring{{"organizationId", "1001"},
                                    {"caseType", "Surgical"},
                                    {"tempID", "43"},
                                    {"PreferenceName", "Measuring"},
                                    {"PreferenceValue", "Measuring {{Dimension}}."},
                                    {"isDefault", false},
                                    {"IsActive", true},
                                    {"SiteName", "All"},
                                    {"SiteID", "0"}};
        // The counter field goes in through extraField, which is why the string ends with a comma.
        openJarWithEditor(
            true, measuring,
            uR"({"heading": "Fragments", "key": "fragments", "formFieldType": "fragmentCounter"},)"_s);
        chooseTemplate(u"43"_s);
        auto* area = find<GrossDescriptionWebArea>("grossDescriptionWebArea");
        QTRY_VERIFY(area);
        QTRY_VERIFY_WITH_TIMEOUT(form().loadedState()->grossDescriptionToClean.isEmpty(), kWeb);
        auto* counter = find<QWidget>("fragmentCounter_fragments");
        QVERIFY(counter);
        // A form starts with one fragment, so one tap on plus gives "2" and, below, one on minus
        // gives "1" again.
        tap(counter->findChild<QToolButton*>("fragmentPlus"));
        QCOMPARE(form().loadedState()->fragmentCount, std::optional<QString>(u"2"_s));
        // Whole lists go into the event, so they are copied from the state, changed and sent back.
        // With a count of two they have an entry at index 1.
        QStringList lengths = *form().loadedState()->textControllersLength;
        QStringList breadths = *form().loadedState()->textControllersBreadth;
        QStringList heights = *form().loadedState()->textControllersHeight;
        lengths[0] = u"1.5"_s, breadths[0] = u"1"_s, heights[0] = u"0.5"_s;
        // 7.25 occurs nowhere else in the form, so finding it in the text means that the second
        // fragment is in the description.
        lengths[1] = u"7.25"_s, breadths[1] = u"2"_s, heights[1] = u"1"_s;
        form().grossAreaData(GrossAreaDataEvent{.isGrossingAreaEdited = true,
                                                .textControllersLength = lengths,
                                                .textControllersBreadth = breadths,
                                                .textControllersHeight = heights});
        QTRY_VERIFY_WITH_TIMEOUT(form().loadedState()->grossDescriptionText.contains(u"7.25"_s), kWeb);
        // Minus takes the last fragment away: 7.25 has to leave the text, while the first
        // fragment's 1.5 stays.
        tap(counter->findChild<QToolButton*>("fragmentMinus"));
        QCOMPARE(form().loadedState()->fragmentCount, std::optional<QString>(u"1"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!form().loadedState()->grossDescriptionText.contains(u"7.25"_s), kWeb);
        QVERIFY(form().loadedState()->grossDescriptionText.contains(u"1.5"_s));
    }

    // A page that cannot load says why once ("Error", its code and message, "Close"); the
    // description goes on in the plain field, which keeps the form's text and every key.
    void aPageThatFailsSaysWhyAndKeepsTyping()
    {
        // Set before the app starts, since the page loads as soon as the editor opens on an HTML
        // description. The missing resource makes that load fail without any network.
        GrossDescriptionWebArea::setPageUrl(QUrl(u"qrc:/editor/missing.html"_s));
        startApp();
        openJarWithEditor(false); // the default template's placeholder makes it HTML
        QTRY_VERIFY_WITH_TIMEOUT(find<QLabel>("popupTitle") && find<QLabel>("popupTitle")->isVisible(), kWeb);
        QCOMPARE(find<QLabel>("popupTitle")->text(), u"Error"_s);
        const QString message = find<QLabel>("popupMessage")->text();
        QVERIFY2(message.startsWith(u"Code: "_s) && message.contains(u"\nMessage: "_s), qPrintable(message));
        QCOMPARE(find<QPushButton>("popupAction_0")->text(), u"Close"_s);
        tap(find<QPushButton>("popupAction_0"));
        QTRY_VERIFY(!OverlayDialog::topRoute(&m_app->window()) && !find<QPushButton>("popupAction_0"));

        auto* plain = find<QPlainTextEdit>("grossDescriptionPlain");
        QTRY_VERIFY(plain->isVisible());
        // Here the placeholder is filled in and written as text, with no label around it, because
        // the plain field cannot show one.
        QCOMPARE(plain->toPlainText(), u"Received in formalin labelled Colon, right."_s);
        tap(plain);
        QTRY_VERIFY(plain->hasFocus());
        plain->moveCursor(QTextCursor::End);
        QTest::keyClicks(plain, u" Firm"_s);
        QCOMPARE(plain->toPlainText(), u"Received in formalin labelled Colon, right. Firm"_s);
        QCOMPARE(form().loadedState()->grossDescriptionText, plain->toPlainText());
        // The HTML side of the description must hold plain text too, or the jar would be taken for
        // an HTML one again.
        QVERIFY(!Utils::isHTML(form().loadedState()->grossDescriptionHTML));

        // Another template with placeholders comes as text; the failure is not said again.
        chooseTemplate(u"41"_s);
        QTRY_COMPARE(plain->toPlainText(), u"Colour , site A."_s);
        // By the time the app is idle, a second failure message would have come up, so its absence
        // means something.
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!OverlayDialog::topRoute(&m_app->window()));
    }

    // The editor's profile loads nothing but our resources, whoever asks; the page reaches four
    // calls of the host, and asking the channel to delete its object is refused.
    void theProfileAndTheChannelOfferOnlyWhatThePageNeeds()
    {
        auto area = readyArea();
        // A real listener on this machine, on a port the system picks: had the request got
        // through, it would be seen as a pending connection.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // A second page on the same profile, without the area's own page class. If its load fails
        // too, the refusal sits in the profile and not in the editor's page. It is destroyed
        // before the area, as a page must go before its profile.
        QWebEnginePage other(area->page()->profile());
        QSignalSpy finished(&other, &QWebEnginePage::loadFinished);
        other.load(QUrl(u"http://127.0.0.1:%1/"_s.arg(server.serverPort())));
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kWeb);
        QVERIFY(!finished.first().first().toBool());
        QVERIFY(!server.hasPendingConnections());

        const QMetaObject* meta = area->channel()->metaObject();
        QStringList callable;
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            // Signals are left out, as the page can only listen to them. The loop starts at method
            // 0 and so includes what the object inherits from QObject.
            if (m.access() == QMetaMethod::Public && m.methodType() != QMetaMethod::Signal)
                callable << QString::fromLatin1(m.name());
        }
        callable.removeDuplicates();
        callable.sort();
        // deleteLater is every object's; the channel refuses it for an object it publishes.
        QCOMPARE(callable,
                 (QStringList{u"deleteLater"_s, u"input"_s, u"labelsApplied"_s, u"loaded"_s, u"ready"_s}));
        QPointer<GrossDescriptionChannel> channel(area->channel());
        QSignalSpy ready(channel.data(), &GrossDescriptionChannel::pageReady);
        // The page opens a second channel over the same transport and asks for the deletion first,
        // then calls ready(). Once ready() has arrived, the deletion request has been dealt with
        // as well.
        js(area->page(), u"new QWebChannel(qt.webChannelTransport, c => { c.objects.editor.deleteLater(); "
                         "c.objects.editor.ready(); }); 1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty(), kWeb);
        // Deferred deletions wait for the event loop, so they are carried out here by force; had
        // the request been accepted, the QPointer would now be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(channel);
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
        // A plain description needs no web view, so none is created.
        QCOMPARE(GrossDescriptionWebArea::liveCount(), 0);
        m_app->saveScreenshot("gross_description_plain");

        // Typed text survives a panel switch.
        plain->setFocus();
        plain->moveCursor(QTextCursor::End);
        QTest::keyClicks(plain, u" Firm"_s);
        QCOMPARE(form().loadedState()->isGrossingAreaEdited, std::optional<bool>(true));
        // switchTo() answers "Yes" to the leave question, so the typed text is saved on the way
        // out.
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
        // Not chooseTemplate(), because here the question over the typed text must appear, while
        // that helper also accepts its absence.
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
        // The label in the page changes first; the form's text follows when the page reports its
        // rewrite, hence a second wait.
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
        // Still one: the page from before the switch was released and not kept beside the new one.
        QCOMPARE(GrossDescriptionWebArea::liveCount(), 1);

        // Leaving while the page loads.
        tap(barItem(5));
        tap(barItem(0));
        tap(barItem(5));
        QTRY_COMPARE(GrossDescriptionWebArea::liveCount(), 0);
    }

    // "No" to saving on a panel switch discards the typed text too: back on the form, the
    // description is the jar's again, and nothing unsaved is left to lose or to save.
    void noOnAPanelSwitchDropsTheTypedText()
    {
        startApp();
        openJarWithEditor();
        auto* plain = find<QPlainTextEdit>("grossDescriptionPlain");
        const QString saved = u"Received in formalin labelled {{SiteName}}."_s;
        QTRY_COMPARE(plain->toPlainText(), saved);
        plain->setFocus();
        plain->moveCursor(QTextCursor::End);
        QTest::keyClicks(plain, u" Firm"_s);
        QCOMPARE(form().loadedState()->isGrossingAreaEdited, std::optional<bool>(true));
        GrossingBloc& grossing = m_app->composition().get<GrossingBloc>();
        tap(barItem(5));
        // The question has to come here: without it the edited text would be lost or saved
        // unasked. Action 0 is "Yes" and action 1 is "No".
        QTRY_VERIFY(find<QPushButton>("popupAction_1"));
        tap(find<QPushButton>("popupAction_1")); // No
        QTRY_COMPARE_WITH_TIMEOUT(grossing.loaded()->currentIndex, 5, 10000);
        switchTo(0);
        QTRY_VERIFY(find<QPlainTextEdit>("grossDescriptionPlain"));
        plain = find<QPlainTextEdit>("grossDescriptionPlain");
        QTRY_COMPARE(plain->toPlainText(), saved);
        QVERIFY(!form().loadedState()->grossDescriptionText.contains(u"Firm"_s));
        // The edit mark is gone together with the text, so the next switch asks nothing.
        QVERIFY(!form().loadedState()->isGrossingAreaEdited.value_or(false));
        // The log was not cleared in this test, so this covers the whole run: neither the "No" nor
        // the way back sent a save.
        QVERIFY(backend().requestsTo(u"/api/v2/savegrossingdetails"_s).isEmpty());
    }
};

int main(int argc, char** argv)
{
    // Qt WebEngine needs shared OpenGL contexts, and the attribute has an effect only if it is set
    // before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Declared after the application, so the test object and anything it still holds are destroyed
    // while the application exists.
    TestGrossDescriptionEditorUi test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gross_description_editor_ui.moc"
