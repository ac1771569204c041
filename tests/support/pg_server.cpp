/*
 * Runs a private PostgreSQL server for the store tests. One shared instance is created on first
 * use, initialised in a fresh temporary folder on a free loopback port, and removed with that
 * folder when the program ends. Every server program goes through Command, which under root runs
 * it as the user nobody and appends what it printed to the server log, so a failed start explains
 * itself in why_not_. Tests connect as the password role station over TCP, using a pgpass file
 * named in PGPASSFILE. Sql connects as postgres through the Unix socket in the folder. Start, Stop
 * and Kill reuse the same data folder, and EnableTls adds certificates to it.
 */
#include "tests/support/pg_server.h"

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/database.h"
#include "tests/support/program_run.h"

namespace modemdiag::testing_support {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "station-secret";
constexpr const char* kServerUser = "nobody";

// The newest server's programs: initdb, pg_ctl.
std::string ServerBin() {
    // Folders are compared as path strings, so between .../15/bin and .../16/bin the 16 one wins.
    // An empty result means no initdb was found, and the constructor reports that.
    std::string best;
    std::error_code ec;
    // The error_code form means a missing /usr/lib/postgresql simply ends the loop instead of
    // throwing.
    for (fs::directory_iterator it("/usr/lib/postgresql", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string bin = it->path().string() + "/bin";
        if (fs::exists(bin + "/initdb") && bin > best) best = bin;
    }
    return best;
}

// Binding to port 0 lets the kernel pick a free loopback port, which getsockname reads back before
// the socket is closed. The result is 0 when either call fails.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// A file the server's user cannot own shows later as the server failing to start, with its log.
void Own(const std::string& path) {
    // Only root hands files over, because only then does Command run the server as nobody. Other
    // users already own what they made.
    if (::geteuid() != 0) return;
    const passwd* user = ::getpwnam(kServerUser);
    if (user == nullptr) return;
    int failed = 0;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
        failed += ::chown(entry.path().c_str(), user->pw_uid, user->pw_gid) != 0;
    }
    failed += ::chown(path.c_str(), user->pw_uid, user->pw_gid) != 0;
    if (failed > 0)
        std::fprintf(stderr, "%d file(s) under %s not given to %s\n", failed, path.c_str(),
                     kServerUser);
}

}  // namespace

PgServer& PgServer::Shared() {
    // A function-local static is built on the first call and destroyed at program exit, and its
    // destructor stops the server and deletes its folder.
    static PgServer server;
    return server;
}

PgServer::PgServer() {
    bin_ = ServerBin();
    if (bin_.empty()) {
        why_not_ =
            "no PostgreSQL server installed (/usr/lib/postgresql/*/bin/initdb): "
            "scripts/install-deps installs it";
        return;
    }
    if (::geteuid() == 0 && ::getpwnam(kServerUser) == nullptr) {
        why_not_ = "running as root and there is no user nobody to run the server as";
        return;
    }
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the new folder's name.
    char pattern[] = "/tmp/modemdiag-pg-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        why_not_ = "cannot make a temporary folder";
        return;
    }
    folder_ = pattern;
    // Group and others get read and execute access, so the server's user can reach the data and
    // log paths inside when it is not the folder's owner.
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    data_ = folder_ + "/data";
    log_ = folder_ + "/server.log";
    passfile_ = folder_ + "/pgpass";
    port_ = FreePort();
    if (!Init()) {
        std::ifstream log(log_);
        std::stringstream text;
        text << log.rdbuf();
        // The whole server log, with the appended output of the commands that failed, goes into
        // why_not_.
        why_not_ = "the server did not start: " + text.str();
        return;
    }
    ::setenv("PGPASSFILE", passfile_.c_str(), 1);
}

bool PgServer::Command(const std::vector<std::string>& args, bool as_server_user) const {
    ProgramStart start;
    if (as_server_user && ::geteuid() == 0) {
        // Under root the command is prefixed with runuser, which runs it as nobody because
        // PostgreSQL refuses to run as root.
        start.args = {"/usr/sbin/runuser", "-u", kServerUser, "--"};
    }
    start.args.insert(start.args.end(), args.begin(), args.end());
    start.out_file = log_ + ".command";
    start.err_to_out = true;
    const Ending ending = Finish(testing_support::Start(start), std::chrono::seconds(120));
    // Kept with the server's log: what a failed start said.
    std::ifstream said(log_ + ".command");
    // Each command's output is appended to the server log, so the log grows across every start and
    // stop.
    std::ofstream(log_, std::ios::app) << said.rdbuf();
    return ending.exited && ending.code == 0;
}

