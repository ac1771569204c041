/*
 * Compares telephone numbers by their digits alone, on the last nine when both have at least nine.
 */
#include "sim/numbers.h"

namespace modemdiag::sim {

namespace {
std::string Digits(const std::string& number) {
    std::string digits;
    for (char c : number)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}
}  // namespace

bool SameNumber(const std::string& a, const std::string& b) {
    const std::string x = Digits(a);
    const std::string y = Digits(b);
    if (x.empty() || y.empty()) return false;
    // Below nine digits the whole must match: 12345 and 012345 differ.
    if (x.size() < 9 || y.size() < 9) return x == y;
    return x.substr(x.size() - 9) == y.substr(y.size() - 9);
}

}  // namespace modemdiag::sim
