// `modemdiag line --window` as the program runs it, on the offscreen platform: the window starts
// on its simulated DUTs, a stop closes it with every DUT stopped and its log written, and what it
// cannot do is refused in one line.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "runs/log_format.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::TempHome;

const std::string kModemdiag = std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag";

testing_support::ProgramStart WindowLine(const TempHome& home, std::vector<std::string> extra) {
    testing_support::ProgramStart start;
    start.args = {kModemdiag, "line", "--window", "--demo", "--home", home.path()};
    start.args.insert(start.args.end(), extra.begin(), extra.end());
    start.env["QT_QPA_PLATFORM"] = "offscreen";
    start.out_file = home.path() + "/out";
    start.err_file = home.path() + "/err";
    return start;
}

TEST(LineWindowProgramTest, AStopClosesTheWindowWithEveryDutStoppedAndItsLogWritten) {
    TempHome home;
    const pid_t line = testing_support::Start(
        WindowLine(home, {"--port", "COM1", "--port", "COM2", "--port", "COM3"}));
    ASSERT_GT(line, 0);
    ASSERT_TRUE(
        testing_support::WaitForText(home.path() + "/out", "DUT COM3", std::chrono::seconds(30)))
        << home.Read("out") << home.Read("err");
    kill(line, SIGTERM);
    const auto ending = testing_support::Finish(line, std::chrono::seconds(30));
    EXPECT_TRUE(ending.exited);
    EXPECT_EQ(ending.code, 1) << home.Read("out") << home.Read("err");
    const std::vector<std::string> logs = home.LogFiles();
    ASSERT_EQ(logs.size(), 3u) << home.Read("err");
    for (std::size_t i = 0; i < logs.size(); ++i) {
        SCOPED_TRACE(logs[i]);
        EXPECT_TRUE(logs[i].ends_with("_COM" + std::to_string(i + 1) + ".txt"));
        RunRecord record;
        std::string error;
        ASSERT_TRUE(ReadLog(home.Read("LogTst/" + logs[i]), &record, &error)) << error;
    }
}

// The reports are the headless line's; the window refuses them before anything starts, as it
// refuses a port with no number.
TEST(LineWindowProgramTest, WhatTheWindowCannotDoIsRefusedInOneLine) {
    const struct {
        std::vector<std::string> extra;
        const char* said;
    } cases[] = {
        {{"--json", "."}, "--json, --junit and --db are written by the line without --window"},
        {{"--junit", "line.xml"}, "--json, --junit and --db are written by the line without"},
        {{"--watch"}, "--watch shows its station as a table: leave out --window"},
        {{"--port", "COM1", "--port", "COM1"}, "COM1 is named twice"},
    };
    for (const auto& [extra, said] : cases) {
        SCOPED_TRACE(said);
        TempHome home;
        const pid_t line = testing_support::Start(WindowLine(home, extra));
        ASSERT_GT(line, 0);
        const auto ending = testing_support::Finish(line, std::chrono::seconds(30));
        EXPECT_TRUE(ending.exited);
        EXPECT_EQ(ending.code, 3);
        const std::string err = home.Read("err");
        EXPECT_NE(err.find(said), std::string::npos) << err;
        EXPECT_TRUE(home.LogFiles().empty());
    }
    // No display: said in one line, before any window library is started.
    TempHome home;
    testing_support::ProgramStart start = WindowLine(home, {});
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        start.env[name] = std::nullopt;
    }
    const pid_t line = testing_support::Start(start);
    ASSERT_GT(line, 0);
    const auto ending = testing_support::Finish(line, std::chrono::seconds(30));
    EXPECT_TRUE(ending.exited);
    EXPECT_EQ(ending.code, 3);
    EXPECT_EQ(home.Read("err"),
              "modemdiag line: the window needs a display (none found); without --window the "
              "line shows a table\n");
}

}  // namespace
}  // namespace modemdiag
