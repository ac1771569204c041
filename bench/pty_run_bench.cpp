// Real-time passing runs of the program against the simulated modem on a pseudo-terminal:
// wall time against the floor the timers impose (the same run's length in virtual time), the
// time from start-up to the first command, and the time from the modem's reply to each command
// the program sends in answer to a reply.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/pty_timing.h"
#include "bench/virtual_run.h"
#include "sim/pty/poll_loop.h"
#include "sim/pty/pty_port.h"

extern char** environ;

namespace {

using namespace modemdiag;
using bench::Percentile;
using bench::PrintSpread;
using bench::ReplyTriggered;
using bench::SteadyClock;
using bench::TimedLine;

volatile std::sig_atomic_t child_done = 0;
void OnChild(int) { child_done = 1; }

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    testing_support::TempHome home;
    std::filesystem::copy_file(std::string(MODEMDIAG_SOURCE_DIR) + "/data/LogSet/Set0.txt",
                               home.path() + "/LogSet/Set0.txt",
                               std::filesystem::copy_options::overwrite_existing);
    ReplyTriggered reply_triggered;
    // A run in virtual time yields the floor, its length in milliseconds, and fills
    // `reply_triggered` with the names of the commands sent in answer to a reply.
    const long virtual_ms = bench::VirtualPassingRun(home, &reply_triggered);
    if (virtual_ms < 0) {
        std::fprintf(stderr, "the run in virtual time did not pass\n");
        return 1;
    }
    const double floor_s = static_cast<double>(virtual_ms) / 1000.0;
    std::signal(SIGCHLD, OnChild);

    // One pseudo-terminal, timed line and modem serve every run in turn, so `timed` gathers
    // start-up times and latencies over all runs.
    sim::PollLoop loop;
    const std::string link = home.path() + "/dut";
    sim::PtyPort pty(loop, link);
    TimedLine timed(pty, reply_triggered.commands);
    sim::Modem modem(loop, timed, bench::PassingScenario());
    const std::string program = std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag";
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        // `--map` ties the name COM1 to the pseudo-terminal's link, and the number matches the
        // passing scenario's own number.
        std::vector<std::string> args = {program,  "run",      "--map",    "COM1=" + link,
                                         "--port", "COM1",     "--number", "0123456789",
                                         "--home", home.path()};
        std::vector<char*> argv_c;
        for (std::string& arg : args) argv_c.push_back(arg.data());
        argv_c.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Only stdout is silenced; the program's stderr still reaches this terminal.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // Cleared before the spawn so this run's exit is the one that ends `loop.Run`.
        child_done = 0;
        const auto start = SteadyClock::now();
        // Restarts command naming, so the second "AT+CREG?" of each run is again "AT+CREG? #2",
        // matching the names found in virtual time.
        timed.NewRun(start);
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv_c.data(), environ) != 0) {
            std::fprintf(stderr, "cannot start %s\n", program.c_str());
            return 1;
        }
        posix_spawn_file_actions_destroy(&actions);
        loop.Run(&child_done);
        int status = 0;
        waitpid(pid, &status, 0);
        const double wall = std::chrono::duration<double>(SteadyClock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "run %d did not pass\n", i);
            return 1;
        }
        // A run of 10.2 s against a 10.0 s floor adds 1.02.
        ratios.push_back(wall / floor_s);
    }
    std::vector<double> all_latencies;
    for (const auto& [name, values] : timed.latencies_us)
        all_latencies.insert(all_latencies.end(), values.begin(), values.end());

    std::printf("timer_floor %.3f s\n", floor_s);
    // With three runs the median picks index 1 of the sorted ratios, (0.5 × 2 + 0.5) truncated,
    // and the worst picks the last.
    std::printf("wall_over_floor_median %.4f x\n", Percentile(ratios, 0.5));
    std::printf("wall_over_floor_worst %.4f x\n", Percentile(ratios, 1.0));
    PrintSpread("startup_to_first_command", timed.startup_ms, "ms");
    PrintSpread("reply_to_next_command", all_latencies, "us");
    for (const std::string& name : reply_triggered.in_order) {
        // Commands are printed in the order the run sends them; indexing `latencies_us` adds an
        // empty entry for a command never timed, which prints 0 samples and zeros.
        PrintSpread("reply_to_next_command{" + name + "}", timed.latencies_us[name], "us");
    }
    return 0;
}
