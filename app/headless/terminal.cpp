/*
 * Tells whether output may be drawn in place and how wide the terminal is. It also turns SIGWINCH
 * into a byte on a non-blocking pipe with its own saved disposition. ResizeSignal's constructor
 * installs the handler and its destructor restores the old one. TakeResize drains all queued
 * bytes, so several resizes between two looks count as one.
 */
#include "app/headless/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

namespace modemdiag::app {

namespace {

constexpr int kDefaultColumns = 80;

int pipe_fds[2] = {-1, -1};
struct sigaction previous;

void OnResize(int) {
    const int saved_errno = errno;
    const char byte = 1;
    // A full pipe already says so: the byte may go.
    [[maybe_unused]] const ssize_t written = write(pipe_fds[1], &byte, 1);
    errno = saved_errno;
}

}  // namespace

bool DrawsInPlace(int fd) {
    const char* term = std::getenv("TERM");
    return isatty(fd) == 1 && term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

int TerminalColumns(int fd) {
    winsize size{};
    // A failing ioctl, as on a pipe or a file, and a reported width of zero both give 80 columns.
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kDefaultColumns;
    return size.ws_col;
}

ResizeSignal::ResizeSignal() {
    assert(pipe_fds[0] < 0);
    [[maybe_unused]] const int made = pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK);
    assert(made == 0);
    struct sigaction action = {};
    action.sa_handler = OnResize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, &previous);
}

ResizeSignal::~ResizeSignal() {
    sigaction(SIGWINCH, &previous, nullptr);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    pipe_fds[0] = pipe_fds[1] = -1;
}

int ResizeSignal::fd() const { return pipe_fds[0]; }

bool ResizeSignal::TakeResize() {
    bool any = false;
    char bytes[64];
    while (read(pipe_fds[0], bytes, sizeof bytes) > 0) any = true;
    return any;
}

}  // namespace modemdiag::app
