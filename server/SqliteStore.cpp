#include "server/SqliteStore.h"

#include "server/LogLine.h"
#include "server/Migrations.h"
#include "server/NewPlayer.h"
#include "server/Secrets.h"
#include "server/SqliteConnection.h"

#include <chrono>
#include <condition_variable>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace player_service {

namespace {

constexpr auto kPollWaitLimit = std::chrono::microseconds(50);
// A reading connection's page cache. There may be one reader per worker, and each fills its
// cache (SQLite's default, 2 MiB) with the pages of its own lookups as the file grows: at 100k
// players 64 of them took the service from about 70 to 170 MiB resident under load. A page it
// misses is read again from the system's file cache, which all readers share; the b-trees' upper
// pages, which every lookup reads, stay in this one.
constexpr const char* kReaderCacheSize = "PRAGMA cache_size=-256"; // KiB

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
constexpr const char* kHealth = "SELECT 1 FROM players LIMIT 1";
constexpr const char* kSchemaVersion = "PRAGMA user_version";
constexpr const char* kBegin = "BEGIN IMMEDIATE";
constexpr const char* kCommit = "COMMIT";
constexpr const char* kRollback = "ROLLBACK";

// One use of a prepared statement; reset on scope exit so that a read ends its snapshot.
class Statement {
public:
    Statement(SqliteConnection& connection, const char* sql)
        : db_(connection.Handle()), stmt_(connection.Prepared(sql)) {}
    // Every use binds every parameter, so the old bindings need no clearing.
    ~Statement() { sqlite3_reset(stmt_); }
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

// The schema, version by version (see Migrations.h). Databases made before versions were
// recorded have version 0 and already hold the tables of version 1.
constexpr const char* kSchemaSteps[] = {
    // 1: players and their values.
    "CREATE TABLE IF NOT EXISTS players("
    "id INTEGER PRIMARY KEY, device_hash BLOB NOT NULL UNIQUE, name TEXT NOT NULL UNIQUE,"
    "public_key BLOB NOT NULL, private_key BLOB NOT NULL,"
    "public_hash BLOB NOT NULL UNIQUE, private_hash BLOB NOT NULL UNIQUE);"
    "CREATE TABLE IF NOT EXISTS meta("
    "player_id INTEGER NOT NULL REFERENCES players(id), key BLOB NOT NULL,"
    "value BLOB NOT NULL, PRIMARY KEY(player_id, key)) WITHOUT ROWID",
};

// In one write transaction, so that a process opening the file meanwhile waits, then finds the
// schema done; the version is read inside it for the same reason.
void Migrate(SqliteConnection& writer) {
    Transaction transaction(writer);
    long long found = 0;
    {
        Statement version(writer, kSchemaVersion);
        if (version.Step()) found = version.Int(0);
    }
    const auto steps = StepsFrom(found, kSchemaSteps, "SQLite");
    if (steps.empty()) return;
    for (const char* step : steps)
        writer.Exec(step);
    const std::string record = "PRAGMA user_version=" + std::to_string(std::size(kSchemaSteps));
    writer.Exec(record.c_str());
    transaction.Commit();
}

} // namespace

// A reading connection for the length of one call, opened on first need and kept for the next.
class SqliteStore::ReaderLease {
public:
    explicit ReaderLease(SqliteStore& store) : store_(store) {
        {
            std::lock_guard lock(store_.readers_mutex_);
            if (!store_.idle_readers_.empty()) {
                connection_ = std::move(store_.idle_readers_.back());
                store_.idle_readers_.pop_back();
                return;
            }
        }
        connection_ = std::make_unique<SqliteConnection>(store_.path_, SQLITE_OPEN_READONLY);
        connection_->Exec(kReaderCacheSize);
    }
    ~ReaderLease() {
        std::lock_guard lock(store_.readers_mutex_);
        store_.idle_readers_.push_back(std::move(connection_));
    }
    ReaderLease(const ReaderLease&) = delete;
    ReaderLease& operator=(const ReaderLease&) = delete;

