// The modem simulator on a pseudo-terminal: serves the maker's modem at a device link until
// interrupted.
#include <getopt.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_version.h"
#include "sim/identity.h"
#include "sim/modem.h"
#include "sim/pty/flooding_line.h"
#include "sim/pty/poll_loop.h"
#include "sim/pty/pty_port.h"
#include "sim/pty/simulated_line.h"
#include "sim/replay.h"
#include "sim/replay_modem.h"
#include "sim/scenario.h"

namespace {

// Set by the signal handler; the poll loop reads it through a pointer and returns once it is set.
volatile std::sig_atomic_t stop_requested = 0;

// Only stores the flag, one of the few things a signal handler may do.
void RequestStop(int) { stop_requested = 1; }

// The exit statuses, the same as modemdiag's for the same meaning.
constexpr int kServed = 0;        // stopped by SIGINT or SIGTERM
constexpr int kCannotServe = 1;   // the pseudo-terminal or its link could not be made
constexpr int kInvalidInput = 3;  // a bad argument, an unreadable log to replay

// The usage: on standard output when asked for, on standard error after a bad argument.
void Usage(std::FILE* out) {
    // The same text serves help (stdout, status 0) and refusals (stderr, status 3).
    std::fputs(
        "usage: modemsim --dut PATH [--number N] [--rate R] [--seed S] [--verbose]\n"
        "                [--fault NAME ...] [--flood UNIT --flood-at TEXT [--flood-bytes N]]\n"
        "       modemsim --dut PATH --replay LOG\n"
        "       modemsim --line N --dir DIR [--fault [K:]NAME ...] [--seed S] [--plug-every S]\n"
        "  --dut PATH    link to the simulated modem's port (a stale link is replaced)\n"
        "  --number N    the SIM's own number (messages sent to it come back)\n"
        "  --rate R      the modem's line rate; 0 (default) accepts any rate\n"
        "  --seed S      seed of every random choice (split replies, noise)\n"
        "  --fault NAME  a fault of the modem (repeatable), one of those listed below\n"
        "  --replay LOG  play back a test log of modemdiag: each command is answered with the\n"
        "                bytes the log recorded for it, or not at all\n"
        "  --line N      N modems, each with its own IMEI and SIM number, linked as DIR/modem-1\n"
        "                to DIR/modem-N; DIR/numbers.csv gives each link's number\n"
        "  --dir DIR     the folder of a line's links and numbers.csv (made when missing)\n"
        "  --fault K:NAME  with --line: a fault of modem K alone; NAME alone: of every modem\n"
        "  --plug-every S  with --line: every S seconds a modem chosen by the seed is unplugged\n"
        "                (its link goes) or plugged in again; DIR/control takes \"plug K\" and\n"
        "                \"unplug K\" lines at any time\n"
        "  --verbose     print what the modem receives and sends, as it happens\n"
        "  --flood UNIT  creg, ring or nul: once the program has sent the text of --flood-at,\n"
        "                the modem floods +CREG: 2 lines, RING lines or NUL bytes as fast as\n"
        "                the program reads, its own replies going first\n"
        "  --flood-at TEXT  the command text that starts the flood\n"
        "  --flood-bytes N  the flood's length in bytes; 0 (default) floods until stopped\n"
        "  --version     print the program's version\n"
        "  -h, --help    print this help\n"
        "Exit status: 0 stopped by SIGINT or SIGTERM, 1 the pseudo-terminal could not be served,\n"
        "3 invalid input.\n\n"
        "Faults of --fault:",
        out);
    // Fault names are listed from the simulator at run time, so the help matches its list.
    for (const std::string& name : modemdiag::sim::FaultNames()) {
        std::fprintf(out, " %s", name.c_str());
    }
    std::fputs("\n", out);
}

// Installed only after all input checks pass. SIGPIPE is ignored so that writing to a closed peer
// gives an error instead of ending the process.
void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = RequestStop;  // no SA_RESTART: the poll wakes up at once
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

// strtol needs a NUL-terminated string, hence the copy. Empty text, trailing characters, overflow
// (errno) and negatives all fail: "12x" stops at 'x', "-3" is negative. strtol skips leading
// spaces, so " 7" passes.
bool ParseNumber(std::string_view text, long* value) {
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    *value = std::strtol(copy.c_str(), &end, 10);
    return !copy.empty() && *end == '\0' && errno == 0 && *value >= 0;
}

// One line naming the problem, then the usage, as modemdiag answers bad input.
int Refuse(const std::string& problem) {
    // Ends with the full usage on stderr, so the user sees the valid options.
    std::fprintf(stderr, "modemsim: %s\n", problem.c_str());
    Usage(stderr);
    return kInvalidInput;
}

// Serves a line of `count` modems until stopped: links DIR/modem-K, and DIR/numbers.csv.
int ServeLine(int count, const std::string& dir, const modemdiag::sim::Scenario& base,
              const std::vector<std::pair<int, std::string>>& faults, long plug_every_s) {
    // Each modem starts as a copy of the base scenario, then gets its own IMEI, number and seed.
    // With seed 5 and three modems the seeds are 5, 6 and 7.
    std::vector<modemdiag::sim::Scenario> scenarios(static_cast<std::size_t>(count), base);
    for (int k = 1; k <= count; ++k) {
        modemdiag::sim::Scenario& scenario = scenarios[static_cast<std::size_t>(k - 1)];
        scenario.imei = modemdiag::sim::LineImei(k);
        scenario.own_number = modemdiag::sim::LineNumber(k);
        scenario.seed = base.seed + static_cast<std::uint32_t>(k - 1);
    }
    // K is 0 for a fault given without a prefix, which applies it to every modem. A K beyond the
    // line is refused before anything is served, and an unknown name is refused at the first modem
    // it reaches.
    for (const auto& [k, name] : faults) {
        if (k > count) {
            return Refuse("--fault " + std::to_string(k) + ":" + name + ": no modem " +
                          std::to_string(k));
        }
        for (int i = 1; i <= count; ++i) {
            if ((k == 0 || k == i) &&
                !modemdiag::sim::SetFault(scenarios[static_cast<std::size_t>(i - 1)], name)) {
                return Refuse("unknown fault: " + name);
            }
        }
    }
    // Failures while making the links or folder end with status 1. Unlike single-modem mode, any
    // std::exception is caught here.
    try {
        modemdiag::sim::PollLoop loop;
        modemdiag::sim::SimulatedLine line(loop, dir, std::move(scenarios));
        // The control file opens before plugging starts, so "plug K" and "unplug K" lines work
        // from the first tick.
        line.OpenControl();
        if (plug_every_s > 0) {
            line.PlugEvery(std::chrono::seconds(plug_every_s), base.seed);
        }
        std::fprintf(stderr, "modemsim: serving %d modems at %s/modem-1 to modem-%d\n", count,
                     dir.c_str(), count);
        // Blocks until SIGINT or SIGTERM sets the flag.
        loop.Run(&stop_requested);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "modemsim: %s\n", error.what());
        return kCannotServe;
    }
    return kServed;
}

}  // namespace

