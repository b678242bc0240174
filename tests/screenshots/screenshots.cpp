// Walks a new user's first run against the fake back end on a real display and saves a picture
// of each screen as the display shows it: sign-in, help, station selection, device settings,
// a popup, profile, the print popups, then each station's walk as the README gives it, its scans
// sent as real X key presses. Run by scripts/screenshots.sh under Xvfb; not part of the test
// suite.
#include "AppHarness.h"
#include "app/StartUp.h"
#include "app/services/SessionWatch.h"
#include "data/AppConfig.h"
#include "data/SharedPref.h"
#include "data/repository/JarOrSlidesPrintRepo.h"
#include "data/services/local_box/LocalBoxService.h"
#include "utils/Async.h"
#include "utils/Routes.h"
#include "utils/Utils.h"
#include "utils/widgets/OverlayDialog.h"
#include "view/case_assembly_module/case_assembly_area/PathAssignmentDialogs.h"
#include "view/case_assembly_module/case_assembly_area/bloc/PathAssignmentBloc.h"
#include "view/case_assembly_module/case_assembly_bulk_mode/CurrentBulkScanOverlay.h"
#include "view/case_assembly_module/case_assembly_widgets/ToggleButton.h"
#include "view/custom_dropdown/CustomDropdown.h"
#include "view/custom_dropdown/SuggestionsList.h"
#include "view/login/bloc/LoginBloc.h"
#include "view/printing/PrintingHoopersPopUp.h"
#include "view/printing/PrintingPopUp.h"
#include "view/shell/Navigator.h"
#include "view/widgets/search_field_with_dropdown/DynamicSearchField.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>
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

// The shown widget of that name, now; nothing when there is none (no wait, no failure).
template <class T> T* visible(test::AppHarness& app, const QString& name)
{
    for (T* w : app.window().findChildren<T*>(name))
        if (w->isVisible())
            return w;
    return nullptr;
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

// A scan from a keyboard-wedge scanner: real X key presses, 8 ms apart. With `intoFocus` the keys
// go to the focused field (a scanner into "Start Scanning"); otherwise no field holds the focus.
void xscan(test::AppHarness& app, const QString& label, bool intoFocus = false)
{
    if (!intoFocus)
        if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            field->clearFocus();
    app.window().activateWindow();
    if (!intoFocus)
        app.window().setFocus();
    QTest::qWait(300);
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), QStringList{"key", "--delay", "8"} + keyNames(label));
    step(waitFor([&] { return xdotool.state() == QProcess::NotRunning; }), "xdotool key " + label);
    QTest::qWait(300);
}

bool idle(test::AppHarness& app)
{
    return waitFor([&] { return !app.screen().isLoaderVisible(); });
}

QAbstractButton* buttonReading(test::AppHarness& app, const QString& text)
{
    QAbstractButton* found = nullptr;
    waitFor([&] {
        for (QAbstractButton* b : app.window().findChildren<QAbstractButton*>())
            if (b->isVisible() && b->text() == text)
                found = b;
        return found != nullptr;
    });
    if (!found)
        say(QStringLiteral("no button %1").arg(text));
    return found;
}

// A station's home with the signed-in user, as its card and Finish leave it.
void home(test::AppHarness& app, ModuleName station, const QString& route, bool laboratory = false)
{
    SharedPref::instance().setModuleName(station);
    SharedPref::instance().setWorkStationId(QStringLiteral("WS-1"));
    if (laboratory)
        SharedPref::instance().setLaboratory(UserLocationModel::fromMap(
            {{"organizationId", 1001}, {"accountId", 2101}, {"displayName", "North Main Lab"}}));
    app.window().navigator().replaceAll(route);
    step(idle(app), route);
    QTest::qWait(800);
}

bool onRoute(test::AppHarness& app, const QString& route)
{
    return step(waitFor([&] { return app.window().navigator().currentRoute() == route; }), route) &&
           idle(app);
}

