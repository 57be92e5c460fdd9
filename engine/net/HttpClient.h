#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// One text part of a multipart form; an empty content type leaves curl's default for text.
struct HttpPart {
    std::string name, value, contentType;
};

// A request in flight, shared between the client and whoever waits on it. It changes only
// inside Http::Poll (or at once, when the request could not even start).
class HttpRequest {
public:
    bool done() const { return _done; }
    // The transfer went through and the status is below 400.
    bool ok() const { return _ok; }
    long status() const { return _status; }
    const std::string& body() const { return _body; }
    // curl's error text, "HTTP <status>" for an error status, or why it never started.
    const std::string& error() const { return _error; }

private:
    friend class Http;
    bool _done = false;
    bool _ok = false;
    long _status = 0;
    std::string _body;
    std::string _error;
};

// HTTP over libcurl's multi interface: nothing here blocks. Engine::Frame calls Poll once
// per frame, so a routine can wait with a WaitUntil{[r] { return r->done(); }} (declared as a
// variable before co_await: GCC 12 destroys the captures of an awaited temporary twice).
// Only http:// and https:// are accepted; TLS peers are verified. Single-threaded.
class Http {
public:
    using Millis = std::chrono::milliseconds;
    static constexpr Millis kDefaultConnectTimeout{10'000};
    static constexpr Millis kDefaultTotalTimeout{30'000};
    static constexpr size_t kMaxBodyBytes = 4u << 20;

    static std::shared_ptr<HttpRequest> PostMultipart(std::string url, std::vector<HttpPart> parts);
    // Advances every transfer and completes the finished ones.
    static void Poll();
    // Applies to requests started afterwards.
    static void SetTimeouts(Millis connect, Millis total);
    // Fails whatever is still in flight and releases curl; a later request starts it again.
    static void Shutdown();

private:
    // An empty error means success; the request is then ok unless the status says otherwise.
    static void Complete(HttpRequest& r, long status, std::string body, std::string error);
};

} // namespace eng
