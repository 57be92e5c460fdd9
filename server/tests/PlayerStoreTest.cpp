#include "server/Store.h"
#include "server/tests/support/StoreUnderTest.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace player_service {
namespace {

using player_service_testing::kBothStores;
using player_service_testing::StoreKind;
using player_service_testing::StoreKindName;
using player_service_testing::StoreUnderTest;

// What every store must do alike, run over each.
class PlayerStoreTest : public ::testing::TestWithParam<StoreKind> {
protected:
    StoreUnderTest where_{GetParam()};
    std::unique_ptr<Store> store_ = OpenStore(where_.location());
};

// Many request threads at once: writes that are committed together must each land, and a device
// registering from several threads at once must still become one player.
TEST_P(PlayerStoreTest, ConcurrentWritesAndRegistrationsAllLandOnce) {
    Store& store = *store_;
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

// Keys and values are bytes, kept exactly: none is read as SQL, text or a terminator.
TEST_P(PlayerStoreTest, KeysAndValuesComeBackByteForByte) {
    const Player player = store_->Register("reef_dash", "device-a");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"reefdash/userinfo", "{\"BestScore\":42}"},
        {"quote'); DROP TABLE meta; --", "value'); DROP TABLE players; --"},
        {std::string("nul\0key", 7), std::string("\0\xff\xfe bytes \0", 10)},
        {"\xc3\x28 not utf-8", ""},
        {"large", std::string(256 << 10, 'v')},
    };
    for (const auto& [key, value] : cases)
        ASSERT_EQ(store_->SetMeta(player.private_key, key, value), player.name);
    for (const auto& [key, value] : cases) {
        auto read = store_->GetMeta(player.public_key, key);
        ASSERT_TRUE(read) << key;
        EXPECT_EQ(read->value, value) << key;
        EXPECT_EQ(read->player_name, player.name);
    }
    EXPECT_EQ(store_->GetMeta(player.public_key, "never written")->value, "");
    EXPECT_FALSE(store_->GetMeta(player.private_key, "large"));
    EXPECT_FALSE(store_->SetMeta(player.public_key, "large", "forged"));
    EXPECT_EQ(store_->GetMeta(player.public_key, "large")->value.size(), size_t{256 << 10});
}

// A store opened again over the same data, as after an upgrade or a restart, finds what was
// stored and migrates nothing twice.
TEST_P(PlayerStoreTest, AReopenedStoreKeepsPlayersAndValues) {
    const Player before = store_->Register("reef_dash", "device-a");
    ASSERT_TRUE(store_->SetMeta(before.private_key, "k", "v"));
    store_.reset();
    store_ = OpenStore(where_.location());
    store_->Health();
    const Player after = store_->Register("reef_dash", "device-a");
    EXPECT_EQ(after.name, before.name);
    EXPECT_EQ(after.private_key, before.private_key);
    EXPECT_EQ(store_->GetMeta(before.public_key, "k")->value, "v");
}

INSTANTIATE_TEST_SUITE_P(Stores, PlayerStoreTest, kBothStores, StoreKindName);

} // namespace
} // namespace player_service
