// Walks a new user's first run against the fake back end on a real display and saves a picture
// of each screen as the display shows it: sign-in, help, station selection, device settings,
// a popup, profile, and the print popups. Run by scripts/screenshots.sh under Xvfb; not part of
// the test suite.
#include "AppHarness.h"
#include "app/services/SessionWatch.h"
#include "data/repository/JarOrSlidesPrintRepo.h"
#include "utils/Async.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "view/custom_dropdown/CustomDropdown.h"
#include "view/custom_dropdown/SuggestionsList.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/printing/PrintingHoopersPopUp.h"
#include "view/printing/PrintingPopUp.h"
#include "view/shell/Navigator.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>
#include <QtTest>

namespace {

QString g_outDir;
int g_failures = 0;

void say(const QString& line)
{
    QTextStream(stdout) << line << Qt::endl;
}

// Waits until the condition holds, running the event loop; false after the time-out.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

// What the display shows: the screen's pixels, not the widgets drawn afresh.
void shot(test::AppHarness& app, const QString& name)
{
    QTest::qWait(400); // let the window system show the last frame
    QScreen* screen = app.window().screen();
    const QRect area(app.window().mapToGlobal(QPoint(0, 0)), app.window().size());
    const QPixmap pixels = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString path = QDir(g_outDir).filePath(name + QStringLiteral(".png"));
    if (pixels.save(path))
        say(QStringLiteral("saved %1").arg(path));
    else {
        say(QStringLiteral("could not save %1").arg(path));
        ++g_failures;
    }
}

template <class T> T* find(test::AppHarness& app, const QString& name)
{
    T* found = nullptr;
    waitFor([&] {
        for (T* w : app.window().findChildren<T*>(name))
            if (w->isVisible())
                found = w;
        return found != nullptr;
    });
    if (!found) {
        say(QStringLiteral("not found: %1").arg(name));
        ++g_failures;
    }
    return found;
}

void tap(QWidget* w)
{
    if (w)
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

bool step(bool ok, const QString& what)
{
    if (!ok) {
        say(QStringLiteral("step failed: %1").arg(what));
        ++g_failures;
    }
    return ok;
}

// Station print paths that print nothing: the print popups are drawn, not used.
class NoSlidePrints final : public MicrotomyPrintPath {
public:
    void printSlides(QList<SlideModel>, bool) override {}
};
class NoCassettePrints final : public GrossingPrintPath {
public:
    std::optional<Jar> openJar() const override
    {
        return Jar{QStringLiteral(";"), QStringLiteral("Left breast"), QStringLiteral("B")};
    }
    QList<CaseMaterialInfoModel> formCassettes() const override { return {}; }
    QCoro::Task<std::optional<GrossingDetailsSaveModel>> saveGrossingDataPayload() override
    {
        co_return GrossingDetailsSaveModel{};
    }
    void sendPrintDataForCassette(CassettePrintRequest) override {}
};

SlideModel slide(qint64 sequence, const QString& procedure, bool printed)
{
    SlideModel s;
    s.sequence = sequence;
    s.procedureDisplayName = procedure;
    s.isSlidePrinted = printed;
    return s;
}

CaseMaterialInfoModel cassette(const QString& label, bool printed = false)
{
    CaseMaterialInfoModel c;
    c.labelId = label;
    MaterialDetailModel detail;
    detail.printStatus = printed ? QStringLiteral("printed") : QStringLiteral("not printed");
    c.materialDetails = {detail};
    return c;
}

// The slide labels' popup and the cassette popup with its magazine field, over the window.
void printPopups(test::AppHarness& app)
{
    JarOrSlidesPrintRepo repo;
    NoSlidePrints microtomy;
    NoCassettePrints grossing;
    PrintStations stations;
    stations.microtomy = &microtomy;
    stations.grossing = &grossing;
    PrintingBloc bloc(repo, stations);
    bloc.add(EmitJarsOrCassettes{.slides = sharedList<SlideModel>({slide(1, QStringLiteral("H&E"), true),
                                                                   slide(2, QStringLiteral("PAS"), false),
                                                                   slide(3, QString(), false)})});
    QPointer<PrintingPopUp> plain =
        new PrintingPopUp(&app.window(), QStringLiteral("microtomy"), bloc, stations);
    plain->showRoute();
    step(waitFor([&] { return plain && plain->isVisible(); }), "slide print popup");
    shot(app, "16-print-slides");
    plain->closeRoute();
    step(waitFor([&] { return !plain; }), "slide print popup closed");

    bloc.add(EmitJarsOrCassettes{
        .cassettes = sharedList<CaseMaterialInfoModel>(
            {cassette(QStringLiteral("S24-00017;B;1")), cassette(QStringLiteral("S24-00017;B;2"), true),
             cassette(QStringLiteral("S24-00017;B;3")), cassette(QStringLiteral("S24-00017;B;4"))})});
    QPointer<PrintingHoopersPopUp> magazines = new PrintingHoopersPopUp(&app.window(), {}, bloc, stations);
    magazines->showRoute();
    step(waitFor([&] { return magazines && magazines->isVisible(); }), "cassette print popup");
    if (auto* field = magazines->findChild<QLineEdit*>(QStringLiteral("commonMagazineField")))
        QTest::keyClicks(field, QStringLiteral("MAG-2"));
    shot(app, "17-print-magazines");
    magazines->closeRoute();
    step(waitFor([&] { return !magazines; }), "cassette print popup closed");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    g_outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(g_outDir);

    test::AppHarness app;
    test::resetToSignedOut();
    Navigator& nav = app.window().navigator();
    nav.replaceAll(Routes::login, {{Routes::sessionExpiredArg, false}});
    app.window().activateWindow();
    step(QTest::qWaitForWindowExposed(&app.window()), "window shown");

    // Sign-in screen, and a failed attempt's message.
    find<QLineEdit>(app, "loginIdField");
    shot(app, "01-login");
    tap(find<QLineEdit>(app, "loginIdField"));
    QTest::keyClicks(find<QLineEdit>(app, "loginIdField"), "not-an-id");
    QTest::keyClick(find<QLineEdit>(app, "loginIdField"), Qt::Key_Return);
    shot(app, "02-login-message");
    find<QLineEdit>(app, "loginIdField")->clear();

    // Help and its contact dialog.
    tap(find<QPushButton>(app, "needHelpButton"));
    find<QWidget>(app, "helpView");
    shot(app, "03-help");
    tap(find<QPushButton>(app, "contactUsButton"));
    find<QWidget>(app, "contactUsPhoneCopy");
    shot(app, "04-help-contact-us");
    tap(find<QWidget>(app, "contactUsClose"));
    tap(find<QWidget>(app, "helpBackButton"));
    step(waitFor([&] { return nav.currentRoute() == Routes::login; }), "back to sign-in");

    // A badge scan signs in without a browser.
    QTest::qWait(300);
    tap(find<QWidget>(app, "loginQrImage"));
    QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : &app.window(),
                     "QRK1010|lab1");
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &app.window(),
                    Qt::Key_Return);
    step(waitFor([&] { return nav.currentRoute() == Routes::selectModule; }), "station selection");
    step(waitFor([&] { return !app.screen().isLoaderVisible(); }), "loading overlay gone");
    find<QWidget>(app, "moduleCardFace_caseassembly");
    QTest::qWait(1500); // the print lists follow the configuration
    shot(app, "05-station-selection");

