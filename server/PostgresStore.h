#pragma once

#include "server/HashCache.h"
#include "server/Store.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace player_service {

class PostgresConnection; // one libpq connection and its prepared statements

// The players and their stored values in a PostgreSQL database, which any number of service
// instances may share. A call takes a connection from a small pool, opened on first need; each
// write is one statement, so it is committed before the call returns and a repeated one changes
// nothing more. Connections broken by the server's going away are dropped, so the calls fail as
// StoreError while it is away and find fresh connections once it is back. Players never change
// once committed, so they are remembered in memory as by the SQLite store, whichever instance
// wrote them.
class PostgresStore final : public Store {
public:
    // Connects once, creating or migrating the schema; throws StoreError.
    explicit PostgresStore(std::string uri);
    ~PostgresStore() override;
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

    Player Register(std::string_view realm, std::string_view device_id) override;
    std::optional<std::string> SetMeta(std::string_view private_key, std::string_view key,
                                       std::string_view value) override;
    std::optional<MetaRead> GetMeta(std::string_view public_key, std::string_view key) override;
    void Health() override;

private:
    class Lease;
    struct Owner {
        long long id;
        std::string name;
        std::string private_key;
    };
    // A service instance's share of the server's connections (100 by default).
    static constexpr size_t kMaxConnections = 16;
    static constexpr size_t kCachedPlayers = 1 << 16;

    template <typename Use> auto OnConnection(const Use& use);
    void DropIdle();

    const std::string uri_;
    std::mutex pool_mutex_;
    std::condition_variable pool_changed_;
    std::vector<std::unique_ptr<PostgresConnection>> idle_; // under pool_mutex_
    size_t open_ = 0;                                       // leased and idle, under pool_mutex_
    HashCache<Player> devices_{kCachedPlayers};             // by device hash
    HashCache<Owner> owners_{kCachedPlayers};               // by private key hash
};

} // namespace player_service
