#pragma once

#include "server/PlayerService.h"

#include <atomic>
#include <filesystem>
#include <httplib.h>
#include <memory>
#include <string>
#include <thread>

namespace testing_support {

// PEM files of a certificate for 127.0.0.1 and its key.
struct TlsFiles {
    std::filesystem::path cert;
    std::filesystem::path key;
};

// The reference player service on a free loopback port, over a database of its own; over
// https when given TLS files.
class ReferenceService {
public:
    explicit ReferenceService(const std::filesystem::path& db, TlsFiles tls = {})
        : _tls(std::move(tls)) {
        player_service::ServiceConfig config;
        config.port = 0;
        config.store = db.string();
        config.tls_cert_file = _tls.cert.string();
        config.tls_key_file = _tls.key.string();
        config.log = [this](const std::string& line) {
            if (line.rfind("time=", 0) == 0) ++_answered; // a request's line, not the library's
        };
        _service = std::make_unique<player_service::PlayerService>(config);
        _port = _service->Bind();
        _runner = std::thread([this] { _service->Run(); });
    }
    ~ReferenceService() {
        _service->Stop();
        _runner.join();
    }
    ReferenceService(const ReferenceService&) = delete;
    ReferenceService& operator=(const ReferenceService&) = delete;

    std::string Url() const {
        return (_tls.cert.empty() ? "http://127.0.0.1:" : "https://127.0.0.1:") +
               std::to_string(_port);
    }
    int port() const { return _port; }
    // Requests it has answered so far, from any client.
    int answered() const { return _answered; }
    // What the service holds under one of the game's files, read as any client would.
    std::string GetMeta(const std::string& publicKey, const std::string& file) const {
        httplib::Client client(Url());
        if (!_tls.cert.empty()) client.set_ca_cert_path(_tls.cert.string());
        httplib::MultipartFormDataItems form = {{"public_key", publicKey, "", ""},
                                                {"key", "reefdash/" + file, "", ""}};
        auto reply = client.Post("/player/get_meta/", form);
        return reply && reply->status == 200 ? reply->body : "<failed>";
    }

private:
    TlsFiles _tls;
    std::unique_ptr<player_service::PlayerService> _service;
    std::thread _runner;
    int _port = -1;
    std::atomic<int> _answered = 0;
};

} // namespace testing_support
