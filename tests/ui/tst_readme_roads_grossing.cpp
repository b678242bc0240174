// The README's grossing walks, driven with the README's own labels against the
// fake back end: the home's labels, the main road on jar S26-2001;A with its
// mandatory fields, and the gross description in the editor page. Change the
// README and its function together.
#include "ReadmeRoad.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/grossing_module/grossing_area/fields/web/GrossDescriptionWebArea.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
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

} // namespace

class TestReadmeRoadsGrossing : public QObject, public ReadmeRoad {
    Q_OBJECT

    Online m_online;

    QWidget* top() { return OverlayDialog::topRoute(&app->window()); }
    QString popupMessage()
    {
        auto* label = shown<QLabel>(u"popupMessage"_s);
        return label ? label->text() : QString();
    }
    void openJar(const QString& label)
    {
        scan(label);
        QTRY_COMPARE(nav().currentRoute(), Routes::grossing);
        QTRY_VERIFY(shown<QWidget>(u"grossingAreaWidget"_s));
        idle();
    }
    // The home icon; an edited jar is saved on "Yes".
    void leaveToHome()
    {
        QTRY_VERIFY2(shown<QToolButton>(u"grossingHomeButton"_s), qPrintable(onScreen()));
        tap(shown<QToolButton>(u"grossingHomeButton"_s));
        QTRY_VERIFY(button(u"Yes"_s) || nav().currentRoute() == Routes::home);
        if (button(u"Yes"_s))
            tap(button(u"Yes"_s));
        QTRY_COMPARE(nav().currentRoute(), Routes::home);
        idle();
    }
    // What the editor page shows.
    QString pageText()
    {
        auto* area = shown<GrossDescriptionWebArea>(u"grossDescriptionWebArea"_s);
        if (!area || !area->isReady())
            return QString();
        return js(area->page(), u"document.getElementById('editable-div').innerText.trim()"_s).toString();
    }
    // A picker field's card and the option the user taps in its list.
    void pick(const QString& field, int option)
    {
        auto* card = shown<QWidget>(field)->findChild<QToolButton*>(u"radioFieldCard"_s);
        QVERIFY(card);
        tap(card);
        QTRY_VERIFY(top() && top()->findChild<QPushButton*>(u"pickerOption_%1"_s.arg(option)));
        tap(top()->findChild<QPushButton*>(u"pickerOption_%1"_s.arg(option)));
        QTRY_VERIFY(!top());
    }

private slots:
    void init()
    {
        Utils::setConnectivityService(&m_online);
        start();
    }
    void cleanup()
    {
        finish();
        Utils::setConnectivityService(nullptr);
    }

    // "At the grossing station ...": what each label the fake knows does at the
    // home.
    void grossingHomeLabels()
    {
        reachHome(u"Grossing"_s);
        QTRY_VERIFY(field(u"Scan Accession# / Material ID"_s));
        scan(u"S26-9999;A"_s);
        QTRY_VERIFY(saw(said(u"No Records Found."_s)));
        idle();
        scan(said(u"S26-2003;A"_s));
        QTRY_VERIFY(saw(said(u"Case is not in Grossing Stage."_s)));
        idle();
        scan(said(u"S26-2002;A"_s));
        QVERIFY(readmeText().contains(u"a case type without grossing (\"not enabled\")"_s));
        QTRY_VERIFY(popupMessage().contains(u"not enabled"_s));
        QTest::keyClick(top(), Qt::Key_Escape);
        QTRY_VERIFY(!top());
        idle();

        // The jar picker for the case's number; a tile opens its jar.
        scan(said(u"S26-2001"_s));
        QTRY_VERIFY(shows(u"Select a Jar (3)"_s));
        QPushButton* tile = nullptr;
        for (QPushButton* b : top()->findChildren<QPushButton*>())
            if (b->isVisible() && b->text().contains(u'C'))
                tile = b;
        QVERIFY(tile);
        tap(tile);
        QTRY_COMPARE(nav().currentRoute(), Routes::grossing);
        idle();
        leaveToHome();

        // The previous stage open: overridden with a reason, the jar opens.
        scan(said(u"S26-2004;A"_s));
        QTRY_VERIFY(!popupMessage().isEmpty());
        tap(shown<QPushButton>(u"popupAction_0"_s));
        auto* reason = static_cast<QPlainTextEdit*>(nullptr);
        QTRY_VERIFY((reason = shown<QPlainTextEdit>(u"reasonField"_s)) != nullptr);
        tap(reason);
        QTest::keyClicks(reason, u"Supervisor approved"_s);
        press(u"Done"_s);
        QTRY_COMPARE(nav().currentRoute(), Routes::grossing);
        idle();
        leaveToHome();

        // A case in processing opens too; a scanner's ":" arrives as ";".
        scan(said(u"S26-2005;1"_s).replace(u';', u':'));
        QTRY_COMPARE(nav().currentRoute(), Routes::grossing);
        QTRY_COMPARE(textOf(u"grossingAccession"_s), u"S26-2005"_s);
        idle();
        leaveToHome();
    }

