// "Configure Modem" against the simulated modem, in virtual time: the hunt, the list half a
// second apart with the rate command last, and the reopen at the new rate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/config/ud_set_fixture.h"

namespace modemdiag {
namespace {

using testing_support::UDSetTest;
using testing_support::Write;

// The exact text of the dialog shown when the hunt gets no answer, which the silent-modem test
// compares against.
const std::string kGiveUpText =
    "Can not communicate with the device under test!\r\nPlease ensure that you have selected the "
    "correct COM port.";

// Drops the timestamps so a test can compare just what was written, in order.
std::vector<std::string> Texts(const std::vector<Write>& writes) {
    std::vector<std::string> texts;
    for (const Write& write : writes) texts.push_back(write.text);
    return texts;
}

TEST_F(UDSetTest, TheRateLineGoesLastAndTheLinkFollowsTheModemTo9600) {
    // The rate line sits in the middle here, so the test shows it being moved to the end.
    UserFile({"ATE1", "AT+IPR=9600", "AT+CMEE=1"});
    Plug();
    ASSERT_TRUE(Configure());
    const std::vector<Write> list = ListWrites();
    EXPECT_EQ(dut_writes.front().text, "AT\r");
    // The rate line's place in the list becomes an empty line, and the rate command follows every
    // other line. ATE1&W closes the list, after the reopen.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"ATE1\r", "\r", "AT+CMEE=1\r", "AT+IPR=9600\r",
                                                     "ATE1&W\r"}));
    ASSERT_EQ(list.size(), 5u);
    // Gaps are checked between the first four writes only; the fifth comes 2000 ms after the
    // fourth.
    for (std::size_t i = 1; i + 1 < list.size(); ++i) {
        EXPECT_EQ(list[i].at - list[i - 1].at, Millis{500}) << i;
    }
    // Half a second to notice the last command went out, then a second and a half to reopen.
    EXPECT_EQ(list[4].at - list[3].at, Millis{2000});
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(comm0.PortOpen());
    // The link, the program's saved settings and the run's DUT port all follow the modem to 9600.
    EXPECT_EQ(comm0.Settings(), "9600,N,8,1");
    ASSERT_TRUE(dut_line.ProgramSettings().has_value());
    EXPECT_EQ(dut_line.ProgramSettings()->baud_rate, 9600);
    EXPECT_EQ(run().DutPort.BaudRate, "9600");
    // A reopen that succeeds unloads the notice window and stops the sending timer.
    EXPECT_FALSE(engine->ntf.Loaded);
    EXPECT_FALSE(form().tmrUDSet.Enabled());
    EXPECT_EQ(modem->State().rate, 9600);

    // The modem took "ATE1&W" at its new rate, and answers the next command there too.
    Advance(Millis{1000});
    EXPECT_TRUE(ud.txtCommData.Text.ends_with("ATE1&W\r\r\nOK\r\n")) << ud.txtCommData.Text;
    // A query at the new rate shows that the modem and the link agree on 9600.
    comm0.Output("AT+IPR?\r");
    Advance(Millis{1000});
    EXPECT_TRUE(ud.txtCommData.Text.ends_with("AT+IPR?\r\r\n+IPR: 9600\r\n\r\nOK\r\n"))
        << ud.txtCommData.Text;
}

