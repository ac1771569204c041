/*
 * Keeps a LineRow current from one engine's run events and reduces finished runs to a line's exit
 * status. The watch registers with the engine when built and unregisters when destroyed; each
 * event updates the row and ends in Changed, which fills the IMEI from the form and notifies the
 * owner. StopLineDut and LineExitStatus work on engines and records directly.
 */
#include "line/line_rows.h"

#include <algorithm>

namespace modemdiag {

// kUnreachable and any unlisted value read "NO MODEM".
const char* StateText(LineRow::State state) {
    switch (state) {
        case LineRow::State::kTesting:
            return "testing";
        case LineRow::State::kPassed:
            return "PASS";
        case LineRow::State::kFailed:
            return "FAIL";
        case LineRow::State::kStopped:
            return "STOPPED";
        case LineRow::State::kUnreachable:
            break;
    }
    return "NO MODEM";
}

const char* NextStepText(const LineRow& row) { return row.remove_modem ? "remove the modem" : ""; }

LineDutWatch::LineDutWatch(modTest& engine, std::string port, std::string device,
                           std::function<void()> on_change)
    : engine_(engine), on_change_(std::move(on_change)) {
    row_.port = std::move(port);
    row_.device = std::move(device);
    engine_.AddObserver(*this);
}

LineDutWatch::~LineDutWatch() { engine_.RemoveObserver(*this); }

void LineDutWatch::StepStarted(std::size_t row, std::string_view /*key*/) {
    // Counted at row 0 only while no step has been shown yet: with both the data call and GPRS
    // ticked, 6 + 2 + 1 = 9.
    if (row == 0 && row_.step.empty()) {
        // The five rows every run tests, the data call's two, the GPRS row, the settings.
        const frmMain& form = engine_.form;
        rows_tested_ = 6 + (form.chkCSD.Value == 1 ? 2 : 0) + (form.chkGPRS.Value == 1 ? 1 : 0);
    }
    row_.step = kResultRowNames[row];
    Changed();
}

void LineDutWatch::StepJudged(std::size_t /*row*/, const StepResult& /*result*/) {
    // Every judged step in the engine's record counts against rows_tested_: 4 judged of 9 gives 4
    // * 100 / 9 = 44 percent, capped at 100, and the percent is left alone while rows_tested_ is
    // still 0.
    const auto& steps = engine_.record().steps;
    const auto judged =
        static_cast<std::size_t>(std::count_if(steps.begin(), steps.end(), [](const StepResult& s) {
            return s.verdict != Verdict::kNotTested;
        }));
    if (rows_tested_ > 0) {
        row_.percent = static_cast<int>(std::min<std::size_t>(100, judged * 100 / rows_tested_));
    }
    row_.codes = engine_.record().codes;
    Changed();
}

void LineDutWatch::StatusShown(std::string_view /*text*/) { Changed(); }

void LineDutWatch::RunEnded(const RunRecord& record,
                            const std::vector<diagnosis::Diagnosis>& diagnoses) {
    ended_ = true;
    row_.codes = record.codes;
    if (!diagnoses.empty()) row_.why = diagnoses.front().cause;
    if (!record.imei.empty()) row_.imei = record.imei;
    if (record.log.written) row_.log_path = ShownLogPath(record.log);
    // No written log means the DUT was never reached; otherwise a stop outranks the exit status,
    // and only status 0 passes.
    if (!record.log.written) {
        row_.state = LineRow::State::kUnreachable;
    } else if (record.stopped) {
        row_.state = LineRow::State::kStopped;
    } else {
        row_.state = RunExitStatus(record) == 0 ? LineRow::State::kPassed : LineRow::State::kFailed;
    }
    // A pass reads 100 percent even when fewer rows were counted as judged.
    if (row_.state == LineRow::State::kPassed) row_.percent = 100;
    Changed();
}

void LineDutWatch::AwaitRemoval() {
    row_.remove_modem = true;
    Changed();
}

void LineDutWatch::Changed() {
    // The IMEI box fills in as soon as the modem has said it, long before the record has it.
    if (row_.imei.empty()) row_.imei = engine_.form.txtIMEI.Text;
    if (on_change_) on_change_();
}

void StopLineDut(modTest& engine) {
    // A lone run takes a stop after a blocking wait; a DUT of a line in its own pause likewise.
    if (engine.environment().loop.Holding() && !engine.DialupRunning()) {
        // The posted stop holds the engine by reference, so the engine must outlive the loop's
        // running of it.
        engine.environment().loop.Post([&engine] { engine.StopTestConfirmed(); });
    } else {
        engine.StopTestConfirmed();
    }
}

// Every pointer in records is dereferenced, so none may be null.
int LineExitStatus(const std::vector<const RunRecord*>& records) {
    bool all_passed = true, none_reached = true;
    for (const RunRecord* record : records) {
        const int status = RunExitStatus(*record);
        all_passed = all_passed && status == 0;
        none_reached = none_reached && status == 2;
    }
    // Empty gives 2; {0, 0} gives 0; {2, 2} gives 2; {0, 2}, or any list holding a 1, gives 1.
    if (records.empty() || all_passed) return records.empty() ? 2 : 0;
    return none_reached ? 2 : 1;
}

}  // namespace modemdiag