    // "On jar S26-2001;A, scan its cassette ...": verified, mandatory fields,
    // another jar.
    void grossingMainRoad()
    {
        reachHome(u"Grossing"_s);
        openJar(said(u"S26-2001;A"_s));
        QTRY_COMPARE(textOf(u"grossingAccession"_s), u"S26-2001"_s);
        checkCaseHeader(u"grossingHeader"_s);
        // Its texts at the other stations' sizes: the name line above, the details below.
        for (const QString& name : {u"grossingPatientName"_s, u"grossingAccession"_s})
            QCOMPARE(QFontInfo(shown<QLabel>(name)->font()).pixelSize(), CaseHeaderLook::kTitlePx);
        for (const QString& name : {u"grossingSiteName"_s, u"grossingJars"_s})
            QCOMPARE(QFontInfo(shown<QLabel>(name)->font()).pixelSize(), CaseHeaderLook::kLinePx);
        for (const QString& heading : {u"Container Anatomic Site"_s, u"Fixative"_s, u"Gross Description"_s})
            QVERIFY2(readmeText().contains(heading) && onScreen().contains(u">%1<"_s.arg(heading)),
                     qPrintable(heading));
        // The header is drawn afresh as the form changes: its save icon is looked up each time.
        const auto saveLit = [&] {
            auto* save = shown<QToolButton>(u"grossingSaveButton"_s);
            return save && save->isEnabled();
        };
        QVERIFY(!saveLit());
        QVERIFY(!button(u"Finish"_s));

        // The cassette by the scanner, its "-" typed as "_": verified, and its
        // comment dialog.
        scan(said(u"S26-2001-A-1"_s).replace(u'-', u'_'));
        QTRY_VERIFY(saw(said(u"Cassette Verified"_s)));
        QTRY_VERIFY(top() && top()->objectName() == u"caseCommentDialogue"_s);
        QTest::keyClick(top(), Qt::Key_Escape);
        QTRY_VERIFY(!top());
        QTRY_VERIFY(saveLit());
        QTRY_VERIFY(button(said(u"Finish"_s)));
        // The verified cassette's mark: a white disk holding a check of another colour.
        QLabel* mark = nullptr;
        QTRY_VERIFY((mark = app->window().findChild<QLabel*>(u"cassetteVerifiedMark"_s)) != nullptr);
        const QImage markDrawn = mark->pixmap().toImage();
        int white = 0, check = 0;
        for (int y = 0; y < markDrawn.height(); ++y)
            for (int x = 0; x < markDrawn.width(); ++x) {
                const QColor c = markDrawn.pixelColor(x, y);
                white += c.alpha() == 255 && c.lightness() > 250;
                check += c.alpha() == 255 && c.lightness() < 180;
            }
        QVERIFY2(white >= 50 && check >= 20, qPrintable(u"%1 %2"_s.arg(white).arg(check)));

        // The site and the fragment's dimensions are empty: Finish and another jar
        // are refused.
        press(u"Finish"_s);
        QTRY_VERIFY(saw(said(u"Please fill in all mandatory fields"_s)));
        QCOMPARE(nav().currentRoute(), Routes::grossing);
        QTRY_VERIFY(shown<QWidget>(u"fragmentRow_0"_s) &&
                    shown<QWidget>(u"fragmentRow_0"_s)->property("red").toBool());
        const auto site = [&] {
            auto* label = shown<QLabel>(u"grossingSiteName"_s);
            return label ? label->text() : QString();
        };
        scan(said(u"S26-2001;C"_s));
        QTRY_VERIFY(saw(u"Please fill in all mandatory fields"_s));
        settle(500);
        QCOMPARE(site(), u"Colon, right"_s);

        // The site's picker stays shut: the fake organisation has no container sites for Surgical.
        QVERIFY(readmeText().contains(
            u"offers no container sites for Surgical, so that field's picker stays shut"_s));
        tap(shown<QWidget>(u"radioField_anatomicsite"_s)->findChild<QToolButton*>(u"radioFieldCard"_s));
        settle(500);
        QVERIFY(!top());

        // The fragment's dimensions on their pad take that outline away.
        tap(shown<QWidget>(u"fragmentRow_0"_s)->findChild<QLabel*>(u"fragmentBox_0"_s));
        QTRY_VERIFY(top() && top()->findChild<QLineEdit*>(u"numPadField_length"_s));
        QWidget* pad = top();
        for (const QString& side : {u"length"_s, u"breadth"_s, u"height"_s}) {
            auto* edit = pad->findChild<QLineEdit*>(u"numPadField_"_s + side);
            tap(edit);
            edit->selectAll();
            QTest::keyClicks(edit, u"2"_s);
        }
        tap(pad->findChild<QWidget*>(u"numPadDone"_s));
        QTRY_VERIFY(!top());
        QTRY_VERIFY(shown<QWidget>(u"fragmentRow_0"_s) &&
                    !shown<QWidget>(u"fragmentRow_0"_s)->property("red").toBool());
        leaveToHome();
    }

