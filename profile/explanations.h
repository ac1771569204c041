// What the common settings mean, one sentence each, for the differences a check finds.
#pragma once

#include <string>
#include <string_view>

namespace modemdiag::profile {

// The sentence for a setting named as a command writes it ("+CSCA", "E", "S0", "&D"); empty for
// a setting without one.
std::string SettingExplanation(std::string_view setting);

// The setting a command asks ("ATS0?" -> "S0", "AT+CSCA?" -> "+CSCA"), or that a word of a
// profile dump shows ("S0:001" -> "S0", "&K3" -> "&K", "+IPR:0" -> "+IPR"); empty when neither.
std::string SettingOfCommand(std::string_view command);
std::string SettingOfWord(std::string_view word);

}  // namespace modemdiag::profile
