/*
 * Turns a line's port arguments and numbers file into one resolved DUT per port before any engine
 * starts, then builds and presets each DUT's engine on the shared Program. ResolveLine parses each
 * --port and reads the numbers file. With --all it adds every present COM1 to COM30 device the
 * file numbers, and with --demo it adds simulated COMn ports. It then gives each DUT a COM name, a
 * SIM number and an optional CD, and refuses a port or CD used twice. Ports are compared by the
 * device they resolve to, so a COM name, a by-id link and a device node for one modem count as the
 * same port.
 */
#include "app/modemdiag/line_setup.h"

#include <sys/stat.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "serial/port_directory.h"

namespace modemdiag::app {

namespace {

constexpr const char* kById = "/dev/serial/by-id/";

// A COMn name's number, 0 for anything else.
int ComNumber(const std::string& name) {
    int number = 0;
    if (!name.starts_with("COM")) return 0;
    // from_chars starts after "COM" and must consume the whole rest: "COM3x" and a bare "COM" both
    // give 0, and so does "COM0", which therefore never counts as a COM name.
    const auto [end, ec] = std::from_chars(name.data() + 3, name.data() + name.size(), number);
    return ec == std::errc{} && end == name.data() + name.size() ? number : 0;
}

// A by-id name given without its folder ("usb-Quectel_EC25-if02-port0") as the link's path.
std::string AsPath(const std::string& port) {
    // A COM name, or anything holding a slash, is taken as given; only a bare name is tried under
    // the by-id folder, and it is kept as typed when no such link exists.
    if (ComNumber(port) != 0 || port.find('/') != std::string::npos) return port;
    std::error_code ignored;
    const std::string link = kById + port;
    return std::filesystem::exists(link, ignored) ? link : port;
}

// The device a port of the numbers file or of the command line stands for, links resolved.
std::string DeviceOfPort(const Program& program, const std::string& port) {
    const int number = ComNumber(port);
    // A COM number goes through the program's port map, which gives an empty device for an
    // unmapped number; any other port is tried as a by-id name first.
    const std::string device = number != 0 ? program.ports().DeviceFor(number) : AsPath(port);
    // A "sim:" device is not a file, so it is returned without canonicalising, and an empty one
    // stays empty.
    if (device.empty() || device.starts_with("sim:")) return device;
    std::error_code ignored;
    const std::filesystem::path real = std::filesystem::canonical(device, ignored);
    // canonical fails on a missing path; the unresolved name is then compared as it stands.
    return ignored ? device : real.string();
}

bool Present(const std::string& device) {
    struct stat info {};
    // A "sim:" device counts as present without a stat; an empty device, such as an unmapped COM
    // number, never does.
    return !device.empty() && (device.starts_with("sim:") || ::stat(device.c_str(), &info) == 0);
}

}  // namespace

bool ReadNumbersFile(const std::string& path, std::vector<NumberEntry>* entries,
                     std::string* error) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // The stream is checked after the whole read; a directory is refused by its own check.
    if (!file || std::filesystem::is_directory(path)) {
        *error = "--numbers " + path + ": cannot be read";
        return false;
    }
    if (!ReadNumbers(text.str(), entries, error)) {
        *error = "--numbers " + path + ": " + *error;
        return false;
    }
    return true;
}

std::string NumberOfWatched(const std::vector<NumberEntry>& entries, const Program& program,
                            const std::string& path, const std::string& com) {
    const std::string name = std::filesystem::path(path).filename().string();
    std::error_code ignored;
    const std::string device = std::filesystem::canonical(path, ignored).string();
    // A textual match by exact path, bare file name or COM name is looked for through every entry
    // before any device comparison, so it beats an earlier entry that only resolves to the same
    // device.
    for (const NumberEntry& entry : entries) {
        if (entry.port == path || entry.port == name || entry.port == com) return entry.number;
    }
    for (const NumberEntry& entry : entries) {
        // Skipped when the watched path did not resolve: its empty device would otherwise equal an
        // entry whose port resolves to nothing.
        if (!ignored && DeviceOfPort(program, entry.port) == device) return entry.number;
    }
    return {};
}

modTest* AddLineDut(Program& program, const Options& options, const ResolvedDut& dut, int unit,
                    Dialogs& dialogs, std::string* error) {
    modTest& engine = program.AddEngine(dialogs, dut.com);
    // Each DUT gets its own copy of the shared options with its port, number and CD; a CD switches
    // the data call on for that DUT alone.
    Options own = options;
    own.port = dut.com;
    own.number = dut.number;
    own.csd = !dut.cd_com.empty();
    own.cd_port = dut.cd_com;
    if (!program.Preset(engine, own, error)) return nullptr;
    if (own.gprs && own.apn.empty()) {
        *error = "--apn is missing: the access point name of the GPRS test";
        return nullptr;
    }
    // The problem is prefixed with the DUT's COM name, so the one-line error says which DUT cannot
    // start.
    if (const std::string problem = StartProblem(engine.form); !problem.empty()) {
        *error = dut.com + ": " + problem;
        return nullptr;
    }
    // Each dial-up on its own ppp unit, so that each ping leaves by its own link.
    UseLineUnit(engine.hooks.gprs_commands, unit);
    return &engine;
}

