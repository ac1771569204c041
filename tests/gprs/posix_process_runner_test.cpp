// The process runner with real processes: started commands and their exit lines, what a command
// inherits, and that nothing is left behind.
#include "gprs/posix_process_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/gprs/gprs_engine_fixture.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::FileText;
using testing_support::TempHome;
using testing_support::WaitForExitLine;

CommandArgs Shell(const std::string& script) { return {"/bin/sh", "-c", script}; }

class PosixProcessRunnerTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder.path() + "/" + name; }

    TempHome folder;
    PosixProcessRunner runner{std::chrono::milliseconds{200}};
};

TEST_F(PosixProcessRunnerTest, AStartedCommandsFileEndsWithItsExitLine) {
    struct Case {
        const char* name;
        std::string script;
        std::string file;
    };
    const Case cases[] = {
        {"Exits", "echo hello; echo oops >&2; exit 3", "hello\noops\n[exit status 3]\n"},
        {"SaysNothing", "true", "[exit status 0]\n"},
        {"LastLineUnfinished", "printf partial", "partial\n[exit status 0]\n"},
        {"Killed", "echo going; kill -9 $$", "going\n[ended by signal 9]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("result.txt");
        ASSERT_TRUE(runner.Start(Shell(c.script), path).Started());
        ASSERT_TRUE(WaitForExitLine(path));
        EXPECT_EQ(FileText(path), c.file);
    }
}

TEST_F(PosixProcessRunnerTest, EachStartHasAFileOfItsOwn) {
    const std::string path = Path("result.txt");
    ASSERT_TRUE(runner.Start(Shell("sleep 1; echo late"), path).Started());
    ASSERT_TRUE(runner.Start(Shell("echo second"), path).Started());
    ASSERT_TRUE(WaitForExitLine(path));
    EXPECT_EQ(FileText(path), "second\n[exit status 0]\n");  // the first writes elsewhere
}

TEST_F(PosixProcessRunnerTest, ACommandThatCannotStartLeavesNoFile) {
    struct Case {
        const char* name;
        CommandArgs args;
        std::string path;
        StartFailure failure;
    };
    const Case cases[] = {
        {"NoSuchProgram", {"/nonexistent/poff"}, Path("result.txt"), StartFailure::kNotStarted},
        {"NoArguments", {}, Path("result.txt"), StartFailure::kNotStarted},
        {"NoSuchFolder", {"/bin/true"}, Path("missing/result.txt"), StartFailure::kOutputFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(Path(""));
        { std::ofstream(Path("result.txt")) << "an old result\n"; }
        EXPECT_EQ(runner.Start(c.args, c.path).failure, c.failure);
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }
}

TEST_F(PosixProcessRunnerTest, RunTellsHowTheCommandEnded) {
    struct Case {
        const char* name;
        std::string script;
        CommandEnd end;
        int exit_code;
    };
    const Case cases[] = {
        {"Success", "exit 0", CommandEnd::kExited, 0},
        {"Failure", "exit 7", CommandEnd::kExited, 7},
        {"Signalled", "kill -TERM $$", CommandEnd::kSignalled, -1},
        {"ClosesItsOutputAndGoesOn", "exec >&- 2>&-; sleep 0.2; exit 4", CommandEnd::kExited, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandResult result = runner.Run(Shell(c.script), std::chrono::seconds{10});
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.exit_code, c.exit_code);
    }
}

// A descriptor of ours without close-on-exec, as a library may leave one, is not the command's.
TEST_F(PosixProcessRunnerTest, CommandsInheritOnlyTheirStandardDescriptors) {
    const int ours = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(ours, 3);
    const std::string listing = "ls /proc/self/fd";
    const std::string path = Path("fds.txt");
    const CommandResult run =
        runner.Run({"/bin/sh", "-c", "exec " + listing}, std::chrono::seconds{10});
    ASSERT_TRUE(runner.Start({"/bin/sh", "-c", "exec " + listing}, path).Started());
    ASSERT_TRUE(WaitForExitLine(path));
    ::close(ours);
    // ls opens one descriptor of its own, the lowest free, to read the folder.
    EXPECT_EQ(run.output, "0\n1\n2\n3\n");
    EXPECT_EQ(FileText(path), "0\n1\n2\n3\n[exit status 0]\n");
}

// The program may ignore SIGPIPE; its commands must not: a reader that stops early ends the
// writer quietly, as in a shell.
TEST_F(PosixProcessRunnerTest, CommandsGetDefaultSignalHandling) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ::sigaction(SIGPIPE, &ignore, &before);
    const std::string script = "yes | head -n 1; echo done";
    const CommandResult run = runner.Run(Shell(script), std::chrono::seconds{10});
    const std::string path = Path("pipe.txt");
    ASSERT_TRUE(runner.Start(Shell(script), path).Started());
    ASSERT_TRUE(WaitForExitLine(path));
    ::sigaction(SIGPIPE, &before, nullptr);
    EXPECT_EQ(run.output, "y\ndone\n");
    EXPECT_EQ(FileText(path), "y\ndone\n[exit status 0]\n");
}

TEST_F(PosixProcessRunnerTest, NoChildIsLeftUnreaped) {
    runner.Run(Shell("echo a"), std::chrono::seconds{10});
    runner.Run(Shell("sleep 10"), std::chrono::milliseconds{100});
    const std::string path = Path("result.txt");
    ASSERT_TRUE(runner.Start(Shell("echo b"), path).Started());
    ASSERT_TRUE(WaitForExitLine(path));
    runner.Start({"/nonexistent/ping"}, path);
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace modemdiag
