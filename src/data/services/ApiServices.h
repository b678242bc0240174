#pragma once

// The one client through which the application reaches the back end and the print gateway.
// Repositories hand it a relative path and a body and get the response envelope, raw bytes or,
// for the print gateway, the raw reply. An HTTP failure (no connection, a status outside 200 to
// 299, a time-out, a refused certificate) gives no value; only the errors named below are thrown.

#include "data/models/CommonResponseModel.h"
#include "data/models/OrderedJson.h"
#include "data/services/AppInterceptors.h"
#include "data/services/SendOnce.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

class QNetworkAccessManager;
class QTimer;

// Query items in the order given; keys and values are percent-encoded when the URL is built.
using QueryParameters = QList<std::pair<QString, QString>>;

// A JSON request body: an object, a list, or an object whose key order matters.
class RequestBody {
public:
    RequestBody(const QJsonObject& object);
    RequestBody(const QJsonArray& array);
    RequestBody(const OrderedJson& json);
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// A print-gateway body: a multipart form of named text fields (in order), a JSON map, or plain text.
class PrintGatewayBody {
public:
    enum class Kind { form, json, text };
    using Fields = QList<std::pair<QString, QString>>;

    static PrintGatewayBody form(Fields fields);
    static PrintGatewayBody json(const OrderedJson& json);
    static PrintGatewayBody text(const QString& text);
    // A print service's plain-text command, sent as the services expect it: as "application/json".
    static PrintGatewayBody command(const QString& command);

    Kind kind() const { return m_kind; }
    const Fields& fields() const { return m_fields; }
    const QByteArray& bytes() const { return m_bytes; }

private:
    Kind m_kind = Kind::json;
    Fields m_fields;
    QByteArray m_bytes;
};

// The print gateway's reply as it came; callers read "status" and "content" from its text.
struct PrintGatewayReply {
    int statusCode = 0;
    QByteArray body;
    QString text() const { return QString::fromUtf8(body); }
};

// Raised where the client does not answer with "no value": a byte download for an application id
// the settings do not list, a back-end GET whose reply has no body.
class ApiError : public std::runtime_error {
public:
    explicit ApiError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The print gateway did not answer within its limit.
class ApiTimeoutError : public ApiError {
public:
    using ApiError::ApiError;
};

class ApiServices : public QObject {
    Q_OBJECT
public:
    static ApiServices& instance();

    static inline const QString kAttachmentContentPath = QStringLiteral("api/v2/getattachmentcontent");
    static inline const QString kNoApplicationId =
        QStringLiteral("Runtime Error: Application Id not yet initialized!");

    // POST of a JSON body to base URL + path. `applicationId` wins over the session's id (sign-in
    // uses it before the id is stored); `checkConnectivity` false skips the network check.
    // Throws JsonReadError when a 2xx reply carries a body that is not a JSON object.
    QCoro::Task<std::optional<CommonResponseModel>>
    postReq(QString path, RequestBody body, std::optional<QString> applicationId = std::nullopt,
            bool checkConnectivity = true);
    // The same POST, also giving the HTTP status that came back (0 when none did), for callers
    // whose console line must tell a refused reply from a failed one.
    struct PostOutcome {
        std::optional<CommonResponseModel> reply;
        int httpStatus = 0;
        SendOutcome sent = SendOutcome::notSent;
        bool unknown() const { return sent == SendOutcome::unknown; }
    };
    QCoro::Task<PostOutcome> postReqWithStatus(QString path, RequestBody body,
                                               std::optional<QString> applicationId = std::nullopt,
                                               bool checkConnectivity = true);
    // GET of base URL + path with the query items (the path may carry its own query).
    // Throws ApiError when a 2xx reply has no body.
    QCoro::Task<std::optional<CommonResponseModel>> getReq(QString path,
                                                           QueryParameters queryParameters = {});
    // The same GET, giving the reply's bytes unread (large lists read them with their own reader).
    QCoro::Task<std::optional<QByteArray>> getBodyReq(QString path, QueryParameters queryParameters = {});
    // The reply's bytes, only for status 200. Throws ApiError for an unlisted application id.
    QCoro::Task<std::optional<QByteArray>> getBytesgetReq(QString path, QueryParameters queryParameters = {});
    QCoro::Task<std::optional<QByteArray>> getBytesPostReq(RequestBody body);
    // POST to an absolute print-gateway URL with only "x-mx-userid"; not a back-end call.
    // Throws ApiTimeoutError when the whole exchange takes longer than the print limit.
    QCoro::Task<std::optional<PrintGatewayReply>> postReqForQXServices(QString url, PrintGatewayBody body,
                                                                       QString userId);
    // The same POST, telling how far it got instead of raising the time-out: a print whose
    // request went out without a whole reply may have printed.
    struct PrintGatewayOutcome {
        std::optional<PrintGatewayReply> reply; // a 2xx reply
        SendOutcome sent = SendOutcome::notSent;
        bool timedOut = false;
    };
    QCoro::Task<PrintGatewayOutcome> postForQXServicesOutcome(QString url, PrintGatewayBody body,
                                                              QString userId);

    // Opens connections to each back end the settings list, as many as Qt uses to one host, so
    // that the requests a scan sends together do not wait for TLS handshakes. Sends no request.
    // Once called, it repeats every so often while the application runs, so that Qt does not drop
    // the unused connections (it does after two idle minutes) and opens them again once the server
    // has closed them.
    void prepareConnections();
    static constexpr int kPreparedConnections = 6;
    static constexpr std::chrono::milliseconds kPrepareAgainEvery = std::chrono::seconds(30);
    void setPrepareInterval(std::chrono::milliseconds interval);

    // Base URL followed directly by the path, nothing inserted or removed between them; the
    // query items are appended encoded.
    static QUrl buildUrl(const QString& baseUrl, const QString& path, const QueryParameters& query = {});

private:
    explicit ApiServices(QObject* parent);
    ~ApiServices() override;

    struct Exchange;
    enum class Method { get, post };
    QCoro::Task<Exchange> send(Method method, QUrl url, QByteArray body);
    QCoro::Task<std::optional<QByteArray>> bytesRequest(Method method, QString path, QueryParameters query,
                                                        QByteArray body);

    std::unique_ptr<QNetworkAccessManager> m_network;
    QTimer* m_prepareAgain = nullptr;
    AppInterceptors m_interceptors;
};
