/*
 * Stores text entries in the desktop keyring by talking to the Secret Service over the D-Bus
 * session bus. read and write first obtain a session, which holds the service's session path and
 * an AES key agreed by a Diffie-Hellman exchange, or no key when the service offers only plain
 * transport; values are sealed or opened with it. remove passes no secret and needs no session.
 * The operations are coroutines that suspend while the service or the user answers, so m_session
 * may be reset meanwhile and each operation keeps its own shared pointer.
 */
#include "data/SecretServiceStorage.h"

#include <QCoroSignal>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QMap>
#include <QObject>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/dh.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

namespace secret_service {

// Mirrors the service's secret structure, D-Bus signature (oayays). Both stream operators must
// keep this field order.
struct Secret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument& operator<<(QDBusArgument& out, const Secret& secret)
{
    out.beginStructure();
    out << secret.session << secret.parameters << secret.value << secret.contentType;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, Secret& secret)
{
    in.beginStructure();
    in >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    in.endStructure();
    return in;
}

using Attributes = QMap<QString, QString>;

} // namespace secret_service

// Has to stand at global scope, and before QVariant::fromValue or qdbus_cast uses the type.
Q_DECLARE_METATYPE(secret_service::Secret)

using secret_service::Attributes;
using secret_service::Secret;

