/*
 * Accepts any non-empty text that does not start with a dash and holds no control character or
 * DEL.
 */
#include "gprs/ping_address.h"

namespace modemdiag {

bool IsPingAddress(std::string_view address) {
    if (address.empty() || address.front() == '-') return false;
    for (const char c : address) {
        // Taken as unsigned, so that the bytes of UTF-8 names count as above 127 and pass.
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127) return false;
    }
    return true;
}

}  // namespace modemdiag
