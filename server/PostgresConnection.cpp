/*
 * Turns libpq's C calls into owned results and exceptions. Prepare, Run and Exec each hand their
 * raw result to Checked, which returns it in a smart pointer or throws. A query must have been
 * prepared on this same connection before Run can call it by name. Run sends and receives binary,
 * so Int8Parameter encodes a bigint for it and Int8 decodes one from its rows.
 */
#include "server/PostgresConnection.h"

#include <array>
#include <cstring>
#include <endian.h>

namespace player_service {
namespace {

constexpr size_t kMaxParameters = 8;

// libpq's messages end in a newline and may span lines; a log line takes the first.
std::string FirstLine(const char* message) {
    if (!message || !*message) return "unknown failure";
    std::string text(message);
    return text.substr(0, text.find('\n'));
}

} // namespace

PostgresConnection::PostgresConnection(const std::string& uri) {
    // The URI's own settings override the earlier keywords, connect_timeout included.
    const char* const keywords[] = {"connect_timeout", "dbname", nullptr};
    const char* const values[] = {"5", uri.c_str(), nullptr};
    conn_ = PQconnectdbParams(keywords, values, /*expand_dbname=*/1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        const std::string message = conn_ ? FirstLine(PQerrorMessage(conn_)) : "out of memory";
        // A throwing constructor never reaches the destructor, so the handle is freed here, after
        // its message was copied. PQfinish accepts null.
        PQfinish(conn_);
        throw StoreError("cannot connect to PostgreSQL: " + message);
    }
}

PostgresConnection::~PostgresConnection() {
    PQfinish(conn_);
}

bool PostgresConnection::Broken() const {
    return PQstatus(conn_) != CONNECTION_OK;
}

PostgresResult PostgresConnection::Checked(PGresult* raw) const {
    // Takes ownership first, so that the throws below free the result too.
    PostgresResult result(raw, PQclear);
    const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
    // A lost connection throws plain StoreError; PostgresError is kept for statements the server
    // refused, whose SQLSTATE callers may test.
    if (!raw || Broken())
        throw StoreError("PostgreSQL connection lost: " + FirstLine(PQerrorMessage(conn_)));
    const char* code = PQresultErrorField(raw, PG_DIAG_SQLSTATE);
    throw PostgresError("PostgreSQL: " +
                            FirstLine(PQresultErrorField(raw, PG_DIAG_MESSAGE_PRIMARY)),
                        code ? code : "");
}

void PostgresConnection::Prepare(const PostgresQuery& query) {
    // No parameter types are given, so the server infers them from the SQL. An 8-byte
    // Int8Parameter therefore needs a bigint there, hence the cast in `$1::bigint`.
    Checked(PQprepare(conn_, query.name, query.sql, 0, nullptr));
}

PostgresResult PostgresConnection::Run(const PostgresQuery& query,
                                       std::initializer_list<std::string_view> params) {
    std::array<const char*, kMaxParameters> values{};
    std::array<int, kMaxParameters> lengths{};
    std::array<int, kMaxParameters> formats{};
    if (params.size() > kMaxParameters) throw StoreError("too many parameters");
    int count = 0;
    for (std::string_view param : params) {
        // A binary parameter is taken by its length, so an empty one still needs an address.
        values[count] = param.data() ? param.data() : "";
        lengths[count] = static_cast<int>(param.size());
        formats[count] = 1;
        ++count;
    }
    return Checked(PQexecPrepared(conn_, query.name, count, values.data(), lengths.data(),
                                  formats.data(), /*resultFormat=*/1));
}

PostgresResult PostgresConnection::Exec(const char* sql) {
    // PQexec returns its rows as text, so Int8 does not fit them.
    return Checked(PQexec(conn_, sql));
}

std::string PostgresConnection::Bytes(const PGresult* result, int row, int column) {
    // NULL and an empty value both come back as an empty string.
    if (PQgetisnull(result, row, column)) return {};
    return std::string(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

long long PostgresConnection::Int8(const PGresult* result, int row, int column) {
    uint64_t big_endian = 0;
    if (PQgetlength(result, row, column) != sizeof big_endian)
        throw StoreError("PostgreSQL: a bigint column is not 8 bytes");
    // Copied out because libpq's buffer need not be aligned for a 64-bit read.
    std::memcpy(&big_endian, PQgetvalue(result, row, column), sizeof big_endian);
    return static_cast<long long>(be64toh(big_endian));
}

std::string PostgresConnection::Int8Parameter(long long value) {
    const uint64_t big_endian = htobe64(static_cast<uint64_t>(value));
    return std::string(reinterpret_cast<const char*>(&big_endian), sizeof big_endian);
}

} // namespace player_service
