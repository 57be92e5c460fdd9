#include "server/HttpFront.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <microhttpd.h>
#include <netdb.h>
#include <optional>
#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace player_service {
namespace {

using Clock = std::chrono::steady_clock;

// A body past the cap is still read (and dropped) up to this many times the cap, so that the
// client reads its 413 on a connection still open; past that the connection is cut.
constexpr size_t kDrainFactor = 4;
// The post processor's buffer for a part's head (name, filename, content type).
constexpr size_t kFormBufferBytes = 1024;

long long Ticks(Clock::time_point at) {
    return at.time_since_epoch().count();
}

std::string AddressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address && address->sa_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                    sizeof text);
    else if (address && address->sa_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
                    sizeof text);
    return text;
}

bool IsMultipartForm(const char* content_type) {
    static constexpr std::string_view kType = "multipart/form-data";
    return content_type && ::strncasecmp(content_type, kType.data(), kType.size()) == 0;
}

// One request from its head to its answer.
struct Request {
    HttpRequest request;
    MHD_PostProcessor* form = nullptr;
    size_t body_bytes = 0;
    bool handed_to_worker = false;
    std::optional<HttpReply> reply; // a worker's, once the connection is resumed

    ~Request() {
        if (form) MHD_destroy_post_processor(form);
    }
};

} // namespace

// A fixed set of threads taking jobs in order. Each job resumes a suspended connection, which
// the library needs of every connection before it stops: Finish lets the queued jobs end and
// runs later ones at once on the caller's thread.
class HttpFront::Workers {
public:
    explicit Workers(unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back([this] { Work(); });
    }
    ~Workers() { Finish(); }
    void Finish() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& thread : threads_)
            if (thread.joinable()) thread.join();
    }
    void Post(std::function<void()> job) {
        {
            std::unique_lock lock(mutex_);
            if (!stopping_) {
                jobs_.push_back(std::move(job));
                lock.unlock();
                wake_.notify_one();
                return;
            }
        }
        job();
    }

private:
    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

struct HttpFront::Connection {
    int fd = -1;
    std::atomic<long long> deadline; // Clock ticks
    // From a request's whole arrival to its completion: the client may have ended its sending
    // side and still wait for the answer.
    std::atomic<bool> answering = false;
    bool dropped = false; // under connections_mutex_
};

namespace {

// The peer ended its sending side and every byte it sent has been read. The library, reading
// a socket signalled edge-triggered, takes a short read for "nothing more" and so misses an
// end that came with the last bytes: it would wait for the rest of the request until a
// time-out.
bool PeerFinished(int fd) {
    char byte;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

} // namespace

struct FrontCallbacks {
    static HttpFront::Connection* StateOf(MHD_Connection* connection) {
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<HttpFront::Connection*>(info->socket_context) : nullptr;
    }

    static MHD_Result OnFormPiece(void* cls, MHD_ValueKind, const char* key, const char*,
                                  const char*, const char*, const char* data, uint64_t offset,
                                  size_t size) {
        auto& fields = static_cast<Request*>(cls)->request.fields;
        // Pieces of one value come with rising offsets and a new part starts again at 0, but
        // the library may first announce a part by an empty piece, at 0 too. So a part after an
        // empty one of the same name reads as one field: a duplicate goes unseen only when the
        // first of the two was empty.
        const std::string_view name = key ? key : "";
        const bool continues = offset > 0 || (!fields.empty() && fields.back().name == name &&
                                              fields.back().content.empty());
        if (!continues || fields.empty()) fields.push_back({std::string(name), ""});
        fields.back().content.append(data, size);
        return MHD_YES;
    }

    static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url,
                                const char* method, const char*, const char* upload_data,
                                size_t* upload_data_size, void** context) {
        auto& front = *static_cast<HttpFront*>(cls);
        if (!*context) return Begin(front, connection, url, method, context);
        auto& request = *static_cast<Request*>(*context);
        if (*upload_data_size > 0) {
            request.body_bytes += *upload_data_size;
            const size_t cap = front.config_.max_body_bytes;
            if (request.body_bytes > cap) {
                request.request.fault = RequestFault::BodyTooLarge;
                if (request.body_bytes > kDrainFactor * cap) return MHD_NO;
            } else if (request.form && request.request.fault == RequestFault::None &&
                       MHD_post_process(request.form, upload_data, *upload_data_size) != MHD_YES) {
                request.request.fault = RequestFault::Malformed;
            }
            *upload_data_size = 0;
            return MHD_YES;
        }
        if (request.form) {
            // A form that ended before its closing boundary is refused, not half used.
            if (MHD_destroy_post_processor(request.form) != MHD_YES &&
                request.request.fault == RequestFault::None)
                request.request.fault = RequestFault::Malformed;
            request.form = nullptr;
        }
        return Answer(front, connection, request);
    }

