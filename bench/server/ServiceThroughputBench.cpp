// Requests per second of the player service on loopback, each beside a bare server: the same
// front (HttpFront) with the same settings, answering every request with a fixed body. The same
// form goes to both, so the gap is what the service itself adds: form checks, hashing, SQLite and
// the log line. Every client thread holds one keep-alive connection. "req_per_s" is the library's
// rate; "vs_bare" is ours over the bare run just before, both as requests over the run's wall time.
#include "server/LogLine.h"
#include "server/PlayerService.h"
#include "server/SqliteStore.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <httplib.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {
using player_service::PlayerService;
using player_service::ServiceConfig;
using Clock = std::chrono::steady_clock;

constexpr const char* kRealm = "bubblefin_reefdash";
constexpr const char* kSaveKey = "reefdash/userinfo";

// Register: a device seen before, as at every launch; RegisterNew: a first launch. SetMeta stores
// the same save again, which SQLite finds unchanged and writes nothing of; SetMetaChanged stores
// a save whose play count went up, as after a run, so every commit writes a page.
enum class Operation { Register, RegisterNew, SetMeta, SetMetaChanged, GetMeta };
enum class Target { Bare, Ours };

// What the game sends as its cloud save: one number per user-data entry, `plays` being one.
std::string UserInfoPayload(double plays = 130) {
    static const char* const names[] = {"FirstLogin",
                                        "BgmVolume",
                                        "SoundVolume",
                                        "IsVibrate",
                                        "Language",
                                        "BestScore",
                                        "IsConfirmReiviewDialog",
                                        "Day",
                                        "BestScoreCount",
                                        "GamePlayPerDay",
                                        "TutoCheck",
                                        "Skin1",
                                        "Skin2",
                                        "Skin3",
                                        "Skin4",
                                        "ReviveCount",
                                        "IsOpenCrazyMode",
                                        "CurrentCharacter",
                                        "BestScoreInCrazyMode"};
    nlohmann::json payload = nlohmann::json::object();
    double value = 1;
    for (const char* name : names)
        payload[name] = value++ * 13.0;
    payload["GamePlayPerDay"] = plays;
    return payload.dump();
}

// Both servers for the whole run, over a database in a fresh folder (on disk, so that syncing the
// journal costs what it costs in service).
class Servers {
public:
    static Servers& Get() {
        static Servers servers;
        return servers;
    }
    int Port(Target target) const { return target == Target::Bare ? bare_port_ : ours_port_; }

private:
    Servers() {
        player_service::SqliteStore::ConfigureSqlite(); // as the service's own binary does
        // The service's own binary writes one line per request to stderr; this writes the same
        // lines the same way into the void so the figures carry that cost.
        log_sink_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (log_sink_ < 0) std::abort();
        ServiceConfig config;
        config.port = 0;
        config.store = (dir_ / "players.sqlite").string();
        config.log = [this](const std::string& line) {
            player_service::WriteLogLine(log_sink_, "player-service: ", line);
        };
        ours_ = std::make_unique<PlayerService>(config);
        ours_port_ = ours_->Bind();
        if (ours_port_ <= 0) std::abort();
        ours_runner_ = std::thread([this] { ours_->Run(); });

        // The same front with the same settings, answering every request with a fixed body.
        player_service::ServiceConfig bare_settings = config;
        bare_settings.port = 0;
        bare_settings.log = nullptr;
        const player_service::FrontConfig bare_config =
            player_service::FrontConfigOf(bare_settings);
        bare_ = std::make_unique<
            player_service::HttpFront>(bare_config, [](const player_service::HttpRequest&) {
            return player_service::HttpReply{200, R"({"success":true})", "application/json", {}};
        });
        std::string error;
        bare_port_ = bare_->Start(error);
        if (bare_port_ <= 0) std::abort();
    }
    ~Servers() {
        ours_->Stop();
        ours_runner_.join();
        ours_.reset();
        bare_->Stop();
        ::close(log_sink_);
    }

    testing_support::TempDir dir_{"reefdash-service-bench"};
    int log_sink_ = -1;
    std::unique_ptr<PlayerService> ours_;
    std::thread ours_runner_;
    int ours_port_ = -1;
    std::unique_ptr<player_service::HttpFront> bare_;
    int bare_port_ = -1;
};

std::string NewDeviceId() {
    static std::atomic<unsigned long long> next = 0;
    return "bench-device-" + std::to_string(next++);
}

httplib::MultipartFormDataItems
Form(std::initializer_list<std::pair<std::string, std::string>> fields) {
    httplib::MultipartFormDataItems items;
    for (const auto& [name, value] : fields)
        items.push_back({name, value, "", ""});
    return items;
}