    // The exit question over the station selection: the veil and the focused button.
    detach(Utils::buildExitPopup(nullptr), QStringLiteral("exit question: "));
    find<QWidget>(app, "popupAction_0");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    shot(app, "06-popup-veil");
    for (QPushButton* b : app.window().findChildren<QPushButton*>())
        if (b->isVisible() && b->text() == QStringLiteral("No"))
            tap(b);
    QTest::qWait(300);

    // Device settings of case assembly: fields, laboratory list, printer list.
    tap(find<QWidget>(app, "moduleCardFace_caseassembly"));
    step(waitFor([&] { return nav.currentRoute() == Routes::deviceSettings; }), "device settings");
    auto* workstation = find<QLineEdit>(app, "deviceSetting_workstationid");
    shot(app, "07-device-settings");
    if (auto* printer = find<CustomDropdown>(app, "deviceSetting_printurlsDropdown")) {
        tap(printer->lineEdit());
        waitFor([&] { return printer->suggestionsBox().list() != nullptr; });
        QTest::qWait(500);
        shot(app, "08-device-settings-printers");
        const auto rows = printer->suggestionsBox().list() ? printer->suggestionsBox().list()->rows()
                                                           : QList<SuggestionRow*>{};
        if (!rows.isEmpty())
            tap(rows.last());
    }
    if (auto* lab = find<CustomDropdown>(app, "deviceSetting_laboratoryDropdown")) {
        // Esc closes the laboratory list; a tap on the field opens it again.
        tap(lab->lineEdit());
        waitFor([&] { return lab->suggestionsBox().isOpened(); });
        QTest::keyClick(lab->lineEdit(), Qt::Key_Escape);
        tap(lab->lineEdit());
        step(waitFor([&] { return lab->suggestionsBox().isOpened() && lab->suggestionsBox().list(); }),
             "laboratory list opens again after Esc");
        QTest::qWait(500);
        shot(app, "08b-device-settings-laboratories");
        if (lab->suggestionsBox().list() && !lab->suggestionsBox().list()->rows().isEmpty())
            tap(lab->suggestionsBox().list()->rows().first());
    }
    tap(workstation);
    QTest::keyClicks(workstation, "WS-CA-1");
    shot(app, "09-device-settings-filled");
    tap(find<QPushButton>(app, "deviceSettingsSave"));
    step(waitFor([&] { return nav.currentRoute() != Routes::deviceSettings; }), "station home");
    shot(app, "10-home-snack-bar");
    QTest::qWait(4600);
    shot(app, "11-home-after-snack-bar");

