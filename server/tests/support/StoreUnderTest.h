#pragma once

#include "server/tests/support/PostgresCluster.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace player_service_testing {

enum class StoreKind { Sqlite, Postgres };

// A fresh store of one kind for one test, as a location the service opens: a SQLite file in a
// temporary folder, or an empty database in a throwaway PostgreSQL cluster.
class StoreUnderTest {
public:
    explicit StoreUnderTest(StoreKind kind) {
        if (kind == StoreKind::Sqlite) {
            location_ = (dir_ / "players.sqlite").string();
        } else {
            cluster_ = std::make_unique<PostgresCluster>();
            location_ = cluster_->NewDatabase();
        }
    }

    const std::string& location() const { return location_; }
    // The PostgreSQL server, to stop and start; null for SQLite.
    PostgresCluster* cluster() const { return cluster_.get(); }

private:
    testing_support::TempDir dir_{"store-under-test"};
    std::unique_ptr<PostgresCluster> cluster_;
    std::string location_;
};

// Suites that run over both stores: INSTANTIATE_TEST_SUITE_P(Stores, Suite, kBothStores,
// StoreKindName).
inline const auto kBothStores = ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres);

inline std::string StoreKindName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Sqlite ? "Sqlite" : "Postgres";
}

} // namespace player_service_testing
