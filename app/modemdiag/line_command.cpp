/*
 * Runs `modemdiag line`, which tests every DUT of a line at once: each has its own engine, boxes
 * and watch, and a single LineJob drives them all on a Qt loop. RunLineCommand checks the options,
 * builds the shared program, resolves the ports and opens the report files. It then starts every
 * engine's test with one shared start time. Look draws the table and reports the end once every
 * watch has ended. Finish prints the causes and the summary, sends each run to the database, and
 * writes the JSON and JUnit reports.
 */
#include "app/modemdiag/line_command.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/headless/headless_driver.h"
#include "app/headless/line_table.h"
#include "app/headless/live_display.h"
#include "app/headless/run_report.h"
#include "app/headless/terminal.h"
#include "app/modemdiag/console_dialogs.h"
#include "app/modemdiag/db_target.h"
#include "app/modemdiag/line_setup.h"
#include "app/modemdiag/program.h"
#include "app/modemdiag/qt_job_loop.h"
#include "app/modemdiag/report_output.h"
#include "app/modemdiag/run_delivery.h"
#include "app/modemdiag/run_outcome.h"
#include "app/modemdiag/station_command.h"
#include "engine/run_halted.h"
#include "line/line_rows.h"
#include "serial/port_holder.h"

namespace modemdiag::app {

namespace {

constexpr const char* kName = "modemdiag line";

int Refuse(const std::string& problem) {
    std::fprintf(stderr, "%s: %s\n", kName, problem.c_str());
    return 3;
}

// One DUT of the line: its boxes, its engine's row, its events printed or drawn.
struct LineSlot {
    ConsoleDialogs dialogs;
    modTest* engine = nullptr;
    // Gives the row drawn in the table and whether the run has ended; Look, Stop and Finish all
    // read it.
    std::unique_ptr<LineDutWatch> watch;
    std::unique_ptr<RunWatch> lines;  // plain lines, each prefixed with the port
    // The line's one start time, stamped on each DUT just before its test is clicked.
    std::string started;
    std::string run_id;               // the fleet database's key of its run, made at its start
    std::optional<std::size_t> json;  // its report among the report files
};

// Every DUT's run from "Start Test" to its log, side by side on one loop.
class LineJob : public HeadlessJob {
public:
    // line_duts and reports are held by reference, so they must outlive the job, as they do in
    // RunLineCommand.
    LineJob(Program& program, std::vector<std::unique_ptr<LineSlot>>& line_duts,
            ReportFiles& reports, std::optional<std::size_t> junit, DbTarget db, bool live)
        : program_(program),
          duts_(line_duts),
          reports_(reports),
          junit_(junit),
          db_(std::move(db)),
          live_(live),
          frame_(stdout) {}

    void Draw() {
        if (!live_) return;
        std::vector<const LineRow*> rows;
        for (const auto& slot : duts_) rows.push_back(&slot->watch->row());
        // The width is asked again on each draw, so a resize takes effect at the next one.
        frame_.Draw(LineTableLines(rows, TerminalColumns(STDOUT_FILENO)),
                    TerminalColumns(STDOUT_FILENO));
    }

