// The step time-out: silence repeats a baud probe or fails the waiting step with its code.
#include <string>

#include "base/steps.h"
#include "engine/mod_test.h"

namespace modemdiag {

void modTest::ShowFail(Label& label, std::string_view code) {
    label.BackColor = kRed;
    label.Caption = "Fail";
    Judge(label, Verdict::kFail, code);
}

void modTest::MarkFailure(Label& label, std::string_view code) {
    ShowFail(label, code);
    if (code.empty()) return;  // the escape and the hang-up have no code of their own
    ShowStatus("Test fail: Error " + std::string(code) + " ...");
    run.sErrorCodes += std::string(code) + "\r\n";
}

void modTest::TimeOutTick() {
    form.tmrTimeOut.SetEnabled(false);
    // Only the first waiting step is handled; a step issued here waits for its own time-out.
    for (const StepRow& step : kSteps) {
        if (step.time_out_ms > 0 && run.Waits(step)) {
            TimedOut(step);
            return;
        }
    }
}

void modTest::TimedOut(const StepRow& step) {
    if (step.then == Then::kProbeAgain) {
        RunStep(step.key);
        return;
    }
    if (&step == &Step("bCSD")) {
        // The ring half is read before the reset clears it: no ring at all, or a ring that
        // never became a call.
        MarkFailure(ResultLabel(step.panel),
                    IsWaiting(run.CsdRing) ? step.codes[0] : step.codes[1]);
        ResetTestState();
    } else {
        ResetTestState();
        MarkFailure(ResultLabel(step.panel), step.codes[0]);
    }
    Fill(Bar(step.panel));
    if (step.then == Then::kRunEnds) {
        WriteTestLog();
    } else if (&step == &Step("bSMS")) {
        NextAfterShortMessage();
    } else {
        NextAfterDataCall();
    }
}

}  // namespace modemdiag
