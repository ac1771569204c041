// Running a command to its end in the background, its output captured through one pipe, within a
// time bound.
#include "gprs/posix_process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "gprs/posix_process_support.h"

extern char** environ;

namespace modemdiag {

namespace {

using Clock = std::chrono::steady_clock;
using posix::UniqueFd;

// Checks often enough for an exit while the output is still open, or the other way round.
constexpr std::chrono::milliseconds kExitCheck{20};

int MillisUntil(Clock::time_point deadline, std::chrono::milliseconds at_most) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp(left, std::chrono::milliseconds{0}, at_most).count());
}

// True when the child has ended; it is not reaped, so its process id, which is also its process
// group's, cannot be taken by another process before the final waitpid.
bool HasEnded(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR) return true;  // nothing left to wait for
    }
    return info.si_pid == pid;
}

// Whatever is in the pipe now, without waiting for more; true once the output has ended.
bool ReadAvailable(int read_end, std::string& output) {
    char buffer[256];
    for (;;) {
        pollfd watch{read_end, POLLIN, 0};
        const int ready = ::poll(&watch, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return true;
        if (ready == 0) return false;
        const ssize_t got = ::read(read_end, buffer, sizeof buffer);
        if (got > 0) {
            output.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            return true;
        } else if (errno != EINTR) {
            return errno != EAGAIN;
        }
    }
}

// Output and exit, each watched until it has come or `deadline` has passed; true when both came.
bool Collect(pid_t pid, int read_end, Clock::time_point deadline, bool& output_ended, bool& ended,
             std::string& output) {
    char buffer[256];
    if (!ended) ended = HasEnded(pid);
    while (!(output_ended && ended)) {
        const auto wait_limit = ended ? std::chrono::milliseconds::max() : kExitCheck;
        const int wait_ms = MillisUntil(deadline, wait_limit);
        // A closed output is watched no more: poll skips a negative descriptor.
        pollfd watch{output_ended ? -1 : read_end, POLLIN, 0};
        const int ready = ::poll(&watch, 1, wait_ms);
        if (ready < 0 && errno != EINTR) output_ended = true;
        if (ready > 0 && !output_ended && watch.revents != 0) {
            const ssize_t got = ::read(read_end, buffer, sizeof buffer);
            if (got > 0) {
                output.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                output_ended = true;
            }
        }
        if (!ended) ended = HasEnded(pid);
        if (!(output_ended && ended) && Clock::now() >= deadline) return false;
    }
    return true;
}

// The command's group, and the command itself in case it has left the group.
void Signal(pid_t pid, int signal_number) {
    ::kill(-pid, signal_number);
    ::kill(pid, signal_number);
}

// None when the status is lost, taken by someone else's wait for any child.
std::optional<int> Reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    return status;
}

bool GroupGone(pid_t group) { return ::kill(-group, 0) != 0 && errno == ESRCH; }

// The child gets its own process group, so a command that is ended is ended together with what
// it started; it gets default signal handling and no blocked signals whatever ours are.
int Spawn(const std::string& program, const CommandArgs& args, int write_end, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, write_end, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, write_end, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    std::vector<char*> argv = posix::ExecArgv(args);
    const int error =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

class PosixRunningCommand : public RunningCommand {
public:
    PosixRunningCommand(pid_t pid, UniqueFd read_end, Clock::time_point deadline,
                        std::chrono::milliseconds term_grace)
        : pid_(pid), read_end_(std::move(read_end)), deadline_(deadline), term_grace_(term_grace) {}
    ~PosixRunningCommand() override { Stop(); }
    PosixRunningCommand(const PosixRunningCommand&) = delete;
    PosixRunningCommand& operator=(const PosixRunningCommand&) = delete;

    bool Over() override {
        if (over_) return true;
        if (!output_ended_) output_ended_ = ReadAvailable(read_end_.Get(), result_.output);
        if (!exited_) exited_ = HasEnded(pid_);
        if (output_ended_ && exited_) {
            Finish();
        } else if (Clock::now() >= deadline_) {
            End(CommandEnd::kTimedOut);
        }
        return over_;
    }
    void AwaitOver() override {
        if (over_) return;
        if (Collect(pid_, read_end_.Get(), deadline_, output_ended_, exited_, result_.output)) {
            Finish();
        } else {
            End(CommandEnd::kTimedOut);
        }
    }
    void Stop() override {
        if (!over_) End(CommandEnd::kStopped);
    }
    const CommandResult& Result() const override { return result_; }

private:
    // Ended by itself: how, from its status.
    void Finish() {
        const std::optional<int> status = Reap(pid_);
        if (status && WIFEXITED(*status)) {
            result_.end = CommandEnd::kExited;
            result_.exit_code = WEXITSTATUS(*status);
        } else {
            result_.end = CommandEnd::kSignalled;
        }
        Close();
    }
    // Ended by the runner: SIGTERM, a grace to end and say its last words, then SIGKILL for
    // whatever it started that outlived it in its group.
    void End(CommandEnd why) {
        Signal(pid_, SIGTERM);
        Collect(pid_, read_end_.Get(), Clock::now() + term_grace_, output_ended_, exited_,
                result_.output);
        Signal(pid_, SIGKILL);
        if (!output_ended_) ReadAvailable(read_end_.Get(), result_.output);
        Reap(pid_);
        result_.end = why;
        Close();
    }
    void Close() {
        read_end_.Reset();
        over_ = true;
    }

    pid_t pid_;
    UniqueFd read_end_;
    Clock::time_point deadline_;
    std::chrono::milliseconds term_grace_;
    CommandResult result_;
    bool output_ended_ = false;
    bool exited_ = false;
    bool over_ = false;
};

}  // namespace

std::unique_ptr<RunningCommand> PosixProcessRunner::Begin(const CommandArgs& args,
                                                          std::chrono::milliseconds bound) {
    CommandResult result;
    UniqueFd read_end, write_end;
    if (!posix::MakePipe(read_end, write_end)) {
        result.end = CommandEnd::kPipeFailed;
        result.error_number = errno;
        return EndedCommand(std::move(result));
    }
    int not_found = ENOENT;
    const std::optional<std::string> program =
        args.empty() ? std::nullopt : posix::FindProgram(args.front(), &not_found);
    if (!program) {
        result.error_number = not_found;
        return EndedCommand(std::move(result));
    }
    pid_t pid = -1;
    if (const int error = Spawn(*program, args, write_end.Get(), pid); error != 0) {
        result.error_number = error;
        return EndedCommand(std::move(result));
    }
    write_end.Reset();  // the pipe ends when the last of the command's copies is closed
    return std::make_unique<PosixRunningCommand>(pid, std::move(read_end), Clock::now() + bound,
                                                 term_grace_);
}

void PosixProcessRunner::EndStartedCommands() noexcept {
    for (const pid_t group : started_groups_) ::kill(-group, SIGTERM);
    started_groups_.clear();
}

// A group that has ended is forgotten: its id may soon name someone else's group.
void PosixProcessRunner::RememberStartedGroup(pid_t group) {
    std::erase_if(started_groups_, GroupGone);
    started_groups_.push_back(group);
}

}  // namespace modemdiag
