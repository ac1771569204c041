// The DUTs of a line resolved against the machine before anything starts: each port's COM name,
// its SIM number (given, or from the numbers file), its CD; one line naming the problem when a
// DUT cannot be tested as given.
#pragma once

#include <string>
#include <vector>

#include "app/headless/line_ports.h"
#include "app/modemdiag/options.h"
#include "app/modemdiag/program.h"

namespace modemdiag::app {

struct ResolvedDut {
    std::string com;     // "COM3"
    std::string number;  // the SIM's number
    std::string cd_com;  // the CD's COM name; empty: no data call
};

// The DUTs of `options`, in the order given (with --all, by COM number); false with `error`
// set to one line.
bool ResolveLine(const Options& options, Program& program, std::vector<ResolvedDut>* duts,
                 std::string* error);

// One DUT's engine on `program`, its inputs preset from `options` and `dut`, its dial-up on ppp
// unit `unit`; its boxes go to `dialogs`. Nothing with `error` set to one line when it cannot
// start as given.
modTest* AddLineDut(Program& program, const Options& options, const ResolvedDut& dut, int unit,
                    Dialogs& dialogs, std::string* error);

// Reads the numbers file at `path`; false with `error` naming it and the problem.
bool ReadNumbersFile(const std::string& path, std::vector<NumberEntry>* entries,
                     std::string* error);

// The number the file gives a device a station saw at `path` (a link or a node): the entry
// naming the path, its name alone, its COM name or the same device; empty when none does.
std::string NumberOfWatched(const std::vector<NumberEntry>& entries, const Program& program,
                            const std::string& path, const std::string& com);

// How many simulated DUTs a demo line has: one per --port, or four.
int DemoLineSize(const Options& options);

}  // namespace modemdiag::app
