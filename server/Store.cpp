#include "server/Store.h"

#include "server/PostgresStore.h"
#include "server/SqliteStore.h"

namespace player_service {

bool IsPostgresLocation(const std::string& location) {
    // The two prefixes libpq takes for a URI; a file of that name can still be given as ./…
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::unique_ptr<Store> OpenStore(const std::string& location) {
    if (location.empty()) throw StoreError("no store given: a SQLite file or a postgresql:// URI");
    if (IsPostgresLocation(location)) return std::make_unique<PostgresStore>(location);
    return std::make_unique<SqliteStore>(location);
}

} // namespace player_service
