// The console command runner with real processes: what it captures, its boxes, its time bound.
#include "gprs/dos_outputs.h"

#include <gtest/gtest.h>

#include <string>

#include "gprs/posix_process_runner.h"
#include "tests/support/recording_dialogs.h"

namespace modemdiag {
namespace {

using testing_support::RecordingDialogs;

// Wraps a script in /bin/sh -c, so a case can use shell features while ExecuteCommand itself
// passes arguments straight to the program.
CommandArgs Shell(const std::string& script) { return {"/bin/sh", "-c", script}; }

// Forty lines, every other one on standard error, each written on its own: 600 bytes.
std::string Interleaved() {
    std::string text;
    for (int i = 0; i < 40; ++i) {
        // Even i goes to standard output and odd i to standard error, matching the shell loop's i
        // % 2 over 100 to 139.
        text += (i % 2 == 0 ? "out " : "err ") + std::to_string(100 + i) + " ..........\n";
    }
    return text;
}

class DosOutputsTest : public testing::Test {
protected:
    RecordingDialogs dialogs;
    PosixProcessRunner runner{std::chrono::milliseconds{200}};
    DOSOutputs dos{dialogs, &runner};
};

TEST_F(DosOutputsTest, CapturesBothStreamsInTheOrderWritten) {
    struct Case {
        const char* name;
        std::string script;
        std::string output;
        int exit_code;
    };
    // The NUL case needs the output kept as bytes, three of them, not cut at the NUL. The exit 3
    // case needs the output kept despite the failure.
    const Case cases[] = {
        {"StandardOutput", "echo hello", "hello\n", 0},
        {"StandardErrorOnly", "echo oops >&2", "oops\n", 0},
        {"Nothing", "true", "", 0},
        {"AFailingCommandKeepsItsOutput", "echo 'no carrier'; exit 3", "no carrier\n", 3},
        {"NoTerminatorAndNul", "printf 'a\\000b'", std::string("a\0b", 3), 0},
        {"InterleavedBeyondOneRead",
         "i=100; while [ $i -lt 140 ]; do"
         "  if [ $((i % 2)) -eq 0 ]; then echo \"out $i ..........\";"
         "  else echo \"err $i ..........\" >&2; fi; i=$((i + 1)); done",
         Interleaved(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dos.ExecuteCommand(Shell(c.script)), c.output);
        EXPECT_EQ(dos.Outputs(), c.output);
        EXPECT_EQ(dos.LastEnd(), CommandEnd::kExited);
        EXPECT_EQ(dos.LastExitCode(), c.exit_code);
    }
    // Guards the interleaved case: it is only worth having if its output runs past 256 bytes.
    EXPECT_GT(Interleaved().size(), 256u);
    // No case raises a box, not even a non-zero exit.
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(DosOutputsTest, AnEmptyArgumentRunsTheCommandLineAndAGivenOneReplacesIt) {
    // ExecuteCommand with no argument runs the stored line. Given an argument, it runs that line
    // and stores it in place of the old one, so the last call repeats "second".
    dos.SetCommandLine(Shell("echo first"));
    EXPECT_EQ(dos.ExecuteCommand(), "first\n");
    EXPECT_EQ(dos.ExecuteCommand(Shell("echo second")), "second\n");
    EXPECT_EQ(dos.CommandLine(), Shell("echo second"));
    EXPECT_EQ(dos.ExecuteCommand(), "second\n");
}

TEST_F(DosOutputsTest, ArgumentsReachTheProgramWholeWithoutAShell) {
    // "sh" becomes $0. The blank, $HOME and the semicolon reach printf unsplit and unexpanded,
    // since no shell reads the argument list.
    const CommandArgs args = {"/bin/sh", "-c", "printf '[%s]' \"$@\"", "sh", "a b", "$HOME", ";ls"};
    EXPECT_EQ(dos.ExecuteCommand(args), "[a b][$HOME][;ls]");
}

TEST_F(DosOutputsTest, WhatCannotRunIsABoxAnEmptyResultAndTheOldOutputStays) {
    struct Case {
        const char* name;
        CommandArgs args;
        const char* box;
    };
    const Case cases[] = {
        {"NoSuchProgram", {"/nonexistent/pppd", "call", "zolvgprs"}, "File or command not found"},
        {"NotOnThePath", {"modemdiag-no-such-program"}, "File or command not found"},
        {"NotExecutable", {"/etc/hostname"}, "File or command not found"},
        {"AFolder", {"/tmp"}, "File or command not found"},
        {"EmptyProgramName", {""}, "File or command not found"},
    };
    // Leaves "kept\n" as the last output, so each failure can be shown to leave Outputs()
    // untouched.
    EXPECT_EQ(dos.ExecuteCommand(Shell("echo kept")), "kept\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so every failure must raise exactly one box.
        dialogs.boxes.clear();
        EXPECT_EQ(dos.ExecuteCommand(c.args), "");
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::kError);
        EXPECT_EQ(dialogs.boxes[0].text, c.box);
        EXPECT_EQ(dialogs.boxes[0].title, kAppTitle);
        EXPECT_EQ(dos.Outputs(), "kept\n");
    }
}

TEST_F(DosOutputsTest, AnEmptyCommandLineIsABox) {
    // No command line was ever set, so the no-argument call has nothing to run.
    EXPECT_EQ(dos.ExecuteCommand(), "");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::kError);
    EXPECT_EQ(dialogs.boxes[0].text, "Command Line empty");
    EXPECT_EQ(dialogs.boxes[0].title, kAppTitle);
}

TEST(DosOutputsWithoutRunnerTest, NothingCanBeStarted) {
    RecordingDialogs dialogs;
    DOSOutputs dos(dialogs, nullptr);
    EXPECT_EQ(dos.ExecuteCommand({"/bin/true"}), "");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "File or command not found");
}

// A runner whose pipe cannot be made, as when the program is out of descriptors.
class NoPipeRunner : public ProcessRunner {
public:
    // Every command comes back already ended with kPipeFailed and error number 24, which the box
    // must repeat.
    std::unique_ptr<RunningCommand> Begin(const CommandArgs&, std::chrono::milliseconds) override {
        return EndedCommand({CommandEnd::kPipeFailed, -1, 24, {}});
    }
    StartResult Start(const CommandArgs&, const std::string&) override { return {}; }
};

TEST(DosOutputsWithoutPipeTest, ThePipeFailureIsABoxWithItsNumber) {
    RecordingDialogs dialogs;
    NoPipeRunner runner;
    DOSOutputs dos(dialogs, &runner);
    EXPECT_EQ(dos.ExecuteCommand({"/bin/true"}), "");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::kError);
    EXPECT_EQ(dialogs.boxes[0].text, "CreatePipe failed. Error: 24");
    EXPECT_EQ(dialogs.boxes[0].title, kAppTitle);
}

TEST_F(DosOutputsTest, ACommandPastItsBoundIsEndedWithItsOutputSoFar) {
    struct Case {
        const char* name;
        std::string script;
    };
    // The first case ends on SIGTERM, the second ignores TERM, and the third leaves a child
    // holding the output open after the shell exits. The 1 s bound must hold in all three.
    const Case cases[] = {
        {"EndsOnSigterm", "echo before; sleep 10; echo after"},
        {"IgnoresSigterm", "trap '' TERM; echo before; sleep 10; echo after"},
        {"ExitsLeavingAChildOnTheOutput", "echo before; (sleep 10; echo after) &"},
    };
    dos.SetTimeBound(std::chrono::seconds{1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the line before the sleep is captured; "after" never comes within the bound.
        EXPECT_EQ(dos.ExecuteCommand(Shell(c.script)), "before\n");
        EXPECT_EQ(dos.LastEnd(), CommandEnd::kTimedOut);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
}  // namespace modemdiag
