// Where the program keeps its files: the logs, the two command files and the GPRS results.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace modemdiag {

// What decides the home, gathered by the program's entry point; any of them may be empty.
struct HomeInputs {
    std::string home_option;    // the value of --home
    std::string home_env;       // MODEMDIAG_HOME
    std::string exe_dir;        // the folder of the running executable
    std::string xdg_data_home;  // see XdgDataHome
    std::string defaults_dir;   // holds Set0.txt and UDSet.txt to seed a new home with
};

// The default command files' names inside HomeInputs::defaults_dir.
inline constexpr std::string_view kDefaultQueryFile = "Set0.txt";
inline constexpr std::string_view kDefaultUserCmdFile = "UDSet.txt";

// The home folder, absolute and without a trailing '/'. The first that applies wins:
// --home, then MODEMDIAG_HOME, then the executable's folder when it holds a LogSet/ folder
// (the portable layout, used as it is), otherwise <xdg_data_home>/modemdiag.
// A home chosen by --home, MODEMDIAG_HOME or XDG is created when missing, given LogTst/,
// LogSet/ and UDSet/, and a missing Set0.txt or UDSet.txt is copied from defaults_dir; an
// existing one is never overwritten. On failure returns empty text and sets *error.
std::string ResolveProgramHome(const HomeInputs& in, std::string* error);

// XDG_DATA_HOME when it is an absolute path, otherwise HOME + "/.local/share"; empty when
// neither is usable.
std::string XdgDataHome(std::string_view xdg_data_home_env, std::string_view home_env);

// The files that come with the program: beside it in the build tree (defaults/, demo/ and the
// guide), else in the installed data folder and the guide in the installed documentation folder,
// each found from the program's folder.
struct ShippedFiles {
    std::string defaults_dir;  // see HomeInputs::defaults_dir
    std::string demo_dir;      // the demo's stand-ins for the dial-up, ping and hang-up commands
    std::string guide;         // "User Guide.pdf"
};
ShippedFiles ShippedFilesOf(const std::string& exe_dir, std::string_view data_dir_from_exe,
                            std::string_view doc_dir_from_exe);

// The program's files under a home, as the run state keeps them.
struct ProgramPaths {
    std::string sLogDir;                         // home + "/LogTst/"
    std::string sQueryFile;                      // home + "/LogSet/Set0.txt"
    std::string sUserCmdFile;                    // home + "/UDSet/UDSet.txt"
    std::array<std::string, 3> sGprsResultFile;  // [1] PingResult.txt, [2] HangupResult.txt
};
ProgramPaths ProgramPathsOf(const std::string& home);

}  // namespace modemdiag
