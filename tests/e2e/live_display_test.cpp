// The headless run's terminal display: each line within the terminal's width, and the frame
// drawn again over the rows it takes after the terminal changed its width.
#include "app/headless/live_display.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>
#include <string>

#include "base/virtual_loop.h"

namespace modemdiag {
namespace {

struct RowCase {
    int columns;
    const char* line;
};

// "Check Modem:" half way and passed, on terminals from wide to very narrow.
const RowCase kRowCases[] = {
    {80, "Check Modem:      [##########          ] Pass"},
    {40, "Check Modem:      [#######       ] Pass"},  // the bar narrows
    {30, "Check Modem:      [##  ] Pass"},            // the narrowest bar
    {29, "Check Modem:      Pass"},                   // no room for a bar
    {12, "Check Modem"},                              // cut, the last column free
    {1, ""},
};

TEST(LiveDisplayTest, AStepsLineFitsTheTerminalsWidth) {
    const ProgressBar half{0, 100, 50};
    for (const RowCase& c : kRowCases) {
        const std::string line = app::LiveRow("Check Modem:", half, "Pass", c.columns);
        EXPECT_EQ(line, c.line) << c.columns << " columns";
        EXPECT_LT(static_cast<int>(line.size()), std::max(c.columns, 1)) << line;
    }
}

TEST(LiveDisplayTest, AStatusTextIsCutBetweenCharactersNotInsideOne) {
    EXPECT_EQ(app::FitLine("status: Sending SMS to 0123456789 ...", 20), "status: Sending SMS");
    EXPECT_EQ(app::FitLine("n\xC3\xBCmero \xC3\xA9t\xC3\xA9", 10), "n\xC3\xBCmero \xC3\xA9t");
}

// What a display writes, as the terminal gets it.
class DisplayOutput {
public:
    DisplayOutput() : file_(open_memstream(&buffer_, &size_)) {}
    ~DisplayOutput() {
        std::fclose(file_);
        std::free(buffer_);
    }
    std::FILE* file() { return file_; }
    // What was written since the last call.
    std::string Take() {
        std::fflush(file_);
        std::string text(buffer_ + taken_, size_ - taken_);
        taken_ = size_;
        return text;
    }

private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0, taken_ = 0;
    std::FILE* file_;
};

TEST(LiveDisplayTest, AfterAResizeTheFrameIsDrawnAgainOverTheRowsItTakesNow) {
    VirtualLoop loop;
    frmMain form(loop);
    for (Label* result : form.ResultLabels()) result->Caption = "...";  // as a run starts
    DisplayOutput out;
    int columns = 40;
    app::LiveDisplay display(form, out.file(), [&] { return columns; });
    display.Draw();
    const std::string first = out.Take();
    EXPECT_EQ(first.substr(0, 40), "\x1b[2KCheck Modem:      [              ] \n");
    display.Draw();
    EXPECT_EQ(out.Take(), "") << "nothing changed";

    // Narrowed to 20 columns, the terminal wrapped each 35-column step line onto two rows.
    columns = 20;
    display.Draw();
    const std::string narrowed = out.Take();
    EXPECT_EQ(narrowed.substr(0, 28), "\x1b[19F\x1b[2KCheck Modem:      \n") << narrowed;
    EXPECT_EQ(narrowed.substr(narrowed.size() - 3), "\x1b[J") << "the rows left below go";

    // Widened again, the short lines still take one row each.
    columns = 40;
    display.Draw();
    const std::string widened = out.Take();
    EXPECT_EQ(widened.substr(0, 5), "\x1b[10F") << widened;
    EXPECT_EQ(widened.find("\x1b[J"), std::string::npos) << widened;
    EXPECT_EQ(widened.substr(5), first);
}

}  // namespace
}  // namespace modemdiag
