// One running instance per workstation: a second start hands over and ends with code 0.
#include "app/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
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
        const QString exe = QStringLiteral(QUORVEX_BINARY_DIR "/src/quorvex");
        QVERIFY(QFileInfo::exists(exe));
        const QString lock = QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
                                 .absoluteFilePath("instance_checker.lock");

        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(exe, {"--config", settings.fileName()});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock), 10000);
        const QStringList before = snapshot(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));

        QProcess second;
        second.start(exe, {"--config", settings.fileName()});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(QFileInfo::exists(lock));
        QCOMPARE(snapshot(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)), before);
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
            out << QStringLiteral("%1 %2 %3").arg(info.filePath()).arg(info.size()).arg(
                       info.lastModified().toMSecsSinceEpoch());
        }
        out.sort();
        return out;
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
