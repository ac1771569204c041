// The text-file object: bytes as they are on disk, failures as the numbers its users know.
#include "runs/cls_file_control.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/component_error.h"

namespace modemdiag {
namespace {

struct ErrorEntry {
    int number;
    const char* text;
};
constexpr ErrorEntry kErrorTexts[] = {
    {kErrBadFileNumber, "Bad file name or number"},
    {kErrFileNotFound, "File not found"},
    {kErrBadFileMode, "Bad file mode"},
    {kErrDeviceIo, "Device I/O error"},
    {kErrDiskFull, "Disk full"},
    {kErrTooManyFiles, "Too many files"},
    {kErrPermissionDenied, "Permission denied"},
    {kErrPathFileAccess, "Path/File access error"},
    {kErrPathNotFound, "Path not found"},
};

[[noreturn]] void Fail(int number) {
    for (const ErrorEntry& entry : kErrorTexts) {
        if (entry.number == number) throw ComponentError(number, entry.text);
    }
    throw ComponentError(kErrDeviceIo, "Device I/O error");
}

// The folder part of a path ("." when there is none) and the name part after the last '/'.
struct PathParts {
    std::string folder;
    std::string name;
};
PathParts SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// An open that failed: a missing file is told apart from a missing folder.
int OpenErrorNumber(int error, const std::string& path) {
    switch (error) {
        case ENOENT:
            return IsFolder(SplitPath(path).folder) ? kErrFileNotFound : kErrPathNotFound;
        case ENOTDIR:
            return kErrPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            return kErrPermissionDenied;
        case EMFILE:
        case ENFILE:
            return kErrTooManyFiles;
        case ENOSPC:
            return kErrDiskFull;
        case ENAMETOOLONG:
            return kErrBadFileNumber;
        default:
            return kErrPathFileAccess;
    }
}

// A write, flush or sync that failed: a full disk says so, anything else is a device error.
int WriteErrorNumber(int error) {
    return error == ENOSPC || error == EDQUOT ? kErrDiskFull : kErrDeviceIo;
}

// A pattern in which only * and ? are wild: '[' and '\' in a name stand for themselves.
std::string OnlyStarAndQuestion(const std::string& name) {
    std::string pattern;
    for (const char c : name) {
        if (c == '[' || c == ']' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern;
}

}  // namespace

clsFileControl::~clsFileControl() {
    if (fd_ >= 0) ::close(fd_);
}

void clsFileControl::OpenFileForRead() { Open(Mode::kRead); }
void clsFileControl::OpenFileForAppend() { Open(Mode::kAppend); }

// Plain descriptors, no stdio buffer: a run opens, reads or writes, syncs and closes each file
// once, and every call saved is a kernel entry fewer per run.
void clsFileControl::Open(Mode mode) {
    if (fd_ >= 0) {
        ::close(fd_);  // every write was synced, so nothing is lost by ignoring its result
        fd_ = -1;
    }
    if (FilePath.empty()) Fail(kErrBadFileNumber);
    const int flags = mode == Mode::kRead ? O_RDONLY : O_WRONLY | O_APPEND | O_CREAT;
    const int fd = ::open(FilePath.c_str(), flags | O_CLOEXEC, 0666);
    // A folder is refused either way: opened to write it fails with EISDIR, opened to read it
    // would read as no text at all.
    if (fd < 0) Fail(errno == EISDIR ? kErrPathFileAccess : OpenErrorNumber(errno, FilePath));
    regular_ = true;
    size_at_open_ = 0;
    if (mode == Mode::kRead) {
        struct stat info {};
        if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
            ::close(fd);
            Fail(kErrPathFileAccess);
        }
        regular_ = S_ISREG(info.st_mode);
        size_at_open_ = regular_ ? static_cast<std::uint64_t>(info.st_size) : 0;
    }
    fd_ = fd;
    mode_ = mode;
    written_ = 0;
}

std::uint64_t clsFileControl::SizeBeforeWrites() const {
    struct stat info {};
    if (FilePath.empty() || ::stat(FilePath.c_str(), &info) != 0) return 0;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    return size > written_ ? size - written_ : 0;
}

std::string clsFileControl::ReadFile() {
    if (fd_ < 0) Fail(kErrBadFileNumber);
    if (mode_ != Mode::kRead) Fail(kErrBadFileMode);
    // Room for the whole file and one byte more, so that one read shows the file whole; a file
    // that grows meanwhile is read on in chunks.
    std::string bytes(static_cast<std::size_t>(size_at_open_) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) bytes.resize(bytes.size() + 8192);
        const std::size_t room = bytes.size() - filled;
        const ssize_t count = ::read(fd_, bytes.data() + filled, room);
        if (count > 0) {
            filled += static_cast<std::size_t>(count);
            // A plain file that gave all the length it had at the open, and less than asked,
            // is at its end: no further read to learn it. Anything short of that reads on.
            if (regular_ && filled >= size_at_open_ && static_cast<std::size_t>(count) < room) {
                break;
            }
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            Fail(kErrDeviceIo);
        }
    }
    bytes.resize(filled);

