// Signals that reach a headless run: each stop request ends it with its log, and a reader that
// goes away early ends nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "tests/gprs/gprs_engine_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::ProgramStart;

ProgramStart DemoRun(const testing_support::TempHome& home) {
    ProgramStart start;
    start.args = {std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag", "run", "--demo", "--home",
                  home.path()};
    start.out_file = home.path() + "/out";
    start.err_file = home.path() + "/err";
    return start;
}

struct StopCase {
    const char* name;
    int signal;
    bool dies_by_it;  // after the log, the signal's own end
};
const StopCase kStopCases[] = {
    {"Interrupt", SIGINT, false},
    {"Terminate", SIGTERM, false},
    {"TheTerminalWentAway", SIGHUP, false},
    {"Quit", SIGQUIT, true},
};

class StopSignalTest : public testing::TestWithParam<StopCase> {};

TEST_P(StopSignalTest, StopsTheRunAndWritesTheLog) {
    const StopCase& c = GetParam();
    // No core file from the quit case.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    testing_support::TempHome home;
    const pid_t program = testing_support::Start(DemoRun(home));
    ASSERT_GT(program, 0);
    ASSERT_TRUE(testing_support::WaitForText(home.path() + "/out", "status: Searching",
                                             std::chrono::seconds(60)))
        << home.Read("out") << home.Read("err");
    kill(program, c.signal);
    const auto ending = testing_support::Finish(program, std::chrono::seconds(60));
    const std::string out = home.Read("out");
    if (c.dies_by_it) {
        EXPECT_FALSE(ending.exited);
        EXPECT_EQ(ending.code, c.signal);
    } else {
        EXPECT_TRUE(ending.exited) << "ended by signal " << ending.code;
        EXPECT_EQ(ending.code, 1) << out;
        EXPECT_NE(out.find("status: Canceled by user ..."), std::string::npos) << out;
    }
    // Nobody is there to answer the window's question: the run says what it does instead.
    const std::string err = home.Read("err");
    EXPECT_EQ(err, "modemdiag run: stopping: the run's log is being written\n");
    ASSERT_EQ(home.LogFiles().size(), 1u) << out << err;
    const std::string log = home.Read("LogTst/" + home.LogFiles()[0]);
    EXPECT_NE(log.find("Check Modem: Pass"), std::string::npos) << log;
}

// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const StopCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, testing::ValuesIn(kStopCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// `modemdiag run ... | head -1`: the reader is gone before the second line.
TEST(StopSignalTest, AReaderThatIsGoneDoesNotEndTheRun) {
    testing_support::TempHome home;
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    close(pipe_fds[0]);
    ProgramStart start = DemoRun(home);
    start.out_fd = pipe_fds[1];
    const pid_t program = testing_support::Start(start);
    close(pipe_fds[1]);
    ASSERT_GT(program, 0);
    const auto ending = testing_support::Finish(program, std::chrono::seconds(120));
    EXPECT_TRUE(ending.exited) << "ended by signal " << ending.code;
    EXPECT_EQ(ending.code, 0);
    ASSERT_EQ(home.LogFiles().size(), 1u) << home.Read("err");
    const std::string log = home.Read("LogTst/" + home.LogFiles()[0]);
    EXPECT_NE(log.find("Short Message: Pass"), std::string::npos) << log;
}

// A file size limit reached while the log is written (`ulimit -f`) fails that write like a full
// disk: the run ends with its failure told and no cut log left, not killed halfway through it.
TEST(StopSignalTest, AFileSizeLimitFailsTheLogWithoutEndingTheProgram) {
    testing_support::TempHome home;
    ProgramStart start = DemoRun(home);
    start.out_file.clear();  // to /dev/null, which no size limit reaches
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 1024;  // less than a log
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const pid_t program = testing_support::Start(start);  // the limit goes with it
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_GT(program, 0);
    const auto ending = testing_support::Finish(program, std::chrono::seconds(120));
    EXPECT_TRUE(ending.exited) << "ended by signal " << ending.code;
    EXPECT_EQ(ending.code, 1);
    EXPECT_TRUE(home.LogFiles().empty());
    EXPECT_NE(home.Read("err").find("Error "), std::string::npos) << home.Read("err");
}

// During a GPRS dial-up that would not end by itself, SIGTERM ends the command at once, hangs up
// the link it may have brought up, writes the run's log and ends the program; no command of the
// run is left behind but the hang-up. (The window runs on Qt's offscreen platform; its screenshot
// tour presses "Start Test".)
struct DialUpStopCase {
    const char* name;
    bool window;
    int exit_code;
};
const DialUpStopCase kDialUpStopCases[] = {
    {"Window", true, 0},
    {"HeadlessRun", false, 1},
};

class DialUpStopSignalTest : public testing::TestWithParam<DialUpStopCase> {};

TEST_P(DialUpStopSignalTest, EndsTheDialUpHangsUpAndEndsTheRunWithItsLog) {
    const DialUpStopCase& c = GetParam();
    testing_support::TempHome home;
    ProgramStart start;
    start.args = {std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag"};
    if (!c.window) start.args.push_back("run");
    for (const char* arg : {"--demo", "--gprs", "--apn", "internet", "--home"}) {
        start.args.push_back(arg);
    }
    start.args.push_back(home.path());
    start.env = {{"QT_QPA_PLATFORM", "offscreen"},
                 {"MODEMDIAG_SCREENSHOT_DIR", home.path() + "/shots"},
                 {"MODEMDIAG_DIAL_CMD", "/bin/sleep 300"}};
    start.out_file = home.path() + "/out";
    start.err_file = home.path() + "/err";
    const pid_t program = testing_support::Start(start);
    ASSERT_GT(program, 0);
    std::vector<pid_t> dial;
    for (int i = 0; i < 1200 && dial.empty(); ++i) {
        usleep(100 * 1000);
        dial = testing_support::ChildrenOf(program);
    }
    ASSERT_EQ(dial.size(), 1u) << home.Read("err");
    kill(program, SIGTERM);
    const auto ending = testing_support::Finish(program, std::chrono::seconds(60));
    EXPECT_TRUE(ending.exited) << "ended by signal " << ending.code;
    EXPECT_EQ(ending.code, c.exit_code) << home.Read("out");
    EXPECT_NE(kill(dial[0], 0), 0) << "the dial-up is still running";
    EXPECT_TRUE(testing_support::WaitForExitLine(home.path() + "/HangupResult.txt"));
    ASSERT_EQ(home.LogFiles().size(), 1u) << home.Read("err");
    const std::string log = home.Read("LogTst/" + home.LogFiles()[0]);
    EXPECT_NE(log.find("Short Message: Pass"), std::string::npos) << log;
}

void PrintTo(const DialUpStopCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Programs, DialUpStopSignalTest, testing::ValuesIn(kDialUpStopCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace modemdiag
