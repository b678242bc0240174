#include "data/services/ApiServices.h"

#include "data/AppConfig.h"
#include "data/SessionManager.h"
#include "data/models/JsonRead.h"
#include "data/services/ReplyPtr.h"
#include "data/services/SendOnce.h"
#include "utils/Connectivity.h"
#include "utils/Console.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrlQuery>

namespace {

QPointer<ApiServices> g_instance;

int statusOf(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

std::optional<QString> baseUrlFor(const std::optional<QString>& applicationId)
{
    if (!applicationId)
        return std::nullopt;
    const auto& table = AppConfig::current().baseUrls;
    const auto it = table.constFind(*applicationId); // exact, case-sensitive
    if (it == table.constEnd())
        return std::nullopt;
    return it.value();
}

} // namespace

// --- Bodies -------------------------------------------------------------------------------------

RequestBody::RequestBody(const QJsonObject& object) : m_bytes(json::compact(object))
{
}
RequestBody::RequestBody(const QJsonArray& array) : m_bytes(json::compact(array))
{
}
RequestBody::RequestBody(const OrderedJson& json) : m_bytes(json.toBytes())
{
}

PrintGatewayBody PrintGatewayBody::form(Fields fields)
{
    PrintGatewayBody b;
    b.m_kind = Kind::form;
    b.m_fields = std::move(fields);
    return b;
}

PrintGatewayBody PrintGatewayBody::json(const OrderedJson& json)
{
    PrintGatewayBody b;
    b.m_kind = Kind::json;
    b.m_bytes = json.toBytes();
    return b;
}

PrintGatewayBody PrintGatewayBody::text(const QString& text)
{
    PrintGatewayBody b;
    b.m_kind = Kind::text;
    b.m_bytes = text.toUtf8();
    return b;
}

PrintGatewayBody PrintGatewayBody::command(const QString& command)
{
    PrintGatewayBody b;
    b.m_kind = Kind::json;
    b.m_bytes = command.toUtf8();
    return b;
}

// --- Client -------------------------------------------------------------------------------------

struct ApiServices::Exchange {
    bool ok = false; // transport succeeded and the status is 2xx
    int status = 0;
    QByteArray body;
    SendOutcome sent = SendOutcome::notSent;
};

ApiServices& ApiServices::instance()
{
    if (!g_instance) {
        g_instance = new ApiServices(nullptr);
        // Gone before the application object: the network thread's TLS sockets need it to close.
        qAddPostRoutine([] { delete g_instance.data(); });
    }
    return *g_instance;
}

ApiServices::ApiServices(QObject* parent)
    : QObject(parent), m_network(std::make_unique<QNetworkAccessManager>())
{
    // Nobody holds the replies of prepared connections.
    connect(m_network.get(), &QNetworkAccessManager::finished, this, [](QNetworkReply* reply) {
        if (reply->url().scheme().startsWith(QLatin1String("preconnect")))
            reply->deleteLater();
    });
    m_prepareAgain = new QTimer(this);
    m_prepareAgain->setInterval(kPrepareAgainEvery);
    connect(m_prepareAgain, &QTimer::timeout, this, &ApiServices::prepareConnections);
}

ApiServices::~ApiServices() = default;

void ApiServices::prepareConnections()
{
    // Requests may go over HTTP/2, and Qt keeps connections that allow it apart from those that
    // do not: a prepared connection must allow it too, or no request would use it.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setAllowedNextProtocols(
        {QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});
    QSet<QString> opened;
    for (const QString& base : AppConfig::current().baseUrls) {
        const QUrl url(base);
        if (url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
            opened.contains(url.authority()))
            continue;
        opened.insert(url.authority());
        // Qt hands a preparation an idle open connection when it has one, and opens another only
        // when it has none: preparations sent together open as many connections as there are
        // preparations (up to its limit per host), or none while one is still open.
        for (int i = 0; i < kPreparedConnections; ++i)
            m_network->connectToHostEncrypted(url.host(), quint16(url.port(443)), ssl);
    }
    if (!m_prepareAgain->isActive())
        m_prepareAgain->start();
}

void ApiServices::setPrepareInterval(std::chrono::milliseconds interval)
{
    m_prepareAgain->setInterval(interval);
}

