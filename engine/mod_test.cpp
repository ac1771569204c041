#include "engine/mod_test.h"

#include <algorithm>
#include <utility>

#include "gprs/dial_up.h"

namespace modemdiag {

modTest::modTest(const Environment& environment) : form(environment.loop), env_(environment) {
    form.tmrTimeOut.OnTick = Guarded<&modTest::TimeOutTick>("tmrTimeOut");
    form.tmrPrg.OnTick = Guarded<&modTest::ProgressTick>("tmrPrg");
    form.tmrStatus.OnTick = Guarded<&modTest::StatusTick>("tmrStatus");
    form.tmrReg.OnTick = [this] {
        HandleEvent("tmrReg", [this] {
            SendDut(form.chkLTE.Value == 1 ? "AT+COPS?;+CREG?;+CEREG?\r" : "AT+COPS?;+CREG?\r");
        });
    };
    form.tmrCLIP.OnTick = [this] { HandleEvent("tmrCLIP", [this] { SendDut("AT+CLIP?\r"); }); };
    form.tmrDCD.OnTick = Guarded<&modTest::DcdTick>("tmrDCD");
    form.tmrData.OnTick = Guarded<&modTest::DataTick>("tmrData");
    form.tmrGPRSDialup.OnTick = Guarded<&modTest::GprsDialupTick>("tmrGPRSDialup");
    form.tmrGPRSPing.OnTick = Guarded<&modTest::GprsPingTick>("tmrGPRSPing");
    form.tmrGPRSHangup.OnTick = Guarded<&modTest::GprsHangupTick>("tmrGPRSHangup");
    form.tmrStartSet.OnTick = Guarded<&modTest::StartSetTick>("tmrStartSet");
    form.tmrSet.OnTick = Guarded<&modTest::SetTick>("tmrSet");
    form.tmrUDSet.OnTick = Guarded<&modTest::UDSetTick>("tmrUDSet");
    form.tmrOpenPort.OnTick = Guarded<&modTest::OpenPortTick>("tmrOpenPort");
    env_.MSComm0.OnComm = [this] {
        if (!HeldBack(PortEvent::kDutReceive)) {
            HandleEvent("the DUT's receive event", [this] { OnDutComm(); });
        }
    };
    env_.MSComm1.OnComm = [this] {
        if (!HeldBack(PortEvent::kCdReceive)) {
            HandleEvent("the CD's receive event", [this] { OnCdComm(); });
        }
    };
    env_.MSComm0.OnLost = [this] {
        if (!HeldBack(PortEvent::kDutLost)) {
            HandleEvent("the DUT's port", [this] { PortLost(0); });
        }
    };
    env_.MSComm1.OnLost = [this] {
        if (!HeldBack(PortEvent::kCdLost)) {
            HandleEvent("the CD's port", [this] { PortLost(1); });
        }
    };
}

modTest::~modTest() {
    if (alive_) *alive_ = false;
    env_.MSComm0.OnComm = nullptr;
    env_.MSComm1.OnComm = nullptr;
    env_.MSComm0.OnLost = nullptr;
    env_.MSComm1.OnLost = nullptr;
}

// A port whose own notifier raises its events (a real device) does not wait for the loop's hold:
// while the loop holds the run, the event goes into the loop's queue instead, once, and is raised
// again when the hold is over, as if the port had waited.
bool modTest::HeldBack(PortEvent event) {
    if (!env_.loop.Holding()) return false;
    const auto index = static_cast<std::size_t>(event);
    if (std::exchange(port_events_held_[index], true)) return true;
    if (!alive_) alive_ = std::make_shared<bool>(true);
    env_.loop.Post([this, alive = alive_, event, index] {
        if (!*alive) return;
        port_events_held_[index] = false;
        switch (event) {
            case PortEvent::kDutReceive:
                if (env_.MSComm0.OnComm) env_.MSComm0.OnComm();
                break;
            case PortEvent::kCdReceive:
                if (env_.MSComm1.OnComm) env_.MSComm1.OnComm();
                break;
            case PortEvent::kDutLost:
                if (env_.MSComm0.OnLost) env_.MSComm0.OnLost();
                break;
            case PortEvent::kCdLost:
                if (env_.MSComm1.OnLost) env_.MSComm1.OnLost();
                break;
        }
    });
    return true;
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
    // The blinker stops below: a text it had blanked comes back and stays.
    if (form.lblStatus.Caption.empty()) ShowStatus(run.sSavedStatus);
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

void modTest::ReportFault(std::string_view handler, std::string_view what) noexcept {
    if (in_fault_) return;
    in_fault_ = true;
    try {
        const bool running = form.btnTest.Caption == "Stop Test";
        std::string text = "Program error in " + std::string(handler);
        if (!run.sCurStep.empty()) text += " during step " + run.sCurStep;
        text += ": " + std::string(what);
        // Stopped first, so that nothing of the run goes on while the box is open.
        EndDialup();
        HangUpLeftLink();
        ResetTestState();
        ShowStatus(text);
        if (running) WriteTestLog();
        dialogs().Error(text);
    } catch (...) {
        // Nothing more can be done for this run; the program goes on.
    }
    in_fault_ = false;
}

// The device behind a link has gone away: the operator is told which, once for each loss. The
// run goes on as ever: its writes to the port are skipped and its time-outs decide.
void modTest::PortLost(std::int16_t index) {
    const MSComm& comm = index == 0 ? MSComm0() : MSComm1();
    std::int16_t& lost_after = index == 0 ? run.iDutLostAfter : run.iCdLostAfter;
    if (form.btnTest.Caption == "Stop Test" && lost_after < 0) {
        // Each code raised stands on a line of its own.
        lost_after = static_cast<std::int16_t>(std::ranges::count(run.sErrorCodes, '\n'));
    }
    dialogs().Warning(
        "The modem on COM" + std::to_string(comm.CommPort()) + " is lost: its port has gone away.",
        index == 0 ? "Device under test" : "Cooperating Device");
}

void modTest::SendDut(std::string_view text) {
    Attempt([&] { env_.MSComm0.Output(text); });
}

void modTest::SendCd(std::string_view text) {
    Attempt([&] { env_.MSComm1.Output(text); });
}

}  // namespace modemdiag
