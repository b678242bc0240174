// Where the login screen leads once the workstation's configuration is loaded.
#include "view/login/bloc/LoginRouting.h"

#include <QtTest>

// Lets the decision struct be stored in a QVariant, which the data column and QFETCH need. The
// macro has to stand outside any namespace and ahead of its first use.
Q_DECLARE_METATYPE(LoginRouteDecision)

namespace {

// The configuration texts must agree with the station lists given beside them in the rows, since
// the test passes both on without deriving one from the other.
const QString kOne = QStringLiteral("{\"modules\":{\"row\":{\"key\":\"row\",\"children\":[{\"key\":"
                                    "\"embedding\",\"formFieldType\":\"card\"}]}}}");
// The key is capitalised on purpose: its row expects ModuleName::receiving all the same.
const QString kOneReceiving = QStringLiteral("{\"modules\":{\"row\":{\"key\":\"row\",\"children\":[{\"key\":"
                                             "\"Receiving\",\"formFieldType\":\"card\"}]}}}");
const QString kSeveral =
    QStringLiteral("{\"modules\":{\"row\":{\"key\":\"row\",\"children\":[{\"key\":\"grossing\"},{\"key\":"
                   "\"embedding\",\"previousState\":\"grossing\"},{\"key\":\"microtomy\"}]}}}");

// A station named only as another station's previous stage is not configured.
const QString kOneAfterGrossing =
    QStringLiteral("{\"modules\":{\"row\":{\"key\":\"row\",\"children\":[{\"key\":\"embedding\","
                   "\"formFieldType\":\"card\",\"previousState\":\"grossing\"}]}}}");
// Here "receiving" appears only as the previous stage of grossing and has no entry of its own, so
// a plain text search would wrongly find it.
const QString kAfterReceiving = QStringLiteral(
    "{\"modules\":{\"row\":{\"key\":\"row\",\"children\":[{\"key\":\"grossing\","
    "\"previousState\":\"receiving\"},{\"key\":\"embedding\",\"previousState\":\"grossing\"}]}}}");

using Screen = LoginRouteDecision::Screen;

// Shortens the expected column. The defaults describe a decision that names no station and leaves
// the saved one alone.
LoginRouteDecision go(Screen screen, ModuleName station = ModuleName::none, bool reset = false)
{
    return {screen, station, reset};
}

} // namespace

// Checks decideLoginRoute as a table: each row gives the saved station, the configuration text,
// the configured stations and the workstation id, and expects a screen, a station and a reset
// flag. The rows are grouped by whether one station, several or none is configured, because the
// rules differ between those cases. No session or back end takes part; decide turns each row into
// a LoginRouteInput and compares the decision field by field.
class TestLoginRouting : public QObject {
    Q_OBJECT
private slots:
    void decide_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("config");
        QTest::addColumn<QStringList>("stations");  // empty: none configured
        // The marker keeps "not stored" apart from a stored but empty id. Both are tried with
        // several stations and both must lead to the device settings.
        QTest::addColumn<QString>("workStationId"); // "<unset>": not stored
        QTest::addColumn<LoginRouteDecision>("expected");

        const QStringList one{"embedding"};
        const QStringList several{"grossing", "embedding", "microtomy"};
        const QString unset = "<unset>";

        // One station configured.
        QTest::newRow("one station, saved is it")
            << "embedding" << kOne << one << unset << go(Screen::stationHome, ModuleName::embedding);
        // When only one station exists there is nothing to select, so it is filled in and the
        // device settings open, whatever else was saved.
        QTest::newRow("one station, nothing saved")
            << "" << kOne << one << "WS-1" << go(Screen::deviceSettings, ModuleName::embedding);
        QTest::newRow("one station, saved station not configured")
            << "grossing" << kOne << one << "WS-1" << go(Screen::deviceSettings, ModuleName::embedding);
        QTest::newRow("one station, saved none")
            << "none" << kOne << one << "WS-1" << go(Screen::deviceSettings, ModuleName::embedding);
        QTest::newRow("one station, saved station only its previous stage")
            << "grossing" << kOneAfterGrossing << one << "WS-1"
            << go(Screen::deviceSettings, ModuleName::embedding);
        QTest::newRow("only station is receiving, key in any case")
            << "" << kOneReceiving << QStringList{"Receiving"} << unset
            << go(Screen::deviceSettings, ModuleName::receiving);

        // Several stations configured.
        QTest::newRow("several, saved with workstation id")
            << "embedding" << kSeveral << several << "WS-1" << go(Screen::stationHome, ModuleName::embedding);
        QTest::newRow("several, saved without workstation id")
            << "embedding" << kSeveral << several << unset
            << go(Screen::deviceSettings, ModuleName::embedding);
        QTest::newRow("several, saved with empty workstation id")
            << "microtomy" << kSeveral << several << "" << go(Screen::deviceSettings, ModuleName::microtomy);
        QTest::newRow("several, saved station not configured resets it")
            << "caseassembly" << kSeveral << several << "WS-1"
            << go(Screen::stationSelection, ModuleName::none, true);
        QTest::newRow("several, saved station only a previous stage resets it")
            << "receiving" << kAfterReceiving << QStringList{"grossing", "embedding"} << "WS-1"
            << go(Screen::stationSelection, ModuleName::none, true);
        QTest::newRow("several, nothing saved resets")
            << "" << kSeveral << several << "WS-1" << go(Screen::stationSelection, ModuleName::none, true);
        // The one selection row that expects no reset. "row" does occur as a key in the
        // configuration text, but it names the container and not a station.
        QTest::newRow("several, saved name no station has")
            << "row" << kSeveral << several << "WS-1"
            << go(Screen::stationSelection, ModuleName::none, false);

        // Configuration not loaded.
        QTest::newRow("nothing configured")
            << "grossing"
            << "" << QStringList{} << "WS-1" << go(Screen::stationSelection, ModuleName::none, true);
    }
    void decide()
    {
        QFETCH(QString, saved);
        QFETCH(QString, config);
        QFETCH(QStringList, stations);
        QFETCH(QString, workStationId);
        QFETCH(LoginRouteDecision, expected);

        LoginRouteInput input{saved, config, std::nullopt, std::nullopt};
        // An empty list leaves the optional unset, so the function sees "no stations known" and
        // not a known list of length zero.
        if (!stations.isEmpty())
            input.stations = stations;
        if (workStationId != "<unset>")
            input.workStationId = workStationId;
        const LoginRouteDecision decision = decideLoginRoute(input);
        // The fields are compared separately so that a failure shows which one differs; the
        // station is compared by name to make the message readable.
        QCOMPARE(int(decision.screen), int(expected.screen));
        QCOMPARE(moduleNameToString(decision.station), moduleNameToString(expected.station));
        QCOMPARE(decision.resetSavedStation, expected.resetSavedStation);
    }
};

QTEST_GUILESS_MAIN(TestLoginRouting)
#include "tst_login_routing.moc"
