// CPU time of whole passing runs in virtual time: the engine and the simulated modem together,
// from "Start Test" to the written log.
#include <sys/resource.h>

#include <cstdio>
#include <memory>

#include "bench/virtual_run.h"

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    modemdiag::testing_support::TempHome home;
    home.WriteLines("LogSet/Set0.txt", {"ATI", "AT+CGMR", "AT+CSQ", "AT+CREG?", "AT&V"});
    long virtual_ms =
        modemdiag::bench::VirtualPassingRun(home);  // warm-up, and the run's length in virtual time
    if (virtual_ms < 0) {
        std::fprintf(stderr, "the run did not pass\n");
        return 1;
    }
    const double start = CpuSeconds();
    for (int i = 0; i < runs; ++i) {
        if (modemdiag::bench::VirtualPassingRun(home) < 0) return 1;
    }
    const double per_run_us = (CpuSeconds() - start) / runs * 1e6;
    std::printf("virtual_run_length %ld ms\n", virtual_ms);
    std::printf("cpu_per_passing_run %.1f us\n", per_run_us);
    std::printf("simulated_seconds_per_cpu_second %.0f x\n",
                static_cast<double>(virtual_ms) / 1000.0 / (per_run_us / 1e6));
    return 0;
}