namespace {

const QString kBusName = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString kDefaultCollection = QStringLiteral("/org/freedesktop/secrets/aliases/default");
const QString kDhAlgorithm = QStringLiteral("dh-ietf1024-sha256-aes128-cbc-pkcs7");
const QString kPlainAlgorithm = QStringLiteral("plain");
// Entries are found again by these attribute names and the type value; after a change to one of
// them, entries already stored no longer match.
const QString kUserAttribute = QStringLiteral("user");
const QString kServerAttribute = QStringLiteral("server");
const QString kTypeAttribute = QStringLiteral("type");
const QString kPlainTextType = QStringLiteral("plaintext");
const QString kSchemaAttribute = QStringLiteral("xdg:schema");
const QString kItemLabel = QStringLiteral("org.freedesktop.Secret.Item.Label");
const QString kItemAttributes = QStringLiteral("org.freedesktop.Secret.Item.Attributes");
const QString kCollectionLabel = QStringLiteral("org.freedesktop.Secret.Collection.Label");
const QString kDefaultCollectionLabel = QStringLiteral("Default keyring");
const QString kDefaultAlias = QStringLiteral("default");
const QString kNoPrompt = QStringLiteral("/");
const QString kUnlockMethod = QStringLiteral("Unlock");
const QString kSearchItemsMethod = QStringLiteral("SearchItems");
const QString kOpenSessionMethod = QStringLiteral("OpenSession");
const QString kGetSecretMethod = QStringLiteral("GetSecret");
const QString kCreateItemMethod = QStringLiteral("CreateItem");
const QString kCreateCollectionMethod = QStringLiteral("CreateCollection");
const QString kDeleteMethod = QStringLiteral("Delete");
const QString kPromptMethod = QStringLiteral("Prompt");
const QString kNotSupported = QStringLiteral("org.freedesktop.DBus.Error.NotSupported");
const QString kIsLocked = QStringLiteral("org.freedesktop.Secret.Error.IsLocked");
const QString kNoSuchObject = QStringLiteral("org.freedesktop.Secret.Error.NoSuchObject");
// The schema the entries were first written with; searches leave it out, as that store's did.
const QString kSchemaName = QStringLiteral("org.qt.keychain");

// The second Oakley group (RFC 2409), the group of the service's "dh-ietf1024" transport.
constexpr const char* kDhPrime =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879"
    "8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B"
    "0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";

class BusError : public SecureStorageError {
public:
    // The base class is initialised before the member, so name is still intact when the message is
    // built and is moved from only afterwards. Keeping the D-Bus error name apart from the text
    // lets session and write choose a fallback by it.
    BusError(QString name, const QString& message)
        : SecureStorageError(QStringLiteral("%1: %2").arg(name, message)), name(std::move(name))
    {
    }
    QString name;
};

QDBusConnection bus()
{
    return QDBusConnection::sessionBus();
}

QDBusMessage method(const QString& path, const QString& interface, const QString& name)
{
    return QDBusMessage::createMethodCall(kBusName, path, interface, name);
}

// Sends one method call and suspends until its reply is in; an error reply becomes a BusError. The
// message is taken by value because the coroutine's frame then owns it, whereas a reference could
// dangle after the first suspension. The other coroutines here take their parameters by value for
// the same reason.
QCoro::Task<QList<QVariant>> call(QDBusMessage message)
{
    QDBusPendingCallWatcher watcher(bus().asyncCall(message));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher.reply();
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw BusError(reply.errorName(), reply.errorMessage());
    co_return reply.arguments();
}

template <class T> T argument(const QList<QVariant>& arguments, qsizetype at)
{
    // QList::at must not be called out of range. The cast below also unpacks values that arrive
    // still marshalled as a QDBusArgument, such as Secret.
    if (at >= arguments.size())
        throw SecureStorageError(QStringLiteral("the keyring's answer is missing a value"));
    return qdbus_cast<T>(arguments.at(at));
}

// Waits for a prompt's Completed signal.
class PromptWatch final : public QObject {
    Q_OBJECT
public:
    bool completed = false;
    bool dismissed = false;
public slots:
    // Connected through SLOT by its text signature, so name and parameter types must match the
    // strings in runPrompt; a mismatch shows only at run time. The flags are set before finished
    // is emitted because the resumed coroutine reads them.
    void onCompleted(bool wasDismissed, const QDBusVariant&)
    {
        completed = true;
        dismissed = wasDismissed;
        emit finished();
    }
signals:
    void finished();
};

// Shows the service's prompt (to unlock a keyring, to create one) and waits for the user.
QCoro::Task<> runPrompt(QDBusObjectPath prompt)
{
    if (prompt.path() == kNoPrompt || prompt.path().isEmpty())
        co_return;
    PromptWatch watch;
    // Connecting before Prompt is called keeps a quick answer from being missed. Such an answer
    // sets completed while the call is still awaited, and waiting for finished after that would
    // never end.
    bus().connect(kBusName, prompt.path(), kPromptInterface, QStringLiteral("Completed"), &watch,
                  SLOT(onCompleted(bool, QDBusVariant)));
    co_await call(method(prompt.path(), kPromptInterface, kPromptMethod) << QString());
    if (!watch.completed)
        co_await qCoro(&watch, &PromptWatch::finished);
    bus().disconnect(kBusName, prompt.path(), kPromptInterface, QStringLiteral("Completed"), &watch,
                     SLOT(onCompleted(bool, QDBusVariant)));
    // This is not a BusError, so write does not retry after a dismissal.
    if (watch.dismissed)
        throw SecureStorageError(QStringLiteral("the keyring's prompt was dismissed"));
}

QCoro::Task<> unlock(QList<QDBusObjectPath> objects)
{
    const QList<QVariant> reply =
        co_await call(method(kServicePath, kServiceInterface, kUnlockMethod) << QVariant::fromValue(objects));
    // Unlock answers with the objects it could unlock at once, then a prompt path, hence index 1.
    // The rest are usable only after that prompt has completed.
    co_await runPrompt(argument<QDBusObjectPath>(reply, 1));
}

// An entry's attributes. (GCC 12 cannot compile an initializer list inside these coroutines.)
Attributes textEntry(const QString& key, const QString& service)
{
    // read searches with exactly these attributes, write adds the schema and remove takes the type
    // out. A search matches items that carry at least the given attributes, so the schema does not
    // hide an entry from read.
    return {{kUserAttribute, key}, {kServerAttribute, service}, {kTypeAttribute, kPlainTextType}};
}

struct Found {
    QList<QDBusObjectPath> unlocked;
    QList<QDBusObjectPath> locked;
};

QCoro::Task<Found> search(Attributes attributes)
{
    const QList<QVariant> reply = co_await call(method(kServicePath, kServiceInterface, kSearchItemsMethod)
                                                << QVariant::fromValue(attributes));
    co_return Found{argument<QList<QDBusObjectPath>>(reply, 0), argument<QList<QDBusObjectPath>>(reply, 1)};
}

// OpenSSL objects, each freed with its own function.
template <auto free> struct Freed {
    // The freeing function is a template argument, so the deleter holds no state.
    template <class T> void operator()(T* object) const { free(object); }
};
template <class T, auto free> using Owned = std::unique_ptr<T, Freed<free>>;
using Pkey = Owned<EVP_PKEY, EVP_PKEY_free>;
using PkeyCtx = Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using Bn = Owned<BIGNUM, BN_free>;

void check(bool ok, const char* what)
{
    if (!ok)
        throw SecureStorageError(
            QStringLiteral("the keyring session's key exchange failed (%1)").arg(QLatin1String(what)));
}

// The group's parameters, with the peer's public value when given.
Pkey dhKey(const BIGNUM* publicValue, int selection)
{
    BIGNUM* rawPrime = nullptr;
    check(BN_hex2bn(&rawPrime, kDhPrime) != 0, "prime");
    const Bn prime(rawPrime);
    const Bn generator(BN_new());
    check(generator && BN_set_word(generator.get(), 2), "generator");
    // The builder keeps pointers to the numbers pushed into it, so prime, generator and
    // publicValue must live until OSSL_PARAM_BLD_to_param has made its own copy.
    const Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> build(OSSL_PARAM_BLD_new());
    check(build && OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_FFC_P, prime.get()) &&
              OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_FFC_G, generator.get()),
          "parameters");
    if (publicValue)
        check(OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_PUB_KEY, publicValue), "peer");
    const Owned<OSSL_PARAM, OSSL_PARAM_free> params(OSSL_PARAM_BLD_to_param(build.get()));
    const PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr));
    EVP_PKEY* key = nullptr;
    // selection says which parts to import: the group alone for dhKeyPair, the group with the
    // peer's value for sessionKey.
    check(params && ctx && EVP_PKEY_fromdata_init(ctx.get()) > 0 &&
              EVP_PKEY_fromdata(ctx.get(), &key, selection, params.get()) > 0,
          "group");
    return Pkey(key);
}

