// Start-up, the Start/Stop button and its checks, and a whole run on a scripted modem.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/run_halted.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/file_text.h"

namespace modemdiag {
namespace {

using testing_support::EngineTest;

// Answers each command line as the modem would, a little later, echo on.
class ScriptedRunTest : public EngineTest {
protected:
    // Every text the program writes to the DUT line is handed to Answer, so each command gets its
    // scripted reply with no further setup in the tests.
    ScriptedRunTest() {
        dut_line.on_modem_receive = [this](std::string text) { Answer(text); };
    }
    // Commands are matched whole, trailing carriage return included, and most replies start with
    // the command itself because the scripted modem echoes. A later match overwrites an earlier
    // one, but no two of these texts are equal.
    void Answer(const std::string& text) {
        std::string reply;
        if (text == "AT\r") reply = "AT\r\r\nOK\r\n";
        if (text == "AT+CGMI;+CGMM;+CGMR;+CGSN\r") {
            reply =
                text + "\r\nZolv\r\n\r\nKL-510\r\n\r\n1.00.01\r\n\r\n356938035643809\r\n\r\nOK\r\n";
        }
        if (text == "AT+CPIN?\r") reply = text + "\r\n+CPIN: READY\r\n\r\nOK\r\n";
        if (text == "AT+COPS=0,0\r") reply = text + "\r\nOK\r\n";
        if (text == "AT+COPS?;+CREG?\r") {
            reply = text + "\r\n+COPS: 0,0,\"ZolvNet\"\r\n\r\n+CREG: 0,1\r\n\r\nOK\r\n";
        }
        if (text == "AT+CSQ\r") reply = text + "\r\n+CSQ: 17,99\r\n\r\nOK\r\n";
        // The message text ends with Ctrl-Z rather than a carriage return, so the fallback below
        // would leave it unanswered. One write carries both the send confirmation and the incoming
        // +CMT copy of the same text, and that copy is what lets the short message step pass.
        if (text == "Zolv test message\x1a") {
            reply =
                "\r\n+CMGS: 1\r\n\r\nOK\r\n\r\n+CMT: \"0123456789\",,\"08/05/21,14:30:07+08\"\r\n"
                "Zolv test message\r\n";
        }
        if (text == "ATI\r") reply = text + "\r\nZolv KL-510\r\n\r\nOK\r\n";
        if (text == "AT+CLIP?\r") reply = text + "\r\n+CLIP: 1,1\r\n\r\nOK\r\n";
        // Fallback for any other command line, such as the +CGSMS/+CMGF/+CNMI setup or AT+CMGS: it
        // gets echo plus OK. A write that matched nothing and does not end in a carriage return
        // gets no reply.
        if (reply.empty() && text.back() == '\r') reply = text + "\r\nOK\r\n";
        if (!reply.empty()) dut_line.ModemWrite(reply);
    }
    // Lets the run end with no file growing past `bytes` (a file size limit fails a write as a
    // disk that fills does); false when the limit could not be set or the run did not end.
    bool RunsToItsEndWithFilesCutAt(rlim_t bytes) {
        // The current limits are saved so they can be restored whatever happens. Only the soft
        // limit is lowered, which leaves the hard limit in place for that restore.
        struct rlimit saved {};
        if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return false;
        // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the
        // signal ignored, the over-limit write fails with an error instead, the way a full disk
        // fails it.
        const auto saved_signal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = bytes;
        // If setrlimit fails, the && skips the run, so false means either no limit was set or the
        // run did not end in 120 s.
        const bool ended = setrlimit(RLIMIT_FSIZE, &small) == 0 &&
                           loop.AdvanceUntil([&] { return RunEnded(); }, Millis{120000});
        // Restored before returning, so later tests and the fixture's own file work write without
        // the limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, saved_signal);
        return ended;
    }
};

TEST_F(ScriptedRunTest, APassingRunSendsTheCommandStreamAndWritesTheLog) {
    // The blanks around the number are trimmed: the expected AT+CMGS carries it without them.
    StartRun(" 0123456789 ");
    ASSERT_TRUE(loop.AdvanceUntil([&] { return RunEnded(); }, Millis{120000}));
    const std::vector<std::string> expected = {
        "AT",
        "AT+CGMI;+CGMM;+CGMR;+CGSN",
        "AT+CPIN?",
        "AT+COPS=0,0",
        "AT+COPS?;+CREG?",
        "AT+CSQ",
        "AT+CGSMS=3;+CMGF=1;+CNMI=2,2,0,0,0",
        "AT+CMGS=\"0123456789\"",
        "Zolv test message\x1a"
        "ATI",
        "AT+CSQ",
        "AT+CLIP?",
    };
    // The whole stream is compared in order. The signal query appears twice, the second time after
    // ATI.
    EXPECT_EQ(DutCommands(), expected);
    for (Label* label : {&form().lblAT, &form().lblSIM, &form().lblReg, &form().lblCSQ,
                         &form().lblSMS, &form().lblSet}) {
        EXPECT_EQ(label->Caption, "Pass");
    }
    EXPECT_EQ(form().lblStatus.Caption, "Completed");
    EXPECT_EQ(form().txtOP.Text, "ZolvNet");
    // Exactly one log file, under the same fixed name the golden-file test reads.
    EXPECT_EQ(home.LogFiles(), std::vector<std::string>{"Log_20080521143007.txt"});
    EXPECT_FALSE(comm0.PortOpen());
    // Every form timer is off once the run ends, so nothing fires afterwards.
    for (FormTimer* timer : form().Timers()) EXPECT_FALSE(timer->Enabled());
}

TEST_F(ScriptedRunTest, TheShortMessageWritesAre100MsApartAndTheTextIsOneWrite) {
    StartRun();
    loop.AdvanceUntil([&] { return run().sCurStep == "bSMS"; }, Millis{60000});
    Advance(Millis{1});
    std::vector<Millis> times;
    // rfind(prefix, 0) == 0 is a prefix test. The message text is compared whole, so it counts
    // only if it went out as a single write; a split text would leave fewer than three times.
    for (const auto& write : dut_writes) {
        if (write.text.rfind("AT+CGSMS", 0) == 0 || write.text.rfind("AT+CMGS", 0) == 0 ||
            write.text == "Zolv test message\x1a") {
            times.push_back(write.at);
        }
    }
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(times[1] - times[0], Millis{100});
    EXPECT_EQ(times[2] - times[1], Millis{100});
}

TEST_F(ScriptedRunTest, TheSignalQueryIsAskedOnlyByTheProgressTimer) {
    StartRun();
    loop.AdvanceUntil([&] { return run().sCurStep == "bCSQ"; }, Millis{60000});
    // The reference time is taken at the moment the signal step becomes current.
    const Millis issued = loop.Now();
    const std::size_t writes = dut_writes.size();
    // The wait runs up to 2000 ms, past the 1000 ms bound, so a query that comes late still shows
    // up as a timing failure.
    loop.AdvanceUntil([&] { return dut_writes.size() > writes; }, Millis{2000});
    EXPECT_EQ(dut_writes[writes].text, "AT+CSQ\r");
    EXPECT_LE(dut_writes[writes].at - issued, Millis{1000});
}

std::string ReadGolden(const std::string& name) {
    // Reads from the directory named by MODEMDIAG_SOURCE_DIR, the same path the update branch
    // below writes to.
    return testing_support::FileText(std::string(MODEMDIAG_SOURCE_DIR) + "/tests/runs/golden/" +
                                     name);
}

TEST_F(ScriptedRunTest, TheLogOfAPassingRunMatchesTheGoldenFileByteForByte) {
    // The blanks around the APN and the password exercise the log's handling of these fields; the
    // password must never reach the log.
    form().txtAPN.Text = " internet ";
    form().txtUN.Text = "guest";
    form().txtPW.Text = "secret";
    StartRun(" 0123456789 ");
    ASSERT_TRUE(loop.AdvanceUntil([&] { return RunEnded(); }, Millis{120000}));
    const std::string log = home.Read("LogTst/Log_20080521143007.txt");
    // With MODEMDIAG_UPDATE_GOLDEN set, the golden file is first overwritten with this run's log,
    // so the comparison below passes by construction. Binary mode keeps the \r\n line ends byte
    // for byte.
    if (std::getenv("MODEMDIAG_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(std::string(MODEMDIAG_SOURCE_DIR) + "/tests/runs/golden/passing_run.log",
                      std::ios::binary)
            << log;
    }
    EXPECT_EQ(log, ReadGolden("passing_run.log"));
    EXPECT_EQ(log.find("secret"), std::string::npos);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, home.path() + "/LogTst/Log_20080521143007.txt");
    // The report shown to the operator equals the file without its final line end.
    EXPECT_EQ(results[0].second + "\r\n", log);
}

TEST_F(ScriptedRunTest, ALogThatCannotBeWrittenIsReportedAndStillShown) {
    // With the log directory gone the log cannot be opened, which the program reports as "Error
    // 76: Path not found".
    std::filesystem::remove_all(home.path() + "/LogTst");
    StartRun();
    ASSERT_TRUE(loop.AdvanceUntil([&] { return RunEnded(); }, Millis{120000}));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Error 76: Path not found");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first.rfind("Not saved: ", 0), 0u);
    // The report still carries the run's data: 17 is the value from the scripted "+CSQ: 17,99"
    // reply.
    EXPECT_NE(results[0].second.find("Signal: 17\r\n\r"), std::string::npos);
}

// A disk that fills while the log is written (here: a file size limit, which fails the write the
// same way): the cut file goes, the report is still shown and the operator is told.
TEST_F(ScriptedRunTest, ALogCutByAFullDiskIsRemovedAndTheReportStillShown) {
    StartRun();
    // The log outgrows the 200-byte limit, so its write fails. No log file left behind shows that
    // the partial file was removed.
    ASSERT_TRUE(RunsToItsEndWithFilesCutAt(200));
    EXPECT_TRUE(home.LogFiles().empty());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text.rfind("Error ", 0), 0u);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first.rfind("Not saved: ", 0), 0u);
    EXPECT_NE(results[0].second.find("Signal: 17\r\n\r"), std::string::npos);
}