    bool Look() override {
        Draw();
        bool over = true;
        for (const auto& slot : duts_) {
            // A halted run would wait for ever for a click: nobody is there to be asked.
            if (!slot->watch->ended() && RunHalted(*slot->engine))
                slot->engine->StopTestConfirmed();
            // over stays true only when every DUT's watch has ended, so one running DUT keeps the
            // job going.
            over = over && slot->watch->ended();
        }
        return over;
    }
    void Stop() override {
        std::fprintf(stderr, "%s: stopping: every DUT's log is being written\n", kName);
        for (const auto& slot : duts_) {
            if (!slot->watch->ended()) StopLineDut(*slot->engine);
        }
    }
    void Abandon() override { reports_.Discard(); }
    int Finish() override;

private:
    Program& program_;
    std::vector<std::unique_ptr<LineSlot>>& duts_;
    ReportFiles& reports_;
    std::optional<std::size_t> junit_;
    DbTarget db_;
    bool live_;
    InPlaceFrame frame_;
};

int LineJob::Finish() {
    Draw();
    std::vector<RunReport> reports;
    std::vector<const RunRecord*> records;
    std::vector<const LineRow*> rows;
    std::string why;
    for (const auto& slot : duts_) {
        const modTest& engine = *slot->engine;
        RunReport report = EngineRunReport(engine, program_, slot->started);
        report.line_port = slot->watch->row().port;
        const std::string prefix = report.line_port + ": ";
        // A DUT whose log was never written has no diagnoses of its own, so one cause of its being
        // unreachable is used instead.
        const std::vector<diagnosis::Diagnosis> diagnoses =
            engine.record().log.written ? report.diagnoses
                                        : std::vector{UnreachableWhy(engine, program_)};
        for (const diagnosis::Diagnosis& d : diagnoses) {
            // Each diagnosis gives two lines prefixed by the port, such as "COM3: why CODE: cause"
            // and "COM3:   try: action"; an empty code prints "why:".
            why += prefix + (d.code.empty() ? "why: " : "why " + d.code + ": ") + d.cause + "\n";
            why += prefix + "  try: " + d.action + "\n";
        }
        reports.push_back(std::move(report));
        records.push_back(&engine.record());
        rows.push_back(&slot->watch->row());
    }
    std::printf("\n%s\n%s", why.c_str(), LineSummary(rows).c_str());
    std::fflush(stdout);
    // Each DUT's run to the database, one after the other; a database away is told once, by the
    // last word, which counts every run that waits.
    if (!db_.url.empty()) {
        std::string told;
        for (std::size_t i = 0; i < duts_.size(); ++i) {
            // reports and records were filled in duts_ order, so index i pairs each slot with its
            // own report and record.
            const store::Delivery delivery = SendFinishedRun(
                db_, duts_[i]->run_id, reports[i], *records[i], duts_[i]->engine->diagnoses());
            const std::string line = store::DeliveryLine(delivery, store::Outbox(db_.outbox));
            if (!line.empty()) told = line;
        }
        if (!told.empty()) std::fprintf(stderr, "%s: %s\n", kName, told.c_str());
    }
    std::vector<std::string> errors;
    std::string error;
    // A failing report file does not stop the others; each error is kept and printed afterwards.
    for (std::size_t i = 0; i < duts_.size(); ++i) {
        if (duts_[i]->json && !reports_.Write(*duts_[i]->json, JsonReport(reports[i]), &error)) {
            errors.push_back(error);
        }
    }
    if (junit_ && !reports_.Write(*junit_, JunitReport(reports), &error)) errors.push_back(error);
    for (const std::string& line : errors) std::fprintf(stderr, "%s: %s\n", kName, line.c_str());
    // Any unwritten report overrides the runs' outcome with kReportNotWritten; otherwise the
    // status comes from all the records together.
    return errors.empty() ? LineExitStatus(records) : kReportNotWritten;
}

}  // namespace

int RunLineCommand(const std::vector<std::string>& args) {
    HeadlessDriver driver;
    Options options;
    if (const auto done = ParseCommandLine(Command::kLine, args, &options)) return *done;
    // --watch hands the whole command to the station mode before any other check.
    if (options.line_watch) return RunStationCommand(driver, options);
    if (!options.watch_dir.empty()) return Refuse("--watch-dir is for --watch");
    std::string error;
    // --json names a folder, and each DUT's report goes there under its port name, such as
    // COM3.json.
    if (!options.json.empty() && !std::filesystem::is_directory(options.json)) {
        return Refuse("--json " + options.json + ": not a folder (one report per DUT goes there)");
    }
    Program program;
    // In demo mode the shared program is built for DemoLineSize simulated modems; with real ports
    // the size passed is 0.
    if (!program.BuildShared(options, options.demo ? DemoLineSize(options) : 0, &error)) {
        return Refuse(error);
    }
    std::vector<ResolvedDut> duts;
    if (!ResolveLine(options, program, &duts, &error)) return Refuse(error);

    std::vector<std::unique_ptr<LineSlot>> line_duts;
    ReportFiles reports;
    for (std::size_t i = 0; i < duts.size(); ++i) {
        const ResolvedDut& dut = duts[i];
        auto slot = std::make_unique<LineSlot>();
        slot->dialogs.prefix = dut.com + ": ";
        // Boxes stay held until the DUT's watch is set up; a refusal before then prints only the
        // error, never the held boxes.
        slot->dialogs.Hold();
        slot->engine =
            AddLineDut(program, options, dut, static_cast<int>(i), slot->dialogs, &error);
        if (slot->engine == nullptr) return Refuse(error);
        if (!options.json.empty()) {
            slot->json = reports.Add("JSON", options.json + "/" + dut.com + ".json");
        }
        line_duts.push_back(std::move(slot));
    }
    DbTarget db;
    // The first DUT's environment home is used as the program folder for the whole line's database
    // target.
    if (!ResolveDbTarget(options.db, line_duts.front()->engine->environment().home, &db, &error)) {
        return Refuse(error);
    }
    std::optional<std::size_t> junit;
    if (!options.junit.empty()) junit = reports.Add("JUnit", options.junit);
    if (!reports.Open(&error)) return Refuse(error);
    for (const std::string& note : program.notes())
        std::fprintf(stderr, "%s: %s\n", kName, note.c_str());

    // When live, the table is redrawn in place; otherwise each DUT prints its events as plain
    // lines prefixed with its port.
    const bool live = DrawsInPlace(STDOUT_FILENO);
    LineJob job(program, line_duts, reports, junit, std::move(db), live);
    for (const auto& slot : line_duts) {
        const std::string port = slot->engine->form.cmbPort[0].Text();
        const std::string device = program.DeviceOf(port);
        std::printf("DUT %s (%s): %s\n", port.c_str(), device.empty() ? "-" : device.c_str(),
                    slot->engine->form.txtCSD.Text.c_str());
        if (const std::string warning = ModemManagerWarning(device); !warning.empty()) {
            std::fprintf(stderr, "%s: warning: %s: %s\n", kName, port.c_str(), warning.c_str());
        }
        slot->watch = std::make_unique<LineDutWatch>(*slot->engine, port, device, [] {});
        if (!live) {
            slot->lines = std::make_unique<RunWatch>(*slot->engine,
                                                     [prefix = port + ": "](const RunEvent& event) {
                                                         PrintRunEvent(stdout, event, prefix);
                                                     });
        }
        slot->dialogs.Release();
    }
    std::fflush(stdout);
    // The redraw on resize is made only when drawing in place, and it lasts until this function
    // returns.
    std::optional<RedrawOnResize> redraw;
    if (live) redraw.emplace([&] { job.Draw(); });
    // Every DUT gets the same start time and a new run id before its test is clicked, so the id
    // exists from the run's start.
    const std::string started = LocalTimeNow();
    for (const auto& slot : line_duts) {
        slot->started = started;
        slot->run_id = store::NewRunId();
        slot->engine->btnTest_Click();
    }
    QtJobLoop loop;
    return driver.Drive(loop, job);
}

}  // namespace modemdiag::app
