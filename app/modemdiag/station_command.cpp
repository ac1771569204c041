/*
 * Runs the line command's watch mode. It checks the options, reads the numbers file, and builds
 * the shared program and database target. It then gives a Station hooks that turn each device
 * event (seen, refused, started, ended, changed) into a note or redraw on a StationJob. The job
 * shows notes under a live table redrawn in place when stdout allows it, and as plain prefixed
 * lines otherwise. Attach must come before the driver runs the job, because Look, Stop and Finish
 * use the station without a null check. Look reports done only after Stop once the station is
 * idle, and Finish prints the summary and picks the exit status.
 */
#include "app/modemdiag/station_command.h"

#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "app/headless/line_table.h"
#include "app/headless/live_display.h"
#include "app/headless/run_report.h"
#include "app/headless/terminal.h"
#include "app/modemdiag/db_target.h"
#include "app/modemdiag/line_setup.h"
#include "app/modemdiag/program.h"
#include "app/modemdiag/qt_job_loop.h"
#include "app/modemdiag/station.h"
#include "serial/port_holder.h"

namespace modemdiag::app {

namespace {

// Prefix of every message this command writes to stderr.
constexpr const char* kName = "modemdiag line";
// How often the station looks at the devices.
constexpr std::chrono::milliseconds kLookEvery{100};
// The station's last notes shown under the live table.
constexpr std::size_t kNotesShown = 6;

// Returns 3, the status for invalid input, after naming the problem on stderr.
int Refuse(const std::string& problem) {
    std::fprintf(stderr, "%s: %s\n", kName, problem.c_str());
    return 3;
}

// The station's output: a live table with its latest notes on a terminal, plain lines each
// prefixed with the port otherwise.
class StationJob : public HeadlessJob {
public:
    // `live` picks the output mode once for the whole run; the frame always draws onto stdout.
    explicit StationJob(bool live) : live_(live), frame_(stdout) {}

    // Must be called before the driver starts, since Look, Stop and Finish dereference station_
    // unchecked.
    void Attach(Station& station) { station_ = &station; }

    // In plain mode the line is printed and flushed at once, so a pipe sees it as it happens. In
    // live mode only the last kNotesShown notes are kept: with 6 kept, a seventh note pushes out
    // the oldest before the redraw.
    void Note(const std::string& line) {
        if (!live_) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
            return;
        }
        notes_.push_back(line);
        if (notes_.size() > kNotesShown) notes_.pop_front();
        Draw();
    }

    // Rebuilds the whole frame each time: table rows fitted to the current terminal width, then
    // each kept note cut to that width. Nothing is drawn in plain mode or before Attach.
    void Draw() {
        if (!live_ || station_ == nullptr) return;
        const int columns = TerminalColumns(STDOUT_FILENO);
        std::vector<std::string> lines = LineTableLines(station_->Rows(), columns);
        for (const std::string& note : notes_) lines.push_back(FitLine(note, columns));
        frame_.Draw(std::move(lines), columns);
    }

    // Only in plain mode: a RunWatch on the run's engine prints each event prefixed with "COM: ".
    // It is keyed by the run's address so Unwatch can find it; in live mode the table shows the
    // run instead.
    void Watch(StationRun& run) {
        if (live_) return;
        lines_[&run] = std::make_unique<RunWatch>(*run.engine,
                                                  [prefix = run.com + ": "](const RunEvent& event) {
                                                      PrintRunEvent(stdout, event, prefix);
                                                  });
    }
    // Erasing destroys the RunWatch, ending its printing; a run never watched (live mode) erases
    // nothing.
    void Unwatch(StationRun& run) { lines_.erase(&run); }

    // Reaps finished runs and redraws each time the driver asks. It returns true only once Stop
    // has been called and the station is idle, so runs in progress still end and write their logs.
    bool Look() override {
        station_->Reap();
        Draw();
        return stopped_ && station_->Idle();
    }
    // Only flags the stop and passes it on; the loop keeps going until Look sees the station idle.
    void Stop() override {
        std::fprintf(stderr, "%s: stopping: every DUT's log is being written\n", kName);
        stopped_ = true;
        station_->Stop();
    }
    // One final draw, then the station's results are split into parallel row and record pointer
    // lists. One result prints "1 run" and two print "2 runs", followed by the line summary.
    int Finish() override {
        Draw();
        std::vector<const LineRow*> rows;
        std::vector<const RunRecord*> records;
        for (const StationResult& result : station_->results()) {
            rows.push_back(&result.row);
            records.push_back(&result.record);
        }
        std::printf("\n%zu run%s\n%s", rows.size(), rows.size() == 1 ? "" : "s",
                    LineSummary(rows).c_str());
        std::fflush(stdout);
        return LineExitStatus(records);
    }

private:
    bool live_;
    InPlaceFrame frame_;
    Station* station_ = nullptr;
    std::deque<std::string> notes_;
    // Plain-mode event printers of runs in progress, one per run.
    std::map<const StationRun*, std::unique_ptr<RunWatch>> lines_;
    bool stopped_ = false;
};

// For example, Named("COM3", "/dev/x") gives "COM3 (/dev/x)".
std::string Named(const std::string& com, const std::string& path) {
    return com + " (" + path + ")";
}

}  // namespace

