#include "gprs/dos_outputs.h"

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
    if (result.end == CommandEnd::kNotStarted) {
        dialogs_.Error("File or command not found");
        return {};
    }
    outputs_ = std::move(result.output);
    last_end_ = result.end;
    last_exit_code_ = result.exit_code;
    return outputs_;
}

}  // namespace modemdiag
