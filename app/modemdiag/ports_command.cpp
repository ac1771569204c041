#include "app/modemdiag/ports_command.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "serial/comm_control.h"
#include "serial/port_discovery.h"
#include "serial/port_holder.h"
#include "serial/port_scan.h"
#include "serial/qt/port_info.h"
#include "serial/qt/qserialport_driver.h"

namespace modemdiag {

namespace {

constexpr int kBadInput = 3;

struct Row {
    std::string name;
    std::string device;
    std::string presence;  // present, absent
    std::string state;     // free, held by NAME (PID), no permission, not a serial port; - absent
    std::string about;     // the USB maker, product, serial number and by-id name
};

// Collects the --map values; false (with the message printed) on anything else.
bool ParseMaps(const std::vector<std::string>& args, std::vector<std::string>* maps) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--map=", 0) == 0) {
            maps->push_back(arg.substr(6));
        } else if (arg == "--map" && i + 1 < args.size()) {
            maps->push_back(args[++i]);
        } else {
            std::fprintf(stderr, "modemdiag ports: %s: %s\n",
                         arg == "--map" ? "missing value after" : "unknown argument", arg.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int RunPortsCommand(const std::vector<std::string>& args) {
    std::vector<std::string> maps;
    if (!ParseMaps(args, &maps)) return kBadInput;
    const BuiltPortMap built =
        BuildPortMap(maps, std::getenv("MODEMDIAG_PORTS"), ScanSerialDevices());
    if (!built.bad_entries.empty()) {
        for (const std::string& entry : built.bad_entries) {
            std::fprintf(stderr,
                         "modemdiag ports: bad port map entry (%s); expected COMn=DEVICE with n "
                         "from 1 to 30\n",
                         entry.c_str());
        }
        return kBadInput;
    }

    // QSerialPort watches an open device through the thread's event dispatcher.
    std::unique_ptr<QCoreApplication> application;
    int argc = 1;
    char name[] = "modemdiag";
    char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }

    // No simulator here: a "sim:" entry has no back end and reads as absent.
    QSerialPortDriver serial_driver;
    DriverSet drivers;
    drivers.SetDefault(&serial_driver);
    CommControl comm(built.ports, drivers);

    std::vector<Row> rows;
    std::size_t widths[4] = {5, 1, 7, 1};
    for (std::int16_t n = kFirstProbedPort; n <= kLastProbedPort; ++n) {
        Row row{"COM" + std::to_string(n), built.ports.DeviceFor(n)};
        const bool present = PortIsListed(comm, n);
        row.presence = present ? "present" : "absent";
        if (present) {
            const std::string problem = PortProblem(row.device);
            // Only the first words of the advice fit a column; the user guide says the rest.
            row.state = problem.empty()                        ? "free"
                        : problem.starts_with("no permission") ? "no permission"
                                                               : problem;
            row.about = DescriptionText(DescribeDevice(row.device));
        } else {
            row.state = "-";
        }
        if (row.device.empty()) row.device = "-";
        widths[1] = std::max(widths[1], row.device.size());
        widths[3] = std::max(widths[3], row.state.size());
        rows.push_back(std::move(row));
    }
    bool no_permission = false;
    for (const Row& row : rows) {
        std::string line = row.name;
        line.resize(widths[0] + 2, ' ');
        line += row.device;
        line.resize(line.size() + widths[1] + 2 - row.device.size(), ' ');
        line += row.presence;
        line.resize(line.size() + widths[2] + 2 - row.presence.size(), ' ');
        line += row.state;
        if (!row.about.empty()) {
            line.resize(line.size() + widths[3] + 2 - row.state.size(), ' ');
            line += row.about;
        }
        std::printf("%s\n", line.c_str());
        no_permission = no_permission || row.state == "no permission";
    }
    if (no_permission) std::printf("\nno permission: %s.\n", kJoinDialoutText);
    return 0;
}

}  // namespace modemdiag
