// Both links of a run on in-memory port pairs in virtual time: "sim:dut" behind COM1 and "sim:cd"
// behind COM2, with recorded dialogs and a fixed clock. Header-only, so the fuzz targets can use
// it without the test library.
#pragma once

#include <string>

#include "engine/mod_test.h"
#include "base/virtual_loop.h"
#include "serial/comm_control.h"
#include "serial/memory_port_pair.h"
#include "serial/port_map.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/recording_dialogs.h"

namespace modemdiag::testing_support {

struct MemoryLinks {
    MemoryLinks() {
        driver.Register("sim:dut", &dut_line);
        driver.Register("sim:cd", &cd_line);
        drivers.SetSimulator(&driver);
        ports.Set(1, "sim:dut");
        ports.Set(2, "sim:cd");
    }
    MemoryLinks(const MemoryLinks&) = delete;
    MemoryLinks& operator=(const MemoryLinks&) = delete;

    // An engine's surroundings on these links, its folder `home`.
    Environment EngineEnvironment(const std::string& home) {
        return Environment{loop, comm0, comm1, dialogs, clock, home, nullptr};
    }

    VirtualLoop loop;
    MemoryPortPair dut_line{loop};
    MemoryPortPair cd_line{loop};
    MemoryDriver driver;
    DriverSet drivers;
    PortMap ports;
    CommControl comm0{ports, drivers};
    CommControl comm1{ports, drivers};
    RecordingDialogs dialogs;
    FixedClock clock;
};

// Started up with COM1 and COM2 listed and chosen, the number filled and the data call ticked or
// not: what a run needs before "Start Test" is pressed.
inline void ReadyForRun(modTest& engine, bool data_call) {
    engine.InitMainForm();
    for (ComboBox& list : engine.form.cmbPort) list.List = {"COM1", "COM2"};
    engine.form.cmbPort[0].ListIndex = 0;
    engine.form.cmbPort[1].ListIndex = 1;
    engine.form.txtCSD.Text = "0123456789";
    engine.form.chkCSD.Value = data_call ? 1 : 0;
}

}  // namespace modemdiag::testing_support
