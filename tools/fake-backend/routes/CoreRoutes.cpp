#include "FakeBackend.h"

namespace fake {

// Routes that only exist to exercise the client and the transport.
void installCoreRoutes(FakeBackend& backend)
{
    backend.rawRoute("GET", "/health", [](const Request&) { return Response::text("ok"); });
    backend.route("POST", "/api/v1/echo", [](const Request& request) { return ok(request.jsonValue()); });
    backend.route("GET", "/api/v1/echo", [](const Request& request) {
        QJsonObject query;
        for (const auto& [key, value] : request.query.queryItems(QUrl::FullyDecoded))
            query.insert(key, value);
        return ok(query);
    });
}

} // namespace fake
