/*
 * Answers the player operations and the operator's pages over HTTP. The front calls Serve for each
 * request; Serve names the route, lets Route choose the reply, then counts it, logs it and adds
 * the shared headers. Route settles faults, operator pages, preflights and wrong methods before an
 * operation reads its form and calls the store, and it turns an operation's exceptions into 503 or
 * 500. Bind starts the front, Run blocks until Stop has finished, and the handlers share the
 * store, the limiter and the metrics.
 */
#include "server/PlayerService.h"

#include "server/LogLine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

namespace player_service {
namespace {

// The JSON library escapes the message but throws on invalid UTF-8, so messages are built from the
// service's own text and numbers, not from what a client sent.
std::string ErrorBody(const std::string& message) {
    return nlohmann::json{{"success", false}, {"error", message}}.dump();
}

constexpr std::array<std::string_view, 3> kOperations = {"register", "set_meta", "get_meta"};

// The route a path names: an operation ("/player/<operation>/", the final slash optional), an
// operator's page, or "unknown".
std::string_view RouteOf(std::string_view path) {
    for (std::string_view page : {"/healthz", "/readyz", "/metrics"})
        if (path == page) return page.substr(1);
    constexpr std::string_view kPrefix = "/player/";
    // substr clamps to the path's length, so a path shorter than the prefix simply compares
    // unequal.
    if (path.substr(0, kPrefix.size()) != kPrefix) return "unknown";
    path.remove_prefix(kPrefix.size());
    // Only one slash is dropped: "/player/register//" leaves "register/", which is unknown.
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // The table's entry is returned instead of the path's own text, so a route stays valid
    // independently of the request.
    for (std::string_view operation : kOperations)
        if (path == operation) return operation;
    return "unknown";
}

bool IsOperation(std::string_view route) {
    return std::find(kOperations.begin(), kOperations.end(), route) != kOperations.end();
}

// The named fields of a multipart form, checked against the limits; `error` is set instead
// when the form cannot be used. The fields view the request's.
struct Form {
    // In the order the names were asked for, not the order sent; the handlers index them by
    // position.
    std::vector<std::string_view> fields;
    // 0 while the form is usable, otherwise the HTTP status to refuse with.
    int error_status = 0;
    std::string error;
};

// Fields nobody asked for are ignored, though they count towards max_fields. The first problem
// found ends the check.
Form ReadForm(const HttpRequest& request, std::initializer_list<const char*> names,
              const ServiceLimits& limits) {
    Form form;
    auto refuse = [&form](int status, std::string message) {
        form.error_status = status;
        form.error = std::move(message);
        return form;
    };
    if (request.fields.size() > limits.max_fields)
        return refuse(400, "more than " + std::to_string(limits.max_fields) + " form fields");
    form.fields.reserve(names.size());
    for (const char* name : names) {
        const FormField* found = nullptr;
        // The scan goes on after a match, because a second field of the same name must be refused
        // and not silently win or lose.
        for (const FormField& field : request.fields) {
            if (field.name != name) continue;
            if (found) return refuse(400, std::string("field \"") + name + "\" given twice");
            found = &field;
        }
        if (!found) return refuse(400, std::string("missing field \"") + name + "\"");
        // Only "value" gets the large limit, by default 262144 bytes against 256 for the others;
        // content of exactly the limit passes.
        const size_t limit =
            std::string_view(name) == "value" ? limits.max_value_bytes : limits.max_key_bytes;
        if (found->content.size() > limit)
            return refuse(413, std::string("field \"") + name + "\" longer than " +
                                   std::to_string(limit) + " bytes");
        form.fields.push_back(found->content);
    }
    return form;
}

// Why a request that could not be read in full is refused.
std::pair<int, const char*> RefusalOf(RequestFault fault) {
    switch (fault) {
    case RequestFault::TooManyHeaders:
        return {431, "too many request headers"};
    case RequestFault::BodyTooLarge:
        return {413, "request body too large"};
    case RequestFault::NotMultipart:
        return {400, "expected a multipart/form-data body"};
    case RequestFault::Malformed:
        return {400, "malformed request"};
    case RequestFault::None:
        break;
    }
    // Status 0 means there is nothing to refuse; Route tests for it.
    return {0, ""};
}

// The whole of a small file (a PEM certificate or key); empty `path`, empty text.
std::string ReadSmallFile(const std::string& path, const char* what) {
    if (path.empty()) return "";
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // A file that could not be opened leaves the stream failed and is caught here. Reading through
    // buffer iterators does not update the stream's state, so an empty result needs its own check
    // below.
    if (!in.good() && !in.eof()) throw std::runtime_error(std::string("cannot read the ") + what);
    if (text.empty())
        throw std::runtime_error(std::string("the ") + what + " " + path +
                                 " is empty or unreadable");
    return text;
}

} // namespace

FrontConfig FrontConfigOf(const ServiceConfig& config) {
    // True when exactly one of the two is set; both empty means no TLS.
    if (config.tls_cert_file.empty() != config.tls_key_file.empty())
        throw std::runtime_error("TLS needs both a certificate and its key");
    FrontConfig front;
    front.bind = config.bind;
    front.port = config.port;
    front.threads = config.threads;
    front.workers = config.workers;
    front.listen_backlog = config.listen_backlog;
    front.max_body_bytes = config.limits.max_body_bytes;
    front.limits = config.connections;
    front.tls_cert_pem = ReadSmallFile(config.tls_cert_file, "TLS certificate");
    front.tls_key_pem = ReadSmallFile(config.tls_key_file, "TLS key");
    // The log function is copied into the lambda, so the front's configuration does not depend on
    // `config` staying alive. The test matters because calling an empty std::function throws.
    front.error_log = [log = config.log](std::string_view line) {
        if (log) log("http: " + std::string(line));
    };
    return front;
}

// Members are built in the order of their declaration, not of this list. config_ must stay first,
// as the others read it, and front_ must stay after the store, CORS policy, limiter and metrics,
// so that these exist before it holds a callback into Serve and are destroyed only after it.
PlayerService::PlayerService(ServiceConfig config)
    : config_(std::move(config)), store_(OpenStore(config_.store)), cors_(config_.cors_origins),
      register_limit_(config_.register_rate),
      front_(FrontConfigOf(config_),
             [this](const HttpRequest& request) { return Serve(request); }) {}

// The caller learns of a failure only as a negative port; the reason goes to the log.
int PlayerService::Bind() {
    std::string error;
    const int port = front_.Start(error);
    if (port < 0 && config_.log) config_.log(error);
    return port;
}

void PlayerService::Run() {
    std::unique_lock lock(run_mutex_);
    // The condition is tested before sleeping, so Run returns at once if Stop came first, and
    // spurious wake-ups are ignored.
    run_changed_.wait(lock, [this] { return stopped_; });
}

void PlayerService::Stop() {
    // The front is stopped before the flag is set, so Run cannot return while this call is still
    // in progress.
    front_.Stop();
    {
        // Setting the flag under the mutex keeps the notification from falling between Run's test
        // and its sleep, which would leave Run waiting forever.
        std::lock_guard lock(run_mutex_);
        stopped_ = true;
    }
    run_changed_.notify_all();
}

HttpReply PlayerService::Serve(const HttpRequest& request) {
    const std::string_view route = RouteOf(request.path);
    Reply reply = Route(route, request);
    const auto latency = std::chrono::steady_clock::now() - request.started;
    // Counting follows the building of the reply, so a metrics page does not include the request
    // that fetched it.
    metrics_.Count(route, reply.status, latency);
    if (config_.log)
        config_.log(FormatRequestLog(
            {std::chrono::system_clock::now(), route, reply.status, latency, reply.player}));
    HttpReply http{reply.status, std::move(reply.body), std::move(reply.content_type),
                   std::move(reply.headers)};
    // HTTP requires a 405 to name the methods that are allowed.
    if (reply.status == 405)
        http.headers.emplace_back("Allow", IsOperation(route) ? "POST" : "GET, HEAD");
    // Done for refusals too, since browsers hide a cross-origin answer that lacks these headers.
    cors_.AddHeaders(request, http);
    return http;
}

PlayerService::Reply PlayerService::Route(std::string_view route, const HttpRequest& request) {
    auto [refusal, reason] = RefusalOf(request.fault);
    // This fault wins over every route. The others wait until the route and method are settled, so
    // an unknown path with a malformed body gets 404, and operator pages answer despite a bad
    // body.
    if (request.fault == RequestFault::TooManyHeaders) return Refuse(refusal, reason);
    if (route == "unknown") return Refuse(404, "unknown operation");
    if (!IsOperation(route)) {
        if (request.method != "GET" && request.method != "HEAD")
            return Refuse(405, "only GET is allowed");
        if (route == "healthz") return {200, R"({"status":"alive"})", "application/json", ""};
        if (route == "readyz") return Ready();
        return {200, metrics_.Render(front_.InFlight()), "text/plain; version=0.0.4", ""};
    }
    // Must precede the method check: a preflight is an OPTIONS request and would otherwise get
    // 405.
    if (cors_.IsPreflight(request)) return {204, "", "", ""};
    if (request.method != "POST") return Refuse(405, "only POST is allowed");
    if (refusal) return Refuse(refusal, reason);

    // Store failures are counted and answered with 503, other exceptions with 500. Either way the
    // client gets a fixed text, not the exception's, which may hold details such as the database
    // path.
    try {
        return Operate(route, request);
    } catch (const StoreError&) {
        metrics_.CountStoreError();
        return Refuse(503, "the store is unavailable; nothing was stored");
    } catch (const std::exception&) {
        return Refuse(500, "internal failure; nothing was stored");
    }
}

// Catches StoreError itself because Route calls it outside its own try block.
PlayerService::Reply PlayerService::Ready() {
    try {
        store_->Health();
        return {200, R"({"status":"ready"})", "application/json", ""};
    } catch (const StoreError&) {
        metrics_.CountStoreError();
        return Refuse(503, "the store is unavailable");
    }
}

PlayerService::Reply PlayerService::Operate(std::string_view operation,
                                            const HttpRequest& request) {
    if (operation == "register") return Register(request);
    if (operation == "set_meta") return SetMeta(request);
    // Everything else is taken for get_meta, which holds because Route admits only names in
    // kOperations. A new operation needs a branch here, and an entry in Metrics::kRoutes to be
    // counted under its own name.
    return GetMeta(request);
}

PlayerService::Reply PlayerService::Refuse(int status, const std::string& message) {
    return {status, ErrorBody(message), "application/json", ""};
}

PlayerService::Reply PlayerService::Register(const HttpRequest& request) {
    Form form = ReadForm(request, {"realm", "device_id"}, config_.limits);
    if (form.error_status) return Refuse(form.error_status, form.error);
    const std::string_view realm = form.fields[0];
    const std::string_view device_id = form.fields[1];
    if (realm.empty() || device_id.empty())
        return Refuse(400, "\"realm\" and \"device_id\" must not be empty");
    // Asked after the form checks, so an unusable form never reaches the limiter, and before the
    // store, so a refused client costs no lookup. A nonzero result is both the refusal and the
    // seconds for Retry-After; devices already registered are limited too.
    if (const int wait = register_limit_.Take(request.client, RateLimiter::Clock::now())) {
        Reply refused = Refuse(429, "too many registrations from this address");
        refused.headers.emplace_back("Retry-After", std::to_string(wait));
        return refused;
    }
    // PlayerStore returns the existing player for a known device, so a client that repeats its
    // registration gets the same keys again.
    Player player = store_->Register(realm, device_id);
    nlohmann::json body{{"public_key", player.public_key},
                        {"private_key", player.private_key},
                        {"name", player.name}};
    // The last value is what gets logged: the name, not the keys.
    return {200, body.dump(), "application/json", player.name};
}

PlayerService::Reply PlayerService::SetMeta(const HttpRequest& request) {
    Form form = ReadForm(request, {"private_key", "key", "value"}, config_.limits);
    if (form.error_status) return Refuse(form.error_status, form.error);
    if (form.fields[1].empty()) return Refuse(400, "\"key\" must not be empty");
    auto player = store_->SetMeta(form.fields[0], form.fields[1], form.fields[2]);
    // An empty result means that no player has this key; store failures arrive as exceptions, so
    // they are not mistaken for a 403.
    if (!player) return Refuse(403, "unknown private key");
    return {200, R"({"success":true})", "application/json", *player};
}

PlayerService::Reply PlayerService::GetMeta(const HttpRequest& request) {
    Form form = ReadForm(request, {"public_key", "key"}, config_.limits);
    if (form.error_status) return Refuse(form.error_status, form.error);
    auto read = store_->GetMeta(form.fields[0], form.fields[1]);
    if (!read) return Refuse(403, "unknown public key");
    // A known player without a value under this key gets 200 with an empty body from PlayerStore,
    // the same answer as for an empty value; only an unknown player is refused.
    return {200, std::move(read->value), "text/plain; charset=utf-8", read->player_name};
}

} // namespace player_service
