// One whole passing run on the simulated modem in virtual time, as both benchmarks need it.
#pragma once

#include "engine/mod_test.h"
#include "engine/virtual_loop.h"
#include "serial/comm_control.h"
#include "serial/memory_port_pair.h"
#include "serial/port_map.h"
#include "sim/modem.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/temp_home.h"

namespace modemdiag::bench {

inline sim::Scenario PassingScenario() {
    sim::Scenario scenario;
    scenario.own_number = "0123456789";
    return scenario;
}

// The run's length in virtual milliseconds, or -1 when it did not pass.
inline long VirtualPassingRun(const testing_support::TempHome& home) {
    VirtualLoop loop;
    MemoryPortPair dut_line(loop);
    MemoryDriver sim_driver;
    sim_driver.Register("sim:dut", &dut_line);
    DriverSet drivers;
    drivers.SetSimulator(&sim_driver);
    PortMap ports;
    ports.Set(1, "sim:dut");
    CommControl comm0(ports, drivers), comm1(ports, drivers);
    testing_support::RecordingDialogs dialogs;
    testing_support::FixedClock clock;
    sim::Modem modem(loop, dut_line, PassingScenario());
    modTest engine(Environment{loop, comm0, comm1, dialogs, clock, home.path()});
    engine.InitMainForm();
    engine.form.cmbPort[0].List = {"COM1"};
    engine.form.cmbPort[0].ListIndex = 0;
    engine.form.txtCSD.Text = "0123456789";
    engine.btnTest_Click();
    const bool ended = loop.AdvanceUntil(
        [&] { return engine.form.btnTest.Caption == "Start Test"; }, Millis{600000});
    if (!ended || engine.form.lblStatus.Caption != "Completed") return -1;
    return static_cast<long>(loop.Now().count());
}

}  // namespace modemdiag::bench
