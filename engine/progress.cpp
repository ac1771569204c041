// The progress timer, the status blinker and the signal gauge.
#include <string>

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
    const std::string& step = run.sCurStep;
    if (step == "bAT") {
        Advance(form.prgAT);
    } else if (step == "bReg") {
        Advance(form.prgReg);
    } else if (step == "bSMS") {
        Advance(form.prgSMS);
    } else if (step == "bCSD") {
        Advance(form.prgCSD);
    } else if (step == "bData") {
        Advance(form.prgData);
    } else if (step == "bSet") {
        Advance(form.prgSet);
    } else if (step == "bGPRS" || step == "bGPRSDialup" || step == "bPing") {
        Advance(form.prgGPRS);
    } else if (step == "bSIM") {
        if (Advance(form.prgSIM)) SendDut("AT+CPIN?\r");
    } else if (step == "bCSQ") {
        if (Advance(form.prgCSQ)) SendDut("AT+CSQ\r");  // the only place the signal is asked
    } else if (step == "bHangup") {
        if (MSComm0().PortOpen()) SendDut("ATH\r");
        if (MSComm1().PortOpen()) SendCd("ATH\r");
    }
}

void modTest::StatusTick() {
    Label& status = form.lblStatus;
    if (status.Caption != "None ..." && !status.Caption.empty()) {
        run.sSavedStatus = status.Caption;
        status.Caption.clear();
    } else {
        status.Caption = run.sSavedStatus;
    }
}

void modTest::ShowSignal(int value) {
    for (Label& bar : form.sigGSM) bar.BackColor = kSignalOff;
    int lit = 0;
    if (value >= 1 && value <= 31) lit = value >= 26 ? 6 : (value + 4) / 5;
    for (int i = 0; i < lit; ++i) form.sigGSM[i].BackColor = kSignalOn;
}

}  // namespace modemdiag
