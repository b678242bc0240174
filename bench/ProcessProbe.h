#pragma once

// Starting a program and timing it to the "ready <what>" lines it prints, and reading its memory.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <optional>

namespace bench {

// Resident memory of a process in MiB, from /proc.
inline double rssMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression line(QStringLiteral("^VmRSS:\\s+(\\d+) kB"),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : 0;
}

struct Probe {
    double firstFrameMs = -1;
    double rssAtLoginMiB = 0;
};

// Runs the program until it reports "ready login" (then settles and reads its memory) and kills it.
inline std::optional<Probe> probe(const QString& program, const QStringList& arguments, int timeoutMs = 30000)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVEX_REPORT_READY"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    Probe result;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return std::nullopt;
    QByteArray out;
    while (timer.elapsed() < timeoutMs) {
        process.waitForReadyRead(50);
        out += process.readAllStandardOutput();
        if (result.firstFrameMs < 0 && out.contains("ready first-frame"))
            result.firstFrameMs = timer.nsecsElapsed() / 1e6;
        if (out.contains("ready login")) {
            QThread::msleep(300); // let the screen settle, as an idle user would
            result.rssAtLoginMiB = rssMiB(process.processId());
            break;
        }
        if (process.state() == QProcess::NotRunning)
            break;
    }
    process.kill();
    process.waitForFinished(5000);
    if (result.firstFrameMs < 0 || result.rssAtLoginMiB <= 0)
        return std::nullopt;
    return result;
}

} // namespace bench