    // "The gross description of jar S26-2001;A ...": the default template in the
    // page, a template with placeholders filled from the form, typing, saving and
    // finding the text again.
    void grossDescriptionRoad()
    {
        reachHome(u"Grossing"_s);
        openJar(u"S26-2001;A"_s);
        QVERIFY(readmeText().contains(u"\"Received in formalin labelled {{BodySiteDispName}}.\""_s));
        QTRY_COMPARE_WITH_TIMEOUT(pageText(), said(u"Received in formalin labelled Colon, right."_s), kWeb);
        leaveToHome();

        openJar(said(u"S26-3003;A"_s));
        tap(shown<QToolButton>(u"grossDescriptionTemplates"_s));
        QTRY_VERIFY(top());
        QPushButton* tile = nullptr;
        QTRY_VERIFY([&] {
            for (QPushButton* b : top()->findChildren<QPushButton*>())
                if (b->isVisible() && b->text() == said(u"GI fragments"_s))
                    tile = b;
            return tile != nullptr;
        }());
        tap(tile);
        if (QTest::qWaitFor([&] { return button(u"Yes"_s) != nullptr; }, 1000))
            tap(button(u"Yes"_s)); // over the description already there
        QTRY_VERIFY(!top());

        // The placeholders show the form's values.
        auto* colour = shown<QWidget>(u"radioField_color"_s)->findChild<QToolButton*>(u"radioFieldCard"_s);
        QTRY_VERIFY(!colour->property("value").toString().isEmpty()); // the jar's colour, once loaded
        const QString before = colour->property("value").toString();
        QTRY_VERIFY2_WITH_TIMEOUT(pageText().startsWith(u"Colour %1, "_s.arg(before)),
                                  qPrintable(before + u" / "_s + pageText()), kWeb);
        QVERIFY(!pageText().contains(u"{{"_s));
        QVERIFY(pageText().contains(u"Submitted in "_s));
        tap(colour);
        QTRY_VERIFY(top() && top()->findChild<QPushButton*>(u"pickerOption_1"_s));
        for (int i = 0; auto* option = top()->findChild<QPushButton*>(u"pickerOption_%1"_s.arg(i)); ++i)
            if (option->text() != before) {
                tap(option);
                break;
            }
        QTRY_VERIFY(!top());
        const QString after = colour->property("value").toString();
        QVERIFY(after != before);
        QTRY_VERIFY_WITH_TIMEOUT(pageText().startsWith(u"Colour %1, "_s.arg(after)), kWeb);

        // Typed in the page; a scanner's keys there stay text.
        auto* area = shown<GrossDescriptionWebArea>(u"grossDescriptionWebArea"_s);
        js(area->page(),
           u"const d = document.getElementById('editable-div'); d.focus();"
           "document.getSelection().selectAllChildren(d); document.getSelection().collapseToEnd(); 1"_s);
        area->view()->setFocus();
        QTRY_VERIFY(QApplication::focusWidget() && area->isAncestorOf(QApplication::focusWidget()));
        QWidget* keys = QApplication::focusWidget();
        QTest::keyClick(keys, Qt::Key_Return);
        QTest::keyClicks(keys, u"Firm and tan."_s);
        QTRY_VERIFY_WITH_TIMEOUT(pageText().endsWith(u"\nFirm and tan."_s), kWeb);
        const QString written = pageText();

        QTRY_VERIFY(shown<QToolButton>(u"grossingSaveButton"_s) &&
                    shown<QToolButton>(u"grossingSaveButton"_s)->isEnabled());
        tap(shown<QToolButton>(u"grossingSaveButton"_s));
        QTRY_VERIFY(saw(said(u"Data Saved"_s)));
        idle();
        leaveToHome();
        openJar(u"S26-3003;A"_s);
        QTRY_COMPARE_WITH_TIMEOUT(pageText(), written, kWeb);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestReadmeRoadsGrossing test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_readme_roads_grossing.moc"
