// The step table as a whole: every key the program issues has a row, the panel rows are named as
// the window captions them, and each bar fills in its step's time.
#include "base/steps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/virtual_loop.h"
#include "tests/support/file_text.h"
#include "ui/frm_main.h"

namespace modemdiag {
namespace {

// The text literals inside each RunStep( ... ); of a source file.
std::vector<std::string> IssuedKeys(const std::string& source) {
    std::vector<std::string> keys;
    for (std::size_t at = source.find("RunStep("); at != std::string::npos;
         at = source.find("RunStep(", at + 1)) {
        const std::size_t end = source.find(';', at);
        for (std::size_t open = source.find('"', at); open < end;
             open = source.find('"', open + 1)) {
            const std::size_t close = source.find('"', open + 1);
            keys.push_back(source.substr(open + 1, close - open - 1));
            open = close;
        }
    }
    return keys;
}

// A key the table lacks would only be recorded as the current step: the run would stand still.
TEST(StepTableTest, EveryKeyTheProgramIssuesHasARow) {
    namespace fs = std::filesystem;
    int issued = 0;
    for (const char* folder : {"engine", "serial", "gprs", "runs", "config", "ui", "app"}) {
        for (const auto& entry :
             fs::recursive_directory_iterator(fs::path(MODEMDIAG_SOURCE_DIR) / folder)) {
            if (entry.path().extension() != ".cpp") continue;
            const std::string source = testing_support::FileText(entry.path().string());
            for (const std::string& key : IssuedKeys(source)) {
                ++issued;
                EXPECT_NE(FindStep(key), nullptr) << key << " in " << entry.path();
            }
        }
    }
    EXPECT_GT(issued, 20);  // the scan found the calls
}

// The report and the guide name a row as the window captions it.
TEST(StepTableTest, PanelRowsAreNamedAsTheWindowCaptionsThem) {
    VirtualLoop loop;
    const frmMain form(loop);
    const Label* captions[] = {&form.lbl1, &form.lbl2, &form.lbl3, &form.lbl4, &form.lbl5,
                               &form.lbl6, &form.lbl7, &form.lbl8, &form.lbl20};
    ASSERT_EQ(std::size(captions), kPanelRows);
    for (std::size_t row = 0; row < kPanelRows; ++row) {
        EXPECT_EQ(std::string(PanelOwner(static_cast<Panel>(row)).name) + ":",
                  captions[row]->Caption);
    }
}

// A bar moves on once a second, so a bar that reaches its end tells that the step's time is up.
TEST(StepTableTest, EachBarFillsInItsStepsTimeOut) {
    for (std::size_t row = 0; row < kPanelRows; ++row) {
        const StepRow& owner = PanelOwner(static_cast<Panel>(row));
        if (owner.time_out_ms == 0) continue;  // GPRS: its own timers bound it
        EXPECT_EQ(owner.bar_max, static_cast<float>(TimeOutSeconds(owner))) << owner.key;
        EXPECT_EQ(owner.progress, Progress::kAdvance) << owner.key;
    }
}

}  // namespace
}  // namespace modemdiag
