// The settings file: where it is found and what it refuses.
#include "data/AppConfig.h"

#include <QTemporaryDir>
#include <QtTest>

class TestConfig : public QObject {
    Q_OBJECT
private slots:
    void refusesNonHttpsRows_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://lab.example.org/api/" << true;
        QTest::newRow("http") << "http://lab.example.org/" << false;
        QTest::newRow("no scheme") << "lab.example.org/" << false;
        QTest::newRow("ftp") << "ftp://lab.example.org/" << false;
        QTest::newRow("https without host") << "https:///x" << false;
    }
    void refusesNonHttpsRows()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        QString error;
        const auto config =
            AppConfig::fromJson(QJsonObject{{"tenants", QJsonObject{{"tenant-a", url}}}}, ".", &error);
        QCOMPARE(config.has_value(), accepted);
        if (!accepted) {
            QVERIFY(error.contains("tenant-a"));
            QVERIFY(error.contains("https://"));
        }
    }

    void readsFileAndResolvesCaRelativeToIt()
    {
        QTemporaryDir dir;
        QFile ca(dir.filePath("lab-ca.pem"));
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
        QCOMPARE(config->tenantCodes.value("lab1"), QString("id-1"));
        QCOMPARE(config->hash, QString("h"));
        QCOMPARE(config->trustedCaCertificates, QStringList({dir.filePath("lab-ca.pem")}));
        QCOMPARE(config->requestTimeoutSeconds, 12);
        QCOMPARE(config->printTimeoutSeconds, 120);
    }

    void missingCaOrBrokenFileIsAClearError()
    {
        QString error;
        QVERIFY(!AppConfig::fromJson(QJsonObject{{"trustedCaCertificates", QJsonArray{"nope.pem"}}},
                                     "/nonexistent", &error));
        QVERIFY(error.contains("nope.pem"));
        QTemporaryDir dir;
        QFile file(dir.filePath("bad.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
        file.close();
        QVERIFY(!AppConfig::load(file.fileName(), &error));
        QVERIFY(error.contains("bad.json"));
    }

    void locateOrder()
    {
        qputenv("QUORVEX_CONFIG", "/from/env.json");
        QCOMPARE(AppConfig::locate({"app", "--config", "/from/arg.json"}), QString("/from/arg.json"));
        QCOMPARE(AppConfig::locate({"app"}), QString("/from/env.json"));
        qunsetenv("QUORVEX_CONFIG");
        QVERIFY(AppConfig::locate({"app"}).endsWith("settings.json"));
    }
};

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
