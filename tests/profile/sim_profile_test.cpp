// Profiles made from whole runs of the simulated modem in virtual time, and the runs of
// modems set differently held against them.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>

#include "profile/comparison.h"
#include "profile/profile_store.h"
#include "sim/modem.h"
#include "sim/scenario.h"
#include "tests/support/engine_fixture.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;

class SimProfileTest : public EngineTest {
protected:
    // The shipped query file is copied into the test's home with each trailing '\r' dropped and
    // empty lines skipped, then AT+CCLK? is added so that every run also reads the simulated
    // clock.
    SimProfileTest() {
        // The shipped query, and the modem's clock, which no two runs read alike.
        std::ifstream shipped(std::string(MODEMDIAG_SOURCE_DIR) + "/data/LogSet/Set0.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(shipped, line);) {
            // Dropping the '\r' lets a file with CRLF line ends still yield plain command lines.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) lines.push_back(line);
        }
        lines.push_back("AT+CCLK?");
        home.WriteLines("LogSet/Set0.txt", lines);
    }
    // When a test fails, the last modem's exchange is printed to stderr to help trace it.
    ~SimProfileTest() override {
        if (HasFailure() && modem) std::cerr << modem->Transcript();
    }

    // One whole run against a modem of `scenario`; its record.
    RunRecord RunWith(sim::Scenario scenario) {
        // Every scenario gets the same own number, so runs differ only in the fields a test sets.
        scenario.own_number = "0123456789";
        // The old modem is destroyed before the new one is built on the same loop and line, so two
        // modems are never attached to dut_line at once.
        modem.reset();
        modem = std::make_unique<sim::Modem>(loop, dut_line, scenario);
        modem->KeepTranscript();
        StartRun();
        // Virtual time may advance up to 180000 ms. A run that does not end or does not pass is
        // reported as a failure, but its record is still returned.
        EXPECT_TRUE(loop.AdvanceUntil([&] { return RunEnded(); }, Millis{180000}));
        EXPECT_EQ(form().lblSet.Caption, "Pass");
        return engine->record();
    }

    std::unique_ptr<sim::Modem> modem;
};

TEST_F(SimProfileTest, UnitsWithOtherSerialNumbersAndClocksVaryInThoseLinesAlone) {
    sim::Scenario first, second;
    second.imei = "356938035699999";
    // The second clock starts 40 days plus 3723 s (1 h 2 min 3 s) later, so both the date and the
    // time in the clock answer differ.
    second.clock_start = first.clock_start + 86400 * 40 + 3723;
    const profile::Profile made = profile::MakeProfile("zolv", {RunWith(first), RunWith(second)});
    std::vector<std::string> varying;
    for (const profile::ExpectedAnswer& answer : made.answers) {
        EXPECT_FALSE(answer.any_lines) << answer.command;
        for (const profile::ExpectedLine& line : answer.lines) {
            if (line.rule == profile::LineRule::kVaries) varying.push_back(answer.command);
        }
    }
    // Only AT+CGSN and AT+CCLK? may have a varying line, listed in profile order; the fixed own
    // number and the other settings must all stay kSame.
    EXPECT_EQ(varying, (std::vector<std::string>{"AT+CGSN", "AT+CCLK?"}));
    EXPECT_EQ(made.modem.maker, "Zolv");
    EXPECT_EQ(made.modem.model, "KL-510");
    EXPECT_EQ(made.modem.firmware, "1.00.01");

    // The profile written to the program's folder applies to the next unit of that model.
    std::string error;
    ASSERT_TRUE(profile::SaveNewProfile(home.path(), made, &error)) << error;
    // A second save under a name that already exists is refused.
    EXPECT_FALSE(profile::SaveNewProfile(home.path(), made, &error));
    sim::Scenario third;
    third.imei = "356938035612345";
    // The saved "zolv" profile is picked up for this run from the folder alone, and the third
    // unit's new IMEI is not a difference because that line varies.
    const profile::RunSettingsCheck check =
        profile::CheckRunSettings(RunWith(third), home.path(), "");
    ASSERT_TRUE(check.check);
    EXPECT_EQ(check.check->profile, "zolv");
    EXPECT_TRUE(check.check->differences.empty());
}

// Each fault changes one setting of the simulated modem, and the check must report exactly that
// one difference. Echo-off has no setting line; it is reported under ATE as "echo" against "no
// echo".
TEST_F(SimProfileTest, AModemSetDifferentlyIsFoundAsExactlyThatDifference) {
    // Two good units, so that the serial number and the clock are known to vary.
    sim::Scenario other_unit;
    other_unit.imei = "356938035699999";
    const profile::Profile made = profile::MakeProfile("zolv", {RunWith({}), RunWith(other_unit)});
    struct Case {
        const char* fault;
        const char* command;
        const char* expected;
        const char* got;
    };
    const Case cases[] = {
        {"auto-answer", "AT&V", "S0:000", "S0:001"},
        {"other-smsc", "AT+CSCA?", "\"+15550100000\",145", "\"+447785016005\",145"},
        {"echo-off", "ATE", "echo", "no echo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        sim::Scenario scenario;
        ASSERT_TRUE(sim::SetFault(scenario, c.fault));
        const profile::SettingsCheck check =
            profile::CompareSettings(made, RunWith(scenario).settings_log);
        std::string lines;
        for (const auto& d : check.differences) lines += profile::DifferenceLine(d) + "\n";
        // If the count is wrong, every difference line is printed to show what else was found.
        ASSERT_EQ(check.differences.size(), 1u) << lines;
        EXPECT_EQ(check.differences[0].command, c.command);
        EXPECT_EQ(check.differences[0].expected, c.expected);
        EXPECT_EQ(check.differences[0].got, c.got);
        EXPECT_TRUE(profile::Failed(check));
    }
}

}  // namespace
}  // namespace modemdiag
