// Whole runs against the simulated modem, in virtual time.
#include <gtest/gtest.h>

#include <filesystem>

#include "sim/modem.h"
#include "sim/scenario.h"
#include "tests/support/engine_fixture.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;

// Fixture for whole runs: a simulated modem sits on the device-under-test line and answers the
// engine in virtual time.
class SimRunTest : public EngineTest {
protected:
    // Each call replaces any modem plugged before, so one test can run several scenarios in turn.
    // The own number is set here, which overrides any number the scenario carried.
    void Plug(sim::Scenario scenario) {
        scenario.own_number = "0123456789";
        modem.reset();  // the old one lets go of the line before the new one takes it
        modem = std::make_unique<sim::Modem>(loop, dut_line, scenario);
        // The kept transcript is what the destructor prints when a check fails.
        modem->KeepTranscript();
    }
    // Starts a run and lets it go until it ends (or a minute and a half of silence passes).
    bool RunToEnd() {
        StartRun();
        // Returns false if RunEnded is still false after 180000 ms of virtual time. Callers assert
        // on that result.
        return loop.AdvanceUntil([&] { return RunEnded(); }, Millis{180000});
    }
    std::string Log() const {
        const auto logs = home.LogFiles();
        // Reads the last file LogFiles lists, from LogTst. With no log it gives an empty string,
        // so every find on it fails rather than crashing.
        return logs.empty() ? "" : home.Read("LogTst/" + logs.back());
    }
    ~SimRunTest() override {
        // The transcript is printed only on failure and only if a modem was plugged, so passing
        // tests stay quiet.
        if (HasFailure() && modem) std::cerr << modem->Transcript();
    }
    std::unique_ptr<sim::Modem> modem;
};

TEST_F(SimRunTest, AHealthyModemPassesEveryStepWithTheShippedQueryList) {
    // The shipped query list is copied into the fixture's home first, overwriting any earlier
    // copy.
    std::filesystem::copy_file(std::string(MODEMDIAG_SOURCE_DIR) + "/data/LogSet/Set0.txt",
                               home.path() + "/LogSet/Set0.txt",
                               std::filesystem::copy_options::overwrite_existing);
    Plug({});
    ASSERT_TRUE(RunToEnd());
    for (Label* label : {&form().lblAT, &form().lblSIM, &form().lblReg, &form().lblCSQ,
                         &form().lblSMS, &form().lblSet}) {
        EXPECT_EQ(label->Caption, "Pass");
    }
    EXPECT_EQ(form().lblStatus.Caption, "Completed");
    EXPECT_EQ(form().txtFW.Text, "1.00.01");
    EXPECT_EQ(form().txtIMEI.Text, "356938035643809");
    EXPECT_EQ(form().txtOP.Text, "ZolvNet");
    const std::string log = Log();
    EXPECT_NE(log.find("Signal: 17\r\n"), std::string::npos);
    // With no faults, the code list is empty: the header and a 50-dash rule are followed by blank
    // lines straight into the end marker.
    EXPECT_NE(log.find("Error code\r\n" + std::string(50, '-') + "\r\n\r\n\r\n---------- End"),
              std::string::npos);
}

// One row per single-fault scenario. Each row gives the code the run must report and the panel
// label that must read "Fail".
struct FaultCase {
    const char* name;
    sim::Scenario scenario;
    const char* codes;  // in the log, in the order raised
    // A pointer to member, applied to the form as form().*failed.
    Label frmMain::*failed;
};
const FaultCase kFaultCases[] = {
    {"AnotherMakersModem", {.maker = "Acme"}, "0010", &frmMain::lblAT},
    {"SimNotReady", {.sim = sim::SimState::kPinRequired}, "0020", &frmMain::lblSIM},
    {"Roaming", {.registration = sim::Registration::kRoaming}, "0031", &frmMain::lblReg},
    {"Searching", {.registration = sim::Registration::kSearching}, "0031", &frmMain::lblReg},
    {"WeakSignal", {.signal = 8}, "0032", &frmMain::lblCSQ},
    {"MessageLost", {.sms_lost = true}, "0040", &frmMain::lblSMS},
    {"NoCallingLinePresentation", {.no_clip = true}, "0070", &frmMain::lblSet},
};

class SimFaultTest : public SimRunTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(SimFaultTest, FailsWithItsCodeAndEndsOrGoesOn) {
    const FaultCase& c = GetParam();
    Plug(c.scenario);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ((form().*c.failed).Caption, "Fail");
    EXPECT_EQ(form().lblStatus.Caption, std::string("Fail with error: ") + c.codes);
    EXPECT_NE(Log().find(std::string("Error code\r\n") + std::string(50, '-') + "\r\n" + c.codes +
                         "\r\n"),
              std::string::npos);
    // Only 0040 is checked to go on. The SMS step fails without ending the run, so the settings
    // step still runs and passes.
    if (std::string(c.codes) == "0040") {
        EXPECT_EQ(form().lblSet.Caption, "Pass");  // the run went on to the settings query
    }
}

// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const FaultCase& row, std::ostream* os) { *os << row.name; }
// Each row's name becomes the test's suffix, so names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(Faults, SimFaultTest, testing::ValuesIn(kFaultCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Faults as real modems show them, with the operator's registration options.
struct FieldCase {
    // Must be a name sim::SetFault accepts, or the test stops at its first assert.
    const char* fault;
    bool roaming_ok;
    bool lte;
    // For "0020" the log expects "Error code", the dashes, "0020\r\n" and then a blank line. For
    // "" it expects the dashes followed directly by the blank line.
    const char* codes;  // "" for a run that passes every step
    Label frmMain::*failed;
    // The two lte-only rows differ only in the LTE option and this name.
    const char* name;
};
const FieldCase kFieldCases[] = {
    {"sim-not-ready", false, false, "0020", &frmMain::lblSIM, "NoSimCardNotReady"},
    {"no-sim-cme", false, false, "0020", &frmMain::lblSIM, "NoSimCardNumberedError"},
    {"csq-no-blank", false, false, "", nullptr, "SignalWithoutBlank"},
    {"signal-late", false, false, "", nullptr, "SignalUnknownAtFirst"},
    {"no-signal", false, false, "0032", &frmMain::lblCSQ, "SignalNeverKnown"},
    {"creg-mode-2", false, false, "", nullptr, "RegistrationReportsInMode2"},
    {"roaming", true, false, "", nullptr, "RoamingAllowed"},
    {"lte-only", false, false, "0031", &frmMain::lblReg, "LteOnlyWithoutTheOption"},
    {"lte-only", false, true, "", nullptr, "LteOnlyWithTheOption"},
};

class SimFieldTest : public SimRunTest, public testing::WithParamInterface<FieldCase> {};

TEST_P(SimFieldTest, JudgesAsTheModemIs) {
    const FieldCase& c = GetParam();
    sim::Scenario scenario;
    ASSERT_TRUE(sim::SetFault(scenario, c.fault));
    Plug(scenario);
    // The option boxes are set after plugging and before RunToEnd starts the run.
    form().chkRoaming.Value = c.roaming_ok ? 1 : 0;
    form().chkLTE.Value = c.lte ? 1 : 0;
    ASSERT_TRUE(RunToEnd());
    const std::string codes = c.codes;
    EXPECT_NE(Log().find("Error code\r\n" + std::string(50, '-') + "\r\n" +
                         (codes.empty() ? "" : codes + "\r\n") + "\r\n"),
              std::string::npos);
    if (codes.empty()) {
        EXPECT_EQ(form().lblStatus.Caption, "Completed");
    } else {
        EXPECT_EQ((form().*c.failed).Caption, "Fail");
    }
}

void PrintTo(const FieldCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Faults, SimFieldTest, testing::ValuesIn(kFieldCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(SimRunTest, AModemAt9600IsFoundAfterFourTimeOutsAndTheRunGoesOnThere) {
    // The only checks are that the run completes and that the port is left at 9600.
    Plug({.rate = 9600});
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(form().lblStatus.Caption, "Completed");
    EXPECT_EQ(run().DutPort.BaudRate, "9600");
}

TEST_F(SimRunTest, ASilentModemIsProbedFiveTimesAndGivenUpWithoutALog) {
    Plug({.silent = true});
    StartRun();
    // The run is not driven to its end: 20000 ms of virtual time is allowed for the probes.
    // Success means exactly five AT commands, the button back to Start Test, and no log file
    // written.
    Advance(Millis{20000});
    EXPECT_EQ(DutCommands(), (std::vector<std::string>{"AT", "AT", "AT", "AT", "AT"}));
    EXPECT_EQ(form().btnTest.Caption, "Start Test");
    EXPECT_TRUE(home.LogFiles().empty());
}

TEST_F(SimRunTest, RepliesInRandomPiecesAndLineNoiseStillPass) {
    for (std::uint32_t seed : {1u, 7u, 42u}) {
        // Each failure is labelled with the seed that produced it.
        SCOPED_TRACE(seed);
        Plug({.split_replies = true, .garbage_bursts = true, .seed = seed});
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(form().lblStatus.Caption, "Completed");
    }
}

TEST_F(SimRunTest, ACancelledRunLogsWhatItReached) {
    Plug({.registration = sim::Registration::kSearching});
    StartRun();
    // A searching modem holds the run at the registration step, so the stop below lands in the
    // middle of that step.
    loop.AdvanceUntil([&] { return run().sCurStep == "bReg"; }, Millis{30000});
    engine->btnTest_Click();  // Stop, answered Yes
    EXPECT_EQ(form().lblStatus.Caption, "Canceled by user ...");
    const std::string log = Log();
    // Steps already passed keep their result, and the interrupted step is logged as Not tested.
    EXPECT_NE(log.find("Check Modem: Pass\r\nSIM Detection: Pass\r\nRegistration: Not tested\r\n"),
              std::string::npos);
    // Stopping the run also closes the port.
    EXPECT_FALSE(comm0.PortOpen());
}

}  // namespace
}  // namespace modemdiag
