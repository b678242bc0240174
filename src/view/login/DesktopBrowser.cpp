#include "view/login/DesktopBrowser.h"

#include "utils/Console.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

DesktopBrowser::DesktopBrowser(QString opener, int waitMs) : m_opener(std::move(opener)), m_waitMs(waitMs)
{
}

bool DesktopBrowser::openUrl(const QUrl& url)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Qt's own opener starts xdg-open and reports success whether or not it found a browser: the
    // sign-in would then wait for a page that never opens.
    const QString program = QStandardPaths::findExecutable(m_opener);
    if (program.isEmpty()) {
        Console::line(QStringLiteral("No program to open the browser with: "), m_opener);
        return false;
    }
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    // Its chatter about missing launchers is not the user's business; its exit code is.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(m_waitMs)) {
        Console::line(QStringLiteral("Could not start the browser opener: "), process->errorString());
        delete process;
        return false;
    }
    if (process->waitForFinished(m_waitMs)) {
        const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        if (!opened)
            Console::line(QStringLiteral("The browser opener failed with exit code "),
                          QString::number(process->exitCode()));
        delete process;
        return opened;
    }
    // Still running: it runs the browser itself. It goes when it ends.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
#else
    return QDesktopServices::openUrl(url);
#endif
}
