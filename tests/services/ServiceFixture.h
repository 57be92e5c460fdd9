#pragma once

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/net/HttpClient.h"
#include "services/CloudSave.h"
#include "services/LoginManager.h"
#include "services/PlayerprefSaveKeys.h"
#include "services/QorvGameCenter.h"
#include "storage/UserDataManager.h"
#include "support/EngineFixture.h"
#include "support/PlayerDataStore.h"
#include "support/TempDir.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <httplib.h>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A loopback stand-in for the player service that writes down every request it gets: the
// path and each part (name, content type, value) in arrival order. By default "register"
// hands out one account, "set_meta" keeps the value and answers success, "get_meta" answers
// what was kept (empty when nothing was). Any operation can be given a fixed answer instead,
// or held until released.
class RecordingPlayerService {
public:
    struct Part {
        std::string name, contentType, value;
        bool operator==(const Part&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Part& p) {
            return out << p.name << "|" << p.contentType << "|" << p.value;
        }
    };
    struct Request {
        std::string path;
        std::vector<Part> parts;
        std::string Field(const std::string& name) const {
            for (const Part& p : parts)
                if (p.name == name) return p.value;
            return {};
        }
    };
    static constexpr const char* kPublicKey = "pub-7f3a9c";
    static constexpr const char* kPrivateKey = "priv-51be02";
    static constexpr const char* kPlayer = "player-reef01";

    RecordingPlayerService() {
        _server.Post(R"(/player/(\w+)/?)",
                     [this](const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& read) {
                         Request seen{req.path, {}};
                         read(
                             [&](const httplib::MultipartFormData& part) {
                                 seen.parts.push_back({part.name, part.content_type, ""});
                                 return true;
                             },
                             [&](const char* data, size_t n) {
                                 seen.parts.back().value.append(data, n);
                                 return true;
                             });
                         Respond(req.matches[1], seen, res);
                     });
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RecordingPlayerService() {
        Release();
        _server.stop();
        _thread.join();
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port); }

    // Requests to "player/<operation>/" (all of them for an empty operation).
    std::vector<Request> Requests(const std::string& operation = "") const {
        std::lock_guard lock(_mutex);
        std::vector<Request> out;
        for (const Request& r : _requests)
            if (operation.empty() || r.path == "/player/" + operation + "/") out.push_back(r);
        return out;
    }
    // Writes of one file, e.g. Writes("userinfo").
    std::vector<Request> Writes(const std::string& file) const {
        std::vector<Request> out;
        for (const Request& r : Requests("set_meta"))
            if (r.Field("key") == "reefdash/" + file) out.push_back(r);
        return out;
    }
    std::vector<Request> Reads(const std::string& file) const {
        std::vector<Request> out;
        for (const Request& r : Requests("get_meta"))
            if (r.Field("key") == "reefdash/" + file) out.push_back(r);
        return out;
    }

    void Answer(const std::string& operation, int status, std::string body) {
        std::lock_guard lock(_mutex);
        _fixed[operation] = {status, std::move(body)};
    }
    void ClearAnswer(const std::string& operation) {
        std::lock_guard lock(_mutex);
        _fixed.erase(operation);
    }
    void Keep(const std::string& file, std::string value) {
        std::lock_guard lock(_mutex);
        _kept["reefdash/" + file] = std::move(value);
    }
    std::string Kept(const std::string& file) const {
        std::lock_guard lock(_mutex);
        auto it = _kept.find("reefdash/" + file);
        return it == _kept.end() ? "" : it->second;
    }
    // Back to no requests seen and nothing kept.
    void Forget() {
        std::lock_guard lock(_mutex);
        _requests.clear();
        _kept.clear();
    }
    // Requests to `operation` wait (after being recorded) until Release().
    void Hold(const std::string& operation) {
        std::lock_guard lock(_mutex);
        _held = operation;
    }
    void Release() {
        {
            std::lock_guard lock(_mutex);
            _held.clear();
        }
        _released.notify_all();
    }

private:
    void Respond(const std::string& operation, const Request& seen, httplib::Response& res) {
        std::unique_lock lock(_mutex);
        _requests.push_back(seen);
        _released.wait_for(lock, std::chrono::seconds(10), [&] { return _held != operation; });
        if (auto it = _fixed.find(operation); it != _fixed.end()) {
            res.status = it->second.first;
            res.set_content(it->second.second, "application/json");
        } else if (operation == "register") {
            res.set_content(nlohmann::json{{"public_key", kPublicKey},
                                           {"private_key", kPrivateKey},
                                           {"name", kPlayer}}
                                .dump(),
                            "application/json");
        } else if (operation == "set_meta") {
            _kept[seen.Field("key")] = seen.Field("value");
            res.set_content(R"({"success": true})", "application/json");
        } else if (operation == "get_meta") {
            auto it = _kept.find(seen.Field("key"));
            res.set_content(it == _kept.end() ? "" : it->second, "text/plain");
        } else {
            res.status = 404;
        }
    }

    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    mutable std::mutex _mutex;
    std::condition_variable _released;
    std::vector<Request> _requests;
    std::map<std::string, std::pair<int, std::string>> _fixed;
    std::map<std::string, std::string> _kept;
    std::string _held;
};