// Two runs in one second share the log's name: the second appends to the first's log, and its
// cut part must go without taking the first log with it.
TEST_F(ScriptedRunTest, ALogCutByAFullDiskLeavesAnEarlierLogOfTheSameSecondWhole) {
    const std::string earlier = "an earlier run's log\r\n";
    // WriteLines ends each line with \r\n, as the assertion below confirms.
    home.WriteLines("LogTst/Log_20080521143007.txt", {"an earlier run's log"});
    ASSERT_EQ(home.Read("LogTst/Log_20080521143007.txt"), earlier);
    StartRun();
    ASSERT_TRUE(RunsToItsEndWithFilesCutAt(200));
    // The earlier content must come back byte-identical: removal may take back only the bytes this
    // run appended, not delete the file.
    EXPECT_EQ(home.Read("LogTst/Log_20080521143007.txt"), earlier);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first.rfind("Not saved: ", 0), 0u);
}

struct InputCase {
    const char* name;
    const char* number;
    bool gprs;
    const char* apn;
    // An empty box text means the start is accepted and the run begins.
    const char* box;  // empty: the run starts
};
// A number of blanks only passes the check. An empty APN is refused only when GPRS is ticked. Tab,
// backspace, DEL and 0x01 count as control characters just as CR and Ctrl-Z do.
const InputCase kInputCases[] = {
    {"EmptyNumber", "", false, "", "Please fill up the mobile number of your SIM Card!"},
    {"EmptyApnWithGprs", "123", true, "", "Please fill up the Access Point Name!"},
    {"EmptyApnWithoutGprs", "123", false, "", ""},
    {"BlanksOnly", "   ", false, "", ""},
    {"QuoteInNumber", "123\";+CMGD=1", false, "",
     "The mobile number of your SIM Card must not contain quotation marks, semicolons or "
     "control characters!"},
    {"CarriageReturnInNumber", "123\rATD999", false, "",
     "The mobile number of your SIM Card must not contain quotation marks, semicolons or "
     "control characters!"},
    {"CtrlZInNumber", "123\x1a", false, "",
     "The mobile number of your SIM Card must not contain quotation marks, semicolons or "
     "control characters!"},
    {"SemicolonInApn", "123", true, "web;+CGATT=0",
     "The Access Point Name must not contain quotation marks, semicolons or control characters!"},
    {"TabInNumber", "123\t456", false, "",
     "The mobile number of your SIM Card must not contain quotation marks, semicolons or "
     "control characters!"},
    {"BackspaceInNumber", "123\b", false, "",
     "The mobile number of your SIM Card must not contain quotation marks, semicolons or "
     "control characters!"},
    {"DeleteInApn", "123", true, "web\x7f",
     "The Access Point Name must not contain quotation marks, semicolons or control characters!"},
    {"StartOfHeadingInApn", "123", true, "web\x01",
     "The Access Point Name must not contain quotation marks, semicolons or control characters!"},
};

