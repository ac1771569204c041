#include "app/modemdiag/ports_command.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "serial/comm_control.h"
#include "serial/port_discovery.h"
#include "serial/port_scan.h"
#include "serial/qt/qserialport_driver.h"

namespace modemdiag {

namespace {

constexpr int kBadInput = 3;

struct Row {
    std::string name;
    std::string device;
    bool present = false;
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
    std::size_t device_width = 1;
    for (std::int16_t n = kFirstProbedPort; n <= kLastProbedPort; ++n) {
        Row row{"COM" + std::to_string(n), built.ports.DeviceFor(n), PortIsListed(comm, n)};
        if (row.device.empty()) row.device = "-";
        device_width = std::max(device_width, row.device.size());
        rows.push_back(std::move(row));
    }
    for (const Row& row : rows) {
        std::printf("%-5s  %-*s  %s\n", row.name.c_str(), static_cast<int>(device_width),
                    row.device.c_str(), row.present ? "present" : "absent");
    }
    return 0;
}

}  // namespace modemdiag
