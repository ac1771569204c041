#include "store/run_store.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "store/schema.h"

namespace modemdiag::store {

namespace {

using json = nlohmann::json;

// A jsonb value holds no NUL character: a modem's NUL in a text of the report becomes U+FFFD
// there, as it does in the other columns. Any other report goes as it is.
std::string JsonbText(const std::string& report) {
    if (report.find("\\u0000") == std::string::npos) return report;
    json document = json::parse(report, nullptr, false);
    if (document.is_discarded()) return report;
    const auto clean = [](auto& self, json& value) -> void {
        if (value.is_string()) {
            std::string text = value.get<std::string>();
            std::string cleaned;
            for (const char c : text)
                cleaned += c == '\0' ? std::string("\xEF\xBF\xBD") : std::string(1, c);
            value = cleaned;
        } else if (value.is_structured()) {
            for (json& item : value) self(self, item);
        }
    };
    clean(clean, document);
    return document.dump();
}

Param OptionalText(const std::string& value) {
    return value.empty() ? Null() : Text(ValidText(value));
}

// The whole run in one statement, so that it costs the station one round trip: the station and
// the device (made when new; their rows stay locked to the end, as the day's counts do), the run
// (nothing more when its id, or a mailed log's content, is there already), its steps, its
// codes and the day's counts. A mailed log's id is made from its content. The day's counts are
// taken in one order, so that two runs counted at once wait for each other, never deadlock.
constexpr const char* kRun = R"sql(
WITH station AS (
    INSERT INTO stations (name, host) SELECT $20::text, $21::text WHERE $20::text IS NOT NULL
    ON CONFLICT (name) DO UPDATE SET host = EXCLUDED.host RETURNING id),
device AS (
    INSERT INTO devices (imei) SELECT $22::text WHERE $22::text IS NOT NULL
    ON CONFLICT (imei) DO UPDATE SET imei = EXCLUDED.imei RETURNING id),
run AS (
    INSERT INTO runs (id, station_id, device_id, mailed, log_sha256, port, device, firmware,
                      operator, signal, started, ended, passed, stopped, exit_status, status,
                      report, log, log_path, version)
    VALUES (coalesce($1::uuid, encode(substring(sha256($18::bytea) from 1 for 16), 'hex')::uuid),
            (SELECT id FROM station), (SELECT id FROM device), $4, sha256($18::bytea), $5, $6,
            $7, $8, $9, $10, $11, $12, $13, $14, $15, $16::jsonb, $18::bytea, $17, $19)
    ON CONFLICT DO NOTHING RETURNING id, station_id),
steps AS (
    INSERT INTO steps (run_id, position, name, verdict, code, duration_ms, cause, action)
    SELECT run.id, s.position, s.name, s.verdict, nullif(s.code, ''), s.duration_ms,
           nullif(s.cause, ''), nullif(s.action, '')
    FROM run, unnest($23::text[], $24::text[], $25::text[], $26::bigint[], $27::text[],
                     $28::text[]) WITH ORDINALITY AS s(name, verdict, code, duration_ms, cause,
                                                        action, position)),
codes AS (
    INSERT INTO codes (run_id, position, code, step)
    SELECT run.id, c.position, c.code, nullif(c.step, '')
    FROM run, unnest($29::text[], $30::text[]) WITH ORDINALITY AS c(code, step, position)),
day AS (
    INSERT INTO daily_runs (day, station_id, runs, passed)
    SELECT coalesce($2::date, current_date), coalesce(run.station_id, 0), 1, $3::integer FROM run
    ON CONFLICT (day, station_id) DO UPDATE
    SET runs = daily_runs.runs + 1, passed = daily_runs.passed + EXCLUDED.passed),
day_codes AS (
    INSERT INTO daily_codes (day, station_id, firmware, step, code, raised)
    SELECT coalesce($2::date, current_date), coalesce(run.station_id, 0), $7::text, c.step, c.code,
           count(*)
    FROM run, unnest($29::text[], $30::text[]) AS c(code, step)
    GROUP BY run.station_id, c.step, c.code ORDER BY c.step, c.code
    ON CONFLICT (day, station_id, firmware, step, code) DO UPDATE
    SET raised = daily_codes.raised + EXCLUDED.raised)
SELECT id FROM run)sql";

// The date on the station's clock: the date part of its ISO 8601 start; none when unknown.
Param DayOf(const std::string& started) {
    const bool dated = started.size() >= 10 && started[4] == '-' && started[7] == '-' &&
                       std::all_of(started.begin(), started.begin() + 10,
                                   [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
    return dated ? Text(started.substr(0, 10)) : Null();
}

using Texts = std::vector<std::optional<std::string>>;

bool StoreParts(Database& db, const StoredRun& run, bool* already, std::string* error) {
    const RunOrigin& o = run.origin;
    const auto flag = [](bool value) { return Text(value ? "1" : "0"); };
    Texts names, verdicts, codes, durations, causes, actions;
    for (const StoredStep& s : run.steps) {
        names.push_back(ValidText(s.name));
        verdicts.push_back(s.verdict);
        codes.push_back(ValidText(s.code));
        durations.push_back(s.duration_ms ? std::optional(std::to_string(*s.duration_ms))
                                          : std::nullopt);
        causes.push_back(ValidText(s.cause));
        actions.push_back(ValidText(s.action));
    }
    Texts raised, raised_by;
    for (const StoredCode& c : run.codes) {
        raised.push_back(ValidText(c.code));
        raised_by.push_back(ValidText(c.step));
    }
    const std::vector<Param> params = {
        run.mailed ? Null() : Text(o.id),
        DayOf(o.started),
        flag(run.passed),
        flag(run.mailed),
        Text(ValidText(o.port)),
        Text(ValidText(o.device)),
        Text(ValidText(run.firmware)),
        Text(ValidText(run.operator_name)),
        Text(ValidText(run.signal)),
        OptionalText(o.started),
        OptionalText(o.ended),
        flag(run.passed),
        flag(run.stopped),
        Text(std::to_string(o.exit_status)),
        Text(ValidText(run.status)),
        Text(JsonbText(run.report)),
        Text(ValidText(run.log_path)),
        run.log ? Bytes(*run.log) : Null(),
        Text(ValidText(o.version)),
        run.mailed ? Null() : Text(ValidText(o.station)),
        Text(ValidText(o.host)),
        OptionalText(run.imei),
        Text(ArrayLiteral(names)),
        Text(ArrayLiteral(verdicts)),
        Text(ArrayLiteral(codes)),
        Text(ArrayLiteral(durations)),
        Text(ArrayLiteral(causes)),
        Text(ArrayLiteral(actions)),
        Text(ArrayLiteral(raised)),
        Text(ArrayLiteral(raised_by)),
    };
    std::vector<Row> rows;
    if (!db.Run(kRun, params, &rows, error)) return false;
    *already = rows.empty();
    return true;
}

}  // namespace

StoreOutcome StoreRun(Database& db, const StoredRun& run, std::string* error) {
    // One statement is one transaction: all of the run or nothing.
    bool already = false;
    if (!StoreParts(db, run, &already, error)) {
        db.Rollback();
        return StoreOutcome::kFailed;
    }
    return already ? StoreOutcome::kAlreadyThere : StoreOutcome::kStored;
}

bool OpenForRuns(Database& db, const std::string& url, std::string* error) {
    if (!db.Connect(url, error)) return false;
    int version = 0;
    if (!DatabaseSchemaVersion(db, &version, error)) {
        *error = "the database failed: " + *error;
        return false;
    }
    *error = SchemaProblem(version);
    return error->empty();
}

// The runs go in batches, a transaction each, every run under a savepoint of its own: a run the
// database refuses is undone alone, and one commit serves the batch. A file goes only once its
// batch is committed.
FlushReport FlushOutbox(Database& db, const Outbox& outbox) {
    constexpr std::size_t kBatch = 100;
    FlushReport report;
    const std::vector<std::string> files = outbox.Files();
    std::string error;
    for (std::size_t at = 0; at < files.size();) {
        std::vector<std::pair<std::string, bool>> done;  // the file, and whether it was there
        if (!db.Run("BEGIN", &error)) {
            report.problems.push_back(error);
            break;
        }
        bool lost = false;
        for (; at < files.size() && done.size() < kBatch && !lost; ++at) {
            StoredRun run;
            if (!outbox.Read(files[at], &run, &error)) {
                report.problems.push_back(error);
                continue;
            }
            bool already = false;
            if (db.Run("SAVEPOINT run", &error) && StoreParts(db, run, &already, &error) &&
                db.Run("RELEASE SAVEPOINT run", &error)) {
                done.emplace_back(files[at], already);
                continue;
            }
            report.problems.push_back("run " + run.origin.id + ": " + error);
            // The server went away: the rest waits for the next time.
            lost = !db.connected() || !db.Run("ROLLBACK TO SAVEPOINT run", &error);
        }
        if (lost || !db.Run("COMMIT", &error)) {
            if (!lost) report.problems.push_back(error);
            db.Rollback();
            break;
        }
        for (const auto& [file, already] : done) {
            ++(already ? report.already : report.sent);
            if (!outbox.Remove(file, &error)) report.problems.push_back(error);
        }
    }
    report.waiting = outbox.Count();
    return report;
}

Delivery DeliverRun(const std::string& url, const Outbox& outbox, const StoredRun& run) {
    Delivery delivery;
    Database db;
    std::string error;
    if (OpenForRuns(db, url, &error)) {
        const StoreOutcome outcome = StoreRun(db, run, &error);
        delivery.stored = outcome != StoreOutcome::kFailed;
        if (!delivery.stored) {
            delivery.problem = db.connected() ? "the database refused the run: " + error
                                              : "the database failed on the way: " + error;
        }
    } else {
        delivery.problem = error;
    }
    if (!delivery.stored) {
        delivery.kept = outbox.Put(run, &error);
        if (!delivery.kept) delivery.lost = error;
    } else if (outbox.Count() > 0) {
        const FlushReport flushed = FlushOutbox(db, outbox);
        if (!flushed.problems.empty()) delivery.problem = flushed.problems.front();
    }
    delivery.waiting = outbox.Count();
    return delivery;
}

std::string DeliveryLine(const Delivery& delivery, const Outbox& outbox) {
    if (delivery.stored && delivery.problem.empty()) return {};
    if (!delivery.lost.empty()) {
        return delivery.problem + "; the run could not wait in the outbox either: " + delivery.lost;
    }
    const std::string runs =
        delivery.waiting == 1 ? "1 run waits" : std::to_string(delivery.waiting) + " runs wait";
    return delivery.problem + "; " + runs + " in " + outbox.folder();
}

}  // namespace modemdiag::store