TEST_F(UDSetTest, TheFirstOkAfterTheHuntStartsTheListAndTheNextPassesTheStep) {
    UserFile({"ATE1", "AT+CMEE=1", "AT+IPR=9600"});
    Plug();
    ud.Activate(*engine);
    ud.btnConfigMdm_Click(*engine);
    // The hunt's first OK passes bBR while bUDSet still waits, and only the hunt's AT has gone out
    // so far.
    ASSERT_TRUE(loop.AdvanceUntil([&] { return run().bBR.bPassed; }, Millis{2000}));
    EXPECT_TRUE(IsWaiting(run().bUDSet));  // that "OK" was the hunt's alone
    EXPECT_EQ(run().sCurStep, "bUDSet");
    EXPECT_EQ(form().lblStatus.Caption, "Configuring device ...");
    EXPECT_TRUE(engine->ntf.Loaded);
    EXPECT_FALSE(engine->ntf.Visible);  // the settings window is modal
    EXPECT_EQ(engine->ntf.lblMsg.Caption, "Configuring modem ...");
    EXPECT_EQ(dut_writes.size(), 1u);

    // The next OK passes bUDSet and starts the list. The three file lines make a list of four,
    // with the rate taken as 9600.
    ASSERT_TRUE(loop.AdvanceUntil([&] { return run().bUDSet.bPassed; }, Millis{2000}));
    EXPECT_EQ(run().iUserCmdNext, 1);  // reloading the list kept the sending position
    EXPECT_EQ(run().iUserCmdCount, 4);
    EXPECT_EQ(run().sUserBaud, "9600");
    // The reopen comes after the list, so this waits up to ten virtual seconds for it.
    ASSERT_TRUE(loop.AdvanceUntil([&] { return reopened; }, Millis{10000}));
    const std::vector<Write> list = ListWrites();
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"ATE1\r", "AT+CMEE=1\r", "\r", "AT+IPR=9600\r",
                                                     "ATE1&W\r"}));
    for (std::size_t i = 1; i + 1 < list.size(); ++i) {
        EXPECT_EQ(list[i].at - list[i - 1].at, Millis{500}) << i;
    }
}

TEST_F(UDSetTest, ALowerCaseRateLineIsAnOrdinaryCommandAndTheReopenFails) {
    // Only the upper-case form is taken as the rate line; the lower-case one is sent in its own
    // place, unmoved.
    UserFile({"ATE1", "at+ipr=9600", "AT+CMEE=1"});
    Plug();
    ASSERT_TRUE(Configure());
    // With no rate line found, the list ends in AT+IPR= with no rate. No empty line is inserted
    // and ATE1&W never goes.
    EXPECT_EQ(Texts(ListWrites()),
              (std::vector<std::string>{"ATE1\r", "at+ipr=9600\r", "AT+CMEE=1\r", "AT+IPR=\r"}));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Device under test");
    // The reopen at an empty rate fails with this warning and leaves the port closed.
    EXPECT_EQ(dialogs.boxes[0].text, "Error 380: Invalid property value");
    EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::kWarning);
    EXPECT_FALSE(comm0.PortOpen());
    EXPECT_TRUE(engine->ntf.Loaded);  // only a reopen that succeeds unloads it
}

TEST_F(UDSetTest, FiftyLinesGoOutWholeAndAFiftyFirstFailsTheLoad) {
    struct Case {
        const char* name;
        std::size_t lines;
        bool sent;
    };
    // Fifty lines, the rate line included, all go out. A fifty-first makes the load fail before
    // any of the list is sent.
    for (const Case& c : {Case{"Fifty", 50, true}, Case{"FiftyOne", 51, false}}) {
        SCOPED_TRACE(c.name);
        // Both cases share one fixture, so the writes, dialogs, reopen flag and DUT port are reset
        // each time.
        dut_writes.clear();
        dialogs.boxes.clear();
        reopened = false;
        run().DutPort.SetDefault();
        std::vector<std::string> lines;
        // For 50 this writes ATS0=1 to ATS0=49, then the rate line as the fiftieth.
        for (std::size_t i = 1; i < c.lines; ++i) lines.push_back("ATS0=" + std::to_string(i));
        lines.push_back("AT+IPR=9600");
        UserFile(lines);
        Plug();
        // Sixty virtual seconds leave room for fifty lines half a second apart, plus the reopen.
        ASSERT_TRUE(Configure(Millis{60000}));
        // Both cases start with the hunt's AT, and the failing one sends nothing more.
        std::vector<std::string> expected = {"AT\r"};
        if (c.sent) {
            for (std::size_t i = 1; i < c.lines; ++i) expected.push_back(lines[i - 1] + "\r");
            expected.insert(expected.end(), {"\r", "AT+IPR=9600\r", "ATE1&W\r"});
            EXPECT_TRUE(dialogs.boxes.empty());
            EXPECT_EQ(comm0.Settings(), "9600,N,8,1");
        } else {
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.boxes[0].text, "Error 9: Subscript out of range");
            EXPECT_EQ(dialogs.boxes[0].title, std::string(kAppTitle));
            EXPECT_FALSE(IsWaiting(run().bUDSet));
            EXPECT_FALSE(form().tmrUDSet.Enabled());
            // Five more seconds bring no reopen, so the link stays at 115200.
            Advance(Millis{5000});
            EXPECT_EQ(comm0.Settings(), "115200,N,8,1");  // the link's rate stays
        }
        EXPECT_EQ(Texts(dut_writes), expected);
    }
}

