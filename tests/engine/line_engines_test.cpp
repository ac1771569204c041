// Several engines on one loop, as a line of DUTs runs them: each DUT's run is the lone run, byte
// for byte and in time, and DUTs that end in the same second keep a log each.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/loop_share.h"
#include "base/virtual_loop.h"
#include "engine/mod_test.h"
#include "runs/log_format.h"
#include "serial/comm_control.h"
#include "serial/memory_port_pair.h"
#include "serial/port_map.h"
#include "sim/modem.h"
#include "sim/scenario.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::FixedClock;
using testing_support::RecordingDialogs;
using testing_support::TempHome;

struct Write {
    Millis at;
    std::string text;
    bool operator==(const Write&) const = default;
};

// The machine several DUTs share: one loop, one port map, one folder, one clock.
struct Station {
    Station() {
        home.WriteLines("LogSet/Set0.txt", {"ATI", "AT+CSQ"});
        home.WriteLines("UDSet/UDSet.txt", {"ATE1"});
        drivers.SetSimulator(&driver);
    }
    VirtualLoop loop;
    MemoryDriver driver;
    DriverSet drivers;
    PortMap ports;
    FixedClock clock;
    TempHome home;
};

// One DUT: its simulated modem on COMn, and an engine on its own share of the loop (in a line)
// or on the loop itself (the lone run).
struct Dut {
    Dut(Station& station, int port, sim::Scenario scenario, bool in_line)
        : line(station.loop), com("COM" + std::to_string(port)) {
        const std::string device = "sim:dut" + std::to_string(port);
        station.driver.Register(device, &line);
        station.ports.Set(port, device);
        line.on_program_write = [this](std::string_view text, Millis at) {
            writes.push_back({at, std::string(text)});
        };
        modem = std::make_unique<sim::Modem>(station.loop, line, scenario);
        comm0 = std::make_unique<CommControl>(station.ports, station.drivers);
        comm1 = std::make_unique<CommControl>(station.ports, station.drivers);
        EventLoop* loop = &station.loop;
        if (in_line) {
            share = std::make_unique<LoopShare>(station.loop);
            loop = share.get();
        }
        engine = std::make_unique<modTest>(Environment{
            *loop, *comm0, *comm1, dialogs, station.clock, station.home.path(), nullptr});
        if (in_line) engine->hooks.line_port = com;
        engine->InitMainForm();
        for (ComboBox& list : engine->form.cmbPort) list.List = {com};
        engine->form.cmbPort[0].ListIndex = 0;
        engine->form.cmbPort[1].ListIndex = 0;
        engine->form.txtCSD.Text = scenario.own_number;
    }
    bool Ended() const { return engine->form.btnTest.Caption == "Start Test"; }

    MemoryPortPair line;
    std::string com;
    std::unique_ptr<sim::Modem> modem;
    std::unique_ptr<LoopShare> share;
    std::unique_ptr<CommControl> comm0, comm1;
    RecordingDialogs dialogs;
    std::unique_ptr<modTest> engine;
    std::vector<Write> writes;  // what the program sent the modem, and when
};

sim::Scenario LineModem(int k, const char* fault = nullptr) {
    sim::Scenario scenario;
    scenario.own_number = "07000000" + std::to_string(10 + k);
    scenario.imei = "3569380300000" + std::to_string(10 + k);
    scenario.seed = static_cast<std::uint32_t>(k);
    if (fault != nullptr) {
        EXPECT_TRUE(sim::SetFault(scenario, fault)) << fault;
    }
    return scenario;
}

// Starts every DUT at the same moment and lets time pass until each has ended.
void RunAll(Station& station, std::vector<std::unique_ptr<Dut>>& duts) {
    for (auto& dut : duts) dut->engine->btnTest_Click();
    const bool ended = station.loop.AdvanceUntil(
        [&] {
            for (auto& dut : duts) {
                if (!dut->Ended()) return false;
            }
            return true;
        },
        Millis{10 * 60 * 1000});
    ASSERT_TRUE(ended);
}

TEST(LineEnginesTest, SixteenDutsEndingInTheSameSecondKeepALogEach) {
    Station station;
    std::vector<std::unique_ptr<Dut>> duts;
    for (int k = 1; k <= 16; ++k) {
        duts.push_back(std::make_unique<Dut>(station, k, LineModem(k), true));
    }
    RunAll(station, duts);
    // The clock stands still: every DUT ends in the same second.
    std::vector<std::string> expected;
    for (int k = 1; k <= 16; ++k)
        expected.push_back("Log_20080521143007_COM" + std::to_string(k) + ".txt");
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(station.home.LogFiles(), expected);
    for (auto& dut : duts) {
        const RunRecord& record = dut->engine->record();
        EXPECT_TRUE(record.log.saved) << dut->com;
        EXPECT_TRUE(Passed(record)) << dut->com;
        RunRecord read;
        std::string error;
        ASSERT_TRUE(ReadLog(station.home.Read("LogTst/Log_20080521143007_" + dut->com + ".txt"),
                            &read, &error))
            << error;
        // Each log holds its own modem's run, whole: one report, its IMEI, its number.
        EXPECT_EQ(read.imei, record.imei);
        EXPECT_EQ(read.sim_number, dut->engine->form.txtCSD.Text);
        EXPECT_EQ(read.dut_log, record.dut_log);
    }
}

// Each DUT of a line, faulty or not, sends its modem the bytes a lone run sends, at the same
// moments, and writes the same log under its own name.
TEST(LineEnginesTest, EachDutsRunIsTheLoneRunByteForByteAndInTime) {
    const char* faults[] = {nullptr,    "no-sim-cme",  "roaming",
                            "sms-lost", "signal-late", "split-replies"};
    Station line_station;
    std::vector<std::unique_ptr<Dut>> line;
    for (int k = 1; k <= 6; ++k) {
        line.push_back(std::make_unique<Dut>(line_station, k, LineModem(k, faults[k - 1]), true));
    }
    RunAll(line_station, line);
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(faults[k - 1] == nullptr ? "healthy" : faults[k - 1]);
        Station lone_station;
        std::vector<std::unique_ptr<Dut>> lone;
        lone.push_back(std::make_unique<Dut>(lone_station, k, LineModem(k, faults[k - 1]), false));
        RunAll(lone_station, lone);
        const Dut& in_line = *line[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(in_line.writes, lone[0]->writes);
        EXPECT_EQ(in_line.engine->record().codes, lone[0]->engine->record().codes);
        EXPECT_EQ(LogText(in_line.engine->record()), LogText(lone[0]->engine->record()));
        ASSERT_EQ(lone_station.home.LogFiles(), std::vector<std::string>{"Log_20080521143007.txt"});
    }
}

}  // namespace
}  // namespace modemdiag
