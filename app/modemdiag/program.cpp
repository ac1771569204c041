/*
 * Builds and presets what a run needs. Program resolves the program's home and merges the port map
 * from --map, MODEMDIAG_PORTS and the scanned devices. With --demo it registers simulated modems
 * on in-memory port pairs under "sim:" names instead of scanning. AddEngine then creates one test
 * engine per bench, each with two CommControls over the shared port map and drivers, and wires in
 * its GPRS commands and port directory. Preset copies the options onto an engine's form and
 * selects its ports by COM name, so BuildShared must run before AddEngine, and an engine must
 * exist before Preset. A device path given for --port or --cd-port gets a COM number once, kept in
 * com_names_ and reused by later lookups.
 */
#include "app/modemdiag/program.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "gprs/gprs_commands.h"
#include "runs/program_home.h"
#include "serial/port_directory.h"
#include "serial/port_holder.h"
#include "serial/port_scan.h"
#include "serial/qt/port_info.h"
#include "sim/identity.h"
#include "sim/scenario.h"

namespace modemdiag::app {

namespace {

// False only when the file cannot be opened or its stream went bad; an empty file reads as empty
// text and succeeds.
bool ReadFileBytes(const std::string& path, std::string* text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    *text = bytes.str();
    return !file.bad();
}

// An unset variable gives the fallback, but a variable that is set and empty gives the empty
// string.
std::string EnvOr(const char* name, const std::string& fallback = {}) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : fallback;
}

// The bound of each section of a run's log: lowered by a whole number of bytes, never raised, so
// that a flood needs less time to reach it; the default for any other text.
std::size_t LogSectionBound(const std::string& text) {
    std::size_t bound = 0;
    // Example: "65536" parses whole and gives min(65536, kLogSectionBound). "64k", "-1", "0",
    // empty text and a number too large for size_t all give kLogSectionBound.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), bound);
    if (ec != std::errc{} || end != text.data() + text.size() || bound == 0) {
        return kLogSectionBound;
    }
    return std::min(bound, kLogSectionBound);
}

}  // namespace

// Pads the port number with zeros to five digits after "01234": port 7 gives "0123400007" and port
// 12 gives "0123400012". A number longer than five digits is appended whole, so each port keeps a
// distinct number.
std::string DemoLineNumber(int port) {
    const std::string digits = std::to_string(port);
    return "01234" + std::string(5 - std::min<std::size_t>(digits.size(), 5), '0') + digits;
}

// Gathers the candidate homes (--home, MODEMDIAG_HOME, the executable's directory, the XDG data
// home and the shipped defaults) and lets ResolveProgramHome choose. Callers treat an empty result
// as failure, with error set. A QCoreApplication must already exist, because applicationDirPath
// reads it.
std::string ProgramHomeOf(const Options& options, std::string* error) {
    const std::string exe_dir = QCoreApplication::applicationDirPath().toStdString();
    const ShippedFiles shipped =
        ShippedFilesOf(exe_dir, MODEMDIAG_DATA_DIR_FROM_BIN, MODEMDIAG_DOC_DIR_FROM_BIN);
    HomeInputs home_inputs{options.home, EnvOr("MODEMDIAG_HOME"), exe_dir,
                           XdgDataHome(EnvOr("XDG_DATA_HOME"), EnvOr("HOME")),
                           shipped.defaults_dir};
    return ResolveProgramHome(home_inputs, error);
}

bool Program::Build(const Options& options, Dialogs& dialogs, std::string* error) {
    // The window's setup: no line of demo DUTs, and any device path in --port or --cd-port is
    // numbered before the single engine is added without a line port, so that engine becomes
    // engine_.
    if (!BuildShared(options, 0, error) || !NumberGivenDevices(options, error)) return false;
    AddEngine(dialogs, {});
    return true;
}

