/*
 * Carries one curl easy handle through repeated POSTs. Prepare wipes the handle and sets the
 * common options, the caller adds a body and runs the transfer, Collect gathers the answer as it
 * arrives, and Finish turns curl's result into an HttpResponse. Prepare and Finish share the body
 * buffer, the size flag and the error text, so each transfer needs its own Prepare before it and
 * Finish after it. Curl's global state and the authorities file each have a mutex, because handles
 * may be made and prepared on several threads.
 */
#include "engine/net/CurlPost.h"

#include <mutex>

namespace eng::net {
namespace {
// Both trivially destructible, so they still serve holders that go at exit.
constinit std::mutex g_usersMutex;
constinit int g_users = 0;

// Set at start-up and read by each request, on whichever thread it is prepared.
std::mutex g_caMutex;
std::string g_caFile;

// Copies under the lock, so a request being prepared keeps a whole path even if SetCaFile replaces
// it meanwhile.
std::string CaFile() {
    std::lock_guard lock(g_caMutex);
    return g_caFile;
}
} // namespace

void SetCaFile(std::string pemFile) {
    std::lock_guard lock(g_caMutex);
    g_caFile = std::move(pemFile);
}

CurlUser::CurlUser() {
    std::lock_guard lock(g_usersMutex);
    // The lock is held through the start, so a second holder cannot go on to use curl before the
    // first has finished starting it.
    if (g_users++ == 0) curl_global_init(CURL_GLOBAL_DEFAULT);
}

CurlUser::~CurlUser() {
    std::lock_guard lock(g_usersMutex);
    if (--g_users == 0) curl_global_cleanup();
}

CurlHeaders MakeHeaders(std::initializer_list<const char*> lines) {
    CurlHeaders headers;
    const auto add = [&headers](const char* line) {
        // On failure curl returns null and leaves the old list alone, so `headers` still owns and
        // frees it. On success the old head is part of `longer`, hence the release before the
        // reset, which would otherwise free it.
        curl_slist* longer = curl_slist_append(headers.get(), line);
        if (!longer) return false;
        (void)headers.release(); // now the head of `longer`
        headers.reset(longer);
        return true;
    };
    for (const char* line : lines) {
        if (!add(line)) return nullptr;
    }
    return add("Expect:") ? std::move(headers) : nullptr;
}

// _user is declared before _easy, so curl's global state is up before this call and outlasts the
// cleanup in the destructor.
CurlPost::CurlPost() : _easy(curl_easy_init()) {}

CurlPost::~CurlPost() {
    curl_easy_cleanup(_easy);
}

size_t CurlPost::Collect(char* data, size_t size, size_t count, void* self) {
    auto* post = static_cast<CurlPost*>(self);
    const size_t n = size * count;
    // A body of exactly kMaxBodyBytes (4194304) still fits; one byte more stops the transfer.
    if (post->_body.size() + n > Http::kMaxBodyBytes) {
        post->_tooLarge = true;
        return 0; // aborts the transfer
    }
    post->_body.append(data, n);
    return n;
}

bool CurlPost::Prepare(const std::string& url, Http::Millis connect, Http::Millis total,
                       curl_slist* headers) {
    if (!_easy) return false;
    // Drops the previous request's options, such as its body and progress callback, but keeps live
    // connections.
    curl_easy_reset(_easy);
    _body.clear();
    _tooLarge = false;
    _errorText[0] = '\0';
    CURL* e = _easy;
    const std::string ca = CaFile(); // curl copies it
    return curl_easy_setopt(e, CURLOPT_URL, url.c_str()) == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
           (ca.empty() || curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str()) == CURLE_OK) &&
           curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect.count())) ==
               CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count())) == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Collect) == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_WRITEDATA, this) == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_ERRORBUFFER, _errorText) == CURLE_OK;
}

HttpResponse CurlPost::Finish(CURLcode code) {
    HttpResponse response;
    curl_easy_getinfo(_easy, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(_body);
    _body.clear();
    // Tested first, since the abort in Collect also makes `code` a write error, whose text would
    // hide the real reason.
    if (_tooLarge) {
        response.error = "response body larger than " + std::to_string(Http::kMaxBodyBytes);
    } else if (code != CURLE_OK) {
        response.error = _errorText[0] != '\0' ? _errorText : curl_easy_strerror(code);
    } else if (response.status >= 400) {
        response.error = "HTTP " + std::to_string(response.status);
    }
    return response;
}

} // namespace eng::net

namespace eng {
void Http::SetCaFile(std::string pemFile) {
    net::SetCaFile(std::move(pemFile));
}
} // namespace eng
