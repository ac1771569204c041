// The real program against a simulated modem on a pseudo-terminal that floods the line as a USB
// modem does, at whatever speed the program reads: +CREG and RING storms, NUL bytes, a storm that
// goes on after the run. Each section of the log is lowered to 64 KiB for the floods to pass it
// quickly; the log stays within its bounds, names what it left out, and the run ends with its code.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/bounded_log.h"
#include "runs/log_format.h"
#include "tests/support/child_process.h"
#include "tests/support/file_text.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::FileText;
using testing_support::TempHome;

constexpr std::size_t kBound = 64 * 1024;

struct FloodRunCase {
    const char* name;
    std::vector<std::string> simulator;  // the flood and the faults
    int exit_status;
    const char* status;  // the status line the run ends with
    std::string LogSections::*cut_section;
};
const FloodRunCase kFloodRunCases[] = {
    {"RegistrationStormOfAMegabyte",
     {"--flood", "creg", "--flood-at", "AT+COPS=0", "--flood-bytes", "1048576"},
     0,
     "status: Completed",
     &LogSections::at_log},
    {"RingsWithoutEndFromTheSimQueryOn",
     {"--fault", "no-sim", "--flood", "ring", "--flood-at", "AT+CPIN?"},
     1,
     "status: Fail with error: 0020",
     &LogSections::at_log},
    {"NulBytesInTheSettingsQuery",
     {"--flood", "nul", "--flood-at", "ATI\r", "--flood-bytes", "1048576"},
     0,
     "status: Completed",
     &LogSections::settings_log},
};

class FloodRunTest : public testing::TestWithParam<FloodRunCase> {};

TEST_P(FloodRunTest, TheLogStaysWithinItsBoundsAndTheRunEndsWithItsCode) {
    const FloodRunCase& c = GetParam();
    TempHome home;
    const std::string link = home.path() + "/dut";
    const pid_t modem =
        testing_support::StartSimulator(link, c.simulator, home.path() + "/modemsim.out");
    ASSERT_GT(modem, 0) << home.Read("modemsim.out");
    testing_support::ProgramStart start;
    start.args = testing_support::RunOnLink(link, home.path());
    start.env["MODEMDIAG_LOG_SECTION_BOUND"] = std::to_string(kBound);
    start.out_file = home.path() + "/run.out";
    start.err_to_out = true;
    const pid_t program = testing_support::Start(start);
    ASSERT_GT(program, 0);
    // A storm without end still floods while the program writes its log and ends.
    const testing_support::Ending ending =
        testing_support::Finish(program, std::chrono::seconds(120));
    kill(modem, SIGTERM);
    testing_support::WaitFor(modem, std::chrono::seconds(10));
    const std::string printed = FileText(start.out_file);

    ASSERT_TRUE(ending.exited) << printed;
    EXPECT_EQ(ending.code, c.exit_status) << printed;
    EXPECT_NE(printed.find(c.status), std::string::npos) << printed;
    ASSERT_EQ(home.LogFiles().size(), 1u) << printed;
    const std::string path = home.path() + "/LogTst/" + home.LogFiles()[0];
    // Three sections at their bound, the rest of the report a few KiB.
    EXPECT_LT(std::filesystem::file_size(path), 3 * kBound + 16 * 1024);
    LogSections sections;
    std::string error;
    ASSERT_TRUE(ReadLogSections(FileText(path), &sections, &error)) << error;
    const std::string& cut = sections.*c.cut_section;
    const std::optional<std::uint64_t> not_kept = NotKeptAtEnd(cut);
    ASSERT_TRUE(not_kept.has_value())
        << cut.substr(cut.size() - std::min<std::size_t>(cut.size(), 200));
    EXPECT_GT(*not_kept, 0u);
    EXPECT_EQ(cut.find("[... "), kBound + 2);  // the line right after the bound's last byte
}

void PrintTo(const FloodRunCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Floods, FloodRunTest, testing::ValuesIn(kFloodRunCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace modemdiag
