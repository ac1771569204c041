#include "app/modemdiag/ports_command.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/headless/ports_listing.h"
#include "serial/port_discovery.h"
#include "serial/port_scan.h"
#include "serial/port_survey.h"

namespace modemdiag {

int RunPortsCommand(const app::Options& options) {
    // An onboard UART is judged from sysfs, not by opening it as the window's scan does.
    const BuiltPortMap built = BuildPortMap(
        options.maps, std::getenv("MODEMDIAG_PORTS"),
        ScanSerialDevices("/dev",
                          [](const std::string& device) { return UartPresentInSysfs(device); }));
    if (!built.bad_entries.empty()) {
        for (const std::string& entry : built.bad_entries) {
            std::fprintf(stderr,
                         "modemdiag ports: bad port map entry (%s); expected COMn=DEVICE with n "
                         "from 1 to 30\n",
                         entry.c_str());
        }
        return 3;
    }
    std::vector<app::PortRow> rows;
    for (std::int16_t n = kFirstProbedPort; n <= kLastProbedPort; ++n) {
        // No simulator here: a "sim:" entry has no back end and reads as absent.
        app::PortRow row{"COM" + std::to_string(n), built.ports.DeviceFor(n)};
        row.survey = SurveyPort(row.device);
        if (options.all || row.survey.state != PortState::kAbsent) rows.push_back(std::move(row));
    }
    const std::string text = options.json.empty() ? app::PortsTable(rows) : app::PortsJson(rows);
    std::fputs(text.c_str(), stdout);
    return 0;
}

}  // namespace modemdiag
