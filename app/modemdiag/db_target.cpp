/*
 * Resolves where a station's runs go. The database URL and the station name are read from and
 * saved to an INI file in the program folder through QSettings.
 */
#include "app/modemdiag/db_target.h"

#include <unistd.h>

#include <QSettings>
#include <QString>
#include <cstdlib>

#include "store/database.h"
#include "store/outbox.h"

namespace modemdiag::app {

namespace {

std::string HostName() {
    char name[256] = {};
    // Passing one byte less than the zero-filled buffer keeps a terminator at its end even for a
    // long name; a failing call gives "localhost".
    if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

}  // namespace

std::string SettingsFileOf(const std::string& home) { return home + "/modemdiag.ini"; }

std::string SavedSetting(const std::string& home, const char* key) {
    const QSettings settings(QString::fromStdString(SettingsFileOf(home)), QSettings::IniFormat);
    return settings.value(key).toString().toStdString();
}

void SaveSetting(const std::string& home, const char* key, const std::string& value) {
    QSettings settings(QString::fromStdString(SettingsFileOf(home)), QSettings::IniFormat);
    settings.setValue(key, QString::fromStdString(value));
}

bool ResolveDbTarget(const std::string& option, const std::string& home, DbTarget* target,
                     std::string* error) {
    DbTarget t;
    t.url = option;
    // An empty --db falls through to MODEMDIAG_DB, and an unset or empty variable falls through to
    // the saved URL.
    if (t.url.empty()) {
        const char* env = std::getenv("MODEMDIAG_DB");
        if (env != nullptr) t.url = env;
    }
    if (t.url.empty()) t.url = SavedSetting(home, kDbUrlKey);
    // Only a non-empty URL is checked; with none named the call still succeeds, and the callers
    // refuse the empty URL.
    if (!t.url.empty()) {
        if (const std::string problem = store::UrlProblem(t.url); !problem.empty()) {
            *error = problem;
            return false;
        }
    }
    t.host = HostName();
    t.station = SavedSetting(home, kStationKey);
    if (t.station.empty()) t.station = t.host;
    t.outbox = store::OutboxFolderOf(home);
    *target = std::move(t);
    return true;
}

}  // namespace modemdiag::app
