/*
 * Turns a run's record and the diagnoses of its codes into a RunReport, and writes the text lines
 * a headless run prints for diagnoses and for a settings check. ReportOf copies the modem's
 * identity, signal, codes, per-row steps, pings, status and log path. Callers add the times, ports
 * and exit status to the report afterwards.
 */
#include "app/modemdiag/report_run.h"

#include <algorithm>
#include <charconv>

#include "base/operator_text.h"
#include "base/steps.h"
#include "diagnosis/row_diagnosis.h"

namespace modemdiag::app {

namespace {

// Trims the spaces, then parses an int with from_chars; empty text, an unparsable or out-of-range
// value, or trailing characters give nullopt, so " 17 " gives 17 but "17,99" gives nothing.
std::optional<int> WholeNumber(const std::string& text) {
    const std::string trimmed = TrimSpaces(text);
    int value = 0;
    const char* end = trimmed.data() + trimmed.size();
    const auto [stop, ec] = std::from_chars(trimmed.data(), end, value);
    if (trimmed.empty() || ec != std::errc{} || stop != end) return std::nullopt;
    return value;
}

}  // namespace

RunReport ReportOf(const RunRecord& record, const std::vector<diagnosis::Diagnosis>& diagnoses) {
    RunReport report;
    report.imei = record.imei;
    report.firmware = record.firmware;
    report.operator_name = record.operator_name;
    report.signal = WholeNumber(record.signal);
    // The dBm figure is set only when the signal parsed, so the two are empty together.
    if (report.signal) report.signal_dbm = diagnosis::SignalDbm(*report.signal);
    report.error_codes = record.codes;
    report.diagnoses = diagnoses;

    // One StepReport per result row, in row order, named from kResultRowNames.
    for (std::size_t row = 0; row < kResultRows; ++row) {
        const StepResult& result = record.steps[row];
        StepReport step;
        step.name = kResultRowNames[row];
        step.verdict = VerdictWord(result.verdict);
        // A duration is given only when both the start and the end were recorded; otherwise it
        // stays empty.
        if (result.started && result.ended) {
            step.duration_ms = (*result.ended - *result.started).count();
        }
        // The row's code is copied only with a diagnosis for it, so a row without one reports an
        // empty code.
        if (const diagnosis::Diagnosis* d = diagnosis::RowDiagnosis(record, result, diagnoses)) {
            step.code = result.code;
            step.diagnosis = *d;
        }
        report.steps.push_back(std::move(step));
    }
    report.pings = record.pings;
    report.status = record.status;
    if (record.log.written) report.log_path = ShownLogPath(record.log);
    return report;
}

std::string DiagnosisLines(const std::vector<diagnosis::Diagnosis>& diagnoses) {
    std::string lines;
    for (const diagnosis::Diagnosis& d : diagnoses) {
        // A diagnosis without a code gives "why: <cause>"; with code X it gives "why X: <cause>".
        // Each is followed by an indented "try:" line.
        lines += (d.code.empty() ? "why: " : "why " + d.code + ": ") + d.cause + "\n";
        lines += "  try: " + d.action + "\n";
    }
    return lines;
}

}  // namespace modemdiag::app

namespace modemdiag::app {

std::string SettingsCheckLines(const profile::SettingsCheck& check) {
    std::string lines = "settings: held against profile " + check.profile + ": ";
    if (check.differences.empty()) return lines + "the same\n";
    // The count agrees with its noun: 1 gives "1 difference", 3 gives "3 differences".
    lines += std::to_string(check.differences.size()) +
             (check.differences.size() == 1 ? " difference\n" : " differences\n");
    for (const profile::Difference& difference : check.differences) {
        lines += "settings: " + profile::DifferenceLine(difference) + "\n";
    }
    return lines;
}

}  // namespace modemdiag::app
