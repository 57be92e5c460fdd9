#pragma once

#include "server/HashCache.h"
#include "server/Store.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace player_service {

class SqliteConnection; // one SQLite handle and its prepared statements

// The players and their stored values in one SQLite file (WAL, synchronous NORMAL), for one
// service process at a time. Lookups run in parallel on reading connections, one per request
// thread that needs one. Writes share the one writing connection: those that arrive while a
// transaction commits are committed together in the next one, and each is acknowledged only once
// its transaction is. Players never change once committed, so they are also remembered in memory;
// checkpoints run on a thread of their own.
class SqliteStore final : public Store {
public:
    // Process-wide settings for a process that serves: call before any thread uses SQLite (it is
    // not thread-safe then); once SQLite is in use it changes nothing.
    static void ConfigureSqlite();

    // Creates the file or brings its schema up to date; throws StoreError.
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    Player Register(std::string_view realm, std::string_view device_id) override;
    std::optional<std::string> SetMeta(std::string_view private_key, std::string_view key,
                                       std::string_view value) override;
    std::optional<MetaRead> GetMeta(std::string_view public_key, std::string_view key) override;
    void Health() override;

private:
    class ReaderLease;
    class Checkpointer;
    struct Owner {
        long long id;
        std::string name;
        std::string private_key;
    };
    static constexpr size_t kCachedPlayers = 1 << 16; // at most about 20 MiB per cache
    static std::optional<Owner> FindOwner(SqliteConnection& connection,
                                          const std::string& private_hash);
    static std::optional<Player> FindDevice(SqliteConnection& connection, const std::string& hash);

    struct PendingWrite;
    // Runs `apply` inside a committed write transaction; throws StoreError when it failed, and
    // then nothing of it was stored.
    void Write(const std::function<void(SqliteConnection&)>& apply);
    std::exception_ptr CommitBatch(const std::vector<PendingWrite*>& batch);

    std::string path_;
    std::unique_ptr<SqliteConnection> writer_; // used by the thread committing a batch only
    std::unique_ptr<Checkpointer> checkpointer_;
    std::mutex writes_mutex_;
    std::vector<PendingWrite*> queued_;
    bool committing_ = false; // under writes_mutex_
    std::atomic<unsigned> batches_committed_ = 0;
    std::mutex readers_mutex_;
    std::vector<std::unique_ptr<SqliteConnection>> idle_readers_;
    HashCache<Player> devices_{kCachedPlayers}; // by device hash
    HashCache<Owner> owners_{kCachedPlayers};   // by private key hash
};

} // namespace player_service
