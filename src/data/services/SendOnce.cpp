#include "data/services/SendOnce.h"

#include "data/services/RequestsUnderWay.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <cstring>
#include <memory>
#include <utility>

namespace {

int g_requestsUnderWay = 0;

// A request body that can be read once from its start and never rewound.
class OneShotBody final : public QIODevice {
public:
    OneShotBody(QByteArray bytes, QObject* parent) : QIODevice(parent), m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }

    qint64 size() const override { return m_bytes.size(); }
    // Qt rewinds a body only to send its request again.
    bool reset() override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, qint64(m_bytes.size()) - pos());
        if (n <= 0)
            return pos() >= m_bytes.size() ? -1 : 0;
        std::memcpy(data, m_bytes.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray m_bytes;
};

// A whole reply came back: no error, or only the one its HTTP status gives (Qt files 400 under
// protocol errors).
bool wholeReply(const QNetworkReply& reply, int status)
{
    const int error = reply.error();
    const bool statusError =
        (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
        (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError) ||
        error == QNetworkReply::ProtocolInvalidOperationError;
    return status > 0 && (error == QNetworkReply::NoError || statusError);
}

// A gateway's own failure (bad gateway, gateway time-out): the server behind it got the request
// and its answer never came through.
bool gatewayFailure(int status)
{
    return status == 502 || status == 504;
}

} // namespace

namespace Network {

SendOutcome outcomeOf(const QNetworkReply& reply, bool bodySent)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (gatewayFailure(status))
        return SendOutcome::unknown;
    if (wholeReply(reply, status))
        return SendOutcome::answered;
    // Qt asks to send again only a request that went out and got no reply byte.
    if (bodySent || status > 0 || reply.error() == QNetworkReply::ContentReSendError)
        return SendOutcome::unknown;
    return SendOutcome::notSent;
}

QNetworkReply* sendOnce(QNetworkAccessManager& network, QNetworkRequest request, const QByteArray& verb,
                        const QByteArray& body)
{
    auto* device = new OneShotBody(body, nullptr);
    // Streamed as it is: Qt's own copy of a buffered body could be rewound.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    // A redirect is the server's answer, not followed: Qt would take the request, its headers
    // (hash, credentials, user id) with it, to whatever host the server names, and turn a post
    // into a get.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network.sendCustomRequest(request, verb, device);
    device->setParent(reply); // the body lives as long as its reply
    // Counted until it finishes, or goes without finishing. Connected before any caller awaits
    // the reply, so the count has dropped by the time the caller's work goes on.
    ++g_requestsUnderWay;
    auto counted = std::make_shared<bool>(true);
    const auto done = [counted] {
        if (std::exchange(*counted, false))
            --g_requestsUnderWay;
    };
    QObject::connect(reply, &QNetworkReply::finished, reply, done);
    QObject::connect(reply, &QObject::destroyed, done);
    return reply;
}

int requestsUnderWay()
{
    return g_requestsUnderWay;
}

FormBody multipartForm(const QList<std::pair<QString, QString>>& fields)
{
    QByteArray random(36, Qt::Uninitialized);
    for (char& c : random)
        c = char(QRandomGenerator::global()->bounded(256));
    const QByteArray boundary = "boundary_.oOo._" + random.toBase64(QByteArray::Base64UrlEncoding);
    FormBody form;
    form.contentType = "multipart/form-data; boundary=\"" + boundary + '"';
    for (const auto& [name, value] : fields) {
        QString quoted = name;
        quoted.replace(QLatin1Char('"'), QLatin1String("%22"));
        form.bytes += "--" + boundary + "\r\n";
        form.bytes += "Content-Disposition: form-data; name=\"" + quoted.toUtf8() + "\"\r\n\r\n";
        form.bytes += value.toUtf8() + "\r\n";
    }
    form.bytes += "--" + boundary + "--\r\n";
    return form;
}

} // namespace Network
