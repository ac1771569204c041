// Running a command to its end with its output captured through one pipe, within a time bound.
#include "gprs/posix_process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "gprs/command_stop.h"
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

enum class Wait { kBoth, kDeadline, kStopped };

// Output and exit, each watched until it has come, `deadline` has passed or a stop has been
// requested (when `stoppable`); `observer`, when given, is told now and then meanwhile.
Wait Collect(pid_t pid, int read_end, Clock::time_point deadline, bool stoppable,
             CommandWaitObserver* observer, bool& output_ended, std::string& output) {
    char buffer[256];
    const int stop_fd = stoppable ? CommandStopDescriptor() : -1;
    bool ended = HasEnded(pid);
    while (!(output_ended && ended)) {
        if (observer != nullptr) observer->CommandWaiting();
        if (stoppable && CommandStopRequested()) return Wait::kStopped;
        const bool look_again = !ended || observer != nullptr;
        const auto wait_limit = look_again ? kExitCheck : std::chrono::milliseconds::max();
        const int wait_ms = MillisUntil(deadline, wait_limit);
        // A closed output is watched no more: poll skips a negative descriptor.
        pollfd watch[2] = {{output_ended ? -1 : read_end, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        const int ready = ::poll(watch, 2, wait_ms);
        if (ready < 0 && errno != EINTR) output_ended = true;
        if (ready > 0 && !output_ended && watch[0].revents != 0) {
            const ssize_t got = ::read(read_end, buffer, sizeof buffer);
            if (got > 0) {
                output.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                output_ended = true;
            }
        }
        if (!ended) ended = HasEnded(pid);
        if (!(output_ended && ended) && Clock::now() >= deadline) return Wait::kDeadline;
    }
    return Wait::kBoth;
}

// Whatever is already in the pipe, without waiting for more.
void Drain(int read_end, std::string& output) {
    char buffer[256];
    pollfd watch{read_end, POLLIN, 0};
    while (::poll(&watch, 1, 0) > 0) {
        const ssize_t got = ::read(read_end, buffer, sizeof buffer);
        if (got <= 0) return;
        output.append(buffer, static_cast<std::size_t>(got));
    }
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

// The child gets its own process group, so a command past its bound is ended together with
// what it started; it gets default signal handling and no blocked signals whatever ours are.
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

}  // namespace

CommandResult PosixProcessRunner::Run(const CommandArgs& args, std::chrono::milliseconds bound) {
    CommandResult result;
    UniqueFd read_end, write_end;
    if (!posix::MakePipe(read_end, write_end)) {
        result.end = CommandEnd::kPipeFailed;
        result.error_number = errno;
        return result;
    }
    int not_found = ENOENT;
    const std::optional<std::string> program =
        args.empty() ? std::nullopt : posix::FindProgram(args.front(), &not_found);
    if (!program) {
        result.error_number = not_found;
        return result;
    }
    pid_t pid = -1;
    if (const int error = Spawn(*program, args, write_end.Get(), pid); error != 0) {
        result.error_number = error;
        return result;
    }
    write_end.Reset();  // the pipe ends when the last of the command's copies is closed

    bool output_ended = false;
    const Wait wait = Collect(pid, read_end.Get(), Clock::now() + bound, true, observer_,
                              output_ended, result.output);
    if (observer_ != nullptr) observer_->CommandWaitEnded();
    if (wait != Wait::kBoth) {
        Signal(pid, SIGTERM);
        Collect(pid, read_end.Get(), Clock::now() + term_grace_, false, nullptr, output_ended,
                result.output);
        Signal(pid, SIGKILL);  // also whatever it started that outlived it in its group
        if (!output_ended) Drain(read_end.Get(), result.output);
    }
    const std::optional<int> status = Reap(pid);
    if (wait == Wait::kDeadline) {
        result.end = CommandEnd::kTimedOut;
    } else if (wait == Wait::kStopped) {
        result.end = CommandEnd::kStopped;
    } else if (status && WIFEXITED(*status)) {
        result.end = CommandEnd::kExited;
        result.exit_code = WEXITSTATUS(*status);
    } else {
        result.end = CommandEnd::kSignalled;
    }
    return result;
}

}  // namespace modemdiag
