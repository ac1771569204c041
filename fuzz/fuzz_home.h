// A program folder for one fuzzing process, made on first use and kept until the process ends.
#pragma once

#include <string>
#include <string_view>

namespace modemdiag::fuzz {

// The folder with LogTst, LogSet and UDSet in it; the same folder for every input.
const std::string& FuzzHome();
// Writes `bytes` as they are to a file under the folder.
void WriteHomeFile(const std::string& relative, std::string_view bytes);
// Removes every log the last input left, so that the folder does not grow.
void ClearLogs();

}  // namespace modemdiag::fuzz