    // Profile from the home's settings.
    tap(find<QWidget>(app, "stationHomeSettings"));
    QTest::qWait(300);
    for (QPushButton* item : app.window().findChildren<QPushButton*>("settingsMenuItem"))
        if (item->isVisible() && item->text() == QStringLiteral("Profile Information"))
            tap(item);
    find<QLineEdit>(app, "profileFirstName");
    QTest::qWait(1000);
    shot(app, "12-profile");
    if (auto* city = find<QLineEdit>(app, "profileCity")) {
        tap(city);
        QTest::keyClicks(city, "Zzq");
        QTest::qWait(1500);
        shot(app, "13-profile-no-suggestions");
    }

    // Device settings inside the home: Save, its snack bar, and the form once the bar has gone.
    tap(find<QWidget>(app, "stationHomeSettings"));
    QTest::qWait(300);
    for (QPushButton* item : app.window().findChildren<QPushButton*>("settingsMenuItem"))
        if (item->isVisible() && item->text() == QStringLiteral("Device Settings"))
            tap(item);
    if (auto* id = find<QLineEdit>(app, "deviceSetting_workstationid")) {
        tap(id);
        QTest::keyClicks(id, "2");
        tap(find<QPushButton>(app, "deviceSettingsSave"));
        QTest::qWait(600);
        shot(app, "14-home-device-settings-saved");
        QTest::qWait(4500);
        shot(app, "15-home-device-settings-after-snack-bar");
    }

    printPopups(app);

    say(g_failures == 0 ? QStringLiteral("all screens saved")
                        : QStringLiteral("%1 problems").arg(g_failures));
    return g_failures == 0 ? 0 : 1;
}
