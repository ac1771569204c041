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

// One run of a program and what it must print: every text in `out` and `err` is looked for as a
// substring, not as the whole stream. Rows that stop after `err` run modemdiag and accept any
// number of lines.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;  // after the program's path
    int status;
    std::vector<std::string> out;  // texts standard output holds
    std::vector<std::string> err;  // texts standard error holds
    // Defaults let most rows leave out the last two fields. Simulator rows name "modemsim" here,
    // and rows that set `one_line` must also restate "modemdiag".
    const char* program = "modemdiag";
    // Checked only as "the first newline is the last character", so the text must end in exactly
    // one newline.
    bool one_line = false;  // standard error is that one line and nothing else
};

// With its trailing newline, so the version line must end the line it is on; the simulator rows
// build their own line with "modemsim ".
const std::string kVersionLine = std::string("modemdiag ") + kAppVersionText + "\n";

// Help and version rows expect status 0 and put their texts on standard output; every bad input
// expects 3 with texts on standard error. NoDisplay and NoDisplayForTheDemoWindow pass only
// because the test starts each program with no display variables.
const CommandLineCase kCases[] = {
    {"Version", {"--version"}, 0, {kVersionLine}, {}},
    {"VersionOfRun", {"run", "--version"}, 0, {kVersionLine}, {}},
    {"VersionOfConfigure", {"configure", "--version"}, 0, {kVersionLine}, {}},
    {"VersionOfPorts", {"ports", "--version"}, 0, {kVersionLine}, {}},
    {"VersionOfTheSimulator",
     {"--version"},
     0,
     {std::string("modemsim ") + kAppVersionText + "\n"},
     {},
     "modemsim"},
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
    {"NoNumber",
     {"run", "--map", "COM1=/dev/null", "--port", "COM1"},
     3,
     {},
     {"modemdiag run: --number is missing: the number of the DUT's SIM card\n"},
     "modemdiag",
     true},
    {"NoApnForGprs",
     {"run", "--demo", "--gprs"},
     3,
     {},
     {"modemdiag run: --apn is missing: the access point name of the GPRS test\n"},
     "modemdiag",
     true},
    {"NoSuchDevice",
     {"run", "--port", "/dev/modemdiag-no-such-device", "--number", "1"},
     3,
     {},
     {"modemdiag run: --port /dev/modemdiag-no-such-device: no such device\n"},
     "modemdiag",
     true},
    {"NoSuchDeviceOfTheCd",
     {"run", "--demo", "--csd", "--cd-port", "/dev/modemdiag-no-such-device"},
     3,
     {},
     {"modemdiag run: --cd-port /dev/modemdiag-no-such-device: no such device\n"},
     "modemdiag",
     true},
    {"AComNumberWhoseDeviceIsGone",
     {"configure", "--map", "COM9=/dev/modemdiag-no-such-device", "--port", "COM9"},
     3,
     {},
     {"modemdiag configure: --port COM9: its device /dev/modemdiag-no-such-device does not "
      "exist\n"},
     "modemdiag",
     true},
    {"AComNumberOfNoDevice",
     {"run", "--demo", "--port", "COM29"},
     3,
     {},
     {"modemdiag run: --port COM29: no device has that number (see `modemdiag ports`)\n"},
     "modemdiag",
     true},
    {"NotAPortName",
     {"run", "--demo", "--port", "ttyUSB0"},
     3,
     {},
     {"modemdiag run: --port ttyUSB0: neither a COM name (COM1 to COM30) nor a device path\n"},
     "modemdiag",
     true},
    {"BothPasswords",
     {"run", "--demo", "--password", "x", "--password-file", "/dev/null"},
     3,
     {},
     {"modemdiag run: give one of --password and --password-file\n"},
     "modemdiag",
     true},
    {"SimulatorUnknownOption",
     {"--dut", "/tmp/x", "--frob"},
     3,
     {},
     {"modemsim: unknown option --frob\nusage: modemsim"},
     "modemsim"},
    {"SimulatorMissingValue",
     {"--fault"},
     3,
     {},
     {"modemsim: missing value after --fault\nusage: modemsim"},
     "modemsim"},
    {"SimulatorUnknownFault",
     {"--dut=/tmp/x", "--fault=frob"},
     3,
     {},
     {"modemsim: unknown fault: frob\n"},
     "modemsim"},
    {"SimulatorBadRate",
     {"--dut", "/tmp/x", "--rate", "fast"},
     3,
     {},
     {"bad rate: fast\n"},
     "modemsim"},
    {"SimulatorWithoutItsLink", {}, 3, {}, {"modemsim: --dut is missing"}, "modemsim"},
    {"SimulatorStrayArgument",
     {"--dut", "/tmp/x", "COM1"},
     3,
     {},
     {"modemsim: unexpected argument: COM1\n"},
     "modemsim"},
    {"SimulatorUnreadableLog",
     {"--dut", "/tmp/x", "--replay", "/nonexistent/Log.txt"},
     3,
     {},
     {"modemsim: cannot read /nonexistent/Log.txt\n"},
     "modemsim",
     true},
    {"NoDisplayForTheDemoWindow", {"--demo"}, 3, {}, {"the window needs a display"}},
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

// Every case runs without a display: none of them may need one.
TEST_P(CommandLineTest, AnswersWithoutADisplay) {
    const CommandLineCase& c = GetParam();
    testing_support::TempHome home;
    ProgramStart start;
    // The program path is the build directory plus the row's program name; the row's arguments
    // follow it.
    start.args = {std::string(MODEMDIAG_BINARY_DIR) + "/" + c.program};
    start.args.insert(start.args.end(), c.args.begin(), c.args.end());
    // The three display variables are given no value, so the window cannot find a display. HOME
    // points at the fresh temporary home, and XDG_DATA_HOME is given no value either.
    start.env = {{"DISPLAY", std::nullopt},
                 {"WAYLAND_DISPLAY", std::nullopt},
                 {"QT_QPA_PLATFORM", std::nullopt},
                 {"HOME", home.path()},
                 {"XDG_DATA_HOME", std::nullopt}};
    // Each stream goes to its own file so the two can be checked apart.
    start.out_file = home.path() + "/out";
    start.err_file = home.path() + "/err";
    const testing_support::Ending ending =
        testing_support::Finish(testing_support::Start(start), std::chrono::seconds(30));
    const std::string out = home.Read("out"), err = home.Read("err");
    // A run ended by a signal is a failure of its own; `ending.code` then holds the signal, not an
    // exit status.
    ASSERT_TRUE(ending.exited) << "ended by signal " << ending.code << "\n" << err;
    EXPECT_EQ(ending.code, c.status) << out << err;
    for (const std::string& text : c.out) EXPECT_NE(out.find(text), std::string::npos) << out;
    for (const std::string& text : c.err) EXPECT_NE(err.find(text), std::string::npos) << err;
    // A successful row must leave standard error empty, and a failing row must leave standard
    // output empty, whatever else they printed.
    EXPECT_EQ(c.status == 0 ? err : out, "") << "help goes to standard output, problems to error";
    if (c.one_line) {
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
}

// DISPLAY and QT_QPA_PLATFORM are set to empty text here rather than left without a value, and no
// arguments are given. The window must still refuse with exit status 3 and a single line; standard
// output is not captured.
TEST(CommandLineTest, TheMissingDisplayIsOneLine) {
    testing_support::TempHome home;
    ProgramStart start{{std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag"}};
    start.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", ""}};
    start.err_file = home.path() + "/err";
    const auto ending =
        testing_support::Finish(testing_support::Start(start), std::chrono::seconds(30));
    // Exiting by itself and status 3 are checked together, so a run ended by a signal fails here
    // too.
    EXPECT_TRUE(ending.exited && ending.code == 3);
    const std::string err = home.Read("err");
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const CommandLineCase& row, std::ostream* os) { *os << row.name; }
// Instantiates every row of kCases under the prefix Rules, each named after its row.
INSTANTIATE_TEST_SUITE_P(Rules, CommandLineTest, testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace modemdiag