// This side's key pair of the exchange.
Pkey dhKeyPair()
{
    // Key generation takes the prime and generator from a key object that holds the group alone.
    // The private part stays inside the returned object; only the public value is sent.
    const Pkey group = dhKey(nullptr, EVP_PKEY_KEY_PARAMETERS);
    const PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, group.get(), nullptr));
    EVP_PKEY* pair = nullptr;
    check(ctx && EVP_PKEY_keygen_init(ctx.get()) > 0 && EVP_PKEY_generate(ctx.get(), &pair) > 0, "key pair");
    return Pkey(pair);
}

QByteArray publicValue(EVP_PKEY* pair)
{
    BIGNUM* raw = nullptr;
    check(EVP_PKEY_get_bn_param(pair, OSSL_PKEY_PARAM_PUB_KEY, &raw) > 0, "public value");
    const Bn value(raw);
    // Big-endian without leading zero bytes, so the result can be shorter than 128 bytes.
    QByteArray bytes(BN_num_bytes(value.get()), Qt::Uninitialized);
    BN_bn2bin(value.get(), reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

// The shared secret as the service computes it (big-endian, padded to the prime's 128 bytes),
// then HKDF-SHA256 with neither salt nor info, to an AES-128 key.
QByteArray sessionKey(EVP_PKEY* pair, const QByteArray& peerBytes)
{
    const Bn peerValue(BN_bin2bn(reinterpret_cast<const unsigned char*>(peerBytes.constData()),
                                 int(peerBytes.size()), nullptr));
    check(bool(peerValue), "peer value");
    const Pkey peer = dhKey(peerValue.get(), EVP_PKEY_PUBLIC_KEY);
    const PkeyCtx derive(EVP_PKEY_CTX_new_from_pkey(nullptr, pair, nullptr));
    size_t length = 0;
    // Padding must be switched on before deriving: without it a shared secret that begins with one
    // zero byte would come out as 127 bytes, and HKDF would give a key different from the
    // service's. The last call, with a null buffer, only asks for the length.
    check(derive && EVP_PKEY_derive_init(derive.get()) > 0 && EVP_PKEY_CTX_set_dh_pad(derive.get(), 1) > 0 &&
              EVP_PKEY_derive_set_peer(derive.get(), peer.get()) > 0 &&
              EVP_PKEY_derive(derive.get(), nullptr, &length) > 0,
          "shared secret");
    QByteArray shared(qsizetype(length), Qt::Uninitialized);
    check(EVP_PKEY_derive(derive.get(), reinterpret_cast<unsigned char*>(shared.data()), &length) > 0,
          "shared secret");
    shared.truncate(qsizetype(length));

    // HKDF fills as many bytes as it is asked for, so this size of 16 is what makes an AES-128
    // key.
    QByteArray key(16, Qt::Uninitialized);
    const PkeyCtx hkdf(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    size_t keyLength = size_t(key.size());
    check(hkdf && EVP_PKEY_derive_init(hkdf.get()) > 0 &&
              EVP_PKEY_CTX_set_hkdf_md(hkdf.get(), EVP_sha256()) > 0 &&
              EVP_PKEY_CTX_set1_hkdf_key(hkdf.get(),
                                         reinterpret_cast<const unsigned char*>(shared.constData()),
                                         int(shared.size())) > 0 &&
              EVP_PKEY_derive(hkdf.get(), reinterpret_cast<unsigned char*>(key.data()), &keyLength) > 0,
          "session key");
    shared.fill('\0');
    return key;
}

} // namespace

struct SecretServiceStorage::Session {
    QDBusObjectPath path;
    QByteArray key; // empty: a plain session

    // With a key, each call draws a fresh random 16-byte vector, encrypts the value under it and
    // sends it along in parameters. In a plain session the bytes go as they are and parameters
    // stays empty.
    Secret seal(const QByteArray& plain) const
    {
        Secret secret{path, {}, plain, QStringLiteral("text/plain")};
        if (key.isEmpty())
            return secret;
        secret.parameters = QByteArray(16, Qt::Uninitialized);
        check(RAND_bytes(reinterpret_cast<unsigned char*>(secret.parameters.data()), 16) > 0, "vector");
        secret.value = crypt(plain, secret.parameters, true);
        return secret;
    }

    QByteArray open(const Secret& secret) const
    {
        if (key.isEmpty())
            return secret.value;
        // crypt hands the vector to OpenSSL as a bare pointer from which 16 bytes are read, so a
        // shorter one must be stopped here.
        if (secret.parameters.size() != 16)
            throw SecureStorageError(QStringLiteral("the keyring's answer could not be read"));
        return crypt(secret.value, secret.parameters, false);
    }

    QByteArray crypt(const QByteArray& in, const QByteArray& iv, bool encrypt) const
    {
        const Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> ctx(EVP_CIPHER_CTX_new());
        // Padding adds 1 to 16 bytes, so 16 spare bytes are enough. Encrypting 20 bytes writes 16
        // in the update and 16 in the final step, and the 36-byte buffer is cut to 32.
        QByteArray out(in.size() + 16, Qt::Uninitialized);
        int written = 0;
        int last = 0;
        const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.constData());
        const auto* ivBytes = reinterpret_cast<const unsigned char*>(iv.constData());
        auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
        const auto* inBytes = reinterpret_cast<const unsigned char*>(in.constData());
        const bool ok =
            ctx && EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, keyBytes, ivBytes, encrypt) > 0 &&
            EVP_CipherUpdate(ctx.get(), outBytes, &written, inBytes, int(in.size())) > 0 &&
            EVP_CipherFinal_ex(ctx.get(), outBytes + written, &last) > 0;
        // When decrypting, the final step checks the padding, so a wrong key or a shortened value
        // normally shows up here.
        if (!ok)
            throw SecureStorageError(QStringLiteral("the keyring's answer could not be read"));
        out.truncate(written + last);
        return out;
    }
};

