// Choosing the program's home folder, preparing a new one, and the file paths beneath it.
#include "runs/program_home.h"

#include <filesystem>
#include <system_error>

namespace modemdiag {
namespace {

namespace fs = std::filesystem;

// Absolute, so that a later change of working folder cannot move the home; no trailing '/'.
std::string Tidy(const fs::path& folder) {
    std::error_code ignored;
    std::string text = fs::absolute(folder, ignored).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Gives a home its three folders and the command files it lacks. The defaults never replace
// a file that is there: it may hold the operator's own commands.
bool Prepare(const fs::path& home, const fs::path& defaults_dir, std::string* error) {
    std::error_code failure;
    for (const char* folder : {"LogTst", "LogSet", "UDSet"}) {
        fs::create_directories(home / folder, failure);
        if (failure) {
            *error = "Cannot create " + (home / folder).string() + ": " + failure.message();
            return false;
        }
    }
    const struct {
        std::string_view source;
        fs::path target;
    } seeds[] = {
        {kDefaultQueryFile, home / "LogSet" / "Set0.txt"},
        {kDefaultUserCmdFile, home / "UDSet" / "UDSet.txt"},
    };
    for (const auto& seed : seeds) {
        const fs::path source = defaults_dir / seed.source;
        // Without a default the home still works: the step that reads the file reports it.
        if (defaults_dir.empty() || !fs::is_regular_file(source, failure)) continue;
        if (fs::exists(seed.target, failure)) continue;
        if (failure) {
            *error = "Cannot check " + seed.target.string() + ": " + failure.message();
            return false;
        }
        fs::copy_file(source, seed.target, fs::copy_options::skip_existing, failure);
        if (failure) {
            *error = "Cannot copy " + source.string() + ": " + failure.message();
            return false;
        }
    }
    return true;
}

std::string Chosen(const fs::path& home, const HomeInputs& in, std::string* error) {
    std::error_code failure;
    if (fs::exists(home, failure) && !fs::is_directory(home, failure)) {
        *error = "The home " + home.string() + " is not a folder";
        return {};
    }
    fs::create_directories(home, failure);
    if (failure) {
        *error = "Cannot create the home " + home.string() + ": " + failure.message();
        return {};
    }
    if (!Prepare(home, in.defaults_dir, error)) return {};
    return Tidy(home);
}

}  // namespace

std::string ResolveProgramHome(const HomeInputs& in, std::string* error) {
    error->clear();
    if (!in.home_option.empty()) return Chosen(in.home_option, in, error);
    if (!in.home_env.empty()) return Chosen(in.home_env, in, error);
    std::error_code ignored;
    if (!in.exe_dir.empty() && fs::is_directory(fs::path(in.exe_dir) / "LogSet", ignored)) {
        return Tidy(in.exe_dir);
    }
    if (in.xdg_data_home.empty()) {
        *error = "No folder for the program's files: give --home or set MODEMDIAG_HOME";
        return {};
    }
    return Chosen(fs::path(in.xdg_data_home) / "modemdiag", in, error);
}

std::string XdgDataHome(std::string_view xdg_data_home_env, std::string_view home_env) {
    // A relative XDG_DATA_HOME is to be ignored, and a relative HOME is no better.
    if (!xdg_data_home_env.empty() && xdg_data_home_env.front() == '/') {
        return std::string(xdg_data_home_env);
    }
    if (!home_env.empty() && home_env.front() == '/') {
        return std::string(home_env) + "/.local/share";
    }
    return {};
}

ShippedFiles ShippedFilesOf(const std::string& exe_dir, std::string_view data_dir_from_exe,
                            std::string_view doc_dir_from_exe) {
    std::error_code ignored;
    const fs::path beside(exe_dir);
    if (fs::is_directory(beside / "defaults", ignored)) {
        return {Tidy(beside / "defaults"), Tidy(beside / "demo"),
                (beside / "User Guide.pdf").string()};
    }
    const fs::path data = (beside / data_dir_from_exe).lexically_normal();
    const fs::path doc = (beside / doc_dir_from_exe).lexically_normal();
    return {Tidy(data), Tidy(data / "demo"), (doc / "User Guide.pdf").string()};
}

ProgramPaths ProgramPathsOf(const std::string& home) {
    ProgramPaths paths;
    paths.sLogDir = home + "/LogTst/";
    paths.sQueryFile = home + "/LogSet/Set0.txt";
    paths.sUserCmdFile = home + "/UDSet/UDSet.txt";
    paths.sGprsResultFile[1] = home + "/PingResult.txt";
    paths.sGprsResultFile[2] = home + "/HangupResult.txt";
    return paths;
}

}  // namespace modemdiag
