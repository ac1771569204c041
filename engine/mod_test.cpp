#include "engine/mod_test.h"

namespace modemdiag {

modTest::modTest(const Environment& environment) : form(environment.loop), env_(environment) {
    form.tmrTimeOut.OnTick = [this] { TimeOutTick(); };
    form.tmrPrg.OnTick = [this] { ProgressTick(); };
    form.tmrStatus.OnTick = [this] { StatusTick(); };
    form.tmrReg.OnTick = [this] { SendDut("AT+COPS?;+CREG?\r"); };
    form.tmrCLIP.OnTick = [this] { SendDut("AT+CLIP?\r"); };
    form.tmrDCD.OnTick = [this] { DcdTick(); };
    form.tmrData.OnTick = [this] { DataTick(); };
    form.tmrGPRSDialup.OnTick = [this] { GprsDialupTick(); };
    form.tmrGPRSPing.OnTick = [this] { GprsPingTick(); };
    form.tmrGPRSHangup.OnTick = [this] { GprsHangupTick(); };
    form.tmrStartSet.OnTick = [this] { StartSetTick(); };
    form.tmrSet.OnTick = [this] { SetTick(); };
    form.tmrUDSet.OnTick = [this] { UDSetTick(); };
    form.tmrOpenPort.OnTick = [this] { OpenPortTick(); };
    env_.MSComm0.OnComm = [this] { OnDutComm(); };
    env_.MSComm1.OnComm = [this] { OnCdComm(); };
}

modTest::~modTest() {
    env_.MSComm0.OnComm = nullptr;
    env_.MSComm1.OnComm = nullptr;
}

// Each statement stands on its own; none of them can fail here but the buffers' and the
// timers', which do not throw, so the order is all that matters.
void modTest::ResetTestState() {
    for (StepState* pair : run.Pairs()) *pair = StepState{};
    run.iDutProbeCount = 0;
    run.iCdProbeCount = 0;
    run.sCurStep.clear();
    run.iDcdPhase = 0;
    run.iCsqValue = 0;
    // sCsqText survives the reset: the log written right after it must still show the signal.
    run.iPingPhase = 0;
    run.iHangupPhase = 0;
    run.sSavedStatus.clear();
    run.iQueryCount = 0;
    run.iQueryNext = 0;
    run.iUserCmdCount = 0;
    run.iUserCmdNext = 0;
    run.DutBuffer.Flush();
    run.CdBuffer.Flush();
    run.FileCtl.FilePath.clear();
    for (FormTimer* timer : form.Timers()) timer->SetEnabled(false);
}

void modTest::SendDut(std::string_view text) {
    Attempt([&] { env_.MSComm0.Output(text); });
}

void modTest::SendCd(std::string_view text) {
    Attempt([&] { env_.MSComm1.Output(text); });
}

}  // namespace modemdiag
