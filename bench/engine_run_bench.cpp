// CPU time and allocations of whole passing runs in virtual time: the engine and the simulated
// modem together, from "Start Test" to the written log. The log goes to a memory file system
// when the machine has one, and, as a figure of its own, to the disk with its sync.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/virtual_run.h"

namespace {

// Every allocation of the program, counted by the replaced global operator new.
long allocations = 0;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figures {
    double cpu_per_run_us = 0;
    double wall_per_run_us = 0;
    double allocations_per_run = 0;      // from "Start Test" to the written log
    double allocations_per_set_up = 0;   // the engine, the modem and their ports, built anew
    double cpu_per_run_in_a_row_us = 0;  // runs back to back on one engine and modem
    double allocations_per_run_in_a_row = 0;
};

// Whole runs with the program's folder under `folder`; false when a run did not pass.
bool Measure(const std::string& folder, int runs, long* virtual_ms, Figures* figures) {
    ::setenv("TEST_TMPDIR", folder.c_str(), 1);  // where TempHome makes the program's folder
    modemdiag::testing_support::TempHome home;
    home.WriteLines("LogSet/Set0.txt", {"ATI", "AT+CGMR", "AT+CSQ", "AT+CREG?", "AT&V"});
    *virtual_ms = modemdiag::bench::VirtualPassingRun(home);  // warm-up, and the run's length
    if (*virtual_ms < 0) return false;
    long set_up = 0, in_run = 0;
    long mark = 0;
    const auto on_start = [&] {
        set_up += allocations - mark;
        mark = allocations;
    };
    const double start = CpuSeconds();
    const auto wall_start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) {
        mark = allocations;
        if (modemdiag::bench::VirtualPassingRun(home, nullptr, on_start) < 0) return false;
        in_run += allocations - mark;  // the tear-down frees, it does not allocate
    }
    figures->cpu_per_run_us = (CpuSeconds() - start) / runs * 1e6;
    figures->wall_per_run_us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - wall_start)
            .count() /
        runs;
    figures->allocations_per_run = static_cast<double>(in_run) / runs;
    figures->allocations_per_set_up = static_cast<double>(set_up) / runs;
    // Back to back on one program and one modem, as the window runs them.
    modemdiag::bench::VirtualBench bench(home, nullptr, modemdiag::bench::PassingScenario());
    if (bench.Run() < 0) return false;
    const long before = allocations;
    const double again = CpuSeconds();
    for (int i = 0; i < runs; ++i) {
        if (bench.Run() < 0) return false;
    }
    figures->cpu_per_run_in_a_row_us = (CpuSeconds() - again) / runs * 1e6;
    figures->allocations_per_run_in_a_row = static_cast<double>(allocations - before) / runs;
    return true;
}

// CPU per run whose settings query is 51 lines of AT+CMGL="ALL", over a SIM holding
// `stored` messages (five make an answer of about 600 bytes, none a bare OK).
double QueryRunCpu(const std::string& folder, int runs, int stored) {
    ::setenv("TEST_TMPDIR", folder.c_str(), 1);
    modemdiag::testing_support::TempHome home;
    home.WriteLines("LogSet/Set0.txt", std::vector<std::string>(51, "AT+CMGL=\"ALL\""));
    modemdiag::sim::Scenario scenario = modemdiag::bench::PassingScenario();
    scenario.stored_messages = stored;
    if (modemdiag::bench::VirtualPassingRun(home, nullptr, {}, scenario) < 0) return -1;
    const double start = CpuSeconds();
    for (int i = 0; i < runs; ++i) {
        if (modemdiag::bench::VirtualPassingRun(home, nullptr, {}, scenario) < 0) return -1;
    }
    return (CpuSeconds() - start) / runs * 1e6;
}

}  // namespace

// The compiler sees the replaced new and delete meet as malloc and free and takes them for a
// mismatch; they are the pair that matches.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++allocations;
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    const char* memory_folder = "/dev/shm/";
    const std::string disk_folder = std::string(MODEMDIAG_BINARY_DIR) + "/";
    const bool has_memory = std::filesystem::is_directory(memory_folder);
    long virtual_ms = 0;
    Figures memory{}, disk{};
    if ((has_memory && !Measure(memory_folder, runs, &virtual_ms, &memory)) ||
        !Measure(disk_folder, runs, &virtual_ms, &disk)) {
        std::fprintf(stderr, "the run did not pass\n");
        return 1;
    }
    std::printf("virtual_run_length %ld ms\n", virtual_ms);
    std::printf("runs_measured %d\n", runs);
    if (has_memory) {
        std::printf("cpu_per_passing_run_log_in_memory %.1f us\n", memory.cpu_per_run_us);
        std::printf("simulated_seconds_per_cpu_second %.0f x\n",
                    static_cast<double>(virtual_ms) / 1000.0 / (memory.cpu_per_run_us / 1e6));
    }
    std::printf("cpu_per_passing_run_log_on_disk_synced %.1f us\n", disk.cpu_per_run_us);
    std::printf("wall_per_passing_run_log_on_disk_synced %.1f us\n", disk.wall_per_run_us);
    const Figures& counted = has_memory ? memory : disk;
    std::printf("allocations_per_run %.0f\n", counted.allocations_per_run);
    std::printf("allocations_per_set_up %.0f\n", counted.allocations_per_set_up);
    std::printf("cpu_per_run_in_a_row_log_%s %.1f us\n",
                has_memory ? "in_memory" : "on_disk_synced", counted.cpu_per_run_in_a_row_us);
    std::printf("allocations_per_run_in_a_row %.0f\n", counted.allocations_per_run_in_a_row);
    // Receive handling is linear when long answers cost about what their bytes cost.
    const std::string folder = has_memory ? memory_folder : disk_folder;
    const double short_answers = QueryRunCpu(folder, runs, 0);
    const double long_answers = QueryRunCpu(folder, runs, 5);
    if (short_answers < 0 || long_answers < 0) {
        std::fprintf(stderr, "a settings-query run did not pass\n");
        return 1;
    }
    std::printf("cpu_per_run_query_51_one_line_answers %.1f us\n", short_answers);
    std::printf("cpu_per_run_query_51_answers_of_600_bytes %.1f us\n", long_answers);
    std::printf("long_over_short_answers %.2f x\n", long_answers / short_answers);
    return 0;
}
