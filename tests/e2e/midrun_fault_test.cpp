// The DUT's device goes away in the middle of a real run: the simulator on its pseudo-terminal
// is stopped while the run waits in a step, as when a USB modem is pulled out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WaitForText(const std::string& path, const std::string& text, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ReadText(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Processes whose parent is this test: a grandchild left behind by the program comes here once
// the program has ended, because the test takes in orphans.
std::vector<pid_t> ChildrenOfThisTest() {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent == getpid()) children.push_back(std::stoi(name));
    }
    return children;
}

// Serial-port lock files that name `pid` as their holder.
std::vector<std::string> LockFilesOf(pid_t pid) {
    std::vector<std::string> held;
    for (const char* folder : {"/var/lock", "/run/lock", "/tmp", "/var/tmp"}) {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
            if (entry.path().filename().string().rfind("LCK..", 0) != 0) continue;
            std::istringstream text(ReadText(entry.path()));
            long holder = 0;
            if (text >> holder && holder == pid) held.push_back(entry.path());
        }
    }
    return held;
}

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
    const std::string bin = MODEMDIAG_BINARY_DIR;
    const std::string link = home.path() + "/dut";
    const pid_t modem = Spawn({bin + "/modemsim", "--dut", link, "--fault", c.fault},
                              home.path() + "/modemsim.out");
    ASSERT_GT(modem, 0);
    for (int i = 0; i < 100 && !std::filesystem::exists(link); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(std::filesystem::exists(link));
    const std::string output = home.path() + "/run.out";
    const pid_t program = Spawn({bin + "/modemdiag", "run", "--map", "COM1=" + link, "--port",
                                 "COM1", "--number", "0123456789", "--home", home.path()},
                                output);
    ASSERT_GT(program, 0);
    const bool reached = WaitForText(output, c.status, std::chrono::seconds(60));
    kill(modem, SIGTERM);  // the simulator closes its end of the pseudo-terminal
    EXPECT_EQ(WaitFor(modem, std::chrono::seconds(10)), 0);
    ASSERT_TRUE(reached) << ReadText(output);

    const int status = WaitFor(program, std::chrono::seconds(150));
    const std::string printed = ReadText(output);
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
