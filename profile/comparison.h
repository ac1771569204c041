// A run's settings held against a profile, a profile made from good runs, and two runs' settings
// side by side.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/profile.h"
#include "profile/settings_answers.h"

namespace modemdiag::profile {

enum class DifferenceKind {
    kDiffers,   // answered otherwise than the profile expects
    kMissing,   // the profile's command has no answer in the run
    kExtra,     // the run asked a command the profile does not hold: shown, never a failure
    kUnechoed,  // no answer could be told from another: the modem echoed no command
};

struct Difference {
    DifferenceKind kind = DifferenceKind::kDiffers;
    std::string command;
    std::string expected, got;  // the differing words, or the whole lines
    std::string explanation;    // what the setting means; empty when it is not a common one
};

struct SettingsCheck {
    std::string profile;       // its name
    std::size_t compared = 0;  // the profile's commands held against the run
    std::vector<Difference> differences;
};

// Whether a check found what makes a run fail with --profile-strict: anything but extra commands.
bool Failed(const SettingsCheck& check);

// Compares each command's answer in a settings section with the profile.
SettingsCheck CompareSettings(const Profile& profile, std::string_view settings_log);

// "ATE?  expected 1, got 0: echo (E): ...", one line for the operator.
std::string DifferenceLine(const Difference& difference);

// A profile from the settings of good runs: each line the same in all of them is expected as it
// reads, a line that differs varies, and an answer whose number of lines differs varies whole.
// The identity's fields are kept where all the runs agree.
Profile MakeProfile(const std::string& name, const std::vector<RunRecord>& records);

// Two runs' settings aligned command by command.
struct AlignedAnswer {
    std::string command;
    std::optional<std::vector<std::string>> first, second;  // nothing where a run did not ask it
    bool same = false;
};
std::vector<AlignedAnswer> AlignSettings(std::string_view first_log, std::string_view second_log);
// The alignment as text: "  " before a command answered alike, "* " before one that differs,
// "< " and "> " before the lines of the first and second run where they differ.
std::string AlignedText(const std::vector<AlignedAnswer>& aligned);

}  // namespace modemdiag::profile
