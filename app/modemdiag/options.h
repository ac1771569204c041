// The command line of the program and its jobs: one table of options, read with Qt's parser,
// and the usage text each command prints for --help.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace modemdiag::app {

// The program's commands: the window (no command name) and the headless jobs.
enum class Command {
    kWindow,
    kRun,
    kConfigure,
    kPorts,
    kLine,
    kDbInit,
    kDbFlush,
    kDbReport,
    kIngest,
    kProfile
};

struct Options {
    std::string home;
    std::vector<std::string> maps;  // "COMn=DEVICE"
    std::string port;               // "COMn" or a device path; empty: the first listed
    std::optional<std::string> number;
    bool csd = false;
    std::string cd_port;
    bool gprs = false;
    bool roaming_ok = false;  // registration state 5 passes as home does
    bool lte = false;         // the registration poll asks +CEREG? too
    std::string apn, user, password, ping;
    bool password_given = false;  // --password, which every user of the machine can read
    std::string password_file;
    bool demo = false;
    std::vector<std::string> faults;      // the simulated DUT's faults, with --demo
    std::string json;                     // where the JSON report goes; "-": standard output
    bool all = false;                     // ports: every COM number, present or not
    std::string junit;                    // where the JUnit report goes
    bool show_log = false;                // the headless run prints its log after the log's path
    std::string replay;                   // with --demo: a mailed log the simulated DUT plays back
    std::vector<std::string> line_ports;  // line: "PORT[=NUMBER[,cd=PORT]]", one per DUT
    std::string numbers;                  // line: the numbers file
    bool line_all = false;                // line: every present port the numbers file names
    bool line_window = false;             // line: one tile per DUT in a window
    bool line_watch = false;              // line: a station, each modem tested as it comes
    std::string watch_dir;                // line --watch: the folder of links to watch
    std::string db;                       // the fleet's database: a PostgreSQL URI without password
    std::string since, station, imei;     // db report: what it covers
    std::vector<std::string> files;       // ingest: the logs; db init: the database's URL
    std::string profile;          // the settings profile a run is held against; empty: its modem's
    bool profile_strict = false;  // a settings difference fails the run
    std::string name;             // profile make: the new profile's name
    std::vector<std::string> arguments;  // profile: "make" or "diff", then the logs
    bool help = false;
    bool version = false;
};

// "modemdiag 1.0.1": the version the About box shows.
std::string VersionLine();

// The usage of `command`, a line per option, for standard output.
std::string UsageText(Command command);

// Parses the arguments after the command's name (after the program's name for the window);
// false with `error` set to one line naming the problem.
bool ParseOptions(Command command, const std::vector<std::string>& args, Options* options,
                  std::string* error);

// Parses, and answers --help, --version and bad input itself: the exit status when the program
// is done (0 after help or version on standard output; 3 after the problem and the usage on
// standard error), nothing when the command should run. The GPRS password is taken from
// --password-file, --password or MODEMDIAG_GPRS_PASSWORD, in that order.
std::optional<int> ParseCommandLine(Command command, const std::vector<std::string>& args,
                                    Options* options);

}  // namespace modemdiag::app
