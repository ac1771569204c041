// Console commands as the GPRS test runs them: to their end with the output captured, or started
// with the output going to a file; either way in the background.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/event_loop.h"

namespace modemdiag {

using CommandArgs = std::vector<std::string>;  // the program, then its arguments, never a shell

enum class CommandEnd {
    kExited,      // ended by itself; the exit code says how
    kSignalled,   // ended by a signal that did not come from the runner, or its status is lost
    kTimedOut,    // still running at the time bound: ended by the runner, the output so far kept
    kStopped,     // ended by the runner on a stop request, the output so far kept
    kPipeFailed,  // no pipe for its output: not started
    kNotStarted,  // the program cannot be found or run
};

struct CommandResult {
    CommandEnd end = CommandEnd::kNotStarted;
    int exit_code = -1;    // kExited only
    int error_number = 0;  // the errno of kPipeFailed and kNotStarted
    std::string output;    // standard output and standard error, in the order written
};

enum class StartFailure {
    kNone,
    kNotStarted,  // the program cannot be found or run
    kOutputFile,  // the output file cannot be created
};

struct StartResult {
    StartFailure failure = StartFailure::kNone;
    int error_number = 0;  // errno
    bool Started() const { return failure == StartFailure::kNone; }
};

// A command run to its end in the background with its output captured, as the dial-up runs.
// Destroyed while it runs, it is stopped.
class RunningCommand : public OutsideWork {
public:
    // How it ended and everything it wrote; complete once it is over.
    virtual const CommandResult& Result() const = 0;
    // Ends it at once with everything it runs, politely first, keeping what it wrote so far; it
    // is then over as kStopped. Nothing once it is over.
    virtual void Stop() = 0;
};

// A command that is over before it began: one that could not be started (kPipeFailed,
// kNotStarted).
std::unique_ptr<RunningCommand> EndedCommand(CommandResult result);

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Starts `args` with its output captured and returns at once. The command is over once its
    // output has ended and it has exited; one still running after `bound` is ended when next
    // looked at, politely first, with everything it runs.
    virtual std::unique_ptr<RunningCommand> Begin(const CommandArgs& args,
                                                  std::chrono::milliseconds bound) = 0;
    // Begin, then waits until the command is over.
    CommandResult Run(const CommandArgs& args, std::chrono::milliseconds bound);
    // Starts `args` and returns at once. A new file at `output_path` (an older one of that name
    // is removed first) receives the command's standard output and standard error and, once the
    // command has ended, its ExitLine. When the command cannot be started, no file is left there.
    virtual StartResult Start(const CommandArgs& args, const std::string& output_path) = 0;
    // As Start, for a command the program must let finish even when it ends first: the hang-up
    // that takes a link down.
    virtual StartResult StartDetached(const CommandArgs& args, const std::string& output_path) {
        return Start(args, output_path);
    }
};

// How a command started in the background ended, as the exit line of its file records it.
struct CommandExit {
    bool exited = true;  // false: ended by a signal
    int number = 0;      // the exit status, or the number of the signal
    bool operator==(const CommandExit&) const = default;
};

// The last line of a started command's file: "[exit status 0]" or "[ended by signal 15]".
std::string ExitLine(bool exited, int number);
// The exit status that the last line of `text` records; none when the command is still running
// or was ended by a signal.
std::optional<int> RecordedExitStatus(std::string_view text);
// How the command ended, from the last line of `text`; none while it is still running.
std::optional<CommandExit> RecordedExit(std::string_view text);
// `text` without its exit line, as the command wrote it: the exit line is the runner's own and
// no output of the command. `text` itself when it has none.
std::string_view WithoutExitLine(std::string_view text);

}  // namespace modemdiag
