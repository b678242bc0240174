/*
 * Answers requests that exercise the client's reply handling: the caller names the answer it wants
 * and gets that envelope, error or odd body, with its own input echoed on success. Stored bytes
 * come back from the backend's shared store, where they sit as base64 text. The print route
 * instead checks headers, sorts the body into form, JSON or text, and reports what it understood.
 * installClientRoutes() fills the store and registers the handlers; the byte handler reads the
 * store at request time, so later changes there show up.
 */
#include "FakeBackend.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace fake {

namespace {

// The answer a client-test route gives, chosen by the caller through "answer".
Response envelopeAnswer(const QString& answer, const QJsonValue& echo)
{
    if (answer == "failure")
        return failure("Case not found", 400);
    if (answer == "nocontent")
        return noContent();
    if (answer == "nobody")
        return Response::text({}, 204, {});
    if (answer == "created")
        return Response::json(envelope("Success", "Created", echo, 201), 201);
    if (answer == "servererror")
        return Response::error(500, "Internal Server Error");
    if (answer == "notjson")
        return Response::text("<html>Service Unavailable</html>", 200, "text/html");
    // A name not listed above ends here too, so a request without "answer" is a plain success.
    return ok(echo);
}

Response attachment(FakeBackend& backend, const QString& name)
{
    const QJsonValue stored = backend.store()["attachments"].toObject().value(name);
    // A name the store does not hold gives an undefined value, so an unknown file is answered with
    // an empty 204 and not with an error.
    if (!stored.isString())
        return Response::text({}, 204, {});
    return Response::text(QByteArray::fromBase64(stored.toString().toLatin1()), 200,
                          "application/octet-stream");
}

} // namespace

// The named text fields of a multipart form, in the order they came.
std::optional<QList<QPair<QString, QString>>> formFields(const Request& request)
{
    static const QRegularExpression boundaryRe(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const auto match = boundaryRe.match(QString::fromLatin1(request.header("content-type")));
    if (!request.header("content-type").startsWith("multipart/form-data") || !match.hasMatch())
        return std::nullopt;
    const QByteArray delimiter = "--" + match.captured(1).toLatin1();
    static const QRegularExpression nameRe(QStringLiteral("name=\"([^\"]*)\""));
    QList<QPair<QString, QString>> fields;
    QList<QByteArray> parts;
    // A part is the text between two delimiters, so the closing one ends the last part and nothing
    // after it is read. A body without a delimiter gives an empty list, not nullopt.
    qsizetype from = request.body.indexOf(delimiter);
    while (from >= 0) {
        from += delimiter.size();
        const qsizetype next = request.body.indexOf(delimiter, from);
        if (next < 0)
            break;
        parts.append(request.body.mid(from, next - from));
        from = next;
    }
    for (const QByteArray& part : parts) {
        const qsizetype split = part.indexOf("\r\n\r\n");
        if (split < 0)
            return std::nullopt;
        const QString head = QString::fromUtf8(part.left(split));
        QByteArray value = part.mid(split + 4);
        // The line break in front of the next delimiter is not part of the value. One is cut, so
        // "hi\r\n" becomes "hi", while a line break of the value's own stays.
        if (value.endsWith("\r\n"))
            value.chop(2);
        const auto name = nameRe.match(head);
        if (!name.hasMatch())
            return std::nullopt;
        fields.append({name.captured(1), QString::fromUtf8(value)});
    }
    return fields;
}

// Routes of the back-end client itself: envelope answers of every kind, byte downloads and the
// print gateway's post.
void installClientRoutes(FakeBackend& backend)
{
    // Replaces the whole "attachments" object. The bytes are kept as base64 because a JSON text
    // cannot carry raw bytes; attachment() decodes them.
    backend.store()["attachments"] =
        QJsonObject{{"gross_photo_1.jpg",
                     QString::fromLatin1(QByteArray("\xFF\xD8\xFF\xE0 fake jpeg \x00\x01", 16).toBase64())}};

    backend.route("POST", "/api/v1/clienttest/envelope", [](const Request& request) {
        const QJsonValue body = request.jsonValue();
        if (!body.isObject() && !body.isArray())
            return Response::error(400, "body must be JSON");
        // An array passes the check above but becomes an empty object here, so it is always echoed
        // as a success.
        return envelopeAnswer(body.toObject().value("answer").toString(), body);
    });
    backend.route("GET", "/api/v1/clienttest/envelope", [](const Request& request) {
        QJsonObject query;
        for (const auto& [key, value] : request.query.queryItems(QUrl::FullyDecoded))
            query.insert(key, value);
        return envelopeAnswer(query.value("answer").toString(), query);
    });
    backend.route("GET", "/api/v1/clienttest/bytes", [&backend](const Request& request) {
        return attachment(backend, request.query.queryItemValue("name", QUrl::FullyDecoded));
    });

    // Attachment content ("api/v2/getattachmentcontent") is served by the master-data routes,
    // which also hand out the files stored here under "attachments".

    // The print gateway is not the back end: it wants the user id header and nothing else of ours.
    backend.rawRoute("POST", "/printgateway/print", [](const Request& request) {
        if (request.header("x-mx-userid").isEmpty())
            return Response::error(401, "x-mx-userid missing");
        for (const QByteArray& name :
             {QByteArray("x-mx-transaction-id"), QByteArray("x-mx-hash"), QByteArray("x-mx-senderagent-id")})
            if (request.hasHeader(name))
                return Response::error(400,
                                       QStringLiteral("unexpected header %1").arg(QString::fromLatin1(name)));
        QJsonObject content;
        // A multipart body that cannot be read gives nullopt, fits neither of the branches below
        // and ends in 415.
        if (const auto fields = formFields(request)) {
            QJsonArray names;
            QJsonObject values;
            for (const auto& [name, value] : *fields) {
                // A repeated field is listed each time in "fields", while "values" keeps its last
                // text: a=1 and a=2 give ["a","a"] and {"a":"2"}.
                names.append(name);
                values.insert(name, value);
            }
            content = {{"kind", "form"}, {"fields", names}, {"values", values}};
        } else if (request.header("content-type").startsWith("application/json") &&
                   request.json().size() > 0) {
            // An empty object fails the size test above and is answered with 415.
            content = {{"kind", "json"}, {"fields", QJsonArray::fromStringList(request.bodyKeys())}};
        } else if (request.header("content-type").startsWith("text/plain")) {
            content = {{"kind", "text"}, {"text", QString::fromUtf8(request.body)}};
        } else {
            return Response::error(415, "unsupported body");
        }
        return Response::json(QJsonObject{{"status", "success"}, {"content", content}});
    });
}

} // namespace fake
