// The gross-description editor's host rules with a fake page and a manual clock: the mode it
// opens in, what page input and plain typing send to the form, the live label updates and the
// plain text regeneration, and the template choice.
#include "TestSupport.h"
#include "app/CorvaLog.h"
#include "utils/Console.h"
#include "utils/Utils.h"
#include "view/grossing_module/grossing/bloc/GrossDescriptionValues.h"
#include "view/grossing_module/grossing_area/bloc/GrossDescriptionEditor.h"
#include "view/grossing_module/grossing_area/bloc/GrossDescriptionPlaceholders.h"
#include "view/grossing_module/grossing_area/bloc/GrossingAreaBloc.h"
#include "view/grossing_module/grossing_area/bloc/GrossingSavePayload.h"

#include <QSignalSpy>
#include <QtTest>

using namespace test;
using namespace Qt::StringLiterals;

namespace {

QString lbl(const QString& id, const QString& value)
{
    return GrossDescriptionPlaceholders::label(id, value);
}

class FakePage : public GrossDescriptionPage {
public:
    QStringList contents;
    QList<QStringList> updates;
    void setContent(const QString& html) override { contents << html; }
    void updateLabels(const QStringList& values) override { updates << values; }
};

// Tasks run only when the test says so.
struct ManualClock {
    QList<std::pair<int, std::function<void()>>> tasks;
    GrossDescriptionEditor::Scheduler scheduler()
    {
        return [this](int ms, std::function<void()> task) { tasks.append({ms, std::move(task)}); };
    }
    void runAll()
    {
        const auto due = std::exchange(tasks, {});
        for (const auto& [ms, task] : due)
            task();
    }
};

GrossTemplatesModel tmpl(const QString& id, const QString& text)
{
    GrossTemplatesModel t;
    t.tempID = id;
    t.preferenceName = u"T"_s + id;
    t.preferenceValue = text;
    t.isActive = true;
    return t;
}

} // namespace

class TestGrossDescriptionEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<ScopedScreen> m_screen;
    std::unique_ptr<CorvaLog> m_composition;
    GrossingLoaded m_open;
    FakePage m_page;
    ManualClock m_clock;

    GrossingAreaBloc& form() { return m_composition->get<GrossingAreaBloc>(); }
    GrossingAreaLoadedState state() { return *form().loadedState(); }

    std::unique_ptr<GrossDescriptionEditor> editor()
    {
        auto e = std::make_unique<GrossDescriptionEditor>(
            form(), [this]() -> const GrossingLoaded* { return &m_open; }, u"grossdescription"_s);
        e->setScheduler(m_clock.scheduler());
        e->setPage(&m_page);
        return e;
    }
    // A loaded form for the jar, with the given description and template.
    void loadForm(const QString& html, const QString& text, const QString& templateText = {},
                  const QString& templateId = {})
    {
        form().getGrossingTempleteData({tmpl(u"7"_s, u"Colour {{Color}}"_s)});
        GrossingAreaBloc::Outlets outlets;
        outlets.grossing = [this]() -> const GrossingLoaded* { return &m_open; };
        form().setOutlets(outlets);
        GrossAreaDataEvent e;
        e.grossDescriptionHTML = html;
        e.grossDescriptionText = text;
        e.selectedGrossingTemplate = templateText;
        e.selectedGrossingTemplateId = templateId;
        e.cassetCount = u"2"_s;
        form().grossAreaData(e);
    }

