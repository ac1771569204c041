/*
 * Each of the fourteen window timers wraps one timer made by the event loop and passes its ticks
 * to a handler set later. The constructor gives the timers their intervals in milliseconds, the
 * input boxes their tooltips and the gauge its starting look, and Timers lists the timers in one
 * fixed order.
 */
#include "ui/frm_main.h"

namespace modemdiag {

FormTimer::FormTimer(EventLoop& loop, int interval_ms)
    : timer_(loop.CreateTimer([this] {
          if (OnTick) OnTick();
      })) {
    timer_->SetInterval(Millis{interval_ms});
}

frmMain::frmMain(EventLoop& loop)
    : tmrCLIP(loop, 1000),
      tmrUDSet(loop, 500),
      tmrStartSet(loop, 3000),
      tmrSet(loop, 500),
      tmrOpenPort(loop, 3000),
      tmrGPRSPing(loop, 3000),
      tmrPrg(loop, 1000),
      tmrDCD(loop, 1000),
      tmrReg(loop, 3000),
      tmrData(loop, 3000),
      tmrStatus(loop, 1000),
      tmrTimeOut(loop, 3000),
      tmrGPRSDialup(loop, 10000),
      tmrGPRSHangup(loop, 5000) {
    cmbPort[0].ToolTipText = "The COM Port No. of DUT.";
    cmbPort[1].ToolTipText =
        "\"CSD Test\" need a Cooperating Device (CD) to dial a Data Call to the DUT. Please "
        "ensure the COM Port of the CD here.";
    btnRefresh.ToolTipText = "Find availiable serial ports from local machine.";
    txtCSD.ToolTipText = "Mobile No. of the SIM Card used by DUT.";
    txtAPN.ToolTipText = "GPRS Access Point Name.";
    txtUN.ToolTipText = "GPRS Access Point Username.";
    txtPW.ToolTipText = "GPRS Access Point Password.";
    txtPing.ToolTipText = "Enter a valid address (IP or domain name) for \"Pinging Test\".";
    for (TextBox* box : {&txtIMEI, &txtFW, &txtOP}) box->Locked = true;
    // All six signal bars start in the off colour and disabled.
    for (Label& bar : sigGSM) {
        bar.BackColor = kSignalOff;
        bar.Enabled = false;
    }
}

// Each of the fourteen timer members appears exactly once, so a reset that walks this array
// reaches every timer; a timer added to the window must be added here too, and the array size
// changed with it.
std::array<FormTimer*, 14> frmMain::Timers() {
    return {&tmrReg,        &tmrDCD,      &tmrData, &tmrGPRSDialup, &tmrGPRSPing,
            &tmrGPRSHangup, &tmrStartSet, &tmrSet,  &tmrCLIP,       &tmrUDSet,
            &tmrOpenPort,   &tmrTimeOut,  &tmrPrg,  &tmrStatus};
}

}  // namespace modemdiag
