// Real-time lines of DUTs: `modemdiag line` against N simulated modems on pseudo-terminals, all
// served by this process. For each N: the line's wall time over the timer floor of one run (every
// DUT's run is the same run, so the slowest bounds them all), the time from a modem's reply to the
// command the program sends in answer, over every DUT, the program's processor share over the run
// and in its quietest half seconds (every DUT waiting on a timer or its modem), and its peak
// memory.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/pty_timing.h"
#include "bench/virtual_run.h"
#include "sim/identity.h"
#include "sim/pty/poll_loop.h"
#include "sim/pty/pty_port.h"

extern char** environ;

namespace {

using namespace modemdiag;
using bench::Percentile;
using bench::SteadyClock;
using bench::TimedLine;

// Set only by the SIGCHLD handler, and `loop.Run` returns once it is nonzero, so the poll loop
// serves the modems exactly until the program has exited.
volatile std::sig_atomic_t child_done = 0;
void OnChild(int) { child_done = 1; }

// The processor time a process has had so far, in seconds; 0 once it is gone.
double CpuSeconds(pid_t pid) {
    // Reads `/proc/<pid>/stat`; once the process is gone the file cannot be read, `text` stays
    // empty, `rfind` finds nothing and the result is 0.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The process name in field 2 is in parentheses and may hold spaces, so fields are counted
    // from after the last ')' rather than by splitting the whole line.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    // Skipping ") " leaves the text starting at field 3, which is why the loop counter starts at
    // 3.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        // Fields 14 and 15 are user and system time in clock ticks; dividing by `_SC_CLK_TCK`
        // turns them into seconds, so 250 ticks at 100 per second give 2.5.
        if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// One line of `count` DUTs; false when it did not pass.
bool RunLine(int count, double floor_s, const bench::ReplyTriggered& reply_triggered) {
    testing_support::TempHome home;
    // Each line gets its own home holding the project's command set; `overwrite_existing` lets the
    // copy replace a file already at that path.
    std::filesystem::copy_file(std::string(MODEMDIAG_SOURCE_DIR) + "/data/LogSet/Set0.txt",
                               home.path() + "/LogSet/Set0.txt",
                               std::filesystem::copy_options::overwrite_existing);
    sim::PollLoop loop;
    // Each object is held by `unique_ptr` so its address stays fixed as the vectors grow: every
    // `TimedLine` refers to its port and every modem to its line.
    std::vector<std::unique_ptr<sim::PtyPort>> ports;
    std::vector<std::unique_ptr<TimedLine>> lines;
    std::vector<std::unique_ptr<sim::Modem>> modems;
    const std::string program = std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag";
    std::vector<std::string> args = {program, "line", "--home", home.path()};
    for (int k = 1; k <= count; ++k) {
        const std::string link = home.path() + "/modem-" + std::to_string(k);
        ports.push_back(std::make_unique<sim::PtyPort>(loop, link));
        lines.push_back(std::make_unique<TimedLine>(*ports.back(), reply_triggered.commands));
        sim::Scenario scenario = bench::PassingScenario();
        // Each DUT gets its own IMEI from its index, so the DUTs of one line are told apart.
        scenario.imei = sim::LineImei(k);
        modems.push_back(std::make_unique<sim::Modem>(loop, *lines.back(), scenario));
        args.push_back("--port");
        // With two DUTs the arguments end `--port H/modem-1=0123456789 --port
        // H/modem-2=0123456789`, the number being the passing scenario's own number.
        args.push_back(link + "=" + scenario.own_number);
    }
    std::vector<char*> argv_c;
    // The `char*` pointers point into `args`, which must outlive the spawn; the list ends with the
    // null pointer `posix_spawn` expects.
    for (std::string& arg : args) argv_c.push_back(arg.data());
    argv_c.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The program's stdout and stderr go to `/dev/null`, keeping this process's printed figures
    // apart from its output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Cleared before the spawn, so an exit signal from an earlier line cannot end this loop at
    // once, and a fast exit of this child is not overwritten.
    child_done = 0;
    const auto start = SteadyClock::now();
    // Every DUT's start-up and latency timing counts from this one moment, just before the program
    // starts.
    for (auto& line : lines) line->NewRun(start);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv_c.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", program.c_str());
        return false;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The processor share of each half second after start-up.
    std::vector<double> shares;
    double last_cpu = 0;
    auto last_at = SteadyClock::now();
    // Every half second: the share is the processor time gained since the last sample over the
    // real time since it; 0.01 s over 0.5 s gives 2%. Samples in the first two seconds, or with no
    // readable time, are skipped, but the baseline still moves on.
    auto sampler = loop.CreateTimer([&] {
        const double cpu = CpuSeconds(pid);
        const auto now = SteadyClock::now();
        const double span = std::chrono::duration<double>(now - last_at).count();
        if (cpu > 0 && now - start > std::chrono::seconds(2)) {
            shares.push_back(100.0 * (cpu - last_cpu) / span);
        }
        last_cpu = cpu;
        last_at = now;
    });
    sampler->SetInterval(Millis{500});
    sampler->SetEnabled(true);
    // Serves every pseudo-terminal, modem and the sampler until the child-exit flag is set.
    loop.Run(&child_done);
    int status = 0;
    rusage usage{};
    // `wait4` reaps the child and returns its own resource use: the whole line's processor time
    // and its peak resident memory, in kilobytes on Linux.
    wait4(pid, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(SteadyClock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the line of %d did not pass (status %d)\n", count, status);
        return false;
    }
    std::vector<double> latencies;
    // Latencies are pooled over every DUT, both in total and by command name, so one slow DUT
    // shows in the p99 and max.
    std::map<std::string, std::vector<double>> by_command;
    for (const auto& line : lines) {
        for (const auto& [name, values] : line->latencies_us) {
            latencies.insert(latencies.end(), values.begin(), values.end());
            by_command[name].insert(by_command[name].end(), values.begin(), values.end());
        }
    }
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const std::string n = "{duts=" + std::to_string(count) + "}";
    // With a floor of 12.5 s and a wall time of 13.0 s this prints 1.0400 x.
    std::printf("wall_over_floor%s %.4f x\n", n.c_str(), wall / floor_s);
    std::printf("reply_to_next_command_samples%s %zu\n", n.c_str(), latencies.size());
    std::printf("reply_to_next_command_p50%s %.0f us\n", n.c_str(), Percentile(latencies, 0.5));
    std::printf("reply_to_next_command_p99%s %.0f us\n", n.c_str(), Percentile(latencies, 0.99));
    std::printf("reply_to_next_command_max%s %.0f us\n", n.c_str(), Percentile(latencies, 1.0));
    for (const auto& [name, values] : by_command) {
        std::printf("reply_to_next_command_p99{duts=%d,%s} %.0f us\n", count, name.c_str(),
                    Percentile(values, 0.99));
    }
    std::printf("cpu_share_whole_line%s %.2f %%\n", n.c_str(), 100.0 * cpu / wall);
    // The 10th percentile of the half-second shares stands for the quietest spans; with no
    // samples, for a line ending within about 2.5 s, `Percentile` gives 0.
    std::printf("cpu_share_quietest_half_seconds_p10%s %.2f %%\n", n.c_str(),
                Percentile(shares, 0.1));
    std::printf("cpu_share_half_seconds_median%s %.2f %%\n", n.c_str(), Percentile(shares, 0.5));
    std::printf("peak_memory%s %.1f MB\n", n.c_str(),
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    // Flushed so each line's figures are written out before the next, longer line starts.
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    // With no arguments, lines of 1 and then 16 DUTs.
    if (counts.empty()) counts = {1, 16};
    testing_support::TempHome home;
    std::filesystem::copy_file(std::string(MODEMDIAG_SOURCE_DIR) + "/data/LogSet/Set0.txt",
                               home.path() + "/LogSet/Set0.txt",
                               std::filesystem::copy_options::overwrite_existing);
    bench::ReplyTriggered reply_triggered;
    // One run in virtual time gives both the timer floor and the set of reply-triggered command
    // names that every line's `TimedLine` looks up.
    const long virtual_ms = bench::VirtualPassingRun(home, &reply_triggered);
    if (virtual_ms < 0) {
        std::fprintf(stderr, "the run in virtual time did not pass\n");
        return 1;
    }
    const double floor_s = static_cast<double>(virtual_ms) / 1000.0;
    std::printf("timer_floor %.3f s\n", floor_s);
    std::signal(SIGCHLD, OnChild);
    for (const int count : counts) {
        // A count below 1, including a non-numeric argument that `atoi` reads as 0, ends the
        // benchmark with failure, as does the first line that does not pass.
        if (count < 1 || !RunLine(count, floor_s, reply_triggered)) return 1;
    }
    return 0;
}
