/*
 * Builds a fifteen-digit IMEI from eight fixed digits, the first six digits of 100000 plus k, and
 * a Luhn check digit over those fourteen.
 */
#include "sim/identity.h"

namespace modemdiag::sim {

std::string LineImei(int k) {
    std::string digits = "35693803" + std::to_string(100000 + k).substr(0, 6);
    int sum = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        int d = digits[digits.size() - 1 - i] - '0';
        if (i % 2 == 0) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
        sum += d;
    }
    return digits + std::to_string((10 - sum % 10) % 10);
}

}  // namespace modemdiag::sim
