#include "engine/prefs/PrefsDatabase.h"

#include "engine/core/Log.h"
#include "engine/device/SafeFile.h"

#include <fcntl.h>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <type_traits>
#include <unistd.h>

namespace eng {
namespace fs = std::filesystem;
namespace {

static_assert(std::is_same_v<std::variant_alternative_t<0, PrefsDatabase::Value>, std::string> &&
                  std::is_same_v<std::variant_alternative_t<1, PrefsDatabase::Value>, int> &&
                  std::is_same_v<std::variant_alternative_t<2, PrefsDatabase::Value>, float>,
              "the kind column stores these indices");

// Long enough for another process of the game to finish its own Save().
constexpr int kBusyTimeoutMs = 2000;

std::string ColumnText(sqlite3_stmt* row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    const int size = sqlite3_column_bytes(row, column);
    return text ? std::string(text, static_cast<size_t>(size)) : std::string();
}

// None for a row this version did not write (unknown kind, or a value of the wrong type).
std::optional<PrefsDatabase::Value> ReadValue(sqlite3_stmt* row) {
    const int type = sqlite3_column_type(row, 2);
    switch (sqlite3_column_int64(row, 1)) {
    case 0:
        if (type != SQLITE_TEXT) return std::nullopt;
        return PrefsDatabase::Value(std::in_place_index<0>, ColumnText(row, 2));
    case 1: {
        if (type != SQLITE_INTEGER) return std::nullopt;
        const sqlite3_int64 n = sqlite3_column_int64(row, 2);
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
        return PrefsDatabase::Value(static_cast<int>(n));
    }
    case 2:
        // SQLite keeps a NaN as NULL.
        if (type == SQLITE_NULL) {
            return PrefsDatabase::Value(std::numeric_limits<float>::quiet_NaN());
        }
        if (type != SQLITE_FLOAT) return std::nullopt;
        return PrefsDatabase::Value(static_cast<float>(sqlite3_column_double(row, 2)));
    default:
        return std::nullopt;
    }
}

} // namespace

void PrefsDatabase::StatementDeleter::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

std::unique_ptr<PrefsDatabase> PrefsDatabase::Open(const fs::path& file, Entries& entries) {
    entries.clear();
    const std::string name = file.string();
    std::error_code ec;
    if (file.has_parent_path() && !CreateOwnerOnlyFolder(file.parent_path(), ec)) {
        Log::Error("PlayerPrefs: cannot create the folder of " + name + " (" + ec.message() +
                   "); preferences are kept in memory only");
        return nullptr;
    }
    std::unique_ptr<PrefsDatabase> db(new PrefsDatabase(file));
    Outcome outcome = db->Connect(entries);
    if (outcome == Outcome::Unreadable) {
        const std::string why = db->_error;
        db->Disconnect();
        entries.clear();
        // A stale write-ahead log left beside a fresh file could be replayed into it, so it
        // moves too.
        const auto aside = SetAside(file, {"-wal", "-shm", "-journal"}, ec);
        if (!aside) {
            Log::Error("PlayerPrefs: " + name + " is not a readable store (" + why +
                       ") and cannot be moved aside (" + ec.message() +
                       "); preferences are kept in memory only");
            return nullptr;
        }
        Log::Error("PlayerPrefs: " + name + " is not a readable store (" + why + "); moved it to " +
                   aside->string() + " and started an empty one");
        outcome = db->Connect(entries);
    }
    if (outcome == Outcome::Ok) return db;
    Log::Error("PlayerPrefs: cannot use " + name + " (" + db->_error +
               "); preferences are kept in memory only");
    entries.clear();
    return nullptr;
}

PrefsDatabase::~PrefsDatabase() {
    Disconnect();
}

PrefsDatabase::Outcome PrefsDatabase::Connect(Entries& entries) {
    // SQLite would create the file world-readable; made owner-only first, it stays so, and the
    // journals SQLite creates beside it take its mode.
    const int fd = OpenOwnerOnly(_file, O_RDONLY, _error);
    if (fd < 0) return Outcome::Unavailable;
    ::close(fd);
    const int code =
        sqlite3_open_v2(_file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK) return Fail(code);
    // A write-protected file opens read-only; its values could not be kept.
    if (sqlite3_db_readonly(_db, "main") == 1) {
        _error = "the file is read-only";
        return Outcome::Unavailable;
    }
    sqlite3_busy_timeout(_db, kBusyTimeoutMs);
    // Nothing is written before the file is known to be ours, so a file set aside is as found.
    Outcome outcome = Check();
    if (outcome == Outcome::Ok) outcome = Load(entries);
    return outcome == Outcome::Ok ? Configure() : outcome;
}

PrefsDatabase::Outcome PrefsDatabase::Check() {
    // A truncated file can open and even answer some queries; the check reads every page.
    const Statement check = Prepare("PRAGMA quick_check");
    if (!check) return Fail(sqlite3_errcode(_db));
    const int code = sqlite3_step(check.get());
    if (code != SQLITE_ROW) return Fail(code);
    if (const std::string result = ColumnText(check.get(), 0); result != "ok") {
        _error = "integrity check: " + result;
        return Outcome::Unreadable;
    }
    return Outcome::Ok;
}

PrefsDatabase::Outcome PrefsDatabase::Load(Entries& entries) {
    const Statement exists =
        Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'");
    if (!exists) return Fail(sqlite3_errcode(_db));
    int code = sqlite3_step(exists.get());
    if (code == SQLITE_DONE) return Outcome::Ok; // a new file
    if (code != SQLITE_ROW) return Fail(code);

    const Statement select = Prepare("SELECT name, kind, value FROM prefs");
    if (!select) {
        // A table of that name with other columns: not a store this game wrote.
        code = sqlite3_errcode(_db);
        const Outcome outcome = Fail(code);
        return code == SQLITE_ERROR ? Outcome::Unreadable : outcome;
    }
    int skipped = 0;
    while ((code = sqlite3_step(select.get())) == SQLITE_ROW) {
        if (auto value = ReadValue(select.get())) {
            entries.insert_or_assign(ColumnText(select.get(), 0), std::move(*value));
        } else {
            ++skipped;
        }
    }
    if (code != SQLITE_DONE) return Fail(code);
    if (skipped > 0) {
        // Left in the file untouched: a later version may know them.
        Log::Warning("PlayerPrefs: " + _file.string() + ": ignored " + std::to_string(skipped) +
                     " entries of an unknown form");
    }
    return Outcome::Ok;
}

PrefsDatabase::Outcome PrefsDatabase::Configure() {
    if (Exec("PRAGMA journal_mode=WAL") != SQLITE_OK) return Fail(sqlite3_errcode(_db));
    if (Exec("PRAGMA synchronous=FULL") != SQLITE_OK) return Fail(sqlite3_errcode(_db));
    if (Exec("CREATE TABLE IF NOT EXISTS prefs "
             "(name TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)") != SQLITE_OK) {
        return Fail(sqlite3_errcode(_db));
    }
    _store = Prepare("INSERT OR REPLACE INTO prefs (name, kind, value) VALUES (?1, ?2, ?3)");
    _remove = Prepare("DELETE FROM prefs WHERE name = ?1");
    if (!_store || !_remove) return Fail(sqlite3_errcode(_db));
    return Outcome::Ok;
}

void PrefsDatabase::Disconnect() {
    _store.reset();
    _remove.reset();
    sqlite3_close(_db);
    _db = nullptr;
}

bool PrefsDatabase::Write(bool clearAll, const Keys& keys, const Entries& entries) {
    bool ok = Exec("BEGIN IMMEDIATE") == SQLITE_OK;
    if (ok && clearAll) ok = Exec("DELETE FROM prefs") == SQLITE_OK;
    for (auto key = keys.begin(); ok && key != keys.end(); ++key) {
        const auto entry = entries.find(*key);
        ok = entry == entries.end() ? Remove(*key) : Store(*key, entry->second);
    }
    if (ok) ok = Exec("COMMIT") == SQLITE_OK;
    if (ok) return true;
    Log::Error("PlayerPrefs: could not save " + _file.string() + " (" + _error +
               "); the changes stay pending");
    Exec("ROLLBACK");
    return false;
}

int PrefsDatabase::Exec(const char* sql) {
    const int code = sqlite3_exec(_db, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) _error = sqlite3_errmsg(_db);
    return code;
}

bool PrefsDatabase::Store(const std::string& key, const Value& value) {
    sqlite3_stmt* statement = _store.get();
    int code =
        sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (code == SQLITE_OK) code = sqlite3_bind_int(statement, 2, static_cast<int>(value.index()));
    if (code == SQLITE_OK) {
        code = std::visit(
            [statement](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    return sqlite3_bind_text64(statement, 3, v.data(), v.size(), SQLITE_STATIC,
                                               SQLITE_UTF8);
                } else if constexpr (std::is_same_v<T, int>) {
                    return sqlite3_bind_int(statement, 3, v);
                } else {
                    return sqlite3_bind_double(statement, 3, static_cast<double>(v));
                }
            },
            value);
    }
    return Step(statement, code);
}

bool PrefsDatabase::Remove(const std::string& key) {
    sqlite3_stmt* statement = _remove.get();
    const int code =
        sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    return Step(statement, code);
}

bool PrefsDatabase::Step(sqlite3_stmt* statement, int bindCode) {
    const int code = bindCode == SQLITE_OK ? sqlite3_step(statement) : bindCode;
    if (code != SQLITE_DONE) _error = sqlite3_errmsg(_db);
    sqlite3_reset(statement);
    return code == SQLITE_DONE;
}

PrefsDatabase::Outcome PrefsDatabase::Fail(int code) {
    _error = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(code);
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Outcome::Unreadable
                                                                 : Outcome::Unavailable;
}

PrefsDatabase::Statement PrefsDatabase::Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr);
    return Statement(statement);
}

} // namespace eng
