// Starting the real programs with a chosen environment and output, and how they ended.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace modemdiag::testing_support {

struct Ending {
    bool exited = false;  // false: ended by a signal (or did not end in time: signal 0)
    int code = 0;         // the exit status, or the signal's number
};

struct ProgramStart {
    std::vector<std::string> args;
    // Variables to set (a value) or remove (nothing) in the program's environment.
    std::map<std::string, std::optional<std::string>> env;
    std::string out_file;     // standard output; empty: /dev/null
    std::string err_file;     // standard error; empty: /dev/null
    bool err_to_out = false;  // standard error where standard output goes (err_file unused)
    int out_fd = -1;          // standard output on this descriptor instead of a file
};

// Starts the program; -1 on failure.
pid_t Start(const ProgramStart& start);
// Waits at most `limit` (then kills it and reports signal 0).
Ending Finish(pid_t pid, std::chrono::seconds limit);
// Waits at most `limit` for `text` to appear in the file; true when it did.
bool WaitForText(const std::string& file, const std::string& text, std::chrono::seconds limit);

}  // namespace modemdiag::testing_support
