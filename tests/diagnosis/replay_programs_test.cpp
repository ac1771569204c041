// The programs play a mailed log back: modemsim on a pseudo-terminal, modemdiag in process.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_home.h"

namespace modemdiag {
namespace {

using testing_support::RunAgainstSimulator;
using testing_support::SimulatorRun;
using testing_support::Spawn;
using testing_support::WaitFor;

// Directory of the built binaries, supplied by the build as a macro.
const std::string kBin = MODEMDIAG_BINARY_DIR;
const std::string kPassingLog =
    std::string(MODEMDIAG_SOURCE_DIR) + "/tests/runs/golden/passing_run.log";

TEST(ReplayProgramsTest, ModemsimPlaysALogBackOnAPseudoTerminal) {
    testing_support::TempHome home;
    // Runs modemsim on a pseudo-terminal against the temp home. started is false when the
    // simulator never came up, and then the remaining checks are meaningless.
    const SimulatorRun run = RunAgainstSimulator(home.path(), {"--replay", kPassingLog});
    ASSERT_TRUE(run.started) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("status: Completed"), std::string::npos) << run.output;
}

TEST(ReplayProgramsTest, ModemdiagPlaysALogBackInProcess) {
    testing_support::TempHome home;
    // Spawn returns the child's pid, with its output written to run.out. A value of 0 or less
    // means no child was started.
    const pid_t program = Spawn(
        {kBin + "/modemdiag", "run", "--demo", "--replay", kPassingLog, "--home", home.path()},
        home.path() + "/run.out");
    ASSERT_GT(program, 0);
    // Waits up to 120 seconds for the child and gives its exit status.
    const int status = WaitFor(program, std::chrono::seconds(120));
    const std::string output = home.Read("run.out");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Short Message: Pass"), std::string::npos) << output;
}

// Both refuse it as invalid input, with the same status.
TEST(ReplayProgramsTest, BothRefuseAFileThatIsNotALog) {
    testing_support::TempHome home;
    // Plain mail text with no date line and no sections.
    home.WriteLines("mail.txt", {"Dear support,", "the modem fails."});
    const std::string path = home.path() + "/mail.txt";
    const pid_t sim = Spawn({kBin + "/modemsim", "--dut", home.path() + "/dut", "--replay", path},
                            home.path() + "/sim.out");
    // Exit status 3 is the refusal both programs are expected to share.
    EXPECT_EQ(WaitFor(sim, std::chrono::seconds(10)), 3);
    EXPECT_NE(home.Read("sim.out").find("is not a test log of this program"), std::string::npos);
    const pid_t run =
        Spawn({kBin + "/modemdiag", "run", "--demo", "--replay", path, "--home", home.path()},
              home.path() + "/run.out");
    EXPECT_EQ(WaitFor(run, std::chrono::seconds(30)), 3);
    EXPECT_NE(home.Read("run.out").find("is not a test log of this program"), std::string::npos);
}

}  // namespace
}  // namespace modemdiag
