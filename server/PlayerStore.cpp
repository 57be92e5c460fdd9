#include "server/PlayerStore.h"

#include "server/Secrets.h"

#include <chrono>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unordered_map>

namespace player_service {

// One SQLite connection with its statements prepared once: parsing the SQL on every request cost
// more than running it. Used by one thread at a time, hence without SQLite's own mutex.
class SqliteConnection {
public:
    SqliteConnection(const std::string& path, int flags) {
        if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StoreError("cannot open " + path + ": " + message);
        }
        sqlite3_busy_timeout(db_, 5000);
    }
    ~SqliteConnection() {
        for (auto& [sql, statement] : statements_)
            sqlite3_finalize(statement);
        sqlite3_close(db_);
    }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* Handle() const { return db_; }
    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw StoreError(sqlite3_errmsg(db_));
    }
    // Cached by the address of the SQL text, which is always one of the constants below.
    sqlite3_stmt* Prepared(const char* sql) {
        auto found = statements_.find(sql);
        if (found != statements_.end()) return found->second;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
            SQLITE_OK)
            throw StoreError(sqlite3_errmsg(db_));
        statements_.emplace(sql, statement);
        return statement;
    }

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

namespace {

constexpr size_t kKeyBytes = 16; // 128-bit keys
constexpr size_t kNameBytes = 4;
constexpr int kNameAttempts = 8;
constexpr auto kPollWaitLimit = std::chrono::microseconds(300);

constexpr const char* kFindDevice =
    "SELECT name, public_key, private_key FROM players WHERE device_hash = ?";
constexpr const char* kInsertPlayer = "INSERT INTO players(device_hash, name, public_key,"
                                      " private_key, public_hash, private_hash)"
                                      " VALUES(?, ?, ?, ?, ?, ?)";
constexpr const char* kFindByPrivate =
    "SELECT id, name, private_key FROM players WHERE private_hash = ?";
constexpr const char* kUpsertMeta =
    "INSERT INTO meta(player_id, key, value) VALUES(?, ?, ?)"
    " ON CONFLICT(player_id, key) DO UPDATE SET value = excluded.value";
constexpr const char* kReadMeta =
    "SELECT players.id, players.name, players.public_key, meta.value FROM players"
    " LEFT JOIN meta ON meta.player_id = players.id AND meta.key = ? WHERE public_hash = ?";
constexpr const char* kBegin = "BEGIN IMMEDIATE";
constexpr const char* kCommit = "COMMIT";
constexpr const char* kRollback = "ROLLBACK";

// One use of a prepared statement; reset on scope exit so that a read ends its snapshot.
class Statement {
public:
    Statement(SqliteConnection& connection, const char* sql)
        : db_(connection.Handle()), stmt_(connection.Prepared(sql)) {}
    ~Statement() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(std::string_view blob) {
        ++index_;
        if (sqlite3_bind_blob64(stmt_, index_, blob.data(), blob.size(), SQLITE_TRANSIENT) !=
            SQLITE_OK)
            throw StoreError(sqlite3_errmsg(db_));
        return *this;
    }
    Statement& Bind(long long number) {
        ++index_;
        if (sqlite3_bind_int64(stmt_, index_, number) != SQLITE_OK)
            throw StoreError(sqlite3_errmsg(db_));
        return *this;
    }
    // True while a row is available.
    bool Step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StoreError(sqlite3_errmsg(db_));
    }
    // SQLITE_DONE or SQLITE_CONSTRAINT; anything else throws.
    bool StepUnlessConstraint() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_DONE) return true;
        if ((rc & 0xff) == SQLITE_CONSTRAINT) return false;
        throw StoreError(sqlite3_errmsg(db_));
    }
    std::string Text(int column) const {
        auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return data ? std::string(data, sqlite3_column_bytes(stmt_, column)) : std::string();
    }
    long long Int(int column) const { return sqlite3_column_int64(stmt_, column); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    int index_ = 0;
};

