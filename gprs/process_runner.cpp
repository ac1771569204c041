// The exit line that ends the file of a command started in the background.
#include "gprs/process_runner.h"

#include <charconv>

namespace modemdiag {

namespace {
constexpr std::string_view kExitPrefix = "[exit status ";
constexpr std::string_view kSignalPrefix = "[ended by signal ";
}  // namespace

std::string ExitLine(bool exited, int number) {
    return std::string(exited ? kExitPrefix : kSignalPrefix) + std::to_string(number) + "]";
}

std::optional<int> RecordedExitStatus(std::string_view text) {
    const auto end = text.find_last_not_of("\r\n");
    if (end == std::string_view::npos) return std::nullopt;
    text = text.substr(0, end + 1);
    const auto line_start = text.find_last_of("\r\n");
    std::string_view line =
        line_start == std::string_view::npos ? text : text.substr(line_start + 1);
    if (!line.starts_with(kExitPrefix) || !line.ends_with("]")) return std::nullopt;
    line = line.substr(kExitPrefix.size(), line.size() - kExitPrefix.size() - 1);
    int status = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), status);
    if (error != std::errc{} || rest != line.data() + line.size()) return std::nullopt;
    return status;
}

}  // namespace modemdiag
