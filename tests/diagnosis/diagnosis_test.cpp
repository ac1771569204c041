// Why a run failed, drawn from what the modem said: whole runs against faulty simulated modems,
// and scripted transcripts of what the simulator does not do.
#include "diagnosis/diagnosis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/steps.h"
#include "engine/run_halted.h"
#include "sim/modem.h"
#include "sim/network.h"
#include "sim/scenario.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/file_text.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;

// Each row gives its name, which becomes the test's suffix, and a fault scenario for the DUT
// modem. It also says whether the call checks run and gives the CD modem's scenario. The last
// fields are the code the first diagnosis must carry and the phrases its cause must contain.
struct SimFaultCase {
    const char* name;
    // Only the fault fields are set here; the test body overwrites own_number, so rows leave it
    // empty.
    sim::Scenario dut;
    // Copied into the form's chkCSD box as 1 or 0. Every row that expects a code from 0051 to 0056
    // sets it, because those codes come from the call checks.
    bool csd;
    // Every row leaves the CD modem at the default scenario, so each fault sits on the DUT side
    // only.
    sim::Scenario cd;
    // Compared only with the first diagnosis of the run; diagnoses for later codes are not
    // checked.
    const char* code;
    std::vector<const char*> cause_holds;  // phrases the cause must hold
};

// Each row changes one Scenario field through a designated initializer and leaves the rest at
// their defaults, so a single fault drives each case.
const SimFaultCase kSimFaultCases[] = {
    {"AnotherMaker", {.maker = "Acme"}, false, {}, "0010", {"\"Acme", "not Zolv"}},
    {"SimLockedWithPin", {.sim = sim::SimState::kPinRequired}, false, {}, "0020", {"PIN"}},
    {"NoSim",
     {.sim = sim::SimState::kNotInserted},
     false,
     {},
     "0020",
     {"bare ERROR", "no SIM card"}},
    {"Roaming",
     {.registration = sim::Registration::kRoaming},
     false,
     {},
     "0031",
     {"state was 5", "roaming", "\"ZolvNet\""}},
    {"Searching",
     {.registration = sim::Registration::kSearching},
     false,
     {},
     "0031",
     {"state was 2", "searching"}},
    {"Denied", {.registration = sim::Registration::kDenied}, false, {}, "0031", {"denied"}},
    {"WeakSignal", {.signal = 8}, false, {}, "0032", {"best signal seen was 8 (-97 dBm)"}},
    {"MessageLost", {.sms_lost = true}, false, {}, "0040", {"did not come back", "0123456789"}},
    {"NoCallerNumberService", {.no_clip = true}, false, {}, "0070", {"+CLIP: 0,0"}},
    {"CarrierAlwaysOn", {.carrier_always_on = true}, true, {}, "0051", {"already on"}},
    {"NoRing", {.no_ring = true}, true, {}, "0052", {"no RING", "0123456789"}},
    {"NoConnect", {.no_connect = true}, true, {}, "0053", {"NO CARRIER"}},
    {"CarrierNeverOn", {.carrier_never_on = true}, true, {}, "0056", {"stayed off"}},
    {"DataLost", {.data_lost = true}, true, {}, "0055", {"did not come back"}},
};

// The two modems are members rather than locals, so they outlive the test body. The destructor can
// then still reach the DUT transcript after a failed expectation.
class SimDiagnosisTest : public EngineTest, public testing::WithParamInterface<SimFaultCase> {
protected:
    // The DUT transcript is printed only when the test has failed; the CD modem's transcript is
    // never printed.
    ~SimDiagnosisTest() override {
        if (!HasFailure()) return;
        if (dut_modem) std::cerr << "--- DUT modem ---\n" << dut_modem->Transcript();
    }
    // Created in the test body, so it stays null until then and the destructor checks it before
    // use.
    std::unique_ptr<sim::Modem> dut_modem;
    std::unique_ptr<sim::Modem> cd_modem;
};

