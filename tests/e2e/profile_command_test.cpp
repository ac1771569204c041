// The settings profiles from the command line: made from logs, held against each run, strict
// runs failing on a difference, two logs compared, and a broken profile refused by its line.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::Spawn;
using testing_support::TempHome;
using testing_support::WaitFor;

const std::string kProgram = std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag";

// A status of -1 stays when the program could not be started.
struct Outcome {
    int status = -1;
    std::string output;
};

// The program's path is put in front of the arguments, and its output goes to out.txt in the home,
// read back once the process has ended.
Outcome Modemdiag(const TempHome& home, std::vector<std::string> args) {
    args.insert(args.begin(), kProgram);
    const pid_t pid = Spawn(args, home.path() + "/out.txt");
    Outcome outcome;
    // A pid of 0 or below means the spawn failed, so there is nothing to wait for.
    outcome.status = pid > 0 ? WaitFor(pid, std::chrono::seconds(120)) : -1;
    outcome.output = home.Read("out.txt");
    return outcome;
}

// A demo run in `home` with `extra` on its command line.
Outcome DemoRun(const TempHome& home, const std::vector<std::string>& extra) {
    // --home keeps every log and profile of the run inside the temporary home.
    std::vector<std::string> args = {"run", "--demo", "--home", home.path()};
    args.insert(args.end(), extra.begin(), extra.end());
    return Modemdiag(home, args);
}

// at() throws on a missing index, which fails the test instead of reading past the list. The test
// takes the log files in run order: 0 is the first run, 1 the strict good run, 2 the lenient run
// and 3 the strict run with the other SMS centre.
std::string LogPath(const TempHome& home, std::size_t index) {
    return home.path() + "/LogTst/" + home.LogFiles().at(index);
}

TEST(ProfileCommandTest, AProfileMadeFromAGoodRunFailsAStrictRunOfAModemSetDifferently) {
    TempHome home;
    ASSERT_EQ(DemoRun(home, {}).status, 0);
    const Outcome made = Modemdiag(
        home, {"profile", "make", "--name", "zolv", "--home", home.path(), LogPath(home, 0)});
    ASSERT_EQ(made.status, 0) << made.output;
    // make prints only the path of the profile it wrote, under LogSet/profiles and named by
    // --name.
    EXPECT_EQ(made.output, home.path() + "/LogSet/profiles/zolv.txt\n");
    // Made once: an operator's edits are never written over.
    const Outcome again = Modemdiag(
        home, {"profile", "make", "--name", "zolv", "--home", home.path(), LogPath(home, 0)});
    EXPECT_EQ(again.status, 3);
    EXPECT_NE(again.output.find("is already there"), std::string::npos) << again.output;

    // No --profile is given, yet the output names zolv, the one profile in this home.
    const Outcome good = DemoRun(home, {"--profile-strict"});
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_NE(good.output.find("settings: held against profile zolv: the same\n"),
              std::string::npos)
        << good.output;

    // The same difference leaves a lenient run at status 0; only --profile-strict turns it into
    // status 1 and lists what was expected and what came.
    const Outcome lenient = DemoRun(home, {"--fault", "other-smsc"});
    EXPECT_EQ(lenient.status, 0) << lenient.output;
    const Outcome strict = DemoRun(home, {"--fault", "other-smsc", "--profile-strict"});
    EXPECT_EQ(strict.status, 1) << strict.output;
    EXPECT_NE(strict.output.find("settings: held against profile zolv: 1 difference\n"
                                 "settings: AT+CSCA?  expected \"+15550100000\",145, got "
                                 "\"+447785016005\",145: SMS centre (+CSCA)"),
              std::string::npos)
        << strict.output;
    // The log is the run's as ever: no new code, no word of the profile.
    const std::string log = home.Read("LogTst/" + home.LogFiles().back());
    EXPECT_EQ(log.find("profile"), std::string::npos);

    // Logs 0 and 3 differ in the SMS centre, so diff exits 1; logs 0 and 1 come from runs with the
    // same settings, so diff exits 0.
    const Outcome diff = Modemdiag(home, {"profile", "diff", LogPath(home, 0), LogPath(home, 3)});
    EXPECT_EQ(diff.status, 1) << diff.output;
    EXPECT_NE(diff.output.find("* AT+CSCA?\n    < +CSCA: \"+15550100000\",145\n"
                               "    > +CSCA: \"+447785016005\",145\n"),
              std::string::npos)
        << diff.output;
    EXPECT_EQ(Modemdiag(home, {"profile", "diff", LogPath(home, 0), LogPath(home, 1)}).status, 0);
}

TEST(ProfileCommandTest, ABrokenProfileIsRefusedWithItsLineBeforeTheModemIsTested) {
    TempHome home;
    std::filesystem::create_directories(home.path() + "/LogSet/profiles");
    home.WriteLines("LogSet/profiles/broken.txt",
                    {"profile broken", "", "AT+CSCA?", "  same OK", "  equal OK"});
    const Outcome run = DemoRun(home, {"--profile", "broken"});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.output.find("broken.txt:5: expected same TEXT"), std::string::npos) << run.output;
    EXPECT_TRUE(home.LogFiles().empty());
    // A name that climbs out of the profiles folder is refused with status 3 as well.
    const Outcome unknown = DemoRun(home, {"--profile", "../../etc/passwd"});
    EXPECT_EQ(unknown.status, 3) << unknown.output;
}

}  // namespace
}  // namespace modemdiag
