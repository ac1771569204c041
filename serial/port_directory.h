// The machine's serial ports as the port lists see them: the COM numbers' devices, rescanned on
// request, judged present from the scan without opening them, and what is known against each.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "serial/port_map.h"

namespace modemdiag {

class PortDirectory {
public:
    using Scan = std::function<std::vector<std::string>()>;
    using Problem = std::function<std::string(const std::string& device)>;

    // `ports` is the map the serial controls open by; it was just built from a scan, so the
    // first Rescan has nothing new to find and is skipped.
    PortDirectory(PortMap& ports, Scan scan, Problem problem);

    // Looks at the machine's devices again: a number already given keeps its device for the
    // session; a device new to it takes the next free number, in the scan's order.
    void Rescan();
    // Whether "COM" + port is there, from the scan alone: a UART nobody chose is not opened, so
    // its line settings stay as they were. None for a device only an open can judge (the
    // simulator's).
    std::optional<bool> Present(int port) const;
    // What the operator should read against the port's device; empty when nothing is known.
    std::string ProblemOf(int port) const;
    std::string DeviceFor(int port) const { return ports_.DeviceFor(port); }

private:
    PortMap& ports_;
    Scan scan_;
    Problem problem_;
    bool fresh_ = true;
};

// The stable name of `device` under `by_id_dir` (/dev/serial/by-id), which survives re-plugging
// and tells modems of one kind apart; empty where there is none.
std::string ByIdName(const std::string& device, const std::string& by_id_dir = "/dev/serial/by-id");

// Gives each of `scanned` that no number names yet (the same file under another name, a
// /dev/serial/by-id link say, counts as named) the next free number from COM1 up, in order.
void NumberNewDevices(PortMap& ports, const std::vector<std::string>& scanned);

// The COM number of `device` given where a COM name is asked: the number that already names it
// (under any of its names), else the lowest free one up to `last_number`, which then names it. 0
// when all are taken.
int NumberForDevice(PortMap& ports, const std::string& device, int last_number = 30);
// The highest COM number a line of DUTs gives its devices: four hubs of sixteen modems go past
// the thirty numbers of the window's port lists.
inline constexpr int kLastLineComNumber = 255;

}  // namespace modemdiag
