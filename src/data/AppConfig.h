#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The workstation's settings file: tenant table, fixed header values, sign-in and print-gateway
// settings and extra trusted CA certificates. Secrets live here, never in the code.
struct AppConfig {
    QHash<QString, QString> baseUrls;    // application id -> base URL (https, ends with "/")
    QHash<QString, QString> tenantCodes; // lower-case tenant code of a QR badge -> application id

    QString transactionId; // "x-mx-transaction-id"
    QString hash;          // "x-mx-hash"
    QString senderAgentId; // "x-mx-senderagent-id"

    QJsonObject oauth;                 // sign-in settings, read by the sign-in service
    QJsonObject printGateway;          // print gateway and print-service directory settings
    QStringList trustedCaCertificates; // absolute paths of PEM files
    // Their bytes as read and checked at load, by position; the certificates trusted are these,
    // whatever the files hold later.
    QList<QByteArray> trustedCaPem;
    QString connectivityHost = QStringLiteral("localhost");
    QString supportPhone; // shown by the contact dialog
    QString supportEmail;
    int requestTimeoutSeconds = 60;
    int printTimeoutSeconds = 120;
    // Largest file a supplement upload reads and sends ("maxUploadMegabytes", default 25).
    qint64 maxUploadBytes = qint64(25) * 1024 * 1024;
    QString sourcePath;

    // Reads and checks a settings file; on failure `error` says what is wrong.
    static std::optional<AppConfig> load(const QString& path, QString* error);
    static std::optional<AppConfig> fromJson(const QJsonObject& json, const QString& baseDir, QString* error);

    // Reads a settings or CA file, checked on the descriptor it is read from (never another
    // user's, writable by no other user); nothing, and `why`, when refused or unreadable.
    static std::optional<QByteArray> readOwnFile(const QString& path, QString* why);

    // The settings file to use: --config <path>, then $QUORVEX_CONFIG, then the config folder.
    static QString locate(const QStringList& arguments);

    static const AppConfig& current();
    static void setCurrent(const AppConfig& config);
};
