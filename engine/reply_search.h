// Searches of the reply recognisers: a search that fails (a position past the buffer's counting
// range) is a reply not yet recognised, and the step's time-out decides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/cls_str_control.h"
#include "base/component_error.h"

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

// Drops the text before index `usable_from` once the buffer holds more than it needs to keep
// between receive events; the caller has filed that text in the command log already.
void ForgetUnusableText(clsStrControl& buffer, std::size_t usable_from);
// The index from which the CD's buffer `text` may still be used.
std::size_t CdUsableFrom(std::string_view text);

}  // namespace modemdiag
