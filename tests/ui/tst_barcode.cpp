// Scanner input as the application hears it: key events from a keyboard-wedge scanner, and the
// login screen's badge reader.
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "utils/Activity.h"
#include "utils/Clock.h"
#include "utils/widgets/BarcodeKeyboardListener.h"
#include "utils/widgets/BarcodeServices.h"
#include "view/widgets/KeyedRoute.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A dialog route whose only control, a button, holds the focus.
class ButtonRoute final : public KeyedRoute {
public:
    explicit ButtonRoute(QWidget* window) : KeyedRoute(window)
    {
        button = new QPushButton(QStringLiteral("Use"), panel());
        auto* layout = new QVBoxLayout(panel());
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
    }
    QPushButton* button;
    int clicks = 0;

protected:
    bool handleKey(QKeyEvent*) override { return false; }
};

} // namespace

class TestBarcode : public QObject {
    Q_OBJECT
    ManualClock clock;
    std::unique_ptr<QWidget> screen;
    QLineEdit* field = nullptr;

    // A scanner types: each key pressed and released, a few ms apart, then Enter.
    void scan(QWidget* target, const QString& text, int msApart = 5)
    {
        for (QChar c : text) {
            clock.advance(msApart);
            QTest::keyClick(target, c.toLatin1());
        }
        clock.advance(msApart);
        QTest::keyClick(target, Qt::Key_Return);
    }

private slots:
    void init()
    {
        Utils::setClock(&clock);
        screen = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(screen.get());
        field = new QLineEdit(screen.get());
        layout->addWidget(field);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        field->setFocus();
    }
    void cleanup()
    {
        screen.reset();
        Utils::setClock(nullptr);
    }

    // A whole scan is one code, whichever widget has the focus, and the event that bubbles up
    // the widget tree counts once.
    void scannerBurstGivesOneCode()
    {
        QStringList codes;
        new BarcodeKeyboardListener(screen.get(), [&](const QString& c) { codes << c; });
        scan(field, "S24-1;A1");
        scan(screen.get(), "JAR2");
        QCOMPARE(codes, QStringList({"S24-1;A1", "JAR2"}));
    }