QUrl ApiServices::buildUrl(const QString& baseUrl, const QString& path, const QueryParameters& query)
{
    QUrl url(baseUrl + path);
    if (!query.isEmpty()) {
        QUrlQuery merged(url); // keeps a query the path already carries
        for (const auto& [key, value] : query)
            merged.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)),
                                QString::fromLatin1(QUrl::toPercentEncoding(value)));
        url.setQuery(merged);
    }
    return url;
}

QCoro::Task<ApiServices::Exchange> ApiServices::send(Method method, QUrl url, QByteArray body)
{
    const AppConfig& config = AppConfig::current();
    QNetworkRequest request(url);
    request.setRawHeader("x-mx-transaction-id", config.transactionId.toUtf8());
    request.setRawHeader("x-mx-hash", config.hash.toUtf8());
    request.setRawHeader("x-mx-senderagent-id", config.senderAgentId.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // A stalled call ends like any other failure, so no loading overlay waits for ever.
    request.setTransferTimeout(config.requestTimeoutSeconds * 1000);
    m_interceptors.onRequest(request);

    ReplyPtr reply(Network::sendOnce(*m_network, request, method == Method::get ? "GET" : "POST", body));
    // Whether the whole body left: past that point a failure leaves the outcome unknown.
    const auto bodySent = std::make_shared<bool>(false);
    connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(), [bodySent](qint64 sent, qint64 total) {
        if (total > 0 && sent >= total)
            *bodySent = true;
    });
    co_await reply.get();

    Exchange out;
    out.status = statusOf(*reply);
    out.sent = Network::outcomeOf(*reply, *bodySent);
    if (reply->error() != QNetworkReply::NoError || out.status < 200 || out.status > 299) {
        m_interceptors.onError(*reply);
        co_return out;
    }
    m_interceptors.onResponse(*reply);
    out.ok = true;
    out.body = reply->readAll();
    co_return out;
}

QCoro::Task<std::optional<CommonResponseModel>> ApiServices::postReq(QString path, RequestBody body,
                                                                     std::optional<QString> applicationId,
                                                                     bool checkConnectivity)
{
    const PostOutcome outcome = co_await postReqWithStatus(std::move(path), std::move(body),
                                                           std::move(applicationId), checkConnectivity);
    co_return outcome.reply;
}

QCoro::Task<ApiServices::PostOutcome> ApiServices::postReqWithStatus(QString path, RequestBody body,
                                                                     std::optional<QString> applicationId,
                                                                     bool checkConnectivity)
{
    SessionManager& session = SessionManager::instance();
    const bool explicitId = applicationId.has_value();
    // co_await results go into named values: g++ 12 mishandles co_await inside larger expressions.
    std::optional<QString> id = applicationId;
    if (!explicitId)
        id = co_await session.getApplicationId();
    const std::optional<QString> baseUrl = baseUrlFor(id);

    if (checkConnectivity) {
        const bool online = co_await Utils::checkNetworkAvailability();
        if (!online)
            co_return PostOutcome{};
    }
    if (!explicitId) {
        id = co_await session.getApplicationId();
        if (!id) {
            Console::line(kNoApplicationId);
            co_return PostOutcome{};
        }
    }
    if (!baseUrl || baseUrl->isEmpty())
        co_return PostOutcome{};

    const Exchange reply = co_await send(Method::post, buildUrl(*baseUrl, path), body.bytes());
    if (!reply.ok || reply.body.trimmed().isEmpty())
        co_return PostOutcome{std::nullopt, reply.status, reply.sent};
    co_return PostOutcome{CommonResponseModel::fromJson(json::parseObject(reply.body)), reply.status,
                          reply.sent};
}

QCoro::Task<std::optional<CommonResponseModel>> ApiServices::getReq(QString path,
                                                                    QueryParameters queryParameters)
{
    const std::optional<QByteArray> body = co_await getBodyReq(std::move(path), std::move(queryParameters));
    if (!body)
        co_return std::nullopt;
    co_return CommonResponseModel::fromJson(json::parseObject(*body));
}

QCoro::Task<std::optional<QByteArray>> ApiServices::getBodyReq(QString path, QueryParameters queryParameters)
{
    SessionManager& session = SessionManager::instance();
    const std::optional<QString> firstId = co_await session.getApplicationId();
    const std::optional<QString> baseUrl = baseUrlFor(firstId);

    const bool online = co_await Utils::checkNetworkAvailability();
    if (!online)
        co_return std::nullopt;
    const std::optional<QString> id = co_await session.getApplicationId();
    if (!id) {
        Console::line(kNoApplicationId);
        co_return std::nullopt;
    }
    if (!baseUrl || baseUrl->isEmpty())
        co_return std::nullopt;

    const Exchange reply = co_await send(Method::get, buildUrl(*baseUrl, path, queryParameters), {});
    if (!reply.ok)
        co_return std::nullopt;
    if (reply.body.trimmed().isEmpty())
        throw ApiError(QStringLiteral("The server sent no body"));
    co_return reply.body;
}

