// The settings file: where it is found and what it refuses.
#include "TestSupport.h"
#include "data/AppConfig.h"
#include "data/services/MyHttpOverrides.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

// Checks how the application settings are read, from a JSON object directly or from a file on
// disk, and what makes them refused. A refusal gives an empty optional and a message in the error
// string, and the tests look in that message for the key, tenant or file at fault. Tests that need
// files build them in a temporary directory that goes away with the test. Two tests touch
// process-wide state, namely the default SSL configuration and an environment variable.
class TestConfig : public QObject {
    Q_OBJECT
private slots:
    // Each row is one tenant address and whether the configuration may load with it.
    void refusesNonHttpsRows_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://lab.example.org/api/" << true;
        QTest::newRow("http") << "http://lab.example.org/" << false;
        QTest::newRow("no scheme") << "lab.example.org/" << false;
        QTest::newRow("ftp") << "ftp://lab.example.org/" << false;
        // The scheme is right but the host is empty, so a check of the scheme alone would let this
        // row through.
        QTest::newRow("https without host") << "https:///x" << false;
    }
    void refusesNonHttpsRows()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        QString error;
        // No CA file is listed, so the base directory "." plays no part in the result.
        const auto config =
            AppConfig::fromJson(QJsonObject{{"tenants", QJsonObject{{"tenant-a", url}}}}, ".", &error);
        QCOMPARE(config.has_value(), accepted);
        if (!accepted) {
            // The message has to name the tenant and the scheme it needs, so that the entry can be
            // found in a file with many tenants.
            QVERIFY(error.contains("tenant-a"));
            QVERIFY(error.contains("https://"));
        }
    }

    void readsFileAndResolvesCaRelativeToIt()
    {
        QTemporaryDir dir;
        QFile ca(dir.filePath("lab-ca.pem"));
        // Opened and closed without a write, so the CA file exists with no bytes in it; this test
        // is about how its path is resolved, and loading accepts it.
        QVERIFY(ca.open(QIODevice::WriteOnly));
        ca.close();
        QFile file(dir.filePath("settings.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"tenants", QJsonObject{{"id-1", "https://a.example/"}}},
                                             {"tenantCodes", QJsonObject{{"LAB1", "id-1"}}},
                                             {"headers", QJsonObject{{"x-mx-transaction-id", "t"},
                                                                     {"x-mx-hash", "h"},
                                                                     {"x-mx-senderagent-id", "s"}}},
                                             {"trustedCaCertificates", QJsonArray{"lab-ca.pem"}},
                                             {"requestTimeoutSeconds", 12}})
                       .toJson());
        file.close();
        QString error;
        const auto config = AppConfig::load(file.fileName(), &error);
        QVERIFY2(config, qPrintable(error));
        QCOMPARE(config->baseUrls.value("id-1"), QString("https://a.example/"));
        // The file spells the code "LAB1" and it is found under "lab1", so codes are kept in lower
        // case.
        QCOMPARE(config->tenantCodes.value("lab1"), QString("id-1"));
        QCOMPARE(config->hash, QString("h"));
        // The file lists just "lab-ca.pem"; the loaded entry is the full path inside the directory
        // that holds settings.json.
        QCOMPARE(config->trustedCaCertificates, QStringList({dir.filePath("lab-ca.pem")}));
        QCOMPARE(config->requestTimeoutSeconds, 12);
        // The file sets no print time-out, so this is the default, while the 12 above comes from
        // the file.
        QCOMPARE(config->printTimeoutSeconds, 120);
    }

    void missingCaOrBrokenFileIsAClearError()
    {
        QString error;
        // The second argument is the directory that relative CA names are resolved against;
        // nothing exists there.
        QVERIFY(!AppConfig::fromJson(QJsonObject{{"trustedCaCertificates", QJsonArray{"nope.pem"}}},
                                     "/nonexistent", &error));
        QVERIFY(error.contains("nope.pem"));
        QTemporaryDir dir;
        QFile file(dir.filePath("bad.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
        file.close();
        // The same error string is used again, but "bad.json" does not occur in the earlier
        // message, so the next check needs a message written by this load.
        QVERIFY(!AppConfig::load(file.fileName(), &error));
        QVERIFY(error.contains("bad.json"));
    }

    // Time-outs outside 5 to 600 seconds, and sign-in or print-directory addresses that are not
    // https with a host, refuse the file with a message naming the key.
    void refusesBadLimitsAndAddresses_data()
    {
        // Each row holds one bad setting and the key that the message must name, with nested keys
        // written as a dotted path such as "oauth.tokenUrl".
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("named");
        auto timeout = [](const char* key, const QJsonValue& v) { return QJsonObject{{key, v}}; };
        QTest::newRow("request 0") << timeout("requestTimeoutSeconds", 0) << "requestTimeoutSeconds";
        QTest::newRow("request negative") << timeout("requestTimeoutSeconds", -5) << "requestTimeoutSeconds";
        // One below the lower limit of 5; the 601 row does the same for the upper limit of 600.
        QTest::newRow("request 4") << timeout("requestTimeoutSeconds", 4) << "requestTimeoutSeconds";
        // 3e9 is larger than a 32-bit int can hold (2147483647), so the range has to be checked
        // before the number is narrowed.
        QTest::newRow("request huge") << timeout("requestTimeoutSeconds", 3e9) << "requestTimeoutSeconds";
        // 60 would be in range as a number; the row is refused for being text.
        QTest::newRow("request text") << timeout("requestTimeoutSeconds", "60") << "requestTimeoutSeconds";
        QTest::newRow("print 601") << timeout("printTimeoutSeconds", 601) << "printTimeoutSeconds";
        // 7.5 lies between 5 and 600, so it is the fraction alone that gets it refused.
        QTest::newRow("print fraction") << timeout("printTimeoutSeconds", 7.5) << "printTimeoutSeconds";
        auto oauth = [](const char* key, const QString& url) {
            return QJsonObject{{"oauth", QJsonObject{{key, url}}}};
        };
        QTest::newRow("oauth http") << oauth("tokenUrl", "http://id.example/token") << "oauth.tokenUrl";
        QTest::newRow("oauth without host")
            << oauth("authorizeUrl", "https:///authorize") << "oauth.authorizeUrl";
        QTest::newRow("account service http")
            << oauth("accountServiceUrl", "http://acc.example/") << "oauth.accountServiceUrl";
        QTest::newRow("print directory http")
            << QJsonObject{{"printGateway", QJsonObject{{"serviceDirectoryUrl", "http://print.example/"}}}}
            << "printGateway.serviceDirectoryUrl";
        QTest::newRow("print directory without host")
            << QJsonObject{{"printGateway", QJsonObject{{"serviceDirectoryUrl", "https://"}}}}
            << "printGateway.serviceDirectoryUrl";
    }
    void refusesBadLimitsAndAddresses()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(QString, named);
        QString error;
        QVERIFY(!AppConfig::fromJson(settings, ".", &error));
        QVERIFY2(error.contains(named), qPrintable(error));
    }

    // The limits are inclusive: 5 and 600 themselves load, next to the refused 4 and 601. The
    // https addresses show that the keys refused above are accepted with a proper address.
    void acceptsLimitsAtTheEdges()
    {
        QString error;
        const auto config = AppConfig::fromJson(
            QJsonObject{{"requestTimeoutSeconds", 5},
                        {"printTimeoutSeconds", 600},
                        {"oauth", QJsonObject{{"tokenUrl", "https://id.example/token"}}},
                        {"printGateway", QJsonObject{{"serviceDirectoryUrl", "https://print.example/dir/"}}}},
            ".", &error);
        QVERIFY2(config, qPrintable(error));
        QCOMPARE(config->requestTimeoutSeconds, 5);
        QCOMPARE(config->printTimeoutSeconds, 600);
    }

    // A settings or CA file that every user may write is refused with a message.
    void refusesFilesOthersCanWrite_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("settings file") << "settings.json";
        QTest::newRow("CA file") << "lab-ca.pem";
    }
    // Loads once with harmless permissions and once with a single bit more on the file under test,
    // so the refusal can only come from that bit.
    void refusesFilesOthersCanWrite()
    {
        QFETCH(QString, which);
        QTemporaryDir dir;
        QFile ca(dir.filePath("lab-ca.pem"));
        QVERIFY(ca.open(QIODevice::WriteOnly));
        ca.close();
        QFile file(dir.filePath("settings.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"trustedCaCertificates", QJsonArray{"lab-ca.pem"}}}).toJson());
        file.close();
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // Reading by others is allowed for the CA file; only writing counts against it.
        QVERIFY(QFile::setPermissions(dir.filePath("lab-ca.pem"), ownerOnly | QFileDevice::ReadOther));
        QVERIFY(QFile::setPermissions(file.fileName(), ownerOnly));
        QString error;
        QVERIFY2(AppConfig::load(file.fileName(), &error), qPrintable(error));

        // Only the file named by the row is opened up; the other keeps its accepted permissions,
        // so the message must name the right one.
        QVERIFY(QFile::setPermissions(dir.filePath(which),
                                      ownerOnly | QFileDevice::ReadOther | QFileDevice::WriteOther));
        QVERIFY(!AppConfig::load(file.fileName(), &error));
        QVERIFY2(error.contains(which) && error.contains("refused"), qPrintable(error));
    }

    // The certificates trusted are the bytes checked at load: a CA file rewritten afterwards
    // (say, once the check has passed) changes nothing.
    void trustsTheCaBytesReadAtLoad()
    {
        QTemporaryDir dir;
        // A real certificate is needed here, unlike the empty file used elsewhere, because it is
        // installed and then looked up.
        QVERIFY(QFile::copy(test::FakeBackendFixture::certPath("ca.pem"), dir.filePath("lab-ca.pem")));
        QString error;
        const auto config = AppConfig::fromJson(
            QJsonObject{{"trustedCaCertificates", QJsonArray{"lab-ca.pem"}}}, dir.path(), &error);
        QVERIFY2(config, qPrintable(error));

        // Swaps the content under the same path after loading. If install read the path again, it
        // would pick up the other certificate and both checks at the end would fail.
        QFile ca(dir.filePath("lab-ca.pem"));
        QVERIFY(ca.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QFile rogue(test::FakeBackendFixture::certPath("rogue-ca.pem"));
        QVERIFY(rogue.open(QIODevice::ReadOnly));
        ca.write(rogue.readAll());
        ca.close();

        // Changes the default SSL configuration of the whole process, which is why the result is
        // read back from there; it stays in force for the tests that run after this one.
        QVERIFY(MyHttpOverrides::install(*config));
        const QList<QSslCertificate> trusted = QSslConfiguration::defaultConfiguration().caCertificates();
        QVERIFY(trusted.contains(
            QSslCertificate::fromPath(test::FakeBackendFixture::certPath("ca.pem")).value(0)));
        QVERIFY(!trusted.contains(QSslCertificate::fromPath(rogue.fileName()).value(0)));
    }

    // The --config argument wins over the environment variable, which wins over the built-in
    // place. The paths need not exist, since only the choice is compared.
    void locateOrder()
    {
        qputenv("QUORVEX_CONFIG", "/from/env.json");
        QCOMPARE(AppConfig::locate({"app", "--config", "/from/arg.json"}), QString("/from/arg.json"));
        QCOMPARE(AppConfig::locate({"app"}), QString("/from/env.json"));
        // Removed before the last check, which would otherwise still get the path from the
        // environment; it also keeps the variable from leaking into later tests.
        qunsetenv("QUORVEX_CONFIG");
        QVERIFY(AppConfig::locate({"app"}).endsWith("settings.json"));
    }
};

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
