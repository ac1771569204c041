// A finished run as the database keeps it: who ran it where, the modem's identity, each step with
// its verdict, code, duration and diagnosis, the codes in order, the JSON report and the log's
// bytes. Made from a run's record, or read back from the outbox.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnosis/diagnosis.h"
#include "runs/run_record.h"

namespace modemdiag::store {

struct StoredStep {
    std::string name;     // the result row's name ("Registration")
    std::string verdict;  // "pass", "fail" or "not tested"
    std::string code;     // the code the row raised first; empty when none
    std::optional<long long> duration_ms;
    std::string cause, action;  // the diagnosis of that code
};

struct StoredCode {
    std::string code;
    std::string step;  // the row whose step raises it; empty for a code no step names
};

// What the record does not hold: where and when the run was made, and how it ended.
struct RunOrigin {
    std::string id;              // the run's UUID, made when it started
    std::string station, host;   // the station's name and its machine's host name
    std::string port, device;    // the DUT's port ("COM1") and what it leads to
    std::string started, ended;  // ISO 8601 with the offset from UTC; empty when unknown
    std::string version;         // the program's version
    int exit_status = 0;
};

struct StoredRun {
    RunOrigin origin;
    bool mailed = false;  // a log loaded by `ingest`, not sent by its station
    std::string imei, firmware, operator_name, signal;
    bool passed = false, stopped = false;
    std::string status;
    std::vector<StoredStep> steps;
    std::vector<StoredCode> codes;   // in the order raised
    std::string report;              // the run's JSON report
    std::optional<std::string> log;  // the log's bytes; none when the run wrote no log
    std::string log_path;
};

// The run as the database keeps it; `log` is the log's text as written, byte for byte.
StoredRun StoredRunOf(const RunRecord& record, const std::vector<diagnosis::Diagnosis>& diagnoses,
                      RunOrigin origin, std::string report, std::optional<std::string> log);

// A new random (version 4) UUID, in its usual text form.
std::string NewRunId();

// Whether `text` is a UUID in its usual text form.
bool IsRunId(std::string_view text);

// `text` as valid UTF-8 without NUL: what a text column can hold. Other bytes become U+FFFD.
std::string ValidText(std::string_view text);

}  // namespace modemdiag::store
