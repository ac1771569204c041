// The SIM, the network registration, the operator, the signal and calling-line presentation.
#include "sim/command.h"

namespace modemdiag::sim {

namespace {
constexpr const char* kLocation = ",\"1A2B\",\"00C3\"";  // location area and cell, in hex

// Gate for commands that need a usable SIM. A SIM that SimAbsent counts as absent gives SIM not
// inserted, a pending PIN gives SIM PIN, and any other state passes.
Outcome SimReady(const Execution& ex) {
    if (SimAbsent(ex.state.sim)) return Outcome::Cme(kCmeSimNotInserted);
    if (ex.state.sim == SimState::kPinRequired) return Outcome::Cme(kCmeSimPin);
    return Outcome::Ok();
}

// Only home and roaming count as registered; searching, denied and not registered all suppress the
// location and operator fields.
bool Registered(int stat) { return stat == kRegHome || stat == kRegRoaming; }

Outcome Pin(Execution& ex, const Command& command) {
    switch (command.form) {
        case Form::kTest:
            return Outcome::Ok();
        case Form::kAction:
            return Outcome::Cme(kCmeBadParameters);
        case Form::kRead:
            // Only a SIM in kNotInserted fails the read. kReady and kNotReady get their own words,
            // and every other state reads as SIM PIN.
            if (ex.state.sim == SimState::kNotInserted) return Outcome::Cme(kCmeSimNotInserted);
            ex.lines.push_back(ex.state.sim == SimState::kReady      ? "+CPIN: READY"
                               : ex.state.sim == SimState::kNotReady ? "+CPIN: NOT READY"
                                                                     : "+CPIN: SIM PIN");
            return Outcome::Ok();
        case Form::kSet:
            break;
    }
    // In the set form, absence is checked before readiness, and a PIN sent to a ready SIM is not
    // allowed rather than checked.
    if (SimAbsent(ex.state.sim)) return Outcome::Cme(kCmeSimNotInserted);
    if (ex.state.sim == SimState::kReady) return Outcome::Cme(kCmeNotAllowed);
    // Only the first argument counts, unquoted and compared exactly: AT+CPIN="1234" passes against
    // a scenario PIN of 1234, and any further arguments are ignored.
    if (Unquote(SplitArgs(command.args)[0]) != ex.scenario.pin)
        return Outcome::Cme(kCmeWrongPassword);
    ex.state.sim = SimState::kReady;
    // Registration follows the PIN: StartSearch moves to searching and, after the scenario's
    // search time, to its target state.
    ex.start_search();
    return Outcome::Ok();
}

// +CREG, +CGREG and +CEREG: a presentation mode, and the state with the cell when mode 2 asks
// for it. A modem registered in the packet domain only shows no circuit-switched registration.
Handler RegistrationQuery(std::string prefix, int Profile::*mode, bool packet) {
    return [prefix, mode, packet](Execution& ex, const Command& command) {
        // A reference into the active profile, so the set form changes only the field that mode
        // picks for this command.
        int& presentation = ex.state.active.*mode;
        if (command.form == Form::kTest) {
            ex.lines.push_back(prefix + ": (0-2)");
            return Outcome::Ok();
        }
        if (command.form == Form::kSet) {
            int value = 0;
            if (!ToInt(command.args, &value) || value < 0 || value > 2)
                return Outcome::Cme(kCmeBadParameters);
            presentation = value;
            return Outcome::Ok();
        }
        if (command.form != Form::kRead) return Outcome::Cme(kCmeBadParameters);
        // Packet domains read as not registered until attached, and the circuit domain does so on
        // an LTE-only scenario; otherwise all three share reg_stat. With lte_only, home
        // registration and attach, +CREG shows not registered while +CEREG shows home.
        const int stat = (packet && !ex.state.attached) || (!packet && ex.scenario.lte_only)
                             ? kNotRegistered
                             : ex.state.reg_stat;
        std::string line =
            prefix + ": " + std::to_string(presentation) + "," + std::to_string(stat);
        // Mode 2 appends the cell only when registered, e.g. +CREG: 2,<home>,"1A2B","00C3"; modes
        // 0 and 1 never do.
        if (presentation == 2 && Registered(stat)) line += kLocation;
        ex.lines.push_back(line);
        return Outcome::Ok();
    };
}

std::string OperatorIn(const Execution& ex, int format) {
    return format == 2 ? ex.scenario.operator_numeric : ex.scenario.operator_name;
}

Outcome Operator(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) {
        // One operator is listed: status 2 while registered and 1 otherwise, with the name as both
        // the long and the short form.
        const int status = Registered(ex.state.reg_stat) ? 2 : 1;
        ex.lines.push_back("+COPS: (" + std::to_string(status) + ",\"" + ex.scenario.operator_name +
                           "\",\"" + ex.scenario.operator_name + "\",\"" +
                           ex.scenario.operator_numeric + "\"),,(0-4),(0-2)");
        return Outcome::Ok();
    }
    if (command.form == Form::kRead) {
        std::string line = "+COPS: " + std::to_string(ex.state.cops_mode);
        // While unregistered, the read shows only the mode; the access technology 7 is added only
        // for LTE-only scenarios.
        if (Registered(ex.state.reg_stat))
            line += "," + std::to_string(ex.state.cops_format) + ",\"" +
                    OperatorIn(ex, ex.state.cops_format) + "\"" +
                    (ex.scenario.lte_only ? ",7" : "");  // E-UTRAN
        ex.lines.push_back(line);
        return Outcome::Ok();
    }
    if (command.form != Form::kSet) return Outcome::Cme(kCmeBadParameters);
    const auto fields = SplitArgs(command.args);
    int mode = 0;
    int format = ex.state.cops_format;
    if (!ToInt(fields[0], &mode) || mode < 0 || mode > 4) return Outcome::Cme(kCmeBadParameters);
    if (fields.size() > 1 && !fields[1].empty() &&
        (!ToInt(fields[1], &format) || format < 0 || format > 2))
        return Outcome::Cme(kCmeBadParameters);
    // Mode 3 only stores the format: it needs no SIM and leaves registration alone.
    if (mode == 3) {
        ex.state.cops_format = format;
        return Outcome::Ok();
    }
    const Outcome sim = SimReady(ex);
    if (sim.kind != Outcome::kOk) return sim;
    // Manual mode 1 fails with no network unless the operator matches by name or by numeric code;
    // mode 4 goes on whatever was given.
    if (mode == 1 || mode == 4) {
        const std::string wanted = fields.size() > 2 ? Unquote(fields[2]) : "";
        if (wanted != ex.scenario.operator_name && wanted != ex.scenario.operator_numeric &&
            mode == 1)
            return Outcome::Cme(kCmeNoNetwork);
    }
    ex.state.cops_format = format;
    if (mode == 2) {
        ex.state.cops_mode = 2;
        ex.drop_registration();
        return Outcome::Ok();
    }
    // Mode 4 is stored as 0, so a read after AT+COPS=4 shows 0; StartSearch does nothing when
    // already registered.
    ex.state.cops_mode = mode == 4 ? 0 : mode;
    ex.start_search();
    return Outcome::Ok();
}

Outcome Signal(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) {
        ex.lines.push_back("+CSQ: (0-31,99),(0-7,99)");
        return Outcome::Ok();
    }
    if (command.form != Form::kAction) return Outcome::Cme(kCmeNotAllowed);
    int& unknown = ex.state.unknown_signal_answers;
    // The scenario can make the first answers unknown: with unknown_signal_answers 2 the modem
    // answers 99, 99, then the scenario's signal. The bit error field is always 99.
    const int rssi = unknown > 0 ? 99 : ex.scenario.signal;
    if (unknown > 0) --unknown;
    ex.lines.push_back((ex.scenario.csq_without_blank ? "+CSQ:" : "+CSQ: ") + std::to_string(rssi) +
                       ",99");
    return Outcome::Ok();
}

