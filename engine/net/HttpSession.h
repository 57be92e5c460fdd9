#pragma once

#include "engine/net/HttpClient.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace eng {

namespace net {
class CurlPost;
}

// Blocking HTTP for a background thread: Post returns with the answer. Never on the main
// thread, whose frame would wait (there, Http::PostMultipart). One session serves one thread
// at a time; sessions on other threads, and Http on the main one, run beside it. A session
// keeps its connection open between requests, so a sender posting batch after batch to one
// service connects once. The rules are Http's: http:// and https:// addresses with a host
// only, TLS peers verified, answers up to Http::kMaxBodyBytes.
class HttpSession {
public:
    explicit HttpSession(Http::Millis connectTimeout = Http::kDefaultConnectTimeout,
                         Http::Millis totalTimeout = Http::kDefaultTotalTimeout);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // POSTs `body` as `contentType` (one header line). With `cancel`, the transfer is abandoned
    // soon after it turns true, and fails with "request cancelled".
    HttpResponse Post(const std::string& url, std::string_view body, std::string_view contentType,
                      const std::atomic<bool>* cancel = nullptr);

private:
    std::unique_ptr<net::CurlPost> _post;
    Http::Millis _connectTimeout, _totalTimeout;
};

} // namespace eng
