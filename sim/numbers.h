// Telephone numbers as the network compares them.
#pragma once

#include <string>

namespace modemdiag::sim {

// The same subscriber, written nationally or internationally: the last nine digits agree.
bool SameNumber(const std::string& a, const std::string& b);

}  // namespace modemdiag::sim