TEST_P(SimDiagnosisTest, NamesWhatTheModemSaid) {
    const SimFaultCase& c = GetParam();
    sim::Scenario dut = c.dut;
    sim::Scenario cd = c.cd;
    // Both own numbers are fixed here, so rows such as MessageLost and NoRing can expect
    // "0123456789" in the cause.
    dut.own_number = "0123456789";
    cd.own_number = "0987654321";
    // One shared network is handed to both modems, so messages and calls from one can reach the
    // other.
    const auto network = std::make_shared<sim::Network>(loop);
    dut_modem = std::make_unique<sim::Modem>(loop, dut_line, dut, network);
    cd_modem = std::make_unique<sim::Modem>(loop, cd_line, cd, network);
    // Only rows with csd set run the call checks that can raise codes 0051 to 0056.
    form().chkCSD.Value = c.csd ? 1 : 0;
    StartRun();
    // A failed carrier check halts the run: stop it as the operator would.
    loop.AdvanceUntil([&] { return RunEnded() || RunHalted(*engine); }, Millis{300000});
    // If the wait ended on a halt, or ran out after 300000 ms, the click stops the run. The
    // assertion below then fails only if even that did not end it.
    if (!RunEnded()) engine->btnTest_Click();
    ASSERT_TRUE(RunEnded());

    // On failure the raw error code string of the run is printed, which shows whether any code was
    // raised at all.
    const auto& diagnoses = engine->diagnoses();
    ASSERT_FALSE(diagnoses.empty()) << run().sErrorCodes;
    // Only the front entry is checked, because a fault can raise further codes after the one it is
    // meant to cause.
    const diagnosis::Diagnosis& d = diagnoses.front();
    EXPECT_EQ(d.code, c.code);
    // Each phrase must appear as a substring, so a row can pin quoted replies such as "\"Acme"
    // without matching the whole sentence.
    for (const char* phrase : c.cause_holds) {
        EXPECT_NE(d.cause.find(phrase), std::string::npos) << d.cause << "\nlacks: " << phrase;
    }
    // Every diagnosis must carry advice, whatever its cause says.
    EXPECT_FALSE(d.action.empty());
}

// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const SimFaultCase& row, std::ostream* os) { *os << row.name; }
// The generator turns each row's name into the test's parameter label, so the names must be unique
// and valid as gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Faults, SimDiagnosisTest, testing::ValuesIn(kSimFaultCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

class PassingRunTest : public EngineTest {};

// A default scenario with only an own number set passes every step, so the run must end within
// 300000 ms of virtual time without halting.
TEST_F(PassingRunTest, LeavesNothingToDiagnoseOnceTheLogIsWritten) {
    sim::Modem modem(loop, dut_line, sim::Scenario{.own_number = "0123456789"});
    StartRun();
    ASSERT_TRUE(loop.AdvanceUntil([&] { return RunEnded(); }, Millis{300000}));
    const RunRecord& record = engine->record();
    // On failure the number of raised codes is printed, since with no codes there should be no
    // diagnoses.
    EXPECT_TRUE(engine->diagnoses().empty()) << record.codes.size();
    EXPECT_EQ(record.dut_log.find("GPRS Test Result"), std::string::npos);
}

// What the simulator never says: scripted transcripts, in the modem's own framing.
struct ScriptedCase {
    // Here the record is written by hand and the code is given directly, so no engine or run is
    // involved.
    const char* name;
    RunRecord record;
    const char* code;
    std::vector<const char*> cause_holds;
};

// The modem's framing as all rows use it: the echoed command ends in a lone CR, and each answer
// line is wrapped in CRLF.
const std::string kProbe = "AT\r\r\nOK\r\n";
// Four queries joined on one command line; rows append a partial answer, an error or nothing after
// its echo.
const std::string kIdentity = "AT+CGMI;+CGMM;+CGMR;+CGSN\r";

