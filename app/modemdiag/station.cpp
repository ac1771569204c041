#include "app/modemdiag/station.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/modemdiag/line_setup.h"
#include "app/modemdiag/report_output.h"
#include "app/modemdiag/run_delivery.h"
#include "app/modemdiag/run_outcome.h"
#include "engine/run_halted.h"
#include "gprs/gprs_commands.h"
#include "serial/watched_devices.h"
#include "store/run_store.h"
#include "store/stored_run.h"

namespace modemdiag::app {

namespace {

// A device is opened once it has been there this long: a by-id link comes a moment after its
// node, and a modem just powered takes a moment before it answers.
constexpr std::chrono::milliseconds kSettle{500};

int ComNumberOf(const std::string& com) {
    return com.starts_with("COM") ? std::atoi(com.c_str() + 3) : 0;
}

// Writes `text` to a file made new at `path`; false with `error` set. An earlier report is
// never there to be replaced: the name is new.
bool WriteNewFile(const std::string& path, const std::string& text, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot write the JSON report " + path + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool whole = done == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!whole) {
        ::unlink(path.c_str());
        *error = "cannot write the JSON report " + path;
    }
    return whole;
}

}  // namespace

std::string CompactTime(const std::string& iso_time) {
    std::string digits;
    for (const char c : iso_time.substr(0, 19)) {
        if (c >= '0' && c <= '9') digits += c;
    }
    return digits;
}

Station::Station(Program& program, Options options, DbTarget db, Hooks hooks)
    : program_(program),
      options_(std::move(options)),
      db_(std::move(db)),
      hooks_(std::move(hooks)),
      watch_(kSettle) {}

Station::~Station() {
    timer_.reset();
    for (auto& run : runs_) {
        run->watch.reset();
        program_.RemoveEngine(*run->engine);
    }
}

void Station::Start(std::chrono::milliseconds period) {
    timer_ = program_.loop().CreateTimer([this] { Look(); });
    timer_->SetInterval(period);
    timer_->SetEnabled(true);
    Look();
}

std::vector<SeenDevice> Station::Devices() const {
    return options_.watch_dir.empty() ? WatchedSerialDevices() : DevicesIn(options_.watch_dir);
}

std::string Station::ComOf(const std::string& path) {
    if (const auto it = coms_.find(path); it != coms_.end()) return it->second;
    std::string error;
    const std::string com = program_.ComNameOf("--watch", path, &error, kLastLineComNumber);
    if (com.empty()) return {};
    coms_[path] = com;
    if (std::find(ports_.begin(), ports_.end(), com) == ports_.end()) ports_.push_back(com);
    return com;
}

void Station::Look() {
    Reap();
    if (stopping_) return;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - epoch_);
    LookAtDevices(now);
}

void Station::Reap() {
    for (auto it = runs_.begin(); it != runs_.end();) {
        StationRun& run = **it;
        // A halted run would wait for ever for a click: nobody is there to be asked.
        if (!run.watch->ended() && RunHalted(*run.engine)) run.engine->StopTestConfirmed();
        if (!run.watch->ended()) {
            ++it;
            continue;
        }
        std::unique_ptr<StationRun> over = std::move(*it);
        it = runs_.erase(it);
        EndRun(std::move(over));
    }
}

void Station::LookAtDevices(std::chrono::milliseconds now) {
    std::vector<NumberEntry> numbers;
    bool numbers_read = false;
    const auto has_number = [&](const std::string& path) {
        if (!numbers_read && !options_.numbers.empty()) {
            // Read again at each plug: the operator may add a line while the station runs.
            std::string ignored;
            ReadNumbersFile(options_.numbers, &numbers, &ignored);
            numbers_read = true;
        }
        const std::string com = ComOf(path);
        return !com.empty() && !NumberOfWatched(numbers, program_, path, com).empty();
    };
    for (const WatchDecision& decision : watch_.Look(Devices(), now, has_number)) {
        if (decision.kind == WatchDecision::Kind::kSettled) {
            StartRun(decision.path);
        } else if (hooks_.seen) {
            hooks_.seen(ComOf(decision.path), decision.path, decision.kind);
        }
    }
}

