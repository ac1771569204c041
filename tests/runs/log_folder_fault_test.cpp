// The log folder fails just when a whole run's log is written: gone, refusing new files, or on
// a full disk. The run still ends, its report is shown as not saved, and the operator is told
// why in a box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "sim/modem.h"
#include "tests/support/engine_fixture.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;

namespace fs = std::filesystem;

struct FolderFault {
    const char* name;
    std::function<void(const std::string& folder)> apply;  // on LogTst, once the run is under way
    const char* box;
};

const FolderFault kFolderFaults[] = {
    {"Missing", [](const std::string& folder) { fs::remove_all(folder); },
     "Error 76: Path not found"},
    // A folder of a file system that takes no new files, whoever asks.
    {"ReadOnly",
     [](const std::string& folder) {
         fs::remove_all(folder);
         fs::create_directory_symlink("/sys", folder);
     },
     "Error 70: Permission denied"},
    // The log's own name leads to a device on which every write finds the disk full.
    {"Full",
     [](const std::string& folder) {
         fs::create_symlink("/dev/full", folder + "/Log_20080521143007.txt");
     },
     "Error 61: Disk full"},
};

void PrintTo(const FolderFault& c, std::ostream* os) { *os << c.name; }

class LogFolderFaultTest : public EngineTest, public testing::WithParamInterface<FolderFault> {};

TEST_P(LogFolderFaultTest, TheRunEndsAndTheOperatorIsToldTheLogWasNotSaved) {
    const FolderFault& c = GetParam();
    sim::Scenario scenario;
    scenario.own_number = "0123456789";
    const auto modem = std::make_unique<sim::Modem>(loop, dut_line, scenario);
    StartRun();
    ASSERT_TRUE(loop.AdvanceUntil([&] { return run().sCurStep == "bAT"; }, Millis{10000}));
    c.apply(home.path() + "/LogTst");

    ASSERT_TRUE(loop.AdvanceUntil([&] { return RunEnded(); }, Millis{180000}));
    EXPECT_EQ(form().lblStatus.Caption, "Completed");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, "Not saved: " + home.path() + "/LogTst/Log_20080521143007.txt");
    EXPECT_NE(results[0].second.find("Short Message: Pass\r\n"), std::string::npos);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, c.box);
    EXPECT_FALSE(comm0.PortOpen());
    // Nothing that could pass for a log is left behind.
    std::error_code ignored;
    EXPECT_FALSE(fs::is_regular_file(home.path() + "/LogTst/Log_20080521143007.txt", ignored));

    // The next run, with the folder as it is, ends the same way.
    results.clear();
    StartRun();
    ASSERT_TRUE(loop.AdvanceUntil([&] { return RunEnded(); }, Millis{180000}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first.rfind("Not saved: ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(LogFolder, LogFolderFaultTest, testing::ValuesIn(kFolderFaults),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace modemdiag
