/*
 * Maps a setting's name to a one-sentence meaning held in a fixed table, and derives that name
 * from a query command or from a word of a profile dump. Both derivations return a name only when
 * the table holds it, so any result can go straight to SettingExplanation. The table's transparent
 * comparator lets a string_view key be looked up without building a string first.
 */
#include "profile/explanations.h"

#include <cctype>
#include <map>

namespace modemdiag::profile {

namespace {

// The settings a support engineer asks about first, by the name their commands give them.
const std::map<std::string, const char*, std::less<>> kExplanations = {
    {"E", "echo (E): with E0 the modem does not send back the commands it receives"},
    {"V", "result codes (V): V1 answers in words (OK, ERROR), V0 in digits (0, 4)"},
    {"Q", "quiet (Q): with Q1 the modem sends no result code, so no answer ends with OK"},
    {"+IPR", "line rate (+IPR): a fixed rate the host must use; 0 follows the host's rate"},
    {"&K", "flow control (&K): 3 is RTS/CTS, 0 none; host and modem must agree or data is lost"},
    {"+IFC", "flow control (+IFC): 2,2 is RTS/CTS, 0,0 none; host and modem must agree"},
    {"S0", "auto-answer (S0): the rings before the modem answers a call itself; 0 never"},
    {"&D", "DTR (&D): what a drop of DTR does; 0 nothing, 1 command mode, 2 hangs up"},
    {"&C", "DCD (&C): 1 shows the carrier on DCD, 0 keeps DCD on all the time"},
    {"+CSCA",
     "SMS centre (+CSCA): the number short messages are sent through; a wrong one "
     "loses them"},
    {"+CGDCONT", "PDP contexts (+CGDCONT): the stored APNs a data connection uses by default"},
    {"+CMEE", "error reports (+CMEE): 0 reports a bare ERROR, 1 numbers, 2 texts"},
    {"+WS46", "network mode (+WS46): which radio access technologies the modem may use"},
    {"+CNMP", "network mode (+CNMP): which radio access technologies the modem may use"},
    {"+URAT", "network mode (+URAT): which radio access technologies the modem may use"},
    {"^SYSCFG", "network mode (^SYSCFG): which radio access technologies the modem may use"},
};

}  // namespace

std::string SettingExplanation(std::string_view setting) {
    // An unknown name, or an empty one, finds nothing and gives an empty string.
    const auto it = kExplanations.find(setting);
    return it == kExplanations.end() ? std::string() : it->second;
}

std::string SettingOfCommand(std::string_view command) {
    // Anything shorter than three characters has nothing after the two-character prefix, so "AT"
    // alone gives empty.
    if (command.size() < 3) return {};
    std::string name;
    // The first two characters are skipped without checking that they read "AT", and the name ends
    // at the first '?' or '=': "ATS0?" gives "S0", "at+csca?" gives "+CSCA".
    for (const char c : command.substr(2)) {
        if (c == '?' || c == '=') break;
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // A name the table lacks gives empty: "ATI" yields "I", which is not held.
    return kExplanations.contains(name) ? name : std::string();
}

std::string SettingOfWord(std::string_view word) {
    std::string name;
    std::size_t at = 0;
    // An S-register keeps its number: S0, S7.
    if (!word.empty() && (word[0] == 'S' || word[0] == 's')) {
        name = "S";
        for (at = 1; at < word.size() && std::isdigit(static_cast<unsigned char>(word[at])); ++at) {
            name += word[at];
        }
    } else {
        // Other words are upper-cased up to the first ':' or digit: "&K3" gives "&K", "+IPR:0"
        // gives "+IPR" and "E0" gives "E".
        for (; at < word.size(); ++at) {
            const char c = word[at];
            if (c == ':' || std::isdigit(static_cast<unsigned char>(c)) != 0) break;
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return kExplanations.contains(name) ? name : std::string();
}

}  // namespace modemdiag::profile
