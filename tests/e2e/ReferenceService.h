#pragma once

#include "server/PlayerService.h"

#include <atomic>
#include <filesystem>
#include <httplib.h>
#include <memory>
#include <string>
#include <thread>

namespace testing_support {

// The reference player service on a free loopback port, over a database of its own.
class ReferenceService {
public:
    explicit ReferenceService(const std::filesystem::path& db) {
        player_service::ServiceConfig config;
        config.port = 0;
        config.db_path = db.string();
        config.log = [this](const std::string&) { ++_answered; };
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

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port); }
    int port() const { return _port; }
    // Requests it has answered so far, from any client.
    int answered() const { return _answered; }
    // What the service holds under one of the game's files, read as any client would.
    std::string GetMeta(const std::string& publicKey, const std::string& file) const {
        httplib::Client client("127.0.0.1", _port);
        httplib::MultipartFormDataItems form = {{"public_key", publicKey, "", ""},
                                                {"key", "reefdash/" + file, "", ""}};
        auto reply = client.Post("/player/get_meta/", form);
        return reply && reply->status == 200 ? reply->body : "<failed>";
    }

private:
    std::unique_ptr<player_service::PlayerService> _service;
    std::thread _runner;
    int _port = -1;
    std::atomic<int> _answered = 0;
};

} // namespace testing_support
