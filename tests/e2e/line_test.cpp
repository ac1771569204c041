// `modemdiag line` against a simulated line of modems on pseudo-terminals, in real time: each DUT
// ends with its own verdict and log, a stop ends every DUT with its log and its dial-up, and
// input that cannot be tested is refused in one line before anything starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runs/log_format.h"
#include "tests/support/child_process.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::TempHome;

const std::string kModemdiag = std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag";
const std::string kModemsim = std::string(MODEMDIAG_BINARY_DIR) + "/modemsim";

// modemsim --line N in `dir`, once its numbers file is there; -1 when it did not come up.
pid_t StartLine(const std::string& dir, int count, const std::vector<std::string>& faults,
                const std::string& output) {
    std::vector<std::string> args = {kModemsim, "--line", std::to_string(count), "--dir", dir};
    for (const std::string& fault : faults) {
        args.push_back("--fault");
        args.push_back(fault);
    }
    const pid_t modems = testing_support::Spawn(args, output);
    for (int i = 0; i < 200 && !std::filesystem::exists(dir + "/numbers.csv"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (modems > 0 && std::filesystem::exists(dir + "/numbers.csv")) return modems;
    if (modems > 0) kill(modems, SIGTERM);
    return -1;
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    testing_support::WaitFor(pid, std::chrono::seconds(10));
}

std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The line's command over modems 1 to `count` of `dir`, their numbers from its file.
std::vector<std::string> LineArgs(const std::string& dir, int count, const TempHome& home) {
    std::vector<std::string> args = {kModemdiag,           "line",   "--numbers",
                                     dir + "/numbers.csv", "--home", home.path()};
    for (int k = 1; k <= count; ++k) {
        args.push_back("--port");
        args.push_back(dir + "/modem-" + std::to_string(k));
    }
    return args;
}

// Eight modems, four of them faulty, tested at once: each DUT's verdict and codes are its own
// modem's, each has its log under a name of its own, and each log holds what a lone run of the
// same modem holds.
TEST(LineTest, EightDutsWithMixedFaultsEndWithTheirOwnVerdictsAndLogs) {
    TempHome home;
    const std::string dir = home.path() + "/line";
    const std::map<int, std::string> faults = {
        {2, "no-sim-cme"}, {4, "roaming"}, {6, "sms-lost"}, {8, "signal-late"}};
    std::vector<std::string> fault_args;
    for (const auto& [k, name] : faults) fault_args.push_back(std::to_string(k) + ":" + name);
    const pid_t modems = StartLine(dir, 8, fault_args, home.path() + "/modemsim.out");
    ASSERT_GT(modems, 0) << home.Read("modemsim.out");
    // A lone run of modem 4's twin beside the line, to compare its log with the line's.
    TempHome lone_home;
    const pid_t twin = testing_support::StartSimulator(
        lone_home.path() + "/dut", {"--fault", "roaming", "--number", "0700000004", "--seed", "4"},
        lone_home.path() + "/modemsim.out");
    ASSERT_GT(twin, 0);
    std::vector<std::string> lone_args =
        testing_support::RunOnLink(lone_home.path() + "/dut", lone_home.path());
    lone_args[std::find(lone_args.begin(), lone_args.end(), "--number") - lone_args.begin() + 1] =
        "0700000004";
    const pid_t lone = testing_support::Spawn(lone_args, lone_home.path() + "/run.out");

    std::filesystem::create_directory(home.path() + "/json");
    std::vector<std::string> args = LineArgs(dir, 8, home);
    args.insert(args.end(),
                {"--json", home.path() + "/json", "--junit", home.path() + "/line.xml"});
    const pid_t line = testing_support::Spawn(args, home.path() + "/line.out");
    const int status = testing_support::WaitFor(line, std::chrono::seconds(150));
    const int lone_status = testing_support::WaitFor(lone, std::chrono::seconds(150));
    Stop(modems);
    Stop(twin);
    const std::string output = home.Read("line.out");
    EXPECT_EQ(status, 1) << output;
    EXPECT_EQ(lone_status, 1) << lone_home.Read("run.out");

    // Eight logs, one per DUT, each named with its port; nothing lost, nothing appended twice.
    const std::vector<std::string> logs = home.LogFiles();
    ASSERT_EQ(logs.size(), 8u) << output;
    std::map<int, nlohmann::json> reports;  // by modem
    for (const std::string& name : logs) {
        EXPECT_TRUE(std::regex_match(name, std::regex("Log_[0-9]{14}_COM[0-9]+\\.txt"))) << name;
        const std::string com = name.substr(name.rfind('_') + 1, name.size() - name.rfind('_') - 5);
        const auto report = nlohmann::json::parse(Read(home.path() + "/json/" + com + ".json"));
        EXPECT_EQ(report["port"], com);
        EXPECT_EQ(report["log"], home.path() + "/LogTst/" + name);
        const std::string device = report["dut"]["device"];
        reports[std::stoi(device.substr(device.rfind('-') + 1))] = report;
        RunRecord record;
        std::string error;
        ASSERT_TRUE(ReadLog(home.Read("LogTst/" + name), &record, &error)) << name << error;
        EXPECT_EQ(record.imei, report["identity"]["imei"]) << name;
        // The output names the port on each line of its events.
        EXPECT_NE(output.find(com + ": Check Modem: Pass\n"), std::string::npos) << output;
    }
    ASSERT_EQ(reports.size(), 8u);
    std::map<std::string, int> imeis;
    for (const auto& [k, report] : reports) {
        SCOPED_TRACE(k);
        ++imeis[report["identity"]["imei"]];
        const auto fault = faults.find(k);
        const std::vector<std::string> codes = report["error_codes"];
        if (fault == faults.end() || fault->second == "signal-late") {
            EXPECT_EQ(report["exit_status"], 0);
            EXPECT_TRUE(codes.empty());
        } else {
            const std::string expected = fault->second == "no-sim-cme" ? "0020"
                                         : fault->second == "roaming"  ? "0031"
                                                                       : "0040";
            EXPECT_EQ(report["exit_status"], 1);
            ASSERT_FALSE(codes.empty());
            EXPECT_EQ(codes.front(), expected);
        }
    }
    EXPECT_EQ(imeis.size(), 8u);  // each modem told its own IMEI

    // Modem 4's log holds what its lone twin's holds: the same exchanges, byte for byte, but for
    // the serial number each modem tells.
    ASSERT_EQ(lone_home.LogFiles().size(), 1u);
    RunRecord in_line, alone;
    std::string error;
    ASSERT_TRUE(ReadLog(Read(reports[4]["log"]), &in_line, &error)) << error;
    ASSERT_TRUE(ReadLog(lone_home.Read("LogTst/" + lone_home.LogFiles()[0]), &alone, &error))
        << error;
    std::string line_dut_log = in_line.dut_log;
    for (auto at = line_dut_log.find(in_line.imei); at != std::string::npos;
         at = line_dut_log.find(in_line.imei)) {
        line_dut_log.replace(at, in_line.imei.size(), alone.imei);
    }
    EXPECT_EQ(line_dut_log, alone.dut_log);
    EXPECT_EQ(in_line.settings_log, alone.settings_log);
    EXPECT_EQ(in_line.codes, alone.codes);

    // The summary: a line per DUT with its verdict, codes and log.
    EXPECT_NE(output.find(std::string(reports[4]["dut"]["port"]) + " "), std::string::npos);
    for (const auto& [k, report] : reports) {
        EXPECT_NE(output.find(std::string(report["log"])), std::string::npos) << output;
    }
    // The JUnit report: a suite per DUT, named by its IMEI and port.
    const std::string junit = home.Read("line.xml");
    for (const auto& [k, report] : reports) {
        EXPECT_NE(junit.find("name=\"modem " + std::string(report["identity"]["imei"]) + " on " +
                             std::string(report["port"])),
                  std::string::npos)
            << junit;
    }
}

bool Running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    if (text.empty()) return false;
    const auto close = text.rfind(')');
    return close != std::string::npos && text.size() > close + 2 && text[close + 2] != 'Z';
}

// A stop while four DUTs dial up at once: every dial-up is ended and hung up on its own unit,
// every log written, and no process of the program's is left.
TEST(LineTest, AStopDuringFourDialUpsEndsEachAndWritesEveryLog) {
    TempHome home;
    const std::string dir = home.path() + "/line";
    const pid_t modems = StartLine(dir, 4, {}, home.path() + "/modemsim.out");
    ASSERT_GT(modems, 0) << home.Read("modemsim.out");
    // Stand-ins named as the demo's: each dial says it is up on its unit and stays, until ended.
    const std::string dials = home.path() + "/dials", hangups = home.path() + "/hangups";
    std::filesystem::create_directory(home.path() + "/bin");
    const std::pair<const char*, std::string> scripts[] = {
        {"bin/gprs-dial",
         "#!/bin/sh\nunit=0\n"
         "while [ $# -gt 0 ]; do [ \"$1\" = unit ] && unit=$2; shift; done\n"
         "echo \"$unit $$\" >> " +
             dials + "\nexec sleep 120\n"},
        {"bin/hangup", "#!/bin/sh\necho \"$2\" >> " + hangups + "\n"},
    };
    for (const auto& [name, text] : scripts) {
        std::ofstream(home.path() + "/" + name) << text;
        chmod((home.path() + "/" + name).c_str(), 0755);
    }
    testing_support::ProgramStart start;
    start.args = LineArgs(dir, 4, home);
    start.args.insert(start.args.end(), {"--gprs", "--apn", "internet"});
    start.env["MODEMDIAG_DIAL_CMD"] = home.path() + "/bin/gprs-dial %ENTRY%";
    start.env["MODEMDIAG_HANGUP_CMD"] = home.path() + "/bin/hangup %ENTRY% %UNIT%";
    start.out_file = home.path() + "/out";
    start.err_file = home.path() + "/err";
    const pid_t line = testing_support::Start(start);
    ASSERT_GT(line, 0);
    bool all_dialling = false;
    for (int i = 0; i < 1200 && !all_dialling && Running(line); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ifstream file(dials);
        int count = 0;
        for (std::string text; std::getline(file, text);) ++count;
        all_dialling = count == 4;
    }
    ASSERT_TRUE(all_dialling) << home.Read("out") << home.Read("err");
    kill(line, SIGTERM);
    const auto ending = testing_support::Finish(line, std::chrono::seconds(30));
    Stop(modems);
    EXPECT_TRUE(ending.exited);
    EXPECT_EQ(ending.code, 1) << home.Read("out") << home.Read("err");
    EXPECT_EQ(home.LogFiles().size(), 4u);
    for (const std::string& name : home.LogFiles()) {
        RunRecord record;
        std::string error;
        ASSERT_TRUE(ReadLog(home.Read("LogTst/" + name), &record, &error)) << error;
    }
    // Each DUT's line of the summary says it was stopped.
    const std::string out = home.Read("out");
    std::size_t stopped = 0;
    for (auto at = out.find(" STOPPED "); at != std::string::npos;
         at = out.find(" STOPPED ", at + 1)) {
        ++stopped;
    }
    EXPECT_EQ(stopped, 4u) << out;
    // Each dial-up ended, each hung up on its own unit.
    std::ifstream dialled(dials);
    std::vector<std::string> units;
    for (std::string unit, pid; dialled >> unit >> pid;) {
        units.push_back(unit);
        EXPECT_FALSE(Running(std::stoi(pid))) << "dial-up of unit " << unit << " still runs";
    }
    std::sort(units.begin(), units.end());
    EXPECT_EQ(units, (std::vector<std::string>{"0", "1", "2", "3"}));
    bool all_hung_up = false;
    for (int i = 0; i < 50 && !all_hung_up; ++i) {  // started detached: they may still be on
        std::ifstream file(hangups);
        std::vector<std::string> hung;
        for (std::string unit; file >> unit;) hung.push_back(unit);
        std::sort(hung.begin(), hung.end());
        all_hung_up = hung == units;
        if (!all_hung_up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(all_hung_up) << Read(hangups);
}

// A modem unplugged during the line fails alone, with its log; the others go on and pass.
TEST(LineTest, AModemUnpluggedMidRunFailsAloneAndTheOthersPass) {
    TempHome home;
    const std::string dir = home.path() + "/line";
    const pid_t modems = StartLine(dir, 3, {}, home.path() + "/modemsim.out");
    ASSERT_GT(modems, 0) << home.Read("modemsim.out");
    testing_support::ProgramStart start;
    start.args = LineArgs(dir, 3, home);
    start.out_file = home.path() + "/out";
    start.err_file = home.path() + "/err";
    const pid_t line = testing_support::Start(start);
    ASSERT_GT(line, 0);
    ASSERT_TRUE(testing_support::WaitForText(home.path() + "/out", "Registration: Pass",
                                             std::chrono::seconds(60)))
        << home.Read("out");
    std::ofstream(dir + "/control") << "unplug 2\n";
    const auto ending = testing_support::Finish(line, std::chrono::seconds(150));
    Stop(modems);
    const std::string out = home.Read("out");
    EXPECT_TRUE(ending.exited);
    EXPECT_EQ(ending.code, 1) << out;
    ASSERT_EQ(home.LogFiles().size(), 3u) << out;
    std::istringstream lines(out);
    int passed = 0, failed = 0;
    for (std::string text; std::getline(lines, text);) {
        if (!std::regex_search(text, std::regex("^COM[0-9]+ +[0-9]{15} "))) continue;
        if (text.find(" PASS ") != std::string::npos) ++passed;
        if (text.find(" FAIL ") != std::string::npos) {
            ++failed;
            // Whatever step it was in, its why says the port went away.
            const std::string port = text.substr(0, text.find(' '));
            EXPECT_TRUE(std::regex_search(
                out, std::regex(port + ": why [0-9]{4}: The modem's port " + port + " went away")))
                << out;
        }
    }
    EXPECT_EQ(passed, 2) << out;
    EXPECT_EQ(failed, 1) << out;
}

// What cannot be tested as given is refused before any modem is opened, in one line naming it.
TEST(LineTest, InputThatCannotBeTestedIsRefusedInOneLine) {
    TempHome home;
    home.WriteLines("numbers.csv", {"port,number", "COM1,0123", "COM2,01x3"});
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    const std::string numbers = home.path() + "/numbers.csv";
    const Case cases[] = {
        {"APortWithoutANumber",
         {"--map", "COM1=/dev/null", "--map", "COM2=/dev/null", "--port", "COM1=0123", "--port",
          "COM2"},
         "COM2 has no number"},
        {"ANumberThatIsNone", {"--demo", "--port", "COM1=01\"23"}, "is not a SIM number"},
        {"ABadNumbersFile",
         {"--demo", "--numbers", numbers, "--port", "COM1"},
         "numbers.csv: line 3: \"01x3\" is not a SIM number"},
        {"NoNumbersFile",
         {"--demo", "--numbers", home.path() + "/none.csv", "--port", "COM1"},
         "none.csv: cannot be read"},
        {"APortTwice", {"--demo", "--port", "COM1=0123", "--port", "COM1=0456"}, "named twice"},
        {"ACdSharedWithADut",
         {"--demo", "--port", "COM1=0123,cd=COM2", "--port", "COM2=0456"},
         "a CD serves one DUT at a time"},
        {"AllWithoutNumbers", {"--demo", "--all"}, "--all needs --numbers"},
        {"JsonNotAFolder", {"--demo", "--json", home.path() + "/numbers.csv"}, "not a folder"},
        {"GprsWithoutApn", {"--demo", "--gprs"}, "--apn is missing"},
        {"NoDut", {"--map", "COM1=/dev/null"}, "no DUT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ProgramStart start;
        start.args = {kModemdiag, "line", "--home", home.path()};
        start.args.insert(start.args.end(), c.args.begin(), c.args.end());
        start.out_file = home.path() + "/out";
        start.err_file = home.path() + "/err";
        const auto ending =
            testing_support::Finish(testing_support::Start(start), std::chrono::seconds(30));
        EXPECT_TRUE(ending.exited);
        EXPECT_EQ(ending.code, 3);
        const std::string err = home.Read("err");
        EXPECT_TRUE(err.starts_with("modemdiag line: ")) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(home.Read("out"), "");
        EXPECT_TRUE(home.LogFiles().empty());
    }
}

}  // namespace
}  // namespace modemdiag
