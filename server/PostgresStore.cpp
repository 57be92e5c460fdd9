#include "server/PostgresStore.h"

#include "server/Migrations.h"
#include "server/NewPlayer.h"
#include "server/PostgresConnection.h"
#include "server/Secrets.h"

#include <cstdlib>
#include <iterator>

namespace player_service {
namespace {

constexpr PostgresQuery kFindDevice{
    "find_device", "SELECT name, public_key, private_key FROM players WHERE device_hash = $1"};
// A device registered meanwhile, by this instance or another, is met by the unique index: the
// no-op update then hands back the row that won, in the same statement.
constexpr PostgresQuery kInsertPlayer{
    "insert_player",
    "INSERT INTO players(device_hash, name, public_key, private_key, public_hash, private_hash)"
    " VALUES($1, $2, $3, $4, $5, $6) ON CONFLICT (device_hash)"
    " DO UPDATE SET device_hash = excluded.device_hash RETURNING name, public_key, private_key"};
constexpr PostgresQuery kFindByPrivate{
    "find_by_private", "SELECT id, name, private_key FROM players WHERE private_hash = $1"};
constexpr PostgresQuery kUpsertMeta{"upsert_meta",
                                    "INSERT INTO meta(player_id, key, value) VALUES($1, $2, $3)"
                                    " ON CONFLICT (player_id, key) DO UPDATE SET value = "
                                    "excluded.value"};
constexpr PostgresQuery kReadMeta{
    "read_meta",
    "SELECT players.name, players.public_key, meta.value FROM players"
    " LEFT JOIN meta ON meta.player_id = players.id AND meta.key = $1 WHERE public_hash = $2"};
constexpr PostgresQuery kHealth{"health", "SELECT 1"};
constexpr PostgresQuery kRecordVersion{"record_version",
                                       "INSERT INTO schema_version(version) VALUES($1::bigint)"};
constexpr const PostgresQuery* kPooledQueries[] = {&kFindDevice, &kInsertPlayer, &kFindByPrivate,
                                                   &kUpsertMeta, &kReadMeta,     &kHealth};

constexpr const char* kUniqueViolation = "23505";

// The schema, version by version (see Migrations.h); version 0 is an empty database.
constexpr const char* kSchemaSteps[] = {
    // 1: players and their values.
    "CREATE TABLE players(id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    " device_hash bytea NOT NULL UNIQUE, name text NOT NULL UNIQUE, public_key text NOT NULL,"
    " private_key text NOT NULL, public_hash bytea NOT NULL UNIQUE,"
    " private_hash bytea NOT NULL UNIQUE);"
    "CREATE TABLE meta(player_id bigint NOT NULL REFERENCES players(id), key bytea NOT NULL,"
    " value bytea NOT NULL, PRIMARY KEY(player_id, key))",
};

// In one transaction under a lock of its own: instances starting together take turns, and the
// later ones find the schema done.
void Migrate(const std::string& uri) {
    PostgresConnection connection(uri);
    connection.Exec("SET client_min_messages = warning"); // not "already exists, skipping"
    connection.Exec("BEGIN");
    connection.Exec("SELECT pg_advisory_xact_lock(7240519)"); // this schema's own number
    connection.Exec("CREATE TABLE IF NOT EXISTS schema_version(version integer NOT NULL)");
    PostgresResult found = connection.Exec("SELECT max(version) FROM schema_version");
    const long long version =
        PQgetisnull(found.get(), 0, 0) ? 0 : std::atoll(PQgetvalue(found.get(), 0, 0));
    const auto steps = StepsFrom(version, kSchemaSteps, "PostgreSQL");
    if (steps.empty()) return; // closing the connection ends the transaction
    for (const char* step : steps)
        connection.Exec(step);
    connection.Exec("DELETE FROM schema_version");
    connection.Prepare(kRecordVersion);
    connection.Run(kRecordVersion, {PostgresConnection::Int8Parameter(std::ssize(kSchemaSteps))});
    connection.Exec("COMMIT");
}

} // namespace

// A pooled connection for the length of one call. At most kMaxConnections are open; a call
// that finds them all in use waits for one.
class PostgresStore::Lease {
public:
    explicit Lease(PostgresStore& store) : store_(store) {
        std::unique_lock lock(store_.pool_mutex_);
        store_.pool_changed_.wait(
            lock, [this] { return !store_.idle_.empty() || store_.open_ < kMaxConnections; });
        if (!store_.idle_.empty()) {
            connection_ = std::move(store_.idle_.back());
            store_.idle_.pop_back();
            reused_ = true;
            return;
        }
        ++store_.open_;
        lock.unlock();
        try {
            connection_ = std::make_unique<PostgresConnection>(store_.uri_);
            for (const PostgresQuery* query : kPooledQueries)
                connection_->Prepare(*query);
        } catch (...) {
            connection_.reset();
            Release();
            throw;
        }
    }
    ~Lease() { Release(); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    PostgresConnection& operator*() const { return *connection_; }
    // Taken from the pool rather than opened for this call.
    bool reused() const { return reused_; }

private:
    void Release() {
        std::unique_ptr<PostgresConnection> closing;
        {
            std::lock_guard lock(store_.pool_mutex_);
            if (connection_ && !connection_->Broken()) {
                store_.idle_.push_back(std::move(connection_));
            } else {
                closing = std::move(connection_);
                --store_.open_;
            }
        }
        store_.pool_changed_.notify_one();
    }

    PostgresStore& store_;
    std::unique_ptr<PostgresConnection> connection_;
    bool reused_ = false;
};

PostgresStore::PostgresStore(std::string uri) : uri_(std::move(uri)) {
    Migrate(uri_);
}

PostgresStore::~PostgresStore() = default;

void PostgresStore::DropIdle() {
    std::vector<std::unique_ptr<PostgresConnection>> closing;
    {
        std::lock_guard lock(pool_mutex_);
        closing.swap(idle_);
        open_ -= closing.size();
    }
    pool_changed_.notify_all();
}

// A connection that waited in the pool may have been closed by a server restarted meanwhile,
// and then so were the other idle ones: they are dropped and the call runs once more, on a fresh
// connection. Every call here may run twice: a lookup, or an upsert that a repeat leaves as is.
template <typename Use> auto PostgresStore::OnConnection(const Use& use) {
    for (bool retried = false;; retried = true) {
        {
            Lease lease(*this);
            try {
                return use(*lease);
            } catch (const StoreError&) {
                if (retried || !lease.reused() || !(*lease).Broken()) throw;
            }
        }
        DropIdle();
    }
}

Player PostgresStore::Register(std::string_view realm, std::string_view device_id) {
    const std::string device_hash = DeviceHash(realm, device_id);
    // Most registrations come from a device seen before; they need no write.
    if (auto known = devices_.Find(device_hash)) return *known;
    const Player player = OnConnection([&](PostgresConnection& connection) {
        PostgresResult found = connection.Run(kFindDevice, {device_hash});
        for (int attempt = 0; PQntuples(found.get()) == 0; ++attempt) {
            if (attempt == kNameAttempts) throw StoreError("could not draw a unique player name");
            const Player drawn = DrawPlayer();
            try {
                found = connection.Run(kInsertPlayer, {device_hash, drawn.name, drawn.public_key,
                                                       drawn.private_key, Sha256(drawn.public_key),
                                                       Sha256(drawn.private_key)});
            } catch (const PostgresError& error) {
                if (error.sqlstate != kUniqueViolation) throw; // else the name was taken
            }
        }
        return Player{PostgresConnection::Bytes(found.get(), 0, 0),
                      PostgresConnection::Bytes(found.get(), 0, 1),
                      PostgresConnection::Bytes(found.get(), 0, 2)};
    });
    devices_.Remember(device_hash, player);
    return player;
}

std::optional<std::string> PostgresStore::SetMeta(std::string_view private_key,
                                                  std::string_view key, std::string_view value) {
    const std::string private_hash = Sha256(private_key);
    std::optional<Owner> owner = owners_.Find(private_hash);
    const bool remembered = owner.has_value();
    OnConnection([&](PostgresConnection& connection) {
        if (!remembered) {
            owner.reset();
            PostgresResult found = connection.Run(kFindByPrivate, {private_hash});
            if (PQntuples(found.get()) == 1)
                owner = Owner{PostgresConnection::Int8(found.get(), 0, 0),
                              PostgresConnection::Bytes(found.get(), 0, 1),
                              PostgresConnection::Bytes(found.get(), 0, 2)};
        }
        if (!owner || !SecretsEqual(owner->private_key, private_key)) {
            owner.reset();
            return;
        }
        connection.Run(kUpsertMeta, {PostgresConnection::Int8Parameter(owner->id), key, value});
    });
    if (!owner) return std::nullopt;
    if (!remembered) owners_.Remember(private_hash, *owner);
    return std::move(owner->name);
}

std::optional<MetaRead> PostgresStore::GetMeta(std::string_view public_key, std::string_view key) {
    return OnConnection([&](PostgresConnection& connection) -> std::optional<MetaRead> {
        PostgresResult read = connection.Run(kReadMeta, {key, Sha256(public_key)});
        if (PQntuples(read.get()) == 0) return std::nullopt;
        if (!SecretsEqual(PostgresConnection::Bytes(read.get(), 0, 1), public_key))
            return std::nullopt;
        return MetaRead{PostgresConnection::Bytes(read.get(), 0, 0),
                        PostgresConnection::Bytes(read.get(), 0, 2)};
    });
}

void PostgresStore::Health() {
    OnConnection([](PostgresConnection& connection) { connection.Run(kHealth, {}); });
}

} // namespace player_service
