// The serial devices a station watches, as one look at the machine finds them: the modems'
// by-id links and the USB and ACM nodes no link names, or every device linked in one folder.
#pragma once

#include <string>
#include <vector>

namespace modemdiag {

// A device as one look at the machine finds it.
struct SeenDevice {
    std::string path;      // the name watched: a by-id link, a node, a link of a watched folder
    std::string identity;  // differs between two plugs of the same path
};

// The entries of `dir` that lead to a character device (links whose device is not there yet
// are left out), by name.
std::vector<SeenDevice> DevicesIn(const std::string& dir);

// /dev/serial/by-id's links, then the ttyUSB and ttyACM nodes of `dev_dir` that none of them
// leads to.
std::vector<SeenDevice> WatchedSerialDevices(const std::string& dev_dir = "/dev");

}  // namespace modemdiag
