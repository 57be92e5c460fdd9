#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "support/FullDiskVfs.h"
#include "support/TempDir.h"

#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using eng::Log;
using eng::LogCapture;
using eng::PlayerPrefs;
using testing_support::FullDiskVfs;
namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

void ExecSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

int CountRows(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM prefs", -1, &count, nullptr);
    const int rows = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
    sqlite3_finalize(count);
    sqlite3_close(db);
    return rows;
}

// Runs `body` in a forked child that ends with _exit, as a killed game would: no Close().
void RunInChild(const std::function<void()>& body) {
    ASSERT_FALSE(PlayerPrefs::IsOpen()) << "a child must not share the parent's connection";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A folder of its own per test: CTest runs the cases in parallel processes.
class PrefsTest : public testing::Test {
protected:
    void TearDown() override { PlayerPrefs::Close(); }
    void Reopen() {
        PlayerPrefs::Close();
        PlayerPrefs::Open(_file);
    }
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(_dir)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("prefs.db.corrupt-") && !name.ends_with("-wal") &&
                !name.ends_with("-shm")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    testing_support::TempDir _temp{"reefdash-prefs"};
    fs::path _dir = _temp.path();
    fs::path _file = _dir / "prefs.db";
};

TEST_F(PrefsTest, EachKindRoundTripsThroughTheFile) {
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"plain", "hello"},
        {"empty", ""},
        {"korean", "상어 대시"},
        {"with nul", std::string("a\0b", 3)},
        {"it's quoted", "'); DROP TABLE prefs; --"},
    };
    const std::vector<std::pair<std::string, int>> ints = {
        {"zero", 0}, {"minus one", -1}, {"min", INT_MIN}, {"max", INT_MAX}, {"", 42}};
    const std::vector<std::pair<std::string, float>> floats = {
        {"half", 0.5f},       {"minus zero", -0.0f},        {"tiny", 1e-38f},
        {"denormal", 1e-45f}, {"infinity", INFINITY},       {"largest", 3.4028235e38f},
        {"odd", 0.1f},        {"minus infinity", -INFINITY}};

    PlayerPrefs::Open(_file);
    for (const auto& [key, value] : texts) {
        PlayerPrefs::SetString(key, value);
    }
    for (const auto& [key, value] : ints) {
        PlayerPrefs::SetInt(key, value);
    }
    for (const auto& [key, value] : floats) {
        PlayerPrefs::SetFloat(key, value);
    }
    PlayerPrefs::SetFloat("nan", NAN);

    for (const char* when : {"before saving", "after reopening"}) {
        SCOPED_TRACE(when);
        for (const auto& [key, value] : texts) {
            EXPECT_TRUE(PlayerPrefs::HasKey(key)) << key;
            EXPECT_EQ(PlayerPrefs::GetString(key, "default"), value) << key;
        }
        for (const auto& [key, value] : ints) {
            EXPECT_EQ(PlayerPrefs::GetInt(key, 7), value) << key;
        }
        for (const auto& [key, value] : floats) {
            EXPECT_EQ(std::bit_cast<uint32_t>(PlayerPrefs::GetFloat(key, 7.0f)),
                      std::bit_cast<uint32_t>(value))
                << key;
        }
        EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("nan", 7.0f)));
        Reopen();
    }
}

TEST_F(PrefsTest, EntriesKeepTheirKind) {
    PlayerPrefs::Open(_file);
    PlayerPrefs::SetFloat("float", 1.0f);
    PlayerPrefs::SetInt("int", 3);
    PlayerPrefs::SetString("text", "12");

    for (const char* when : {"before saving", "after reopening"}) {
        SCOPED_TRACE(when);
        EXPECT_EQ(PlayerPrefs::GetInt("float", 7), 7);
        EXPECT_EQ(PlayerPrefs::GetString("float", "d"), "d");
        EXPECT_EQ(PlayerPrefs::GetFloat("int", 2.5f), 2.5f);
        EXPECT_EQ(PlayerPrefs::GetString("int", "d"), "d");
        EXPECT_EQ(PlayerPrefs::GetInt("text", 7), 7);
        EXPECT_EQ(PlayerPrefs::GetFloat("text", 2.5f), 2.5f);
        EXPECT_EQ(PlayerPrefs::KindOf("float"), PlayerPrefs::Kind::Float);
        EXPECT_EQ(PlayerPrefs::KindOf("int"), PlayerPrefs::Kind::Int);
        EXPECT_EQ(PlayerPrefs::KindOf("text"), PlayerPrefs::Kind::String);
        EXPECT_EQ(PlayerPrefs::KindOf("missing"), PlayerPrefs::Kind::None);
        Reopen();
    }

    // A write of another kind replaces the kind as well as the value.
    PlayerPrefs::SetInt("float", 2);
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("float", 0), 2);
    EXPECT_EQ(PlayerPrefs::GetFloat("float", 9.0f), 9.0f);
}

