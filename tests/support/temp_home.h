// A program folder of its own for one test, removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace modemdiag::testing_support {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& path() const { return path_; }
    // Writes `lines`, each followed by CR LF, to a file under the folder.
    void WriteLines(const std::string& relative, const std::vector<std::string>& lines) const;
    std::string Read(const std::string& relative) const;
    std::vector<std::string> LogFiles() const;  // names in LogTst, sorted

private:
    std::string path_;
};

}  // namespace modemdiag::testing_support
