// One command of a command line, what its handler may do, and the table of handlers.
#pragma once

#include <chrono>
#include <functional>
#include <unordered_map>
#include <string>
#include <vector>

#include "sim/modem_state.h"
#include "sim/scenario.h"

namespace modemdiag::sim {

// AT+X, AT+X=..., AT+X?, AT+X=?; a basic command (E1, &C1, S0=2) is an action with its digits.
enum class Form { kAction, kSet, kRead, kTest };

struct Command {
    std::string name;  // upper case: "+CGMI", "E", "&C", "S"
    Form form = Form::kAction;
    std::string args;  // as typed after "=" (quotes kept), or a basic command's digits
};

// How a command ended; an error ends the whole line, and so does a call command. kPending has no
// final result yet: the call reports it later, or never.
struct Outcome {
    enum Kind { kOk, kCmeError, kCmsError, kNoCarrier, kPrompt, kConnect, kPending } kind = kOk;
    int code = 0;
    static Outcome Ok() { return {}; }
    static Outcome Cme(int error) { return {kCmeError, error}; }
    static Outcome Cms(int error) { return {kCmsError, error}; }
    static Outcome NoCarrier() { return {kNoCarrier, 0}; }
};

// The common +CME ERROR numbers.
inline constexpr int kCmeNotAllowed = 3;
inline constexpr int kCmeNotSupported = 4;
inline constexpr int kCmeSimNotInserted = 10;
inline constexpr int kCmeSimPin = 11;
inline constexpr int kCmeWrongPassword = 16;
inline constexpr int kCmeNoNetwork = 30;
inline constexpr int kCmeBadParameters = 50;
inline constexpr int kCmeUnknown = 100;

// What a handler sees and leaves behind while the line runs.
struct Execution {
    ModemState& state;
    const Scenario& scenario;
    std::vector<std::string>& lines;          // information text, one entry per line
    std::function<void()> after_ok;           // runs once the final result has gone out
    std::string prompt_for;                   // AT+CMGS: the destination the text will go to
    std::function<void()> start_search;       // AT+COPS=0 and a PIN entered: look for the network
    std::function<void()> drop_registration;  // AT+COPS=2
    std::function<std::string()> clock_text;  // "yy/MM/dd,hh:mm:ss+zz"
    // The call the modem is in: ATD (a data call), ATA, ATO, ATH.
    std::function<Outcome(const std::string& number)> dial;
    std::function<Outcome()> answer;
    std::function<Outcome()> go_online;
    std::function<Outcome()> hang_up;
};

using Handler = std::function<Outcome(Execution&, const Command&)>;
// Looked up for every command the modem runs: hashed, not searched.
using CommandTable = std::unordered_map<std::string, Handler>;

// Each family of commands adds its handlers to the table.
void AddBasicCommands(CommandTable& table);
void AddIdentityCommands(CommandTable& table);
void AddNetworkCommands(CommandTable& table);
void AddSmsCommands(CommandTable& table);
void AddPacketCommands(CommandTable& table);
void AddPortCommands(CommandTable& table);
void AddCallCommands(CommandTable& table);
const CommandTable& Commands();

// Splits a line after its "AT" into commands; false when its syntax is broken.
bool ParseCommandLine(const std::string& body, std::vector<Command>* commands);

// Argument helpers for handlers: comma-separated fields, quotes removed from strings.
std::vector<std::string> SplitArgs(const std::string& args);
bool ToInt(const std::string& text, int* value);
std::string Unquote(const std::string& text);

}  // namespace modemdiag::sim