// Rows whose log ends right after an echo, such as IdentityUnanswered and SimSilent, test a
// command that got no answer. IdentityOnTheGpsPort has the same log as IdentityUnanswered, so only
// the port kind changes the cause. PingAddressWrong has no GPRS log at all.
const ScriptedCase kScriptedCases[] = {
    {"IdentityCutShort",
     {.dut_log = kProbe + kIdentity + "\r\nZolv\r\n\r\nKL-5"},
     "0010",
     {"cut short"}},
    {"IdentityUnanswered", {.dut_log = kProbe + kIdentity}, "0010", {"sent nothing back"}},
    // The port udev names a Quectel EC25's GPS port: whatever came back, that is the cause.
    {"IdentityOnTheGpsPort",
     {.dut_log = kProbe + kIdentity, .dut_port_kind = "GPS"},
     "0010",
     {"modem's GPS port", "no AT commands"}},
    {"IdentityRefused",
     {.dut_log = kProbe + kIdentity + "\r\n+CME ERROR: 100\r\n"},
     "0010",
     {"+CME ERROR: 100 (unknown)"}},
    {"SimBlocked",
     {.dut_log = kProbe + "AT+CPIN?\r\r\n+CPIN: SIM PUK\r\n\r\nOK\r\n"},
     "0020",
     {"PUK"}},
    {"SimFailure",
     {.dut_log = kProbe + "AT+CPIN?\r\r\n+CME ERROR: 13\r\n"},
     "0020",
     {"+CME ERROR: 13 (SIM failure)"}},
    {"SimWrongInWords",
     {.dut_log = kProbe + "AT+CPIN?\r\r\n+CME ERROR: SIM wrong\r\n"},
     "0020",
     {"SIM wrong"}},
    {"SimSilent", {.dut_log = kProbe + "AT+CPIN?\r"}, "0020", {"did not answer"}},
    {"NotSearching",
     {.dut_log = "AT+COPS?;+CREG?\r\r\n+COPS: 0\r\n\r\n+CREG: 0,0\r\n\r\nOK\r\n"},
     "0031",
     {"state was 0", "not searching", "No operator name"}},
    {"UnknownState",
     {.dut_log = "AT+COPS?;+CREG?\r\r\n+CREG: 0,4\r\n\r\nOK\r\n"},
     "0031",
     {"state was 4", "unknown"}},
    {"BestOfSeveralPolls",
     {.dut_log = "AT+CSQ\r\r\n+CSQ: 99,99\r\n\r\nOK\r\nAT+CSQ\r\r\n+CSQ: 10,99\r\n\r\nOK\r\n"
                 "AT+CSQ\r\r\n+CSQ: 4,99\r\n\r\nOK\r\n"},
     "0032",
     {"10 (-93 dBm)"}},
    {"OnlyUnmeasurable",
     {.dut_log = "AT+CSQ\r\r\n+CSQ: 99,99\r\n\r\nOK\r\n"},
     "0032",
     {"could not be measured (99)"}},
    {"MessageRefused",
     {.dut_log = "AT+CMGS=\"0123456789\"\r\r\n> Zolv test message\x1a\r\n+CMS ERROR: 330\r\n",
      .sim_number = "0123456789"},
     "0040",
     {"+CMS ERROR: 330 (SMSC address unknown)"}},
    {"MessageToAnotherNumber",
     {.dut_log = "AT+CMGS=\"0123456780\"\r\r\n> Zolv test message\x1a\r\n+CMGS: 4\r\n\r\nOK\r\n",
      .settings_log = "AT+CNUM\r\r\n+CNUM: ,\"0123456789\",129\r\n\r\nOK\r\n",
      .sim_number = "0123456780"},
     "0040",
     {"\"0123456780\"", "own number as \"0123456789\""}},
    {"MessageNeverSent", {.dut_log = kProbe, .sim_number = "01\"23"}, "0040", {"never sent"}},
    {"DialupRefused",
     {.dut_log = "AT+CGDCONT=1,\"IP\",\"internet\";+CGATT=1\r\r\n+CME ERROR: 107\r\n",
      .gprs_log = "Serial connection established.\nConnect script failed\n"},
     "0061",
     {"\"Connect script failed\"", "+CME ERROR: 107 (GPRS services not allowed)"}},
    {"PingUnanswered",
     {.gprs_log = "local  IP address 10.0.0.2\r\n4 packets transmitted, 0 received, 100% packet "
                  "loss, time 3004ms\n",
      .ping_address = "10.1.1.1",
      .default_ping_host = "www.zolv.com"},
     "0062",
     {"\"10.1.1.1\"", "\"www.zolv.com\"", "100% packet loss"}},
    {"PingAddressWrong",
     {.ping_address = "10.1.1.1", .default_ping_host = "www.zolv.com"},
     "0063",
     {"\"10.1.1.1\"", "\"www.zolv.com\" did"}},
    {"SettingsRefusedAndClipSilent",
     {.settings_log = "ATI\r\r\nZolv KL-510\r\n\r\nOK\r\nAT+CIMI\r\r\nERROR\r\nAT+CNUM\r\r\n"
                      "+CME ERROR: 4\r\nAT+CLIP?\r"},
     "0070",
     {"did not answer", "AT+CIMI, AT+CNUM"}},
    {"PresentationOff",
     {.settings_log = "AT+CLIP?\r\r\n+CLIP: 0,1\r\n\r\nOK\r\n"},
     "0070",
     {"switched off"}},
};

