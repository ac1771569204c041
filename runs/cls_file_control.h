// Reads, writes and deletes the program's text files, one file at a time, byte for byte.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace modemdiag {

// Failures throw ComponentError with the numbers users of text files know.
inline constexpr int kErrFileNotFound = 53;      // "File not found"
inline constexpr int kErrPathNotFound = 76;      // "Path not found"
inline constexpr int kErrPermissionDenied = 70;  // "Permission denied"
inline constexpr int kErrBadFileNumber = 52;     // "Bad file name or number"
inline constexpr int kErrDeviceIo = 57;          // "Device I/O error" (a full disk, say)

class clsFileControl {
public:
    clsFileControl() = default;
    ~clsFileControl();
    clsFileControl(const clsFileControl&) = delete;
    clsFileControl& operator=(const clsFileControl&) = delete;

    std::string FilePath;

    void OpenFileForRead();
    void OpenFileForAppend();
    // The rest of the open file, each line followed by CR LF; a line ends at CR LF or a lone CR.
    std::string ReadFile();
    // sData unchanged, then CR LF; flushed to disk before it returns.
    void WriteFile(std::string_view sData);
    void CloseFile();
    // Deletes every file matching sFilePath; its name part may hold * and ?.
    void DeleteFile(const std::string& sFilePath);

private:
    std::FILE* file_ = nullptr;
};

}  // namespace modemdiag