int main(int argc, char** argv) {
    modemdiag::sim::Scenario scenario;
    // The simulated modem's clock starts at the real time now.
    scenario.clock_start = std::time(nullptr);
    std::string link;
    bool verbose = false;
    std::string replay;
    std::optional<modemdiag::sim::FloodPlan> flood;
    std::string flood_at;
    long flood_bytes = 0;
    long line_size = 0;
    long plug_every = 0;
    std::string dir;
    std::vector<std::string> fault_names;
    enum : int {
        // Codes start at 256 so they never clash with a short option character such as 'h'.
        kDut = 256,
        kNumber,
        kRate,
        kSeed,
        kFault,
        kReplay,
        kVerbose,
        kVersion,
        kFlood,
        kFloodAt,
        kFloodBytes,
        kLine,
        kDir,
        kPlugEvery
    };
    const option kOptions[] = {
        {"dut", required_argument, nullptr, kDut},
        {"number", required_argument, nullptr, kNumber},
        {"rate", required_argument, nullptr, kRate},
        {"seed", required_argument, nullptr, kSeed},
        {"fault", required_argument, nullptr, kFault},
        {"replay", required_argument, nullptr, kReplay},
        {"verbose", no_argument, nullptr, kVerbose},
        {"version", no_argument, nullptr, kVersion},
        {"flood", required_argument, nullptr, kFlood},
        {"flood-at", required_argument, nullptr, kFloodAt},
        {"flood-bytes", required_argument, nullptr, kFloodBytes},
        {"line", required_argument, nullptr, kLine},
        {"dir", required_argument, nullptr, kDir},
        {"plug-every", required_argument, nullptr, kPlugEvery},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    // With the leading ':' in the short options, getopt_long quietly returns ':' for a missing
    // value and '?' for an unknown option.
    opterr = 0;  // the problem is told here, in one line, with the usage
    int code = 0;
    int at = 0;
    while ((code = getopt_long(argc, argv, ":h", kOptions, &at)) != -1) {
        long number = 0;
        // The word at fault: a long option is the one before optind, a short one is optopt.
        const auto given = [&] {
            // For an unknown short option, optopt holds its character, so "-x" is reported as
            // "-x". Otherwise the word just consumed, argv[optind - 1], is used.
            return code == '?' && optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                                              : std::string(argv[optind - 1]);
        };
        switch (code) {
            case 'h':
                Usage(stdout);
                return kServed;
            case kVersion:
                std::printf("modemsim %s\n", modemdiag::kAppVersionText);
                return kServed;
            case kVerbose:
                verbose = true;
                break;
            case kDut:
                link = optarg;
                break;
            case kReplay:
                replay = optarg;
                break;
            case kNumber:
                scenario.own_number = optarg;
                break;
            case kRate:
                // Capped at INT_MAX because the scenario keeps the rate as an int.
                if (!ParseNumber(optarg, &number) || number > INT_MAX) {
                    return Refuse(std::string("bad rate: ") + optarg);
                }
                scenario.rate = static_cast<int>(number);
                break;
            case kSeed:
                // Capped at UINT32_MAX so the seed fits the scenario's 32-bit field.
                if (!ParseNumber(optarg, &number) || number > UINT32_MAX) {
                    return Refuse(std::string("bad seed: ") + optarg);
                }
                scenario.seed = static_cast<std::uint32_t>(number);
                break;
            case kFault:
                fault_names.push_back(optarg);
                break;
            case kLine:
                // The line size is bounded from 1 to 256.
                if (!ParseNumber(optarg, &line_size) || line_size < 1 || line_size > 256) {
                    return Refuse(std::string("bad line size (1 to 256): ") + optarg);
                }
                break;
            case kDir:
                dir = optarg;
                break;
            case kPlugEvery:
                if (!ParseNumber(optarg, &plug_every) || plug_every < 1) {
                    return Refuse(std::string("bad --plug-every (seconds, from 1): ") + optarg);
                }
                break;
            case kFlood:
                // Each --flood starts a fresh plan; its trigger and length are filled in after
                // parsing.
                flood.emplace();
                if (!modemdiag::sim::FloodUnit(optarg, &flood->unit)) {
                    return Refuse(std::string("no flood unit ") + optarg);
                }
                break;
            case kFloodAt:
                flood_at = optarg;
                break;
            case kFloodBytes:
                // Any non-negative length; 0 means flood until stopped.
                if (!ParseNumber(optarg, &flood_bytes)) {
                    return Refuse(std::string("bad flood length: ") + optarg);
                }
                break;
            case ':':
                return Refuse("missing value after " + given());
            default:
                return Refuse("unknown option " + given());
        }
    }
    // Arguments without an option are refused.
    if (optind < argc) return Refuse(std::string("unexpected argument: ") + argv[optind]);
    // Line mode is chosen by --line alone and refuses the options of a single served modem.
    if (line_size > 0) {
        if (dir.empty()) return Refuse("--line needs --dir: where the modems' links go");
        if (!link.empty() || !replay.empty() || flood) {
            return Refuse("--line serves its own modems: --dut, --replay and --flood do not apply");
        }
        std::vector<std::pair<int, std::string>> faults;
        // "2:NAME" gives (2, NAME) and a bare "NAME" gives (0, NAME), meaning every modem.
        // "0:NAME" and a non-numeric K are refused.
        for (const std::string& given : fault_names) {
            const auto colon = given.find(':');
            long k = 0;
            if (colon != std::string::npos && (!ParseNumber(given.substr(0, colon), &k) || k < 1)) {
                return Refuse("bad fault (K:NAME, K from 1): " + given);
            }
            faults.emplace_back(static_cast<int>(k),
                                colon == std::string::npos ? given : given.substr(colon + 1));
        }
        InstallStopHandlers();
        return ServeLine(static_cast<int>(line_size), dir, scenario, faults, plug_every);
    }
    // From here on a single modem is served, so line-only options are refused.
    if (!dir.empty()) return Refuse("--dir is for --line");
    if (plug_every > 0) return Refuse("--plug-every is for --line");
    // Faults are applied to the one scenario now, so an unknown name is refused before the port is
    // made.
    for (const std::string& name : fault_names) {
        if (!modemdiag::sim::SetFault(scenario, name)) return Refuse("unknown fault: " + name);
    }
    if (link.empty()) return Refuse("--dut is missing: where to link the modem's port");
    // A flood without its trigger text is refused.
    if (flood && flood_at.empty()) return Refuse("--flood needs --flood-at: when the flood starts");
    if (flood) {
        flood->trigger = flood_at;
        flood->bytes = static_cast<std::uint64_t>(flood_bytes);
    }

    modemdiag::sim::ReplayScript script;
    if (!replay.empty()) {
        // The whole log is read as raw bytes; a file that cannot be opened is reported as
        // unreadable with status 3.
        std::ifstream file(replay, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        std::string error;
        if (!file) {
            std::fprintf(stderr, "modemsim: cannot read %s\n", replay.c_str());
            return kInvalidInput;
        }
        // A log that reads but does not parse also ends with status 3 and the parser's reason.
        if (!modemdiag::sim::ReadReplayLog(bytes.str(), &script, &error)) {
            std::fprintf(stderr, "modemsim: %s is %s\n", replay.c_str(), error.c_str());
            return kInvalidInput;
        }
    }

    InstallStopHandlers();

    try {
        modemdiag::sim::PollLoop loop;
        // Making the pseudo-terminal or its link can throw; that ends with status 1.
        modemdiag::sim::PtyPort port(loop, link);
        std::unique_ptr<modemdiag::sim::FloodingLine> flooding;
        // With --flood the modem talks through the flooding layer wrapped around the port;
        // otherwise it talks straight to the port.
        if (flood) flooding = std::make_unique<modemdiag::sim::FloodingLine>(loop, port, *flood);
        modemdiag::sim::ModemLine& modem_line =
            flooding ? static_cast<modemdiag::sim::ModemLine&>(*flooding) : port;
        std::unique_ptr<modemdiag::sim::Modem> modem;
        std::unique_ptr<modemdiag::sim::ReplayModem> player;
        // Exactly one of the modem and the replayer is made. Both are declared after the loop and
        // port, so they are destroyed first.
        if (replay.empty()) {
            modem = std::make_unique<modemdiag::sim::Modem>(loop, modem_line, scenario);
            if (verbose) {
                // With --verbose each received and sent line is written to stderr as it happens.
                modem->EchoTranscript([](std::string_view line) {
                    std::fwrite(line.data(), 1, line.size(), stderr);
                });
            }
            std::fprintf(stderr, "modemsim: serving %s at %s (seed %u)\n", port.SlaveName().c_str(),
                         link.c_str(), static_cast<unsigned>(scenario.seed));
        } else {
            player = std::make_unique<modemdiag::sim::ReplayModem>(loop, modem_line, script);
            std::fprintf(stderr, "modemsim: replaying %s (%zu exchanges, SIM No. %s) at %s\n",
                         replay.c_str(), script.exchanges.size(), script.sim_number.c_str(),
                         link.c_str());
        }
        loop.Run(&stop_requested);
        // The flood's total is reported once the loop has stopped.
        if (flooding) {
            std::fprintf(stderr, "modemsim: flooded %llu bytes\n",
                         static_cast<unsigned long long>(flooding->FloodSent()));
        }
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "modemsim: %s\n", error.what());
        return kCannotServe;
    }
    return kServed;
}