void verificationWalk(test::AppHarness& app)
{
    home(app, ModuleName::verification, Routes::verificationHome);
    shot(app, "20-verification-home");
    xscan(app, "S24-1");
    onRoute(app, Routes::verification);
    shot(app, "21-verification-case");
    xscan(app, "S24-1;B");
    shot(app, "22-verification-jar-verified");
    tap(find<QLineEdit>(app, "verificationCaseScanField"));
    xscan(app, "S24-1;C", true);
    idle(app);
    shot(app, "23-verification-all-jars");
    tap(find<QToolButton>(app, "verificationSave"));
    idle(app);
    shot(app, "24-verification-saved");
    tap(buttonReading(app, "Finish"));
    onRoute(app, Routes::verificationHome);
    shot(app, "25-verification-completed");
}

void microtomyWalk(test::AppHarness& app)
{
    home(app, ModuleName::microtomy, Routes::microtomyHome);
    shot(app, "30-microtomy-home");
    xscan(app, "S24-102;B1");
    shot(app, "31-microtomy-not-processing");
    idle(app);
    xscan(app, "S24-101;A1");
    onRoute(app, Routes::microtomy);
    shot(app, "32-microtomy-case");
    xscan(app, "S24-101;A1;1");
    idle(app);
    shot(app, "33-microtomy-slide-verified");
    xscan(app, "S24-101;A1;3");
    idle(app);
    xscan(app, "S24-101;A1;4");
    idle(app);
    shot(app, "34-microtomy-finish");
    tap(buttonReading(app, "Finish"));
    onRoute(app, Routes::microtomyHome);
    shot(app, "35-microtomy-saved");
    xscan(app, "S24-101");
    onRoute(app, Routes::microtomyCassettePicker);
    shot(app, "36-microtomy-picker");
}

void embeddingWalk(test::AppHarness& app)
{
    home(app, ModuleName::embedding, Routes::embeddingHome);
    shot(app, "40-embedding-home");
    xscan(app, "S26-1001");
    QTest::qWait(800);
    shot(app, "41-embedding-picker");
    if (auto* close = visible<QWidget>(app, "cassettePickerClose"))
        tap(close);
    idle(app);
    xscan(app, "S26-1001-A-2");
    QTest::qWait(800);
    shot(app, "42-embedding-redo-question");
    tap(buttonReading(app, "Yes"));
    QTest::qWait(800);
    shot(app, "43-embedding-redo-reason");
    if (auto* reason = find<QPlainTextEdit>(app, "reasonField")) {
        tap(reason);
        QTest::keyClicks(reason, "Block cracked");
        tap(buttonReading(app, "Done"));
    }
    onRoute(app, Routes::embedding);
    shot(app, "44-embedding-redo-screen");
    tap(find<QToolButton>(app, "embeddingHomeButton"));
    onRoute(app, Routes::embeddingHome);
    xscan(app, "S26-1001-A-1");
    onRoute(app, Routes::embedding);
    shot(app, "45-embedding-screen");
    tap(buttonReading(app, "Finish"));
    QTest::qWait(300);
    shot(app, "46-embedding-mandatory");
    if (auto* comments = find<QPlainTextEdit>(app, "embeddingCommentsField")) {
        tap(comments);
        QTest::keyClicks(comments, "Embedded flat");
    }
    tap(find<QToolButton>(app, "embeddingSaveButton"));
    idle(app);
    shot(app, "47-embedding-saved");
    tap(buttonReading(app, "Finish"));
    onRoute(app, Routes::embeddingHome);
    shot(app, "48-embedding-completed");
}