TEST_F(PrefsTest, DeletionsReachTheFile) {
    PlayerPrefs::Open(_file);
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetInt("b", 2);
    PlayerPrefs::SetString("c", "x");
    PlayerPrefs::Save();

    PlayerPrefs::DeleteKey("a");
    PlayerPrefs::DeleteKey("never there");
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_EQ(PlayerPrefs::GetInt("a", -1), -1);
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_EQ(PlayerPrefs::GetInt("b", 0), 2);

    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("after", 5);
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_FALSE(PlayerPrefs::HasKey("c"));
    EXPECT_EQ(PlayerPrefs::GetInt("after", 0), 5);

    // Deleted and written again before one Save(): the new value wins.
    PlayerPrefs::DeleteKey("after");
    PlayerPrefs::SetFloat("after", 1.5f);
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetFloat("after", 0.0f), 1.5f);
    EXPECT_EQ(CountRows(_file), 1);
}

// An integer entry as another connection reads it from `file`; none when it is not there.
std::optional<int> StoredInt(const fs::path& file, const char* name) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE name = ?1", -1, &select, nullptr);
    sqlite3_bind_text(select, 1, name, -1, SQLITE_STATIC);
    std::optional<int> value;
    if (sqlite3_step(select) == SQLITE_ROW) value = sqlite3_column_int(select, 0);
    sqlite3_finalize(select);
    sqlite3_close(db);
    return value;
}

// A Save() only hands its changes to the writer, so what a killed process is sure to keep is
// what a Flush() had committed.
TEST_F(PrefsTest, CloseSavesAndAProcessThatDiesLosesOnlyUnflushedWrites) {
    RunInChild([this] {
        PlayerPrefs::Open(_file);
        PlayerPrefs::SetInt("saved", 1);
        PlayerPrefs::Flush();
        PlayerPrefs::SetInt("saved", 2);
        PlayerPrefs::SetInt("unsaved", 3);
    });
    PlayerPrefs::Open(_file);
    EXPECT_EQ(PlayerPrefs::GetInt("saved", 0), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));

    PlayerPrefs::SetInt("closed", 4);
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("closed", 0), 4);
    PlayerPrefs::Close();

    // A process that returns from main (static destruction) without Close() keeps its saves.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        PlayerPrefs::Open(_file);
        PlayerPrefs::SetInt("exited", 6);
        PlayerPrefs::Save();
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(StoredInt(_file, "exited"), 6);
}

// A disk whose every sync waits at a gate: the frame that saves must not wait with it.
TEST_F(PrefsTest, ASaveReturnsBeforeItsCommitAndFlushWaitsForIt) {
    FullDiskVfs disk;
    PlayerPrefs::Open(_file);
    PlayerPrefs::SetInt("best", 80);
    PlayerPrefs::SetInt("level", 1);
    PlayerPrefs::Flush();
    disk.HoldSyncs();
    PlayerPrefs::SetInt("best", 120);
    PlayerPrefs::SetInt("level", 2);
    PlayerPrefs::Save();
    disk.WaitForHeldSync(); // the writer is inside that commit, and this thread is not
    EXPECT_EQ(PlayerPrefs::GetInt("best", 0), 120) << "a reader sees what was saved";
    PlayerPrefs::SetInt("coins", 5);
    PlayerPrefs::Save(); // queued behind the held commit

    // The files as a process killed now would leave them.
    const fs::path killed = _dir / "killed.db";
    fs::copy_file(_file, killed);
    fs::copy_file(_file.string() + "-wal", killed.string() + "-wal");
    disk.ReleaseSyncs();
    PlayerPrefs::Flush();

    EXPECT_EQ(StoredInt(_file, "best"), 120);
    EXPECT_EQ(StoredInt(_file, "coins"), 5);
    // The commit under way is whole or absent; the save behind it is not there yet.
    const std::optional<int> best = StoredInt(killed, "best");
    const std::optional<int> level = StoredInt(killed, "level");
    EXPECT_TRUE((best == 80 && level == 1) || (best == 120 && level == 2));
    EXPECT_EQ(StoredInt(killed, "coins"), std::nullopt);
    PlayerPrefs::Close();
}

