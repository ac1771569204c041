// The settings query that ends every run: the commands of LogSet/Set0.txt, then the
// "AT+CLIP?" poll until the modem reports "+CLIP: 1".
#include <algorithm>

#include "config/command_file.h"
#include "engine/mod_test.h"

namespace modemdiag {

void modTest::LoadQueryCommands() {
    try {
        const std::vector<std::string> lines = ReadCommandLines(run.FileCtl, run.sQueryFile);
        if (lines.size() > run.sCmdList.size()) {
            throw ComponentError(kErrSubscriptOutOfRange, "Subscript out of range");
        }
        std::copy(lines.begin(), lines.end(), run.sCmdList.begin());
        run.iQueryCount = static_cast<std::int16_t>(lines.size());
        form.tmrSet.SetEnabled(true);
    } catch (const ComponentError& error) {
        dialogs().Warning(ErrorBoxText(error));
        ResetTestState();
    }
}

void modTest::SetTick() {
    if (run.iQueryNext < run.iQueryCount) {
        SendDut(run.sCmdList[run.iQueryNext] + "\r");
        ++run.iQueryNext;
        return;
    }
    // Repeated on every later tick; enabling running timers does not restart them.
    ShowStatus("Save Settings ...");
    form.tmrStatus.SetEnabled(true);
    form.tmrCLIP.SetEnabled(true);
}

void modTest::StartSetTick() {
    form.tmrStartSet.SetEnabled(false);
    try {
        ClosePorts();
        ApplyPortSettings(0);
        ntf.Unload();
        RunStep("bSet");
    } catch (const ComponentError& error) {
        dialogs().Warning(ErrorBoxText(error), "Device under test");
        Attempt([&] {
            if (MSComm0().PortOpen()) MSComm0().SetPortOpen(false);
        });
    }
}

}  // namespace modemdiag
