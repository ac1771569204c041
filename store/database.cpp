/*
 * Wraps one libpq connection for the store. Connect rejects a URL that embeds a password, opens
 * the rest with a five-second default timeout, and sorts a refused connection into one of three
 * kinds for the operator. Run, RunScript and Copy all need a successful Connect first, and each
 * reports a failure as one line made by OneLine. Run sends each parameter as text or as binary and
 * collects rows as optional strings, so NULL stays distinct from empty. Every PGresult is held in
 * a Result, so it is freed on each return path.
 */
#include "store/database.h"

#include <libpq-fe.h>

#include <memory>

namespace modemdiag::store {

namespace {

// Deleter for Result: a PGresult is freed with PQclear when its pointer leaves scope, early
// returns included.
struct ResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// What kind of refusal a failed connection was, for the operator's one line.
std::string ConnectFailure(const std::string& line) {
    // The tests are substring matches on the folded message, in this order. Login wording wins
    // when TLS wording also appears, and anything unmatched counts as unreachable: "password
    // authentication failed for user" gives the login text.
    if (Contains(line, "password") || Contains(line, "authentication") ||
        Contains(line, "role \"") || Contains(line, "no pg_hba.conf entry")) {
        return "the database refused the login: " + line;
    }
    if (Contains(line, "SSL") || Contains(line, "certificate") || Contains(line, "TLS") ||
        Contains(line, "sslmode") || Contains(line, "root cert")) {
        return "the database's TLS was refused: " + line;
    }
    return "the database is unreachable: " + line;
}

}  // namespace

// Run reads these as follows: Bytes sets format 1 (binary), Text sets format 0, and Null leaves
// value empty so a null pointer is sent, which libpq takes as SQL NULL.
Param Text(std::string value) { return {std::move(value), false}; }
Param Null() { return {}; }
Param Bytes(std::string value) { return {std::move(value), true}; }

std::string OneLine(std::string_view message) {
    // Example: "\n  ERROR:\tbad  thing\nDETAIL: x" loses its leading newline and spaces, is cut at
    // the next newline, and folds to "ERROR: bad thing".
    while (!message.empty() && (message.front() == '\n' || message.front() == ' ')) {
        message.remove_prefix(1);
    }
    // With no newline, find returns npos and substr keeps the whole message.
    message = message.substr(0, message.find('\n'));
    std::string line;
    for (const char c : message) {
        const char shown = c == '\t' || c == '\r' ? ' ' : c;
        // A space at the start or after another space is dropped, so tabs, carriage returns and
        // runs of spaces collapse to one space.
        if (shown == ' ' && (line.empty() || line.back() == ' ')) continue;
        line += shown;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string UrlProblem(const std::string& url) {
    char* parse_error = nullptr;
    // Parses without connecting, and accepts both the URL form and the keyword=value form.
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &parse_error);
    if (options == nullptr) {
        // A null result with no message means libpq ran out of memory.
        std::string why = parse_error != nullptr ? OneLine(parse_error) : "out of memory";
        PQfreemem(parse_error);
        return "not a PostgreSQL connection URL: " + why;
    }
    bool password = false;
    // libpq ends the option array with a null keyword. Only a non-empty password counts, so
    // "password=" alone passes.
    for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (std::string_view(option->keyword) == "password" && option->val != nullptr &&
            *option->val != '\0') {
            password = true;
        }
    }
    PQconninfoFree(options);
    if (password) {
        return "the database URL holds a password: leave it out and put it in ~/.pgpass or the "
               "file PGPASSFILE names";
    }
    return {};
}

Database::~Database() {
    if (conn_ != nullptr) PQfinish(conn_);
}

// A connection that dropped after Connect reads as not connected here.
bool Database::connected() const { return conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK; }

bool Database::Connect(const std::string& url, std::string* error) {
    if (const std::string problem = UrlProblem(url); !problem.empty()) {
        *error = problem;
        return false;
    }
    // Calling Connect again closes the earlier connection first.
    if (conn_ != nullptr) PQfinish(conn_);
    // The URL's own settings come after these and win over them.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    // expand_dbname = 1 makes libpq parse the dbname value as a full connection string. Later
    // settings override earlier ones, so the URL's connect_timeout or application_name replaces
    // these defaults.
    const char* values[] = {"5", "modemdiag", url.c_str(), nullptr};
    conn_ = PQconnectdbParams(keywords, values, 1);
    if (conn_ == nullptr) {
        *error = "the database is unreachable: out of memory";
        return false;
    }
    if (PQstatus(conn_) != CONNECTION_OK) {
        *error = ConnectFailure(OneLine(PQerrorMessage(conn_)));
        // A failed connection is freed and reset to null, so later calls answer "not connected"
        // instead of using it.
        PQfinish(conn_);
        conn_ = nullptr;
        return false;
    }
    // Notices (an index already there, say) are not the operator's business.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    return true;
}

bool Database::Run(const char* sql, const std::vector<Param>& params, std::vector<Row>* rows,
                   std::string* error) {
    if (conn_ == nullptr) {
        *error = "not connected to the database";
        return false;
    }
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const Param& p : params) {
        // The pointers point into params' strings, which outlive the PQexecParams call.
        values.push_back(p.value ? p.value->data() : nullptr);
        lengths.push_back(p.value ? static_cast<int>(p.value->size()) : 0);
        formats.push_back(p.bytes ? 1 : 0);
    }
    // Null paramTypes lets the server infer each type from the statement. The final 0 asks for
    // text results, which are what Row holds.
    Result result(PQexecParams(conn_, sql, static_cast<int>(params.size()), nullptr, values.data(),
                               lengths.data(), formats.data(), 0));
    // A null result, which libpq returns on out-of-memory, takes the same error path as a fatal
    // status.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        *error = OneLine(PQerrorMessage(conn_));
        if (error->empty()) *error = "the database gave no answer";
        return false;
    }
    if (rows != nullptr) {
        rows->clear();
        const int columns = PQnfields(result.get());
        // PQgetvalue gives "" for NULL as well, so PQgetisnull decides between an empty optional
        // and an empty string.
        for (int r = 0; r < PQntuples(result.get()); ++r) {
            Row row;
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(result.get(), r, c)) {
                    row.emplace_back();
                } else {
                    row.emplace_back(
                        std::string(PQgetvalue(result.get(), r, c),
                                    static_cast<std::size_t>(PQgetlength(result.get(), r, c))));
                }
            }
            rows->push_back(std::move(row));
        }
    }
    return true;
}

