// Running a command to its end, and the exit line that ends the file of a command started in
// the background.
#include "gprs/process_runner.h"

#include <charconv>
#include <memory>
#include <utility>

namespace modemdiag {

namespace {
constexpr std::string_view kExitPrefix = "[exit status ";
constexpr std::string_view kSignalPrefix = "[ended by signal ";

// Where the last line of `text` starts, and the line without its line end; a line end alone at
// the end of the text belongs to the line before it.
std::pair<std::size_t, std::string_view> LastLine(std::string_view text) {
    const auto end = text.find_last_not_of("\r\n");
    if (end == std::string_view::npos) return {text.size(), {}};
    const auto line_end = text.find_last_of("\r\n", end);
    const std::size_t start = line_end == std::string_view::npos ? 0 : line_end + 1;
    return {start, text.substr(start, end + 1 - start)};
}

std::optional<int> NumberBetween(std::string_view line, std::string_view prefix) {
    if (!line.starts_with(prefix) || !line.ends_with("]")) return std::nullopt;
    line = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    int number = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), number);
    if (error != std::errc{} || rest != line.data() + line.size()) return std::nullopt;
    return number;
}

// Over from the start, with the reason it never ran.
class CommandNeverRun : public RunningCommand {
public:
    explicit CommandNeverRun(CommandResult result) : result_(std::move(result)) {}
    bool Over() override { return true; }
    void AwaitOver() override {}
    void Stop() override {}
    const CommandResult& Result() const override { return result_; }

private:
    CommandResult result_;
};

}  // namespace

std::unique_ptr<RunningCommand> EndedCommand(CommandResult result) {
    return std::make_unique<CommandNeverRun>(std::move(result));
}

CommandResult ProcessRunner::Run(const CommandArgs& args, std::chrono::milliseconds bound) {
    const std::unique_ptr<RunningCommand> command = Begin(args, bound);
    command->AwaitOver();
    return command->Result();
}

std::string ExitLine(bool exited, int number) {
    return std::string(exited ? kExitPrefix : kSignalPrefix) + std::to_string(number) + "]";
}

std::optional<CommandExit> RecordedExit(std::string_view text) {
    const std::string_view line = LastLine(text).second;
    if (const auto status = NumberBetween(line, kExitPrefix)) return CommandExit{true, *status};
    if (const auto signal = NumberBetween(line, kSignalPrefix)) return CommandExit{false, *signal};
    return std::nullopt;
}

std::optional<int> RecordedExitStatus(std::string_view text) {
    const auto end = RecordedExit(text);
    if (!end || !end->exited) return std::nullopt;
    return end->number;
}

std::string_view WithoutExitLine(std::string_view text) {
    if (!RecordedExit(text)) return text;
    return text.substr(0, LastLine(text).first);
}

}  // namespace modemdiag
