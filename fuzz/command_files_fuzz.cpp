// The loaders of the two command files: the input is the settings query's file (LogSet/Set0.txt)
// or, when its first byte is odd, the operator's command list (UDSet/UDSet.txt), byte for byte.
// The simulated modem answers what the program sends from it; the step must end either way.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/frm_ud_set.h"
#include "engine/mod_test.h"
#include "base/virtual_loop.h"
#include "fuzz/fuzz_home.h"
#include "fuzz/fuzz_input.h"
#include "serial/comm_control.h"
#include "serial/memory_port_pair.h"
#include "serial/port_map.h"
#include "sim/modem.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/recording_dialogs.h"

namespace modemdiag::fuzz {
namespace {

constexpr Millis kStepLimit{3600000};

bool Busy(modTest& engine) {
    for (FormTimer* timer : engine.form.Timers()) {
        if (timer == &engine.form.tmrStatus || timer == &engine.form.tmrPrg) continue;
        if (timer->Enabled()) return true;
    }
    return false;
}

void LoadAndRun(bool user_commands, std::string_view file) {
    WriteHomeFile(user_commands ? "UDSet/UDSet.txt" : "LogSet/Set0.txt", file);
    VirtualLoop loop;
    MemoryPortPair dut_line(loop);
    MemoryDriver driver;
    driver.Register("sim:dut", &dut_line);
    DriverSet drivers;
    drivers.SetSimulator(&driver);
    PortMap ports;
    ports.Set(1, "sim:dut");
    CommControl comm0(ports, drivers), comm1(ports, drivers);
    testing_support::RecordingDialogs dialogs;
    testing_support::FixedClock clock;
    sim::Modem modem(loop, dut_line);
    frmUDSet ud;
    modTest engine(Environment{loop, comm0, comm1, dialogs, clock, FuzzHome(), nullptr});
    engine.InitMainForm();
    engine.form.cmbPort[0].List = {"COM1"};
    engine.form.cmbPort[0].ListIndex = 0;
    if (user_commands) {
        AttachUDSet(engine, ud);
        ud.Activate(engine);
        ud.btnConfigMdm_Click(engine);
    } else {
        engine.run.DutPort.SetDefault();
        engine.ApplyPortSettings(0);
        engine.RunStep("bSet");
    }
    if (!loop.AdvanceUntil([&] { return !Busy(engine); }, kStepLimit)) {
        Fault("the step still runs after an hour; status \"" + engine.form.lblStatus.Caption +
              "\"");
    }
}

}  // namespace
}  // namespace modemdiag::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace modemdiag::fuzz;
    if (size == 0) return 0;
    LoadAndRun((data[0] & 1) != 0,
               std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    ClearLogs();
    return 0;
}
