#include "app/modemdiag/options.h"

#include <functional>
#include <map>

namespace modemdiag::app {

bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
    const std::map<std::string, std::function<void(const std::string&)>> valued = {
        {"--home", [&](const std::string& v) { options->home = v; }},
        {"--map", [&](const std::string& v) { options->maps.push_back(v); }},
        {"--port", [&](const std::string& v) { options->port = v; }},
        {"--number", [&](const std::string& v) { options->number = v; }},
        {"--cd-port", [&](const std::string& v) { options->cd_port = v; }},
        {"--apn", [&](const std::string& v) { options->apn = v; }},
        {"--user", [&](const std::string& v) { options->user = v; }},
        {"--password", [&](const std::string& v) { options->password = v; }},
        {"--ping", [&](const std::string& v) { options->ping = v; }},
        {"--fault", [&](const std::string& v) { options->faults.push_back(v); }},
        {"--replay", [&](const std::string& v) { options->replay = v; }},
        {"--json", [&](const std::string& v) { options->json = v; }},
        {"--junit", [&](const std::string& v) { options->junit = v; }},
    };
    const std::map<std::string, bool*> flags = {
        {"--csd", &options->csd}, {"--gprs", &options->gprs}, {"--demo", &options->demo}};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (const auto flag = flags.find(arg); flag != flags.end()) {
            *flag->second = true;
            continue;
        }
        const auto eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const auto option = valued.find(name);
        if (option == valued.end()) {
            *error = "unknown option: " + arg;
            return false;
        }
        if (eq != std::string::npos) {
            option->second(arg.substr(eq + 1));
        } else if (i + 1 < args.size()) {
            option->second(args[++i]);
        } else {
            *error = "missing value after " + arg;
            return false;
        }
    }
    return true;
}

}  // namespace modemdiag::app
