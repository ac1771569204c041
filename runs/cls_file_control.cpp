// The text-file object: bytes as they are on disk, failures as the numbers its users know.
#include "runs/cls_file_control.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "engine/component_error.h"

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
    if (file_ != nullptr) std::fclose(file_);
}

void clsFileControl::OpenFileForRead() { Open(Mode::kRead); }
void clsFileControl::OpenFileForAppend() { Open(Mode::kAppend); }

void clsFileControl::Open(Mode mode) {
    if (file_ != nullptr) {
        std::fclose(file_);  // every write was synced, so nothing is lost by ignoring its result
        file_ = nullptr;
    }
    if (FilePath.empty()) Fail(kErrBadFileNumber);
    std::FILE* file = std::fopen(FilePath.c_str(), mode == Mode::kRead ? "rb" : "ab");
    if (file == nullptr) Fail(OpenErrorNumber(errno, FilePath));
    struct stat info {};
    if (::fstat(::fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file);
        Fail(kErrPathFileAccess);  // a folder reads as no text at all
    }
    file_ = file;
    mode_ = mode;
}

std::string clsFileControl::ReadFile() {
    if (file_ == nullptr) Fail(kErrBadFileNumber);
    if (mode_ != Mode::kRead) Fail(kErrBadFileMode);
    std::string bytes;
    char chunk[8192];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file_)) > 0) bytes.append(chunk, count);
    if (std::ferror(file_)) {
        std::clearerr(file_);
        Fail(kErrDeviceIo);
    }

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
    if (file_ == nullptr) Fail(kErrBadFileNumber);
    if (mode_ != Mode::kAppend) Fail(kErrBadFileMode);
    // A log must be on disk when this returns: the program may be closed at any moment.
    if (std::fwrite(sData.data(), 1, sData.size(), file_) != sData.size() ||
        std::fwrite("\r\n", 1, 2, file_) != 2 || std::fflush(file_) != 0) {
        const int error = errno;
        std::clearerr(file_);
        Fail(WriteErrorNumber(error));
    }
    struct stat info {};
    if (::fstat(::fileno(file_), &info) == 0 && S_ISREG(info.st_mode) &&
        ::fsync(::fileno(file_)) != 0) {
        Fail(WriteErrorNumber(errno));
    }
}

void clsFileControl::CloseFile() {
    if (file_ == nullptr) Fail(kErrBadFileNumber);
    std::FILE* file = file_;
    file_ = nullptr;  // the handle is gone even when closing reports a failure
    if (std::fclose(file) != 0) Fail(WriteErrorNumber(errno));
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