// A demo_duts above zero, with --demo, builds that many simulated line DUTs on COM1 upward instead
// of the two-modem demo. It is ignored without --demo.
bool Program::BuildShared(const Options& options, int demo_duts, std::string* error) {
    const std::string exe_dir = QCoreApplication::applicationDirPath().toStdString();
    exe_dir_ = exe_dir;
    demo_ = options.demo;
    shipped_ = ShippedFilesOf(exe_dir, MODEMDIAG_DATA_DIR_FROM_BIN, MODEMDIAG_DOC_DIR_FROM_BIN);
    const std::string home = ProgramHomeOf(options, error);
    if (home.empty()) return false;

    // In demo mode the machine is not scanned, so only --map, MODEMDIAG_PORTS and the simulated
    // names set below fill the map.
    BuiltPortMap built =
        BuildPortMap(options.maps, std::getenv("MODEMDIAG_PORTS"),
                     options.demo ? std::vector<std::string>{} : ScanSerialDevices());
    // Only the first bad entry is reported, in the one-line error.
    if (!built.bad_entries.empty()) {
        *error = "bad port map entry: " + built.bad_entries.front();
        return false;
    }
    ports_ = std::move(built.ports);
    // Refresh rescans the machine; the demo's simulated pair is all there is.
    port_directory_ = std::make_unique<PortDirectory>(
        ports_, options.demo ? PortDirectory::Scan{} : [] { return ScanSerialDevices(); },
        [](const std::string& device) { return PortProblem(device); });
    drivers_.SetDefault(&serial_driver_);
    drivers_.SetSimulator(&sim_driver_);

    if (!options.replay.empty()) {
        if (!options.demo) {
            *error = "--replay needs --demo: the log is played by the simulated modem";
            return false;
        }
        std::string text;
        if (!ReadFileBytes(options.replay, &text)) {
            *error = "cannot read " + options.replay;
            return false;
        }
        // ReadReplayLog's reason is prefixed with the file name, giving "run.log is <reason>".
        if (!sim::ReadReplayLog(text, &replay_script_, error)) {
            *error = options.replay + " is " + *error;
            return false;
        }
    }
    // Port n becomes "sim:dutN", with number DemoLineNumber(n) and IMEI LineImei(n). Every DUT
    // shares one network and gets every --fault, and an unknown fault stops the build at the first
    // DUT.
    if (options.demo && demo_duts > 0) {
        // A line of simulated DUTs on one network, each with its own SIM number.
        const auto network = std::make_shared<sim::Network>(loop_);
        for (int port = 1; port <= demo_duts; ++port) {
            sim::Scenario scenario;
            scenario.own_number = DemoLineNumber(port);
            scenario.imei = sim::LineImei(port);
            for (const std::string& fault : options.faults) {
                if (!sim::SetFault(scenario, fault)) {
                    *error = "unknown fault: " + fault;
                    return false;
                }
            }
            const std::string name = "sim:dut" + std::to_string(port);
            sim_lines_.push_back(std::make_unique<MemoryPortPair>(loop_));
            // The driver gets a raw pointer to a pair that sim_lines_ owns.
            sim_driver_.Register(name, sim_lines_.back().get());
            sim_modems_.push_back(
                std::make_unique<sim::Modem>(loop_, *sim_lines_.back(), scenario, network));
            ports_.Set(port, name);
        }
    } else if (options.demo) {
        // Two simulated modems on one network: the DUT on COM1 and the CD on COM2.
        sim::Scenario dut_scenario;
        dut_scenario.own_number = kDemoNumber;
        for (const std::string& fault : options.faults) {
            if (!sim::SetFault(dut_scenario, fault)) {
                *error = "unknown fault: " + fault;
                return false;
            }
        }
        // Only the DUT gets the --fault faults; the CD modem runs a plain scenario.
        sim::Scenario cd_scenario;
        cd_scenario.own_number = "0987654321";
        for (const char* name : {"sim:dut", "sim:cd"}) {
            sim_lines_.push_back(std::make_unique<MemoryPortPair>(loop_));
            sim_driver_.Register(name, sim_lines_.back().get());
        }
        // The modems hold the network: it goes when the last of them does.
        const auto network = std::make_shared<sim::Network>(loop_);
        // With --replay the DUT on COM1 is a ReplayModem playing the log's script instead of a
        // modem on the network; the CD is a network modem either way.
        if (options.replay.empty()) {
            sim_modems_.push_back(
                std::make_unique<sim::Modem>(loop_, *sim_lines_[0], dut_scenario, network));
        } else {
            replay_modem_ =
                std::make_unique<sim::ReplayModem>(loop_, *sim_lines_[0], replay_script_);
        }
        sim_modems_.push_back(
            std::make_unique<sim::Modem>(loop_, *sim_lines_[1], cd_scenario, network));
        ports_.Set(1, "sim:dut");
        ports_.Set(2, "sim:cd");
    }

    home_ = home;
    // Read once here; AddEngine copies it into each engine, so every bench uses the same bound.
    log_section_bound_ = LogSectionBound(EnvOr("MODEMDIAG_LOG_SECTION_BOUND"));
    return true;
}

