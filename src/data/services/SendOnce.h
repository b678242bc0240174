#pragma once

// Every request leaves the workstation at most once. Qt's HTTP layer sends a request again, on
// its own, when the connection closes before any reply byte came (a lost reply): a save, an
// audit or a sign-in code exchange would then be applied twice or more. The only hook Qt offers
// before such a resend is rewinding the request's body: a body that refuses to rewind makes the
// resend fail with QNetworkReply::ContentReSendError instead, so a lost reply is a failure like
// any other. A GET goes the same way with an empty body (it goes out with "Content-Length: 0").

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

// How far a request got: answered (a whole reply came back, whatever its status); failed before
// the request was fully sent (nothing reached the server); or unknown: the request went out and no
// usable reply came (a time-out, a cut reply, a connection closed after the body, a gateway's 502
// or 504), so the server may have applied it.
enum class SendOutcome { answered, notSent, unknown };

namespace Network {

// How far a finished reply's request got; `bodySent` tells whether its whole body left.
SendOutcome outcomeOf(const QNetworkReply& reply, bool bodySent);

// Sends `verb` with `body` through `network`; the caller owns the reply.
QNetworkReply* sendOnce(QNetworkAccessManager& network, QNetworkRequest request, const QByteArray& verb,
                        const QByteArray& body = {});

// A multipart/form-data body of named text fields, in the order given.
struct FormBody {
    QByteArray contentType; // "multipart/form-data; boundary=\"…\""
    QByteArray bytes;
};
FormBody multipartForm(const QList<std::pair<QString, QString>>& fields);

} // namespace Network