// The keys of a fresh player whose cloud save is already stored, set up through the service.
nlohmann::json StoredAccount(httplib::Client& client, const std::string& payload) {
    auto reply =
        client.Post("/player/register/", Form({{"realm", kRealm}, {"device_id", NewDeviceId()}}));
    if (!reply || reply->status != 200) return nullptr;
    nlohmann::json keys = nlohmann::json::parse(reply->body);
    auto stored = client.Post(
        "/player/set_meta/",
        Form({{"private_key", keys["private_key"]}, {"key", kSaveKey}, {"value", payload}}));
    if (!stored || stored->status != 200) return nullptr;
    return keys;
}

const char* PathOf(Operation operation) {
    switch (operation) {
    case Operation::Register:
    case Operation::RegisterNew:
        return "/player/register/";
    case Operation::SetMeta:
    case Operation::SetMetaChanged:
        return "/player/set_meta/";
    case Operation::GetMeta:
        return "/player/get_meta/";
    }
    return "";
}

// Bare requests per second by operation and client count, for the ratio of the run after it.
std::map<std::pair<Operation, int>, double>& BareRates() {
    static std::map<std::pair<Operation, int>, double> rates;
    return rates;
}

void BM_Service(benchmark::State& state, Operation operation, Target target) {
    Servers& servers = Servers::Get();
    httplib::Client client("127.0.0.1", servers.Port(target));
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);

    // Accounts come from our service even when the bare one is measured, so the forms match.
    const std::string payload = UserInfoPayload();
    httplib::Client setup("127.0.0.1", servers.Port(Target::Ours));
    const nlohmann::json account = StoredAccount(setup, payload);
    if (account.is_null()) {
        state.SkipWithError("could not set up an account");
        return;
    }
    const std::string device = NewDeviceId();
    httplib::MultipartFormDataItems form;
    if (operation == Operation::Register) form = Form({{"realm", kRealm}, {"device_id", device}});
    if (operation == Operation::SetMeta || operation == Operation::SetMetaChanged)
        form =
            Form({{"private_key", account["private_key"]}, {"key", kSaveKey}, {"value", payload}});
    if (operation == Operation::GetMeta)
        form = Form({{"public_key", account["public_key"]}, {"key", kSaveKey}});
    const char* path = PathOf(operation);

    Clock::time_point start;
    bool first = true;
    double plays = 130;
    const char* failure = nullptr;
    for (auto _ : state) {
        if (first) {
            start = Clock::now(); // after the start barrier, when every client is ready
            first = false;
        }
        // A failed thread runs its remaining iterations idle: leaving the loop early would keep
        // the other threads waiting at the end barrier.
        if (failure) continue;
        if (operation == Operation::RegisterNew)
            form = Form({{"realm", kRealm}, {"device_id", NewDeviceId()}});
        if (operation == Operation::SetMetaChanged) form[2].content = UserInfoPayload(++plays);
        auto reply = client.Post(path, form);
        if (!reply || reply->status != 200)
            failure = "request failed";
        else if (operation == Operation::GetMeta && target == Target::Ours &&
                 reply->body != payload)
            failure = "stored value came back changed";
    }
    if (failure) {
        state.SkipWithError(failure);
        return;
    }
    state.counters["req_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);

    // Thread 0 leaves the loop after every thread has, so its span covers the whole run.
    if (state.thread_index() != 0 || first) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double rate = static_cast<double>(state.iterations()) * state.threads() / seconds;
    const auto run = std::make_pair(operation, state.threads());
    if (target == Target::Bare) {
        BareRates()[run] = rate;
    } else if (auto bare = BareRates().find(run); bare != BareRates().end()) {
        state.counters["vs_bare"] = rate / bare->second;
    }
}

// Each of our runs right after the bare run it is compared with, so that both meet the same load
// on the machine.
const bool registered = [] {
    const std::pair<const char*, Operation> operations[] = {
        {"register", Operation::Register},
        {"set_meta", Operation::SetMeta},
        {"get_meta", Operation::GetMeta},
        {"set_meta_changed", Operation::SetMetaChanged},
        {"register_new", Operation::RegisterNew}};
    for (const auto& [name, operation] : operations) {
        for (int clients : {1, 4, 16}) {
            for (Target target : {Target::Bare, Target::Ours}) {
                const std::string label =
                    std::string(name) + (target == Target::Bare ? "/bare" : "/ours");
                benchmark::RegisterBenchmark(label.c_str(), BM_Service, operation, target)
                    ->Threads(clients)
                    ->UseRealTime()
                    ->MinTime(0.5);
            }
        }
    }
    return true;
}();

} // namespace
