/*
 * Gives tests a known starting point and ways to wait. The fixture starts a fake TLS back end and
 * makes a configuration pointing at it the current one; the reset functions wipe session and
 * preferences and can sign a user in under the fixture's application id. The recording screen,
 * installed as navigator by its guard, notes what is shown and answers popups from a queue.
 * Configuration, navigator and session are process-wide, so tests in one process share them.
 */
#include "TestSupport.h"

#include "MemoryStorage.h"
#include "data/SecureStorage.h"
#include "data/SessionManager.h"
#include "data/SharedPref.h"
#include "data/models/UserModel.h"
#include "data/services/MyHttpOverrides.h"
#include "data/services/RequestsUnderWay.h"
#include "utils/Console.h"
#include "utils/Utils.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSettings>
#include <QTcpServer>
#include <QTest>

namespace test {

QString describe(std::exception_ptr error)
{
    return Console::describe(error);
}

// Runs for the whole time even when nothing is left to do; there is no condition that ends it
// early.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

namespace {

// Reads the kernel's IPv4 TCP table, where ports are hexadecimal: a remote field ending in ":1F90"
// matches port 8080. The local port is returned because it tells apart several connections to the
// same server. A table that cannot be opened gives an empty set. The test for ':' skips the
// heading line.
QSet<int> localPortsTo(quint16 port, bool establishedOnly)
{
    QSet<int> out;
    QFile table(QStringLiteral("/proc/self/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // local address, remote address, then the state: 01 is established
        if (f.size() > 3 && f.at(2).contains(':') && f.at(2).split(':').at(1).toUInt(nullptr, 16) == port &&
            (!establishedOnly || f.at(3) == "01"))
            out.insert(f.at(1).split(':').at(1).toInt(nullptr, 16));
    }
    return out;
}

} // namespace

QSet<int> connectionsTo(quint16 port)
{
    return localPortsTo(port, true);
}

QSet<int> socketsTo(quint16 port)
{
    return localPortsTo(port, false);
}

// A count of zero is not enough, as a reply just delivered may have queued work that sends another
// request. So one more pass of the event loop runs and the count is read again. All rounds share
// one deadline, so a chain of requests cannot extend the wait.
bool waitUntilNoRequests(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const auto none = [] { return Network::requestsUnderWay() == 0; };
    do {
        if (!QTest::qWaitFor(none, int(deadline.remainingTime())))
            return false;
        QCoreApplication::processEvents();
    } while (!none());
    return true;
}

void clearPreferences()
{
    // The temporary settings object is gone by the end of this statement, which writes the cleared
    // state out before SharedPref reloads it.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("com.example"),
              QStringLiteral("CorvaLog"))
        .clear();
    SharedPref::instance().reload();
}

void resetToSignedOut(MemoryStorage* storage)
{
    SessionManager& session = SessionManager::instance();
    if (storage) {
        // Installed before the session is touched, and it stays the current store after this call
        // returns.
        SecureStorage::setCurrent(storage);
        storage->entries.clear();
    } else {
        result(session.deleteLocalCacheKey());
        // Sign-out keeps the workstation's control scan; a workstation never set up has none.
        result(SecureStorage::current().remove(SessionManager::kControlScan));
    }
    // Comes after the store is emptied, so that the session cannot go on answering with values it
    // read earlier.
    session.resetCache();
    clearPreferences();
}

void resetToSignedIn(MemoryStorage* storage, const UserModel& user)
{
    resetToSignedOut(storage);
    // The id is the key under which the fixture's configuration holds the fake server's base
    // address.
    result(SessionManager::instance().setApplicationId(FakeBackendFixture::kApplicationId));
    result(SessionManager::instance().setUserDetails(user));
}

QStringList RecordingScreen::snackBarMessages() const
{
    QStringList out;
    for (const auto& s : snackBars)
        out.append(s.message);
    return out;
}

QCoro::Task<SnackBarClosedReason> RecordingScreen::showSnackBarAndWait(SnackBarRequest request)
{
    snackBars.append(request);
    // Answers without suspending, so a test sets snackBarReason before the call.
    co_return snackBarReason;
}

// Records the request, then plays the user with the next queued answer. An answer that matches no
// button, or one that closes the popup, is returned at once. For a keepOpen button the popup stays
// open until the code under test asks its handle to close, and the value given there becomes the
// answer.
QCoro::Task<PopupAnswer> RecordingScreen::showPopup(PopupRequest request)
{
    popups.append(request);
    if (popupAnswers.isEmpty())
        co_return PopupAnswer{};
    PopupAnswer answer = popupAnswers.takeFirst();
    const auto pressed = std::find_if(request.actions.cbegin(), request.actions.cend(),
                                      [&](const PopupButton& b) { return answer.is(b.value); });
    if (pressed == request.actions.cend() || !pressed->keepOpen || !request.handle)
        co_return answer;

    std::shared_ptr<PopupHandle> handle = request.handle;
    // Shared with the slot below, which is connected before the press: the code under test may
    // close the popup while press() is still running, and that signal would be missed by a wait
    // begun afterwards.
    auto closed = std::make_shared<std::optional<PopupAnswer>>();
    QObject::connect(handle.get(), &PopupHandle::closeRequested, handle.get(),
                     // The handle is the context: a raw pointer, so the handle does not own itself.
                     [closed, h = handle.get()](bool hasValue, const QString& value) {
                         *closed = PopupAnswer{hasValue ? std::optional<QString>(value) : std::nullopt, {}};
                         h->setOpen(false);
                     });
    handle->setOpen(true);
    handle->press(pressed->value);
    // Checked before waiting, so a popup already closed during the press does not wait for a
    // second signal.
    while (!*closed)
        co_await qCoro(handle.get(), &PopupHandle::closeRequested);
    co_return **closed;
}

void RecordingScreen::showSessionCountdown(SessionCountdown& countdown)
{
    countdown.setShown(true);
    // The countdown is its own context, so the connection ends with it; the list holds guarded
    // pointers, which turn null then.
    QObject::connect(&countdown, &SessionCountdown::closeRequested, &countdown,
                     [c = &countdown] { c->setShown(false); });
    countdowns.append(&countdown);
}

ScopedScreen::ScopedScreen()
{
    Utils::setNavigatorKey(&m_screen);
}

ScopedScreen::~ScopedScreen()
{
    // Runs before m_screen is destroyed, so the navigator does not point at a dead screen. It sets
    // none rather than the previous one, so guards do not nest.
    Utils::setNavigatorKey(nullptr);
}

QString sourcePath(const QString& relative)
{
    // Starts from the executable's folder, so the result does not depend on the working directory.
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/" QUORVEX_TESTS_TO_SOURCE))
        .absoluteFilePath(relative);
}

QString buildPath(const QString& relative)
{
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/" QUORVEX_TESTS_TO_BINARY))
        .absoluteFilePath(relative);
}

QString FakeBackendFixture::certPath(const QString& name)
{
    return buildPath(QStringLiteral("certs/") + name);
}

QJsonObject FakeBackendFixture::oauthSettings(const QString& baseUrl)
{
    // The sign-in's loopback listener needs a port of its own, so tests can run side by side.
    // The port is picked here and listened on later, so it is taken below the ephemeral range
    // (32768 and up): there another test's outgoing connection could take it in between.
    QTcpServer probe;
    // Picks from 20000 to 31999 and stops at the first port that can be listened on. The probe
    // closes on return, which leaves the port free for the sign-in.
    for (int attempt = 0; attempt < 200 && !probe.isListening(); ++attempt)
        probe.listen(QHostAddress::LocalHost, quint16(20000 + QRandomGenerator::global()->bounded(12000)));
    const QJsonObject provider = fake::FakeBackend::fixture(QStringLiteral("signin/oauth.json")).toObject();
    return QJsonObject{
        {QStringLiteral("authorizeUrl"), QString(baseUrl + QStringLiteral("oauth2/authorize"))},
        {QStringLiteral("tokenUrl"), QString(baseUrl + QStringLiteral("oauth2/token"))},
        {QStringLiteral("logoutUrl"), QString(baseUrl + QStringLiteral("oauth2/logout"))},
        {QStringLiteral("accountServiceUrl"), baseUrl},
        {QStringLiteral("clientId"), provider.value(QStringLiteral("clientId"))},
        {QStringLiteral("clientSecret"), provider.value(QStringLiteral("clientSecret"))},
        {QStringLiteral("entityId"), provider.value(QStringLiteral("entityId"))},
        {QStringLiteral("scope"), QStringLiteral("offline_access")},
        {QStringLiteral("redirectUri"), QStringLiteral("http://localhost:%1/auth").arg(probe.serverPort())}};
}

std::unique_ptr<fake::FakeBackend> FakeBackendFixture::anotherServer()
{
    fake::FakeBackend::Options options;
    options.certificatePath = certPath(QStringLiteral("server.pem"));
    options.keyPath = certPath(QStringLiteral("server.key"));
    auto server = std::make_unique<fake::FakeBackend>(options);
    // The caller gets null when the server cannot start, so the result needs a check before use.
    if (!server->start())
        return nullptr;
    return server;
}

FakeBackendFixture::FakeBackendFixture()
{
    fake::FakeBackend::Options options;
    options.certificatePath = certPath(QStringLiteral("server.pem"));
    options.keyPath = certPath(QStringLiteral("server.key"));
    m_backend = std::make_unique<fake::FakeBackend>(options);
    // Routes go in before the start, so the first request already finds them.
    fake::installAllRoutes(*m_backend);
    m_started = m_backend->start();

    m_config.baseUrls.insert(kApplicationId, m_backend->baseUrl());
    // Both applications are served by the one server and differ only in this path prefix.
    m_config.baseUrls.insert(kOtherApplicationId, m_backend->baseUrl() + QStringLiteral("tenant2/"));
    m_config.tenantCodes.insert(QStringLiteral("lab1"), kApplicationId);
    m_config.tenantCodes.insert(QStringLiteral("lab2"), kOtherApplicationId);
    m_config.oauth = oauthSettings(m_backend->baseUrl());
    m_config.printGateway.insert(QStringLiteral("serviceDirectoryUrl"),
                                 QString(m_backend->baseUrl() + QStringLiteral("printdirectory/")));
    m_config.printGateway.insert(QStringLiteral("gatewayUrl"),
                                 QString(m_backend->baseUrl() + QStringLiteral("printgateway/")));
    // Taken from the options the server was built with, so that client and server agree on these
    // values.
    m_config.transactionId = QString::fromLatin1(options.transactionId);
    m_config.hash = QString::fromLatin1(options.hash);
    m_config.senderAgentId = QString::fromLatin1(options.senderAgentId);
    m_config.trustedCaCertificates = {certPath(QStringLiteral("ca.pem"))};
    m_config.connectivityHost = QStringLiteral("localhost");
    AppConfig::setCurrent(m_config);
    MyHttpOverrides::install(m_config);
}

// Nothing is put back here: the configuration set by the constructor stays current until another
// replaces it.
FakeBackendFixture::~FakeBackendFixture() = default;

// The store nests organisation, then type, then a list of templates. JSON values are copies, so
// each changed level has to be written back into the one above, ending with the store itself;
// leaving out one step would lose the new name. An id found nowhere renames nothing.
void renameCommentTemplate(fake::FakeBackend& backend, const QString& type, qint64 id, const QString& name)
{
    const QString key = QStringLiteral("signin/templates");
    QJsonObject all = backend.store().value(key).toObject();
    for (auto org = all.begin(); org != all.end(); ++org) {
        QJsonObject types = org.value().toObject();
        QJsonArray list = types.value(type).toArray();
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list.at(i)[QStringLiteral("ID")].toInteger() == id) {
                QJsonObject renamed = list.at(i).toObject();
                renamed.insert(QStringLiteral("TemplateName"), name);
                list[i] = renamed;
            }
        types.insert(type, list);
        *org = types;
    }
    backend.store().insert(key, all);
}

void endApplicationWideWork()
{
    // Timers stop first, so that no new tick starts a read while the flush waits for the earlier
    // work. Only timers owned directly by the application are stopped.
    for (QTimer* timer : QCoreApplication::instance()->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        timer->stop();
    result(SessionManager::instance().flush());
    QCoreApplication::processEvents();
}

} // namespace test
