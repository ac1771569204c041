// Data calls between two simulated modems on one network, seen from both programs' ends.
#include <gtest/gtest.h>

#include "tests/sim/call_fixture.h"
#include "tests/sim/sim_fixture.h"

namespace modemdiag::sim {
namespace {

using testing_support::CallPair;
using testing_support::kCalledNumber;
using testing_support::kCallerNumber;
using testing_support::SimLink;
// Aliases so the tests can name a side without the CallPair prefix.
constexpr auto kCaller = CallPair::kCaller;
constexpr auto kCalled = CallPair::kCalled;
// Waits add this to the network constants so the bytes have reached the program's end before a
// check.
constexpr Millis kSlack{5};  // what a modem sends leaves on its next timer tick, a moment later

// One call taken through its whole life. Each section starts from the state the one before left,
// so the order of the sections matters.
TEST(CallTest, ACallRingsConnectsCarriesDataEscapesAndHangsUp) {
    CallPair call;
    call.Write(kCaller, std::string("ATD") + kCalledNumber + "\r");
    // The called side hears RING together with the caller's number in +CLIP. The caller hears
    // nothing until its call connects.
    call.Wait(Network::kSetupTime + kSlack);
    const std::string ring =
        std::string("\r\nRING\r\n\r\n+CLIP: \"") + kCallerNumber + "\",129\r\n";
    EXPECT_EQ(call.Heard(kCalled), ring);
    // 2900 ms and then 100 ms more show the second ring comes exactly 3000 ms after the first, not
    // earlier.
    call.Wait(Millis{2900});
    EXPECT_EQ(call.Heard(kCalled), "");
    call.Wait(Millis{100});
    EXPECT_EQ(call.Heard(kCalled), ring);  // every three seconds until answered
    EXPECT_EQ(call.Heard(kCaller), "");    // the dial has no result yet

    call.Write(kCalled, "ATA\r");
    // One millisecond short of kConnectTime after ATA, the carrier is still down. CONNECT reaches
    // both ends only once kConnectTime has passed.
    call.Wait(Network::kConnectTime - Millis{1});
    EXPECT_FALSE(call.Carrier(kCalled));
    call.Wait(kSlack);
    EXPECT_EQ(call.Heard(kCaller), "\r\nCONNECT 9600\r\n");
    EXPECT_EQ(call.Heard(kCalled), "\r\nCONNECT 9600\r\n");
    EXPECT_TRUE(call.Carrier(kCaller));
    EXPECT_TRUE(call.Carrier(kCalled));

    // Data mode: no echo, no commands, each byte a transit away at the far end.
    call.Write(kCalled, "Testing AT\r");
    // In data mode "Testing AT\r" is carried, not run as a command. It arrives no sooner than
    // kTransit, and the sender gets no echo of it.
    call.Wait(Network::kTransit - Millis{1});
    EXPECT_EQ(call.Heard(kCaller), "");
    call.Wait(kSlack);
    EXPECT_EQ(call.Heard(kCaller), "Testing AT\r");
    EXPECT_EQ(call.Heard(kCalled), "");

    // One second of silence before the +++ is the guard time that lets it count as an escape.
    call.Wait(Millis{1000});
    call.Write(kCalled, "+++");
    // After 999 ms of silence following the +++ there is still no answer. OK comes only once the
    // trailing silence has passed.
    call.Wait(Millis{999});
    EXPECT_EQ(call.Heard(kCalled), "");
    call.Wait(kSlack);
    EXPECT_EQ(call.Heard(kCalled), "\r\nOK\r\n");  // back in command mode, the call still up
    EXPECT_TRUE(call.Carrier(kCalled));
    EXPECT_EQ(call.modem(kCalled).Call(), CallState::kOnline);
    // While the called modem is in command mode, the caller's "lost" never reaches the called
    // program.
    call.Write(kCaller, "lost");  // nobody reads the call in command mode
    call.Wait(Millis{2000});
    // The +++ was carried to the far end as data before the modem knew it was an escape.
    EXPECT_EQ(call.Heard(kCaller), "+++");  // the escape went into the call as data
    EXPECT_EQ(call.Heard(kCalled), "");

    // ATO goes back online in the same call and answers CONNECT again.
    call.Write(kCalled, "ATO\r");
    call.Wait(Millis{100});
    EXPECT_EQ(call.Heard(kCalled), "\r\nCONNECT 9600\r\n");
    call.Write(kCaller, "again");
    call.Wait(Network::kTransit + kSlack);
    EXPECT_EQ(call.Heard(kCalled), "again");

    call.Wait(Millis{1000});
    call.Write(kCalled, "+++");
    call.Wait(Millis{1100});
    call.Write(kCalled, "ATH\r");
    call.Wait(Millis{100});
    // Two OKs come back: the first for the escape, the second for ATH.
    EXPECT_EQ(call.Heard(kCalled), "\r\nOK\r\n\r\nOK\r\n");
    EXPECT_FALSE(call.Carrier(kCalled));
    call.Wait(Network::kTransit);
    EXPECT_EQ(call.Heard(kCaller), "\r\nNO CARRIER\r\n");  // data still in transit is lost
    EXPECT_FALSE(call.Carrier(kCaller));
    // The caller's modem left data mode with the call, so a command works again.
    call.Write(kCaller, "AT\r");  // the far end is back in command mode
    call.Wait(Millis{100});
    EXPECT_EQ(call.Heard(kCaller), "\r\nOK\r\n");
}

// Each pause counts from the "x" written at the start of the case. An escape needs silence before
// it and after it, and exactly three pluses. A gap of 900 ms, a fourth plus, or data around the
// pluses defeats it.
TEST(CallTest, TheEscapeNeedsItsGuardTimes) {
    struct Case {
        const char* name;
        std::vector<std::pair<Millis, std::string>> writes;  // pause, then the bytes
        bool escapes;
    };
    const Case cases[] = {
        {"SilenceAroundIt", {{Millis{1000}, "+++"}}, true},
        {"OnePlusAtATime", {{Millis{1000}, "+"}, {Millis{200}, "+"}, {Millis{200}, "+"}}, true},
        {"TooSoonAfterData", {{Millis{0}, "x"}, {Millis{900}, "+++"}}, false},
        {"DataRightAfter", {{Millis{1000}, "+++"}, {Millis{900}, "x"}}, false},
        {"FourPluses", {{Millis{1000}, "++++"}}, false},
        {"InsideData", {{Millis{1000}, "a+++b"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallPair call;
        ASSERT_TRUE(call.Connect());
        call.Write(kCalled, "x");  // the silence is counted from here
        for (const auto& [pause, bytes] : c.writes) {
            call.Wait(pause);
            call.Write(kCalled, bytes);
        }
        // The 1500 ms wait covers the trailing guard time in every case.
        call.Wait(Millis{1500});
        EXPECT_EQ(call.Heard(kCalled) == "\r\nOK\r\n", c.escapes);
        EXPECT_EQ(call.modem(kCalled).InDataMode(), !c.escapes);
    }
}

// With &C1 the carrier line is off while idle and on during a call. With &C0 it is on both times.
TEST(CallTest, TheCarrierLineFollowsAndC) {
    struct Case {
        const char* setting;
        bool idle;
        bool in_call;
    };
    const Case cases[] = {{"AT&C1\r", false, true}, {"AT&C0\r", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        CallPair call;
        call.Write(kCalled, c.setting);
        call.Wait(Millis{100});
        EXPECT_EQ(call.Carrier(kCalled), c.idle);
        ASSERT_TRUE(call.Connect());
        EXPECT_EQ(call.Carrier(kCalled), c.in_call);
    }
}

TEST(CallTest, TheCallerGivesUpAfterFiftySecondsAndTheRingingStopsQuietly) {
    CallPair call;
    call.Write(kCaller, std::string("ATD") + kCalledNumber + "\r");
    // At 49999 ms the caller has heard nothing. NO CARRIER comes at 50000 ms, plus the slack.
    call.Wait(Millis{49999});
    EXPECT_EQ(call.Heard(kCaller), "");
    call.Wait(kSlack);
    EXPECT_EQ(call.Heard(kCaller), "\r\nNO CARRIER\r\n");
    call.Wait(Network::kTransit);
    // Drops the rings heard so far, so the next check sees only what comes after the caller gave
    // up.
    call.Heard(kCalled);
    call.Wait(Millis{10000});
    EXPECT_EQ(call.Heard(kCalled), "");  // no more rings, and no result for a call never taken
    // ATA after the ringing has stopped finds no call to answer.
    call.Write(kCalled, "ATA\r");
    call.Wait(Millis{100});
    EXPECT_EQ(call.Heard(kCalled), "\r\nNO CARRIER\r\n");
}

TEST(CallTest, CallsThatCannotBeMadeFindNoCarrier) {
    struct Case {
        const char* name;
        std::string line;
    };
    // Each case dials from a fresh pair. Whatever the cause, the caller gets NO CARRIER at once
    // and the called side hears nothing, even after kSetupTime.
    const Case cases[] = {
        {"UnknownNumber", "ATD5550100\r"},
        {"OwnNumber", std::string("ATD") + kCallerNumber + "\r"},
        {"VoiceCall", std::string("ATD") + kCalledNumber + ";\r"},
        {"NoNumber", "ATD\r"},
        {"AnswerWithoutARing", "ATA\r"},
        {"OnlineWithoutACall", "ATO\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallPair call;
        call.Write(kCaller, c.line);
        call.Wait(Millis{100});
        EXPECT_EQ(call.Heard(kCaller), "\r\nNO CARRIER\r\n");
        call.Wait(Network::kSetupTime);
        EXPECT_EQ(call.Heard(kCalled), "");
    }
    // This modem is built without a Network, so any dial fails.
    SimLink alone;  // a modem on no network
    alone.Exchange("ATE0\r");
    EXPECT_EQ(alone.Exchange(std::string("ATD") + kCalledNumber + "\r"), "\r\nNO CARRIER\r\n");
}

TEST(CallTest, AModemOffTheNetworkNeitherCallsNorRings) {
    // The first Scenario belongs to the called modem. With a PIN still required it gets no ring,
    // and it cannot dial either.
    CallPair call(Scenario{.sim = SimState::kPinRequired});
    call.Write(kCaller, std::string("ATD") + kCalledNumber + "\r");
    call.Wait(Network::kSetupTime + Millis{5000});
    EXPECT_EQ(call.Heard(kCalled), "");
    call.Write(kCalled, std::string("ATD") + kCallerNumber + "\r");
    call.Wait(Millis{100});
    EXPECT_EQ(call.Heard(kCalled), "\r\nNO CARRIER\r\n");
}

TEST(CallTest, AKeyPressWhileDiallingAbandonsTheCall) {
    CallPair call;
    call.Write(kCaller, std::string("ATDT") + kCalledNumber + "\r");
    call.Wait(Network::kSetupTime + kSlack);
    EXPECT_NE(call.Heard(kCalled), "");
    // Any byte from the program while the dial is under way abandons it. The ringing then stops
    // and the called modem returns to idle.
    call.Write(kCaller, "x");
    call.Wait(Millis{100});
    EXPECT_EQ(call.Heard(kCaller), "\r\nNO CARRIER\r\n");
    call.Wait(Network::kTransit + Millis{5000});
    EXPECT_EQ(call.Heard(kCalled), "");
    EXPECT_EQ(call.modem(kCalled).Call(), CallState::kIdle);
}

TEST(CallTest, AutoAnswerTakesTheCallAfterSZeroRings) {
    CallPair call;
    // S0=2 answers on the second ring, +CLIP=0 leaves out the caller's number, and +CRC=1 turns
    // RING into +CRING: ASYNC.
    call.Write(kCalled, "ATS0=2;+CLIP=0;+CRC=1\r");
    call.Wait(Millis{100});
    call.Heard(kCalled);
    call.Write(kCaller, std::string("ATD") + kCalledNumber + "\r");
    // The second ring comes 3000 ms after the first, and CONNECT follows after kConnectTime.
    call.Wait(Network::kSetupTime + Millis{3000} + Network::kConnectTime + kSlack);
    EXPECT_EQ(call.Heard(kCalled),
              "\r\n+CRING: ASYNC\r\n\r\n+CRING: ASYNC\r\n\r\nCONNECT 9600\r\n");
    EXPECT_EQ(call.Heard(kCaller), "\r\nCONNECT 9600\r\n");
}

TEST(CallTest, AHangUpAtEitherEndEndsTheCallAtBoth) {
    // Runs once with each side hanging up. SCOPED_TRACE prints the Side value.
    for (const auto& [side, other] : {std::pair{kCaller, kCalled}, std::pair{kCalled, kCaller}}) {
        SCOPED_TRACE(side);
        CallPair call;
        ASSERT_TRUE(call.Connect());
        call.Write(side, "+++");
        call.Wait(Millis{1100});
        call.Write(side, "AT+CHUP\r");
        call.Wait(Millis{100});
        // The first OK answers the escape and the second answers +CHUP.
        EXPECT_EQ(call.Heard(side), "\r\nOK\r\n\r\nOK\r\n");
        call.Wait(Network::kTransit);
        EXPECT_EQ(call.Heard(other), "\r\nNO CARRIER\r\n");
        EXPECT_EQ(call.modem(kCaller).Call(), CallState::kIdle);
        EXPECT_EQ(call.modem(kCalled).Call(), CallState::kIdle);
        // Once NO CARRIER arrives, the other end is out of data mode too.
        EXPECT_FALSE(call.modem(other).InDataMode());
    }
}

// Each call fault on the called modem, against a healthy caller.
TEST(CallTest, EachCallFaultShowsInTheCall) {
    struct Case {
        const char* fault;
        bool rings;
        std::string answer;  // to ATA, once the CONNECT time has passed
        bool carrier_idle;
        bool carrier_in_call;
        std::string far_end_hears;  // of "hello" sent by the faulty modem
        std::string escape;         // its answer to "+++"
        std::string hang_up;        // its answer to ATH after the escape
    };
    // The row with no fault is the healthy baseline. Every other row differs from it only where
    // its fault shows.
    const std::string connect = "\r\nCONNECT 9600\r\n";
    const std::string ok = "\r\nOK\r\n";
    // Where no call was set up, +++ is not an escape and gets no answer, but ATH still answers OK.
    // Only whether far_end_hears is empty is checked.
    const Case cases[] = {
        {"", true, connect, false, true, "hello", ok, ok},
        {"carrier-always-on", true, connect, true, true, "hello", ok, ok},
        {"carrier-never-on", true, connect, false, false, "hello", ok, ok},
        {"no-ring", false, "\r\nNO CARRIER\r\n", false, false, "", "", ok},
        {"no-connect", true, "\r\nNO CARRIER\r\n", false, false, "", "", ok},
        {"data-lost", true, connect, false, true, "", ok, ok},
        {"escape-ignored", true, connect, false, true, "hello", "", ""},
        {"hangup-ignored", true, connect, false, true, "hello", ok, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Scenario scenario;
        // SetFault returns false for a name it does not know. The empty name skips it and keeps
        // the healthy modem.
        ASSERT_TRUE(*c.fault == '\0' || SetFault(scenario, c.fault));
        CallPair call(scenario);
        // The carrier is checked before any call, so only carrier-always-on reads true here.
        EXPECT_EQ(call.Carrier(kCalled), c.carrier_idle);
        call.Write(kCaller, std::string("ATD") + kCalledNumber + "\r");
        call.Wait(Network::kSetupTime + kSlack);
        EXPECT_EQ(call.Heard(kCalled).find("RING") != std::string::npos, c.rings);
        call.Write(kCalled, "ATA\r");
        call.Wait(Network::kConnectTime + Millis{100});
        EXPECT_EQ(call.Heard(kCalled), c.answer);
        EXPECT_EQ(call.Carrier(kCalled), c.carrier_in_call);
        call.Write(kCalled, "hello");
        call.Wait(Network::kTransit + Millis{1000});
        EXPECT_EQ(call.Heard(kCaller).find("hello") != std::string::npos, !c.far_end_hears.empty());
        call.Write(kCalled, "+++");
        call.Wait(Millis{1100});
        EXPECT_EQ(call.Heard(kCalled), c.escape);
        call.Write(kCalled, "ATH\r");
        call.Wait(Millis{100});
        EXPECT_EQ(call.Heard(kCalled), c.hang_up);
    }
}

// The fixture keeps both transcripts, and their times are virtual. With the same seeds, two rounds
// with split replies must match byte for byte.
TEST(CallTest, TheSameSeedsMakeTheSameCall) {
    std::string first;
    for (int round = 0; round < 2; ++round) {
        CallPair call(Scenario{.split_replies = true, .seed = 5},
                      Scenario{.split_replies = true, .seed = 6});
        ASSERT_TRUE(call.Connect());
        call.Write(kCalled, "Testing");
        call.Wait(Millis{5000});
        const std::string both =
            call.modem(kCaller).Transcript() + call.modem(kCalled).Transcript();
        if (round == 0) first = both;
        EXPECT_EQ(both, first);
    }
}

}  // namespace
}  // namespace modemdiag::sim
