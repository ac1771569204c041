// The machine-readable reports of a headless run, checked against their schemas in docs/ by
// Debian's validators (python3-jsonschema, xmllint).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

extern char** environ;

namespace modemdiag {
namespace {

using testing_support::WaitFor;

const std::string kBin = MODEMDIAG_BINARY_DIR;
const std::string kDocs = std::string(MODEMDIAG_SOURCE_DIR) + "/docs/";

// Runs a program with its standard output and standard error in files of their own; its exit
// status, or -1 when it did not end within `limit`.
int RunSplit(const std::vector<std::string>& args, const std::string& out, const std::string& err,
             std::chrono::seconds limit) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid < 0 ? -1 : WaitFor(pid, limit);
}

// Runs a program whose standard output is a terminal; what it wrote there, and its exit status
// in `status` (-1 when it did not end within `limit`).
std::string RunOnTerminal(const std::vector<std::string>& args, const std::string& err,
                          std::chrono::seconds limit, int* status) {
    *status = -1;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, slave, 1);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addclose(&actions, master);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(slave);
    std::string output;
    const auto end = std::chrono::steady_clock::now() + limit;
    bool exited = pid < 0;
    while (std::chrono::steady_clock::now() < end) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) {
                output.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
        }
        if (exited) break;  // and nothing more to read
        int wait_status = 0;
        if (waitpid(pid, &wait_status, WNOHANG) == pid) {
            exited = true;
            *status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
        }
    }
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(master);
    return output;
}

class ReportProgramsTest : public ::testing::Test {
protected:
    // Runs the headless demo with `extra` options; its exit status. The GPRS test alone takes
    // over a minute of its timers.
    int RunDemo(const std::vector<std::string>& extra,
                std::chrono::seconds limit = std::chrono::seconds(120)) {
        std::vector<std::string> args = {kBin + "/modemdiag", "run", "--demo", "--home",
                                         home.path()};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunSplit(args, Path("run.out"), Path("run.err"), limit);
    }
    std::string Path(const std::string& name) const { return home.path() + "/" + name; }
    // Checks a document against its schema with the validator; its complaints on failure.
    void ExpectValid(const std::vector<std::string>& validator, const std::string& what) {
        const int status =
            RunSplit(validator, Path("valid.out"), Path("valid.err"), std::chrono::seconds(60));
        EXPECT_EQ(status, 0) << what << ":\n" << home.Read("valid.out") << home.Read("valid.err");
    }
    void ExpectValidJson(const std::string& document) {
        ExpectValid({"/usr/bin/python3", "-c",
                     "import json, sys, jsonschema\n"
                     "schema = json.load(open(sys.argv[1]))\n"
                     "jsonschema.Draft202012Validator.check_schema(schema)\n"
                     "jsonschema.validate(json.load(open(sys.argv[2])), schema,\n"
                     "                    cls=jsonschema.Draft202012Validator)\n",
                     kDocs + "run-report.schema.json", document},
                    document);
    }
    void ExpectValidJunit(const std::string& document) {
        ExpectValid(
            {"/usr/bin/xmllint", "--noout", "--schema", kDocs + "junit-report.xsd", document},
            document);
    }
    testing_support::TempHome home;
};

TEST_F(ReportProgramsTest, APassingRunsReportsValidateAndSayPass) {
    ASSERT_EQ(RunDemo({"--gprs", "--apn", "internet", "--ping", "10.0.0.1", "--json",
                       Path("run.json"), "--junit", Path("run.xml")},
                      std::chrono::seconds(240)),
              0)
        << home.Read("run.out") << home.Read("run.err");
    ExpectValidJson(Path("run.json"));
    ExpectValidJunit(Path("run.xml"));
    const auto report = nlohmann::json::parse(home.Read("run.json"));
    EXPECT_EQ(report["exit_status"], 0);
    EXPECT_EQ(report["status"], "Completed");
    EXPECT_TRUE(report["error_codes"].empty());
    EXPECT_EQ(report["identity"]["signal"], 17);
    EXPECT_EQ(report["identity"]["signal_dbm"], -79);
    EXPECT_EQ(report["steps"][0]["verdict"], "pass");
    EXPECT_EQ(report["steps"][5]["verdict"], "not tested");
    EXPECT_EQ(report["steps"][7]["verdict"], "pass");
    EXPECT_EQ(report["steps"][8]["verdict"], "pass");
    EXPECT_EQ(report["log"], home.path() + "/LogTst/" + home.LogFiles().front());
    // How the ping ended is told here; the log holds what it printed and nothing of the runner.
    EXPECT_EQ(report["pings"], nlohmann::json::parse(R"([{"address": "10.0.0.1",
                                                          "exit_status": 0, "signal": null}])"));
    const std::string log = home.Read("LogTst/" + home.LogFiles().front());
    EXPECT_NE(log.find("\r\nPING 10.0.0.1 "), std::string::npos) << log;
    EXPECT_EQ(log.find("[exit status "), std::string::npos) << log;
    EXPECT_EQ(home.Read("run.xml").find("<failure"), std::string::npos);
}