// Every check comes before any device is watched, and each refusal returns 3. Options of a fixed
// line, demo mode and JUnit output are rejected because a station tests modems as they appear.
int RunStationCommand(HeadlessDriver& driver, const Options& options) {
    if (!options.line_ports.empty() || options.line_all) {
        return Refuse("--watch tests the modems as they come: --port and --all do not apply");
    }
    if (options.demo) return Refuse("--watch watches real devices: --demo does not apply");
    if (!options.junit.empty()) {
        return Refuse("--junit is for a fixed line: a station's runs go to --json or --db");
    }
    if (options.numbers.empty()) {
        return Refuse("--watch needs --numbers: a modem is tested with the number of its SIM");
    }
    // An empty --watch-dir means the default places named in the start-up message.
    if (!options.watch_dir.empty() && !std::filesystem::is_directory(options.watch_dir)) {
        return Refuse("--watch-dir " + options.watch_dir + ": not a folder");
    }
    // --json must already be a folder, since each run writes its own report there.
    if (!options.json.empty() && !std::filesystem::is_directory(options.json)) {
        return Refuse("--json " + options.json + ": not a folder (one report per run goes there)");
    }
    if (options.gprs && options.apn.empty()) {
        return Refuse("--apn is missing: the access point name of the GPRS test");
    }
    std::string error;
    std::vector<NumberEntry> numbers;
    // The numbers file, program and database target must all load before the station exists; any
    // error text is passed to Refuse.
    if (!ReadNumbersFile(options.numbers, &numbers, &error)) return Refuse(error);
    Program program;
    if (!program.BuildShared(options, 0, &error)) return Refuse(error);
    DbTarget db;
    if (!ResolveDbTarget(options.db, program.home(), &db, &error)) return Refuse(error);

    // Same test as the resize redraw below, so the table and its redraws go together.
    StationJob job(DrawsInPlace(STDOUT_FILENO));
    Station::Hooks hooks;
    // Any decision other than kNoNumber or kGone is reported as plugged in.
    hooks.seen = [&](const std::string& com, const std::string& path, WatchDecision::Kind kind) {
        switch (kind) {
            case WatchDecision::Kind::kNoNumber:
                job.Note(Named(com, path) + ": no number in " + options.numbers + ": not tested");
                break;
            case WatchDecision::Kind::kGone:
                job.Note(Named(com, path) + ": removed");
                break;
            default:
                job.Note(Named(com, path) + ": plugged in");
                break;
        }
    };
    hooks.refused = [&](const std::string& com, const std::string& problem) {
        job.Note(com + ": not tested: " + problem);
    };
    // The note shows the number from the run's form, then any warning about the device, and then
    // plain mode starts printing the run's events.
    hooks.started = [&](StationRun& run) {
        job.Note(Named(run.com, run.path) + ": testing " + run.engine->form.txtCSD.Text);
        if (const std::string warning = ModemManagerWarning(program.DeviceOf(run.com));
            !warning.empty()) {
            job.Note(run.com + ": warning: " + warning);
        }
        job.Watch(run);
    };
    // Unwatch comes first so no more events are printed for this run. Each diagnosis gives a "why"
    // note (with its code when it has one) and a "try" note; problems go to stderr rather than the
    // notes. The last note reads, for example, "COM3: <state>, log <path>: remove the modem".
    hooks.ended = [&](StationRun& run, const RunReport& report,
                      const std::vector<diagnosis::Diagnosis>& diagnoses,
                      const std::vector<std::string>& problems) {
        job.Unwatch(run);
        const std::string prefix = run.com + ": ";
        for (const diagnosis::Diagnosis& d : diagnoses) {
            job.Note(prefix + (d.code.empty() ? "why: " : "why " + d.code + ": ") + d.cause);
            job.Note(prefix + "  try: " + d.action);
        }
        for (const std::string& line : problems)
            std::fprintf(stderr, "%s: %s\n", kName, line.c_str());
        const LineRow& row = run.watch->row();
        std::string line = prefix + StateText(row.state) +
                           (report.log_path.empty() ? "" : ", log " + report.log_path);
        if (row.remove_modem) line += ": remove the modem";
        job.Note(line);
    };
    hooks.changed = [&] { job.Draw(); };
    // The hooks capture job, program and options by reference. All of them are declared before the
    // station, so they outlive it.
    Station station(program, options, std::move(db), std::move(hooks));
    job.Attach(station);
    std::printf("watching %s for modems (Ctrl-C to stop)\n",
                options.watch_dir.empty() ? "/dev/serial/by-id and /dev/tty{USB,ACM}*"
                                          : options.watch_dir.c_str());
    std::fflush(stdout);
    std::optional<RedrawOnResize> redraw;
    // Only in live mode: a terminal resize redraws the table at the new width.
    if (DrawsInPlace(STDOUT_FILENO)) redraw.emplace([&] { job.Draw(); });
    // Started only after Attach and the hooks are in place, so no device event reaches a job
    // without its station.
    station.Start(kLookEvery);
    QtJobLoop loop;
    // The driver calls the job's Look, Stop and Finish through the Qt loop.
    return driver.Drive(loop, job);
}

}  // namespace modemdiag::app
