#include "engine/prefs/PrefsDatabase.h"

#include "engine/core/Log.h"
#include "engine/device/SafeFile.h"

#include <cerrno>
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

bool IsNoRoom(int systemError) {
    return systemError == ENOSPC || systemError == EDQUOT;
}

// SQLite reports a full disk as SQLITE_FULL when a write to the file or its log comes short,
// and as an I/O error carrying the system's ENOSPC when the log's index cannot grow or a
// journal cannot be created.
bool LacksRoom(int code, int systemError) {
    const int primary = code & 0xff;
    return primary == SQLITE_FULL ||
           ((primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) && IsNoRoom(systemError));
}

// A "file:" address for `file` that opens it immutable: SQLite then reads the file alone,
// locking, creating and writing nothing. Every byte of the path but unreserved ones is
// percent-encoded, so no file name can add a parameter.
std::string ImmutableUri(const fs::path& file) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    std::string uri = "file://";
    for (const unsigned char c : (ec ? file : absolute).string()) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::string_view("/-._~").find(char(c)) != std::string_view::npos) {
            uri += char(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += {'%', kHex[c >> 4], kHex[c & 15]};
        }
    }
    return uri + "?immutable=1";
}

// Opens `file` to read it with nothing created or written, so that it needs no room and a
// file set aside stays as found. A store in WAL mode is normally read through a shared index
// file that must grow first. Without log content the file alone holds every entry and is read
// immutable; with it the index is kept in this connection's memory instead (exclusive
// locking), and the log is neither checkpointed nor removed on closing.
bool HasLogContent(const fs::path& file) {
    std::error_code ec;
    const auto logSize = fs::file_size(file.string() + "-wal", ec);
    return !ec && logSize > 0;
}

