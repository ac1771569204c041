// What `modemdiag ports` prints: a table with a header line, or one JSON document.
#pragma once

#include <string>
#include <vector>

#include "serial/port_survey.h"

namespace modemdiag::app {

struct PortRow {
    std::string name;    // "COM3"
    std::string device;  // empty: the number names nothing
    PortSurvey survey;
};

// A header line and a line per row, the columns aligned; "no serial ports found" for no rows.
// A footnote tells how to get the permission a row lacks.
std::string PortsTable(const std::vector<PortRow>& rows);

// {"ports": [...]}: each row's port, device, presence, state, holder, USB interface, role and
// USB strings; what is not known is null.
std::string PortsJson(const std::vector<PortRow>& rows);

}  // namespace modemdiag::app
