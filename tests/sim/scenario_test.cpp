// Each scenario switch, seen from the program's end of the line.
#include <gtest/gtest.h>

#include "tests/sim/call_fixture.h"
#include "tests/sim/sim_fixture.h"

namespace modemdiag::sim {
namespace {

using testing_support::CallPair;
using testing_support::SimLink;

// One fault name, one line sent after ATE0, and the exact answer expected.
struct FaultCase {
    const char* fault;  // the command-line name
    // Written without a terminator; the test appends "\r".
    std::string sent;
    std::string answer;  // echo off
};

// A fault name may appear on several rows; each row gets its own fresh modem. The "no-sim" rows
// show how the +CMEE setting changes the same error: numbered at 1, worded at 2.
const FaultCase kFaultCases[] = {
    {"sim-pin", "AT+CPIN?;+CREG?", "\r\n+CPIN: SIM PIN\r\n\r\n+CREG: 0,0\r\n\r\nOK\r\n"},
    {"sim-pin", "AT+COPS=0,0", "\r\nERROR\r\n"},
    {"no-sim", "AT+CMEE=1;+CPIN?", "\r\n+CME ERROR: 10\r\n"},
    {"no-sim", "AT+CMEE=2;+CPIN?", "\r\n+CME ERROR: SIM not inserted\r\n"},
    {"roaming", "AT+CREG?", "\r\n+CREG: 0,5\r\n\r\nOK\r\n"},
    {"searching", "AT+COPS?;+CREG?", "\r\n+COPS: 0\r\n\r\n+CREG: 0,2\r\n\r\nOK\r\n"},
    {"denied", "AT+CREG?", "\r\n+CREG: 0,3\r\n\r\nOK\r\n"},
    {"weak-signal", "AT+CSQ", "\r\n+CSQ: 8,99\r\n\r\nOK\r\n"},
    {"no-signal", "AT+CSQ", "\r\n+CSQ: 99,99\r\n\r\nOK\r\n"},
    {"no-clip", "AT+CLIP?", "\r\n+CLIP: 0,0\r\n\r\nOK\r\n"},
    {"no-clip", "AT+CMEE=1;+CLIP=1", "\r\n+CME ERROR: 4\r\n"},
    {"silent", "AT", ""},
    // The faults of real modems in the field.
    {"sim-not-ready", "AT+CPIN?", "\r\n+CPIN: NOT READY\r\n\r\nOK\r\n"},
    {"no-sim-cme", "AT+CPIN?", "\r\n+CME ERROR: 10\r\n"},
    {"csq-no-blank", "AT+CSQ", "\r\n+CSQ:17,99\r\n\r\nOK\r\n"},
    {"signal-late", "AT+CSQ;+CSQ;+CSQ;+CSQ",
     "\r\n+CSQ: 99,99\r\n\r\n+CSQ: 99,99\r\n\r\n+CSQ: 99,99\r\n\r\n+CSQ: 17,99\r\n\r\nOK\r\n"},
    {"creg-mode-2", "AT+CREG?", "\r\n+CREG: 2,1,\"1A2B\",\"00C3\"\r\n\r\nOK\r\n"},
    {"lte-only", "AT+COPS?;+CREG?;+CEREG?",
     "\r\n+COPS: 0,0,\"ZolvNet\",7\r\n\r\n+CREG: 0,0\r\n\r\n+CEREG: 0,1\r\n\r\nOK\r\n"},
    // Settings a modem may have been left with.
    {"auto-answer", "ATS0?", "\r\n001\r\n\r\nOK\r\n"},
    {"other-smsc", "AT+CSCA?", "\r\n+CSCA: \"+447785016005\",145\r\n\r\nOK\r\n"},
};

TEST(ScenarioTest, EachFaultShowsInTheAnswers) {
    for (const FaultCase& c : kFaultCases) {
        // The test loops instead of being parameterized, so the trace names which row failed.
        SCOPED_TRACE(std::string(c.fault) + ": " + c.sent);
        Scenario scenario;
        // SetFault returns false for a name it does not know, which stops the test here.
        ASSERT_TRUE(SetFault(scenario, c.fault));
        SimLink link(scenario);
        link.Exchange("ATE0\r");
        // 5000 ms of virtual time, five times SimLink's default span.
        EXPECT_EQ(link.Exchange(c.sent + "\r", Millis{5000}), c.answer)
            << link.modem().Transcript();
    }
}

// A data call to a modem with the scenario and back, with the carrier line at each stage.
std::string CallSession(const Scenario& scenario) {
    CallPair call(scenario);
    // Marks the called modem's carrier line at a stage: "DCD|" when it is up, "|" when it is not.
    const auto carrier = [&] { return call.Carrier(CallPair::kCalled) ? "DCD|" : "|"; };
    std::string heard = carrier();
    // The caller dials. After the network's setup time, the called side answers with ATA.
    call.Write(CallPair::kCaller, "ATD0123456789\r");
    call.Wait(Network::kSetupTime);
    call.Write(CallPair::kCalled, "ATA\r");
    // The connect time plus 100 ms, then the carrier is sampled a second time.
    call.Wait(Network::kConnectTime + Millis{100});
    heard += carrier();
    // Sent by the called side while connected, then given the transit time plus a second to
    // arrive.
    call.Write(CallPair::kCalled, "hello");
    call.Wait(Network::kTransit + Millis{1000});
    call.Write(CallPair::kCalled, "+++");
    // "+++" is followed by 1100 ms of silence before ATH is sent.
    call.Wait(Millis{1100});
    call.Write(CallPair::kCalled, "ATH\r");
    call.Wait(Millis{2000});
    // Carrier marks, then everything the called end heard, a "|", then everything the caller
    // heard.
    return heard + call.Heard(CallPair::kCalled) + "|" + call.Heard(CallPair::kCaller);
}

// A short session touching every switch: SIM, network, signal, presentation, a message; each
// receive event is marked, so that replies cut in pieces differ too.
std::string Session(const Scenario& scenario) {
    SimLink link(scenario);
    std::string heard;
    // Echo stays on. The last line is the message text, ended by \x1A (Ctrl-Z) rather than CR.
    for (const char* line : {"AT+CGMI;+CPIN?;+CREG?;+CSQ;+CLIP?;+CSCA?\r", "ATS0?\r",
                             "AT+CMGF=1;+CNMI=2,2\r", "AT+CMGS=\"0123456789\"\r", "hi\x1A"}) {
        // Each line gets 60000 ms of virtual time.
        link.Exchange(line, Millis{60000});
        // A "|" after each receive event, so the same bytes arriving in different pieces make a
        // different string.
        for (const std::string& read : link.reads) heard += read + "|";
    }
    return heard + CallSession(scenario);
}

TEST(ScenarioTest, EveryFaultNameSwitchesSomethingAndUnknownNamesAreRefused) {
    // The baseline: the same session with the default scenario.
    const std::string healthy = Session({});
    for (const std::string& name : FaultNames()) {
        SCOPED_TRACE(name);
        Scenario scenario;
        ASSERT_TRUE(SetFault(scenario, name));
        // Every listed name must change at least one byte or one cut of the session.
        EXPECT_NE(Session(scenario), healthy);
    }
    Scenario scenario;
    EXPECT_FALSE(SetFault(scenario, "on-fire"));
}

TEST(ScenarioTest, EchoOffIsStoredAsWithATE0AndTheFactorySettingsBringItBack) {
    Scenario scenario;
    ASSERT_TRUE(SetFault(scenario, "echo-off"));
    SimLink link(scenario);
    // The answer has no echoed "AT", so echo is off from power-on.
    EXPECT_EQ(link.Exchange("AT\r"), "\r\nOK\r\n");
    EXPECT_EQ(link.Exchange("ATZ\r"), "\r\nOK\r\n");  // the stored profile has it off too
    EXPECT_EQ(link.Exchange("AT+CPIN?\r"), "\r\n+CPIN: READY\r\n\r\nOK\r\n");
    // The factory settings turn echo back on. This reply still has no echo, since an echo change
    // shows only from the next line.
    EXPECT_EQ(link.Exchange("AT&F\r"), "\r\nOK\r\n");
    EXPECT_EQ(link.Exchange("AT\r"), "AT\r\r\nOK\r\n");
}

TEST(ScenarioTest, EnteringThePinRegistersAfterTheSearch) {
    // Only the SIM state changes; every other field keeps its default.
    SimLink link(Scenario{.sim = SimState::kPinRequired});
    link.Exchange("ATE0\r");
    // A wrong PIN gets a bare ERROR.
    EXPECT_EQ(link.Exchange("AT+CPIN=\"0000\"\r"), "\r\nERROR\r\n");
    // After the right PIN, the +CPIN set gives no text line. The +CREG in the same line then shows
    // 2 (searching) within 100 ms.
    EXPECT_EQ(link.Exchange("AT+CPIN=\"1234\";+CREG?\r", Millis{100}),
              "\r\n+CREG: 0,2\r\n\r\nOK\r\n");
    // After 3000 ms more, the SIM reads READY and registration shows 1.
    link.Wait(Millis{3000});
    EXPECT_EQ(link.Exchange("AT+CPIN?;+CREG?\r"),
              "\r\n+CPIN: READY\r\n\r\n+CREG: 0,1\r\n\r\nOK\r\n");
}

TEST(ScenarioTest, SplitRepliesComeInPiecesThatMakeTheSameBytesForTheSameSeed) {
    const std::string whole =
        "\r\nZolv\r\n\r\nKL-510\r\n\r\n1.00.01\r\n\r\n356938035643809\r\n\r\nOK\r\n";
    std::vector<std::string> first_pieces;
    for (int round = 0; round < 2; ++round) {
        // Seed 7 in both rounds, so both links should cut the reply the same way.
        SimLink link(Scenario{.split_replies = true, .seed = 7});
        link.Exchange("ATE0\r");
        EXPECT_EQ(link.Exchange("AT+CGMI;+CGMM;+CGMR;+CGSN\r"), whole);
        // More than one receive event, so the reply really was split.
        EXPECT_GT(link.reads.size(), 1u);
        // Round 0 compares its pieces with themselves. Round 1 makes the real comparison.
        if (round == 0) first_pieces = link.reads;
        EXPECT_EQ(link.reads, first_pieces);  // one seed, one way of cutting
    }
}

TEST(ScenarioTest, GarbageBurstsComeBetweenAnswersAndNeverLookLikeText) {
    SimLink link(Scenario{.garbage_bursts = true, .seed = 3});
    link.Exchange("ATE0\r");
    // Clears the ATE0 answer, so Received below holds only what arrives during the wait.
    link.reads.clear();
    link.Wait(Millis{30000});
    const std::string noise = link.Received();
    ASSERT_FALSE(noise.empty());
    // Cast to unsigned char, because isalnum is undefined for negative values other than EOF.
    for (const char c : noise) EXPECT_FALSE(std::isalnum(static_cast<unsigned char>(c)));
    for (int i = 0; i < 20; ++i) {
        const std::string answer = link.Exchange("AT+CSQ\r", Millis{2000});
        // find, not equality, because a burst may land before or after the answer within the 2000
        // ms.
        EXPECT_NE(answer.find("\r\n+CSQ: 17,99\r\n\r\nOK\r\n"), std::string::npos) << answer;
    }
}

}  // namespace
}  // namespace modemdiag::sim