    // The gap is measured between the keys' own times: a scan typed 5 ms a key whose second half
    // is handled only after the UI thread stalled for 300 ms is still one code. A real pause
    // between the keys still splits.
    void stalledHandlingKeepsTheCode_data()
    {
        QTest::addColumn<int>("typedApartMs");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("scanner speed") << 5 << QStringList({"QRK1010|lab1"});
        QTest::newRow("typed with a pause") << 250 << QStringList({"1010|lab1"});
    }
    void stalledHandlingKeepsTheCode()
    {
        QFETCH(int, typedApartMs);
        QFETCH(QStringList, expected);
        QStringList codes;
        new BarcodeKeyboardListener(screen.get(), [&](const QString& c) { codes << c; });
        const QString text = "QRK1010|lab1";
        ulong typedAt = 1'000'000;
        auto release = [&](int key, const QString& label) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, label);
            press.setTimestamp(typedAt);
            QApplication::sendEvent(field, &press);
            QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, label);
            up.setTimestamp(typedAt);
            QApplication::sendEvent(field, &up);
        };
        for (int i = 0; i < text.size(); ++i) {
            if (i == 3) {
                clock.advance(300); // the UI thread was busy: the keys wait in the queue
                typedAt += typedApartMs;
            } else {
                clock.advance(1);
                typedAt += 5;
            }
            release(text.at(i).unicode(), text.mid(i, 1));
        }
        typedAt += 5;
        release(Qt::Key_Return, "\r");
        QCOMPARE(codes, expected);
    }

    void pauseAndEndKeyRules()
    {
        QStringList codes;
        new BarcodeKeyboardListener(screen.get(), [&](const QString& c) { codes << c; });
        // A 250 ms pause after B: only what came after it is the code.
        QTest::keyClick(field, 'A');
        clock.advance(20);
        QTest::keyClick(field, 'B');
        clock.advance(250);
        QTest::keyClick(field, '1');
        clock.advance(20);
        QTest::keyClick(field, Qt::Key_Return);
        // Exactly 200 ms apart still belong together.
        QTest::keyClick(field, 'C');
        clock.advance(200);
        QTest::keyClick(field, 'D');
        clock.advance(200);
        QTest::keyClick(field, Qt::Key_Enter);
        // Enter alone.
        clock.advance(1000);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(codes, QStringList({"1", "CD", ""}));
    }

    void shiftAndKeyDownAddNothing()
    {
        QStringList codes;
        new BarcodeKeyboardListener(screen.get(), [&](const QString& c) { codes << c; });
        QTest::keyPress(field, Qt::Key_Shift);
        QTest::keyClick(field, Qt::Key_Colon, Qt::ShiftModifier, 0);
        QTest::keyRelease(field, Qt::Key_Shift);
        QTest::keyPress(field, 'X'); // never released
        QTest::keyPress(field, 'Y');
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(codes, QStringList({":"}));
    }

    void heldKeyGivesOneCharacter()
    {
        QStringList codes;
        new BarcodeKeyboardListener(screen.get(), [&](const QString& c) { codes << c; });
        QTest::keyPress(field, 'A');
        QTest::sendKeyEvent(QTest::Release, field, Qt::Key_A, 'A', {});
        QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_A, {}, "A", true);
        QApplication::sendEvent(field, &repeat);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(codes, QStringList({"A"}));
    }

    // Keys as X delivers a fast wedge scanner's burst: the label is what the keys typed when they
    // went down, capitals included, however the releases arrive.
    void xBurstKeepsTheLabel_data()
    {
        QTest::addColumn<test::WedgeStyle>("style");
        QTest::addColumn<bool>("badgeReader");
        const QList<std::pair<const char*, test::WedgeStyle>> styles{
            {"plain", test::WedgeStyle::plain},
            {"shift up before the release", test::WedgeStyle::shiftUpEarly},
            {"release without text or key", test::WedgeStyle::remapped},
            {"next key down before the last up", test::WedgeStyle::interleaved}};
        for (const auto& [name, style] : styles) {
            QTest::addRow("listener, %s", name) << style << false;
            QTest::addRow("badge reader, %s", name) << style << true;
        }
    }
    void xBurstKeepsTheLabel()
    {
        QFETCH(test::WedgeStyle, style);
        QFETCH(bool, badgeReader);
        const QString label = QStringLiteral("1Z-NEW-9001;Ab|xY");
        QStringList codes;
        BarcodeServices reader;
        if (badgeReader) {
            QWidget* node = reader.barcodeListener(screen.get());
            reader.startBarCodeReader([&](const QString& s) { codes << s; });
            QTRY_COMPARE(QApplication::focusWidget(), node);
        } else {
            new BarcodeKeyboardListener(screen.get(), [&](const QString& c) { codes << c; });
            screen->setFocus(); // no field focused: the application-wide listener alone hears it
        }
        test::wedgeScan(screen.get(), label, style, 1'000);
        test::wedgeScan(screen.get(), QStringLiteral("RX-1"), style, 5'000);
        QCOMPARE(codes, QStringList({label, "RX-1"}));
    }

    // A scan that arrives while a dialog's button has the focus does not press it: the Enter that
    // ends the code belongs to the code. Enter pressed on its own still presses the button.
    void routeButtonIgnoresTheScansEnter()
    {
        QPointer<ButtonRoute> route = new ButtonRoute(screen.get());
        route->showRoute();
        QTRY_VERIFY(route->isVisible());
        route->button->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), route->button);
        test::wedgeScan(route->button, QStringLiteral("S26-2001;C"), test::WedgeStyle::plain, 1'000);
        QCOMPARE(route->clicks, 0);
        clock.advance(1'000);
        QTest::keyClick(route->button, Qt::Key_Return);
        QCOMPARE(route->clicks, 1);
        route->closeWith();
    }

    // A release whose press the listener never heard (pressed before it listened) adds nothing.
    void releaseWithoutItsPressIsIgnored()
    {
        QStringList codes;
        QKeyEvent early(QEvent::KeyPress, Qt::Key_Q, {}, 24, 0, 0, QStringLiteral("q"));
        QApplication::sendEvent(field, &early);
        new BarcodeKeyboardListener(screen.get(), [&](const QString& c) { codes << c; });
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Q, {}, 24, 0, 0, QStringLiteral("q"));
        QApplication::sendEvent(field, &release);
        test::wedgeScan(field, QStringLiteral("R-102"), test::WedgeStyle::plain, 1'000);
        QCOMPARE(codes, QStringList({"R-102"}));
    }

    void listenersRunSideBySideUntilRemoved()
    {
        QStringList home, popup;
        new BarcodeKeyboardListener(screen.get(), [&](const QString& c) { home << c; });
        auto* popupOwner = new QWidget(screen.get());
        new BarcodeKeyboardListener(popupOwner, [&](const QString& c) { popup << c; });
        scan(field, "C1");
        delete popupOwner;
        scan(field, "C2");
        QCOMPARE(home, QStringList({"C1", "C2"}));
        QCOMPARE(popup, QStringList({"C1"}));
    }

    void badgeReaderCollectsWhileFocused()
    {
        BarcodeServices reader;
        QWidget* node = reader.barcodeListener(screen.get());
        QStringList badges;
        reader.startBarCodeReader([&](const QString& s) { badges << s; });
        QTRY_COMPARE(QApplication::focusWidget(), node);

        clock.advance(60'000);
        QTest::keyClicks(node, "ab");
        QCOMPARE(Utils::msSinceLastActivity(), 0); // a badge scan is activity
        QTest::sendKeyEvent(QTest::Click, node, Qt::Key_Space, ' ', {});
        QTest::sendKeyEvent(QTest::Click, node, Qt::Key_unknown, QStringLiteral(" c "), {});
        QTest::keyClick(node, Qt::Key_Return);
        QTest::keyClicks(node, "next");
        QTest::keyClick(node, Qt::Key_Return);
        QCOMPARE(badges, QStringList({"ab c", "next"}));
        QCOMPARE(QApplication::focusWidget(), node);

        // Keys typed elsewhere are not collected; the go-back key gives the focus away.
        QTest::keyClicks(field, "zz");
        QTest::keyClicks(node, "q");
        QTest::keyPress(node, Qt::Key_Back);
        QCOMPARE(reader.buffer(), QString("q"));
        QVERIFY(QApplication::focusWidget() != node);
    }
};

QTEST_MAIN(TestBarcode)
#include "tst_barcode.moc"
