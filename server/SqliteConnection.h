#pragma once

#include "server/Store.h"

#include <sqlite3.h>
#include <string>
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
    // Cached by the address of the SQL text, which is always one of the store's constants.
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

// Creates the database file `path` with mode 0600 when it is missing and sets 0600 on it and on
// the journals beside it when present, before SQLite opens it: SQLite gives the journals it
// creates the mode of the database file, whatever the umask, and they hold every private key.
// Throws StoreError when a file cannot be made private.
void MakeSqliteFilesPrivate(const std::string& path);

} // namespace player_service
