// Why a step failed: for each error code of a run, what the modem said that explains it and what
// to do about it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/steps.h"

namespace modemdiag {
class modTest;
}

namespace modemdiag::diagnosis {

// What a run gathered, as the log holds it, plus the operator's inputs the steps used.
struct RunRecord {
    std::string dut_log;       // received from the DUT outside the settings query
    std::string settings_log;  // received from the DUT during the settings query
    std::string gprs_log;      // the dial-up and ping outputs
    std::string error_codes;   // the codes in the order raised, each followed by CR LF
    std::string sim_number;    // the number typed, trimmed
    std::string ping_address;  // the address typed, trimmed
    std::string default_ping_host;
    // The run's options. With roaming_ok a roaming registration (state 5) passes like the home
    // network; with lte the registration poll also asks "+CEREG?", and a registration in the
    // packet domain (EPS) passes too.
    bool roaming_ok = false;
    bool lte = false;
    // A device that went away during the run, and how many codes had been raised by then: the
    // codes raised after it are blamed on the loss, before anything the modem said.
    struct LostPort {
        std::string port;  // "COM3"
        std::size_t codes_before = 0;
    };
    std::optional<LostPort> dut_lost;
    std::optional<LostPort> cd_lost;
    // "GPS" or "diagnostics" where udev says the DUT's device is such a port of a USB modem,
    // which answers no AT commands; empty otherwise (and for a log read back).
    std::string dut_port_kind;
};

struct Diagnosis {
    std::string code;    // "0031"
    std::string cause;   // one or two plain sentences drawn from what the modem said
    std::string action;  // what to try
};

// The record of the engine's current (or last) run.
RunRecord RecordOf(const modTest& engine);

// The codes of `error_codes`, in the order raised.
std::vector<std::string> ErrorCodes(std::string_view error_codes);

// One diagnosis per code raised, in the order raised.
std::vector<Diagnosis> Diagnose(const RunRecord& record);
// The diagnosis of one code against the run's record.
Diagnosis DiagnoseCode(std::string_view code, const RunRecord& record);
// What is known against the port of a modem that gave no reply at any line rate.
struct UnreachablePort {
    std::string whose = "modem";  // or "second modem", the cooperating device
    std::string port;             // "COM1"
    std::string device;           // what the COM number leads to: "/dev/ttyUSB0"
    // What the operator reads against the device (PortProblem): no permission, held by a
    // program, not a serial port; empty when nothing is known.
    std::string problem;
    // "GPS" or "diagnostics": the USB modem's port that answers no AT commands (NoAtPortKind).
    std::string kind;
};
// Why a run found no modem at all (no code, no log): what stood in the way of its port, or no
// reply at any line rate.
Diagnosis DiagnoseUnreachable(const UnreachablePort& port = {});

// The level of a +CSQ signal value in dBm (-113 + 2n, bounded at 0 and 31); nothing for 99, which
// means not measurable.
std::optional<int> SignalDbm(int rssi);

// "within 30 seconds": how long the step waited for its reply, as a cause says it.
std::string WithinTimeOut(const StepRow& step);

// Every code with the causes it can have, for the user guide; its step is the one that raises it.
struct CodeCauses {
    const char* code;
    std::string happened;  // the failure in a few words
    std::vector<const char*> causes;
    const char* then;  // what the run does next
};
const std::vector<CodeCauses>& CodeCatalogue();
// The name of the panel row of the step that raises a code ("Registration"); empty for an
// unknown code.
std::string StepOfCode(std::string_view code);

// The user guide's error-code table, in the guide's markup, from the catalogue.
std::string GuideTable();

}  // namespace modemdiag::diagnosis
