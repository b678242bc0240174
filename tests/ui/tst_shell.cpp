// The application shell: window, route stack, overlays and the splash.
#include "AppHarness.h"
#include "data/SessionManager.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/LoadingOverlay.h"
#include "view/shell/AppRoutes.h"
#include "view/shell/MainWindow.h"
#include "view/shell/Navigator.h"
#include "view/shell/WidgetScreen.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QtTest>

namespace {

// Counts the paint events of the widgets it is installed on.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

class TestShell : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerAppRoutes(); }
    void cleanupTestCase() { test::endApplicationWideWork(); }

    void windowTitleAndFixedSize()
    {
        MainWindow window;
        window.setWindowState(Qt::WindowMaximized);
        window.setUpWindow(QSize(1024, 700));
        QCOMPARE(window.windowTitle(), QString("Quorvex+"));
        QVERIFY(!(window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)));
        QCOMPARE(window.size(), QSize(1024, 700));
        QCOMPARE(window.minimumSize(), window.maximumSize()); // not resizable
        QVERIFY(window.isVisible());
    }

    void routeStack()
    {
        Navigator::registerRoute("a", [](const QVariantMap&) { return new QLabel("A"); });
        Navigator::registerRoute(
            "b", [](const QVariantMap& args) { return new QLabel(args.value("text").toString()); });
        Navigator nav;
        nav.push("a");
        nav.push("b", {{"text", "hello"}});
        QCOMPARE(nav.routeNames(), QStringList({"a", "b"}));
        QCOMPARE(qobject_cast<QLabel*>(nav.currentWidget())->text(), QString("hello"));
        nav.replace("a");
        QCOMPARE(nav.routeNames(), QStringList({"a", "a"}));
        nav.pop();
        QCOMPARE(nav.routeNames(), QStringList({"a"}));
        nav.pop(); // the last route stays
        QCOMPARE(nav.depth(), 1);
        nav.push("b");
        nav.replaceAll("b");
        QCOMPARE(nav.routeNames(), QStringList({"b"}));

        // A route that takes a parent is built inside the stack it lands in.
        auto builtIn = std::make_shared<QWidget*>(nullptr);
        Navigator::registerRoute("c", [builtIn](const QVariantMap&, QWidget* parent) {
            *builtIn = parent;
            return new QLabel("C", parent);
        });
        nav.push("c");
        QCOMPARE(*builtIn, &nav);
        QCOMPARE(nav.routeNames(), QStringList({"b", "c"}));
        QCOMPARE(qobject_cast<QLabel*>(nav.currentWidget())->text(), QString("C"));
        nav.pop();
        QCOMPARE(qobject_cast<QLabel*>(nav.currentWidget())->text(), QString());
    }

    // A double click on a button that replaces its screen: the second press lands where the new
    // screen has a button of its own (the case screen's Finish and the home's power button) and
    // must not press it. Presses reach the new screen once the guard's 300 ms have passed.
    void pressRightAfterAReplaceDoesNotReachTheNewScreen()
    {
        qint64 now = 1000;
        Navigator::setPressGuard(Navigator::kPressGuardMs, [&now] { return now; });
        const auto restore = qScopeGuard([] { Navigator::setPressGuard(Navigator::kPressGuardMs); });

        QWidget window;
        window.resize(400, 300);
        auto* nav = new Navigator(&window);
        nav->resize(window.size());
        QPointer<QPushButton> power;
        Navigator::registerRoute("caseScreen", [nav](const QVariantMap&) {
            auto* screen = new QWidget;
            auto* finish = new QPushButton("Finish", screen);
            finish->setGeometry(300, 10, 80, 40);
            connect(finish, &QPushButton::clicked, nav, [nav] { nav->replace("homeScreen"); });
            return screen;
        });
        Navigator::registerRoute("homeScreen", [&power](const QVariantMap&) {
            auto* screen = new QWidget;
            power = new QPushButton("Power", screen);
            power->setGeometry(300, 10, 80, 40);
            return screen;
        });
        nav->push("caseScreen");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        now += 1000;

        QTest::mouseClick(nav->currentWidget()->findChild<QPushButton*>(), Qt::LeftButton);
        QCOMPARE(nav->currentRoute(), QString("homeScreen"));
        QVERIFY(power);
        QSignalSpy powerPressed(power, &QPushButton::clicked);
        QTest::mouseDClick(power, Qt::LeftButton); // the rest of the double click
        now += Navigator::kPressGuardMs - 1;
        QTest::mouseClick(power, Qt::LeftButton);
        QCOMPARE(powerPressed.count(), 0);
        QVERIFY(nav->pressGuardActive());

        now += 1;
        QVERIFY(!nav->pressGuardActive());
        QTest::mouseClick(power, Qt::LeftButton);
        QCOMPARE(powerPressed.count(), 1);
    }

    void snackBarWidth_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("expected");
        QTest::newRow("35 characters") << 35 << 1280 << 350;
        QTest::newRow("36 characters") << 36 << 1280 << 360;
        QTest::newRow("36 characters, narrow window") << 36 << 400 << 300;
        QTest::newRow("200 characters in 1000") << 200 << 1000 << 750;
        QTest::newRow("empty") << 0 << 1000 << 350;
    }
    void snackBarWidth()
    {
        QFETCH(int, length);
        QFETCH(int, windowWidth);
        QFETCH(int, expected);
        QCOMPARE(WidgetScreen::snackBarWidth(QString(length, 'x'), windowWidth), expected);
    }

    // Each close removes one overlay and nothing else; a stray close changes nothing.
    void loaderOverlaysPair()
    {
        MainWindow window;
        window.setUpWindow(QSize(800, 600));
        WidgetScreen screen(window);
        window.navigator().push("a");
        screen.showLoader();
        screen.showLoader();
        screen.closeLoader();
        QVERIFY(screen.isLoaderVisible());
        screen.closeLoader();
        QVERIFY(!screen.isLoaderVisible());
        screen.closeLoader();
        QCOMPARE(window.navigator().routeNames(), QStringList({"a"}));
    }

    // A screen taken off the stack is deleted a moment later; the screen shown in its place is
    // drawn once, not again as it goes.
    void removedScreenGoesWithoutARepaint()
    {
        Navigator::registerRoute("under", [](const QVariantMap&) { return new QLabel("Under"); });
        Navigator::registerRoute("over", [](const QVariantMap&) { return new QLabel("Over"); });
        MainWindow window;
        window.setUpWindow(QSize(800, 600));
        window.navigator().push("under");
        auto* under = window.navigator().currentWidget();
        window.navigator().push("over");
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<QWidget> over = window.navigator().currentWidget();
        QTest::qWait(50);
        PaintCount underPaints;
        under->installEventFilter(&underPaints);

        window.navigator().pop();
        QTRY_VERIFY(!over);
        QTRY_COMPARE(underPaints.paints, 1);
        QTest::qWait(50);
        QCOMPARE(underPaints.paints, 1);
    }

    // A load that answers at once leaves nothing to repaint, neither as its overlay closes nor as
    // the overlay is deleted a moment later.
    void quickLoadRepaintsNothing()
    {
        Navigator::registerRoute("quiet", [](const QVariantMap&) { return new QLabel("Quiet"); });
        MainWindow window;
        window.setUpWindow(QSize(800, 600));
        WidgetScreen screen(window);
        window.navigator().push("quiet");
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        PaintCount paints;
        window.navigator().currentWidget()->installEventFilter(&paints);

        screen.showLoader();
        QPointer<QWidget> overlay = window.findChild<LoadingOverlay*>();
        QVERIFY(overlay);
        QTest::qWait(10);
        screen.closeLoader();
        QTRY_VERIFY(!overlay);
        QTest::qWait(50);
        QCOMPARE(paints.paints, 0);
    }

    // A load that answers at once costs no repaint: the overlay takes the focus and clicks from the
    // start, but draws its ring only once the load has taken a while, and the screen beneath it
    // still draws whatever changes on it meanwhile.
    void loaderDrawsItsRingLateButTakesPressesAtOnce()
    {
        Navigator::registerRoute("withButton", [](const QVariantMap&) {
            auto* page = new QWidget;
            auto* button = new QPushButton("Next", page);
            button->setObjectName("beneath");
            button->setGeometry(20, 20, 200, 60);
            auto* label = new QLabel("Before", page);
            label->setObjectName("beneathLabel");
            label->setGeometry(20, 100, 200, 30);
            auto* still = new QLabel("Unchanged", page);
            still->setObjectName("beneathStill");
            still->setGeometry(20, 140, 200, 30);
            return page;
        });
        MainWindow window;
        window.setUpWindow(QSize(800, 600));
        WidgetScreen screen(window);
        window.navigator().push("withButton");
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* button = window.findChild<QPushButton*>("beneath");
        auto* label = window.findChild<QLabel*>("beneathLabel");
        auto* still = window.findChild<QLabel*>("beneathStill");
        QVERIFY(button && label && still);
        // As at a station home between scans: the screen itself holds the focus, and gives it to
        // the overlay.
        QCOMPARE(QApplication::focusWidget(), window.navigator().currentWidget());
        QTest::qWait(50);
        PaintCount stillPaints;
        still->installEventFilter(&stillPaints);
        QSignalSpy clicked(button, &QPushButton::clicked);
        // Through the window, as a user's click: it reaches whatever lies on top there.
        const auto clickButton = [&] {
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                              button->mapTo(&window, button->rect().center()));
        };

        QElapsedTimer shown;
        shown.start();
        screen.showLoader();
        QVERIFY(screen.isLoaderVisible());
        auto* ring = window.findChild<QWidget*>("loadingIndicator");
        QVERIFY(ring && ring->isVisible());
        PaintCount ringPaints;
        ring->installEventFilter(&ringPaints);
        clickButton();
        QCOMPARE(clicked.count(), 0);
        PaintCount labelPaints;
        label->installEventFilter(&labelPaints);
        label->setText("After");
        QTRY_VERIFY(labelPaints.paints > 0);
        if (shown.elapsed() < LoadingOverlay::kRingAfter.count()) {
            QCOMPARE(stillPaints.paints, 0);
            QCOMPARE(ringPaints.paints, 0);
        }

        QTRY_VERIFY(ringPaints.paints > 0);
        QVERIFY(shown.elapsed() >= LoadingOverlay::kRingAfter.count());
        clickButton();
        QCOMPARE(clicked.count(), 0);
        screen.closeLoader();
        QVERIFY(!screen.isLoaderVisible());
        QTRY_VERIFY(!window.navigator().pressGuardActive()); // against a double tap, as after any route
        clickButton();
        QCOMPARE(clicked.count(), 1);
    }

    void splashShowsBrandingThenReplacesItselfWithLogin()
    {
        test::AppHarness app;
        MainWindow& window = app.window();
        window.navigator().push(Routes::splash);
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto* welcome = window.findChild<QLabel*>("splashWelcome");
        QVERIFY(welcome);
        QCOMPARE(welcome->text(), QString("Welcome"));
        QCOMPARE(welcome->font().pointSize(), 44);
        QVERIFY(welcome->font().bold());
        auto* logo = window.findChild<QSvgWidget*>("splashLogo");
        QVERIFY(logo && logo->renderer()->isValid());
        QCOMPARE(logo->height() * 625, logo->width() * 100); // aspect ratio 6.25
        QVERIFY(window.findChild<QSvgWidget*>("splashFooterLogo")->renderer()->isValid());

        app.saveScreenshot("splash");

        QCOMPARE(window.navigator().currentRoute(), Routes::splash);
        QTRY_COMPARE_WITH_TIMEOUT(window.navigator().currentRoute(), Routes::login, 6000);
        QCOMPARE(window.navigator().routeNames(), QStringList({Routes::login})); // no way back to the splash
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
