// Starting the real programs from end-to-end tests and waiting for them, with bounds.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace modemdiag::testing_support {

// Starts args[0] with its standard output and error going to the file `output`; -1 on failure.
pid_t Spawn(const std::vector<std::string>& args, const std::string& output);

// The child's exit status, or -1 when it did not end within `limit` (it is then killed).
int WaitFor(pid_t pid, std::chrono::seconds limit);

}  // namespace modemdiag::testing_support
