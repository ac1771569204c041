// One connection to the fleet's PostgreSQL server, through libpq: the URL as every PostgreSQL
// client takes it, the password from PGPASSFILE or ~/.pgpass, TLS as the URL asks for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;

namespace modemdiag::store {

// A statement's parameter: text, or bytes sent as they are (bytea); none for NULL.
struct Param {
    std::optional<std::string> value;
    bool bytes = false;
};
Param Text(std::string value);
Param Null();
Param Bytes(std::string value);

using Row = std::vector<std::optional<std::string>>;

// Why the URL may not be used: it holds a password, which belongs in PGPASSFILE or ~/.pgpass,
// or it is no connection string; empty when it may.
std::string UrlProblem(const std::string& url);

// The first line of a libpq message, its spaces folded: what the operator is told.
std::string OneLine(std::string_view message);

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Connects; false with `error` set to one line that says whether the server was not
    // reached, refused the login or refused TLS. Gives up after five seconds unless the URL
    // sets connect_timeout.
    bool Connect(const std::string& url, std::string* error);
    bool connected() const;

    // Runs one statement; false with `error` set to one line. The rows come back as text.
    bool Run(const char* sql, const std::vector<Param>& params, std::vector<Row>* rows,
             std::string* error);
    bool Run(const char* sql, std::string* error) { return Run(sql, {}, nullptr, error); }
    // Runs a script of statements without parameters.
    bool RunScript(const std::string& sql, std::string* error);
    // Ends a transaction left open by a failure; harmless without one.
    void Rollback();
    // Copies rows in COPY's text format into `table_and_columns` ("runs (id, ...)").
    bool Copy(const std::string& table_and_columns, std::string_view data, std::string* error);

private:
    pg_conn* conn_ = nullptr;
};

// An array literal of text values for a text[] parameter; a missing value is NULL.
std::string ArrayLiteral(const std::vector<std::optional<std::string>>& values);

}  // namespace modemdiag::store
