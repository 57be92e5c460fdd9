#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace player_service {

// The store could not answer: the database failed or cannot be reached. Nothing of the request
// was stored; the same request may succeed later.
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

// Where players and their values are kept. Every call may come from many threads at once and
// throws StoreError when the store cannot answer; a call that returned has been stored durably.
class Store {
public:
    virtual ~Store() = default;

    // The same realm and device always give back the same player and keys, also when several
    // threads or service instances register the device at once.
    virtual Player Register(std::string_view realm, std::string_view device_id) = 0;
    // The name of the player owning `private_key`, or nothing (then nothing is stored).
    virtual std::optional<std::string> SetMeta(std::string_view private_key, std::string_view key,
                                               std::string_view value) = 0;
    virtual std::optional<MetaRead> GetMeta(std::string_view public_key, std::string_view key) = 0;
    // Returns when the store answers a trivial query; throws StoreError otherwise.
    virtual void Health() = 0;
};

// `location` is a SQLite file path, or a PostgreSQL connection URI (`postgresql://…` or
// `postgres://…`, with libpq's parameters). Creates or migrates the schema; throws StoreError
// when the store cannot be opened or its schema is newer than this service knows.
std::unique_ptr<Store> OpenStore(const std::string& location);

// Whether OpenStore takes `location` for PostgreSQL rather than for a SQLite file.
bool IsPostgresLocation(const std::string& location);

// Copies the SQLite database `db` to the file `dest` (mode 0600; an older copy there is
// replaced, a file that is no SQLite database refused) while other processes go on writing to
// `db`. Returns a process exit status (0: done) and writes
// the reason of a failure to stderr.
int BackupSqlite(const std::string& db, const std::string& dest);

} // namespace player_service
