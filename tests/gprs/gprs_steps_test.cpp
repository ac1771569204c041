// The GPRS test on virtual time with real processes: release the port, dial, ping with its
// fallback, hang up, and the settings query that follows.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/run_halted.h"
#include "tests/gprs/gprs_engine_fixture.h"

namespace modemdiag {

// A judged ping prints as its address and the exit line it had, not as a dump of its bytes.
void PrintTo(const JudgedPing& ping, std::ostream* os) {
    *os << ping.address << " "
        << (ping.exit ? ExitLine(ping.exit->exited, ping.exit->number) : "[no exit line]");
}

namespace {

using testing_support::EngineTest;
using testing_support::FileText;
using testing_support::GprsEngineTest;
using testing_support::GprsFixture;

// Attach at 0; the open port closed at 10 s; dial at 20 s; first ping at 25 s, judged at 45 s;
// a fallback ping started at 65 s, judged at 85 s; hang-up 3 s after the verdict, judged 15 s
// later; the settings query 3 s after that.
constexpr Millis kFirstPingJudged{45000};
constexpr Millis kFallbackRound{40000};
constexpr Millis kHangupToQuery{3000 + 15000 + 3000};

struct PingCase {
    const char* name;
    const char* typed;         // txtPing
    const char* default_host;  // DefaultPingHost
    const char* ping;          // the ping command's template
    std::vector<std::string> pinged;
    int rounds;        // 2: the default host had its turn, pinged or not
    const char* code;  // empty: "Pass"
};

const PingCase kPingCases[] = {
    {"OperatorAddressAnswers",
     "10.0.0.1",
     "www.zolv.com",
     "ping_ok.sh %ADDR%",
     {"10.0.0.1"},
     1,
     ""},
    {"PartialLossIsAReply",
     "host-1.example.net",
     "www.zolv.com",
     "ping_partial.sh %ADDR%",
     {"host-1.example.net"},
     1,
     ""},
    {"TypedWithSpacesIsTrimmed",
     "  10.0.0.1 ",
     "www.zolv.com",
     "ping_ok.sh %ADDR%",
     {"10.0.0.1"},
     1,
     ""},
    {"OnlyTheDefaultHostAnswers",
     "10.0.0.1",
     "www.zolv.com",
     "ping_only_answers.sh www.zolv.com %ADDR%",
     {"10.0.0.1", "www.zolv.com"},
     2,
     "0063"},
    {"NeitherAnswers",
     "10.0.0.1",
     "www.zolv.com",
     "ping_no_reply.sh %ADDR%",
     {"10.0.0.1", "www.zolv.com"},
     2,
     "0062"},
    {"TheDefaultHostTypedGetsNoSecondPing",
     "www.zolv.com",
     "www.zolv.com",
     "ping_no_reply.sh %ADDR%",
     {"www.zolv.com"},
     1,
     "0062"},
    {"AnIpv6LiteralIsPinged",
     "2001:db8::1",
     "www.zolv.com",
     "ping_ok.sh %ADDR%",
     {"2001:db8::1"},
     1,
     ""},
    // Nothing is pinged for these: the address counts as one that got no reply.
    {"EmptyAddressFallsBack", "", "www.zolv.com", "ping_ok.sh %ADDR%", {"www.zolv.com"}, 2, "0063"},
    {"AnOptionIsNoAddress", "-f", "www.zolv.com", "ping_ok.sh %ADDR%", {"www.zolv.com"}, 2, "0063"},
    {"AControlCharacterIsNoAddress",
     "10.0.0.1\tx",
     "www.zolv.com",
     "ping_ok.sh %ADDR%",
     {"www.zolv.com"},
     2,
     "0063"},
    // Real hosts the resolver knows, though no RFC 1123 label holds their characters.
    {"AnUnderscoreHostIsPinged",
     "under_score.example.net",
     "www.zolv.com",
     "ping_ok.sh %ADDR%",
     {"under_score.example.net"},
     1,
     ""},
    {"AnInternationalisedNameIsPinged",
     "b\xc3\xbc"
     "cher.example",
     "www.zolv.com",
     "ping_ok.sh %ADDR%",
     {"b\xc3\xbc"
      "cher.example"},
     1,
     ""},
    {"NeitherAddressUsable", "", "-x", "ping_ok.sh %ADDR%", {}, 2, "0062"},
};

class PingVerdictTest : public GprsEngineTest, public testing::WithParamInterface<PingCase> {};

TEST_P(PingVerdictTest, JudgesTheRowThenHangsUpAndQueriesTheSettings) {
    const PingCase& c = GetParam();
    engine->hooks.default_ping_host = c.default_host;
    UseCommands("dial_ok.sh", c.ping, "hangup_ok.sh");
    StartGprsTest(c.typed);
    Advance(kFirstPingJudged + kFallbackRound * (c.rounds - 1));

    EXPECT_EQ(PingedAddresses(), c.pinged);
    const std::string code = c.code;
    EXPECT_EQ(form().lblGPRS.Caption, code.empty() ? "Pass" : "Fail");
    EXPECT_EQ(form().lblGPRS.BackColor, code.empty() ? kGreen : kRed);
    EXPECT_EQ(form().prgGPRS.Value, form().prgGPRS.Max);
    EXPECT_EQ(run().sErrorCodes, code.empty() ? "" : code + "\r\n");
    if (!code.empty()) {
        EXPECT_EQ(ShownStatus(), "Test fail: Error " + code + " ...");
    }
    EXPECT_EQ(engine->ntf.lblMsg.Caption, "Disconnecting GPRS ...");

    Advance(kHangupToQuery);
    EXPECT_EQ(run().sCurStep, "bSet");
    EXPECT_TRUE(comm0.PortOpen());
}

// A row prints as its name in the test listing, not as a dump of its bytes.
void PrintTo(const PingCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Addresses, PingVerdictTest, testing::ValuesIn(kPingCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(GprsEngineTest, APassingTestFollowsItsTimeline) {
    StartGprsTest("10.0.0.1");
    Advance(Millis{10000});
    EXPECT_FALSE(comm0.PortOpen());  // released for pppd
    EXPECT_TRUE(runner.runs.empty());
    Advance(Millis{10000});
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(runner.runs[0].at, Millis{20000});
    EXPECT_EQ(runner.runs[0].args, CommandArgs{GprsFixture("dial_ok.sh")});
    EXPECT_EQ(ShownStatus(), "Ping user defined address ...");
    EXPECT_EQ(engine->ntf.lblMsg.Caption, "Ping user defined address ...");

    Advance(Millis{5000 + 20000 + 3000 + 15000 + 3000});
    ASSERT_EQ(runner.starts.size(), 2u);
    EXPECT_EQ(runner.starts[0].at, Millis{25000});
    EXPECT_EQ(runner.starts[0].args, (CommandArgs{GprsFixture("ping_ok.sh"), "10.0.0.1"}));
    EXPECT_EQ(runner.starts[1].at, Millis{48000});
    EXPECT_EQ(runner.starts[1].args, CommandArgs{GprsFixture("hangup_ok.sh")});
    EXPECT_EQ(form().lblGPRS.Caption, "Pass");
    EXPECT_TRUE(run().sErrorCodes.empty());

    // 66 s: the DUT's port again, its notification gone, the settings query under way.
    EXPECT_TRUE(comm0.PortOpen());
    EXPECT_FALSE(engine->ntf.Loaded);
    EXPECT_TRUE(IsWaiting(run().bSet));
    Advance(Millis{500});
    EXPECT_EQ(DutCommands().back(), "ATI");
}

// A stop between a good dial-up and the GPRS hang-up (the ping under way) takes the link down
// too: the run ends, the hang-up is started detached, and it is not started twice.
TEST_F(GprsEngineTest, AStopDuringThePingHangsUpTheLinkTheDialUpBroughtUp) {
    form().txtCSD.Text = "0123456789";
    StartGprsTest("10.0.0.1");
    Advance(Millis{20000 + 5000 + 100});  // dialled at 20 s, pinging from 25 s
    ASSERT_EQ(runner.starts.size(), 1u);
    ASSERT_TRUE(runner.detached.empty());
    engine->btnTest_Click();
    EXPECT_TRUE(RunEnded());
    ASSERT_EQ(runner.detached.size(), 1u);
    EXPECT_EQ(runner.detached[0].args, CommandArgs{GprsFixture("hangup_ok.sh")});
    Advance(Millis{60000});
    EXPECT_EQ(runner.detached.size(), 1u);
    EXPECT_EQ(runner.starts.size(), 1u);  // the ping's alone: no hang-up of the GPRS steps
}

// Once the GPRS steps have hung up, a stop has no link left to take down.
TEST_F(GprsEngineTest, AStopAfterTheHangupStartsNoOther) {
    form().txtCSD.Text = "0123456789";
    StartGprsTest("10.0.0.1");
    Advance(Millis{20000 + 5000 + 20000 + 3000 + 100});  // the hang-up started at 48 s
    ASSERT_EQ(runner.starts.size(), 2u);
    engine->btnTest_Click();
    EXPECT_TRUE(RunEnded());
    EXPECT_TRUE(runner.detached.empty());
}

// In a line each DUT dials on a ppp unit of its own under a link name of its own, and the
// default hang-up ends that pppd alone: poff would end every link of the entry.
TEST(GprsLineUnitTest, EachDutDialsAndHangsUpOnItsOwnUnit) {
    GprsCommands ours;
    UseLineUnit(ours, 3);
    EXPECT_EQ(ExpandCommand(ours.dial, CommandValues{.device = "/dev/ttyUSB3",
                                                     .baud_rate = "115200",
                                                     .options_file = "/tmp/opts"}),
              (CommandArgs{"pppd", "call", "zolvgprs", "/dev/ttyUSB3", "115200", "updetach", "file",
                           "/tmp/opts", "unit", "3", "linkname", "zolvgprs-3"}));
    EXPECT_EQ(ExpandCommand(ours.hangup, kDialupEntry),
              (CommandArgs{"pkill", "-F", "/run/ppp-zolvgprs-3.pid"}));
    // The operator's own commands keep their words; %UNIT% says the unit where they want it.
    GprsCommands theirs = GprsCommandsFromEnvironment([](const char* name) -> const char* {
        if (std::string_view(name) == "MODEMDIAG_DIAL_CMD") return "/opt/dial %ENTRY% ppp%UNIT%";
        if (std::string_view(name) == "MODEMDIAG_HANGUP_CMD") return "/opt/hangup %UNIT%";
        return nullptr;
    });
    UseLineUnit(theirs, 2);
    EXPECT_EQ(ExpandCommand(theirs.dial, kDialupEntry),
              (CommandArgs{"/opt/dial", "zolvgprs", "ppp2"}));
    EXPECT_EQ(ExpandCommand(theirs.hangup, kDialupEntry), (CommandArgs{"/opt/hangup", "2"}));
}

TEST_F(GprsEngineTest, ThePppPeerIsDialledOnTheDutsDeviceAndHungUpByName) {
    engine->hooks.gprs_commands = GprsCommands{};
    const GprsCommands& commands = engine->hooks.gprs_commands;
    EXPECT_EQ(ExpandCommand(commands.dial, CommandValues{.device = "/dev/ttyUSB0",
                                                         .baud_rate = "115200",
                                                         .options_file = "/tmp/opts"}),
              (CommandArgs{"pppd", "call", "zolvgprs", "/dev/ttyUSB0", "115200", "updetach", "file",
                           "/tmp/opts"}));
    EXPECT_EQ(ExpandCommand(commands.hangup, kDialupEntry), (CommandArgs{"poff", "zolvgprs"}));
    EXPECT_EQ(ExpandCommand(commands.ping,
                            CommandValues{.address = "10.0.0.1", .interface_name = "ppp0"}),
              (CommandArgs{"ping", "-c", "4", "-I", "ppp0", "10.0.0.1"}));
}

TEST_F(GprsEngineTest, AClosedPortIsDialledAtTheFirstTick) {
    StartGprsTest("10.0.0.1");
    comm0.SetPortOpen(false);
    Advance(Millis{10000});
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(runner.runs[0].at, Millis{10000});
}

TEST_F(GprsEngineTest, AFailedDialIs0061AndIsStillHungUp) {
    UseCommands("dial_fail.sh", "ping_ok.sh %ADDR%", "hangup_ok.sh");
    StartGprsTest("10.0.0.1");
    Advance(Millis{20000});
    EXPECT_EQ(form().lblGPRS.Caption, "Fail");
    EXPECT_EQ(ShownStatus(), "Test fail: Error 0061 ...");
    EXPECT_EQ(run().sErrorCodes, "0061\r\n");
    EXPECT_EQ(run().sGprsLog,
              "Script /usr/sbin/chat -v -f /etc/chatscripts/zolvgprs finished (pid 4242), "
              "status = 0x3\r\nConnect script failed\r\n");
    EXPECT_EQ(engine->ntf.lblMsg.Caption, "Disconnecting GPRS ...");

    Advance(Millis{3000 + 15000 + 3000});
    EXPECT_TRUE(PingedAddresses().empty());
    ASSERT_EQ(runner.starts.size(), 1u);
    EXPECT_EQ(runner.starts[0].at, Millis{23000});
    EXPECT_EQ(run().sCurStep, "bSet");
}

TEST_F(GprsEngineTest, ADialThatHangsIsEndedAtItsBoundAndFails) {
    UseCommands("dial_hangs.sh", "ping_ok.sh %ADDR%", "hangup_ok.sh");
    engine->hooks.gprs_commands.dial_time_bound = Millis{1000};
    StartGprsTest("10.0.0.1");
    Advance(Millis{20000});
    EXPECT_EQ(run().sErrorCodes, "0061\r\n");
    // What it said in time, and why it ended.
    EXPECT_EQ(run().sGprsLog,
              "Serial connection established.\r\n"
              "The dial-up did not end in time and was stopped.\r\n");
}

// A dial-up whose stand-in waits for the test: `mark` gets its process id once it has said its
// first line, and the link comes up when `gate` exists.
class WaitingDialTest : public GprsEngineTest {
protected:
    WaitingDialTest() {
        engine->hooks.gprs_commands.dial = GprsFixture("dial_waits.sh") + " " + mark + " " + gate;
    }

    // The stand-in's process id, once it has said its first line.
    pid_t DialSaidItsFirstLine() {
        for (int i = 0; i < 1000; ++i) {
            if (const pid_t pid = std::atoi(FileText(mark).c_str()); pid > 0) return pid;
            std::this_thread::sleep_for(std::chrono::milliseconds{10});
        }
        return 0;
    }

    std::string mark = home.path() + "/dial.pid";
    std::string gate = home.path() + "/dial.gate";
};

// "Stop Test" answered Yes while pppd dials: the command ends at once, the link it may have
// brought up is hung up, and the log is written as for any stopped run. A dial-up cut short says
// nothing of the modem: no verdict.
TEST_F(WaitingDialTest, AStopEndsTheDialUpHangsUpAndWritesTheLog) {
    form().txtCSD.Text = "0123456789";
    StartGprsTest("10.0.0.1");
    ASSERT_TRUE(loop.AdvanceToHold(Millis{20000}));
    EXPECT_TRUE(engine->DialupRunning());
    const pid_t dial = DialSaidItsFirstLine();
    ASSERT_GT(dial, 0);

    engine->btnTest_Click();
    EXPECT_NE(::kill(dial, 0), 0) << "the dial-up is still running";
    EXPECT_FALSE(engine->DialupRunning());
    EXPECT_FALSE(loop.Holding());
    ASSERT_EQ(runner.detached.size(), 1u);
    EXPECT_EQ(runner.detached[0].at, Millis{20000});
    EXPECT_EQ(runner.detached[0].args, CommandArgs{GprsFixture("hangup_ok.sh")});
    EXPECT_TRUE(runner.starts.empty());

    EXPECT_TRUE(RunEnded());
    EXPECT_EQ(ShownStatus(), "Canceled by user ...");
    EXPECT_EQ(form().lblGPRS.Caption, "...");
    ASSERT_EQ(results.size(), 1u);
    const std::string& log = results[0].second;
    EXPECT_NE(log.find("     GPRS Test Result\r\n"
                       "--------------------------------------------------\r\n"
                       "Serial connection established.\r\n\r\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(
        log.ends_with("     Error code\r\n"
                      "--------------------------------------------------\r\n"
                      "\r\n\r\n---------- End ----------"))
        << log;

    Advance(Millis{60000});
    EXPECT_TRUE(runner.starts.empty());  // no ping, no hang-up of the GPRS steps
    EXPECT_FALSE(AnyStepTimerRunning());
    EXPECT_EQ(results.size(), 1u);
}

// The run waits for the dial-up as for a blocking command: what falls due meanwhile (a bar's
// tick, the blinker's) waits too and comes once after the verdict, and the ping follows five
// seconds after the dial-up's end, however long it took.
TEST_F(WaitingDialTest, TheRunsTimersWaitForTheDialUpAndTickOnceAfter) {
    form().tmrPrg.SetEnabled(true);  // as the run start leaves it
    StartGprsTest("10.0.0.1");
    ASSERT_TRUE(loop.AdvanceToHold(Millis{20000}));
    EXPECT_EQ(loop.Now(), Millis{20000});
    ASSERT_GT(DialSaidItsFirstLine(), 0);
    const float bar = form().prgGPRS.Value;
    const std::string status = ShownStatus();

    loop.AdvanceHeldBy(Millis{7000});  // pppd takes seven seconds to bring the link up
    EXPECT_FALSE(RunHalted(*engine));  // the dial-up moves it on
    EXPECT_EQ(form().prgGPRS.Value, bar);
    EXPECT_EQ(ShownStatus(), status);
    std::ofstream(gate).close();
    loop.RunPending();
    EXPECT_FALSE(loop.Holding());
    EXPECT_EQ(ShownStatus(), "Ping user defined address ...");
    EXPECT_EQ(form().prgGPRS.Value, bar + 1);  // once for the seven seconds
    Advance(Millis{1000});
    EXPECT_EQ(form().prgGPRS.Value, bar + 2);

    Advance(Millis{4000});
    ASSERT_EQ(runner.starts.size(), 1u);
    EXPECT_EQ(runner.starts[0].at, Millis{32000});
    EXPECT_TRUE(runner.detached.empty());
}

TEST_F(GprsEngineTest, TheLogHoldsTheDialAndEachJudgedPingButNoHangup) {
    UseCommands("dial_ok.sh", "ping_no_reply.sh %ADDR%", "hangup_never.sh");
    StartGprsTest("10.0.0.1");
    Advance(kFirstPingJudged + kFallbackRound + kHangupToQuery);
    const auto ping_output = [](const std::string& address) {
        return "PING " + address + " (10.1.1.1) 56(84) bytes of data.\r\n\r\n--- " + address +
               " ping statistics ---\r\n4 packets transmitted, 0 received, 100% packet loss, "
               "time 3060ms\r\n";
    };
    EXPECT_EQ(run().sGprsLog,
              "Serial connection established.\r\nUsing interface ppp0\r\n"
              "Connect: ppp0 <--> /dev/ttyUSB0\r\nlocal  IP address 10.64.64.64\r\n"
              "remote IP address 10.112.112.112\r\n"
              "\r\n" +
                  ping_output("10.0.0.1") + "\r\n" + ping_output("www.zolv.com"));
    EXPECT_EQ(run().sPingOutput, ping_output("www.zolv.com"));
    EXPECT_EQ(run().sGprsLog.find("HANGUP-OUTPUT"), std::string::npos);
}

// How each judged ping ended is kept in the run's record. The runner's exit line that tells it
// is no output of ping: neither the GPRS section nor the log written from it shows one.
struct PingEndCase {
    const char* name;
    const char* typed;  // txtPing
    const char* ping;   // the ping command's template
    std::vector<JudgedPing> judged;
};

const PingEndCase kPingEndCases[] = {
    {"Answered", "10.0.0.1", "ping_ok.sh %ADDR%", {{"10.0.0.1", CommandExit{true, 0}}}},
    {"NoReplyThenTheDefaultHost",
     "10.0.0.1",
     "ping_no_reply.sh %ADDR%",
     {{"10.0.0.1", CommandExit{true, 1}}, {"www.zolv.com", CommandExit{true, 1}}}},
    {"KilledBeforeAnyReply",
     "10.0.0.1",
     "ping_killed.sh %ADDR%",
     {{"10.0.0.1", CommandExit{false, 9}}, {"www.zolv.com", CommandExit{false, 9}}}},
    // The program's own "No ping: " file has no exit line: nothing ran.
    {"NeverSent",
     "-f",
     "ping_ok.sh %ADDR%",
     {{"-f", std::nullopt}, {"www.zolv.com", CommandExit{true, 0}}}},
};

class PingEndTest : public GprsEngineTest, public testing::WithParamInterface<PingEndCase> {};

TEST_P(PingEndTest, IsKeptInTheRecordAndNeverReachesTheLog) {
    const PingEndCase& c = GetParam();
    UseCommands("dial_ok.sh", c.ping, "hangup_ok.sh");
    StartGprsTest(c.typed);
    Advance(kFirstPingJudged + kFallbackRound * static_cast<int>(c.judged.size() - 1));
    EXPECT_EQ(run().judged_pings, c.judged);
    const std::string gprs_log = run().sGprsLog;
    EXPECT_TRUE(gprs_log.starts_with("Serial connection established.\r\n")) << gprs_log;
    EXPECT_NE(gprs_log.find("\r\nPING "), std::string::npos) << gprs_log;

    engine->WriteTestLog();
    ASSERT_EQ(results.size(), 1u);
    const std::string& log = results[0].second;
    EXPECT_NE(log.find(gprs_log), std::string::npos) << log;
    for (const std::string& text : {gprs_log, run().sPingOutput, log}) {
        EXPECT_EQ(text.find("[exit status "), std::string::npos) << text;
        EXPECT_EQ(text.find("[ended by signal "), std::string::npos) << text;
    }
}

void PrintTo(const PingEndCase& row, std::ostream* os) { *os << row.name; }
INSTANTIATE_TEST_SUITE_P(Pings, PingEndTest, testing::ValuesIn(kPingEndCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// However the hang-up is judged, the run reaches the settings query: a failed hang-up is tried
// once more, then the run goes on.
TEST_F(GprsEngineTest, AHangupThatNeverSucceedsIsTriedAgainAndTheRunGoesOn) {
    UseCommands("dial_ok.sh", "ping_ok.sh %ADDR%", "hangup_never.sh");
    StartGprsTest("10.0.0.1");
    Advance(kFirstPingJudged + kHangupToQuery);
    EXPECT_EQ(run().sCurStep, "bGPRSHangup");
    Advance(Millis{3000 + 15000});
    ASSERT_EQ(runner.starts.size(), 3u);  // the ping and two hang-ups
    EXPECT_EQ(runner.starts[2].at, Millis{66000});
    Advance(Millis{3000});  // judged at 81 s, the query 3 s later
    EXPECT_EQ(run().sCurStep, "bSet");
    EXPECT_TRUE(comm0.PortOpen());
}

// poff's answers when no link of ours is up: none running, or only another provider's pppd.
struct HangupCase {
    const char* name;
    const char* script;
};

void PrintTo(const HangupCase& c, std::ostream* out) { *out << c.name; }

class HangupWithoutLinkTest : public GprsEngineTest,
                              public testing::WithParamInterface<HangupCase> {};

TEST_P(HangupWithoutLinkTest, CountsAsHungUp) {
    UseCommands("dial_ok.sh", "ping_ok.sh %ADDR%", GetParam().script);
    StartGprsTest("10.0.0.1");
    Advance(kFirstPingJudged + kHangupToQuery);
    EXPECT_EQ(runner.starts.size(), 2u);  // the ping and one hang-up
    EXPECT_EQ(run().sCurStep, "bSet");
}

INSTANTIATE_TEST_SUITE_P(PoffAnswers, HangupWithoutLinkTest,
                         testing::Values(HangupCase{"NoPppdRunning", "hangup_none_running.sh"},
                                         HangupCase{"AnotherProvidersPppd",
                                                    "hangup_other_provider.sh"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(GprsEngineTest, APingResultGoneAtItsJudgementHaltsTheRun) {
    StartGprsTest("10.0.0.1");
    Advance(Millis{25000});
    std::filesystem::remove(run().sGprsResultFile[1]);
    Advance(Millis{20000});
    EXPECT_EQ(form().lblGPRS.Caption, "...");
    EXPECT_FALSE(AnyStepTimerRunning());
    EXPECT_EQ(runner.starts.size(), 1u);  // no hang-up either
}

TEST_F(GprsEngineTest, AnUnreadablePingResultIsABoxAndAHangupWithoutTimer) {
    StartGprsTest("10.0.0.1");
    Advance(Millis{25000});
    const std::string& path = run().sGprsResultFile[1];
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);  // there, but no file to read
    Advance(Millis{20000});
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::kWarning);
    EXPECT_EQ(dialogs.boxes[0].title, "Device under test");
    EXPECT_TRUE(dialogs.boxes[0].text.starts_with("Error ")) << dialogs.boxes[0].text;
    ASSERT_EQ(runner.starts.size(), 2u);
    EXPECT_EQ(runner.starts[1].args, CommandArgs{GprsFixture("hangup_ok.sh")});
    EXPECT_FALSE(AnyStepTimerRunning());
    EXPECT_EQ(form().lblGPRS.Caption, "...");
}

TEST_F(GprsEngineTest, APingThatCannotStartIsABoxAndAHangupWithoutTimer) {
    engine->hooks.gprs_commands.ping = "/nonexistent/ping %ADDR%";
    StartGprsTest("10.0.0.1");
    Advance(Millis{25000});
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Error 53: File or command not found");
    EXPECT_EQ(dialogs.boxes[0].title, "Device under test");
    ASSERT_EQ(runner.starts.size(), 2u);
    EXPECT_EQ(runner.starts[1].args, CommandArgs{GprsFixture("hangup_ok.sh")});
    EXPECT_FALSE(AnyStepTimerRunning());
}

// Without a process runner nothing can be started: the dial fails with its box and 0061, the
// hang-up leaves no result, and the run still goes on to the settings query.
TEST_F(EngineTest, WithoutAProcessRunnerTheDialFailsAndTheRunGoesOn) {
    form().btnTest.Caption = "Stop Test";
    form().txtAPN.Text = "internet";
    IssueStep("bGPRS");
    Advance(Millis{20000});
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::kError);
    EXPECT_EQ(dialogs.boxes[0].text, "File or command not found");
    EXPECT_EQ(dialogs.boxes[0].title, kAppTitle);
    EXPECT_EQ(run().sErrorCodes, "0061\r\n");
    EXPECT_EQ(run().sGprsLog,
              "The dial-up command (pppd) was not found: install the ppp package.\r\n");
    Advance(Millis{2 * (3000 + 15000) + 3000});
    EXPECT_EQ(run().sCurStep, "bSet");
}

}  // namespace
}  // namespace modemdiag
