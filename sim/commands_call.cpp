// Calls and their settings, and the few phone-like queries a client asks for on its way.
#include <cctype>

#include "sim/command.h"

namespace modemdiag::sim {

namespace {
// A setting kept in the modem with a read form "<prefix>: <value>" and a range for "=?".
Handler Setting(std::string prefix, int ModemState::*field, int highest) {
    return [prefix, field, highest](Execution& ex, const Command& command) {
        if (command.form == Form::kTest) {
            ex.lines.push_back(prefix + ": (0-" + std::to_string(highest) + ")");
            return Outcome::Ok();
        }
        if (command.form == Form::kRead) {
            ex.lines.push_back(prefix + ": " + std::to_string(ex.state.*field));
            return Outcome::Ok();
        }
        int value = 0;
        if (command.form != Form::kSet || !ToInt(SplitArgs(command.args)[0], &value) || value < 0 ||
            value > highest)
            return Outcome::Cme(kCmeBadParameters);
        ex.state.*field = value;
        return Outcome::Ok();
    };
}

// The modem runs from the mains: no battery, full charge.
Outcome Battery(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) ex.lines.push_back("+CBC: (0-3),(0-100)");
    if (command.form == Form::kAction) ex.lines.push_back("+CBC: 2,100");
    return command.form == Form::kSet ? Outcome::Cme(kCmeNotAllowed) : Outcome::Ok();
}

// One phone book, on the SIM, and it is empty.
Outcome PhoneBook(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) ex.lines.push_back("+CPBS: (\"SM\")");
    if (command.form == Form::kRead) ex.lines.push_back("+CPBS: \"SM\",0,100");
    if (command.form == Form::kSet && Unquote(command.args) != "SM")
        return Outcome::Cme(kCmeNotSupported);
    return Outcome::Ok();
}

// ATD: the rest of the line is the dial string. Dial modifiers (T, P, W, commas) are skipped;
// a ";" at its end asks for a voice call, which this modem cannot make.
Outcome Dial(Execution& ex, const Command& command) {
    std::string number;
    for (char c : command.args) {
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '*' || c == '#')
            number += c;
    }
    if (!command.args.empty() && command.args.back() == ';') return Outcome::NoCarrier();
    if (number.empty()) return Outcome::NoCarrier();
    return ex.dial(number);
}

Outcome Answer(Execution& ex, const Command&) { return ex.answer(); }

Outcome Online(Execution& ex, const Command&) { return ex.go_online(); }

Outcome HangUp(Execution& ex, const Command& command) {
    if (command.form == Form::kTest) return Outcome::Ok();
    if (command.form != Form::kAction) return Outcome::Cme(kCmeNotAllowed);
    return ex.hang_up();
}
}  // namespace

void AddCallCommands(CommandTable& table) {
    table["+CRC"] = Setting("+CRC", &ModemState::crc, 1);
    table["+CUSD"] = Setting("+CUSD", &ModemState::cusd, 2);
    table["+CBC"] = Battery;
    table["+CPBS"] = PhoneBook;
    table["+CHUP"] = HangUp;
    table["H"] = HangUp;
    table["D"] = Dial;
    table["A"] = Answer;
    table["O"] = Online;
}

}  // namespace modemdiag::sim
