// The modem's end of a pseudo-terminal, for the tests that put a real device under the program.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace modemdiag::testing_support {

// The modem's end of a pseudo-terminal; `unlocked` false leaves the other end unopenable.
class PtyMaster {
public:
    explicit PtyMaster(bool unlocked = true) {
        fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0 || ::grantpt(fd_) != 0 || (unlocked && ::unlockpt(fd_) != 0)) return;
        slave_path_ = ::ptsname(fd_);
    }
    ~PtyMaster() { Close(); }
    // The modem goes away, as a USB modem unplugged.
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    PtyMaster(const PtyMaster&) = delete;
    PtyMaster& operator=(const PtyMaster&) = delete;

    const std::string& SlavePath() const { return slave_path_; }
    // On Linux the master reports the termios of the slave end: what the program set.
    termios Settings() const {
        termios settings{};
        EXPECT_EQ(::tcgetattr(fd_, &settings), 0);
        return settings;
    }
    // Writes what the terminal takes now: the count, 0 when it is full.
    std::size_t Offer(std::string_view text) const {
        const ssize_t n = ::write(fd_, text.data(), text.size());
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    void Write(const std::string& text) const {
        EXPECT_EQ(::write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Everything the program has written so far.
    std::string Drain() {
        char chunk[256];
        ssize_t n = 0;
        while ((n = ::read(fd_, chunk, sizeof chunk)) > 0) received_.append(chunk, n);
        return received_;
    }

private:
    int fd_ = -1;
    std::string slave_path_;
    std::string received_;
};

}  // namespace modemdiag::testing_support
