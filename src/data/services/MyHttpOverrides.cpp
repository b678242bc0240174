#include "data/services/MyHttpOverrides.h"

#include "data/AppConfig.h"
#include "utils/Console.h"

#include <QSslCertificate>
#include <QSslConfiguration>

namespace MyHttpOverrides {

bool install(const AppConfig& config)
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    bool allRead = true;
    QList<QSslCertificate> extra;
    for (qsizetype i = 0; i < config.trustedCaCertificates.size(); ++i) {
        const QString& path = config.trustedCaCertificates.at(i);
        // The bytes checked at load; a path given without them is read here, with the same checks.
        const std::optional<QByteArray> pem = i < config.trustedCaPem.size()
                                                  ? std::optional<QByteArray>(config.trustedCaPem.at(i))
                                                  : AppConfig::readOwnFile(path, nullptr);
        const QList<QSslCertificate> certs =
            pem ? QSslCertificate::fromData(*pem, QSsl::Pem) : QList<QSslCertificate>();
        if (certs.isEmpty()) {
            Console::line(QStringLiteral("Settings: no certificate could be read from "), path);
            allRead = false;
        }
        extra += certs;
    }
    // Naming any CA ends Qt's loading of the system's roots when a server needs one, so they are
    // listed with it: the extra CAs come besides them, not instead.
    if (!extra.isEmpty()) {
        // Read once: the system's store takes a tenth of a second to read.
        static const QList<QSslCertificate> systemRoots = QSslConfiguration::systemCaCertificates();
        ssl.setCaCertificates(systemRoots + extra);
    }
    QSslConfiguration::setDefaultConfiguration(ssl);
    return allRead;
}

} // namespace MyHttpOverrides