    SqliteConnection& operator*() const { return *connection_; }

private:
    SqliteStore& store_;
    std::unique_ptr<SqliteConnection> connection_;
};

// Folds the WAL back into the database on a thread and connection of its own, so that requests
// seldom wait behind a checkpoint and its two fsyncs while the one writer is held. The writer's
// commit hook asks for one at the WAL length at which SQLite would checkpoint by itself. The WAL
// only starts over once a checkpoint has caught up with the writer, which one running beside
// steady writes never quite does; so at a few times that length the writer waits for the one
// running, if any, and folds back the rest itself, which then is little.
class SqliteStore::Checkpointer {
public:
    // The connection keeps SQLite's default synchronous=FULL, under which a checkpoint syncs as
    // under NORMAL: the WAL before, the database after.
    explicit Checkpointer(const std::string& path) : connection_(path, SQLITE_OPEN_READWRITE) {
        // A connection that has not read the file yet does not know it is in WAL mode and
        // takes a checkpoint for a no-op.
        connection_.Exec("SELECT count(*) FROM sqlite_master");
        thread_ = std::thread([this] {
            // Nothing may leave a thread, or the whole service aborts; only taking the mutex
            // can throw here.
            try {
                Run();
            } catch (const std::exception& error) {
                WriteLogLine(STDERR_FILENO, "player-service: checkpoints stopped: ", error.what());
            }
        });
    }
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wanted_.notify_one();
        thread_.join();
    }
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // A WAL hook: runs on the writer after each commit.
    static int OnCommit(void* self, sqlite3* writer, const char*, int wal_frames) {
        auto& checkpointer = *static_cast<Checkpointer*>(self);
        if (wal_frames >= kWriterCheckpointFrames)
            checkpointer.CatchUp(writer);
        else if (wal_frames >= kCheckpointFrames)
            checkpointer.Request();
        return SQLITE_OK;
    }

private:
    static constexpr int kCheckpointFrames = 1000; // SQLite's own default, about 4 MiB
    static constexpr int kWriterCheckpointFrames = 4 * kCheckpointFrames;

    void Request() {
        if (due_.load(std::memory_order_relaxed)) return; // asked already, not yet begun
        {
            std::lock_guard lock(mutex_);
            due_ = true;
        }
        wanted_.notify_one();
    }
    // Passive: copies what no reader still needs and never waits for anyone. A failure leaves
    // the WAL as it was, to be folded back by the next one.
    static void Checkpoint(sqlite3* db) {
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    void CatchUp(sqlite3* writer) {
        std::unique_lock lock(mutex_); // and no other begins meanwhile
        idle_.wait(lock, [this] { return !running_; });
        Checkpoint(writer);
    }
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wanted_.wait(lock, [this] { return due_ || stopping_; });
            if (stopping_) return;
            due_ = false;
            running_ = true;
            lock.unlock();
            Checkpoint(connection_.Handle());
            lock.lock();
            running_ = false;
            idle_.notify_all();
        }
    }

    SqliteConnection connection_; // used by the thread only
    std::mutex mutex_;
    std::condition_variable wanted_;
    std::condition_variable idle_;
    std::atomic<bool> due_ = false; // set under mutex_; read without it by the hook
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

