// The keyring client against the test session's real Secret Service (gnome-keyring).
#include "TestSupport.h"
#include "data/SecretServiceStorage.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QtTest>

using namespace test;

namespace {

// The items the service holds under these attributes, asked over the bus directly.
QList<QDBusObjectPath> itemsWith(const QMap<QString, QString>& attributes)
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    search << QVariant::fromValue(attributes);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(search);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return {};
    return qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0)) +
           qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
}

// How many sessions the service holds open, from its object tree.
int openSessions()
{
    const QDBusMessage introspect = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/session"),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(introspect);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return -1;
    return int(reply.arguments().first().toString().count(QStringLiteral("<node name=")));
}

} // namespace

class TestSecretService : public QObject {
    Q_OBJECT
private slots:
    // Each client opens its own encrypted session with a fresh key pair. About one exchange in
    // 256 gives a shared secret with a leading zero byte, which both sides must treat alike: the
    // 800 sessions here meet one in all but about one run in 25.
    void everySessionsKeyAgreesWithTheService()
    {
        const QString value = QStringLiteral("{\"token\":\"Ünïcødé ✓\",\"n\":%1}");
        for (int i = 0; i < 400; ++i) {
            SecretServiceStorage writer;
            result(writer.write(QStringLiteral("session_check"), value.arg(i)));
            QCOMPARE(writer.sessionAlgorithm(), QStringLiteral("dh-ietf1024-sha256-aes128-cbc-pkcs7"));
            SecretServiceStorage reader;
            QCOMPARE(result(reader.read(QStringLiteral("session_check"))),
                     std::optional<QString>(value.arg(i)));
        }
        SecretServiceStorage storage;
        result(storage.remove(QStringLiteral("session_check")));
        QCOMPARE(result(storage.read(QStringLiteral("session_check"))), std::nullopt);
        result(storage.remove(QStringLiteral("session_check"))); // nothing left to remove
    }

    // A client opens one session and keeps it: a new key pair per call would cost a modular
    // exponentiation on the user-interface thread and leave one more session in the service.
    void oneSessionServesEveryCall()
    {
        const int before = openSessions();
        QVERIFY(before >= 0);
        SecretServiceStorage storage;
        result(storage.write(QStringLiteral("reuse_check"), QStringLiteral("1")));
        QCOMPARE(openSessions(), before + 1);
        for (int i = 0; i < 5; ++i) {
            result(storage.write(QStringLiteral("reuse_check"), QString::number(i)));
            QCOMPARE(result(storage.read(QStringLiteral("reuse_check"))),
                     std::optional<QString>(QString::number(i)));
            QCOMPARE(storage.sessionAlgorithm(), QStringLiteral("dh-ietf1024-sha256-aes128-cbc-pkcs7"));
        }
        result(storage.remove(QStringLiteral("reuse_check")));
        QCOMPARE(openSessions(), before + 1);
    }

    // Installed workstations hold entries the earlier qtkeychain-based store wrote: one item per
    // key under these attributes, replaced in place by each write.
    void entriesKeepTheEarlierStoresAttributes()
    {
        SecretServiceStorage storage;
        result(storage.write(QStringLiteral("UserDetails"), QStringLiteral("first")));
        result(storage.write(QStringLiteral("UserDetails"), QStringLiteral("second")));
        const QMap<QString, QString> earlier{
            {QStringLiteral("user"), QStringLiteral("UserDetails")},
            {QStringLiteral("server"), SecureStorage::kServiceName},
            {QStringLiteral("type"), QStringLiteral("plaintext")},
            {QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain")}};
        QCOMPARE(itemsWith(earlier).size(), 1);
        QCOMPARE(result(storage.read(QStringLiteral("UserDetails"))),
                 std::optional<QString>(QStringLiteral("second")));

        // Another service's entry under the same key is not this application's.
        SecretServiceStorage other(QStringLiteral("OtherApp"));
        result(other.write(QStringLiteral("UserDetails"), QStringLiteral("theirs")));
        result(storage.remove(QStringLiteral("UserDetails")));
        QVERIFY(itemsWith(earlier).isEmpty());
        QCOMPARE(result(other.read(QStringLiteral("UserDetails"))),
                 std::optional<QString>(QStringLiteral("theirs")));
        result(other.remove(QStringLiteral("UserDetails")));
    }
};

QTEST_GUILESS_MAIN(TestSecretService)
#include "tst_secret_service.moc"
