// One running instance per workstation: a second start hands over and ends with code 0.
#include "TestSupport.h"
#include "app/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondClaimHandsOverArguments()
    {
        SingleInstance first("instance_checker_test");
        QVERIFY(first.claim({"QuorvexPlus"}));
        QSignalSpy received(&first, &SingleInstance::argumentsReceived);

        SingleInstance second("instance_checker_test");
        QVERIFY(!second.claim({"QuorvexPlus"}));
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toStringList(), QStringList({"QuorvexPlus"}));
    }

    void secondProcessExitsZeroAndLeavesTheFirstAlone()
    {
        QTemporaryDir dir;
        QFile settings(dir.filePath("settings.json"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("{\"tenants\": {\"t\": \"https://127.0.0.1:1/\"}}");
        settings.close();
        const QString exe = test::buildPath("src/quorvex");
        QVERIFY(QFileInfo::exists(exe));
        const QString lock = QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
                                 .absoluteFilePath("instance_checker.lock");

        QProcess first;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORVEX_REPORT_READY", "1");
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(exe, {"--config", settings.fileName()});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock), 10000);
        // The sign-in shows once the first one's stores are ready (its box key in the keyring).
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += first.readAllStandardOutput()).contains("ready login"), 30000);
        // The first instance is the only writer of its keyring entries (its session store answers
        // from memory on that basis): the second must end before it opens any store.
        const QString keyrings =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/keyrings";
        QVERIFY(!snapshot(keyrings).isEmpty());
        const QStringList before =
            snapshot(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)) + snapshot(keyrings);

        QProcess second;
        second.start(exe, {"--config", settings.fileName()});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(QFileInfo::exists(lock));
        QCOMPARE(snapshot(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)) +
                     snapshot(keyrings),
                 before);
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }

private:
    // Names, sizes and modification times of every file under a folder.
    static QStringList snapshot(const QString& root)
    {
        QStringList out;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            out << QStringLiteral("%1 %2 %3")
                       .arg(info.filePath())
                       .arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch());
        }
        out.sort();
        return out;
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
