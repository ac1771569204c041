// The modem simulator on a pseudo-terminal: serves the maker's modem at a device link until
// interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sim/modem.h"
#include "sim/pty/flooding_line.h"
#include "sim/pty/poll_loop.h"
#include "sim/pty/pty_port.h"
#include "sim/replay.h"
#include "sim/replay_modem.h"
#include "sim/scenario.h"

namespace {

volatile std::sig_atomic_t stop_requested = 0;

void RequestStop(int) { stop_requested = 1; }

// The usage: on standard output when asked for, on standard error after a bad argument.
void Usage(std::FILE* out) {
    std::fputs(
        "usage: modemsim --dut PATH [--number N] [--rate R] [--seed S] [--verbose]\n"
        "                [--fault NAME ...] [--flood UNIT --flood-at TEXT [--flood-bytes N]]\n"
        "       modemsim --dut PATH --replay LOG\n"
        "  --dut PATH    link to the simulated modem's port (a stale link is replaced)\n"
        "  --number N    the SIM's own number (messages sent to it come back)\n"
        "  --rate R      the modem's line rate; 0 (default) accepts any rate\n"
        "  --seed S      seed of every random choice (split replies, noise)\n"
        "  --replay LOG  play back a test log of modemdiag: each command is answered with the\n"
        "                bytes the log recorded for it, or not at all\n"
        "  --verbose     print what the modem receives and sends, as it happens\n"
        "  --flood UNIT  creg, ring or nul: once the program has sent the text of --flood-at,\n"
        "                the modem floods +CREG: 2 lines, RING lines or NUL bytes as fast as\n"
        "                the program reads, its own replies going first\n"
        "  --flood-bytes N  the flood's length in bytes; 0 (default) floods until stopped\n"
        "  -h, --help    print this help\n"
        "  --fault NAME  one of:",
        out);
    for (const std::string& name : modemdiag::sim::FaultNames())
        std::fprintf(out, " %s", name.c_str());
    std::fputs("\n", out);
}

bool ParseNumber(std::string_view text, long* value) {
    const std::string copy(text);
    char* end = nullptr;
    *value = std::strtol(copy.c_str(), &end, 10);
    return !copy.empty() && *end == '\0' && *value >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    modemdiag::sim::Scenario scenario;
    scenario.clock_start = std::time(nullptr);
    std::string link;
    bool verbose = false;
    std::string replay;
    std::optional<modemdiag::sim::FloodSpec> flood;
    std::string flood_at;
    long flood_bytes = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        const bool has_value = i + 1 < argc;
        long number = 0;
        if (option == "--help" || option == "-h") {
            Usage(stdout);
            return 0;
        } else if (option == "--verbose") {
            verbose = true;
        } else if (option == "--dut" && has_value) {
            link = argv[++i];
        } else if (option == "--replay" && has_value) {
            replay = argv[++i];
        } else if (option == "--number" && has_value) {
            scenario.own_number = argv[++i];
        } else if (option == "--rate" && has_value && ParseNumber(argv[i + 1], &number)) {
            scenario.rate = static_cast<int>(number);
            ++i;
        } else if (option == "--seed" && has_value && ParseNumber(argv[i + 1], &number)) {
            scenario.seed = static_cast<std::uint32_t>(number);
            ++i;
        } else if (option == "--flood" && has_value) {
            flood.emplace();
            if (!modemdiag::sim::FloodUnit(argv[++i], &flood->unit)) {
                std::fprintf(stderr, "modemsim: no flood unit %s\n", argv[i]);
                return 2;
            }
        } else if (option == "--flood-at" && has_value) {
            flood_at = argv[++i];
        } else if (option == "--flood-bytes" && has_value &&
                   ParseNumber(argv[i + 1], &flood_bytes)) {
            ++i;
        } else if (option == "--fault" && has_value &&
                   modemdiag::sim::SetFault(scenario, argv[i + 1])) {
            ++i;
        } else {
            std::fprintf(stderr, "modemsim: bad argument %s\n", argv[i]);
            Usage(stderr);
            return 2;
        }
    }
    if (link.empty() || (flood && flood_at.empty())) {
        Usage(stderr);
        return 2;
    }
    if (flood) {
        flood->trigger = flood_at;
        flood->bytes = static_cast<std::uint64_t>(flood_bytes);
    }

    modemdiag::sim::ReplayScript script;
    if (!replay.empty()) {
        std::ifstream file(replay, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        std::string error;
        if (!file) {
            std::fprintf(stderr, "modemsim: cannot read %s\n", replay.c_str());
            return 2;
        }
        if (!modemdiag::sim::ReadReplayLog(bytes.str(), &script, &error)) {
            std::fprintf(stderr, "modemsim: %s is %s\n", replay.c_str(), error.c_str());
            return 2;
        }
    }

    struct sigaction action {};
    action.sa_handler = RequestStop;  // no SA_RESTART: the poll wakes up at once
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        modemdiag::sim::PollLoop loop;
        modemdiag::sim::PtyPort port(loop, link);
        std::unique_ptr<modemdiag::sim::FloodingLine> flooding;
        if (flood) flooding = std::make_unique<modemdiag::sim::FloodingLine>(loop, port, *flood);
        modemdiag::sim::ModemLine& modem_line =
            flooding ? static_cast<modemdiag::sim::ModemLine&>(*flooding) : port;
        std::unique_ptr<modemdiag::sim::Modem> modem;
        std::unique_ptr<modemdiag::sim::ReplayModem> player;
        if (replay.empty()) {
            modem = std::make_unique<modemdiag::sim::Modem>(loop, modem_line, scenario);
            if (verbose) {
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
        if (flooding) {
            std::fprintf(stderr, "modemsim: flooded %llu bytes\n",
                         static_cast<unsigned long long>(flooding->FloodSent()));
        }
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "modemsim: %s\n", error.what());
        return 1;
    }
    return 0;
}
