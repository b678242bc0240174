// The alert popup, snack bars, overlays and the action choice dialog, driven offscreen.
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "data/AppConfig.h"
#include "utils/Activity.h"
#include "utils/BarcodeBuffer.h"
#include "utils/Clock.h"
#include "utils/SessionCountdown.h"
#include "utils/StandardDialogs.h"
#include "utils/Utils.h"
#include "utils/widgets/ContactUsDialog.h"
#include "utils/widgets/NoInternetSheet.h"
#include "utils/widgets/PixelFont.h"
#include "view/shell/MainWindow.h"
#include "view/shell/Navigator.h"
#include "view/shell/Theme.h"
#include "view/shell/WidgetScreen.h"
#include "view/splash/SplashView.h"
#include "view/widgets/CommonPopup.h"
#include "view/widgets/CustomSnackBar.h"
#include "view/widgets/DynamicActionDialog.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>
#include <QVariantAnimation>
#include <QtTest>

namespace {

// Starts a task and keeps its outcome, so a test can act on the screen while it runs.
template <class T> struct Running {
    std::shared_ptr<std::optional<T>> result = std::make_shared<std::optional<T>>();
    bool done() const { return result->has_value(); }
    const T& value() const { return **result; }
};

template <class T> Running<T> start(QCoro::Task<T> task)
{
    Running<T> running;
    [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<> {
        out->emplace(co_await std::move(t));
    }(std::move(task), running.result);
    return running;
}

PopupButton button(const QString& label, const QString& value, bool autofocus = false)
{
    PopupButton b{label, value};
    b.autofocus = autofocus;
    return b;
}

// Catches the URLs the application asks the platform to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

} // namespace

class TestFeedback : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<WidgetScreen> screen;

    // Routes are drawn inside the application window: its children, topmost last.
    QList<OverlayDialog*> allRoutes() const
    {
        return window ? window->findChildren<OverlayDialog*>(Qt::FindDirectChildrenOnly)
                      : QList<OverlayDialog*>{};
    }

    CommonPopup* openPopup() const
    {
        CommonPopup* popup = nullptr;
        for (OverlayDialog* w : allRoutes())
            if (auto* p = qobject_cast<CommonPopup*>(w); p && p->isVisible())
                popup = p;
        return popup;
    }

    CommonPopup* show(CommonPopupOptions options)
    {
        auto* popup = new CommonPopup(window.get(), std::move(options));
        popup->showRoute();
        return popup;
    }

private slots:
    void cleanupTestCase() { test::endApplicationWideWork(); } // the splash's session watch
    void init()
    {
        window = std::make_unique<MainWindow>();
        window->setUpWindow(QSize(1000, 700));
        screen = std::make_unique<WidgetScreen>(*window);
        Utils::setNavigatorKey(screen.get());
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        for (OverlayDialog* d : allRoutes())
            d->closeRoute();
        QCoreApplication::processEvents();
        Utils::setNavigatorKey(nullptr);
        screen.reset();
        window.reset();
        CommonPopup::setCountdownIntervalMs(1000);
        WidgetScreen::setSnackBarDisplayMs(4000);
    }

