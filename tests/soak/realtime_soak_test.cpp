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
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::Spawn;
using testing_support::TempHome;
using testing_support::WaitFor;

constexpr int kRuns = 20;

// Each open descriptor of this process, as "number -> target". The sets taken before and after the
// runs are compared to find leaks.
std::set<std::string> OpenDescriptors() {
    std::set<std::string> open;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        open.insert(entry.path().filename().string() + " -> " +
                    std::filesystem::read_symlink(entry.path(), ignored).string());
    }
    return open;
}

// Scans /proc for processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Only numeric entries in /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The name field is in parentheses and may itself contain spaces or ')'. So the last ')'
        // marks where the fixed fields begin.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        // Skips ") "; the state letter and then the parent pid follow.
        std::istringstream fields(line.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        fields >> state >> ppid;
        if (ppid == parent) children.push_back(std::stoi(name));
    }
    return children;
}

// Serial-port lock files in the lock folders that name `pid` as their holder.
std::vector<std::string> LockFilesOf(pid_t pid) {
    std::vector<std::string> held;
    // A missing folder leaves the error code set and gives an empty iteration, so it is skipped.
    for (const char* folder : {"/var/lock", "/run/lock", "/tmp", "/var/tmp"}) {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
            // A prefix test: rfind starting at position 0 matches only at the start of the name.
            if (entry.path().filename().string().rfind("LCK..", 0) != 0) continue;
            std::ifstream text(entry.path());
            long holder = 0;
            // A lock file is read as a leading decimal pid. Files that do not start with a number
            // are ignored.
            if (text >> holder && holder == pid) held.push_back(entry.path());
        }
    }
    return held;
}

TEST(RealTimeSoakTest, TwentyRunsInARowAgainstOneSimulatedModemLeaveNothingBehind) {
    if (std::getenv("MODEMDIAG_REALTIME_SOAK") == nullptr) {
        GTEST_SKIP() << "minutes of real time: set MODEMDIAG_REALTIME_SOAK=1 to run it";
    }
    // Descendants orphaned by the program are re-parented to this test, so ChildrenOf(getpid())
    // also catches what a run leaves behind.
    prctl(PR_SET_CHILD_SUBREAPER, 1);  // what the program leaves running comes to this test
    TempHome home;
    const std::string bin = MODEMDIAG_BINARY_DIR;
    const std::string link = home.path() + "/dut";
    // The baseline, taken before modemsim or any run is started.
    const auto descriptors = OpenDescriptors();
    const pid_t modem = Spawn({bin + "/modemsim", "--dut", link}, home.path() + "/modemsim.out");
    ASSERT_GT(modem, 0);
    // Waits up to 100 × 50 ms, about 5 s, for modemsim to create its link.
    for (int i = 0; i < 100 && !std::filesystem::exists(link); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(std::filesystem::exists(link));

    for (int run = 1; run <= kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string output = home.path() + "/run.out";
        // Each run maps COM1 to the simulated modem's link and writes into the same home.
        const pid_t program = Spawn({bin + "/modemdiag", "run", "--map", "COM1=" + link, "--port",
                                     "COM1", "--number", "0123456789", "--home", home.path()},
                                    output);
        ASSERT_GT(program, 0);
        // Waits at most 120 s; the run must exit with status 0.
        const int status = WaitFor(program, std::chrono::seconds(120));
        ASSERT_EQ(status, 0) << home.Read("run.out");
        // After each run, modemsim must be this test's only child.
        EXPECT_EQ(ChildrenOf(getpid()), std::vector<pid_t>{modem});
        // No lock file may still name the finished program's pid.
        EXPECT_TRUE(LockFilesOf(program).empty());
        EXPECT_EQ(OpenDescriptors(), descriptors);
    }
    // One log file per run, since the runs share the home.
    EXPECT_EQ(home.LogFiles().size(), static_cast<std::size_t>(kRuns));
    kill(modem, SIGTERM);
    // modemsim must exit with status 0 on SIGTERM.
    EXPECT_EQ(WaitFor(modem, std::chrono::seconds(10)), 0);
    // Once modemsim is gone, nothing else may remain as a child of this test.
    EXPECT_TRUE(ChildrenOf(getpid()).empty());
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

}  // namespace
}  // namespace modemdiag
