// Call handling settings and the few phone-like queries a client asks for on its way.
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

Outcome HangUp(Execution&, const Command& command) {
    return command.form == Form::kAction || command.form == Form::kTest
               ? Outcome::Ok()
               : Outcome::Cme(kCmeNotAllowed);
}
}  // namespace

void AddCallCommands(CommandTable& table) {
    table["+CRC"] = Setting("+CRC", &ModemState::crc, 1);
    table["+CUSD"] = Setting("+CUSD", &ModemState::cusd, 2);
    table["+CBC"] = Battery;
    table["+CPBS"] = PhoneBook;
    table["+CHUP"] = HangUp;
}

}  // namespace modemdiag::sim
