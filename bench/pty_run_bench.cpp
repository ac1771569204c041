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

#include "bench/virtual_run.h"
#include "sim/pty/poll_loop.h"
#include "sim/pty/pty_port.h"

extern char** environ;

namespace {

using namespace modemdiag;
using SteadyClock = std::chrono::steady_clock;

volatile std::sig_atomic_t child_done = 0;
void OnChild(int) { child_done = 1; }

// Names each command of a run by its text and, from its second sending on, its count:
// "AT+CREG?", "AT+CREG? #2".
class CommandNames {
public:
    void NewRun() { counts_.clear(); }
    std::string Next(const std::string& command) {
        std::string name = command.substr(0, command.size() - 1);  // without its CR
        const int count = ++counts_[name];
        if (count > 1) name += " #" + std::to_string(count);
        return name;
    }

private:
    std::map<std::string, int> counts_;
};

// Cuts what the program sends into command lines, each ending at its CR.
class CommandSplitter {
public:
    void NewRun() { pending_.clear(); }
    template <typename OnCommand>
    void Take(const std::string& bytes, OnCommand&& on_command) {
        pending_ += bytes;
        for (auto end = pending_.find('\r'); end != std::string::npos; end = pending_.find('\r')) {
            on_command(pending_.substr(0, end + 1));
            pending_.erase(0, end + 1);
        }
    }

private:
    std::string pending_;
};

// In virtual time: the commands that reach the modem at the very moment its last write went
// out are the ones the program sends in answer to a reply, not on a timer.
class ReplyTriggered : public bench::LineObserver {
public:
    void ModemWrote(std::string_view, Millis now) override {
        last_write_ = now;
        wrote_since_command_ = true;
    }
    void ModemReceived(const std::string& bytes, Millis now) override {
        splitter_.Take(bytes, [&](const std::string& command) {
            const std::string name = names_.Next(command);
            if (wrote_since_command_ && now == last_write_ && commands.insert(name).second)
                in_order.push_back(name);
            wrote_since_command_ = false;
        });
    }

    std::set<std::string> commands;
    std::vector<std::string> in_order;  // as the run sends them

private:
    CommandSplitter splitter_;
    CommandNames names_;
    Millis last_write_{-1};
    bool wrote_since_command_ = false;
};

// Timestamps what crosses the modem's end in real time: replies out, commands in.
class TimedLine : public sim::ModemLine {
public:
    TimedLine(sim::ModemLine& inner, const std::set<std::string>& reply_triggered)
        : inner_(inner), reply_triggered_(reply_triggered) {}
    void Write(std::string_view bytes) override {
        inner_.Write(bytes);
        last_write_ = SteadyClock::now();
    }
    void SetReceiver(std::function<void(std::string)> on_receive) override {
        inner_.SetReceiver([this, on_receive](std::string bytes) {
            const auto now = SteadyClock::now();
            if (!first_seen_) {
                first_seen_ = true;
                startup_ms.push_back(
                    std::chrono::duration<double, std::milli>(now - run_start_).count());
            }
            splitter_.Take(bytes, [&](const std::string& command) {
                const std::string name = names_.Next(command);
                if (reply_triggered_.count(name) == 0) return;
                latencies_us[name].push_back(
                    std::chrono::duration<double, std::micro>(now - last_write_).count());
            });
            on_receive(std::move(bytes));
        });
    }
    int ProgramRate() const override { return inner_.ProgramRate(); }
    void SetCarrier(bool on) override { inner_.SetCarrier(on); }
    void NewRun(SteadyClock::time_point start) {
        splitter_.NewRun();
        names_.NewRun();
        run_start_ = start;
        first_seen_ = false;
    }

    std::map<std::string, std::vector<double>> latencies_us;  // by command
    std::vector<double> startup_ms;                           // to the first byte of a command

private:
    sim::ModemLine& inner_;
    const std::set<std::string>& reply_triggered_;
    SteadyClock::time_point last_write_ = SteadyClock::now();
    SteadyClock::time_point run_start_ = SteadyClock::now();
    bool first_seen_ = false;
    CommandSplitter splitter_;
    CommandNames names_;
};

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index =
        static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

void PrintSpread(const std::string& name, const std::vector<double>& values, const char* unit) {
    std::printf("%s_samples %zu\n", name.c_str(), values.size());
    std::printf("%s_p50 %.0f %s\n", name.c_str(), Percentile(values, 0.5), unit);
    std::printf("%s_p99 %.0f %s\n", name.c_str(), Percentile(values, 0.99), unit);
    std::printf("%s_max %.0f %s\n", name.c_str(), Percentile(values, 1.0), unit);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    testing_support::TempHome home;
    std::filesystem::copy_file(std::string(MODEMDIAG_SOURCE_DIR) + "/data/LogSet/Set0.txt",
                               home.path() + "/LogSet/Set0.txt",
                               std::filesystem::copy_options::overwrite_existing);
    ReplyTriggered reply_triggered;
    const long virtual_ms = bench::VirtualPassingRun(home, &reply_triggered);
    if (virtual_ms < 0) {
        std::fprintf(stderr, "the run in virtual time did not pass\n");
        return 1;
    }
    const double floor_s = static_cast<double>(virtual_ms) / 1000.0;
    std::signal(SIGCHLD, OnChild);

    sim::PollLoop loop;
    const std::string link = home.path() + "/dut";
    sim::PtyPort pty(loop, link);
    TimedLine timed(pty, reply_triggered.commands);
    sim::Modem modem(loop, timed, bench::PassingScenario());
    const std::string program = std::string(MODEMDIAG_BINARY_DIR) + "/modemdiag";
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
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
        ratios.push_back(wall / floor_s);
    }
    std::vector<double> all_latencies;
    for (const auto& [name, values] : timed.latencies_us)
        all_latencies.insert(all_latencies.end(), values.begin(), values.end());

    std::printf("timer_floor %.3f s\n", floor_s);
    std::printf("wall_over_floor_median %.4f x\n", Percentile(ratios, 0.5));
    std::printf("wall_over_floor_worst %.4f x\n", Percentile(ratios, 1.0));
    PrintSpread("startup_to_first_command", timed.startup_ms, "ms");
    PrintSpread("reply_to_next_command", all_latencies, "us");
    for (const std::string& name : reply_triggered.in_order) {
        PrintSpread("reply_to_next_command{" + name + "}", timed.latencies_us[name], "us");
    }
    return 0;
}