TEST_F(PrefsTest, AFailedSaveKeepsItsChangesForTheNextOne) {
    PlayerPrefs::Open(_file);
    PlayerPrefs::SetInt("x", 1);
    PlayerPrefs::Flush(); // committed, so the writer no longer holds the lock taken next
    // Another connection holds the write lock past the busy timeout.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(_file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    PlayerPrefs::SetInt("x", 2);
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("y", 3);
    {
        LogCapture capture;
        PlayerPrefs::Flush(); // the commit, and its failure, come after Save() returns
        EXPECT_EQ(capture.Count("changes stay pending", Log::Level::Error), 1);
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    PlayerPrefs::Save();
    Reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("x"));
    EXPECT_EQ(PlayerPrefs::GetInt("y", 0), 3);
}

TEST_F(PrefsTest, OpeningAnotherStoreSavesTheFirst) {
    const fs::path other = _dir / "other.db";
    PlayerPrefs::Open(_file);
    PlayerPrefs::SetInt("x", 1);
    PlayerPrefs::Open(other);
    EXPECT_FALSE(PlayerPrefs::HasKey("x"));
    PlayerPrefs::Open(_file);
    EXPECT_EQ(PlayerPrefs::GetInt("x", 0), 1);
}

TEST_F(PrefsTest, AClosedStoreIgnoresWritesWithAWarning) {
    LogCapture capture;
    PlayerPrefs::SetInt("x", 1);
    PlayerPrefs::DeleteAll();
    PlayerPrefs::Save();
    EXPECT_EQ(capture.Count("store is closed", Log::Level::Warning), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("x"));
    EXPECT_EQ(PlayerPrefs::GetInt("x", 9), 9);
}

TEST_F(PrefsTest, UnknownRowsAreSkippedButKept) {
    ExecSql(_file, "CREATE TABLE prefs (name TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                   "value);"
                   "INSERT INTO prefs VALUES ('good', 1, 7), ('text as int', 1, 'seven'),"
                   " ('unknown kind', 9, 1), ('too big', 1, 1099511627776);");
    LogCapture capture;
    PlayerPrefs::Open(_file);
    EXPECT_EQ(capture.Count("ignored 3 entries", Log::Level::Warning), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("good", 0), 7);
    EXPECT_FALSE(PlayerPrefs::HasKey("text as int"));
    PlayerPrefs::SetInt("new", 1);
    PlayerPrefs::Close();
    EXPECT_EQ(CountRows(_file), 5);
}

// What a spoiled store still gives back: how many of its entries (-1: some, as many as lie
// on the pages left), and the loss the log tells.
struct Salvage {
    int kept;
    std::string lost;
};
constexpr int kSpoiledEntries = 400;
const std::string kUnknown = "an unknown number";

struct BadStore {
    const char* name;
    // Spoils the file; the store holds "k0" = 1 and "k1" to "k399" (texts) when it is called.
    std::function<Salvage(const fs::path& file)> spoil;
};

// The pages of a table or index (`name`) of the store at `file`, of one kind ("leaf",
// "internal"), in the order of their keys; with the number of entries (cells) on each.
struct Page {
    int number;
    int cells;
};
std::vector<Page> PagesOf(const fs::path& file, const char* name, const char* kind) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* pages = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT pageno, ncell FROM dbstat WHERE name = ?1 AND pagetype = ?2 "
                       "ORDER BY path",
                       -1, &pages, nullptr);
    sqlite3_bind_text(pages, 1, name, -1, SQLITE_STATIC);
    sqlite3_bind_text(pages, 2, kind, -1, SQLITE_STATIC);
    std::vector<Page> found;
    while (sqlite3_step(pages) == SQLITE_ROW) {
        found.push_back({sqlite3_column_int(pages, 0), sqlite3_column_int(pages, 1)});
    }
    sqlite3_finalize(pages);
    sqlite3_close(db);
    return found;
}

