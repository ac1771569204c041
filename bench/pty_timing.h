// Timing what crosses a simulated modem's pseudo-terminal in real time, for the benchmarks that
// run the real program against it: the commands the program sends in answer to a reply (found
// in virtual time), and how long after the reply each comes.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/virtual_run.h"
#include "sim/modem_line.h"

namespace modemdiag::bench {

using SteadyClock = std::chrono::steady_clock;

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
    bool BetweenCommands() const { return pending_.empty(); }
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

// In virtual time: the commands the program writes at the very moment the modem's last write
// went out are the ones it sends in answer to a reply, not on a timer.
class ReplyTriggered : public LineObserver {
public:
    void ModemWrote(std::string_view, Millis now) override {
        last_write_ = now;
        wrote_since_command_ = true;
    }
    void ProgramWrote(std::string_view bytes, Millis now) override {
        splitter_.Take(std::string(bytes), [&](const std::string& command) {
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
        // Stamped before the write: the write wakes the program, which may take the processor
        // before this process stamps anything after it.
        last_write_ = SteadyClock::now();
        inner_.Write(bytes);
    }
    void SetReceiver(std::function<void(std::string)> on_receive) override {
        inner_.SetReceiver([this, on_receive](std::string bytes) {
            const auto now = SteadyClock::now();
            if (!first_seen_) {
                first_seen_ = true;
                startup_ms.push_back(
                    std::chrono::duration<double, std::milli>(now - run_start_).count());
            }
            // A command may come in pieces, and the modem echoes each: the time runs from the
            // modem's last write before the command's first byte to that byte.
            if (splitter_.BetweenCommands()) {
                command_started_ = now;
                reply_written_ = last_write_;
            }
            splitter_.Take(bytes, [&](const std::string& command) {
                const std::string name = names_.Next(command);
                if (reply_triggered_.count(name) != 0) {
                    latencies_us[name].push_back(
                        std::chrono::duration<double, std::micro>(command_started_ - reply_written_)
                            .count());
                }
                command_started_ = now;  // the next command, if any, started in this read
                reply_written_ = last_write_;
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
    SteadyClock::time_point command_started_ = SteadyClock::now();
    SteadyClock::time_point reply_written_ = SteadyClock::now();
    bool first_seen_ = false;
    CommandSplitter splitter_;
    CommandNames names_;
};

inline double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index =
        static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

inline void PrintSpread(const std::string& name, const std::vector<double>& values,
                        const char* unit) {
    std::printf("%s_samples %zu\n", name.c_str(), values.size());
    std::printf("%s_p50 %.0f %s\n", name.c_str(), Percentile(values, 0.5), unit);
    std::printf("%s_p99 %.0f %s\n", name.c_str(), Percentile(values, 0.99), unit);
    std::printf("%s_max %.0f %s\n", name.c_str(), Percentile(values, 1.0), unit);
}

}  // namespace modemdiag::bench