// With no parameters, PQexec accepts several semicolon-separated statements in one string; the
// status checked is that of the last result.
bool Database::RunScript(const std::string& sql, std::string* error) {
    if (conn_ == nullptr) {
        *error = "not connected to the database";
        return false;
    }
    Result result(PQexec(conn_, sql.c_str()));
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        *error = OneLine(PQerrorMessage(conn_));
        return false;
    }
    return true;
}

void Database::Rollback() {
    if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) return;
    // Skipped when no transaction is open. A failed transaction is rolled back too, and the
    // ROLLBACK's result is discarded.
    if (PQtransactionStatus(conn_) == PQTRANS_IDLE) return;
    Result result(PQexec(conn_, "ROLLBACK"));
}

bool Database::Copy(const std::string& table_and_columns, std::string_view data,
                    std::string* error) {
    if (conn_ == nullptr) {
        *error = "not connected to the database";
        return false;
    }
    Result start(PQexec(conn_, ("COPY " + table_and_columns + " FROM STDIN").c_str()));
    // Data may be sent only once the server answers with COPY_IN.
    if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN) {
        *error = OneLine(PQerrorMessage(conn_));
        return false;
    }
    // Example: 2.5 MiB goes as chunks of 1, 1 and 0.5 MiB.
    constexpr std::size_t kChunk = 1 << 20;
    bool sent = true;
    for (std::size_t at = 0; sent && at < data.size(); at += kChunk) {
        const std::string_view chunk = data.substr(at, kChunk);
        sent = PQputCopyData(conn_, chunk.data(), static_cast<int>(chunk.size())) == 1;
    }
    // A non-null message makes the server abort the COPY, so a partial send stores no rows.
    if (PQputCopyEnd(conn_, sent ? nullptr : "cut short") != 1) sent = false;
    bool ok = sent;
    // Every result is read until null, which the connection needs before it takes another command.
    while (Result result{PQgetResult(conn_)}) {
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) ok = false;
    }
    if (!ok) *error = OneLine(PQerrorMessage(conn_));
    return ok;
}

// Example: {"a", none, "b\"c"} becomes {"a",NULL,"b\"c"}. Quoting every element keeps an empty
// string, or the text NULL, apart from a real NULL.
std::string ArrayLiteral(const std::vector<std::optional<std::string>>& values) {
    std::string literal = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) literal += ',';
        if (!values[i]) {
            literal += "NULL";
            continue;
        }
        literal += '"';
        for (const char c : *values[i]) {
            if (c == '"' || c == '\\') literal += '\\';
            literal += c;
        }
        literal += '"';
    }
    return literal + "}";
}

}  // namespace modemdiag::store
