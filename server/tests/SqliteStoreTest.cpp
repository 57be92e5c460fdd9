#include "server/SqliteStore.h"

#include "server/NewPlayer.h"
#include "server/Secrets.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace player_service {
namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;

// A plain SQLite connection, as another program (or an older service) would hold one.
class RawDb {
public:
    explicit RawDb(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) throw std::runtime_error(path);
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    }
    long long Number(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
        const long long result =
            sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return result;
    }
    std::string Text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
        std::string result;
        if (sqlite3_step(statement) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3* db_ = nullptr;
};

// The process's umask for one scope: tests run under whatever umask started them.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old_;
};

fs::perms Mode(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::mask;
}

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The WAL and its index hold private keys in clear, so they must be private from the moment
// they exist: on a fresh path, and over files an older version left world-readable (it created
// the journals before restricting the database, and a kill leaves them behind).
TEST(SqliteStoreTest, TheDatabaseAndItsJournalsArePrivateFromTheirFirstWrite) {
    const ScopedUmask umask(022); // the usual default, which grants everyone reading
    TempDir dir("sqlite-store-test");
    struct Case {
        const char* what;
        std::string path;
        bool left_world_readable;
    };
    for (const Case& c : {Case{"fresh path", (dir / "fresh.sqlite").string(), false},
                          Case{"left 0644", (dir / "old.sqlite").string(), true}}) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<RawDb> older;
        if (c.left_world_readable) {
            older = std::make_unique<RawDb>(c.path);
            older->Exec("PRAGMA journal_mode=WAL; CREATE TABLE leftover(x)");
            ASSERT_EQ(Mode(c.path + "-wal"), fs::perms(0644));
        }
        SqliteStore store(c.path);
        store.Register("reef_dash", "device-a");
        for (const char* suffix : {"", "-wal", "-shm"}) {
            ASSERT_TRUE(fs::exists(c.path + suffix)) << suffix;
            EXPECT_EQ(Mode(c.path + suffix), fs::perms::owner_read | fs::perms::owner_write)
                << suffix;
        }
    }
}

// The schema as the service wrote it before versions were recorded (version 0), with one
// player and one value in it, the way that service stored them.
void WriteVersion0Database(const std::string& path, const Player& player) {
    RawDb db(path);
    db.Exec("PRAGMA journal_mode=WAL");
    db.Exec("CREATE TABLE players(id INTEGER PRIMARY KEY, device_hash BLOB NOT NULL UNIQUE,"
            " name TEXT NOT NULL UNIQUE, public_key BLOB NOT NULL, private_key BLOB NOT NULL,"
            " public_hash BLOB NOT NULL UNIQUE, private_hash BLOB NOT NULL UNIQUE)");
    db.Exec("CREATE TABLE meta(player_id INTEGER NOT NULL REFERENCES players(id),"
            " key BLOB NOT NULL, value BLOB NOT NULL, PRIMARY KEY(player_id, key)) WITHOUT ROWID");
    auto blob = [](const std::string& bytes) {
        static constexpr char digits[] = "0123456789abcdef";
        std::string literal = "x'";
        for (unsigned char b : bytes) {
            literal.push_back(digits[b >> 4]);
            literal.push_back(digits[b & 0x0f]);
        }
        return literal + "'";
    };
    db.Exec("INSERT INTO players VALUES(7, " + blob(DeviceHash("reef_dash", "device-a")) + ", '" +
            player.name + "', " + blob(player.public_key) + ", " + blob(player.private_key) + ", " +
            blob(Sha256(player.public_key)) + ", " + blob(Sha256(player.private_key)) + ")");
    db.Exec("INSERT INTO meta VALUES(7, " + blob("reefdash/userinfo") + ", " +
            blob("{\"BestScore\":42}") + ")");
}

TEST(SqliteStoreTest, ADatabaseOfTheUnversionedSchemaIsMigratedWithItsRows) {
    TempDir dir("sqlite-store-test");
    const std::string path = (dir / "players.sqlite").string();
    const Player old{"player-0011aabb", std::string(32, 'a'), std::string(32, 'b')};
    WriteVersion0Database(path, old);

    {
        SqliteStore store(path);
        const Player again = store.Register("reef_dash", "device-a");
        EXPECT_EQ(again.name, old.name);
        EXPECT_EQ(again.private_key, old.private_key);
        auto read = store.GetMeta(old.public_key, "reefdash/userinfo");
        ASSERT_TRUE(read);
        EXPECT_EQ(read->value, "{\"BestScore\":42}");
        EXPECT_EQ(store.SetMeta(old.private_key, "reefdash/userinfo", "{}"), old.name);
        EXPECT_NE(store.Register("reef_dash", "device-b").name, old.name);
    }
    RawDb db(path);
    EXPECT_EQ(db.Number("PRAGMA user_version"), 1);
    EXPECT_EQ(db.Number("SELECT count(*) FROM players"), 2);
    EXPECT_EQ(db.Text("SELECT value FROM meta WHERE player_id = 7"), "{}");
}

