// The recogniser judges the whole buffer, one receive event per string, framing intact.
#include <gmock/gmock.h>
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
    // 99 is "not known yet": the step waits for a known value, then judges it.
    {"UnknownKeepsWaiting", {"\r\n+CSQ: 99,99\r\n\r\nOK\r\n"}, false, 0},
    {"UnknownThenKnownPasses", {"\r\n+CSQ: 99,99\r\n\r\nOK\r\n", "\r\n+CSQ: 18,99\r\n"}, true, 4},
    {"UnknownThenWeakKeepsWaiting", {"\r\n+CSQ: 99,99\r\n", "\r\n+CSQ: 9,99\r\n"}, false, 0},
    // Real answers: the blank after the colon is not always there.
    {"SiemensMC35i", {"AT+CSQ\r\r\n+CSQ: 18,99\r\n\r\nOK\r\n"}, true, 4},
    {"SimcomSim800lBitErrorRateKnown", {"AT+CSQ\r\r\n+CSQ: 21,0\r\n\r\nOK\r\n"}, true, 5},
    {"NoBlankAfterTheColon", {"AT+CSQ\r\r\n+CSQ:21,99\r\n\r\nOK\r\n"}, true, 5},
    {"NoBlankSplitBeforeTheComma", {"\r\n+CSQ:2", "1,99\r\n"}, true, 5},
    {"NoBlankWeakKeepsWaiting", {"\r\n+CSQ:7,99\r\n\r\nOK\r\n"}, false, 0},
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

TEST_F(EngineTest, TheSignalLoggedIsTheValueWithoutTheBlank) {
    IssueStep("bCSQ");
    ModemSends("\r\n+CSQ:21,99\r\n");
    EXPECT_EQ(run().sCsqText, "21");
    IssueStep("bCSQ");
    ModemSends("\r\n+CSQ: 17,99\r\n");
    EXPECT_EQ(run().sCsqText, "17");
}

struct SimCase {
    const char* name;
    const char* reply;
    bool passes;
};
const SimCase kSimCases[] = {
    {"SimcomSim800lReady", "AT+CPIN?\r\r\n+CPIN: READY\r\n\r\nOK\r\n", true},
    {"QuectelM95NoSimNotReady", "AT+CPIN?\r\r\n+CPIN: NOT READY\r\n\r\nOK\r\n", false},
    {"SimcomSim800lNoSimNumbered", "AT+CPIN?\r\r\n+CME ERROR: 10\r\n", false},
    {"SimcomSim900NoSimWorded", "AT+CPIN?\r\r\n+CME ERROR: SIM not inserted\r\n", false},
    {"HuaweiE1750PinLocked", "AT+CPIN?\r\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n", false},
    {"EchoOffReady", "\r\n+CPIN: READY\r\n\r\nOK\r\n", true},
};

class SimStepTest : public EngineTest, public testing::WithParamInterface<SimCase> {};

// Only the reply "+CPIN: READY" passes: a missing card must end with its own code, 0020.
TEST_P(SimStepTest, PassesOnlyOnAReadyCard) {
    IssueStep("bSIM");
    ModemSends(GetParam().reply);
    EXPECT_EQ(run().bSIM.bPassed, GetParam().passes);
    if (!GetParam().passes) {
        Advance(Millis{5000});
        EXPECT_THAT(run().sErrorCodes, testing::StartsWith("0020\r\n"));
    }
}

