// A real PostgreSQL server for the tests that store runs: made in a temporary folder with
// initdb, run by pg_ctl as an unprivileged user (nobody, when the tests run as root), stopped and
// removed at the end. One per test program: `PgServer::Shared()`.
#pragma once

#include <string>
#include <vector>

namespace modemdiag::testing_support {

class PgServer {
public:
    // The program's server, started on first use; check started() (or skip with why_not()).
    static PgServer& Shared();

    PgServer();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    bool started() const { return why_not_.empty(); }
    const std::string& why_not() const { return why_not_; }

    // A new empty database owned by the stations' role; its URL (no password: the pass file
    // the environment's PGPASSFILE names holds it).
    std::string NewDatabase();
    // The URL of database `name` as the stations' role over TCP at `host`.
    std::string Url(const std::string& name, const std::string& host = "127.0.0.1") const;
    int port() const { return port_; }
    const std::string& folder() const { return folder_; }
    const std::string& passfile() const { return passfile_; }

    // Runs SQL as the superuser in database `name`: the rows' first columns, one per line.
    std::string Sql(const std::string& name, const std::string& sql) const;

    bool Stop();
    bool Start();
    // Ends the server at once, as a power cut would: no transaction finishes.
    bool Kill();

    // TLS on, with a server certificate for "localhost" signed by root.crt in the folder;
    // other-root.crt signs nothing of this server.
    bool EnableTls();

private:
    bool Command(const std::vector<std::string>& args, bool as_server_user) const;
    bool Init();

    std::string why_not_;
    std::string folder_, data_, bin_, passfile_, log_;
    int port_ = 0;
    int databases_ = 0;
};

}  // namespace modemdiag::testing_support