// A plain parameterised test with no engine fixture, since DiagnoseCode needs only the code and
// the record.
class ScriptedDiagnosisTest : public testing::TestWithParam<ScriptedCase> {};

TEST_P(ScriptedDiagnosisTest, NamesWhatTheModemSaid) {
    const ScriptedCase& c = GetParam();
    // The code is passed in explicitly, so the record's own code list can stay empty.
    const diagnosis::Diagnosis d = diagnosis::DiagnoseCode(c.code, c.record);
    EXPECT_EQ(d.code, c.code);
    for (const char* phrase : c.cause_holds) {
        EXPECT_NE(d.cause.find(phrase), std::string::npos) << d.cause << "\nlacks: " << phrase;
    }
    EXPECT_FALSE(d.action.empty());
}

// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const ScriptedCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Transcripts, ScriptedDiagnosisTest, testing::ValuesIn(kScriptedCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// What a flooding modem leaves in a log: a cause repeats only the start of a line, names only the
// first refused queries, and says when the log it rests on was cut.
struct FloodedRecordCase {
    // The expected substring is a std::string here because one row builds it from repeated
    // characters.
    const char* name;
    RunRecord record;
    std::string cause_holds;
};

// Builds count queries named AT+Q0 up to AT+Q(count-1), each refused with a bare ERROR, followed
// by an AT+CLIP? echo with no answer. For example, count 2 gives
// "AT+Q0\r\r\nERROR\r\nAT+Q1\r\r\nERROR\r\nAT+CLIP?\r".
std::string RefusedQueries(int count) {
    std::string log;
    for (int i = 0; i < count; ++i) log += "AT+Q" + std::to_string(i) + "\r\r\nERROR\r\n";
    return log + "AT+CLIP?\r";
}

// These records carry their own codes, because Diagnose is used. The first row's quote must stop
// after "+CPIN: " (7 characters) plus 113 X's, which is 120 characters, then "...". The second
// row's list must end at AT+Q9 and add "and others". The third row's cut marker must surface as
// its byte count, 4321.
const FloodedRecordCase kFloodedRecordCases[] = {
    {"SimLineOfAMegabyte",
     {.dut_log = kProbe + "AT+CPIN?\r\r\n+CPIN: " + std::string(1 << 20, 'X') + "\r\n\r\nOK\r\n",
      .codes = {"0020"}},
     "\"+CPIN: " + std::string(113, 'X') + "...\""},
    {"ThousandsOfQueriesRefused",
     {.settings_log = RefusedQueries(5000), .codes = {"0070"}},
     "AT+Q8, AT+Q9 and others."},
    {"RegistrationLogCutByAFlood",
     {.dut_log =
          "AT+COPS=0,0\r\r\n+CREG: 2\r\n\r\n[... 4321 more bytes from the modem not kept]\r\n",
      .codes = {"0031"}},
     "cut short by a flood (4321 bytes left out)"},
};

