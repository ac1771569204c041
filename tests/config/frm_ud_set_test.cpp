// The user-defined settings window as data: what it reads, what Save writes, what Cancel and
// reopening show, and the traffic box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/config/ud_set_fixture.h"

namespace modemdiag {
namespace {

namespace fs = std::filesystem;
using testing_support::UDSetTest;

class UDSetFormTest : public UDSetTest {
protected:
    std::string FilePath() const { return home.path() + "/UDSet/UDSet.txt"; }
    void PutFile(const std::string& bytes) const {
        std::ofstream(FilePath(), std::ios::binary) << bytes;
    }
    std::string FileBytes() const { return home.Read("UDSet/UDSet.txt"); }
};

TEST_F(UDSetFormTest, OpeningShowsTheFileAndAnEmptyTrafficBox) {
    PutFile("ATE1\r\nAT+IPR=9600\rAT+CMEE=1");
    ud.txtCommData.Text = "left from before";
    ud.Activate(*engine);
    EXPECT_TRUE(ud.Loaded);
    EXPECT_EQ(ud.txtUDSet.Text, "ATE1\r\nAT+IPR=9600\r\nAT+CMEE=1\r\n");
    EXPECT_EQ(ud.txtUDSet.ToolTipText, "AT Commands to configure UDT");
    EXPECT_EQ(ud.txtCommData.Text, "");
    EXPECT_TRUE(ud.txtCommData.Locked);
    EXPECT_TRUE(engine->ntf.modal_window_open);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(UDSetFormTest, SaveWritesTheBoxTextAndNeverGrowsTheList) {
    struct Case {
        const char* name;
        std::string box;
        std::string file;
    };
    const Case cases[] = {
        {"EndsWithLineEnd", "ATE1\r\nAT+IPR=9600\r\n", "ATE1\r\nAT+IPR=9600\r\n"},
        {"LastLineOpen", "ATE1\r\nAT+IPR=9600", "ATE1\r\nAT+IPR=9600\r\n"},
        {"EmptyLineKept", "ATE1\r\n\r\n", "ATE1\r\n\r\n"},
        {"OneEmptyLine", "\r\n", "\r\n"},
        {"EmptyBoxEmptyFile", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutFile("AT&F\r\n");
        ud.Activate(*engine);
        ud.txtUDSet.Text = c.box;
        ud.btnSave_Click(*engine);
        EXPECT_EQ(FileBytes(), c.file);
        EXPECT_EQ(ud.kept_text, c.box);
        // Closing and opening again, and saving what it shows, changes nothing.
        for (int round = 0; round < 3; ++round) {
            ud.btnClose_Click(*engine);
            ud.Activate(*engine);
            EXPECT_EQ(ud.txtUDSet.Text, c.file);
            ud.btnSave_Click(*engine);
            EXPECT_EQ(FileBytes(), c.file);
        }
        EXPECT_FALSE(fs::exists(FilePath() + ".new"));
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(UDSetFormTest, WithoutTheFileSaveWritesNothingAndOpeningKeepsTheBox) {
    for (const char* other : {"", "udset.txt"}) {
        SCOPED_TRACE(other);
        fs::remove(FilePath());
        if (*other != '\0') std::ofstream(home.path() + "/UDSet/" + other) << "ATZ\r\n";
        ud.Activate(*engine);
        ud.txtUDSet.Text = "ATE0\r\n";
        ud.btnSave_Click(*engine);
        EXPECT_FALSE(fs::exists(FilePath()));
        EXPECT_EQ(ud.kept_text, "ATE0\r\n");
        ud.Activate(*engine);  // the window comes back to the front: the box keeps its text
        EXPECT_EQ(ud.txtUDSet.Text, "ATE0\r\n");
        if (*other != '\0') {
            EXPECT_EQ(home.Read(std::string("UDSet/") + other), "ATZ\r\n");
        }
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(UDSetFormTest, CancelDiscardsEditsAndReopeningShowsTheSavedText) {
    PutFile("ATE1\r\n");
    ud.Activate(*engine);
    ud.txtUDSet.Text = "ATE1\r\nAT+CMEE=2\r\n";
    ud.btnSave_Click(*engine);
    ud.txtUDSet.Text = "AT&F\r\n";
    ud.btnClose_Click(*engine);
    EXPECT_FALSE(ud.Loaded);
    EXPECT_FALSE(engine->ntf.modal_window_open);
    EXPECT_EQ(FileBytes(), "ATE1\r\nAT+CMEE=2\r\n");
    ud.AppendCommData("OK\r\n");  // the DUT talks while the window is closed
    ud.Activate(*engine);
    EXPECT_EQ(ud.txtUDSet.Text, "ATE1\r\nAT+CMEE=2\r\n");
    EXPECT_EQ(ud.txtCommData.Text, "");
}

TEST_F(UDSetFormTest, AFailedSaveReportsAndLeavesTheFileAsItWas) {
    PutFile("ATE1\r\n");
    fs::create_directory(FilePath() + ".new");  // nothing can be written beside the file
    ud.Activate(*engine);
    ud.txtUDSet.Text = "AT&F\r\n";
    ud.btnSave_Click(*engine);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.starts_with("Error ")) << dialogs.boxes[0].text;
    EXPECT_EQ(dialogs.boxes[0].title, std::string(kAppTitle));
    EXPECT_EQ(FileBytes(), "ATE1\r\n");
}

TEST_F(UDSetFormTest, AFolderOfThatNameIsNoCommandFile) {
    fs::remove(FilePath());
    fs::create_directory(FilePath());  // the name is there, but it is no file
    ud.txtCommData.Text = "old";
    ud.Activate(*engine);
    ud.txtUDSet.Text = "ATE0\r\n";
    ud.btnSave_Click(*engine);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(fs::is_directory(FilePath()));
    EXPECT_EQ(ud.txtCommData.Text, "");
}

TEST_F(UDSetFormTest, TheTrafficBoxShowsWhatTheDutSentWithTheCaretAtTheEnd) {
    IssueStep("bNone");  // opens the DUT's link as a hunt leaves it
    ud.Activate(*engine);
    for (const char* piece : {"AT\r", "\r\nOK", "\r\n"}) ModemSends(piece);
    EXPECT_EQ(ud.txtCommData.Text, "AT\r\r\nOK\r\n");
    EXPECT_EQ(ud.txtCommData_SelStart, ud.txtCommData.Text.size());
    ud.btnClose_Click(*engine);
    ModemSends("RING\r\n");  // appended whether or not the window is open
    EXPECT_EQ(ud.txtCommData.Text, "RING\r\n");
    EXPECT_EQ(ud.txtCommData_SelStart, 6u);
}

// A flooding modem fills the box to its 64 KiB and no further: one line says that more came, and
// reopening the window empties the box for what comes next.
TEST_F(UDSetFormTest, AFloodFillsTheTrafficBoxOnceAndNoFurther) {
    IssueStep("bNone");
    ud.Activate(*engine);
    const std::string storm(4000, '\0');
    std::string sent;
    for (int i = 0; i < 40; ++i) {
        ModemSends(storm);
        sent += storm;
    }
    const std::string notice = "\r\n[... more from the modem not shown]\r\n";
    EXPECT_EQ(ud.txtCommData.Text, sent.substr(0, 64 * 1024) + notice);
    EXPECT_EQ(ud.txtCommData_SelStart, ud.txtCommData.Text.size());
    ud.btnClose_Click(*engine);
    ud.Activate(*engine);
    ModemSends("\r\nOK\r\n");
    EXPECT_EQ(ud.txtCommData.Text, "\r\nOK\r\n");
}

}  // namespace
}  // namespace modemdiag