SecretServiceStorage::SecretServiceStorage(QString service) : m_service(std::move(service))
{
    // QtDBus must know both types at run time before they are sent or received; registering them
    // again for a further instance changes nothing.
    qDBusRegisterMetaType<Secret>();
    qDBusRegisterMetaType<Attributes>();
}

SecretServiceStorage::~SecretServiceStorage() = default;

QString SecretServiceStorage::sessionAlgorithm() const
{
    // Empty until a session is open, and again after the keyring service's bus name changes owner.
    if (!m_session)
        return {};
    return m_session->key.isEmpty() ? kPlainAlgorithm : kDhAlgorithm;
}

QCoro::Task<std::shared_ptr<SecretServiceStorage::Session>> SecretServiceStorage::session()
{
    // A copy: QCoro's co_return of a member lvalue moves from it, which dropped the session.
    if (m_session)
        co_return std::shared_ptr<Session>(m_session);
    if (!m_ownerWatch) {
        // A session ends with the service's process: a restarted keyring needs a new one.
        m_ownerWatch =
            std::make_unique<QDBusServiceWatcher>(kBusName, bus(), QDBusServiceWatcher::WatchForOwnerChange);
        // The watcher is its own context object, so the connection with the captured this goes
        // away with it. Only m_session is dropped; a read or write under way keeps its Session
        // alive.
        QObject::connect(m_ownerWatch.get(), &QDBusServiceWatcher::serviceOwnerChanged, m_ownerWatch.get(),
                         [this] { m_session.reset(); });
    }
    auto opened = std::make_shared<Session>();
    const Pkey pair = dhKeyPair();
    // A co_await is not allowed inside a catch block, so the handler only sets this flag and the
    // plain session is opened after it.
    bool plainOnly = false;
    try {
        const QList<QVariant> reply =
            co_await call(method(kServicePath, kServiceInterface, kOpenSessionMethod)
                          << kDhAlgorithm << QVariant::fromValue(QDBusVariant(publicValue(pair.get()))));
        // OpenSession answers with the service's public value at index 0 and the session path at
        // 1. key is set only here; a plain session leaves it empty, which is how seal and open
        // tell the two apart.
        opened->key = sessionKey(pair.get(), argument<QDBusVariant>(reply, 0).variant().toByteArray());
        opened->path = argument<QDBusObjectPath>(reply, 1);
    } catch (const BusError& error) {
        // Only a refusal of the algorithm leads to the plain session; other errors go to the
        // caller.
        if (error.name != kNotSupported)
            throw;
        plainOnly = true;
    }
    if (plainOnly) {
        const QList<QVariant> reply =
            co_await call(method(kServicePath, kServiceInterface, kOpenSessionMethod)
                          << kPlainAlgorithm << QVariant::fromValue(QDBusVariant(QString())));
        opened->path = argument<QDBusObjectPath>(reply, 1);
    }
    // Stored only when complete, so a failed attempt leaves nothing behind and the next call tries
    // again.
    m_session = opened;
    co_return opened;
}

