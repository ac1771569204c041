// The run's logs kept within a bound: a modem on USB delivers at the bus's speed whatever the line
// rate, and a flood of unsolicited lines would otherwise grow a log without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace modemdiag {

// The most each section of the log keeps of what came in: far above any run's traffic.
inline constexpr std::size_t kLogSectionBound = 8 * 1024 * 1024;

// Appends `text` to `log` while `log` holds less than `bound` bytes, cut at the bound to the
// byte; every byte left out is counted in `not_kept`. Below the bound the log keeps every byte.
void AppendBounded(std::string& log, std::uint64_t& not_kept, std::string_view text,
                   std::size_t bound);

// The one line, CR LF framed, that ends a section which left bytes out: "[... 1234 more bytes
// from the modem not kept]", with `source` after "bytes". Nothing when nothing was left out.
void AppendNotKeptLine(std::string& log, std::uint64_t not_kept,
                       std::string_view source = "from the modem");

// The count of the line AppendNotKeptLine ended `log` with; nothing for a log that ends otherwise.
std::optional<std::uint64_t> NotKeptAtEnd(std::string_view log);

}  // namespace modemdiag
