// The process runner of this platform: posix_spawn and fork/exec, pipes, poll and waitpid.
#pragma once

#include <chrono>

#include "gprs/command_stop.h"
#include "gprs/process_runner.h"

namespace modemdiag {

class PosixProcessRunner : public ProcessRunner {
public:
    // `term_grace`: how long a command past its bound may take to end after SIGTERM before
    // SIGKILL ends it.
    explicit PosixProcessRunner(std::chrono::milliseconds term_grace = std::chrono::seconds{2})
        : term_grace_(term_grace) {}
    // The commands started in the background end with the program that started them.
    ~PosixProcessRunner() override { EndStartedCommands(); }

    CommandResult Run(const CommandArgs& args, std::chrono::milliseconds bound) override;
    StartResult Start(const CommandArgs& args, const std::string& output_path) override;

private:
    std::chrono::milliseconds term_grace_;
};

}  // namespace modemdiag