// Rolls back unless committed, so a failed write leaves nothing behind.
class Transaction {
public:
    explicit Transaction(SqliteConnection& connection) : connection_(connection) {
        Statement(connection_, kBegin).Step();
    }
    ~Transaction() {
        if (!done_) sqlite3_exec(connection_.Handle(), kRollback, nullptr, nullptr, nullptr);
    }
    void Commit() {
        Statement(connection_, kCommit).Step();
        done_ = true;
    }

private:
    SqliteConnection& connection_;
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

// A reading connection for the length of one call, opened on first need and kept for the next.
class PlayerStore::ReaderLease {
public:
    explicit ReaderLease(PlayerStore& store) : store_(store) {
        {
            std::lock_guard lock(store_.readers_mutex_);
            if (!store_.idle_readers_.empty()) {
                connection_ = std::move(store_.idle_readers_.back());
                store_.idle_readers_.pop_back();
                return;
            }
        }
        connection_ = std::make_unique<SqliteConnection>(store_.path_, SQLITE_OPEN_READONLY);
    }
    ~ReaderLease() {
        std::lock_guard lock(store_.readers_mutex_);
        store_.idle_readers_.push_back(std::move(connection_));
    }
    ReaderLease(const ReaderLease&) = delete;
    ReaderLease& operator=(const ReaderLease&) = delete;

