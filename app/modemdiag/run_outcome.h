// What one engine's ended run comes to, for the lone run and for each DUT of a line alike: its
// report (record, diagnoses, times, ports, exit status) and the why of a modem not reached.
#pragma once

#include <string>

#include "app/modemdiag/program.h"
#include "app/modemdiag/report_run.h"

namespace modemdiag::app {

RunReport EngineRunReport(const modTest& engine, const Program& program,
                          const std::string& started);

// Why the run found no modem on its port, with what is known against the port's device.
diagnosis::Diagnosis UnreachableWhy(const modTest& engine, const Program& program);

}  // namespace modemdiag::app
