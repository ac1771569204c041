// Help, version, bad input and the missing display: the programs answer before they start
// anything else, on any machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_version.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::ProgramStart;

struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;  // after the program's path
    int status;
    std::vector<std::string> out;  // texts standard output holds
    std::vector<std::string> err;  // texts standard error holds
    const char* program = "modemdiag";
};

const CommandLineCase kCases[] = {
    {"Version", {"--version"}, 0, {std::string("modemdiag ") + kAppVersionText + "\n"}, {}},
    {"Help", {"--help"}, 0, {"usage: modemdiag", "modemdiag run", "--version", "--demo"}, {}},
    {"ShortHelp", {"-h"}, 0, {"usage: modemdiag", "-h, --help"}, {}},
    {"RunHelp", {"run", "--help"}, 0, {"usage: modemdiag run", "--number TEXT", "Exit status"}, {}},
    {"RunShortHelp", {"run", "-h"}, 0, {"usage: modemdiag run"}, {}},
    {"ConfigureHelp", {"configure", "--help"}, 0, {"usage: modemdiag configure", "--port"}, {}},
    {"PortsHelp", {"ports", "--help"}, 0, {"usage: modemdiag ports", "--map COMn=DEVICE"}, {}},
    {"SimulatorHelp", {"--help"}, 0, {"usage: modemsim", "--dut PATH", "--fault"}, {}, "modemsim"},
    {"UnknownOptionOfRun",
     {"run", "--frob"},
     3,
     {},
     {"modemdiag run: Unknown option 'frob'.\nusage: modemdiag run"}},
    {"MissingValue",
     {"run", "--demo", "--port"},
     3,
     {},
     {"modemdiag run: Missing value after '--port'.\nusage: modemdiag run"}},
    {"StrayArgument", {"configure", "COM1"}, 3, {}, {"unexpected argument: COM1\nusage:"}},
    {"UnknownOptionOfTheWindow", {"--frob"}, 3, {}, {"modemdiag: Unknown option 'frob'."}},
    {"UnknownCommand", {"frob"}, 3, {}, {"modemdiag: unknown command: frob\nusage:"}},
    {"NoDisplay", {}, 3, {}, {"the window needs a display", "`modemdiag run --demo`"}},
    {"NoDisplayForTheDemoWindow", {"--demo"}, 3, {}, {"the window needs a display"}},
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

// Every case runs without a display: none of them may need one.
TEST_P(CommandLineTest, AnswersWithoutADisplay) {
    const CommandLineCase& c = GetParam();
    testing_support::TempHome home;
    ProgramStart start;
    start.args = {std::string(MODEMDIAG_BINARY_DIR) + "/" + c.program};
    start.args.insert(start.args.end(), c.args.begin(), c.args.end());
    start.env = {{"DISPLAY", std::nullopt},
                 {"WAYLAND_DISPLAY", std::nullopt},
                 {"QT_QPA_PLATFORM", std::nullopt},
                 {"HOME", home.path()},
                 {"XDG_DATA_HOME", std::nullopt}};
    start.out_file = home.path() + "/out";
    start.err_file = home.path() + "/err";
    const testing_support::Ending ending =
        testing_support::Finish(testing_support::Start(start), std::chrono::seconds(30));
    const std::string out = home.Read("out"), err = home.Read("err");
    ASSERT_TRUE(ending.exited) << "ended by signal " << ending.code << "\n" << err;
    EXPECT_EQ(ending.code, c.status) << out << err;
    for (const std::string& text : c.out) EXPECT_NE(out.find(text), std::string::npos) << out;
    for (const std::string& text : c.err) EXPECT_NE(err.find(text), std::string::npos) << err;
    EXPECT_EQ(c.status == 0 ? err : out, "") << "help goes to standard output, problems to error";
}

TEST(CommandLineTest, TheMissingDisplayIsOneLine) {
    testing_support::TempHome home;
    ProgramStart start{{std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag"}};
    start.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", ""}};
    start.err_file = home.path() + "/err";
    const auto ending =
        testing_support::Finish(testing_support::Start(start), std::chrono::seconds(30));
    EXPECT_TRUE(ending.exited && ending.code == 3);
    const std::string err = home.Read("err");
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

INSTANTIATE_TEST_SUITE_P(Rules, CommandLineTest, testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace modemdiag
