// The fleet's questions as tables: the pass rate per day and station, the codes by firmware and
// by step, and the last runs of one modem. Read from the views the schema ships.
#pragma once

#include <string>
#include <vector>

#include "store/database.h"

namespace modemdiag::store {

struct ReportFilter {
    std::string since;    // "YYYY-MM-DD": runs started that day or later; empty: every run
    std::string station;  // empty: every station
    std::string imei;     // empty: no table of one modem's runs
};

struct Table {
    std::string name;  // "pass_rate", for JSON
    std::string title;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};

// Empty when `date` is a valid "YYYY-MM-DD"; otherwise why not.
std::string DateProblem(const std::string& date);

bool FleetReport(Database& db, const ReportFilter& filter, std::vector<Table>* tables,
                 std::string* error);

// Each table under its title, its columns aligned; numbers to the right.
std::string TablesText(const std::vector<Table>& tables);
// One JSON object: each table an array of objects by column name, numbers as numbers.
std::string TablesJson(const std::vector<Table>& tables);

}  // namespace modemdiag::store
