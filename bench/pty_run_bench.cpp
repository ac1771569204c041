// Real-time passing runs of the program against the simulated modem on a pseudo-terminal:
// wall time against the floor the timers impose (the same run's length in virtual time), and
// the time from the modem's reply to the program's next command on the wire.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bench/virtual_run.h"
#include "sim/memory_modem_line.h"
#include "sim/pty/poll_loop.h"
#include "sim/pty/pty_port.h"

extern char** environ;

namespace {

using namespace modemdiag;
using SteadyClock = std::chrono::steady_clock;

volatile std::sig_atomic_t child_done = 0;
void OnChild(int) { child_done = 1; }

// The commands the engine sends as soon as a reply has judged a step.
const std::vector<std::string> kReactive = {"AT+CGMI;+CGMM;+CGMR;+CGSN\r", "AT+CPIN?\r",
                                            "AT+COPS=0,0\r",
                                            "AT+CGSMS=3;+CMGF=1;+CNMI=2,2,0,0,0\r"};

// Timestamps what crosses the modem's end: replies out, commands in.
class TimedLine : public sim::ModemLine {
public:
    explicit TimedLine(sim::ModemLine& inner) : inner_(inner) {}
    void Write(std::string_view bytes) override {
        inner_.Write(bytes);
        last_write_ = SteadyClock::now();
    }
    void SetReceiver(std::function<void(std::string)> on_receive) override {
        inner_.SetReceiver([this, on_receive](std::string bytes) {
            pending_ += bytes;
            for (auto end = pending_.find('\r'); end != std::string::npos;
                 end = pending_.find('\r')) {
                const std::string command = pending_.substr(0, end + 1);
                pending_.erase(0, end + 1);
                if (std::find(kReactive.begin(), kReactive.end(), command) != kReactive.end() &&
                    seen_.insert(command).second) {
                    latencies_us.push_back(
                        std::chrono::duration<double, std::micro>(SteadyClock::now() - last_write_)
                            .count());
                }
            }
            on_receive(std::move(bytes));
        });
    }
    int ProgramRate() const override { return inner_.ProgramRate(); }
    void SetCarrier(bool on) override { inner_.SetCarrier(on); }
    void NewRun() {
        seen_.clear();
        pending_.clear();
    }

    std::vector<double> latencies_us;

private:
    sim::ModemLine& inner_;
    SteadyClock::time_point last_write_ = SteadyClock::now();
    std::string pending_;
    std::set<std::string> seen_;
};

// The same run in virtual time: what the timers and the modem's own delays allow at best.
double FloorSeconds(const testing_support::TempHome& home) {
    const long virtual_ms = bench::VirtualPassingRun(home);
    return virtual_ms < 0 ? -1 : static_cast<double>(virtual_ms) / 1000.0;
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index =
        static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    testing_support::TempHome home;
    std::filesystem::copy_file(std::string(MODEMDIAG_SOURCE_DIR) + "/data/LogSet/Set0.txt",
                               home.path() + "/LogSet/Set0.txt",
                               std::filesystem::copy_options::overwrite_existing);
    const double floor_s = FloorSeconds(home);
    if (floor_s < 0) {
        std::fprintf(stderr, "the run in virtual time did not pass\n");
        return 1;
    }
    std::signal(SIGCHLD, OnChild);

    sim::PollLoop loop;
    const std::string link = home.path() + "/dut";
    sim::PtyPort pty(loop, link);
    TimedLine timed(pty);
    sim::Modem modem(loop, timed, bench::PassingScenario());
    const std::string program = std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag";
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        timed.NewRun();
        std::vector<std::string> args = {program,  "run",      "--map",    "COM1=" + link,
                                         "--port", "COM1",     "--number", "0123456789",
                                         "--home", home.path()};
        std::vector<char*> argv_c;
        for (std::string& arg : args) argv_c.push_back(arg.data());
        argv_c.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        child_done = 0;
        const auto start = SteadyClock::now();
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
        ratios.push_back(wall / floor_s);
    }
    std::printf("timer_floor %.3f s\n", floor_s);
    std::printf("wall_over_floor_median %.4f x\n", Percentile(ratios, 0.5));
    std::printf("wall_over_floor_worst %.4f x\n", Percentile(ratios, 1.0));
    std::printf("reply_to_next_command_median %.0f us\n", Percentile(timed.latencies_us, 0.5));
    std::printf("reply_to_next_command_p99 %.0f us\n", Percentile(timed.latencies_us, 0.99));
    std::printf("latency_samples %zu\n", timed.latencies_us.size());
    return 0;
}