void grossingWalk(test::AppHarness& app)
{
    home(app, ModuleName::grossing, Routes::home);
    shot(app, "50-grossing-home");
    xscan(app, "S26-2001;A");
    onRoute(app, Routes::grossing);
    QTest::qWait(3000); // the editor page's first start
    shot(app, "51-grossing-screen");
    xscan(app, "S26-2001-A-1");
    QTest::qWait(800);
    shot(app, "52-grossing-cassette-verified");
    if (QWidget* top = OverlayDialog::topRoute(&app.window()))
        QTest::keyClick(top, Qt::Key_Escape);
    QTest::qWait(300);
    tap(buttonReading(app, "Finish"));
    QTest::qWait(500);
    shot(app, "53-grossing-mandatory");
    tap(find<QToolButton>(app, "grossingHomeButton"));
    if (waitFor([&] { return visible<QPushButton>(app, "popupAction_1") != nullptr; }, 3000))
        tap(visible<QPushButton>(app, "popupAction_1"));
    onRoute(app, Routes::home);
    xscan(app, "S26-3003;A");
    onRoute(app, Routes::grossing);
    QTest::qWait(2000);
    tap(find<QToolButton>(app, "grossDescriptionTemplates"));
    QTest::qWait(800);
    shot(app, "54-grossing-templates");
    for (QPushButton* b : app.window().findChildren<QPushButton*>())
        if (b->isVisible() && b->text() == QStringLiteral("GI fragments"))
            tap(b);
    QTest::qWait(500);
    if (auto* yes = app.window().findChild<QPushButton*>("popupAction_0"); yes && yes->isVisible())
        tap(yes);
    QTest::qWait(3000);
    shot(app, "55-grossing-description");
    tap(find<QToolButton>(app, "grossingHomeButton"));
    if (waitFor([&] { return visible<QPushButton>(app, "popupAction_1") != nullptr; }, 3000))
        tap(visible<QPushButton>(app, "popupAction_1"));
    onRoute(app, Routes::home);
}

void receivingWalk(test::AppHarness& app)
{
    home(app, ModuleName::receiving, Routes::receivingHome, true);
    shot(app, "60-receiving-home");
    for (QPushButton* b : app.window().findChildren<QPushButton*>("receivingCourier"))
        if (b->isVisible() && b->text() == QStringLiteral("UPS"))
            tap(b);
    xscan(app, "1Z-RCV-5501");
    onRoute(app, Routes::receiving);
    QTest::qWait(800);
    shot(app, "61-receiving-package");
    tap(find<QToolButton>(app, "receivingHomeIcon"));
    onRoute(app, Routes::receivingHome);
    xscan(app, "NEW-PKG-1");
    onRoute(app, Routes::receiving);
    if (auto* search = find<DynamicSearchField>(app, "facilitySearchField")) {
        tap(search->lineEdit());
        QTest::keyClicks(search->lineEdit(), "rv");
        QTest::qWait(1000);
        shot(app, "62-receiving-facility-search");
        if (search->overlay())
            for (QPushButton* b : search->overlay()->findChildren<QPushButton*>())
                if (b->text().startsWith(QStringLiteral("Riverside Clinic"))) {
                    tap(b);
                    break;
                }
    }
    QTest::qWait(800);
    shot(app, "63-receiving-new-package");
    tap(find<QToolButton>(app, "receivingHomeIcon"));
    if (waitFor([&] { return visible<QPushButton>(app, "popupAction_0") != nullptr; }, 3000))
        tap(visible<QPushButton>(app, "popupAction_0"));
    onRoute(app, Routes::receivingHome);
}

