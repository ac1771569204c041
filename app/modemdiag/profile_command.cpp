/*
 * Runs the profile command: parses its options, takes the first positional argument as the action
 * and the rest as log paths, and hands them to Make or Diff. Both read each log whole and parse it
 * with ReadLog before touching its settings section. Make builds one profile from every log and
 * saves it under the program's home, while Diff aligns two settings sections and prints them.
 * Every refusal is printed on standard error and gives exit status 3.
 */
#include "app/modemdiag/profile_command.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/modemdiag/options.h"
#include "app/modemdiag/program.h"
#include "profile/comparison.h"
#include "profile/profile_store.h"
#include "runs/log_format.h"

namespace modemdiag::app {

namespace {

// Returns 3 so that callers can end with return Refuse(...); ReadLogFile calls it only for the
// message.
int Refuse(const std::string& why) {
    std::fprintf(stderr, "modemdiag profile: %s\n", why.c_str());
    return 3;
}

// A log read back into a record; false after the reason on standard error.
bool ReadLogFile(const std::string& path, RunRecord* record) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    std::string error;
    // Checked after the copy because a file that fails to open leaves its stream failed, so a
    // missing or unreadable path is refused here instead of being parsed as empty text.
    if (!file) {
        Refuse(path + ": cannot be read");
        return false;
    }
    if (!ReadLog(text.str(), record, &error)) {
        Refuse(path + ": " + error);
        return false;
    }
    return true;
}

int Make(const Options& options, const std::vector<std::string>& logs) {
    if (options.name.empty()) return Refuse("make needs --name NAME");
    if (!profile::ValidProfileName(options.name)) {
        return Refuse("\"" + options.name +
                      "\" cannot be a profile's name: use letters, digits, '.', '-' and '_'");
    }
    if (logs.empty()) return Refuse("make needs the logs of one or more good modems");
    std::vector<RunRecord> records;
    for (const std::string& path : logs) {
        RunRecord record;
        if (!ReadLogFile(path, &record)) return 3;
        // A log with no echoed command would add nothing to the profile, so it is refused instead
        // of being skipped.
        if (profile::SettingsAnswers(record.settings_log).empty()) {
            return Refuse(path + ": its Modem Settings section holds no echoed command");
        }
        records.push_back(std::move(record));
    }
    std::string error;
    // The home is resolved only after every log has parsed, so a bad log is reported first.
    const std::string home = ProgramHomeOf(options, &error);
    if (home.empty()) return Refuse(error);
    const profile::Profile made = profile::MakeProfile(options.name, records);
    if (!profile::SaveNewProfile(home, made, &error)) return Refuse(error);
    std::printf("%s\n", profile::ProfilePath(home, made.name).c_str());
    return 0;
}

int Diff(const std::vector<std::string>& logs) {
    // Exactly two logs are needed: one log or three logs are both refused.
    if (logs.size() != 2) return Refuse("diff needs two logs");
    RunRecord first, second;
    // The second log is read only when the first one succeeds, so only one reason is printed.
    if (!ReadLogFile(logs[0], &first) || !ReadLogFile(logs[1], &second)) return 3;
    const auto aligned = profile::AlignSettings(first.settings_log, second.settings_log);
    std::printf("< %s\n> %s\n", logs[0].c_str(), logs[1].c_str());
    std::fputs(profile::AlignedText(aligned).c_str(), stdout);
    // The aligned text is printed before the exit status is decided: 1 if any row differs, 0 when
    // every row matches or there are none.
    for (const profile::AlignedAnswer& row : aligned) {
        if (!row.same) return 1;
    }
    return 0;
}

}  // namespace

int RunProfileCommand(const std::vector<std::string>& args) {
    Options options;
    if (const auto done = ParseCommandLine(Command::kProfile, args, &options)) return *done;
    if (options.arguments.empty()) {
        return Refuse("make or diff?\n" + UsageText(Command::kProfile));
    }
    const std::string action = options.arguments.front();
    // Every argument after the action counts as a log path; make's name comes from --name, not
    // from here.
    const std::vector<std::string> logs(options.arguments.begin() + 1, options.arguments.end());
    if (action == "make") return Make(options, logs);
    if (action == "diff") return Diff(logs);
    return Refuse("unknown action: " + action + " (make or diff)");
}

}  // namespace modemdiag::app