int DemoLineSize(const Options& options) {
    // Example: two --port values give 2; none gives 4.
    return options.line_ports.empty() ? 4 : static_cast<int>(options.line_ports.size());
}

bool ResolveLine(const Options& options, Program& program, std::vector<ResolvedDut>* duts,
                 std::string* error) {
    std::vector<LineDut> given;
    for (const std::string& text : options.line_ports) {
        LineDut dut;
        // The first malformed --port ends resolution with that parse error.
        if (!ParseLineDut(text, &dut, error)) return false;
        given.push_back(dut);
    }
    std::vector<NumberEntry> numbers;
    if (!options.numbers.empty() && !ReadNumbersFile(options.numbers, &numbers, error)) {
        return false;
    }
    // Checked after the file is read, so an unreadable or malformed file is reported first.
    if (options.line_all && options.numbers.empty()) {
        *error = "--all needs --numbers: the ports to test are those the file gives a number";
        return false;
    }
    // Two ports are the same only when both resolve to one non-empty device, so two unmapped names
    // never match.
    const auto same_device = [&](const std::string& a, const std::string& b) {
        const std::string device = DeviceOfPort(program, a);
        return !device.empty() && device == DeviceOfPort(program, b);
    };
    if (options.line_all) {
        // COM numbers are scanned in order and skipped when no device is present or a --port
        // already names the same device, so an explicit DUT keeps its own number and CD.
        for (int n = 1; n <= 30; ++n) {
            const std::string com = "COM" + std::to_string(n);
            if (!Present(program.ports().DeviceFor(n))) continue;
            bool listed = false;
            for (const LineDut& dut : given) listed = listed || same_device(dut.port, com);
            if (!listed && !NumberOf(numbers, com, same_device).empty())
                given.push_back({com, {}, {}});
        }
    }
    // given is empty here only when no --port was given, so the demo adds COM1 to COM4, each with
    // its demo number.
    if (options.demo && given.empty()) {
        for (int n = 1; n <= DemoLineSize(options); ++n) {
            given.push_back({"COM" + std::to_string(n), DemoLineNumber(n), {}});
        }
    }
    if (given.empty()) {
        *error =
            "no DUT: give --port PORT=NUMBER for each, or --numbers FILE with --port PORT "
            "or --all";
        return false;
    }
    // A DUT's own port maps to an empty owner, a CD to the port of the DUT that uses it; the owner
    // picks the wording of a clash.
    std::map<std::string, std::string> taken;  // each DUT's port and CD, and whose it is
    for (const LineDut& dut : given) {
        ResolvedDut resolved;
        resolved.com = program.ComNameOf("--port", AsPath(dut.port), error, kLastLineComNumber);
        if (resolved.com.empty()) return false;
        // A number given with --port wins over the numbers file.
        resolved.number =
            dut.number.empty() ? NumberOf(numbers, dut.port, same_device) : dut.number;
        // A simulated DUT's SIM has the number the demo gave it.
        if (resolved.number.empty() && options.demo && ComNumber(resolved.com) != 0) {
            resolved.number = DemoLineNumber(ComNumber(resolved.com));
        }
        if (resolved.number.empty()) {
            *error = dut.port + " has no number: give --port " + dut.port +
                     "=NUMBER, or a line for it in --numbers";
            return false;
        }
        // Clashes are checked on the resolved COM name, so COM3 and the device COM3 maps to
        // collide.
        if (const auto it = taken.find(resolved.com); it != taken.end()) {
            *error = it->second.empty()
                         ? dut.port + " is named twice: a port serves one DUT at a time"
                         : dut.port + " is already the CD of " + it->second +
                               ": a CD serves one DUT at a time";
            return false;
        }
        // Registered before the CD, so a DUT whose cd= names its own port is refused: port COM3
        // with cd=COM3 finds COM3 taken with an empty owner and reports "is already a DUT".
        taken[resolved.com] = {};
        if (!dut.cd.empty()) {
            resolved.cd_com = program.ComNameOf("cd=", AsPath(dut.cd), error, kLastLineComNumber);
            if (resolved.cd_com.empty()) return false;
            if (const auto it = taken.find(resolved.cd_com); it != taken.end()) {
                *error = "cd=" + dut.cd + " of " + dut.port + " is already " +
                         (it->second.empty() ? "a DUT" : "the CD of " + it->second) +
                         ": a CD serves one DUT at a time";
                return false;
            }
            taken[resolved.cd_com] = dut.port;
        }
        // Appended only after every check, so duts keeps the order of given.
        duts->push_back(resolved);
    }
    return true;
}

}  // namespace modemdiag::app