TEST_F(ReportProgramsTest, AFailingRunsJsonAloneOnStandardOutput) {
    ASSERT_EQ(RunDemo({"--fault", "foreign-maker", "--json", "-", "--junit", Path("run.xml")}), 1)
        << home.Read("run.out") << home.Read("run.err");
    const std::string out = home.Read("run.out");
    ASSERT_TRUE(nlohmann::json::accept(out)) << out;  // one document and nothing beside it
    home.WriteLines("run.json", {out});
    ExpectValidJson(Path("run.json"));
    ExpectValidJunit(Path("run.xml"));
    const auto report = nlohmann::json::parse(out);
    EXPECT_EQ(report["error_codes"], nlohmann::json::array({"0010"}));
    EXPECT_EQ(report["steps"][0]["code"], "0010");
    EXPECT_NE(report["steps"][0]["diagnosis"]["cause"].get<std::string>().find("\"Acme\""),
              std::string::npos);
    EXPECT_NE(home.Read("run.xml").find("<failure type=\"0010\" message=\"Error 0010: "),
              std::string::npos);
    // The plain lines went to standard error, the diagnosis after the verdicts, no redrawing.
    const std::string err = home.Read("run.err");
    EXPECT_EQ(err.find("\x1b["), std::string::npos) << err;
    const auto verdict = err.find("Check Modem: Fail");
    ASSERT_NE(verdict, std::string::npos) << err;
    EXPECT_NE(err.find("why 0010: ", verdict), std::string::npos) << err;
}

TEST_F(ReportProgramsTest, AnUnreachableModemsReportHasNoLog) {
    ASSERT_EQ(RunDemo({"--fault", "silent", "--json", Path("run.json")}), 2)
        << home.Read("run.out") << home.Read("run.err");
    ExpectValidJson(Path("run.json"));
    const auto report = nlohmann::json::parse(home.Read("run.json"));
    EXPECT_TRUE(report["log"].is_null());
    EXPECT_EQ(report["exit_status"], 2);
    EXPECT_NE(home.Read("run.out").find("why: "), std::string::npos) << home.Read("run.out");
}

TEST_F(ReportProgramsTest, OnATerminalTheStepsAreRedrawnInPlace) {
    int status = -1;
    const std::string screen = RunOnTerminal(
        {kBin + "/modemdiag", "run", "--demo", "--fault", "weak-signal", "--home", home.path()},
        Path("run.err"), std::chrono::seconds(120), &status);
    EXPECT_EQ(status, 1) << screen << home.Read("run.err");
    // Nine step lines and the status line, drawn again from the first after each change.
    EXPECT_NE(screen.find("\x1b[10F\x1b[2KCheck Modem:"), std::string::npos) << screen;
    const auto last_frame = screen.rfind("\x1b[10F");
    ASSERT_NE(last_frame, std::string::npos) << screen;
    const std::string frame = screen.substr(last_frame);
    EXPECT_NE(frame.find("Signal Strength:  [####################] Fail"), std::string::npos)
        << frame;
    EXPECT_NE(frame.find("Short Message:    [                    ] \r\n"), std::string::npos)
        << frame;
    EXPECT_NE(frame.find("status: Fail with error: 0032"), std::string::npos) << frame;
    EXPECT_LT(frame.find("status: Fail with error: 0032"), frame.find("why 0032: ")) << frame;
}

}  // namespace
}  // namespace modemdiag
