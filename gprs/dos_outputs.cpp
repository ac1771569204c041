#include "gprs/dos_outputs.h"

#include <cerrno>

namespace modemdiag {

std::string DOSOutputs::ExecuteCommand(const CommandArgs& args) {
    if (!args.empty()) command_line_ = args;
    if (command_line_.empty()) {
        dialogs_.Error("Command Line empty");
        return {};
    }
    CommandResult result;
    if (runner_ != nullptr) result = runner_->Run(command_line_, time_bound_);
    if (result.end == CommandEnd::kPipeFailed) {
        dialogs_.Error("CreatePipe failed. Error: " + std::to_string(result.error_number));
        return {};
    }
    last_start_error_ = result.end == CommandEnd::kNotStarted ? result.error_number : 0;
    if (result.end == CommandEnd::kNotStarted) {
        if (runner_ == nullptr) last_start_error_ = ENOENT;
        dialogs_.Error("File or command not found");
        return {};
    }
    outputs_ = std::move(result.output);
    last_end_ = result.end;
    last_exit_code_ = result.exit_code;
    return outputs_;
}

}  // namespace modemdiag
