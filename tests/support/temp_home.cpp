/*
 * Gives one test its own program folder: a unique directory under the test framework's temporary
 * folder with LogTst, LogSet and UDSet made in it, files written and read by path relative to it,
 * and the whole tree removed when the object is destroyed.
 */
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/support/file_text.h"

namespace modemdiag::testing_support {

TempHome::TempHome() {
    std::string pattern = ::testing::TempDir() + "modemdiag-home-XXXXXX";
    // mkdtemp replaces the XXXXXX in place; on failure path_ stays empty and the destructor
    // removes nothing.
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    for (const char* folder : {"LogTst", "LogSet", "UDSet"}) {
        std::filesystem::create_directories(std::filesystem::path(path_) / folder);
    }
}

TempHome::~TempHome() {
    // The error_code overload keeps the destructor from throwing.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

void TempHome::WriteLines(const std::string& relative,
                          const std::vector<std::string>& lines) const {
    // Binary mode writes the CR LF exactly as given.
    std::ofstream out(std::filesystem::path(path_) / relative, std::ios::binary);
    for (const std::string& line : lines) out << line << "\r\n";
}

std::string TempHome::Read(const std::string& relative) const {
    return FileText((std::filesystem::path(path_) / relative).string());
}

std::vector<std::string> TempHome::LogFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_ + "/LogTst")) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so the names are sorted to compare the same in every run.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace modemdiag::testing_support
