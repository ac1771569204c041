// The process runner of this platform: posix_spawn and fork/exec, pipes, poll and waitpid.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

#include "gprs/process_runner.h"

namespace modemdiag {

class PosixProcessRunner : public ProcessRunner {
public:
    // `term_grace`: how long a command that is being ended may take after SIGTERM before SIGKILL
    // ends it.
    explicit PosixProcessRunner(std::chrono::milliseconds term_grace = std::chrono::seconds{2})
        : term_grace_(term_grace) {}
    // The commands started in the background end with the program that started them.
    ~PosixProcessRunner() override { EndStartedCommands(); }
    PosixProcessRunner(const PosixProcessRunner&) = delete;
    PosixProcessRunner& operator=(const PosixProcessRunner&) = delete;

    std::unique_ptr<RunningCommand> Begin(const CommandArgs& args,
                                          std::chrono::milliseconds bound) override;
    StartResult Start(const CommandArgs& args, const std::string& output_path) override;
    StartResult StartDetached(const CommandArgs& args, const std::string& output_path) override;

    // Sends SIGTERM to the group of every command started by Start that still has a process.
    void EndStartedCommands() noexcept;

private:
    StartResult StartInBackground(const CommandArgs& args, const std::string& output_path,
                                  bool ends_with_program);
    void RememberStartedGroup(pid_t group);

    std::chrono::milliseconds term_grace_;
    std::vector<pid_t> started_groups_;
};

}  // namespace modemdiag