    std::string text;
    text.reserve(bytes.size() + 2);
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') continue;
        text.append(bytes, line_start, i - line_start).append("\r\n");
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        line_start = i + 1;
    }
    // A last line without its line end reads as if it had one.
    if (line_start < bytes.size()) text.append(bytes, line_start).append("\r\n");
    return text;
}

void clsFileControl::WriteFile(std::string_view sData) {
    if (fd_ < 0) Fail(kErrBadFileNumber);
    if (mode_ != Mode::kAppend) Fail(kErrBadFileMode);
    // The text and its line end in one call; a short write goes on where it stopped.
    iovec parts[2] = {{const_cast<char*>(sData.data()), sData.size()},
                      {const_cast<char*>("\r\n"), 2}};
    iovec* next = parts;
    int left = 2;
    while (left > 0) {
        const ssize_t written = ::writev(fd_, next, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail(WriteErrorNumber(errno));
        }
        if (written == 0) Fail(kErrDeviceIo);
        auto count = static_cast<std::size_t>(written);
        written_ += count;
        while (left > 0 && count >= next->iov_len) {
            count -= next->iov_len;
            ++next;
            --left;
        }
        if (left > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + count;
            next->iov_len -= count;
        }
    }
    // A log must be on disk when this returns: the program may be closed at any moment. A
    // device or a pipe cannot be synced (EINVAL), and needs no sync.
    if (::fsync(fd_) != 0 && errno != EINVAL) Fail(WriteErrorNumber(errno));
}

void clsFileControl::CloseFile() {
    if (fd_ < 0) Fail(kErrBadFileNumber);
    const int fd = fd_;
    fd_ = -1;  // the handle is gone even when closing reports a failure
    if (::close(fd) != 0 && errno != EINTR) Fail(WriteErrorNumber(errno));
}

void clsFileControl::DeleteFile(const std::string& sFilePath) {
    const PathParts parts = SplitPath(sFilePath);
    if (parts.name.empty()) Fail(kErrBadFileNumber);
    DIR* folder = ::opendir(parts.folder.c_str());
    if (folder == nullptr) {
        const int error = errno;
        Fail(error == ENOENT || error == ENOTDIR ? kErrPathNotFound : OpenErrorNumber(error, ""));
    }
    const std::string pattern = OnlyStarAndQuestion(parts.name);
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (::fnmatch(pattern.c_str(), name.c_str(), 0) != 0) continue;
        const std::string path = (parts.folder == "/" ? "" : parts.folder) + "/" + name;
        struct stat info {};
        // Only plain files go: never a folder, nor what a link points to.
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) matches.push_back(path);
    }
    ::closedir(folder);
    if (matches.empty()) Fail(kErrFileNotFound);

    // Every match is tried; the first failure is reported once all have been tried.
    std::optional<int> first_error;
    for (const std::string& path : matches) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT && !first_error) {
            first_error = OpenErrorNumber(errno, path);
        }
    }
    if (first_error) Fail(*first_error);
}

}  // namespace modemdiag