QCoro::Task<std::optional<QString>> SecretServiceStorage::read(QString key)
{
    const std::shared_ptr<Session> session = co_await this->session();
    const Attributes attributes = textEntry(key, m_service);
    const Found found = co_await search(attributes);
    if (found.unlocked.isEmpty() && found.locked.isEmpty())
        co_return std::nullopt;
    QDBusObjectPath item;
    // An unlocked match is preferred since it needs no prompt; when several entries match, the
    // first is used.
    if (!found.unlocked.isEmpty()) {
        item = found.unlocked.first();
    } else {
        item = found.locked.first();
        co_await unlock(QList<QDBusObjectPath>(1, item));
    }
    // The service encodes the secret for the session named here, so open must be called on that
    // same session, not on whatever m_session holds by then.
    const QList<QVariant> reply = co_await call(method(item.path(), kItemInterface, kGetSecretMethod)
                                                << QVariant::fromValue(session->path));
    co_return QString::fromUtf8(session->open(argument<Secret>(reply, 0)));
}

QCoro::Task<> SecretServiceStorage::write(QString key, QString value)
{
    const std::shared_ptr<Session> session = co_await this->session();
    Attributes attributes = textEntry(key, m_service);
    attributes.insert(kSchemaAttribute, kSchemaName);
    QVariantMap properties;
    properties.insert(kItemLabel, m_service);
    properties.insert(kItemAttributes, QVariant::fromValue(attributes));
    const Secret secret = session->seal(value.toUtf8());
    // A locked keyring is unlocked, a missing default one created (each behind the service's
    // prompt), and the item created once more.
    for (int attempt = 0;; ++attempt) {
        QString failure;
        try {
            // The final true asks the service to replace an item with the same attributes, so a
            // repeated write updates the entry instead of adding another.
            const QList<QVariant> reply =
                co_await call(method(kDefaultCollection, kCollectionInterface, kCreateItemMethod)
                              << properties << QVariant::fromValue(secret) << true);
            co_await runPrompt(argument<QDBusObjectPath>(reply, 1));
            co_return;
        } catch (const BusError& error) {
            // One recovery is tried. With a locked keyring, attempt 0 fails, unlock runs and
            // attempt 1 creates the item; if that fails too, its error goes to the caller whatever
            // its name.
            if (attempt > 0)
                throw;
            // Copied out because the recovery needs co_await and so has to run after the handler.
            failure = error.name;
            if (failure != kIsLocked && failure != kNoSuchObject)
                throw;
        }
        if (failure == kIsLocked) {
            co_await unlock(QList<QDBusObjectPath>(1, QDBusObjectPath(kDefaultCollection)));
        } else {
            QVariantMap label;
            label.insert(kCollectionLabel, kDefaultCollectionLabel);
            // The alias makes the new collection reachable under kDefaultCollection, the path the
            // next attempt uses.
            const QList<QVariant> reply = co_await call(
                method(kServicePath, kServiceInterface, kCreateCollectionMethod) << label << kDefaultAlias);
            co_await runPrompt(argument<QDBusObjectPath>(reply, 1));
        }
    }
}

QCoro::Task<> SecretServiceStorage::remove(QString key)
{
    Attributes attributes = textEntry(key, m_service);
    attributes.remove(kTypeAttribute); // entries of every type the earlier store wrote
    Found found = co_await search(attributes);
    if (!found.locked.isEmpty()) {
        co_await unlock(found.locked);
        found.unlocked += found.locked;
    }
    // With no match the loop does not run and the removal ends without an error. Deletions go one
    // after another, so a prompt dismissed at one item leaves the earlier ones deleted and the
    // later ones in place.
    for (const QDBusObjectPath& item : std::as_const(found.unlocked)) {
        const QList<QVariant> reply = co_await call(method(item.path(), kItemInterface, kDeleteMethod));
        co_await runPrompt(argument<QDBusObjectPath>(reply, 0));
    }
}

#include "SecretServiceStorage.moc"
