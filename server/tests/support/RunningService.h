#pragma once

#include "server/PlayerService.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace player_service_testing {

// A service instance on a free loopback port over the store `location`, serving until destroyed.
class RunningService {
public:
    explicit RunningService(const std::string& location)
        : RunningService([&location] {
              player_service::ServiceConfig config;
              config.store = location;
              return config;
          }()) {}
    // The same with other settings too; its port is always a free one.
    explicit RunningService(player_service::ServiceConfig config) {
        config.port = 0;
        service_ = std::make_unique<player_service::PlayerService>(config);
        port_ = service_->Bind();
        if (port_ <= 0) throw std::runtime_error("the service cannot listen");
        runner_ = std::thread([this] { service_->Run(); });
    }
    ~RunningService() {
        service_->Stop();
        runner_.join();
    }
    RunningService(const RunningService&) = delete;
    RunningService& operator=(const RunningService&) = delete;

    int port() const { return port_; }

private:
    std::unique_ptr<player_service::PlayerService> service_;
    std::thread runner_;
    int port_ = -1;
};

} // namespace player_service_testing
