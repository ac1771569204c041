// The serial port itself: line rate, framing, flow control, and how errors are reported.
#include <algorithm>
#include <array>

#include "sim/command.h"

namespace modemdiag::sim {

namespace {
// Rate 0 is accepted like any other. Modem::RateMismatch never reports a mismatch while either
// side's rate is 0.
constexpr std::array kRates = {0, 300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// The new rate takes effect once the OK has gone out at the old one.
Outcome Rate(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) {
        ex.lines.push_back("+IPR: (0,300,1200,2400,4800,9600,19200,38400,57600,115200),()");
        return Outcome::Ok();
    }
    if (command.form == Form::kRead) {
        ex.lines.push_back("+IPR: " + std::to_string(ex.state.rate));
        return Outcome::Ok();
    }
    int rate = 0;
    if (command.form != Form::kSet || !ToInt(command.args, &rate) ||
        std::find(kRates.begin(), kRates.end(), rate) == kRates.end())
        return Outcome::Cme(kCmeBadParameters);
    // Deferred: Execute queues after_ok callbacks to run once the reply has been written, and
    // drops them when a later command on the line fails. The closure keeps a pointer because it
    // outlives the Execution.
    ModemState* state = &ex.state;
    ex.after_ok = [state, rate] { state->rate = rate; };
    return Outcome::Ok();
}

// Only 8 data bits, no parity, 1 stop bit: format 3.
Outcome Framing(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) ex.lines.push_back("+ICF: (3),(0-3)");
    if (command.form == Form::kRead) ex.lines.push_back("+ICF: 3,3");
    // Only the first argument is checked, so any parity argument is accepted.
    if (command.form == Form::kSet && SplitArgs(command.args)[0] != "3")
        return Outcome::Cme(kCmeNotSupported);
    return Outcome::Ok();
}

Outcome FlowControl(Execution& ex, const Command& command) {
    // A stored flow mode of 3 reads as 2 on both sides, and any other value reads as 0. Setting 2
    // stores 3, and the second argument is ignored.
    const int mode = ex.state.active.flow_mode == 3 ? 2 : 0;
    if (command.form == Form::kTest) ex.lines.push_back("+IFC: (0,2),(0,2)");
    if (command.form == Form::kRead)
        ex.lines.push_back("+IFC: " + std::to_string(mode) + "," + std::to_string(mode));
    if (command.form == Form::kSet) {
        const auto fields = SplitArgs(command.args);
        if (fields[0] != "0" && fields[0] != "2") return Outcome::Cme(kCmeNotSupported);
        ex.state.active.flow_mode = fields[0] == "2" ? 3 : 0;
    }
    return Outcome::Ok();
}

Outcome ErrorReports(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) {
        ex.lines.push_back("+CMEE: (0-2)");
        return Outcome::Ok();
    }
    if (command.form == Form::kRead) {
        ex.lines.push_back("+CMEE: " + std::to_string(ex.state.active.cmee));
        return Outcome::Ok();
    }
    int value = 0;
    if (command.form != Form::kSet || !ToInt(command.args, &value) || value < 0 || value > 2)
        return Outcome::Cme(kCmeBadParameters);
    // Kept in the active profile, which Execute passes to FinalResult when it forms the final
    // result.
    ex.state.active.cmee = value;
    return Outcome::Ok();
}
}  // namespace

void AddPortCommands(CommandTable& table) {
    table["+IPR"] = Rate;
    table["+ICF"] = Framing;
    table["+IFC"] = FlowControl;
    table["+CMEE"] = ErrorReports;
}

}  // namespace modemdiag::sim
