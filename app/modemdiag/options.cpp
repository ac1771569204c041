/*
 * Parses the command lines of every modemdiag command from one table of options. Each row carries
 * its names, its value name, its help text, a bitmask of the commands that accept it and a
 * function that stores its value. A name may appear in several rows with different commands and
 * meanings: --json is a folder for line, a file for run and a switch for ports and db report, so
 * rows sharing a name must have disjoint command bits. ParseOptions registers only the rows whose
 * bit matches the command, UsageText builds the help from the same rows, and ParseCommandLine
 * handles help, version and the GPRS password around them.
 */
#include "app/modemdiag/options.h"

#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <system_error>

#include "app/modemdiag/password_source.h"
#include "app_version.h"
#include "runs/program_home.h"
#include "sim/scenario.h"

namespace modemdiag::app {

namespace {

// Each command's bit is 1 shifted by its enum value, the same value Bit computes, so these masks
// can be tested against Bit(command).
constexpr unsigned kWindow = 1u << static_cast<unsigned>(Command::kWindow);
constexpr unsigned kRun = 1u << static_cast<unsigned>(Command::kRun);
constexpr unsigned kConfigure = 1u << static_cast<unsigned>(Command::kConfigure);
constexpr unsigned kPorts = 1u << static_cast<unsigned>(Command::kPorts);
constexpr unsigned kLine = 1u << static_cast<unsigned>(Command::kLine);
constexpr unsigned kDbInit = 1u << static_cast<unsigned>(Command::kDbInit);
constexpr unsigned kDbFlush = 1u << static_cast<unsigned>(Command::kDbFlush);
constexpr unsigned kDbReport = 1u << static_cast<unsigned>(Command::kDbReport);
constexpr unsigned kIngest = 1u << static_cast<unsigned>(Command::kIngest);
// The four database commands share their options through this one mask.
constexpr unsigned kDatabase = kDbInit | kDbFlush | kDbReport | kIngest;
constexpr unsigned kProfile = 1u << static_cast<unsigned>(Command::kProfile);
// Only --version and --help use every command's bit.
constexpr unsigned kEvery = kWindow | kRun | kConfigure | kPorts | kLine | kDatabase | kProfile;

// One option: its names, the value it takes (empty for a switch), what it does, where it
// belongs, and where its values go.
struct OptionRow {
    // A one-letter name is printed with a single dash, any longer one with two.
    QStringList names;
    // An empty value name makes the option a switch, whose store receives an empty string.
    const char* value_name;
    const char* text;
    unsigned commands;
    // Options that can repeat append to a list; the others overwrite, so the last value given
    // wins.
    std::function<void(Options&, const std::string&)> store;
};

// Built once on first use; ParseOptions keeps pointers to its rows, which stay valid because the
// table is never changed.
const std::vector<OptionRow>& OptionTable() {
    static const std::vector<OptionRow> table = {
        {{"demo"},
         "",
         "use the simulated modems (DUT on COM1, CD on COM2)",
         kWindow | kRun | kConfigure,
         [](Options& o, const std::string&) { o.demo = true; }},
        {{"port"},
         "PORT",
         "the DUT's port: COMn or a device such as /dev/ttyUSB0 (default: the first listed)",
         kWindow | kRun | kConfigure,
         [](Options& o, const std::string& v) { o.port = v; }},
        {{"number"},
         "TEXT",
         "the number of the DUT's SIM card",
         kWindow | kRun,
         [](Options& o, const std::string& v) { o.number = v; }},
        {{"csd"},
         "",
         "with the data call from the CD",
         kWindow | kRun,
         [](Options& o, const std::string&) { o.csd = true; }},
        {{"cd-port"},
         "PORT",
         "the CD's port: COMn or a device (default: COM2)",
         kWindow | kRun,
         [](Options& o, const std::string& v) { o.cd_port = v; }},
        {{"gprs"},
         "",
         "with the GPRS dial-up and ping",
         kWindow | kRun | kLine,
         [](Options& o, const std::string&) { o.gprs = true; }},
        {{"roaming-ok"},
         "",
         "registration on another network (roaming, state 5) passes as home does",
         kWindow | kRun | kLine,
         [](Options& o, const std::string&) { o.roaming_ok = true; }},
        {{"lte"},
         "",
         "also ask the LTE registration (AT+CEREG?): LTE-only modems pass registered",
         kWindow | kRun | kLine,
         [](Options& o, const std::string&) { o.lte = true; }},
        {{"apn"},
         "TEXT",
         "the access point name of the GPRS test",
         kWindow | kRun | kLine,
         [](Options& o, const std::string& v) { o.apn = v; }},
        {{"user"},
         "TEXT",
         "the GPRS user name",
         kWindow | kRun | kLine,
         [](Options& o, const std::string& v) { o.user = v; }},
        {{"password-file"},
         "FILE",
         "the GPRS password: the first line of FILE, which only you may read",
         kWindow | kRun | kLine,
         [](Options& o, const std::string& v) { o.password_file = v; }},
        {{"password"},
         "TEXT",
         "the GPRS password (other users can see it: prefer --password-file)",
         kWindow | kRun | kLine,
         [](Options& o, const std::string& v) {
             o.password = v;
             // The flag is kept apart from the text, so an empty --password still counts as given.
             o.password_given = true;
         }},
        {{"ping"},
         "ADDR",
         "the address the GPRS test pings",
         kWindow | kRun | kLine,
         [](Options& o, const std::string& v) { o.ping = v; }},
        {{"home"},
         "DIR",
         "the program's folder (LogTst, LogSet, UDSet, Outbox)",
         kWindow | kRun | kConfigure | kLine | kDatabase | kProfile,
         [](Options& o, const std::string& v) { o.home = v; }},
        {{"map"},
         "COMn=DEVICE",
         "the device a COM number names (repeatable)",
         kWindow | kRun | kConfigure | kPorts | kLine,
         [](Options& o, const std::string& v) { o.maps.push_back(v); }},
        {{"fault"},
         "NAME",
         "a fault of the simulated DUT, with --demo (repeatable)",
         kWindow | kRun | kConfigure,
         [](Options& o, const std::string& v) { o.faults.push_back(v); }},
        {{"demo"},
         "",
         "simulated DUTs: COM1 to COM4, or one per --port",
         kLine,
         [](Options& o, const std::string&) { o.demo = true; }},
        {{"fault"},
         "NAME",
         "a fault of every simulated DUT, with --demo (repeatable)",
         kLine,
         [](Options& o, const std::string& v) { o.faults.push_back(v); }},
        {{"port"},
         "PORT=NUMBER",
         "a DUT: its port (COMn, a device, a by-id name) and SIM number, \",cd=PORT\" for "
         "a data call from that CD (repeatable)",
         kLine,
         [](Options& o, const std::string& v) { o.line_ports.push_back(v); }},
        {{"numbers"},
         "FILE",
         "the SIM numbers: CSV lines PORT,NUMBER (a header line allowed)",
         kLine,
         [](Options& o, const std::string& v) { o.numbers = v; }},
        {{"all"},
         "",
         "test every present port that has a number in --numbers",
         kLine,
         [](Options& o, const std::string&) { o.line_all = true; }},
        {{"window"},
         "",
         "show the line in a window, one tile per DUT; closing it stops every DUT",
         kLine,
         [](Options& o, const std::string&) { o.line_window = true; }},
        {{"watch"},
         "",
         "a station: test each modem as it is plugged in, until stopped",
         kLine,
         [](Options& o, const std::string&) { o.line_watch = true; }},
        {{"watch-dir"},
         "DIR",
         "with --watch: watch the links in DIR (modemsim --line's), not /dev",
         kLine,
         [](Options& o, const std::string& v) { o.watch_dir = v; }},
        {{"json"},
         "DIR",
         "write one JSON report per DUT to DIR, named by its port (COM3.json)",
         kLine,
         [](Options& o, const std::string& v) { o.json = v; }},
        {{"junit"},
         "FILE",
         "write the line as JUnit XML to FILE, one test suite per DUT",
         kLine,
         [](Options& o, const std::string& v) { o.junit = v; }},
        {{"replay"},
         "LOG",
         "with --demo: the simulated DUT plays back a test log of this program",
         kWindow | kRun,
         [](Options& o, const std::string& v) { o.replay = v; }},
        {{"profile"},
         "NAME",
         "hold the settings against LogSet/profiles/NAME.txt (default: the modem's own profile)",
         kRun,
         [](Options& o, const std::string& v) { o.profile = v; }},
        {{"profile-strict"},
         "",
         "a setting that differs from the profile fails the run (exit status 1)",
         kRun,
         [](Options& o, const std::string&) { o.profile_strict = true; }},
        {{"name"},
         "NAME",
         "profile make: the new profile's name (LogSet/profiles/NAME.txt)",
         kProfile,
         [](Options& o, const std::string& v) { o.name = v; }},
        {{"json"},
         "FILE",
         "write the run as JSON to FILE (- for standard output, which then holds it alone)",
         kRun,
         [](Options& o, const std::string& v) { o.json = v; }},
        {{"all"},
         "",
         "list every COM number, COM1 to COM30, present or not",
         kPorts,
         [](Options& o, const std::string&) { o.all = true; }},
        {{"json"},
         "",
         "print the list as JSON",
         kPorts,
         [](Options& o, const std::string&) { o.json = "-"; }},
        {{"json"},
         "",
         "print the tables as JSON",
         kDbReport,
         [](Options& o, const std::string&) { o.json = "-"; }},
        {{"db"},
         "URL",
         "the fleet's PostgreSQL database, postgresql://USER@HOST/DB; its password goes in "
         "~/.pgpass (default: MODEMDIAG_DB, else the saved one)",
         kWindow | kRun | kLine | kDatabase,
         [](Options& o, const std::string& v) { o.db = v; }},
        {{"since"},
         "DATE",
         "only runs started on DATE (YYYY-MM-DD) or later",
         kDbReport,
         [](Options& o, const std::string& v) { o.since = v; }},
        {{"station"},
         "NAME",
         "only the runs of this station",
         kDbReport,
         [](Options& o, const std::string& v) { o.station = v; }},
        {{"imei"},
         "IMEI",
         "also the last runs of the modem with this IMEI",
         kDbReport,
         [](Options& o, const std::string& v) { o.imei = v; }},
        {{"junit"},
         "FILE",
         "write the run's steps as JUnit XML to FILE",
         kRun,
         [](Options& o, const std::string& v) { o.junit = v; }},
        {{"show-log"},
         "",
         "print the log itself after its path",
         kRun,
         [](Options& o, const std::string&) { o.show_log = true; }},
        {{"version"},
         "",
         "print the program's version",
         kEvery,
         [](Options& o, const std::string&) { o.version = true; }},
        {{"h", "help"},
         "",
         "print this help",
         kEvery,
         [](Options& o, const std::string&) { o.help = true; }},
    };
    return table;
}

unsigned Bit(Command command) { return 1u << static_cast<unsigned>(command); }

// The main window has no command word and falls through to the bare program name.
const char* CommandName(Command command) {
    switch (command) {
        case Command::kRun:
            return "modemdiag run";
        case Command::kConfigure:
            return "modemdiag configure";
        case Command::kPorts:
            return "modemdiag ports";
        case Command::kProfile:
            return "modemdiag profile";
        case Command::kLine:
            return "modemdiag line";
        case Command::kDbInit:
            return "modemdiag db init";
        case Command::kDbFlush:
            return "modemdiag db flush";
        case Command::kDbReport:
            return "modemdiag db report";
        case Command::kIngest:
            return "modemdiag ingest";
        case Command::kWindow:
            break;
    }
    return "modemdiag";
}

const char* Summary(Command command) {
    switch (command) {
        case Command::kWindow:
            return "usage: modemdiag [options]              the main window\n"
                   "       modemdiag run [options]          one test run without a window\n"
                   "       modemdiag configure [options]    send UDSet/UDSet.txt to the DUT\n"
                   "       modemdiag ports [options]        what each COM number leads to\n"
                   "       modemdiag profile make|diff ...  settings profiles of good modems\n"
                   "       modemdiag line [options]         several modems tested at once\n"
                   "       modemdiag db init [URL] [options]  make or update the fleet's "
                   "database\n"
                   "       modemdiag db flush [options]     send the runs that wait in the "
                   "outbox\n"
                   "       modemdiag db report [options]    the fleet's pass rates and codes\n"
                   "       modemdiag ingest LOG... [options]  load mailed logs into the "
                   "database\n"
                   "`modemdiag COMMAND --help` lists the options of a command.\n\n"
                   "Options of the main window:\n";
        case Command::kRun:
            return "usage: modemdiag run [options]\n"
                   "One test run without a window: prints each status text and verdict, why each "
                   "code was raised, then the log's path.\n"
                   "Exit status: 0 passed, 1 a log with error codes or a stopped run (with "
                   "--profile-strict, a setting unlike the profile), 2 the modem could not be "
                   "reached, 3 invalid input, 4 a report could not be written.\n\n"
                   "Options:\n";
        case Command::kConfigure:
            return "usage: modemdiag configure [options]\n"
                   "Sends the command list UDSet/UDSet.txt to the DUT and follows its new rate.\n"
                   "Exit status: 0 configured, 1 failed or interrupted, 2 the modem could not be "
                   "reached, 3 invalid input.\n\n"
                   "Options:\n";
        case Command::kLine:
            return "usage: modemdiag line --port PORT=NUMBER ... | --numbers FILE (--port PORT ... "
                   "| --all) [options]\n"
                   "       modemdiag line --watch --numbers FILE [--watch-dir DIR] [options]\n"
                   "Tests several modems at once, each on its own port with the number of its own "
                   "SIM card:\na table of the DUTs while they run, then a line per DUT with its "
                   "verdict, codes and log. With --window, one tile per DUT instead.\n"
                   "With --watch, a station: each modem is tested once it is plugged in and has "
                   "a number, and\nagain only after it has been removed and plugged in again; "
                   "a stop ends it with the summary\nof every run.\n"
                   "Exit status: 0 every DUT passed, 1 any DUT failed, has a code or was stopped, "
                   "2 no DUT could be\nreached, 3 invalid input, 4 a report could not be "
                   "written.\n\n"
                   "Options:\n";
        case Command::kPorts:
            return "usage: modemdiag ports [options]\n"
                   "Lists the COM numbers whose devices are present: each device's state and, "
                   "for a USB\nmodem, its interface and the role udev knows for it. Opens no "
                   "device.\n\n"
                   "Options:\n";
        case Command::kProfile:
            return "usage: modemdiag profile make --name NAME [options] LOG...\n"
                   "       modemdiag profile diff LOG1 LOG2\n"
                   "make: a settings profile from the logs of good modems, written to "
                   "LogSet/profiles/NAME.txt;\nanswers that differ between the logs are marked "
                   "as varying.\ndiff: the settings sections of two logs, command by command.\n"
                   "Exit status: 0 made, or the settings alike; 1 the settings differ; 3 invalid "
                   "input.\n\n"
                   "Options:\n";
        case Command::kDbInit:
            return "usage: modemdiag db init [URL] [options]\n"
                   "Makes the fleet's tables and views in the database, or brings them up to "
                   "this program's\nversion; a database already there is left as it is.\n"
                   "Exit status: 0 done, 1 the database failed or is newer, 3 invalid input.\n\n"
                   "Options:\n";
        case Command::kDbFlush:
            return "usage: modemdiag db flush [options]\n"
                   "Sends the runs that wait in the outbox (the database was away when they "
                   "ended).\n"
                   "Exit status: 0 the outbox is empty, 1 runs still wait, 3 invalid input.\n\n"
                   "Options:\n";
        case Command::kDbReport:
            return "usage: modemdiag db report [options]\n"
                   "The pass rate per day and station, the codes by firmware and by step, and "
                   "with --imei\nthe last runs of one modem, as tables.\n"
                   "Exit status: 0 done, 1 the database failed, 3 invalid input.\n\n"
                   "Options:\n";
        case Command::kIngest:
            return "usage: modemdiag ingest LOG... [options]\n"
                   "Loads test logs of this program (mailed by customers, say) into the fleet's "
                   "database;\na log loaded before is stored once.\n"
                   "Exit status: 0 every log stored or already there, 1 otherwise, 3 invalid "
                   "input.\n\n"
                   "Options:\n";
    }
    // Reached only by a value outside the enum.
    return "";
}

// The password from where it was given; false after the problem on standard error.
bool TakePassword(Command command, Options* options) {
    std::string error;
    // Giving both sources is an error rather than letting one win.
    if (options->password_given && !options->password_file.empty()) {
        error = "give one of --password and --password-file";
    } else if (!options->password_file.empty()) {
        // A file that cannot be read falls through to print its error and fail.
        if (ReadPasswordFile(options->password_file, &options->password, &error)) return true;
    } else if (options->password_given) {
        std::fprintf(stderr,
                     "%s: warning: other users of this machine can see --password; use "
                     "--password-file or MODEMDIAG_GPRS_PASSWORD\n",
                     CommandName(command));
        return true;
    } else {
        // Used only when neither option was given; an unset variable leaves the password as it
        // was.
        if (const char* value = std::getenv("MODEMDIAG_GPRS_PASSWORD")) options->password = value;
        return true;
    }
    std::fprintf(stderr, "%s: %s\n", CommandName(command), error.c_str());
    return false;
}

}  // namespace

std::string VersionLine() { return std::string("modemdiag ") + kAppVersionText; }

std::string UsageText(Command command) {
    std::string text = Summary(command);
    for (const OptionRow& row : OptionTable()) {
        if ((row.commands & Bit(command)) == 0) continue;
        std::string names;
        for (const QString& name : row.names) {
            if (!names.empty()) names += ", ";
            // Example: the names "h" and "help" print as "-h, --help".
            names += (name.size() == 1 ? "-" : "--") + name.toStdString();
        }
        if (*row.value_name != '\0') names += std::string(" ") + row.value_name;
        // Pads to at least 24 columns and always leaves two spaces: "--port PORT=NUMBER" (18)
        // becomes 24 wide, a 30-character name 32.
        names.resize(std::max<std::size_t>(names.size() + 2, 24), ' ');
        text += "  " + names + row.text + "\n";
    }
    if (command == Command::kRun || command == Command::kConfigure) {
        text += "\nFaults of --fault:";
        // The fault names are listed for run and configure only, although window and line also
        // accept --fault.
        for (const std::string& name : sim::FaultNames()) text += " " + name;
        text += "\n";
    }
    if (command == Command::kWindow) {
        std::error_code ignored;
        const std::string exe_dir =
            std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path().string();
        const ShippedFiles shipped =
            ShippedFilesOf(exe_dir, MODEMDIAG_DATA_DIR_FROM_BIN, MODEMDIAG_DOC_DIR_FROM_BIN);
        text += "\nThe user guide: " + shipped.guide + "\n";
    }
    return text;
}

bool ParseOptions(Command command, const std::vector<std::string>& args, Options* options,
                  std::string* error) {
    QCommandLineParser parser;
    std::vector<std::pair<QCommandLineOption, const OptionRow*>> known;
    for (const OptionRow& row : OptionTable()) {
        if ((row.commands & Bit(command)) == 0) continue;
        QCommandLineOption option(row.names, row.text);
        if (*row.value_name != '\0') option.setValueName(row.value_name);
        parser.addOption(option);
        // Each registered option is paired with its row, so a set option can be traced back to its
        // store.
        known.emplace_back(option, &row);
    }
    // parse treats the first word as the program's name, so the command's name fills that place.
    QStringList words{CommandName(command)};
    for (const std::string& arg : args) words << QString::fromStdString(arg);
    if (!parser.parse(words)) {
        *error = parser.errorText().toStdString();
        return false;
    }
    for (const QString& word : parser.positionalArguments()) {
        options->files.push_back(word.toStdString());
    }
    // `profile` takes its verb and logs, `db init` the database's URL and `ingest` its logs as
    // arguments; no other command takes any.
    if (command == Command::kProfile) {
        // profile takes all its positionals as arguments, leaving files empty so the limit of 0
        // below holds.
        options->arguments = std::move(options->files);
        options->files.clear();
    }
    // ingest takes any number, db init at most one, the rest none: "db init a b" fails with
    // "unexpected argument: b".
    const std::size_t allowed = command == Command::kIngest   ? options->files.size()
                                : command == Command::kDbInit ? 1
                                                              : 0;
    if (options->files.size() > allowed) {
        *error = "unexpected argument: " + options->files[allowed];
        return false;
    }
    // Stores run in table order, not in the order typed; the values of one option keep the order
    // they were given.
    for (const auto& [option, row] : known) {
        if (!parser.isSet(option)) continue;
        if (*row->value_name == '\0') {
            // A switch is stored once, however often it was given.
            row->store(*options, {});
        } else {
            for (const QString& value : parser.values(option)) {
                row->store(*options, value.toStdString());
            }
        }
    }
    return true;
}

std::optional<int> ParseCommandLine(Command command, const std::vector<std::string>& args,
                                    Options* options) {
    std::string error;
    if (!ParseOptions(command, args, options, &error)) {
        // The usage follows the error on standard error, and the status is 3.
        std::fprintf(stderr, "%s: %s\n%s", CommandName(command), error.c_str(),
                     UsageText(command).c_str());
        return 3;
    }
    // Help is checked before version, so giving both prints only the help.
    if (options->help) {
        std::fputs(UsageText(command).c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("%s\n", VersionLine().c_str());
        return 0;
    }
    // The password is resolved last, so --help and --version neither read the file nor print its
    // warning.
    if (!TakePassword(command, options)) return 3;
    return std::nullopt;
}

}  // namespace modemdiag::app
