// Which ping addresses the GPRS test sends to ping.
#pragma once

#include <string_view>

namespace modemdiag {

// Any text that ping takes for an address: host names of any shape (an underscore, an
// internationalised name) are real hosts and are pinged, and the resolver judges them. Refused
// are only the empty text, a text that ping would read as an option, and one holding a control
// character.
bool IsPingAddress(std::string_view address);

}  // namespace modemdiag