void PrintTo(const SimCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Replies, SimStepTest, testing::ValuesIn(kSimCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct RegistrationCase {
    const char* name;
    std::vector<std::string> events;  // the answers to the registration polls
    bool roaming_ok;
    bool lte;
    bool passes;
};
const RegistrationCase kRegistrationCases[] = {
    {"SimcomSim800lHome",
     {"AT+COPS?;+CREG?\r\r\n+COPS: 0,0,\"ZolvNet\"\r\n\r\n+CREG: 0,1\r\n\r\nOK\r\n"},
     false,
     false,
     true},
    // Report mode 2, as ModemManager leaves a modem: the state follows the mode, the cell after.
    {"QuectelEc25Mode2Home",
     {"\r\n+COPS: 0,0,\"ZolvNet\",2\r\n\r\n+CREG: 2,1,\"1A2B\",\"0C3D4E\",0\r\n\r\nOK\r\n"},
     false,
     false,
     true},
    {"HuaweiE1752Mode1Home",
     {"\r\n+COPS: 0,0,\"ZolvNet\"\r\n\r\n+CREG: 1,1\r\n\r\nOK\r\n"},
     false,
     false,
     true},
    {"Mode2Searching", {"\r\n+COPS: 0\r\n\r\n+CREG: 2,2\r\n\r\nOK\r\n"}, false, false, false},
    {"SiemensMc35iRoaming",
     {"\r\n+COPS: 0,0,\"ZolvNet\"\r\n\r\n+CREG: 0,5\r\n\r\nOK\r\n"},
     false,
     false,
     false},
    {"SiemensMc35iRoamingAllowed",
     {"\r\n+COPS: 0,0,\"ZolvNet\"\r\n\r\n+CREG: 0,5\r\n\r\nOK\r\n"},
     true,
     false,
     true},
    {"Mode2RoamingAllowed",
     {"\r\n+COPS: 0,0,\"ZolvNet\"\r\n\r\n+CREG: 2,5,\"1A2B\",\"0C3D4E\"\r\n\r\nOK\r\n"},
     true,
     false,
     true},
    // Unsolicited reports carry no mode: "+CREG: 1" and "+CREG: 1,\"LAC\",\"CI\"" are the
    // modem's news, not the answer to the poll, and do not pass on their own.
    {"UnsolicitedReportAlone",
     {"\r\n+CREG: 1\r\n", "\r\n+CREG: 1,\"1A2B\",\"0C3D4E\"\r\n"},
     false,
     false,
     false},
    // State 10 (CSFB not preferred, roaming) begins like "+CREG: 0,1".
    {"StateSplitAfterItsFirstDigit", {"\r\n+CREG: 0,1", "0\r\n\r\nOK\r\n"}, false, false, false},
    {"SplitBeforeTheLineEnd", {"\r\n+CREG: 0,1", "\r\n\r\nOK\r\n"}, false, false, true},
    // LTE-only: a SIM7000E on an NB-IoT SIM card and a BG96 registered in the packet domain.
    {"SimcomSim7000eNbIotWithoutLte",
     {"\r\n+COPS: 0,0,\"ZolvNet\",9\r\n\r\n+CREG: 0,0\r\n\r\nOK\r\n"},
     false,
     false,
     false},
    {"SimcomSim7000eNbIotWithLte",
     {"\r\n+COPS: 0,0,\"ZolvNet\",9\r\n\r\n+CREG: 0,0\r\n\r\n+CEREG: 0,1\r\n\r\nOK\r\n"},
     false,
     true,
     true},
    {"QuectelBg96DeniedCsWithLte",
     {"\r\n+COPS: 0,0,\"ZolvNet\",8\r\n\r\n+CREG: 0,3\r\n\r\n+CEREG: "
      "2,1,\"1A2B\",\"01A2B3C\",8\r\n\r\nOK\r\n"},
     false,
     true,
     true},
    {"LteRoamingNeedsRoamingAllowed",
     {"\r\n+CREG: 0,2\r\n\r\n+CEREG: 0,5\r\n\r\nOK\r\n"},
     false,
     true,
     false},
    {"LteRoamingAllowed", {"\r\n+CREG: 0,2\r\n\r\n+CEREG: 0,5\r\n\r\nOK\r\n"}, true, true, true},
    // Without the option the packet domain's state is not asked for and does not count.
    {"CeregIgnoredWithoutLte",
     {"\r\n+CREG: 0,0\r\n\r\n+CEREG: 0,1\r\n\r\nOK\r\n"},
     false,
     false,
     false},
    // A 2G modem refuses +CEREG?: judged by +CREG alone.
    {"SimcomSim900RefusesCereg",
     {"\r\n+COPS: 0,0,\"ZolvNet\"\r\n\r\n+CREG: 0,1\r\n\r\nERROR\r\n"},
     false,
     true,
     true},
};

class RegistrationStepTest : public EngineTest,
                             public testing::WithParamInterface<RegistrationCase> {};

TEST_P(RegistrationStepTest, ReadsTheStateWhateverTheMode) {
    const RegistrationCase& c = GetParam();
    form().chkRoaming.Value = c.roaming_ok ? 1 : 0;
    form().chkLTE.Value = c.lte ? 1 : 0;
    IssueStep("bReg");
    for (const std::string& text : c.events) ModemSends(text);
    EXPECT_EQ(run().bReg.bPassed, c.passes);
    EXPECT_EQ(form().lblReg.Caption, c.passes ? "Pass" : "...");
    if (c.passes) {
        EXPECT_EQ(run().sCurStep, "bCSQ");
    } else {
        Advance(Millis{30000});
        EXPECT_THAT(run().sErrorCodes, testing::StartsWith("0031\r\n"));
    }
}

void PrintTo(const RegistrationCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Replies, RegistrationStepTest, testing::ValuesIn(kRegistrationCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(EngineTest, TheLtePollAsksThePacketDomainToo) {
    IssueStep("bReg");
    Advance(Millis{3000});
    EXPECT_EQ(DutCommands().back(), "AT+COPS?;+CREG?");
    form().chkLTE.Value = 1;
    Advance(Millis{3000});
    EXPECT_EQ(DutCommands().back(), "AT+COPS?;+CREG?;+CEREG?");
}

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
    // Ends the run: filed in the settings log before the log is written, and nowhere else.
    ModemSends("\r\n+CLIP: 1,1\r\n");
    ASSERT_EQ(results.size(), 1u);
    const std::string& report = results[0].second;
    EXPECT_NE(report.find("AT Commands Log\r\n" + std::string(50, '-') + "\r\nbefore\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("Modem Settings\r\n" + std::string(50, '-') +
                          "\r\n\r\nsetting\r\n\r\n+CLIP: 1,1\r\n"),
              std::string::npos);
    EXPECT_EQ(form().lblSet.Caption, "Pass");
}

// A listing like the Siemens MC35i's AT&V holds "+CLIP: 1,1" amid the rest of the dump: the
// whole piece it came in, and the traffic box, keep every byte the modem sent.
TEST_F(EngineTest, TheAnswerThatEndsTheRunIsInItsLog) {
    std::string traffic;
    engine->hooks.command_traffic = [&](std::string_view text) { traffic += text; };
    IssueStep("bSet");
    const std::string listing =
        "AT&V\r\r\nACTIVE PROFILE:\r\nE1 Q0 V1 X4 &C1 &D2 &S0 \\Q3\r\nS0:000 S3:013 "
        "S4:010\r\n+CBST: 7,0,1\r\n+CRLP: 61,61,78,6\r\n+CR: 0\r\n+CRC: 0\r\n+CMGF: 1\r\n"
        "+CNMI: 0,0,0,0,1\r\n+ILRR: 0\r\n+IPR: 57600\r\n+CMEE: 2\r\n^SMGO: 0,0\r\n+CSMS: "
        "0,1,1,1\r\n^SACM: 0,\"000000\",\"000000\"\r\n^SLCC: 0\r\n^SCKS: 0,1\r\n+CREG: "
        "0,1\r\n+CLIP: 1,1\r\n+CAOC: 0\r\n+COPS: 0,0,\"ZolvNet\"\r\n+CGSMS: 3\r\n\r\nOK\r\n";
    ModemSends(listing);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NE(results[0].second.find(listing), std::string::npos);
    EXPECT_EQ(traffic, listing);
}

}  // namespace
}  // namespace modemdiag