modTest& Program::AddEngine(Dialogs& dialogs, const std::string& line_port) {
    // Benches are held by unique_ptr, so this reference and the engine pointers stay valid as
    // benches_ grows.
    Bench& bench = *benches_.emplace_back(std::make_unique<Bench>());
    bench.comm0 = std::make_unique<CommControl>(ports_, drivers_);
    bench.comm1 = std::make_unique<CommControl>(ports_, drivers_);
    // In a line each engine holds only its own events while its dial-up runs.
    EventLoop* loop = &loop_;
    // A line engine runs on its own LoopShare over the shared loop; the lone engine uses loop_
    // directly.
    if (!line_port.empty()) {
        bench.loop = std::make_unique<LoopShare>(loop_);
        loop = bench.loop.get();
    }
    bench.engine = std::make_unique<modTest>(
        Environment{*loop, *bench.comm0, *bench.comm1, dialogs, clock_, home_, &processes_});
    modTest* const engine = bench.engine.get();
    // The first engine added becomes engine_: the one that Preset(options) and SelectPort(index,
    // name) act on and that RemoveEngine keeps.
    if (engine_ == nullptr) engine_ = engine;
    const std::string& exe_dir = exe_dir_;
    // The simulated modems have no dial-up link behind them: the demo dials, pings and hangs up
    // with stand-ins beside the program, unless the environment names other commands.
    const std::map<std::string, std::string> demo_commands = {
        {"MODEMDIAG_DIAL_CMD", shipped_.demo_dir + "/gprs-dial %ENTRY%"},
        {"MODEMDIAG_PING_CMD", shipped_.demo_dir + "/gprs-ping -I %IFACE% %ADDR%"},
        {"MODEMDIAG_HANGUP_CMD", shipped_.demo_dir + "/gprs-hangup %ENTRY%"}};
    engine->hooks.line_port = line_port;
    // A non-empty environment value wins. In demo mode an unset or empty dial, ping or hang-up
    // variable falls back to the shipped demo commands. The returned pointer points into
    // demo_commands, which lives only until AddEngine returns. In demo mode only these three names
    // may be asked for while unset, since at() throws for any other name.
    engine->hooks.gprs_commands = GprsCommandsFromEnvironment([&](const char* name) -> const char* {
        const char* value = std::getenv(name);
        if ((value == nullptr || *value == '\0') && demo_) {
            return demo_commands.at(name).c_str();
        }
        return value;
    });
    engine->hooks.ports = port_directory_.get();
    UseShippedDialEntry(engine->hooks.gprs_commands, exe_dir);
    // pppd dials on the DUT's device, whatever COM number the port map gives it.
    engine->hooks.gprs_commands.device_of_port = [this](int port) {
        return ports_.DeviceFor(port);
    };
    engine->hooks.default_ping_host =
        EnvOr("MODEMDIAG_DEFAULT_PING_HOST", engine->hooks.default_ping_host);
    engine->hooks.log_section_bound = log_section_bound_;
    // The form is initialized before the port scan fills its lists, and Preset later selects from
    // those lists.
    engine->InitMainForm();
    engine->FindSerialPorts();
    return *engine;
}

