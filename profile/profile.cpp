/*
 * Reads and writes the plain-text profile format, and matches answer lines against its rules.
 * ParseProfile walks the text one line at a time. Unindented lines are header keywords or
 * commands, and indented lines add rules to the most recent command. ProfileText writes the same
 * layout, so its output parses back. MatchesPattern and LineMatches are the comparisons a check
 * uses, and ValidProfileName limits names to what can be a file in the profiles folder.
 */
#include "profile/profile.h"

#include <cctype>

namespace modemdiag::profile {

namespace {

bool StartsWithAt(std::string_view line) {
    // The prefix is tested without regard to case, so "at+cgmi" counts as a command.
    return line.size() >= 2 && (line[0] == 'A' || line[0] == 'a') &&
           (line[1] == 'T' || line[1] == 't');
}

// The word that opens `line` and the rest after one blank.
std::pair<std::string_view, std::string_view> Keyword(std::string_view line) {
    // Only the first blank splits: "profile my modem" gives "profile" and "my modem". A line with
    // no blank is all word and has an empty value.
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return {line, {}};
    return {line.substr(0, blank), line.substr(blank + 1)};
}

// It always returns false so that a caller can write `return Fail(...)`.
bool Fail(std::size_t number, const std::string& what, std::string* error) {
    *error = std::to_string(number) + ": " + what;
    return false;
}

}  // namespace

bool ParseProfile(std::string_view text, Profile* profile, std::string* error) {
    Profile read;
    std::size_t number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Blank and comment lines are counted too, so the number in an error is the line's place
        // in the file, starting at 1.
        ++number;
        // Lines ending in CRLF read the same as lines ending in LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t first = line.find_first_not_of(" \t");
        // Lines that are empty or only blanks are skipped, and so is any line whose first
        // non-blank is '#', indented or not.
        if (first == std::string_view::npos || line[first] == '#') continue;
        // Column zero decides the kind of line: unindented lines are a command or a header
        // keyword, and indented lines are rules for the answer.
        if (first == 0) {
            if (StartsWithAt(line)) {
                for (const ExpectedAnswer& known : read.answers) {
                    // Commands are compared exactly, case included, so "ATE?" and "ate?" are two
                    // different commands.
                    if (known.command == line) {
                        return Fail(number, "the command " + std::string(line) + " comes twice",
                                    error);
                    }
                }
                read.answers.push_back({std::string(line), false, {}});
                continue;
            }
            const auto [word, value] = Keyword(line);
            std::string* field = word == "profile"    ? &read.name
                                 : word == "maker"    ? &read.modem.maker
                                 : word == "model"    ? &read.modem.model
                                 : word == "firmware" ? &read.modem.firmware
                                                      : nullptr;
            if (field == nullptr) {
                return Fail(number,
                            "expected a command (AT...), profile, maker, model or firmware, "
                            "found \"" +
                                std::string(word) + "\"",
                            error);
            }
            // Header keywords must come before the first command. A keyword given twice keeps its
            // last value.
            if (!read.answers.empty()) {
                return Fail(number, std::string(word) + " comes after the first command", error);
            }
            *field = std::string(value);
            continue;
        }
        // An indented line: one line of the answer to the command above it.
        if (read.answers.empty()) return Fail(number, "an answer line before any command", error);
        ExpectedAnswer& answer = read.answers.back();
        // Together with the check on "varies all" further down, this keeps any_lines and lines
        // from ever both being set on one answer.
        if (answer.any_lines) return Fail(number, "a line after \"varies all\"", error);
        const auto [word, value] = Keyword(line.substr(first));
        if (word == "same") {
            answer.lines.push_back({LineRule::kSame, std::string(value)});
        } else if (word == "pattern") {
            answer.lines.push_back({LineRule::kPattern, std::string(value)});
        } else if (word == "varies" && value.empty()) {
            answer.lines.push_back({LineRule::kVaries, {}});
        } else if (word == "varies" && value == "all") {
            if (!answer.lines.empty()) return Fail(number, "\"varies all\" after lines", error);
            answer.any_lines = true;
        } else {
            return Fail(number,
                        "expected same TEXT, pattern TEXT, varies or varies all, found \"" +
                            std::string(line.substr(first)) + "\"",
                        error);
        }
    }
    *profile = std::move(read);
    return true;
}

std::string ProfileText(const Profile& profile) {
    std::string text =
        "# modemdiag settings profile: each command of the settings query, then its answer's\n"
        "# lines, indented: \"same TEXT\", \"pattern TEXT\" (* any run, ? one character),\n"
        "# \"varies\" (one line, not compared) or \"varies all\" (the whole answer).\n";
    // Header fields are written even when they are empty. "maker " has a blank and nothing after
    // it, so it reads back as an empty maker.
    text += "profile " + profile.name + "\n";
    text += "maker " + profile.modem.maker + "\n";
    text += "model " + profile.modem.model + "\n";
    text += "firmware " + profile.modem.firmware + "\n";
    for (const ExpectedAnswer& answer : profile.answers) {
        // The blank line before each command is skipped by the parser.
        text += "\n" + answer.command + "\n";
        if (answer.any_lines) text += "  varies all\n";
        for (const ExpectedLine& line : answer.lines) {
            switch (line.rule) {
                case LineRule::kSame:
                    text += "  same " + line.text + "\n";
                    break;
                case LineRule::kPattern:
                    text += "  pattern " + line.text + "\n";
                    break;
                case LineRule::kVaries:
                    text += "  varies\n";
                    break;
            }
        }
    }
    return text;
}

bool MatchesPattern(std::string_view text, std::string_view pattern) {
    // The greedy walk with one point to go back to: the last star seen.
    std::size_t t = 0, p = 0;
    std::size_t star = std::string_view::npos, star_text = 0;
    while (t < text.size()) {
        // A '*' in the text is consumed here as a literal when the pattern holds '*' at the same
        // place. Example: "ab1c" against "a*c": after 'a' the star is noted; 'b' and '1' fail
        // against 'c', and each failure restarts one character further, until 'c' matches and the
        // pattern ends.
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_text = t;
        } else if (star != std::string_view::npos) {
            // Only the last star is retried, which bounds the work at the product of the two
            // lengths.
            p = star + 1;
            t = ++star_text;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool LineMatches(const ExpectedLine& expected, std::string_view line) {
    switch (expected.rule) {
        case LineRule::kSame:
            return line == expected.text;
        case LineRule::kPattern:
            return MatchesPattern(line, expected.text);
        case LineRule::kVaries:
            break;
    }
    // A kVaries line matches any text, even an empty one.
    return true;
}

bool ValidProfileName(std::string_view name) {
    // Names are capped at 100 characters. Because only letters, digits, '.', '-' and '_' pass, a
    // name can hold no '/' and cannot leave the folder.
    if (name.empty() || name.front() == '.' || name.size() > 100) return false;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '.' && c != '-' && c != '_') {
            return false;
        }
    }
    return true;
}

}  // namespace modemdiag::profile
