// The DUT's device goes away in the middle of a real run: the simulator on its pseudo-terminal
// is stopped while the run waits in a step, as when a USB modem is pulled out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/file_text.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::FileText;
using testing_support::LockFilesOf;
using testing_support::RunOnLink;
using testing_support::Spawn;
using testing_support::StartSimulator;
using testing_support::TempHome;
using testing_support::WaitFor;
using testing_support::WaitForText;

// Processes whose parent is this test: a grandchild left behind by the program comes here once
// the program has ended, because the test takes in orphans.
std::vector<pid_t> ChildrenOfThisTest() { return testing_support::ChildrenOf(getpid()); }

struct LossCase {
    const char* name;
    const char* fault;   // holds the simulated modem in the step
    const char* status;  // the step's status text: the device goes once it shows
    int exit_status;
    const char* code;  // the step's code in the log; none when the run gives up without a log
    // The hunt reopens the port for each rate: a device that goes while the port is closed is
    // met as a failed open, which the hunt keeps silent. Elsewhere the loss is always told.
    bool always_told = true;
};
const LossCase kLossCases[] = {
    {"AtTheHunt", "silent", "status: Connecting UDT ...", 2, nullptr, false},
    {"AtTheRegistrationWait", "searching", "status: Searching and registering to network ...", 1,
     "0031"},
    {"AtTheShortMessage", "sms-lost", "status: Sending SMS to", 1, "0040"},
    {"AtTheSettingsQuery", "no-clip", "status: Query Device Settings ...", 1, "0070"},
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class DeviceLossTest : public testing::TestWithParam<LossCase> {
protected:
    static void SetUpTestSuite() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
};

TEST_P(DeviceLossTest, TheRunEndsByItsTimeOutsWithNothingLeftBehind) {
    const LossCase& c = GetParam();
    TempHome home;
    const std::string link = home.path() + "/dut";
    const pid_t modem = StartSimulator(link, {"--fault", c.fault}, home.path() + "/modemsim.out");
    ASSERT_GT(modem, 0) << home.Read("modemsim.out");
    const std::string output = home.path() + "/run.out";
    const pid_t program = Spawn(RunOnLink(link, home.path()), output);
    ASSERT_GT(program, 0);
    const bool reached = WaitForText(output, c.status, std::chrono::seconds(60));
    kill(modem, SIGTERM);  // the simulator closes its end of the pseudo-terminal
    EXPECT_EQ(WaitFor(modem, std::chrono::seconds(10)), 0);
    ASSERT_TRUE(reached) << FileText(output);

    const int status = WaitFor(program, std::chrono::seconds(150));
    const std::string printed = FileText(output);
    EXPECT_EQ(status, c.exit_status) << printed;
    // Named once, not only through the time-out's code.
    const std::string told = "The modem on COM1 is lost: its port has gone away.";
    const auto at = printed.find(told);
    if (c.always_told) {
        EXPECT_NE(at, std::string::npos) << printed;
    }
    if (at != std::string::npos) {
        EXPECT_EQ(printed.find(told, at + 1), std::string::npos) << printed;
    }
    if (c.code != nullptr) {
        ASSERT_EQ(home.LogFiles().size(), 1u) << printed;
        const std::string log = home.Read("LogTst/" + home.LogFiles()[0]);
        EXPECT_NE(log.find(std::string("\r\n") + c.code + "\r\n"), std::string::npos) << log;
    } else {
        EXPECT_TRUE(home.LogFiles().empty()) << printed;
    }
    EXPECT_TRUE(ChildrenOfThisTest().empty());
    EXPECT_TRUE(LockFilesOf(program).empty());
}

INSTANTIATE_TEST_SUITE_P(DeviceGone, DeviceLossTest, testing::ValuesIn(kLossCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace modemdiag