// A headless engine with preferences, a data folder and a device identifier of the test's
// own, and the account manager pointed at a recording service. The log is captured (muted)
// from the start, so a test can look for secrets in every line.
class ServiceTest : public EngineTest {
protected:
    static constexpr const char* kDeviceId = "device-secret-4c1d9e";

    eng::LogCapture log;
    PlayerDataStore store{"reefdash-services"};
    TempDir dataDir{"reefdash-services-data"};
    RecordingPlayerService service;

    ServiceTest() {
        eng::Device::SetLanguageOverride("en");
        eng::Device::SetDataDirectory(dataDir.path());
        eng::Device::SetUniqueIdentifierOverride(kDeviceId);
        eng::Http::SetTimeouts(std::chrono::seconds(2), std::chrono::seconds(5));
        LoginManager::Settings settings;
        settings.PLAYER_API_URL = service.Url();
        LoginManager::Configure(settings);
        QorvLib::QorvGameCenter::SetLocalPlayer("");
        ForgetPreferenceSets();
    }
    ~ServiceTest() override {
        service.Release();
        eng::Http::Shutdown();
        eng::Http::SetTimeouts(eng::Http::kDefaultConnectTimeout, eng::Http::kDefaultTotalTimeout);
        LoginManager::Configure(LoginManager::Settings{});
        QorvLib::QorvGameCenter::SetLocalPlayer("");
        ForgetPreferenceSets();
        eng::Device::Reset();
    }
    static void ForgetPreferenceSets() {
        PlayerprefSaveKeys::_int_keys.clear();
        PlayerprefSaveKeys::_float_keys.clear();
        PlayerprefSaveKeys::_string_keys.clear();
    }

    static LoginManager& login() { return *LoginManager::instance(); }
    static UserDataManager& data() { return *UserDataManager::instance(); }
    static CloudSave& cloud() { return *CloudSave::instance(); }

    // Steps frames (each a short real pause, so replies can arrive) until `done` or 5 s.
    bool StepUntil(const std::function<bool()>& done) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Steps frames for a while of real time, so that any request would have arrived.
    void StepAWhile(std::chrono::milliseconds span = std::chrono::milliseconds(150)) {
        auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The manager's first-launch write waits for keys; the device registers, so it goes out
    // (after reading that nothing is stored). The service starts empty after that.
    void SignUp() {
        Register();
        ASSERT_TRUE(StepUntil([this] { return service.Writes("userinfo").size() == 1; }));
        StepAWhile();
        service.Forget();
    }
    void Register() {
        login();
        ASSERT_TRUE(StepUntil([] { return !data()._reqSaveToServer; }));
        bool done = false;
        login().OnLoginCompleted = [&done](bool) { done = true; };
        login().Login();
        ASSERT_TRUE(StepUntil([&done] { return done; }));
        ASSERT_EQ(cloud().PublicKey, RecordingPlayerService::kPublicKey);
        login().OnLoginCompleted = [](bool) {};
    }

    static std::optional<nlohmann::json> Json(const std::string& text) {
        auto json = nlohmann::json::parse(text, nullptr, false);
        if (json.is_discarded()) return std::nullopt;
        return json;
    }
};

} // namespace testing_support
