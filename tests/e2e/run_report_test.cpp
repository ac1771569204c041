// What the headless run prints and the exit status it earns, on the engine in virtual time.
#include "app/headless/run_report.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/modem.h"
#include "sim/scenario.h"
#include "tests/support/engine_fixture.h"

namespace modemdiag {
namespace {

using app::RunEvent;
using testing_support::EngineTest;

// A modem that answers at once: every status text lives for less than a millisecond.
sim::Scenario Immediate(sim::Scenario scenario) {
    scenario.own_number = "0123456789";
    scenario.latency = Millis{0};
    scenario.search_time = Millis{0};
    scenario.sms_delay = Millis{0};
    return scenario;
}

class RunReportTest : public EngineTest {
protected:
    // Runs against `scenario` to the end and returns what the headless run would print.
    std::vector<std::string> PrintedLines(const sim::Scenario& scenario) {
        modem = std::make_unique<sim::Modem>(loop, dut_line, Immediate(scenario));
        std::vector<std::string> lines;
        app::RunWatch watch(*engine, [&](const RunEvent& event) {
            lines.push_back(event.kind == RunEvent::Kind::kStatus ? "status: " + event.text
                                                                  : event.row + " " + event.text);
        });
        StartRun();
        EXPECT_TRUE(loop.AdvanceUntil([&] { return RunEnded(); }, Millis{180000}));
        raised = engine->record().codes;
        return lines;
    }
    ~RunReportTest() override {
        if (HasFailure() && modem) std::cerr << modem->Transcript();
    }
    std::unique_ptr<sim::Modem> modem;
    std::vector<std::string> raised;
};

TEST_F(RunReportTest, APassingRunShowsEveryStatusTextAndVerdictInOrder) {
    const std::vector<std::string> expected = {
        "status: Connecting UDT ...", "status: Checking communication between PC and modem ...",
        "Check Modem: Pass",          "status: Checking SIM Card ...",
        "SIM Detection: Pass",        "status: Searching and registering to network ...",
        "Registration: Pass",         "status: Checking signal strength ...",
        "Signal Strength: Pass",      "status: Sending SMS to 0123456789 ...",
        "Short Message: Pass",        "status: Query Device Settings ...",
        "status: Save Settings ...",  "Modem Settings: Pass",
        "status: Completed",
    };
    EXPECT_EQ(PrintedLines({}), expected);
    EXPECT_TRUE(raised.empty());
}

TEST_F(RunReportTest, AFailingRunShowsItsErrorCodeBeforeTheRunsEnd) {
    const std::vector<std::string> lines =
        PrintedLines({.registration = sim::Registration::kRoaming});
    ASSERT_GE(lines.size(), 3u);
    const std::vector<std::string> last(lines.end() - 3, lines.end());
    EXPECT_EQ(last,
              (std::vector<std::string>{"Registration: Fail", "status: Test fail: Error 0031 ...",
                                        "status: Fail with error: 0031"}));
}

TEST_F(RunReportTest, TheBlinkerRepeatsNoLineAndTheResetOfARowIsNotAVerdict) {
    std::vector<std::string> lines;
    app::RunWatch watch(*engine, [&](const RunEvent& event) { lines.push_back(event.text); });
    IssueStep("bSIM");
    Advance(Millis{2000});  // the blinker's gap, and the text back
    ASSERT_EQ(form().lblStatus.Caption, "Checking SIM Card ...");
    IssueStep("bSIM");  // the same text again
    ModemSends("\r\n+CPIN: READY\r\n\r\nOK\r\n");
    StartRun();  // the rows go back to "..."
    EXPECT_EQ(lines, (std::vector<std::string>{"Checking SIM Card ...", "Pass",
                                               "Searching and registering to network ...",
                                               "Connecting UDT ..."}));
}

// How a run ended: the rows that failed, the codes, and what became of the log.
struct Ending {
    bool logged = true;
    bool saved = true;
    bool stopped = false;
    bool completed = true;  // the settings query, the last step, passed
    std::vector<std::size_t> failed_rows;
    std::vector<std::string> codes;
};

struct ExitCase {
    const char* name;
    Ending end;
    int status;
};
const ExitCase kExitCases[] = {
    {"Passed", {}, 0},
    {"NoLogTheModemWasNotReached", {.logged = false, .saved = false, .completed = false}, 2},
    {"ErrorCodes", {.completed = false, .failed_rows = {2}, .codes = {"0031"}}, 1},
    {"AFailedRowWithoutACode", {.failed_rows = {6}}, 1},
    {"ACodeOnARowThatWentOn", {.codes = {"0040"}}, 1},
    {"Stopped", {.stopped = true, .completed = false}, 1},
    {"LogNotSaved", {.saved = false}, 1},
};

RunRecord RecordOf(const Ending& end) {
    RunRecord record;
    record.log.written = end.logged;
    record.log.saved = end.saved;
    record.stopped = end.stopped;
    if (end.completed) record.steps[kResultRows - 1].verdict = Verdict::kPass;
    for (std::size_t row : end.failed_rows) record.steps[row].verdict = Verdict::kFail;
    record.codes = end.codes;
    return record;
}

class RunExitStatusTest : public testing::TestWithParam<ExitCase> {};

TEST_P(RunExitStatusTest, FollowsTheRunsEnd) {
    EXPECT_EQ(RunExitStatus(RecordOf(GetParam().end)), GetParam().status);
}
// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const ExitCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Ends, RunExitStatusTest, testing::ValuesIn(kExitCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace modemdiag
