// Checks that scans sent as real X key presses are heard: a label with capitals typed by
// `xdotool key` (each key named, Shift held for capitals) and by `xdotool type` (one call, keys
// 8 ms apart) at the sign-in badge reader and at a station home's scanner listener; and that a
// scan's Enter submits no open number pad and answers no confirmation, while a person's Enter
// does. Run by scripts/check-scanner-x.sh under Xvfb; not part of the test suite.
#include "AppHarness.h"
#include "data/SharedPref.h"
#include "routes/VerificationRoutes.h"
#include "utils/Routes.h"
#include "view/shell/Navigator.h"
#include "view/widgets/CommonPopup.h"
#include "view/widgets/NumberPadPopup.h"
#include "view/widgets/PadDialog.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTextStream>
#include <QtTest>

namespace {

int g_failures = 0;

void say(const QString& line)
{
    QTextStream(stdout) << line << Qt::endl;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

// The key names `xdotool key` takes for a label: capitals with Shift, as a scanner sends them.
QStringList keyNames(const QString& label)
{
    static const QHash<QChar, QString> names{{'-', "minus"}, {';', "semicolon"},  {'|', "bar"},
                                             {':', "colon"}, {'_', "underscore"}, {'.', "period"}};
    QStringList keys;
    for (QChar c : label) {
        if (c.isUpper())
            keys << QStringLiteral("shift+") + c;
        else if (names.contains(c))
            keys << names.value(c);
        else
            keys << QString(c);
    }
    keys << QStringLiteral("Return");
    return keys;
}

// Sends the label the way `how` names, while the application's event loop runs.
void sendKeys(const QString& how, const QString& label)
{
    QProcess xdotool;
    if (how == QLatin1String("key"))
        xdotool.start(QStringLiteral("xdotool"), QStringList{"key", "--delay", "8"} + keyNames(label));
    else
        xdotool.start(QStringLiteral("xdotool"), {"type", "--delay", "8", label + QLatin1Char('\n')});
    if (!waitFor([&] { return xdotool.state() == QProcess::NotRunning; })) {
        say(QStringLiteral("xdotool %1 did not end").arg(how));
        ++g_failures;
    }
}

// The key events the application received, to show what X delivered when a scan was not heard.
class KeyLog : public QObject {
public:
    QStringList lines;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
            watched->isWindowType()) {
            const auto* k = static_cast<QKeyEvent*>(event);
            lines << QStringLiteral("  %1 key=0x%2 text=%3 native=%4 mods=0x%5%6")
                         .arg(event->type() == QEvent::KeyPress ? QStringLiteral("press  ")
                                                                : QStringLiteral("release"))
                         .arg(k->key(), 0, 16)
                         .arg(QString::fromLatin1(
                             QJsonDocument(QJsonArray{k->text()}).toJson(QJsonDocument::Compact)))
                         .arg(k->nativeScanCode())
                         .arg(int(k->modifiers()), 0, 16)
                         .arg(k->isAutoRepeat() ? QStringLiteral(" repeat") : QString());
        }
        return false;
    }
};
KeyLog* g_keys = nullptr;

void check(bool ok, const QString& what)
{
    say(QStringLiteral("%1: %2").arg(ok ? QStringLiteral("heard") : QStringLiteral("NOT HEARD"), what));
    if (!ok) {
        ++g_failures;
        say(QStringLiteral("keys received:"));
        for (const QString& line : g_keys->lines)
            say(line);
    }
    g_keys->lines.clear();
}

void expect(bool ok, const QString& what)
{
    say(QStringLiteral("%1: %2").arg(ok ? QStringLiteral("ok") : QStringLiteral("FAILED"), what));
    if (!ok)
        ++g_failures;
}

// A person's key: pressed on its own, a moment after whatever came before.
void pressByHand(const QString& key)
{
    QTest::qWait(400);
    QProcess::execute(QStringLiteral("xdotool"), {"key", key});
    QTest::qWait(300);
}

