// `modemdiag profile`: a settings profile made from good logs, and two logs' settings compared.
#pragma once

#include <string>
#include <vector>

namespace modemdiag::app {

// `profile make --name NAME LOG...` writes LogSet/profiles/NAME.txt and prints its path;
// `profile diff LOG1 LOG2` prints both settings sections aligned. Exit status 0 made or alike,
// 1 the settings differ, 3 invalid input (a log that cannot be read, a profile already there).
int RunProfileCommand(const std::vector<std::string>& args);

}  // namespace modemdiag::app
