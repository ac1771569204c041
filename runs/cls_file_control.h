// Reads, writes and deletes the program's text files, one file at a time, byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace modemdiag {

// Failures throw ComponentError with the numbers users of text files know.
inline constexpr int kErrFileNotFound = 53;      // "File not found"
inline constexpr int kErrPathNotFound = 76;      // "Path not found"
inline constexpr int kErrPermissionDenied = 70;  // "Permission denied"
inline constexpr int kErrBadFileNumber = 52;     // "Bad file name or number"
inline constexpr int kErrBadFileMode = 54;     // "Bad file mode": reading what was opened to append
inline constexpr int kErrDeviceIo = 57;        // "Device I/O error"
inline constexpr int kErrDiskFull = 61;        // "Disk full"
inline constexpr int kErrTooManyFiles = 67;    // "Too many files"
inline constexpr int kErrPathFileAccess = 75;  // "Path/File access error": a folder, say

class clsFileControl {
public:
    clsFileControl() = default;
    ~clsFileControl();
    clsFileControl(const clsFileControl&) = delete;
    clsFileControl& operator=(const clsFileControl&) = delete;

    std::string FilePath;

    // Either open first closes a file left open, so no handle is ever lost.
    void OpenFileForRead();
    void OpenFileForAppend();  // creates a missing file, keeps an existing one's contents
    // The rest of the open file, each line followed by CR LF; a line ends at CR LF or a lone CR.
    // A lone LF is no line end: it stays in its line, so an LF-only file loses no byte.
    std::string ReadFile();
    // sData unchanged, then CR LF; flushed to disk before it returns.
    void WriteFile(std::string_view sData);
    void CloseFile();
    // The length the file had before the writes since it was opened: what an append that
    // failed must leave. Asks the disk, so it is for the failure's path.
    std::uint64_t SizeBeforeWrites() const;
    // Deletes every regular file of one folder matching sFilePath; its name part may hold * and
    // ? (no other wildcard); sub-folders are never touched.
    void DeleteFile(const std::string& sFilePath);

private:
    enum class Mode { kRead, kAppend };
    void Open(Mode mode);

    int fd_ = -1;
    Mode mode_ = Mode::kRead;
    bool regular_ = false;            // opened to read: a plain file, whose length is known
    std::uint64_t size_at_open_ = 0;  // opened to read: the length to read at once
    std::uint64_t written_ = 0;       // the bytes written since it was opened
};

}  // namespace modemdiag
