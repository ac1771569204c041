// The cooperating device's side of the data call: its receive handler and the carrier checks.
#include <string>

#include "engine/mod_test.h"
#include "engine/reply_search.h"

namespace modemdiag {

void modTest::OnCdComm() {
    if (MSComm1().CommEvent() != comEvReceive) return;
    std::string received = std::move(received_room_[1]);  // the last event's room
    received.clear();
    // A failed read is skipped like any failed statement: the handler goes on with no text.
    Attempt([&] { MSComm1().InputInto(received); });
    clsStrControl& buffer = run.CdBuffer;
    buffer.Append(received);
    received_room_[1] = std::move(received);
    // The echo works at any moment, not only while the data step waits.
    if (Found(buffer, "Testing")) {
        buffer.Flush();
        SendCd("Testing");
    }
    constexpr const StepRow& probe = Step("bBR1");
    if (run.Waits(probe) && Found(buffer, probe.awaited)) {
        Accept(run.bBR1);
        buffer.Flush();
        form.tmrTimeOut.SetEnabled(false);
        // Both links come up again at the rates their hunts found. A reopen that fails is
        // reported; the run is then left to its time-outs.
        try {
            ApplyPortSettings(0);
            ApplyPortSettings(1);
        } catch (const ComponentError& error) {
            dialogs().Warning(ErrorBoxText(error), "Cooperating Device");
        }
        RunStep("bAT");
    }
    ForgetUnusableText(run.CdBuffer, CdUsableFrom(run.CdBuffer.View()));
}

void modTest::DcdTick() {
    form.tmrDCD.SetEnabled(false);
    bool carrier = false;
    // A port that cannot be read counts as no carrier.
    Attempt([&] { carrier = MSComm0().CDHolding(); });
    if (run.iDcdPhase == 0) {
        if (!carrier) {
            RunStep("bCSD");
            return;
        }
        ResetTestState();
        MarkFailure(form.lblCSD, "0051");
        // The run goes on as after a failed call, rather than halting with no step waiting; a
        // call that may be up is ended first.
        EndDataCall();
    } else if (run.iDcdPhase == 1) {
        if (carrier) {
            Accept(run.CsdConnect);
            run.DutBuffer.Flush();
            form.tmrTimeOut.SetEnabled(false);
            ShowPass(form.lblCSD, form.prgCSD);
            form.tmrData.SetEnabled(true);
        } else {
            ResetTestState();
            MarkFailure(form.lblCSD, "0056");
            Fill(form.prgCSD);
            EndDataCall();  // connected, carrier or not: the next step needs command mode
        }
    }
}

void modTest::DataTick() {
    form.tmrData.SetEnabled(false);
    RunStep("bData");
}

}  // namespace modemdiag
