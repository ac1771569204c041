// Twenty consecutive real runs of the program against one simulated modem on a pseudo-terminal:
// each passes, and none leaves a descriptor, a process or a port lock behind. Minutes of real
// time, so it runs only when MODEMDIAG_REALTIME_SOAK is set.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::ChildrenOf;
using testing_support::LockFilesOf;
using testing_support::RunOnLink;
using testing_support::Spawn;
using testing_support::StartSimulator;
using testing_support::TempHome;
using testing_support::WaitFor;

constexpr int kRuns = 20;

std::set<std::string> OpenDescriptors() {
    std::set<std::string> open;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        open.insert(entry.path().filename().string() + " -> " +
                    std::filesystem::read_symlink(entry.path(), ignored).string());
    }
    return open;
}

TEST(RealTimeSoakTest, TwentyRunsInARowAgainstOneSimulatedModemLeaveNothingBehind) {
    if (std::getenv("MODEMDIAG_REALTIME_SOAK") == nullptr) {
        GTEST_SKIP() << "minutes of real time: set MODEMDIAG_REALTIME_SOAK=1 to run it";
    }
    prctl(PR_SET_CHILD_SUBREAPER, 1);  // what the program leaves running comes to this test
    TempHome home;
    const std::string link = home.path() + "/dut";
    const auto descriptors = OpenDescriptors();
    const pid_t modem = StartSimulator(link, {}, home.path() + "/modemsim.out");
    ASSERT_GT(modem, 0) << home.Read("modemsim.out");

    for (int run = 1; run <= kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string output = home.path() + "/run.out";
        const pid_t program = Spawn(RunOnLink(link, home.path()), output);
        ASSERT_GT(program, 0);
        const int status = WaitFor(program, std::chrono::seconds(120));
        ASSERT_EQ(status, 0) << home.Read("run.out");
        EXPECT_EQ(ChildrenOf(getpid()), std::vector<pid_t>{modem});
        EXPECT_TRUE(LockFilesOf(program).empty());
        EXPECT_EQ(OpenDescriptors(), descriptors);
    }
    EXPECT_EQ(home.LogFiles().size(), static_cast<std::size_t>(kRuns));
    kill(modem, SIGTERM);
    EXPECT_EQ(WaitFor(modem, std::chrono::seconds(10)), 0);
    EXPECT_TRUE(ChildrenOf(getpid()).empty());
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

}  // namespace
}  // namespace modemdiag
