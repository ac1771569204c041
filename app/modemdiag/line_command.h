// `modemdiag line`: several DUTs tested at once in one program, one engine each.
#pragma once

#include <string>
#include <vector>

namespace modemdiag::app {

// Exit status: 0 every DUT passed; 1 any DUT has a failed row or a code, or was stopped; 2 no
// DUT could be reached; 3 invalid input; 4 a report could not be written at the end.
int RunLineCommand(const std::vector<std::string>& args);

}  // namespace modemdiag::app
