#include "base/bounded_log.h"

#include <algorithm>
#include <charconv>

namespace modemdiag {

namespace {
constexpr std::string_view kOpening = "\r\n[... ";
constexpr std::string_view kClosing = " not kept]\r\n";
// Room past the bound for what closes a section when the log is written: the line that counts
// what was left out and the next section's header. A full log then never grows again.
constexpr std::size_t kClosingRoom = 512;
}  // namespace

void AppendBounded(std::string& log, std::uint64_t& not_kept, std::string_view text,
                   std::size_t bound) {
    const std::size_t room = log.size() < bound ? bound - log.size() : 0;
    const std::size_t kept = std::min(room, text.size());
    if (log.size() + kept > log.capacity()) {
        // Grown by doubling as a string grows; the growth that reaches the bound takes the
        // closing room with it, once.
        const std::size_t doubled = log.capacity() * 2;
        log.reserve(std::max(log.size() + kept, doubled >= bound ? bound + kClosingRoom : doubled));
    }
    log.append(text.substr(0, kept));
    not_kept += text.size() - kept;
}

void AppendNotKeptLine(std::string& log, std::uint64_t not_kept, std::string_view source) {
    if (not_kept == 0) return;
    log.append(kOpening)
        .append(std::to_string(not_kept))
        .append(" more bytes ")
        .append(source)
        .append(kClosing);
}

std::optional<std::uint64_t> NotKeptAtEnd(std::string_view log) {
    if (!log.ends_with(kClosing)) return std::nullopt;
    const std::size_t opening = log.rfind(kOpening);
    if (opening == std::string_view::npos) return std::nullopt;
    const std::string_view line = log.substr(opening + kOpening.size());
    std::uint64_t count = 0;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), count);
    if (ec != std::errc{} ||
        !std::string_view(end, line.data() + line.size()).starts_with(" more bytes ")) {
        return std::nullopt;
    }
    return count;
}

}  // namespace modemdiag