// A scan's Enter submits no open pad and presses no focused popup button; a person's does.
void checkDialogs(const QString& how, QWidget& window)
{
    QStringList submitted;
    NumberPadArgs args;
    args.valueType = SingleNumPadType::coresNumPad;
    args.title = QStringLiteral("Cores");
    args.value = QStringLiteral("2");
    args.onValueSubmit = [&](const QString& v) { submitted << v; };
    QPointer<PadDialog> pad = NumberPadPopup::showInDialog(&window, args);
    waitFor([&] {
        return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "numPadField";
    });
    QTest::qWait(300);
    sendKeys(how, QStringLiteral("S24-00123"));
    QTest::qWait(500);
    expect(pad && pad->isVisible() && submitted.isEmpty(),
           QStringLiteral("xdotool %1 scan into an open cores pad submits nothing").arg(how));
    pressByHand(QStringLiteral("BackSpace"));
    pressByHand(QStringLiteral("3"));
    pressByHand(QStringLiteral("Return"));
    expect(waitFor([&] { return !submitted.isEmpty(); }) && submitted.last().endsWith('3'),
           QStringLiteral("a person's Enter after xdotool %1 submits the pad").arg(how));
    if (pad)
        pad->closeRoute();

    int yes = 0;
    CommonPopupOptions options{QStringLiteral("Are you sure?"), {}, {}, CommonPopupType::confirm, false, {}};
    options.actions = {{QStringLiteral("Yes"), [&] { ++yes; }, QColor(0, 90, 158), Qt::white, true}};
    QPointer<CommonPopup> popup = new CommonPopup(&window, options);
    popup->showRoute();
    waitFor(
        [&] { return QApplication::focusWidget() == static_cast<QWidget*>(popup->actionButtons().at(0)); });
    QTest::qWait(300);
    sendKeys(how, QStringLiteral("S24-00123"));
    QTest::qWait(500);
    expect(yes == 0, QStringLiteral("xdotool %1 scan answers no confirmation").arg(how));
    pressByHand(QStringLiteral("Return"));
    expect(waitFor([&] { return yes == 1; }), QStringLiteral("a person's Enter presses the focused button"));
    if (popup)
        popup->closeWith(std::nullopt);
    QTest::qWait(300);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        say(QStringLiteral("needs a real X display (QT_QPA_PLATFORM=xcb)"));
        return 2;
    }
    KeyLog keys;
    g_keys = &keys;
    qapp.installEventFilter(&keys);
    test::AppHarness app;
    Navigator& nav = app.window().navigator();
    fake::FakeBackend& backend = app.backend().backend();

    for (const QString& how : {QStringLiteral("key"), QStringLiteral("type")}) {
        // The badge reader at sign-in: the badge's capitals must survive, or the sign-in fails.
        test::resetToSignedOut();
        nav.replaceAll(Routes::login, {{Routes::sessionExpiredArg, false}});
        app.window().activateWindow();
        if (!QTest::qWaitForWindowExposed(&app.window()))
            say(QStringLiteral("the window was not shown"));
        waitFor([&] {
            return QApplication::focusWidget() &&
                   QApplication::focusWidget()->objectName() == QLatin1String("barcodeFocusNode");
        });
        QTest::qWait(300);
        keys.lines.clear();
        sendKeys(how, QStringLiteral("QRK1010|lab1"));
        check(waitFor([&] { return nav.currentRoute() == Routes::selectModule; }),
              QStringLiteral("xdotool %1 \"QRK1010|lab1\" at the sign-in badge reader").arg(how));

        // A station home's listener with no field focused: the label as its keys typed it.
        SharedPref::instance().setModuleName(ModuleName::verification);
        SharedPref::instance().setWorkStationId(QStringLiteral("WS-VER-X"));
        nav.replaceAll(Routes::verificationHome, {});
        waitFor([&] {
            auto* name = app.find<QLabel>(QStringLiteral("verificationHomeUserName"));
            return name && name->isVisible();
        });
        app.window().activateWindow();
        app.window().setFocus();
        QTest::qWait(300);
        keys.lines.clear();
        const QString label = QStringLiteral("Xq-%1;Ab").arg(how == QLatin1String("key") ? 1 : 2);
        sendKeys(how, label);
        check(waitFor([&] {
                  const auto r = backend.lastRequestTo(fake::verification::kScanPath);
                  return r && r->json().value(QStringLiteral("scanData")).toString() == label;
              }),
              QStringLiteral("xdotool %1 \"%2\" at the verification home").arg(how, label));
        waitFor([&] { return !app.screen().isLoaderVisible(); });
        QTest::qWait(500);

        checkDialogs(how, app.window());
    }
    say(g_failures == 0 ? QStringLiteral("every scan heard, and no scan's Enter acted in a dialog")
                        : QStringLiteral("%1 checks failed").arg(g_failures));
    return g_failures == 0 ? 0 : 1;
}
