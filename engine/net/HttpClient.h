#pragma once

#include "engine/reactive/Signal.h"

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace eng {

// One text part of a multipart form; an empty content type leaves curl's default for text.
struct HttpPart {
    std::string name, value, contentType;
};

// What came back from a request.
struct HttpResponse {
    long status = 0; // 0 when no answer came
    std::string body;
    // Empty when the transfer went through and the status is below 400; else curl's error
    // text, "HTTP <status>" for an error status, or why the request never started.
    std::string error;
    bool ok() const { return error.empty(); }

    static HttpResponse Failure(std::string why) {
        HttpResponse response;
        response.error = std::move(why);
        return response;
    }
};

// A request in flight, shared between the client and whoever waits on it. It changes only
// inside Http::Poll (or at once, when the request could not even start).
class HttpRequest {
public:
    bool done() const { return _done; }
    // Done, and the transfer went through with a status below 400.
    bool ok() const { return _done && _response.ok(); }
    long status() const { return _response.status; }
    const std::string& body() const { return _response.body; }
    const std::string& error() const { return _response.error; }

private:
    friend class Http;
    bool _done = false;
    HttpResponse _response;
};

// HTTP for the main thread, over libcurl's multi interface: nothing here blocks. A request is
// sent as it is made; Engine::Frame polls at the start of the frame and again just before the
// routines, so an answer is handled in the frame it arrives, and a routine can wait with a
// WaitUntil{[r] { return r->done(); }}
// (declared as a variable before co_await: GCC 12 destroys the captures of an awaited
// temporary twice). Only http:// and https:// addresses with a host (eng::IsWebAddress) are
// accepted; TLS peers are verified. Main thread only; other threads use eng::HttpSession.
class Http {
public:
    using Millis = std::chrono::milliseconds;
    static constexpr Millis kDefaultConnectTimeout{10'000};
    static constexpr Millis kDefaultTotalTimeout{30'000};
    static constexpr size_t kMaxBodyBytes = 4u << 20;

    static std::shared_ptr<HttpRequest> PostMultipart(std::string url, std::vector<HttpPart> parts);
    // POSTs `body` as `contentType` (one header line) with time-outs of its own rather than
    // SetTimeouts' (a sender's): the request HttpSession::Post makes on a thread, made here
    // without waiting.
    static std::shared_ptr<HttpRequest> Post(std::string url, std::string body,
                                             std::string contentType, Millis connectTimeout,
                                             Millis totalTimeout);
    // Advances every transfer and completes the finished ones, then tells Polled().
    static void Poll();
    // At the end of every Poll, so at least once a frame: for a part that paces requests of
    // its own (one in flight at a time, another after a pause) without a thread or a scene
    // object. A listener may start requests.
    static Signal<>& Polled();
    // Applies to requests started afterwards.
    static void SetTimeouts(Millis connect, Millis total);
    // The PEM file of the authorities https peers are verified against, instead of the
    // system's (empty: the system's), for requests started afterwards; any thread.
    static void SetCaFile(std::string pemFile);
    // Fails whatever is still in flight and releases curl; a later request starts it again.
    static void Shutdown();

private:
    static void Complete(HttpRequest& r, HttpResponse response);
};

} // namespace eng
