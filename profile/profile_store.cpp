/*
 * Finds profile files under the home folder, loads them with a size cap and errors that name the
 * file, saves new ones without overwriting, and picks the profile that applies to a run.
 * ChooseProfile either loads the profile named or reads every ".txt" file and keeps the one with
 * the best Fit to the modem's identity. CheckRunSettings chains the settings step's verdict,
 * IdentityOf, ChooseProfile and CompareSettings.
 */
#include "profile/profile_store.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace modemdiag::profile {

namespace {

constexpr const char* kExtension = ".txt";
// A profile file is a page of text; anything far larger is not one.
constexpr std::uintmax_t kLargestProfile = 4u << 20;

// How well a profile's identity fits a modem's: nothing when a field it names differs.
std::optional<int> Fit(const ModemIdentity& wanted, const ModemIdentity& modem) {
    // The result counts the named fields that match exactly, and empty fields are skipped. A
    // profile with maker "X" and firmware "1.2" fits such a modem with 2. A profile whose model
    // differs fits not at all. A profile with all fields empty fits any modem with 0.
    int fit = 0;
    for (const auto& [want, have] : {std::pair{&wanted.maker, &modem.maker},
                                     {&wanted.model, &modem.model},
                                     {&wanted.firmware, &modem.firmware}}) {
        if (want->empty()) continue;
        if (*want != *have) return std::nullopt;
        ++fit;
    }
    return fit;
}

}  // namespace

std::string ProfilesFolder(const std::string& home) { return home + "/LogSet/profiles"; }

std::string ProfilePath(const std::string& home, const std::string& name) {
    return ProfilesFolder(home) + "/" + name + kExtension;
}

bool LoadProfile(const std::string& path, Profile* profile, std::string* error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        *error = path + ": " + ec.message();
        return false;
    }
    // The size is checked before reading, so an oversized file is never read into memory.
    if (size > kLargestProfile) {
        *error = path + ": too large for a profile";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) {
        *error = path + ": cannot be read";
        return false;
    }
    std::string why;
    if (!ParseProfile(text.str(), profile, &why)) {
        *error = path + ":" + why;
        return false;
    }
    // A file without a profile line takes its name from the file: "foo.txt" gives "foo".
    if (profile->name.empty()) profile->name = std::filesystem::path(path).stem().string();
    return true;
}

bool SaveNewProfile(const std::string& home, const Profile& profile, std::string* error) {
    if (!ValidProfileName(profile.name)) {
        *error = "\"" + profile.name +
                 "\" cannot be a profile's name: use letters, digits, '.', '-' and '_'";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(ProfilesFolder(home), ec);
    if (ec) {
        *error = ProfilesFolder(home) + ": " + ec.message();
        return false;
    }
    const std::string path = ProfilePath(home, profile.name);
    // Opened only if new: a profile an operator has edited is never written over.
    std::FILE* file = std::fopen(path.c_str(), "wx");
    if (file == nullptr) {
        *error = path + (std::filesystem::exists(path, ec)
                             ? ": is already there (remove it or choose another name)"
                             : ": cannot be created");
        return false;
    }
    const std::string text = ProfileText(profile);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The file is closed even after a short write, and a file not written whole is removed, so no
    // partial profile remains to fail a later parse.
    if (std::fclose(file) != 0 || !written) {
        std::filesystem::remove(path, ec);
        *error = path + ": cannot be written";
        return false;
    }
    return true;
}

ProfileChoice ChooseProfile(const std::string& home, const std::string& name,
                            const ModemIdentity& modem) {
    ProfileChoice choice;
    if (!name.empty()) {
        std::string error;
        Profile named;
        // An invalid name never reaches the file system, so a name such as "../x" cannot form a
        // path outside the folder.
        if (!ValidProfileName(name)) {
            error = "\"" + name + "\" is not a profile's name";
        } else if (LoadProfile(ProfilePath(home, name), &named, &error)) {
            choice.profile = std::move(named);
            return choice;
        }
        // A named profile that fails to load does not fall back to matching by identity.
        choice.problems.push_back(error);
        choice.failed = true;
        return choice;
    }
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(ProfilesFolder(home), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().extension() == kExtension) files.push_back(it->path());
    }
    // Sorting makes the choice repeatable: because only a strictly better fit replaces the current
    // one, the first file in name order wins a tie.
    std::sort(files.begin(), files.end());
    // Starting at -1 lets a profile that fits with 0, one whose fields are all empty, still be
    // chosen.
    int best = -1;
    for (const auto& file : files) {
        Profile candidate;
        std::string error;
        if (!LoadProfile(file.string(), &candidate, &error)) {
            choice.problems.push_back(error);
            continue;
        }
        const auto fit = Fit(candidate.modem, modem);
        if (fit && *fit > best) {
            best = *fit;
            choice.profile = std::move(candidate);
        }
    }
    return choice;
}

RunSettingsCheck CheckRunSettings(const RunRecord& record, const std::string& home,
                                  const std::string& profile_name) {
    RunSettingsCheck result;
    // Unless the step at kResultRows - 1 passed, the result is empty, with no check and no
    // problems.
    if (record.steps[kResultRows - 1].verdict != Verdict::kPass) return result;
    ProfileChoice choice = ChooseProfile(home, profile_name, IdentityOf(record));
    result.problems = std::move(choice.problems);
    result.failed = choice.failed;
    // When the named profile failed, no profile is set, so `check` stays empty.
    if (choice.profile) result.check = CompareSettings(*choice.profile, record.settings_log);
    return result;
}

}  // namespace modemdiag::profile
