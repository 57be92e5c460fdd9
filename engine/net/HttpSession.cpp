/*
 * Makes a POST that blocks the calling thread: it checks the address and content type, prepares
 * the session's reused handle, attaches the body and any cancel flag, and runs the transfer to its
 * end. A request that never starts returns only an error text.
 */
#include "engine/net/HttpSession.h"

#include "engine/net/CurlPost.h"
#include "engine/net/WebAddress.h"

namespace eng {
namespace {

// Curl calls this repeatedly during a transfer; a non-zero result ends it with
// CURLE_ABORTED_BY_CALLBACK.
int CancelCheck(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

} // namespace

HttpSession::HttpSession(Http::Millis connectTimeout, Http::Millis totalTimeout)
    : _post(std::make_unique<net::CurlPost>()), _connectTimeout(connectTimeout),
      _totalTimeout(totalTimeout) {}

// Defined here because deleting a CurlPost needs its full type, which the header only declares.
HttpSession::~HttpSession() = default;

HttpResponse HttpSession::Post(const std::string& url, std::string_view body,
                               std::string_view contentType, const std::atomic<bool>* cancel) {
    if (!IsWebAddress(url)) return HttpResponse::Failure(net::kRefusedAddress);
    if (!net::IsOneHeaderLine(contentType)) return HttpResponse::Failure(net::kNotOneHeaderLine);
    const std::string type = "Content-Type: " + std::string(contentType);
    const net::CurlHeaders headers = net::MakeHeaders({type.c_str()});
    CURL* e = _post->handle();
    // Prepare goes first, as its reset would wipe the body options. Curl does not copy the body,
    // so the view must stay valid until the transfer ends; the explicit size lets it hold zero
    // bytes.
    bool ready = headers && _post->Prepare(url, _connectTimeout, _totalTimeout, headers.get()) &&
                 curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data()) == CURLE_OK &&
                 curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                                  static_cast<curl_off_t>(body.size())) == CURLE_OK;
    if (ready && cancel) {
        // Curl leaves progress callbacks off by default, so without this CancelCheck would not
        // run.
        ready = curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
                curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, CancelCheck) == CURLE_OK &&
                curl_easy_setopt(e, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel)) ==
                    CURLE_OK;
    }
    HttpResponse response;
    if (ready) {
        const CURLcode code = curl_easy_perform(e);
        response = _post->Finish(code);
        if (code == CURLE_ABORTED_BY_CALLBACK) response.error = "request cancelled";
    } else {
        response.error = "could not start the request";
    }
    return response;
}

} // namespace eng
