// Station selection and the device settings form, driven through their real widgets with the
// workstation configuration the sign-in state would carry.
#include "AlwaysOnline.h"
#include "AppHarness.h"
#include "FakeBackend.h"
#include "ManualReplies.h"
#include "MemoryStorage.h"
#include "app/services/SessionHooks.h"
#include "app/services/SessionWatch.h"
#include "app/services/WorkstationConfig.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/JsonRead.h"
#include "data/repository/LoginRepo.h"
#include "utils/Connectivity.h"
#include "utils/Routes.h"
#include "utils/ThemeColors.h"
#include "view/custom_dropdown/CustomDropdown.h"
#include "view/custom_dropdown/SuggestionsList.h"
#include "view/shell/Navigator.h"
#include "view/widgets/DeviceSettingsWidget.h"
#include "view/widgets/SelectProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

using test::tap;

using namespace test;

namespace {

class TestConfig final : public WorkstationConfigSource {
public:
    std::optional<WorkstationConfiguration> config;
    int reloads = 0;
    // What a reload of the configuration finds; nothing: the fetch fails again.
    std::optional<WorkstationConfiguration> reloaded;
    int configReloads = 0;
    std::optional<WorkstationConfiguration> loadedConfiguration() const override { return config; }
    void reloadPrintingServices() override { ++reloads; }
    QCoro::Task<> reloadConfiguration() override
    {
        ++configReloads;
        if (reloaded)
            config = reloaded;
        co_return;
    }
};

// A secure store in memory whose reads and writes of one key wait until the test lets them go,
// or fail them.
class GatedStorage final : public SecureStorage {
public:
    QHash<QString, QString> entries;
    QString gatedKey;
    ManualReplies gate;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (key == gatedKey)
            co_await gate.fetch(QStringLiteral("read ") + key);
        if (!entries.contains(key))
            co_return std::nullopt;
        co_return std::optional<QString>(entries.value(key));
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        if (key == gatedKey)
            co_await gate.fetch(QStringLiteral("write ") + key);
        entries.insert(key, value);
    }
    QCoro::Task<> remove(QString key) override
    {
        entries.remove(key);
        co_return;
    }
};

QString compact(const QJsonValue& v)
{
    return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                         : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

QJsonObject field(const QString& key, const QString& type, const QString& heading = "Field",
                  const QString& value = "")
{
    return {{"key", key}, {"heading", heading}, {"hinttext", ""}, {"value", value}, {"formFieldType", type}};
}

QJsonObject modulesWith(const QJsonArray& children)
{
    return {{"modules", QJsonObject{{"row", QJsonObject{{"key", "modules"},
                                                        {"heading", "Select Process"},
                                                        {"formFieldType", "row"},
                                                        {"children", children}}}}}};
}

QJsonObject card(const QString& key, const QString& heading)
{
    return {{"key", key}, {"heading", heading}, {"formFieldType", "card"}, {"previousState", ""}};
}

PrintingServices agent()
{
    return PrintingServices::fromMap(
        {{"AgentID", "AG-7"}, {"AgentName", "Bench Agent "}, {"DisplayName", "Zebra 1"}});
}
PrintingServices service()
{
    return PrintingServices::fromMap(
        {{"DomainName", "print.north.example"}, {"DisplayName", "Cassette Printer"}});
}

WorkstationConfiguration configuration(const QJsonObject& deviceSettings, const QJsonObject& modules)
{
    WorkstationConfiguration c;
    c.deviceSettingJsonConfig = deviceSettings.isEmpty() ? QString() : compact(deviceSettings);
    c.modulesJsonConfig = modules.isEmpty() ? QString() : compact(modules);
    if (!modules.isEmpty())
        c.numOfModulesConfigured = {
            DeviceAndModuleSettingField::fromMap(modules["modules"]["row"].toObject())};
    c.printingServices = {agent(), service()};
    return c;
}

// The fixtures the fake back end serves.
WorkstationConfiguration standardConfiguration()
{
    return configuration(fake::FakeBackend::fixture("setup/device_settings.json").toObject(),
                         fake::FakeBackend::fixture("setup/station_selection.json").toObject());
}

UserModel user(int locations)
{
    QJsonArray labs;
    for (int i = 1; i <= locations; ++i)
        labs.append(QJsonObject{{"accountId", 2100 + i},
                                {"organizationId", 1001},
                                {"displayName", QStringLiteral("Lab %1").arg(i)},
                                {"accountGuid", QStringLiteral("g-%1").arg(i)}});
    return UserModel::fromMap({{"userId", 5012},
                               {"firstName", "Ines"},
                               {"lastName", "Moreau"},
                               {"formattedDisplayName", "Ines Moreau"},
                               {"organizationName", "North Lab"},
                               {"organizationId", 1001},
                               {"error", ""},
                               {"locations", labs}});
}

// A visible label showing exactly this text somewhere in the window.
bool showsText(QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text)
            return true;
    return false;
}

