/*
 * Runs one console command through the runner and keeps how it ended. ExecuteCommand starts it
 * with StartCommand, waits until it is over, then calls TakeEnd. StartCommand keeps a non-empty
 * `args` as the command line for later calls and shows an error box when the command cannot start.
 * TakeEnd moves the output, end and exit code into the object and frees the running command.
 */
#include "gprs/dos_outputs.h"

#include <cerrno>

namespace modemdiag {

std::string DOSOutputs::ExecuteCommand(const CommandArgs& args) {
    if (!StartCommand(args)) return {};
    running_->AwaitOver();
    TakeEnd();
    return outputs_;
}

bool DOSOutputs::StartCommand(const CommandArgs& args) {
    if (!args.empty()) command_line_ = args;
    if (command_line_.empty()) {
        dialogs_.Error("Command Line empty");
        return false;
    }
    running_ = runner_ != nullptr ? runner_->Begin(command_line_, time_bound_)
                                  : EndedCommand(CommandResult{.error_number = ENOENT});
    // Still running, or over already: either way it started.
    const CommandEnd end = running_->Over() ? running_->Result().end : CommandEnd::kExited;
    if (end != CommandEnd::kPipeFailed && end != CommandEnd::kNotStarted) {
        last_start_error_ = 0;
        return true;
    }
    const int error_number = running_->Result().error_number;
    running_.reset();
    if (end == CommandEnd::kPipeFailed) {
        dialogs_.Error("CreatePipe failed. Error: " + std::to_string(error_number));
    } else {
        // Only a command that was not found records its errno; a pipe failure leaves the last
        // start error unchanged.
        last_start_error_ = error_number;
        dialogs_.Error("File or command not found");
    }
    return false;
}

void DOSOutputs::TakeEnd() {
    const std::unique_ptr<RunningCommand> ended = std::move(running_);
    CommandResult result = ended->Result();
    outputs_ = std::move(result.output);
    last_end_ = result.end;
    last_exit_code_ = result.exit_code;
}

}  // namespace modemdiag