// Without the service on the subscription, presentation reads as off and cannot be turned on.
Outcome CallerId(Execution& ex, const Command& command) {
    const bool provisioned = !ex.scenario.no_clip;
    if (command.form == Form::kTest) {
        ex.lines.push_back("+CLIP: (0,1)");
        return Outcome::Ok();
    }
    if (command.form == Form::kRead) {
        // Without the service, the read shows 0,0 whatever was stored; with it, the read shows the
        // stored value and 1.
        const int shown = provisioned ? ex.state.active.clip : 0;
        ex.lines.push_back("+CLIP: " + std::to_string(shown) + "," + (provisioned ? "1" : "0"));
        return Outcome::Ok();
    }
    int value = 0;
    if (command.form != Form::kSet || !ToInt(command.args, &value) || value < 0 || value > 1)
        return Outcome::Cme(kCmeBadParameters);
    // Turning presentation off is always accepted; turning it on without the service gives not
    // supported.
    if (value == 1 && !provisioned) return Outcome::Cme(kCmeNotSupported);
    ex.state.active.clip = value;
    return Outcome::Ok();
}

Outcome CallerIdRestriction(Execution& ex, const Command& command) {
    if (command.form == Form::kRead) ex.lines.push_back("+CLIR: 0,2");
    if (command.form == Form::kTest) ex.lines.push_back("+CLIR: (0-2)");
    return Outcome::Ok();
}

Outcome Functionality(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) {
        ex.lines.push_back("+CFUN: (0,1,4),(0,1)");
        return Outcome::Ok();
    }
    if (command.form == Form::kRead) {
        ex.lines.push_back("+CFUN: " + std::to_string(ex.state.cfun));
        return Outcome::Ok();
    }
    int value = 0;
    // Only the first argument is read, so a second one is ignored; 0, 1 and 4 are the accepted
    // values.
    if (command.form != Form::kSet || !ToInt(SplitArgs(command.args)[0], &value) ||
        (value != 0 && value != 1 && value != 4))
        return Outcome::Cme(kCmeBadParameters);
    ex.state.cfun = value;
    // Full functionality starts a search; 0 and 4 drop registration, which sends unsolicited
    // registration reports wherever presentation is on.
    if (value == 1) {
        ex.start_search();
    } else {
        ex.drop_registration();
    }
    return Outcome::Ok();
}

Outcome Clock(Execution& ex, const Command& command) {
    // The clock is the scenario's start time plus the event loop's time, in UTC. The other forms
    // are accepted and ignored.
    if (command.form == Form::kRead) ex.lines.push_back("+CCLK: \"" + ex.clock_text() + "\"");
    return Outcome::Ok();
}
}  // namespace

void AddNetworkCommands(CommandTable& table) {
    table["+CPIN"] = Pin;
    // The three registration commands share one handler factory and differ in the profile field
    // that holds their mode and in whether they belong to the packet domain.
    table["+CREG"] = RegistrationQuery("+CREG", &Profile::creg_mode, false);
    table["+CGREG"] = RegistrationQuery("+CGREG", &Profile::cgreg_mode, true);
    table["+CEREG"] = RegistrationQuery("+CEREG", &Profile::cereg_mode, true);
    table["+COPS"] = Operator;
    table["+CSQ"] = Signal;
    table["+CLIP"] = CallerId;
    table["+CLIR"] = CallerIdRestriction;
    table["+CFUN"] = Functionality;
    table["+CCLK"] = Clock;
}

}  // namespace modemdiag::sim