// One engine serves every case, so each case clears the dialogs, resets the test state and sets
// the caption back to "Start Test". Without that, the click would act as a stop after an earlier
// case's run had started.
TEST_F(EngineTest, TheStartButtonChecksItsInputs) {
    for (const InputCase& c : kInputCases) {
        SCOPED_TRACE(c.name);
        dialogs.boxes.clear();
        form().btnTest.Caption = "Start Test";
        engine->ResetTestState();
        form().chkGPRS.Value = c.gprs ? 1 : 0;
        form().txtAPN.Text = c.apn;
        StartRun(c.number);
        const std::string box = c.box;
        if (box.empty()) {
            EXPECT_TRUE(dialogs.boxes.empty());
            EXPECT_EQ(form().btnTest.Caption, "Stop Test");
        } else {
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.boxes[0].text, box);
            EXPECT_EQ(dialogs.boxes[0].title, "Tavrel Modem Diagnostic Tool");
            EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::kWarning);
            EXPECT_EQ(form().btnTest.Caption, "Start Test");
            for (FormTimer* timer : form().Timers()) EXPECT_FALSE(timer->Enabled());
        }
    }
}

TEST_F(EngineTest, StopAnsweredNoChangesNothingAndYesWritesTheLogSoFar) {
    StartRun();
    // The engine is not halted right after a start, because the probe's time-out timer is running.
    EXPECT_FALSE(RunHalted(*engine));  // the probe's time-out is running
    // Answering No leaves both the caption and the time-out timer as they were.
    dialogs.answer_yes = false;
    engine->btnTest_Click();
    EXPECT_EQ(form().btnTest.Caption, "Stop Test");
    EXPECT_TRUE(form().tmrTimeOut.Enabled());
    dialogs.answer_yes = true;
    engine->btnTest_Click();
    EXPECT_EQ(dialogs.boxes.back().text, "Stop the current testing?");
    EXPECT_EQ(form().lblStatus.Caption, "Canceled by user ...");
    EXPECT_EQ(form().btnTest.Caption, "Start Test");
    ASSERT_EQ(home.LogFiles().size(), 1u);
    const std::string log = home.Read("LogTst/" + home.LogFiles()[0]);
    // A cancelled run still writes a log, and steps never reached are marked "Not tested".
    EXPECT_NE(log.find("Check Modem: Not tested\r\n"), std::string::npos);
    EXPECT_FALSE(engine->ntf.Loaded);
}

