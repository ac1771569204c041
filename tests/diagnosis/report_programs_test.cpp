// The machine-readable reports of a headless run, checked against their schemas in docs/ by
// Debian's validators (python3-jsonschema, xmllint).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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
    // The suite and its classes name the modem, so that merged reports keep modems apart.
    const std::string junit = home.Read("run.xml");
    EXPECT_EQ(junit.find("<failure"), std::string::npos);
    const std::string imei = report["identity"]["imei"];
    ASSERT_FALSE(imei.empty());
    EXPECT_NE(junit.find("<testsuite name=\"modem " + imei + " on COM1 (sim:dut)\""),
              std::string::npos)
        << junit;
    for (const auto& [group, step] : {std::pair{"basic", "Check Modem"},
                                      {"csd", "CSD"},
                                      {"gprs", "GPRS"},
                                      {"settings", "Modem Settings"}}) {
        EXPECT_NE(junit.find(std::string("<testcase classname=\"modemdiag.") + imei + "." + group +
                             "\" name=\"" + step + "\""),
                  std::string::npos)
            << junit;
    }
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

// A run held against a profile made from a good run carries the check; a modem answering
// calls by itself differs in S0 alone, which fails the run only with --profile-strict.
TEST_F(ReportProgramsTest, ASettingsCheckValidatesAndNamesTheDifference) {
    ASSERT_EQ(RunDemo({}), 0) << home.Read("run.out") << home.Read("run.err");
    const std::vector<std::string> make = {kBin + "/modemdiag",
                                           "profile",
                                           "make",
                                           "--name",
                                           "zolv",
                                           "--home",
                                           home.path(),
                                           home.path() + "/LogTst/" + home.LogFiles().front()};
    ASSERT_EQ(RunSplit(make, Path("make.out"), Path("make.err"), std::chrono::seconds(30)), 0)
        << home.Read("make.err");
    ASSERT_EQ(RunDemo({"--fault", "auto-answer", "--json", Path("run.json")}), 0)
        << home.Read("run.out") << home.Read("run.err");
    ExpectValidJson(Path("run.json"));
    const auto check = nlohmann::json::parse(home.Read("run.json"))["settings_check"];
    EXPECT_EQ(check["profile"], "zolv");
    EXPECT_EQ(check["passed"], false);
    ASSERT_EQ(check["differences"].size(), 1u) << check;
    const auto& difference = check["differences"][0];
    EXPECT_EQ(difference["kind"], "differs");
    EXPECT_EQ(difference["command"], "AT&V");
    EXPECT_EQ(difference["expected"], "S0:000");
    EXPECT_EQ(difference["got"], "S0:001");
    EXPECT_TRUE(difference["explanation"].get<std::string>().starts_with("auto-answer (S0)"));
    // Without a profile for the modem there is nothing to hold the run against.
    std::filesystem::remove_all(Path("LogSet/profiles"));
    ASSERT_EQ(RunDemo({"--json", Path("none.json")}), 0) << home.Read("run.err");
    ExpectValidJson(Path("none.json"));
    EXPECT_TRUE(nlohmann::json::parse(home.Read("none.json"))["settings_check"].is_null());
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

// A factory line must not lose its reports unnoticed: a path that cannot be written stops the
// program before the modem is tested, with one line naming it.
TEST_F(ReportProgramsTest, AReportPathThatCannotBeWrittenStopsTheRunBeforeItStarts) {
    const struct {
        std::string option, path, reason;
    } cases[] = {
        {"--json", "/nonexistent/dir/r.json", "No such file or directory"},
        {"--junit", "/proc/r.xml", ""},  // the reason is the kernel's
        {"--junit", home.path(), "Is a directory"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunDemo({c.option, c.path}), 3) << c.path << "\n" << home.Read("run.out");
        const std::string what = c.option == "--json" ? "JSON" : "JUnit";
        const std::string err = home.Read("run.err");
        EXPECT_EQ(err.rfind("modemdiag run: cannot write the " + what + " report to " + c.path +
                                ": " + c.reason,
                            0),
                  0u)
            << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_EQ(home.Read("run.out"), "");
        EXPECT_TRUE(home.LogFiles().empty());
    }
}

// A run that never starts leaves no report behind, and an earlier report as it was.
TEST_F(ReportProgramsTest, ARunThatNeverStartsLeavesTheReportFilesAsTheyWere) {
    home.WriteLines("earlier.xml", {"<testsuites/>"});
    EXPECT_EQ(
        RunDemo({"--port", "COM9", "--json", Path("new.json"), "--junit", Path("earlier.xml")}), 3)
        << home.Read("run.err");
    EXPECT_FALSE(std::filesystem::exists(Path("new.json")));
    EXPECT_EQ(home.Read("earlier.xml"), "<testsuites/>\r\n");
}

// A report that fails at the end outranks the run's own status, and says which one failed.
TEST_F(ReportProgramsTest, AReportThatCannotBeWrittenAtTheEndExitsFour) {
    EXPECT_EQ(RunDemo({"--fault", "sim-pin", "--json", "/dev/full", "--junit", "/dev/full"}), 4)
        << home.Read("run.out") << home.Read("run.err");
    EXPECT_EQ(home.Read("run.err"),
              "modemdiag run: cannot write the JSON report to /dev/full: No space left on device\n"
              "modemdiag run: cannot write the JUnit report to /dev/full: No space left on "
              "device\n");
    EXPECT_EQ(home.LogFiles().size(), 1u) << "the run itself ended";

    const int status = RunSplit({kBin + "/modemdiag", "run", "--demo", "--fault", "sim-pin",
                                 "--home", home.path(), "--json", "-"},
                                "/dev/full", Path("run.err"), std::chrono::seconds(120));
    EXPECT_EQ(status, 4) << home.Read("run.err");
    EXPECT_NE(home.Read("run.err").find("modemdiag run: cannot write the JSON report to standard "
                                        "output: No space left on device\n"),
              std::string::npos)
        << home.Read("run.err");
}

}  // namespace
}  // namespace modemdiag
