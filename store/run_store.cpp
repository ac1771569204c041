#include "store/run_store.h"

#include <nlohmann/json.hpp>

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

// The id of the row named `name` in a table of unique names, made when missing.
bool IdOf(Database& db, const char* insert_or_find, const std::vector<Param>& params,
          std::vector<Row>* rows, std::string* error) {
    // A name made at once by another transaction is missed by the first try's snapshot.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!db.Run(insert_or_find, params, rows, error)) return false;
        if (!rows->empty()) return true;
    }
    *error = "the database lost a new station or device";
    return false;
}

constexpr const char* kStation = R"sql(
WITH made AS (INSERT INTO stations (name, host) VALUES ($1, $2)
              ON CONFLICT (name) DO NOTHING RETURNING id, host)
SELECT id, host FROM made UNION ALL SELECT id, host FROM stations WHERE name = $1)sql";

constexpr const char* kDevice = R"sql(
WITH made AS (INSERT INTO devices (imei) VALUES ($1) ON CONFLICT (imei) DO NOTHING RETURNING id)
SELECT id FROM made UNION ALL SELECT id FROM devices WHERE imei = $1)sql";

// A mailed log's id is made from its content, so that loading it again finds it.
constexpr const char* kRun = R"sql(
INSERT INTO runs (id, station_id, device_id, mailed, log_sha256, port, device, firmware, operator,
                  signal, started, ended, passed, stopped, exit_status, status, report, log,
                  log_path, version)
VALUES (coalesce($1::uuid, encode(substring(sha256($18::bytea) from 1 for 16), 'hex')::uuid),
        $2, $3, $4, sha256($18::bytea), $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15,
        $16::jsonb, $18::bytea, $17, $19)
ON CONFLICT DO NOTHING RETURNING id)sql";

constexpr const char* kSteps = R"sql(
INSERT INTO steps (run_id, position, name, verdict, code, duration_ms, cause, action)
SELECT $1, s.position, s.name, s.verdict, nullif(s.code, ''), s.duration_ms,
       nullif(s.cause, ''), nullif(s.action, '')
FROM unnest($2::text[], $3::text[], $4::text[], $5::bigint[], $6::text[], $7::text[])
     WITH ORDINALITY AS s(name, verdict, code, duration_ms, cause, action, position))sql";

constexpr const char* kCodes = R"sql(
INSERT INTO codes (run_id, position, code, step, started, station_id, firmware)
SELECT r.id, c.position, c.code, nullif(c.step, ''), r.started, r.station_id, r.firmware
FROM runs r, unnest($2::text[], $3::text[]) WITH ORDINALITY AS c(code, step, position)
WHERE r.id = $1)sql";

bool StoreParts(Database& db, const StoredRun& run, bool* already, std::string* error) {
    const RunOrigin& o = run.origin;
    std::vector<Row> rows;
    Param station = Null();
    if (!run.mailed) {
        const std::string name = ValidText(o.station), host = ValidText(o.host);
        if (!IdOf(db, kStation, {Text(name), Text(host)}, &rows, error)) return false;
        station = Text(*rows[0][0]);
        if (rows[0][1] != host && !db.Run("UPDATE stations SET host = $2 WHERE id = $1",
                                          {station, Text(host)}, nullptr, error)) {
            return false;
        }
    }
    Param device = Null();
    if (!run.imei.empty()) {
        if (!IdOf(db, kDevice, {Text(ValidText(run.imei))}, &rows, error)) return false;
        device = Text(*rows[0][0]);
    }
    const auto flag = [](bool value) { return Text(value ? "true" : "false"); };
    const std::vector<Param> params = {
        run.mailed ? Null() : Text(o.id),
        station,
        device,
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
    };
    if (!db.Run(kRun, params, &rows, error)) return false;
    if (rows.empty()) {
        *already = true;
        return true;
    }
    const Param id = Text(*rows[0][0]);
    std::vector<std::optional<std::string>> names, verdicts, codes, durations, causes, actions;
    for (const StoredStep& s : run.steps) {
        names.push_back(ValidText(s.name));
        verdicts.push_back(s.verdict);
        codes.push_back(ValidText(s.code));
        durations.push_back(s.duration_ms ? std::optional(std::to_string(*s.duration_ms))
                                          : std::nullopt);
        causes.push_back(ValidText(s.cause));
        actions.push_back(ValidText(s.action));
    }
    if (!db.Run(kSteps,
                {id, Text(ArrayLiteral(names)), Text(ArrayLiteral(verdicts)),
                 Text(ArrayLiteral(codes)), Text(ArrayLiteral(durations)),
                 Text(ArrayLiteral(causes)), Text(ArrayLiteral(actions))},
                nullptr, error)) {
        return false;
    }
    if (run.codes.empty()) return true;
    std::vector<std::optional<std::string>> raised, steps;
    for (const StoredCode& c : run.codes) {
        raised.push_back(ValidText(c.code));
        steps.push_back(ValidText(c.step));
    }
    return db.Run(kCodes, {id, Text(ArrayLiteral(raised)), Text(ArrayLiteral(steps))}, nullptr,
                  error);
}

}  // namespace

StoreOutcome StoreRun(Database& db, const StoredRun& run, std::string* error) {
    bool already = false;
    if (!db.Run("BEGIN", error) || !StoreParts(db, run, &already, error)) {
        db.Rollback();
        return StoreOutcome::kFailed;
    }
    if (already) {
        db.Rollback();
        return StoreOutcome::kAlreadyThere;
    }
    if (!db.Run("COMMIT", error)) {
        db.Rollback();
        return StoreOutcome::kFailed;
    }
    return StoreOutcome::kStored;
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

FlushReport FlushOutbox(Database& db, const Outbox& outbox) {
    FlushReport report;
    const std::vector<std::string> files = outbox.Files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        std::string error;
        StoredRun run;
        if (!outbox.Read(file, &run, &error)) {
            report.problems.push_back(error);
            ++report.waiting;
            continue;
        }
        const StoreOutcome outcome = StoreRun(db, run, &error);
        if (outcome == StoreOutcome::kFailed) {
            report.problems.push_back("run " + run.origin.id + ": " + error);
            if (!db.connected()) {
                // The server went away: the rest waits for the next time.
                report.waiting += files.size() - i;
                return report;
            }
            ++report.waiting;
            continue;
        }
        ++(outcome == StoreOutcome::kStored ? report.sent : report.already);
        if (!outbox.Remove(file, &error)) {
            report.problems.push_back(error);
            ++report.waiting;
        }
    }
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
