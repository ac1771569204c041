// Ending a data call that failed its checks while it may still be up, before the run goes on:
// the escape with its guard times, then the hang-up, on both modems.
#include "engine/mod_test.h"

namespace modemdiag {

namespace {
// A second of silence before and after "+++" (S12), and time for the modem's OK.
constexpr Millis kGuardBefore{1100};
constexpr Millis kEscapeDone{2000};
constexpr Millis kHangupDone{1000};
}  // namespace

void modTest::EndDataCall() {
    if (!call_end_timer_) {
        call_end_timer_ = environment().loop.CreateTimer([this] { EndDataCallTick(); });
    }
    call_end_phase_ = 0;
    // The time-out runs meanwhile so that the run never looks halted; with no step waiting it
    // judges nothing.
    ArmTimeOut(15000);
    call_end_timer_->SetInterval(kGuardBefore);
    call_end_timer_->SetEnabled(true);
}

void modTest::EndDataCallTick() {
    call_end_timer_->SetEnabled(false);
    // A run stopped meanwhile goes no further, nor does one started since (it has a step).
    if (form.btnTest.Caption != "Stop Test" || !run.sCurStep.empty()) return;
    if (call_end_phase_ == 0) {
        SendDut("+++");
        if (MSComm1().PortOpen()) SendCd("+++");
        call_end_phase_ = 1;
        call_end_timer_->SetInterval(kEscapeDone);
        call_end_timer_->SetEnabled(true);
    } else if (call_end_phase_ == 1) {
        SendDut("ATH\r");
        if (MSComm1().PortOpen()) SendCd("ATH\r");
        call_end_phase_ = 2;
        call_end_timer_->SetInterval(kHangupDone);
        call_end_timer_->SetEnabled(true);
    } else {
        form.tmrTimeOut.SetEnabled(false);
        // Their answers (OK, NO CARRIER) belong to no step.
        run.DutBuffer.Flush();
        run.CdBuffer.Flush();
        NextAfterDataCall();
    }
}

}  // namespace modemdiag
