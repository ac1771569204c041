// One whole passing run on the simulated modem in virtual time, as both benchmarks need it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/mod_test.h"
#include "engine/virtual_loop.h"
#include "serial/comm_control.h"
#include "serial/memory_port_pair.h"
#include "serial/port_map.h"
#include "sim/memory_modem_line.h"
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

// Sees what crosses the modem's end of the line, with the virtual time of each crossing.
class LineObserver {
public:
    virtual ~LineObserver() = default;
    virtual void ModemWrote(std::string_view bytes, Millis now) = 0;
    // As the program writes them: they reach the modem later when the program blocks meanwhile.
    virtual void ProgramWrote(std::string_view bytes, Millis now) = 0;
};

// The modem's end of the in-memory line, shown to an observer on its way.
class ObservedLine : public sim::ModemLine {
public:
    ObservedLine(MemoryPortPair& pair, const EventLoop& loop, LineObserver& observer)
        : inner_(pair), loop_(loop), observer_(observer) {}
    void Write(std::string_view bytes) override {
        observer_.ModemWrote(bytes, loop_.Now());
        inner_.Write(bytes);
    }
    void SetReceiver(std::function<void(std::string)> on_receive) override {
        inner_.SetReceiver(std::move(on_receive));
    }
    int ProgramRate() const override { return inner_.ProgramRate(); }
    void SetCarrier(bool on) override { inner_.SetCarrier(on); }

private:
    sim::MemoryModemLine inner_;
    const EventLoop& loop_;
    LineObserver& observer_;
};

// The run's length in virtual milliseconds, or -1 when it did not pass. `on_start` is called
// once everything is built, just before "Start Test" is pressed.
inline long VirtualPassingRun(const testing_support::TempHome& home,
                              LineObserver* observer = nullptr,
                              const std::function<void()>& on_start = {},
                              const sim::Scenario& scenario = PassingScenario()) {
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
    std::unique_ptr<ObservedLine> observed;
    if (observer != nullptr) {
        observed = std::make_unique<ObservedLine>(dut_line, loop, *observer);
        dut_line.on_program_write = [observer](std::string_view bytes, Millis at) {
            observer->ProgramWrote(bytes, at);
        };
    }
    std::unique_ptr<sim::Modem> modem =
        observed ? std::make_unique<sim::Modem>(loop, *observed, scenario)
                 : std::make_unique<sim::Modem>(loop, dut_line, scenario);
    modTest engine(Environment{loop, comm0, comm1, dialogs, clock, home.path()});
    engine.InitMainForm();
    engine.form.cmbPort[0].List = {"COM1"};
    engine.form.cmbPort[0].ListIndex = 0;
    engine.form.txtCSD.Text = "0123456789";
    if (on_start) on_start();
    engine.btnTest_Click();
    const bool ended = loop.AdvanceUntil(
        [&] { return engine.form.btnTest.Caption == "Start Test"; }, Millis{600000});
    if (!ended || engine.form.lblStatus.Caption != "Completed") return -1;
    return static_cast<long>(loop.Now().count());
}

}  // namespace modemdiag::bench
