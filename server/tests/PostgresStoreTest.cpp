#include "server/PostgresStore.h"

#include "server/tests/support/PostgresCluster.h"

#include <functional>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace player_service {
namespace {

using player_service_testing::PostgresCluster;

// One statement through a connection of its own, as an operator's psql would run it; the first
// column of the first row, or "" when there is none.
std::string Query(const std::string& uri, const char* sql) {
    std::unique_ptr<PGconn, void (*)(PGconn*)> connection(PQconnectdb(uri.c_str()), PQfinish);
    std::unique_ptr<PGresult, void (*)(PGresult*)> result(PQexec(connection.get(), sql), PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throw std::runtime_error(PQerrorMessage(connection.get()));
    return PQntuples(result.get()) > 0 ? PQgetvalue(result.get(), 0, 0) : "";
}

class PostgresStoreTest : public ::testing::Test {
protected:
    PostgresCluster cluster_;
    const std::string uri_ = cluster_.NewDatabase();
};

TEST_F(PostgresStoreTest, TheSchemaVersionIsRecordedAndANewerOneIsRefused) {
    PostgresStore(uri_).Register("reef_dash", "device-a");
    EXPECT_EQ(Query(uri_, "SELECT version FROM schema_version"), "1");

    Query(uri_, "UPDATE schema_version SET version = 2");
    try {
        PostgresStore store(uri_);
        FAIL() << "opened a database of schema version 2";
    } catch (const StoreError& error) {
        EXPECT_NE(std::string(error.what()).find("schema version 2"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(Query(uri_, "SELECT version FROM schema_version"), "2");
    EXPECT_EQ(Query(uri_, "SELECT count(*) FROM players"), "1");
}

// Two instances, each with its own connections and memory of players, register the same
// devices at the same moments: each device still becomes one player, the same through both.
TEST_F(PostgresStoreTest, InstancesRegisteringOneDeviceAtOnceMakeOnePlayer) {
    PostgresStore first(uri_);
    PostgresStore second(uri_);
    constexpr int kThreads = 12;
    constexpr int kDevices = 40;
    std::vector<std::vector<Player>> seen(kThreads, std::vector<Player>(kDevices));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            Store& store = t % 2 ? static_cast<Store&>(second) : first;
            for (int d = 0; d < kDevices; ++d)
                seen[t][d] = store.Register("reef_dash", "device-" + std::to_string(d));
        });
    }
    for (auto& thread : threads)
        thread.join();

    for (int d = 0; d < kDevices; ++d) {
        for (int t = 1; t < kThreads; ++t) {
            EXPECT_EQ(seen[t][d].name, seen[0][d].name) << d;
            EXPECT_EQ(seen[t][d].private_key, seen[0][d].private_key) << d;
        }
    }
    EXPECT_EQ(Query(uri_, "SELECT count(*) FROM players"), std::to_string(kDevices));
}

// While the server is away every call that needs it fails as a store error and stores nothing;
// once it is back the same store answers again, on fresh connections.
TEST_F(PostgresStoreTest, CallsFailWhileTheServerIsAwayAndSucceedOnceItIsBack) {
    PostgresStore store(uri_);
    const Player player = store.Register("reef_dash", "device-a");
    ASSERT_TRUE(store.SetMeta(player.private_key, "k", "before"));

    cluster_.Stop();
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"register", [&] { store.Register("reef_dash", "device-b"); }},
        {"set_meta", [&] { store.SetMeta(player.private_key, "k", "while away"); }},
        {"get_meta", [&] { store.GetMeta(player.public_key, "k"); }},
        {"health", [&] { store.Health(); }},
    };
    for (const auto& [what, call] : calls)
        EXPECT_THROW(call(), StoreError) << what;

    cluster_.Start();
    store.Health();
    EXPECT_EQ(store.GetMeta(player.public_key, "k")->value, "before");
    EXPECT_TRUE(store.SetMeta(player.private_key, "k", "after"));
    EXPECT_EQ(store.GetMeta(player.public_key, "k")->value, "after");
    EXPECT_NE(store.Register("reef_dash", "device-b").name, player.name);
}

} // namespace
} // namespace player_service