    // The head has arrived: checks what it announces and gets the body's reading ready.
    static MHD_Result Begin(HttpFront& front, MHD_Connection* connection, const char* url,
                            const char* method, void** context) {
        auto request = std::make_unique<Request>();
        HttpRequest& http = request->request;
        http.connection_ = connection;
        http.method = method;
        http.path = url;
        http.started = Clock::now();
        const MHD_ConnectionInfo* peer =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        http.client = AddressText(peer ? peer->client_addr : nullptr);
        ++front.in_flight_;
        *context = request.get();
        Request& kept = *request.release(); // freed when the request completes

        if (static_cast<size_t>(
                MHD_get_connection_values(connection, MHD_HEADER_KIND, nullptr, nullptr)) >
            front.config_.limits.max_headers) {
            http.fault = RequestFault::TooManyHeaders;
            return Answer(front, connection, kept);
        }
        const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                         MHD_HTTP_HEADER_CONTENT_LENGTH);
        if (length &&
            std::strtoull(length, nullptr, 10) > kDrainFactor * front.config_.max_body_bytes) {
            http.fault = RequestFault::BodyTooLarge;
            return Answer(front, connection, kept);
        }
        const char* type =
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE);
        if (!IsMultipartForm(type)) {
            http.fault = RequestFault::NotMultipart;
        } else {
            kept.form = MHD_create_post_processor(connection, kFormBufferBytes, OnFormPiece, &kept);
            // No boundary, or one of a single character, which the library's parser refuses.
            if (!kept.form) http.fault = RequestFault::Malformed;
        }
        return MHD_YES;
    }

    static HttpReply Handle(HttpFront& front, const HttpRequest& request) {
        try {
            return front.handler_(request);
        } catch (const std::exception&) {
            return HttpReply{500, "", "text/plain", {}};
        }
    }

    static MHD_Result Answer(HttpFront& front, MHD_Connection* connection, Request& request) {
        if (auto* state = StateOf(connection)) state->answering = true;
        if (request.reply) return Queue(front, connection, std::move(*request.reply));
        // Refusals before the body are answered at once: the library answers those only then.
        if (!front.workers_ || request.request.fault == RequestFault::TooManyHeaders ||
            (request.request.fault == RequestFault::BodyTooLarge && request.body_bytes == 0))
            return Queue(front, connection, Handle(front, request.request));
        // Called again while the worker runs (nothing to read): nothing to do yet.
        if (request.handed_to_worker) return MHD_YES;
        request.handed_to_worker = true;
        MHD_suspend_connection(connection);
        front.workers_->Post([&front, connection, &request] {
            request.reply = Handle(front, request.request);
            MHD_resume_connection(connection); // the library calls OnRequest again
        });
        return MHD_YES;
    }

    static MHD_Result Queue(HttpFront& front, MHD_Connection* connection, HttpReply reply) {
        // The body is handed over, not copied: a stored value may be 256 KiB.
        auto* body = new std::string(std::move(reply.body));
        MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
            body->size(), body->data(),
            [](void* owned) { delete static_cast<std::string*>(owned); }, body);
        if (!response) {
            delete body;
            return MHD_NO;
        }
        if (!reply.content_type.empty())
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE,
                                    reply.content_type.c_str());
        for (const auto& [name, value] : reply.headers)
            MHD_add_response_header(response, name.c_str(), value.c_str());
        if (front.draining_) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
        const MHD_Result queued =
            MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
        MHD_destroy_response(response);
        return queued;
    }

    static void OnCompleted(void* cls, MHD_Connection* connection, void** context,
                            MHD_RequestTerminationCode) {
        auto& front = *static_cast<HttpFront*>(cls);
        if (!*context) return;
        delete static_cast<Request*>(*context);
        *context = nullptr;
        --front.in_flight_;
        if (auto* state = StateOf(connection)) {
            state->answering = false;
            state->deadline = front.Deadline();
        }
    }

    static void OnConnection(void* cls, MHD_Connection* connection, void** socket_context,
                             MHD_ConnectionNotificationCode event) {
        auto& front = *static_cast<HttpFront*>(cls);
        std::lock_guard lock(front.connections_mutex_);
        if (event == MHD_CONNECTION_NOTIFY_STARTED) {
            auto* state = new HttpFront::Connection;
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            state->fd = info ? info->connect_fd : -1;
            state->deadline = front.Deadline();
            front.connections_.insert(state);
            *socket_context = state;
        } else if (*socket_context) {
            // Called before the library closes the socket, so the reaper never touches a
            // descriptor that a new connection may have been given.
            auto* state = static_cast<HttpFront::Connection*>(*socket_context);
            front.connections_.erase(state);
            delete state;
            *socket_context = nullptr;
        }
    }

    static void OnLibraryLog(void* cls, const char* format, va_list arguments) {
        auto& front = *static_cast<HttpFront*>(cls);
        if (!front.config_.error_log) return;
        char line[512];
        std::vsnprintf(line, sizeof line, format, arguments);
        std::string_view text(line);
        while (!text.empty() && text.back() == '\n')
            text.remove_suffix(1);
        front.config_.error_log(text);
    }
};