bool Program::NumberGivenDevices(const Options& options, std::string* error) {
    for (const auto& [option, given] :
         {std::pair{"--port", &options.port}, std::pair{"--cd-port", &options.cd_port}}) {
        // An empty option passes. A non-empty one fails only when ComNameOf returns no name, and
        // then error is already set.
        if (ComNameOf(option, *given, error).empty() && !given->empty()) return false;
    }
    return true;
}

void Program::RemoveEngine(modTest& engine) {
    // The lone run's engine stays: the window and the lone run read it to the end.
    if (&engine == engine_) return;
    // Erasing the bench destroys its engine, its CommControls and any LoopShare, so any reference
    // a caller still holds to that engine no longer refers to a live object.
    std::erase_if(benches_, [&](const std::unique_ptr<Bench>& bench) {
        return bench->engine.get() == &engine;
    });
}

std::string Program::ComNameOf(const char* option, const std::string& given, std::string* error,
                               int last_number) {
    // Like a terminal program's -D: a device path names the port for this run, under a COM
    // number of its own unless one already names the device.
    if (given.find('/') == std::string::npos) return given;
    // The same path string keeps its first number, so --port and --cd-port naming that path agree.
    if (const auto known = com_names_.find(given); known != com_names_.end()) return known->second;
    struct stat info {};
    // Only the path's existence is checked; the device is not opened.
    if (::stat(given.c_str(), &info) != 0) {
        *error = std::string(option) + " " + given + ": " +
                 (errno == ENOENT ? "no such device" : std::strerror(errno));
        return {};
    }
    const int number = NumberForDevice(ports_, given, last_number);
    // The code treats 0 as no free number from COM1 to COM last_number.
    if (number == 0) {
        *error = std::string(option) + " " + given + ": COM1 to COM" + std::to_string(last_number) +
                 " are all taken";
        return {};
    }
    com_names_[given] = "COM" + std::to_string(number);
    // Records the assignment, for example "/dev/ttyUSB0 is COM5 for this run".
    notes_.push_back(given + " is " + com_names_[given] + " for this run");
    return com_names_[given];
}

std::string Program::Unavailable(const char* option, const std::string& name) const {
    const std::string given = std::string(option) + " " + name;
    int number = 0;
    // Only COM1 to COM30 count: "COM31", "COM3x", "COM" and "com3" all get the first message.
    const bool com_name = name.starts_with("COM") &&
                          std::from_chars(name.data() + 3, name.data() + name.size(), number).ptr ==
                              name.data() + name.size() &&
                          number >= 1 && number <= 30;
    if (!com_name) return given + ": neither a COM name (COM1 to COM30) nor a device path";
    const std::string device = ports_.DeviceFor(number);
    if (device.empty()) return given + ": no device has that number (see `modemdiag ports`)";
    struct stat info {};
    // "sim:" names have no file, so they skip the existence test and end at the last message.
    if (!device.starts_with("sim:") && ::stat(device.c_str(), &info) != 0) {
        return given + ": its device " + device + " does not exist";
    }
    return given + ": " + device + " is not an available port";
}

bool Program::Start(Options* options, Dialogs& dialogs, std::string* error) {
    // Preset runs only after Build succeeds. The options are passed by pointer because Preset
    // fills in demo and CSD defaults.
    return Build(*options, dialogs, error) && Preset(*options, error);
}

bool Program::Preset(Options& options, std::string* error) {
    return Preset(*engine_, options, error);
}

