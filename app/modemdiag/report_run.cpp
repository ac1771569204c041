#include "app/modemdiag/report_run.h"

#include <charconv>

#include "engine/operator_text.h"
#include "engine/steps.h"

namespace modemdiag::app {

namespace {

std::string Verdict(const std::string& caption) {
    if (caption == "Pass") return "pass";
    if (caption == "Fail") return "fail";
    return "not tested";
}

std::optional<int> WholeNumber(const std::string& text) {
    const std::string trimmed = TrimSpaces(text);
    int value = 0;
    const char* end = trimmed.data() + trimmed.size();
    const auto [stop, ec] = std::from_chars(trimmed.data(), end, value);
    if (trimmed.empty() || ec != std::errc{} || stop != end) return std::nullopt;
    return value;
}

}  // namespace

void StepClock::Look(modTest& engine, Millis now) {
    if (const StepRow* step = FindStep(engine.run.sCurStep);
        step != nullptr && step->panel != Panel::kNone) {
        const std::size_t row = PanelIndex(step->panel);
        if (!started_[row]) started_[row] = now;
    }
    const auto results = engine.form.ResultLabels();
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i]->Caption == "..." || ended_[i]) continue;
        // A step judged between two looks started when the one before it ended.
        if (!started_[i]) started_[i] = last_verdict_;
        ended_[i] = now;
        last_verdict_ = now;
    }
}

std::optional<long long> StepClock::DurationMs(std::size_t row) const {
    if (!started_[row] || !ended_[row]) return std::nullopt;
    return (*ended_[row] - *started_[row]).count();
}

RunReport ReportOf(modTest& engine, const StepClock& clock) {
    RunReport report;
    frmMain& form = engine.form;
    report.imei = form.txtIMEI.Text;
    report.firmware = form.txtFW.Text;
    report.operator_name = form.txtOP.Text;
    report.signal = WholeNumber(engine.run.sCsqText);
    if (report.signal) report.signal_dbm = diagnosis::SignalDbm(*report.signal);

    const diagnosis::RunRecord record = diagnosis::RecordOf(engine);
    report.error_codes = diagnosis::ErrorCodes(record.error_codes);
    report.diagnoses = diagnosis::Diagnose(record);

    const auto results = form.ResultLabels();
    for (std::size_t i = 0; i < results.size(); ++i) {
        StepReport step;
        step.name = PanelOwner(static_cast<Panel>(i)).name;
        step.verdict = Verdict(results[i]->Caption);
        step.duration_ms = clock.DurationMs(i);
        for (const diagnosis::Diagnosis& d : report.diagnoses) {
            if (diagnosis::StepOfCode(d.code) == step.name) {
                step.code = d.code;
                step.diagnosis = d;
                break;
            }
        }
        report.steps.push_back(std::move(step));
    }
    report.pings = engine.run.judged_pings;
    report.status = form.lblStatus.Caption;
    return report;
}

std::string DiagnosisLines(const std::vector<diagnosis::Diagnosis>& diagnoses) {
    std::string lines;
    for (const diagnosis::Diagnosis& d : diagnoses) {
        lines += (d.code.empty() ? "why: " : "why " + d.code + ": ") + d.cause + "\n";
        lines += "  try: " + d.action + "\n";
    }
    return lines;
}

}  // namespace modemdiag::app