void caseAssemblyWalk(test::AppHarness& app)
{
    QWidget* window = &app.window();
    app.composition().registerFactory<PathAssignmentOpener>(
        [window](CorvaLog& c) -> std::unique_ptr<PathAssignmentOpener> {
            return std::make_unique<PathAssignmentDialogs>(c.get<PathAssignmentBloc>(), window);
        });
    home(app, ModuleName::caseassembly, Routes::caseAssemblyHome, true);
    shot(app, "70-case-assembly-home-bulk");

    // Bulk mode: four-part labels, the "Current Scans" panel, then the table.
    xscan(app, "B24-1;A;1;1");
    onRoute(app, Routes::caseAssemblyBulk);
    QTest::qWait(500);
    for (const QString label : {"B24-1;A;1;2", "B24-1;A;1;3", "B24-2;A;1;1"})
        xscan(app, label, true);
    shot(app, "71-bulk-current-scans");
    tap(find<QPushButton>(app, "bulkOverlayNext"));
    idle(app);
    QTest::qWait(1500);
    shot(app, "72-bulk-table");
    tap(buttonReading(app, "Finish"));
    onRoute(app, Routes::caseAssemblyHome);
    shot(app, "73-bulk-saved");

    // Case mode.
    if (auto* toggle = find<ToggleButton>(app, "caseAssemblyModeToggle"))
        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(toggle->width() * 3 / 4, toggle->height() / 2));
    QTest::qWait(500);
    shot(app, "74-case-assembly-home-case");
    xscan(app, "C24-501");
    onRoute(app, Routes::caseAssembly);
    shot(app, "75-case-assembly-case");
    xscan(app, "C24-501;A1;1");
    idle(app);
    shot(app, "76-case-assembly-slide-verified");
    tap(buttonReading(app, "Finish"));
    onRoute(app, Routes::caseAssemblyHome);
    xscan(app, "C24-502");
    onRoute(app, Routes::caseAssembly);
    tap(find<QToolButton>(app, "caseAssemblyAssign"));
    QTest::qWait(800);
    shot(app, "77-case-assembly-assign");
    if (auto* field = find<QLineEdit>(app, "pathologistField")) {
        tap(field);
        QTest::qWait(800);
        shot(app, "78-case-assembly-pathologists");
    }
    while (OverlayDialog* route = OverlayDialog::topRoute(&app.window()))
        route->closeRoute();
    tap(find<QToolButton>(app, "caseAssemblyHomeIcon"));
    if (waitFor([&] { return visible<QPushButton>(app, "popupAction_1") != nullptr; }, 3000))
        tap(visible<QPushButton>(app, "popupAction_1"));
    onRoute(app, Routes::caseAssemblyHome);

    // The Packages tab and a package's details.
    tap(find<QWidget>(app, "tab_Packages"));
    idle(app);
    QTest::qWait(1500);
    shot(app, "79-packages");
    tap(find<QPushButton>(app, "packageFilterToggle"));
    QTest::qWait(800);
    shot(app, "80-packages-filter");
    tap(find<QPushButton>(app, "packageFilterToggle"));
    QTest::qWait(500);
    for (QWidget* row : app.window().findChildren<QWidget*>())
        if (row->isVisible() && row->objectName() == QStringLiteral("packageRow0")) {
            tap(row);
            break;
        }
    idle(app);
    QTest::qWait(1500);
    shot(app, "81-package-details");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); // the gross-description page
    QApplication qapp(argc, argv);
    // The bulk box is a local store in the application's data folder, made at start.
    QTemporaryDir appData;
    qputenv("APPDATA", appData.path().toLocal8Bit());
    LocalBoxService::reset();
    test::result(StartUp::prepareStores());
    g_outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(g_outDir);

    test::AppHarness app;
    test::resetToSignedOut();
    // The contact dialog shows what config/example.json gives a local run.
    AppConfig config = AppConfig::current();
    config.supportPhone = QStringLiteral("+1 555 0100");
    config.supportEmail = QStringLiteral("support@example.com");
    AppConfig::setCurrent(config);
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

    // Profile from the home's profile icon.
    tap(find<QWidget>(app, "caseAssemblyHomeProfile"));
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
    tap(find<QWidget>(app, "caseAssemblyHomeSettings"));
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

    // Each station's walk as the README gives it.
    verificationWalk(app);
    microtomyWalk(app);
    embeddingWalk(app);
    grossingWalk(app);
    receivingWalk(app);
    caseAssemblyWalk(app);

    say(g_failures == 0 ? QStringLiteral("all screens saved")
                        : QStringLiteral("%1 problems").arg(g_failures));
    return g_failures == 0 ? 0 : 1;
}
