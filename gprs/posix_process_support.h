// What both ways of running a command need on this platform: owned descriptors, the program's
// path, and argument vectors in the shape exec wants.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gprs/process_runner.h"

namespace modemdiag::posix {

// A file descriptor closed when its owner goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    int Release();
    void Reset();

private:
    int fd_ = -1;
};

// The file that exec would run for `program`: a name with a slash as it is, any other name
// searched along PATH and then in /usr/sbin and /sbin. None when no executable regular file is
// found; `error` then gets EACCES when a file was there that this user may not run, else ENOENT.
std::optional<std::string> FindProgram(const std::string& program, int* error = nullptr);

// Pointers into `args`, ending with the null exec needs; valid while `args` lives unchanged.
std::vector<char*> ExecArgv(const CommandArgs& args);

// A pipe whose both ends are close-on-exec and above the standard descriptors, so that placing
// an end on 0, 1 or 2 in a child never clobbers the other. False, with errno set, on failure.
bool MakePipe(UniqueFd& read_end, UniqueFd& write_end);

}  // namespace modemdiag::posix