QCoro::Task<std::optional<QByteArray>> ApiServices::bytesRequest(Method method, QString path,
                                                                 QueryParameters query, QByteArray body)
{
    SessionManager& session = SessionManager::instance();
    const bool online = co_await Utils::checkNetworkAvailability();
    if (!online)
        co_return std::nullopt;
    const std::optional<QString> id = co_await session.getApplicationId();
    if (!id) {
        Console::line(kNoApplicationId);
        co_return std::nullopt;
    }
    const std::optional<QString> lookupId = co_await session.getApplicationId();
    const std::optional<QString> baseUrl = baseUrlFor(lookupId);
    if (!baseUrl)
        throw ApiError(QStringLiteral("No back end is configured for this application id"));

    const Exchange reply = co_await send(method, buildUrl(*baseUrl, path, query), body);
    if (!reply.ok || reply.status != 200)
        co_return std::nullopt;
    co_return reply.body;
}

QCoro::Task<std::optional<QByteArray>> ApiServices::getBytesgetReq(QString path,
                                                                   QueryParameters queryParameters)
{
    return bytesRequest(Method::get, std::move(path), std::move(queryParameters), {});
}

QCoro::Task<std::optional<QByteArray>> ApiServices::getBytesPostReq(RequestBody body)
{
    return bytesRequest(Method::post, kAttachmentContentPath, {}, body.bytes());
}

QCoro::Task<std::optional<PrintGatewayReply>>
ApiServices::postReqForQXServices(QString url, PrintGatewayBody body, QString userId)
{
    const PrintGatewayOutcome outcome =
        co_await postForQXServicesOutcome(std::move(url), std::move(body), std::move(userId));
    if (outcome.timedOut)
        throw ApiTimeoutError(QStringLiteral("The print gateway did not answer within %1 seconds")
                                  .arg(AppConfig::current().printTimeoutSeconds));
    co_return outcome.reply;
}

QCoro::Task<ApiServices::PrintGatewayOutcome>
ApiServices::postForQXServicesOutcome(QString url, PrintGatewayBody body, QString userId)
{
    const bool online = co_await Utils::checkNetworkAvailability();
    if (!online)
        co_return PrintGatewayOutcome{};

    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("x-mx-userid", userId.toUtf8());
    m_interceptors.onRequest(request);

    QByteArray bytes = body.bytes();
    switch (body.kind()) {
    case PrintGatewayBody::Kind::form: {
        Network::FormBody form = Network::multipartForm(body.fields());
        request.setHeader(QNetworkRequest::ContentTypeHeader, form.contentType);
        bytes = std::move(form.bytes);
        break;
    }
    case PrintGatewayBody::Kind::json:
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        break;
    case PrintGatewayBody::Kind::text:
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain; charset=utf-8"));
        break;
    }
    ReplyPtr reply(Network::sendOnce(*m_network, request, "POST", bytes));
    const auto bodySent = std::make_shared<bool>(false);
    connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(), [bodySent](qint64 sent, qint64 total) {
        if (total > 0 && sent >= total)
            *bodySent = true;
    });

    PrintGatewayOutcome out;
    const int limitSeconds = AppConfig::current().printTimeoutSeconds;
    const bool finished = co_await qCoro(reply.get()).waitForFinished(std::chrono::seconds(limitSeconds));
    if (!finished) {
        reply->abort();
        out.timedOut = true;
        // Aborted after the body left, the print may have gone through.
        out.sent = *bodySent ? SendOutcome::unknown : Network::outcomeOf(*reply, false);
        co_return out;
    }
    out.sent = Network::outcomeOf(*reply, *bodySent);
    const int status = statusOf(*reply);
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        m_interceptors.onError(*reply);
        co_return out;
    }
    m_interceptors.onResponse(*reply);
    out.reply = PrintGatewayReply{status, reply->readAll()};
    co_return out;
}

#include "moc_ApiServices.cpp"
