// The console command runner: runs one command to its end and keeps everything it wrote to its
// standard output and standard error.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "gprs/process_runner.h"
#include "base/dialogs.h"

namespace modemdiag {

class DOSOutputs {
public:
    // The program waits for a command no longer than this; a dial-up that hangs must not keep
    // the run for good.
    static constexpr std::chrono::milliseconds kDefaultTimeBound = std::chrono::seconds{120};

    // A null runner starts nothing: every command is one that cannot be started.
    DOSOutputs(Dialogs& dialogs, ProcessRunner* runner) : dialogs_(dialogs), runner_(runner) {}

    const CommandArgs& CommandLine() const { return command_line_; }
    void SetCommandLine(CommandArgs DOSCommand) { command_line_ = std::move(DOSCommand); }
    // The output of the last command that was started; empty before any.
    const std::string& Outputs() const { return outputs_; }

    // Runs `args`, or CommandLine when `args` is empty, and returns its output; empty text,
    // after an error box, when it cannot run. Waits until the command is over.
    std::string ExecuteCommand(const CommandArgs& args = {});
    // The same without waiting: starts the command and returns whether it runs; false after the
    // error box when it cannot. Once Running() is over, TakeEnd takes its output and its end.
    bool StartCommand(const CommandArgs& args = {});
    RunningCommand* Running() { return running_.get(); }
    void TakeEnd();

    void SetTimeBound(std::chrono::milliseconds bound) { time_bound_ = bound; }
    // How the last command that was started ended, and its exit code when it exited.
    CommandEnd LastEnd() const { return last_end_; }
    int LastExitCode() const { return last_exit_code_; }
    // The errno of the last command that could not be started (EACCES: not allowed to run it);
    // 0 when the last one started.
    int LastStartError() const { return last_start_error_; }

private:
    Dialogs& dialogs_;
    ProcessRunner* runner_;
    CommandArgs command_line_;
    std::unique_ptr<RunningCommand> running_;
    std::string outputs_;
    std::chrono::milliseconds time_bound_ = kDefaultTimeBound;
    CommandEnd last_end_ = CommandEnd::kNotStarted;
    int last_exit_code_ = -1;
    int last_start_error_ = 0;
};

}  // namespace modemdiag
