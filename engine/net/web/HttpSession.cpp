// A browser page has one thread and no blocking requests: nothing in the web build starts the
// threads that would use a session, and a session asked anyway answers at once that it cannot.

#include "engine/net/HttpSession.h"

#include <string>

namespace eng {

namespace net {
class CurlPost {}; // never made here: the session holds none
} // namespace net

HttpSession::HttpSession(Http::Millis connectTimeout, Http::Millis totalTimeout)
    : _connectTimeout(connectTimeout), _totalTimeout(totalTimeout) {}
HttpSession::~HttpSession() = default;

HttpResponse HttpSession::Post(const std::string&, std::string_view, std::string_view,
                               const std::atomic<bool>*) {
    return HttpResponse::Failure("no blocking HTTP in the browser (time-outs " +
                                 std::to_string(_connectTimeout.count()) + " and " +
                                 std::to_string(_totalTimeout.count()) + " ms unused)");
}

} // namespace eng
