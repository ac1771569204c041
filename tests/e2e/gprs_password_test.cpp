// The GPRS password without a command line others can read: from a file only its owner may
// read, or from the environment; --password still works and says once that it is seen. Whichever
// way it comes, it reaches the dial-up and is never printed, logged or reported.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::ProgramStart;
using testing_support::TempHome;

constexpr const char* kPassword = "s3cret-7f3e";
constexpr const char* kWarning = "other users of this machine can see --password";

// The demo's run with the GPRS test, its dial-up a pppd that keeps the options it was given.
ProgramStart GprsDemo(const TempHome& home, const std::vector<std::string>& extra) {
    ProgramStart start;
    start.args = {std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag",
                  "run",
                  "--demo",
                  "--gprs",
                  "--apn",
                  "internet",
                  "--ping",
                  "10.1.1.1",
                  "--home",
                  home.path(),
                  "--json",
                  home.path() + "/report.json"};
    start.args.insert(start.args.end(), extra.begin(), extra.end());
    start.env = {{"MODEMDIAG_GPRS_PASSWORD", std::nullopt},
                 {"MODEMDIAG_DIAL_CMD", std::string(MODEMDIAG_SOURCE_DIR) +
                                            "/tests/gprs/fixtures/dial_records.sh " + home.path() +
                                            "/pppd %DEVICE% %BAUD% updetach file %OPTIONS%"}};
    start.out_file = home.path() + "/out";
    start.err_file = home.path() + "/err";
    return start;
}

std::string PasswordFile(const TempHome& home, mode_t mode) {
    const std::string path = home.path() + "/gprs-password";
    std::ofstream(path) << kPassword << "\nthe second line is not read\n";
    ::chmod(path.c_str(), mode);
    return path;
}

struct SourceCase {
    const char* name;
    bool file = false;
    bool environment = false;
    bool option = false;
    // The whole run, to its dial-up; else a run stopped early, whose log is still written.
    bool whole_run = false;
};
const SourceCase kSources[] = {
    {"File", true, false, false, true},
    {"Environment", false, true, false, false},
    {"CommandLine", false, false, true, false},
};

class GprsPasswordTest : public testing::TestWithParam<SourceCase> {};

TEST_P(GprsPasswordTest, IsTakenAndNeverShown) {
    const SourceCase& c = GetParam();
    TempHome home;
    std::vector<std::string> extra;
    if (c.file) extra = {"--password-file", PasswordFile(home, 0600)};
    if (c.option) extra = {"--password", kPassword};
    ProgramStart start = GprsDemo(home, extra);
    if (c.environment) start.env["MODEMDIAG_GPRS_PASSWORD"] = kPassword;
    const pid_t program = testing_support::Start(start);
    ASSERT_GT(program, 0);
    if (!c.whole_run) {
        ASSERT_TRUE(testing_support::WaitForText(home.path() + "/out", "status: Searching",
                                                 std::chrono::seconds(60)))
            << home.Read("out") << home.Read("err");
        ::kill(program, SIGTERM);
    }
    const auto ending = testing_support::Finish(program, std::chrono::seconds(240));
    const std::string out = home.Read("out"), err = home.Read("err");
    EXPECT_TRUE(ending.exited && ending.code == (c.whole_run ? 0 : 1)) << out << err;
    if (c.whole_run) {
        EXPECT_NE(home.Read("pppd.options").find(std::string("password \"") + kPassword + "\"\n"),
                  std::string::npos)
            << home.Read("pppd.options");
    }

    const auto warning = err.find(kWarning);
    EXPECT_EQ(warning != std::string::npos, c.option) << err;
    if (warning != std::string::npos) {
        EXPECT_EQ(err.find(kWarning, warning + 1), std::string::npos) << err;
    }
    ASSERT_EQ(home.LogFiles().size(), 1u) << out << err;
    const std::string log = home.Read("LogTst/" + home.LogFiles()[0]);
    EXPECT_NE(log.find("Password: ********"), std::string::npos) << log;
    for (const std::string& shown : {out, err, log, home.Read("report.json")}) {
        EXPECT_EQ(shown.find(kPassword), std::string::npos) << shown;
    }
}

void PrintTo(const SourceCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Sources, GprsPasswordTest, testing::ValuesIn(kSources),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A file others can read has given the password away already: refused in one line that names
// the file and its mode, before anything is started.
TEST(GprsPasswordTest, AFileOthersCanReadIsRefused) {
    TempHome home;
    for (const mode_t mode : {0644, 0640, 0604}) {
        const std::string path = PasswordFile(home, mode);
        const auto ending = testing_support::Finish(
            testing_support::Start(GprsDemo(home, {"--password-file", path})),
            std::chrono::seconds(60));
        EXPECT_TRUE(ending.exited && ending.code == 3);
        char octal[8];
        std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
        EXPECT_EQ(home.Read("err"), "modemdiag run: --password-file " + path +
                                        " can be read by other users (mode " + octal +
                                        "): chmod 600 " + path + "\n");
        EXPECT_EQ(home.Read("out"), "");
        EXPECT_TRUE(home.LogFiles().empty());
    }
}

}  // namespace
}  // namespace modemdiag
