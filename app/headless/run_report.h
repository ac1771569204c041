// What a headless run shows of the window: every status text and step verdict the engine sets,
// in order, and the exit status the whole run earns.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ui/frm_main.h"

namespace modemdiag::app {

// One change a display shows: the status line's new text, or a result row's new verdict.
struct RunEvent {
    enum class Kind { kStatus, kVerdict };
    Kind kind;
    std::string row;  // the row's caption ("Check Modem:"); empty for the status line
    std::string text;
};

// Tells `on_event` of each new status text and each verdict as the engine sets them. The
// blinker's gaps and repeats of the text just shown are left out, and so is a row's reset to
// "...". Lives no longer than the form; detaches itself when it goes.
class RunWatch {
public:
    RunWatch(frmMain& form, std::function<void(const RunEvent&)> on_event);
    ~RunWatch();
    RunWatch(const RunWatch&) = delete;
    RunWatch& operator=(const RunWatch&) = delete;

    // The status text shown last; the blinker may have blanked the label itself.
    const std::string& LastStatus() const { return last_status_; }
    // The codes the run raised, in order, each as its "Test fail: Error NNNN ..." text named it.
    const std::vector<std::string>& RaisedCodes() const { return codes_; }

private:
    void StatusSet(const std::string& text);
    void VerdictSet(std::size_t row, const std::string& text);

    frmMain& form_;
    std::function<void(const RunEvent&)> on_event_;
    std::string last_status_;
    std::vector<std::string> codes_;
    std::vector<std::string> verdicts_;
};

// "status: TEXT" or "Check Modem: Pass", one line, flushed: a script reading a pipe sees it now.
void PrintRunEvent(std::FILE* out, const RunEvent& event);

// How a run ended, as the headless job saw it.
struct RunEnd {
    bool log_written = false;  // the run reached its end and wrote (or tried to write) its log
    bool log_saved = false;    // the log is on the disk
    bool stopped = false;      // stopped by a signal or because it halted
    std::string status;        // the status line at the end
    bool any_fail = false;     // a result row reads "Fail"
    std::vector<std::string> error_codes;  // the codes the run raised
};

// 0 the run completed, every row that was tested passed and no code was raised; 1 a log with
// error codes, a failed row, a stopped run or a log that could not be saved; 2 the modem could
// not be reached (no log).
int RunExitStatus(const RunEnd& end);

// The exit status of a run whose JSON or JUnit report could not be written: a factory line must
// not lose its reports unnoticed, so this comes before the run's own status.
inline constexpr int kReportNotWritten = 4;

// The run's end as the form, the last status text and the run state show it.
RunEnd RunEndOf(frmMain& form, const RunWatch& watch);

}  // namespace modemdiag::app
