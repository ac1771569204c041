/*
 * Starts the real modemdiag and modemsim programs as child processes through ProgramStart and
 * Finish, waits for them within time limits, and inspects what they leave behind. Spawn and
 * WaitFor are thin wrappers that StartSimulator and RunAgainstSimulator build on. The simulator
 * must be up first, because the pseudo-terminal link it creates is the path the headless run opens
 * as COM1. ChildrenOf and LockFilesOf read /proc and the lock folders, so tests can check which
 * processes and port locks a program left.
 */
#include "tests/support/child_process.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/file_text.h"
#include "tests/support/program_run.h"

namespace modemdiag::testing_support {

pid_t Spawn(const std::vector<std::string>& args, const std::string& output) {
    ProgramStart start;
    start.args = args;
    start.out_file = output;
    start.err_to_out = true;
    return Start(start);
}

int WaitFor(pid_t pid, std::chrono::seconds limit) {
    const Ending ending = Finish(pid, limit);
    // Any ending other than a normal exit becomes -1, so a timeout and a death by signal look the
    // same to callers.
    return ending.exited ? ending.code : -1;
}

pid_t StartSimulator(const std::string& link, const std::vector<std::string>& extra,
                     const std::string& output) {
    std::vector<std::string> args = {std::string(MODEMDIAG_BINARY_DIR) + "/modemsim", "--dut",
                                     link};
    args.insert(args.end(), extra.begin(), extra.end());
    const pid_t modem = Spawn(args, output);
    if (modem <= 0) return -1;
    // Polls for the link up to 100 times at 50 ms, which gives the five seconds the header
    // promises.
    for (int i = 0; i < 100 && !std::filesystem::exists(link); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (std::filesystem::exists(link)) return modem;
    // The simulator is stopped rather than left running when its link never appeared, so no stray
    // process outlives the test.
    kill(modem, SIGTERM);
    WaitFor(modem, std::chrono::seconds(10));
    return -1;
}

std::vector<std::string> RunOnLink(const std::string& link, const std::string& home) {
    return {std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag",
            "run",
            "--map",
            "COM1=" + link,
            "--port",
            "COM1",
            "--number",
            "0123456789",
            "--home",
            home};
}

SimulatorRun RunAgainstSimulator(const std::string& home, const std::vector<std::string>& extra) {
    SimulatorRun run;
    const std::string link = home + "/dut";
    const pid_t modem = StartSimulator(link, extra, home + "/modemsim.out");
    // `started` stays false here and `output` carries the simulator's own output, so a test can
    // show why it did not come up.
    if (modem <= 0) {
        run.output = FileText(home + "/modemsim.out");
        return run;
    }
    run.started = true;
    const pid_t program = Spawn(RunOnLink(link, home), home + "/run.out");
    // When Spawn fails, status keeps its -1 default, the same value as a timeout.
    if (program > 0) run.status = WaitFor(program, std::chrono::seconds(120));
    kill(modem, SIGTERM);
    WaitFor(modem, std::chrono::seconds(10));
    run.output = FileText(home + "/run.out");
    return run;
}

std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Only all-digit entries in /proc are processes; names such as "self" or "cpuinfo" are
        // skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The command name in parentheses may itself hold spaces or ')', so the fields are read
        // after the last ')'. close + 2 skips ") ", leaving the state and then the parent pid:
        // "123 (a b) S 45 ..." gives state S and ppid 45.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        fields >> state >> ppid;
        if (ppid == parent) children.push_back(std::stoi(name));
    }
    return children;
}

std::vector<std::string> LockFilesOf(pid_t pid) {
    std::vector<std::string> held;
    for (const char* folder : {"/var/lock", "/run/lock", "/tmp", "/var/tmp"}) {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
            // rfind with position 0 only matches at the start, so this keeps names that begin with
            // "LCK..".
            if (entry.path().filename().string().rfind("LCK..", 0) != 0) continue;
            std::istringstream text(FileText(entry.path()));
            long holder = 0;
            // The file's text must begin with the holder's pid in decimal. An unreadable file
            // gives empty text, the extraction fails, and the file is not counted.
            if (text >> holder && holder == pid) held.push_back(entry.path());
        }
    }
    return held;
}

}  // namespace modemdiag::testing_support
