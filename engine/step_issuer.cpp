// RunStep: starts one step by its key, sends its commands and arms what will judge it.
#include <string>

#include "engine/mod_test.h"
#include "engine/operator_text.h"

namespace modemdiag {

void modTest::Blink(std::string_view text) {
    form.lblStatus.Caption.assign(text);  // in place, keeping its room; its watchers are told
    form.tmrStatus.SetEnabled(true);
}

void modTest::ArmTimeOut(int interval_ms) {
    form.tmrTimeOut.SetInterval(Millis{interval_ms});
    form.tmrTimeOut.SetEnabled(true);
}

std::string modTest::SimNumber() const { return TrimSpaces(form.txtCSD.Text); }

void modTest::RunStep(std::string_view stepKey) {
    run.sCurStep = std::string(stepKey);
    NoteStepStarted(stepKey);
    // Typed text goes into command lines: text that would end or extend a line is never sent.
    const std::string number = SimNumber();
    const bool number_safe = IsSafeCommandText(number);

    if (stepKey == "bBR") {
        MarkWaiting(run.bBR);
        Blink("Connecting UDT ...");
        ++run.iDutProbeCount;
        OpenDutPort();
        ArmTimeOut(1500);
    } else if (stepKey == "bBR1") {
        MarkWaiting(run.bBR1);
        Blink("Connecting CD ...");
        ++run.iCdProbeCount;
        OpenCdPort();
        ArmTimeOut(1500);
    } else if (stepKey == "bAT") {
        MarkWaiting(run.bAT);
        Blink("Checking communication between PC and modem ...");
        SendDut("AT+CGMI;+CGMM;+CGMR;+CGSN\r");
        ArmTimeOut(3000);
    } else if (stepKey == "bSIM") {
        MarkWaiting(run.bSIM);
        Blink("Checking SIM Card ...");
        SendDut("AT+CPIN?\r");
        ArmTimeOut(5000);
    } else if (stepKey == "bReg") {
        MarkWaiting(run.bReg);
        Blink("Searching and registering to network ...");
        SendDut("AT+COPS=0,0\r");
        ArmTimeOut(30000);
        form.tmrReg.SetEnabled(true);
        if (MSComm1().PortOpen()) SendCd("AT+COPS=0\r");
    } else if (stepKey == "bCSQ") {
        MarkWaiting(run.bCSQ);
        Blink("Checking signal strength ...");
        ArmTimeOut(10000);  // the progress timer asks for the signal
    } else if (stepKey == "bSMS") {
        MarkWaiting(run.bSMS);
        Blink("Sending SMS to " + number + " ...");
        SendDut("AT+CGSMS=3;+CMGF=1;+CNMI=2,2,0,0,0\r");
        environment().loop.BlockFor(Millis{100});
        if (number_safe) SendDut("AT+CMGS=\"" + number + "\"\r");
        environment().loop.BlockFor(Millis{100});
        SendDut("Zolv test message\x1a");  // sent without waiting for the modem's prompt
        ArmTimeOut(30000);
    } else if (stepKey == "bDCD") {
        Blink("Checking DCD status ...");
        SendDut("AT&C1&D1\r");
        form.tmrDCD.SetEnabled(true);
        if (MSComm1().PortOpen()) SendCd("AT&C1&D1\r");
    } else if (stepKey == "bCSD") {
        MarkWaiting(run.CsdRing);
        MarkWaiting(run.CsdConnect);
        Blink("Connecting to " + number + " ...");
        if (number_safe) SendCd("ATD" + number + "\r");
        ArmTimeOut(50000);
    } else if (stepKey == "bData") {
        MarkWaiting(run.bData);
        Blink("Sending data ...");
        SendDut("Testing");
        ArmTimeOut(15000);
    } else if (stepKey == "b3Plus") {
        MarkWaiting(run.b3Plus);
        Blink("Sending +++ ...");
        SendDut("+++");
        ArmTimeOut(15000);
        if (MSComm1().PortOpen()) SendCd("+++");
    } else if (stepKey == "bHangup") {
        MarkWaiting(run.bHangup);
        Blink("Hanging up ...");
        SendDut("ATH\r");
        ArmTimeOut(15000);
        if (MSComm1().PortOpen()) SendCd("ATH\r");
    } else if (stepKey == "bGPRS") {
        ntf.SetMessage("Connecting GPRS ...");
        ntf.Show();
        Blink("Connecting GPRS ...");
        const std::string apn = TrimSpaces(form.txtAPN.Text);
        if (IsSafeCommandText(apn)) {
            SendDut("AT+CGDCONT=1,\"IP\",\"" + apn + "\";+CGATT=1\r");
        }
        run.iHangupPhase = 0;
        form.tmrGPRSDialup.SetEnabled(true);
    } else if (stepKey == "bGPRSDialup") {
        GprsDialup();
    } else if (stepKey == "bPing") {
        if (run.iPingPhase == 0) {
            GprsPing(0);
            run.iPingPhase = 1;
        } else if (run.iPingPhase == 1) {
            GprsPing(1);
        }
    } else if (stepKey == "bGPRSHangup") {
        if (run.iHangupPhase == 0) {
            GprsHangup(0);
            run.iHangupPhase = 1;
        } else if (run.iHangupPhase == 1) {
            GprsHangup(1);
        }
    } else if (stepKey == "bSet") {
        MarkWaiting(run.bSet);
        Blink("Query Device Settings ...");
        form.tmrPrg.SetEnabled(true);  // an earlier reset may have stopped it
        LoadQueryCommands();
        ArmTimeOut(30000);
    } else if (stepKey == "bUDSet") {
        MarkWaiting(run.bUDSet);
        Blink("Configuring device ...");
        ntf.SetMessage("Configuring modem ...");
        ntf.Show();  // refused while a modal window is open; the refusal changes nothing
        LoadUserCommands();
    }
}

}  // namespace modemdiag
