// The main window's controls as plain data, under the names the whole program uses.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "base/event_loop.h"
#include "base/controls.h"

namespace modemdiag {

// A timer of the window: the loop's timer with the handler the engine attaches later.
class FormTimer : public Timer {
public:
    FormTimer(EventLoop& loop, int interval_ms);
    FormTimer(const FormTimer&) = delete;
    FormTimer& operator=(const FormTimer&) = delete;

    void SetInterval(Millis interval) override { timer_->SetInterval(interval); }
    void SetEnabled(bool enabled) override { timer_->SetEnabled(enabled); }
    Millis Interval() const override { return timer_->Interval(); }
    bool Enabled() const override { return timer_->Enabled(); }

    std::function<void()> OnTick;

private:
    std::unique_ptr<Timer> timer_;
};

class frmMain {
public:
    explicit frmMain(EventLoop& loop);

    // Step 1: the DUT's settings. cmbPort[0] is the DUT's port list, cmbPort[1] the CD's.
    Label lbl100{"COM No.:"};
    std::array<ComboBox, 2> cmbPort;
    CommandButton btnRefresh;
    Label lbl9{"SIM No.:"};
    TextBox txtCSD;

    // Step 2: the optional tests.
    CheckBox chkCSD{"CSD Test"};
    Label Label1{"COM No.:"};
    CheckBox chkGPRS{"GPRS Ping Test"};
    // Registration: roaming passes as home does (IoT SIM cards roam by design); the packet
    // domain's state (+CEREG) counts too, for modems that register on LTE only.
    CheckBox chkRoaming{"Roaming allowed"};
    CheckBox chkLTE{"LTE registration"};
    Label lbl10{"APN:"};
    TextBox txtAPN;
    Label lbl11{"User Name:"};
    TextBox txtUN;
    Label lbl12{"Password:"};
    TextBox txtPW;
    Label lbl14{"Ping Address:"};
    TextBox txtPing;

    // Step 3.
    CommandButton btnTest{"Start Test"};
    CommandButton btnViewLog{"View Log Files"};

    // The result panel: caption labels, bars and result labels, row by row.
    Label lbl1{"Check Modem:"}, lbl2{"SIM Detection:"}, lbl3{"Registration:"},
        lbl4{"Signal Strength:"}, lbl5{"Short Message:"}, lbl6{"CSD:"}, lbl7{"Data transfer:"},
        lbl8{"GPRS:"}, lbl20{"Modem Settings:"};
    ProgressBar prgAT, prgSIM, prgReg, prgCSQ, prgSMS, prgCSD, prgData, prgGPRS, prgSet;
    Label lblAT{"Pass", kGreen}, lblSIM{"Fail", kRed}, lblReg{"..."}, lblCSQ{"..."}, lblSMS{"..."},
        lblCSD{"..."}, lblData{"..."}, lblGPRS{"..."}, lblSet{"..."};
    Label lbl15{"IMEI No.:"}, lbl16{"FW.Ver:"}, lbl17{"Operator:"};
    TextBox txtIMEI, txtFW, txtOP;

    // The status line and the signal gauge.
    Label lblCStatus{"Current Status:"};
    Label lblStatus{"None ...", kWindowBackground, kBlue};
    Label lbl19{"Signal:"};
    std::array<Label, 6> sigGSM;

    // The hidden frame: three buttons and the fourteen timers.
    CommandButton btnConnMdm0{"Connect"}, btnConnMdm1{"Connect"}, btnFac{"Fac"};
    FormTimer tmrCLIP, tmrUDSet, tmrStartSet, tmrSet, tmrOpenPort, tmrGPRSPing, tmrPrg, tmrDCD,
        tmrReg, tmrData, tmrStatus, tmrTimeOut, tmrGPRSDialup, tmrGPRSHangup;

    // The fourteen timers, in the order a reset stops them.
    std::array<FormTimer*, 14> Timers();
    // The nine rows of the result panel, top to bottom; inline, as the progress timer and the
    // judges pick a row's controls by its number.
    std::array<ProgressBar*, 9> ProgressBars() {
        return {&prgAT, &prgSIM, &prgReg, &prgCSQ, &prgSMS, &prgCSD, &prgData, &prgGPRS, &prgSet};
    }
    std::array<Label*, 9> ResultLabels() {
        return {&lblAT, &lblSIM, &lblReg, &lblCSQ, &lblSMS, &lblCSD, &lblData, &lblGPRS, &lblSet};
    }
};

}  // namespace modemdiag
