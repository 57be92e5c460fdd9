#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace player_service {

class SqliteConnection; // one SQLite handle and its prepared statements

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Player {
    std::string name;
    std::string public_key;
    std::string private_key;
};

struct MetaRead {
    std::string player_name;
    std::string value; // empty when the key was never written
};

// The players and their stored values in one SQLite file (WAL, synchronous NORMAL). Lookups run
// in parallel on reading connections, one per request thread that needs one. Writes share the
// one writing connection: those that arrive while a transaction commits are committed together
// in the next one, and each is acknowledged only once its transaction is.
class PlayerStore {
public:
    explicit PlayerStore(const std::string& path);
    ~PlayerStore();
    PlayerStore(const PlayerStore&) = delete;
    PlayerStore& operator=(const PlayerStore&) = delete;

    // The same realm and device always give back the same player and keys.
    Player Register(std::string_view realm, std::string_view device_id);
    // The name of the player owning `private_key`, or nothing (then nothing is stored).
    std::optional<std::string> SetMeta(std::string_view private_key, std::string_view key,
                                       std::string_view value);
    std::optional<MetaRead> GetMeta(std::string_view public_key, std::string_view key);

private:
    class ReaderLease;
    struct Owner {
        long long id;
        std::string name;
    };
    // The player owning `private_key`, found by its hash and then compared in constant time.
    static std::optional<Owner> FindWriter(SqliteConnection& connection,
                                           std::string_view private_key);
    static std::optional<Player> FindDevice(SqliteConnection& connection, const std::string& hash);

    struct PendingWrite;
    // Runs `apply` inside a committed write transaction; throws StoreError when it failed, and
    // then nothing of it was stored.
    void Write(const std::function<void(SqliteConnection&)>& apply);
    std::exception_ptr CommitBatch(const std::vector<PendingWrite*>& batch);

    std::string path_;
    std::unique_ptr<SqliteConnection> writer_; // used by the thread committing a batch only
    std::mutex writes_mutex_;
    std::vector<PendingWrite*> queued_;
    std::atomic<bool> committing_ = false; // set under writes_mutex_; polled without it
    std::mutex readers_mutex_;
    std::vector<std::unique_ptr<SqliteConnection>> idle_readers_;
};

} // namespace player_service
