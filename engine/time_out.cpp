// The step time-out: silence repeats a baud probe or fails the waiting step with its code.
#include <string>

#include "engine/mod_test.h"

namespace modemdiag {

void modTest::ShowFail(Label& label, std::string_view code) {
    label.BackColor = kRed;
    label.Caption = "Fail";
    Judge(label, Verdict::kFail, code);
}

void modTest::MarkFailure(Label& label, std::string_view code) {
    ShowFail(label, code);
    form.lblStatus.Caption = "Test fail: Error " + std::string(code) + " ...";
    run.sErrorCodes += std::string(code) + "\r\n";
}

void modTest::TimeOutTick() {
    form.tmrTimeOut.SetEnabled(false);
    // Only the first waiting step is handled; a step issued here waits for its own time-out.
    const auto fail_and_end = [this](Label& label, ProgressBar& bar, std::string_view code) {
        ResetTestState();
        MarkFailure(label, code);
        Fill(bar);
        WriteTestLog();
    };
    const auto fail_data_call = [this](std::string_view code) {
        ResetTestState();
        if (code.empty()) {
            ShowFail(form.lblData, {});
        } else {
            MarkFailure(form.lblData, code);
        }
        Fill(form.prgData);
        NextAfterDataCall();
    };

    if (IsWaiting(run.bBR)) {
        RunStep("bBR");
    } else if (IsWaiting(run.bBR1)) {
        RunStep("bBR1");
    } else if (IsWaiting(run.bAT)) {
        fail_and_end(form.lblAT, form.prgAT, "0010");
    } else if (IsWaiting(run.bSIM)) {
        fail_and_end(form.lblSIM, form.prgSIM, "0020");
    } else if (IsWaiting(run.bReg)) {
        fail_and_end(form.lblReg, form.prgReg, "0031");
    } else if (IsWaiting(run.bCSQ)) {
        fail_and_end(form.lblCSQ, form.prgCSQ, "0032");
    } else if (IsWaiting(run.bSMS)) {
        ResetTestState();
        MarkFailure(form.lblSMS, "0040");
        Fill(form.prgSMS);
        NextAfterShortMessage();
    } else if (IsWaiting(run.CsdConnect)) {
        // The ring half is read before the reset clears it: no ring at all, or a ring that
        // never became a call.
        MarkFailure(form.lblCSD, IsWaiting(run.CsdRing) ? "0052" : "0053");
        ResetTestState();
        Fill(form.prgCSD);
        NextAfterDataCall();
    } else if (IsWaiting(run.bData)) {
        fail_data_call("0055");
    } else if (IsWaiting(run.b3Plus) || IsWaiting(run.bHangup)) {
        fail_data_call({});  // escape and hang-up have no code of their own
    } else if (IsWaiting(run.bSet)) {
        fail_and_end(form.lblSet, form.prgSet, "0070");
    }
}

}  // namespace modemdiag