bool PgServer::Init() {
    fs::create_directories(data_);
    std::ofstream(log_).close();
    Own(folder_);
    // trust on the Unix socket lets Sql connect as postgres without a password. scram-sha-256 on
    // TCP makes station's connections use the pgpass file.
    if (!Command({bin_ + "/initdb", "-D", data_, "-U", "postgres", "-E", "UTF8", "--no-sync",
                  "--auth-local=trust", "--auth-host=scram-sha-256"},
                 true)) {
        return false;
    }
    // Appended settings take effect because the last occurrence of a setting in postgresql.conf
    // wins.
    std::ofstream(data_ + "/postgresql.conf", std::ios::app)
        << "listen_addresses = 'localhost'\nport = " << port_ << "\nunix_socket_directories = '"
        << folder_ << "'\nmax_connections = 40\n";
    {
        std::ofstream pass(passfile_);
        pass << "127.0.0.1:" << port_ << ":*:station:" << kPassword << "\n"
             << "localhost:" << port_ << ":*:station:" << kPassword << "\n";
    }
    // libpq ignores a password file that group or others can read, so it must be owner-only.
    fs::permissions(passfile_, fs::perms::owner_read | fs::perms::owner_write);
    if (!Start()) return false;
    // Sql yields each row's first column plus a newline, so "ok\n" shows the role was created. A
    // failure returns an "error: ..." text instead.
    return Sql("postgres", std::string("CREATE ROLE station LOGIN PASSWORD '") + kPassword +
                               "'; SELECT 'ok'") == "ok\n";
}

PgServer::~PgServer() {
    if (folder_.empty()) return;
    // Immediate mode stops at once, without waiting for sessions the tests may still hold.
    Command({bin_ + "/pg_ctl", "-D", data_, "-m", "immediate", "-w", "stop"}, true);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

bool PgServer::Start() {
    // -w waits up to 60 seconds (-t) for the server to accept connections, so a true result means
    // it is ready.
    return Command({bin_ + "/pg_ctl", "-D", data_, "-l", log_, "-w", "-t", "60", "start"}, true);
}

bool PgServer::Stop() {
    // Fast mode rolls back open transactions and shuts down cleanly. Kill's immediate mode skips
    // the shutdown, so the next Start runs crash recovery.
    return Command({bin_ + "/pg_ctl", "-D", data_, "-m", "fast", "-w", "stop"}, true);
}

bool PgServer::Kill() {
    return Command({bin_ + "/pg_ctl", "-D", data_, "-m", "immediate", "-w", "stop"}, true);
}

std::string PgServer::Url(const std::string& name, const std::string& host) const {
    return "postgresql://station@" + host + ":" + std::to_string(port_) + "/" + name;
}

std::string PgServer::NewDatabase() {
    // Databases are named fleet1, fleet2 and so on from a counter. The CREATE DATABASE result is
    // not checked.
    const std::string name = "fleet" + std::to_string(++databases_);
    Sql("postgres", "CREATE DATABASE " + name + " OWNER station");
    return Url(name);
}

std::string PgServer::Sql(const std::string& name, const std::string& sql) const {
    store::Database db;
    std::string error;
    // An empty host with host= naming the folder makes libpq use the Unix socket there, under
    // trust authentication.
    const std::string url =
        "postgresql://postgres@/" + name + "?host=" + folder_ + "&port=" + std::to_string(port_);
    std::vector<store::Row> rows;
    if (!db.Connect(url, &error)) return "error: " + error;
    // A script: every statement but the last one's rows are dropped.
    const auto last = sql.rfind(';', sql.size() - 2);
    if (last != std::string::npos && last + 1 < sql.size()) {
        if (!db.RunScript(sql.substr(0, last + 1), &error)) return "error: " + error;
    }
    const std::string tail =
        last != std::string::npos && last + 1 < sql.size() ? sql.substr(last + 1) : sql;
    if (!db.Run(tail.c_str(), {}, &rows, &error)) return "error: " + error;
    std::string text;
    // Only the first column of each row is kept, with NULL shown as an empty line.
    for (const store::Row& row : rows) text += row.empty() ? "\n" : row[0].value_or("") + "\n";
    return text;
}

bool PgServer::EnableTls() {
    const auto openssl = [&](const std::string& args) {
        // openssl runs through a shell in the folder as the current user, not as the server's
        // user, so its files land beside the data folder.
        return Command({"/bin/sh", "-c", "cd " + folder_ + " && openssl " + args}, false);
    };
    // Makes a root certificate, a second unrelated root, and a key and request for localhost that
    // the first root signs. The subjectAltName is copied into the server certificate, and every
    // certificate lasts two days.
    const bool made =
        openssl(
            "req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
            "-subj /CN=modemdiag-test-root -keyout root.key -out root.crt") &&
        openssl(
            "req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
            "-subj /CN=another-root -keyout other-root.key -out other-root.crt") &&
        openssl(
            "req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
            "-subj /CN=localhost -addext subjectAltName=DNS:localhost "
            "-keyout server.key -out server.csr") &&
        openssl(
            "x509 -req -in server.csr -CA root.crt -CAkey root.key -CAcreateserial "
            "-days 2 -copy_extensions copy -out server.crt");
    if (!made) return false;
    fs::copy_file(folder_ + "/server.crt", data_ + "/server.crt",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(folder_ + "/server.key", data_ + "/server.key",
                  fs::copy_options::overwrite_existing);
    // The server refuses to start with a key file that group or others can read.
    fs::permissions(data_ + "/server.key", fs::perms::owner_read | fs::perms::owner_write);
    Own(data_);
    std::ofstream(data_ + "/postgresql.conf", std::ios::app) << "ssl = on\n";
    // A restart is needed because ssl = on only takes effect when the server starts.
    return Stop() && Start();
}

}  // namespace modemdiag::testing_support
