#pragma once

#include "server/Store.h"

#include <initializer_list>
#include <libpq-fe.h>
#include <memory>
#include <string>
#include <string_view>

namespace player_service {

// A statement prepared on every pooled connection under `name`; `sql` is constant text whose
// parameters are only ever bound, never written into it.
struct PostgresQuery {
    const char* name;
    const char* sql;
};

// What the server refused, with its SQLSTATE code (e.g. "23505" for a unique violation). Only
// the primary message is kept: the detail quotes the values, which may be secrets.
struct PostgresError : StoreError {
    PostgresError(const std::string& message, std::string code)
        : StoreError(message), sqlstate(std::move(code)) {}
    std::string sqlstate;
};

using PostgresResult = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// One libpq connection, used by one thread at a time. Rows come back in binary: text and bytea
// as their bytes, bigint as 8 bytes in network order.
class PostgresConnection {
public:
    // Connects with `uri` (libpq's parameters; connect_timeout defaults to 5 s instead of for
    // ever); throws StoreError.
    explicit PostgresConnection(const std::string& uri);
    ~PostgresConnection();
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    void Prepare(const PostgresQuery& query);
    // Runs a prepared query with its parameters bound as binary; throws PostgresError, or
    // StoreError when the connection failed.
    PostgresResult Run(const PostgresQuery& query, std::initializer_list<std::string_view> params);
    // A constant statement without parameters (schema, transactions).
    PostgresResult Exec(const char* sql);
    // Lost: the server closed it or went away. A broken connection never recovers.
    bool Broken() const;

    static std::string Bytes(const PGresult* result, int row, int column);
    static long long Int8(const PGresult* result, int row, int column);
    // A bigint parameter as Run binds it.
    static std::string Int8Parameter(long long value);

private:
    PostgresResult Checked(PGresult* result) const;

    PGconn* conn_ = nullptr;
};

} // namespace player_service
