#pragma once

#include "server/PlayerStore.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <httplib.h>
#include <mutex>
#include <string>

namespace player_service {

// Bounds on what one request may carry; a request beyond them is refused and stores nothing.
struct ServiceLimits {
    size_t max_body_bytes = 1 << 20;
    size_t max_fields = 8;
    size_t max_value_bytes = 256 << 10;
    size_t max_key_bytes = 256; // "key", "realm", "device_id" and the account keys
};

struct ServiceConfig {
    std::string bind = "127.0.0.1";
    int port = 8484; // 0: any free port
    std::string db_path;
    ServiceLimits limits;
    // Idle keep-alive connections each hold a pool thread, so the pool is sized well above the
    // core count and idle connections are dropped quickly.
    size_t threads = 64;
    size_t keep_alive_requests = 1000;
    time_t keep_alive_seconds = 2;
    int listen_backlog = 512;
    // One line per answered request: operation, status and, when known, the player name.
    std::function<void(const std::string&)> log;
};

struct Reply {
    int status = 200;
    std::string body;
    std::string content_type;
    std::string player; // for the log; empty when no player was identified
};

class PlayerService {
public:
    explicit PlayerService(ServiceConfig config); // opens the store; throws StoreError
    // The bound port, or -1 when the address cannot be bound.
    int Bind();
    // Serves until Stop(); returns after the in-flight requests are answered.
    void Run();
    // From any thread but Run's: stops listening, lets in-flight requests finish, then returns.
    void Stop();

private:
    void Serve(const std::string& operation, const httplib::Request& request,
               httplib::Response& response);
    Reply Dispatch(const std::string& operation, const httplib::Request& request);
    Reply Register(const httplib::Request& request);
    Reply SetMeta(const httplib::Request& request);
    Reply GetMeta(const httplib::Request& request);
    void Log(const std::string& operation, int status, const std::string& player) const;

    ServiceConfig config_;
    PlayerStore store_;
    httplib::Server server_;
    int listen_socket_ = -1;
    std::atomic<bool> stop_requested_ = false;
    std::mutex run_mutex_;
    std::condition_variable run_changed_;
    bool running_ = false;
};

} // namespace player_service
