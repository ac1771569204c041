// The process runner of this platform: posix_spawn and fork/exec, pipes, poll and waitpid.
#pragma once

#include <chrono>

#include "gprs/command_stop.h"
#include "gprs/process_runner.h"

namespace modemdiag {

// Told while Run waits for a command that a stop request may end (the wait blocks the loop), so
// that a window can keep drawing itself and take the operator's "Stop Test" meanwhile. It must
// dispatch nothing of the run.
class CommandWaitObserver {
public:
    virtual void CommandWaiting() = 0;    // about every 20 ms while the command runs
    virtual void CommandWaitEnded() = 0;  // once, when the wait is over

protected:
    ~CommandWaitObserver() = default;
};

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

    void SetWaitObserver(CommandWaitObserver* observer) { observer_ = observer; }

private:
    std::chrono::milliseconds term_grace_;
    CommandWaitObserver* observer_ = nullptr;
};

}  // namespace modemdiag
