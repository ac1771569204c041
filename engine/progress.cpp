// The progress timer, the status blinker and the signal gauge.
#include <string>

#include "base/steps.h"
#include "engine/mod_test.h"

namespace modemdiag {

namespace {
// One step forward, never past the end; true when the bar moved.
bool Advance(ProgressBar& bar) {
    if (bar.Value >= bar.Max) return false;
    bar.Value += 1;
    return true;
}
}  // namespace

void modTest::ProgressTick() {
    // The row RunStep found, while the current step is still its key.
    if (current_step_ == nullptr || current_step_->key != run.sCurStep) {
        current_step_ = FindStep(run.sCurStep);
    }
    const StepRow* step = current_step_;
    if (step == nullptr) return;
    if (step->progress == Progress::kAdvance) {
        if (Advance(Bar(step->panel)) && !step->poll.empty()) SendDut(step->poll);
    } else if (step->progress == Progress::kRepeat) {
        if (MSComm0().PortOpen()) SendDut(step->poll);
        if (MSComm1().PortOpen()) SendCd(step->poll);
    }
}

void modTest::StatusTick() {
    const std::string& status = form.lblStatus.Caption;
    if (status != "None ..." && !status.empty()) {
        run.sSavedStatus = status;
        ShowStatus({});
    } else {
        ShowStatus(run.sSavedStatus);
    }
}

void modTest::ShowSignal(int value) {
    for (Label& bar : form.sigGSM) bar.BackColor = kSignalOff;
    int lit = 0;
    if (value >= 1 && value <= 31) lit = value >= 26 ? 6 : (value + 4) / 5;
    for (int i = 0; i < lit; ++i) form.sigGSM[i].BackColor = kSignalOn;
}

}  // namespace modemdiag
