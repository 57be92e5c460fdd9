#include "server/tests/support/PostgresCluster.h"
#include "server/tests/support/RunningService.h"
#include "server/tests/support/ServiceClient.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace player_service {
namespace {

using player_service_testing::Account;
using player_service_testing::PostgresCluster;
using player_service_testing::RunningService;
using player_service_testing::ServiceClient;

// Two instances over one PostgreSQL database, each with its own connections and its own memory
// of players, as two service processes behind one load balancer.
class ServiceInstancesTest : public ::testing::Test {
protected:
    PostgresCluster cluster_;
    const std::string uri_ = cluster_.NewDatabase();
    RunningService a_{uri_};
    RunningService b_{uri_};
};

// The game's requests alternated between the instances are answered as by one.
TEST_F(ServiceInstancesTest, RequestsAlternatedBetweenInstancesAnswerAsOne) {
    ServiceClient a(a_.port());
    ServiceClient b(b_.port());
    const auto first = a.Register("device-a");
    ASSERT_TRUE(first);
    const auto again = b.Register("device-a");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->name, first->name);
    EXPECT_EQ(again->private_key, first->private_key);

    EXPECT_EQ(b.SetMeta(first->private_key, "reefdash/userinfo", "{\"BestScore\":1}"), 200);
    EXPECT_EQ(a.GetMeta(first->public_key, "reefdash/userinfo"),
              std::make_pair(200, std::string("{\"BestScore\":1}")));
    EXPECT_EQ(a.SetMeta(first->private_key, "reefdash/userinfo", "{\"BestScore\":2}"), 200);
    EXPECT_EQ(b.GetMeta(first->public_key, "reefdash/userinfo").second, "{\"BestScore\":2}");

    // A player made through B is known to A, which has never seen it.
    const auto second = b.Register("device-b");
    ASSERT_TRUE(second);
    EXPECT_NE(second->name, first->name);
    EXPECT_EQ(a.SetMeta(second->private_key, "reefdash/userinfo", "{}"), 200);
    EXPECT_EQ(b.GetMeta(second->public_key, "reefdash/userinfo").second, "{}");
    EXPECT_EQ(a.GetMeta(first->public_key, "reefdash/userinfo").second, "{\"BestScore\":2}");

    for (ServiceClient* client : {&a, &b}) {
        EXPECT_EQ(client->SetMeta(first->public_key, "reefdash/userinfo", "forged"), 403);
        EXPECT_EQ(client->GetMeta(first->private_key, "reefdash/userinfo").first, 403);
    }
}

// First launches of the same devices reach both instances at once: one player each.
TEST_F(ServiceInstancesTest, ADeviceRegisteringThroughBothAtOnceBecomesOnePlayer) {
    constexpr int kThreads = 8;
    constexpr int kDevices = 25;
    std::vector<std::vector<Account>> seen(kThreads, std::vector<Account>(kDevices));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ServiceClient client(t % 2 ? b_.port() : a_.port());
            for (int d = 0; d < kDevices; ++d) {
                auto account = client.Register("device-" + std::to_string(d));
                if (account) seen[t][d] = *account;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int d = 0; d < kDevices; ++d) {
        ASSERT_FALSE(seen[0][d].name.empty()) << d;
        for (int t = 1; t < kThreads; ++t) {
            EXPECT_EQ(seen[t][d].name, seen[0][d].name) << d;
            EXPECT_EQ(seen[t][d].private_key, seen[0][d].private_key) << d;
        }
    }
}

} // namespace
} // namespace player_service