private slots:
    void init()
    {
        m_screen = std::make_unique<ScopedScreen>();
        m_composition = std::make_unique<CorvaLog>();
        CorvaLog::setCurrent(m_composition.get());
        m_open = {};
        m_open.specimenInfo.caseId = 52001;
        m_open.specimenInfo.sequence = 1;
        m_open.specimenInfo.sequenceLabel = u"A"_s;
        m_page = {};
        m_clock.tasks.clear();
    }
    void cleanup()
    {
        form().clear();
        m_composition.reset();
        m_screen.reset();
    }

    // The mode it opens in: the description so far wins over the template.
    void opensOnDescriptionElseTemplate_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("templateText");
        QTest::addColumn<bool>("htmlMode");
        QTest::addColumn<QString>("shown");
        const QString saved = u"<p>Saved "_s + lbl(u"GrossTColor"_s, u"Tan"_s) + u"</p>"_s;
        QTest::newRow("empty") << ""
                               << ""
                               << "" << false << "";
        QTest::newRow("plain description") << "typed"
                                           << "typed"
                                           << "Colour {{Color}}" << false << "typed";
        QTest::newRow("html description") << saved << "Saved Tan"
                                          << "Colour {{Color}}" << true << saved;
        // Typed without a template, angle brackets and all: kept as typed, not read as markup.
        QTest::newRow("plain description with brackets")
            << "Labeled <RUL> tan"
            << "Labeled <RUL> tan"
            << "Colour {{Color}}" << false << "Labeled <RUL> tan";
        // The page's own markup of such a line holds no tag, or none was stored: the text is the
        // description, brackets and all.
        QTest::newRow("page markup without a tag") << "Labeled &lt;RUL&gt; tan"
                                                   << "Labeled <RUL> tan"
                                                   << "Colour {{Color}}" << false << "Labeled <RUL> tan";
        QTest::newRow("text without markup") << ""
                                             << "Labeled <RUL> tan"
                                             << "Colour {{Color}}" << false << "Labeled <RUL> tan";
        QTest::newRow("template with placeholder")
            << ""
            << ""
            << "Colour {{Color}}" << true << u"Colour "_s + lbl(u"GrossTColor"_s, u""_s);
        QTest::newRow("template without tags")
            << ""
            << ""
            << "Received {{SiteName}}." << false << "Received {{SiteName}}.";
    }
    void opensOnDescriptionElseTemplate()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QFETCH(QString, templateText);
        QFETCH(bool, htmlMode);
        QFETCH(QString, shown);
        loadForm(html, text, templateText);
        auto e = editor();
        QSignalSpy content(e.get(), &GrossDescriptionEditor::pageContentChanged);
        e->open();
        QCOMPARE(e->isHtmlMode(), htmlMode);
        QCOMPARE(e->text(), shown);
        QCOMPARE(content.size(), htmlMode ? 1 : 0);
    }

    // Page input marks the form edited without a label update; an emptied page turns plain.
    void pageInput()
    {
        loadForm(u"<p>"_s + lbl(u"GrossTColor"_s, u"Tan"_s) + u"</p>"_s, u"Tan"_s, u"Colour {{Color}}"_s,
                 u"7"_s);
        auto e = editor();
        e->open();
        QVERIFY(e->isHtmlMode());
        const QString typed =
            uR"(<p><label contenteditable="true" id="GrossTColor">Tan</label> firm\n</p>)"_s;
        e->pageInput(typed + u"  "_s, u"Tan firm\\n "_s);
        QCOMPARE(state().isGrossingAreaEdited, std::optional<bool>(true));
        QVERIFY(!state().loadGrossDescription);
        QCOMPARE(state().grossDescriptionHTML,
                 uR"(<p><label contenteditable="false" id="GrossTColor">Tan</label> firm\n</p>)"_s);
        QCOMPARE(state().grossDescriptionText, u"Tan firm\\n"_s);
        QCOMPARE(Utils::grossDescriptionControllerWeb(), u"Tan firm\\n"_s);
        QVERIFY(m_clock.tasks.isEmpty());

        QSignalSpy mode(e.get(), &GrossDescriptionEditor::modeChanged);
        e->pageInput(u"<br>"_s, u"\n"_s);
        QVERIFY(!e->isHtmlMode());
        QCOMPARE(mode.size(), 1);
        QCOMPARE(state().selectedGrossingTemplate, QString());
        QCOMPARE(state().grossDescriptionHTML, QString());
        QVERIFY(Utils::isGrossDescriptionEmpty());
    }

    // Labels follow the form 400 ms after each change, with the value each showed before.
    void labelsFollowTheForm()
    {
        loadForm(u"<p>"_s + lbl(u"GrossTColor"_s, u""_s) + u"</p>"_s, u""_s, u"Colour {{Color}}"_s, u"7"_s);
        auto e = editor();
        e->open();
        form().grossAreaData({.isGrossingAreaEdited = true, .color = u"Tan"_s});
        form().grossAreaData({.isGrossingAreaEdited = true, .color = u"Br'own\\"_s});
        QCOMPARE(m_clock.tasks.size(), 2);
        QCOMPARE(m_clock.tasks.first().first, 400);
        QVERIFY(m_page.updates.isEmpty());
        m_clock.runAll();
        QCOMPARE(m_page.updates.size(), 2);
        QCOMPARE(m_page.updates.at(0).size(), 24);
        QCOMPARE(m_page.updates.at(0).mid(0, 2), (QStringList{u"Tan"_s, u""_s}));
        QCOMPARE(m_page.updates.at(1).mid(0, 2), (QStringList{u"Br'own\\"_s, u"Tan"_s}));
        QCOMPARE(m_page.updates.at(0).mid(8, 2), (QStringList{u"2"_s, u"2"_s})); // cassette count

        // An update still pending when another jar opens is dropped.
        form().grossAreaData({.color = u"Grey"_s});
        m_open.specimenInfo.sequence = 2;
        m_clock.runAll();
        QCOMPARE(m_page.updates.size(), 2);

        // The page's rewrite reaches the form's description, without the edited flag.
        form().resetEditedVariables();
        e->labelsApplied(u"<p>"_s + lbl(u"GrossTColor"_s, u"Grey"_s) + u"</p>"_s, u"Grey"_s);
        QCOMPARE(state().grossDescriptionText, u"Grey"_s);
        QCOMPARE(state().isGrossingAreaEdited, std::optional<bool>(false));
    }

    // Plain text regenerates only while nobody typed over it; typed text survives a colour change.
    void plainRegenerationKeepsTypedText()
    {
        loadForm(u"Colour "_s, u"Colour "_s, u"Colour {{Color}}"_s, u"7"_s);
        auto e = editor();
        e->open();
        QSignalSpy replaced(e.get(), &GrossDescriptionEditor::plainTextReplaced);
        form().grossAreaData({.isGrossingAreaEdited = true, .color = u"Tan"_s});
        QCOMPARE(e->text(), u"Colour Tan"_s);
        QCOMPARE(state().grossDescriptionText, u"Colour Tan"_s);
        QCOMPARE(replaced.size(), 1);

        e->plainEdited(u"Colour Tan, firm"_s);
        e->setTyping(false); // the field lost the focus
        form().grossAreaData({.isGrossingAreaEdited = true, .color = u"Brown"_s});
        QCOMPARE(e->text(), u"Colour Tan, firm"_s);
        QCOMPARE(state().grossDescriptionText, u"Colour Tan, firm"_s);
        QVERIFY(m_clock.tasks.isEmpty());
    }

    // "{{GrossUser}}" in plain text shows the jar's gross user after the next form change.
    void grossUserFilledWhenKnown()
    {
        loadForm(u"By {{GrossUser}} on {{GrossDateTime}}"_s, u"By {{GrossUser}} on {{GrossDateTime}}"_s);
        auto e = editor();
        e->open();
        form().grossAreaData({.color = u"Tan"_s});
        QCOMPARE(e->text(), u"By {{GrossUser}} on {{GrossDateTime}}"_s);
        m_open.specimenInfo.grossUser = u"Doe, Jo"_s;
        QSignalSpy replaced(e.get(), &GrossDescriptionEditor::plainTextReplaced);
        form().grossAreaData({.color = u"Brown"_s});
        QCOMPARE(e->text(), u"By Doe, Jo on {{GrossDateTime}}"_s);
        QCOMPARE(replaced.size(), 1);
        QVERIFY(replaced.first().at(1).toBool()); // the caret stays where it was
    }

    // Plain typing: the first key marks the form edited; an emptied field clears the template;
    // the field's missing mandatory mark goes.
    void plainTyping()
    {
        loadForm({}, {}, u"Plain {{SiteName}}"_s, u"9"_s);
        form().highlightMandetoryFields(std::nullopt, {u"grossdescription"_s, u"color"_s});
        auto e = editor();
        e->open();
        QVERIFY(!e->isHtmlMode());
        e->plainEdited(u"a"_s);
        QCOMPARE(state().isGrossingAreaEdited, std::optional<bool>(true));
        QCOMPARE(state().mandetKeys, QStringList{u"color"_s});
        QCOMPARE(state().grossDescriptionText, u"a"_s);
        QVERIFY(!state().loadGrossDescription);
        e->plainEdited(QString());
        QCOMPARE(state().selectedGrossingTemplate, QString());
        QVERIFY(Utils::isGrossDescriptionEmpty());

        // While the field is marked missing, every form change asks for the focus.
        QSignalSpy focus(e.get(), &GrossDescriptionEditor::focusRequested);
        form().grossAreaData({.color = u"Tan"_s});
        QCOMPARE(focus.size(), 0);
        form().highlightMandetoryFields(std::nullopt, {u"grossdescription"_s});
        form().grossAreaData({.color = u"Brown"_s});
        QCOMPARE(focus.size(), 2);
    }

    // A template choice: HTML with the form's values, and the edited flag kept for the same one.
    void templateChoice()
    {
        loadForm({}, {}, {}, {});
        form().grossAreaData({.color = u"Tan"_s});
        form().resetEditedVariables();
        auto e = editor();
        e->open();
        QCOMPARE(e->selectedTemplateId(), u"0"_s);
        QSignalSpy content(e.get(), &GrossDescriptionEditor::pageContentChanged);
        e->templateChosen(tmpl(u"7"_s, u"Colour {{Color}}"_s));
        QVERIFY(e->isHtmlMode());
        QCOMPARE(content.size(), 1);
        QCOMPARE(content.first().first().toString(), u"Colour "_s + lbl(u"GrossTColor"_s, u"Tan"_s));
        QCOMPARE(state().selectedGrossingTemplate, u"Colour {{Color}}"_s);
        QCOMPARE(state().selectedGrossingTemplateId, u"7"_s);
        QCOMPARE(state().isGrossingAreaEdited, std::optional<bool>(true));
        QCOMPARE(state().grossDescriptionText, u"Colour Tan"_s);
        QVERIFY(!e->differsFromChosenTemplate());

        form().resetEditedVariables();
        e->templateChosen(tmpl(u"7"_s, u"Colour {{Color}}"_s));
        QCOMPARE(state().isGrossingAreaEdited, std::optional<bool>(false));
        e->pageInput(u"Colour "_s + lbl(u"GrossTColor"_s, u"Tan"_s) + u" soft"_s, u"Colour Tan soft"_s);
        QVERIFY(e->differsFromChosenTemplate());

        // A plain template switches back to plain mode.
        e->templateChosen(tmpl(u"8"_s, u"Plain words"_s));
        QVERIFY(!e->isHtmlMode());
        QCOMPARE(state().grossDescriptionHTML, u"Plain words"_s);
    }

    // A chosen or default template is saved only as the page cleaned it; until the page reports,
    // the description is its plain text, and the form's edited flag is the page's business only
    // through typing.
    void templateIsSavedOnlyAsThePageCleanedIt()
    {
        // The default template of a jar without a description.
        loadForm({}, {}, u"<p>a</p>\n<p>b<script>x()</script></p>"_s, {});
        form().jarOpened(m_open.specimenInfo);
        QCOMPARE(state().grossDescriptionHTML, QString());
        QCOMPARE(state().grossDescriptionText, u"a\nb"_s);
        QCOMPARE(state().grossDescriptionToClean, u"<p>a</p>\n<p>b<script>x()</script></p>"_s);
        auto e = editor();
        e->open();
        QVERIFY(e->isHtmlMode());
        QCOMPARE(m_page.contents.size(), 0); // the widget pushes it on pageContentChanged

        // A chosen template with markup the page refuses.
        form().resetEditedVariables();
        const QString raw =
            u"<div>Line one <img src=\"x\" onerror=\"alert(1)\"></div><div>Colour {{Color}}</div>"_s;
        e->templateChosen(tmpl(u"7"_s, raw));
        QVERIFY(e->isHtmlMode());
        QCOMPARE(state().grossDescriptionHTML, QString());
        QCOMPARE(state().grossDescriptionText, u"Line one\nColour"_s);
        GrossingAreaLoadedState before = state();
        QVERIFY(!GrossingSavePayload::build(before, m_open, false, {})
                     .info.grossDescriptionHTML.contains(u"<"_s));

        // Reopened before the page reported (a panel switch): the template goes to the page again.
        {
            auto again = editor();
            QSignalSpy content(again.get(), &GrossDescriptionEditor::pageContentChanged);
            again->open();
            QVERIFY(again->isHtmlMode());
            QCOMPARE(content.size(), 1);
            QVERIFY(content.first().first().toString().contains(u"onerror"_s));
        }

        form().resetEditedVariables();
        const QString cleaned = u"<div>Line one <img src=\"x\"></div><div>Colour "_s +
                                lbl(u"GrossTColor"_s, QString()) + u"</div>"_s;
        e->pageLoaded(cleaned + u"\n"_s, u"Line one\nColour\n"_s);
        QCOMPARE(state().grossDescriptionHTML, cleaned);
        QCOMPARE(state().grossDescriptionText, u"Line one\nColour"_s);
        QVERIFY(state().grossDescriptionToClean.isEmpty());
        QCOMPARE(state().isGrossingAreaEdited, std::optional<bool>(false));

        // Nothing left after cleaning: the plain field, empty.
        e->templateChosen(tmpl(u"8"_s, u"<script>x()</script><p>"_s));
        e->pageLoaded(u"<p><br></p>"_s, u"\n"_s);
        QVERIFY(!e->isHtmlMode());
        QCOMPARE(state().grossDescriptionHTML, QString());
    }

    // Without a page the description goes on as plain text: what the form held, then every key;
    // a later HTML template comes as its text.
    void withoutAPageTypingGoesOnInPlainText()
    {
        loadForm({}, {}, {}, {});
        auto e = editor();
        e->open();
        e->templateChosen(tmpl(u"7"_s, u"<p>Colour {{Color}}</p>"_s));
        QVERIFY(e->isHtmlMode());
        QSignalSpy replaced(e.get(), &GrossDescriptionEditor::plainTextReplaced);
        QSignalSpy mode(e.get(), &GrossDescriptionEditor::modeChanged);
        e->pageUnavailable();
        QVERIFY(!e->isHtmlMode());
        QCOMPARE(mode.size(), 1);
        QCOMPARE(replaced.last().first().toString(), u"Colour"_s);
        QCOMPARE(state().grossDescriptionHTML, u"Colour"_s);
        e->plainEdited(u"Colour tan"_s);
        QCOMPARE(state().grossDescriptionText, u"Colour tan"_s);
        QCOMPARE(state().grossDescriptionHTML, u"Colour tan"_s);

        e->templateChosen(tmpl(u"8"_s, u"<div>a</div><div>b<script>x()</script></div>"_s));
        QVERIFY(!e->isHtmlMode());
        QCOMPARE(state().grossDescriptionHTML, u"a\nb"_s);
        QCOMPARE(replaced.last().first().toString(), u"a\nb"_s);
    }

    void readBack_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("saved");
        QTest::newRow("labels locked") << R"( <label contenteditable="true" id="x">a</label> )"
                                       << R"(<label contenteditable="false" id="x">a</label>)";
        QTest::newRow("typed backslashes kept") << R"(a\nb \u003C c\)"
                                                << R"(a\nb \u003C c\)";
        QTest::newRow("escaped markup kept") << "1 &lt; 2"
                                             << "1 &lt; 2";
    }
    void readBack()
    {
        QFETCH(QString, html);
        QFETCH(QString, saved);
        QCOMPARE(GrossDescriptionEditor::readBack(html), saved);
    }

    // The page's console messages quote whole links (a pasted image refused by the page's
    // policy): the log keeps only their scheme and host.
    void pageMessagesLoseLinkDetails_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged");
        QTest::newRow("refused image")
            << "Refused to load the image 'https://img.example/case/S24-101/p.png?sig=SECRET' because it "
               "violates the following Content Security Policy directive: \"img-src 'none'\"."
            << "Refused to load the image 'https://img.example' because it violates the following Content "
               "Security Policy directive: \"img-src 'none'\".";
        QTest::newRow("user part and fragment") << "GET http://ann:pw@h.example:8080/a#SECRET net::ERR_FAILED"
                                                << "GET http://h.example net::ERR_FAILED";
        QTest::newRow("data link") << "Not allowed to load local resource: data:image/png;base64,SECRET"
                                   << "Not allowed to load local resource: data://";
        QTest::newRow("no link") << "Uncaught TypeError: x is not a function"
                                 << "Uncaught TypeError: x is not a function";
    }
    void pageMessagesLoseLinkDetails()
    {
        QFETCH(QString, message);
        QFETCH(QString, logged);
        QCOMPARE(Console::linksReduced(message), logged);
    }
};

QTEST_GUILESS_MAIN(TestGrossDescriptionEditor)
#include "tst_gross_description_editor.moc"
