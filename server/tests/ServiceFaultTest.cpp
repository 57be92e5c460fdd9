#include "server/Store.h"
#include "server/tests/support/RunningService.h"
#include "server/tests/support/ServiceClient.h"
#include "server/tests/support/StoreUnderTest.h"

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace player_service {
namespace {

using player_service_testing::Account;
using player_service_testing::kBothStores;
using player_service_testing::RunningService;
using player_service_testing::ServiceClient;
using player_service_testing::StoreKind;
using player_service_testing::StoreKindName;
using player_service_testing::StoreUnderTest;

constexpr int kClients = 4;

// Waits for `done` without judging how long it took; gives up after a minute so that a service
// that never gets there fails the test instead of hanging it.
template <typename Condition> bool WaitFor(const Condition& done) {
    for (int i = 0; i < 6000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// Writes acknowledged with 200, by key: each must be found with its value afterwards.
class Acknowledged {
public:
    void Add(std::string key, std::string value) {
        std::lock_guard lock(mutex_);
        writes_.emplace_back(std::move(key), std::move(value));
    }
    size_t size() {
        std::lock_guard lock(mutex_);
        return writes_.size();
    }
    void ExpectAllIn(Store& store, const Account& owner) {
        std::lock_guard lock(mutex_);
        for (const auto& [key, value] : writes_) {
            auto read = store.GetMeta(owner.public_key, key);
            ASSERT_TRUE(read) << key;
            EXPECT_EQ(read->value, value) << "acknowledged write " << key << " lost";
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> writes_;
};

// PostgreSQL taken down and brought back while clients keep sending the game's requests:
// meanwhile every request that needs the database answers 503, none a false 200, the service
// stays up, and once the database is back it answers again without being touched.
TEST(ServiceFaultTest, RequestsAnswer503WhilePostgresIsDownAndSucceedOnceItIsBack) {
    StoreUnderTest where(StoreKind::Postgres);
    RunningService service(where.location());
    const auto owner = ServiceClient(service.port()).Register("device-owner");
    ASSERT_TRUE(owner);

    enum Phase { kUp, kDown, kBack, kPhases };
    std::atomic<int> phase = kUp;
    std::atomic<bool> stop = false;
    std::mutex counts_mutex;
    // Answers by status, for requests that began and ended in one phase.
    std::array<std::map<int, int>, kPhases> counts;
    std::map<int, int> all;
    auto count = [&](int p, int status) {
        std::lock_guard lock(counts_mutex);
        return counts[p][status];
    };
    Acknowledged acknowledged;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            ServiceClient client(service.port());
            for (int i = 0; !stop; ++i) {
                const std::string name = std::to_string(c) + "-" + std::to_string(i);
                const int began = phase;
                int status = 0;
                switch (i % 3) {
                case 0: // a write: acknowledged only once stored
                    status = client.SetMeta(owner->private_key, "k" + name, "v" + name);
                    if (status == 200) acknowledged.Add("k" + name, "v" + name);
                    break;
                case 1: // a read
                    status = client.GetMeta(owner->public_key, "k" + name).first;
                    break;
                default: // a first launch: a device never seen, so it needs the database
                    status = client
                                 .Post("/player/register/",
                                       {{"realm", "reef_dash"}, {"device_id", "d" + name}})
                                 .first;
                }
                std::lock_guard lock(counts_mutex);
                ++all[status];
                if (phase == began) ++counts[began][status];
            }
        });
    }

    EXPECT_TRUE(WaitFor([&] { return count(kUp, 200) >= 60; }));
    where.cluster()->Stop();
    phase = kDown;
    EXPECT_TRUE(WaitFor([&] { return count(kDown, 503) >= 60; }));
    phase = kBack; // before the start, so that no request counted as "down" met it back
    where.cluster()->Start();
    EXPECT_TRUE(WaitFor([&] { return count(kBack, 200) >= 60; })) << "not recovered";
    stop = true;
    for (auto& client : clients)
        client.join();

    EXPECT_EQ(counts[kDown].size(), 1u) << "while down, only 503 is a right answer";
    for (const auto& [status, n] : all)
        EXPECT_TRUE(status == 200 || status == 503) << n << " answers of status " << status;
    acknowledged.ExpectAllIn(*OpenStore(where.location()), *owner);
}

// A service process killed without warning while clients write through it: every write it
// answered 200 is in the store afterwards.
class KilledInstanceTest : public ::testing::TestWithParam<StoreKind> {};

TEST_P(KilledInstanceTest, EveryWriteAcknowledgedBeforeAKillIsStored) {
    StoreUnderTest where(GetParam());
    int port_pipe[2];
    ASSERT_EQ(::pipe(port_pipe), 0);
    // Forked before this process starts any thread, so the child is whole.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            RunningService service(where.location());
            const int port = service.port();
            if (::write(port_pipe[1], &port, sizeof port) != sizeof port) ::_exit(1);
            for (;;)
                ::pause();
        } catch (...) {
            ::_exit(1);
        }
    }
    ::close(port_pipe[1]);
    int port = 0;
    const bool started = ::read(port_pipe[0], &port, sizeof port) == sizeof port;
    ::close(port_pipe[0]);
    if (!started) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        FAIL() << "the service did not start";
    }
    const auto owner = ServiceClient(port).Register("device-owner");
    ASSERT_TRUE(owner);

    Acknowledged acknowledged;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            ServiceClient client(port);
            // Until the instance is gone: no answer at all.
            for (int i = 0;; ++i) {
                const std::string name = std::to_string(c) + "-" + std::to_string(i);
                const int status = client.SetMeta(owner->private_key, "k" + name, "v" + name);
                if (status == 0) return;
                if (status == 200) acknowledged.Add("k" + name, "v" + name);
            }
        });
    }
    EXPECT_TRUE(WaitFor([&] { return acknowledged.size() >= 200; }));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (auto& client : clients)
        client.join();
    ASSERT_TRUE(WIFSIGNALED(status));

    acknowledged.ExpectAllIn(*OpenStore(where.location()), *owner);
}

INSTANTIATE_TEST_SUITE_P(Stores, KilledInstanceTest, kBothStores, StoreKindName);

} // namespace
} // namespace player_service
