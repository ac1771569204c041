// The process runner with real processes: started commands and their exit lines, what a command
// inherits, and that nothing is left behind.
#include "gprs/posix_process_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "gprs/gprs_verdicts.h"
#include "gprs/posix_process_support.h"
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

// True once `pid` is gone (or a zombie nobody here may reap), within a few seconds.
bool Ends(pid_t pid) {
    for (int i = 0; i < 500; ++i) {
        const std::string stat = FileText("/proc/" + std::to_string(pid) + "/stat");
        const auto state_at = stat.rfind(") ");
        if (stat.empty() || (state_at != std::string::npos && stat[state_at + 2] == 'Z')) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    return false;
}

// Looks at a command without waiting until it is over; false when it is not within seconds.
bool LookUntilOver(RunningCommand& command) {
    for (int i = 0; i < 1000; ++i) {
        if (command.Over()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
    }
    return false;
}

// Looked at now and then, as the loop looks at the dial-up, a command ends as it does for a
// caller that waits for it.
TEST_F(PosixProcessRunnerTest, ACommandLookedAtNowAndThenEndsAsOneWaitedFor) {
    struct Case {
        const char* name;
        std::string script;
        std::chrono::milliseconds bound;
        CommandEnd end;
        std::string output;
    };
    const Case cases[] = {
        {"Exits", "echo up; exit 3", std::chrono::seconds{10}, CommandEnd::kExited, "up\n"},
        {"PastItsBound", "echo before; sleep 10; echo after", std::chrono::milliseconds{100},
         CommandEnd::kTimedOut, "before\n"},
        {"LeavesAChildOnTheOutput", "echo before; (sleep 10; echo after) &",
         std::chrono::milliseconds{300}, CommandEnd::kTimedOut, "before\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<RunningCommand> looked_at = runner.Begin(Shell(c.script), c.bound);
        ASSERT_TRUE(LookUntilOver(*looked_at));
        const CommandResult waited_for = runner.Run(Shell(c.script), c.bound);
        for (const CommandResult& result : {looked_at->Result(), waited_for}) {
            EXPECT_EQ(result.end, c.end);
            EXPECT_EQ(result.output, c.output);
        }
    }
}

// A stop ends the command at once rather than at its bound, with everything it runs, and keeps
// what it wrote so far; so does the command's end with its owner.
TEST_F(PosixProcessRunnerTest, AStoppedCommandEndsAtOnceWithItsOutputSoFar) {
    for (const bool by_owner : {false, true}) {
        SCOPED_TRACE(by_owner ? "its owner goes" : "stopped");
        std::unique_ptr<RunningCommand> command =
            runner.Begin(Shell("sleep 300 & echo $$ $!; wait"), std::chrono::seconds{600});
        for (int i = 0; i < 500 && !command->Result().output.ends_with("\n"); ++i) {
            EXPECT_FALSE(command->Over());
            std::this_thread::sleep_for(std::chrono::milliseconds{10});
        }
        const std::string said = command->Result().output;
        pid_t shell = 0, child = 0;
        ASSERT_EQ(std::sscanf(said.c_str(), "%d %d", &shell, &child), 2) << said;
        if (by_owner) {
            command.reset();
        } else {
            command->Stop();
            EXPECT_TRUE(command->Over());
            EXPECT_EQ(command->Result().end, CommandEnd::kStopped);
            EXPECT_EQ(command->Result().output, said);
        }
        EXPECT_TRUE(Ends(shell));
        EXPECT_TRUE(Ends(child));
    }
}

// A reader of the program's output, a shell's $(...) for one, must see its end when the program
// ends, not when a ping it started ends.
TEST_F(PosixProcessRunnerTest, AStartedCommandHoldsNoneOfTheProgramsOutput) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const int saved_out = ::dup(STDOUT_FILENO);
    const int saved_err = ::dup(STDERR_FILENO);
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::dup2(pipe_ends[1], STDERR_FILENO);
    ::close(pipe_ends[1]);
    const StartResult started = runner.Start(Shell("exec sleep 300"), Path("ping.txt"));
    ::dup2(saved_out, STDOUT_FILENO);
    ::dup2(saved_err, STDERR_FILENO);
    ::close(saved_out);
    ::close(saved_err);
    ASSERT_TRUE(started.Started());
    pollfd watch{pipe_ends[0], POLLIN, 0};
    ASSERT_EQ(::poll(&watch, 1, 5000), 1);  // the end of the output, not a time-out
    char byte;
    EXPECT_EQ(::read(pipe_ends[0], &byte, 1), 0);
    ::close(pipe_ends[0]);
    runner.EndStartedCommands();
}

// The program's end ends the commands it started in the background, but for a hang-up, which
// must be let take its link down.
TEST_F(PosixProcessRunnerTest, StartedCommandsEndWithTheirRunnerButDetachedOnesFinish) {
    for (const bool detached : {false, true}) {
        SCOPED_TRACE(detached ? "detached" : "started");
        const std::string path = Path("command.txt");
        const CommandArgs script = Shell("echo $$; sleep 1; echo done");
        {
            PosixProcessRunner own;
            const StartResult started =
                detached ? own.StartDetached(script, path) : own.Start(script, path);
            ASSERT_TRUE(started.Started());
            for (int i = 0; i < 500 && FileText(path).empty(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds{10});
            }
        }
        const pid_t command = std::atoi(FileText(path).c_str());
        ASSERT_GT(command, 0);
        EXPECT_TRUE(Ends(command));
        EXPECT_EQ(FileText(path).find("done\n") != std::string::npos, detached) << FileText(path);
    }
}

// System programs live in /usr/sbin and /sbin, which an ordinary user's PATH lacks.
TEST(FindProgramTest, LooksInTheSystemFoldersAfterPath) {
    const char* saved = std::getenv("PATH");
    const std::string before = saved != nullptr ? saved : "";
    ::setenv("PATH", "/nonexistent", 1);
    const auto found = posix::FindProgram("ldconfig");  // in /usr/sbin or /sbin on Debian
    ::setenv("PATH", before.c_str(), 1);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->ends_with("sbin/ldconfig")) << *found;
    int error = 0;
    EXPECT_FALSE(posix::FindProgram("no-such-program-here", &error));
    EXPECT_EQ(error, ENOENT);
}

// The real ping, bound to an interface that does not exist, does not answer: a ping over a link
// that is not up never passes.
TEST_F(PosixProcessRunnerTest, TheRealPingBoundToAMissingInterfaceFails) {
    if (!posix::FindProgram("ping")) GTEST_SKIP() << "iputils-ping is not installed";
    const CommandResult result = runner.Run(
        {"ping", "-c", "1", "-W", "1", "-I", "nosuchppp9", "127.0.0.1"}, std::chrono::seconds{20});
    EXPECT_EQ(result.end, CommandEnd::kExited);
    EXPECT_NE(result.exit_code, 0);
    EXPECT_FALSE(PingGotReply(result.output + ExitLine(true, result.exit_code))) << result.output;
}

}  // namespace
}  // namespace modemdiag
