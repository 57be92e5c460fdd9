#pragma once

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;

namespace player_service {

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

// The players and their stored values in one SQLite file (WAL, synchronous FULL). Every write is
// one transaction; one connection is shared by the request threads behind a mutex.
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
    struct Owner {
        long long id;
        std::string name;
    };
    std::optional<Owner> FindByKey(const char* sql, std::string_view key);
    void Exec(const char* sql);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

} // namespace player_service
