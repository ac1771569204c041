// The test engine: the run's state, the main window's controls, and every procedure that drives
// a run. Each procedure lives in the folder of its subsystem; all work on this one state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bounded_log.h"
#include "base/clock.h"
#include "base/component_error.h"
#include "base/dialogs.h"
#include "base/event_loop.h"
#include "engine/run_observer.h"
#include "engine/test_run.h"
#include "gprs/gprs_commands.h"
#include "gprs/gprs_link.h"
#include "serial/mscomm.h"
#include "ui/frm_main.h"
#include "ui/frm_ntf.h"

namespace modemdiag {

class PortDirectory;
class ProcessRunner;
struct DialUp;

// Why "Start Test" cannot start: the box's text, or empty text when the inputs will do.
std::string InputProblem(const frmMain& form);
std::string StartProblem(const frmMain& form);

// What the engine reaches the world through.
struct Environment {
    EventLoop& loop;
    MSComm& MSComm0;  // the DUT's port
    MSComm& MSComm1;  // the CD's port
    Dialogs& dialogs;
    const Clock& clock;
    std::string home;                    // the program's folder, without a trailing separator
    ProcessRunner* processes = nullptr;  // console commands of the GPRS test
};

// What the engine tells the program around it.
struct EngineHooks {
    std::function<void(std::string_view text)> command_traffic;  // frmUDSet.txtCommData
    std::string default_ping_host = "www.zolv.com";
    // The most each section of the run's log keeps of what came in (lowered for tests).
    std::size_t log_section_bound = kLogSectionBound;
    GprsCommands gprs_commands;  // the program fills it with GprsCommandsFromEnvironment
    // The machine's ports: rescanned by Refresh, judged without opening; null where the port
    // lists probe through the component alone.
    PortDirectory* ports = nullptr;
    // Called when "Start Test" has accepted its inputs, just before the run starts: the window
    // warns here of what may break the run (another program probing the DUT).
    std::function<void()> run_starting;
    // The DUT's port ("COM3") when this engine is one of several in a line sharing the program's
    // folder: its log and its GPRS result files carry the port in their names, so that DUTs
    // ending in the same second keep a log each. Empty for the lone run; set before InitMainForm.
    std::string line_port;
};

class modTest {
public:
    explicit modTest(const Environment& environment);
    ~modTest();
    modTest(const modTest&) = delete;
    modTest& operator=(const modTest&) = delete;

    TestRun run;
    frmMain form;
    frmNtf ntf;
    EngineHooks hooks;

    // Test-run state.
    void ResetTestState();
    // Step issuer and polls.
    void RunStep(std::string_view stepKey);
    // DUT reply recognition.
    void OnDutComm();
    void ParseDutResponse();
    // Time-outs, progress and status.
    void TimeOutTick();
    void ProgressTick();
    void StatusTick();
    void ShowSignal(int value);
    // Port discovery, line settings, the hunt.
    void FindSerialPorts();
    void ApplyPortSettings(std::int16_t index);
    void ClosePorts();
    void OpenDutPort();
    void OpenCdPort();
    void btnConnMdm0_Click();
    void btnConnMdm1_Click();
    // The data call: the CD's receive handler and the carrier checks.
    void OnCdComm();
    void DcdTick();
    void DataTick();
    // GPRS.
    void GprsDialup();
    void GprsPing(std::int16_t phase);
    void GprsHangup(std::int16_t phase);
    void GprsDialupTick();
    void GprsPingTick();
    void GprsHangupTick();
    // Whether the dial-up's command is running: the run waits for it, held by the loop.
    bool DialupRunning() const;
    // Ends the dial-up's command at once, if it runs, with no verdict (what it said goes to the
    // log), and hangs up the link it may have brought up. For whatever ends the run or the
    // program meanwhile.
    void EndDialup();
    // Hangs up a link the dial-up brought up and the run has not hung up yet (a stop during the
    // ping), with a command started detached.
    void HangUpLeftLink();
    // Start-up, run control, the log.
    void InitMainForm();
    void PrepareTestRun();
    void btnTest_Click();
    // "Stop Test" answered Yes where nobody was asked (a stop signal): the run is cancelled as by
    // the click; nothing happens when no run is going any more.
    void StopTestConfirmed();
    void WriteTestLog();
    // Settings query and user-defined settings.
    void LoadQueryCommands();
    void SetTick();
    void StartSetTick();
    void LoadUserCommands();
    void UDSetTick();
    void OpenPortTick();
    void btnFac_Click();

    // Runs one event handler (a receive event, a timer tick, a click) so that no failure leaves
    // it. A component failure that escapes a handler ends that handler, as a failed statement is
    // skipped; any other failure is a fault of the program: it is reported once, with what was
    // running, the run is ended with its log, and the program goes on.
    template <typename Body>
    void HandleEvent(std::string_view handler, Body&& body) noexcept {
        try {
            std::forward<Body>(body)();
        } catch (const ComponentError&) {
        } catch (const std::exception& error) {
            ReportFault(handler, error.what());
        } catch (...) {
            ReportFault(handler, "unknown failure");
        }
    }

    // A handler run through HandleEvent; small enough to be held inside its std::function, so
    // building the engine allocates nothing for its handlers.
    template <void (modTest::*Handler)()>
    std::function<void()> Guarded(const char* name) {
        return [this, name] { HandleEvent(name, [this] { (this->*Handler)(); }); };
    }

