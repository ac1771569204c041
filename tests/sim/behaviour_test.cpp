// The modem's state over time: messages coming back, registration reports, the line rate, and
// the transcript it keeps of it all.
#include <gtest/gtest.h>

#include <string_view>

#include "tests/sim/sim_fixture.h"

namespace modemdiag::sim {
namespace {

using testing_support::SimLink;

// Ctrl-Z written straight after the text ends it and sends the message; Escape in the same place
// cancels it, and EscapeAnswersOkAndSendsNothing shows that only OK comes back.
constexpr char kCtrlZ = '\x1A';
constexpr char kEscape = '\x1B';

// Echo off, text mode, messages routed straight to the terminal.
void PrepareForMessages(SimLink& link) {
    // Echo goes off first so that each later Exchange returns only the modem's answer. The
    // expected strings in this file rely on that, except where a test turns echo back on.
    link.Exchange("ATE0\r");
    // The StoredNotRouted case below sets +CNMI=2,1,0,0,0 and then sees no +CMT, so every test
    // here that expects a delivered message depends on the second value being 2.
    link.Exchange("AT+CGSMS=3;+CMGF=1;+CNMI=2,2,0,0,0\r");
}

// The constructor prepares the link. It takes a Scenario so that a subclass such as
// LostMessageTest can change the modem before that preparation runs.
class MessageTest : public testing::Test {
protected:
    explicit MessageTest(Scenario scenario = {}) : link(std::move(scenario)) {
        PrepareForMessages(link);
    }
    // The modem's transcript is printed only when a test has failed, so passing runs stay quiet.
    ~MessageTest() override {
        if (HasFailure()) std::cerr << link.modem().Transcript();
    }
    SimLink link;
};

TEST_F(MessageTest, AMessageToTheOwnNumberComesBackAfterTheDelay) {
    // The "> " prompt has no line end after it. The text is written next, without waiting for one.
    EXPECT_EQ(link.Exchange("AT+CMGS=\"0123456789\"\r", Millis{100}), "\r\n> ");
    EXPECT_EQ(link.Exchange(std::string("Zolv test message") + kCtrlZ, Millis{2000}),
              "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    // Drops what has already been read, so the delivery checks below see only output that comes
    // after the send result.
    link.reads.clear();
    // The two waits of 1900 ms and 200 ms bracket the delivery time. The message is absent at the
    // first check and present at the second.
    link.Wait(Millis{1900});
    EXPECT_EQ(link.Received(), "");  // still in the network
    link.Wait(Millis{200});
    const std::string delivered = link.Received();
    // Only the start and the end of the +CMT header are fixed. The seconds between them are not
    // checked.
    EXPECT_TRUE(delivered.starts_with("\r\n+CMT: \"0123456789\",,\"08/05/21,14:30:")) << delivered;
    EXPECT_TRUE(delivered.ends_with("+00\"\r\nZolv test message\r\n")) << delivered;
}

TEST_F(MessageTest, TheTextIsEchoedWhileTypedWhenEchoIsOn) {
    // With echo on, the typed text and the Ctrl-Z come back ahead of the +CMGS result, as the
    // expected string shows.
    link.Exchange("ATE1\r");
    link.Exchange("AT+CMGS=\"0123456789\"\r", Millis{100});
    EXPECT_EQ(link.Exchange(std::string("Zolv") + kCtrlZ, Millis{2000}),
              std::string("Zolv") + kCtrlZ + "\r\n+CMGS: 1\r\n\r\nOK\r\n");
}

// Each case builds a fresh SimLink, so the +CNMI change in one case cannot reach the next. Only
// the modem's own number loops back, written either as given or in its international form.
TEST(MessageRoutingTest, OnlyMessagesThatReachTheTerminalAreShown) {
    struct Case {
        const char* name;
        std::string setup;
        std::string number;
        std::string ending;
        bool shown;
    };
    const Case cases[] = {
        {"InternationalFormOfTheOwnNumber", "AT", "+44123456789", std::string(1, kCtrlZ), true},
        {"AnotherNumber", "AT", "0999999999", std::string(1, kCtrlZ), false},
        {"CancelledWithEscape", "AT", "0123456789", std::string(1, kEscape), false},
        {"StoredNotRouted", "AT+CNMI=2,1,0,0,0", "0123456789", std::string(1, kCtrlZ), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimLink fresh;
        PrepareForMessages(fresh);
        fresh.Exchange(c.setup + "\r");
        fresh.Exchange("AT+CMGS=\"" + c.number + "\"\r", Millis{100});
        // The 10000 ms wait is far longer than the delay seen in the first test, so a missing +CMT
        // means none was coming.
        fresh.Exchange("hello" + c.ending, Millis{10000});
        EXPECT_EQ(fresh.Received().find("+CMT:") != std::string::npos, c.shown)
            << fresh.modem().Transcript();
    }
}

TEST_F(MessageTest, EscapeAnswersOkAndSendsNothing) {
    link.Exchange("AT+CMGS=\"0123456789\"\r", Millis{100});
    // A cancelled message gets a bare OK, with no +CMGS reference.
    EXPECT_EQ(link.Exchange(std::string("hello") + kEscape, Millis{10000}), "\r\nOK\r\n");
}

class LostMessageTest : public MessageTest {
protected:
    // With sms_lost set, the modem accepts the send but never delivers the message.
    LostMessageTest() : MessageTest(Scenario{.sms_lost = true}) {}
};

TEST_F(LostMessageTest, IsAcceptedButNeverDelivered) {
    link.Exchange("AT+CMGS=\"0123456789\"\r", Millis{100});
    // Even after 20000 ms the exchange holds only the send result, so no +CMT ever arrived.
    EXPECT_EQ(link.Exchange(std::string("hello") + kCtrlZ, Millis{20000}),
              "\r\n+CMGS: 1\r\n\r\nOK\r\n");
}

// Mode 0 reports nothing, mode 1 reports the state, and mode 2 adds two quoted values to it. A
// search report (2) comes before the registered report (1).
TEST(RegistrationReportTest, ReportsFollowThePresentationMode) {
    struct Case {
        const char* name;
        std::string mode;
        std::string dropped;
        std::string regained;
    };
    const Case cases[] = {
        {"Off", "AT+CREG=0", "\r\nOK\r\n", "\r\nOK\r\n"},
        {"State", "AT+CREG=1", "\r\nOK\r\n\r\n+CREG: 0\r\n",
         "\r\nOK\r\n\r\n+CREG: 2\r\n\r\n+CREG: 1\r\n"},
        {"StateAndCell", "AT+CREG=2", "\r\nOK\r\n\r\n+CREG: 0\r\n",
         "\r\nOK\r\n\r\n+CREG: 2\r\n\r\n+CREG: 1,\"1A2B\",\"00C3\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimLink link;
        link.Exchange("ATE0\r");
        link.Exchange(c.mode + "\r");
        // A change caused by a command is reported after that command's result.
        EXPECT_EQ(link.Exchange("AT+COPS=2\r", Millis{500}), c.dropped);
        // The 5000 ms wait leaves time for the search and then the registration after AT+COPS=0.
        EXPECT_EQ(link.Exchange("AT+COPS=0\r", Millis{5000}), c.regained);
    }
}

TEST(LineRateTest, NewRateAppliesAfterItsOkAndTheOldRateHearsNoise) {
    SimLink link;
    link.Exchange("ATE0\r");
    // The OK still goes out at the old rate. Only after it does the modem listen at 9600.
    EXPECT_EQ(link.Exchange("AT+IPR=9600\r"), "\r\nOK\r\n");
    // The program's end is still at its old rate. It hears bytes, but not an OK.
    const std::string noise = link.Exchange("AT\r");
    EXPECT_FALSE(noise.empty());
    EXPECT_EQ(noise.find("OK"), std::string::npos);
    link.SetProgramRate(9600);
    EXPECT_EQ(link.Exchange("AT+IPR?\r"), "\r\n+IPR: 9600\r\n\r\nOK\r\n");
    // Rate 0 means autobauding, so after this any program rate works, as the comment on the next
    // call notes.
    EXPECT_EQ(link.Exchange("AT+IPR=0\r"), "\r\nOK\r\n");
    link.SetProgramRate(57600);  // autobauding again: any rate will do
    EXPECT_EQ(link.Exchange("AT\r"), "\r\nOK\r\n");
}

TEST(LineRateTest, AModemFixedAt9600AnswersOnlyThere) {
    // The Scenario fixes the modem at 9600 and the second argument sets the program's rate. At
    // every other rate the modem still sends something, but never the clean echo and OK.
    for (const int rate : {115200, 57600, 38400, 19200, 9600}) {
        SCOPED_TRACE(rate);
        SimLink link(Scenario{.rate = 9600}, rate);
        const std::string answer = link.Exchange("AT\r");
        EXPECT_EQ(answer == "AT\r\r\nOK\r\n", rate == 9600) << answer;
        EXPECT_FALSE(answer.empty());
    }
}

// The transcript: the seed, then every crossing with its time, control bytes escaped.
TEST(TranscriptTest, KeptOnlyWhenAskedAndEchoedLineByLine) {
    // Each line holds the virtual time in milliseconds, right-aligned, then << for what the modem
    // received or >> for what it sent. \r and \n and other control bytes are written as escapes.
    const std::string kept =
        "seed 3\n"
        "[       0 ms] << AT\\r\n"
        "[       1 ms] >> AT\\r\n"
        "[      30 ms] >> \\r\\nOK\\r\\n\n"
        "[    1000 ms] << \\x01\\xFE\\r\n"
        "[    1001 ms] >> \\x01\\xFE\\r\n";
    // The echo callback gets every line either way. Only Transcript() depends on KeepTranscript.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        VirtualLoop loop;
        MemoryPortPair pair(loop);
        Modem modem(loop, pair, Scenario{.seed = 3});
        if (keep) modem.KeepTranscript();
        std::string echoed;
        modem.EchoTranscript([&](std::string_view line) { echoed += line; });
        const auto program = pair.OpenProgramEnd(LineSettings{115200, true});
        program->Write("AT\r");
        loop.AdvanceBy(Millis{1000});
        program->Write("\x01\xFE\r");  // no command in it: echoed, never answered
        loop.AdvanceBy(Millis{1000});
        // The echoed lines leave out the seed line, so the first line of kept is cut off.
        EXPECT_EQ(echoed, kept.substr(kept.find('\n') + 1));
        // Without KeepTranscript, only the seed line is kept.
        EXPECT_EQ(modem.Transcript(), keep ? kept : std::string("seed 3\n"));
    }
}

}  // namespace
}  // namespace modemdiag::sim
