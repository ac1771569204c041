// Searches of the reply recognisers: a search that fails (a position past the buffer's counting
// range) is a reply not yet recognised, and the step's time-out decides.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/cls_str_control.h"
#include "engine/component_error.h"

namespace modemdiag {

// Where `text` first stands in the buffer; 0 when it is absent or the search fails.
inline std::int16_t PositionIn(const clsStrControl& buffer, std::string_view text) {
    std::int16_t p = 0;
    Attempt([&] { p = buffer.FindString(text); });
    return p;
}

inline bool Found(const clsStrControl& buffer, std::string_view text) {
    return PositionIn(buffer, text) != 0;
}

}  // namespace modemdiag