// Overwrites one page of the file with a pattern no page starts with; gives its entries.
int Damage(const fs::path& file, const Page& page) {
    constexpr size_t kPageSize = 4096; // SQLite's default, which the store keeps
    std::string bytes = ReadBytes(file);
    bytes.replace((page.number - 1) * kPageSize, kPageSize, kPageSize, '\x5a');
    WriteBytes(file, bytes);
    return page.cells;
}

// The entries of a damaged page are lost; all others read back.
Salvage DamageEntries(const fs::path& file, const Page& page) {
    const int lost = Damage(file, page);
    return {kSpoiledEntries - lost, std::to_string(lost)};
}

class UnreadableStoreTest : public PrefsTest, public testing::WithParamInterface<BadStore> {};

// Such a store once came back empty, all progress gone for one bad page: what still reads
// back of it is the player's and is kept, while the file itself stays aside for a look.
TEST_P(UnreadableStoreTest, IsSetAsideLoggedAndReplacedByWhatReadsBack) {
    PlayerPrefs::Open(_file);
    for (int i = 0; i < kSpoiledEntries; ++i) {
        PlayerPrefs::SetString("k" + std::to_string(i), std::string(100, char('a' + i % 26)));
    }
    PlayerPrefs::SetInt("k0", 1);
    PlayerPrefs::Close();
    const Salvage expected = GetParam().spoil(_file);
    const std::string spoiled = ReadBytes(_file);

    LogCapture capture;
    PlayerPrefs::Open(_file);
    EXPECT_EQ(capture.Count(_file.string() + " is not a readable store", Log::Level::Error), 1);
    EXPECT_TRUE(PlayerPrefs::IsOpen());
    const auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(ReadBytes(aside[0]) == spoiled) << "the file set aside is not as it was";

    // Whatever is kept is as it was written, before and after a reopen.
    int kept = 0;
    for (const char* when : {"as opened", "after reopening"}) {
        SCOPED_TRACE(when);
        kept = 0;
        for (int i = 0; i < kSpoiledEntries; ++i) {
            const std::string key = "k" + std::to_string(i);
            if (!PlayerPrefs::HasKey(key)) continue;
            ++kept;
            if (i == 0) {
                EXPECT_EQ(PlayerPrefs::GetInt(key, -1), 1);
            } else {
                EXPECT_EQ(PlayerPrefs::GetString(key), std::string(100, char('a' + i % 26))) << key;
            }
        }
        if (expected.kept >= 0) {
            EXPECT_EQ(kept, expected.kept);
        } else {
            EXPECT_GT(kept, 0);
        }
        if (std::string_view(when) == "as opened") {
            EXPECT_EQ(capture.Count("kept " + std::to_string(kept) + " entries read back from " +
                                        aside[0].string() + "; lost " + expected.lost,
                                    Log::Level::Warning),
                      1);
            capture.Clear();
        }
        Reopen();
    }
    EXPECT_EQ(capture.Count("PlayerPrefs", Log::Level::Error), 0);

    PlayerPrefs::SetInt("fresh", 5);
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("fresh", 0), 5);
    EXPECT_EQ(AsideFiles().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Prefs, UnreadableStoreTest,
    testing::Values(
        BadStore{"Garbage",
                 [](const fs::path& file) {
                     std::string text;
                     while (text.size() < 8192) {
                         text += "this is not a database at all. ";
                     }
                     WriteBytes(file, text);
                     return Salvage{0, kUnknown};
                 }},
        // The entries on the pages left read back; the name index is cut too.
        BadStore{"TruncatedToHalf",
                 [](const fs::path& file) {
                     fs::resize_file(file, fs::file_size(file) / 2);
                     return Salvage{-1, kUnknown};
                 }},
        BadStore{"TruncatedInsideTheHeader",
                 [](const fs::path& file) {
                     fs::resize_file(file, 60);
                     return Salvage{0, kUnknown};
                 }},
        BadStore{"HeaderThenGarbage",
                 [](const fs::path& file) {
                     std::string bytes = ReadBytes(file);
                     for (size_t i = 100; i < bytes.size(); ++i) {
                         bytes[i] = char(i * 7919);
                     }
                     WriteBytes(file, bytes);
                     return Salvage{0, kUnknown};
                 }},
        BadStore{"ForeignTable",
                 [](const fs::path& file) {
                     fs::remove(file);
                     ExecSql(file, "CREATE TABLE prefs (a, b); INSERT INTO prefs VALUES (1, 2);");
                     return Salvage{0, kUnknown};
                 }},
        BadStore{"APageOfEntriesInTheMiddle",
                 [](const fs::path& file) {
                     const auto leaves = PagesOf(file, "prefs", "leaf");
                     return DamageEntries(file, leaves.at(leaves.size() / 2));
                 }},
        BadStore{"TheFirstPageOfEntries",
                 [](const fs::path& file) {
                     return DamageEntries(file, PagesOf(file, "prefs", "leaf").at(0));
                 }},
        BadStore{"TheLastPageOfEntries",
                 [](const fs::path& file) {
                     return DamageEntries(file, PagesOf(file, "prefs", "leaf").back());
                 }},
        // Every entry reads back through the table itself.
        BadStore{"APageOfTheNameIndex",
                 [](const fs::path& file) {
                     Damage(file, PagesOf(file, "sqlite_autoindex_prefs_1", "leaf").at(0));
                     return Salvage{kSpoiledEntries, "0"};
                 }},
        // Reading row by row goes through the root: nothing reads back, and the index tells
        // how much that is.
        BadStore{"TheRootOfTheEntries",
                 [](const fs::path& file) {
                     Damage(file, PagesOf(file, "prefs", "internal").at(0));
                     return Salvage{0, std::to_string(kSpoiledEntries)};
                 }}),
    [](const testing::TestParamInfo<BadStore>& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, AnUnusableLocationKeepsValuesInMemoryOnly) {
    WriteBytes(_dir / "plain file", "x");
    fs::create_directory(_dir / "folder.db");
    const fs::path locations[] = {_dir / "plain file" / "sub" / "prefs.db", _dir / "folder.db"};
    for (const fs::path& location : locations) {
        SCOPED_TRACE(location.string());
        LogCapture capture;
        PlayerPrefs::Open(location);
        EXPECT_EQ(capture.Count("kept in memory only", Log::Level::Error), 1);
        EXPECT_TRUE(PlayerPrefs::IsOpen());
        PlayerPrefs::SetInt("x", 1);
        EXPECT_EQ(PlayerPrefs::GetInt("x", 0), 1);
        PlayerPrefs::Save();
        PlayerPrefs::Close();
        PlayerPrefs::Open(location);
        EXPECT_FALSE(PlayerPrefs::HasKey("x"));
        PlayerPrefs::Close();
    }
    EXPECT_TRUE(fs::is_directory(_dir / "folder.db"));
    EXPECT_EQ(ReadBytes(_dir / "plain file"), "x");
}

// What the store file and its log hold, to show that nothing was written.
std::string StoreBytes(const fs::path& file) {
    return ReadBytes(file) + "|" + ReadBytes(file.string() + "-wal");
}

// Every value OutOfSpace() takes while it lives.
class OutOfSpaceWatch {
public:
    OutOfSpaceWatch()
        : _subscription(PlayerPrefs::OutOfSpace().Subscribe(
              [this](const bool& value) { values.push_back(value); })) {}
    ~OutOfSpaceWatch() { _subscription.Dispose(); }
    std::vector<bool> values;

private:
    eng::Subscription _subscription;
};

TEST_F(PrefsTest, AStoreOnAFullDiskIsReadAndItsChangesReachTheFileWhenRoomReturns) {
    struct Case {
        const char* name;
        bool noNewFiles;
        // Leaves the store holding "best" = the returned value; "name" = "fin" is saved first.
        std::function<int(const fs::path&)> leave;
    };
    const Case cases[] = {
        {"closed", false, [](const fs::path&) { return 80; }},
        {"closed, and no file can be made", true, [](const fs::path&) { return 80; }},
        // Its last save is only in the log, and the log's index is gone (a copied folder).
        {"killed, without the log's index", false,
         [](const fs::path& file) {
             RunInChild([&file] {
                 PlayerPrefs::Open(file);
                 PlayerPrefs::SetInt("best", 95);
                 PlayerPrefs::Flush();
             });
             fs::remove(file.string() + "-shm");
             return 95;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = _dir / (std::string(c.name) + ".db");
        PlayerPrefs::Open(file);
        PlayerPrefs::SetInt("best", 80);
        PlayerPrefs::SetString("name", "fin");
        PlayerPrefs::Close();
        const int best = c.leave(file);
        const std::string before = StoreBytes(file);

        FullDiskVfs disk;
        disk.Fill(c.noNewFiles);
        OutOfSpaceWatch watch;
        {
            LogCapture capture;
            PlayerPrefs::Open(file);
            EXPECT_EQ(
                capture.Count("no room on the disk to write " + file.string(), Log::Level::Error),
                1);
        }
        EXPECT_EQ(PlayerPrefs::GetInt("best", 0), best);
        EXPECT_EQ(PlayerPrefs::GetString("name"), "fin");
        PlayerPrefs::SetInt("best", 120);
        PlayerPrefs::DeleteKey("name");
        PlayerPrefs::SetString("new", "kept");
        {
            LogCapture capture;
            for (int flush = 0; flush < 3; ++flush) {
                PlayerPrefs::Flush();
            }
            EXPECT_EQ(capture.Count("changes stay pending", Log::Level::Error), 3);
        }
        EXPECT_EQ(PlayerPrefs::GetInt("best", 0), 120);
        EXPECT_GT(disk.refused(), 0) << "the disk was never asked for room";
        EXPECT_TRUE(StoreBytes(file) == before) << "written while the disk was full";

        disk.Empty();
        PlayerPrefs::Flush();
        EXPECT_EQ(watch.values, (std::vector<bool>{false, true, false}))
            << "told once that the disk is full, and once that it no longer is";
        PlayerPrefs::Close();
        PlayerPrefs::Open(file);
        EXPECT_EQ(PlayerPrefs::GetInt("best", 0), 120);
        EXPECT_FALSE(PlayerPrefs::HasKey("name"));
        EXPECT_EQ(PlayerPrefs::GetString("new"), "kept");
        PlayerPrefs::Close();
    }
}

TEST_F(PrefsTest, ASaveOnADiskThatFilledKeepsItsChangesUntilRoomReturns) {
    FullDiskVfs disk; // before the store opens its files, and after it has closed them
    PlayerPrefs::Open(_file);
    PlayerPrefs::SetInt("best", 80);
    PlayerPrefs::Flush(); // the disk fills after this commit, not during it
    OutOfSpaceWatch watch;
    disk.Fill();
    // More than the log holds already, so that it has to grow.
    for (int i = 0; i < 50; ++i) {
        PlayerPrefs::SetString("k" + std::to_string(i), std::string(200, 'x'));
    }
    PlayerPrefs::SetInt("best", 120);
    const std::string before = StoreBytes(_file);
    {
        LogCapture capture;
        for (int flush = 0; flush < 3; ++flush) {
            PlayerPrefs::Flush();
        }
        EXPECT_EQ(capture.Count("disk is full); the changes stay pending", Log::Level::Error), 3);
    }
    EXPECT_TRUE(PlayerPrefs::OutOfSpace().Value());
    EXPECT_TRUE(StoreBytes(_file) == before) << "a failed save left a part of itself";
    EXPECT_EQ(PlayerPrefs::GetInt("best", 0), 120);

    disk.Empty();
    PlayerPrefs::Flush();
    EXPECT_EQ(watch.values, (std::vector<bool>{false, true, false}));
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("best", 0), 120);
    EXPECT_EQ(PlayerPrefs::GetString("k49"), std::string(200, 'x'));
    PlayerPrefs::Close();
}

// "600" for an owner-only file: the mode as ls shows it, so that a failure reads at a glance.
std::string ModeOf(const fs::path& file) {
    char text[8];
    std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(fs::status(file).permissions()));
    return text;
}

// The store holds the player's progress and the cloud keys: no other user may read it,
// whatever the umask, from the moment it exists.
TEST_F(PrefsTest, TheStoreItsJournalsAndItsFolderAreOwnerOnly) {
    const mode_t umaskBefore = ::umask(022);
    struct Case {
        const char* name;
        fs::path file;
        std::function<void(const fs::path&)> prepare;
    };
    const Case cases[] = {
        {"a fresh store in a new folder", _dir / "new" / "prefs.db", [](const fs::path&) {}},
        {"a store an older version left readable", _dir / "old.db",
         [](const fs::path& file) {
             ExecSql(file, "CREATE TABLE prefs (name TEXT PRIMARY KEY NOT NULL, "
                           "kind INTEGER NOT NULL, value)");
             fs::permissions(file, fs::perms(0644));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(c.file);
        PlayerPrefs::Open(c.file);
        PlayerPrefs::SetInt("best", 80);
        PlayerPrefs::Save();
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const fs::path file = c.file.string() + suffix;
            SCOPED_TRACE(file.string());
            ASSERT_TRUE(fs::exists(file));
            EXPECT_EQ(ModeOf(file), "600");
        }
        PlayerPrefs::Close();
        EXPECT_EQ(ModeOf(c.file), "600");
    }
    EXPECT_EQ(ModeOf(_dir / "new"), "700");
    ::umask(umaskBefore);
}

constexpr int kBatchKeys = 200;

// Writes batch after batch, each in one Save(), and reports on `ackFd` each batch that a
// Flush() committed: only those are sure to survive, while batches saved in between may be
// merged into one commit.
constexpr int kBatchesPerFlush = 4;
[[noreturn]] void WriteBatchesUntilKilled(const fs::path& file, int firstBatch, int ackFd) {
    PlayerPrefs::Open(file);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int batch = firstBatch; std::chrono::steady_clock::now() < deadline; ++batch) {
        for (int k = 0; k < kBatchKeys; ++k) {
            PlayerPrefs::SetInt("k" + std::to_string(k), batch);
        }
        PlayerPrefs::SetString("batch", std::to_string(batch));
        PlayerPrefs::Save();
        if (batch % kBatchesPerFlush != 0) continue;
        PlayerPrefs::Flush();
        if (write(ackFd, &batch, sizeof batch) != sizeof batch) break;
    }
    _exit(1);
}

// The last batch number in the child's reports, or `previous` when it sent none.
int LastAcknowledged(int readFd, int previous) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(readFd, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, size_t(n));
    }
    if (bytes.size() < sizeof(int)) return previous;
    int last = 0;
    std::memcpy(&last, bytes.data() + (bytes.size() / sizeof(int) - 1) * sizeof(int), sizeof last);
    return last;
}

