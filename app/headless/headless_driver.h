// The one driver of the headless commands: it installs the stop signals, runs the program's loop
// until the job has ended, stops the job on a signal, and ends the program with the job's exit
// status, or by SIGQUIT once nothing half written is left.
#pragma once

#include <functional>
#include <string>

#include "app/headless/stop_signals.h"

namespace modemdiag::app {

// The loop a headless job runs on, as its driver needs it: Qt's in the program, a virtual one in
// tests.
class JobLoop {
public:
    virtual ~JobLoop() = default;
    // Handles events until Quit. `look` follows each burst of events, just before the loop
    // waits; `on_readable` is called whenever `fd` can be read.
    virtual void Exec(const std::function<void()>& look, int fd,
                      const std::function<void()>& on_readable) = 0;
    virtual void Quit() = 0;
};

// What one headless command does between its start and its end.
class HeadlessJob {
public:
    virtual ~HeadlessJob() = default;
    // Looks at the job after a burst of events: true once it is over. A job that waits for
    // nothing but an operator stops itself here.
    virtual bool Look() = 0;
    // A stop signal came: the job ends as the operator's stop would end it.
    virtual void Stop() = 0;
    // Once over: what is left to print and write; the program's exit status.
    virtual int Finish() = 0;
    // The program ends by SIGQUIT instead of Finish: nothing half written may be left.
    virtual void Abandon() {}
};

class HeadlessDriver {
public:
    // Installs the stop signals at once: from the first line printed, a reader that goes early
    // must not end the program.
    HeadlessDriver() = default;
    HeadlessDriver(const HeadlessDriver&) = delete;
    HeadlessDriver& operator=(const HeadlessDriver&) = delete;

    // Runs `loop` until `job` is over and returns its exit status; after SIGQUIT the program ends
    // by that signal instead, once the job is over and abandoned.
    int Drive(JobLoop& loop, HeadlessJob& job);
    // Whether a stop signal came while the job ran.
    bool stopped() const { return stopped_; }

private:
    StopSignals signals_;
    bool stopped_ = false;
};

}  // namespace modemdiag::app
