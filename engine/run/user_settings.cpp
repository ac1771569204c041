// The operator's own command list: sent one command every half second with the rate command
// last, then the program follows the modem to its new rate.
#include "config/command_file.h"
#include "engine/mod_test.h"

namespace modemdiag {

// Reads the operator's command file into sCmdList, blanks any line holding AT+IPR= in place and
// keeps its rate in sUserBaud, so the rate command goes last as an extra entry; e.g.
// {"ATE0","AT+IPR=9600"} gives {"ATE0","","AT+IPR=9600"} and a count of 3.
void modTest::LoadUserCommands() {
    try {
        const std::vector<std::string> lines = ReadCommandLines(run.FileCtl, run.sUserCmdFile);
        // Cleared so that a file without a rate line does not reuse an earlier rate; the last
        // entry is then a bare "AT+IPR=".
        run.sUserBaud.clear();
        // One entry stays free for the rate command that goes last.
        if (lines.size() + 1 > run.sCmdList.size()) {
            throw ComponentError(kErrSubscriptOutOfRange, "Subscript out of range");
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            run.sCmdList[i] = lines[i];
            if (lines[i].find("AT+IPR=") != std::string::npos) {
                run.sUserBaud = lines[i].size() > 7 ? lines[i].substr(7) : "";
                run.sCmdList[i].clear();
            }
        }
        run.sCmdList[lines.size()] = "AT+IPR=" + run.sUserBaud;
        run.iUserCmdCount = static_cast<std::int16_t>(lines.size() + 1);
        form.tmrUDSet.SetEnabled(true);
    } catch (const ComponentError& error) {
        dialogs().Warning(ErrorBoxText(error));
        ResetTestState();
    }
}

void modTest::UDSetTick() {
    // Each tick sends one entry, and a blanked entry goes as a lone carriage return.
    if (run.iUserCmdNext < run.iUserCmdCount) {
        SendDut(run.sCmdList[run.iUserCmdNext] + "\r");
        ++run.iUserCmdNext;
        return;
    }
    ResetTestState();
    Attempt([&] {
        if (MSComm0().PortOpen()) MSComm0().SetPortOpen(false);
    });
    Attempt([&] {
        if (MSComm1().PortOpen()) MSComm1().SetPortOpen(false);
    });
    // The DUT link follows the modem to the new rate; tmrOpenPort reopens it 1.5 s later.
    run.DutPort.BaudRate = run.sUserBaud;
    form.tmrOpenPort.SetInterval(Millis{1500});
    form.tmrOpenPort.SetEnabled(true);
}

void modTest::OpenPortTick() {
    // Stopped first so that the reopen happens once.
    form.tmrOpenPort.SetEnabled(false);
    try {
        ClosePorts();
        ApplyPortSettings(0);
        MSComm0().Output("ATE1&W\r");
        ntf.Unload();
    } catch (const ComponentError& error) {
        dialogs().Warning(ErrorBoxText(error), "Device under test");
        Attempt([&] {
            if (MSComm0().PortOpen()) MSComm0().SetPortOpen(false);
        });
    }
}

void modTest::btnFac_Click() {
    HandleEvent("the click on Fac", [this] { RunStep("bUDSet"); });
}

}  // namespace modemdiag