class FloodedRecordTest : public testing::TestWithParam<FloodedRecordCase> {};

// Exactly one diagnosis is expected, because each record carries a single code.
TEST_P(FloodedRecordTest, TheCauseStaysShortAndSaysWhatItCan) {
    const FloodedRecordCase& c = GetParam();
    const auto diagnoses = diagnosis::Diagnose(c.record);
    ASSERT_EQ(diagnoses.size(), 1u);
    EXPECT_NE(diagnoses[0].cause.find(c.cause_holds), std::string::npos) << diagnoses[0].cause;
    // The cause must stay under 600 characters even when its source line is a mebibyte long.
    EXPECT_LT(diagnoses[0].cause.size(), 600u);
}

void PrintTo(const FloodedRecordCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Floods, FloodedRecordTest, testing::ValuesIn(kFloodedRecordCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Diagnose yields one diagnosis per entry of record.codes, in the same order, and needs no log
// text for any of them.
TEST(DiagnosisTest, OneDiagnosisPerCodeInTheOrderRaised) {
    const RunRecord record{.codes = {"0040", "0052", "0070"}};
    const auto diagnoses = diagnosis::Diagnose(record);
    ASSERT_EQ(diagnoses.size(), 3u);
    EXPECT_EQ(diagnoses[0].code, "0040");
    EXPECT_EQ(diagnoses[1].code, "0052");
    EXPECT_EQ(diagnoses[2].code, "0070");
}

// Every code a step raises is explained, each under the step that raises it, and the guide says
// of a code raised by a time-out what the time-out leads to.
TEST(DiagnosisTest, TheCatalogueExplainsEveryCodeOfTheStepTable) {
    // Collects every code that any step in kSteps can raise; empty entries in a step's code list
    // are skipped.
    std::vector<std::string> raised, catalogued;
    for (const StepRow& step : kSteps) {
        for (std::string_view code : step.codes) {
            if (!code.empty()) raised.emplace_back(code);
        }
    }
    // Every catalogue entry must name a code that some step raises, found through StepRaising.
    for (const diagnosis::CodeCauses& entry : diagnosis::CodeCatalogue()) {
        catalogued.emplace_back(entry.code);
        const StepRow* step = StepRaising(entry.code);
        ASSERT_NE(step, nullptr) << entry.code;
        // Only the two Then values below are compared with the entry's wording; steps with any
        // other Then value are not checked here.
        if (step->then == Then::kRunEnds) {
            EXPECT_STREQ(entry.then, "ends") << entry.code;
        } else if (step->then == Then::kRunGoesOn) {
            EXPECT_STREQ(entry.then, "goes on") << entry.code;
        }
    }
    // Both lists are sorted and then compared whole, so a code missing from either side fails the
    // test. Comparing whole lists also counts repeats: a code raised twice must be catalogued
    // twice.
    std::sort(raised.begin(), raised.end());
    std::sort(catalogued.begin(), catalogued.end());
    EXPECT_EQ(catalogued, raised);
}

TEST(DiagnosisTest, TheGuidesErrorCodeTableIsTheCataloguesOwn) {
    // MODEMDIAG_SOURCE_DIR comes from the build, so the guide is read from the source tree rather
    // than from the working directory.
    const std::string guide =
        testing_support::FileText(std::string(MODEMDIAG_SOURCE_DIR) + "/docs/user-guide.md");
    // The generated table must appear verbatim in the guide, and the failure message prints the
    // exact text to paste.
    EXPECT_NE(guide.find(diagnosis::GuideTable()), std::string::npos)
        << "docs/user-guide.md should hold, under \"Error codes\":\n"
        << diagnosis::GuideTable();
}

}  // namespace
}  // namespace modemdiag