    // A popup's texts name labels, cases and files: shown as they are, never as markup.
    void popupTextsAreShownAsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("tag-like labels") << "Jars <B>, <H2> not printed";
        QTest::newRow("markup") << "<b>S24-1</b> <i>A</i>";
    }
    void popupTextsAreShownAsText()
    {
        QFETCH(QString, text);
        PopupRequest request{text, CommonPopupType::info, {button("Close", "close")}};
        request.subText = text;
        request.title = text;
        auto answer = start(screen->showPopup(request));
        CommonPopup* popup = openPopup();
        QVERIFY(popup);
        for (const char* name : {"popupTitle", "popupMessage", "popupSubText"})
            QCOMPARE(test::shownText(popup->findChild<QLabel*>(name)), text);
        QTest::mouseClick(popup->actionButtons().at(0), Qt::LeftButton);
        QTRY_VERIFY(answer.done());
    }

    void popupLooksLikeItsType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subText");
        QTest::addColumn<QString>("expectedTitle");
        QTest::newRow("info") << int(CommonPopupType::info) << QString() << QString() << "Info";
        QTest::newRow("confirm") << int(CommonPopupType::confirm) << QString() << "note"
                                 << "Confirm";
        QTest::newRow("duplicate") << int(CommonPopupType::duplicate) << QString() << QString()
                                   << "Duplicate Alert";
        QTest::newRow("error") << int(CommonPopupType::error) << QString() << QString() << "Error";
        QTest::newRow("given title") << int(CommonPopupType::error) << "Printer Not Configured!" << QString()
                                     << "Printer Not Configured!";
    }
    void popupLooksLikeItsType()
    {
        QFETCH(int, type);
        QFETCH(QString, title);
        QFETCH(QString, subText);
        QFETCH(QString, expectedTitle);
        PopupRequest request{"Message text", CommonPopupType(type), {button("Close", "close")}};
        request.subText = subText;
        if (!title.isEmpty())
            request.title = title;
        auto answer = start(screen->showPopup(request));
        CommonPopup* popup = openPopup();
        QVERIFY(popup);
        QCOMPARE(popup->findChild<QLabel*>("popupTitle")->text(), expectedTitle);
        QCOMPARE(popup->findChild<QLabel*>("popupMessage")->text(), QString("Message text"));
        // An empty sub-text leaves nothing under the message.
        QCOMPARE(popup->findChild<QLabel*>("popupSubText") != nullptr, !subText.isEmpty());
        QVERIFY(!popup->findChild<QToolButton*>("popupCloseIcon"));
        QCOMPARE(popup->panel()->width(), 450); // 45 % of the window
        QTest::mouseClick(popup->actionButtons().at(0), Qt::LeftButton);
        QTRY_VERIFY(answer.done());
        QCOMPARE(answer.value().value, std::optional<QString>("close"));
    }

    // The pressed button's value comes back; the scan-blocking flag is set only while it shows.
    void buttonsAnswerAndPopupOpenFlag()
    {
        QVERIFY(!Utils::isPopupOpen());
        auto answer = start(screen->showPopup(
            {"Delete?", CommonPopupType::confirm, {button("Yes", "yes"), button("No", "no", true)}}));
        CommonPopup* popup = openPopup();
        QVERIFY(popup);
        QTRY_VERIFY(Utils::isPopupOpen());
        QCOMPARE(popup->actionButtons().size(), 2);
        QTRY_COMPARE(QApplication::focusWidget(), popup->actionButtons().at(1)); // autofocus
        QCOMPARE(popup->highlightedIndex(), 1);
        QTest::keyClick(popup->actionButtons().at(1), Qt::Key_Return); // Enter presses the focused button
        QTRY_VERIFY(answer.done());
        QCOMPARE(answer.value().value, std::optional<QString>("no"));
        QVERIFY(!Utils::isPopupOpen());
    }

    // A label scanned while a confirmation is open answers nothing: the Enter that ends the code
    // presses no button. A person's Enter a moment later presses the focused one.
    void aScansEnterPressesNoButton()
    {
        ManualClock clock;
        Utils::setClock(&clock);
        const auto restore = qScopeGuard([] { Utils::setClock(nullptr); });
        auto answer = start(screen->showPopup(
            {"Are you sure?", CommonPopupType::confirm, {button("Yes", "yes", true), button("No", "no")}}));
        CommonPopup* popup = openPopup();
        QVERIFY(popup);
        QTRY_COMPARE(QApplication::focusWidget(), popup->actionButtons().at(0));
        test::wedgeScan(popup->actionButtons().at(0), "S24-00123", test::WedgeStyle::plain, clock.nowMs());
        QCoreApplication::processEvents();
        QVERIFY(!answer.done());
        QVERIFY(popup->isVisible());
        QCOMPARE(QApplication::focusWidget(), popup->actionButtons().at(0));

        clock.advance(BarcodeBuffer::kGapMs + 100);
        QTest::keyClick(popup->actionButtons().at(0), Qt::Key_Return);
        QTRY_VERIFY(answer.done());
        QCOMPARE(answer.value().value, std::optional<QString>("yes"));
    }

    void popupOpenOverAnotherDialogKeepsTheFlag()
    {
        Utils::setPopupOpen(true); // the dialog underneath
        PopupRequest request{"Over a dialog", CommonPopupType::info, {button("OK", "ok")}};
        request.clearPopupOpenOnClose = false;
        auto answer = start(screen->showPopup(request));
        openPopup()->actionButtons().at(0)->click();
        QTRY_VERIFY(answer.done());
        QVERIFY(Utils::isPopupOpen());
        Utils::setPopupOpen(false);
    }

    void escapeRules()
    {
        // Without a close icon Esc still closes, with no value.
        auto answer = start(screen->showPopup({"Esc me", CommonPopupType::info, {button("OK", "ok")}}));
        CommonPopup* popup = openPopup();
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(answer.done());
        QVERIFY(!answer.value().value);

        // Esc while Enter is held does nothing.
        popup = show({"Held", {}, {}, CommonPopupType::info, false, {{"OK", [] {}}}});
        QTRY_VERIFY(popup->isTopRoute());
        if (QApplication::focusWidget())
            QApplication::focusWidget()->clearFocus();
        QTest::keyPress(popup, Qt::Key_Return);
        QTest::keyClick(popup, Qt::Key_Escape);
        QVERIFY(popup->isVisible());
        QTest::keyRelease(popup, Qt::Key_Return);
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());

        // With onClose, Esc runs it and the popup stays unless the callback closes it.
        int onCloseRuns = 0;
        CommonPopupOptions options{"Has onClose", {}, {}, CommonPopupType::info, true, {}};
        options.onClose = [&] { ++onCloseRuns; };
        popup = show(options);
        QTRY_VERIFY(popup->isTopRoute());
        QVERIFY(popup->actionButtons().isEmpty()); // no button row
        QTest::keyClick(popup, Qt::Key_Escape);
        QCOMPARE(onCloseRuns, 1);
        QVERIFY(popup->isVisible());
        QTest::mouseClick(popup->findChild<QToolButton*>("popupCloseIcon"), Qt::LeftButton);
        QTRY_VERIFY(!popup->isVisible());
        QVERIFY(!popup->value());
    }

    void tabFromNothingLandsOnFirstButton()
    {
        CommonPopupOptions options{"Tab", {}, {}, CommonPopupType::confirm, true, {}};
        options.actions = {{"Yes", [] {}}, {"No", [] {}, Theme::grey, Qt::white, true}};
        CommonPopup* popup = show(options);
        QTRY_COMPARE(QApplication::focusWidget(), popup->actionButtons().at(1));
        popup->actionButtons().at(1)->clearFocus();
        QTRY_COMPARE(popup->highlightedIndex(), -1); // focus on nothing: no glow
        QTest::keyClick(popup, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), popup->actionButtons().at(0));
        QCOMPARE(popup->highlightedIndex(), 0);
        // From a button, Tab takes its normal course: the next button, then the close icon.
        QTest::keyClick(popup->actionButtons().at(0), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), popup->actionButtons().at(1));
        QTest::keyClick(popup->actionButtons().at(1), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString("popupCloseIcon"));
    }

    void reasonFieldRefusesPastItsLimit()
    {
        PopupRequest request{"Cancel slide?", CommonPopupType::confirm, {button("Submit", "submit")}};
        request.showReasonField = true;
        auto answer = start(screen->showPopup(request));
        CommonPopup* popup = openPopup();
        auto* field = popup->findChild<QPlainTextEdit*>("popupReasonField");
        QVERIFY(field);
        QCOMPARE(field->placeholderText(), QString("Reason for Cancellation"));
        field->setFocus();
        field->setPlainText(QString(499, 'a'));
        field->moveCursor(QTextCursor::End);
        QTest::keyClicks(field, "bc");
        QCOMPARE(field->toPlainText().size(), 500);
        QVERIFY(field->toPlainText().endsWith("ab"));
        popup->actionButtons().at(0)->click();
        QTRY_VERIFY(answer.done());
        QCOMPARE(answer.value().reason.size(), 500);
    }

    void autoCloseCountsDownOnNoThenClosesWithoutAnswer()
    {
        CommonPopup::setCountdownIntervalMs(30);
        bool yesRan = false;
        CommonPopupOptions options{"Override?", {}, {}, CommonPopupType::confirm, false, {}};
        options.actions = {{"Yes (Override)", [&] { yesRan = true; }},
                           {"No", [] {}, Theme::brandBlue, Qt::white, true}};
        options.autoClose = true;
        CommonPopup* popup = show(options);
        QPointer<CommonPopup> guard(popup);
        QSignalSpy ticks(popup, &CommonPopup::secondsLeftChanged);
        QCOMPARE(popup->actionButtons().at(1)->text(), QString("No (3)"));
        QCOMPARE(popup->actionButtons().at(0)->text(), QString("Yes (Override)"));
        QTRY_VERIFY(!guard || !guard->isVisible());
        QCOMPARE(ticks.size(), 3);
        QCOMPARE(ticks.at(0).at(0).toInt(), 2);
        QCOMPARE(ticks.at(1).at(0).toInt(), 1);
        QCOMPARE(ticks.at(2).at(0).toInt(), 0);
        QVERIFY(!yesRan);
    }

    void autoCloseWaitsWhileAnotherRouteIsAbove()
    {
        CommonPopup::setCountdownIntervalMs(20);
        CommonPopupOptions options{"Override?", {}, {}, CommonPopupType::confirm, false, {}};
        options.actions = {{"No", [] {}}};
        options.autoClose = true;
        CommonPopup* below = show(options);
        QSignalSpy ticks(below, &CommonPopup::secondsLeftChanged);
        CommonPopup* above = show({"Reason dialog", {}, {}, CommonPopupType::info, true, {}});
        QTRY_COMPARE(ticks.size(), 3);
        // Nothing to observe: a countdown still running would tick on within this time.
        test::settle(60);
        QVERIFY(below->isVisible());
        above->closeWith(std::nullopt);
        // Nothing to observe: a countdown still running would tick on within this time.
        test::settle(60);
        QVERIFY(below->isVisible()); // the countdown stopped; a button or Esc closes it now
    }

    void keepOpenButtonReportsAndHandleCloses()
    {
        auto handle = std::make_shared<PopupHandle>();
        QStringList presses;
        handle->onPress = [&](const QString& v) { presses << v; };
        PopupRequest request{
            "Override?",
            CommonPopupType::confirm,
            {PopupButton{"Yes (Override)", "override", "#005A9E", false, true}, button("No", "no")}};
        request.handle = handle;
        auto answer = start(screen->showPopup(request));
        CommonPopup* popup = openPopup();
        popup->actionButtons().at(0)->click();
        QCOMPARE(presses, QStringList({"override"}));
        QVERIFY(popup->isVisible());
        QVERIFY(handle->isOpen());
        handle->closeWith("override");
        QTRY_VERIFY(answer.done());
        QCOMPARE(answer.value().value, std::optional<QString>("override"));
        QVERIFY(!handle->isOpen());
    }

    void snackBarWidthAndContent()
    {
        screen->showSnackBar({QString(200, 'x')});
        QPointer<QWidget> bar = screen->currentSnackBar();
        QVERIFY(bar);
        QCOMPARE(bar->width(), 750);
        auto* content = bar->findChild<CustomSnackBar*>();
        QCOMPARE(content->progressColor(), CustomSnackBar::kDefaultProgressColor);
        QVERIFY(!content->button());

        screen->showSnackBar({"Failed to Save Data", false, {}, QString("#E15353")});
        QWidget* next = screen->currentSnackBar();
        QCOMPARE(next->width(), 350);
        QCOMPARE(next->findChild<CustomSnackBar*>()->progressColor(), QColor("#E15353"));
        QTRY_VERIFY(!bar); // replaced
    }

    // The message sits 8 px below the bar's top whatever its length, and once the bar has gone
    // nothing of it or its shadow stays on the screen.
    void snackBarFitsItsMessageAndLeavesNothingBehind()
    {
        auto* page = new QWidget;
        page->setAutoFillBackground(true);
        QPalette palette = page->palette();
        palette.setColor(QPalette::Window, QColor(0, 0, 255));
        page->setPalette(palette);
        window->navigator().pushWidget("blue", page);
        // What the window system was given to show: the backing store, not a fresh rendering.
        auto shown = [&] {
            QCoreApplication::processEvents();
            return window->screen()->grabWindow(window->winId()).toImage();
        };
        QTRY_VERIFY(shown().pixelColor(window->width() / 2, window->height() - 20) == QColor(0, 0, 255));
        const QImage before = shown();

        WidgetScreen::setSnackBarDisplayMs(300);
        screen->showSnackBar({"Data saved successfully"});
        QPointer<QWidget> bar = screen->currentSnackBar();
        auto* message = bar->findChild<QLabel*>("snackBarMessage");
        QCOMPARE(message->mapTo(bar.data(), QPoint(0, 0)).y(), 8);
        QCOMPARE(message->height(), message->heightForWidth(message->width()));
        QCOMPARE(bar->height(), 8 + message->height() + 6 + 4 + 8);
        QTRY_VERIFY(shown() != before);
        QTRY_VERIFY(!bar);
        QTRY_VERIFY(shown() == before);
    }

    // Routes are drawn inside the application window: the veil is white at 70 % over what the
    // window shows, on any display, with or without a compositor.
    void popupVeilIsDrawnInsideTheWindow()
    {
        auto* page = new QWidget;
        page->setAutoFillBackground(true);
        QPalette palette = page->palette();
        palette.setColor(QPalette::Window, QColor(0, 0, 255));
        page->setPalette(palette);
        window->navigator().pushWidget("blue", page);
        auto answer = start(screen->showPopup({"Veil", CommonPopupType::info, {button("Close", "close")}}));
        CommonPopup* popup = openPopup();
        QVERIFY(popup);
        QVERIFY(!popup->isWindow());
        QCOMPARE(popup->parentWidget(), window.get());
        QCOMPARE(popup->geometry(), window->rect());
        QVERIFY(popup->isTopRoute());
        QCOMPARE(OverlayDialog::topRoute(window.get()), popup);
        const QColor veil = window->grab().toImage().pixelColor(5, window->height() - 5);
        QVERIFY2(qAbs(veil.red() - 178) <= 2 && qAbs(veil.green() - 178) <= 2 && veil.blue() >= 253,
                 qPrintable(veil.name()));
        // Keys stay inside the route: Tab goes round its own buttons only.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(popup->isAncestorOf(QApplication::focusWidget()));
        QTest::mouseClick(popup->actionButtons().at(0), Qt::LeftButton);
        QTRY_VERIFY(answer.done());
    }

    // The window is 1280 x 800 unless the screen's available area is smaller.
    void windowFitsTheScreen()
    {
        MainWindow fitted;
        const QSize available = fitted.screen()->availableGeometry().size();
        fitted.setUpWindowOnScreen(QSize(1280, 800));
        QCOMPARE(fitted.size(), QSize(1280, 800).boundedTo(available));
        MainWindow small;
        small.setUpWindowOnScreen(available + QSize(100, 100));
        QCOMPARE(small.size(), available);
        QCOMPARE(small.windowTitle(), QString("Quorvex+"));
    }

    // While the countdown line runs, the user goes on scanning: a step repaints the line alone,
    // not the bar, its shadow or the screen beneath.
    void snackBarCountdownRepaintsOnlyItsLine()
    {
        auto* page = new QWidget;
        page->setAutoFillBackground(true);
        window->navigator().pushWidget("page", page);
        screen->showSnackBar({"Data saved successfully"});
        QPointer<QWidget> bar = screen->currentSnackBar();
        auto* content = bar->findChild<CustomSnackBar*>();
        auto* line = bar->findChild<QProgressBar*>("snackBarProgress");
        QVERIFY(content && line);
        QTRY_VERIFY(content->progress() > 0);
        QTest::qWait(50);
        test::PaintCount beneath, frame, strip;
        page->installEventFilter(&beneath);
        bar->installEventFilter(&frame);
        line->installEventFilter(&strip);
        const double before = content->progress();
        QTest::qWait(300);
        QVERIFY(content->progress() > before);
        QVERIFY(strip.paints > 0);
        QCOMPARE(frame.paints, 0);
        QCOMPARE(beneath.paints, 0);
    }

    void snackBarProgressFillsOverFourSeconds()
    {
        CustomSnackBar content("Data Saved", 4, false, {}, std::nullopt);
        QCOMPARE(content.animation()->duration(), 4000);
        content.animation()->setCurrentTime(2000);
        QCOMPARE(content.progress(), 0.5);
        content.animation()->setCurrentTime(4000);
        QCOMPARE(content.progress(), 1.0);
    }

    void snackBarEndReasons()
    {
        // The button takes the focus; Enter presses it and the caller hears "hidden".
        auto stay = start(screen->showSnackBarAndWait(
            {"All cassettes are not verified, Do you wish to stay?", true, "Yes"}));
        auto* yes = screen->currentSnackBar()->findChild<QPushButton*>("snackBarButton");
        QTRY_COMPARE(QApplication::focusWidget(), yes);
        QTest::keyClick(yes, Qt::Key_Return);
        QTRY_VERIFY(stay.done());
        QCOMPARE(stay.value(), SnackBarClosedReason::hide);

        // Replaced by the next bar: removed, never mistaken for the button.
        auto replaced = start(screen->showSnackBarAndWait({"Question", true, "Yes"}));
        screen->showSnackBar({"Another message"});
        QTRY_VERIFY(replaced.done());
        QCOMPARE(replaced.value(), SnackBarClosedReason::remove);

        WidgetScreen::setSnackBarDisplayMs(30);
        auto timedOut = start(screen->showSnackBarAndWait({"Data Saved"}));
        QTRY_VERIFY(timedOut.done());
        QCOMPARE(timedOut.value(), SnackBarClosedReason::timeout);
    }

    // A queued bar waits for the one on show (a print failure is not covered by "Data Saved").
    void aQueuedSnackBarFollowsTheOneOnShow()
    {
        auto messageShown = [this] {
            QWidget* bar = screen->currentSnackBar();
            return bar ? bar->findChild<QLabel*>("snackBarMessage")->text() : QString();
        };
        WidgetScreen::setSnackBarDisplayMs(400);
        screen->showSnackBar({"Print failed for: 2"});
        SnackBarRequest saved{"Data Saved"};
        saved.queued = true;
        screen->showSnackBar(saved);
        QCoreApplication::processEvents();
        QCOMPARE(messageShown(), QString("Print failed for: 2"));
        QTRY_COMPARE(messageShown(), QString("Data Saved"));
        QTRY_VERIFY(!screen->currentSnackBar());
        // With nothing on show it shows at once.
        screen->showSnackBar(saved);
        QTRY_COMPARE(messageShown(), QString("Data Saved"));
        QTRY_VERIFY(!screen->currentSnackBar());

        // One still waiting at a sign-out is the session's: it never shows on the sign-in screen.
        screen->showSnackBar({"Print failed for: 2"});
        SnackBarRequest finished{"Verification completed for S24-1"};
        finished.queued = true;
        screen->showSnackBar(finished);
        screen->forgetSession();
        QPointer<QWidget> first = screen->currentSnackBar();
        QTRY_VERIFY(!first);
        QTest::qWait(100);
        QCOMPARE(messageShown(), QString());
    }

    void aNewerMessageDropsTheOnesQueuedBehindIt_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("queued");
        QTest::addColumn<QString>("replacing");
        QTest::newRow("microtomy print, then a failed save") << "Print is initiated"
                                                             << "Data saved successfully."
                                                             << "Failed to Save Data.";
        QTest::newRow("verification scan, then a failed save") << "Jar Verified."
                                                               << "Data Saved"
                                                               << "Failed To Save Data";
    }

    // A message shown in place of the bar on show ends what waited behind that bar: an earlier
    // save's "saved" never follows a later failure. One queued behind the new bar still follows it.
    void aNewerMessageDropsTheOnesQueuedBehindIt()
    {
        QFETCH(QString, first);
        QFETCH(QString, queued);
        QFETCH(QString, replacing);
        WidgetScreen::setSnackBarDisplayMs(600000); // the test ends each bar as its countdown does
        auto messageShown = [this] {
            QWidget* bar = screen->currentSnackBar();
            return bar ? bar->findChild<QLabel*>("snackBarMessage")->text() : QString();
        };
        SnackBarRequest waiting{queued};
        waiting.queued = true;

        screen->showSnackBar({first});
        QPointer<QWidget> firstBar = screen->currentSnackBar();
        screen->showSnackBar(waiting);
        screen->showSnackBar(waiting);
        screen->showSnackBar({replacing});
        QTRY_VERIFY(!firstBar);
        QCOMPARE(messageShown(), replacing);
        screen->showSnackBar(waiting); // a later save's, behind the message now on show

        QStringList shown;
        while (QPointer<QWidget> bar = screen->currentSnackBar()) {
            shown << messageShown();
            QVERIFY(shown.size() <= 4);
            bar->hide();
            bar->deleteLater();
            QTRY_VERIFY(!bar);
            QCoreApplication::processEvents();
        }
        QCOMPARE(shown, QStringList({replacing, queued}));
    }

    void snackBarKeepsCodesWhole_data()
    {
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("tail");
        QTest::newRow("tracking number") << "Receiving Completed for package"
                                         << "1Z-999-AA-1234"
                                         << "";
        QTest::newRow("label id") << "Printed the slide label"
                                  << "S24-MICRO-ABC;A;1"
                                  << "for the block on the microtome";
        QTest::newRow("accession") << "The case was verified and sent on as"
                                   << "SURG-HIST-AB-0001"
                                   << "to grossing";
    }

    // A code that does not fit at the end of a line goes whole onto the next one: the line above
    // ends with the word before it.
    void snackBarKeepsCodesWhole()
    {
        QFETCH(QString, lead);
        QFETCH(QString, code);
        QFETCH(QString, tail);
        const QString message = QString(lead + u' ' + code + u' ' + tail).trimmed();
        // The window that makes the message's first line end just before the code's last character.
        const QFontMetrics fm(Utils::pixelFont(16, QFont::DemiBold));
        const int lineWidth = fm.horizontalAdvance(lead + u' ' + code.chopped(1)) + 1;
        QVERIFY(WidgetScreen::snackBarWidth(message, 10000) > lineWidth + 16);
        window->setUpWindow(QSize((lineWidth + 16) * 4 / 3 + 2, 700));
        screen->showSnackBar({message});
        auto* label = screen->currentSnackBar()->findChild<QLabel*>("snackBarMessage");
        QVERIFY2(label->width() >= lineWidth && label->width() < lineWidth + 4,
                 qPrintable(QString("%1 for %2").arg(label->width()).arg(lineWidth)));
        QCOMPARE(label->text(), message);

        // What the user sees: no white on the blue of the first line past the lead.
        const QImage image = window->grab().toImage();
        const QPoint origin = label->mapTo(window.get(), QPoint(0, 0));
        int inkRight = -1;
        for (int y = origin.y(); y < origin.y() + fm.height(); ++y)
            for (int x = origin.x(); x < origin.x() + label->width(); ++x)
                if (image.pixelColor(x, y).red() > 128)
                    inkRight = std::max(inkRight, x - origin.x());
        QVERIFY2(
            inkRight <= fm.horizontalAdvance(lead) + 1,
            qPrintable(QString("ink to %1, lead ends at %2").arg(inkRight).arg(fm.horizontalAdvance(lead))));
        QCOMPARE(label->height(), label->heightForWidth(label->width()));
        QVERIFY(label->height() > fm.height()); // the code's line is shown too
    }

    // A bar that reports how the step leaving its screen went stays on the next screen; one the
    // user had moved on from with a press or a key leaves with its screen.
    void snackBarLeavesWithItsScreen()
    {
        Navigator::setPressGuard(0);
        Navigator& nav = window->navigator();
        auto* scanPage = new QWidget;
        auto* field = new QLineEdit(scanPage);
        nav.pushWidget("scan", scanPage);
        field->setFocus();

        // The answer to a scan comes after the key has gone through: a save, then the next screen.
        QObject::connect(field, &QLineEdit::returnPressed, scanPage, [&] {
            screen->showSnackBar({"Data saved successfully"});
            QTimer::singleShot(0, &nav, [&] { nav.pushWidget("home", new QPushButton("Start")); });
        });
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(nav.currentRoute(), QString("home"));
        QPointer<QWidget> saved = screen->currentSnackBar();
        QVERIFY(saved && saved->isVisible());
        // A press on the bar itself is no moving on.
        QTest::mouseClick(saved, Qt::LeftButton);
        QVERIFY(saved && saved->isVisible());
        // The user goes on with the next screen: the bar carried over from the screen before has
        // been read and goes, rather than running its countdown through the user's next steps.
        QTest::mouseClick(nav.currentWidget(), Qt::LeftButton);
        QVERIFY(!saved || !saved->isVisible());
        QTRY_VERIFY(!saved);

        // Read, then the user goes on: the bar belongs to the screen it was read on.
        screen->showSnackBar({"Cassette not found"});
        QPointer<QWidget> notFound = screen->currentSnackBar();
        QTest::mouseClick(nav.currentWidget(), Qt::LeftButton);
        nav.pushWidget("case", new QWidget);
        QTRY_VERIFY(!notFound);
        Navigator::setPressGuard(Navigator::kPressGuardMs);
    }

    // Overlays are owned: closes pair with shows and never take another route with them.
    void loaderClosesOnlyItsOwnOverlay()
    {
        auto answer = start(screen->showPopup({"Underneath", CommonPopupType::info, {button("OK", "ok")}}));
        CommonPopup* popup = openPopup();
        screen->showLoader();
        screen->showLoader();
        QVERIFY(screen->isLoaderVisible());
        QVERIFY(!popup->isTopRoute());
        QTest::keyClick(OverlayDialog::topRoute(), Qt::Key_Escape); // refused while loading
        screen->closeLoader();
        QVERIFY(screen->isLoaderVisible());
        screen->closeLoader();
        QVERIFY(!screen->isLoaderVisible());
        screen->closeLoader(); // nothing left to close: the popup stays
        QCoreApplication::processEvents();
        QVERIFY(popup->isVisible());
        QVERIFY(!answer.done());
        QTRY_VERIFY(popup->isTopRoute());
    }

    void actionDialogClosesThenActs()
    {
        QStringList log;
        QPointer<DynamicActionDialog> guard;
        auto visible = [&] { return guard && guard->isVisible() ? QString("open") : QString("closed"); };
        auto* dialog = new DynamicActionDialog(
            window.get(), "Alert", "Remove?",
            {{"This Slide", [&] { log << "slide"; }}, {"All Slide", [&] { log << "all " + visible(); }}});
        guard = dialog;
        dialog->showRoute();
        QVERIFY(dialog->panel()->width() <= 360); // two actions: at most 36 % of 1000
        QVERIFY(dialog->panel()->width() >= 200);
        dialog->findChild<QPushButton*>("dynamicAction_1")->click();
        QCOMPARE(log, QStringList({"all closed"})); // closed first, then the callback

        // A click beside it closes it without running anything.
        dialog = new DynamicActionDialog(window.get(), "Alert",
                                         "Are you sure you want to remove the selected slide(s)?",
                                         {{"Mark as Digital", [&] { log << "digital"; }},
                                          {"Remove From Package", [&] { log << "remove"; }},
                                          {"Isolate", [&] { log << "isolate"; }},
                                          {"Cancel", [] {}}});
        guard = dialog;
        dialog->showRoute();
        QVERIFY(dialog->panel()->width() <= 400);
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!guard || !guard->isVisible());
        QCOMPARE(log, QStringList({"all closed"}));
    }

    // Each sound has its own player, so quick sounds overlap; each player goes once it is done.
    // The players live on a thread of their own: setting one up (the first time, the whole audio
    // stack) never holds up the user-interface thread.
    void soundsOverlapAndPlayersGo()
    {
        const QStringList sounds{Sounds::failedAir, Sounds::failedAir,  Sounds::failedAir,
                                 Sounds::success,   Sounds::errorAlert, Sounds::errorBuzz};
        for (const QString& sound : sounds) {
            QVERIFY2(QFile::exists(":/" + sound), qPrintable(sound));
            screen->playSound(QString(sound)); // a path that is gone before its sound starts
        }
        QVERIFY(!screen->soundOwner());       // nothing set up before the frame
        QCoreApplication::sendPostedEvents(); // a sound starts once the frame before it is drawn
        QObject* owner = screen->soundOwner();
        QVERIFY(owner);
        QVERIFY(owner->thread() != QThread::currentThread());
        QVERIFY(window->findChildren<QMediaPlayer*>().isEmpty());
        // Read on the sounds' thread, after the requests queued there.
        const auto players = [owner] {
            QStringList sources;
            QMetaObject::invokeMethod(
                owner,
                [owner, &sources] {
                    for (QMediaPlayer* player : owner->findChildren<QMediaPlayer*>())
                        sources << player->source().toString();
                },
                Qt::BlockingQueuedConnection);
            sources.sort();
            return sources;
        };
        QStringList expected;
        for (const QString& sound : sounds)
            expected << "qrc:/" + sound;
        expected.sort();
        QCOMPARE(players(), expected);
        QTRY_COMPARE_WITH_TIMEOUT(players().size(), 0, 10000);
    }

    // The splash leaves a key activity stamp and a 1-second session watch for the whole run.
    void splashInstallsKeyStampAndSessionWatch()
    {
        const auto appTimers = [] {
            int n = 0;
            for (QTimer* t : QCoreApplication::instance()->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
                n += t->isActive() && t->interval() == 1000;
            return n;
        };
        const int before = appTimers();
        delete new SplashView;
        QCOMPARE(appTimers(), before + 1);

        ManualClock clock;
        Utils::setClock(&clock);
        Utils::updateLastUpdatedTime();
        const qint64 lastEdit = Utils::lastUpdatedTime();
        clock.advance(30 * 60'000);
        QLineEdit field(window.get());
        QTest::keyClick(&field, 'a');
        QCOMPARE(Utils::msSinceLastActivity(), 0);
        QCOMPARE(Utils::lastUpdatedTime(), lastEdit); // a key press is activity, not an edit
        Utils::setClock(nullptr);
    }

    // Left alone, the override question closes itself after its countdown and runs nothing.
    void overrideQuestionClosesItselfWithoutOverriding()
    {
        CommonPopup::setCountdownIntervalMs(20);
        int overrides = 0;
        Utils::showPreviousStateValidation([&](std::shared_ptr<PopupHandle>) { ++overrides; });
        QPointer<CommonPopup> popup = openPopup();
        QVERIFY(popup);
        QCOMPARE(popup->actionButtons().at(1)->text(), QString("No (3)"));
        QTRY_VERIFY(!popup || !popup->isVisible());
        QCOMPARE(overrides, 0);
        QVERIFY(!Utils::isPopupOpen());
    }

    void sessionCountdownDialog()
    {
        SessionCountdown countdown;
        screen->showSessionCountdown(countdown);
        auto* dialog = qobject_cast<OverlayDialog*>(OverlayDialog::topRoute());
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QString("sessionCountdownDialog"));
        QVERIFY(countdown.isShown());
        auto* counter = dialog->findChild<QLabel*>("sessionCountdownCounter");
        QCOMPARE(counter->text(), QString("30"));
        countdown.setCounter(29);
        QCOMPARE(counter->text(), QString("29"));
        QTest::keyClick(dialog, Qt::Key_Escape); // not dismissible
        QVERIFY(dialog->isVisible());
        QSignalSpy stay(&countdown, &SessionCountdown::stayPressed);
        QSignalSpy out(&countdown, &SessionCountdown::signOutPressed);
        dialog->findChild<QPushButton*>("sessionStaySignedIn")->click();
        dialog->findChild<QPushButton*>("sessionSignMeOut")->click();
        QCOMPARE(stay.size(), 1);
        QCOMPARE(out.size(), 1);
        countdown.requestClose();
        QVERIFY(!dialog->isVisible());
        QVERIFY(!countdown.isShown());
    }

    void noInternetSheetOnlyClosesWhenTold()
    {
        screen->showNoInternetSheet();
        screen->showNoInternetSheet();
        QPointer<QWidget> sheet = screen->noInternetSheet();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->findChild<QLabel*>("noInternetTitle")->text(), QString("No internet connection!"));
        QCOMPARE(OverlayDialog::topRoute(), sheet.data()); // one sheet
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(sheet->isVisible());
        screen->closeNoInternetSheet();
        QTRY_VERIFY(!sheet || !sheet->isVisible());
    }

    void contactDialogCopiesAndMails()
    {
        AppConfig config = AppConfig::current();
        config.supportPhone = "+1 555 0100";
        config.supportEmail = "support@example.com";
        AppConfig::setCurrent(config);
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("mailto", &catcher, "open");

        // The error panel's link opens the dialog.
        auto* panel = Utils::buildErrorWidget(window.get());
        QVERIFY(qobject_cast<QLabel*>(panel)->text().contains("contact support."));
        QMetaObject::invokeMethod(panel, "linkActivated", Q_ARG(QString, "contact"));
        auto* dialog = qobject_cast<ContactUsDialog*>(OverlayDialog::topRoute());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QPushButton*>("contactUsPhone")->text(), QString("+1 555 0100"));
        dialog->findChild<QPushButton*>("contactUsEmail")->click();
        QCOMPARE(catcher.urls, QList<QUrl>({QUrl("mailto:support@example.com")}));
        QPointer<ContactUsDialog> guard(dialog);
        dialog->findChild<QToolButton*>("contactUsPhoneCopy")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("+1 555 0100"));
        QVERIFY(!dialog->isVisible());
        QVERIFY(screen->currentSnackBar());
        QCOMPARE(screen->currentSnackBar()->findChild<QLabel*>("snackBarMessage")->text(),
                 QString("Copied to Clipboard"));

        // An ordinary dialog: a click beside it closes it.
        dialog = Utils::buildContactUsDialog(window.get());
        guard = dialog;
        dialog->showRoute();
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!guard || !guard->isVisible());
        QDesktopServices::unsetUrlHandler("mailto");
    }
};

QTEST_MAIN(TestFeedback)
#include "tst_feedback.moc"