// The list ends half a second later with each line more, so the blinker stops now in its lit
// half, now in its dark one: either way the last text stays on the status line.
TEST_F(UDSetTest, TheStatusLineKeepsItsLastTextWhereverTheBlinkerStops) {
    bool ended_dark = false;
    bool ended_lit = false;
    const auto send = form().tmrUDSet.OnTick;
    // Wraps the sending tick to note, at the tick that sends the last line, whether the blinking
    // status line is blank or lit at that moment.
    form().tmrUDSet.OnTick = [&, send] {
        if (run().iUserCmdNext == run().iUserCmdCount) {
            (form().lblStatus.Caption.empty() ? ended_dark : ended_lit) = true;
        }
        send();
    };
    // One to four lines end the list in different blinker phases, so across the loop both flags
    // get set.
    for (std::size_t lines = 1; lines <= 4; ++lines) {
        SCOPED_TRACE(lines);
        reopened = false;
        run().DutPort.SetDefault();
        std::vector<std::string> list(lines - 1, "ATE1");
        list.push_back("AT+IPR=9600");
        UserFile(list);
        Plug();
        ASSERT_TRUE(Configure());
        EXPECT_TRUE(dialogs.boxes.empty());
        // The blinker stops once configuring ends, and three more seconds leave the text in place.
        EXPECT_FALSE(form().tmrStatus.Enabled());
        EXPECT_EQ(form().lblStatus.Caption, "Configuring device ...");
        Advance(Millis{3000});
        EXPECT_EQ(form().lblStatus.Caption, "Configuring device ...");
    }
    EXPECT_TRUE(ended_dark);
    EXPECT_TRUE(ended_lit);
}

TEST_F(UDSetTest, ASilentModemIsGivenUpAndNothingOfTheListIsSent) {
    Plug({.silent = true});
    ASSERT_TRUE(Configure());
    // A silent modem gets five AT tries, then the give-up dialog.
    EXPECT_EQ(Texts(dut_writes), (std::vector<std::string>(5, "AT\r")));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Device under test");
    EXPECT_EQ(dialogs.boxes[0].text, kGiveUpText);
    // Ten more seconds bring no more writes and leave the port closed.
    Advance(Millis{10000});
    EXPECT_EQ(dut_writes.size(), 5u);
    EXPECT_FALSE(comm0.PortOpen());
    EXPECT_FALSE(IsWaiting(run().bUDSet));
}

TEST_F(UDSetTest, UnsavedEditsAreNotSent) {
    UserFile({"ATE1", "AT+IPR=9600"});
    Plug();
    ud.Activate(*engine);
    // An unsaved edit in the box: the file's lines go out, not these.
    ud.txtUDSet.Text = "AT&F\r\nAT+IPR=19200\r\n";
    ud.btnConfigMdm_Click(*engine);
    ASSERT_TRUE(loop.AdvanceUntil([&] { return reopened; }, Millis{30000}));
    EXPECT_EQ(Texts(ListWrites()),
              (std::vector<std::string>{"ATE1\r", "\r", "AT+IPR=9600\r", "ATE1&W\r"}));
}

}  // namespace
}  // namespace modemdiag
