// The V.250 basic commands: echo, result codes, profiles, identification.
#include "sim/command.h"
#include "sim/identity.h"

namespace modemdiag::sim {

namespace {
// A basic command's number; absent means 0.
bool Value(const Command& command, int* value) {
    // Empty digits mean 0, so "E" acts as "E0"; any other text must be a whole integer.
    if (command.args.empty()) {
        *value = 0;
        return true;
    }
    return ToInt(command.args, value);
}

// A switch command such as E1 or &C0: values 0 to `highest`.
Handler Switch(int Profile::*field, int highest) {
    return [field, highest](Execution& ex, const Command& command) {
        int value = 0;
        // Only the upper bound is checked because a basic command's args come from TakeDigits and
        // so hold digits only.
        if (!Value(command, &value) || value > highest) return Outcome::Cme(kCmeBadParameters);
        // The member pointer picks the field of the active profile, so the same lambda serves &C,
        // &D and &K, each with its own limit.
        ex.state.active.*field = value;
        return Outcome::Ok();
    };
}

Handler Flag(bool Profile::*field) {
    return [field](Execution& ex, const Command& command) {
        int value = 0;
        if (!Value(command, &value) || value > 1) return Outcome::Cme(kCmeBadParameters);
        // Example: "Q1" sets quiet to true, and "Q2" fails with error 50.
        ex.state.active.*field = value == 1;
        return Outcome::Ok();
    };
}

// Any value the modem takes and forgets (speaker, dial mode, call progress codes).
Outcome Accepted(Execution&, const Command&) { return Outcome::Ok(); }

// A setting's number, zero-padded to `width` digits.
void AppendNumber(std::string& text, int value, std::size_t width = 1) {
    const std::string digits = std::to_string(value);
    // Example: value 2 with width 3 gives "002"; a value already wider than width is not cut.
    if (digits.size() < width) text.append(width - digits.size(), '0');
    text += digits;
}

// Written into one string: AT&V runs in every settings query.
std::string ProfileLine(const Profile& p, int rate) {
    struct Field {
        const char* before;  // the text up to the value
        int value;
        std::size_t width;
    };
    // Each entry's text comes before its value. Fixed settings such as X4 and S3 to S5 are part of
    // the text and are not read from the profile.
    const Field fields[] = {
        {"E", p.echo ? 1 : 0, 1},
        {" Q", p.quiet ? 1 : 0, 1},
        {" V", p.verbose ? 1 : 0, 1},
        {" X4 &C", p.dcd_mode, 1},
        {" &D", p.dtr_mode, 1},
        {" &K", p.flow_mode, 1},
        {" S0:", p.s0, 3},
        {" S3:013 S4:010 S5:008 +CMEE:", p.cmee, 1},
        {" +CLIP:", p.clip, 1},
        {" +CREG:", p.creg_mode, 1},
        {" +CGREG:", p.cgreg_mode, 1},
        {" +CMGF:", p.cmgf, 1},
    };
    std::string line;
    // The room is reserved once so that appending the fields does not reallocate for a line of
    // ordinary length.
    line.reserve(160);
    for (const Field& field : fields) {
        line += field.before;
        AppendNumber(line, field.value, field.width);
    }
    line += " +CNMI:";
    // The five +CNMI values are joined by commas without padding, for example "+CNMI:2,1,0,0,0".
    for (int i = 0; i < 5; ++i) {
        if (i > 0) line += ',';
        AppendNumber(line, p.cnmi[i]);
    }
    line += " +IPR:";
    AppendNumber(line, rate);
    return line;
}

Outcome ShowProfiles(Execution& ex, const Command&) {
    ex.lines.push_back("ACTIVE PROFILE:");
    // The rate comes from the state and not from either profile, so both lines show the same +IPR
    // value.
    ex.lines.push_back(ProfileLine(ex.state.active, ex.state.rate));
    ex.lines.push_back("");
    ex.lines.push_back("STORED PROFILE 0:");
    ex.lines.push_back(ProfileLine(ex.state.stored, ex.state.rate));
    return Outcome::Ok();
}

Outcome Identify(Execution& ex, const Command& command) {
    int value = 0;
    if (!Value(command, &value)) return Outcome::Cme(kCmeBadParameters);
    switch (value) {
        case 0:
            ex.lines.push_back(ex.scenario.maker + " " + kModel);
            break;
        case 1:
        // I1 and I3 give the same revision line; I2 and any value above 4 are not supported.
        case 3:
            ex.lines.push_back(std::string("Revision: ") + kRevision);
            break;
        case 4:
            ex.lines.push_back("IMEI: " + ex.scenario.imei);
            break;
        default:
            return Outcome::Cme(kCmeNotSupported);
    }
    return Outcome::Ok();
}

Handler ProfileMove(bool store, bool factory) {
    return [store, factory](Execution& ex, const Command& command) {
        int value = 0;
        // Only profile 0 exists: "Z", "Z0" and "&W0" pass, while "Z1" fails. Z restores the stored
        // profile, &F restores a default-constructed one, and &W saves the active one.
        if (!Value(command, &value) || value != 0) return Outcome::Cme(kCmeBadParameters);
        if (store) {
            ex.state.stored = ex.state.active;
        } else {
            ex.state.active = factory ? Profile{} : ex.state.stored;
        }
        return Outcome::Ok();
    };
}

Outcome SRegister(Execution& ex, const Command& command) {
    // As the parser builds them, args are "n" for a read and "n=v" for a set. With no "=",
    // substr(0, npos) takes the whole text.
    const auto equals = command.args.find('=');
    int reg = 0;
    if (!ToInt(command.args.substr(0, equals), &reg)) return Outcome::Cme(kCmeBadParameters);
    // The index is the register number. Only S0 is kept in the profile; every other register reads
    // back its value here and ignores writes.
    static const int kFixed[] = {0, 0, 43, 13, 10, 8, 2, 50, 2, 6, 14, 95, 50};
    if (reg < 0 || reg >= static_cast<int>(std::size(kFixed)))
        return Outcome::Cme(kCmeNotSupported);
    if (command.form == Form::kRead) {
        std::string value;
        // Read values have three digits, so S0 holding 2 reads "002".
        AppendNumber(value, reg == 0 ? ex.state.active.s0 : kFixed[reg], 3);
        ex.lines.push_back(std::move(value));
        return Outcome::Ok();
    }
    int value = 0;
    // The value must fit in a byte, and an empty value after "=" fails ToInt.
    if (!ToInt(command.args.substr(equals + 1), &value) || value > 255)
        return Outcome::Cme(kCmeBadParameters);
    if (reg == 0) ex.state.active.s0 = value;
    return Outcome::Ok();
}
}  // namespace

// The keys are names as the parser produces them: upper case, with "&" kept, and S and D without
// their digits.
void AddBasicCommands(CommandTable& table) {
    table["E"] = Flag(&Profile::echo);
    table["V"] = Flag(&Profile::verbose);
    table["Q"] = Flag(&Profile::quiet);
    table["&C"] = Switch(&Profile::dcd_mode, 1);
    table["&D"] = Switch(&Profile::dtr_mode, 2);
    table["&K"] = Switch(&Profile::flow_mode, 6);
    table["Z"] = ProfileMove(false, false);
    table["&F"] = ProfileMove(false, true);
    table["&W"] = ProfileMove(true, false);
    table["&V"] = ShowProfiles;
    table["I"] = Identify;
    table["S"] = SRegister;
    // These commands succeed with any digits and change nothing.
    for (const char* name : {"X", "L", "M", "T", "P"}) table[name] = Accepted;
}

}  // namespace modemdiag::sim
