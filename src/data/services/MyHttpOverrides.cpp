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
    for (const QString& path : config.trustedCaCertificates) {
        const QList<QSslCertificate> certs = QSslCertificate::fromPath(path, QSsl::Pem);
        if (certs.isEmpty()) {
            Console::line(QStringLiteral("Settings: no certificate could be read from "), path);
            allRead = false;
        }
        ssl.addCaCertificates(certs);
    }
    QSslConfiguration::setDefaultConfiguration(ssl);
    return allRead;
}

} // namespace MyHttpOverrides