int OpenToRead(const fs::path& file, sqlite3** db) {
    if (!HasLogContent(file)) {
        return sqlite3_open_v2(ImmutableUri(file).c_str(), db,
                               SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    }
    int code = sqlite3_open_v2(file.c_str(), db, SQLITE_OPEN_READWRITE, nullptr);
    if (code == SQLITE_OK)
        code = sqlite3_db_config(*db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (code == SQLITE_OK) {
        code = sqlite3_exec(*db, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA query_only=ON", nullptr,
                            nullptr, nullptr);
    }
    return code;
}

// Larger than any store this game writes; a file beyond it is not copied into memory.
constexpr std::size_t kLargestCopy = 64u << 20;

// Opens the whole pages of `file` (a store without log content) as a read-only database in
// `bytes`, which must outlive the connection. Read from the file itself, a page cut short by a
// truncation would read as zeros into the entries on it; here it is left out and reads as
// damaged. The copy is marked as a rollback-journal file, since a database in memory has no
// write-ahead log.
int OpenCopyToRead(const fs::path& file, std::string& bytes, sqlite3** db) {
    std::string error;
    switch (ReadSmallFile(file, kLargestCopy, bytes, error)) {
    case SmallFile::Read:
        break;
    case SmallFile::Unreadable:
        return SQLITE_IOERR;
    case SmallFile::Missing:
    case SmallFile::TooLarge:
        return SQLITE_CANTOPEN;
    }
    constexpr size_t kHeaderSize = 100;
    if (bytes.size() < kHeaderSize) return SQLITE_NOTADB;
    // Big-endian at offset 16; 1 stands for 65536.
    const size_t field =
        size_t(static_cast<unsigned char>(bytes[16])) << 8 | static_cast<unsigned char>(bytes[17]);
    const size_t pageSize = field == 1 ? 65536 : field;
    if (pageSize >= 512) bytes.resize(bytes.size() - bytes.size() % pageSize);
    constexpr char kRollbackJournal = 1, kWriteAheadLog = 2;
    if (bytes[18] == kWriteAheadLog && bytes[19] == kWriteAheadLog)
        bytes[18] = bytes[19] = kRollbackJournal;
    const int code = sqlite3_open_v2(":memory:", db, SQLITE_OPEN_READWRITE, nullptr);
    if (code != SQLITE_OK) return code;
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    return sqlite3_deserialize(*db, "main", data, sqlite3_int64(bytes.size()),
                               sqlite3_int64(bytes.size()), SQLITE_DESERIALIZE_READONLY);
}

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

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
    Outcome outcome = db->Connect(&entries);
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
                   aside->string() + " and started a new one");
        outcome = db->Connect(&entries);
        if (outcome == Outcome::Ok) db->Salvage(*aside, entries);
    }
    if (outcome == Outcome::NoSpace) {
        const std::string why = db->_error;
        db->Disconnect();
        entries.clear();
        outcome = db->ReadWithoutWriting(entries);
        if (outcome == Outcome::Ok) {
            db->_noSpace = true;
            Log::Error("PlayerPrefs: no room on the disk to write " + name + " (" + why +
                       "); read its values, and changes wait in memory for a save that finds "
                       "room");
            return db;
        }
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

PrefsDatabase::Outcome PrefsDatabase::Connect(Entries* load) {
    // SQLite would create the file world-readable; made owner-only first, it stays so, and the
    // journals SQLite creates beside it take its mode.
    const int fd = OpenOwnerOnly(_file, O_RDONLY, _error);
    if (fd < 0) {
        _noSpace = IsNoRoom(errno); // as open() left it: a new file takes room too
        return _noSpace ? Outcome::NoSpace : Outcome::Unavailable;
    }
    ::close(fd);
    const int code =
        sqlite3_open_v2(_file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK) return Fail(code);
    // A write-protected file opens read-only; its values could not be kept.
    if (sqlite3_db_readonly(_db, "main") == 1) {
        _error = "the file is read-only";
        _noSpace = false;
        return Outcome::Unavailable;
    }
    sqlite3_busy_timeout(_db, kBusyTimeoutMs);
    if (load) {
        // Nothing is written before the file is known to be ours, so a file set aside is as
        // found.
        Outcome outcome = Check();
        if (outcome == Outcome::Ok) outcome = Load(*load);
        if (outcome != Outcome::Ok) return outcome;
    }
    return Configure();
}

// Reading needs no room: see OpenToRead().
PrefsDatabase::Outcome PrefsDatabase::ReadWithoutWriting(Entries& entries) {
    std::error_code ec;
    if (!fs::exists(_file, ec)) return Outcome::Ok; // nothing saved yet
    const int code = OpenToRead(_file, &_db);
    Outcome outcome = code == SQLITE_OK ? Check() : Fail(code);
    if (outcome == Outcome::Ok) outcome = Load(entries);
    Disconnect();
    return outcome;
}

// A table is read in the order of its rowids, and a damaged page stops a scan where it lies:
// the rows before it are read forwards and those after it backwards, as a dump of a damaged
// file does. What is lost lies on damaged pages; the name index, when it reads, tells how
// many entries that was.
void PrefsDatabase::Salvage(const fs::path& from, Entries& entries) {
    // With log content the file is read through it: whole frames hold the latest entries.
    std::string copy;
    sqlite3* opened = nullptr;
    int code =
        HasLogContent(from) ? OpenToRead(from, &opened) : OpenCopyToRead(from, copy, &opened);
    const std::unique_ptr<sqlite3, ConnectionCloser> old(opened);
    // A file shorter than its header says is refused whole unless the schema counts as
    // writable; nothing can be written through this connection all the same.
    if (code == SQLITE_OK)
        code = sqlite3_db_config(old.get(), SQLITE_DBCONFIG_WRITABLE_SCHEMA, 1, nullptr);
    int read = 0;
    bool whole = false;
    if (code == SQLITE_OK) {
        long long last = std::numeric_limits<long long>::min();
        const Statement forward =
            Prepare(old.get(), "SELECT name, kind, value, rowid FROM prefs ORDER BY rowid");
        whole = forward && KeepRows(forward.get(), entries, read, last);
        const Statement backward =
            whole ? nullptr
                  : Prepare(old.get(), "SELECT name, kind, value, rowid FROM prefs "
                                       "WHERE rowid > ?1 ORDER BY rowid DESC");
        if (backward && sqlite3_bind_int64(backward.get(), 1, last) == SQLITE_OK) {
            KeepRows(backward.get(), entries, read, last);
        }
    }
    const int kept = static_cast<int>(entries.size());
    const std::optional<int> lost = whole ? read - kept : CountUnkept(old.get(), entries);
    Keys keys;
    for (const auto& entry : entries) {
        keys.insert(entry.first);
    }
    if (!keys.empty() && !Write(false, keys, entries)) {
        entries.clear();
        Log::Error("PlayerPrefs: could not keep what was read back from " + from.string());
        return;
    }
    Log::Warning("PlayerPrefs: kept " + std::to_string(kept) + " entries read back from " +
                 from.string() + "; lost " + (lost ? std::to_string(*lost) : "an unknown number"));
}

// Steps `rows` (name, kind, value, rowid) to its end, or to the first that cannot be read,
// keeping each entry that decodes; counts what it read in `read` and leaves the last rowid in
// `last`. True when it reached the end.
bool PrefsDatabase::KeepRows(sqlite3_stmt* rows, Entries& entries, int& read, long long& last) {
    int code;
    while ((code = sqlite3_step(rows)) == SQLITE_ROW) {
        ++read;
        last = sqlite3_column_int64(rows, 3);
        auto value = ReadValue(rows);
        if (value && sqlite3_column_type(rows, 0) == SQLITE_TEXT) {
            entries.insert_or_assign(ColumnText(rows, 0), std::move(*value));
        }
    }
    return code == SQLITE_DONE;
}

// How many names the store's own index lists that `entries` lacks; none when the index does
// not read to its end.
std::optional<int> PrefsDatabase::CountUnkept(sqlite3* db, const Entries& entries) {
    if (!db) return std::nullopt;
    const Statement names =
        Prepare(db, "SELECT name FROM prefs INDEXED BY sqlite_autoindex_prefs_1");
    if (!names) return std::nullopt;
    int unkept = 0;
    int code;
    while ((code = sqlite3_step(names.get())) == SQLITE_ROW) {
        if (!entries.contains(ColumnText(names.get(), 0))) ++unkept;
    }
    return code == SQLITE_DONE ? std::optional<int>(unkept) : std::nullopt;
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
    // Waiting for space: the entries in memory are the store's, so the file is not read again.
    if (!_db && Connect(nullptr) != Outcome::Ok) Disconnect();
    bool ok = _db && Exec("BEGIN IMMEDIATE") == SQLITE_OK;
    if (ok && clearAll) ok = Exec("DELETE FROM prefs") == SQLITE_OK;
    for (auto key = keys.begin(); ok && key != keys.end(); ++key) {
        const auto entry = entries.find(*key);
        ok = entry == entries.end() ? Remove(*key) : Store(*key, entry->second);
    }
    if (ok) ok = Exec("COMMIT") == SQLITE_OK;
    if (ok) {
        _noSpace = false;
        return true;
    }
    Log::Error("PlayerPrefs: could not save " + _file.string() + " (" + _error +
               "); the changes stay pending");
    // Not through Exec(): its failure when nothing is open would hide why the write failed.
    if (_db) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

int PrefsDatabase::Exec(const char* sql) {
    const int code = sqlite3_exec(_db, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) Note(code);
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
    if (code != SQLITE_DONE) Note(code);
    sqlite3_reset(statement);
    return code == SQLITE_DONE;
}

void PrefsDatabase::Note(int code) {
    _error = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(code);
    _noSpace = LacksRoom(code, _db ? sqlite3_system_errno(_db) : 0);
}

PrefsDatabase::Outcome PrefsDatabase::Fail(int code) {
    Note(code);
    if (_noSpace) return Outcome::NoSpace;
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Outcome::Unreadable
                                                                 : Outcome::Unavailable;
}

PrefsDatabase::Statement PrefsDatabase::Prepare(const char* sql) {
    return Prepare(_db, sql);
}

PrefsDatabase::Statement PrefsDatabase::Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    return Statement(statement);
}

} // namespace eng