void SqliteStore::ConfigureSqlite() {
    // SQLite counts every allocation under one process-wide mutex, on which all request threads
    // then queue; nothing reads the counts.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

SqliteStore::SqliteStore(const std::string& path) : path_(path) {
    MakeSqliteFilesPrivate(path);
    writer_ = std::make_unique<SqliteConnection>(path, SQLITE_OPEN_READWRITE);
    writer_->Exec("PRAGMA journal_mode=WAL");
    // In WAL mode a commit is written to the log before it is acknowledged and synced at each
    // checkpoint: a crash or kill of the process loses nothing; only a power cut or a kernel crash
    // may undo the latest commits, never corrupt the file.
    writer_->Exec("PRAGMA synchronous=NORMAL");
    writer_->Exec("PRAGMA foreign_keys=ON");
    Migrate(*writer_);
    checkpointer_ = std::make_unique<Checkpointer>(path);
    // Replaces SQLite's own checkpoint on commit, which would run on the request's thread.
    sqlite3_wal_hook(writer_->Handle(), &Checkpointer::OnCommit, checkpointer_.get());
}

SqliteStore::~SqliteStore() {
    idle_readers_.clear();
    sqlite3_wal_hook(writer_->Handle(), nullptr, nullptr);
    checkpointer_.reset();
    // Folding the WAL back leaves one self-contained file after a clean stop.
    sqlite3_exec(writer_->Handle(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
}

std::optional<Player> SqliteStore::FindDevice(SqliteConnection& connection,
                                              const std::string& hash) {
    Statement find(connection, kFindDevice);
    if (!find.Bind(hash).Step()) return std::nullopt;
    return Player{find.Text(0), find.Text(1), find.Text(2)};
}

struct SqliteStore::PendingWrite {
    const std::function<void(SqliteConnection&)>& apply;
    std::exception_ptr failure;
    std::atomic<bool> done = false; // set last: the committing thread leaves it alone after that
};

void SqliteStore::Write(const std::function<void(SqliteConnection&)>& apply) {
    PendingWrite mine{apply, nullptr, false};
    std::unique_lock lock(writes_mutex_);
    queued_.push_back(&mine);
    while (committing_) {
        // A batch usually ends within tens of microseconds, sooner than a sleeping thread is
        // woken on a busy machine, so poll for about that long, then sleep. All waiters sleep on
        // one counter, so the committing thread wakes them with one call, not one per write.
        const unsigned seen = batches_committed_.load();
        lock.unlock();
        const auto give_up = std::chrono::steady_clock::now() + kPollWaitLimit;
        while (batches_committed_.load() == seen && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
        batches_committed_.wait(seen);
        // Ours may have been committed in the batch that ended, or in one begun since.
        if (!mine.done.load(std::memory_order_acquire)) lock.lock();
        if (mine.done.load(std::memory_order_acquire)) {
            if (mine.failure) std::rethrow_exception(mine.failure);
            return;
        }
    }
    // No transaction is committing: this thread commits everything queued, its own included.
    committing_ = true;
    std::vector<PendingWrite*> batch;
    batch.swap(queued_);
    lock.unlock();
    const std::exception_ptr failure = CommitBatch(batch);
    for (PendingWrite* write : batch) {
        if (write == &mine) continue;
        write->failure = failure;
        write->done.store(true, std::memory_order_release);
    }
    lock.lock();
    committing_ = false;
    lock.unlock();
    batches_committed_.fetch_add(1);
    batches_committed_.notify_all();
    if (failure) std::rethrow_exception(failure);
}

// A failure rolls back the whole batch and is reported to every write in it; failures are
// database faults (disk full, I/O), which the other writes would meet as well.
std::exception_ptr SqliteStore::CommitBatch(const std::vector<PendingWrite*>& batch) {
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

Player SqliteStore::Register(std::string_view realm, std::string_view device_id) {
    const std::string device_hash = DeviceHash(realm, device_id);
    // Most registrations come from a device seen before; they need no write.
    if (auto known = devices_.Find(device_hash)) return *known;
    if (auto known = FindDevice(*ReaderLease(*this), device_hash)) {
        devices_.Remember(device_hash, *known);
        return *known;
    }

    Player player;
    Write([&](SqliteConnection& writer) {
        if (auto known = FindDevice(writer, device_hash)) { // registered meanwhile
            player = *known;
            return;
        }
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            player = DrawPlayer();
            Statement insert(writer, kInsertPlayer);
            insert.Bind(device_hash).Bind(player.name).Bind(player.public_key);
            insert.Bind(player.private_key).Bind(Sha256(player.public_key));
            if (insert.Bind(Sha256(player.private_key)).StepUnlessConstraint()) return;
        }
        throw StoreError("could not draw a unique player name");
    });
    devices_.Remember(device_hash, player);
    return player;
}

std::optional<SqliteStore::Owner> SqliteStore::FindOwner(SqliteConnection& connection,
                                                         const std::string& private_hash) {
    Statement find(connection, kFindByPrivate);
    if (!find.Bind(private_hash).Step()) return std::nullopt;
    return Owner{find.Int(0), find.Text(1), find.Text(2)};
}

std::optional<std::string> SqliteStore::SetMeta(std::string_view private_key, std::string_view key,
                                                std::string_view value) {
    // Everything but the write itself is done outside, to keep the one writer free for it.
    const std::string private_hash = Sha256(private_key);
    std::optional<Owner> owner = owners_.Find(private_hash);
    const bool remembered = owner.has_value();
    Write([&](SqliteConnection& writer) {
        if (!remembered) owner = FindOwner(writer, private_hash);
        if (!owner || !SecretsEqual(owner->private_key, private_key)) {
            owner.reset();
            return;
        }
        Statement(writer, kUpsertMeta).Bind(owner->id).Bind(key).Bind(value).Step();
    });
    if (!owner) return std::nullopt;
    if (!remembered) owners_.Remember(private_hash, *owner);
    return std::move(owner->name);
}

void SqliteStore::Health() {
    Statement(*ReaderLease(*this), kHealth).Step();
}

std::optional<MetaRead> SqliteStore::GetMeta(std::string_view public_key, std::string_view key) {
    // One statement, so one read transaction: the player and the value in one look.
    ReaderLease reader(*this);
    Statement read(*reader, kReadMeta);
    if (!read.Bind(key).Bind(Sha256(public_key)).Step()) return std::nullopt;
    if (!SecretsEqual(read.Text(2), public_key)) return std::nullopt;
    return MetaRead{read.Text(1), read.Text(3)};
}

} // namespace player_service
