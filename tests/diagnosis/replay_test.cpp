// A mailed log played back: the run on the desk ends as the customer's did.
#include "sim/replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "diagnosis/diagnosis.h"
#include "diagnosis/log_sections.h"
#include "runs/run_halted.h"
#include "sim/modem.h"
#include "sim/replay_modem.h"
#include "sim/scenario.h"
#include "tests/support/engine_fixture.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;

// These show only in a run with the data call.
const std::set<std::string> kCallFaults = {
    "carrier-always-on", "carrier-never-on", "no-ring",       "no-connect",
    "data-lost",         "escape-ignored",   "hangup-ignored"};

struct Ending {
    std::string status;  // the status line the run ended with
    std::string codes;
    std::string results;  // the log's Test Result section
    std::string report;
};

std::string ResultSection(const std::string& report) {
    const auto from = report.find("     Test Result");
    const auto to = report.find("     AT Commands Log");
    if (from == std::string::npos || to == std::string::npos) return "?";
    return report.substr(from, to - from);
}

std::string WithLfLineEnds(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

std::string Causes(const std::vector<diagnosis::Diagnosis>& diagnoses) {
    std::string text;
    for (const diagnosis::Diagnosis& d : diagnoses) text += d.code + ": " + d.cause + "\n";
    return text;
}

struct RoundTripCase {
    std::string name;
    sim::Scenario scenario;
    bool lf_line_ends;
    bool csd = false;
};

class ReplayRoundTripTest : public EngineTest, public testing::WithParamInterface<RoundTripCase> {
protected:
    ReplayRoundTripTest() {
        std::filesystem::copy_file(std::string(MODEMDIAG_SOURCE_DIR) + "/data/LogSet/Set0.txt",
                                   home.path() + "/LogSet/Set0.txt",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    Ending RunToEnd() {
        const std::size_t reports = results.size();
        StartRun();
        loop.AdvanceUntil([&] { return RunEnded() || RunHalted(*engine); }, Millis{300000});
        if (!RunEnded()) engine->btnTest_Click();
        Ending ending{form().lblStatus.Caption, run().sErrorCodes, "", ""};
        if (results.size() > reports) {
            ending.report = results.back().second;
            ending.results = ResultSection(ending.report);
        }
        return ending;
    }
    ~ReplayRoundTripTest() override {
        if (HasFailure() && modem) std::cerr << modem->Transcript();
    }
    // A second modem on a network of its own, to call the DUT when "CSD Test" is ticked.
    void PlugCd(const std::shared_ptr<sim::Network>& network) {
        cd_modem.reset();
        cd_modem = std::make_unique<sim::Modem>(loop, cd_line,
                                                sim::Scenario{.own_number = "0987654321"}, network);
    }
    std::unique_ptr<sim::Modem> modem;
    std::unique_ptr<sim::Modem> cd_modem;
    std::unique_ptr<sim::ReplayModem> replay;
};

TEST_P(ReplayRoundTripTest, EndsWithTheSameVerdictsAndCodes) {
    const RoundTripCase& c = GetParam();
    sim::Scenario scenario = c.scenario;
    scenario.own_number = "0123456789";
    const auto network = std::make_shared<sim::Network>(loop);
    modem = std::make_unique<sim::Modem>(loop, dut_line, scenario, network);
    PlugCd(network);
    form().chkCSD.Value = c.csd ? 1 : 0;
    const Ending first = RunToEnd();
    ASSERT_FALSE(first.report.empty()) << first.status;
    if (c.csd) {
        ASSERT_EQ(first.results.find("CSD: Not tested"), std::string::npos);
    }
    modem.reset();

    sim::ReplayScript script;
    std::string error;
    const std::string log = c.lf_line_ends ? WithLfLineEnds(first.report) : first.report;
    // The log alone says why, as the run itself did.
    diagnosis::LogSections sections;
    ASSERT_TRUE(diagnosis::ReadLogSections(log, &sections, &error)) << error;
    EXPECT_EQ(Causes(diagnosis::Diagnose(diagnosis::RecordOfLog(sections))),
              Causes(diagnosis::Diagnose(diagnosis::RecordOf(*engine))));
    ASSERT_TRUE(sim::ReadReplayLog(log, &script, &error)) << error;
    EXPECT_EQ(script.csd_tested, c.csd);
    replay = std::make_unique<sim::ReplayModem>(loop, dut_line, script);
    PlugCd(std::make_shared<sim::Network>(loop));  // the customer's DUT is on no network here
    const Ending second = RunToEnd();

    EXPECT_EQ(second.status, first.status);
    EXPECT_EQ(second.codes, first.codes);
    EXPECT_EQ(second.results, first.results);
    if (HasFailure()) std::cerr << "--- the first run's log ---\n" << first.report;
    EXPECT_GT(replay->Played(), 0u);
}

std::vector<RoundTripCase> RoundTripCases() {
    std::vector<RoundTripCase> cases;
    for (bool lf : {false, true}) {
        const std::string ends = lf ? "_LfLineEnds" : "";
        cases.push_back({"passing" + ends, {}, lf});
        cases.push_back({"rate-9600" + ends, {.rate = 9600}, lf});
        cases.push_back({"passing-with-call" + ends, {}, lf, true});
        for (const std::string& fault : sim::FaultNames()) {
            if (fault == "silent") continue;
            sim::Scenario scenario;
            sim::SetFault(scenario, fault);
            cases.push_back({fault + ends, scenario, lf, kCallFaults.count(fault) != 0});
        }
    }
    return cases;
}

std::string CaseName(const testing::TestParamInfo<RoundTripCase>& param_info) {
    std::string name;
    bool upper = true;
    for (char c : param_info.param.name) {
        if (c == '-') {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Faults, ReplayRoundTripTest, testing::ValuesIn(RoundTripCases()),
                         CaseName);

TEST(ReplayRoundTripCoverageTest, EveryCallFaultIsAFaultOfTheSimulator) {
    const auto names = sim::FaultNames();
    for (const std::string& fault : kCallFaults) {
        EXPECT_NE(std::find(names.begin(), names.end(), fault), names.end()) << fault;
    }
}

class ReplaySilenceTest : public EngineTest {};

TEST_F(ReplaySilenceTest, ALogWithNothingReceivedFindsNoModemAgain) {
    const std::string dashes(50, '-');
    const auto header = [&](const char* title) {
        return dashes + "\r\n     " + title + "\r\n" + dashes + "\r\n";
    };
    const std::string log = "2008-05-21 14:30:07\r\n\r\n" + header("Device Information") +
                            "IMEI No.: \r\nFW.Ver: \r\nOperator: \r\nSignal: \r\n\rSIM No.: "
                            "0123456789\r\nAPN: \r\nUser Name: \r\nPassword: \r\n\r\n\r\n" +
                            header("Test Result") +
                            "Check Modem: Not tested\r\nSIM Detection: Not tested\r\n"
                            "Registration: Not tested\r\nSignal Strength: Not tested\r\n"
                            "Short Message: Not tested\r\nCSD: Not tested\r\n"
                            "Data transfer: Not tested\r\nGPRS: Not tested\r\n\r\n\r\n" +
                            header("AT Commands Log") + "\r\n\r\n" + header("GPRS Test Result") +
                            "\r\n\r\n" + header("Modem Settings") + "\r\n\r\n" +
                            header("Error code") + "\r\n\r\n---------- End ----------\r\n";
    sim::ReplayScript script;
    std::string error;
    ASSERT_TRUE(sim::ReadReplayLog(log, &script, &error)) << error;
    EXPECT_TRUE(script.exchanges.empty());
    sim::ReplayModem replay(loop, dut_line, script);
    StartRun();
    loop.AdvanceUntil([&] { return RunEnded(); }, Millis{60000});
    EXPECT_TRUE(RunEnded());
    EXPECT_TRUE(results.empty());  // given up as unreachable: no log
}

TEST(ReplayLogTest, RefusesWhatIsNotOneOfOurLogs) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"Empty", "", "date and time"},
        {"SomeOtherText", "Dear support,\r\nmy modem fails.\r\n", "date and time"},
        {"CutAfterTheHeader",
         "2008-05-21 14:30:07\r\n\r\n" + std::string(50, '-') + "\r\n     Device Information\r\n" +
             std::string(50, '-') + "\r\nIMEI No.: 1\r\n",
         "\"Test Result\" section is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::ReplayScript script;
        std::string error;
        EXPECT_FALSE(sim::ReadReplayLog(c.text, &script, &error));
        EXPECT_NE(error.find("not a test log of this program"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace modemdiag
