// The syntax of a command line: basic commands run together, extended ones joined by ";".
#include <cctype>
#include <charconv>

#include "sim/command.h"

namespace modemdiag::sim {

namespace {
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
// These are the characters that may follow an extended command's prefix; any other character ends
// the name, so "+CGMI?" stops at "?".
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '!' || c == '%' || c == '-' ||
           c == '.' || c == '/' || c == ':' || c == '_';
}

// Spaces mean nothing outside quotes, so they go before the line is read.
std::string WithoutSpaces(const std::string& body) {
    std::string text;
    bool quoted = false;
    for (char c : body) {
        // The quote toggles the state before the space test, so spaces inside "..." are kept, and
        // after an unmatched quote every later space is kept.
        if (c == '"') quoted = !quoted;
        if (c == ' ' && !quoted) continue;
        text += c;
    }
    return text;
}

// Advances *at past a run of digits and returns them. When no digit is there it returns an empty
// string and leaves *at unchanged.
std::string TakeDigits(const std::string& text, std::size_t* at) {
    std::string digits;
    while (*at < text.size() && IsDigit(text[*at])) digits += text[(*at)++];
    return digits;
}
}  // namespace

bool ParseCommandLine(const std::string& body, std::vector<Command>* commands) {
    std::string unspaced;
    // The spaceless copy is made only when the line contains a space; otherwise text refers to
    // body itself. The copy is declared outside so that it lives as long as text.
    const std::string& text =
        body.find(' ') == std::string::npos ? body : (unspaced = WithoutSpaces(body));
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        Command command;
        // Empty commands between or after ";" are skipped, so "E1;;V1" gives two commands.
        if (c == ';') {
            ++at;
            continue;
        }
        if (c == '+' || c == '#' || c == '$' || c == '^' || c == '%' || c == '*') {
            command.name += c;
            ++at;
            while (at < text.size() && IsNameChar(text[at])) command.name += Upper(text[at++]);
            // The prefix alone, as in "AT+", is not a command.
            if (command.name.size() < 2) return false;
            if (at < text.size() && text[at] == '?') {
                command.form = Form::kRead;
                ++at;
            } else if (at + 1 < text.size() && text[at] == '=' && text[at + 1] == '?') {
                command.form = Form::kTest;
                at += 2;
            } else if (at < text.size() && text[at] == '=') {
                command.form = Form::kSet;
                bool quoted = false;
                // Arguments run to the first ";" outside quotes. That ";" is left for the check
                // below and is then skipped by the outer loop.
                for (++at; at < text.size() && (quoted || text[at] != ';'); ++at) {
                    if (text[at] == '"') quoted = !quoted;
                    command.args += text[at];
                }
                // An opening quote with no closing one breaks the line.
                if (quoted) return false;
            }
            // An extended command ends the line or is followed by ";".
            if (at < text.size() && text[at] != ';') return false;
        } else if (c == '&' && at + 1 < text.size() && IsLetter(text[at + 1])) {
            // Example: "&c1" gives name "&C" and args "1". A "&" not followed by a letter falls
            // through to the final branch and fails.
            command.name = std::string("&") + Upper(text[at + 1]);
            at += 2;
            command.args = TakeDigits(text, &at);
        } else if (Upper(c) == 'D') {
            // The dial string runs to the end of the line, ";" included.
            command.name = "D";
            // Everything after the D is taken, so nothing after it is parsed as a command:
            // "DT123;E1" gives args "T123;E1".
            command.args = text.substr(at + 1);
            at = text.size();
        } else if (Upper(c) == 'S' && at + 1 < text.size() && IsDigit(text[at + 1])) {
            command.name = "S";
            ++at;
            command.args = TakeDigits(text, &at);
            // An S register needs a read or set form: "S0?" reads, "S0=2" sets with args "0=2",
            // and a bare "S0" fails. An S with no digit after it is handled as an ordinary letter
            // below.
            if (at < text.size() && text[at] == '?') {
                command.form = Form::kRead;
                ++at;
            } else if (at < text.size() && text[at] == '=') {
                command.form = Form::kSet;
                ++at;
                command.args += "=" + TakeDigits(text, &at);
            } else {
                return false;
            }
        } else if (IsLetter(c)) {
            // Any other letter takes the digits that follow as its args: "E1V0" parses as E with
            // "1", then V with "0".
            command.name = std::string(1, Upper(c));
            ++at;
            command.args = TakeDigits(text, &at);
        } else {
            return false;
        }
        commands->push_back(std::move(command));
    }
    return true;
}

std::vector<std::string> SplitArgs(const std::string& args) {
    // The list starts with one empty field, so empty args give one empty field and "a,,b" gives
    // three fields. Quotes stay in the fields until Unquote removes them.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : args) {
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

bool ToInt(const std::string& text, int* value) {
    if (text.empty()) return false;
    // from_chars accepts a leading '-' but no '+' or spaces. The whole text must be consumed, so
    // "12a" fails.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc{} && end == text.data() + text.size();
}

std::string Unquote(const std::string& text) {
    // Only one pair of enclosing quotes is removed, and a lone quote character is returned as it
    // is.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

}  // namespace modemdiag::sim
