// A line of a mebibyte in the operator's command files: read as text and sent; the modem's echo
// of it never ends the program, and the list and the run go on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/config/ud_set_fixture.h"

namespace modemdiag {
namespace {

using testing_support::UDSetTest;

const std::string kLongLine = "AT" + std::string(1 << 20, 'L') + "1";

TEST_F(UDSetTest, AMebibyteLineInTheUserListIsSentAndTheListGoesOn) {
    UserFile({"ATE1", kLongLine, "AT+CMEE=1", "AT+IPR=9600"});
    Plug();
    ASSERT_TRUE(Configure(Millis{600000}));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_NE(DutText().find(kLongLine + "\rAT+CMEE=1\r"), std::string::npos);
    EXPECT_EQ(dut_writes.back().text, "ATE1&W\r");
}

class QueryLongLineTest : public UDSetTest {};

TEST_F(QueryLongLineTest, AMebibyteLineInTheQueryListEndsTheRunWithItsLog) {
    home.WriteLines("LogSet/Set0.txt", {"ATI", kLongLine, "AT+CSQ"});
    sim::Scenario scenario;
    scenario.own_number = "0123456789";
    Plug(scenario);
    StartRun();
    ASSERT_TRUE(loop.AdvanceUntil([&] { return RunEnded(); }, Millis{600000}));
    EXPECT_EQ(form().lblSet.Caption, "Pass");
    ASSERT_EQ(home.LogFiles().size(), 1u);
    EXPECT_NE(home.Read("LogTst/" + home.LogFiles()[0]).find(kLongLine), std::string::npos);
}

}  // namespace
}  // namespace modemdiag
