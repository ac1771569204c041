// A station: each modem tested as it is plugged in. Devices are looked at on the loop's timer;
// each that settles with a number gets a run of its own on a fresh engine, so nothing of an
// earlier run of the same port reaches it. What it sees and does is told through its hooks, for
// the terminal's output or a window to show; it prints nothing itself.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/modemdiag/console_dialogs.h"
#include "app/modemdiag/db_target.h"
#include "app/modemdiag/options.h"
#include "app/modemdiag/program.h"
#include "app/modemdiag/report_run.h"
#include "line/device_watch.h"
#include "line/line_rows.h"

namespace modemdiag::app {

// One run of one port, from its start to its report.
struct StationRun {
    std::string path;  // the device as watched
    std::string com;   // its COM name for the run
    ConsoleDialogs dialogs;
    modTest* engine = nullptr;
    std::unique_ptr<LineDutWatch> watch;
    std::string started;  // local time, ISO 8601
    std::string run_id;   // the fleet database's key of the run
};

// A run over, as the summary keeps it once its engine has gone.
struct StationResult {
    LineRow row;
    RunRecord record;
};

class Station {
public:
    struct Hooks {
        // A device seen coming, settling without a number, or going.
        std::function<void(const std::string& com, const std::string& path, WatchDecision::Kind)>
            seen;
        // A device that cannot be tested as the options are, with the reason in one line.
        std::function<void(const std::string& com, const std::string& problem)> refused;
        // A run has begun: its engine is there to be watched until `ended`.
        std::function<void(StationRun&)> started;
        // A run is over: its report, the diagnoses the operator reads, and one line for each
        // file or delivery that failed; its engine goes after this.
        std::function<void(StationRun&, const RunReport&, const std::vector<diagnosis::Diagnosis>&,
                           const std::vector<std::string>& problems)>
            ended;
        // A row changed.
        std::function<void()> changed;
    };

    // Watches `watch_dir`'s links, or the machine's serial devices when it is empty; every run
    // takes `options` with its own port and number. `db` is where each run is sent as it ends.
    Station(Program& program, Options options, DbTarget db, Hooks hooks);
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Looks at the devices every `period`; the first look at once.
    void Start(std::chrono::milliseconds period);
    // One look: ended runs reported, then devices come and gone, runs started.
    void Look();
    // Ended runs reported, their engines gone; nothing looked at on the machine.
    void Reap();
    // Every running run stopped as "Stop Test" answered Yes; no run starts after it.
    void Stop();
    // Whether no run is under way.
    bool Idle() const { return runs_.empty(); }
    // The rows to show: each port's run under way or last run, in the order first seen.
    std::vector<const LineRow*> Rows() const;
    const std::vector<StationResult>& results() const { return results_; }

private:
    std::vector<SeenDevice> Devices() const;
    void LookAtDevices(std::chrono::milliseconds now);
    std::string ComOf(const std::string& path);
    void StartRun(const std::string& path);
    void EndRun(std::unique_ptr<StationRun> run);
    std::string JsonPath(const StationRun& run) const;

    Program& program_;
    Options options_;
    DbTarget db_;
    Hooks hooks_;
    DeviceWatch watch_;
    std::unique_ptr<Timer> timer_;
    std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<StationRun>> runs_;  // under way
    std::vector<StationResult> results_;             // over, in the order they ended
    std::vector<std::string> ports_;                 // COM names in the order first seen
    std::map<std::string, LineRow> last_rows_;       // by COM name, of the last run over
    std::map<std::string, std::string> coms_;        // path -> COM name
    bool stopping_ = false;
};

// The time in a report's name: "20261214043210" of "2026-12-14T04:32:10+01:00".
std::string CompactTime(const std::string& iso_time);

}  // namespace modemdiag::app
