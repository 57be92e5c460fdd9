#pragma once

// Inside engine/net only: the one place above which nothing sees curl.

#include "engine/net/HttpClient.h"
#include "engine/net/HttpRules.h"

#include <curl/curl.h>
#include <initializer_list>
#include <memory>
#include <string>

namespace eng::net {

// Holds curl's global state: the first holder starts it and the last one cleans it up, on
// whichever thread they live.
class CurlUser {
public:
    CurlUser();
    ~CurlUser();
    CurlUser(const CurlUser&) = delete;
    CurlUser& operator=(const CurlUser&) = delete;
};

struct CurlHeadersFree {
    void operator()(curl_slist* headers) const { curl_slist_free_all(headers); }
};
using CurlHeaders = std::unique_ptr<curl_slist, CurlHeadersFree>;
// `lines` and an empty "Expect:", without which curl waits up to a second for "100 Continue"
// before sending a larger body. Null when curl cannot make the list.
CurlHeaders MakeHeaders(std::initializer_list<const char*> lines);

// The authorities every request prepared afterwards verifies https peers against (empty: the
// system's); behind Http::SetCaFile.
void SetCaFile(std::string pemFile);

// One easy handle for one POST at a time. Prepared again for the next request it keeps its
// connections, so a second request to the same host needs no new one.
class CurlPost {
public:
    CurlPost();
    ~CurlPost();
    CurlPost(const CurlPost&) = delete;
    CurlPost& operator=(const CurlPost&) = delete;

    CURL* handle() const { return _easy; }
    // Forgets the previous request and sets what every request has: the address (http and
    // https only, redirects too), TLS verification, no signals (other threads own them), the
    // timeouts, `headers` (kept by the caller until Finish) and the answer collected here. The
    // caller adds the body. False when curl refuses any of it.
    bool Prepare(const std::string& url, Http::Millis connect, Http::Millis total,
                 curl_slist* headers);
    // What came back once curl finished with `code`.
    HttpResponse Finish(CURLcode code);

private:
    static size_t Collect(char* data, size_t size, size_t count, void* self);

    CurlUser _user;
    CURL* _easy = nullptr;
    std::string _body;
    bool _tooLarge = false;
    char _errorText[CURL_ERROR_SIZE] = {};
};

} // namespace eng::net
