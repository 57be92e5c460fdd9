#include "engine/net/HttpClient.h"

#include "engine/core/AsciiText.h"

#include <algorithm>
#include <curl/curl.h>
#include <string_view>

namespace eng {

namespace {

struct Transfer {
    CURL* easy = nullptr;
    curl_mime* mime = nullptr;
    curl_slist* headers = nullptr;
    std::shared_ptr<HttpRequest> request;
    std::string body;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        curl_easy_cleanup(easy);
        curl_mime_free(mime);
        curl_slist_free_all(headers);
    }
};

struct Client {
    CURLM* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers;
    Http::Millis connectTimeout = Http::kDefaultConnectTimeout;
    Http::Millis totalTimeout = Http::kDefaultTotalTimeout;

    ~Client() { Http::Shutdown(); } // curl is released at exit even without a call
};

constinit Client theClient;

bool IsWebUrl(std::string_view url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->body.size() + n > Http::kMaxBodyBytes) {
        t->tooLarge = true;
        return 0; // aborts the transfer
    }
    t->body.append(data, n);
    return n;
}

curl_mime* BuildForm(CURL* easy, const std::vector<HttpPart>& parts) {
    curl_mime* mime = curl_mime_init(easy);
    for (const HttpPart& p : parts) {
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, p.name.c_str());
        curl_mime_data(part, p.value.data(), p.value.size());
        if (!p.contentType.empty()) curl_mime_type(part, p.contentType.c_str());
    }
    return mime;
}

bool Configure(Transfer& t, const std::string& url, const std::vector<HttpPart>& parts,
               const Client& c) {
    CURL* e = t.easy;
    t.mime = BuildForm(e, parts);
    // Without this curl waits up to a second for "100 Continue" on larger forms.
    t.headers = curl_slist_append(nullptr, "Expect:");
    return t.mime && t.headers && curl_easy_setopt(e, CURLOPT_URL, url.c_str()) == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_MIMEPOST, t.mime) == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers) == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                            static_cast<long>(c.connectTimeout.count())) == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(c.totalTimeout.count())) ==
               CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Collect) == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_WRITEDATA, &t) == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText) == CURLE_OK;
}

std::string ErrorText(const Transfer& t, CURLcode code) {
    if (t.tooLarge) return "response body larger than " + std::to_string(Http::kMaxBodyBytes);
    if (t.errorText[0] != '\0') return t.errorText;
    return curl_easy_strerror(code);
}

} // namespace

void Http::Complete(HttpRequest& r, long status, std::string body, std::string error) {
    if (error.empty() && status >= 400) error = "HTTP " + std::to_string(status);
    r._done = true;
    r._ok = error.empty();
    r._status = status;
    r._body = std::move(body);
    r._error = std::move(error);
}

std::shared_ptr<HttpRequest> Http::PostMultipart(std::string url, std::vector<HttpPart> parts) {
    auto request = std::make_shared<HttpRequest>();
    if (!IsWebUrl(url)) {
        Complete(*request, 0, {}, "only http:// and https:// addresses are accepted");
        return request;
    }
    Client& c = theClient;
    if (!c.multi) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        c.multi = curl_multi_init();
    }
    auto t = std::make_unique<Transfer>();
    t->request = request;
    t->easy = curl_easy_init();
    if (!c.multi || !t->easy || !Configure(*t, url, parts, c) ||
        curl_multi_add_handle(c.multi, t->easy) != CURLM_OK) {
        Complete(*request, 0, {}, "could not start the request");
        return request;
    }
    c.transfers.push_back(std::move(t));
    return request;
}

void Http::Poll() {
    Client& c = theClient;
    if (!c.multi || c.transfers.empty()) return;
    int running = 0;
    curl_multi_perform(c.multi, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(c.multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        CURLcode code = msg->data.result;
        auto it = std::find_if(c.transfers.begin(), c.transfers.end(),
                               [easy](const auto& t) { return t->easy == easy; });
        if (it == c.transfers.end()) continue;
        Transfer& t = **it;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        Complete(*t.request, status, std::move(t.body),
                 code == CURLE_OK ? std::string() : ErrorText(t, code));
        curl_multi_remove_handle(c.multi, easy);
        c.transfers.erase(it);
    }
}

void Http::SetTimeouts(Millis connect, Millis total) {
    Client& c = theClient;
    c.connectTimeout = connect;
    c.totalTimeout = total;
}

void Http::Shutdown() {
    Client& c = theClient;
    if (!c.multi) return;
    for (auto& t : c.transfers) {
        curl_multi_remove_handle(c.multi, t->easy);
        Complete(*t->request, 0, {}, "request cancelled at shutdown");
    }
    c.transfers.clear();
    curl_multi_cleanup(c.multi);
    c.multi = nullptr;
    curl_global_cleanup();
}

} // namespace eng