bool Program::Preset(modTest& engine, Options& options, std::string* error) {
    if (options.demo) {
        if (options.port.empty()) options.port = "COM1";
        if (options.cd_port.empty()) options.cd_port = "COM2";
        // A replayed run types what the customer typed and ticks what the customer ticked.
        if (!options.replay.empty()) {
            // An option left unset or off takes the replayed log's value, and a flag already on
            // stays on.
            if (!options.number) options.number = replay_script_.sim_number;
            options.csd = options.csd || replay_script_.csd_tested;
            options.gprs = options.gprs || replay_script_.gprs_tested;
            options.lte = options.lte || replay_script_.lte;
            options.roaming_ok = options.roaming_ok || replay_script_.roaming_ok;
        }
        // kDemoNumber applies only when neither --number nor a replay gave a number.
        if (!options.number) options.number = kDemoNumber;
    }
    // CSD needs a CD modem, so COM2 is assumed when none is named, with or without the demo.
    if (options.csd && options.cd_port.empty()) options.cd_port = "COM2";
    for (std::string* given : {&options.port, &options.cd_port}) {
        // A device path that ComNameOf numbered is replaced by its COM name before it is selected.
        if (const auto it = com_names_.find(*given); it != com_names_.end()) *given = it->second;
        // A DUT of a line numbered past the port lists' thirty is listed for its own engine.
        if (!engine.hooks.line_port.empty() && !DeviceOf(*given).empty()) {
            for (ComboBox& list : engine.form.cmbPort) {
                if (std::find(list.List.begin(), list.List.end(), *given) == list.List.end()) {
                    list.AddItem(*given);
                }
            }
        }
    }
    // The DUT uses list 0 and the CD list 1. A name missing from its list fails with Unavailable's
    // reason.
    if (!options.port.empty() && !SelectPort(engine, 0, options.port)) {
        *error = Unavailable("--port", options.port);
        return false;
    }
    if (!options.cd_port.empty() && !SelectPort(engine, 1, options.cd_port)) {
        *error = Unavailable("--cd-port", options.cd_port);
        return false;
    }
    frmMain& form = engine.form;
    form.txtCSD.Text = options.number.value_or("");
    form.chkCSD.Value = options.csd ? 1 : 0;
    form.chkGPRS.Value = options.gprs ? 1 : 0;
    // Set on when asked; the window otherwise keeps what the operator last chose.
    if (options.roaming_ok) form.chkRoaming.Value = 1;
    if (options.lte) form.chkLTE.Value = 1;
    form.txtAPN.Text = options.apn;
    form.txtUN.Text = options.user;
    form.txtPW.Text = options.password;
    form.txtPing.Text = options.ping;
    return true;
}

bool Program::SelectPort(int index, const std::string& name) {
    return SelectPort(*engine_, index, name);
}

bool Program::SelectPort(modTest& engine, int index, const std::string& name) {
    // Index 0 is the DUT's list and 1 the CD's, as Preset uses them.
    ComboBox& list = engine.form.cmbPort[static_cast<std::size_t>(index)];
    for (std::size_t i = 0; i < list.List.size(); ++i) {
        // Selects the first entry equal to the name; ListIndex is left as it was when none
        // matches.
        if (list.List[i] == name) {
            list.ListIndex = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

std::string Program::DeviceOf(const std::string& entry) const {
    int number = 0;
    if (entry.size() <= 3) return {};
    // The first three characters are skipped: "COM12" gives the map's device for 12, while "COM"
    // or "COMx" gives an empty string.
    const auto [end, ec] = std::from_chars(entry.data() + 3, entry.data() + entry.size(), number);
    if (ec != std::errc{}) return {};
    return ports_.DeviceFor(number);
}

}  // namespace modemdiag::app

namespace modemdiag::app {

std::string Program::DescriptionOf(const std::string& entry) const {
    const std::string device = DeviceOf(entry);
    const std::string about = DescriptionText(DescribeDevice(device));
    // With no description, the device alone is returned; otherwise the description follows on a
    // second line.
    return about.empty() ? device : device + "\n" + about;
}

}  // namespace modemdiag::app
