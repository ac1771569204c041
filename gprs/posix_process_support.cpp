#include "gprs/posix_process_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace modemdiag::posix {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        Reset();
        fd_ = other.Release();
    }
    return *this;
}

int UniqueFd::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::Reset() {
    if (fd_ >= 0) ::close(fd_);  // on Linux the descriptor is gone even when close reports EINTR
    fd_ = -1;
}

namespace {
// Executable: 0. A file that is there but may not be run by this user: EACCES. Otherwise ENOENT.
int ExecutableFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return ENOENT;
    return ::access(path.c_str(), X_OK) == 0 ? 0 : EACCES;
}

// Moves `fd` to a close-on-exec descriptor of 3 or more.
bool AboveStandard(UniqueFd& fd) {
    if (fd.Get() > 2) return true;
    const int moved = ::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return false;
    fd = UniqueFd(moved);
    return true;
}
}  // namespace

std::optional<std::string> FindProgram(const std::string& program, int* error) {
    int seen = ENOENT;
    const auto found = [&](const std::string& path) {
        const int result = ExecutableFile(path);
        if (result == EACCES) seen = EACCES;
        return result == 0;
    };
    const auto fail = [&]() -> std::optional<std::string> {
        if (error != nullptr) *error = seen;
        return std::nullopt;
    };
    if (program.empty()) return fail();
    if (program.find('/') != std::string::npos) {
        if (found(program)) return program;
        return fail();
    }
    const char* path_variable = std::getenv("PATH");
    std::string search = path_variable != nullptr ? path_variable : "/usr/local/bin:/usr/bin:/bin";
    // pppd and poff live in the system folders, which an ordinary user's PATH lacks.
    search += ":/usr/sbin:/sbin";
    std::string_view rest = search;
    while (true) {
        const auto colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        if (folder.empty()) folder = ".";  // an empty entry is the current folder
        const std::string candidate = folder + "/" + program;
        if (found(candidate)) return candidate;
        if (colon == std::string_view::npos) return fail();
        rest.remove_prefix(colon + 1);
    }
}

std::vector<char*> ExecArgv(const CommandArgs& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

bool MakePipe(UniqueFd& read_end, UniqueFd& write_end) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read_end = UniqueFd(fds[0]);
    write_end = UniqueFd(fds[1]);
    return AboveStandard(read_end) && AboveStandard(write_end);
}

}  // namespace modemdiag::posix
