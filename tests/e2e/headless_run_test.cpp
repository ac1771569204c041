// The real program against the simulator on a pseudo-terminal, in real time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_home.h"

extern char** environ;

namespace modemdiag {
namespace {

pid_t Spawn(const std::vector<std::string>& args, const std::string& output) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The child's exit status, or -1 when it did not end within `limit`.
int WaitFor(pid_t pid, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

TEST(HeadlessRunTest, APassingRunAgainstTheSimulatorOnAPseudoTerminal) {
    testing_support::TempHome home;
    const std::string bin = MODEMDIAG_BINARY_DIR;
    const std::string link = home.path() + "/dut";
    const pid_t modem = Spawn({bin + "/modemsim", "--dut", link}, home.path() + "/modemsim.out");
    ASSERT_GT(modem, 0);
    for (int i = 0; i < 100 && !std::filesystem::exists(link); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(std::filesystem::exists(link));
    const pid_t program = Spawn({bin + "/modemdiag", "run", "--map", "COM1=" + link, "--port",
                                 "COM1", "--number", "0123456789", "--home", home.path()},
                                home.path() + "/run.out");
    ASSERT_GT(program, 0);
    const int status = WaitFor(program, std::chrono::seconds(120));
    kill(modem, SIGTERM);
    WaitFor(modem, std::chrono::seconds(10));
    const std::string output = home.Read("run.out");
    EXPECT_EQ(status, 0) << output;
    ASSERT_EQ(home.LogFiles().size(), 1u) << output;
    const std::string log = home.Read("LogTst/" + home.LogFiles()[0]);
    EXPECT_NE(log.find("Check Modem: Pass\r\nSIM Detection: Pass\r\nRegistration: Pass\r\n"
                       "Signal Strength: Pass\r\nShort Message: Pass\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(output.find("status: Completed"), std::string::npos);
}

}  // namespace
}  // namespace modemdiag
