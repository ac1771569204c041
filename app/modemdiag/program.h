// One program instance: the loop, the serial back ends, both ports, the engine, and, with
// --demo, the simulated modems the ports lead to.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/modemdiag/options.h"
#include "base/clock.h"
#include "base/loop_share.h"
#include "base/qt/qt_event_loop.h"
#include "engine/mod_test.h"
#include "gprs/posix_process_runner.h"
#include "runs/program_home.h"
#include "serial/comm_control.h"
#include "serial/memory_port_pair.h"
#include "serial/port_directory.h"
#include "serial/port_map.h"
#include "serial/qt/qserialport_driver.h"
#include "sim/modem.h"
#include "sim/replay_modem.h"

namespace modemdiag::app {

// The number the simulated DUT's SIM has.
inline constexpr const char* kDemoNumber = "0123456789";

// The program's folder the options name (--home, MODEMDIAG_HOME, beside the program, or the
// user's data folder), made when missing; empty with `error` set when it cannot be.
std::string ProgramHomeOf(const Options& options, std::string* error);

class Program {
public:
    // Builds everything and presets the inputs of a headless job's `options`; false with
    // `error` set on either.
    bool Start(Options* options, Dialogs& dialogs, std::string* error);
    // Builds everything; false with `error` set when the options name bad ports or homes.
    bool Build(const Options& options, Dialogs& dialogs, std::string* error);
    // Builds what the DUTs of a line share (the loop, the folder, the port map, the processes;
    // with --demo, `demo_duts` simulated DUTs on COM1 onwards, each with the number
    // DemoLineNumber gives it); no engine yet. False with `error` set as Build.
    bool BuildShared(const Options& options, int demo_duts, std::string* error);
    // One more engine on what BuildShared built, with its own two ports: a DUT of a line, whose
    // log and result files carry `line_port` in their names (empty: the lone run's names). It
    // lives as long as the program.
    modTest& AddEngine(Dialogs& dialogs, const std::string& line_port);
    // Removes an engine AddEngine made, its ports and its share of the loop with it, once its
    // run has ended and nothing observes it any more.
    void RemoveEngine(modTest& engine);
    // The COM name of a port given as COMn or as a device path, which then takes a COM number
    // for this run as --port's does; empty with `error` set.
    std::string ComNameOf(const char* option, const std::string& given, std::string* error,
                          int last_number = 30);
    const PortMap& ports() const { return ports_; }

    modTest& engine() { return *engine_; }
    QtEventLoop& loop() { return loop_; }
    PosixProcessRunner& processes() { return processes_; }
    // Puts the options' inputs into the window's controls: the ports, the number, the optional
    // tests and their fields; with --demo the simulated pair and its number. False with `error`
    // set when a named port is not listed.
    bool Preset(Options& options, std::string* error);
    // The same for one engine of a line.
    bool Preset(modTest& engine, Options& options, std::string* error);
    // Selects "COMn" in a port list; false when the list does not hold it.
    bool SelectPort(int index, const std::string& name);
    bool SelectPort(modTest& engine, int index, const std::string& name);
    // The device behind a list entry, for the operator.
    std::string DeviceOf(const std::string& entry) const;
    // The device and what the system knows of it (USB maker, product, serial number, by-id
    // name), for the port lists' tooltips.
    std::string DescriptionOf(const std::string& entry) const;
    // The files that came with the program; known once Build has run.
    const ShippedFiles& shipped() const { return shipped_; }
    // The program's folder; known once Build has run.
    const std::string& home() const { return home_; }
    // What the operator should know of how the options were taken, a line each ("/dev/ttyUSB2
    // is COM3 for this run"); known once Build has run.
    const std::vector<std::string>& notes() const { return notes_; }

private:
    // Gives the device paths among --port and --cd-port a COM number; false with `error` set.
    bool NumberGivenDevices(const Options& options, std::string* error);
    // Why `name`, given to `option`, is not in the port lists, in one line.
    std::string Unavailable(const char* option, const std::string& name) const;

    ShippedFiles shipped_;
    std::vector<std::string> notes_;
    std::map<std::string, std::string> com_names_;  // a device path given -> "COMn"
    QtEventLoop loop_;
    SystemClock clock_;
    QSerialPortDriver serial_driver_;
    MemoryDriver sim_driver_;
    DriverSet drivers_;
    PortMap ports_;
    std::unique_ptr<PortDirectory> port_directory_;
    PosixProcessRunner processes_;
    struct Bench {  // one engine, its share of the loop in a line, its two ports
        std::unique_ptr<LoopShare> loop;
        std::unique_ptr<CommControl> comm0, comm1;
        std::unique_ptr<modTest> engine;
    };
    // Each bench whole on the heap: removing one destroys its engine before its ports and its
    // loop, where moving the others' members over it would destroy its ports first.
    std::vector<std::unique_ptr<Bench>> benches_;
    std::string exe_dir_, home_;
    bool demo_ = false;
    std::size_t log_section_bound_ = 0;
    std::vector<std::unique_ptr<MemoryPortPair>> sim_lines_;
    std::vector<std::unique_ptr<sim::Modem>> sim_modems_;
    std::unique_ptr<sim::ReplayModem> replay_modem_;  // the DUT, with --replay
    sim::ReplayScript replay_script_;
    modTest* engine_ = nullptr;  // the first engine: the window's, the lone run's
};

// The number of the simulated DUT on COMn of a demo line.
std::string DemoLineNumber(int port);

}  // namespace modemdiag::app
