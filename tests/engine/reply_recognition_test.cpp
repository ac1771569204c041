// The recogniser judges the whole buffer, one receive event per string, framing intact.
#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;

struct SignalCase {
    const char* name;
    std::vector<std::string> events;
    bool passes;
    int lit_bars;
};
const SignalCase kSignalCases[] = {
    {"Strong", {"\r\n+CSQ: 17,99\r\n\r\nOK\r\n"}, true, 4},
    {"AllSix", {"\r\n+CSQ: 31,99\r\n\r\nOK\r\n"}, true, 6},
    {"Eleven", {"\r\n+CSQ: 11,99\r\n\r\nOK\r\n"}, true, 3},
    {"WeakKeepsWaiting", {"\r\n+CSQ: 8,99\r\n\r\nOK\r\n"}, false, 0},
    {"TenKeepsWaiting", {"\r\n+CSQ: 10,99\r\n\r\nOK\r\n"}, false, 0},
    {"UnmeasurablePassesUnlit", {"\r\n+CSQ: 99,99\r\n\r\nOK\r\n"}, true, 0},
    {"SplitBeforeTheCommaPasses", {"\r\n+CSQ: 1", "7,99\r\n\r\nOK\r\n"}, true, 4},
    {"SplitInTheMarkerPasses", {"\r\n+CS", "Q:", " 2", "0", ",99\r\n"}, true, 4},
    {"ByteByByte", {"\r", "\n", "+", "C", "S", "Q", ":", " ", "2", "3", ",", "9", "9"}, true, 5},
    {"SplitAfterTheCommaPasses", {"\r\n+CSQ: 17,", "99\r\n\r\nOK\r\n"}, true, 4},
    {"NotANumberNeverPasses", {"\r\n+CSQ: ab,99\r\n\r\nOK\r\n"}, false, 0},
    {"WeakThenStrong", {"\r\n+CSQ: 8,99\r\n", "\r\n+CSQ: 20,99\r\n"}, true, 4},
};

class SignalStepTest : public EngineTest, public testing::WithParamInterface<SignalCase> {};

TEST_P(SignalStepTest, JudgesTheReply) {
    const SignalCase& c = GetParam();
    IssueStep("bCSQ");
    for (const std::string& text : c.events) ModemSends(text);
    EXPECT_EQ(run().bCSQ.bPassed, c.passes);
    int lit = 0;
    for (const Label& bar : form().sigGSM) lit += bar.BackColor == kSignalOn ? 1 : 0;
    EXPECT_EQ(lit, c.lit_bars);
    EXPECT_EQ(form().lblCSQ.Caption, c.passes ? "Pass" : "...");
    if (c.passes) {
        EXPECT_EQ(run().sCurStep, "bSMS");
    }
}

// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const SignalCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Replies, SignalStepTest, testing::ValuesIn(kSignalCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct IdentityCase {
    const char* name;
    std::vector<std::string> events;
    bool passes;
    const char* firmware;
    const char* imei;
};
const IdentityCase kIdentityCases[] = {
    {"Whole",
     {"AT+CGMI;+CGMM;+CGMR;+CGSN\r\r\nZolv\r\n\r\nKL-510\r\n\r\n1.00.01\r\n\r\n356938035643809\r\n"
      "\r\nOK\r\n"},
     true,
     "1.00.01",
     "356938035643809"},
    {"SplitAcrossEvents",
     {"\r\nZolv\r\n\r\nKL-5", "10\r\n\r\n1.00.01\r\n\r\n35693803", "5643809\r\n\r\nO", "K\r\n"},
     true,
     "1.00.01",
     "356938035643809"},
    {"OkWithoutMakerAcceptsNothing", {"\r\nOK\r\n"}, false, "", ""},
    // Without the model name the cut starts at the tenth character.
    {"NoModelName",
     {"\r\nZolv\r\n\r\nABCDEFGH\r\n\r\n12345\r\n\r\nOK\r\n"},
     true,
     "\nABCDEFGH",
     "12345"},
    {"LowerCaseOkAcceptsNothing", {"\r\nZolv\r\nok\r\n"}, false, "", ""},
};

class IdentityStepTest : public EngineTest, public testing::WithParamInterface<IdentityCase> {};

TEST_P(IdentityStepTest, CutsTheFields) {
    const IdentityCase& c = GetParam();
    IssueStep("bAT");
    for (const std::string& text : c.events) ModemSends(text);
    EXPECT_EQ(run().bAT.bPassed, c.passes);
    EXPECT_EQ(form().txtFW.Text, c.firmware);
    EXPECT_EQ(form().txtIMEI.Text, c.imei);
}

// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const IdentityCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Replies, IdentityStepTest, testing::ValuesIn(kIdentityCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(EngineTest, RegistrationPassesOnlyOnTheHomeNetworkAndCutsTheOperator) {
    IssueStep("bReg");
    ModemSends("\r\n+COPS: 0,0,\"ZolvNet\"\r\n\r\n+CREG: 0,5\r\n\r\nOK\r\n");  // roaming
    EXPECT_FALSE(run().bReg.bPassed);
    Advance(Millis{3000});  // the poll asks again
    EXPECT_EQ(DutCommands().back(), "AT+COPS?;+CREG?");
    ModemSends("\r\n+COPS: 0,0,\"ZolvNet\"\r\n\r\n+CREG: 0,1\r\n\r\nOK\r\n");
    EXPECT_TRUE(run().bReg.bPassed);
    // The buffer still held the roaming reply: the first operator marker wins.
    EXPECT_EQ(form().txtOP.Text, "ZolvNet");
    EXPECT_FALSE(form().tmrReg.Enabled());
    EXPECT_EQ(run().sCurStep, "bCSQ");
}

TEST_F(EngineTest, NumericOperatorStillPassesAndKeepsTheOldName) {
    form().txtOP.Text = "old";
    IssueStep("bReg");
    ModemSends("\r\n+COPS: 0,2,00101\r\n\r\n+CREG: 0,1\r\n\r\nOK\r\n");
    EXPECT_TRUE(run().bReg.bPassed);
    EXPECT_EQ(form().txtOP.Text, "old");  // no quotation mark follows: the cut fails
}

TEST_F(EngineTest, TheEchoOfTheMessageDoesNotPassTheShortMessageStep) {
    IssueStep("bSMS");
    ModemSends("\r\n> Zolv test message\x1a\r\n+CMGS: 4\r\n\r\nOK\r\n");
    EXPECT_FALSE(run().bSMS.bPassed);
    ModemSends("\r\n+CMT: \"0123456789\",,\"08/05/21,14:30:07+08\"\r\nZolv test ");
    EXPECT_FALSE(run().bSMS.bPassed);
    ModemSends("message\r\n");
    EXPECT_TRUE(run().bSMS.bPassed);
    EXPECT_EQ(run().sCurStep, "bSet");  // neither optional test ticked
}

TEST_F(EngineTest, ALateAnswerPassesNothingButReachesTheCommandLog) {
    IssueStep("bSIM");
    engine->ResetTestState();
    ModemSends("\r\n+CPIN: READY\r\n\r\nOK\r\n");
    EXPECT_FALSE(run().bSIM.bPassed);
    EXPECT_EQ(form().lblSIM.Caption, "...");
    EXPECT_EQ(run().sCmdLog[0], "\r\n+CPIN: READY\r\n\r\nOK\r\n");
}

TEST_F(EngineTest, RingAndConnectInOneEventAnswerOnly) {
    IssueStep("bCSD");
    ModemSends("\r\nRING\r\n\r\nCONNECT 9600\r\n");
    EXPECT_TRUE(run().CsdRing.bPassed);
    EXPECT_EQ(DutCommands().back(), "ATA");
    EXPECT_EQ(run().iDcdPhase, 0);  // CONNECT went with the emptied buffer
}

TEST_F(EngineTest, WhileTheSettingsQueryWaitsTheTrafficGoesToTheSettingsLog) {
    IssueStep("bSIM");
    ModemSends("before");
    engine->ResetTestState();
    IssueStep("bSet");
    ModemSends("\r\nsetting\r\n");
    ModemSends("\r\n+CLIP: 1,1\r\n");  // ends the run before its own text is filed
    ASSERT_EQ(results.size(), 1u);
    const std::string& report = results[0].second;
    EXPECT_NE(report.find("AT Commands Log\r\n" + std::string(50, '-') + "\r\nbefore\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("Modem Settings\r\n" + std::string(50, '-') + "\r\n\r\nsetting\r\n"),
              std::string::npos);
    EXPECT_EQ(report.find("+CLIP: 1,1"), std::string::npos);  // in neither log of this run
    EXPECT_EQ(form().lblSet.Caption, "Pass");
}

}  // namespace
}  // namespace modemdiag
