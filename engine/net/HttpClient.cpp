#include "engine/net/HttpClient.h"

#include "engine/net/CurlPost.h"
#include "engine/net/WebAddress.h"

#include <algorithm>
#include <optional>

namespace eng {

namespace {

struct MimeFree {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

// The body, the form and the headers outlive the handle that points at them: members go in
// reverse.
struct Transfer {
    std::string body;
    std::unique_ptr<curl_mime, MimeFree> mime;
    net::CurlHeaders headers;
    std::shared_ptr<HttpRequest> request;
    net::CurlPost post;
};

struct Client {
    std::optional<net::CurlUser> user; // while there is a multi handle
    CURLM* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers;
    Http::Millis connectTimeout = Http::kDefaultConnectTimeout;
    Http::Millis totalTimeout = Http::kDefaultTotalTimeout;

    ~Client() { Http::Shutdown(); } // curl is released at exit even without a call
};

constinit Client theClient;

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

bool SetUpForm(Transfer& t, const std::string& url, const std::vector<HttpPart>& parts,
               const Client& c) {
    t.headers = net::MakeHeaders({});
    if (!t.headers || !t.post.Prepare(url, c.connectTimeout, c.totalTimeout, t.headers.get()))
        return false;
    t.mime.reset(BuildForm(t.post.handle(), parts));
    return t.mime && curl_easy_setopt(t.post.handle(), CURLOPT_MIMEPOST, t.mime.get()) == CURLE_OK;
}

bool SetUpBody(Transfer& t, const std::string& url, const std::string& contentType,
               Http::Millis connect, Http::Millis total) {
    const std::string type = "Content-Type: " + contentType;
    t.headers = net::MakeHeaders({type.c_str()});
    CURL* e = t.post.handle();
    return t.headers && t.post.Prepare(url, connect, total, t.headers.get()) &&
           curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body.data()) == CURLE_OK &&
           curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                            static_cast<curl_off_t>(t.body.size())) == CURLE_OK;
}

// Moves every transfer on as far as it can go without waiting.
void Advance(Client& c) {
    int running = 0;
    curl_multi_perform(c.multi, &running);
}

// Sends the transfer that `setUp` prepares; why not, when it could not start (then the
// transfer is dropped).
template <typename SetUp>
std::string Start(const std::string& url, std::unique_ptr<Transfer> t, SetUp setUp) {
    if (!IsWebAddress(url)) return net::kRefusedAddress;
    Client& c = theClient;
    if (!c.multi) {
        c.user.emplace();
        c.multi = curl_multi_init();
    }
    if (!c.multi || !setUp(*t, c) || curl_multi_add_handle(c.multi, t->post.handle()) != CURLM_OK)
        return "could not start the request";
    c.transfers.push_back(std::move(t));
    // Sent at once rather than at the next frame's poll, so that the answer can come in while
    // this frame is still drawn and be handled at the start of the next. The first pass starts
    // a new connection; the second sends on it when it is up already, as a local service's is.
    Advance(c);
    Advance(c);
    return {};
}

} // namespace

void Http::Complete(HttpRequest& r, HttpResponse response) {
    r._done = true;
    r._response = std::move(response);
}

std::shared_ptr<HttpRequest> Http::PostMultipart(std::string url, std::vector<HttpPart> parts) {
    auto request = std::make_shared<HttpRequest>();
    auto t = std::make_unique<Transfer>();
    t->request = request;
    const auto setUp = [&](Transfer& t, const Client& c) { return SetUpForm(t, url, parts, c); };
    if (std::string why = Start(url, std::move(t), setUp); !why.empty())
        Complete(*request, HttpResponse::Failure(std::move(why)));
    return request;
}

std::shared_ptr<HttpRequest> Http::Post(std::string url, std::string body, std::string contentType,
                                        Millis connectTimeout, Millis totalTimeout) {
    auto request = std::make_shared<HttpRequest>();
    if (!net::IsOneHeaderLine(contentType)) {
        Complete(*request, HttpResponse::Failure(net::kNotOneHeaderLine));
        return request;
    }
    auto t = std::make_unique<Transfer>();
    t->request = request;
    t->body = std::move(body);
    const auto setUp = [&](Transfer& t, const Client&) {
        return SetUpBody(t, url, contentType, connectTimeout, totalTimeout);
    };
    if (std::string why = Start(url, std::move(t), setUp); !why.empty())
        Complete(*request, HttpResponse::Failure(std::move(why)));
    return request;
}

void Http::Poll() {
    Client& c = theClient;
    if (c.multi && !c.transfers.empty()) {
        Advance(c);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(c.multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* easy = msg->easy_handle;
            CURLcode code = msg->data.result;
            auto it = std::find_if(c.transfers.begin(), c.transfers.end(),
                                   [easy](const auto& t) { return t->post.handle() == easy; });
            if (it == c.transfers.end()) continue;
            Transfer& t = **it;
            Complete(*t.request, t.post.Finish(code));
            curl_multi_remove_handle(c.multi, easy);
            c.transfers.erase(it);
        }
    }
    Polled().Invoke();
}

Signal<>& Http::Polled() {
    static Signal<> polled;
    return polled;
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
        curl_multi_remove_handle(c.multi, t->post.handle());
        Complete(*t->request, HttpResponse::Failure("request cancelled at shutdown"));
    }
    c.transfers.clear();
    curl_multi_cleanup(c.multi);
    c.multi = nullptr;
    c.user.reset();
}

} // namespace eng