// A stop signal is a "Stop Test" answered Yes that nobody was asked.
TEST_F(EngineTest, AStopConfirmedOutsideTheClickCancelsOnlyARunningRun) {
    StartRun();
    const std::size_t boxes = dialogs.boxes.size();
    // Takes the Yes path without opening a dialog.
    engine->StopTestConfirmed();
    EXPECT_EQ(dialogs.boxes.size(), boxes);  // asked already: not asked again
    EXPECT_EQ(form().lblStatus.Caption, "Canceled by user ...");
    EXPECT_EQ(form().btnTest.Caption, "Start Test");
    EXPECT_EQ(home.LogFiles().size(), 1u);
    form().lblStatus.Caption = "idle";
    // Once the run is over a confirmed stop does nothing: the status keeps its text and no second
    // log appears.
    engine->StopTestConfirmed();  // the run has ended meanwhile
    EXPECT_EQ(form().lblStatus.Caption, "idle");
    EXPECT_EQ(home.LogFiles().size(), 1u);
}

TEST_F(EngineTest, TheWindowsWarningComesBeforeTheRunAndOnlyOnAStart) {
    std::vector<std::string> seen;
    // The hook records the caption at the moment it fires, which shows whether the run had already
    // begun.
    engine->hooks.run_starting = [&] { seen.push_back(form().btnTest.Caption); };
    StartRun("");  // refused: no number
    EXPECT_TRUE(seen.empty());
    StartRun();
    EXPECT_EQ(seen, std::vector<std::string>{"Start Test"});  // the run had not started yet
    // The second click is a stop, and the hook does not fire for it.
    engine->btnTest_Click();                                  // Stop Test
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(EngineTest, ClearingTheNumberDuringARunGuardsTheStopToo) {
    StartRun();
    form().txtCSD.Text.clear();
    // The number check runs on the stop click as well. With the number cleared the warning is
    // shown and the run goes on, caption unchanged.
    engine->btnTest_Click();
    EXPECT_EQ(dialogs.boxes.back().text, "Please fill up the mobile number of your SIM Card!");
    EXPECT_EQ(form().btnTest.Caption, "Stop Test");
}

TEST_F(EngineTest, StartUpDeletesOnlyTheProgramsOwnResultFiles) {
    for (const char* name : {"PingResult.txt", "HangupResult.txt", "notes.txt"}) {
        home.WriteLines(name, {"x"});
    }
    // Start-up deletes the two result files by name, leaves every other file alone, and creates
    // LogSet/Set0.txt.
    engine->InitMainForm();
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/PingResult.txt"));
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/HangupResult.txt"));
    EXPECT_TRUE(std::filesystem::exists(home.path() + "/notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(home.path() + "/LogSet/Set0.txt"));
}

}  // namespace
}  // namespace modemdiag
