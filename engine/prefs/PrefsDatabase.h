#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

// The SQLite file behind PlayerPrefs: table prefs(name TEXT PRIMARY KEY, kind INTEGER, value).
// `kind` is the index of the value's alternative in Value (0 text, 1 integer, 2 float); the
// order of Value's alternatives is therefore part of the file format.
class PrefsDatabase {
public:
    using Value = std::variant<std::string, int, float>;
    using Entries = std::map<std::string, Value, std::less<>>;
    using Keys = std::set<std::string, std::less<>>;

    // Opens or creates `file` and reads its entries into `entries`. The file and its journals
    // are owner-only (0600; an existing file readable by others is made so), as is a folder
    // made for it (0700). A file that is not a readable store is renamed aside and replaced by
    // a new one holding every entry that still reads back from it (logged: how many were kept
    // and lost). When the disk has no room to open it for writing, the entries are read
    // without writing anything and the store waits for space (see WaitingForSpace()). Gives
    // none (logged) when no file can be used, a link among them; the caller then keeps its
    // values in memory only.
    static std::unique_ptr<PrefsDatabase> Open(const std::filesystem::path& file, Entries& entries);
    ~PrefsDatabase();
    PrefsDatabase(const PrefsDatabase&) = delete;
    PrefsDatabase& operator=(const PrefsDatabase&) = delete;

    // One transaction: every row first when `clearAll`, then each of `keys` stored with its
    // value in `entries`, or deleted when `entries` lacks it. False (logged) when it failed and
    // nothing was written. A store waiting for space opens the file for writing first.
    bool Write(bool clearAll, const Keys& keys, const Entries& entries);

    // True while the disk has no room for the store's changes: after an Open() that could only
    // read, or a Write() that failed for lack of space, until a Write() succeeds.
    bool WaitingForSpace() const { return _noSpace; }

private:
    enum class Outcome { Ok, Unreadable, Unavailable, NoSpace };

    explicit PrefsDatabase(std::filesystem::path file) : _file(std::move(file)) {}
    // Opens the file for writing; reads (checked) its entries into `load` unless null.
    Outcome Connect(Entries* load);
    Outcome ReadWithoutWriting(Entries& entries);
    // Copies what reads back of the store set aside at `from` into this new one and `entries`.
    void Salvage(const std::filesystem::path& from, Entries& entries);
    static bool KeepRows(sqlite3_stmt* rows, Entries& entries, int& read, long long& last);
    static std::optional<int> CountUnkept(sqlite3* db, const Entries& entries);
    Outcome Check();
    Outcome Load(Entries& entries);
    Outcome Configure();
    void Disconnect();
    int Exec(const char* sql);
    bool Store(const std::string& key, const Value& value);
    bool Remove(const std::string& key);
    bool Step(sqlite3_stmt* statement, int bindCode);
    void Note(int code);
    Outcome Fail(int code);

    struct StatementDeleter {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
    Statement Prepare(const char* sql);
    static Statement Prepare(sqlite3* db, const char* sql);

    std::filesystem::path _file;
    sqlite3* _db = nullptr;
    Statement _store;
    Statement _remove;
    std::string _error;    // why the last step failed, for the log
    bool _noSpace = false; // the last step failed for lack of space
};

} // namespace eng
