// A run against every fault of the simulated modem, echo on and off, played back from its log:
// the run on the desk ends as the customer's did.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "diagnosis/diagnosis.h"
#include "runs/log_format.h"
#include "engine/run_halted.h"
#include "sim/modem.h"
#include "sim/replay.h"
#include "sim/replay_modem.h"
#include "sim/scenario.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/file_text.h"
#include "tests/support/logged_record.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;

// These show only in a run with the data call.
const std::set<std::string> kCallFaults = {
    "carrier-always-on", "carrier-never-on", "no-ring",       "no-connect",
    "data-lost",         "escape-ignored",   "hangup-ignored"};

// Faults whose run cannot be played back, and why.
const std::map<std::string, std::string> kNotReplayable = {
    {"silent",
     "the run finds no modem and writes no log; ReplaySilenceTest plays a log that holds nothing"},
};

struct Ending {
    std::string status;  // the status line the run ended with
    std::string codes;
    std::string labels;   // every result label's caption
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

// The log without and with the reply that ended the settings query: older logs lack it, newer
// ones keep it at the end of the Modem Settings section. A query that did not end on it (0070)
// has one form only.
std::vector<std::pair<std::string, std::string>> LogForms(const std::string& report, bool completed,
                                                          bool echo_off) {
    const std::string dashes(50, '-');
    const std::size_t from = report.find("     Modem Settings\r\n" + dashes + "\r\n");
    const std::size_t to = report.find("\r\n\r\n" + dashes + "\r\n     Error code");
    if (from == std::string::npos || to == std::string::npos || !completed) {
        return {{"as logged", report}};
    }
    const std::size_t clip = report.rfind("+CLIP: 1", to);
    std::size_t cut = to;
    if (clip != std::string::npos && clip > from) {
        cut = report.rfind(echo_off ? "\r\n" : "AT+CLIP?\r", clip);
    }
    const std::string old_form = report.substr(0, cut) + report.substr(to);
    const std::string final_reply =
        std::string(echo_off ? "" : "AT+CLIP?\r") + "\r\n+CLIP: 1,1\r\n\r\nOK\r\n";
    return {
        {"without the query's last reply", old_form},
        {"with the query's last reply", report.substr(0, cut) + final_reply + report.substr(to)}};
}

struct RoundTripCase {
    std::string name;
    sim::Scenario scenario;
    bool lf_line_ends;
    bool csd = false;
    bool lte = false;  // the operator's registration options
    bool roaming_ok = false;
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
        Ending ending{form().lblStatus.Caption, run().sErrorCodes, "", "", ""};
        for (const Label* label : form().ResultLabels()) ending.labels += label->Caption + "|";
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
    form().chkLTE.Value = c.lte ? 1 : 0;
    form().chkRoaming.Value = c.roaming_ok ? 1 : 0;
    const Ending first = RunToEnd();
    ASSERT_FALSE(first.report.empty()) << first.status;
    if (c.csd) {
        ASSERT_EQ(first.results.find("CSD: Not tested"), std::string::npos);
    }
    modem.reset();

    std::string error;
    // The log alone says why, as the run itself did.
    LogSections sections;
    const std::string logged = c.lf_line_ends ? WithLfLineEnds(first.report) : first.report;
    ASSERT_TRUE(ReadLogSections(logged, &sections, &error)) << error;
    EXPECT_EQ(Causes(diagnosis::Diagnose(RecordOfLog(sections))), Causes(engine->diagnoses()));
    // The log is the run's record written out: read back, it is that record again.
    EXPECT_EQ(testing_support::FileText(results.back().first), first.report + "\r\n");
    EXPECT_EQ(testing_support::LoggedPart(RecordOfLog(sections)),
              testing_support::LoggedPart(engine->record()));

    for (const auto& [form_name, report] :
         LogForms(first.report, first.status == "Completed", c.scenario.echo_off)) {
        SCOPED_TRACE(form_name);
        const std::string log = c.lf_line_ends ? WithLfLineEnds(report) : report;
        sim::ReplayScript script;
        ASSERT_TRUE(sim::ReadReplayLog(log, &script, &error)) << error;
        EXPECT_EQ(script.csd_tested, c.csd);
        EXPECT_EQ(script.echoed, !c.scenario.echo_off);
        // The replayed run ticks the options the log shows, as the program's replay does.
        EXPECT_EQ(script.lte, c.lte);
        EXPECT_EQ(script.roaming_ok, c.roaming_ok);
        form().chkLTE.Value = script.lte ? 1 : 0;
        form().chkRoaming.Value = script.roaming_ok ? 1 : 0;
        replay.reset();
        replay = std::make_unique<sim::ReplayModem>(loop, dut_line, script);
        PlugCd(std::make_shared<sim::Network>(loop));  // the customer's DUT is on no network here
        const Ending second = RunToEnd();

        EXPECT_EQ(second.status, first.status);
        EXPECT_EQ(second.codes, first.codes);
        EXPECT_EQ(second.labels, first.labels);
        EXPECT_EQ(second.results, first.results);
        EXPECT_GT(replay->Played(), 0u);
        if (HasFailure()) {
            std::cerr << "--- the log played ---\n"
                      << log << "--- the replay's log ---\n"
                      << second.report;
            return;
        }
    }
}

std::vector<RoundTripCase> RoundTripCases() {
    std::vector<RoundTripCase> cases;
    for (bool lf : {false, true}) {
        for (bool echo_off : {false, true}) {
            const std::string suffix =
                std::string(echo_off ? "_EchoOff" : "") + (lf ? "_LfLineEnds" : "");
            const auto add = [&](const std::string& name, sim::Scenario scenario, bool csd,
                                 bool lte = false, bool roaming_ok = false) {
                scenario.echo_off = echo_off;
                cases.push_back({name + suffix, std::move(scenario), lf, csd, lte, roaming_ok});
            };
            add("passing", {}, false);
            add("lte-only-with-lte", {.lte_only = true}, false, true);
            add("roaming-allowed", {.registration = sim::Registration::kRoaming}, false, false,
                true);
            add("rate-9600", {.rate = 9600}, false);
            add("passing-with-call", {}, true);
            for (const std::string& fault : sim::FaultNames()) {
                // Every case runs both with and without it.
                if (fault == "echo-off" || kNotReplayable.count(fault) != 0) continue;
                sim::Scenario scenario;
                sim::SetFault(scenario, fault);
                add(fault, scenario, kCallFaults.count(fault) != 0);
            }
        }
    }
    return cases;
}

// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const RoundTripCase& row, std::ostream* os) { *os << row.name; }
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

TEST(ReplayRoundTripCoverageTest, EveryNamedFaultIsAFaultOfTheSimulator) {
    const auto names = sim::FaultNames();
    std::vector<std::string> named(kCallFaults.begin(), kCallFaults.end());
    for (const auto& [fault, why] : kNotReplayable) named.push_back(fault);
    named.push_back("echo-off");
    for (const std::string& fault : named) {
        EXPECT_NE(std::find(names.begin(), names.end(), fault), names.end()) << fault;
    }
}

}  // namespace
}  // namespace modemdiag
