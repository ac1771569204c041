/*
 * Loads logs mailed from stations into the fleet database. Each named file is read whole and
 * parsed back into a run record. The record is diagnosed and given the JSON report a live run
 * would have, then stored. A file that fails is reported and skipped while the rest go on. The
 * status is 3 for invalid input, 1 when the database cannot be opened or any file fails, and 0
 * when every file is stored or already there.
 */
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "app/headless/run_report.h"
#include "app/modemdiag/db_command.h"
#include "app/modemdiag/db_target.h"
#include "app/modemdiag/options.h"
#include "app/modemdiag/program.h"
#include "app/modemdiag/report_run.h"
#include "app_version.h"
#include "runs/log_format.h"
#include "store/run_store.h"

namespace modemdiag::app {

namespace {

constexpr const char* kName = "modemdiag ingest";

bool ReadBytes(const std::string& path, std::string* bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream text;
    text << file.rdbuf();
    *bytes = text.str();
    // An empty file gives an empty string and true; ReadLog then judges the content.
    return !file.bad();
}

// The log's first line is local time without its zone: read in this machine's zone.
std::string IsoTime(const LocalTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // A value of -1 lets mktime decide daylight saving, and mktime fills in the zone fields that
    // %z then reads.
    tm.tm_isdst = -1;
    std::mktime(&tm);
    char offset[8] = {};
    std::strftime(offset, sizeof offset, "%z", &tm);
    char text[40];
    // The "+0200" that %z gives is split into "+02" and "00" around a colon, so 14:05:09 becomes
    // …T14:05:09+02:00.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%.3s:%.2s", t.year, t.month,
                  t.day, t.hour, t.minute, t.second, offset, offset + 3);
    return text;
}

// The mailed log as a stored run: its record read back, diagnosed and reported as the run's
// own report would be, and the file's bytes as they came.
bool MailedRun(const std::string& path, const std::string& bytes, store::StoredRun* run,
               std::string* error) {
    RunRecord record;
    if (!ReadLog(bytes, &record, error)) return false;
    // Before diagnosis, the record is marked as written and saved at the file's own path.
    record.log.written = true;
    record.log.saved = true;
    record.log.path = path;
    const std::vector<diagnosis::Diagnosis> diagnoses = diagnosis::Diagnose(record);
    RunReport report = ReportOf(record, diagnoses);
    report.version = kAppVersionText;
    report.started = IsoTime(record.log.time);
    report.exit_status = RunExitStatus(record);
    store::RunOrigin origin;
    origin.started = report.started;
    origin.version = report.version;
    origin.exit_status = report.exit_status;
    *run = store::StoredRunOf(record, diagnoses, std::move(origin), JsonReport(report), bytes);
    // The stored run is flagged as mailed, as every run loaded by this command is.
    run->mailed = true;
    return true;
}

}  // namespace

int RunIngestCommand(const std::vector<std::string>& args) {
    Options options;
    if (const auto done = ParseCommandLine(Command::kIngest, args, &options)) return *done;
    if (options.files.empty()) {
        std::fprintf(stderr, "%s: name the logs to load\n%s", kName,
                     UsageText(Command::kIngest).c_str());
        return 3;
    }
    std::string error;
    const std::string home = ProgramHomeOf(options, &error);
    DbTarget target;
    if (home.empty() || !ResolveDbTarget(options.db, home, &target, &error)) {
        std::fprintf(stderr, "%s: %s\n", kName, error.c_str());
        return 3;
    }
    if (target.url.empty()) {
        std::fprintf(stderr, "%s: no database named: give --db URL or set MODEMDIAG_DB\n", kName);
        return 3;
    }
    store::Database db;
    if (!store::OpenForRuns(db, target.url, &error)) {
        std::fprintf(stderr, "%s: %s\n", kName, error.c_str());
        return 1;
    }
    bool all = true;
    for (const std::string& path : options.files) {
        std::string bytes;
        store::StoredRun run;
        if (!ReadBytes(path, &bytes)) {
            std::fprintf(stderr, "%s: %s: cannot be read\n", kName, path.c_str());
            all = false;
            continue;
        }
        if (!MailedRun(path, bytes, &run, &error)) {
            std::fprintf(stderr, "%s: %s: not a log of modemdiag: %s\n", kName, path.c_str(),
                         error.c_str());
            all = false;
            continue;
        }
        // The connection opened before the loop is reused; once it is lost, each later file tries
        // to reopen it before storing.
        if (!db.connected() && !store::OpenForRuns(db, target.url, &error)) {
            std::fprintf(stderr, "%s: %s: %s\n", kName, path.c_str(), error.c_str());
            all = false;
            continue;
        }
        switch (store::StoreRun(db, run, &error)) {
            case store::StoreOutcome::kStored:
                std::printf("%s: stored\n", path.c_str());
                break;
            // A run already stored counts as success, so loading the same log twice still exits
            // with 0.
            case store::StoreOutcome::kAlreadyThere:
                std::printf("%s: already there\n", path.c_str());
                break;
            case store::StoreOutcome::kFailed:
                std::fprintf(stderr, "%s: %s: %s\n", kName, path.c_str(), error.c_str());
                all = false;
                break;
        }
    }
    return all ? 0 : 1;
}

}  // namespace modemdiag::app
