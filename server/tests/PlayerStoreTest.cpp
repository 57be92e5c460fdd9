#include "server/PlayerStore.h"

#include "tests/support/TempDir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace player_service {
namespace {

using testing_support::TempDir;

// Many request threads at once: writes that are committed together must each land, and a device
// registering from several threads at once must still become one player.
TEST(PlayerStoreTest, ConcurrentWritesAndRegistrationsAllLandOnce) {
    TempDir dir("player-store-test");
    PlayerStore store((dir / "players.sqlite").string());
    const Player owner = store.Register("reef_dash", "device-a");

    constexpr int kThreads = 16;
    constexpr int kWritesEach = 30;
    std::vector<Player> twins(kThreads);
    std::vector<int> refused(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            twins[t] = store.Register("reef_dash", "device-twin");
            for (int i = 0; i < kWritesEach; ++i) {
                const std::string key = "k" + std::to_string(t);
                if (!store.SetMeta(owner.private_key, key, key + "=" + std::to_string(i)))
                    ++refused[t];
                // A wrong key shares the batch with good writes and must leave them alone.
                if (store.SetMeta(owner.public_key, key, "forged")) ++refused[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(refused[t], 0) << t;
        EXPECT_EQ(twins[t].private_key, twins[0].private_key) << t;
        EXPECT_EQ(twins[t].name, twins[0].name) << t;
        const std::string key = "k" + std::to_string(t);
        auto read = store.GetMeta(owner.public_key, key);
        ASSERT_TRUE(read) << t;
        EXPECT_EQ(read->value, key + "=" + std::to_string(kWritesEach - 1));
    }
    EXPECT_NE(twins[0].private_key, owner.private_key);
}

// A process killed without warning (no stop, no checkpoint) keeps every write it acknowledged.
TEST(PlayerStoreTest, AcknowledgedWritesSurviveAKilledProcess) {
    TempDir dir("player-store-test");
    const std::string path = (dir / "players.sqlite").string();
    Player owner;
    {
        PlayerStore store(path);
        owner = store.Register("reef_dash", "device-a");
    }

    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(acks[0]);
        PlayerStore store(path);
        for (int i = 0;; ++i) {
            store.SetMeta(owner.private_key, "k" + std::to_string(i), "v" + std::to_string(i));
            if (::write(acks[1], &i, sizeof i) != sizeof i) ::_exit(1);
        }
    }
    ::close(acks[1]);
    int last = -1;
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(::read(acks[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(acks[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    PlayerStore reopened(path);
    for (int i = 0; i <= last; ++i) {
        auto read = reopened.GetMeta(owner.public_key, "k" + std::to_string(i));
        ASSERT_TRUE(read);
        ASSERT_EQ(read->value, "v" + std::to_string(i)) << "acknowledged write " << i << " lost";
    }
}

// Checkpoints run beside the requests: under steady writes what they wrote reaches the database
// file itself, and the WAL stops growing at a bound instead of taking in every write.
TEST(PlayerStoreTest, SteadyWritesReachTheDatabaseAndKeepTheWalBounded) {
    TempDir dir("player-store-test");
    const std::string path = (dir / "players.sqlite").string();
    PlayerStore store(path);
    const Player owner = store.Register("reef_dash", "device-a");
    const std::string value(2000, 'v');
    constexpr int kWrites = 16000; // a page or more each: over 64 MiB of WAL if never folded back
    for (int i = 0; i < kWrites; ++i)
        ASSERT_TRUE(store.SetMeta(owner.private_key, "k" + std::to_string(i), value));
    auto database_bytes = [&] { return std::filesystem::file_size(path); };
    // Folded back on another thread: give it time on a loaded machine before judging.
    for (int i = 0; i < 100 && database_bytes() < 16'000'000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GE(database_bytes(), 16'000'000u);
    EXPECT_LT(std::filesystem::file_size(path + "-wal"), 20'000'000u);
}

} // namespace
} // namespace player_service
