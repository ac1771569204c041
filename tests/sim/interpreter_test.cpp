// The AT interpreter answer by answer: framing, chaining, case, echo, result and error forms.
#include <gtest/gtest.h>

#include "tests/sim/sim_fixture.h"

namespace modemdiag::sim {
namespace {

using testing_support::SimLink;

// One table row: the lines in `setup` go to a fresh link first, then `sent` is written and
// everything that comes back must equal `answer` byte for byte.
struct Exchange {
    const char* name;
    // The test appends "\r" to each of these, so entries carry no terminator. "ATE0" here turns
    // echo off, so that row's answer starts at "\r\n" instead of repeating the command.
    std::vector<std::string> setup;  // lines sent first, answers ignored
    // Written exactly as given, so it carries its own terminator or none. For example, "A/"
    // repeats the last line with no CR at all.
    std::string sent;
    std::string answer;  // everything that comes back, echo included
};

// Rows with an empty setup keep the power-on echo. "BareAt", for example, expects "AT\r" followed
// by "\r\nOK\r\n". Each name becomes a test-name suffix, so names must be unique and contain only
// letters, digits and underscores.
const Exchange kExchanges[] = {
    {"BareAt", {}, "AT\r", "AT\r\r\nOK\r\n"},
    {"IdentityChainFramesEachAnswer",
     {},
     "AT+CGMI;+CGMM;+CGMR;+CGSN\r",
     "AT+CGMI;+CGMM;+CGMR;+CGSN\r"
     "\r\nZolv\r\n\r\nKL-510\r\n\r\n1.00.01\r\n\r\n356938035643809\r\n\r\nOK\r\n"},
    {"ShortIdentityNames",
     {"ATE0"},
     "AT+GMI;+GMM;+GMR;+GSN\r",
     "\r\nZolv\r\n\r\nKL-510\r\n\r\n1.00.01\r\n\r\n356938035643809\r\n\r\nOK\r\n"},
    {"LowerCaseCommands", {"ATE0"}, "at+cgmi\r", "\r\nZolv\r\n\r\nOK\r\n"},
    {"MixedCasePrefix", {"ATE0"}, "aT+cSq\r", "\r\n+CSQ: 17,99\r\n\r\nOK\r\n"},
    {"ProductText", {"ATE0"}, "ATI\r", "\r\nZolv KL-510\r\n\r\nOK\r\n"},
    {"SimReady", {"ATE0"}, "AT+CPIN?\r", "\r\n+CPIN: READY\r\n\r\nOK\r\n"},
    {"SignalQuery", {"ATE0"}, "AT+CSQ\r", "\r\n+CSQ: 17,99\r\n\r\nOK\r\n"},
    {"OperatorAndRegistrationInOneLine",
     {"ATE0"},
     "AT+COPS?;+CREG?\r",
     "\r\n+COPS: 0,0,\"ZolvNet\"\r\n\r\n+CREG: 0,1\r\n\r\nOK\r\n"},
    {"RegisterAutomatically", {"ATE0"}, "AT+COPS=0,0\r", "\r\nOK\r\n"},
    {"NumericOperatorFormat",
     {"ATE0", "AT+COPS=3,2"},
     "AT+COPS?\r",
     "\r\n+COPS: 0,2,\"00101\"\r\n\r\nOK\r\n"},
    {"RegistrationWithCell",
     {"ATE0", "AT+CREG=2"},
     "AT+CREG?\r",
     "\r\n+CREG: 2,1,\"1A2B\",\"00C3\"\r\n\r\nOK\r\n"},
    {"PacketRegistrationFollowsAttach",
     {"ATE0", "AT+CGATT=0"},
     "AT+CGREG?;+CGATT?\r",
     "\r\n+CGREG: 0,0\r\n\r\n+CGATT: 0\r\n\r\nOK\r\n"},
    {"BasicCommandsRunTogether", {"ATE0"}, "AT&C1&D1\r", "\r\nOK\r\n"},
    {"EchoOffTakesEffectAfterItsLine", {}, "ATE0\r", "ATE0\r\r\nOK\r\n"},
    {"EchoBackOnAndStored", {"ATE0"}, "ATE1&W\r", "\r\nOK\r\n"},
    {"BasicAfterExtendedNeedsSemicolon", {"ATE0"}, "AT+CMEE=1&W\r", "\r\nERROR\r\n"},
    {"BasicThenExtendedThenBasic", {}, "ATE1+CMEE=1;&W\r", "ATE1+CMEE=1;&W\r\r\nOK\r\n"},
    {"SmsSettingsRemembered",
     {"ATE0", "AT+CGSMS=3;+CMGF=1;+CNMI=2,2,0,0,0"},
     "AT+CGSMS?;+CMGF?;+CNMI?\r",
     "\r\n+CGSMS: 3\r\n\r\n+CMGF: 1\r\n\r\n+CNMI: 2,2,0,0,0\r\n\r\nOK\r\n"},
    {"ContextRemembered",
     {"ATE0", "AT+CGDCONT=1,\"IP\",\"zolv.apn\";+CGATT=1"},
     "AT+CGDCONT?\r",
     "\r\n+CGDCONT: 1,\"IP\",\"zolv.apn\",\"0.0.0.0\",0,0\r\n\r\nOK\r\n"},
    {"CallerIdDefaultsOn", {"ATE0"}, "AT+CLIP?\r", "\r\n+CLIP: 1,1\r\n\r\nOK\r\n"},
    {"CallerIdOff", {"ATE0", "AT+CLIP=0"}, "AT+CLIP?\r", "\r\n+CLIP: 0,1\r\n\r\nOK\r\n"},
    {"FactoryProfileRestoresCallerId",
     {"ATE0", "AT+CLIP=0", "AT&F", "ATE0"},
     "AT+CLIP?\r",
     "\r\n+CLIP: 1,1\r\n\r\nOK\r\n"},
    {"ResetRestoresStoredProfile",
     {"ATE0", "AT+CMEE=2;&W", "AT+CMEE=0", "ATZ"},
     "AT+CMEE?\r",
     "\r\n+CMEE: 2\r\n\r\nOK\r\n"},
    {"TestFormLists", {"ATE0"}, "AT+CMEE=?\r", "\r\n+CMEE: (0-2)\r\n\r\nOK\r\n"},
    {"UnknownCommandIsError", {"ATE0"}, "AT+XYZ\r", "\r\nERROR\r\n"},
    {"UnknownCommandNumbered", {"ATE0", "AT+CMEE=1"}, "AT+XYZ\r", "\r\n+CME ERROR: 100\r\n"},
    {"BadParameterVerbose",
     {"ATE0", "AT+CMEE=2"},
     "AT+CREG=7\r",
     "\r\n+CME ERROR: Incorrect parameters\r\n"},
    {"ErrorStopsTheLineButKeepsEarlierText",
     {"ATE0"},
     "AT+CGMI;+BOGUS;+CGMM\r",
     "\r\nZolv\r\n\r\nERROR\r\n"},
    {"BrokenSyntaxIsError", {"ATE0"}, "AT+CMGS=\"123\r", "\r\nERROR\r\n"},
    {"NumericResultCodes", {"ATE0", "ATV0"}, "AT+CGMI\r", "Zolv\r\n0\r"},
    {"QuietSuppressesResults", {"ATE0", "ATQ1"}, "AT\r", ""},
    {"SpacesIgnored", {"ATE0"}, "AT + CSQ\r", "\r\n+CSQ: 17,99\r\n\r\nOK\r\n"},
    {"NoiseBeforePrefixIgnored", {"ATE0"}, "xyAT\r", "\r\nOK\r\n"},
    {"LineWithoutPrefixIgnored", {"ATE0"}, "HELLO\r", ""},
    {"RepeatLastLine", {"ATE0", "AT+CGMM"}, "A/", "\r\nKL-510\r\n\r\nOK\r\n"},
    {"BackspaceEdits", {"ATE0"}, "AT+CSX\bQ\r", "\r\n+CSQ: 17,99\r\n\r\nOK\r\n"},
    {"RateQuery", {"ATE0"}, "AT+IPR?\r", "\r\n+IPR: 0\r\n\r\nOK\r\n"},
    {"SRegisterRead", {"ATE0", "ATS0=2"}, "ATS0?\r", "\r\n002\r\n\r\nOK\r\n"},
    {"DialFindsNoCarrier", {"ATE0"}, "ATD0123456789\r", "\r\nNO CARRIER\r\n"},
};

// gtest finds this overload by argument-dependent lookup and calls it when it prints a parameter,
// so a failure names the row instead of dumping the struct.
void PrintTo(const Exchange& c, std::ostream* os) { *os << c.name; }

// The fixture holds no state of its own. Each run builds its own link, so nothing one row stores
// (for example with &W) reaches another row.
class InterpreterTest : public testing::TestWithParam<Exchange> {};

TEST_P(InterpreterTest, Answers) {
    const Exchange& c = GetParam();
    // Default scenario, with the program's end at 115200. Each row starts from the modem's
    // power-on settings.
    SimLink link;
    // Each setup line gets the default 1000 ms of virtual time, so its answer is complete before
    // the next line is written. Its answer is then dropped, because Exchange clears `reads` first.
    for (const std::string& line : c.setup) link.Exchange(line + "\r");
    // On a mismatch, the modem's transcript is printed next to the bytes that were compared.
    EXPECT_EQ(link.Exchange(c.sent), c.answer) << link.modem().Transcript();
}

// The row's own name becomes the test suffix, as in Lines/InterpreterTest.Answers/BareAt.
std::string CaseName(const testing::TestParamInfo<Exchange>& row) { return row.param.name; }
INSTANTIATE_TEST_SUITE_P(Lines, InterpreterTest, testing::ValuesIn(kExchanges), CaseName);

// A SIM that holds messages lists and reads them, in text and in PDU mode.
TEST(StoredMessagesTest, ListedReadAndCounted) {
    // A SIM that starts with two messages stored, at indexes 1 and 2.
    Scenario scenario;
    scenario.stored_messages = 2;
    SimLink link(scenario);
    // Echo off, so every later answer begins at "\r\n" with no command text before it.
    link.Exchange("ATE0\r");
    // Both messages share this header; only the number inside the text tells them apart.
    const std::string header = "\"REC READ\",\"+4912345678\",,\"08/05/21,14:30:07+08\"\r\n";
    const std::string text = "Stored message 2: the quick brown fox jumps over the lazy dog";
    // Text-mode listing: each entry is "+CMGL: <index>," plus the header, then its text. Entries
    // follow one another with a single CR LF, and a blank line comes only before OK.
    EXPECT_EQ(link.Exchange("AT+CMGF=1;+CMGL=\"ALL\"\r"),
              "\r\n+CMGL: 1," + header +
                  "Stored message 1: the quick brown fox jumps over the lazy dog\r\n"
                  "+CMGL: 2," +
                  header + text + "\r\n\r\nOK\r\n");
    // A read by index repeats the header but drops the index that the listing carried.
    EXPECT_EQ(link.Exchange("AT+CMGR=2\r"), "\r\n+CMGR: " + header + text + "\r\n\r\nOK\r\n");
    // Index 3 lies past the two stored messages. With +CMEE still at its default, the error is the
    // bare ERROR.
    EXPECT_EQ(link.Exchange("AT+CMGR=3\r"), "\r\nERROR\r\n");
    // Each of the three "SM" fields reports 2 used out of 20.
    EXPECT_EQ(link.Exchange("AT+CPMS?\r"),
              "\r\n+CPMS: \"SM\",2,20,\"SM\",2,20,\"SM\",2,20\r\n\r\nOK\r\n");
    // Switching to PDU mode in the same line as the read. Only the start of the reply is fixed
    // below.
    const std::string pdu = link.Exchange("AT+CMGF=0;+CMGR=1\r");
    // Checks the index, the empty field, the length and the first bytes of the hex. The rest of
    // the PDU is not compared.
    EXPECT_TRUE(pdu.starts_with("\r\n+CMGR: 1,,61\r\n53746F726564")) << pdu;
}

TEST(InterpreterTimingTest, EchoComesAsCharactersArriveAndTheAnswerAfterTheLine) {
    SimLink link;
    // Only 5 ms pass, and no CR has been sent yet, yet the partial command already comes back. So
    // echo is per character, not per line.
    EXPECT_EQ(link.Exchange("AT+C", Millis{5}), "AT+C");
    EXPECT_EQ(link.Exchange("SQ", Millis{5}), "SQ");
    link.Exchange("\r", Millis{5});
    // 5 ms after the CR, only its echo has arrived, as a single receive event.
    EXPECT_EQ(link.reads, std::vector<std::string>{"\r"});  // the answer takes a moment
    // Wait does not clear `reads`, so Received below still includes the earlier echo of the CR.
    link.Wait(Millis{100});
    // The echoed CR from the previous step comes first, then the whole answer.
    EXPECT_EQ(link.Received(), "\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n");
}

TEST(InterpreterTimingTest, EverySettingsQueryOfTheShippedFileGetsOk) {
    SimLink link;
    link.Exchange("ATE0\r");
    // Binary mode keeps CR LF as they are in the file, which the split below relies on.
    std::FILE* file = std::fopen(MODEMDIAG_SOURCE_DIR "/data/LogSet/Set0.txt", "rb");
    ASSERT_NE(file, nullptr);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
    std::fclose(file);
    int lines = 0;
    // Each pass takes the text from `start` up to the next CR LF as one command. It then moves
    // past those two bytes.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        // A last line without CR LF stops the test rather than being silently dropped.
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        const std::string command = text.substr(start, end - start);
        ASSERT_FALSE(command.empty()) << "no blank lines";
        // Sent with a lone CR, the way a program ends a line. Each command gets 3000 ms of virtual
        // time.
        const std::string answer = link.Exchange(command + "\r", Millis{3000});
        // Echo is off, so the answer holds only the reply, and it must close with OK.
        EXPECT_TRUE(answer.ends_with("\r\nOK\r\n")) << command << " -> " << answer;
        start = end + 2;
        ++lines;
    }
    // The test passes whether or not the file reaches this count; it only bounds it from above.
    EXPECT_LE(lines, 51);
}

}  // namespace
}  // namespace modemdiag::sim
