// The simulator's replay of a mailed log: the input is the log as the customer sent it. A file
// that reads as a script is played to a whole run in virtual time, which must end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/mod_test.h"
#include "engine/virtual_loop.h"
#include "fuzz/fuzz_home.h"
#include "fuzz/fuzz_input.h"
#include "serial/comm_control.h"
#include "serial/memory_port_pair.h"
#include "serial/port_map.h"
#include "sim/modem.h"
#include "sim/network.h"
#include "sim/replay.h"
#include "sim/replay_modem.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/recording_dialogs.h"

namespace modemdiag::fuzz {
namespace {

constexpr Millis kRunLimit{3600000};

void Replay(sim::ReplayScript script) {
    VirtualLoop loop;
    MemoryPortPair dut_line(loop), cd_line(loop);
    MemoryDriver driver;
    driver.Register("sim:dut", &dut_line);
    driver.Register("sim:cd", &cd_line);
    DriverSet drivers;
    drivers.SetSimulator(&driver);
    PortMap ports;
    ports.Set(1, "sim:dut");
    ports.Set(2, "sim:cd");
    CommControl comm0(ports, drivers), comm1(ports, drivers);
    testing_support::RecordingDialogs dialogs;
    testing_support::FixedClock clock;
    const bool data_call = script.csd_tested;
    sim::ReplayModem dut(loop, dut_line, std::move(script));
    sim::Scenario cd_scenario;
    cd_scenario.own_number = "0987654321";
    sim::Modem cd(loop, cd_line, cd_scenario, std::make_shared<sim::Network>(loop));
    modTest engine(Environment{loop, comm0, comm1, dialogs, clock, FuzzHome(), nullptr});
    engine.InitMainForm();
    for (ComboBox& list : engine.form.cmbPort) list.List = {"COM1", "COM2"};
    engine.form.cmbPort[0].ListIndex = 0;
    engine.form.cmbPort[1].ListIndex = 1;
    engine.form.txtCSD.Text = "0123456789";
    engine.form.chkCSD.Value = data_call ? 1 : 0;
    engine.btnTest_Click();
    const auto ended = [&] {
        if (engine.form.btnTest.Caption == "Start Test") return true;
        for (FormTimer* timer : engine.form.Timers()) {
            if (timer == &engine.form.tmrStatus || timer == &engine.form.tmrPrg) continue;
            if (timer->Enabled()) return false;
        }
        return true;  // halted: only the operator can end it
    };
    if (!loop.AdvanceUntil(ended, kRunLimit)) {
        Fault("a replayed run still runs after an hour; status \"" + engine.form.lblStatus.Caption +
              "\"");
    }
}

}  // namespace
}  // namespace modemdiag::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace modemdiag;
    sim::ReplayScript script;
    std::string error;
    if (sim::ReadReplayLog(std::string_view(reinterpret_cast<const char*>(data), size), &script,
                           &error)) {
        fuzz::Replay(std::move(script));
        fuzz::ClearLogs();
    } else if (error.empty()) {
        fuzz::Fault("a file refused as a log without a reason");
    }
    return 0;
}