    // The record of the run going on, or of the last one once it has ended; cleared when the
    // next run starts. The diagnoses of its codes are made once, when the run ends.
    const RunRecord& record() const { return record_; }
    const std::vector<diagnosis::Diagnosis>& diagnoses() const { return diagnoses_; }
    // An observer is told of every run from now on, until it is removed; it must be removed
    // before it goes.
    void AddObserver(RunObserver& observer);
    void RemoveObserver(RunObserver& observer);

    MSComm& MSComm0() { return env_.MSComm0; }
    MSComm& MSComm1() { return env_.MSComm1; }
    Dialogs& dialogs() { return env_.dialogs; }
    const Environment& environment() const { return env_; }

private:
    void ShowPass(Label& label, ProgressBar& bar);
    void ShowPass(Panel panel) { ShowPass(ResultLabel(panel), Bar(panel)); }
    void Fill(ProgressBar& bar) { bar.Value = bar.Max; }
    Label& ResultLabel(Panel panel) { return *form.ResultLabels()[PanelIndex(panel)]; }
    ProgressBar& Bar(Panel panel) { return *form.ProgressBars()[PanelIndex(panel)]; }
    void TimedOut(const StepRow& step);
    // A result row shows "Fail"; MarkFailure also raises the code and shows it on the status line.
    void ShowFail(Label& label, std::string_view code);
    void MarkFailure(Label& label, std::string_view code);
    void SendDut(std::string_view text);
    void SendCd(std::string_view text);
    void Blink(std::string_view text);
    void ArmTimeOut(int interval_ms);
    // A wait inside a handler, the handler's rest after it (EventLoop::PauseFor).
    void PauseThen(Millis wait, std::function<void()> rest);
    void IssueStep(const StepRow& step);
    // Marks the step's pair waiting and puts its status text on the status line, blinking.
    void Announce(const StepRow& step);
    void SendCdCommand(const StepRow& step);  // only while the CD's port is open
    void CheckSignal(std::int16_t position);
    bool Registered() const;
    void NextAfterShortMessage();
    void NextAfterDataCall();
    void OpenLink(std::int16_t index);
    void ToggleLink(std::int16_t index);
    void GiveUp(RunLink link, std::string_view title, std::string_view box_text,
                std::string_view status_text);
    void ClearRunState(std::string ping_address);
    void CancelTestRun();
    void ClearResultPanel();
    void DeleteStaleResultFiles();
    std::string SimNumber() const;
    void JudgeDialup();
    std::string KeepDialOutput(std::string output);
    void StartDetachedHangup();
    void JudgePing();
    void EndGprsTest(std::string_view code);
    void EndDataCall();
    void EndDataCallTick();

    // The DUT's text of the receive event being handled, until it is filed in the command log
    // and the traffic box (FileDutText files it; nothing when it is filed already).
    class UnfiledDutText {
    public:
        UnfiledDutText(modTest& engine, const std::string& text);
        ~UnfiledDutText();
        UnfiledDutText(const UnfiledDutText&) = delete;
        UnfiledDutText& operator=(const UnfiledDutText&) = delete;

    private:
        modTest& engine_;
        const std::string* outer_;  // a box opened by the handler may run another event
    };
    void FileDutText(std::size_t section);

    void ReportFault(std::string_view handler, std::string_view what) noexcept;
    void PortLost(std::int16_t index);
    enum class PortEvent { kDutReceive, kCdReceive, kDutLost, kCdLost };
    bool HeldBack(PortEvent event);

    // The run's record, kept as the run goes (engine/record_keeping.cpp).
    void ClearRecord();
    void NoteStepStarted(std::string_view key);
    void Judge(const Label& label, Verdict verdict, std::string_view code);
    // Every change of the status line's text goes through here.
    void ShowStatus(std::string_view text);
    void GatherRecord();  // what the log holds beside the verdicts, once the run has ended
    void EndRecord();     // the diagnoses made, the observers told
    template <typename Tell>
    void TellObservers(Tell&& tell) {
        // By index: an observer may add another while it is told (none removes one then).
        for (std::size_t i = 0; i < observers_.size(); ++i) tell(*observers_[i]);
    }

    Environment env_;
    bool in_fault_ = false;  // a fault while the run is ended after another is not reported
    // Each port's text of its last receive event, cleared: its room serves the next event.
    std::array<std::string, 2> received_room_;
    const std::string* unfiled_dut_text_ = nullptr;
    GprsLink gprs_link_;
    std::unique_ptr<DialUp> dial_up_;         // while the dial-up's command runs
    std::array<bool, 4> port_events_held_{};  // by PortEvent: one of each waits in the queue
    std::shared_ptr<bool> alive_;             // made for the first event held back
    std::unique_ptr<Timer> call_end_timer_;   // made on first use
    int call_end_phase_ = 0;
    // The row of the current step's key, as last looked up; the key itself is run.sCurStep.
    const StepRow* current_step_ = nullptr;
    RunRecord record_;
    std::vector<diagnosis::Diagnosis> diagnoses_;
    std::vector<RunObserver*> observers_;
};

}  // namespace modemdiag
