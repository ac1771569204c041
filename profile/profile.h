// A settings profile: what a known-good modem answers to each command of the settings query,
// line by line, and which modems it is for; read from and written as its plain text file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace modemdiag::profile {

// How one line of an answer is compared: word for word, not at all, or with a pattern in which
// `*` stands for any run of characters and `?` for any one.
enum class LineRule { kSame, kVaries, kPattern };

struct ExpectedLine {
    LineRule rule = LineRule::kSame;
    std::string text;  // the line itself, or the pattern; empty for a varying line
};

// What one command of the query should be answered with.
struct ExpectedAnswer {
    std::string command;     // "AT+CSCA?" as echoed
    bool any_lines = false;  // "varies all": even the number of lines changes, nothing is compared
    std::vector<ExpectedLine> lines;
};

// Which modem a profile is for, as the identity step read it; an empty field matches any.
struct ModemIdentity {
    std::string maker, model, firmware;
};

struct Profile {
    std::string name;
    ModemIdentity modem;
    std::vector<ExpectedAnswer> answers;  // in the order the query asks them
};

// Reads a profile's file. False with `error` set to "LINE: what is wrong" for the first fault.
bool ParseProfile(std::string_view text, Profile* profile, std::string* error);
// The file of a profile; ParseProfile reads it back as it was.
std::string ProfileText(const Profile& profile);

// Whether `text` matches `pattern` (`*` any run, `?` any one character), in time linear in
// their lengths' product at worst: patterns come from files anyone may edit.
bool MatchesPattern(std::string_view text, std::string_view pattern);
bool LineMatches(const ExpectedLine& expected, std::string_view line);

// A name that can be a file of the profiles' folder: letters, digits, '.', '-', '_', not
// starting with a dot.
bool ValidProfileName(std::string_view name);

}  // namespace modemdiag::profile
