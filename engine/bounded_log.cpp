#include "engine/bounded_log.h"

#include <algorithm>

namespace modemdiag {

namespace {
// Room past the bound for what closes a section when the log is written: the line that counts
// what was left out and the next section's header. A full log then never grows again.
constexpr std::size_t kClosingRoom = 512;
}  // namespace

void AppendBounded(std::string& log, std::uint64_t& not_kept, std::string_view text,
                   std::size_t bound) {
    const std::size_t room = log.size() < bound ? bound - log.size() : 0;
    const std::size_t kept = std::min(room, text.size());
    if (log.size() + kept > log.capacity()) {
        // Grown by doubling as a string grows, but never past the bound and the closing room.
        log.reserve(
            std::max(log.size() + kept, std::min(log.capacity() * 2, bound + kClosingRoom)));
    }
    log.append(text.substr(0, kept));
    not_kept += text.size() - kept;
}

void AppendNotKeptLine(std::string& log, std::uint64_t not_kept, std::string_view source) {
    if (not_kept == 0) return;
    log.append("\r\n[... ")
        .append(std::to_string(not_kept))
        .append(" more bytes ")
        .append(source)
        .append(" not kept]\r\n");
}

}  // namespace modemdiag
