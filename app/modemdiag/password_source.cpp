#include "app/modemdiag/password_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace modemdiag::app {

namespace {

// Enough for the first line of any password file.
constexpr std::size_t kMostRead = 4096;

}  // namespace

bool ReadPasswordFile(const std::string& path, std::string* password, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = "--password-file " + path + ": " + std::strerror(errno);
        return false;
    }
    // The mode of what was opened, not of what the name means a moment later. A pipe
    // (--password-file <(pass show gprs)) is its owner's alone.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        *error = "--password-file " + path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        *error = "--password-file " + path + " can be read by other users (mode " + mode +
                 "): chmod 600 " + path;
        ::close(fd);
        return false;
    }
    std::string text;
    char chunk[512];
    ssize_t n = 0;
    while (text.size() < kMostRead && text.find('\n') == std::string::npos &&
           (n = ::read(fd, chunk, sizeof chunk)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    const int read_errno = errno;
    ::close(fd);
    if (n < 0) {
        *error = "--password-file " + path + ": " + std::strerror(read_errno);
        return false;
    }
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r') text.pop_back();
    *password = std::move(text);
    return true;
}

}  // namespace modemdiag::app
