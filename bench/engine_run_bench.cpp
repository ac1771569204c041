// CPU time of whole passing runs in virtual time: the engine and the simulated modem together,
// from "Start Test" to the written log.
#include <sys/resource.h>

#include <cstdio>
#include <memory>

#include "engine/mod_test.h"
#include "engine/virtual_loop.h"
#include "serial/comm_control.h"
#include "serial/memory_port_pair.h"
#include "serial/port_map.h"
#include "sim/modem.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/temp_home.h"

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One run; returns its virtual duration in milliseconds, or -1 when it did not pass.
long OneRun(const modemdiag::testing_support::TempHome& home) {
    using namespace modemdiag;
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
    sim::Scenario scenario;
    scenario.own_number = "0123456789";
    sim::Modem modem(loop, dut_line, scenario);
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

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    modemdiag::testing_support::TempHome home;
    home.WriteLines("LogSet/Set0.txt", {"ATI", "AT+CGMR", "AT+CSQ", "AT+CREG?", "AT&V"});
    long virtual_ms = OneRun(home);  // warm-up, and the run's length in virtual time
    if (virtual_ms < 0) {
        std::fprintf(stderr, "the run did not pass\n");
        return 1;
    }
    const double start = CpuSeconds();
    for (int i = 0; i < runs; ++i) {
        if (OneRun(home) < 0) return 1;
    }
    const double per_run_us = (CpuSeconds() - start) / runs * 1e6;
    std::printf("virtual_run_length %ld ms\n", virtual_ms);
    std::printf("cpu_per_passing_run %.1f us\n", per_run_us);
    std::printf("simulated_seconds_per_cpu_second %.0f x\n",
                static_cast<double>(virtual_ms) / 1000.0 / (per_run_us / 1e6));
    return 0;
}
