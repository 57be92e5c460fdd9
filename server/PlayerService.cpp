#include "server/PlayerService.h"

#include <chrono>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <sys/socket.h>
#include <vector>

namespace player_service {
namespace {

const char* const kOperations = R"(/player/(register|set_meta|get_meta)/?)";

std::string ErrorBody(const std::string& message) {
    return nlohmann::json{{"success", false}, {"error", message}}.dump();
}

std::string OperationOf(const std::string& path) {
    std::smatch match;
    static const std::regex pattern(kOperations);
    return std::regex_match(path, match, pattern) ? match[1].str() : "unknown";
}

// The named fields of a multipart form, checked against the limits; `error` is set instead
// when the form cannot be used. The fields view the parts of the request.
struct Form {
    std::vector<std::string_view> fields;
    int error_status = 0;
    std::string error;
};

Form ReadForm(const httplib::Request& request, std::initializer_list<const char*> names,
              const ServiceLimits& limits) {
    Form form;
    auto refuse = [&form](int status, std::string message) {
        form.error_status = status;
        form.error = std::move(message);
        return form;
    };
    if (!request.is_multipart_form_data())
        return refuse(400, "expected a multipart/form-data body");
    if (request.files.size() > limits.max_fields)
        return refuse(400, "more than " + std::to_string(limits.max_fields) + " form fields");
    form.fields.reserve(names.size());
    for (const char* name : names) {
        const auto [first, last] = request.files.equal_range(name);
        if (first == last) return refuse(400, std::string("missing field \"") + name + "\"");
        if (std::next(first) != last)
            return refuse(400, std::string("field \"") + name + "\" given twice");
        const std::string& content = first->second.content;
        const size_t limit =
            std::string_view(name) == "value" ? limits.max_value_bytes : limits.max_key_bytes;
        if (content.size() > limit)
            return refuse(413, std::string("field \"") + name + "\" longer than " +
                                   std::to_string(limit) + " bytes");
        form.fields.push_back(content);
    }
    return form;
}

Reply Refuse(int status, const std::string& message) {
    return {status, ErrorBody(message), "application/json", ""};
}

} // namespace

PlayerService::PlayerService(ServiceConfig config)
    : config_(std::move(config)), store_(config_.db_path) {
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_max_count(config_.keep_alive_requests);
    server_.set_keep_alive_timeout(config_.keep_alive_seconds);
    server_.set_payload_max_length(config_.limits.max_body_bytes);
    const size_t threads = config_.threads;
    server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // The packaged library is compiled with a backlog of 5; the socket is kept here so that Bind
    // can listen again with a deeper queue.
    server_.set_socket_options([this](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        listen_socket_ = sock;
    });

    server_.Post(kOperations, [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request.matches[1].str(), request, response);
    });
    auto not_allowed = [this](const httplib::Request& request, httplib::Response& response) {
        response.status = 405;
        response.set_header("Allow", "POST");
        response.set_content(ErrorBody("only POST is allowed"), "application/json");
        Log(OperationOf(request.path), response.status, "");
    };
    server_.Get(kOperations, not_allowed);
    server_.Put(kOperations, not_allowed);
    server_.Patch(kOperations, not_allowed);
    server_.Delete(kOperations, not_allowed);
    server_.Options(kOperations, not_allowed);

    // Refusals made by the library itself (no route, body too large, unreadable form).
    server_.set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request& request, httplib::Response& response) {
            if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            const std::string reason = response.status == 404   ? "unknown operation"
                                       : response.status == 413 ? "request body too large"
                                                                : "malformed request";
            response.set_content(ErrorBody(reason), "application/json");
            Log(OperationOf(request.path), response.status, "");
            return httplib::Server::HandlerResponse::Handled;
        }));
}

int PlayerService::Bind() {
    const int port = config_.port == 0
                         ? server_.bind_to_any_port(config_.bind)
                         : (server_.bind_to_port(config_.bind, config_.port) ? config_.port : -1);
    if (port < 0) return -1;
    if (::listen(listen_socket_, config_.listen_backlog) != 0) return -1;
    return port;
}

void PlayerService::Run() {
    {
        std::lock_guard lock(run_mutex_);
        if (stop_requested_) return;
        running_ = true;
    }
    server_.listen_after_bind();
    {
        std::lock_guard lock(run_mutex_);
        running_ = false;
    }
    run_changed_.notify_all();
}

void PlayerService::Stop() {
    stop_requested_ = true;
    std::unique_lock lock(run_mutex_);
    bool stopped = false;
    while (running_) {
        // The listener may not have started yet; stopping it before then would be lost.
        if (!stopped && server_.is_running()) {
            server_.stop();
            stopped = true;
        }
        run_changed_.wait_for(lock, std::chrono::milliseconds(10));
    }
}

void PlayerService::Serve(const std::string& operation, const httplib::Request& request,
                          httplib::Response& response) {
    Reply reply;
    try {
        reply = Dispatch(operation, request);
    } catch (const std::exception&) {
        reply = Refuse(500, "storage failure; nothing was stored");
    }
    response.status = reply.status;
    // Moved rather than copied through set_content: a stored value may be 256 KiB.
    response.body = std::move(reply.body);
    response.set_header("Content-Type", reply.content_type);
    Log(operation, reply.status, reply.player);
}

Reply PlayerService::Dispatch(const std::string& operation, const httplib::Request& request) {
    if (operation == "register") return Register(request);
    if (operation == "set_meta") return SetMeta(request);
    return GetMeta(request);
}

Reply PlayerService::Register(const httplib::Request& request) {
    Form form = ReadForm(request, {"realm", "device_id"}, config_.limits);
    if (form.error_status) return Refuse(form.error_status, form.error);
    const std::string_view realm = form.fields[0];
    const std::string_view device_id = form.fields[1];
    if (realm.empty() || device_id.empty())
        return Refuse(400, "\"realm\" and \"device_id\" must not be empty");
    Player player = store_.Register(realm, device_id);
    nlohmann::json body{{"public_key", player.public_key},
                        {"private_key", player.private_key},
                        {"name", player.name}};
    return {200, body.dump(), "application/json", player.name};
}

Reply PlayerService::SetMeta(const httplib::Request& request) {
    Form form = ReadForm(request, {"private_key", "key", "value"}, config_.limits);
    if (form.error_status) return Refuse(form.error_status, form.error);
    if (form.fields[1].empty()) return Refuse(400, "\"key\" must not be empty");
    auto player = store_.SetMeta(form.fields[0], form.fields[1], form.fields[2]);
    if (!player) return Refuse(403, "unknown private key");
    return {200, R"({"success":true})", "application/json", *player};
}

Reply PlayerService::GetMeta(const httplib::Request& request) {
    Form form = ReadForm(request, {"public_key", "key"}, config_.limits);
    if (form.error_status) return Refuse(form.error_status, form.error);
    auto read = store_.GetMeta(form.fields[0], form.fields[1]);
    if (!read) return Refuse(403, "unknown public key");
    return {200, std::move(read->value), "text/plain; charset=utf-8", read->player_name};
}

void PlayerService::Log(const std::string& operation, int status, const std::string& player) const {
    if (!config_.log) return;
    std::string line = operation + " " + std::to_string(status);
    if (!player.empty()) line += " " + player;
    config_.log(line);
}

} // namespace player_service