TEST_F(PrefsTest, SavedBatchesSurviveSigkillAtRandomMoments) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(0, 60);

    int acknowledged = -1;
    int nextBatch = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(pipeFds[0]);
            WriteBatchesUntilKilled(_file, nextBatch, pipeFds[1]);
        }
        close(pipeFds[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        acknowledged = LastAcknowledged(pipeFds[0], acknowledged);
        close(pipeFds[0]);

        LogCapture capture;
        PlayerPrefs::Open(_file);
        EXPECT_EQ(capture.Count("PlayerPrefs"), 0);
        // Every commit is whole: all keys hold the same batch, at least the last flushed one
        // (a later one may have been committed just before the kill).
        const int stored = PlayerPrefs::GetInt("k0", -1);
        EXPECT_GE(stored, acknowledged);
        int mixed = 0;
        for (int k = 1; k < kBatchKeys; ++k) {
            if (PlayerPrefs::GetInt("k" + std::to_string(k), -1) != stored) ++mixed;
        }
        EXPECT_EQ(mixed, 0);
        if (stored >= 0) {
            EXPECT_EQ(PlayerPrefs::GetString("batch"), std::to_string(stored));
        }
        PlayerPrefs::Close();
        nextBatch = std::max(stored, acknowledged) + 1;
    }
    EXPECT_TRUE(AsideFiles().empty());
    EXPECT_GT(acknowledged, 0) << "the kills all came before the first Save()";
}

} // namespace
