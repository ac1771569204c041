// One whole passing run on the simulated modem in virtual time, as both benchmarks need it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/virtual_loop.h"
#include "engine/mod_test.h"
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

// The program and the simulated modem on one virtual loop, built once; runs one after another
// as the window makes them, each from "Start Test" to the written log.
class VirtualBench {
public:
    VirtualBench(const testing_support::TempHome& home, LineObserver* observer,
                 const sim::Scenario& scenario)
        : dut_line_(loop_),
          comm0_(ports_, drivers_),
          comm1_(ports_, drivers_),
          engine_(Environment{loop_, comm0_, comm1_, dialogs_, clock_, home.path()}) {
        sim_driver_.Register("sim:dut", &dut_line_);
        drivers_.SetSimulator(&sim_driver_);
        ports_.Set(1, "sim:dut");
        if (observer != nullptr) {
            observed_ = std::make_unique<ObservedLine>(dut_line_, loop_, *observer);
            dut_line_.on_program_write = [observer](std::string_view bytes, Millis at) {
                observer->ProgramWrote(bytes, at);
            };
        }
        modem_ = observed_ ? std::make_unique<sim::Modem>(loop_, *observed_, scenario)
                           : std::make_unique<sim::Modem>(loop_, dut_line_, scenario);
        engine_.InitMainForm();
        engine_.form.cmbPort[0].List = {"COM1"};
        engine_.form.cmbPort[0].ListIndex = 0;
        engine_.form.txtCSD.Text = "0123456789";
    }

    // The run's length in virtual milliseconds, or -1 when it did not pass.
    long Run() {
        const Millis started = loop_.Now();
        engine_.btnTest_Click();
        const bool ended = loop_.AdvanceUntil(
            [&] { return engine_.form.btnTest.Caption == "Start Test"; }, Millis{600000});
        if (!ended || engine_.form.lblStatus.Caption != "Completed") return -1;
        return static_cast<long>((loop_.Now() - started).count());
    }

private:
    VirtualLoop loop_;
    MemoryPortPair dut_line_;
    MemoryDriver sim_driver_;
    DriverSet drivers_;
    PortMap ports_;
    CommControl comm0_, comm1_;
    testing_support::RecordingDialogs dialogs_;
    testing_support::FixedClock clock_;
    std::unique_ptr<ObservedLine> observed_;
    std::unique_ptr<sim::Modem> modem_;
    modTest engine_;
};

// One run with everything built for it and torn down after it: the run's length in virtual
// milliseconds, or -1 when it did not pass. `on_start` is called once everything is built, just
// before "Start Test" is pressed.
inline long VirtualPassingRun(const testing_support::TempHome& home,
                              LineObserver* observer = nullptr,
                              const std::function<void()>& on_start = {},
                              const sim::Scenario& scenario = PassingScenario()) {
    VirtualBench bench(home, observer, scenario);
    if (on_start) on_start();
    return bench.Run();
}

}  // namespace modemdiag::bench
