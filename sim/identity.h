// What the maker's modem says about itself.
#pragma once

#include <string>

namespace modemdiag::sim {

inline constexpr const char* kMaker = "Zolv";
inline constexpr const char* kModel = "KL-510";
inline constexpr const char* kRevision = "1.00.01";
inline constexpr const char* kImsi = "001010123456789";

// The IMEI of modem `k` of a simulated line: the maker's type code, a serial number of its own,
// the check digit.
std::string LineImei(int k);

}  // namespace modemdiag::sim
