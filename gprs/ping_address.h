// Which ping addresses the GPRS test sends to ping.
#pragma once

#include <string_view>

namespace modemdiag {

// A host name of the RFC 1123 shape (labels of letters, digits and inner hyphens, joined by
// dots), or an IPv4 or IPv6 literal. Nothing else reaches ping: not an empty text, and not a
// text that ping would read as an option.
bool IsPingAddress(std::string_view address);

}  // namespace modemdiag
