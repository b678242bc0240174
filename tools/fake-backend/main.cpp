// Stand-alone fake back end for running the workstation locally.
#include "FakeBackend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Quorvex+ fake laboratory back end (HTTPS, loopback only)"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port to listen on."), QStringLiteral("port"),
                      QStringLiteral("8443")});
    parser.addOption(
        {QStringLiteral("cert"), QStringLiteral("Server certificate (PEM)."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("key"), QStringLiteral("Server key (PEM)."), QStringLiteral("file")});
    parser.process(app);

    fake::FakeBackend::Options options;
    options.certificatePath = parser.value(QStringLiteral("cert"));
    options.keyPath = parser.value(QStringLiteral("key"));
    options.keepAlive = true;
    fake::FakeBackend backend(options);
    fake::installAllRoutes(backend);
    if (!backend.start(quint16(parser.value(QStringLiteral("port")).toUInt()))) {
        QTextStream(stderr) << "fake back end: cannot listen (check --cert/--key and the port)\n";
        return 1;
    }
    QTextStream(stdout) << "fake back end listening on " << backend.baseUrl() << Qt::endl;
    return app.exec();
}
