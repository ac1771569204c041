// A whole file as it stands on disk, byte for byte; empty when it cannot be read.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace modemdiag::testing_support {

inline std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace modemdiag::testing_support
