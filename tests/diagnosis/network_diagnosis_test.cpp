// Why registration (0031) and signal (0032) failed, from transcripts of real modems' replies,
// with and without the run's options for LTE and roaming.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnosis/diagnosis.h"
#include "runs/log_format.h"

namespace modemdiag {
namespace {

// Each row holds a hand-written record from one modem's replies and the code to diagnose. Phrases
// must appear in the cause and in the action, and some phrases must not appear in the cause.
struct NetworkCase {
    const char* name;  // the modem the replies come from
    RunRecord record;
    const char* code;
    std::vector<const char*> cause_holds;
    std::vector<const char*> action_holds;
    // Checked against the cause only; the action may still contain these words.
    std::vector<const char*> cause_lacks;
};

// Repeats one exchange times over. For example, Polls(kCsq + reply, 10) gives ten identical signal
// exchanges.
std::string Polls(const std::string& answer, int times) {
    std::string log;
    for (int i = 0; i < times; ++i) log += answer;
    return log;
}

const std::string kPoll = "AT+COPS?;+CREG?\r";
// The extra +CEREG? query appears only in rows that set lte, whose causes then name the EPS state.
const std::string kLtePoll = "AT+COPS?;+CREG?;+CEREG?\r";
const std::string kCsq = "AT+CSQ\r";

// The signal rows read "+CSQ:21" as well as "+CSQ: 21". They skip 99 when any other value was
// seen, and treat each step as 2 dB: 8 is -97, 6 is -101 and 21 is -71. Registration is read in
// any +CREG mode, with or without location fields. An unsolicited report after OK overrides the
// polled state, for example polled 1,2 then +CREG: 3 gives state 3. Without lte, the access
// technology in +COPS, such as 7 or 9, selects the packet-domain explanation. A SIM that is still
// NOT READY turns either code into a missing-SIM cause.
const NetworkCase kNetworkCases[] = {
    // Signal.
    {"Bg96TenStrongAnswersWithoutBlank",
     {.dut_log = Polls(kCsq + "\r\n+CSQ:21,99\r\n\r\nOK\r\n", 10)},
     "0032",
     {"signal of 21 (-71 dBm)", "enough to pass"},
     {},
     {"never reported"}},
    {"Sim7000WeakWithoutBlank",
     {.dut_log = Polls(kCsq + "\r\n+CSQ:8,99\r\n\r\nOK\r\n", 3)},
     "0032",
     {"best signal seen was 8 (-97 dBm)"},
     {"antenna"},
     {"never reported"}},
    {"Ec25NeverKnownInTenAnswers",
     {.dut_log = Polls(kCsq + "\r\n+CSQ: 99,99\r\n\r\nOK\r\n", 10)},
     "0032",
     {"never known", "could not be measured (99)", "any of the modem's 10 answers"},
     {"antenna", "coverage"},
     {"never reported"}},
    {"Sim7000NbIotNeverKnownWithoutBlank",
     {.dut_log = Polls(kCsq + "\r\n+CSQ:99,99\r\n\r\nOK\r\n", 4)},
     "0032",
     {"never known", "4 answers"},
     {"antenna"},
     {"never reported"}},
    {"Sim800lUnknownThenWeak",
     {.dut_log = kCsq + "\r\n+CSQ: 99,99\r\n\r\nOK\r\n" + kCsq + "\r\n+CSQ: 6,0\r\n\r\nOK\r\n"},
     "0032",
     {"best signal seen was 6 (-101 dBm)"},
     {},
     {"never known"}},

    // Registration, read in any mode.
    {"Ec25ModeTwoSearching",
     {.dut_log = Polls(kPoll + "\r\n+COPS: 0\r\n\r\n+CREG: 2,2\r\n\r\nOK\r\n", 3)},
     "0031",
     {"state was 2", "searching"},
     {"antenna"},
     {"never reported"}},
    {"E1752ModeTwoRegisteredButNotTaken",
     {.dut_log =
          kPoll +
          "\r\n+COPS: 0,0,\"Vodafone.de\",2\r\n\r\n+CREG: 2,1,\"1A2B\",\"0C3D4E\"\r\n\r\nOK\r\n"},
     "0031",
     {"registered on its home network (state 1)", "+CREG: 2,1,\"1A2B\"", "\"Vodafone.de\""},
     {"AT+CREG=0"},
     {"never reported"}},
    {"Mc35iUnsolicitedDenial",
     {.dut_log = kPoll + "\r\n+COPS: 0\r\n\r\n+CREG: 1,2\r\n\r\nOK\r\n\r\n+CREG: 3\r\n"},
     "0031",
     {"state was 3", "denied"},
     {},
     {}},
    {"Sim900UnsolicitedRoaming",
     {.dut_log = kPoll +
                 "\r\n+COPS: 0,0,\"ZolvNet\"\r\n\r\n+CREG: 2,5,\"1A2B\",\"0C3D4E\"\r\n\r\nOK\r\n"
                 "\r\n+CREG: 5,\"1A2B\",\"0C3D4E\"\r\n"},
     "0031",
     {"state was 5", "roaming", "without --roaming-ok", "\"ZolvNet\""},
     {"--roaming-ok", "\"Roaming allowed\"", "IoT SIM"},
     {"LTE"}},
    {"Ec25RoamingOnLteIsRoaming",
     {.dut_log = kPoll + "\r\n+COPS: 0,0,\"Vodafone.de\",7\r\n\r\n+CREG: 0,5\r\n\r\nOK\r\n"},
     "0031",
     {"state was 5", "roaming"},
     {"--roaming-ok"},
     {"--lte"}},
    {"Sim7000RoamingAllowedButNotTaken",
     {.dut_log = kPoll + "\r\n+COPS: 0,0,\"Telia\",0\r\n\r\n+CREG: 2,5,\"1A2B\",\"0C3D4E\",0"
                         "\r\n\r\nOK\r\n",
      .roaming_ok = true},
     "0031",
     {"registered, roaming (state 5)", "+CREG: 2,5,"},
     {"AT+CREG=0"},
     {"only the home network passes"}},

    // LTE-only modems in a run without --lte.
    {"Sim7000eNbIotCregZero",
     {.dut_log =
          Polls(kPoll + "\r\n+COPS: 0,0,\"Vodafone.de\",9\r\n\r\n+CREG: 0,0\r\n\r\nOK\r\n", 3)},
     "0031",
     {"NB-IoT (+COPS: access technology 9)", "(+CREG) was 0", "packet domain only", "without --lte",
      "\"Vodafone.de\""},
     {"--lte", "\"LTE registration\""},
     {"SIM card is active"}},
    {"Bg96JapanSearching",
     {.dut_log = kPoll + "\r\n+COPS: 0,0,\"NTT DOCOMO\",7\r\n\r\n+CREG: 0,2\r\n\r\nOK\r\n"},
     "0031",
     {"LTE (+COPS: access technology 7)", "was 2 (not registered, still searching",
      "packet domain only", "\"NTT DOCOMO\""},
     {"--lte"},
     {}},
    {"Bg96JapanDenied",
     {.dut_log = kPoll + "\r\n+COPS: 0,0,\"NTT DOCOMO\",7\r\n\r\n+CREG: 0,3\r\n\r\nOK\r\n"},
     "0031",
     {"access technology 7", "was 3 (registration denied", "packet domain only"},
     {"--lte"},
     {}},
    {"Ec25NumericOperatorOnLte",
     {.dut_log = kPoll + "\r\n+COPS: 0,2,\"26201\",7\r\n\r\n+CREG: 2,3\r\n\r\nOK\r\n"},
     "0031",
     {"access technology 7", "26201 (its numeric code)"},
     {"--lte"},
     {"No operator name"}},
    {"SaraR410mUnsolicitedEpsRegistration",
     {.dut_log = kPoll + "\r\n+COPS: 0\r\n\r\n+CREG: 0,0\r\n\r\nOK\r\n"
                         "\r\n+CEREG: 1,\"2A5D\",\"01A2B3C4\",7\r\n"},
     "0031",
     {"registered on LTE (+CEREG: 1,", "packet domain only"},
     {"--lte"},
     {}},
    {"Sim7000eNoAccessTechnologyShown",
     {.dut_log = Polls(kPoll + "\r\n+COPS: 0\r\n\r\n+CREG: 0,0\r\n\r\nOK\r\n", 3)},
     "0031",
     {"state was 0", "not searching", "If the modem is LTE-only", "packet domain only"},
     {"AT+COPS=0", "If the modem is LTE-only", "--lte"},
     {}},

    // Runs with --lte: the EPS state is read.
    {"Sim7000eLteSearching",
     {.dut_log =
          Polls(kLtePoll + "\r\n+COPS: 0\r\n\r\n+CREG: 0,0\r\n\r\n+CEREG: 0,2\r\n\r\nOK\r\n", 3),
      .lte = true},
     "0031",
     {"EPS registration state (+CEREG) was 2", "searching", "(+CREG) was 0"},
     {"antenna"},
     {"--lte", "never reported"}},
    {"Bg96LteRoaming",
     {.dut_log = kLtePoll + "\r\n+COPS: 0,0,\"NTT DOCOMO\",7\r\n\r\n+CREG: 0,2\r\n\r\n"
                            "+CEREG: 2,5,\"1A2B\",\"01A2B3C4\",7\r\n\r\nOK\r\n",
      .lte = true},
     "0031",
     {"EPS registration state (+CEREG) was 5", "roaming"},
     {"--roaming-ok"},
     {}},
    {"Sim7000eLteRegisteredButNotTaken",
     {.dut_log = kLtePoll + "\r\n+COPS: 0,0,\"Vodafone.de\",9\r\n\r\n+CREG: 0,0\r\n\r\n"
                            "+CEREG: 0,1\r\n\r\nOK\r\n",
      .lte = true},
     "0031",
     {"registered on its home network (state 1): +CEREG: 0,1"},
     {"AT+CEREG=0"},
     {"--lte"}},
    {"Sim800lWithoutLteRefusesTheQuery",
     {.dut_log = kLtePoll + "\r\n+COPS: 0\r\n\r\n+CREG: 0,2\r\n\r\nERROR\r\n", .lte = true},
     "0031",
     {"refused the registration query with ERROR", "(+CREG) was 2"},
     {"without the option --lte"},
     {}},
    {"E1752SilentWithLte",
     {.dut_log = Polls(kLtePoll, 3), .lte = true},
     "0031",
     {"never reported its registration state (+CREG or +CEREG)"},
     {},
     {}},

    // No SIM card: old runs passed the SIM step on the "READY" of "NOT READY".
    {"M95NotReadyPassedTheSimStep",
     {.dut_log = "AT+CPIN?\r\r\n+CPIN: NOT READY\r\n\r\nOK\r\n" +
                 Polls(kPoll + "\r\n+COPS: 0\r\n\r\n+CREG: 0,0\r\n\r\nOK\r\n", 3)},
     "0031",
     {"missing or not seated", "+CPIN: NOT READY"},
     {"insert the SIM card"},
     {"active"}},
    {"Ec25NoSimRefusesThePoll",
     {.dut_log = Polls(kPoll + "\r\n+CME ERROR: 10\r\n", 3)},
     "0031",
     {"missing or not seated", "+CME ERROR: 10 (SIM not inserted)"},
     {"insert the SIM card"},
     {}},
    {"Sim800lSimReadyAfterStartUp",
     {.dut_log =
          "AT+CPIN?\r\r\n+CPIN: NOT READY\r\n\r\nOK\r\nAT+CPIN?\r\r\n+CPIN: READY\r\n\r\nOK\r\n" +
          kPoll + "\r\n+COPS: 0\r\n\r\n+CREG: 0,2\r\n\r\nOK\r\n"},
     "0031",
     {"state was 2"},
     {},
     {"missing"}},
    {"M95NoSim",
     {.dut_log = "AT+CPIN?\r\r\n+CPIN: NOT READY\r\n\r\nOK\r\n"},
     "0020",
     {"missing or not seated", "+CPIN: NOT READY"},
     {"insert the SIM card"},
     {"Unlock"}},
    {"Ec25NoSimAskedAgain",
     {.dut_log = Polls("AT+CPIN?\r\r\n+CPIN: NOT READY\r\n\r\nOK\r\n", 5)},
     "0020",
     {"missing or not seated"},
     {},
     {}},
};

// A plain parameterised test, since DiagnoseCode needs only the row's code and record.
class NetworkDiagnosisTest : public testing::TestWithParam<NetworkCase> {};

TEST_P(NetworkDiagnosisTest, ReadsWhatTheModemReported) {
    const NetworkCase& c = GetParam();
    const diagnosis::Diagnosis d = diagnosis::DiagnoseCode(c.code, c.record);
    EXPECT_EQ(d.code, c.code);
    for (const char* phrase : c.cause_holds) {
        EXPECT_NE(d.cause.find(phrase), std::string::npos) << d.cause << "\nlacks: " << phrase;
    }
    for (const char* phrase : c.action_holds) {
        EXPECT_NE(d.action.find(phrase), std::string::npos) << d.action << "\nlacks: " << phrase;
    }
    // Guards against wrong hints. For example, a roaming row must not mention LTE in its cause.
    for (const char* phrase : c.cause_lacks) {
        EXPECT_EQ(d.cause.find(phrase), std::string::npos) << d.cause << "\nholds: " << phrase;
    }
    // Every row must get some advice, even rows whose action_holds list is empty.
    EXPECT_FALSE(d.action.empty());
}

// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const NetworkCase& row, std::ostream* os) { *os << row.name; }
// Row names become the parameter labels, so they must stay unique.
INSTANTIATE_TEST_SUITE_P(Transcripts, NetworkDiagnosisTest, testing::ValuesIn(kNetworkCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(OldLogDiagnosisTest, AnOldLogReadBackBlamesTheMissingSim) {
    // A Quectel M95 without a SIM card, in a log written before the SIM step read "NOT READY".
    LogSections sections;
    sections.at_log = "AT+CPIN?\r\r\n+CPIN: NOT READY\r\n\r\nOK\r\n" + kPoll +
                      "\r\n+COPS: 0\r\n\r\n+CREG: 0,0\r\n\r\nOK\r\n";
    sections.error_codes = "0031\r\n";
    // RecordOfLog rebuilds a RunRecord from the log sections. The "0031\r\n" text must become
    // exactly one code, because exactly one diagnosis is asserted.
    const auto diagnoses = diagnosis::Diagnose(RecordOfLog(sections));
    ASSERT_EQ(diagnoses.size(), 1u);
    // Although the code is 0031, the NOT READY reply before the polls must turn the cause toward
    // the SIM card.
    EXPECT_NE(diagnoses[0].cause.find("missing or not seated"), std::string::npos)
        << diagnoses[0].cause;
}

}  // namespace
}  // namespace modemdiag
