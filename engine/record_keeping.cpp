// The record of a test run, kept as the run goes, and the observers told of it.
#include <algorithm>

#include "base/operator_text.h"
#include "base/steps.h"
#include "diagnosis/diagnosis.h"
#include "engine/mod_test.h"
#include "serial/port_directory.h"
#include "serial/port_survey.h"

namespace modemdiag {

namespace {

// The record's rows are the panel's rows of the step table, under the same names.
constexpr bool RowsAreThePanels() {
    if (kResultRows != kPanelRows) return false;
    for (std::size_t row = 0; row < kResultRows; ++row) {
        if (kResultRowNames[row] != PanelOwner(static_cast<Panel>(row)).name) return false;
    }
    return true;
}
static_assert(RowsAreThePanels());

// A section of the log as the log holds it: with the line that names what a flood left out.
void KeepSection(std::string& kept, const std::string& log, std::uint64_t not_kept,
                 std::string_view source = "from the modem") {
    kept.assign(log);
    AppendNotKeptLine(kept, not_kept, source);
}

}  // namespace

void modTest::AddObserver(RunObserver& observer) { observers_.push_back(&observer); }

void modTest::RemoveObserver(RunObserver& observer) { std::erase(observers_, &observer); }

// Each field is emptied in place: a run after another keeps the room its texts had.
void modTest::ClearRecord() {
    for (StepResult& step : record_.steps) {
        step.verdict = Verdict::kNotTested;
        step.code.clear();
        step.started.reset();
        step.ended.reset();
    }
    record_.codes.clear();
    // What the run gathers is filled in when it ends.
    for (std::string* text :
         {&record_.dut_log, &record_.settings_log, &record_.gprs_log, &record_.sim_number,
          &record_.ping_address, &record_.dut_port_kind, &record_.apn, &record_.user_name,
          &record_.imei, &record_.firmware, &record_.operator_name, &record_.signal}) {
        text->clear();
    }
    record_.password_given = false;
    record_.pings.clear();
    record_.dut_lost.reset();
    record_.cd_lost.reset();
    record_.status.clear();
    record_.stopped = false;
    record_.unreachable.reset();
    record_.log.written = false;
    record_.log.saved = false;
    record_.log.path.clear();
    record_.log.not_saved_reason.clear();
    diagnoses_.clear();
}

void modTest::NoteStepStarted(std::string_view key) {
    const StepRow* step = FindStep(key);
    if (step == nullptr || step->panel == Panel::kNone) return;
    const std::size_t row = PanelIndex(step->panel);
    if (record_.steps[row].started) return;
    record_.steps[row].started = env_.loop.Now();
    TellObservers([&](RunObserver& observer) { observer.StepStarted(row, key); });
}

void modTest::Judge(const Label& label, Verdict verdict, std::string_view code) {
    const auto labels = form.ResultLabels();
    const auto found = std::find(labels.begin(), labels.end(), &label);
    if (found == labels.end()) return;
    const auto row = static_cast<std::size_t>(found - labels.begin());
    StepResult& step = record_.steps[row];
    step.verdict = verdict;
    // The first verdict ends the step; a row's first code is the one its diagnosis explains.
    if (!step.ended) step.ended = env_.loop.Now();
    if (step.code.empty()) step.code.assign(code);
    if (!code.empty()) record_.codes.emplace_back(code);
    TellObservers([&](RunObserver& observer) { observer.StepJudged(row, step); });
}

// Every text set is told, even one that another replaces within the same event, as the
// toolkit's Change event tells it.
void modTest::ShowStatus(std::string_view text) {
    std::string& shown = form.lblStatus.Caption;
    shown.assign(text);  // in place, keeping its room
    // The blinker blanks the text and sets it again: neither is a new text.
    if (shown.empty() || shown == record_.status) return;
    record_.status = shown;
    TellObservers([&](RunObserver& observer) { observer.StatusShown(shown); });
}

void modTest::GatherRecord() {
    record_.imei = form.txtIMEI.Text;
    record_.firmware = form.txtFW.Text;
    record_.operator_name = form.txtOP.Text;
    record_.signal = run.sCsqText;
    record_.sim_number = SimNumber();
    record_.apn = TrimSpaces(form.txtAPN.Text);
    record_.user_name = TrimSpaces(form.txtUN.Text);
    record_.password_given = !TrimSpaces(form.txtPW.Text).empty();
    record_.ping_address = TrimSpaces(form.txtPing.Text);
    record_.default_ping_host = hooks.default_ping_host;
    record_.roaming_ok = form.chkRoaming.Value == 1;
    record_.lte = form.chkLTE.Value == 1;
    KeepSection(record_.dut_log, run.sCmdLog[0], run.iCmdLogNotKept[0]);
    KeepSection(record_.gprs_log, run.sGprsLog, run.iGprsLogNotKept, "of command output");
    KeepSection(record_.settings_log, run.sCmdLog[1], run.iCmdLogNotKept[1]);
    record_.pings = run.judged_pings;
    const auto lost = [](std::int16_t codes_before, std::int16_t port) {
        return codes_before < 0
                   ? std::nullopt
                   : std::optional<RunRecord::LostPort>(
                         {"COM" + std::to_string(port), static_cast<std::size_t>(codes_before)});
    };
    record_.dut_lost = lost(run.iDutLostAfter, run.DutPort.PortNo);
    record_.cd_lost = lost(run.iCdLostAfter, run.CdPort.PortNo);
    record_.dut_port_kind.clear();
    if (hooks.ports != nullptr) {
        record_.dut_port_kind = NoAtPortKind(RoleOf(hooks.ports->DeviceFor(run.DutPort.PortNo)));
    }
}

void modTest::EndRecord() {
    diagnoses_ = diagnosis::Diagnose(record_);
    TellObservers([&](RunObserver& observer) { observer.RunEnded(record_, diagnoses_); });
}

}  // namespace modemdiag
