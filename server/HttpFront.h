#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

struct MHD_Connection;
struct MHD_Daemon;

namespace player_service {

// What one connection and one request may take; past these a client is refused or dropped, so
// that no client, slow or large, holds more than its share.
struct FrontLimits {
    // Per connection, for the request head and the read buffer: it bounds the header size.
    size_t connection_memory_bytes = 32 << 10;
    size_t max_headers = 64;
    unsigned max_connections = 8192;
    // A keep-alive connection with nothing to say is closed after this long.
    unsigned idle_timeout_seconds = 5;
    // A request must be whole, and its answer sent, within this time of the connection opening
    // or of the previous answer; trickling bytes does not extend it.
    unsigned request_timeout_seconds = 10;
};

struct FrontConfig {
    std::string bind = "127.0.0.1";
    int port = 8484;      // 0: any free port
    unsigned threads = 0; // event threads; 0: one per core
    // Threads the handler runs on while its connection waits, so that a handler waiting for a
    // store holds back no other connection; 0: the handler runs on the event thread.
    unsigned workers = 64;
    int listen_backlog = 1024;
    size_t max_body_bytes = 1 << 20;
    FrontLimits limits;
    // PEM texts; both empty: plain HTTP.
    std::string tls_cert_pem;
    std::string tls_key_pem;
    std::function<void(std::string_view)> error_log; // the library's own complaints
};

struct FormField {
    std::string name;
    std::string content;
};

// Why a request could not be read in full; the handler chooses the answer. A request refused
// before its body was read is answered on a connection that then closes.
enum class RequestFault { None, TooManyHeaders, BodyTooLarge, NotMultipart, Malformed };

class HttpRequest {
public:
    std::string_view method;
    std::string_view path;
    std::string client;            // the peer's address, without port
    std::vector<FormField> fields; // the multipart form, in order
    RequestFault fault = RequestFault::None;
    std::chrono::steady_clock::time_point started; // when the head had arrived

    // A request header's value, empty when absent. Valid during the handler's call only.
    std::string_view Header(const char* name) const;

private:
    friend struct FrontCallbacks;
    MHD_Connection* connection_ = nullptr;
};

struct HttpReply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
};

// An event-driven HTTP/1.1 front (libmicrohttpd, epoll, a pool of event threads): any number of
// idle or slow connections cost a little memory each and no thread. The handler is called once
// per request with the whole form: on a worker while the connection is suspended, or, without
// workers, on the event thread, where a handler that waits holds back the other connections of
// its thread. Pipelined requests are answered in order.
class HttpFront {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    HttpFront(FrontConfig config, Handler handler);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Starts serving; the bound port, or -1 with `error` set.
    int Start(std::string& error);
    // Stops accepting, gives requests being answered up to `drain` to finish, then closes every
    // connection and returns once no handler runs.
    void Stop(std::chrono::milliseconds drain = std::chrono::seconds(2));
    // Requests received and not yet answered.
    int InFlight() const { return in_flight_; }

private:
    friend struct FrontCallbacks; // the library's callbacks, in HttpFront.cpp
    struct Connection;
    class Workers;
    long long Deadline() const; // a request's, from now
    void Reap();

    FrontConfig config_;
    Handler handler_;
    MHD_Daemon* daemon_ = nullptr;
    std::atomic<int> in_flight_ = 0;
    std::atomic<bool> draining_ = false;
    std::unique_ptr<Workers> workers_;

    // Connections and their deadlines, for the thread that drops the overdue ones and those
    // whose client stopped sending before its request was whole.
    std::mutex connections_mutex_;
    std::unordered_set<Connection*> connections_;
    std::condition_variable reaper_wake_;
    bool reaper_stop_ = false;
    std::thread reaper_;
};

// Every connection is a descriptor: raises this process's soft limit on open files (often 1024)
// to the hard one. For a process that serves, before it starts.
void AllowManyConnections();

} // namespace player_service
