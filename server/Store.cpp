#include "server/Store.h"

#include "server/PostgresStore.h"
#include "server/SqliteStore.h"

namespace player_service {

bool IsPostgresSpec(const std::string& spec) {
    // The two prefixes libpq takes for a URI; a file of that name can still be given as ./…
    return spec.starts_with("postgresql://") || spec.starts_with("postgres://");
}

std::unique_ptr<Store> OpenStore(const std::string& spec) {
    if (spec.empty()) throw StoreError("no store given: a SQLite file or a postgresql:// URI");
    if (IsPostgresSpec(spec)) return std::make_unique<PostgresStore>(spec);
    return std::make_unique<SqliteStore>(spec);
}

} // namespace player_service
