// What the machine-readable reports of a headless run say: the run's identity, ports, steps with
// their verdicts, codes, diagnoses and durations, and how it ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "diagnosis/diagnosis.h"
#include "profile/comparison.h"
#include "runs/run_record.h"

namespace modemdiag::app {

struct StepReport {
    std::string name;     // the row's name, as its caption says it
    std::string verdict;  // "pass", "fail" or "not tested"
    std::string code;     // empty when the step raised none
    std::optional<diagnosis::Diagnosis> diagnosis;
    std::optional<long long> duration_ms;
};

struct PortReport {
    std::string port;    // "COM1"
    std::string device;  // what the COM number leads to
};

struct RunReport {
    std::string line_port;  // the DUT's port in a line; empty for a lone run
    std::string version;
    std::string started, ended;  // local time, ISO 8601 with the offset from UTC
    PortReport dut;
    std::optional<PortReport> cd;  // only when the data call was tested
    std::string imei, firmware, operator_name;
    std::optional<int> signal, signal_dbm;
    std::vector<StepReport> steps;
    std::vector<std::string> error_codes;
    std::vector<diagnosis::Diagnosis> diagnoses;
    std::vector<JudgedPing> pings;  // each ping of the GPRS test judged, and how it ended
    std::string status;             // the status line the run ended with
    std::string log_path;           // empty when no log was written
    // The settings held against the modem's profile; nothing when none applied.
    std::optional<profile::SettingsCheck> settings_check;
    int exit_status = 0;
};

// Everything but the times, the ports and the exit status, from the run's record and the
// diagnoses of its codes.
RunReport ReportOf(const RunRecord& record, const std::vector<diagnosis::Diagnosis>& diagnoses);

// The lines the headless run prints after the verdicts: one cause and one action per code.
std::string DiagnosisLines(const std::vector<diagnosis::Diagnosis>& diagnoses);

// The lines the headless run prints of a settings check: the profile, then one line per
// difference, each "settings: ..." .
std::string SettingsCheckLines(const profile::SettingsCheck& check);

std::string JsonReport(const RunReport& report);
std::string JunitReport(const RunReport& report);
// One document with a test suite per DUT of a line.
std::string JunitReport(const std::vector<RunReport>& reports);

}  // namespace modemdiag::app
