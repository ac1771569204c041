// Which database a station's runs go to, under which station name, and where they wait while
// it is away.
#pragma once

#include <string>

namespace modemdiag::app {

struct DbTarget {
    std::string url;      // a PostgreSQL connection URI without its password; empty: none named
    std::string station;  // the station's name; the host name unless one was saved
    std::string host;     // this machine's host name
    std::string outbox;   // the folder the runs wait in
};

// The saved settings of the program's folder `home`: the database's URL and the station's name.
std::string SettingsFileOf(const std::string& home);
std::string SavedSetting(const std::string& home, const char* key);
void SaveSetting(const std::string& home, const char* key, const std::string& value);
inline constexpr const char* kDbUrlKey = "database/url";
inline constexpr const char* kStationKey = "database/station";

// The database named by --db (`option`), else MODEMDIAG_DB, else the saved setting. False with
// `error` set when the URL may not be used (a password in it).
bool ResolveDbTarget(const std::string& option, const std::string& home, DbTarget* target,
                     std::string* error);

}  // namespace modemdiag::app
