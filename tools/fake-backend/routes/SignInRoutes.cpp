/*
 * Plays the identity provider and the per-tenant back end that a desktop client signs in against.
 * A browser sign-in goes through authorize, which issues a one-time code, and then token, which
 * checks the code's redirect URI and PKCE verifier and hands out a token naming the user. A
 * separate client-credentials token opens the user record, whose registrations come from the
 * account fixture. The tenant routes then find the user by e-mail or QR key and serve settings,
 * templates and agents. Codes and client tokens live in one shared Provider, fixture data in one
 * shared SignInData, and whatever tests may change or inspect in the backend's store.
 */
#include "FakeBackend.h"
#include "routes/MasterDataRoutes.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSet>
#include <memory>

namespace fake {

// The OAuth provider (authorize, token, client credentials, sign-out), the account service's user
// record, and each tenant's sign-in, configuration, audit and case-type routes.
//
// Knobs a test may put into store(): "oauth.browserUser" (the e-mail the browser is signed in
// with, whatever the login hint), "oauth.deny" (the user refuses: the redirect carries an error),
// "oauth.omitEmail" (the access token has no e-mail claim). The comment templates are in
// "signin/templates" ({"<organisation id>": {"<type>": [templates]}}), for a test to change.
namespace {

// The only challenge method authorize accepts; token always compares against a SHA-256 hash, so
// the two must change together.
const QByteArray kPkceMethod = "S256";

// Makes authorization codes, client tokens and refresh tokens. 24 bytes give exactly 32 Base64
// characters, and the URL-safe alphabet lets a code travel in a redirect without being escaped.
QString randomText()
{
    QByteArray bytes(24, Qt::Uninitialized);
    // Fills each byte, which the array above left uninitialised; bounded(256) yields 0 to 255.
    for (char& c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// PKCE and JWT both call for this unpadded, URL-safe form. A SHA-256 hash of 32 bytes becomes 43
// characters; with padding it would be 44 and would never match a client's challenge.
QByteArray b64url(const QByteArray& data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString param(const QUrlQuery& query, const QString& name)
{
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

// Forms write a space as '+', which QUrlQuery leaves alone, so it is replaced before parsing. A
// real plus sign arrives as %2B and is decoded only later, in param(), so it survives: "a+b%2Bc"
// reads as "a b+c".
QUrlQuery formBody(const Request& request)
{
    QByteArray body = request.body;
    body.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(body));
}

// Loopback redirect URIs are registered without their port (any port of the desktop client).
bool registeredRedirect(const QString& uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    const QString host = url.host();
    return url.isValid() && url.scheme() == QLatin1String("http") &&
           (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
            host == QLatin1String("::1")) &&
           url.port() > 0 && url.path() == QLatin1String("/auth") && !url.hasQuery() && !url.hasFragment();
}

// Expects a URI that registeredRedirect() has accepted. Only the values are percent-encoded, so
// keys must be plain names: code "abc" and state "x y" give "?code=abc&state=x%20y". With an empty
// list the URI comes back without a query.
QByteArray withParams(const QString& uri, const QList<QPair<QString, QString>>& params)
{
    QByteArray out = QUrl(uri).toEncoded();
    char sep = '?';
    for (const auto& [key, value] : params) {
        out += sep + key.toUtf8() + '=' + QUrl::toPercentEncoding(value);
        sep = '&';
    }
    return out;
}

// OAuth clients look for a top-level "error" member, so this does not use the form of
// Response::error().
Response oauthError(int status, const QString& error)
{
    return Response::json(QJsonObject{{"error", error}}, status);
}

// For failures where the redirect URI cannot be used, so the browser shows the message itself. The
// message is escaped because it is placed in markup.
Response htmlError(int status, const QString& message)
{
    return Response::html("<html><body><h1>" + message.toHtmlEscaped().toUtf8() + "</h1></body></html>",
                          status);
}

// One instance is shared by the provider's routes, which is how a code or token issued by one
// request is known to the next. Both are held in memory only and start empty with each
// installation.
struct Provider {
    QJsonObject settings; // the oauth.json fixture
    // What authorize saw and token must see again: the user the code stands for, the PKCE
    // challenge to be met and the redirect URI to be repeated.
    struct Grant {
        QString email;
        QString challenge;
        QString redirectUri;
    };
    QHash<QString, Grant> codes;
    QSet<QString> clientTokens;

    QString clientId() const { return settings.value("clientId").toString(); }
    QString clientSecret() const { return settings.value("clientSecret").toString(); }

    // E-mail case is ignored. An unknown e-mail gives an empty object, which callers test with
    // isEmpty().
    QJsonObject account(const QString& email) const
    {
        for (const QJsonValue& a : settings.value("accounts").toArray())
            if (a.toObject().value("email").toString().compare(email, Qt::CaseInsensitive) == 0)
                return a.toObject();
        return {};
    }

    // Builds header.payload.signature. The signature is a fixed text, not computed from the other
    // two parts, so the token suits a client that reads the claims without verifying them. The
    // expiry lies far in the future, so it does not run out during a test.
    QString jwt(const QString& email, bool withEmail) const
    {
        QJsonObject payload{{"sub", email.isEmpty() ? QStringLiteral("unknown") : email},
                            {"aud", clientId()},
                            {"iss", "https://fake-identity.example"},
                            {"exp", qint64(4102444800)}};
        // Without the claim the token stays well formed; the address is then still found in "sub".
        if (withEmail)
            payload.insert("email", email);
        const QByteArray header = b64url(R"({"alg":"HS256","typ":"JWT"})");
        return QString::fromLatin1(header + '.' +
                                   b64url(QJsonDocument(payload).toJson(QJsonDocument::Compact)) + '.' +
                                   b64url("fake-signature"));
    }
};

Response authorize(Provider& provider, FakeBackend& backend, const Request& request)
{
    const QUrlQuery& q = request.query;
    // Client and redirect URI are checked first and answered with a page, because nothing may be
    // sent to a URI that has not been accepted. From there on each refusal goes back to the client
    // through the redirect.
    if (param(q, "client_id") != provider.clientId())
        return htmlError(400, "Unknown client");
    const QString redirectUri = param(q, "redirect_uri");
    if (!registeredRedirect(redirectUri))
        return htmlError(400, "Redirect URI not registered");
    const QString state = param(q, "state");
    // Collects the parameters of the one redirect this request ends in, whether refusal or
    // success; refuse() appends to it by reference.
    QList<QPair<QString, QString>> back;
    auto refuse = [&](const QString& error) {
        back.append({"error", error});
        // The state is returned unchanged so the client can match the answer to its request; it is
        // left out when none was sent.
        if (!state.isEmpty())
            back.append({"state", state});
        return Response::redirect(withParams(redirectUri, back));
    };
    if (param(q, "response_type") != QLatin1String("code"))
        return refuse("unsupported_response_type");
    // A sign-in without PKCE is refused here, so each stored grant has a challenge for token to
    // check.
    if (param(q, "code_challenge").isEmpty() || param(q, "code_challenge_method").toLatin1() != kPkceMethod)
        return refuse("invalid_request");
    if (backend.store().value("oauth.deny").toBool())
        return refuse("access_denied");

    // The user signs in on the provider's page; by default as the login hint.
    QString email = backend.store().value("oauth.browserUser").toString();
    // The store's browser user takes precedence over the hint, which lets a test sign in as
    // someone other than the user the client asked for.
    if (email.isEmpty())
        email = param(q, "login_hint");
    const QJsonObject account = provider.account(email);
    if (account.isEmpty())
        return refuse("access_denied");
    email = account.value("email").toString();

    const QString code = randomText();
    // The redirect URI is kept as decoded text, and token compares it character by character with
    // the one sent there.
    provider.codes.insert(code, {email, param(q, "code_challenge"), redirectUri});
    back.append({"code", code});
    if (!state.isEmpty())
        back.append({"state", state});
    return Response::redirect(withParams(redirectUri, back));
}

Response token(Provider& provider, FakeBackend& backend, const Request& request)
{
    if (!request.header("content-type").startsWith("application/x-www-form-urlencoded"))
        return oauthError(400, "invalid_request");
    const QUrlQuery form = formBody(request);
    // Both kinds of grant carry the client id and secret in the form body, so they are read once;
    // what a mismatch means is decided in each branch.
    const bool clientOk = param(form, "client_id") == provider.clientId() &&
                          param(form, "client_secret") == provider.clientSecret();

    // Client credentials are announced in the URL's query, with the scope beside them, whereas the
    // code exchange below puts its grant_type in the form. Hence the query is looked at first, and
    // a request without that value there is treated as a code exchange.
    if (param(request.query, "grant_type") == QLatin1String("client_credentials")) {
        if (!clientOk)
            return oauthError(401, "invalid_client");
        if (param(request.query, "scope") !=
            QStringLiteral("target-entity:") + provider.settings.value("entityId").toString())
            return oauthError(400, "invalid_scope");
        const QString accessToken = randomText();
        // Remembered so that userInfo() accepts it. The set is not pruned, so the token stays
        // valid there for as long as the provider lives, whatever expires_in says.
        provider.clientTokens.insert(accessToken);
        return Response::json(
            QJsonObject{{"access_token", accessToken}, {"token_type", "Bearer"}, {"expires_in", 3600}});
    }

    // The code exchange needs the credentials twice, in the form and in this header. Basic
    // authentication uses ordinary padded Base64, so b64url() would not do here.
    const QByteArray basic =
        "Basic " + (provider.clientId() + ':' + provider.clientSecret()).toUtf8().toBase64();
    if (!clientOk || request.header("authorization") != basic)
        return oauthError(401, "invalid_client");
    if (param(form, "grant_type") != QLatin1String("authorization_code"))
        return oauthError(400, "unsupported_grant_type");
    const QString code = param(form, "code");
    if (!provider.codes.contains(code))
        return oauthError(400, "invalid_grant");
    // Removed before the remaining checks, so an exchange that fails on the redirect URI or the
    // verifier uses the code up as well, and the client has to authorize again.
    const Provider::Grant grant = provider.codes.take(code); // a code is good for one exchange
    if (param(form, "redirect_uri") != grant.redirectUri)
        return oauthError(400, "invalid_grant");
    const QByteArray verifier = param(form, "code_verifier").toLatin1();
    // Repeats the client's S256 step: hash the verifier, encode it, and compare with the challenge
    // stored by authorize. Only the program that began the sign-in knows the verifier.
    if (verifier.isEmpty() ||
        b64url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)) != grant.challenge.toLatin1())
        return oauthError(400, "invalid_grant");
    // Read at exchange time, so a test may set the knob after the browser step.
    const bool withEmail = !backend.store().value("oauth.omitEmail").toBool();
    return Response::json(QJsonObject{{"access_token", provider.jwt(grant.email, withEmail)},
                                      {"refresh_token", randomText()},
                                      {"token_type", "Bearer"},
                                      {"expires_in", 3600}});
}

Response logout(Provider& provider, const Request& request)
{
    // As in authorize, the client and the redirect URI must pass before anything is sent there.
    // Signing out changes nothing in the provider: issued codes and client tokens remain as they
    // were.
    if (param(request.query, "client_id") != provider.clientId())
        return htmlError(400, "Unknown client");
    const QString redirectUri = param(request.query, "post_logout_redirect_uri");
    if (!registeredRedirect(redirectUri))
        return htmlError(400, "Redirect URI not registered");
    QList<QPair<QString, QString>> back;
    if (const QString state = param(request.query, "state"); !state.isEmpty())
        back.append({"state", state});
    return Response::redirect(withParams(redirectUri, back));
}

Response userInfo(Provider& provider, const Request& request)
{
    if (request.header("x-mx-request-id") != "1234")
        return Response::error(400, "missing x-mx-request-id");
    const QByteArray auth = request.header("authorization");
    // Only tokens from the client-credentials grant are in the set, so the user's own JWT from the
    // code exchange gets a 401. The 7 is the length of "Bearer " with its space.
    if (!auth.startsWith("Bearer ") || !provider.clientTokens.contains(QString::fromLatin1(auth.mid(7))))
        return Response::error(401, "invalid token");
    const QString encoded = request.path.mid(QStringLiteral("/api/v1/user/info/").size());
    const QString email = QUrl::fromPercentEncoding(encoded.toUtf8());
    const QJsonObject account = provider.account(email);
    if (account.isEmpty())
        return Response::error(404, "user not found");
    QJsonObject user{{"email", account.value("email")},
                     {"fullName", account.value("name")},
                     {"registrations", account.value("registrations")}};
    return Response::json(QJsonObject{{"user", user}});
}

// The device's description that both sign-in calls send after their own members. The order counts,
// as the list goes to requireKeysInOrder().
const QStringList kIdentityKeys{"deviceId",    "androidVersion", "deviceName", "workstationId",
                                "controlScan", "appVersion",     "ipAddress",  "sourceApp"};

// Returns the refusal to send, or nullopt when the handler may go on. The leading keys are the
// call's own members, which come before the shared ones: loginType and loginId for the e-mail
// sign-in, commonKey for the QR code.
std::optional<Response> checkIdentity(const Request& request, const QStringList& leading)
{
    if (auto rejected = FakeBackend::requireKeysInOrder(request, leading + kIdentityKeys))
        return rejected;
    const QJsonObject body = request.json();
    // Comparing as QJsonValue checks the type along with the text, so a number in either place is
    // refused.
    if (body.value("appVersion") != QJsonValue("1.0.0") ||
        body.value("sourceApp") != QJsonValue("QuorvexPlus"))
        return Response::error(400, "unexpected appVersion or sourceApp");
    for (const QString& key : kIdentityKeys)
        if (!body.value(key).isString())
            return Response::error(400, QStringLiteral("%1 must be a text").arg(key));
    return std::nullopt;
}

QJsonArray usersOf(const QJsonObject& tenant)
{
    return tenant.value("users").toArray();
}

// Fixture data read by the tenants' handlers, which share one instance through a shared pointer
// and do not change it.
struct SignInData {
    QJsonObject organizations;
    QJsonArray caseTypeConfigs;
    QJsonObject printing;
};

const QString kTemplates = QStringLiteral("signin/templates");

QString compactText(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Registers one tenant's routes under its path prefix, which keeps equal paths of different
// tenants apart. The handlers outlive this call, so they own a copy of the tenant or a share of
// the data; the backend is held by reference and must outlive them.
void installTenant(FakeBackend& backend, const QString& applicationId, const QJsonObject& tenant,
                   std::shared_ptr<SignInData> data)
{
    const QString prefix = tenant.value("pathPrefix").toString();

    backend.route("POST", prefix + "/api/v2/loggedinuserdetails", [tenant](const Request& request) {
        if (auto rejected = checkIdentity(request, {"loginType", "loginId"}))
            return *rejected;
        const QJsonObject body = request.json();
        if (body.value("loginType") != QJsonValue("emailId"))
            return Response::error(400, "loginType must be emailId");
        const QString loginId = body.value("loginId").toString();
        QJsonArray found;
        // Gathers all users with this e-mail, ignoring case, so one address with two user records
        // yields two entries.
        for (const QJsonValue& u : usersOf(tenant))
            if (u.toObject().value("email").toString().compare(loginId, Qt::CaseInsensitive) == 0)
                found.append(u);
        if (found.isEmpty())
            return failure("User not found in this application", 404);
        return ok(QJsonObject{{"UserInformations", found}});
    });

    backend.route("POST", prefix + "/api/v2/loginusingqr", [tenant](const Request& request) {
        if (auto rejected = checkIdentity(request, {"commonKey"}))
            return *rejected;
        const QString key = request.json().value("commonKey").toString();
        // Unlike the e-mail, the key must match exactly, and the first user who has it is the only
        // one returned, in the same list form as the e-mail sign-in.
        for (const QJsonValue& u : usersOf(tenant))
            if (u.toObject().value("commonKey").toString() == key)
                return ok(QJsonObject{{"UserInformations", QJsonArray{u}}});
        return failure("Invalid QR code", 404);
    });

    backend.route(
        "POST", prefix + "/api/v1/microtomy/recordaudit", [&backend, applicationId](const Request& request) {
            const QStringList keys{"caseId",     "userId",          "reason",        "actionDetails",
                                   "auditType",  "caseStatus",      "materialId",    "materialType",
                                   "overridden", "actionPerformed", "workStationId", "previousState"};
            if (auto rejected = FakeBackend::requireKeysInOrder(request, keys))
                return *rejected;
            const QJsonObject body = request.json();
            if (!body.value("caseId").isDouble() || !body.value("materialId").isDouble() ||
                body.value("auditType") != QJsonValue("cases") ||
                body.value("overridden") != QJsonValue(true))
                return Response::error(400, "audit record is not as expected");
            // The array is a copy, so the new record reaches the store only through the insert
            // below. Records stay in the order they arrive, and a test can read them there.
            QJsonArray audits = backend.store().value("signin.audits").toArray();
            QJsonObject stored = body;
            // All tenants write to the same list; this added member tells whose record it is.
            stored.insert("applicationId", applicationId);
            audits.append(stored);
            backend.store().insert("signin.audits", audits);
            return ok(QJsonValue(QJsonValue::Null), "Audit recorded");
        });

    // The first tenant's master data is served by the master-data routes (seeded below).
    if (!prefix.isEmpty()) {
        backend.route("POST", prefix + "/api/v2/masterdata/getmxextattr", [data](const Request& request) {
            const QJsonArray body = request.jsonValue().toArray();
            // Exactly two requests are expected, module settings first and the station selection
            // second, and the position decides which name is required.
            if (body.size() != 2)
                return Response::error(400, "expected two attribute requests");
            const QStringList names{"QuorvexPlus.ModuleSettings", "QuorvexPlus.SelectProcessConfig"};
            QJsonArray content;
            for (int i = 0; i < 2; ++i) {
                const QJsonObject item = body.at(i).toObject();
                if (item.keys().size() != 3 || !item.value("entityId").isDouble() ||
                    item.value("extAttrName") != QJsonValue(names[i]) ||
                    item.value("extAttrType") != QJsonValue("2"))
                    return Response::error(400,
                                           QStringLiteral("attribute request %1 is not as expected").arg(i));
                // The organisations fixture is keyed by the id as text, so entityId 1001 is looked
                // up as "1001". An unknown id finds neither attribute, and the answer is an empty
                // list.
                const QString org = QString::number(item.value("entityId").toInteger());
                const QJsonValue attribute =
                    data->organizations.value(org).toObject().value(i == 0 ? "deviceSettings" : "modules");
                if (attribute.isUndefined())
                    continue; // an attribute the organisation lacks is left out
                // Each attribute sits in an array of its own, so a full answer has the form
                // [[{...}],[{...}]]. Its value is JSON as text, which the client has to parse once
                // more.
                content.append(QJsonArray{
                    QJsonObject{{"extattrname", names[i]},
                                {"extattrvalue",
                                 QString::fromUtf8(
                                     QJsonDocument(attribute.toObject()).toJson(QJsonDocument::Compact))}}});
            }
            return ok(content);
        });

        backend.route(
            "POST", prefix + "/api/v2/masterdata/getaccountcasetypeconfig", [data](const Request& request) {
                if (auto rejected =
                        FakeBackend::requireKeysInOrder(request, {"status", "caseType", "labAccountId"}))
                    return *rejected;
                const QJsonObject body = request.json();
                if (!body.value("labAccountId").isDouble())
                    return Response::error(400, "labAccountId must be a number");
                // Status, case type and account must all match, and the first entry that does is
                // the answer. Its config is returned as a list of one.
                for (const QJsonValue& v : data->caseTypeConfigs) {
                    const QJsonObject entry = v.toObject();
                    if (entry.value("status") == body.value("status") &&
                        entry.value("caseType") == body.value("caseType") &&
                        entry.value("labAccountId").toInteger() == body.value("labAccountId").toInteger()) {
                        return ok(QJsonArray{entry.value("config")});
                    }
                }
                return noContent();
            });
    }

    backend.route(
        "POST", prefix + "/api/v2/masterdata/getorgcommenttemplates", [&backend](const Request& request) {
            if (auto rejected =
                    FakeBackend::requireKeysInOrder(request, {"caseType", "organizationID", "type"}))
                return *rejected;
            const QJsonObject body = request.json();
            // Looked up in the store on each request, first by organisation and then by type. The
            // organisation id must come as text: toString() turns a number into an empty string. A
            // missing level reads as empty, so an unknown organisation or type ends in
            // noContent(). The case type has no influence.
            const QJsonArray found = backend.store()
                                         .value(kTemplates)
                                         .toObject()
                                         .value(body.value("organizationID").toString())
                                         .toObject()
                                         .value(body.value("type").toString())
                                         .toArray();
            return found.isEmpty() ? noContent() : ok(found);
        });

    // The agents come back as the JSON text of a list, "[]" when there are none.
    backend.route("POST", prefix + "/api/v1/microtomy/getqxagents", [data](const Request& request) {
        if (auto rejected = FakeBackend::requireKeysInOrder(request, {"accountGuid"}))
            return *rejected;
        QJsonArray agents;
        const QJsonObject byAccount = data->printing.value("agents").toObject();
        // Several accounts may be asked for at once: "a,b" gives the agents of a followed by those
        // of b. An account without agents adds nothing, one named twice is listed twice, and
        // blanks around a comma are not removed.
        for (const QString& guid : request.json().value("accountGuid").toString().split(','))
            for (const QJsonValue& agent : byAccount.value(guid).toArray())
                agents.append(agent);
        return ok(compactText(agents));
    });
}

} // namespace

void installSignInRoutes(FakeBackend& backend)
{
    // Shared among the handlers below because the sign-in spans several requests; with a provider
    // each, token would not know the codes authorize issued.
    auto provider = std::make_shared<Provider>();
    provider->settings = FakeBackend::fixture("signin/oauth.json").toObject();

    backend.rawRoute("GET", "/oauth2/authorize",
                     [provider, &backend](const Request& r) { return authorize(*provider, backend, r); });
    backend.rawRoute("POST", "/oauth2/token",
                     [provider, &backend](const Request& r) { return token(*provider, backend, r); });
    backend.rawRoute("GET", "/oauth2/logout", [provider](const Request& r) { return logout(*provider, r); });
    backend.prefixRoute(
        "GET", "/api/v1/user/info/", [provider](const Request& r) { return userInfo(*provider, r); }, false);

    auto data = std::make_shared<SignInData>();
    data->organizations = FakeBackend::fixture("signin/organizations.json").toObject();
    data->caseTypeConfigs = FakeBackend::fixture("signin/casetypeconfig.json").toArray();
    // Templates go to the store and not into the shared data, since tests may change them.
    backend.store().insert(kTemplates, FakeBackend::fixture("signin/templates.json"));
    data->printing = FakeBackend::fixture("signin/printing.json").toObject();
    const QJsonObject tenants = FakeBackend::fixture("signin/tenants.json").toObject();
    for (auto it = tenants.begin(); it != tenants.end(); ++it)
        installTenant(backend, it.key(), it.value().toObject(), data);

    // The organisations' configurations join what the master-data routes know.
    for (auto it = data->organizations.begin(); it != data->organizations.end(); ++it) {
        // Only the attributes an organisation has are set, so whatever the master data already
        // holds for an absent one stays. The same data also answers the prefixed tenants directly,
        // which keeps both ways of asking in agreement.
        const QJsonObject org = it.value().toObject();
        const qint64 id = it.key().toLongLong();
        if (org.contains("deviceSettings"))
            masterdata::setExtAttribute(
                backend, id, "2", "QuorvexPlus.ModuleSettings",
                QString::fromUtf8(
                    QJsonDocument(org.value("deviceSettings").toObject()).toJson(QJsonDocument::Compact)));
        if (org.contains("modules"))
            masterdata::setExtAttribute(
                backend, id, "2", "QuorvexPlus.SelectProcessConfig",
                QString::fromUtf8(
                    QJsonDocument(org.value("modules").toObject()).toJson(QJsonDocument::Compact)));
    }
    // Adds to the configurations already in the store instead of replacing them. Only the "config"
    // part goes over; the status, case type and account beside it serve the prefixed tenants'
    // look-up.
    QJsonArray configs = backend.store().value(masterdata::kCaseTypeConfigs).toArray();
    for (const QJsonValue& entry : std::as_const(data->caseTypeConfigs))
        configs.append(entry.toObject().value("config"));
    backend.store().insert(masterdata::kCaseTypeConfigs, configs);

    // The print-service directory: a JSON post with the user id as its one header.
    // "{fake}" in an entry's address stands for this server's own https address.
    backend.rawRoute("POST", "/printdirectory/api/getqxservices", [data, &backend](const Request& request) {
        if (request.header("x-mx-userid").isEmpty())
            return Response::error(401, "missing x-mx-userid");
        if (auto rejected = FakeBackend::requireKeysInOrder(request, {"orgId", "deploymentKey"}))
            return *rejected;
        const QJsonObject body = request.json();
        if (!body.value("orgId").isDouble())
            return Response::error(400, "orgId must be a number");
        // Services are keyed by organisation id as text; an unknown organisation gets an empty
        // list, sent as "[]", and not an error.
        const QJsonArray services = data->printing.value("services")
                                        .toObject()
                                        .value(QString::number(body.value("orgId").toInteger()))
                                        .toArray();
        // The content is a JSON text inside the JSON answer. The placeholder is replaced in that
        // finished text, so it is found wherever it stands in an entry, and the address is asked
        // for at each request.
        return Response::json(QJsonObject{
            {"status", "Success"}, {"content", compactText(services).replace("{fake}", backend.baseUrl())}});
    });
}

} // namespace fake