void Station::StartRun(const std::string& path) {
    auto run = std::make_unique<StationRun>();
    run->path = path;
    run->com = ComOf(path);
    run->dialogs.prefix = run->com + ": ";
    modTest& engine = program_.AddEngine(run->dialogs, run->com);
    run->engine = &engine;
    Options own = options_;
    own.port = run->com;
    std::vector<NumberEntry> numbers;
    std::string error;
    ReadNumbersFile(options_.numbers, &numbers, &error);
    own.number = NumberOfWatched(numbers, program_, path, run->com);
    error.clear();
    if (!program_.Preset(engine, own, &error) || !(error = StartProblem(engine.form)).empty()) {
        // Not testable as it is: it waits to be removed like a tested modem.
        program_.RemoveEngine(engine);
        if (hooks_.refused) hooks_.refused(run->com, error);
        watch_.RunEnded(path);
        return;
    }
    // Each dial-up on a ppp unit of its port's own, so that each ping leaves by its own link.
    UseLineUnit(engine.hooks.gprs_commands, ComNumberOf(run->com));
    run->watch =
        std::make_unique<LineDutWatch>(engine, run->com, program_.DeviceOf(run->com), [this] {
            if (hooks_.changed) hooks_.changed();
        });
    run->started = LocalTimeNow();
    run->run_id = store::NewRunId();
    StationRun& started = *run;
    runs_.push_back(std::move(run));
    last_rows_.erase(started.com);
    if (hooks_.started) hooks_.started(started);
    started.engine->btnTest_Click();
}

void Station::EndRun(std::unique_ptr<StationRun> run) {
    const modTest& engine = *run->engine;
    RunReport report = EngineRunReport(engine, program_, run->started);
    report.line_port = run->com;
    const std::vector<diagnosis::Diagnosis> diagnoses =
        engine.record().log.written ? report.diagnoses
                                    : std::vector{UnreachableWhy(engine, program_)};
    std::vector<std::string> problems;
    if (!options_.json.empty()) {
        std::string error;
        if (!WriteNewFile(JsonPath(*run), JsonReport(report), &error)) problems.push_back(error);
    }
    if (!db_.url.empty()) {
        const store::Delivery delivery =
            SendFinishedRun(db_, run->run_id, report, engine.record(), engine.diagnoses());
        const std::string line = store::DeliveryLine(delivery, store::Outbox(db_.outbox));
        if (!line.empty()) problems.push_back(line);
    }
    if (watch_.RunEnded(run->path)) run->watch->AwaitRemoval();
    if (hooks_.ended) hooks_.ended(*run, report, diagnoses, problems);
    results_.push_back({run->watch->row(), engine.record()});
    last_rows_[run->com] = run->watch->row();
    run->watch.reset();
    program_.RemoveEngine(*run->engine);
    if (hooks_.changed) hooks_.changed();
}

std::string Station::JsonPath(const StationRun& run) const {
    // Each run of a port has a report of its own: the run's time in its name, and a count
    // after it for a second run in the same second.
    const std::string stem = options_.json + "/" + run.com + "_" + CompactTime(run.started);
    std::string path = stem + ".json";
    struct stat info {};
    for (int n = 2; ::lstat(path.c_str(), &info) == 0; ++n) {
        path = stem + "_" + std::to_string(n) + ".json";
    }
    return path;
}

void Station::Stop() {
    stopping_ = true;
    for (const auto& run : runs_) {
        if (!run->watch->ended()) StopLineDut(*run->engine);
    }
}

std::vector<const LineRow*> Station::Rows() const {
    std::vector<const LineRow*> rows;
    for (const std::string& com : ports_) {
        const auto running = std::find_if(runs_.begin(), runs_.end(),
                                          [&](const auto& run) { return run->com == com; });
        if (running != runs_.end()) {
            rows.push_back(&(*running)->watch->row());
        } else if (const auto last = last_rows_.find(com); last != last_rows_.end()) {
            rows.push_back(&last->second);
        }
    }
    return rows;
}

}  // namespace modemdiag::app
