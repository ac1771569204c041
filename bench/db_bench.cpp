// The fleet database on a local PostgreSQL server started for the benchmark: the median time to
// store one run (on an open connection, and as a station sends it: connect, check, store), a
// flush of 1,000 runs from the outbox, and `db report` over a year of a 30-station plant
// (1,000,000 runs, loaded with COPY). Prints `name value unit` lines.
// Usage: db_bench [RUNS_FOR_THE_REPORT]   (default 1000000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "store/fleet_report.h"
#include "store/run_store.h"
#include "tests/store/store_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_home.h"

namespace {

using namespace modemdiag;
using Wall = std::chrono::steady_clock;

// A steady-clock span as fractional milliseconds.
double Ms(Wall::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sorts its own copy; with an even count it takes the upper middle value: 300 samples give index
// 150.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Print(const char* name, double value, const char* unit) {
    std::printf("%s %.3f %s\n", name, value, unit);
    // Flushed after each line, so a reader on a pipe sees each figure as soon as it is measured.
    std::fflush(stdout);
}

// A year of a plant: `runs` runs over 365 days and 30 stations, one in ten failing with one or
// two codes, as COPY text for runs and for codes.
void PlantYear(long runs, std::string* run_rows, std::string* code_rows) {
    // A fixed seed: every run of the benchmark loads the same plant, so timings compare.
    std::mt19937_64 random(22);
    static const char* kFirmware[] = {"SIM800 R14.18", "SIM800 R14.10", "EC25EFAR06A08M4G",
                                      "BG96MAR02A07M1G", "M95FAR02A08"};
    static const char* kCodes[] = {"0011", "0021", "0031", "0041", "0051", "0061"};
    static const char* kSteps[] = {"Check Modem",     "SIM Detection", "Registration",
                                   "Signal Strength", "Short Message", "GPRS"};
    char line[512];
    for (long i = 0; i < runs; ++i) {
        // Stations 1 to 30, which the stations insert below names line-1 to line-30.
        const long station = 1 + static_cast<long>(random() % 30);
        // A second within 365 days, added to a fixed start in Unix seconds.
        const long seconds = static_cast<long>(random() % (365L * 86400));
        const char* firmware = kFirmware[random() % 5];
        const bool passed = random() % 10 != 0;
        char id[64];
        // The run's number in hex fills the last 12 digits of a UUID-shaped id, so ids differ
        // while `i` stays below 16^12.
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012lx", i);
        // Tab-separated in plant_runs' column order, with the passed flag as COPY's t or f.
        std::snprintf(line, sizeof line, "%s\t%ld\t%s\t%ld\t%s\n", id, station, firmware,
                      1735689600L + seconds, passed ? "t" : "f");
        run_rows->append(line);
        if (passed) continue;
        // One or two codes per failed run, numbered from 1; the same code can come twice in one
        // run.
        const int count = 1 + static_cast<int>(random() % 2);
        for (int c = 0; c < count; ++c) {
            // One index picks both code and step, so each code always goes with the same step.
            const std::size_t which = random() % 6;
            // Each code row repeats the run's start, station and firmware, so daily_codes is built
            // from plant_codes alone.
            std::snprintf(line, sizeof line, "%s\t%d\t%s\t%s\t%ld\t%ld\t%s\n", id, c + 1,
                          kCodes[which], kSteps[which], 1735689600L + seconds, station, firmware);
            code_rows->append(line);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const long report_runs = argc > 1 ? std::atol(argv[1]) : 1000000;
    testing_support::PgServer& server = testing_support::PgServer::Shared();
    if (!server.started()) {
        std::fprintf(stderr, "db_bench: %s\n", server.why_not().c_str());
        return 1;
    }
    const std::string url = server.NewDatabase();
    const std::string name = url.substr(url.rfind('/') + 1);
    store::Database db;
    std::string error;
    std::vector<std::string> applied;
    // Short-circuits: the schema is set up only on a connected database, and `error` holds
    // whichever step failed.
    if (!db.Connect(url, &error) || !store::InitSchema(db, &applied, &error)) {
        std::fprintf(stderr, "db_bench: %s\n", error.c_str());
        return 1;
    }

    // One run stored on an open connection, and as a station delivers it.
    std::vector<double> store_ms, deliver_ms;
    testing_support::TempHome home;
    const store::Outbox outbox(store::OutboxFolderOf(home.path()));
    for (int i = 0; i < 300; ++i) {
        const store::StoredRun run = testing_support::SampleRun(store::NewRunId());
        const auto start = Wall::now();
        if (store::StoreRun(db, run, &error) != store::StoreOutcome::kStored) {
            std::fprintf(stderr, "db_bench: %s\n", error.c_str());
            return 1;
        }
        store_ms.push_back(Ms(Wall::now() - start));
    }
    std::vector<double> connect_ms;
    // A new Database each time, so each timing is a full connect and nothing else.
    for (int i = 0; i < 30; ++i) {
        store::Database station;
        const auto start = Wall::now();
        if (!station.Connect(url, &error)) return 1;
        connect_ms.push_back(Ms(Wall::now() - start));
    }
    // DeliverRun gets the URL, not an open connection, so each timing includes setting up the
    // connection as well as the store.
    for (int i = 0; i < 100; ++i) {
        const store::StoredRun run = testing_support::SampleRun(store::NewRunId());
        const auto start = Wall::now();
        if (!store::DeliverRun(url, outbox, run).stored) return 1;
        deliver_ms.push_back(Ms(Wall::now() - start));
    }
    Print("store_run_median", Median(store_ms), "ms");
    Print("connect_median", Median(connect_ms), "ms");
    Print("deliver_run_median_with_connect", Median(deliver_ms), "ms");

    // 1,000 runs kept while the database was away, then flushed.
    for (int i = 0; i < 1000; ++i) {
        // A thousand runs put in the outbox folder, as a station keeps them while the database is
        // away.
        if (!outbox.Put(testing_support::SampleRun(store::NewRunId()), &error)) return 1;
    }
    store::Database flusher;
    if (!store::OpenForRuns(flusher, url, &error)) return 1;
    const auto flush_start = Wall::now();
    const store::FlushReport flushed = store::FlushOutbox(flusher, outbox);
    // Printed in seconds; the count is checked after printing, so a short flush still reports its
    // time before the exit with 1.
    Print("flush_1000_runs", Ms(Wall::now() - flush_start) / 1000, "s");
    if (flushed.sent != 1000) return 1;

    // A year of the plant, loaded with COPY; then the report, in the program and as a command.
    std::string runs, codes;
    PlantYear(report_runs, &runs, &codes);
    // ON CONFLICT keeps stations that already exist; its error is not checked.
    db.Run(
        "INSERT INTO stations (name, host) SELECT 'line-' || n, 'host-' || n "
        "FROM generate_series(1, 30) n ON CONFLICT DO NOTHING",
        &error);
    // Clears the 400 stored and 1,000 flushed runs and the day tables, so the report sees only the
    // plant; CASCADE also empties tables that refer to these.
    db.Run("TRUNCATE runs, daily_runs, daily_codes CASCADE", &error);
    // The load timing covers the whole chain: temporary tables, both COPYs, the inserts, the day
    // counts and ANALYZE. The `&&` chain stops at the first failure, leaving its message in
    // `error`. Columns missing from the COPY get fixed values; each run ends 60 seconds after it
    // starts, with exit status 0 when passed and 1 otherwise.
    const auto load_start = Wall::now();
    // The rows name their station by number: line-1 to line-30.
    const bool loaded =
        db.Run(
            "CREATE TEMP TABLE plant_runs (id uuid, station_id bigint, firmware text,"
            " started bigint, passed boolean)",
            &error) &&
        db.Copy("plant_runs", runs, &error) &&
        db.Run(
            "INSERT INTO runs (id, station_id, port, device, firmware, operator, signal,"
            " started, ended, passed, stopped, exit_status, status, report, log_path, version)"
            " SELECT p.id, s.id, 'COM1', '/dev/ttyUSB0', p.firmware, 'Telekom', '21',"
            " to_timestamp(p.started), to_timestamp(p.started + 60), p.passed, false,"
            " CASE WHEN p.passed THEN 0 ELSE 1 END, 'Completed', '{}', '', '1.0.1'"
            " FROM plant_runs p JOIN stations s ON s.name = 'line-' || p.station_id",
            &error) &&
        db.Run(
            "CREATE TEMP TABLE plant_codes (run_id uuid, position smallint, code text,"
            " step text, started bigint, station_id bigint, firmware text)",
            &error) &&
        db.Copy("plant_codes", codes, &error) &&
        db.Run("INSERT INTO codes SELECT run_id, position, code, step FROM plant_codes", &error) &&
        // The day's counts, as the runs' own transactions keep them.
        db.Run(
            "INSERT INTO daily_runs SELECT (started AT TIME ZONE 'UTC')::date, station_id,"
            " count(*), count(*) FILTER (WHERE passed) FROM runs GROUP BY 1, 2",
            &error) &&
        db.Run(
            "INSERT INTO daily_codes SELECT (to_timestamp(c.started) AT TIME ZONE 'UTC')::date,"
            " s.id, c.firmware, c.step, c.code, count(*) FROM plant_codes c"
            " JOIN stations s ON s.name = 'line-' || c.station_id GROUP BY 1, 2, 3, 4, 5",
            &error) &&
        db.Run("ANALYZE", &error);
    if (!loaded) {
        std::fprintf(stderr, "db_bench: %s\n", error.c_str());
        return 1;
    }
    Print("load_runs_with_copy", Ms(Wall::now() - load_start) / 1000, "s");
    // The requested count, not one read back from the database.
    Print("runs_in_the_database", static_cast<double>(report_runs), "runs");

    std::vector<double> report_ms;
    // Five reports, each on a fresh connection, so the median includes connecting; only the
    // filter's third field is given.
    for (int i = 0; i < 5; ++i) {
        store::Database reader;
        std::vector<store::Table> tables;
        const auto start = Wall::now();
        if (!store::OpenForRuns(reader, url, &error) ||
            !store::FleetReport(reader, {"", "", "351234567890123"}, &tables, &error)) {
            std::fprintf(stderr, "db_bench: %s\n", error.c_str());
            return 1;
        }
        report_ms.push_back(Ms(Wall::now() - start));
    }
    Print("db_report_median", Median(report_ms), "ms");
    std::vector<double> week_ms;
    for (int i = 0; i < 5; ++i) {
        store::Database reader;
        std::vector<store::Table> tables;
        const auto start = Wall::now();
        // Timed as above with the other two filter fields given; a failure here exits 1 without
        // printing the error.
        if (!store::OpenForRuns(reader, url, &error) ||
            !store::FleetReport(reader, {"2025-12-24", "line-7", ""}, &tables, &error)) {
            return 1;
        }
        week_ms.push_back(Ms(Wall::now() - start));
    }
    Print("db_report_one_station_one_week_median", Median(week_ms), "ms");

    // The command itself, start to end, as a user runs it.
    std::vector<double> command_ms;
    // Runs the built program as a user would, against the same database and home, its output
    // written to report.txt there; it waits at most 120 seconds and counts only an exit with code
    // 0.
    for (int i = 0; i < 3; ++i) {
        testing_support::ProgramStart start;
        start.args = {std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag",
                      "db",
                      "report",
                      "--db",
                      url,
                      "--home",
                      home.path()};
        start.out_file = home.path() + "/report.txt";
        const auto begun = Wall::now();
        const testing_support::Ending ending =
            testing_support::Finish(testing_support::Start(start), std::chrono::seconds(120));
        if (!ending.exited || ending.code != 0) return 1;
        // From process start to exit, so start-up and connection are included.
        command_ms.push_back(Ms(Wall::now() - begun));
    }
    Print("db_report_command_median", Median(command_ms), "ms");
    return 0;
}