void AllowManyConnections() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= files.rlim_max) return;
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
}

std::string_view HttpRequest::Header(const char* name) const {
    const char* value = MHD_lookup_connection_value(connection_, MHD_HEADER_KIND, name);
    return value ? value : "";
}

HttpFront::HttpFront(FrontConfig config, Handler handler)
    : config_(std::move(config)), handler_(std::move(handler)) {}

HttpFront::~HttpFront() {
    Stop(std::chrono::milliseconds(0));
}

long long HttpFront::Deadline() const {
    return Ticks(Clock::now() + std::chrono::seconds(config_.limits.request_timeout_seconds));
}

int HttpFront::Start(std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(config_.port);
    if (const int failed = ::getaddrinfo(config_.bind.c_str(), port.c_str(), &hints, &found)) {
        error = "cannot resolve " + config_.bind + ": " + ::gai_strerror(failed);
        return -1;
    }
    sockaddr_storage address{};
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    const bool ipv6 = found->ai_family == AF_INET6;
    ::freeaddrinfo(found);

    const unsigned threads =
        config_.threads ? config_.threads : std::max(1u, std::thread::hardware_concurrency());
    const bool tls = !config_.tls_cert_pem.empty() || !config_.tls_key_pem.empty();
    std::vector<MHD_OptionItem> options = {
        // First, so that the library's complaints about the options below come here too.
        {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&FrontCallbacks::OnLibraryLog),
         this},
        {MHD_OPTION_SOCK_ADDR, 0, &address},
        {MHD_OPTION_THREAD_POOL_SIZE, threads, nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, config_.limits.max_connections, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT,
         static_cast<intptr_t>(config_.limits.connection_memory_bytes), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, config_.limits.idle_timeout_seconds, nullptr},
        {MHD_OPTION_LISTEN_BACKLOG_SIZE, config_.listen_backlog, nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&FrontCallbacks::OnCompleted),
         this},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&FrontCallbacks::OnConnection),
         this},
    };
    if (tls) {
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, config_.tls_cert_pem.data()});
        options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, config_.tls_key_pem.data()});
    }
    options.push_back({MHD_OPTION_END, 0, nullptr});
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC |
                     MHD_USE_ERROR_LOG | MHD_USE_TURBO | MHD_ALLOW_SUSPEND_RESUME;
    if (ipv6) flags |= MHD_USE_IPv6;
    if (tls) flags |= MHD_USE_TLS;
    daemon_ = MHD_start_daemon(flags, 0, nullptr, nullptr, &FrontCallbacks::OnRequest, this,
                               MHD_OPTION_ARRAY, options.data(), MHD_OPTION_END);
    if (!daemon_) {
        error = "cannot listen on " + config_.bind + ":" + port;
        return -1;
    }
    reaper_ = std::thread([this] { Reap(); });
    if (config_.workers) workers_ = std::make_unique<Workers>(config_.workers);
    const MHD_DaemonInfo* bound = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    return bound ? bound->port : config_.port;
}

void HttpFront::Stop(std::chrono::milliseconds drain) {
    if (!daemon_) return;
    draining_ = true;
    const MHD_socket listener = MHD_quiesce_daemon(daemon_);
    if (listener != MHD_INVALID_SOCKET) ::close(listener);
    for (const auto until = Clock::now() + drain; in_flight_ > 0 && Clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (workers_) workers_->Finish(); // resumes every suspended connection
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    {
        std::lock_guard lock(connections_mutex_);
        reaper_stop_ = true;
    }
    reaper_wake_.notify_all();
    reaper_.join();
}

void HttpFront::Reap() {
    std::unique_lock lock(connections_mutex_);
    while (!reaper_wake_.wait_for(lock, std::chrono::milliseconds(250),
                                  [this] { return reaper_stop_; })) {
        const long long now = Ticks(Clock::now());
        for (Connection* connection : connections_) {
            if (connection->dropped) continue;
            if (connection->deadline > now &&
                (connection->answering || !PeerFinished(connection->fd)))
                continue;
            // The library sees the end of the stream on its next wake and closes it as usual.
            ::shutdown(connection->fd, SHUT_RDWR);
            connection->dropped = true;
        }
    }
}

} // namespace player_service
