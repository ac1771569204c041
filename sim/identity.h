// What the maker's modem says about itself.
#pragma once

namespace modemdiag::sim {

inline constexpr const char* kMaker = "Zolv";
inline constexpr const char* kModel = "KL-510";
inline constexpr const char* kRevision = "1.00.01";
inline constexpr const char* kImsi = "001010123456789";

}  // namespace modemdiag::sim
