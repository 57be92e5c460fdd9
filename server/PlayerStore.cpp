#include "server/PlayerStore.h"

#include "server/Secrets.h"

#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>

namespace player_service {
namespace {

constexpr size_t kKeyBytes = 16; // 128-bit keys
constexpr size_t kNameBytes = 4;
constexpr int kNameAttempts = 8;

using StatementPtr = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db), stmt_(nullptr, sqlite3_finalize) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
            throw StoreError(sqlite3_errmsg(db));
        stmt_.reset(raw);
    }
    Statement& Bind(std::string_view blob) {
        ++index_;
        if (sqlite3_bind_blob64(stmt_.get(), index_, blob.data(), blob.size(), SQLITE_TRANSIENT) !=
            SQLITE_OK)
            throw StoreError(sqlite3_errmsg(db_));
        return *this;
    }
    Statement& Bind(long long number) {
        ++index_;
        if (sqlite3_bind_int64(stmt_.get(), index_, number) != SQLITE_OK)
            throw StoreError(sqlite3_errmsg(db_));
        return *this;
    }
    // True while a row is available.
    bool Step() {
        int rc = sqlite3_step(stmt_.get());
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StoreError(sqlite3_errmsg(db_));
    }
    // SQLITE_DONE or SQLITE_CONSTRAINT; anything else throws.
    bool StepUnlessConstraint() {
        int rc = sqlite3_step(stmt_.get());
        if (rc == SQLITE_DONE) return true;
        if ((rc & 0xff) == SQLITE_CONSTRAINT) return false;
        throw StoreError(sqlite3_errmsg(db_));
    }
    std::string Text(int column) const {
        auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_.get(), column));
        return data ? std::string(data, sqlite3_column_bytes(stmt_.get(), column)) : std::string();
    }
    long long Int(int column) const { return sqlite3_column_int64(stmt_.get(), column); }

private:
    sqlite3* db_;
    StatementPtr stmt_;
    int index_ = 0;
};

// Rolls back unless committed, so a failed write leaves nothing behind.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) { Run("BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit() {
        Run("COMMIT");
        done_ = true;
    }

private:
    void Run(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw StoreError(sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    bool done_ = false;
};

std::string DeviceHash(std::string_view realm, std::string_view device_id) {
    // Length-prefixed so that no realm/device split can collide with another.
    std::string joined = std::to_string(realm.size()) + ":";
    joined.append(realm);
    joined.append(device_id);
    return Sha256(joined);
}

} // namespace

PlayerStore::PlayerStore(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw StoreError("cannot open " + path + ": " + message);
    }
    try {
        sqlite3_busy_timeout(db_, 5000);
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=FULL");
        Exec("PRAGMA foreign_keys=ON");
        Exec("CREATE TABLE IF NOT EXISTS players("
             "id INTEGER PRIMARY KEY, device_hash BLOB NOT NULL UNIQUE, name TEXT NOT NULL UNIQUE,"
             "public_key BLOB NOT NULL, private_key BLOB NOT NULL,"
             "public_hash BLOB NOT NULL UNIQUE, private_hash BLOB NOT NULL UNIQUE)");
        Exec("CREATE TABLE IF NOT EXISTS meta("
             "player_id INTEGER NOT NULL REFERENCES players(id), key BLOB NOT NULL,"
             "value BLOB NOT NULL, PRIMARY KEY(player_id, key)) WITHOUT ROWID");
        // The file holds every player's keys; its journal files inherit this mode.
        ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

PlayerStore::~PlayerStore() {
    // Folding the WAL back leaves one self-contained file after a clean stop.
    sqlite3_exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
}

void PlayerStore::Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw StoreError(sqlite3_errmsg(db_));
}

Player PlayerStore::Register(std::string_view realm, std::string_view device_id) {
    const std::string device_hash = DeviceHash(realm, device_id);
    std::lock_guard lock(mutex_);
    Transaction transaction(db_);
    Statement find(db_, "SELECT name, public_key, private_key FROM players WHERE device_hash = ?");
    if (find.Bind(device_hash).Step()) return {find.Text(0), find.Text(1), find.Text(2)};

    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        Player player{"player-" + RandomHex(kNameBytes), RandomHex(kKeyBytes),
                      RandomHex(kKeyBytes)};
        Statement insert(db_, "INSERT INTO players(device_hash, name, public_key, private_key,"
                              " public_hash, private_hash) VALUES(?, ?, ?, ?, ?, ?)");
        insert.Bind(device_hash).Bind(player.name).Bind(player.public_key);
        insert.Bind(player.private_key).Bind(Sha256(player.public_key));
        if (insert.Bind(Sha256(player.private_key)).StepUnlessConstraint()) {
            transaction.Commit();
            return player;
        }
    }
    throw StoreError("could not draw a unique player name");
}

std::optional<PlayerStore::Owner> PlayerStore::FindByKey(const char* sql, std::string_view key) {
    Statement find(db_, sql);
    if (!find.Bind(Sha256(key)).Step()) return std::nullopt;
    if (!SecretsEqual(find.Text(2), key)) return std::nullopt;
    return Owner{find.Int(0), find.Text(1)};
}

std::optional<std::string> PlayerStore::SetMeta(std::string_view private_key, std::string_view key,
                                                std::string_view value) {
    std::lock_guard lock(mutex_);
    Transaction transaction(db_);
    auto owner =
        FindByKey("SELECT id, name, private_key FROM players WHERE private_hash = ?", private_key);
    if (!owner) return std::nullopt;
    Statement upsert(db_, "INSERT INTO meta(player_id, key, value) VALUES(?, ?, ?)"
                          " ON CONFLICT(player_id, key) DO UPDATE SET value = excluded.value");
    upsert.Bind(owner->id).Bind(key).Bind(value).Step();
    transaction.Commit();
    return owner->name;
}

std::optional<MetaRead> PlayerStore::GetMeta(std::string_view public_key, std::string_view key) {
    std::lock_guard lock(mutex_);
    auto owner =
        FindByKey("SELECT id, name, public_key FROM players WHERE public_hash = ?", public_key);
    if (!owner) return std::nullopt;
    Statement read(db_, "SELECT value FROM meta WHERE player_id = ? AND key = ?");
    MetaRead result{owner->name, {}};
    if (read.Bind(owner->id).Bind(key).Step()) result.value = read.Text(0);
    return result;
}

} // namespace player_service
