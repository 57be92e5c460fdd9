#include "server/LogLine.h"
#include "server/SqliteConnection.h"
#include "server/Store.h"

#include <memory>
#include <unistd.h>

namespace player_service {
namespace {

void Backup(const std::string& db, const std::string& dest) {
    if (IsPostgresLocation(db))
        throw StoreError("the store is PostgreSQL, which pg_dump backs up (see server/README.md)");
    SqliteConnection source(db, SQLITE_OPEN_READONLY);
    MakeSqliteFilesPrivate(dest);
    SqliteConnection copy(dest, SQLITE_OPEN_READWRITE);
    std::unique_ptr<sqlite3_backup, int (*)(sqlite3_backup*)> backup(
        sqlite3_backup_init(copy.Handle(), "main", source.Handle(), "main"), sqlite3_backup_finish);
    if (!backup) throw StoreError(sqlite3_errmsg(copy.Handle()));
    // All pages in one step, so in one read transaction: copied page by page, the backup would
    // start over after every write the service commits meanwhile, and under steady writes never
    // end. In WAL mode that read transaction holds up no writer. A lock held by someone else past
    // the connection's busy timeout is reported, not waited out.
    if (const int rc = sqlite3_backup_step(backup.get(), -1); rc != SQLITE_DONE)
        throw StoreError(sqlite3_errstr(rc));
    const int rc = sqlite3_backup_finish(backup.release());
    if (rc != SQLITE_OK) throw StoreError(sqlite3_errstr(rc));
}

} // namespace

int BackupSqlite(const std::string& db, const std::string& dest) {
    try {
        Backup(db, dest);
        return 0;
    } catch (const StoreError& error) {
        WriteLogLine(STDERR_FILENO, "player-service: backup failed: ", error.what());
        return 1;
    }
}

} // namespace player_service
