// `modemdiag ports`: what each COM number leads to on this machine, judged as the port lists are.
#pragma once

#include <string>
#include <vector>

namespace modemdiag {

// `args` are those after "ports": --map COMn=DEVICE (or --map=COMn=DEVICE), any number of times.
// Prints COM1 to COM30, one a line: the name, the device or "-", and "present" or "absent".
// Exit status 0; 3 on a bad map entry (of --map or MODEMDIAG_PORTS) or an unknown argument.
int RunPortsCommand(const std::vector<std::string>& args);

}  // namespace modemdiag
