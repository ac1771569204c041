// The command line of the program's jobs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace modemdiag::app {

struct Options {
    std::string home;
    std::vector<std::string> maps;  // "COMn=DEVICE"
    std::string port;               // "COMn"; empty: the first listed
    std::optional<std::string> number;
    bool csd = false;
    std::string cd_port;
    bool gprs = false;
    std::string apn, user, password, ping;
    bool demo = false;
    std::vector<std::string> faults;  // the simulated DUT's faults, with --demo
    std::string json;                 // where the JSON report goes; "-": standard output
    std::string junit;                // where the JUnit report goes
    std::string replay;               // with --demo: a mailed log the simulated DUT plays back
};

// Parses the arguments after the job's name; false with `error` set on a bad option.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

}  // namespace modemdiag::app