QPushButton* visibleButton(QWidget* root, const QString& text)
{
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->isVisible() && b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class TestSetupScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> m_app;
    TestConfig* m_config = nullptr;
    MemoryStorage m_storage;
    std::unique_ptr<GatedStorage> m_gated;
    AlwaysOnline m_online;

    // From here on the session store holds what it held, behind a gate on `key`.
    GatedStorage& gateOn(const QString& key)
    {
        m_gated = std::make_unique<GatedStorage>();
        m_gated->entries = m_storage.entries;
        m_gated->gatedKey = key;
        SecureStorage::setCurrent(m_gated.get());
        SessionManager::instance().resetCache();
        return *m_gated;
    }

    Navigator& nav() { return m_app->window().navigator(); }

    void open(const QString& route, const QVariantMap& args = {})
    {
        nav().replaceAll(route, args);
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
    }

    SelectProcess* selectProcess() { return m_app->find<SelectProcess>("selectProcessView"); }
    DeviceSettingsWidget* form() { return qobject_cast<DeviceSettingsWidget*>(nav().currentWidget()); }
    QWidget* cardFace(const QString& key) { return m_app->find<QWidget>("moduleCardFace_" + key); }
    QLineEdit* edit(const QString& key) { return m_app->find<QLineEdit>("deviceSetting_" + key); }
    QPushButton* saveButton() { return m_app->find<QPushButton>("deviceSettingsSave"); }
    // Offered: shown and working (inside a station home the button stays, disabled).
    bool saveShown() { return saveButton() && saveButton()->isVisible() && saveButton()->isEnabled(); }

    // Opens a picker and chooses the row showing `text`.
    void pick(const QString& key, const QString& text)
    {
        auto* dropdown = m_app->find<CustomDropdown>("deviceSetting_" + key + "Dropdown");
        QVERIFY(dropdown);
        QTest::mouseClick(dropdown->lineEdit(), Qt::LeftButton);
        dropdown->lineEdit()->setFocus();
        QTRY_VERIFY(dropdown->suggestionsBox().list() &&
                    dropdown->suggestionsBox().list()->view() == SuggestionsList::View::rows);
        for (SuggestionRow* row : dropdown->suggestionsBox().list()->rows()) {
            if (QLabel* label = row->findChild<QLabel*>(); label && label->text() == text) {
                QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
                return;
            }
        }
        QFAIL(qPrintable("no suggestion " + text));
    }

    QStringList offered(const QString& key)
    {
        auto* dropdown = m_app->find<CustomDropdown>("deviceSetting_" + key + "Dropdown");
        dropdown->lineEdit()->setFocus();
        QStringList out;
        if (!QTest::qWaitFor([&] {
                return dropdown->suggestionsBox().list() &&
                       dropdown->suggestionsBox().list()->view() == SuggestionsList::View::rows;
            }))
            return out;
        for (SuggestionRow* row : dropdown->suggestionsBox().list()->rows())
            out << row->findChild<QLabel*>()->text();
        dropdown->lineEdit()->clearFocus();
        dropdown->suggestionsBox().close();
        return out;
    }

private slots:
    void init()
    {
        Utils::setConnectivityService(&m_online);
        resetToSignedOut(&m_storage);
        m_app = std::make_unique<AppHarness>();
        // Owned by the factory until the composition takes it (some tests never ask for it).
        auto config = std::make_shared<std::unique_ptr<TestConfig>>(std::make_unique<TestConfig>());
        m_config = config->get();
        m_app->composition().registerFactory<WorkstationConfigSource>(
            [config](CorvaLog&) { return std::unique_ptr<WorkstationConfigSource>(std::move(*config)); });
        result(SessionManager::instance().setUserDetails(user(2)));
    }

    void cleanup()
    {
        m_app.reset();
        Utils::setConnectivityService(nullptr);
        SecureStorage::setCurrent(nullptr);
        m_gated.reset();
    }

    // ---- station selection --------------------------------------------------------------

    void cardsOnlyFromCardChildren()
    {
        m_config->config = configuration(
            {}, modulesWith({card("grossing", "Grossing"), field("x", "textField"),
                             card("caseassembly", "Case Assembly"), card("receiving", "Receiving")}));
        open(Routes::selectModule);
        QTRY_VERIFY(cardFace("grossing"));
        QCOMPARE(selectProcess()->findChildren<QWidget*>(QRegularExpression("^moduleCardFace_")).size(), 3);
        QCOMPARE(selectProcess()->findChildren<QWidget*>("moduleCardEmpty").size(), 1);
        auto asset = [&](const QString& key) {
            return cardFace(key)->findChild<QWidget*>("moduleCardPicture")->property("asset").toString();
        };
        QCOMPARE(asset("caseassembly"), QString("assets/common/Quorvex+_Favicon.svg"));
        QCOMPARE(asset("receiving"), QString("assets/receiving/receiving_select_process.png"));
        QCOMPARE(asset("grossing"), QString("assets/grossing/grossing_module.svg"));
        QTRY_VERIFY(showsText(&m_app->window(), "Ines Moreau"));
        QVERIFY(showsText(&m_app->window(), "North Lab"));
        m_app->saveScreenshot("select_process");
    }

    void tickAndTaps()
    {
        SharedPref::instance().setModuleName(ModuleName::embedding);
        m_config->config = standardConfiguration();
        open(Routes::selectModule);
        QTRY_VERIFY(cardFace("embedding"));
        QVERIFY(m_app->find<QWidget>("moduleCard_embedding")->findChild<QLabel*>("moduleCardTick"));
        QCOMPARE(selectProcess()->findChildren<QLabel*>("moduleCardTick").size(), 1);

        tap(cardFace("embedding")); // the current station's card does nothing
        QCOMPARE(nav().currentRoute(), Routes::selectModule);

        auto* back = m_app->find<QPushButton>("selectProcessBack");
        QVERIFY(back->isVisible());
        tap(back);
        QCOMPARE(nav().routeNames(), QStringList({Routes::embeddingHome}));

        open(Routes::selectModule);
        QTRY_VERIFY(cardFace("grossing"));
        tap(cardFace("grossing"));
        QCOMPARE(nav().routeNames(), QStringList({Routes::deviceSettings}));
        QVERIFY(form()->fromLogin());
        QCOMPARE(form()->module(), ModuleName::grossing);
    }

    // A card shows the light-blue splash while pressed and is white again once let go.
    void cardSplashWhilePressed()
    {
        m_config->config = standardConfiguration();
        open(Routes::selectModule);
        QTRY_VERIFY(cardFace("grossing"));
        QWidget* card = cardFace("grossing");
        const auto colour = [card] { return card->grab().toImage().pixelColor(30, 8); };
        QCOMPARE(colour(), QColor(Qt::white));
        QTest::mousePress(card, Qt::LeftButton, {}, card->rect().center());
        QCOMPARE(colour(), QColor(ThemeColor::pressedCard));
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(-5, -5)); // let go outside: no tap
        QCOMPARE(colour(), QColor(Qt::white));
        QCOMPARE(nav().currentRoute(), Routes::selectModule);
    }

    // Cards stand 25 apart in both directions; the user's full name shows on hover in a white
    // box with black text.
    void cardGapsAndUserTooltip()
    {
        m_config->config = standardConfiguration();
        open(Routes::selectModule);
        QTRY_VERIFY(cardFace("caseassembly"));
        auto place = [&](const QString& key) {
            return QRect(cardFace(key)->mapTo(&m_app->window(), QPoint(0, 0)), cardFace(key)->size());
        };
        QTRY_COMPARE(place("grossing").left() - place("receiving").right() - 1, 25);
        QCOMPARE(place("caseassembly").top() - place("receiving").bottom() - 1, 25);
        // A heading wider than the card wraps inside it.
        auto* heading = cardFace("caseassembly")->findChild<QLabel*>("moduleCardHeading");
        QVERIFY(heading->wordWrap());

        auto* name = m_app->find<QLabel>("selectProcessUserName");
        QTRY_VERIFY(name->isVisible());
        QHelpEvent hover(QEvent::ToolTip, name->rect().center(), name->mapToGlobal(name->rect().center()));
        QCoreApplication::sendEvent(name, &hover);
        QWidget* tip = nullptr;
        // A tooltip is a window of its own, not a route.
        QTRY_VERIFY((tip = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible())
                    return w;
            return static_cast<QWidget*>(nullptr);
        }()));
        const QImage seen = tip->grab().toImage();
        QCOMPARE(seen.pixelColor(seen.width() / 2, 3), QColor(Qt::white));
        int darkest = 255;
        for (int y = 0; y < seen.height(); ++y)
            for (int x = 2; x < seen.width() - 2; ++x)
                darkest = std::min(darkest, qGray(seen.pixel(x, y)));
        QVERIFY2(darkest < 60, "the tip's text is dark");
        QToolTip::hideText();
    }

    void noStationStored()
    {
        SharedPref::instance().setModuleName(ModuleName::none);
        m_config->config = standardConfiguration();
        open(Routes::selectModule);
        QTRY_VERIFY(cardFace("microtomy"));
        QVERIFY(selectProcess()->findChildren<QLabel*>("moduleCardTick").isEmpty());
        QVERIFY(!m_app->find<QPushButton>("selectProcessBack")->isVisible());
        tap(cardFace("microtomy"));
        QCOMPARE(nav().currentRoute(), Routes::deviceSettings);
        QCOMPARE(form()->module(), ModuleName::microtomy);
    }

    void failedToLoad_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("not signed in") << 0;
        QTest::newRow("empty configuration") << 1;
        QTest::newRow("unreadable configuration") << 2;
    }
    void failedToLoad()
    {
        QFETCH(int, kind);
        if (kind == 1)
            m_config->config = configuration({}, {});
        if (kind == 2) {
            m_config->config = standardConfiguration();
            m_config->config->modulesJsonConfig = "{\"modules\": []}";
        }
        open(Routes::selectModule);
        QTRY_VERIFY(m_app->find<QLabel>("selectProcessFailed")->isVisible());
        QCOMPARE(m_app->find<QLabel>("selectProcessFailed")->text(), QString("Failed to load data"));
        QVERIFY(selectProcess()->findChildren<QWidget*>(QRegularExpression("^moduleCard")).isEmpty());
    }

    // A failed fetch is no dead end: "Retry" loads the configuration again, and stays offered
    // while it still fails.
    void failedToLoadOffersRetry()
    {
        m_config->config = configuration({}, {});
        open(Routes::selectModule);
        QTRY_VERIFY(m_app->find<QLabel>("selectProcessFailed")->isVisible());
        QPushButton* retry = visibleButton(selectProcess(), "Retry");
        QVERIFY(retry);

        tap(retry);
        QTRY_COMPARE(m_config->configReloads, 1);
        QTRY_VERIFY(retry->isEnabled());
        QVERIFY(m_app->find<QLabel>("selectProcessFailed")->isVisible());
        QVERIFY(visibleButton(selectProcess(), "Retry"));

        m_config->reloaded = standardConfiguration();
        tap(retry);
        QTRY_VERIFY(cardFace("grossing"));
        QCOMPARE(m_config->configReloads, 2);
        QTRY_VERIFY(cardFace("grossing")->isVisible());
        QVERIFY(!m_app->find<QLabel>("selectProcessFailed")->isVisible());
        QVERIFY(!visibleButton(selectProcess(), "Retry"));
    }

    void longNames_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("shown");
        QTest::newRow("39 characters") << 39 << 37;
        QTest::newRow("38 characters") << 38 << 38;
    }
    void longNames()
    {
        QFETCH(int, length);
        QFETCH(int, shown);
        const QString name(length, 'n');
        const QString out = SelectProcess::shortened(name);
        QCOMPARE(out.size(), shown);
        if (length > 38)
            QCOMPARE(out, name.left(34) + "...");
    }

    // The power button signs out (browser sign-out for a login-id user, session store wiped)
    // and shows the sign-in screen alone.
    void powerButtonSignsOut()
    {
        result(SessionManager::instance().setLoginType("login"));
        m_config->config = standardConfiguration();
        open(Routes::selectModule);
        QTRY_VERIFY(cardFace("grossing"));
        // Stands in for the browser sign-out the sign-in repository installs.
        m_app->composition().get<LoginRepo>();
        int browserSignOuts = 0;
        SessionHooks::setBrowserSignOut([&]() -> QCoro::Task<> {
            ++browserSignOuts;
            co_return;
        });
        tap(m_app->find<QPushButton>("selectProcessPower"));
        QCOMPARE(nav().routeNames(), QStringList({Routes::login}));
        QTRY_COMPARE(browserSignOuts, 1);
        QTRY_VERIFY(!m_storage.entries.contains(SessionManager::kUserDetails));
        SessionHooks::clear();
    }

    void backActionAsksToExit()
    {
        m_config->config = standardConfiguration();
        open(Routes::selectModule);
        QTRY_VERIFY(cardFace("grossing"));
        QTest::keyClick(m_app->find<QWidget>("selectProcessView"), Qt::Key_Back);
        QTRY_VERIFY(showsText(&m_app->window(), "Do you want to exit the app?"));
        tap(visibleButton(&m_app->window(), "No"));
        QTRY_VERIFY(!showsText(&m_app->window(), "Do you want to exit the app?"));
        QCOMPARE(nav().currentRoute(), Routes::selectModule);
    }

    // ---- device settings ----------------------------------------------------------------

    // Both section shapes give the same two cards: the text fields, then the printer.
    void formFromBothShapes_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<bool>("magazine");
        QTest::newRow("sections of rows (grossing)") << "grossing" << true;
        QTest::newRow("sections as rows (embedding)") << "embedding" << false;
    }
    void formFromBothShapes()
    {
        QFETCH(QString, station);
        QFETCH(bool, magazine);
        m_config->config = standardConfiguration();
        open(Routes::deviceSettings, {{"fromLogin", true}, {"module", station}});
        QTRY_VERIFY(edit("workstationid"));
        QTRY_VERIFY(edit("workstationid")->isVisible());
        auto* main = m_app->find<QWidget>("deviceSettingsMainCard");
        auto* printer = m_app->find<QWidget>("deviceSettingsPrinterCard");
        QVERIFY(main->isAncestorOf(edit("workstationid")));
        QVERIFY(main->isAncestorOf(edit("controlscanid")));
        QVERIFY(printer->isAncestorOf(edit("printurls")));
        QCOMPARE(printer->findChild<QToolButton*>("deviceSettingsMagazine") != nullptr, magazine);
        QVERIFY(edit("controlscanid")->isReadOnly());
        QCOMPARE(edit("controlscanid")->text(),
                 station == "grossing" ? QString("CS-GROSS-01") : QString("CS-EMB-01"));
        QCOMPARE(m_app->find<QLabel>("deviceSettingsStationTitle")->text(),
                 DeviceSettingsWidget::getModulename(ModuleNames::fromName(station)));
        QCOMPARE(saveButton()->text(), QString("Finish"));
        QVERIFY(m_app->find<QPushButton>("deviceSettingsBack")->isVisible()); // six stations configured
        QCOMPARE(m_config->reloads, 1);
        m_app->saveScreenshot("device_settings_" + station);
    }

    void missingStationShowsThePlaceholder()
    {
        QJsonObject settings = fake::FakeBackend::fixture("setup/device_settings.json").toObject();
        settings.remove("verification");
        m_config->config =
            configuration(settings, fake::FakeBackend::fixture("setup/station_selection.json").toObject());
        open(Routes::deviceSettings, {{"fromLogin", true}, {"module", "verification"}});
        QTRY_VERIFY(m_app->find<QLabel>("deviceSettingsPlaceholder"));
        QCOMPARE(m_app->find<QLabel>("deviceSettingsPlaceholder")->text(),
                 QString("Unable to Load Device Settings."));
        QVERIFY(!saveShown());
    }

    // A broken entry shows the placeholder under the rows read before it, and leaves no field of
    // its own row behind.
    void brokenRowShowsThePlaceholder_data()
    {
        QTest::addColumn<QJsonValue>("children");
        const QJsonObject controlScan = field("controlscanid", "textField", "Control Scan ID", "CS-1");
        QJsonObject brokenNested = field("hoopers", "checkBox");
        brokenNested.insert("children", "none");
        QTest::newRow("children not a list") << QJsonValue("none");
        QTest::newRow("a child not an object") << QJsonValue(QJsonArray{controlScan, 5});
        QTest::newRow("a child with broken children") << QJsonValue(QJsonArray{controlScan, brokenNested});
    }
    void brokenRowShowsThePlaceholder()
    {
        QFETCH(QJsonValue, children);
        QJsonObject settings = fake::FakeBackend::fixture("setup/device_settings.json").toObject();
        settings.insert("grossing",
                        QJsonArray{QJsonObject{{"children", QJsonArray{field("workstationid", "textField")}}},
                                   QJsonObject{{"children", children}}});
        m_config->config =
            configuration(settings, fake::FakeBackend::fixture("setup/station_selection.json").toObject());
        open(Routes::deviceSettings, {{"fromLogin", true}, {"module", "grossing"}});
        QTRY_VERIFY(m_app->find<QLabel>("deviceSettingsPlaceholder"));
        auto* placeholder = m_app->find<QLabel>("deviceSettingsPlaceholder");
        QTRY_VERIFY(placeholder->isVisible());
        auto* card = m_app->find<QWidget>("deviceSettingsMainCard");
        QVERIFY(edit("workstationid") && edit("workstationid")->isVisible());
        QVERIFY(placeholder->mapTo(card, QPoint()).y() > edit("workstationid")->mapTo(card, QPoint()).y());
        QVERIFY(!edit("controlscanid"));
    }

    // "Data saved successfully" reports the writes: it waits for the control scan to be stored,
    // and a write that fails says nothing and leaves the form open.
    void savedMessageFollowsTheWrites_data()
    {
        QTest::addColumn<bool>("written");
        QTest::newRow("written") << true;
        QTest::newRow("failed") << false;
    }
    void savedMessageFollowsTheWrites()
    {
        QFETCH(bool, written);
        m_config->config = standardConfiguration();
        open(Routes::deviceSettings, {{"fromLogin", true}, {"module", "embedding"}});
        QTRY_VERIFY(edit("workstationid"));
        GatedStorage& storage = gateOn(SessionManager::kControlScan);
        QTest::keyClicks(edit("workstationid"), "WS-EMB");
        tap(saveButton());
        QTRY_COMPARE(storage.gate.calls, QStringList({"write ControlScan"}));
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(!showsText(&m_app->window(), "Data saved successfully"));
        QCOMPARE(nav().currentRoute(), Routes::deviceSettings);

        if (written) {
            storage.gate.answer(0, {});
            QTRY_COMPARE(nav().routeNames(), QStringList({Routes::embeddingHome}));
            QVERIFY(showsText(&m_app->window(), "Data saved successfully"));
            QCOMPARE(storage.entries.value(SessionManager::kControlScan), QString("CS-EMB-01"));
        } else {
            storage.gate.fail(0, "keyring locked");
            QVERIFY(m_app->waitUntilIdle());
            QVERIFY(!showsText(&m_app->window(), "Data saved successfully"));
            QCOMPARE(nav().routeNames(), QStringList({Routes::deviceSettings}));
            QVERIFY(saveShown()); // the technician can try again
        }
    }

    // Closed while the session store is still reading the user: the late answer touches nothing.
    void closedWhileReadingTheUser()
    {
        m_config->config = standardConfiguration();
        GatedStorage& storage = gateOn(SessionManager::kUserDetails);
        open(Routes::deviceSettings, {{"fromLogin", true}, {"module", "grossing"}});
        QTRY_COMPARE(storage.gate.calls.size(), 1);
        QPointer<DeviceSettingsWidget> closing = form();
        QVERIFY(closing);
        nav().replaceAll(Routes::selectModule, {});
        QTRY_VERIFY(!closing);
        storage.gatedKey.clear();
        storage.gate.answer(0, {});
        QVERIFY(m_app->waitUntilIdle());
        QCOMPARE(m_config->reloads, 0); // only a form still shown asks for the print services
        QCOMPARE(nav().currentRoute(), Routes::selectModule);
    }

    void notSignedInKeepsLoading()
    {
        open(Routes::deviceSettings, {{"fromLogin", true}, {"module", "grossing"}});
        QVERIFY(m_app->waitUntilIdle());
        QVERIFY(m_app->find<QWidget>("deviceSettingsLoading")->isVisible());
        QVERIFY(!edit("workstationid"));
    }

    // Grossing: the workstation id and the magazine flag decide; blanks are no id.
    void grossingSaveRules()
    {
        m_config->config = standardConfiguration();
        open(Routes::deviceSettings, {{"fromLogin", false}, {"module", "grossing"}});
        QTRY_VERIFY(edit("workstationid"));
        QCOMPARE(saveButton()->text(), QString("Save"));
        QVERIFY(m_app->find<QPushButton>("deviceSettingsBack")->isVisible()); // back to the home's scan page
        QTest::keyClicks(edit("workstationid"), "   ");
        QCOMPARE(edit("workstationid")->text(), QString());
        QVERIFY(!saveShown());
        QTest::keyClicks(edit("workstationid"), "WS-1");
        QVERIFY(saveShown());

        // Saved: every key written, then the button hides until the next change.
        tap(saveButton());
        QTRY_VERIFY(!saveShown());
        SharedPref& prefs = SharedPref::instance();
        QCOMPARE(prefs.getModuleName(), std::optional<QString>("grossing"));
        QCOMPARE(prefs.getWorkStationId(), std::optional<QString>("WS-1"));
        QCOMPARE(prefs.getLaboratory(), std::optional<QString>(""));
        QCOMPARE(prefs.gethoopersPreference(), false);
        QCOMPARE(m_storage.entries.value(SessionManager::kControlScan), QString("CS-GROSS-01"));
        QTRY_VERIFY(showsText(&m_app->window(), "Data saved successfully"));
        // The printer field was not touched: no print keys were written.
        QVERIFY(!prefs.getPrintConfiguration());

        auto* magazine = m_app->find<QToolButton>("deviceSettingsMagazine");
        tap(magazine);
        QVERIFY(saveShown());
        tap(magazine);
        QVERIFY(!saveShown());
        tap(magazine);
        tap(saveButton());
        QTRY_VERIFY(!saveShown());
        QCOMPARE(SharedPref::instance().gethoopersPreference(), true);
    }

    void printerPickAndClear()
    {
        SharedPref::instance().setModuleName(ModuleName::grossing);
        SharedPref::instance().setWorkStationId("WS-1");
        m_config->config = standardConfiguration();
        open(Routes::deviceSettings, {{"fromLogin", false}, {"module", "grossing"}});
        QTRY_VERIFY(edit("printurls"));
        QVERIFY(!saveShown());
        QCOMPARE(offered("printurls"),
                 QStringList({"Bench Agent  (Zebra 1)", "print.north.example (Cassette Printer)"}));
        pick("printurls", "Bench Agent  (Zebra 1)");
        QCOMPARE(edit("printurls")->text(), QString("Bench Agent  (Zebra 1)"));
        QVERIFY(saveShown());
        tap(saveButton());
        QTRY_VERIFY(!saveShown());
        QCOMPARE(SharedPref::instance().getPrintConfiguration(),
                 std::optional<QString>("Bench Agent (Zebra 1)"));
        QCOMPARE(SharedPref::instance().getPrintingAgentId(), std::optional<QString>("AG-7"));

        // Cleared and saved: both print keys become empty.
        auto* clear = m_app->find<QToolButton>("deviceSettingsClearPrinter");
        QTRY_VERIFY(clear->isVisible());
        tap(clear);
        QCOMPARE(edit("printurls")->text(), QString());
        QVERIFY(saveShown());
        tap(saveButton());
        QTRY_VERIFY(!saveShown());
        QCOMPARE(SharedPref::instance().getPrintConfiguration(), std::optional<QString>(""));
        QCOMPARE(SharedPref::instance().getPrintingAgentId(), std::optional<QString>(""));
    }

    // A picked printer shows the start of its label once the field is left; after Save the focus
    // rests on nothing rather than on the workstation field with its text selected.
    void printerShowsItsStartAndSaveLeavesNoFocus()
    {
        SharedPref::instance().setModuleName(ModuleName::grossing);
        SharedPref::instance().setWorkStationId("WS-1");
        m_config->config = standardConfiguration();
        m_config->config->printingServices = {PrintingServices::fromMap(
            {{"DomainName", "https://print-demo.north.example:9443/services/cassette/printers"},
             {"DisplayName", "Cassette Printer"}})};
        open(Routes::deviceSettings, {{"fromLogin", false}, {"module", "grossing"}});
        QTRY_VERIFY(edit("printurls"));
        pick("printurls",
             "https://print-demo.north.example:9443/services/cassette/printers (Cassette Printer)");
        QVERIFY(!edit("printurls")->hasFocus());
        QCOMPARE(edit("printurls")->cursorPosition(), 0);
        QVERIFY(saveShown());
        saveButton()->setFocus();
        QTest::keyClick(saveButton(), Qt::Key_Space);
        QTRY_VERIFY(!saveShown());
        QVERIFY(!edit("workstationid")->hasFocus());
        QCOMPARE(edit("workstationid")->selectedText(), QString());
        QCOMPARE(edit("printurls")->cursorPosition(), 0);
    }

    // With no printer configured a tap on the printer field answers "No URL Configured."
    void noPrinterConfigured()
    {
        m_config->config = standardConfiguration();
        m_config->config->printingServices.clear();
        open(Routes::deviceSettings, {{"fromLogin", false}, {"module", "grossing"}});
        QTRY_VERIFY(edit("printurls") && edit("printurls")->height() > 0);
        m_app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->window()));
        // Laid out: the tap lands on the field.
        QTRY_COMPARE(
            QApplication::widgetAt(edit("printurls")->mapToGlobal(edit("printurls")->rect().center())),
            static_cast<QWidget*>(edit("printurls")));
        tap(edit("printurls"));
        auto* dropdown = m_app->find<CustomDropdown>("deviceSetting_printurlsDropdown");
        QTRY_VERIFY(dropdown->suggestionsBox().list() &&
                    dropdown->suggestionsBox().list()->view() == SuggestionsList::View::noItems);
        QTRY_VERIFY(showsText(&m_app->window(), "No URL Configured."));
        QTRY_COMPARE(dropdown->suggestionsBox().overlay()->height(), 100);
    }

    // Esc closes the laboratory list; a tap on the field opens it again.
    void laboratoryListReopensAfterEscape()
    {
        m_config->config = standardConfiguration();
        open(Routes::deviceSettings, {{"fromLogin", false}, {"module", "receiving"}});
        QTRY_VERIFY(edit("laboratory") && edit("laboratory")->height() > 0);
        m_app->window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_app->window()));
        auto* dropdown = m_app->find<CustomDropdown>("deviceSetting_laboratoryDropdown");
        tap(edit("laboratory"));
        QTRY_VERIFY(dropdown->suggestionsBox().isOpened());
        QTest::keyClick(edit("laboratory"), Qt::Key_Escape);
        QVERIFY(!dropdown->suggestionsBox().isOpened());
        tap(edit("laboratory"));
        QTRY_VERIFY(dropdown->suggestionsBox().isOpened());
        QTRY_VERIFY(dropdown->suggestionsBox().list() &&
                    dropdown->suggestionsBox().list()->view() == SuggestionsList::View::rows);
        QCOMPARE(dropdown->suggestionsBox().list()->rows().size(), 2);
    }

    void microtomyOffersOnlyAgents()
    {
        m_config->config = standardConfiguration();
        open(Routes::deviceSettings, {{"fromLogin", false}, {"module", "microtomy"}});
        QTRY_VERIFY(edit("printurls"));
        QCOMPARE(offered("printurls"), QStringList({"Bench Agent  (Zebra 1)"}));
    }

    // Values stored for another station are not shown; saving then clears the print keys.
    void anotherStationStartsEmpty()
    {
        SharedPref& prefs = SharedPref::instance();
        prefs.setModuleName(ModuleName::grossing);
        prefs.setWorkStationId("WS-GROSS");
        prefs.setPrintConfiguration("print.north.example (Cassette Printer)");
        prefs.setPrintingAgentId("");
        m_config->config = standardConfiguration();
        open(Routes::deviceSettings, {{"fromLogin", true}, {"module", "embedding"}});
        QTRY_VERIFY(edit("workstationid"));
        QCOMPARE(edit("workstationid")->text(), QString());
        QCOMPARE(edit("printurls")->text(), QString());
        QTest::keyClicks(edit("workstationid"), "WS-EMB");
        tap(saveButton());
        QTRY_COMPARE(nav().currentRoute(), Routes::embeddingHome);
        QCOMPARE(prefs.getPrintConfiguration(), std::optional<QString>(""));
        QCOMPARE(prefs.getPrintingAgentId(), std::optional<QString>(""));
        QCOMPARE(prefs.getModuleName(), std::optional<QString>("embedding"));
        QVERIFY(showsText(&m_app->window(), "Data saved successfully"));
    }

    // Receiving needs a laboratory; the magazine flag does not count there.
    void receivingNeedsALaboratory()
    {
        m_config->config = standardConfiguration();
        open(Routes::deviceSettings, {{"fromLogin", true}, {"module", "receiving"}});
        QTRY_VERIFY(edit("laboratory"));
        QTest::keyClicks(edit("workstationid"), "WS-R");
        QVERIFY(!saveShown());
        pick("laboratory", "Lab 2");
        QCOMPARE(edit("laboratory")->text(), QString("Lab 2"));
        QVERIFY(saveShown());
        tap(saveButton());
        QTRY_COMPARE(nav().currentRoute(), Routes::receivingHome);
        const auto stored = SharedPref::instance().getLaboratory();
        QVERIFY(stored);
        QCOMPARE(UserLocationModel::fromJson(*stored).displayName, QString("Lab 2"));
    }

    void singleLaboratoryIsPickedAndStored_data()
    {
        QTest::addColumn<QString>("station");
        QTest::newRow("receiving") << "receiving";
        QTest::newRow("case assembly") << "caseassembly";
    }
    void singleLaboratoryIsPickedAndStored()
    {
        QFETCH(QString, station);
        result(SessionManager::instance().setUserDetails(user(1)));
        m_config->config = standardConfiguration();
        open(Routes::deviceSettings, {{"fromLogin", true}, {"module", station}});
        QTRY_VERIFY(edit("laboratory"));
        QCOMPARE(edit("laboratory")->text(), QString("Lab 1"));
        const auto stored = SharedPref::instance().getLaboratory();
        QVERIFY(stored); // before any save
        QCOMPARE(UserLocationModel::fromJson(*stored).displayName, QString("Lab 1"));
    }

    void finishLeadsToTheStationsHome()
    {
        m_config->config = standardConfiguration();
        open(Routes::deviceSettings, {{"fromLogin", true}, {"module", "verification"}});
        QTRY_VERIFY(edit("workstationid"));
        QTest::keyClicks(edit("workstationid"), "WS-V");
        tap(saveButton());
        QTRY_COMPARE(nav().routeNames(), QStringList({Routes::verificationHome}));
        QVERIFY(showsText(&m_app->window(), "Data saved successfully"));
        QCOMPARE(m_storage.entries.value(SessionManager::kControlScan), QString()); // no control-scan field
    }

    void backLeadsToStationSelection()
    {
        m_config->config = standardConfiguration();
        open(Routes::deviceSettings, {{"fromLogin", true}, {"module", "grossing"}});
        QTRY_VERIFY(m_app->find<QPushButton>("deviceSettingsBack") &&
                    m_app->find<QPushButton>("deviceSettingsBack")->isVisible());
        tap(m_app->find<QPushButton>("deviceSettingsBack"));
        QCOMPARE(nav().routeNames(), QStringList({Routes::selectModule}));

        // With a single station configured there is nowhere to go back to.
        m_config->config = configuration(fake::FakeBackend::fixture("setup/device_settings.json").toObject(),
                                         modulesWith({card("grossing", "Grossing")}));
        open(Routes::deviceSettings, {{"fromLogin", true}, {"module", "grossing"}});
        QTRY_VERIFY(edit("workstationid"));
        QVERIFY(!m_app->find<QPushButton>("deviceSettingsBack")->isVisible());
    }
};

QTEST_MAIN(TestSetupScreens)
#include "tst_setup_screens.moc"
