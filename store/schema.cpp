/*
 * Holds the database's schema as two numbered migrations, the tables with their daily count tables
 * and then the views over those counts, and reads, judges and applies them. DatabaseSchemaVersion
 * reads the highest version recorded in modemdiag_schema, or 0 when that table is absent.
 * SchemaProblem compares that number with the last migration's version. InitSchema applies each
 * missing migration in its own transaction under a PostgreSQL advisory lock, so two concurrent `db
 * init` runs apply each migration once.
 */
#include "store/schema.h"

#include <charconv>

namespace modemdiag::store {

namespace {

// The tables: who ran each run, which modem, the run with its identity and ends, each step,
// and each code in order; and the counts per day and station that the fleet's questions read,
// kept by each run's own transaction, so that a year of a plant is not read to answer them.
// A day is the date on the station's clock when the run started; station 0 is the mailed logs.
constexpr const char* kTables = R"sql(
CREATE TABLE stations (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    name text NOT NULL UNIQUE,
    host text NOT NULL
);
CREATE TABLE devices (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    imei text NOT NULL UNIQUE
);
CREATE TABLE runs (
    id uuid PRIMARY KEY,
    station_id bigint REFERENCES stations,
    device_id bigint REFERENCES devices,
    mailed boolean NOT NULL DEFAULT false,
    log_sha256 bytea,
    port text NOT NULL,
    device text NOT NULL,
    firmware text NOT NULL,
    operator text NOT NULL,
    signal text NOT NULL,
    started timestamptz,
    ended timestamptz,
    passed boolean NOT NULL,
    stopped boolean NOT NULL,
    exit_status integer NOT NULL,
    status text NOT NULL,
    report jsonb NOT NULL,
    log bytea,
    log_path text NOT NULL,
    version text NOT NULL,
    stored timestamptz NOT NULL DEFAULT now()
);
CREATE UNIQUE INDEX runs_mailed_log ON runs (log_sha256) WHERE mailed;
CREATE INDEX runs_started ON runs (started);
CREATE INDEX runs_station_started ON runs (station_id, started);
CREATE INDEX runs_device_started ON runs (device_id, started DESC);
CREATE TABLE steps (
    run_id uuid NOT NULL REFERENCES runs ON DELETE CASCADE,
    position smallint NOT NULL,
    name text NOT NULL,
    verdict text NOT NULL CHECK (verdict IN ('pass', 'fail', 'not tested')),
    code text,
    duration_ms bigint,
    cause text,
    action text,
    PRIMARY KEY (run_id, position)
);
CREATE TABLE codes (
    run_id uuid NOT NULL REFERENCES runs ON DELETE CASCADE,
    position smallint NOT NULL,
    code text NOT NULL,
    step text,
    PRIMARY KEY (run_id, position)
);
CREATE INDEX codes_code ON codes (code);
CREATE TABLE daily_runs (
    day date NOT NULL,
    station_id bigint NOT NULL,
    runs integer NOT NULL,
    passed integer NOT NULL,
    PRIMARY KEY (day, station_id)
);
CREATE TABLE daily_codes (
    day date NOT NULL,
    station_id bigint NOT NULL,
    firmware text NOT NULL,
    step text NOT NULL,
    code text NOT NULL,
    raised integer NOT NULL,
    PRIMARY KEY (day, station_id, firmware, step, code)
);
)sql";

// The fleet's questions, for `db report` and for anyone's own tools. Each view keeps the day
// and the station, so a reader narrows it by either, then adds the counts up.
constexpr const char* kViews = R"sql(
CREATE VIEW pass_rate_daily AS
SELECT d.day, coalesce(s.name, '(mailed)') AS station, d.runs, d.passed,
       round(100.0 * d.passed / d.runs, 1) AS pass_rate
FROM daily_runs d LEFT JOIN stations s ON s.id = d.station_id;
CREATE VIEW codes_by_firmware AS
SELECT d.day, coalesce(s.name, '(mailed)') AS station, d.firmware, d.code, d.raised
FROM daily_codes d LEFT JOIN stations s ON s.id = d.station_id;
CREATE VIEW codes_by_step AS
SELECT d.day, coalesce(s.name, '(mailed)') AS station, d.step, d.code, d.raised
FROM daily_codes d LEFT JOIN stations s ON s.id = d.station_id;
CREATE VIEW device_runs AS
SELECT d.imei, r.started,
       coalesce(s.name, '(mailed)') AS station,
       r.firmware,
       CASE WHEN r.passed THEN 'pass' ELSE 'fail' END AS verdict,
       coalesce((SELECT string_agg(c.code, ' ' ORDER BY c.position)
                 FROM codes c WHERE c.run_id = r.id), '') AS codes,
       r.id AS run_id
FROM runs r JOIN devices d ON d.id = r.device_id LEFT JOIN stations s ON s.id = r.station_id;
)sql";

}  // namespace

