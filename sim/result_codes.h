// How the modem frames its answers: information text, final result codes, error reports.
#pragma once

#include <string>
#include <vector>

#include "sim/command.h"
#include "sim/modem_state.h"

namespace modemdiag::sim {

// Information text of one command: each line framed by CR LF in verbose form.
std::string InformationText(const std::vector<std::string>& lines, const Profile& profile);
void AppendInformationText(std::string& text, const std::vector<std::string>& lines,
                           const Profile& profile);
// The final result of a line ("\r\nOK\r\n", "0\r", "\r\n+CME ERROR: 10\r\n"...).
std::string FinalResult(const Outcome& outcome, const Profile& profile);
// An unsolicited result code such as "+CREG: 1".
std::string Unsolicited(const std::string& text, const Profile& profile);

}  // namespace modemdiag::sim
