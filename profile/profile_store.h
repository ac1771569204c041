// The profiles' folder (LogSet/profiles in the program's folder), the profile a run's modem
// matches, and the check of a run that others (the window, a store of runs) call at its end.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "profile/comparison.h"
#include "profile/profile.h"
#include "runs/run_record.h"

namespace modemdiag::profile {

// LogSet/profiles of the program's folder `home`.
std::string ProfilesFolder(const std::string& home);
// The file of the profile `name` there.
std::string ProfilePath(const std::string& home, const std::string& name);

// Reads a profile's file; false with `error` set to "PATH:LINE: what is wrong" or "PATH: why".
bool LoadProfile(const std::string& path, Profile* profile, std::string* error);
// Writes a new profile's file, creating the folder; false with `error` set when the name is not
// a file name, the file is already there (an operator may have edited it) or it cannot be written.
bool SaveNewProfile(const std::string& home, const Profile& profile, std::string* error);

// The profile that applies to a run: the one named, or else the one whose maker, model and
// firmware match the run's modem most closely (an empty field matches any, an exact firmware
// beats none); nothing when none applies. A named profile that cannot be read is an error;
// other profiles that cannot be read are told in `problems` and passed over.
struct ProfileChoice {
    std::optional<Profile> profile;
    std::vector<std::string> problems;
    bool failed = false;  // the named profile could not be read: problems says why
};
ProfileChoice ChooseProfile(const std::string& home, const std::string& name,
                            const ModemIdentity& modem);

// The check made at a run's end: its settings held against the profile that applies, when the
// settings query passed and a profile applies; nothing otherwise. The log is not changed.
struct RunSettingsCheck {
    std::optional<SettingsCheck> check;
    std::vector<std::string> problems;  // profiles that could not be read
    bool failed = false;                // the named profile could not be read
};
RunSettingsCheck CheckRunSettings(const RunRecord& record, const std::string& home,
                                  const std::string& profile_name);

}  // namespace modemdiag::profile
