/*
 * Plays the modem's end of a serial port on a pseudo-terminal: the simulator reads and writes the
 * master, and programs open the slave through a symbolic link. The port keeps its own slave
 * descriptor open and counts holders from inotify open and close events on the slave; while none
 * hold it, Write and Offer drop bytes. The first opener finds pending input flushed, and after the
 * last closes, Settle resets the terminal to raw with no rate. Received bytes reach the receiver
 * from the loop's read handler, up to 4096 per read.
 */
#include "sim/pty/pty_port.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace modemdiag::sim {

namespace {
std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// Maps termios speed constants to bits per second; any other constant, B0 included, gives 0, read
// as no rate set.
int RateOf(speed_t speed) {
    switch (speed) {
        case B300:
            return 300;
        case B1200:
            return 1200;
        case B2400:
            return 2400;
        case B4800:
            return 4800;
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        case B230400:
            return 230400;
        default:
            return 0;
    }
}
}  // namespace

PtyPort::PtyPort(PollLoop& loop, std::string link_path)
    : loop_(loop), link_path_(std::move(link_path)) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0) throw SystemError("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw SystemError("unlockpt");
    const char* name = ::ptsname(master_);
    if (name == nullptr) throw SystemError("ptsname");
    slave_name_ = name;
    slave_ = ::open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave_ < 0) throw SystemError("open " + slave_name_);
    Settle();

    // Opens and closes of the slave device tell when a program holds the port.
    notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify_ >= 0 && ::inotify_add_watch(notify_, slave_name_.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        ::close(notify_);
        notify_ = -1;
    }
    if (notify_ < 0) holders_ = 1;  // cannot tell: behave as if always held

    struct stat existing {};
    // Only a symbolic link is replaced; a regular file or device at that path makes the
    // constructor throw instead.
    if (::lstat(link_path_.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode))
            throw std::runtime_error(link_path_ + " exists and is not a symbolic link");
        ::unlink(link_path_.c_str());
    }
    if (::symlink(slave_name_.c_str(), link_path_.c_str()) != 0)
        throw SystemError("symlink " + link_path_);

    loop_.Watch(master_, [this] { OnMasterReadable(); });
    if (notify_ >= 0) loop_.Watch(notify_, [this] { OnOpenOrClose(); });
}

PtyPort::~PtyPort() {
    loop_.Unwatch(master_);
    if (notify_ >= 0) {
        loop_.Unwatch(notify_);
        ::close(notify_);
    }
    char target[256] = {};
    const ssize_t length = ::readlink(link_path_.c_str(), target, sizeof target - 1);
    // Removed only while it still points at this terminal's slave, so a link made since at the
    // same path by another port survives.
    if (length > 0 && slave_name_ == std::string(target, static_cast<std::size_t>(length)))
        ::unlink(link_path_.c_str());
    ::close(slave_);
    ::close(master_);
}

void PtyPort::Write(std::string_view bytes) {
    // Nobody is listening: a real line would lose these bytes too, and the next program must
    // not find them waiting.
    if (holders_ == 0) return;
    while (!bytes.empty()) {
        const ssize_t written = ::write(master_, bytes.data(), bytes.size());
        if (written <= 0) return;  // the terminal's buffer is full: the rest is lost
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::size_t PtyPort::Offer(std::string_view bytes) {
    // With no holder every byte counts as taken, so a caller pumping a flood moves on as if all
    // were written.
    if (holders_ == 0) return bytes.size();
    const ssize_t written = ::write(master_, bytes.data(), bytes.size());
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

void PtyPort::SetReceiver(std::function<void(std::string)> on_receive) {
    on_receive_ = std::move(on_receive);
}

int PtyPort::ProgramRate() const {
    termios settings{};
    if (::tcgetattr(slave_, &settings) != 0) return 0;
    speed_t speed = ::cfgetispeed(&settings);
    // An input speed of B0 means the input follows the output speed, so the output speed is used.
    if (speed == B0) speed = ::cfgetospeed(&settings);
    return RateOf(speed);
}

void PtyPort::OnMasterReadable() {
    char buffer[4096];
    const ssize_t count = ::read(master_, buffer, sizeof buffer);
    if (count <= 0) return;
    if (on_receive_) on_receive_(std::string(buffer, static_cast<std::size_t>(count)));
}

void PtyPort::OnOpenOrClose() {
    alignas(inotify_event) char buffer[4096];
    const ssize_t count = ::read(notify_, buffer, sizeof buffer);
    const int before = holders_;
    // Each event is the fixed header plus len bytes of name; a failed read gives a negative count
    // and the loop is skipped.
    for (ssize_t at = 0; at < count;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Two opens then one close leave holders_ at 1, and the port stays held.
        if ((event->mask & IN_OPEN) != 0) ++holders_;
        if ((event->mask & IN_CLOSE) != 0 && holders_ > 0) --holders_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    // Discards whatever waits to be read on the slave, so a new holder starts with nothing
    // pending.
    if (before == 0 && holders_ > 0) ::tcflush(slave_, TCIFLUSH);
    if (holders_ == 0 && before > 0) Settle();
}

// Raw, no rate, nothing pending: how the next program finds the port.
void PtyPort::Settle() {
    termios settings{};
    if (::tcgetattr(slave_, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::cfsetispeed(&settings, B0);
        ::cfsetospeed(&settings, B0);
        ::tcsetattr(slave_, TCSANOW, &settings);
    }
    ::tcflush(slave_, TCIOFLUSH);
}

}  // namespace modemdiag::sim
