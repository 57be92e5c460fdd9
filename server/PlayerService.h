#pragma once

#include "server/Cors.h"
#include "server/HttpFront.h"
#include "server/Metrics.h"
#include "server/RateLimit.h"
#include "server/Store.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace player_service {

// Bounds on what one request may carry; a request beyond them is refused and stores nothing.
struct ServiceLimits {
    size_t max_body_bytes = FrontConfig{}.max_body_bytes;
    size_t max_fields = 8;
    size_t max_value_bytes = 256 << 10;
    size_t max_key_bytes = 256; // "key", "realm", "device_id" and the account keys
};

struct ServiceConfig {
    std::string bind = "127.0.0.1";
    int port = 8484;   // 0: any free port
    std::string store; // a SQLite file or a PostgreSQL URI (OpenStore)
    ServiceLimits limits;
    FrontLimits connections;
    unsigned threads = 0;                     // event threads; 0: one per core
    unsigned workers = FrontConfig{}.workers; // threads the requests are answered on
    int listen_backlog = FrontConfig{}.listen_backlog;
    // PEM files; both set: HTTPS only (GnuTLS, through the front's library).
    std::string tls_cert_file;
    std::string tls_key_file;
    std::vector<std::string> cors_origins; // web origins allowed to call it (CorsPolicy)
    RateLimitConfig register_rate;         // registrations per client address
    // One line per answered request (FormatRequestLog), and the front's own complaints.
    std::function<void(const std::string&)> log;
};

// The front a service with `config` listens through: its address, threads, limits and TLS (the
// files read here; std::runtime_error when one cannot be). Also for a bare server measured
// beside the service, so that both have the very same settings.
FrontConfig FrontConfigOf(const ServiceConfig& config);

class PlayerService {
public:
    // Opens the store (throws StoreError) and reads the TLS files (throws std::runtime_error).
    explicit PlayerService(ServiceConfig config);
    // Starts serving; the bound port, or -1 when the address cannot be bound.
    int Bind();
    // Returns once Stop() has run.
    void Run();
    // From any thread but Run's: stops listening, lets in-flight requests finish, then returns.
    void Stop();

private:
    struct Reply {
        int status = 200;
        std::string body;
        std::string content_type;
        std::string player; // for the log; empty when no player was identified
        std::vector<std::pair<std::string, std::string>> headers = {};
    };
    static Reply Refuse(int status, const std::string& message);
    HttpReply Serve(const HttpRequest& request);
    Reply Route(std::string_view route, const HttpRequest& request);
    Reply Operate(std::string_view operation, const HttpRequest& request);
    Reply Ready();
    Reply Register(const HttpRequest& request);
    Reply SetMeta(const HttpRequest& request);
    Reply GetMeta(const HttpRequest& request);

    ServiceConfig config_;
    std::unique_ptr<Store> store_;
    CorsPolicy cors_;
    RateLimiter register_limit_;
    Metrics metrics_;
    HttpFront front_;
    std::mutex run_mutex_;
    std::condition_variable run_changed_;
    bool stopped_ = false;
};

} // namespace player_service