    SqliteConnection& operator*() const { return *connection_; }

private:
    PlayerStore& store_;
    std::unique_ptr<SqliteConnection> connection_;
};

PlayerStore::PlayerStore(const std::string& path)
    : path_(path), writer_(std::make_unique<SqliteConnection>(path, SQLITE_OPEN_READWRITE |
                                                                        SQLITE_OPEN_CREATE)) {
    writer_->Exec("PRAGMA journal_mode=WAL");
    // In WAL mode a commit is written to the log before it is acknowledged and synced at each
    // checkpoint: a crash or kill of the process loses nothing; only a power cut or a kernel crash
    // may undo the latest commits, never corrupt the file.
    writer_->Exec("PRAGMA synchronous=NORMAL");
    writer_->Exec("PRAGMA foreign_keys=ON");
    writer_->Exec(
        "CREATE TABLE IF NOT EXISTS players("
        "id INTEGER PRIMARY KEY, device_hash BLOB NOT NULL UNIQUE, name TEXT NOT NULL UNIQUE,"
        "public_key BLOB NOT NULL, private_key BLOB NOT NULL,"
        "public_hash BLOB NOT NULL UNIQUE, private_hash BLOB NOT NULL UNIQUE)");
    writer_->Exec("CREATE TABLE IF NOT EXISTS meta("
                  "player_id INTEGER NOT NULL REFERENCES players(id), key BLOB NOT NULL,"
                  "value BLOB NOT NULL, PRIMARY KEY(player_id, key)) WITHOUT ROWID");
    // The file holds every player's keys; its journal files inherit this mode.
    ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
}

PlayerStore::~PlayerStore() {
    idle_readers_.clear();
    // Folding the WAL back leaves one self-contained file after a clean stop.
    sqlite3_exec(writer_->Handle(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
}

std::optional<Player> PlayerStore::FindDevice(SqliteConnection& connection,
                                              const std::string& hash) {
    Statement find(connection, kFindDevice);
    if (!find.Bind(hash).Step()) return std::nullopt;
    return Player{find.Text(0), find.Text(1), find.Text(2)};
}

struct PlayerStore::PendingWrite {
    const std::function<void(SqliteConnection&)>& apply;
    std::exception_ptr failure;
    std::atomic<bool> done = false;
    std::condition_variable woken;
};

void PlayerStore::Write(const std::function<void(SqliteConnection&)>& apply) {
    PendingWrite mine{apply, nullptr, false, {}};
    std::unique_lock lock(writes_mutex_);
    queued_.push_back(&mine);
    if (committing_) {
        // A batch is committing; the next one usually follows within tens of microseconds, far
        // sooner than a sleeping thread is woken on a busy machine, so poll before sleeping.
        lock.unlock();
        const auto give_up = std::chrono::steady_clock::now() + kPollWaitLimit;
        while (!mine.done.load(std::memory_order_acquire) && committing_.load() &&
               std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
        lock.lock();
    }
    mine.woken.wait(lock, [&] { return mine.done.load() || !committing_; });
    if (!mine.done) {
        // No transaction is committing: this thread commits everything queued, its own included.
        committing_ = true;
        std::vector<PendingWrite*> batch;
        batch.swap(queued_);
        lock.unlock();
        std::exception_ptr failure = CommitBatch(batch);
        lock.lock();
        for (PendingWrite* write : batch) {
            write->failure = failure;
            write->done.store(true, std::memory_order_release);
            write->woken.notify_one();
        }
        committing_ = false;
        if (!queued_.empty()) queued_.front()->woken.notify_one();
    }
    if (mine.failure) std::rethrow_exception(mine.failure);
}

// A failure rolls back the whole batch and is reported to every write in it; failures are
// database faults (disk full, I/O), which the other writes would meet as well.
std::exception_ptr PlayerStore::CommitBatch(const std::vector<PendingWrite*>& batch) {
    try {
        Transaction transaction(*writer_);
        for (PendingWrite* write : batch)
            write->apply(*writer_);
        transaction.Commit();
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

Player PlayerStore::Register(std::string_view realm, std::string_view device_id) {
    const std::string device_hash = DeviceHash(realm, device_id);
    // Most registrations come from a device seen before; they need no write.
    if (auto known = FindDevice(*ReaderLease(*this), device_hash)) return *known;

    Player player;
    Write([&](SqliteConnection& writer) {
        if (auto known = FindDevice(writer, device_hash)) { // registered meanwhile
            player = *known;
            return;
        }
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            player = {"player-" + RandomHex(kNameBytes), RandomHex(kKeyBytes),
                      RandomHex(kKeyBytes)};
            Statement insert(writer, kInsertPlayer);
            insert.Bind(device_hash).Bind(player.name).Bind(player.public_key);
            insert.Bind(player.private_key).Bind(Sha256(player.public_key));
            if (insert.Bind(Sha256(player.private_key)).StepUnlessConstraint()) return;
        }
        throw StoreError("could not draw a unique player name");
    });
    return player;
}

std::optional<PlayerStore::Owner> PlayerStore::FindWriter(SqliteConnection& connection,
                                                          std::string_view private_key) {
    Statement find(connection, kFindByPrivate);
    if (!find.Bind(Sha256(private_key)).Step()) return std::nullopt;
    if (!SecretsEqual(find.Text(2), private_key)) return std::nullopt;
    return Owner{find.Int(0), find.Text(1)};
}

std::optional<std::string> PlayerStore::SetMeta(std::string_view private_key, std::string_view key,
                                                std::string_view value) {
    std::optional<std::string> name;
    Write([&](SqliteConnection& writer) {
        auto owner = FindWriter(writer, private_key);
        if (!owner) return;
        Statement(writer, kUpsertMeta).Bind(owner->id).Bind(key).Bind(value).Step();
        name = std::move(owner->name);
    });
    return name;
}

std::optional<MetaRead> PlayerStore::GetMeta(std::string_view public_key, std::string_view key) {
    // One statement, so one read transaction: the player and the value in one look.
    ReaderLease reader(*this);
    Statement read(*reader, kReadMeta);
    if (!read.Bind(key).Bind(Sha256(public_key)).Step()) return std::nullopt;
    if (!SecretsEqual(read.Text(2), public_key)) return std::nullopt;
    return MetaRead{read.Text(1), read.Text(3)};
}

} // namespace player_service
