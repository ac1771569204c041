/*
 * Dispatches `db init`, `db flush` and `db report` on their first word. All three begin with
 * Prepare, which parses the options and resolves the program folder and the database. When the
 * command ends there, Prepare prints the reason and sets the status. Init connects and applies the
 * schema, flush sends the runs waiting in the outbox, and report prints the fleet tables as text
 * or JSON. Status 0 is success, 1 a database failure, and 3 invalid input.
 */
#include "app/modemdiag/db_command.h"

#include <cstdio>

#include "app/modemdiag/db_target.h"
#include "app/modemdiag/options.h"
#include "app/modemdiag/program.h"
#include "store/fleet_report.h"
#include "store/run_store.h"
#include "store/schema.h"

namespace modemdiag::app {

namespace {

constexpr int kDone = 0, kFailed = 1, kInvalid = 3;

// The options, the program's folder and the database; nothing when the command is over (its
// status in `status`).
struct Prepared {
    Options options;
    DbTarget target;
};

bool Prepare(Command command, const char* name, const std::vector<std::string>& args,
             Prepared* prepared, int* status) {
    if (const auto done = ParseCommandLine(command, args, &prepared->options)) {
        *status = *done;
        return false;
    }
    std::string error;
    const std::string home = ProgramHomeOf(prepared->options, &error);
    std::string url = prepared->options.db;
    // For db init, a file argument is used in place of --db: the first file is taken as the URL.
    if (command == Command::kDbInit && !prepared->options.files.empty()) {
        url = prepared->options.files.front();
    }
    // An empty home is treated as failure with error as the reason; either failure is invalid
    // input, status 3.
    if (home.empty() || !ResolveDbTarget(url, home, &prepared->target, &error)) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        *status = kInvalid;
        return false;
    }
    // Resolution succeeds with an empty URL when no source named one, and that is still refused
    // here.
    if (prepared->target.url.empty()) {
        std::fprintf(stderr,
                     "%s: no database named: give --db URL, set MODEMDIAG_DB or save one in the "
                     "window's settings\n",
                     name);
        *status = kInvalid;
        return false;
    }
    return true;
}

int Init(const std::vector<std::string>& args) {
    constexpr const char* kName = "modemdiag db init";
    Prepared p;
    int status = kDone;
    if (!Prepare(Command::kDbInit, kName, args, &p, &status)) return status;
    store::Database db;
    std::string error;
    std::vector<std::string> applied;
    if (!db.Connect(p.target.url, &error) || !store::InitSchema(db, &applied, &error)) {
        std::fprintf(stderr, "%s: %s\n", kName, error.c_str());
        return kFailed;
    }
    // applied lists the steps run now; an empty list means the schema was already current.
    for (const std::string& line : applied) std::printf("applied %s\n", line.c_str());
    std::printf("schema version %d%s\n", store::ProgramSchemaVersion(),
                applied.empty() ? ": already up to date, nothing changed" : "");
    return kDone;
}

int Flush(const std::vector<std::string>& args) {
    constexpr const char* kName = "modemdiag db flush";
    Prepared p;
    int status = kDone;
    if (!Prepare(Command::kDbFlush, kName, args, &p, &status)) return status;
    const store::Outbox outbox(p.target.outbox);
    const std::size_t waiting = outbox.Count();
    // An empty outbox ends with success before any connection is tried, so this case works even
    // with the database away.
    if (waiting == 0) {
        std::printf("no run waits in %s\n", outbox.folder().c_str());
        return kDone;
    }
    store::Database db;
    std::string error;
    if (!store::OpenForRuns(db, p.target.url, &error)) {
        std::fprintf(stderr, "%s: %s; %zu run(s) wait in %s\n", kName, error.c_str(), waiting,
                     outbox.folder().c_str());
        return kFailed;
    }
    const store::FlushReport report = store::FlushOutbox(db, outbox);
    for (const std::string& problem : report.problems) {
        std::fprintf(stderr, "%s: %s\n", kName, problem.c_str());
    }
    std::printf("sent %zu, already there %zu, waiting %zu\n", report.sent, report.already,
                report.waiting);
    // Success needs the outbox empty when counted again afterwards: for example, sent 3 and
    // waiting 1 gives status 1.
    return outbox.Count() == 0 ? kDone : kFailed;
}

int Report(const std::vector<std::string>& args) {
    constexpr const char* kName = "modemdiag db report";
    Prepared p;
    int status = kDone;
    if (!Prepare(Command::kDbReport, kName, args, &p, &status)) return status;
    // --since is checked before connecting, so a malformed date is invalid input (3), not a
    // database failure (1).
    if (!p.options.since.empty()) {
        if (const std::string problem = store::DateProblem(p.options.since); !problem.empty()) {
            std::fprintf(stderr, "%s: --since: %s\n", kName, problem.c_str());
            return kInvalid;
        }
    }
    store::Database db;
    std::string error;
    std::vector<store::Table> tables;
    const store::ReportFilter filter{p.options.since, p.options.station, p.options.imei};
    if (!store::OpenForRuns(db, p.target.url, &error) ||
        !store::FleetReport(db, filter, &tables, &error)) {
        std::fprintf(stderr, "%s: %s\n", kName, error.c_str());
        return kFailed;
    }
    // Any non-empty --json value chooses JSON; either form goes to standard output.
    const std::string text =
        p.options.json.empty() ? store::TablesText(tables) : store::TablesJson(tables);
    std::fputs(text.c_str(), stdout);
    return kDone;
}

}  // namespace

int RunDbCommand(const std::vector<std::string>& args) {
    // With no arguments, both sub and rest are empty; otherwise rest drops the first word, so
    // {"report", "--station", "S1"} gives {"--station", "S1"}.
    const std::string sub = args.empty() ? "" : args.front();
    const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    if (sub == "init") return Init(rest);
    if (sub == "flush") return Flush(rest);
    if (sub == "report") return Report(rest);
    std::fprintf(stderr, "modemdiag db: %s\n%s",
                 sub.empty() ? "init, flush or report?" : ("unknown command: " + sub).c_str(),
                 UsageText(Command::kWindow).c_str());
    return kInvalid;
}

}  // namespace modemdiag::app
