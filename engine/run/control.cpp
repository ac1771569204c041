// Start-up of the main window and the Start/Stop button of a test run.
#include <sys/stat.h>

#include <string>

#include "base/operator_text.h"
#include "base/steps.h"
#include "engine/mod_test.h"

namespace modemdiag {

// Returns every run field to its starting value and takes the ping address by value: InitMainForm
// passes empty text, PrepareTestRun the trimmed ping field.
void modTest::ClearRunState(std::string ping_address) {
    for (StepState* pair : run.Pairs()) *pair = StepState{};
    run.iDutProbeCount = 0;
    run.iCdProbeCount = 0;
    run.iDutLostAfter = -1;
    run.iCdLostAfter = -1;
    for (std::string* text :
         {&run.sCurStep, &run.sCsqText, &run.sSavedStatus, &run.sReport, &run.sGprsLog,
          &run.sPingOutput, &run.sErrorCodes, &run.sCmdLog[0], &run.sCmdLog[1]}) {
        text->clear();
    }
    run.judged_pings.clear();
    run.iCmdLogNotKept = {};
    run.iGprsLogNotKept = 0;
    // Room for a run's traffic from the start: growing by doubling costs a copy each time.
    for (std::string& log : run.sCmdLog) log.reserve(4096);
    run.iDcdPhase = 0;
    run.iCsqValue = 0;
    run.iPingPhase = 0;
    run.iHangupPhase = 0;
    run.iQueryCount = 0;
    run.iQueryNext = 0;
    run.iUserCmdCount = 0;
    run.iUserCmdNext = 0;
    // JudgePing later compares the ping field's current text with this copy, so an address edited
    // during the run can be told apart from the one the run started with.
    run.sPingAddr = std::move(ping_address);
    run.DutBuffer.Flush();
    run.CdBuffer.Flush();
    run.FileCtl.FilePath.clear();
}

// Each bar takes its maximum from kBarMaxima at the same index, so the order of ProgressBars must
// match that array.
void modTest::ClearResultPanel() {
    const auto bars = form.ProgressBars();
    for (std::size_t i = 0; i < bars.size(); ++i) {
        bars[i]->Value = 0;
        bars[i]->Max = kBarMaxima[i];
    }
    for (Label* label : form.ResultLabels()) {
        label->Caption = "...";
        label->BackColor = kWindowBackground;
    }
    form.txtIMEI.Text.clear();
    form.txtFW.Text.clear();
    form.txtOP.Text.clear();
    for (Label& bar : form.sigGSM) bar.BackColor = kSignalOff;
    ClearRecord();  // the record holds what the panel shows
}

// Only the program's own result files go: other text files beside the program are the
// operator's and stay.
void modTest::DeleteStaleResultFiles() {
    // Only the ping and hang-up result files are checked. stat with S_ISREG leaves a directory or
    // a missing path alone, and a delete that fails is skipped.
    for (const std::string* path : {&run.sGprsResultFile[1], &run.sGprsResultFile[2]}) {
        struct stat info {};
        if (::stat(path->c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            Attempt([&] { run.FileCtl.DeleteFile(*path); });
        }
    }
}

void modTest::InitMainForm() {
    ClearRunState({});
    const std::string& home = env_.home;
    run.sLogDir = home + "/LogTst/";
    run.sQueryFile = home + "/LogSet/Set0.txt";
    run.sUserCmdFile = home + "/UDSet/UDSet.txt";
    // In a line each DUT pings and hangs up with result files of its own.
    const std::string tag = hooks.line_port.empty() ? "" : "_" + hooks.line_port;
    run.sGprsResultFile[1] = home + "/PingResult" + tag + ".txt";
    run.sGprsResultFile[2] = home + "/HangupResult" + tag + ".txt";
    for (FormTimer* timer : form.Timers()) timer->SetEnabled(false);
    form.btnConnMdm0 = {"Connect", true};
    form.btnConnMdm1 = {"Connect", true};
    form.btnTest.Caption = "Start Test";
    form.btnTest.Enabled = true;
    form.btnFac = {"Fac", true};
    ClearResultPanel();
    // This must follow the path assignments above, since it reads sGprsResultFile.
    DeleteStaleResultFiles();
}

void modTest::PrepareTestRun() {
    ClearRunState(TrimSpaces(form.txtPing.Text));
    // Stopping every form timer before the first step keeps a tick left from an earlier run from
    // acting on the fresh state.
    for (FormTimer* timer : form.Timers()) timer->SetEnabled(false);
    form.btnTest.Caption = "Stop Test";
    ClearResultPanel();
    DeleteStaleResultFiles();
    RunStep("bBR");
    form.tmrPrg.SetEnabled(true);
}

// Empty text means the input is complete. Checked on every click, Stop included, before the
// caption is looked at.
std::string InputProblem(const frmMain& form) {
    if (form.txtCSD.Text.empty()) return "Please fill up the mobile number of your SIM Card!";
    if (form.chkGPRS.Value == 1 && form.txtAPN.Text.empty()) {
        return "Please fill up the Access Point Name!";
    }
    return {};
}

// The APN is checked for unsafe characters even when GPRS is not ticked.
std::string StartProblem(const frmMain& form) {
    if (std::string problem = InputProblem(form); !problem.empty()) return problem;
    if (!IsSafeCommandText(form.txtCSD.Text)) {
        return "The mobile number of your SIM Card must not contain quotation marks, semicolons "
               "or control characters!";
    }
    if (!IsSafeCommandText(form.txtAPN.Text)) {
        return "The Access Point Name must not contain quotation marks, semicolons or control "
               "characters!";
    }
    return {};
}

void modTest::btnTest_Click() {
    HandleEvent("the click on " + form.btnTest.Caption, [this] {
        if (const std::string problem = InputProblem(form); !problem.empty()) {
            dialogs().Warning(problem);
            return;
        }
        if (form.btnTest.Caption == "Start Test") {
            // Typed text goes into command lines: nothing may end a line or start another.
            if (const std::string problem = StartProblem(form); !problem.empty()) {
                dialogs().Warning(problem);
                return;
            }
            // The hook is optional and runs before any run state is cleared.
            if (hooks.run_starting) hooks.run_starting();
            PrepareTestRun();
        } else if (form.btnTest.Caption == "Stop Test") {
            // Answering No returns at once and leaves the run going.
            if (!dialogs().AskYesNo(BoxIcon::kWarning, kStopQuestion, kAppTitle)) return;
            CancelTestRun();
        }
    });
}

// Asks nothing and acts only while a run is on, so a call after the run has ended does nothing.
void modTest::StopTestConfirmed() {
    HandleEvent("the stop of the run", [this] {
        if (form.btnTest.Caption == "Stop Test") CancelTestRun();
    });
}

void modTest::CancelTestRun() {
    record_.stopped = true;
    // EndDialup comes first. A dial-up cut short starts its own hang-up and clears the link's up
    // flag, so HangUpLeftLink then starts no second hang-up for it.
    EndDialup();
    HangUpLeftLink();
    ShowStatus("Canceled by user ...");
    ResetTestState();
    WriteTestLog();
    ntf.Show();
    ntf.Unload();
}

}  // namespace modemdiag
