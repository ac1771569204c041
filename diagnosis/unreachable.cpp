// Why no modem answered at all: the port could not be used, or nothing replied on it.
#include <string>

#include "diagnosis/diagnosis.h"
#include "serial/port_holder.h"

namespace modemdiag::diagnosis {

namespace {

std::string Capitalised(std::string text) {
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') text.front() -= 'a' - 'A';
    return text;
}

}  // namespace

Diagnosis DiagnoseUnreachable(const UnreachablePort& port) {
    // The hunt's opens fail silently; what the port's device shows says why nothing came back.
    std::string named = "The " + port.whose + "'s port " + port.port;
    if (!port.device.empty()) named += " (" + port.device + ")";
    if (port.problem == kNoPermissionText) {
        return {"", named + " could not be opened: no permission to use it.",
                Capitalised(kJoinDialoutText) + ", and test again."};
    }
    if (port.problem.starts_with(kHeldByText)) {
        return {"", named + " could not be used: it is " + port.problem + ".",
                "Close that program or end it, then test again."};
    }
    if (port.problem == kNotSerialText) {
        return {"", named + " is " + kNotSerialText + ".",
                "Choose the " + port.whose + "'s port from \"modemdiag ports\", then test again."};
    }
    if (!port.kind.empty()) {
        return {"",
                named + " is the " + port.whose + "'s " + port.kind +
                    " port, which answers no AT commands.",
                "Choose the " + port.whose +
                    "'s AT port: \"modemdiag ports\" shows the role of "
                    "each of its ports."};
    }
    return {"",
            "The " + port.whose + " gave no reply at any line rate from 115200 down to 9600 baud.",
            "Check the cable, the " + port.whose + "'s power and that the port chosen is the " +
                port.whose + "'s."};
}

}  // namespace modemdiag::diagnosis