// A database a newer service has migrated may hold what this one would misread or overwrite.
TEST(SqliteStoreTest, ASchemaNewerThanTheServiceIsRefusedAndLeftAlone) {
    TempDir dir("sqlite-store-test");
    const std::string path = (dir / "players.sqlite").string();
    {
        SqliteStore store(path);
        store.Register("reef_dash", "device-a");
    }
    RawDb(path).Exec("PRAGMA user_version=2");
    const std::string before = Contents(path);
    try {
        SqliteStore store(path);
        FAIL() << "opened a database of schema version 2";
    } catch (const StoreError& error) {
        EXPECT_NE(std::string(error.what()).find("schema version 2"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(Contents(path), before);
    EXPECT_EQ(RawDb(path).Number("PRAGMA user_version"), 2);
}

// The backup is taken while the service goes on writing: it is a whole database holding at
// least every write acknowledged before it began, private like the original.
TEST(SqliteStoreTest, ABackupTakenUnderWritesIsWholeAndPrivate) {
    const ScopedUmask umask(022);
    TempDir dir("sqlite-store-test");
    const std::string path = (dir / "players.sqlite").string();
    const std::string dest = (dir / "backup.sqlite").string();
    RawDb(dest).Exec("CREATE TABLE older_backup(x)"); // replaced; left 0644 by the umask
    SqliteStore store(path);
    const Player owner = store.Register("reef_dash", "device-a");

    std::atomic<int> acknowledged = 0;
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) {
            store.SetMeta(owner.private_key, "k" + std::to_string(i), std::string(500, 'v'));
            acknowledged = i + 1;
        }
    });
    while (acknowledged < 200)
        std::this_thread::yield();
    const int before = acknowledged;
    const int status = BackupSqlite(path, dest);
    const int after = acknowledged;
    stop = true;
    writer.join();

    ASSERT_EQ(status, 0);
    EXPECT_LT(before, after) << "no write went on during the backup";
    EXPECT_EQ(Mode(dest), fs::perms::owner_read | fs::perms::owner_write);
    RawDb copy(dest);
    EXPECT_EQ(copy.Text("PRAGMA integrity_check"), "ok");
    EXPECT_GE(copy.Number("SELECT count(*) FROM meta"), before);
    EXPECT_EQ(copy.Number("PRAGMA user_version"), 1);
}

// A wrong store or destination fails the backup and damages nothing: neither a missing
// database is created nor a file that is no database overwritten.
TEST(SqliteStoreTest, ABackupFromOrToAWrongPathFailsAndChangesNothing) {
    TempDir dir("sqlite-store-test");
    const std::string db = (dir / "players.sqlite").string();
    SqliteStore(db).Register("reef_dash", "device-a");
    const fs::path notes = dir / "notes.txt";
    { std::ofstream(notes) << "not a database"; }

    EXPECT_EQ(BackupSqlite((dir / "absent.sqlite").string(), (dir / "backup.sqlite").string()), 1);
    EXPECT_FALSE(fs::exists(dir / "backup.sqlite"));
    EXPECT_FALSE(fs::exists(dir / "absent.sqlite"));
    EXPECT_EQ(BackupSqlite(db, notes.string()), 1);
    EXPECT_EQ(Contents(notes), "not a database");
    // A PostgreSQL store is pg_dump's to back up, not a file name to create.
    EXPECT_EQ(BackupSqlite("postgresql:///players", (dir / "backup.sqlite").string()), 1);
    EXPECT_FALSE(fs::exists(dir / "backup.sqlite"));
}

// A process killed without warning (no stop, no checkpoint) keeps every write it acknowledged.
TEST(SqliteStoreTest, AcknowledgedWritesSurviveAKilledProcess) {
    TempDir dir("sqlite-store-test");
    const std::string path = (dir / "players.sqlite").string();
    Player owner;
    {
        SqliteStore store(path);
        owner = store.Register("reef_dash", "device-a");
    }

    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(acks[0]);
        SqliteStore store(path);
        for (int i = 0;; ++i) {
            store.SetMeta(owner.private_key, "k" + std::to_string(i), "v" + std::to_string(i));
            if (::write(acks[1], &i, sizeof i) != sizeof i) ::_exit(1);
        }
    }
    ::close(acks[1]);
    int last = -1;
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(::read(acks[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(acks[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    SqliteStore reopened(path);
    for (int i = 0; i <= last; ++i) {
        auto read = reopened.GetMeta(owner.public_key, "k" + std::to_string(i));
        ASSERT_TRUE(read);
        ASSERT_EQ(read->value, "v" + std::to_string(i)) << "acknowledged write " << i << " lost";
    }
}

// Checkpoints run beside the requests: under steady writes what they wrote reaches the database
// file itself, and the WAL stops growing at a bound instead of taking in every write.
TEST(SqliteStoreTest, SteadyWritesReachTheDatabaseAndKeepTheWalBounded) {
    TempDir dir("sqlite-store-test");
    const std::string path = (dir / "players.sqlite").string();
    SqliteStore store(path);
    const Player owner = store.Register("reef_dash", "device-a");
    const std::string value(2000, 'v');
    constexpr int kWrites = 16000; // a page or more each: over 64 MiB of WAL if never folded back
    for (int i = 0; i < kWrites; ++i)
        ASSERT_TRUE(store.SetMeta(owner.private_key, "k" + std::to_string(i), value));
    auto database_bytes = [&] { return std::filesystem::file_size(path); };
    // Folded back on another thread: give it time on a loaded machine before judging.
    for (int i = 0; i < 100 && database_bytes() < 16'000'000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GE(database_bytes(), 16'000'000u);
    EXPECT_LT(std::filesystem::file_size(path + "-wal"), 20'000'000u);
}

} // namespace
} // namespace player_service
