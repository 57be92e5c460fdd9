// Http in the browser: each request is the page's fetch() (web/host/net.js), its body a
// FormData or the bytes given with their content type, aborted at the total time-out. The browser
// keeps the answers; Poll() takes the finished ones, so a routine sees its answer in the frame
// after it came, as on the desktop. The browser alone decides about connections and certificates;
// the connect time-out has no hook in fetch and is part of the total one.

#include "engine/net/HttpClient.h"

#include "engine/net/HttpRules.h"
#include "engine/net/WebAddress.h"

#include <cstdlib>
#include <emscripten.h>
#include <map>

// clang-format off
EM_JS(int, rd_http_begin, (), { return ReefdashHost.net.begin(); });
EM_JS(void, rd_http_part, (int id, const char* name, const char* value, int length,
                           const char* type), {
    ReefdashHost.net.part(id, UTF8ToString(name), HEAPU8.slice(value, value + length),
                          UTF8ToString(type));
});
EM_JS(void, rd_http_send, (int id, const char* url, double totalMillis, int maxBytes), {
    ReefdashHost.net.send(id, UTF8ToString(url), totalMillis, maxBytes);
});
EM_JS(int, rd_http_post, (const char* url, const char* body, int length, const char* type,
                          double totalMillis, int maxBytes), {
    return ReefdashHost.net.post(UTF8ToString(url), HEAPU8.slice(body, body + length),
                                 UTF8ToString(type), totalMillis, maxBytes);
});
// The next finished request's id (0: none) with its status, and its body and error text in
// buffers of malloc's.
EM_JS(int, rd_http_next_done, (int* status, char** body, int* bodyLength, char** error), {
    const r = ReefdashHost.net.nextDone();
    if (!r) return 0;
    HEAP32[status >> 2] = r.status;
    const buffer = _malloc(Math.max(r.body.length, 1));
    HEAPU8.set(r.body, buffer);
    HEAPU32[body >> 2] = buffer;
    HEAP32[bodyLength >> 2] = r.body.length;
    HEAPU32[error >> 2] = rdNewString(r.error);
    return r.id;
});
EM_JS(void, rd_http_cancel_all, (), { ReefdashHost.net.cancelAll(); });
// clang-format on

namespace eng {
namespace {
struct Client {
    std::map<int, std::shared_ptr<HttpRequest>> inFlight;
    Http::Millis totalTimeout = Http::kDefaultTotalTimeout;
};
Client theClient;
} // namespace

void Http::Complete(HttpRequest& r, HttpResponse response) {
    r._done = true;
    r._response = std::move(response);
}

std::shared_ptr<HttpRequest> Http::PostMultipart(std::string url, std::vector<HttpPart> parts) {
    auto request = std::make_shared<HttpRequest>();
    if (!IsWebAddress(url)) {
        Complete(*request, HttpResponse::Failure(net::kRefusedAddress));
        return request;
    }
    const int id = rd_http_begin();
    for (const HttpPart& p : parts)
        rd_http_part(id, p.name.c_str(), p.value.data(), static_cast<int>(p.value.size()),
                     p.contentType.c_str());
    rd_http_send(id, url.c_str(), static_cast<double>(theClient.totalTimeout.count()),
                 static_cast<int>(kMaxBodyBytes));
    theClient.inFlight.emplace(id, request);
    return request;
}

// The connect time-out has no hook in fetch; the total one bounds the whole request.
std::shared_ptr<HttpRequest> Http::Post(std::string url, std::string body, std::string contentType,
                                        Millis, Millis totalTimeout) {
    auto request = std::make_shared<HttpRequest>();
    if (!IsWebAddress(url)) {
        Complete(*request, HttpResponse::Failure(net::kRefusedAddress));
        return request;
    }
    if (!net::IsOneHeaderLine(contentType)) {
        Complete(*request, HttpResponse::Failure(net::kNotOneHeaderLine));
        return request;
    }
    const int id =
        rd_http_post(url.c_str(), body.data(), static_cast<int>(body.size()), contentType.c_str(),
                     static_cast<double>(totalTimeout.count()), static_cast<int>(kMaxBodyBytes));
    theClient.inFlight.emplace(id, request);
    return request;
}

void Http::Poll() {
    int status = 0, length = 0;
    char* body = nullptr;
    char* error = nullptr;
    for (int id = rd_http_next_done(&status, &body, &length, &error); id != 0;
         id = rd_http_next_done(&status, &body, &length, &error)) {
        HttpResponse response;
        response.status = status;
        response.body.assign(body, static_cast<std::size_t>(length));
        response.error = error;
        std::free(body);
        std::free(error);
        if (auto it = theClient.inFlight.find(id); it != theClient.inFlight.end()) {
            Complete(*it->second, std::move(response));
            theClient.inFlight.erase(it);
        }
    }
    Polled().Invoke();
}

Signal<>& Http::Polled() {
    static Signal<> polled;
    return polled;
}

void Http::SetTimeouts(Millis, Millis total) {
    theClient.totalTimeout = total;
}

// The browser verifies https peers against its own authorities; a page cannot name others.
void Http::SetCaFile(std::string) {}

void Http::Shutdown() {
    rd_http_cancel_all();
    for (auto& [id, request] : theClient.inFlight)
        Complete(*request, HttpResponse::Failure("request cancelled at shutdown"));
    theClient.inFlight.clear();
}

} // namespace eng
