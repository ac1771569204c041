// Starting a command in the background with its output going to a file, which a watcher process
// ends with the command's exit line. The program never waits for either: the watcher is
// orphaned at once, so the system reaps it, and the watcher reaps the command.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "gprs/posix_process_runner.h"
#include "gprs/posix_process_support.h"

namespace modemdiag {

namespace {

using posix::UniqueFd;

// Everything below runs in a forked copy of a program that may have other threads, so it only
// calls what is safe there: no allocation, no locks, no stdio.

void DefaultSignals() {
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        ::sigaction(signal_number, &defaults, nullptr);  // refused for the few it may not touch
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Closes every descriptor from 3 up but `keep`, which must be 3 or more; one by one up to
// `open_max` where the system has no close_range.
void CloseAllBut(int keep, int open_max) {
    const bool below = keep == 3 || ::close_range(3, static_cast<unsigned>(keep) - 1, 0) == 0;
    const bool above = ::close_range(static_cast<unsigned>(keep) + 1, ~0U, 0) == 0;
    if (below && above) return;
    for (int fd = 3; fd < open_max; ++fd) {
        if (fd != keep) ::close(fd);
    }
}

[[noreturn]] void ReportAndExit(int report, int error) {
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
}

// The command: output file on 1 and 2, nothing on 0, the report pipe closed by a good exec.
[[noreturn]] void RunCommand(const char* program, char* const* argv, int output, int report,
                             int open_max) {
    if (::dup2(output, STDOUT_FILENO) < 0 || ::dup2(output, STDERR_FILENO) < 0) {
        ReportAndExit(report, errno);
    }
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing >= 0 && nothing != STDIN_FILENO) {
        ::dup2(nothing, STDIN_FILENO);
        ::close(nothing);
    }
    CloseAllBut(report, open_max);
    ::execv(program, argv);
    ReportAndExit(report, errno);
}

// "[exit status 0]" or "[ended by signal 15]" on a line of its own at the end of the file.
void WriteExitLine(int output, int status) {
    char last = '\n';
    if (::lseek(output, -1, SEEK_END) >= 0 && ::read(output, &last, 1) != 1) last = '\n';
    const bool exited = WIFEXITED(status);
    int number = exited ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    char line[64];
    std::size_t length = 0;
    const auto put = [&](const char* text) {
        while (*text != '\0' && length < sizeof line) line[length++] = *text++;
    };
    if (last != '\n') put("\n");
    put(exited ? "[exit status " : "[ended by signal ");
    char digits[12];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0 && count < sizeof digits);
    while (count > 0 && length < sizeof line) line[length++] = digits[--count];
    put("]\n");
    (void)!::write(output, line, length);
}

// The watcher: starts the command, waits for it, writes its exit line.
[[noreturn]] void Watch(const char* program, char* const* argv, int output, int report,
                        int open_max) {
    const pid_t command = ::fork();
    if (command < 0) ReportAndExit(report, errno);
    if (command == 0) RunCommand(program, argv, output, report, open_max);
    ::close(report);
    CloseAllBut(output, open_max);
    // The program's own output is no business of the watcher: a caller reading the program's
    // output to its end must not wait for a ping it never sees.
    const int nothing = ::open("/dev/null", O_RDWR);
    if (nothing >= 0) {
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
            if (fd != nothing) ::dup2(nothing, fd);
        }
        if (nothing > STDERR_FILENO) ::close(nothing);
    }
    int status = 0;
    while (::waitpid(command, &status, 0) < 0) {
        if (errno != EINTR) ::_exit(0);
    }
    WriteExitLine(output, status);
    ::_exit(0);
}

}  // namespace

StartResult PosixProcessRunner::Start(const CommandArgs& args, const std::string& output_path) {
    return StartInBackground(args, output_path, true);
}

StartResult PosixProcessRunner::StartDetached(const CommandArgs& args,
                                              const std::string& output_path) {
    return StartInBackground(args, output_path, false);
}

StartResult PosixProcessRunner::StartInBackground(const CommandArgs& args,
                                                  const std::string& output_path,
                                                  bool ends_with_program) {
    // A fresh file, never the old one: a command still running from an earlier start keeps
    // writing into its own file, which is no longer at this path.
    if (::unlink(output_path.c_str()) != 0 && errno != ENOENT) {
        return {StartFailure::kOutputFile, errno};
    }
    int not_found = ENOENT;
    const std::optional<std::string> program =
        args.empty() ? std::nullopt : posix::FindProgram(args.front(), &not_found);
    if (!program) return {StartFailure::kNotStarted, not_found};
    UniqueFd report_read, report_write;
    if (!posix::MakePipe(report_read, report_write)) return {StartFailure::kNotStarted, errno};
    UniqueFd output(
        ::open(output_path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (output.Get() < 0) return {StartFailure::kOutputFile, errno};
    if (output.Get() <= 2) {
        UniqueFd moved(::fcntl(output.Get(), F_DUPFD_CLOEXEC, 3));
        if (moved.Get() < 0) return {StartFailure::kOutputFile, errno};
        output = std::move(moved);
    }
    std::vector<char*> argv = posix::ExecArgv(args);
    const long open_max_limit = ::sysconf(_SC_OPEN_MAX);
    const int open_max =
        open_max_limit > 0 && open_max_limit < 65536 ? static_cast<int>(open_max_limit) : 65536;

    const pid_t launcher = ::fork();
    if (launcher < 0) {
        const int error = errno;
        ::unlink(output_path.c_str());
        return {StartFailure::kNotStarted, error};
    }
    if (launcher == 0) {
        // A group of its own for the watcher and the command, named by this launcher's id, so
        // that both can be ended together when the program ends; the id stays the group's while
        // a member lives.
        ::setpgid(0, 0);
        DefaultSignals();
        const pid_t watcher = ::fork();
        if (watcher < 0) ReportAndExit(report_write.Get(), errno);
        if (watcher == 0)
            Watch(program->c_str(), argv.data(), output.Get(), report_write.Get(), open_max);
        ::_exit(0);
    }
    ::setpgid(launcher, launcher);  // whichever of the two comes first makes the group
    if (ends_with_program) RememberStartedGroup(launcher);
    report_write.Reset();
    output.Reset();
    while (::waitpid(launcher, nullptr, 0) < 0 && errno == EINTR) {
    }
    // End of the report without a number: the command is running.
    int error = 0;
    std::size_t got = 0;
    while (got < sizeof error) {
        const ssize_t part =
            ::read(report_read.Get(), reinterpret_cast<char*>(&error) + got, sizeof error - got);
        if (part > 0) {
            got += static_cast<std::size_t>(part);
        } else if (part == 0 || errno != EINTR) {
            break;
        }
    }
    if (got == sizeof error) {
        ::unlink(output_path.c_str());
        return {StartFailure::kNotStarted, error};
    }
    return {};
}

}  // namespace modemdiag
