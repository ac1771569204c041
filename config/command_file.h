// Reading a command file into the shared command list.
#pragma once

#include <string>
#include <vector>

#include "runs/cls_file_control.h"

namespace modemdiag {

// "Subscript out of range": a file with more lines than the list holds.
inline constexpr int kErrSubscriptOutOfRange = 9;

// The text of the whole file at `path`, every line followed by CR LF; the file is closed either
// way. Throws ComponentError for a file that cannot be read.
std::string ReadWholeFile(clsFileControl& files, const std::string& path);

// The lines of the file at `path`, each without its line end; a line ends at CR LF or a lone CR.
// Throws ComponentError for a file that cannot be read.
std::vector<std::string> ReadCommandLines(clsFileControl& files, const std::string& path);

}  // namespace modemdiag
