/*
 * Answers print requests the way a print gateway or print service would, so a test can inspect
 * what a client sent and choose the reply. Both handlers take the same path: checkPrintHeaders
 * looks at the headers, the body is checked, append records it in the backend's store, and
 * printAnswer builds the reply. Recording comes before answering, so a request answered with
 * "failed" is still in the store, while a refused one is not. The replies are steered through the
 * same store areas that hold the recorded requests.
 */
#include "FakeBackend.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace fake {

// The named text fields of a multipart form, in the order they came (ClientRoutes.cpp).
std::optional<QList<QPair<QString, QString>>> formFields(const Request& request);

namespace {

// Compared as a whole list with the names received, so a missing, extra, repeated or swapped field
// is refused. The order of these entries is part of the check.
const QStringList kGatewayFields{"CaseId",      "AgentId",        "AccountGuid",      "Deployment",
                                 "PrintAction", "RequestTime",    "UserId",           "OrgId",
                                 "OrgGUID",     "SpecificSiteID", "SpecificCassetid", "SpecificSlideId"};

// Neither the gateway nor a print service is the back end: only the user id header of ours.
std::optional<Response> checkPrintHeaders(const Request& request)
{
    if (request.header("x-mx-userid").isEmpty())
        return Response::error(401, "x-mx-userid missing");
    for (const QByteArray& name : {QByteArray("x-mx-transaction-id"), QByteArray("x-mx-hash"),
                                   QByteArray("x-mx-senderagent-id"), QByteArray("authorization")})
        if (request.hasHeader(name))
            return Response::error(400,
                                   QStringLiteral("unexpected header %1").arg(QString::fromLatin1(name)));
    // An empty result means the headers pass; the handlers return anything else as the final
    // answer.
    return std::nullopt;
}

// The answer a print service or the gateway gives, as a test chose it ("success" by default).
Response printAnswer(const QString& answer)
{
    if (answer == "notjson")
        return Response::html("<html><body>Bad Gateway</body></html>");
    if (answer == "nostatus")
        return Response::json(QJsonObject{{"message", "queued"}});
    // The content type says JSON but the body has no bytes, unlike "nostatus", where valid JSON
    // lacks the "status" member.
    if (answer == "empty")
        return Response::text({}, 200, "application/json");
    // Other texts go out as the status itself: "failed" gives {"status":"failed"}.
    return Response::json(QJsonObject{{"status", answer.isEmpty() ? QString("success") : answer}});
}

void append(FakeBackend& backend, const QString& area, const QString& key, const QJsonValue& value)
{
    // The JSON values are copies, so the changed list goes back into the group and the group back
    // into the store. A missing area or key reads as empty and is created here; other members of
    // the group, such as "answer", stay.
    QJsonObject group = backend.store().value(area).toObject();
    QJsonArray list = group.value(key).toArray();
    list.append(value);
    group.insert(key, list);
    backend.store().insert(area, group);
}

} // namespace

// The print gateway ("printgateway/") and a print service ("printservice/<name>").
//
// Store "printGateway": "answer" (status to answer, or notjson/nostatus/empty), "forms" (each
// accepted form as an object, fields checked in order). Store "printService": "failing" (commands
// answered "failed"), "commands" (every command received, in order).
void installPrintRoutes(FakeBackend& backend)
{
    backend.rawRoute(
        "POST", "/printgateway/api/corvadesktop/grossingprocess", [&backend](const Request& request) {
            if (auto refused = checkPrintHeaders(request))
                return *refused;
            const auto fields = formFields(request);
            if (!fields)
                return Response::error(415, "multipart/form-data expected");
            // QJsonObject sorts its keys and holds one value per name, so the names are also kept
            // in a list to check order and repeats.
            QStringList names;
            QJsonObject form;
            for (const auto& [name, value] : *fields) {
                names.append(name);
                form.insert(name, value);
            }
            if (names != kGatewayFields)
                return Response::error(400, "fields out of order: " + names.join(','));
            if (form.value("UserId").toString().toLatin1() != request.header("x-mx-userid"))
                return Response::error(400, "UserId differs from x-mx-userid");
            static const QStringList actions{"print Cassette", "print Jar", "print slide"};
            if (!actions.contains(form.value("PrintAction").toString()))
                return Response::error(400, "unknown PrintAction");
            // The fraction has three or six digits: "12:30:05.123" and "12:30:05.123456" match,
            // "12:30:05.1234" does not.
            static const QRegularExpression time(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}(\d{3})?$)");
            if (!time.match(form.value("RequestTime").toString()).hasMatch())
                return Response::error(400, "bad RequestTime");
            append(backend, "printGateway", "forms", form);
            return printAnswer(backend.store().value("printGateway").toObject().value("answer").toString());
        });

    backend.prefixRoute(
        "POST", "/printservice/",
        [&backend](const Request& request) {
            if (auto refused = checkPrintHeaders(request))
                return *refused;
            if (!request.header("content-type").startsWith("application/json"))
                return Response::error(415, "content type application/json expected");
            const QString command = QString::fromUtf8(request.body);
            static const QRegularExpression form(
                R"(^corva://(\d+) print (?:cassette \d+ [^`\x00-\x1f]+(?:`[^`\x00-\x1f]+)?|jar \d+(?: [^\x00-\x1f]+)?)$)");
            const auto match = form.match(command);
            if (!match.hasMatch())
                return Response::error(400, "not a print command");
            if (match.captured(1).toLatin1() != request.header("x-mx-userid"))
                return Response::error(400, "user id differs from x-mx-userid");
            append(backend, "printService", "commands", command);
            // A command fails when its full text equals an entry of the list. Otherwise the null
            // text passed on makes printAnswer reply "success".
            const QJsonArray failing =
                backend.store().value("printService").toObject().value("failing").toArray();
            return printAnswer(failing.contains(command) ? QString("failed") : QString());
        },
        false);
}

} // namespace fake
