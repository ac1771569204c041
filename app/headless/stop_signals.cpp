/*
 * Turns the stop signals into bytes on a non-blocking pipe whose read end the event loop watches,
 * so the handler only writes a byte and sets a flag. The constructor makes the pipe and installs
 * one handler for all six signals, keeping each old disposition at the same index in previous. The
 * destructor puts them back and closes the pipe. TakeStopRequest drains the pipe, and RaiseQuit
 * ends the process by SIGQUIT's default action.
 */
#include "app/headless/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cassert>
#include <cerrno>

namespace modemdiag::app {

namespace {

constexpr std::array<int, 6> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};

int pipe_fds[2] = {-1, -1};
std::atomic<bool> quit_requested{false};
struct sigaction previous[kSignals.size()];

void OnSignal(int number) {
    // SIGPIPE and SIGXFSZ write no byte, so they never wake the loop.
    if (number == SIGPIPE || number == SIGXFSZ) return;
    if (number == SIGQUIT) quit_requested = true;
    // errno is saved and restored because the write could change it under the code the signal
    // interrupted.
    const int saved_errno = errno;
    const char byte = static_cast<char>(number);
    // A full pipe already holds a request: the byte may go.
    [[maybe_unused]] const ssize_t written = write(pipe_fds[1], &byte, 1);
    errno = saved_errno;
}

}  // namespace

StopSignals::StopSignals() {
    assert(pipe_fds[0] < 0);
    [[maybe_unused]] const int made = pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK);
    assert(made == 0);
    quit_requested = false;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], &action, &previous[i]);
    }
}

StopSignals::~StopSignals() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous[i], nullptr);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    pipe_fds[0] = pipe_fds[1] = -1;
}

int StopSignals::fd() const { return pipe_fds[0]; }

bool StopSignals::TakeStopRequest() {
    bool any = false;
    char bytes[64];
    while (read(pipe_fds[0], bytes, sizeof bytes) > 0) any = true;
    return any;
}

bool StopSignals::QuitRequested() const { return quit_requested; }

void StopSignals::RaiseQuit() {
    signal(SIGQUIT, SIG_DFL);
    raise(SIGQUIT);
}

}  // namespace modemdiag::app
