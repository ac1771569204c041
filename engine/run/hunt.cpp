// Opening the links: one attempt of the baud-rate hunt per call, the give-up after the fifth
// rate, and the hidden Connect buttons.
#include <array>
#include <charconv>
#include <string>

#include "base/operator_text.h"
#include "engine/mod_test.h"
#include "serial/port_directory.h"

namespace modemdiag {

namespace {

// The rate of attempt n; anything outside 1 to 5 keeps the default.
const char* RateOfAttempt(std::int16_t attempt) {
    static constexpr std::array<const char*, 5> kRates = {"115200", "57600", "38400", "19200",
                                                          "9600"};
    return attempt >= 1 && attempt <= 5 ? kRates[attempt - 1] : "115200";
}

// "COM12" gives 12; an entry that holds no number fails as the classic conversion does.
std::int16_t PortNumberOf(const std::string& entry) {
    const std::string digits = TrimSpaces(entry.size() > 3 ? entry.substr(3) : "");
    std::int16_t number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size()) {
        throw ComponentError(13, "Type mismatch");
    }
    return number;
}

}  // namespace

void modTest::GiveUp(RunLink link, std::string_view title, std::string_view box_text,
                     std::string_view status_text) {
    const bool running = form.btnTest.Caption == "Stop Test";
    ResetTestState();
    dialogs().Warning(box_text, title);
    ShowStatus(status_text);
    Attempt([&] {
        if (MSComm0().PortOpen()) MSComm0().SetPortOpen(false);
    });
    Attempt([&] {
        if (MSComm1().PortOpen()) MSComm1().SetPortOpen(false);
    });
    form.btnTest.Caption = "Start Test";
    TellObservers([&](RunObserver& observer) { observer.LinkUnreachable(link); });
    // A test run ends here, without a log; the operator's command list just is not sent.
    if (running) {
        GatherRecord();
        record_.unreachable = link;
        EndRecord();
    }
}

// One attempt of a link's hunt: the DUT's (0) or the CD's (1); both follow the same steps.
void modTest::OpenLink(std::int16_t index) {
    const bool dut = index == 0;
    MSComm& comm = dut ? MSComm0() : MSComm1();
    clsCOMPort& settings = dut ? run.DutPort : run.CdPort;
    const std::int16_t attempt = dut ? run.iDutProbeCount : run.iCdProbeCount;
    Attempt([&] {
        if (comm.PortOpen()) comm.SetPortOpen(false);
    });
    settings.SetDefault();
    Attempt([&] { settings.PortNo = PortNumberOf(form.cmbPort[index].Text()); });
    if (attempt == 6) {
        // What is known against the device (not a serial port, held by another program, no
        // permission) follows the box's words: the hunt's own failures were silent.
        std::string known;
        if (hooks.ports != nullptr) {
            const std::string problem = hooks.ports->ProblemOf(settings.PortNo);
            if (!problem.empty()) {
                known = "\r\nCOM" + std::to_string(settings.PortNo) + " (" +
                        hooks.ports->DeviceFor(settings.PortNo) + "): " + problem + ".";
            }
        }
        if (dut) {
            GiveUp(RunLink::kDut, "Device under test",
                   "Can not communicate with the device under test!\r\nPlease ensure that you "
                   "have selected the correct COM port." +
                       known,
                   "Can not communicate with the device under test ...");
        } else {
            GiveUp(RunLink::kCd, "Cooperating device",
                   "Can not communicate with the cooperating device!\r\nPlease ensure that you "
                   "have selected the correct COM port." +
                       known,
                   "Can not communicate with the cooperating device ...");
        }
        return;
    }
    settings.BaudRate = RateOfAttempt(attempt);
    Attempt([&] { ApplyPortSettings(index); });
    Attempt([&] { comm.Output("AT\r"); });
}

void modTest::OpenDutPort() { OpenLink(0); }

void modTest::OpenCdPort() { OpenLink(1); }

void modTest::btnConnMdm0_Click() { ToggleLink(0); }

void modTest::btnConnMdm1_Click() { ToggleLink(1); }

// The hidden Connect buttons: the link opens at its settings or closes both. The DUT, once
// open, leaves any data mode and gets echo and numbered errors, stored.
void modTest::ToggleLink(std::int16_t index) {
    CommandButton& button = index == 0 ? form.btnConnMdm0 : form.btnConnMdm1;
    MSComm& comm = index == 0 ? MSComm0() : MSComm1();
    HandleEvent("the click on " + button.Caption, [&] {
        try {
            if (button.Caption == "Connect") {
                ApplyPortSettings(index);
                if (comm.PortOpen()) {
                    button.Caption = "Disconnect";
                    if (index == 0) {
                        comm.Output("\x1b");
                        comm.Output("ATE1+CMEE=1;&W\r");
                    }
                }
            } else {
                ClosePorts();
                if (!comm.PortOpen()) button.Caption = "Connect";
            }
        } catch (const ComponentError& error) {
            dialogs().Warning(ErrorBoxText(error),
                              index == 0 ? "Device under test" : "Cooperating Device");
            Attempt([&] {
                if (comm.PortOpen()) comm.SetPortOpen(false);
            });
            button.Caption = "Connect";
        }
    });
}

}  // namespace modemdiag
