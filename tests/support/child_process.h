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

// modemsim with its device under test on a pseudo-terminal linked at `link`, `extra` added to
// its command line, its output in `output`. -1 when it did not start or the link did not appear
// within five seconds (it is then stopped).
pid_t StartSimulator(const std::string& link, const std::vector<std::string>& extra,
                     const std::string& output);

// The command line of a headless modemdiag run on COM1 mapped to `link`, in the folder `home`.
std::vector<std::string> RunOnLink(const std::string& link, const std::string& home);

struct SimulatorRun {
    bool started = false;  // false: the simulator did not come up; `output` holds its own
    int status = -1;       // as WaitFor gives it
    std::string output;    // what modemdiag printed
};

// One headless run against the simulator (with `extra` on its command line) in the folder
// `home`, the simulator stopped afterwards. The run's output stays in home/run.out.
SimulatorRun RunAgainstSimulator(const std::string& home, const std::vector<std::string>& extra);

// Processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent);

// Serial-port lock files in the lock folders that name `pid` as their holder.
std::vector<std::string> LockFilesOf(pid_t pid);

}  // namespace modemdiag::testing_support