const std::vector<Migration>& Migrations() {
    // A function-local static, built once on first call. ProgramSchemaVersion and InitSchema both
    // rely on its oldest-first order, so a new migration goes at the end with the next number.
    static const std::vector<Migration> migrations = {
        {1, "stations, devices, runs, steps and codes", kTables},
        {2, "the views pass_rate_daily, codes_by_firmware, codes_by_step and device_runs", kViews},
    };
    return migrations;
}

// With the two migrations listed this is 2, and SchemaProblem accepts only a database at exactly
// this version.
int ProgramSchemaVersion() { return Migrations().back().version; }

bool DatabaseSchemaVersion(Database& db, int* version, std::string* error) {
    std::vector<Row> rows;
    // to_regclass yields NULL rather than an error for a missing table, so a database never
    // initialised reads as version 0 instead of failing the query.
    if (!db.Run("SELECT to_regclass('modemdiag_schema') IS NOT NULL", {}, &rows, error)) {
        return false;
    }
    // The boolean comes back in PostgreSQL's text form, so "t" means the version table exists.
    if (rows.at(0).at(0) != "t") {
        *version = 0;
        return true;
    }
    // coalesce keeps an existing but empty version table at 0 rather than NULL.
    if (!db.Run("SELECT coalesce(max(version), 0) FROM modemdiag_schema", {}, &rows, error)) {
        return false;
    }
    const std::string& text = *rows.at(0).at(0);
    std::from_chars(text.data(), text.data() + text.size(), *version);
    return true;
}

std::string SchemaProblem(int version) {
    const int ours = ProgramSchemaVersion();
    // With this program at 2, version 0 gives the init line, 1 the older line asking for `db
    // init`, 3 the newer line asking to update the program, and 2 the empty string.
    if (version == 0) return "the database has no schema yet: run `modemdiag db init`";
    if (version < ours) {
        return "the database's schema is version " + std::to_string(version) +
               ", older than this program's " + std::to_string(ours) +
               ": run `modemdiag db init` to update it";
    }
    if (version > ours) {
        return "the database's schema is version " + std::to_string(version) +
               ", newer than this program's " + std::to_string(ours) +
               ": update modemdiag to store runs there";
    }
    return {};
}

bool InitSchema(Database& db, std::vector<std::string>* applied, std::string* error) {
    // Each pass opens its own transaction, reads the version again under the lock and applies at
    // most one migration. A database at 1 skips migration 1 and applies only 2.
    for (const Migration& m : Migrations()) {
        // One `db init` at a time: a second one waits, then finds the migration applied.
        std::vector<Row> rows;
        // The && chain stops at the first failed statement, leaving its message in *error. The
        // version table is made here so that the first `db init` on an empty database can read 0
        // from it.
        const bool done =
            db.Run("BEGIN", error) && db.Run("SELECT pg_advisory_xact_lock(7246031)", error) &&
            db.Run(
                "CREATE TABLE IF NOT EXISTS modemdiag_schema ("
                " version integer PRIMARY KEY,"
                " applied timestamptz NOT NULL DEFAULT now())",
                error) &&
            db.Run("SELECT coalesce(max(version), 0) FROM modemdiag_schema", {}, &rows, error);
        // Ending the transaction also releases the transaction-scoped advisory lock, so a waiting
        // `db init` can go on.
        if (!done) {
            db.Rollback();
            return false;
        }
        int version = 0;
        const std::string& text = *rows.at(0).at(0);
        std::from_chars(text.data(), text.data() + text.size(), version);
        // Checked on each pass because another `db init` may have raised the version between
        // passes; the error is SchemaProblem's newer-than line.
        if (version > ProgramSchemaVersion()) {
            db.Rollback();
            *error = SchemaProblem(version);
            return false;
        }
        // Already applied, by an earlier run or by a concurrent `db init` this one waited for. The
        // rollback just ends the transaction and frees the lock.
        if (version >= m.version) {
            db.Rollback();
            continue;
        }
        // The script, its version row and the COMMIT form one transaction, so a failing migration
        // leaves neither its tables nor its version behind, and the next `db init` tries it again.
        const bool migrated = db.RunScript(m.sql, error) &&
                              db.Run("INSERT INTO modemdiag_schema (version) VALUES ($1)",
                                     {Text(std::to_string(m.version))}, nullptr, error) &&
                              db.Run("COMMIT", error);
        if (!migrated) {
            *error = "migration " + std::to_string(m.version) + " failed: " + *error;
            db.Rollback();
            return false;
        }
        // Only migrations committed in this call are listed, as "2: the views ...". An up-to-date
        // database leaves `applied` untouched.
        applied->push_back(std::to_string(m.version) + ": " + m.what);
    }
    return true;
}

}  // namespace modemdiag::store
