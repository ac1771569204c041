#include "gprs/command_stop.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

namespace modemdiag {

namespace {

// Only lock-free atomics: a signal handler reads and writes all of these.
std::atomic<bool> stop_requested{false};
std::atomic<int> stop_write_end{-1};
std::array<std::atomic<pid_t>, 64> started_groups{};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<pid_t>::is_always_lock_free);

bool GroupGone(pid_t group) { return ::kill(-group, 0) != 0 && errno == ESRCH; }

}  // namespace

int CommandStopDescriptor() {
    static const int read_end = [] {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
        stop_write_end = fds[1];
        if (stop_requested) (void)!::write(fds[1], "s", 1);
        return fds[0];
    }();
    return read_end;
}

void RequestCommandStop() noexcept {
    const int saved_errno = errno;
    stop_requested = true;
    if (const int fd = stop_write_end; fd >= 0) (void)!::write(fd, "s", 1);
    EndStartedCommands();
    errno = saved_errno;
}

void ClearCommandStop() noexcept {
    // Nothing was requested, so the pipe holds nothing: no read for each run start.
    if (!stop_requested.exchange(false)) return;
    if (const int fd = CommandStopDescriptor(); fd >= 0) {
        char drained[64];
        while (::read(fd, drained, sizeof drained) > 0) {
        }
    }
}

bool CommandStopRequested() noexcept { return stop_requested; }

void RememberStartedGroup(pid_t group) noexcept {
    if (stop_requested) ::kill(-group, SIGTERM);  // a stop came while it was being started
    for (auto& slot : started_groups) {
        pid_t held = slot;
        // A slot whose group has ended is free: its id may soon name someone else's group.
        if ((held == 0 || GroupGone(held)) && slot.compare_exchange_strong(held, group)) return;
    }
}

void EndStartedCommands() noexcept {
    for (auto& slot : started_groups) {
        const pid_t group = slot.exchange(0);
        if (group > 0) ::kill(-group, SIGTERM);
    }
}

}  // namespace modemdiag
